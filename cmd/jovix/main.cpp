#include <cstdio>

int main() {
  std::puts("jovix");
  return 0;
}
