// Facts about files and file systems that the base set-up asks for: how big
// a file is, the running program's own file, and whether a directory lies on
// a network file system (the shared root must). Existence checks are in
// platform/files.h.
#pragma once

#include <string>
#include <string_view>

namespace quo::platform {

// Size in bytes of the file at path, or -1 when it cannot be had.
long long file_size(const std::string& path);

// Full name of the running program's file (from /proc/self/exe), or the
// fixed one; "" when it cannot be had.
std::string program_file_name();
// Fix the program file's name for tests; "" returns to the real one.
void set_fixed_program_file(const std::string& path);

// True when path lies on a network file system: NFS, SMB/CIFS, AFS, Coda,
// 9P, Ceph, or a FUSE file system that reaches another machine (sshfs ...).
bool is_network_location(const std::string& path);

// The parts of that decision, separately testable:
// a statfs f_type of a network file system;
bool is_network_fs_magic(unsigned long magic);
// a file-system type name as /proc/self/mountinfo gives it ("nfs4",
// "fuse.sshfs") that reaches another machine;
bool is_network_fs_name(std::string_view fs_type);
// the file-system type of the mount that holds path (an absolute path with
// no "." or ".." parts), from the text of a mountinfo file; "" when none.
std::string mount_fs_type(std::string_view mountinfo, std::string_view path);

}  // namespace quo::platform
