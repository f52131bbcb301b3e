// The machine stack of the program thread.
//
// The interpreter nests one C++ call chain per procedure call and block, so
// a program recursing deeply needs far more stack than a process's main
// thread gets (8 MB by default). The whole run, front end included, is
// therefore started on a thread of its own with a large stack, and the
// interpreter checks how much of it is left before it nests again.
#pragma once

#include <cstddef>

namespace quo::platform {

// The stack that the program thread gets: reserved address space, of which
// only the pages a run reaches are ever backed by memory.
inline constexpr size_t program_stack_size = size_t(512) << 20;

// Runs body(argc, argv) on a new thread with a stack of stack_size bytes
// and returns its result. The calling thread blocks every signal while it
// waits, so that signals sent to the process reach the program thread, as
// they would reach a program running on the main thread. When no such
// thread can be made, body runs on the calling thread.
int run_on_own_stack(size_t stack_size, int (*body)(int argc, char** argv), int argc, char** argv);

// The lowest address of the calling thread's stack that may still be used
// (the stack grows down), or null when the system does not tell.
const char* stack_low_end();

}  // namespace quo::platform
