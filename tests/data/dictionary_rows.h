// Rows of the dictionary tables for tests, filled column by column by the
// columns' names in the tables' own definitions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/optable/optable.h"
#include "data/dictionary.h"

namespace quo::testing {

// The offset of a column of a dictionary table, from its definition.
inline int dict_table_column(dict_table table, const char* name)
{
    const uint8_t* def = dict_definition(table);
    for (uint32_t l = u24_at(def, op_object::first_field); l; l = u24_at(def + l, op_obj_field::next_of_object))
        if (!std::strcmp(reinterpret_cast<const char*>(def + u24_at(def + u24_at(def + l, op_obj_field::field), op_field::name)), name))
            return u16_at(def + l, op_obj_field::offset);
    ADD_FAILURE() << name;
    return 0;
}

// One row of a dictionary table, filled column by column.
class dict_row {
public:
    explicit dict_row(dict_table table) : table_(table), bytes_(size_t(dict_record_size(table)), 0) {}
    dict_row& text(const char* column, const std::string& value)
    {
        std::memcpy(bytes_.data() + dict_table_column(table_, column), value.data(), value.size());
        return *this;
    }
    dict_row& number(const char* column, int value, int element = 0)
    {
        put_be16(bytes_.data() + dict_table_column(table_, column) + 2 * element, value);
        return *this;
    }
    dict_table table() const { return table_; }
    uint8_t* data() { return bytes_.data(); }

private:
    dict_table table_;
    std::vector<uint8_t> bytes_;
};

// The rows of the four tables an object's description is made of.
inline dict_row object_row(const char* name, int id, int recsize, char type, const char* file = "", char filler = ' ')
{
    dict_row row(dict_object_table);
    row.text("obj_name", name)
        .number("obj_id", id)
        .number("obj_recsize", recsize)
        .text("obj_file", file)
        .text("obj_type", std::string(1, type))
        .text("obj_version", " ")
        .text("obj_filler1", std::string(1, filler));
    return row;
}
inline dict_row field_row(const char* name, int id, int desc, char type, int size, int occurs = 1,
                          const char* column = "")
{
    dict_row row(dict_field_table);
    row.text("fld_name", name)
        .number("fld_id", id)
        .number("fld_desc", desc)
        .text("fld_type", std::string(1, type))
        .number("fld_size", size)
        .number("fld_occurs", occurs)
        .text("fld_col_name", column);
    return row;
}
inline dict_row record_row(int object, int field, int offset)
{
    dict_row row(dict_record_table);
    row.number("obj_id", object).number("fld_id", field).number("rec_offset", offset);
    return row;
}
// key_flags: 1 duplicates allowed, 2 database-only, 4 compressed.
inline dict_row key_row(int object, int index, int flags, const std::vector<int>& fields, const std::string& desc = "")
{
    dict_row row(dict_key_table);
    row.number("obj_id", object).number("index_no", index).number("key_flags", flags).number("num_fields",
                                                                                          int(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i)
        row.number("k_fld_id", fields[i], int(i));
    row.text("k_desc_flag", desc);
    return row;
}

}  // namespace quo::testing
