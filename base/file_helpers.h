// File-name helpers and the plain file copy.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace quo {

// Cut the extension (from the last '.' of the last path component on).
// Both '/' and '\' end a component.
void strip_ext(char* name);
void strip_ext(std::string& name);
// strip_ext, then append the extension (given with its '.', as ".op6").
void replace_ext(std::string& name, std::string_view extension);
// Turn every '/' into '\' in place, for the texts that other systems read
// (paths here use '/').
void to_backslashes(char* name);
void to_backslashes(std::string& name);

// Copy a file; the target must not exist and is created with permission
// 0666 (less the umask). After a failed read or write the target is
// removed and errno kept. 0, or -1 with errno set.
int copy_file(const char* source, const char* target);

// The mode a file is written with: its own when it exists, else the mode a
// new file gets (0666 less the umask).
int file_mode_for(const std::string& path);

// True for the mode word of a directory.
bool is_dir_mode(mode_t mode);

}  // namespace quo
