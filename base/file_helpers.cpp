#include "base/file_helpers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

// Where the extension of the last component starts, or npos.
size_t ext_start(std::string_view name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return dot;
    const size_t sep = name.find_last_of("/\\");
    return sep != std::string_view::npos && sep > dot ? std::string_view::npos : dot;
}

// Writes all n bytes, going on after a partial write.
bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

void strip_ext(char* name)
{
    const size_t dot = ext_start(name);
    if (dot != std::string_view::npos) name[dot] = 0;
}

void strip_ext(std::string& name)
{
    const size_t dot = ext_start(name);
    if (dot != std::string::npos) name.erase(dot);
}

void replace_ext(std::string& name, std::string_view extension)
{
    strip_ext(name);
    name += extension;
}

void to_backslashes(char* name)
{
    for (char* p = name; *p; ++p)
        if (*p == '/') *p = '\\';
}

void to_backslashes(std::string& name)
{
    for (char& c : name)
        if (c == '/') c = '\\';
}

int copy_file(const char* source, const char* target)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    const int out = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        close(in);
        errno = e;
        return -1;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (!write_all(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    int e = errno;
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        unlink(target);
        errno = e;
        return -1;
    }
    return 0;
}

bool is_dir_mode(mode_t mode) { return S_ISDIR(mode); }

int file_mode_for(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return int(st.st_mode & 07777);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~int(mask);
}

}  // namespace quo
