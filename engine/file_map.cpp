#include "engine/file_map.h"

#include "base/fatal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {
map_entry* entries = nullptr;
}  // namespace

map_entry* get_map_entry(const std::string& path)
{
    for (map_entry* e = entries; e; e = e->next) {
        if (e->path == path) {
            ++e->use_count;
            return e;
        }
    }
    auto* e = new map_entry;
    e->path = path;
    e->use_count = 1;
    e->next = entries;
    entries = e;
    return e;
}

int map_file(map_entry* e)
{
    if (e->mapped && e->view) return 0;
    const int fd = ::open(e->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    void* hint = const_cast<uint8_t*>(e->view);
    void* view = mmap(hint, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    const int err = errno;
    ::close(fd);
    if (view == MAP_FAILED) {
        errno = err;
        return -1;
    }
    e->view = static_cast<const uint8_t*>(view);
    e->size = size_t(st.st_size);
    e->mapped = 1;
    return 0;
}

void unmap_file(map_entry* e, bool keep)
{
    if (!e || keep || e->use_count > 1 || !e->mapped) return;
    munmap(const_cast<uint8_t*>(e->view), e->size);
    e->mapped = 0;
}

void release_map_entry(map_entry* e)
{
    if (!e) return;
    if (--e->use_count > 0) return;
    if (e->mapped) munmap(const_cast<uint8_t*>(e->view), e->size);
    for (map_entry** p = &entries; *p; p = &(*p)->next) {
        if (*p == e) {
            *p = e->next;
            break;
        }
    }
    delete e;
}

void reset_map_entries()
{
    while (entries) {
        map_entry* e = entries;
        entries = e->next;
        if (e->mapped) munmap(const_cast<uint8_t*>(e->view), e->size);
        delete e;
    }
}

}  // namespace quo
