// The painter's model of a 4GL source and of the one block being painted:
// the block's lines, the blocks of the source, the fields and objects the
// source defines, the five item tables the canvas shows, and the state of
// the parse that fills them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// One line of the block being painted. The text is the line as the
// painter's columns count it: one character a cell, tabs as one, in the
// system's character set (a UTF-8 source is read through ISO-8859-1). The
// ending is the line's own ("\n", "\r\n", or none on a last line without
// one); an unchanged line is written back as its original bytes.
struct paint_line {
    std::string text;
    std::string ending = "\n";
    std::string original;  // the bytes read, ending included
    bool changed = true;
    bool lossy = false;  // its UTF-8 held characters outside the set: it cannot be changed
};

// Longest line a block may hold (the line buffers' 300 bytes less the
// newline and the terminator).
inline constexpr int max_line_length = 298;

// A field defined in code (field statements, local clauses, record fields).
struct field_def {
    std::string name;      // at most 30 characters
    uint16_t type = 0;     // type word
    char kind = 0;         // kind letter
    char width_letter = 0; // the second type letter of a "like" field
    int16_t occurs = 1;
    int16_t line = 0;      // the working copy line of the definition
    int16_t from_dict = 0; // the type came from a dictionary field through "like"
};

struct object_def {
    std::string name;
    int16_t line = 0;
    std::vector<field_def> fields;  // the record's fields, in record order
};

struct block_object {
    std::string name;
    int16_t in_local_dict = 0;
};

// Kinds of block in block_rec::flags.
namespace block_kind {
inline constexpr int16_t screen = 1, menu = 2, procedure = 4, review = 8;
}

struct block_rec {
    std::string name;      // at most 30 characters
    int16_t start_line = 0;  // the working copy line (from 1) that holds the unit's name
    std::vector<field_def> local_fields;
    std::vector<block_object> objects;
    std::vector<std::string> select_fields;
    int16_t flags = 0;
    int16_t window_top = 0, window_bottom = 0, window_left = 0, window_right = 0;
    int16_t window_col = 0, window_row = 0;  // the origin of the block's positions
    int16_t option_width = 0;
    int16_t review_count = 0, review_step = 0, review_row = 0;
    int kind() const { return flags & 7; }
    bool is_screen() const { return (flags & 7) == block_kind::screen; }
    bool is_menu() const { return (flags & 7) == block_kind::menu; }
    bool is_procedure() const { return (flags & 7) == block_kind::procedure; }
};

// Item flags shared by the tables.
namespace item_flag {
inline constexpr int16_t before = 1, detail = 2, after = 4;
inline constexpr int16_t sections = 7;
inline constexpr int16_t in_code = 0x8;      // the field is defined in code
inline constexpr int16_t unknown = 0x10;     // known neither in code nor in a dictionary
inline constexpr int16_t free_slot = 0x20;   // a deleted or not yet filled item
inline constexpr int16_t inserted = 0x40;    // a text typed on the canvas
inline constexpr int16_t reserved = 0x80;    // a box slot that is never reused
inline constexpr int16_t repeated = 0x100;   // a repeated-character literal
inline constexpr int16_t single_quote = 0x400;
}  // namespace item_flag

struct accept_entry {
    std::string name;
    int16_t width = 0;
    int16_t subscript = -1;
    int16_t seq = 0;
    int16_t flags = 0;
    std::string prompt;  // at most 79 characters
    int16_t prompt_row = 0, prompt_col = 0;
    int16_t kind = 0;
    uint16_t type = 0;
    int16_t width_letter = 0;
    uint16_t pic_type = 0;
    std::string picture;  // at most 49 characters
    uint16_t attributes = 0;
    int16_t overlap_mark = 0;
};

struct display_entry {
    std::string text;  // the expression as written, at most 70 characters
    int16_t width = 0;
    int16_t seq = 0;
    int16_t flags = 0;
    uint16_t attributes = 0;
    int16_t kind = 0;
    uint16_t type = 0;
    std::string picture;
    int16_t overlap_mark = 0;
};

struct text_entry {
    std::string text;          // the literal, at most 133 characters
    std::string default_text;  // the default-language text while a translation is shown
    uint16_t attributes = 0;
    int16_t seq = 0;
    int16_t flags = 0;
    int16_t translation_state = 0;
    int16_t local_text = 0;
    int16_t overlap_mark = 0;
};

struct option_entry {
    std::string text;  // as written, quotes included; at most 132 characters
    std::string default_text;
    int16_t seq = 0;
    int16_t flags = 0;
    uint16_t attributes = 0;
    int16_t translation_state = 0;
    int16_t local_text = 0;
    int16_t overlap_mark = 0;
};

struct box_entry {
    int16_t top = 0, left = 0, bottom = 0, right = 0;  // window-relative, from 1, as written
    int16_t flags = 0;
    int16_t seq = 0;
};

// The block's confirm prompt.
struct confirm_state {
    int16_t row = 0, col = 0;  // as written
    uint16_t flags = 0;        // 0x1000 auto, 0x0800 no prompt
    std::string prompt;
    std::string when;
    char default_letter = 0;
    std::string saved_prompt;  // the default-language prompt while a translation is shown
    uint16_t attributes = 0;
    int16_t translation_state = 0;
    int16_t local_text = 0;
    int16_t overlap_mark = 0;
};

// The five item tables hold their items' indexes in the low 9 bits of an
// item code, so a table takes at most 512 items.
inline constexpr int max_items = 512;

struct paint_model {
    std::vector<paint_line> lines;          // the block being painted
    std::vector<block_rec> blocks;          // in source order
    int current = -1;                       // index of the current block
    std::vector<field_def> code_fields;     // fields defined in code outside blocks
    size_t code_fields_after_pass = 0;      // their count after the whole-program pass
    std::vector<object_def> objects;        // object definitions
    std::vector<accept_entry> accepts;
    std::vector<display_entry> displays;
    std::vector<text_entry> texts;
    std::vector<option_entry> options;
    std::vector<box_entry> boxes;
    size_t box_base = 0;  // the box count when the last block parse began
    confirm_state confirm;
    bool table_full = false;  // an item did not fit its table
};
paint_model& model();
void reset_paint_model();

// The current block (a default record when none is chosen).
block_rec& current_block();

// Parse state.
struct parse_state {
    int16_t section = 2;
    int16_t accept_count = 0, option_count = 0, expr_count = 0, literal_count = 0, box_count = 0;
    int16_t error_count = 0;
    int16_t reporting = 0;  // 0 silent, 1 reported, 2 reported after a re-parse
    bool in_body = false;
    bool collect = false;
    bool aborted = false;   // the 41st error of this parse ended it
    uint16_t found_code = 0;
    int16_t sought_seq = 0;  // the seq a lookup asks the display parser for
    int stmt_line = 0, stmt_col = 0;  // where the current statement starts
};
parse_state& parse();
void reset_parse_state();
void reset_counters();

}  // namespace quo
