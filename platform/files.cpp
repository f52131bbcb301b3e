#include "platform/files.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo::platform {

bool path_exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable_file(const std::string& path) { return is_regular_file(path) && access(path.c_str(), X_OK) == 0; }

bool is_directory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int create_exclusive(const std::string& path, int mode)
{
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

namespace {

std::atomic<unsigned> replace_counter{0};

// Writes all of data to fd; false with errno on failure.
bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

int replace_file(const std::string& path, std::string_view data, int mode)
{
    // The new file lies in the same directory, so that the rename stays
    // within one file system and is atomic.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".new%d_%u", process_id(), replace_counter++);
        temp = path + tail;
        fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) return -1;

    bool ok = write_all(fd, data) && fsync(fd) == 0 && (mode == 0600 || fchmod(fd, mode) == 0);
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return 0;
    if (ok) saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return -1;
}

int read_file(const std::string& path, std::string& out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

namespace {
int set_byte_lock(int fd, long long offset, short type)
{
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
    fl.l_type = type;
    int r;
    do
        r = fcntl(fd, F_OFD_SETLK, &fl);
    while (r < 0 && errno == EINTR);
    return r;
}
}  // namespace

int lock_file_byte(int fd, long long offset, int wait_ms)
{
    const long long deadline = monotonic_ms() + std::max(wait_ms, 0);
    for (;;) {
        if (set_byte_lock(fd, offset, F_WRLCK) == 0)
            return 0;
        if (errno != EAGAIN && errno != EACCES)
            return -1;
        if (monotonic_ms() >= deadline) {
            errno = EAGAIN;
            return -1;
        }
        // The holder is another open file: look again every 10 ms.
        struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

int unlock_file_byte(int fd, long long offset) { return set_byte_lock(fd, offset, F_UNLCK); }

int make_dirs(const std::string& dir, int mode)
{
    if (dir.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (is_directory(dir)) return 0;
    // Create each missing parent from the top down.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return -1;
    }
    if (is_directory(dir)) return 0;
    errno = ENOTDIR;
    return -1;
}

int list_directory(const std::string& dir, std::vector<std::string>& names)
{
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (struct dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return 0;
}

std::string current_dir()
{
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return "";
        buf.resize(buf.size() * 2);
    }
}

}  // namespace quo::platform

namespace quo::platform {

int write_fully(int fd, std::string_view data) { return write_all(fd, data) ? 0 : -1; }

int open_own_log_file(const std::string& path, bool append)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0), 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        const int e = fstat(fd, &st) != 0 ? errno : EPERM;
        close(fd);
        errno = e;
        return -1;
    }
    if (!append && ftruncate(fd, 0) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int change_dir(const std::string& dir) { return ::chdir(dir.c_str()); }

}  // namespace quo::platform
