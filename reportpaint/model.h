// The report painter's code stands in namespace quo::report, so that its
// routines, named as the screen painter's are, link beside them in one
// program.
//
// The report painter's model: the painter's global state, the sections
// (command groups) of the source and the fields a report can print, the
// lines of the section being painted, and the three item tables the canvas
// shows with the cell map they stand on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screenpaint/paintkit/cell_queue.h"

namespace quo::report {

// One line of the section being painted, or of the source while it is
// parsed: its text and its own ending ("\n", "\r\n", or none on a last line
// without one). An edit may put a newline inside the text; the next rebuild
// of the line table makes two lines of it.
//
// The text is the line as the canvas counts it, one character a cell: a
// source in UTF-8 is read through ISO-8859-1, and a line holding characters
// outside that set (lossy) cannot be changed. A line whose text is still
// the one read goes back as the bytes read.
struct rp_line {
    std::string text;
    std::string ending = "\n";
    std::string original;   // the bytes read, ending included; empty for a new line
    std::string read_text;  // the text as read
    bool lossy = false;
    bool unchanged() const { return !original.empty() && text == read_text; }
};

// The lines of a text, each with its ending (an empty text has none); utf8:
// the text is UTF-8, read through ISO-8859-1.
std::vector<rp_line> split_rp_lines(const std::string& bytes, bool utf8 = false);
// The bytes of lines from to to: an unchanged line as read, a changed one
// in the source's encoding with its own ending.
std::string join_rp_lines(const std::vector<rp_line>& lines, size_t from = 0, size_t to = size_t(-1), bool utf8 = false);
// A lossy line that was changed: its index, else -1.
int changed_lossy_line(const std::vector<rp_line>& lines);

// One section. head: the words that open it, lower-cased ("detail",
// "before a b"), or the unit's name in a 4GL source.
struct command_group {
    std::string head;
    int16_t first_line = 0;  // the source line (from 1) of its opening statement
    int16_t flags = 0;       // 1 screen, 2 menu, 4 procedure; 8 marked by Display
};
namespace group_flag {
inline constexpr int16_t screen = 1, menu = 2, procedure = 4, marked = 8;
}

// A field the report can print: the SELECT list of an enquiry, the fields
// defined in a 4GL source.
struct select_item {
    std::string name;  // at most 30 characters
    uint16_t type = 0;
    char kind = 0;
    int16_t occurs = 1;
};

// Item references in the cell map: the kind in bits 9 to 14, the index in
// the item's table in bits 0 to 8.
namespace item_kind {
inline constexpr uint16_t expr = 0x1000, text = 0x2000, skip = 0x4000;
inline constexpr uint16_t kind_mask = 0x7e00, index_mask = 0x1ff;
}  // namespace item_kind
inline uint16_t kind_of(uint16_t ref) { return uint16_t(ref & item_kind::kind_mask); }
inline int index_of(uint16_t ref) { return ref & item_kind::index_mask; }

namespace literal_flag {
inline constexpr int16_t single_quote = 0x200, repeat = 0x100, typed = 0x40, deleted = 0x20;
}
inline constexpr int16_t item_deleted = 0x20;
inline constexpr int16_t skip_to_form = 4;

namespace attr {
inline constexpr uint16_t bold = 0x800, underline = 0x100;
}

struct literal_item {
    std::string text;  // at most 180 characters
    uint16_t attributes = 0;
    int16_t seq = 0;
    int16_t flags = 0;
};
struct expr_item {
    std::string text;  // at most 62 characters (60 when analysed)
    int16_t width = 0;
    int16_t seq = 0;
    int16_t flags = 0;
};
struct skip_item {
    int16_t lines = 0;
    int16_t seq = 0;
    int16_t flags = 0;
};

inline constexpr int max_texts = 100, max_exprs = 100, max_skips = 200;
inline constexpr int canvas_rows = 176, canvas_cols = 180;
inline constexpr int max_group_lines = 500;

struct rpaint_state {
    // The run.
    std::string program_path;
    std::string source_path;
    std::string source_stem;
    bool enquiry_mode = false;
    bool gl_mode = false;
    std::string global_dict, local_dict;
    std::string install_root;  // ends in '/'
    std::string editor;
    bool editor_from_edit = false;
    bool screen_started = false;
    // The sections and the fields.
    std::vector<command_group> groups;
    std::vector<select_item> items;
    std::vector<int> group_by, order_by, sort_on;  // indexes into items
    int current = -1;          // index into groups; -1 the whole report (or none)
    bool whole_report = false;
    int repeat_factor = 1;
    int paint_mode = 3;
    // The settings.
    int16_t width = 0, depth = 0, length = 0, margin = 0, default_font = -1;
    int16_t report_start_line = 1;
    int16_t error_count = 0;
    int16_t reporting = 0;  // 0 off, 1 on, 2 quiet (counted, no question)
    bool cleared_for_errors = false;
    int16_t redraw = 0;     // the section list's redraw flag
    // The section being painted: its lines and where they lie in the source.
    std::vector<rp_line> lines;
    std::string source_bytes;  // the source as read at the load
    bool utf8_source = false;  // the source is UTF-8 beyond ASCII
    size_t range_from = 0, range_to = 0;  // byte offsets of the range
    bool loaded = false;
    std::string r1_path;       // the new source when a write failed (kept)
};
rpaint_state& rpaint();
void reset_rpaint_state();

// The section range: the current group and the repeat factor; the whole
// report from line 1 to the end.
int range_first_line();
int range_end_line();  // 0: the end of the source

// The item the user brought to the top of a stack (g): its start cell, its
// kind and text. The canvas is built again from the statements after every
// edit, in statement order; the item is then found by its text and shown
// again, for as long as the group is painted.
struct shown_head {
    int row = 0, col = 0;
    uint16_t kind = 0;
    std::string text;
};

// The canvas: the item tables, the cell map with its occupant lists, the
// background layer and the view.
struct canvas_state {
    std::vector<literal_item> texts;
    std::vector<expr_item> exprs;
    std::vector<skip_item> skips;
    uint16_t cells[canvas_rows][canvas_cols] = {};
    item_queue occupants[canvas_rows][canvas_cols] = {};
    char background[canvas_rows][canvas_cols] = {};
    std::vector<shown_head> heads;
    int row = 0, col = 0;   // the cursor
    int top = 0;            // first visible row (22 shown)
    int offset = 0;         // first visible column
    int visible = 80;       // visible columns
    int screen_width = 80;  // the canvas width setting: 80 or 132
    int margin = 0;         // the report margin: column 1 of a print statement
    int margin_col() const { return margin; }
    int redraw = 0;
    bool transfer = false, swap = false;
    bool error = false;     // a text update failed: nothing more is written back
    bool m_option = false;
    bool changed = false;
};
canvas_state& canvas();
void reset_canvas_items();  // the tables and the cells emptied
void reset_canvas_view();   // all of it as at start

// The occupant list operations this painter adds to the shared queue's.
void list_append(item_queue& q, uint16_t ref);
void list_add_unique(item_queue& q, uint16_t ref);

}  // namespace quo
