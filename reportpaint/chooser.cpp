// The field chooser of the canvas: the objects of a dictionary, the fields
// of one object (its key fields highlighted), the fields defined in the
// source, or the dictionary fields after a typed name, each shown as a
// page of two columns of twelve names; the chosen field goes to the
// expression addition.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "reportpaint/body.h"
#include "reportpaint/expr.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/parser.h"
#include "screenpaint/paintkit/paged_list.h"
#include "reportpaint/ui.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/dict_fields.h"
#include "screenpaint/paintkit/list_cursor.h"
#include "screenpaint/paintkit/text_helpers.h"

namespace quo::report {

namespace {

struct list_entry {
    std::string name;
    int16_t occurrence = 0;  // the subscript shown; -1 one occurrence; 0 objects
};

// File-wide state that outlives each call of choose_field(). An empty object has a meaning of its
// own: the next call then opens on the fields in the source instead of on an object's fields. keys
// belongs to object and is refilled by object_fields().
struct chooser_state {
    std::string object;  // the chosen object, kept between calls
    std::string field;
    int16_t occurrence = -1;
    std::vector<std::string> keys;
    std::string other_name;
    std::string find_prefix;  // Find's last answer, offered again
};
chooser_state chosen;

// First and last screen row of a column. They must agree with the drawing in pick_from_list(),
// which puts twelve names on rows 2 to 13.
constexpr list_rows rows{2, 13};
constexpr uint32_t title_flag = 0x20, current_flag = 0x40020, key_flag = 0x40010;

// Turns one field into its list entries: occurs 3 gives three entries with subscripts 1, 2 and 3,
// while occurs 0 or 1 gives a single entry marked -1.
void add_occurrences(std::vector<list_entry>& out, const std::string& name, int occurs)
{
    if (occurs <= 1) {
        out.push_back({name, -1});
        return;
    }
    for (int i = 1; i <= occurs; ++i) out.push_back({name, int16_t(i)});
}

std::string entry_text(const list_entry& e)
{
    char sub[16] = "";
    if (e.occurrence != 0) subscript_text(e.occurrence, sub);
    // The columns start at 2 and 42, so a cut at 36 characters keeps a long name in the left
    // column from running into the right one.
    return (e.name + sub).substr(0, 36);
}

// Asks for a field name and, where needed, a subscript. Returns 1 with chosen.field and
// chosen.occurrence set, 3 when the user wants the dictionary fields listed from the typed name,
// -7 for the up key on the name, or the code of the key that ended the dialog. A window that can't
// be made counts as the home key.
int other_field_dialog()
{
    win_rec* w = new_window(nullptr, 0, 6, 80, 17, 0);
    if (!w) return key::home;
    open_window(w, nullptr);
    print_at(w, title_flag, 1, 34, message_text(RP_OTHER_FIELD_TITLE));
    print_at(w, 0x20010, 3, 8, message_text(RP_FIELD_NAME_LABEL));
    int result = key::home;
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "%s", chosen.other_name.c_str());
        const int r = accept_text(w, 0, 3, 21, name, 30);
        if (r < 0) {
            // Up on the first input has nothing above it to go to, so it gets its own code, which
            // pick_from_list() takes as a return to the list.
            result = r == key::up ? -7 : r;
            break;
        }
        std::string typed = name;
        while (!typed.empty() && typed.back() == ' ') typed.pop_back();
        // classify_name() gets a writable, zero-terminated copy, and typed is read back from it
        // afterwards, so whatever the call leaves in the buffer is the name used from here on.
        std::vector<char> copy(typed.begin(), typed.end());
        copy.push_back(0);
        if (classify_name(copy.data()) != 0) {
            set_message_line(message_text(RP_INVALID_FIELD_NAME));
            continue;
        }
        typed = copy.data();
        // Stored before the lookup because both the "fields from" list and the next opening of
        // this dialog start from it, even when the dictionary doesn't know the name.
        chosen.other_name = typed;
        field_info info;
        const int found = lookup_field(typed, info);
        // A known field with a single occurrence needs no subscript and is chosen at once. A known
        // field with several falls through to the subscript question.
        if (found && info.occurs <= 1) {
            chosen.field = typed;
            chosen.occurrence = -1;
            result = 1;
            break;
        }
        // An unknown name isn't refused: Y leads to the list of dictionary fields, up goes back to
        // the name, home and page up leave, and any other answer goes on to the subscript, so the
        // name can still be taken as typed.
        if (!found) {
            print_at(w, 0, 4, 2, message_text(RP_FIELD_UNKNOWN));
            char yes[4] = "N";
            const int y = accept_text(w, 0, 4, 50, yes, 1);
            clear_window_area(w, 4, 0, 1, 80, 1);
            if (y == key::up) continue;
            if (y == key::home || y == key::page_up) {
                result = y;
                break;
            }
            if (yes[0] == 'y' || yes[0] == 'Y') {
                result = 3;
                break;
            }
        }
        // Set when the up key leaves the subscript. It sends the outer loop back to the name;
        // without it every exit of the inner loop ends the dialog.
        bool again = false;
        for (;;) {
            print_at(w, 0, 4, 2, message_text(RP_SUBSCRIPT_LABEL));
            char sub[8] = "";
            const int s = accept_text(w, 0, 4, 21, sub, 3);
            if (s == key::up) {
                again = true;
                break;
            }
            if (s == key::home || s == key::page_up) {
                result = s;
                break;
            }
            // A blank subscript means the field as a whole and is stored as -1. atoi() gives 0 for
            // "0" as well as for text such as "abc", so one test refuses both.
            if (!sub[0] || sub[0] == ' ') {
                chosen.occurrence = -1;
            } else if (std::atoi(sub) == 0) {
                set_message_line(message_text(RP_INVALID_SUBSCRIPT));
                continue;
            } else {
                chosen.occurrence = int16_t(std::atoi(sub));
            }
            chosen.field = typed;
            result = 1;
            break;
        }
        if (!again) break;
    }
    free_window(w);
    return result;
}

