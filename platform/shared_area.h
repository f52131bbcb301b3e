// A shared memory area with three counting semaphores, for a peer process
// that talks to this one by strict request and reply (the ODBC back end and
// the driver that starts it).
//
// The objects come in one of two forms:
//   - inherited descriptors: three eventfd semaphores (EFD_SEMAPHORE) and a
//     memfd holding the area;
//   - POSIX names: three named semaphores (sem_open) and a shared memory
//     object (shm_open).
// Whoever attaches checks what it is given: a descriptor must be above 2
// and of its kind; a named object must belong to this process's user and
// give the group and others no access, since a name anybody can make could
// otherwise carry another user's requests in.
//
// Waits go in steps of one second and fail once the process that started
// this one is gone (its parent changed), so that a peer that dies in the
// middle of a conversation never leaves this process waiting for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quo::platform {

inline constexpr int shared_semaphores = 3;

struct shared_area {
    bool named = false;
    int sem_fd[shared_semaphores] = {-1, -1, -1};     // inherited form
    void* sem[shared_semaphores] = {};                 // named form (sem_t*)
    int mem_fd = -1;
    uint8_t* view = nullptr;
    size_t size = 0;
    int parent = 0;                                    // getppid() when attached
};

// Attaches the three semaphores and the memory object; 0, or -1 when one
// cannot be had or is not what it must be (nothing stays open then).
int attach_shared_fds(shared_area& area, const int semaphores[shared_semaphores], int memory);
int attach_shared_names(shared_area& area, const std::string semaphores[shared_semaphores], const std::string& memory);
// Maps size bytes of the memory object for reading and writing; 0 or -1.
int map_shared_area(shared_area& area, size_t size);
// True while the memory object still holds the mapped size. A peer that
// shrinks it after the mapping would make every access past the new end a
// fault (SIGBUS): look before each copy.
bool shared_area_whole(const shared_area& area);
// Closes and unmaps whatever is attached.
void detach_shared_area(shared_area& area);

// Takes one count of a semaphore, waiting in one-second steps; false when
// the wait fails or the parent process has gone.
bool wait_shared_semaphore(shared_area& area, int which);
// Gives one count; false on failure.
bool post_shared_semaphore(shared_area& area, int which);

// The starting side: makes the objects. create_shared_fds gives descriptors
// that a child inherits (not close-on-exec); create_shared_names makes the
// named objects with the mode given (the caller removes them with
// remove_shared_names). The area is mapped in both. 0 or -1 with errno.
int create_shared_fds(shared_area& area, size_t size);
int create_shared_names(shared_area& area, const std::string semaphores[shared_semaphores], const std::string& memory,
                        size_t size, unsigned mode);
void remove_shared_names(const std::string semaphores[shared_semaphores], const std::string& memory);
// A wait without the parent check and with a limit in milliseconds
// (negative: none), for the starting side. 1 taken, 0 timed out, -1 failed.
int wait_shared_semaphore_for(shared_area& area, int which, int timeout_ms);

}  // namespace quo::platform
