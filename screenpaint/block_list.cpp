// The block list "SCREENS IN FILE", the painter's top level when a source
// holds more than one block, and the paged list browser it shares with the
// object and field lists of the field chooser.
#include "screenpaint/block_list.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/commands.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/model.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/list_cursor.h"
#include "screenpaint/paintkit/text_helpers.h"
#include "screenpaint/status.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

// One list state serves the block list and the chooser's lists, so entries and previewed hold
// whatever the last user put there. run_list sets the cursor and the redraw request anew but
// leaves entries, ordered and previewed alone.
list_state the_list;
// The first and last list row, which makes twelve rows a column and 24 entries a page. The
// literals 12, 24, 42 and 13 further down repeat this layout and have to change with it.
constexpr list_rows rows{2, 13};
constexpr uint32_t inverse_entry = 0x40020, key_entry = 0x40040, title_flag = 32;

// The lower panel's description of an entry (the chooser's lists).
void (*describe_entry)(int kind, const list_entry& entry) = nullptr;

// The index of the top entry in the cursor's column: with first_shown 24 and the cursor in column
// 42 it is 36.
int column_first(const list_state& l) { return l.first_shown + (l.col == 42 ? 12 : 0); }

int entries_in_column(const list_state& l)
{
    return column_entries(column_first(l), int(l.entries.size()), rows);
}

// The guard before an entry is drawn or the cursor moved to it. An empty list, a short last page
// and a short right column all leave cursor places with no entry behind them.
bool entry_exists(const list_state& l, int index) { return index >= 0 && index < int(l.entries.size()); }

// The block name goes in front for kind 'c' alone, and only when there is one. A negative number
// is passed to subscript_text as 0.
std::string entry_text(int kind, const list_entry& e)
{
    std::string text;
    if (kind == 'c' && !e.qualifier.empty()) text = e.qualifier + ".";
    text += e.name;
    // A field of one occurrence (-1) is marked "[]", an element "[n]".
    if (kind == 'f' || kind == 'c') {
        char sub[16];
        subscript_text(e.number < 0 ? 0 : e.number, sub);
        text += sub;
    }
    // 36 is also the width draw_entry pads to, so a long name in the left column ends before the
    // margin of the right one.
    return text.substr(0, 36);
}

// The field already shown by an accept of the block.
bool accepted(const list_entry& e)
{
    // Free slots and accepts with subscript 0 are passed over. A subscript of 3 matches the entry
    // numbered 3, while a negative subscript matches an entry with a negative number.
    for (const accept_entry& a : model().accepts)
        if (!(a.flags & item_flag::free_slot) && a.subscript != 0 && a.name == e.name &&
            (a.subscript == e.number || (a.subscript < 0 && e.number < 0)))
            return true;
    return false;
}

bool key_field(const std::string& name)
{
    const std::vector<std::string>& k = chooser().key_fields;
    return std::find(k.begin(), k.end(), name) != k.end();
}

// The title is written to row 0 with fixed columns for the dash and the name, so a longer title
// message needs these columns moved too. draw_list calls it for a full redraw only; a page turn
// leaves the title standing.
void draw_title(int kind)
{
    win_rec* w = painter().canvas;
    switch (kind) {
    case 's':
        print_at(w, title_flag, 0, 1, message_text(SP_SCREENS_TITLE));
        print_at(w, 0, 0, 17, "-");
        print_at(w, 0, 0, 19, painter().stem.c_str());
        break;
    case 'o':
        print_at(w, title_flag, 0, 1, message_text(SP_OBJECTS_TITLE));
        print_at(w, 0, 0, 23, "-");
        print_at(w, 0, 0, 25, dict_choice().location.c_str());
        break;
    case 'f':
        print_at(w, title_flag, 0, 1, message_text(SP_FIELDS_TITLE));
        print_at(w, 0, 0, 18, "-");
        print_at(w, 0, 0, 20, chooser().current_object.c_str());
        break;
    default:
        print_at(w, title_flag, 0, 1, message_text(SP_CODE_FIELDS_TITLE));
        break;
    }
}

