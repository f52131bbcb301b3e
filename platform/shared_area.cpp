#include "platform/shared_area.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo::platform {

namespace {

// A name as sem_open and shm_open take it: one leading '/' and no other.
bool usable_name(const std::string& name)
{
    return name.size() >= 2 && name.size() < NAME_MAX - 4 && name[0] == '/' && name.find('/', 1) == std::string::npos;
}

// Named semaphores live as files of the shared memory file system.
std::string semaphore_file(const std::string& name) { return "/dev/shm/sem." + name.substr(1); }

// This user's, a regular file, no access for the group or others.
bool private_object(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool is_eventfd(int fd)
{
    if (fd <= 2)
        return false;
    char link[64];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n < 0)
        return false;
    link[n] = '\0';
    return std::strcmp(link, "anon_inode:[eventfd]") == 0;
}

// Only a memfd answers the seals query; a plain file or a pipe does not.
bool is_memfd(int fd) { return fd > 2 && ::fcntl(fd, F_GET_SEALS) >= 0; }

}  // namespace

int attach_shared_fds(shared_area& area, const int semaphores[shared_semaphores], int memory)
{
    area = shared_area{};
    for (int i = 0; i < shared_semaphores; ++i)
        if (!is_eventfd(semaphores[i]))
            return -1;
    if (!is_memfd(memory))
        return -1;
    for (int i = 0; i < shared_semaphores; ++i) {
        area.sem_fd[i] = semaphores[i];
        ::fcntl(semaphores[i], F_SETFD, FD_CLOEXEC);
    }
    area.mem_fd = memory;
    ::fcntl(memory, F_SETFD, FD_CLOEXEC);
    area.parent = int(::getppid());
    return 0;
}

int attach_shared_names(shared_area& area, const std::string semaphores[shared_semaphores], const std::string& memory)
{
    area = shared_area{};
    area.named = true;
    for (int i = 0; i < shared_semaphores; ++i)
        if (!usable_name(semaphores[i]))
            return -1;
    if (!usable_name(memory))
        return -1;
    for (int i = 0; i < shared_semaphores; ++i) {
        sem_t* s = ::sem_open(semaphores[i].c_str(), 0);
        if (s == SEM_FAILED) {
            detach_shared_area(area);
            return -1;
        }
        area.sem[i] = s;
        struct stat st;
        if (::stat(semaphore_file(semaphores[i]).c_str(), &st) != 0 || !private_object(st)) {
            detach_shared_area(area);
            return -1;
        }
    }
    int fd = ::shm_open(memory.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !private_object(st)) {
        if (fd >= 0)
            ::close(fd);
        detach_shared_area(area);
        return -1;
    }
    area.mem_fd = fd;
    area.parent = int(::getppid());
    return 0;
}

int map_shared_area(shared_area& area, size_t size)
{
    struct stat st;
    if (area.mem_fd < 0 || ::fstat(area.mem_fd, &st) != 0 || st.st_size < off_t(size))
        return -1;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, area.mem_fd, 0);
    if (view == MAP_FAILED)
        return -1;
    area.view = static_cast<uint8_t*>(view);
    area.size = size;
    return 0;
}

bool shared_area_whole(const shared_area& area)
{
    struct stat st;
    return area.view && ::fstat(area.mem_fd, &st) == 0 && st.st_size >= off_t(area.size);
}

void detach_shared_area(shared_area& area)
{
    if (area.view)
        ::munmap(area.view, area.size);
    for (int i = 0; i < shared_semaphores; ++i) {
        if (area.sem_fd[i] >= 0)
            ::close(area.sem_fd[i]);
        if (area.sem[i])
            ::sem_close(static_cast<sem_t*>(area.sem[i]));
    }
    if (area.mem_fd >= 0)
        ::close(area.mem_fd);
    area = shared_area{};
}

