// The end of a unit and the end-of-program checks.
#include "compiler/end_checks.h"

#include <cstring>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/libraries.h"
#include "compiler/neighbours.h"

namespace quo {

namespace {

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

// The data-area offset of a field's place in the record of the object a
// field link belongs to.
uint32_t record_place(uint32_t link)
{
    uint32_t object = u24_at(code_at(link), op_obj_field::object);
    return u24_at(code_at(object), op_object::record) + u16_at(code_at(link), op_obj_field::offset);
}

}  // namespace

void close_unit(bool final)
{
    resolve_refresh_fields();
    if (!final) {
        // The next unit's expressions start with an empty operator stack
        // and summary.
        expr().top = -1;
        reset_summary();
    }
}

void end_of_program_checks()
{
    check_units();
    check_reports_defined();
    load_object_fields();
    place_joined_fields();
}

void place_joined_fields()
{
    for (uint32_t f = u24_at(code_at(0), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next)) {
        uint8_t* rec = code_at(f);
        const char* name = text_at(u24_at(rec, op_field::name));
        int16_t origin = s16_at(rec, op_field::origin);
        uint32_t links = u24_at(rec, op_field::first_link);
        uint32_t size = u16_at(rec, op_field::element_size) * uint32_t(u16_at(rec, op_field::occurs));
        if (origin >= 0 && !links) {
            set_current_name(name);
            warning_by_number(87);
        }
        uint32_t place = u24_at(rec, op_field::value);
        if (!place) {
            if (links) {
                // Only records that keep their own fields may hold a field
                // without a place; it works in the record of the object
                // that took it first, the last of its links.
                uint32_t oldest = 0;
                for (uint32_t l = links; l; l = u24_at(code_at(l), op_obj_field::next_of_field)) {
                    uint32_t object = u24_at(code_at(l), op_obj_field::object);
                    if (!(u16_at(code_at(object), op_object::flags) & op_object::flag_no_field_joins))
                        comp_fatal("Internal error, no data for joined field", name);
                    oldest = l;
                }
                place = record_place(oldest);
            } else if (origin < 0) {
                set_current_name(name);
                info_by_number(109);
                continue;
            } else {
                place = alloc_data(size);
                set_u24(code_at(f), op_field::value, place);
            }
        }
        // The empty value is written once and copied into every other
        // record that holds the field, unless it is all zero bytes as the
        // areas are already.
        rec = code_at(f);
        if (init_field(data_at(place), u16_at(rec, op_field::type_word), char(rec[op_field::type_letter]),
                       u16_at(rec, op_field::occurs)) == 0)
            continue;
        for (uint32_t l = links; l; l = u24_at(code_at(l), op_obj_field::next_of_field)) {
            uint32_t at = record_place(l);
            if (at != place)
                std::memmove(data_at(at), data_at(place), size);
        }
    }
}

}  // namespace quo