// The block list has its box at row 17. The other kinds start theirs at row 14, just below the
// last list row, to make room for the two dictionary lines.
void draw_command_panel(int kind)
{
    win_rec* w = painter().canvas;
    char line[200];
    if (kind == 's') {
        draw_box(w, 0, 17, 0, 6, 80);
        std::snprintf(line, sizeof line, "DEL - %s,                F2 - %s,                F3 - %s",
                      message_text(SP_CANCEL_WORD), message_text(SP_HELP_WORD), message_text(SP_COMMAND_WORD));
        print_at(w, 0, 20, 6, line);
        print_at(w, 0, 21, 16, message_text(SP_USE_ARROWS_BLOCK));
        return;
    }
    draw_box(w, 0, 14, 0, 9, 80);
    print_at(w, 0, 15, 3, message_text(SP_GLOBAL_DICTIONARY));
    print_at(w, 0, 16, 3, message_text(SP_LOCAL_DICTIONARY));
    // The names start at column 23 and are cut to 53 characters, so they end at column 75, inside
    // the 80 column box.
    print_at(w, 0, 15, 23, painter().global_dict.substr(0, 53).c_str());
    print_at(w, 0, 16, 23, painter().local_dict.substr(0, 53).c_str());
    // The star stands beside the dictionary in use, row 16 for the local one and row 15 for the
    // global one.
    print_at(w, 0, dict_choice().local ? 16 : 15, 2, "*");
    std::snprintf(line, sizeof line, "DEL - %s, PageUp - %s, F2 - %s, F3 - %s, F4 - %s", message_text(SP_CANCEL_WORD),
                  message_text(SP_PREV_SCREEN), message_text(SP_HELP_WORD), message_text(SP_COMMAND_WORD),
                  message_text(SP_NEXT_SCREEN));
    print_at(w, 0, 20, 2, line);
    print_at(w, 0, 21, 19, message_text(kind == 'o' ? SP_USE_ARROWS_OBJECT : SP_USE_ARROWS_FIELD));
}

// Draws one entry of the shown page; index must exist and lie within 24 of first_shown. Index 37
// with first_shown 24 has offset 13, which puts it in row 3 of column 42.
void draw_entry(int kind, int index, bool current)
{
    list_state& l = the_list;
    win_rec* w = painter().canvas;
    const int offset = index - l.first_shown;
    const int row = 2 + offset % 12, col = offset < 12 ? 2 : 42;
    const list_entry& e = l.entries[size_t(index)];
    uint32_t flags = current ? inverse_entry : 0;
    // The highlight of the cursor wins over the marking of a key field, which comes back when the
    // entry is drawn again as not current.
    if (!current && kind == 'f' && key_field(e.name)) flags = key_entry;
    put_padded_line(w, flags, row, col, entry_text(kind, e).c_str(), 36);
    // The margin cell holds one mark, so for a previewed block the star takes the place of its
    // kind letter. The test goes by block index, not by name.
    if (kind == 's' && std::find(l.previewed.begin(), l.previewed.end(), e.block) != l.previewed.end()) {
        print_at(w, 0, row, col - 2, "*");
    } else if (kind == 's') {
        const char letter[2] = {e.number == block_kind::screen ? 'S' : e.number == block_kind::menu ? 'M' : 'P', 0};
        print_at(w, 0, row, col - 2, letter);
    } else if ((kind == 'f' || kind == 'c') && accepted(e)) {
        print_at(w, 0, row, col - 2, "*");
    }
}

// A redraw value of 1 clears the window and draws title, list and lower panel. The other value, 2,
// is set by a page turn and renews the list rows and the paging mark alone.
void draw_list(int kind)
{
    list_state& l = the_list;
    win_rec* w = painter().canvas;
    const int count = int(l.entries.size());
    // Counting from count - 1 keeps a full page from opening an empty one: 24 entries give 1 page,
    // 25 give 2, and an empty list still counts as 1.
    const int pages = count ? (count - 1) / 24 + 1 : 1;
    const int page = l.first_shown / 24 + 1;
    if (l.redraw == 1) {
        clear_window(w);
        draw_title(kind);
    } else {
        clear_window_area(w, 0, 67, 1, 13, 1);
        clear_window_area(w, 1, 0, 13, 80, 1);
    }
    char more[40];
    if (pages > 1) {
        if (page == 1) {
            std::snprintf(more, sizeof more, "%s ->", message_text(SP_MORE));
            print_at(w, 0, 0, 71, more);
        } else if (page < pages) {
            std::snprintf(more, sizeof more, "<- %s ->", message_text(SP_MORE));
            print_at(w, 0, 0, 68, more);
        } else {
            std::snprintf(more, sizeof more, "<- %s", message_text(SP_MORE));
            print_at(w, 0, 0, 68, more);
        }
    }
    for (int i = l.first_shown; i < std::min(count, l.first_shown + 24); ++i) draw_entry(kind, i, false);
    if (l.redraw == 1) {
        // The description needs the help key's request, a registered function and an entry under
        // the cursor. If one is lacking, the command panel is drawn instead.
        if (l.detail_panel && describe_entry && entry_exists(l, l.current()))
            describe_entry(kind, l.entries[size_t(l.current())]);
        else
            draw_command_panel(kind);
    }
    // Clearing the request here is what stops run_list from drawing the whole list again at the
    // next key.
    l.redraw = 0;
}

