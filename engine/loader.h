// Finding and loading operations tables. load_program turns a program name
// into a loaded program in the current program_ctx: it finds the .op6 along
// QUOPATH, offers to compile a missing, old or unusable table, maps the code
// area read-only (or reads it when mapping fails), copies the data area and
// sets up the program's run-time areas.
#pragma once

#include <string>

namespace quo {

struct program_ctx;

// 0, or -1 (only when quiet: a failure is otherwise a fatal report).
int load_program(const std::string& name, bool quiet, bool full);

// Finds a file along QUOPATH (entries separated by ';'), from entry start
// on. The index of the entry it was found in, or -1; out gets the path.
int search_quopath(std::string& out, const std::string& name, int start);
// The same along another list of that form (QUOPCSPATH).
int search_path_list(const std::string& list, std::string& out, const std::string& name, int start);

// Maps the current program's table (or re-maps it) and copies its data area.
// 0; -1 when it cannot be mapped (the caller reads it instead); -2 when it
// was mapped but is not an operations table (the message has been shown).
int map_op_table();
// Reads header, code area and data area from the file. 0 or -1.
int read_op_table();

// 1 when the program was compiled successfully. mode: 0 the table is
// missing (path is the name), -1 out of date, 1 unusable or of a wrong version.
int offer_compile(const std::string& path, int mode);

// Loads and checks the current program's .nls file. 0 or -1.
int check_nls(bool remap);
// Offers to rebuild the .nls file: 1 when it was rebuilt.
int compile_nls();

// The notice of the database's lock state as the default file server last
// reported it (query_server_trans, data/access/remote.h): shown when the
// state changed since the last notice, and always while it is locked. 0, or
// -1 when the database is locked (the caller ends the run).
int show_db_lock_notice();

}  // namespace quo
