#include "compiler/joined_fields.h"

#include <cstring>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"

namespace quo {

namespace {

// The data-area place of a field in an object's record (0: none).
uint32_t record_place(uint32_t link)
{
    const uint8_t* l = code_at(link);
    const uint32_t record = u24_at(code_at(u24_at(l, op_obj_field::object)), op_object::record);
    return record ? record + u16_at(l, op_obj_field::offset) : 0;
}

// The place a field is worked with: its value place, else its place in the
// record of the first object that took it (a field's links run from the
// newest object to the oldest); 0 when it has none.
uint32_t working_place(const uint8_t* field)
{
    if (uint32_t value = u24_at(field, op_field::value))
        return value;
    uint32_t oldest = 0;
    for (uint32_t l = u24_at(field, op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field))
        oldest = l;
    return oldest ? record_place(oldest) : 0;
}

bool in_data_area(uint32_t place, uint32_t size) { return place && size <= areas().data_break && place <= areas().data_break - size; }

// A field without a place of its own: a field that only records of
// NO-FIELD-JOINS objects hold works in the first of them, which becomes
// its value place, so that a use without an object prefix reaches that
// record and not the start of the data area; a program field that nothing
// holds was never used; a dictionary field that no record holds gets a
// place of its own. False when the field has no place.
bool give_place(uint32_t f)
{
    uint8_t* rec = code_at(f);
    const char* name = reinterpret_cast<const char*>(code_at(u24_at(rec, op_field::name)));
    const uint32_t links = u24_at(rec, op_field::first_link);
    if (links) {
        for (uint32_t l = links; l; l = u24_at(code_at(l), op_obj_field::next_of_field)) {
            const uint32_t object = u24_at(code_at(l), op_obj_field::object);
            if (!(u16_at(code_at(object), op_object::flags) & op_object::flag_no_field_joins))
                comp_fatal("Internal error, no data for joined field", name);
        }
        set_u24(code_at(f), op_field::value, working_place(code_at(f)));
        return true;
    }
    if (s16_at(rec, op_field::origin) < 0) {
        set_current_name(name);
        info_by_number(109);
        return false;
    }
    const int occurs = u16_at(rec, op_field::occurs) ? u16_at(rec, op_field::occurs) : 1;
    set_u24(rec, op_field::value, alloc_data(u16_at(rec, op_field::element_size) * uint32_t(occurs)));
    return true;
}

}  // namespace

void place_joined_fields()
{
    for (uint32_t f = u24_at(code_at(0), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next)) {
        const uint8_t* rec = code_at(f);
        if (s16_at(rec, op_field::origin) == op_field::origin_local)
            continue;
        if (s16_at(rec, op_field::origin) >= 0 && !u24_at(rec, op_field::first_link)) {
            set_current_name(reinterpret_cast<const char*>(code_at(u24_at(rec, op_field::name))));
            warning_by_number(87);
        }
        if (!u24_at(rec, op_field::value) && !give_place(f))
            continue;
        rec = code_at(f);
        const uint16_t tw = u16_at(rec, op_field::type_word);
        const int occurs = u16_at(rec, op_field::occurs) ? u16_at(rec, op_field::occurs) : 1;
        const uint32_t size = type_length(tw) * uint32_t(occurs);
        const uint32_t place = working_place(rec);
        if (!in_data_area(place, size))
            continue;
        // The empty value: blanks for letter A, zero digits for Z, floating
        // zeros for F, zero bytes otherwise (which the area holds already).
        if (!init_field(data_at(place), tw, char(rec[op_field::type_letter]), occurs))
            continue;
        for (uint32_t l = u24_at(rec, op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field)) {
            const uint32_t other = record_place(l);
            if (other != place && in_data_area(other, size))
                std::memmove(data_at(other), data_at(place), size);
        }
    }
}

}  // namespace quo
