/*
 * Moves either the server's directory or the process's, never both, and returns before touching
 * CWD on failure.
 */
#include "engine/change_dir.h"

#include <cerrno>
#include <unistd.h>

#include "data/access/remote.h"
#include "platform/env.h"

namespace quo {

int change_dir(const char* path)
{
    if (!path || !*path) {
        errno = 2;
        return 0;
    }
    if (server_serves_all()) {
        if (server_change_dir(path) < 0) return 0;
    } else if (::chdir(path) != 0) {
        return 0;
    }
    // Passed on as given: a relative path is not resolved first.
    platform::set_env("CWD", path);
    return 1;
}

}  // namespace quo
