// The least these statement compilers need of their neighbours: programs
// without data objects, reports or record locks.
#include "compiler/neighbours.h"

#include "compiler/diagnostics.h"

namespace quo {

void push_lock_scope() {}
void pop_lock_scope() {}
void settle_lock_scope(int) {}
void clear_object_locks() {}

uint32_t find_or_load_object(const char* name)
{
    error_by_number_ctx(15, name);
    return 0;
}

uint32_t find_report(const char* name)
{
    error_by_number_ctx(117, name);
    return 0;
}

void close_unit(uint32_t) {}
void end_of_program_checks() {}

}  // namespace quo
