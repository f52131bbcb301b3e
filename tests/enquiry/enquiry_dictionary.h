// The one dictionary the enquiry generator's tests use: customers and their
// orders, a key of each, an array field, documentation and validations, and
// a field only operators of level 7 and above may see.
#pragma once

#include <vector>

#include "data/dictionary_rows.h"

namespace quo::testing {

inline dict_row doc_row(int type, int id, int line, const char* text)
{
    dict_row row(dict_doc_table);
    row.number("doc_type", type).number("doc_id", id).number("doc_line_no", line).text("doc_line", text);
    return row;
}

inline std::vector<dict_row> enquiry_dictionary_rows()
{
    std::vector<dict_row> rows{
        object_row("customer", 1, 62, 'I', "customer"),
        object_row("orders", 2, 16, 'I', "orders"),
        field_row("custno", 1, 0x20C0, 'N', 4),
        field_row("custname", 2, 30, 'A', 30),
        field_row("balance", 3, 0x24E2, 'N', 6),
        field_row("phones", 4, 4, 'A', 4, 3),
        field_row("secret", 5, 10, 'A', 10),
        field_row("ordno", 6, 0x20C0, 'N', 4),
        field_row("amount", 7, 0x24E2, 'N', 6),
        field_row("odate", 8, 0x2080, 'D', 2),
        record_row(1, 1, 0),
        record_row(1, 2, 4),
        record_row(1, 3, 34),
        record_row(1, 4, 40),
        record_row(1, 5, 52),
        record_row(2, 6, 0),
        record_row(2, 1, 4),
        record_row(2, 7, 8),
        record_row(2, 8, 14),
        key_row(1, 1, 0, {1}),
        key_row(1, 2, 1, {2}),
        key_row(2, 1, 0, {6}),
        doc_row(1, 1, 1, "The customers of the firm"),
        doc_row(2, 2, 1, "The customer's name"),
        doc_row(3, 3, 1, "Must not be negative"),
    };
    rows[6].number("fld_sec", 7);
    return rows;
}

}  // namespace quo::testing
