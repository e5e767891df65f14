#pragma once
// The gallery as the door last read it: three parallel tables of slot texts, indexed 1 to 80.
#include <array>
#include <string>

namespace mm {

inline constexpr int kGallerySlots = 80;

struct Gallery {
  // Index 0 is unused so that slot n is entry n.
  std::array<std::string, kGallerySlots + 1> names, passwords, votes;
  // What each slot held when it was read (see SlotIdentity); "" past the records.
  std::array<std::string, kGallerySlots + 1> identities;
  int loadedCount = 0;  // records of the last load that fit the tables (0 to 80)
  int failedPasswords = 0;  // wrong replace passwords typed in this call
};

}  // namespace mm
