/*
 * Turns operation codes into printable names and vets the header of an operations table held in
 * memory. check_op_table works from the file length through the magic bytes, area sizes and
 * version to the header's offsets, and returns the status of the first test that fails. Offsets
 * are measured against the code area for their first record only; the chains behind them are not
 * followed.
 */
#include "base/optable/check.h"
#include "base/optable/optable.h"

#include <cstdio>
#include <cstring>

namespace quo {

namespace {

// Position is the opcode: "accept" is entry 25, matching op 25. A name inserted or dropped midway
// would mislabel every later code.
const char* const opcode_names[op_count] = {
    "nop",           "compare",         "and",            "or",
    "multiply",      "divide",          "add",            "subtract",
    "remainder",     "negate",          "push_field",     "push_literal",
    "block",         "builtin",         "assign",         "if",
    "while",         "repeat",          "jump",           "placeholder",
    "break",         "continue",        "switch",         "case",
    "push_aggregate","accept",          "display_item",   "print_line",
    "clear",         "refresh",         "report_section", "box",
    "message",       "abort",           "acknowledge",    "option",
    "report",        "page",            "skip",           "need",
    "report_finish", "open",            "close",          "position",
    "get",           "insert",          "update",         "delete",
    "unlock",        "extract",         "serial",         "initialise",
    "save",          "restore",         "begin",          "commit",
    "rollback",      "do",              "do_args",        "re_enter",
    "confirm",       "exit",            "command",        "call",
    "query",         "push_dated",      "push_field_name","push_mode",
    "push_object_name","string",        "audit",          "back_to_detail",
    "continue_entry","pause",           "report_setting", "select",
    "push_select_field","box_character","assign_array",   "display_picture",
    "lock_method",   "statement",       "reselect",       "check_box",
    "radio_button",  "push_substring",  "copy_fields",    "push_text_item",
    "if_then_else",  "nop89",           "nop90",          "nop91",
    "nop92",
};

// A header field that names a record must leave room for the record.
bool record_fits(const uint8_t* h, uint32_t code_size, int field, uint32_t record_size)
{
    // Offset 0 means no such record, so it passes.
    uint32_t off = u24_at(h, field);
    return off == 0 || code_fits(code_size, off, record_size);
}

}  // namespace

const char* opcode_name(unsigned code)
{
    if (code < op_count) return opcode_names[code];
    // Codes outside the table share one buffer per thread: 200 gives "op200", which lasts until
    // the next such call on that thread.
    static thread_local char buf[16];
    std::snprintf(buf, sizeof buf, "op%u", code);
    return buf;
}

op_table_status check_op_table(const uint8_t* bytes, size_t file_size)
{
    using H = op_table_header;
    // The reads below index straight into the header, so this length test must come first.
    if (file_size < H::size) return op_table_status::short_file;
    if (std::memcmp(bytes + H::magic, H::magic_bytes, sizeof H::magic_bytes) != 0) return op_table_status::bad_format;
    const uint32_t code_size = u32_at(bytes, H::code_size);
    const uint32_t data_size = u32_at(bytes, H::data_size);
    if (code_size <= H::size) return op_table_status::bad_format;
    // Widened to 64 bits because a 32-bit sum could wrap: 0xFFFFFFFF + 2 would become 1 and pass.
    // Extra bytes after both areas are accepted.
    if (uint64_t(code_size) + data_size > file_size) return op_table_status::short_file;
    const uint16_t version = u16_at(bytes, H::version);
    if (version < H::min_version || version > H::max_version) return op_table_status::bad_version;

    // The system name is text, not a fixed record, so only its first byte must fit.
    if (!record_fits(bytes, code_size, H::main_unit, proc_header::size) ||
        !record_fits(bytes, code_size, H::first_unit, proc_header::size) ||
        !record_fits(bytes, code_size, H::first_object, op_object::size) ||
        !record_fits(bytes, code_size, H::first_field, op_field::size) ||
        !record_fits(bytes, code_size, H::first_mode, mode_record::size) ||
        !record_fits(bytes, code_size, H::first_report, report_record::size) ||
        !record_fits(bytes, code_size, H::first_select, select_def::size) ||
        !record_fits(bytes, code_size, H::system_name, 1))
        return op_table_status::bad_offsets;
    const uint32_t items = u24_at(bytes, H::text_items);
    const uint32_t item_count = u16_at(bytes, H::text_item_count);
    // The whole table is measured: 3 entries need 15 bytes. With a count of 0 the offset is
    // ignored. The largest product, 65535 * 5, fits 32 bits.
    if (item_count != 0 && !code_fits(code_size, items, item_count * text_item_entry::size))
        return op_table_status::bad_offsets;
    return op_table_status::ok;
}

}  // namespace quo