// Fills two vectors in step: the position of a button in the first gives its command in the
// second. The codes start at 1, as run_list returns 0 for a chosen entry, and they differ from
// positions: the second field button has code 3.
void buttons_of(int kind, std::vector<menu_button>& buttons, std::vector<int>& codes)
{
    struct button_def {
        int label, help, code;
    };
    static const button_def block_buttons[] = {
        {SP_PAINT_BUTTON, SP_PAINT_HELP, 1},   {SP_EDIT_BUTTON, SP_EDIT_HELP, 2},     {SP_ORDER_BUTTON, SP_ORDER_HELP, 3},
        {SP_UNORDER_BUTTON, SP_UNORDER_HELP, 4}, {SP_SPOOL_BUTTON, SP_SPOOL_HELP, 5}, {SP_DISPLAY_BUTTON, 0, 6},
        {SP_LOCATE_BUTTON, SP_LOCATE_HELP, 7}, {SP_VERBOSE_BUTTON, SP_VERBOSE_HELP, 8},
    };
    static const button_def field_buttons[] = {{SP_FIND, SP_FIND_FIELD_HELP, 1}, {SP_OTHER_FIELD_BUTTON, 0, 3},
                                         {SP_CODE_FIELDS_BUTTON, 0, 4}};
    static const button_def other_buttons[] = {{SP_FIND, SP_FIND_FIELD_HELP, 1}, {SP_NEXT_DICT_BUTTON, SP_NEXT_DICT_HELP, 2},
                                         {SP_OTHER_FIELD_BUTTON, 0, 3}, {SP_CODE_FIELDS_BUTTON, 0, 4}};
    const button_def* table = kind == 's' ? block_buttons : kind == 'f' ? field_buttons : other_buttons;
    const size_t n = kind == 's' ? std::size(block_buttons) : kind == 'f' ? std::size(field_buttons) : std::size(other_buttons);
    for (size_t i = 0; i < n; ++i) {
        menu_button b;
        b.row = int16_t(i == 0 ? 19 : -1);
        b.column = int16_t(i == 0 ? (kind == 's' ? 2 : 3) : 0);
        b.label = table[i].label;
        b.help = table[i].help;
        buttons.push_back(b);
        codes.push_back(table[i].code);
    }
}

// From the right column the cursor goes to the left one in the same row, and from the left one to
// the top of the page before. On the first page it steps to the right column one row up, if an
// entry is there: index 3 in row 5 goes to index 14 in row 4.
void move_left()
{
    list_state& l = the_list;
    if (l.col == 42) {
        l.col = 2;
    } else if (l.first_shown > 0) {
        l.first_shown -= 24;
        l.row = 2;
        l.col = 2;
        l.redraw = 2;
    } else if (entry_exists(l, l.current() + 12 - 1) && l.row > 2) {
        l.col = 42;
        --l.row;
    }
}

