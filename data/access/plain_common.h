// What the plain file methods share: the entry and exit of a driver call,
// opening and the operations every one of them answers alike.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/access/am.h"
#include "base/change_hooks.h"
#include "base/paths_temp.h"
#include "data/access/am_support.h"

namespace quo::plain {

// Every driver clears iserrno and errno on entry; a call that ends with -1
// and iserrno still 0 takes iserrno from errno.
inline void enter()
{
    iserrno = 0;
    errno = 0;
}
inline int finish(int result)
{
    if (result < 0 && iserrno == 0)
        iserrno = errno ? errno : 102;
    return result;
}
inline int fail(int error)
{
    iserrno = error;
    return -1;
}

// Opens a plain file: new files get 0600 with the private flag, else 0666.
inline int open_file(const char* name, int oflags, uint32_t flags)
{
    int mode = (flags & amf::private_mode) ? 0600 : 0666;
    return ::open(name, oflags | O_CLOEXEC, mode);
}

inline off_t tell(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

// The record position: the offset in the first four bytes.
inline void put_position(off_t offset)
{
    std::memset(&global_pos, 0, sizeof global_pos);
    auto v = int32_t(offset);
    std::memcpy(global_pos.bytes, &v, sizeof v);
}
inline off_t position_offset()
{
    int32_t v;
    std::memcpy(&v, global_pos.bytes, sizeof v);
    return v;
}

inline int get_position(int fd)
{
    off_t at = tell(fd);
    if (at < 0) {
        put_position(0);
        return -1;
    }
    put_position(at);
    return 0;
}

inline int go_to_position(int fd) { return ::lseek(fd, position_offset(), SEEK_SET) < 0 ? -1 : 0; }

inline int erase_file(const char* name)
{
    if (::unlink(name) < 0)
        return -1;
    if (change_hooks_active())
        hook_file_delete(name);
    return 0;
}

inline int file_exists(const char* name)
{
    struct stat st;
    return ::stat(name, &st) < 0 ? -1 : 0;
}

inline int raw_status(int fd, void* buffer)
{
    struct stat st;
    if (::fstat(fd, &st) < 0)
        return -1;
    std::memcpy(buffer, &st, sizeof st);
    return 0;
}

inline void put_info(void* buffer, int reclen, int32_t count)
{
    am_info_rec info{0, int16_t(reclen), 0, count};
    std::memcpy(buffer, &info, sizeof info);
}

}  // namespace quo::plain
