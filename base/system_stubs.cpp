/*
 * Gives fixed answers without looking at the arguments; signal_process also clears errno, so its
 * -1 carries no error reason.
 */
#include "base/system_stubs.h"

#include <cerrno>

namespace quo {

const char* get_tty_name(int fd) { return nullptr; }

int get_uid() { return 1; }

int get_euid() { return 1; }

int get_gid() { return 1; }

int set_uid(int id) { return 0; }

int change_owner(const char* name, int user, int group) { return 0; }

int signal_process(int pid, int signal)
{
    errno = 0;
    return -1;
}

}  // namespace quo
