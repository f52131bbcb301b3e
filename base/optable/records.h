// The symbol and operand records of an operations table: units, fields,
// objects, keys, parameter lists, key references, statement blocks and the
// SELECT records. They are laid out by the compiler in the code area,
// zero-filled, big-endian, and linked by u24 code-area offsets (0 none).
// The runtime reads them in place and never changes them; the access
// methods take op_object with its fields and keys as their file definition.
#pragma once

#include <cstdint>

namespace quo {

// One unit: SCREEN, MENU, PROCEDURE or API (121 bytes).
struct proc_header {
    static constexpr uint32_t size = 121;
    static constexpr int prompt_row = 4;       // operand24: row of the OK/Cancel buttons
    static constexpr int prompt_col = 7;
    static constexpr int window_row1 = 10;     // operand24 WINDOW corners
    static constexpr int window_col1 = 13;
    static constexpr int window_row2 = 16;
    static constexpr int window_col2 = 19;
    static constexpr int relative_row = 22;    // operand24 RELATIVE TO origin
    static constexpr int relative_col = 25;
    static constexpr int unit_number = 28;     // u16: index of the unit's screen information slot
    static constexpr int name = 30;            // u24 text
    static constexpr int next = 33;            // u24 next unit
    static constexpr int allowed_modes = 36;   // u24 allowed-mode list (6-byte entries)
    static constexpr int primary_object = 39;  // u24 op_object
    static constexpr int select = 42;          // u24 select_def of a screen
    static constexpr int when = 45;            // u24 WHEN condition chain
    static constexpr int before_chain = 51;    // u24 BEFORE section
    static constexpr int after_chain = 54;     // u24 AFTER section
    static constexpr int detail_chain = 57;    // u24 DETAIL section
    static constexpr int confirm_op = 60;      // u24 the unit's CONFIRM op
    static constexpr int library_link = 63;    // u24 link_record of the library supplying the unit
    static constexpr int unit_flags = 66;      // u16 kind and unit options (unit_* below)
    static constexpr int screen_flags = 68;    // u16 screen options (screen_* below)
    static constexpr int review_rows = 70;     // u16 OCCURS of the review area
    static constexpr int review_lines = 72;    // u16 lines per review row (BY), 1 unless given
    static constexpr int review_first_row = 74;// u16
    static constexpr int primary_key_parts = 76; // u8
    static constexpr int primary_index = 77;   // u8
    static constexpr int params = 80;          // u24 param_link chain
    static constexpr int returning = 83;       // u24 param_link chain
    static constexpr int first_local = 86;     // u24 op_field chain of local fields
    static constexpr int local_size = 91;      // u16 bytes of local storage
    static constexpr int button_size = 93;     // operand24 (MENU)
    static constexpr int colour_fg = 96;       // operand24
    static constexpr int colour_bg = 99;
    static constexpr int review_fg = 102;
    static constexpr int review_bg = 105;
    static constexpr int title = 108;          // u24 title expression
    static constexpr int entry_flags = 111;    // u16 entry and export options (entry_* below)
    static constexpr int link_slot = 113;      // u16 routine link slot number, from 1
    static constexpr int window_position = 115;// operand24 WINDOW-POSITION

