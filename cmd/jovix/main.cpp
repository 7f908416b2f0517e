/*
 * Passes the arguments after the program name to Main and returns its status.
 */
#include <string>
#include <vector>

#include "cmd/jovix/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return jovix::entry::Main(args);
}
