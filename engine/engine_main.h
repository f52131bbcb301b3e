// The main of the runtime engine quospl: parses the engine's options, runs
// the common base set-up, identifies the operator, loads the program named
// on the command line (or the operator's default task), calls its main unit
// and ends through terminate_program. The result is the run's exit status.
#pragma once

#include <string>

namespace quo {

int engine_main(int argc, char** argv);
// The same main with run in place of loading and running the top program:
// the options, the base set-up, the operator and the top program (its
// name, parameters and working directory) are made as for the engine, then
// run takes over and ends through terminate_program. quoapi's API server.
int engine_main_running(int argc, char** argv, void (*run)());

// Parses the engine's options into options() (engine/run_state.h) and
// gives the index of the first argument after them (the program's name);
// a bad option ends with the usage text.
int parse_engine_options(int argc, char** argv);

// Prints the usage text and ends the run with status -1.
[[noreturn]] void usage();

// Puts the engine's routines into the hooks of the base layer (the end of
// the run, batch mode, the trace back) and joins the data layer
// (engine/data_link.h).
void register_engine_hooks();

// The program's base name for the front end's menu tree: the text after
// the last '/' or '\\', at most 99 characters, cut at its first '.'.
std::string tree_root_name(const std::string& name);

// 1 when the engine's release text names a beta release.
int is_beta_release();

}  // namespace quo