// The reverse of move_left. Where the right column has no entry beside the cursor, it goes one row
// down instead, and on the last page it goes from the right column to the next row of the left:
// index 14 in row 4 goes to index 3 in row 5.
void move_right()
{
    list_state& l = the_list;
    const int count = int(l.entries.size());
    if (l.col == 2) {
        if (entry_exists(l, l.current() + 12))
            l.col = 42;
        else if (entry_exists(l, l.current() + 1) && l.row < 13)
            ++l.row;
    } else if (l.first_shown + 24 < count) {
        l.first_shown += 24;
        // Holds first_shown at the start of the last page: with 30 entries the step gives 24, and
        // (29 / 24) * 24 is 24 as well. The paging sums and current() count on a multiple of 24.
        if (l.first_shown + 24 > count && count > 24) l.first_shown = std::max(0, ((count - 1) / 24) * 24);
        l.row = 2;
        l.col = 2;
        l.redraw = 2;
    } else if (l.row < 13 && entry_exists(l, l.current() - 12 + 1)) {
        l.col = 2;
        ++l.row;
    }
}

// A click on the list: 1 when the cursor moved to an entry.
int list_click()
{
    list_state& l = the_list;
    const int r = events().clicked_row, c = events().clicked_column;
    // These columns must agree with the mark draw_list writes. The left arrow is printed at column
    // 68; the right one falls on 76 and 77 when the message word is four characters long, as 71 +
    // 4 + 1 is 76.
    if (r == 0 && c >= 68 && c <= 70 && l.first_shown > 0) {
        l.first_shown -= 24;
        l.redraw = 2;
        return 0;
    }
    if (r == 0 && c >= 76 && c <= 77 && l.first_shown + 24 < int(l.entries.size())) {
        l.first_shown += 24;
        l.redraw = 2;
        return 0;
    }
    if (r < 2 || r > 13) return 0;
    const int col = c < 40 ? 2 : 42;
    // The inverse of the placing in draw_entry: a click in row 4, column 50 with first_shown 24
    // gives 24 + 2 + 12, index 38.
    const int index = l.first_shown + r - 2 + (col == 42 ? 12 : 0);
    if (!entry_exists(l, index)) return 0;
    l.row = r;
    l.col = col;
    return 1;
}

// Compares upper-cased copies, so "menu1" and "MENU1" rank as equal, and the stable sort leaves
// such names in source order. Only the letters a to z are folded.
void sort_names(std::vector<list_entry>& entries)
{
    auto upper = [](std::string s) {
        for (char& ch : s)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        return s;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const list_entry& a, const list_entry& b) { return upper(a.name) < upper(b.name); });
}

}  // namespace

// Callers fill entries before run_list and read the cursor from the same state afterwards, as
// block_list does.
list_state& paged_list() { return the_list; }

// A null pointer is allowed: draw_list tests for it and shows the command panel.
void set_list_description(void (*describe)(int kind, const list_entry& entry)) { describe_entry = describe; }

// Returns 0 when an entry is chosen, a button's code, or the home or page up key as it came. The
// chosen entry is not returned; the caller takes it from current(). With row 0 the cursor starts
// at the first entry and col and first are ignored.
int run_list(int kind, int row, int col, int first)
{
    list_state& l = the_list;
    win_rec* w = painter().canvas;
    if (row) {
        l.row = row;
        l.col = col;
        l.first_shown = first;
    } else {
        l.row = 2;
        l.col = 2;
        l.first_shown = 0;
    }
    l.detail_panel = false;
    l.redraw = 1;
    std::vector<menu_button> buttons;
    std::vector<int> codes;
    buttons_of(kind, buttons, codes);
    int start = 0;
    bool placed = false;
    for (;;) {
        if (l.redraw) {
            draw_list(kind);
            placed = false;
        }
        const int current = l.current();
        // The cursor may stand where no entry is, in an empty list or after a click on a paging
        // arrow, which keeps row and column while the page changes.
        if (entry_exists(l, current)) draw_entry(kind, current, true);
        const int result = choose_button_key(w, buttons.data(), int(buttons.size()), start, placed ? 0 : 1, 0);
        placed = true;
        // Uses the index taken before the key is handled, so the highlight is removed from the
        // entry that had it and not from the one the cursor goes to.
        if (entry_exists(l, current)) draw_entry(kind, current, false);
        // A result below the number of buttons is a button's position, and the codes vector turns
        // it into the command. Key values are looked at only after this test.
        if (result >= 0 && result < int(codes.size())) return codes[size_t(result)];
        switch (result) {
        case key::end:
            return 0;
        case key::home:
        case key::page_up:
            return result;
        case key::up:
            l.row = list_cursor_up(l.row, entries_in_column(l), rows);
            break;
        case key::down:
            l.row = list_cursor_down(l.row, entries_in_column(l), rows);
            break;
        case key::left:
            move_left();
            break;
        case key::right:
            move_right();
            break;
        case key::focus_moved:
        case key::cell_click:
            list_click();
            break;
        case key::text_double_click:
            // A double click chooses only when it hits an entry; on a paging arrow it turns the
            // page and the list goes on.
            if (list_click()) return 0;
            break;
        case key::help:
            l.detail_panel = !l.detail_panel;
            // A full redraw is needed, because draw_list touches the lower panel only when redraw
            // is 1.
            l.redraw = 1;
            break;
        default:
            break;
        }
    }
}

