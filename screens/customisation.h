// Site customisation of compiled screens: the customisation file of a
// program (prog.pcs along QUOPCSPATH, or its scrambled form prog.vmt in
// QUOVMTDIR) read when the program is loaded into one group of entries per
// customised unit, and the lookups by which the display, field entry,
// menus, CONFIRM, screen modes and the select filters find the entry that
// changes each thing. Nothing is written back to the file.
//
// The file is text: a unit's group is "screen NAME" (or "menu", "procedure")
// and a block of lines in braces; each block inside it is a block word
// ("accept", "display", "option", "mode", "confirm", "trigger", "window",
// "box", "message") and a block of "key = value" lines in braces. Braces
// count only as the first character of a line.
//
// A customisation makes the program run other programs (its triggers), so a
// file that others than its owner may write, or that belongs to neither the
// operator nor root, is not loaded: the program then runs as compiled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/display_items.h"

namespace quo {

struct program_ctx;
struct activation;

// Entry kinds, by block word; 0 for any other word (never looked up).
namespace custom_kind {
inline constexpr int16_t none = 0, accept = 1, display = 2, option = 3, mode = 4, confirm = 5, trigger = 6,
                         window = 7, box = 8, message = 9;
}

// Flags of an entry.
namespace custom_flag {
inline constexpr uint32_t export_grid = 0x00000004;      // type export_data_grid
inline constexpr uint32_t no_result = 0x00000010;        // the trigger's status is not examined
inline constexpr uint32_t quolan = 0x00000020;           // type quolan: a 4GL program
inline constexpr uint32_t windows = 0x00000040;          // a program or document opened by the desktop
inline constexpr uint32_t command = 0x00000080;          // a command
inline constexpr uint32_t on_help = 0x00000100;          // trigger points
inline constexpr uint32_t display = 0x00000200;          // also: a display entry a display trigger fills
inline constexpr uint32_t validate_mode = 0x00000400;
inline constexpr uint32_t option = 0x00000800;
inline constexpr uint32_t before_option = 0x00001000;
inline constexpr uint32_t not_confirmed = 0x00002000;
inline constexpr uint32_t confirmed = 0x00004000;
inline constexpr uint32_t before_confirm = 0x00008000;
inline constexpr uint32_t after_accept = 0x00010000;
inline constexpr uint32_t before_accept = 0x00020000;
inline constexpr uint32_t screen_exit = 0x00040000;
inline constexpr uint32_t screen_load = 0x00080000;
inline constexpr uint32_t trigger_points = 0x000FFF00;
inline constexpr uint32_t suppress = 0x00100000;          // not shown (a mode not offered)
inline constexpr uint32_t read_only = 0x00200000;         // shown, not entered
inline constexpr uint32_t add = 0x00400000;               // adds a thing; never found by the lookups
inline constexpr uint32_t default_field = 0x00800000;     // the default names a field
inline constexpr uint32_t allowed = 0x01000000;           // run holds the allowed values
inline constexpr uint32_t disallowed = 0x02000000;        // run holds the disallowed values
inline constexpr uint32_t currency = 0x00000008;          // the mode needs a current record
}  // namespace custom_flag

// One entry of a group: a changed or added field, text, option, mode,
// CONFIRM, window, box or message, or a trigger. Texts that the file did not
// give are empty with their has_ mark clear.
struct custom_entry {
    int16_t kind = custom_kind::none;
    uint16_t tag = 0;                // TAG of an ACCEPT or DISPLAY; ties a trigger to an entry
    std::string orig_text;           // the thing's text as compiled
    std::string name;                // field, option, mode, confirm or unit; for added entries the field shown
    int16_t orig_row = 0, orig_column = 0;  // as compiled; window entries: rows and columns; boxes: first corner
    uint32_t flags = 0;              // custom_flag::
    std::string text;                // new text or label
    std::string title;               // new title or prompt
    int16_t row = 0, column = 0;     // new place; boxes: second corner
    int16_t title_row = 0, title_column = 0;
    std::string picture;             // lower-cased
    std::string help_line;
    std::string default_text;
    std::string returned_value;      // what a trigger gave back for the field
    std::string run;                 // trigger command, or the allowed or disallowed values
    std::string filter;              // condition on the field for the screen's select
    int16_t attributes = 0;          // display attribute word
    int16_t column_number = 0;
    int16_t scale = 0;               // percentage 50..1000, 0 none
    uint16_t foreground = 0, background = 0;  // colour codes, 0 none
    bool has_text = false, has_title = false, has_picture = false, has_help_line = false, has_default = false;
    bool has_returned_value = false;
    // The entry as the display and field entry take it.
    item_custom item_view;
    bool item_view_made = false;
};

// The customisation of one unit: its entries in file order.
struct custom_screen {
    std::string unit_name;
    std::vector<std::unique_ptr<custom_entry>> entries;
};

// A program's customisation: the file read and its groups, newest first.
struct customisation {
    std::string file_name;
    std::vector<std::unique_ptr<custom_screen>> groups;
};

// Parses the text of a customisation file (named file_name in messages)
// into groups. Syntax errors: the first is shown (message 10076 with its line
// number and text) and acknowledged, parsing goes on.
void parse_customisation(const std::string& text, const std::string& file_name, customisation& out);

// Loads the current program's customisation (the engine's loader hook) and
// frees a program's (the unloading entry of the screens).
void load_customisation(program_ctx* program);
void free_customisation(program_ctx* program);
// The customisation of a program, null when it has none.
customisation* customisation_of(const program_ctx* program);

// The group of a unit (by its name, exactly), null when it has none.
custom_screen* find_custom_screen(const program_ctx* program, const std::string& unit_name);
// The group of the running unit (kept in its activation), null when none.
custom_screen* current_custom_screen();

// The first entry of a kind that is not an add entry: by tag (above 0),
// else by name, else by compiled text, else by compiled row and column
// (both not 0). Empty name or text: not looked for.
custom_entry* find_custom_entry(const custom_screen* group, int16_t kind, const std::string& name,
                                const std::string& orig_text, int tag, int orig_row, int orig_column);

// The lookups of the things a screen shows, each taking the compiled record:
// the entry of an accept op (25, 83 or 84; a READ-ONLY ACCEPT with no accept
// entry takes a display entry), of a DISPLAY item record, of a MESSAGE or
// ACKNOWLEDGE text chain, of a menu option block, of a CONFIRM by name, of a
// box by its first corner, and the group's window entry.
custom_entry* find_field_entry(const custom_screen* group, uint32_t accept_op);
custom_entry* find_item_entry(const custom_screen* group, uint32_t display_record);
custom_entry* find_message_entry(const custom_screen* group, uint32_t text_chain);
custom_entry* find_option_entry(const custom_screen* group, uint32_t option_block);
custom_entry* find_confirm_entry(const custom_screen* group, const std::string& name);
custom_entry* find_box_entry(const custom_screen* group, int row, int column);
custom_entry* find_window_entry(const custom_screen* group);

// The name of a field reference as the file names it: the field's name,
// with "[n]" for a literal subscript chain.
std::string field_ref_name(uint32_t field, uint32_t subscript_chain);

// A field named by the file ("object.field[n]", the object and the
// subscript optional): the op_field (0 unknown), with its object (0 none)
// and the subscript (0 none; 1 up to the field's OCCURS).
struct named_field {
    uint32_t field = 0;
    uint32_t object = 0;
    int subscript = 0;
};
named_field find_field_by_name(const std::string& reference);

// The literal text of a chain that is one text literal or text item, ""
// otherwise (at most limit characters).
std::string literal_text_of(uint32_t chain, size_t limit);

// Puts the customisation into the engine's hooks and the screens' entries.
void register_customisation();

}  // namespace quo