    static constexpr uint16_t kind_mask = 0x0003;
    static constexpr uint16_t kind_referenced = 0, kind_screen = 1, kind_menu = 2, kind_procedure = 3;
    static constexpr uint16_t unit_api = 0x0004;
    static constexpr uint16_t unit_tree_menu = 0x0008;
    static constexpr uint16_t unit_leave_parent = 0x0010;
    static constexpr uint16_t unit_start_on_current = 0x0020;
    static constexpr uint16_t unit_stop_exit_all = 0x0040;
    static constexpr uint16_t unit_primary_different = 0x0100;
    static constexpr uint16_t unit_primary_same = 0x0200;
    static constexpr uint16_t unit_stay_in_correct = 0x2000;
    static constexpr uint16_t unit_always_show = 0x4000;
    static constexpr uint16_t screen_review = 0x0001;
    static constexpr uint16_t screen_bottom_to_top = 0x0002;  // REVIEW-BOTTOM-TO-TOP
    static constexpr uint16_t screen_from_end = 0x0004;       // REVIEW-FROM-END
    static constexpr uint16_t screen_from_start = 0x0010;     // REVIEW-FROM-START
    static constexpr uint16_t screen_data_grid = 0x0080;
    static constexpr uint16_t screen_referenced = 0x8000;
    static constexpr uint16_t entry_no_ok_cancel = 0x0001;
    static constexpr uint16_t entry_position_on_ok = 0x0002;
    static constexpr uint16_t entry_form = 0x0004;
    static constexpr uint16_t entry_export = 0x0020;
    static constexpr uint16_t entry_no_override = 0x0040;
    static constexpr uint16_t entry_can_override = 0x0080;
};

// One entry of a PARAMETERS, RETURNING or argument list (9 bytes). In a DO's
// argument list field is the argument's expression chain; in a returning
// argument list it is the caller's op_field with its subscript operand.
struct param_link {
    static constexpr uint32_t size = 9;
    static constexpr int next = 0;
    static constexpr int field = 3;
    static constexpr int subscript = 6;
};

// A field (39 bytes).
struct op_field {
    static constexpr uint32_t size = 39;
    static constexpr int next = 0;
    static constexpr int name = 3;
    static constexpr int value = 6;         // u24: data-area offset, or local-storage offset
    static constexpr int occurs = 9;        // u16
    static constexpr int type_word = 11;    // u16
    static constexpr int element_size = 13; // u16
    static constexpr int type_letter = 15;  // u8
    static constexpr int first_link = 16;   // u24 op_obj_field of the field
    static constexpr int dict_id = 19;      // u16, 0xFFFF none
    static constexpr int flags = 21;        // u16: 1 UPPER-CASE, 2 LOWER-CASE, 4 JUSTIFY
    static constexpr int column_name = 23;  // u24 text
    static constexpr int field_number = 26; // u16
    static constexpr int origin = 28;       // s16: 0..2 dictionary, -1 program field, -2 local field
    static constexpr int like_origin = 30;  // s16
    static constexpr int drill_back = 32;   // u24 text
    static constexpr int16_t origin_program = -1;
    static constexpr int16_t origin_local = -2;
};

// A data object (41 bytes); also the run-time file definition.
struct op_object {
    static constexpr uint32_t size = 41;
    static constexpr int next = 0;
    static constexpr int name = 3;
    static constexpr int first_field = 6;   // u24 op_obj_field, record order
    static constexpr int file_name = 9;     // u24 text
    static constexpr int record = 15;       // u24 data-area offset of the record buffer
    static constexpr int first_key = 18;    // u24 op_key
    static constexpr int like = 21;         // u24 op_object
    static constexpr int object_number = 24;// u16: index of its obj_info
    static constexpr int flags = 26;        // u16 (flag_* below; a compiled object's open mode is its OPEN's)
    static constexpr int record_size = 28;  // u16
    static constexpr int dict_object_id = 30; // u16
    static constexpr int dict_index = 32;   // s16
    static constexpr int file_type = 37;    // u8 letter: I D M S T t C N P E
    static constexpr int version_char = 38; // u8
    static constexpr int separator = 39;    // u8
    static constexpr int app_lock = 40;     // u8: 1 take an application lock per record (DB2)
    static constexpr uint16_t flag_no_rowid_or_partial = 0x0002;
    static constexpr uint16_t flag_whole_record = 0x0010;
    static constexpr uint16_t flag_no_field_joins = 0x0020;
    static constexpr uint16_t flag_no_rowid = 0x0040;
};

// The link of a field to an object whose record holds it (14 bytes).
struct op_obj_field {
    static constexpr uint32_t size = 14;
    static constexpr int object = 0;
    static constexpr int field = 3;         // 0: the 4-byte row identity of the relational method
    static constexpr int next_of_field = 6;
    static constexpr int next_of_object = 9;
    static constexpr int offset = 12;       // u16 byte offset in the record
};

struct op_key {                             // one index (10 bytes)
    static constexpr uint32_t size = 10;
    static constexpr int next = 0;
    static constexpr int index_number = 4;  // u8, from 1
    static constexpr int flags = 5;         // u16: 1 unique, 2 database-only, 4 compress
    static constexpr int first_part = 7;    // u24 op_key_field
    static constexpr uint16_t flag_unique = 0x0001;
    static constexpr uint16_t flag_db_only = 0x0002;  // placed after all other keys
    static constexpr uint16_t flag_compress = 0x0004;
};

struct op_key_field {                       // one key part (8 bytes)
    static constexpr uint32_t size = 8;
    static constexpr int next = 0;
    static constexpr int field = 3;
    static constexpr int descending = 6;    // u16, non-zero descending
};

// The 5-byte entries of the text item table (entry 0 unused).
struct text_item_entry {
    static constexpr uint32_t size = 5;
    static constexpr int kind = 0;          // u8 letter
    static constexpr int length = 1;        // u8, 0 when 256 or more
    static constexpr int text = 2;          // u24
};

// A report (52 bytes); the chain starts at header bytes 24-26.
struct report_record {
    static constexpr uint32_t size = 52;
    static constexpr int number = 0;        // u16: report slot
    static constexpr int name = 2;
    static constexpr int next = 5;
    static constexpr int title = 8;
    static constexpr int form = 11;
    static constexpr int header_unit = 14;
    static constexpr int footer_unit = 17;
    static constexpr int length = 20;       // operand24; 0x7FFF no limit
    static constexpr int depth = 23;
    static constexpr int width = 26;
    static constexpr int margin = 29;
    static constexpr int default_font = 32;
    static constexpr int flags = 35;        // u16
    static constexpr int file = 37;
    static constexpr int default_pitch = 40;
    static constexpr int default_point = 43;
    static constexpr int colour_fg = 46;
    static constexpr int colour_bg = 49;
};

struct report_section_record {              // REPORT SECTION (17 bytes)
    static constexpr uint32_t size = 17;
    static constexpr int name = 0;
    static constexpr int flags = 3;
    static constexpr int colour_fg = 5;
    static constexpr int colour_bg = 8;
    static constexpr int scale = 11;
    static constexpr int style_class = 14;
    static constexpr uint16_t flag_hidden = 0x0001;
    static constexpr uint16_t flag_can_hide = 0x0002;
    static constexpr uint16_t flag_style_class = 0x0004;
};

// Report record flags (bytes 35-36). The runtime copies them into the
// report's own flags without FILE and DIRECT.
namespace report_flag {
inline constexpr uint16_t no_xml = 0x0001;
inline constexpr uint16_t spool_only = 0x0002;
inline constexpr uint16_t full_xml = 0x0080;
inline constexpr uint16_t full_page = 0x0200;
inline constexpr uint16_t to_screen = 0x0400;
inline constexpr uint16_t file = 0x0800;
inline constexpr uint16_t direct = 0x1000;
inline constexpr uint16_t undefined = 0x2000;  // referenced by name, no REPORT yet (compile time only)
}  // namespace report_flag
// PAGE flags (op 37 bytes 7-8).
inline constexpr uint16_t page_no_footer = 0x0001;
inline constexpr uint16_t page_no_header = 0x0002;
// Literal LENGTH or DEPTH 0: no limit.
inline constexpr uint32_t report_no_limit = 0x007FFF;

// One DISPLAY item (18 bytes, 38 with attribute bit 0x0001) or PRINT item
// (always 48 bytes; its first 39 bytes laid out the same).
struct display_record {
    static constexpr uint32_t short_size = 18;
    static constexpr uint32_t long_size = 38;
    static constexpr uint32_t print_size = 48;
    static constexpr int row = 0;           // operand24
    static constexpr int column = 3;        // operand24
    static constexpr int value = 6;         // u24 value chain
    static constexpr int picture = 9;       // u24 picture text (NUL-ended); bit 23: expression
    static constexpr int attributes = 12;   // u16 (attr_* below)
    static constexpr int type_word = 14;    // u16
    static constexpr int kind = 16;         // u8 kind letter
    static constexpr int width = 17;        // u8 display width, 0 when 256 or more
    static constexpr int scale = 18;        // operand24 (long form)
    static constexpr int colour_fg = 21;    // operand24
    static constexpr int colour_bg = 24;
    static constexpr int tag = 27;          // u16 DISPLAY: TAG number
    static constexpr int title = 29;        // u24 DISPLAY: title chain
    static constexpr int title_row = 32;    // operand24
    static constexpr int title_column = 35; // operand24
    static constexpr int font = 38;         // u8 PRINT: FONT number
    static constexpr int section = 39;      // u24 PRINT: SECTION chain
    static constexpr int print_tag = 42;    // u24 PRINT: TAG chain