// Returns a position in the list as now shown, sorted or not, which need not be the block's index.
// The result is -1 after a cancelled dialog or when nothing matches.
int locate_block()
{
    std::string pattern;
    static const dialog_label labels[] = {{1, 1, 20, SP_STRING_PATTERN}};
    dialog_field fields[] = {{1, 20, 38, &pattern}};
    if (run_dialog(4, 60, SP_LOCATE_TITLE, labels, 1, fields, 1) != 0) return -1;
    const list_state& l = the_list;
    // The first entry that contains the pattern wins. The search heeds case, and an empty pattern
    // matches the first entry.
    for (size_t i = 0; i < l.entries.size(); ++i)
        if (l.entries[i].name.find(pattern) != std::string::npos) return int(i);
    show_message_box(message_text(SP_NO_MATCH));
    return -1;
}

// Runs the list and carries out its commands until run_list gives a negative result. Cursor and
// page are carried from one turn to the next, so the list comes back where it was left.
void block_list()
{
    paint_model& m = model();
    list_state& l = the_list;
    if (m.blocks.empty()) {
        show_message_ack("%s", message_text(SP_NO_SCREENS));
        return;
    }
    // The blocks by index, so that two of one name stay apart.
    auto entries_of_blocks = [&m] {
        std::vector<list_entry> entries;
        for (size_t i = 0; i < m.blocks.size(); ++i)
            entries.push_back({m.blocks[i].name, "", int16_t(m.blocks[i].kind()), int(i)});
        return entries;
    };
    std::vector<list_entry> sorted = entries_of_blocks();
    sort_names(sorted);
    int row = 0, col = 0, first = 0;
    for (;;) {
        // The entries are set anew each turn, so a switch between sorted and source order shows at
        // once. The ordered flag lives in the shared state and still holds when the list is opened
        // again.
        l.entries = l.ordered ? sorted : entries_of_blocks();
        const int result = run_list('s', row, col, first);
        row = l.row;
        col = l.col;
        first = l.first_shown;
        if (result < 0) return;
        const int current = l.current();
        // Both the cursor place and the block index are checked before use, so m.current never
        // gets an index beyond m.blocks here.
        if (current < int(l.entries.size()) && l.entries[size_t(current)].block < int(m.blocks.size()))
            m.current = l.entries[size_t(current)].block;
        switch (result) {
        case 0:
        case 1:
            // Choosing an entry and the first button do the same. Boxes, preview map and star
            // marks all belong to the earlier previews, so they are dropped together once the
            // block has been painted.
            paint_block(false);
            m.boxes.clear();
            clear_preview_map();
            l.previewed.clear();
            break;
        case 2:
            edit_externally();
            break;
        case 3:
            l.ordered = true;
            break;
        case 4:
            l.ordered = false;
            break;
        case 5:
            print_block();
            break;
        case 6: {
            // Marked only when its parse had nothing to report; by index,
            // as two blocks may share a name.
            if (paint_block(true) == 1 && parse().error_count == 0 && current < int(l.entries.size()))
                l.previewed.push_back(l.entries[size_t(current)].block);
            break;
        }
        case 7: {
            const int found = locate_block();
            if (found >= 0) {
                // Turns the position into page, row and column: 40 gives page start 24 and place
                // 16, hence row 6 of column 42, and current() then yields 40 again.
                first = found - found % 24;
                const int in_page = found % 24;
                row = in_page < 12 ? in_page + 2 : in_page - 10;
                col = in_page < 12 ? 2 : 42;
            }
            break;
        }
        case 8:
            switch_verbose();
            break;
        default:
            break;
        }
    }
}

}  // namespace quo
