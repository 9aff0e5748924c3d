/*
 * Passes the arguments to RunCli and returns its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return Cli::RunCli(Args, std::cout, std::cerr);
}
