#pragma once
// Gallery passwords are kept as salted one-way hashes in the record's password field.
#include <string>
#include <string_view>

namespace mm {

// A fresh salted yescrypt hash of `password`. Throws DoorError when the crypt library fails.
std::string HashPassword(std::string_view password);
// Whether `given` opens a slot whose stored field is `stored`: through the hash when the
// field is one, else by exact comparison (records written before hashing). An empty field
// opens with nothing.
bool PasswordMatches(std::string_view stored, std::string_view given);

}  // namespace mm
