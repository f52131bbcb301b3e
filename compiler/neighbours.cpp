// The least these statement compilers need of their neighbours: no reports.
#include "compiler/neighbours.h"

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"

namespace quo {

uint32_t find_report(const char* name)
{
    error_by_number_ctx(117, name);
    return 0;
}

void close_unit(uint32_t) {}
// Dictionary fields that no object's record holds get program storage.
void end_of_program_checks()
{
    for (uint32_t f = u24_at(code_at(0), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next)) {
        uint8_t* rec = code_at(f);
        if (s16_at(rec, op_field::origin) < 0 || u24_at(rec, op_field::value) || u24_at(rec, op_field::first_link))
            continue;
        set_u24(rec, op_field::value,
                alloc_data(u16_at(rec, op_field::element_size) * uint32_t(u16_at(rec, op_field::occurs))));
    }
}

}  // namespace quo