void draw_title(win_rec* w, int kind)
{
    const char* name = "";
    // The defaults serve the list of fields in the source, which has a title but no name after it;
    // dash 0 suppresses both the dash and the name.
    int title = RP_FIELDS_IN_CODE_TITLE, dash = 0, at = 0;
    std::string text;
    switch (kind) {
    case 'o': title = RP_OBJECTS_IN_DICT; dash = 23; at = 25; text = dict_choice().location; break;
    case 'f': title = RP_FIELDS_IN_OBJECT; dash = 18; at = 21; text = chosen.object; break;
    case 'a': title = RP_FIELDS_FROM; dash = 13; at = 15; text = chosen.other_name; break;
    default: break;
    }
    // Taken after the switch, since assigning to text could invalidate a pointer fetched earlier.
    name = text.c_str();
    print_at(w, title_flag, 0, 1, message_text(title));
    if (dash) {
        print_at(w, 0, 0, dash, "-");
        print_at(w, 0, 0, at, name);
    }
}

void draw_panel(win_rec* w, int kind)
{
    const rpaint_state& rp = rpaint();
    clear_window_area(w, 14, 0, 9, 80, 0);
    draw_box(w, 0, 14, 0, 9, 80);
    print_at(w, 0x20010, 15, 3, message_text(RP_GLOBAL_DICT));
    // Starting at column 23, 53 characters end at column 75, inside the right edge of the box.
    print_at(w, 0, 15, 23, rp.global_dict.substr(0, 53).c_str());
    print_at(w, 0x20010, 16, 3, message_text(RP_LOCAL_DICT));
    print_at(w, 0, 16, 23, rp.local_dict.substr(0, 53).c_str());
    // The star stands beside the dictionary in use: row 16 for the local one, row 15 for the
    // global one.
    print_at(w, 0, dict_choice().local ? 16 : 15, 2, "*");
    print_at(w, 0, 20, 2, message_text(RP_LIST_KEYS));
    if (kind == 'o')
        print_at(w, 0, 21, 19, message_text(RP_POSITION_ON_OBJECT));
    else
        print_at(w, 0, 21, 20, message_text(RP_POSITION_ON_FIELD));
}

// The detail labels in the lower panel, in place of the dictionaries.
void draw_detail_labels(win_rec* w, int kind)
{
    clear_window_area(w, 14, 0, 9, 80, 0);
    draw_box(w, 0, 14, 0, 9, 80);
    print_at(w, 0x20010, 15, 2, message_text(RP_DESCRIPTION_LABEL));
    // An object has neither picture nor type, so its panel needs the description label alone.
    if (kind == 'o') return;
    print_at(w, 0x20010, 16, 2, message_text(RP_PICTURE_DETAIL));
    print_at(w, 0x20010, 16, 57, message_text(RP_TYPE_DETAIL));
}

