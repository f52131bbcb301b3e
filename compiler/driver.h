// The compiler driver: the command line of quocmp, the operator's right to
// compile, and the loop over the source files with its per-file restart
// point. Each file is preprocessed by quopp, compiled, and written as an
// operations table unless it had errors or the compile is a test compile.
#pragma once

#include <string>

#include "compiler/state.h"

namespace quo {

// The usage lines, exactly as printed.
extern const char* const compiler_usage;

// Parses the arguments after argv[0] into the options; 0, or -1 for a usage
// error (the caller prints the usage lines).
int parse_compiler_options(int argc, char** argv, compiler_options& opt);

// The name rules: the source with its extension made ".spl", and the table
// or listing name beside it or in the output directory.
std::string source_file_name(const std::string& name);
std::string output_file_name(const std::string& source, const std::string& output_dir, const char* ext);

// Where the compiler's window mode can be shown. A main that has a front
// end with windows (quocmpw, a test) sets windows; without one, a run in
// window mode falls back to listing mode and says why on standard error
// (fallback_reason, "no display" when none is given). With windows the
// run ends by returning from compiler_main, never by exit: the compile runs
// inside the window's event loop, on the program thread, and the toolkit
// must be taken down by the main that started it.
struct compiler_host {
    bool windows = false;
    std::string fallback_reason;
};
compiler_host& compiler_hosting();

// Every part of the compiler's state back as at a process's start (a main
// run twice in one process, the tests).
void reset_compiler_run();

// The main of quocmp; the process's exit status.
int compiler_main(int argc, char** argv);

// The exit routine: with -1 during a compile, back to the file's restart
// point; otherwise the clean-up and the end of the process (with windows,
// the end of compiler_main with the status).
[[noreturn]] void compiler_exit(int status);

}  // namespace quo
