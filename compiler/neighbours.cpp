// The least these statement compilers need of their neighbours: objects
// the program already holds, and no reports or record locks.
#include "compiler/neighbours.h"

#include <cstring>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"

namespace quo {

void push_lock_scope() {}
void pop_lock_scope() {}
void settle_lock_scope(int) {}
void clear_object_locks() {}

// Objects the program holds already; loading from the dictionary comes
// with the dictionary.
uint32_t find_or_load_object(const char* name)
{
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(code_at(o), op_object::next))
        if (std::strncmp(reinterpret_cast<const char*>(code_at(u24_at(code_at(o), op_object::name))), name, 30) == 0)
            return o;
    set_current_name(name);
    error_by_number(15);
    return 0;
}

void note_object_lock(uint32_t, int) {}

bool fld_in_object(uint32_t field, uint32_t object)
{
    for (uint32_t l = u24_at(code_at(field), op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field))
        if (u24_at(code_at(l), op_obj_field::object) == object)
            return true;
    return false;
}

uint32_t find_report(const char* name)
{
    error_by_number_ctx(117, name);
    return 0;
}

void resolve_refresh_fields() {}
void check_reports_defined() {}
void load_object_fields() {}

}  // namespace quo
