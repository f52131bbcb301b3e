// Temporary names. A name is the directory, eight letters and digits that
// code a counter (started at the process id times 32768, so that processes
// do not meet), and a suffix. Files are created exclusively (O_CREAT|O_EXCL)
// with mode 0600, so that a name handed out is the caller's alone. Memory
// files have names of their own, "/mem/tmpN_", which are not paths.
#pragma once

#include <string>

namespace quo {

// The temporary directory: TEMP, else TMP, else "/tmp".
std::string get_temp_dir();

// A new name in dir ('\' becomes '/', a '/' is put between), after prefix
// and ending in suffix; a clash moves the counter on by 200 first.
std::string build_temp_name(const char* dir, const char* suffix, bool clash, const char* prefix = nullptr);

// Finds a name in dir (none: the temporary directory) that is not taken,
// trying up to 1000 names, and creates the file when create is set. The name
// goes to out when it is shorter than size (size 0 or less: no limit). 0, or
// -1 with errno when no name was found or the file could not be created (out
// is then left alone).
int create_temp_file(const char* dir, char* out, int size, const char* suffix, int create,
                     const char* prefix = nullptr);

// A temporary name into out: kind 'M' gives the next memory-file name
// "/mem/tmpN_"; any other kind a new file of the temporary directory,
// created as create_temp_file does. 0, or -1 with errno.
int make_temp_name(char* out, int size, int kind);

// The tools' work files (sort runs, clause files, rewritten copies, logs of
// child runs) go in one private directory a process: made on first use under
// the temporary directory with mode 0700, so that no other user can read,
// replace or plant a file in it. Its path, without a trailing '/', or "" with
// errno when it cannot be made. Files in it are still created exclusively
// with mode 0600 (create_temp_file with this directory).
const std::string& private_temp_dir();
// Removes the private directory and every entry in it (a link is removed,
// never followed); nothing when none was made. The tools' exit routines call
// it. 0, or -1 with errno when something could not be removed.
int remove_private_temp_dir();

}  // namespace quo
