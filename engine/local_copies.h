// Local program copies and the engine version check. A workstation may run
// the engine from its own installation (the install root) while programs
// and a newer engine live on a shared one (the shared root, NETQUOLAN), and
// the application's tables in a directory of its own (ZAQ, when it lies
// under neither root). Before each program is loaded, check_engine_update
// warns once per run when the shared root holds a newer engine, copies a
// program found outside the install root into it (with its times, and its
// message file), or brings an earlier copy up to date with its source, and
// makes the program run from the local copy. A copy never changes its
// source; it is written beside its target and renamed over it, so that an
// engine that maps the old table keeps it whole.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// -1 until worked out: 0 one root and no separate ZAQ directory (nothing is
// ever done), 1 the roots differ, 2 one root and a separate ZAQ directory.
struct local_copy_state {
    int16_t location = -1;
};
local_copy_state& local_copies();
void reset_local_copies();

// Works on the current program's path found, which it may replace.
void check_engine_update();
// Creates every missing directory above the last component of a path.
void make_dirs(const std::string& path);
// Copies the message file of the source table over the destination's,
// unless the destination's has the same last-write time already.
void copy_nls_if_changed(const std::string& destination, const std::string& source);

}  // namespace quo
