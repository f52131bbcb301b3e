#include "frontend/null/windowed_twin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/env.h"
#include "platform/filesys.h"

namespace quo {

bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!platform::env_or_empty(name).empty())
            return true;
    return false;
}

int start_windowed_twin(const char* program, const char* twin, char** argv)
{
    const std::string own = platform::program_file_name();
    const std::string windowed = own.substr(0, own.rfind('/') + 1) + twin;
    if (!own.empty())
        ::execv(windowed.c_str(), argv);
    const int error = own.empty() ? ENOENT : errno;
    std::fprintf(stderr, "%s: cannot start the windowed front end %s: %s\n", program, windowed.c_str(),
                 std::strerror(error));
    return 255;
}

}  // namespace quo
