// Directory listings for the language's directory-search built-ins: one
// listing at a time per process, filtered by a name pattern
// (base/patterns.h). Entries come in byte order of their names; names that
// begin with '.' are hidden and skipped, except "." and "..", which come
// like any other entry.
#pragma once

namespace quo {

// Starts a listing of dir ("" or none: the current directory) whose names
// match pattern (none or "": every name), closing one still open. 0, or -1
// with errno when the directory cannot be read.
int open_dir_scan(const char* dir, const char* pattern);
// The next matching entry name (valid until the next call), or nullptr at
// the end, when the listing is closed.
const char* read_dir_scan();
void close_dir_scan();
// The open listing's handle, -1 when none; restore_dir_scan puts a listing
// saved around a child program back (a handle closed meanwhile gives none).
int get_dir_scan();
void restore_dir_scan(int handle, const char* pattern);

// The system search underneath: every entry of dir, by handle (-1 with errno
// when dir cannot be read); the next entry name, nullptr at the end.
int find_first_entry(const char* dir);
const char* find_next_entry(int handle);
void close_find(int handle);

}  // namespace quo
