// The operation frame (op_record), the opcode list with the length of each
// operation, and the operand positions of every operation. The compiler
// emits operations with these lengths and positions; the executor, the
// debugger and the disassembler read them from here and nowhere else.
//
// An operation is: u24 next operation of the chain at 0 (0 ends the chain),
// the opcode at 3, operands from 4. "u24" operands are code-area offsets
// (0 none); an "operand" (operand24) is a whole number 0..8388607 held in
// the 24 bits, or, with bit 23 set, the offset of an expression chain.
#pragma once

#include <cstdint>

namespace quo {

struct op_record {
    static constexpr int next = 0;     // u24
    static constexpr int opcode = 3;   // u8
    static constexpr int operands = 4; // first operand byte
    static constexpr int min_size = 4;
};

enum opcode : uint8_t {
    op_nop = 0,                // no operation (never emitted)
    op_compare = 1,            // compare the top two values; short-circuits to its AND/OR parent
    op_and = 2,                // AND of the conditions before it
    op_or = 3,                 // OR of the conditions before it
    op_multiply = 4,           // top two values: left * right
    op_divide = 5,             // left / right (a zero right operand calls the zero-divide hook)
    op_add = 6,                // left + right
    op_subtract = 7,           // left - right
    op_remainder = 8,          // left mod right
    op_negate = 9,             // -top
    op_push_field = 10,        // push a field's value
    op_push_literal = 11,      // push a stored literal
    op_block = 12,             // run a nested chain (a function argument)
    op_builtin = 13,           // call a built-in function
    op_assign = 14,            // SET field = value
    op_if = 15,                // IF: skip to after an op when the condition is 0
    op_while = 16,             // WHILE and FOR
    op_repeat = 17,            // REPEAT ... UNTIL
    op_jump = 18,              // continue after another op
    op_placeholder = 19,       // opens an empty chain; no operation
    op_break = 20,             // BREAK: handed back to the loop or driver
    op_continue = 21,          // CONTINUE: handed back
    op_switch = 22,            // SWITCH
    op_case = 23,              // CASE record inside a SWITCH; never executed
    op_push_aggregate = 24,    // push an aggregate of a SELECT
    op_accept = 25,            // ACCEPT: handed back to the screen driver
    op_display_item = 26,      // DISPLAY item
    op_print_line = 27,        // PRINT item
    op_clear = 28,             // CLEAR
    op_refresh = 29,           // REFRESH
    op_report_section = 30,    // REPORT SECTION
    op_box = 31,               // BOX and text areas
    op_message = 32,           // MESSAGE
    op_abort = 33,             // ABORT: fatal application abort
    op_acknowledge = 34,       // ACKNOWLEDGE
    op_option = 35,            // menu OPTION: handed back
    op_report = 36,            // REPORT: define and start
    op_page = 37,              // PAGE
    op_skip = 38,              // SKIP
    op_need = 39,              // NEED
    op_report_finish = 40,     // REPORT FINISH
    op_open = 41,              // OPEN
    op_close = 42,             // CLOSE
    op_position = 43,          // POSITION
    op_get = 44,               // GET (and LOOKUP)
    op_insert = 45,            // INSERT
    op_update = 46,            // UPDATE
    op_delete = 47,            // DELETE
    op_unlock = 48,            // UNLOCK
    op_extract = 49,           // EXTRACT loop
    op_serial = 50,            // SERIAL
    op_initialise = 51,        // INITIALISE a record
    op_save = 52,              // SAVE, PUSH a record image
    op_restore = 53,           // RESTORE, POP a record image
    op_begin = 54,             // BEGIN WORK
    op_commit = 55,            // COMMIT WORK
    op_rollback = 56,          // ROLL-BACK WORK
    op_do = 57,                // DO a unit
    op_do_args = 58,           // DO a unit with PARAMETERS or RETURNING
    op_re_enter = 59,          // RE-ENTER a field
    op_confirm = 60,           // CONFIRM: handed back
    op_exit = 61,              // EXIT [status]: handed back
    op_command = 62,           // COMMAND: run an outside command
    op_call = 63,              // CALL, SPL: run a program
    op_query = 64,             // QUERY, SQL, ENQUIRY: run the query tool
    op_push_dated = 65,        // push a date or time literal with its kind
    op_push_field_name = 66,   // push a field-name argument of a built-in
    op_push_mode = 67,         // push a mode value
    op_push_object_name = 68,  // push an object-name argument of a built-in
    op_string = 69,            // STRING editing
    op_audit = 70,             // AUDIT ON / OFF
    op_back_to_detail = 71,    // BACK-TO-DETAIL: handed back
    op_continue_entry = 72,    // CONTINUE-ENTRY: handed back
    op_pause = 73,             // PAUSE
    op_report_setting = 74,    // SET of a report setting
    op_select = 75,            // SELECT loop
    op_push_select_field = 76, // push a SELECT field's value
    op_box_character = 77,     // BOX-CHARACTER
    op_assign_array = 78,      // SET of every element of an array
    op_display_picture = 79,   // DISPLAY picture
    op_lock_method = 80,       // LOCKING-METHOD
    op_statement = 81,         // statement mark (debug information)
    op_reselect = 82,          // RE-SELECT
    op_check_box = 83,         // CHECK-BOX: handed back
    op_radio_button = 84,      // RADIO-BUTTON: handed back
    op_push_substring = 85,    // push part of a field (never emitted)
    op_copy_fields = 86,       // SET object.* = object.*
    op_push_text_item = 87,    // push a text of the text item table
    op_if_then_else = 88,      // if_then_else value
    // 89 to 92: no operation (never emitted)
    op_count = 93,             // opcodes are below this
};

// Length in bytes (frame included) of an operation; op 13 is 12 bytes long
// in a table compiled with debug information. 0 for codes outside the list.
inline constexpr uint8_t op_lengths[op_count] = {
    4,  9,  9,  9,  4,  4,  4,  4,  4,  4,  // 0-9
    15, 9,  9,  7,  18, 12, 15, 18, 7,  4,  // 10-19
    12, 12, 15, 12, 7,  12, 7,  12, 12, 9,  // 20-29
    12, 9,  9,  9,  12, 12, 15, 9,  12, 12, // 30-39
    7,  15, 15, 12, 15, 15, 18, 15, 12, 12, // 40-49
    15, 12, 12, 12, 15, 15, 15, 15, 21, 12, // 50-59
    12, 7,  12, 12, 12, 12, 12, 12, 12, 15, // 60-69
    12, 12, 12, 4,  12, 18, 15, 15, 18, 15, // 70-79
    12, 15, 12, 12, 15, 12, 12, 9,  15, 12, // 80-89
    12, 12, 12,                             // 90-92
};
inline constexpr uint8_t op_builtin_debug_length = 12;

inline int op_length(unsigned code, bool debug_table)
{
    if (code >= op_count) return 0;
    if (code == op_builtin && debug_table) return op_builtin_debug_length;
    return op_lengths[code];
}

// The longest operation: one that starts at least this far before the end
// of the code area fits whatever its opcode.
inline constexpr uint32_t max_op_length = [] {
    uint32_t longest = op_builtin_debug_length;
    for (uint8_t n : op_lengths) longest = n > longest ? n : longest;
    return longest;
}();

// Operand positions, one structure per operation layout.
namespace op_args {
struct compare {                          // op 1
    static constexpr int parent = 4;      // u24: the AND/OR op it short-circuits to
    static constexpr int code = 7;        // u16: cmp_* bits below
};
struct logic {                            // ops 2, 3
    static constexpr int parent = 4;      // u24
    static constexpr int flags = 7;       // u16: cmp_parent_or when the parent is OR
};
struct push_field {                       // op 10
    static constexpr int object = 4;      // u24: op_object of an object prefix
    static constexpr int type_word = 7;   // u16
    static constexpr int field = 9;       // u24: op_field
    static constexpr int subscript = 12;  // u24: subscript chain
};
struct push_literal {                     // ops 11, 66, 67, 68
    static constexpr int value = 4;       // u24: the stored value
    static constexpr int type_word = 7;   // u16
};
struct push_dated {                       // op 65
    static constexpr int value = 4;
    static constexpr int type_word = 7;
    static constexpr int kind = 9;        // u16: kind letter
};
struct block {                            // op 12
    static constexpr int chain = 4;
};
struct builtin {                          // op 13
    static constexpr int function = 4;    // u16: built-in function number
    static constexpr int arg_count = 6;   // u8
    static constexpr int verb = 9;        // u24 (debug tables only): the word's 4-byte verb code
};
struct assign {                           // op 14
    static constexpr int value = 4;       // u24: value chain
    static constexpr int field = 9;       // u24: op_field
    static constexpr int subscript = 12;  // u24: subscript chain
    static constexpr int object = 15;     // u24: object prefix
};
struct assign_array {                     // op 78
    static constexpr int value = 4;
    static constexpr int field = 9;
    static constexpr int object = 15;     // u24: object prefix
};
struct if_op {                            // op 15
    static constexpr int condition = 4;
    static constexpr int skip_to = 9;     // u24: continue after this op when false
};
struct while_op {                         // op 16
    static constexpr int condition = 4;
    static constexpr int body = 9;
    static constexpr int step = 12;       // chain after every pass (FOR), 0 for WHILE
};
struct repeat_op {                        // op 17
    static constexpr int condition = 4;   // the UNTIL condition
    static constexpr int before = 9;      // statements before UNTIL
    static constexpr int after = 12;      // statements after UNTIL, run when it is 0
};
struct jump {                             // op 18
    static constexpr int target = 4;      // continue after this op
};
struct switch_op {                        // op 22
    static constexpr int expression = 4;
    static constexpr int flags = 7;       // u16: cmp_collate, cmp_ascii
    static constexpr int first_case = 9;  // u24: first op 23
    static constexpr int no_match = 12;   // u24: continue after this op when no case matches
};
struct case_op {                          // op 23
    static constexpr int values = 4;      // u24: first case_value
    static constexpr int next_case = 9;   // u24: next op 23
};
struct one_record {                       // ops 24, 26, 33, 43, 49, 60, 61: a record or operand at 4
    static constexpr int record = 4;      // op 24: its sel_aggr; op 49: its extract_block
};
struct accept {                           // ops 25, 83, 84
    static constexpr int block = 4;       // u24: accept_block, check_box_block or radio_value
    static constexpr int block_length = 7;// u16 (op 25): the accept_block's stored length
    static constexpr int error_end = 9;   // u24 (op 25): the last op of its ON ERROR statements
    static constexpr int radio_group = 12;// u24 (op 84): the statement's radio_block
};
struct print_line {                       // op 27
    static constexpr int item = 4;        // u24: print record
    static constexpr int report = 9;      // u24: report record, 0 the current unnamed report
};
struct clear {                            // op 28
    static constexpr int first = 4;
    static constexpr int flags = 8;       // u8
    static constexpr int second = 9;
};
struct refresh {                          // op 29
    static constexpr int accept = 4;
    static constexpr int mode = 7;        // u16: 1 display pass, 2 refresh, 3 REFRESH REVIEW
};
struct report_section {                   // op 30
    static constexpr int section = 4;     // u24: section record, 0 REPORT SECTION FINISH
    static constexpr int report = 9;
};
struct box {                              // op 31
    static constexpr int record = 4;
    static constexpr int flags = 8;       // u8
};
struct message {                          // ops 32, 33
    static constexpr int text = 4;        // u24: message chain
    static constexpr int mode = 7;        // u16
};
struct acknowledge {                      // op 34
    static constexpr int prompt = 4;      // u24: PROMPT chain, 0 the default prompt
    static constexpr int text = 9;        // u24: message chain
};
struct option {                           // op 35
    static constexpr int block = 4;       // u24: option_block
    static constexpr int block_length = 7;
};
struct report {                           // op 36
    static constexpr int record = 4;      // u24: report record
    static constexpr int no_message = 7;  // u16: 1 NO-MESSAGE
    static constexpr int error_end = 9;   // u24: ON ERROR end
};
struct page {                             // op 37
    static constexpr int report = 4;
    static constexpr int flags = 7;       // u16: 1 NO-FOOTER, 2 NO-HEADER
};
struct skip {                             // op 38
    static constexpr int count = 4;       // operand24
    static constexpr int to_line = 7;     // u16: 1 SKIP TO an absolute line
    static constexpr int report = 9;
};
struct need {                             // op 39
    static constexpr int count = 4;
    static constexpr int report = 9;
};
struct report_finish {                    // op 40
    static constexpr int report = 4;
};
struct data_statement {                   // ops 41, 42, 44, 45, 47, 50, 54, 55, 56
    static constexpr int record = 4;      // u24: open_block, op_object, key_ref, serial_block or list
    static constexpr int flags = 7;       // u16
    static constexpr int error_end = 9;   // u24: ON ERROR end, 0 none
    static constexpr int error_list = 12; // u24: first error_number_entry, 0 every error
};
struct update {                           // op 46
    static constexpr int object = 4;
    static constexpr int flags = 7;       // u16: 0x0040 LOCK
    static constexpr int error_end = 9;
    static constexpr int fields = 12;     // u24: field_list_entry chain
    static constexpr int error_list = 15;
};
struct unlock {                           // op 48
    static constexpr int object = 4;      // 0 UNLOCK ALL
    static constexpr int flags = 7;       // u16: 0x0002 LOCAL
};
struct record_image {                     // ops 51, 52, 53
    static constexpr int object = 4;
    static constexpr int flags = 7;       // u16: 52: 1 PUSH; 53: restore flags
    static constexpr int fields = 9;      // u24: field or LEAVING list
};
struct do_unit {                          // ops 57, 58
    static constexpr int unit = 4;        // u24: proc_header
    static constexpr int flags = 7;       // u16: do_* below
    static constexpr int modes = 9;       // u24: mode list (6-byte entries: next, mode_record)
    static constexpr int initial_mode = 12; // u24: 6-byte entry, mode_record at 3
    static constexpr int params = 15;     // u24: param_link chain of argument chains (op 58)
    static constexpr int returning = 18;  // u24: param_link chain of fields (op 58)
};
struct confirm {                          // op 60
    static constexpr int block = 4;       // u24: confirm_block
};
struct re_enter {                         // op 59
    static constexpr int mode = 7;        // u16: 0 none, 1 OPTIONAL, 2 AUTO
    static constexpr int resume = 9;      // u24: continue after this op
};
struct exit_op {                          // op 61
    static constexpr int status = 4;      // operand24, 0 none
};
struct run_program {                      // ops 62, 63, 64
    static constexpr int block = 4;       // u24: run_block
    static constexpr int error_end = 9;   // u24: continue after this op on success
};
struct string_op {                        // op 69
    static constexpr int clauses = 4;     // u24: first string_clause
    static constexpr int object_low16 = 7;// u16: low 16 bits of the object prefix
    static constexpr int field = 9;
    static constexpr int subscript = 12;
};
struct audit {                            // op 70
    static constexpr int objects = 4;     // u24: object_list_entry chain
    static constexpr int off = 7;         // u16: 1 OFF
    static constexpr int file = 9;        // u24: file expression
};
struct report_setting {                   // op 74
    static constexpr int value = 4;
    static constexpr int kind = 7;        // u16: 1 font, 2 pitch, 3 point, 4 page number, 5 drill-down
    static constexpr int report = 9;
};
struct select_loop {                      // op 75
    static constexpr int select = 4;      // u24: select_def
    static constexpr int detail = 9;
    static constexpr int before = 12;     // u24: first select_section
    static constexpr int after = 15;
};
struct push_select_field {                // op 76
    static constexpr int type_word = 7;
    static constexpr int field = 9;       // u24: sel_field
    static constexpr int subscript = 12;
};
// RE-SELECT (op 82, 12 bytes) has no operands: it opens the select of the
// running screen again.
struct three_operands {                   // ops 77, 79
    static constexpr int first = 4;
    static constexpr int flags = 8;       // u8 (op 79)
    static constexpr int second = 9;
    static constexpr int third = 12;
};
struct lock_method {                      // op 80
    static constexpr int method = 7;      // u16: 2 WAIT, 0 WAIT-WITH-TIMEOUT, 1 NO-WAIT
};
struct statement {                        // op 81
    static constexpr int next = 4;        // u24: next op 81
    static constexpr int previous = 9;    // u24: previous op 81
    static constexpr int verb = 12;       // u24: offset of the statement's 4-byte verb code
};
struct push_substring {                   // op 85 (12 bytes)
    static constexpr int offset = 4;      // u16
    static constexpr int length = 7;      // u16
    static constexpr int field = 9;
};
struct copy_fields {                      // op 86
    static constexpr int left = 4;        // u24: op_object, 0 "*"
    static constexpr int right = 9;
};
struct text_item {                        // op 87
    static constexpr int item = 4;        // u16: text item number
    static constexpr int length = 7;      // u16: type word (the text's length)
};
struct if_then_else {                     // op 88
    static constexpr int condition = 4;
    static constexpr int when_true = 9;
    static constexpr int when_false = 12;
};
}  // namespace op_args

// Compare codes (op 1 bytes 7-8) and comparison flags of compare_top.
inline constexpr uint16_t cmp_keep_left = 0x0001; // the left operand stays for the next compare
inline constexpr uint16_t cmp_parent_or = 0x0002; // the parent is OR (also in ops 2, 3)
inline constexpr uint16_t cmp_like = 0x0004;      // pattern match
inline constexpr uint16_t cmp_collate = 0x0008;   // COLLATE: through the sort order
inline constexpr uint16_t cmp_ascii = 0x0010;     // ASCII: byte order
inline constexpr uint16_t cmp_value = 0x0020;     // leave the result as a value in place
inline constexpr uint16_t cmp_nocase = 0x0040;    // texts compared with a-z as A-Z
inline constexpr uint16_t cmp_equal = 0x1000;
inline constexpr uint16_t cmp_greater = 0x2000;
inline constexpr uint16_t cmp_less = 0x4000;

// CLOSE flags (op 42 bytes 7-8) and UNLOCK flags (op 48 bytes 7-8).
inline constexpr uint16_t close_remove = 0x0001; // erase the object's file after closing it
inline constexpr uint16_t close_local = 0x0002;  // CLOSE ALL LOCAL: the current program's objects only
inline constexpr uint16_t unlock_local = 0x0002; // UNLOCK ALL LOCAL: the current program's locks only

// DO call flags (op 57/58 bytes 7-8).
inline constexpr uint16_t do_local = 0x0001;
inline constexpr uint16_t do_next = 0x0002;
inline constexpr uint16_t do_sub_screen = 0x0200;
inline constexpr uint16_t do_same = 0x0800;
inline constexpr uint16_t do_show = 0x1000;
inline constexpr uint16_t do_once = 0x2000;

// Name of an opcode for listings ("if", "assign" ...); "op<n>" outside the list.
const char* opcode_name(unsigned code);

}  // namespace quo
