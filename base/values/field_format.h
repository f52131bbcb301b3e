// A field's stored value in the default layout of its kind (format_value of
// base/pictures.h): a number in any storage form is loaded first, a text is
// shown as it is stored.
#pragma once

#include "base/pictures.h"
#include "base/values/storage.h"

namespace quo {

inline int format_field(char* out, const void* stored, uint16_t type_word, char kind)
{
    if (!is_numeric_type(type_word))
        return format_value(out, std::string_view(static_cast<const char*>(stored), type_word), type_word, kind);
    double value = 0;
    load_field_number(stored, type_word, &value);
    return format_value(out, value, type_word, kind);
}

}  // namespace quo
