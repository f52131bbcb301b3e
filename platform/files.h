// Files and directories as the rest of the system needs them from Linux:
// existence and kinds of files, exclusive creation, atomic replacement and
// directory listings. Every descriptor opened here is close-on-exec, so that
// programs started by the system inherit none of ours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quo::platform {

// True when something (a file, a directory, a link's target) exists at path.
bool path_exists(const std::string& path);
// True when path is a regular file.
bool is_regular_file(const std::string& path);
// True when path is a regular file this process may execute.
bool is_executable_file(const std::string& path);
// True when path is a directory.
bool is_directory(const std::string& path);

// Creates path exclusively (O_CREAT|O_EXCL) for reading and writing with the
// given mode and closes it again. 0, or -1 with errno (EEXIST when taken).
int create_exclusive(const std::string& path, int mode = 0600);

// Opens a log file of this user's for writing: created with mode 0600 when
// missing, never through a symbolic link, and used only when it is a
// regular file owned by the process's user. Appending puts every write at
// the end; otherwise the file is emptied (after the checks). The
// descriptor, or -1 with errno (EPERM for a file that is not the user's).
int open_own_log_file(const std::string& path, bool append);

// Takes a write lock on the byte at offset of the file open at fd (opened
// for writing), waiting up to wait_ms while another open file holds it. The
// lock belongs to the open file: closing fd, or the end of the process
// however it ends, releases it, and another descriptor of this process
// meets it as another process would. 0, or -1 with errno (EAGAIN when the
// wait ran out).
int lock_file_byte(int fd, long long offset, int wait_ms);
// Releases such a lock. 0, or -1 with errno.
int unlock_file_byte(int fd, long long offset);

// Writes all of data to fd at once when it can. 0, or -1 with errno.
int write_fully(int fd, std::string_view data);

// Replaces the file at path by one holding data: a new file is written
// beside it (created exclusively, mode 0600), synced, given the final mode
// and renamed over path, so that a reader sees either the old or the new
// file, never a part. 0, or -1 with errno; the old file is kept on failure.
int replace_file(const std::string& path, std::string_view data, int mode = 0600);

// Reads the whole file at path into out. 0, or -1 with errno.
int read_file(const std::string& path, std::string& out);

// Creates dir and any missing parents with the given mode. 0 when the
// directory exists afterwards, else -1 with errno.
int make_dirs(const std::string& dir, int mode = 0700);

// The names of the entries of dir (including "." and ".."), in byte order.
// 0, or -1 with errno when the directory cannot be read.
int list_directory(const std::string& dir, std::vector<std::string>& names);

// The process's current working directory, "" when it cannot be found.
std::string current_dir();
// Makes dir the current working directory. 0, or -1 with errno.
int change_dir(const std::string& dir);

}  // namespace quo::platform