int wait_shared_semaphore_for(shared_area& area, int which, int timeout_ms)
{
    if (which < 0 || which >= shared_semaphores)
        return -1;
    if (area.named) {
        auto* s = static_cast<sem_t*>(area.sem[which]);
        for (;;) {
            int rc;
            if (timeout_ms < 0) {
                rc = ::sem_wait(s);
            } else {
                struct timespec until;
                ::clock_gettime(CLOCK_REALTIME, &until);
                until.tv_sec += timeout_ms / 1000;
                until.tv_nsec += long(timeout_ms % 1000) * 1000000;
                if (until.tv_nsec >= 1000000000) {
                    until.tv_nsec -= 1000000000;
                    ++until.tv_sec;
                }
                rc = ::sem_timedwait(s, &until);
            }
            if (rc == 0)
                return 1;
            if (errno == ETIMEDOUT)
                return 0;
            if (errno != EINTR)
                return -1;
        }
    }
    struct pollfd p{area.sem_fd[which], POLLIN, 0};
    for (;;) {
        int rc = ::poll(&p, 1, timeout_ms);
        if (rc == 0)
            return 0;
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        uint64_t count = 0;
        ssize_t n = ::read(area.sem_fd[which], &count, sizeof count);
        if (n == ssize_t(sizeof count))
            return 1;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return -1;
    }
}

bool wait_shared_semaphore(shared_area& area, int which)
{
    for (;;) {
        int rc = wait_shared_semaphore_for(area, which, 1000);
        if (rc != 0)
            return rc == 1;
        if (int(::getppid()) != area.parent)
            return false;
    }
}

bool post_shared_semaphore(shared_area& area, int which)
{
    if (which < 0 || which >= shared_semaphores)
        return false;
    if (area.named)
        return ::sem_post(static_cast<sem_t*>(area.sem[which])) == 0;
    uint64_t one = 1;
    for (;;) {
        ssize_t n = ::write(area.sem_fd[which], &one, sizeof one);
        if (n == ssize_t(sizeof one))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int create_shared_fds(shared_area& area, size_t size)
{
    area = shared_area{};
    for (int i = 0; i < shared_semaphores; ++i) {
        area.sem_fd[i] = ::eventfd(0, EFD_SEMAPHORE);
        if (area.sem_fd[i] < 0) {
            detach_shared_area(area);
            return -1;
        }
    }
    area.mem_fd = ::memfd_create("quolan-shared-area", MFD_ALLOW_SEALING);
    if (area.mem_fd < 0 || ::ftruncate(area.mem_fd, off_t(size)) != 0 || map_shared_area(area, size) != 0) {
        detach_shared_area(area);
        return -1;
    }
    return 0;
}

int create_shared_names(shared_area& area, const std::string semaphores[shared_semaphores], const std::string& memory,
                        size_t size, unsigned mode)
{
    area = shared_area{};
    area.named = true;
    for (int i = 0; i < shared_semaphores; ++i) {
        sem_t* s = ::sem_open(semaphores[i].c_str(), O_CREAT | O_EXCL, mode_t(mode), 0);
        if (s == SEM_FAILED) {
            detach_shared_area(area);
            return -1;
        }
        area.sem[i] = s;
        // The creation mask may have taken bits away.
        ::chmod(semaphore_file(semaphores[i]).c_str(), mode_t(mode));
    }
    area.mem_fd = ::shm_open(memory.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode_t(mode));
    if (area.mem_fd < 0 || ::fchmod(area.mem_fd, mode_t(mode)) != 0 || ::ftruncate(area.mem_fd, off_t(size)) != 0 ||
        map_shared_area(area, size) != 0) {
        detach_shared_area(area);
        return -1;
    }
    return 0;
}

void remove_shared_names(const std::string semaphores[shared_semaphores], const std::string& memory)
{
    for (int i = 0; i < shared_semaphores; ++i)
        ::sem_unlink(semaphores[i].c_str());
    ::shm_unlink(memory.c_str());
}

}  // namespace quo::platform
