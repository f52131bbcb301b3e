#include "platform/display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/env.h"
#include "platform/filesys.h"

#include <cerrno>

namespace quo::platform {

namespace {

// A connection to a local stream socket by path; abstract: the name in the
// abstract namespace (a leading NUL), as X servers also listen.
bool socket_answers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

// The X display: opened and closed through the X protocol library the
// toolkit uses, so that a server that refuses the client (authority) is
// found too. Without that library a local display's socket is tried.
bool x_display_opens(const std::string& name)
{
    if (void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL)) {
        using connect_fn = void* (*)(const char*, int*);
        using status_fn = int (*)(void*);
        using disconnect_fn = void (*)(void*);
        auto connect = reinterpret_cast<connect_fn>(::dlsym(xcb, "xcb_connect"));
        auto has_error = reinterpret_cast<status_fn>(::dlsym(xcb, "xcb_connection_has_error"));
        auto disconnect = reinterpret_cast<disconnect_fn>(::dlsym(xcb, "xcb_disconnect"));
        bool opened = false;
        if (connect && has_error && disconnect) {
            void* connection = connect(name.c_str(), nullptr);
            opened = connection && has_error(connection) == 0;
            if (connection)
                disconnect(connection);
        }
        ::dlclose(xcb);
        return opened;
    }
    // [host]:number[.screen]: only a display of this machine is tried.
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = name.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;  // a remote display: left to the toolkit
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    const std::string path = "/tmp/.X11-unix/X" + number;
    return socket_answers(path, true) || socket_answers(path, false);
}

bool wayland_display_opens(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return socket_answers(name, false);
    const std::string runtime = env_or_empty("XDG_RUNTIME_DIR");
    return !runtime.empty() && socket_answers(runtime + "/" + name, false);
}

display_check probe(const std::string& kind)
{
    display_check c;
    const std::string name = env_or_empty(kind == "wayland" ? "WAYLAND_DISPLAY" : "DISPLAY");
    if (name.empty()) {
        c.result = display_check::none;
        return c;
    }
    const bool opens = kind == "wayland" ? wayland_display_opens(name) : x_display_opens(name);
    c.result = opens ? display_check::available : display_check::cannot_open;
    if (!opens)
        c.name = name;
    return c;
}

}  // namespace

display_check probe_display()
{
    const std::string platform = env_or_empty("QT_QPA_PLATFORM");
    if (!platform.empty()) {
        // The platform's name ends at its options (offscreen:size=...) or
        // at the first of a list of fall-backs (wayland;xcb).
        const std::string first = platform.substr(0, platform.find_first_of(":;"));
        if (first == "xcb" || first == "wayland")
            return probe(first);
        display_check c;
        c.result = display_check::available;
        return c;
    }
    if (!env_or_empty("DISPLAY").empty())
        return probe("xcb");
    return probe("wayland");
}

int start_twin(const char* twin, char** argv, std::string& path)
{
    const std::string own = program_file_name();
    path = own.substr(0, own.rfind('/') + 1) + twin;
    if (own.empty())
        return ENOENT;
    ::execv(path.c_str(), argv);
    return errno;
}

}  // namespace quo::platform
