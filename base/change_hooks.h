// Points where data files change. Each hook receives what changed and
// returns 0; they do nothing in this system and are where a replication or
// journaling layer would attach.
#pragma once

#include <cstddef>

namespace quo {

// After the audit log writer opens the audit log (kind 84).
int hook_log_open(int fd, const char* name, int kind);
// After the audit log is closed.
int hook_log_close(int fd, int kind);
// After a text or sequential file is created.
int hook_file_create(int fd, const char* name);
// After a record is appended.
int hook_rec_insert(int fd, long offset, size_t length, const void* record);
// After a file is removed.
int hook_file_delete(const char* name);
// After a record is rewritten in place.
int hook_rec_update(int fd, long offset, size_t length, const void* record);

}  // namespace quo
