#include "platform/mapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo::platform {

int map_file_read_only(const char* path, const void* hint, const uint8_t** view, size_t* size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const bool stated = fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode) || st.st_size == 0) {
        // Only a whole regular file with something in it can be mapped.
        const int err = stated ? EINVAL : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    void* p = mmap(const_cast<void*>(hint), size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    const int err = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
        errno = err;
        return -1;
    }
    *view = static_cast<const uint8_t*>(p);
    *size = size_t(st.st_size);
    return 0;
}

void unmap_file_view(const uint8_t* view, size_t size)
{
    if (view && size) munmap(const_cast<uint8_t*>(view), size);
}

}  // namespace quo::platform
