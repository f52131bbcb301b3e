// Answers for system services that programs of this system ask for but do
// not rely on: user and group ids, terminal names, owners and signals to
// other processes. They answer the same whatever the platform offers, so
// that every installation behaves alike.
#pragma once

namespace quo {

// No terminal names: always nullptr.
const char* get_tty_name(int fd);
// Always 1.
int get_uid();
int get_euid();
int get_gid();
// Always succeeds (0).
int set_uid(int id);
// Does nothing: 0.
int change_owner(const char* name, int user, int group);
// Clears errno and returns -1, so a process is never reported as alive by
// its id.
int signal_process(int pid, int signal);

}  // namespace quo
