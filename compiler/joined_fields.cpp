#include "compiler/joined_fields.h"

#include <cstring>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"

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

}  // namespace

void place_joined_fields()
{
    for (uint32_t f = u24_at(code_at(0), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next)) {
        const uint8_t* rec = code_at(f);
        if (s16_at(rec, op_field::origin) == op_field::origin_local)
            continue;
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
