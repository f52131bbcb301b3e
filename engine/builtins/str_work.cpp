/*
 * Hands out consecutive pieces of the run state's buffer.
 */
#include "engine/builtins/str_work.h"

#include "engine/run_state.h"

namespace quo {

char* alloc_str_work(unsigned n)
{
    run_state& r = rs();
    // Cut first, so that after a restart at 0 the piece surely fits.
    if (n > unsigned(str_work_size)) n = unsigned(str_work_size);
    if (unsigned(r.str_work_used) + n > unsigned(str_work_size)) r.str_work_used = 0;
    char* p = r.str_work + r.str_work_used;
    r.str_work_used += int(n);
    return p;
}

void reset_str_work() { rs().str_work_used = 0; }

}  // namespace quo