const char* type_name(char letter)
{
    switch (letter) {
    case 'N': return "Numeric";
    case 'Z': return "Zoned numeric";
    case 'F': return "Float numeric";
    case 'A': return "Alpha numeric";
    case 'S': return "String";
    case 'D': return "Date";
    case 'T': return "Time";
    default: return "";
    }
}

// The dictionary's details of the entry under the cursor: its description,
// a field's picture and type, and the documentation lines on the rows
// the buttons leave free.
void draw_details(win_rec* w, int kind, const list_entry& e)
{
    // The first clear starts at column 15 to spare the description label. The second covers rows
    // 16 to 21 in full, labels included, which is why the picture and type labels are printed
    // again for a field. Both stop short of the box's edges.
    clear_window_area(w, 15, 15, 1, 64, 0);
    clear_window_area(w, 16, 1, 6, 78, 0);
    if (kind != 'o') {
        print_at(w, 0x20010, 16, 2, message_text(RP_PICTURE_DETAIL));
        print_at(w, 0x20010, 16, 57, message_text(RP_TYPE_DETAIL));
    }
    std::string description;
    int doc_kind = 1, id = 0;
    if (kind == 'o') {
        std::vector<uint8_t> rec;
        if (!find_dict_object_named(e.name, rec)) {
            // On a failed lookup the old details have already been cleared, so the panel doesn't
            // keep showing those of another entry.
            canvas_message("%s '%s'", message_text(RP_CANT_ACCESS_OBJECT), e.name.c_str());
            return;
        }
        description = dict_column_text(rec.data(), dict_column_offset(dict_object_table, "obj_doc"), 40);
        id = get_be16(rec.data() + dict_column_offset(dict_object_table, "obj_id"));
    } else {
        dict_field_info info;
        if (!dict_field(e.name, info)) {
            canvas_message("%s '%s'", message_text(RP_CANT_ACCESS_FIELD), e.name.c_str());
            return;
        }
        description = info.description;
        // Documentation is looked up by kind and id together: kind 1 goes with an object's id,
        // kind 2 with a field's.
        doc_kind = 2;
        id = info.id;
        print_at(w, 0, 16, 12, type_to_picture(info.type, info.letter).c_str());
        print_at(w, 0, 16, 63, type_name(info.letter));
    }
    print_at(w, 0, 15, 15, description.substr(0, 40).c_str());
    // Row 18 is left out because the buttons start there. A field also loses row 16, which holds
    // its picture and type, so it has four lines where an object has five.
    std::vector<int> doc_rows = kind == 'o' ? std::vector<int>{16, 17, 19, 20, 21} : std::vector<int>{17, 19, 20, 21};
    // The number of free rows is passed as the limit, since the loop below uses each line's
    // position as an index into doc_rows.
    const std::vector<std::string> lines = dict_doc_lines(doc_kind, id, int(doc_rows.size()));
    for (size_t n = 0; n < lines.size(); ++n) print_at(w, 0, doc_rows[n], 2, lines[n].substr(0, 75).c_str());
}

// Find: a name prefix asked for below the list; the view goes to the
// column page of the first entry not below it (the last entry when all
// are) with the cursor on it. 1 when the name was typed in full (the entry
// is chosen at once), 0 when the list shows it, -1 cancelled or empty.
int find_in_list(const std::vector<list_entry>& entries, paged_list& l, bool& redraw)
{
    win_rec* w = new_window(nullptr, 0, 5, 80, 18, 0);
    if (!w) return -1;
    open_window(w, nullptr);
    print_at(w, 0x20010, 2, 2, message_text(RP_OBJECT_LABEL));
    char answer[32];
    std::snprintf(answer, sizeof answer, "%s", chosen.find_prefix.c_str());
    const int r = accept_text(w, 0, 2, 11, answer, 30);
    free_window(w);
    redraw = true;  // the lower panel lay under the window
    // A negative result is a key that left the input, so the text in answer is dropped and the
    // call ends as cancelled.
    std::string prefix = r < 0 ? std::string() : std::string(answer);
    while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    if (prefix.empty() || entries.empty()) return -1;
    // Stored after the empty test, so cancelling keeps the earlier answer for the next Find.
    chosen.find_prefix = prefix;
    // The scan takes the names to be in ascending order and stops at the last entry at the latest,
    // so at is a valid index even when every name sorts below the prefix.
    size_t at = 0;
    while (at + 1 < entries.size() && entries[at].name.compare(0, prefix.size(), prefix) < 0) ++at;
    // Entry 30, for example, gives first_shown 24 and a row six below the first. The entry's
    // column becomes the left one, so the cursor column is set to match.
    l.first_shown = int(at) / 12 * 12;
    l.row = l.first_row + int(at) - l.first_shown;
    l.column = paged_list::left_column;
    // Only the very name typed is taken at once: a longer name that
    // merely follows the prefix, or a different one, is shown.
    return entries[at].name == prefix ? 1 : 0;
}

