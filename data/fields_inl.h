// The template part of data/fields.h.
#pragma once

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/objects.h"

namespace quo {

// Links whose field is 0 are passed over without a call. The next link is read after fn returns,
// so fn must leave the chain as it is.
template <typename Fn>
void for_object_fields(uint32_t object, Fn fn)
{
    const uint8_t* code = current_data()->code;
    for (uint32_t link = u24_at(object_rec(object), op_object::first_field); link;
         link = u24_at(code + link, op_obj_field::next_of_object)) {
        uint32_t field = u24_at(code + link, op_obj_field::field);
        if (field)
            fn(field, int(u16_at(code + link, op_obj_field::offset)));
    }
}

}  // namespace quo
