// Changing the working directory, locally or on the default file server.
#pragma once

namespace quo {

// Changes the working directory to path: on the default file server when
// it serves every file (request 19), else the process's own. On success the
// environment's CWD entry names the path. 1 on success, 0 on failure (a
// null or empty path fails with errno 2).
int change_dir(const char* path);

}  // namespace quo