// Shows a list and returns what the user chose (see choose_field).
int pick_from_list(int kind, const std::vector<list_entry>& entries)
{
    // The result tells choose_field() what to do next: 1 a field is chosen, 5 an object is chosen,
    // 2 the other dictionary, 3 the fields from a typed name, 4 the objects, 6 the fields in the
    // source. Otherwise it is a key code, or -1 when there is no window.
    win_rec* w = new_window(nullptr, 0, 23, 80, 0, 0);
    if (!w) {
        set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
        return -1;
    }
    open_window(w, nullptr);
    paged_list l;
    l.entry_count = int(entries.size());
    // The id names the action and doesn't depend on the button's position, which differs between
    // the lists: id 4 is the fourth button for objects but the third for fields.
    struct button_def {
        int label, help, id;
    };
    std::vector<button_def> defs;
    // In enquiry mode selecting is the sole button, so the user can't move on to another list from
    // here.
    if (rpaint().enquiry_mode) {
        defs = {{17, RP_SELECT_FIELD_HELP, 1}};
    } else if (kind == 'o') {
        defs = {{17, RP_SELECT_OBJECT_HELP, 1}, {11, RP_FIND_FIELD_HELP, 2}, {RP_NEXT_DICT, RP_NEXT_DICT_HELP, 3},
                {RP_OTHER_FIELD, 0, 4}, {RP_FIELDS_IN_CODE, 0, 5}};
    } else {
        defs = {{17, RP_SELECT_FIELD_HELP, 1}, {11, RP_FIND_FIELD_HELP, 2}, {RP_OTHER_FIELD, 0, 4}, {RP_FIELDS_IN_CODE, 0, 5}};
    }
    std::vector<menu_button> buttons(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        buttons[i].row = i == 0 ? 18 : -1;
        buttons[i].label = defs[i].label;
        buttons[i].help = defs[i].help;
    }
    buttons[0].column = 2;
    bool redraw = true, details = false;
    // Index of the last button used, handed to choose_button_key() again on the next pass.
    int result = -1, start = 0;
    for (;;) {
        if (redraw) {
            clear_window(w);
            draw_title(w, kind);
            // A page here is one column of twelve, and two are on screen at once. With 30 entries
            // there are 3 pages: at first_shown 0 the right arrow appears, as 2 < 3; at
            // first_shown 12 the page is 2, so the left arrow appears and the right one doesn't.
            const int pages = l.entry_count ? (l.entry_count - 1) / 12 + 1 : 1;
            const int page = l.first_shown / 12 + 1;
            if (pages > 2 && page > 1) print_at(w, 0, 0, 69, " <-- ");
            if (page + 1 < pages) print_at(w, 0, 0, 75, " --> ");
            for (int k = 0; k < 24; ++k) {
                const int index = l.first_shown + k;
                if (index >= l.entry_count) break;
                const list_entry& e = entries[size_t(index)];
                // Tested for an object's fields alone, because chosen.keys stays filled from the
                // last object while other lists are shown.
                const bool key = kind == 'f' && std::find(chosen.keys.begin(), chosen.keys.end(), e.name) != chosen.keys.end();
                // The first twelve go down the left column and the rest down the right: k = 15
                // lands on row 5, column 42.
                print_at(w, key ? key_flag : 0, 2 + k % 12, k < 12 ? 2 : 42, entry_text(e).c_str());
            }
            if (details)
                draw_detail_labels(w, kind);
            else
                draw_panel(w, kind);
            redraw = false;
        }
        const int index = l.index();
        if (l.holds(index)) {
            print_at(w, current_flag, l.row, l.in_right_column() ? 42 : 2, entry_text(entries[size_t(index)]).c_str());
            // Runs on every pass, so the details follow the cursor without a full redraw.
            if (details) draw_details(w, kind, entries[size_t(index)]);
        }
        const int b = choose_button_key(w, buttons.data(), int(buttons.size()), start, 1, 0);
        if (l.holds(index)) print_at(w, 0, l.row, l.in_right_column() ? 42 : 2, entry_text(entries[size_t(index)]).c_str());
        // Index of the first entry in the cursor's own column, from which the number of names in
        // that column is worked out. The up and down keys need it because the last column may be
        // partly filled.
        const int first_column = l.first_shown + (l.in_right_column() ? 12 : 0);
        const int in_column = column_entries(first_column, l.entry_count, rows);
        // A button gives its own id, and the end key, a double click and code -40 count as the
        // select button. Everything else becomes -1 and is handled as a cursor or control key.
        int id = b >= 0 && b < int(defs.size()) ? defs[size_t(b)].id : (b == key::end || b == key::text_double_click || b == -40) ? 1 : -1;
        if (b >= 0) start = b;
        if (id < 0) {
            if (b == key::up) l.row = list_cursor_up(l.row, in_column, rows);
            if (b == key::down) l.row = list_cursor_down(l.row, in_column, rows);
            if (b == key::left) {
                // Within the two visible columns, or at the start of the list, the cursor moves
                // without scrolling. Otherwise the view goes back one column and the cursor to the
                // top of the column that has just come in.
                if (l.in_right_column() || l.first_shown == 0) {
                    list_move_left(l);
                } else {
                    l.first_shown = std::max(0, l.first_shown - 12);
                    l.row = 2;
                    l.column = paged_list::left_column;
                    redraw = true;
                }
            }
            if (b == key::right) {
                // The view scrolls from the right column, and only while entries remain beyond it.
                // With 30 entries it moves from 0 to 12 and then stops, as 12 + 24 is past the
                // end. The former right column is now the left one, so the cursor stays among the
                // same names, on the top row.
                if (!l.in_right_column() || l.first_shown + 24 >= l.entry_count) {
                    list_move_right(l);
                } else {
                    l.first_shown += 12;
                    l.row = 2;
                    l.column = paged_list::left_column;
                    redraw = true;
                }
            }
            if (b == key::cell_click || b == -39)
                if (!list_pick_at(l, events().clicked_row - w->row, events().clicked_column - w->column))
                    set_message_line(message_text(RP_INVALID_OPTION));
            // Swaps the lower panel between dictionaries and details. The names above are
            // untouched, so no full redraw is asked for; the details themselves are filled in at
            // the top of the next pass.
            if (b == key::help) {
                details = !details;
                if (details)
                    draw_detail_labels(w, kind);
                else
                    draw_panel(w, kind);
            }
            if (b == key::home || b == key::page_up) {
                result = b;
                break;
            }
            continue;
        }
        // Selecting in an empty list matches no branch below either, so the loop just waits for
        // the next key.
        if (id == 1 && l.entry_count > 0 && l.holds(l.index())) {
            const list_entry& e = entries[size_t(l.index())];
            if (kind == 'o') {
                chosen.object = e.name;
                result = 5;
            } else {
                chosen.field = e.name;
                chosen.occurrence = e.occurrence;
                result = 1;
            }
            break;
        }
        if (id == 4) {
            const int r = other_field_dialog();
            // Leaving the dialog this way returns to the same list with the cursor where it was;
            // any other result ends the list too.
            if (r == -7 || r == key::page_up) continue;
            result = r;
            break;
        }
        // From a list of fields this button leads to the objects, whereas among the objects it
        // searches by name.
        if (id == 2 && kind != 'o') {
            result = 4;
            break;
        }
        if (id == 2) {
            if (find_in_list(entries, l, redraw) == 1) {
                // find_in_list() has already moved the cursor to the match, so l.index() is the
                // entry found.
                chosen.object = entries[size_t(l.index())].name;
                result = 5;
                break;
            }
            continue;
        }
        if (id == 3) {
            result = 2;
            break;
        }
        if (id == 5) {
            result = 6;
            break;
        }
    }
    free_window(w);
    return result;
}

