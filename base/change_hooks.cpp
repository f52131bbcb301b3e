/*
 * The hooks leave their parameters unread and touch no state, so a call has no effect beyond its
 * constant result.
 */
#include "base/change_hooks.h"

namespace quo {

int hook_log_open(int fd, const char* name, int kind) { return 0; }

int hook_log_close(int fd, int kind) { return 0; }

int hook_file_create(int fd, const char* name) { return 0; }

int hook_rec_insert(int fd, long offset, size_t length, const void* record) { return 0; }

int hook_file_delete(const char* name) { return 0; }

int hook_rec_update(int fd, long offset, size_t length, const void* record) { return 0; }

}  // namespace quo
