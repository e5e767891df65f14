#pragma once
// Art signed as an art editor signs it: a Ctrl-Z, then a SAUCE record naming its title,
// author and group (the rest of the record zero).
#include <string>

namespace mm::test {

inline std::string SignedPicture(const std::string& art, const std::string& title,
                                 const std::string& author, const std::string& group = "") {
  std::string record = "SAUCE00" + std::string(121, '\0');
  record.replace(7, title.size(), title);
  record.replace(42, author.size(), author);
  record.replace(62, group.size(), group);
  return art + "\x1a" + record;
}

}  // namespace mm::test