std::vector<list_entry> code_fields()
{
    std::vector<list_entry> out;
    for (const select_item& item : rpaint().items) add_occurrences(out, item.name, item.occurs);
    return out;
}

std::vector<list_entry> object_fields()
{
    std::vector<list_entry> out;
    std::vector<uint8_t> object;
    // Cleared before the lookup, so an object that can't be found leaves no key names of the
    // previous one behind. The list is then empty.
    chosen.keys.clear();
    if (!find_dict_object_named(chosen.object, object)) return out;
    chosen.keys = dict_key_fields(object);
    for (const auto& [name, occurs] : dict_object_layout(object)) add_occurrences(out, name, occurs);
    return out;
}

std::vector<list_entry> fields_from(const std::string& typed)
{
    std::vector<list_entry> out;
    std::vector<uint8_t> rec = dict_record_of(dict_field_table);
    const int c_name = dict_column_offset(dict_field_table, "fld_name");
    const int c_occurs = dict_column_offset(dict_field_table, "fld_occurs");
    // Only the first four characters serve as the starting point: "custname" starts the search at
    // "cust".
    std::memcpy(rec.data() + c_name, typed.data(), std::min<size_t>(typed.size(), 4));
    if (start_dict_field(-1, rec.data(), 1) < 0) return out;
    // The limit is tested before each field, not each entry, so the list can pass 36: with 35
    // entries, a field of 10 occurrences brings it to 45. Nothing here compares a name with the
    // typed one, so the list runs on in dictionary order.
    while (out.size() < 36 && next_dict_field(-1, rec.data()) >= 0)
        add_occurrences(out, dict_column_text(rec.data(), c_name, 30), get_be16(rec.data() + c_occurs));
    return out;
}

}  // namespace

