// Outside programs the compiler starts: the preprocessor and the language
// mapping tool, each from the installation's bin directory.
#pragma once

#include <string>
#include <vector>

namespace quo {

// The installation's bin directory, with its separator.
std::string install_bin_dir();

// Starts argv[0] with the argument vector and waits: the program's exit
// code, or -1 when it cannot be started or did not end by itself. A SIGINT
// or SIGTERM that arrives meanwhile ends the compiler.
int run_program(const std::vector<std::string>& argv);

// Acts on a recorded SIGINT or SIGTERM: the compiler's exit routine with
// the signal number.
void check_compiler_signals();

}  // namespace quo