    // Attribute word; several bits mean one thing for DISPLAY, another for PRINT.
    static constexpr uint16_t attr_long = 0x0001;
    static constexpr uint16_t attr_justify_mask = 0x000E;
    static constexpr uint16_t attr_right = 0x0004;
    static constexpr uint16_t attr_right_coordinate = 0x0006;
    static constexpr uint16_t attr_centre = 0x0008;
    static constexpr uint16_t attr_centre_coordinate = 0x000A;
    static constexpr uint16_t attr_left = 0x000C;
    static constexpr uint16_t attr_italic = 0x0010;
    static constexpr uint16_t attr_bold = 0x0020;
    static constexpr uint16_t attr_blink = 0x0040;      // DISPLAY
    static constexpr uint16_t attr_end_line = 0x0040;   // PRINT: end the line after this item
    static constexpr uint16_t attr_underline = 0x0080;
    static constexpr uint16_t attr_inverse = 0x0100;
    static constexpr uint16_t attr_dim = 0x0200;        // DISPLAY: also the background mark
    static constexpr uint16_t attr_sunken_part = 0x0400;
    static constexpr uint16_t attr_fixed_font = 0x0800;
    static constexpr uint16_t attr_prompt = 0x1000;     // DISPLAY
    static constexpr uint16_t attr_static = 0x1000;     // PRINT
    static constexpr uint16_t attr_data = 0x2000;       // DISPLAY
    static constexpr uint16_t attr_superscript = 0x2000;// PRINT
    static constexpr uint16_t attr_sunken = 0x2400;     // DISPLAY
    static constexpr uint16_t attr_row_relative = 0x4000; // DISPLAY: positioned in a DETAIL or AFTER section
    static constexpr uint16_t attr_subscript = 0x4000;  // PRINT
    static constexpr uint16_t attr_bell = 0x8000;
};

// What an ACCEPT says of its field (op 25 bytes 4-6; the op's bytes 7-8
// give the stored length, 26 to 89: a reader takes min(length, 89) bytes
// and counts the rest as zero). The columns of a generated look-up screen
// and the entry fields made from displayed fields use the same block.
struct accept_block {
    static constexpr uint32_t size = 89;
    static constexpr uint32_t min_size = 26;
    static constexpr int row = 0;             // operand24
    static constexpr int column = 3;          // operand24
    static constexpr int previous = 6;        // u24 previous accept-kind op of the unit
    static constexpr int field = 9;           // u24 op_field
    static constexpr int subscript = 12;      // u24 chain
    static constexpr int picture = 15;        // u24 text; bit 23: an expression chain
    static constexpr int entry_flags = 18;    // u16 (entry_* below)
    static constexpr int attributes = 20;     // u16, the display attribute word
    static constexpr int type_word = 22;      // u16 of the entry
    static constexpr int width = 24;          // u16 display width
    static constexpr int help = 26;           // u24 HELP / TOOL-TIP chain
    static constexpr int title = 29;          // u24 TITLE chain
    static constexpr int default_value = 32;  // u24 DEFAULT chain
    static constexpr int validations = 35;    // u24 first op of VALIDATIONS
    static constexpr int allowed = 38;        // u24 first value_range
    static constexpr int when = 41;           // u24 condition chain
    static constexpr int on_keys = 44;        // u24 first on_key_entry
    static constexpr int title_row = 47;      // operand24
    static constexpr int title_column = 50;   // operand24
    static constexpr int disallowed = 53;     // u24 first value_range
    static constexpr int fill = 56;           // u8 fill character, 0 none
    static constexpr int object = 57;         // u24 op_object of an object prefix
    static constexpr int lookup = 60;         // u24 key_ref
    static constexpr int before_accept = 63;  // u24 first op of BEFORE-ACCEPT
    static constexpr int colour_fg = 66;      // operand24
    static constexpr int colour_bg = 69;      // operand24
    static constexpr int timeout = 72;        // operand24 seconds
    static constexpr int help_screen = 75;    // u24 proc_header of the look-up screen
    static constexpr int tag = 78;            // u16
    static constexpr int help_file = 80;      // u24 HELP-CONTEXT file chain
    static constexpr int help_number = 83;    // operand24 HELP-CONTEXT number
    static constexpr int scale = 86;          // operand24