// Returns true with name set to the chosen field and its subscript; otherwise returns false and
// leaves name as it was. The loop shows one list after another, each result deciding the next one.
bool choose_field(std::string& name)
{
    rpaint_ui().help_off = true;
    // Inverting the flag first offsets the switch made by toggle_dictionary(), so the chooser
    // starts on the dictionary already in use. For result 2 below the call stands alone and does
    // switch.
    dict_choice().local = int16_t(dict_choice().local ? 0 : 1);
    toggle_dictionary();
    // The letter of the list to show: 'c' fields in the source, 'f' fields of the chosen object,
    // 'a' dictionary fields from a typed name, 'o' objects.
    int list = chosen.object.empty() ? 'c' : 'f';
    // The lists left behind, latest last, so that result -2 can step back through them. Going from
    // 'f' to 'o' and on to another 'f' leaves 'f', 'o' here, and stepping back shows 'o' first.
    std::vector<int> shown;
    int result = 0;
    for (;;) {
        // Built afresh on every pass, because the chosen object, the typed name or the dictionary
        // may have changed since the last one.
        std::vector<list_entry> entries;
        if (list == 'c') entries = code_fields();
        if (list == 'f') entries = object_fields();
        if (list == 'a') entries = fields_from(chosen.other_name);
        if (list == 'o') {
            for (const std::string& object : dict_object_names("a")) entries.push_back({object, 0});
            if (entries.empty()) {
                show_message_ack("%s", message_text(RP_NO_OBJECTS));
                result = 0;
                break;
            }
        }
        // Treated as a step back to the list the name was typed from. An empty 'c' or 'f' list is
        // still shown, since its buttons lead on to other lists.
        if (list == 'a' && entries.empty()) {
            show_message_ack("%s", message_text(RP_NO_MATCHING_NAMES));
            result = -2;
        } else {
            result = pick_from_list(list, entries);
        }
        if (result == 1 || result == 0 || result == -1) break;
        if (result == -2) {
            if (shown.empty()) break;
            list = shown.back();
            shown.pop_back();
            continue;
        }
        shown.push_back(list);
        if (result == 5) list = chosen.object.empty() ? 'o' : 'f';
        if (result == 4) list = 'o';
        if (result == 3) list = 'a';
        if (result == 6) {
            list = 'c';
            // Forgetting the object also makes the next call open on the fields in the source.
            chosen.object.clear();
        }
        if (result == 2) {
            toggle_dictionary();
            list = 'o';
        }
    }
    // Every way out of the loop is a break, so the help setting and the dictionaries are put back
    // whether or not a field was chosen.
    rpaint_ui().help_off = false;
    close_dictionaries();
    open_dictionaries(nullptr, 1);
    if (result != 1) return false;
    char sub[16] = "";
    subscript_text(chosen.occurrence, sub);
    name = chosen.field + sub;
    return true;
}

}  // namespace quo
