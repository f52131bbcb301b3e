// The run statistics file: a line-oriented record of each program run that
// outside tools collect. QUORUNSTATS names the file (QUORUNSTATSLEVEL, 0 by
// default, says how much is written); without it QUOCPUSTATS names a file
// that gets one short line per run (level -1). Every line is led by the
// process id and appended in one write, so lines of many engines sharing
// the file never interleave.
//
// Level 0 writes a start and an end line per program; 1 adds a line per
// data object used; 2 a line per screen used; 3 the environment, with the
// database login and the values of names that hold secrets shown as "*".
// The file is created readable and writable by its owner and group only
// (its lines hold command lines): a site's users share it through the
// directory's group.
#pragma once

#include <string>

namespace quo {

// The start line of the current program (load_program calls it for a top
// program, write_run_stats for the others of its chain); for a top program
// it first notes the start time.
void write_stats_start();
// The statistics of the run that ends: each program of the top program's
// chain, then the top program itself.
void write_run_stats();
// The object, screen, environment and end lines of the current program.
void write_stats_end();

// An environment entry as level 3 shows it.
std::string masked_env_entry(const std::string& entry);

// Registers write_run_stats and the screen counters.
void register_run_stats();

}  // namespace quo