    static constexpr uint16_t entry_optional = 0x0001;  // also DEFAULT, SUPPRESS, READ-ONLY
    static constexpr uint16_t entry_upper = 0x0002;
    static constexpr uint16_t entry_lower = 0x0004;
    static constexpr uint16_t entry_lookup_not = 0x0008;
    static constexpr uint16_t entry_picture_dr = 0x0010;  // run time: the picture property
    static constexpr uint16_t entry_justify = 0x0020;
    static constexpr uint16_t entry_show_value = 0x0040;
    static constexpr uint16_t entry_from_display = 0x0080;
    static constexpr uint16_t entry_no_clear = 0x0100;
    static constexpr uint16_t entry_blank = 0x0200;
    static constexpr uint16_t entry_auto_return = 0x0400;
    static constexpr uint16_t entry_conditional = 0x0800;
    static constexpr uint16_t entry_detail = 0x1000;    // in the DETAIL or AFTER section
    static constexpr uint16_t entry_suppress = 0x2000;
    static constexpr uint16_t entry_read_only = 0x4000;
};

// One value of an ALLOWED or DISALLOWED list (12 bytes, in source order).
struct value_range {
    static constexpr uint32_t size = 12;
    static constexpr int next = 0;
    static constexpr int low = 3;             // u24 value chain
    static constexpr int high = 6;            // u24 TO chain, 0 a single value
    static constexpr int title = 9;           // u24 VALUE-TITLE chain
};

// One ON key clause of an ACCEPT (8 bytes, newest first).
struct on_key_entry {
    static constexpr uint32_t size = 8;
    static constexpr int next = 0;
    static constexpr int chain = 3;           // u24 first op of its statements
    static constexpr int key = 6;             // s16 key code: -5 help, -7 up, -8 down, -9 right, -10 left
};

// A CHECK-BOX (op 83 bytes 4-6; 44 bytes).
struct check_box_block {
    static constexpr uint32_t size = 44;
    static constexpr int row = 0;
    static constexpr int column = 3;
    static constexpr int previous = 6;
    static constexpr int field = 9;
    static constexpr int object = 12;
    static constexpr int subscript = 15;
    static constexpr int flags = 18;          // u16: 0x1000 DETAIL or AFTER, 0x4000 READ-ONLY
    static constexpr int help = 20;
    static constexpr int title = 23;
    static constexpr int default_value = 26;
    static constexpr int checked = 29;        // u24 VALUES chain: the value when checked
    static constexpr int unchecked = 32;      // u24 the value when not checked
    static constexpr int validations = 35;
    static constexpr int before = 38;         // u24 BEFORE-CHECK-BOX chain
    static constexpr int when = 41;
};

// A RADIO-BUTTON statement (32 bytes), shared by its ops 84 (one per value:
// op bytes 4-6 the radio_value, bytes 12-14 this block).
struct radio_block {
    static constexpr uint32_t size = 32;
    static constexpr int first_op = 0;        // u24 the statement's first op 84
    static constexpr int previous = 3;
    static constexpr int field = 6;
    static constexpr int object = 9;
    static constexpr int subscript = 12;
    static constexpr int flags = 15;          // u16 as check_box_block
    static constexpr int help = 17;
    static constexpr int default_value = 20;
    static constexpr int validations = 23;
    static constexpr int before = 26;         // u24 BEFORE-RADIO-BUTTON chain
    static constexpr int when = 29;
};

// One button of a RADIO-BUTTON (15 bytes).
struct radio_value {
    static constexpr uint32_t size = 15;
    static constexpr int row = 0;             // operand24, 0: the row after the last positioned button
    static constexpr int column = 3;
    static constexpr int value = 6;           // u24 value chain
    static constexpr int title = 9;           // u24 TITLE / VALUE-TITLE chain
};

// Flags of check boxes and radio buttons.
inline constexpr uint16_t button_detail = 0x1000;
inline constexpr uint16_t button_read_only = 0x4000;

// A CONFIRM (op 60 bytes 4-6; 30 bytes).
struct confirm_block {
    static constexpr uint32_t size = 30;
    static constexpr int row = 0;             // operand24
    static constexpr int column = 3;
    static constexpr int flags = 6;           // u16 (flag_* below)
    static constexpr int prompt = 8;          // u16 text item number of PROMPT
    static constexpr int default_answer = 10; // u16 'Y' or 'N', 0 none
    static constexpr int when = 12;
    static constexpr int before = 15;
    static constexpr int confirmed = 18;
    static constexpr int not_confirmed = 21;
    static constexpr int after = 24;
    static constexpr int back_target = 27;    // u24 the unit's latest accept-kind op before it
    static constexpr uint16_t flag_auto = 0x8000;
    static constexpr uint16_t flag_no_prompt = 0x4000;
    static constexpr uint16_t flag_no_window = 0x2000;
    static constexpr uint16_t flag_window = 0x1000;
};

// A screen or menu OPTION (op 35 bytes 4-6, length at 7-8; 67 bytes).
struct option_block {
    static constexpr uint32_t size = 67;
    static constexpr int row = 0;             // operand24
    static constexpr int column = 3;
    static constexpr int text = 6;            // u24 option text chain
    static constexpr int help = 9;            // u24 HELP / TOOL-TIP chain
    static constexpr int when = 12;
    static constexpr int security = 15;       // u16
    static constexpr int log = 17;            // u24 LOG text chain
    static constexpr int flags = 20;          // u8 (flag_* below)
    static constexpr int icon = 21;           // operand24
    static constexpr int bitmap = 24;         // u24 chain, or the foreground colour operand
    static constexpr int bitmap_pushed = 27;  // u24 chain, or the background colour operand
    static constexpr int bitmap_focus = 30;
    static constexpr int to_row = 33;         // operand24 of TO @
    static constexpr int to_column = 36;
    static constexpr int scale_value = 39;    // u16 literal SCALE
    static constexpr int default_button = 41; // operand24
    static constexpr int bitmap_greyed = 44;
    static constexpr int block = 47;          // u24 the OPTION's statements (SCREEN units)
    static constexpr int text_position = 50;  // operand24
    static constexpr int bitmap_colour = 53;  // operand24: COLOUR after BITMAP
    static constexpr int scale = 56;          // operand24
    static constexpr int styles = 59;         // u16 (style_* below)
    static constexpr int bitmap_hover = 61;
    static constexpr int hot_key = 64;        // operand24
    static constexpr uint8_t flag_bitmap = 0x01;
    static constexpr uint8_t flag_to = 0x02;
    static constexpr uint8_t flag_literal_scale = 0x04;
    static constexpr uint8_t flag_colours = 0x08;
    static constexpr uint8_t flag_icon = 0x10;
    static constexpr uint8_t flag_default_button = 0x20;
    static constexpr uint8_t flag_sizes = 0x40;
    static constexpr uint8_t flag_styles = 0x80;
    static constexpr uint16_t style_bitmap_hover = 0x01;
    static constexpr uint16_t style_no_aspect_ratio = 0x02;
    static constexpr uint16_t style_absolute = 0x04;
    static constexpr uint16_t style_hidden = 0x08;
    static constexpr uint16_t style_hot_key = 0x10;
    static constexpr uint16_t style_underline = 0x20;
    static constexpr uint16_t style_bold = 0x40;
    static constexpr uint16_t style_italic = 0x80;
};

// One part of a MESSAGE, ABORT or ACKNOWLEDGE text (13 bytes).
struct message_part {
    static constexpr uint32_t size = 13;
    static constexpr int next = 0;
    static constexpr int value = 3;         // u24 value chain
    static constexpr int picture = 6;       // u24 picture text
    static constexpr int type_word = 9;     // u16
    static constexpr int kind = 11;         // u16 kind letter
};

// A BOX (21 bytes): two corners, colours and a title.
struct box_record {
    static constexpr uint32_t size = 21;
    static constexpr int row1 = 0;          // operand24
    static constexpr int column1 = 3;
    static constexpr int row2 = 6;
    static constexpr int column2 = 9;
    static constexpr int colour_fg = 12;
    static constexpr int title = 15;        // u24 title chain
    static constexpr int colour_bg = 18;
};

// One corner of a CLEAR area or a bitmap (6 bytes).
struct area_record {
    static constexpr uint32_t size = 6;
    static constexpr int row = 0;           // operand24
    static constexpr int column = 3;
};

// A screen mode (37 bytes); the chain starts at header bytes 21-23.
struct mode_record {
    static constexpr uint32_t size = 37;
    static constexpr int next = 0;
    static constexpr int name = 3;
    static constexpr int prompt = 6;        // chain of the display name
    static constexpr int help = 9;          // chain of the help text
    static constexpr int flags = 12;        // u16
    static constexpr int perform = 14;      // u24 proc_header
    static constexpr int when = 17;
    static constexpr int security = 20;     // u8
    static constexpr int colour_fg = 21;
    static constexpr int colour_bg = 24;
    static constexpr int icon = 36;         // u8
};

struct version_record {                     // VERSION-NUMBER (9 bytes)
    static constexpr int next = 0;
    static constexpr int text = 3;
    static constexpr int source = 6;
};
struct link_record {                        // LINK library (8 bytes)
    static constexpr int next = 0;
    static constexpr int number = 3;        // u16
    static constexpr int name = 5;          // u24 text; a leading '$' names an environment variable
};
struct export_entry {                       // exported unit (8 bytes)
    static constexpr int next = 0;
    static constexpr int ordinal = 3;       // u16
    static constexpr int unit = 5;
};

// Two-field list entries (6 bytes): next, then one u24.
struct list_entry {
    static constexpr uint32_t size = 6;
    static constexpr int next = 0;
    static constexpr int item = 3;          // op_object, op_field, mode_record or expression
};
// ON ERROR error numbers: next, then an operand24 error number.
using error_number_entry = list_entry;
using key_value = list_entry;

// GET field ... FROM and UPDATE field lists (8 bytes).
struct field_list_entry {
    static constexpr uint32_t size = 8;
    static constexpr int next = 0;
    static constexpr int field = 3;
    static constexpr int kind = 6;          // u16: 2 from the source, 0 the entry LOOKUP makes
};

// The object, index and mode of GET, POSITION, SERIAL, EXTRACT and the
// LOOKUP clause (13 bytes).
struct key_ref {
    static constexpr uint32_t size = 13;
    static constexpr int object = 0;
    static constexpr int key_parts = 3;     // u8: 0 not limited
    static constexpr int index_number = 4;  // u8
    static constexpr int flags = 5;         // u16 (key_* below)
    static constexpr int fields = 7;        // u24 field_list_entry chain
    static constexpr int values = 10;       // u24 key_value chain, in key-part order
    static constexpr uint16_t key_next = 0x0001;      // NEXT; POSITION at the key
    static constexpr uint16_t key_previous = 0x0002;
    static constexpr uint16_t key_same = 0x0004;
    static constexpr uint16_t key_different = 0x0008;
    static constexpr uint16_t key_first = 0x0010;
    static constexpr uint16_t key_last = 0x0020;
    static constexpr uint16_t key_lock = 0x0040;
    static constexpr uint16_t key_current = 0x0080;
    static constexpr uint16_t key_before = 0x0100;    // start strictly before the key
    static constexpr uint16_t key_after = 0x0200;     // POSITION AFTER
    static constexpr uint16_t key_initialised = 0x0800;
    static constexpr uint16_t key_partial = 0x1000;
    static constexpr uint16_t key_lookup = 0x4000;
    static constexpr uint16_t key_full = 0x8000;
};

struct open_block {                         // OPEN (8 bytes)
    static constexpr uint32_t size = 8;
    static constexpr int object = 0;
    static constexpr int file_name = 3;     // u24 expression, 0 the object's own name
    static constexpr int flags = 6;         // u16
};
struct serial_block {                       // SERIAL (9 bytes)
    static constexpr uint32_t size = 9;
    static constexpr int field = 0;
    static constexpr int subscript = 3;
    static constexpr int key = 6;           // u24 key_ref
};
struct case_value {                         // one CASE value (8 bytes)
    static constexpr int next = 0;
    static constexpr int value = 3;         // u24 stored value
    static constexpr int type_word = 6;     // u16
};
struct extract_block {                      // EXTRACT (18 bytes)
    static constexpr int key = 0;           // u24 key_ref
    static constexpr int when = 3;
    static constexpr int finish = 6;
    static constexpr int detail = 9;
    static constexpr int before = 12;       // u24 first break_group
    static constexpr int after = 15;
};
struct break_group {                        // BEFORE/AFTER group (9 bytes)
    static constexpr int next = 0;
    static constexpr int fields = 3;        // u24 list_entry chain of op_field
    static constexpr int chain = 6;
};
struct run_block {                          // CALL, COMMAND, QUERY (17 bytes)
    static constexpr int flags = 0;         // u16
    static constexpr int program = 2;       // u24 expression
    static constexpr int params = 5;        // u24 list_entry chain of expressions
    static constexpr int home = 8;          // u24 expression
    static constexpr int returning = 11;    // u24 param_link chain (field, subscript)
    static constexpr int max_params = 14;   // operand24
    static constexpr uint32_t size = 17;
    // Flags, with the words that set them.
    static constexpr uint16_t no_wait = 0x0001;          // NO-WAIT, BACKGROUND: started, not waited for
    static constexpr uint16_t spool = 0x0002;            // SPOOL (QUERY): the query tool's "r"
    static constexpr uint16_t pause = 0x0004;            // PAUSE (COMMAND)
    static constexpr uint16_t no_pause = 0x0008;         // NO-PAUSE (QUERY): the query tool's "p"
    static constexpr uint16_t batch = 0x0010;            // BATCH: the directory is not changed back
    static constexpr uint16_t no_refresh = 0x0020;       // NO-REFRESH (COMMAND): no redraw afterwards
    static constexpr uint16_t no_xterm = 0x0040;         // NO-XTERM (COMMAND): a plain wait
    static constexpr uint16_t leave_files_open = 0x0080; // LEAVE-FILES-OPEN (CALL): a new engine process
    static constexpr uint16_t external = 0x0100;         // EXTERNAL (CALL): CLOSE ALL, then a new process
    static constexpr uint16_t wait = 0x0200;             // WAIT
    // A CALL with any of these runs its program in a new engine process.
    static constexpr uint16_t new_process = no_wait | batch | leave_files_open | external;
};
struct string_clause {                      // STRING clause (14 bytes)
    static constexpr uint32_t size = 14;
    static constexpr int next = 0;
    static constexpr int kind = 3;          // u16: 1 insert, 2 replace, 3 delete, 4 append
    static constexpr int text = 5;
    static constexpr int position = 8;
    static constexpr int end_position = 11;
};

// SELECT records, as the SELECT compiler writes them; the SELECT engine
// (data/select.h) reads them in place.
struct select_def {                         // 44 bytes
    static constexpr uint32_t size = 44;
    static constexpr int next_member = 0;   // UNION: next member (head: first member)
    static constexpr int screen_name = 6;
    static constexpr int first_object = 9;  // u24 sel_object
    static constexpr int first_field = 12;  // u24 sel_field
    static constexpr int order_by = 15;     // u24 sel_field_link chain
    static constexpr int group_by = 18;     // u24 sel_field_link chain; ORDER BY holds its offset when it
                                            // orders by the groups (one list for both)
    static constexpr int where = 21;        // u24 condition chain
    static constexpr int having = 24;       // u24 condition chain
    static constexpr int first_aggr = 27;   // u24 sel_aggr, newest first
    static constexpr int flags = 33;        // u16
    static constexpr int field_count = 35;
    static constexpr int aggr_count = 37;   // u16: aggregate numbers run 0 .. count - 1
    static constexpr int object_count = 39;
    static constexpr int next_screen_select = 41;
    static constexpr uint16_t flag_distinct = 0x0001;   // DISTINCT; in a union head: UNION without ALL
    static constexpr uint16_t flag_star = 0x0002;
    static constexpr uint16_t flag_outer_values = 0x0004; // ring members flagged 0x0010 count as joined (never set)
    static constexpr uint16_t flag_on_index = 0x0008;
    static constexpr uint16_t flag_aggregates = 0x0010; // the SELECT list holds aggregates
    static constexpr uint16_t flag_screen = 0x0040;
    static constexpr uint16_t flag_for_update = 0x0080;
    static constexpr uint16_t flag_union = 0x0100;      // a union head: its members chain from next_member
    static constexpr uint16_t flag_compiling = 0x8000;  // never in a written table
};
struct sel_object {                         // one FROM object (19 bytes)
    static constexpr uint32_t size = 19;
    static constexpr int next = 0;
    static constexpr int number = 3;        // u16, FROM order from 0
    static constexpr int object = 5;        // u24 op_object
    static constexpr int flags = 8;         // u16 (flag_* below)
    static constexpr int index_number = 11; // u8: ON INDEX, 0 free choice
    static constexpr int join_group = 12;   // u16: 1 the plain objects, 2.. one per optional object
    static constexpr int parent_group = 14; // u16: the group this group is attached to
    static constexpr int first_field = 16;  // u24 sel_obj_field: the fields read (0 for an all-fields object)
    static constexpr uint16_t flag_all_fields = 0x0001; // the whole record is carried in the row
    static constexpr uint16_t flag_optional = 0x0004;   // OUTER, OPTIONAL, LEFT OUTER JOIN
    static constexpr uint16_t flag_in_from = 0x0010;
};
struct sel_obj_field {                      // 8 bytes; read as a field_list_entry chain
    static constexpr uint32_t size = 8;
    static constexpr int next = 0;
    static constexpr int field = 3;
    static constexpr int selected = 6;      // u16: 2 selected
};
struct sel_field {                          // one field entry (25 bytes)
    static constexpr uint32_t size = 25;
    static constexpr int next = 0;
    static constexpr int item_number = 3;   // u16
    static constexpr int field = 5;         // u24 op_field
    static constexpr int object = 8;        // u24 sel_object; 0 for host and computed entries
    static constexpr int expression = 11;   // u24 chain of a computed entry
    static constexpr int host_object = 14;  // u24 op_object whose record holds a host entry's value, 0 its own place
    static constexpr int ring_next = 17;    // u24 next entry of its join ring (a ring of one points to itself)
    static constexpr int first_range = 20;  // u24 key_range
    static constexpr int flags = 23;        // u16 (flag_* below)
    static constexpr uint16_t flag_selected = 0x0001;
    static constexpr uint16_t flag_computed = 0x0002;
    static constexpr uint16_t flag_aggregate = 0x0004;  // its expression holds an aggregate
    static constexpr uint16_t flag_aggregate_arg = 0x0008;
    static constexpr uint16_t flag_outer = 0x0010;      // from an enclosing select (never set)
    static constexpr uint16_t flag_descending = 0x0020; // ORDER BY ... DESC
    static constexpr uint16_t flag_copy = 0x0080;       // copy for a further object holding the field:
                                                        // must equal the next entry of its ring
    static constexpr uint16_t flag_made = 0x0100;
    static constexpr uint16_t flag_fixed = 0x0200;      // its ranges are one equality to a fixed value
    static constexpr uint16_t flag_host = 0x0400;       // the program's own field
    static constexpr uint16_t flag_bound_field = 0x0800;// a range bound takes its value from a field
    static constexpr uint16_t flag_order_key = 0x1000;  // in ORDER BY
    static constexpr uint16_t flag_prefixed = 0x4000;
};
using sel_field_link = list_entry;          // next, sel_field
struct select_section {                     // BEFORE/AFTER section of op 75 (12 bytes)
    static constexpr uint32_t size = 12;
    static constexpr int next = 0;
    static constexpr int break_fields = 3;  // u24 sel_field_link chain (reverse source order)
    static constexpr int chain = 6;
    static constexpr int last_aggr = 9;     // u24 sel_aggr: the section's aggregates, through their bytes 9-11
};
// One aggregate call (19 bytes): COUNT, SUM, AVG, MIN, MAX.
struct sel_aggr {
    static constexpr uint32_t size = 19;
    static constexpr int verb = 0;          // u32 verb code of the function
    static constexpr int function = 2;      // u16: its low half, one of the codes below
    static constexpr int next = 4;          // u24 next sel_aggr of the select_def
    static constexpr int number = 7;        // u16 the aggregate's value slot
    static constexpr int next_in_section = 9; // u24 next of its AFTER section; select_list for the SELECT list's
    static constexpr int type_word = 12;    // u16 of the value
    static constexpr int argument = 14;     // u24 expression chain; 0 for COUNT(*)
    static constexpr int distinct = 17;     // u16: 1 DISTINCT (the argument is one op 76)
    static constexpr uint32_t select_list = 0x800000; // accumulated by the select's own grouping
    static constexpr uint16_t avg = 350, count = 820, max = 2630, min = 2690, sum = 4240;
};
// The key ranges of a field entry, which the compiler derives from the
// WHERE condition: the ranges of one list are alternatives (OR), the bounds of one
// range all hold (AND).
struct key_range {                          // 6 bytes
    static constexpr uint32_t size = 6;
    static constexpr int next = 0;
    static constexpr int first_bound = 3;   // u24 range_bound
};
struct range_bound {                        // 8 bytes
    static constexpr uint32_t size = 8;
    static constexpr int next = 0;
    static constexpr int value = 3;         // u24: an op of the WHERE chain giving the value:
                                            // 11 or 65 a stored constant, 87 a text item, 76 a host field
    static constexpr int condition = 6;     // u16 (cond_* below)
    static constexpr uint16_t cond_equal = 0x1000;   // 0x3000 at least, 0x5000 at most
    static constexpr uint16_t cond_greater = 0x2000;
    static constexpr uint16_t cond_less = 0x4000;
    static constexpr uint16_t cond_like = 0x0004;    // the value is a LIKE pattern (with 0x1000)
};

}  // namespace quo
