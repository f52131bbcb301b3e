#include "base/upcalls.h"

#include <cstdio>
#include <cstdlib>

namespace quo {

namespace {

void stderr_warning_box(const char* title, const char* text) { std::fprintf(stderr, "%s\n", text); }

void stderr_message(const char* text) { std::fprintf(stderr, "%s\n", text); }

void exit_program(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}

bool never_batch() { return false; }

constexpr base_upcalls default_upcalls = {stderr_warning_box, stderr_message, exit_program, never_batch};
base_upcalls current = default_upcalls;

}  // namespace

base_upcalls& upcalls() { return current; }

void reset_upcalls() { current = default_upcalls; }

}  // namespace quo
