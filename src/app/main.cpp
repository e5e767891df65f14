#include <cstdio>

int main() {
  std::puts("MURALMAKER");
  return 0;
}
