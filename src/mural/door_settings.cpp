/*
 * Reads the review and upload-limit settings from the environment into door.settings.
 */
#include "mural/door_settings.h"

#include <charconv>

namespace mm {

void ApplyEnvironmentSettings(Door& door) {
  auto review = door.env.Get("MURAL_REVIEW");
  door.settings.reviewUploads = review && *review == "1";
  auto limit = door.env.Get("MURAL_UPLOAD_LIMIT");
  if (!limit) return;
  int64_t bytes = 0;
  const char* end = limit->data() + limit->size();
  // The whole value must parse: "500k" stops at 'k' and is ignored, as are 0 and negative numbers.
  auto [stop, error] = std::from_chars(limit->data(), end, bytes);
  if (error == std::errc() && stop == end && bytes > 0) door.settings.uploadSizeLimit = bytes;
}

}  // namespace mm
