// The one dictionary the enquiry generator's tests use: customers and their
// orders, a key of each, an array field, documentation and validations, a
// field only operators of level 7 and above may see, and sales lines in a
// text file (sales.txt: region x(2), amt 9(4), qty 9(3), price 9(3)),
// which the query tool can read without a database.
#pragma once

#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/memfile.h"
#include "data/dictionary.h"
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
        object_row("sales", 3, 12, 'T', "sales.txt"),
        field_row("custno", 1, 0x20C0, 'N', 4),
        field_row("custname", 2, 30, 'A', 30),
        field_row("balance", 3, 0x24E2, 'N', 6),
        field_row("phones", 4, 4, 'A', 4, 3),
        field_row("secret", 5, 10, 'A', 10),
        field_row("ordno", 6, 0x20C0, 'N', 4),
        field_row("amount", 7, 0x24E2, 'N', 6),
        field_row("odate", 8, 0x2080, 'D', 2),
        field_row("region", 9, 2, 'A', 2),
        field_row("amt", 10, 0x1080, 'Z', 4),
        field_row("qty", 11, 0x1060, 'Z', 3),
        field_row("price", 12, 0x1060, 'Z', 3),
        record_row(1, 1, 0),
        record_row(1, 2, 4),
        record_row(1, 3, 34),
        record_row(1, 4, 40),
        record_row(1, 5, 52),
        record_row(2, 6, 0),
        record_row(2, 1, 4),
        record_row(2, 7, 8),
        record_row(2, 8, 14),
        record_row(3, 9, 0),
        record_row(3, 10, 2),
        record_row(3, 11, 6),
        record_row(3, 12, 9),
        key_row(1, 1, 0, {1}),
        key_row(1, 2, 1, {2}),
        key_row(2, 1, 0, {6}),
        doc_row(1, 1, 1, "The customers of the firm"),
        doc_row(2, 2, 1, "The customer's name"),
        doc_row(3, 3, 1, "Must not be negative"),
    };
    rows[7].number("fld_sec", 7);  // secret
    return rows;
}

// The access method of letter I on memory files: the dictionary's tables
// in the test process.
inline int enquiry_tables_on_memory_files(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys,
                                          int keyno, const uint8_t* def, intptr_t extra)
{
    return mem_file_io(op, flags, handle, buffer, reclen, keys, keyno, def, extra);
}

// The dictionary at location (ending in "/") on memory files, the method of
// letter I turned to them: false when a table could not be written.
inline bool make_memory_dictionary(const std::string& location)
{
    set_am_driver('I', enquiry_tables_on_memory_files);
    for (int t = 0; t < dict_table_count; ++t) {
        std::string name = location + dict_letters(dict_table(t)) + "4";
        const int h = mem_file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)), 0);
        if (h < 0)
            return false;
        for (dict_row& row : enquiry_dictionary_rows())
            if (row.table() == dict_table(t) &&
                mem_file_io(am_write, 0, h, row.data(), 0, nullptr, 0, dict_definition(dict_table(t)), 0) != 0)
                return false;
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    }
    return true;
}

}  // namespace quo::testing
