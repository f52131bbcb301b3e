// The 95-byte header at the start of every operations table (.op6). The
// compiler writes it, the loader checks it, the language mapping tool and
// the status window read it. The code area is the file from offset 0 for
// the code size (header included); the data area follows it for the data
// size. All fields are big-endian; u24 fields are code-area offsets, 0 none.
#pragma once

#include <cstdint>

namespace quo {

struct op_table_header {
    static constexpr uint32_t size = 95;

    static constexpr int compile_stamp = 0;    // u32: seconds since 1970 when written
    static constexpr int version = 4;          // u16: minor version, min_version..max_version
    static constexpr int what_string = 6;      // u24: "@(#) <source> compiled on <date>"
    static constexpr int main_unit = 9;        // u24: proc_header the engine calls first
    static constexpr int first_unit = 12;      // u24: head of the proc_header chain
    static constexpr int first_object = 15;    // u24: head of the op_object chain
    static constexpr int first_field = 18;     // u24: head of the global op_field chain
    static constexpr int first_mode = 21;      // u24: head of the mode_record chain
    static constexpr int first_report = 24;    // u24: head of the report record chain
    static constexpr int first_select = 27;    // u24: newest screen select_def
    static constexpr int text_items = 30;      // u24: text item table (5-byte entries)
    static constexpr int magic = 33;           // 4 bytes: magic_bytes
    static constexpr int object_count = 37;    // u16
    static constexpr int field_count = 39;     // u16
    static constexpr int unit_count = 41;      // u16: sizes the per-unit screen information area
    static constexpr int report_count = 43;    // u16: sizes the report slot table
    static constexpr int text_item_count = 45; // u16: entries including entry 0 (count + 1), 0 none
    static constexpr int flags = 49;           // u16: flag_* below
    static constexpr int code_size = 51;       // u32: above 95, a multiple of 8
    static constexpr int data_size = 55;       // u32: a multiple of 8
    static constexpr int dict_location_0 = 63; // u24 texts of the open dictionaries
    static constexpr int dict_location_1 = 66;
    static constexpr int dict_version_0 = 69;  // u24: shown " (v0/v1/v2)" after the program's version
    static constexpr int dict_version_1 = 72;
    static constexpr int version_record = 75;  // u24: first version_record
    static constexpr int system_name = 78;     // u24: the compiler's -p system name; not empty:
                                               // the program has a national-language text file
    static constexpr int dict_location_2 = 81;
    static constexpr int dict_version_2 = 84;
    static constexpr int first_export = 87;    // u24: first export_entry, newest first
    static constexpr int first_link = 90;      // u24: first link_record, newest first
    static constexpr int link_slot_count = 93; // u16: routine link slots, 16 run-time bytes each

    static constexpr uint16_t min_version = 3;
    static constexpr uint16_t max_version = 7;
    static constexpr uint8_t magic_bytes[4] = {0x0D, 0x0A, 0xFF, 0x0A};

    static constexpr uint16_t flag_debug = 0x0001;          // start in the debugger (-d)
    static constexpr uint16_t flag_on_error_lists = 0x0002; // I/O ops carry error-number lists
    static constexpr uint16_t flag_always = 0x0004;         // always set by the compiler
    static constexpr uint16_t flag_release_known = 0x4000;  // the origin of the build is recorded
    static constexpr uint16_t flag_official = 0x8000;       // with 0x4000: official release
};

}  // namespace quo
