/*
 * Hashes new passwords with a fresh salt through the crypt library and checks a typed password
 * against a stored field. A field without the hash prefix is compared exactly instead.
 */
#include "mural/password.h"

#include <crypt.h>

#include <cerrno>
#include <memory>
#include <string>

#include "mural/gallery_files.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

inline constexpr std::string_view kHashPrefix = "$y$";

bool IsHash(std::string_view stored) { return stored.starts_with(kHashPrefix); }

// Compares without stopping at the first difference.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace

std::string HashPassword(std::string_view password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // A cost of 0 and no random bytes leave both the cost and the salt bytes to the library.
  if (!crypt_gensalt_rn(kHashPrefix.data(), 0, nullptr, 0, salt, sizeof salt)) {
    ThrowErrno(errno, kLocAppendEntry);
  }
  // crypt_data is large, so it lives on the heap; the clear copy is zeroed as soon as it is
  // hashed.
  auto data = std::make_unique<crypt_data>();
  std::string clear(password);
  const char* hash = crypt_r(clear.c_str(), salt, data.get());
  std::fill(clear.begin(), clear.end(), '\0');
  if (!hash || hash[0] == '*') ThrowErrno(errno ? errno : EINVAL, kLocAppendEntry);
  return hash;
}

bool PasswordMatches(std::string_view stored, std::string_view given) {
  // An empty field is a record cut short or damaged, not a slot anyone may open.
  if (stored.empty()) return false;
  if (!IsHash(stored)) return SameBytes(stored, given);
  auto data = std::make_unique<crypt_data>();
  std::string clear(given);
  std::string setting(stored);
  // The stored hash serves as the setting, so crypt_r reuses its salt and parameters, and the
  // right password reproduces the whole stored string.
  const char* hash = crypt_r(clear.c_str(), setting.c_str(), data.get());
  std::fill(clear.begin(), clear.end(), '\0');
  return hash && hash[0] != '*' && SameBytes(hash, stored);
}

}  // namespace mm
