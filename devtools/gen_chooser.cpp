// The program generator's dictionary chooser: the objects of one
// dictionary on two-column pages of 26, the fields of one object, the
// detail pane, the keys, documentation and validation windows, the search
// by name, and the lists of chosen objects and fields it leaves for the
// generators and the tool launches.
#include "devtools/gen_state.h"

#include <algorithm>
#include <cstring>

#include "base/locale.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/type_word.h"
#include "base/values/storage.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "devtools/gen_message_numbers.h"
#include "screenpaint/paintkit/paged_list.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/list_cursor.h"

namespace quo {

namespace {

// Two columns of column_height entries make one page, and rows 2 to 14 are those 13 screen rows.
// The drawing, cursor and click code compute places from these three constants, so a change to one
// needs a matching change to the others.
constexpr int page_size = 26;
constexpr int column_height = 13;
constexpr list_rows rows{2, 14};
constexpr uint32_t plain = 0, key_attribute = 0x40010, current_attribute = 0x40020;

// One entry of the field list.
struct field_entry {
    // A dictionary field that occurs several times becomes one entry per occurrence. index is then
    // 1, 2, 3 and so on, while a field that occurs once keeps -1. member[k - 1] is set to 1 when
    // the field is part of key number k, and key says that at least one of them is set.
    std::string name;
    int index = -1;
    bool key = false;
    int member[gen_max_keys] = {};
};

// The page and cursor of the list on the screen.
struct list_screen {
    win_rec* window = nullptr;
    paged_list list;
    // -1 after a redraw of the page, when no entry has been highlighted yet. The loops use it to
    // put the previous entry back to its normal attribute before lighting the next.
    int lit = -1;  // the entry drawn highlighted
    bool fields = false;
};

// Both lists draw on this one window, so whichever ran last has overwritten the other. It is not
// freed here, unlike the popups.
win_rec* std_win() { return get_std_window("quogen"); }

// ---- drawing -------------------------------------------------------------------------------------

int entry_row(const paged_list& l, int i) { return l.first_row + (i - l.first_shown) % column_height; }
// Entries run down the left column and then down the right one. With first_shown 26, entry 40 has
// offset 14: 14 % 13 puts it one row below the first, and 14 >= 13 puts it at column 42.
int entry_column(const paged_list& l, int i) { return (i - l.first_shown) >= column_height ? 42 : 2; }
bool on_page(const paged_list& l, int i) { return i >= l.first_shown && i < l.first_shown + page_size && l.holds(i); }

// Entries off the current page are skipped, so callers may pass an index without checking. The
// star for a chosen entry stands two columns left of the text, outside the highlighted part, and
// is written as a blank when not chosen so that a deselected entry loses its old star.
void draw_entry(const list_screen& s, int i, const std::string& text, bool chosen, uint32_t flags)
{
    if (!on_page(s.list, i))
        return;
    const int row = entry_row(s.list, i), column = entry_column(s.list, i);
    put_padded_line(s.window, 0, row, column - 2, chosen ? "*" : " ", 1);
    put_padded_line(s.window, flags, row, column, (" " + text).c_str(), 36);
}

void draw_paging(const list_screen& s)
{
    const paged_list& l = s.list;
    clear_window_area(s.window, 0, 67, 1, 13, 0);
    // An empty list still counts as one page. 26 entries give (25 / 26) + 1 = 1 page and 27 give
    // (26 / 26) + 1 = 2.
    const int pages = l.entry_count ? (l.entry_count - 1) / page_size + 1 : 1;
    const int page = l.first_shown / page_size;
    if (page > 0)
        print_at(s.window, 0, 0, 69, " <-- ");
    if (page < pages - 1)
        print_at(s.window, 0, 0, 75, " --> ");
}

void show_list_footer(win_rec* w)
{
    const gen_state& g = gen();
    clear_window_area(w, 15, 0, 8, 80, 0);
    draw_box(w, 0, 15, 0, 8, 80);
    print_at(w, 0, 16, 3, message_text(GEN_GLOBAL_DICT));
    print_at(w, 0, 16, 23, g.global_dictionary.substr(0, 53).c_str());
    print_at(w, 0, 17, 3, message_text(GEN_LOCAL_DICT));
    print_at(w, 0, 17, 23, g.local_dictionary.substr(0, 53).c_str());
    // The star before one of the two names shows which dictionary is open. It sits at column 2,
    // just left of the labels at column 3.
    print_at(w, 0, dict_choice().local ? 17 : 16, 2, "*");
    print_at(w, 0, 21, 2, message_text(GEN_OBJECT_FOOTER));
    // The integrity mode takes precedence over multi_object when both are set, and the view text
    // is what remains when neither is.
    print_at(w, 0, 21, 54,
             message_text(g.integrity ? GEN_FOOTER_TOGGLE : g.multi_object ? GEN_FOOTER_SELECT : GEN_FOOTER_VIEW));
}

void show_field_footer(win_rec* w)
{
    clear_window_area(w, 15, 0, 8, 80, 0);
    draw_box(w, 0, 15, 0, 8, 80);
    print_at(w, 0, 21, 2, message_text(GEN_FIELD_FOOTER));
}

// The positions in the two tables below belong together with those in show_object_values and
// show_field_values, which write the values beside or under these labels. Moving a label means
// moving its value there too.
struct label {
    int message, row, column;
};
const label object_labels[] = {{GEN_OBJ_NAME, 16, 2},     {GEN_SHORT_DESC, 17, 2},   {GEN_OBJ_FILE, 18, 2},
                               {GEN_OBJ_TYPE, 19, 2},     {GEN_OBJ_VERSION, 20, 2},  {GEN_OBJ_SECURITY, 19, 30},
                               {GEN_OBJ_SEPARATOR, 20, 30}, {GEN_OBJ_OLD_ID, 18, 65}, {GEN_OBJ_ID, 19, 62},
                               {GEN_OBJ_RECSIZE, 20, 60}};
const label field_labels[] = {{GEN_FLD_NAME, 16, 2},     {GEN_SHORT_DESC, 18, 2},  {GEN_FLD_SECURITY, 20, 2},
                              {GEN_FLD_ID, 16, 60},      {GEN_FLD_SIZE, 17, 56},   {GEN_FLD_OLD_ID, 18, 60},
                              {GEN_HEAD_TOTAL, 19, 45},  {GEN_HEAD_SIZE, 20, 46},  {GEN_HEAD_DECS, 20, 53},
                              {GEN_HEAD_SIGNED, 20, 59}, {GEN_HEAD_OCCURS, 19, 67}, {GEN_HEAD_FACTOR, 20, 69}};

void show_detail_labels(win_rec* w, bool fields)
{
    clear_window_area(w, 15, 0, 8, 80, 0);
    draw_box(w, 0, 15, 0, 8, 80);
    if (fields) {
        for (const label& l : field_labels)
            print_at(w, 0, l.row, l.column, message_text(l.message));
        print_at(w, 0, 19, 34, "Type");
    } else {
        for (const label& l : object_labels)
            print_at(w, 0, l.row, l.column, message_text(l.message));
    }
}

// The padding matters: the pane is not cleared between entries, so a short value must blank out
// the rest of a longer one shown before it.
void put_value(win_rec* w, int row, int column, int width, const std::string& text)
{
    put_padded_line(w, 0, row, column, text.c_str(), width);
}

const char* type_name(char type)
{
    switch (type) {
    case 'N': return message_text(GEN_TYPE_NUMERIC);
    case 'Z': return message_text(GEN_TYPE_ZONED);
    case 'F': return message_text(GEN_TYPE_FLOAT);
    case 'A': return message_text(GEN_TYPE_ALPHA);
    case 'S': return message_text(GEN_TYPE_STRING);
    case 'D': return message_text(GEN_TYPE_DATE);
    case 'T': return message_text(GEN_TYPE_TIME);
    default: return "";
    }
}

// The record serves as both search key and result: the name goes in, and the lookup fills the
// rest. Names are cut to 30 characters first. The other columns may be read only after a true
// result.
bool read_object(const std::string& name, dict_record& object)
{
    object.set_text("obj_name", name.substr(0, 30));
    return find_dict_object(-1, object.data(), 1) >= 0;
}

bool read_field(const std::string& name, dict_record& field)
{
    // The last argument 1 goes with a search by fld_name. The searches by fld_id elsewhere in this
    // code pass 2 instead.
    field.set_text("fld_name", name.substr(0, 30));
    return find_dict_field(-1, field.data(), 1) >= 0;
}

void show_object_values(win_rec* w, const std::string& name)
{
    dict_record o(dict_object_table);
    if (!read_object(name, o))
        return;
    put_value(w, 16, 23, 30, o.text("obj_name"));
    put_value(w, 17, 23, 40, o.text("obj_doc"));
    put_value(w, 18, 23, 40, o.text("obj_file"));
    put_value(w, 19, 23, 1, std::string(1, o.letter("obj_type")));
    put_value(w, 20, 23, 1, std::string(1, o.letter("obj_version")));
    put_value(w, 19, 51, 4, std::to_string(o.number("obj_sec")));
    put_value(w, 20, 51, 1, std::string(1, o.letter("obj_sep")));
    put_value(w, 18, 72, 6, std::to_string(o.number("obj_old_id")));
    put_value(w, 19, 72, 6, std::to_string(o.number("obj_id")));
    put_value(w, 20, 72, 6, std::to_string(o.number("obj_recsize")));
}

void show_field_values(win_rec* w, const std::string& name)
{
    dict_record f(dict_field_table);
    if (!read_field(name, f))
        return;
    const uint16_t tw = uint16_t(f.number("fld_desc"));
    const char type = f.letter("fld_type");
    // The total starts as the plain type word, which stands for types such as A and S. Numeric
    // types replace it by digits plus decimals, so 8 digits and 2 decimals show 10. Dates show 4
    // and times 8, whatever the word holds.
    int total = tw;
    if (type == 'N' || type == 'Z' || type == 'F')
        total = type_digits(tw) + type_decimals(tw);
    else if (type == 'D')
        total = 4;
    else if (type == 'T')
        total = 8;
    put_value(w, 16, 21, 30, f.text("fld_name"));
    put_value(w, 18, 21, 38, f.text("fld_doc"));
    put_value(w, 20, 21, 4, std::to_string(f.number("fld_sec")));
    put_value(w, 21, 34, 7, type_name(type));
    put_value(w, 21, 45, 3, std::to_string(total));
    // Decimals are left blank for a type that is not numeric, rather than shown as 0.
    put_value(w, 21, 54, 5, is_numeric_type(tw) ? std::to_string(type_decimals(tw)) : "");
    put_value(w, 21, 62, 1, (tw & tw_signed) ? "Y" : "N");
    put_value(w, 16, 69, 6, std::to_string(f.number("fld_id")));
    put_value(w, 17, 69, 6, std::to_string(f.number("fld_size")));
    put_value(w, 18, 69, 6, std::to_string(f.number("fld_old_id")));
    put_value(w, 21, 69, 6, std::to_string(f.number("fld_occurs")));
}

// ---- the lists ---------------------------------------------------------------------------------

void load_object_list(bool reload)
{
    gen_state& g = gen();
    const std::string& from = dict_choice().location;
    // The list is kept between calls as long as the dictionary location is the same. An empty list
    // is read again each time, and reload forces a fresh read when something other than the
    // location has changed, such as show_old_objects.
    if (!reload && g.object_list_from == from && !g.object_list.empty())
        return;
    g.object_list.clear();
    g.object_list_from = from;
    dict_record o(dict_object_table);
    // With old objects hidden the scan begins at "a", which leaves out names that collate before
    // it.
    o.set_text("obj_name", g.show_old_objects ? "" : "a");
    if (dictionaries().count == 0 || start_dict_object(0, o.data(), 1) < 0)
        return;
    bool tilde_seen = false;
    while (next_dict_object(0, o.data()) >= 0) {
        const std::string name = o.text("obj_name");
        // Names beginning with ~ are the old objects. At the first one the scan is started again
        // from a key of 30 highest characters, which jumps over the remaining ~ names without
        // reading them one by one. If the new start lands on a ~ name again, tilde_seen ends the
        // scan; without it the loop could restart forever.
        if (!g.show_old_objects && !name.empty() && name[0] == '~') {
            if (tilde_seen)
                break;
            tilde_seen = true;
            o.set_text("obj_name", std::string(30, locale().highest_char));
            if (start_dict_object(0, o.data(), 1) < 0)
                break;
            continue;
        }
        // Objects above the user's own security level are left out of the list.
        if (o.number("obj_sec") > login().security_level)
            continue;
        g.object_list.push_back(name);
    }
}

std::vector<field_entry> load_field_list(const std::string& object_name)
{
    std::vector<field_entry> entries;
    dict_record o(dict_object_table);
    if (!read_object(object_name, o))
        return entries;
    const int object_id = o.number("obj_id");
    dict_record r(dict_record_table);
    r.set_number("obj_id", object_id).set_number("rec_offset", 0);
    // The object's record lines are read from offset 0 on, so the entries come in the order the
    // fields have in the record. The scan runs on into the next object's lines, and the obj_id
    // test is what stops it.
    if (start_dict_record(0, r.data(), 1) >= 0)
        while (next_dict_record(0, r.data()) >= 0 && r.number("obj_id") == object_id) {
            dict_record f(dict_field_table);
            f.set_number("fld_id", r.number("fld_id"));
            if (find_dict_field(0, f.data(), 2) < 0)
                continue;
            // A count of 0 or 1 gives a single entry with index -1. A count of 3 gives three
            // entries, with indexes 1, 2 and 3, which can be chosen separately.
            const int occurs = std::max(1, f.number("fld_occurs"));
            for (int i = 1; i <= occurs; ++i) {
                field_entry e;
                e.name = f.text("fld_name");
                e.index = occurs == 1 ? -1 : i;
                entries.push_back(e);
            }
        }
    // The fields of an indexed object's keys.
    if (o.letter("obj_type") == 'I')
        for (int k = 1; k <= gen_max_keys; ++k) {
            dict_record key(dict_key_table);
            key.set_number("obj_id", object_id).set_number("index_no", k);
            // Keys are numbered without gaps from 1, so the first number not found ends the
            // search.
            if (find_dict_key(0, key.data(), 1) < 0)
                break;
            for (int p = 0; p < std::min(8, key.number("num_fields")); ++p) {
                dict_record f(dict_field_table);
                f.set_number("fld_id", key.number("k_fld_id", p));
                if (find_dict_field(0, f.data(), 2) < 0)
                    continue;
                // The key names a field, not an occurrence, so the search goes on after a match
                // and marks each occurrence of that field.
                for (field_entry& e : entries)
                    if (e.name == f.text("fld_name")) {
                        e.key = true;
                        e.member[k - 1] = 1;
                    }
            }
        }
    return entries;
}

int find_chosen_object(const std::string& name)
{
    const gen_state& g = gen();
    // Deselected records stay in the list with a flag, so a name may be present without being
    // chosen. The result is an index into g.objects, or -1.
    for (size_t i = 0; i < g.objects.size(); ++i)
        if (g.objects[i].name == name && !(g.objects[i].flags & gen_flag::deselected))
            return int(i);
    return -1;
}

// Name and occurrence index must both match, so qty[1] and qty[2] are separate choices. The object
// is not part of the comparison.
int find_chosen_field(const std::string& name, int index)
{
    const gen_state& g = gen();
    for (size_t i = 0; i < g.fields.size(); ++i)
        if (g.fields[i].name == name && g.fields[i].index == index && !(g.fields[i].flags & gen_flag::deselected))
            return int(i);
    return -1;
}

gen_object object_of(const dict_record& o)
{
    gen_object chosen;
    chosen.name = o.text("obj_name");
    chosen.file_name = expand_path(o.text("obj_file"));
    const char version = o.letter("obj_version");
    // The version letter is added to the end of the file name unless it is blank or a control
    // character: a path ending in "cust" with version B ends in "custB". The cast makes characters
    // above 127 count as letters where char is signed.
    if (uint8_t(version) > ' ')
        chosen.file_name += version;
    chosen.type = o.letter("obj_type");
    return chosen;
}

// A record of a chosen list: the first deselected one again, else a new one.
template <typename T>
T& reuse_or_append(std::vector<T>& list)
{
    // Reusing a slot keeps the list from growing when entries are switched on and off repeatedly.
    // The slot is reset first, which also clears the deselected flag. The reference returned is
    // good only until the same list grows again.
    for (T& t : list)
        if (t.flags & gen_flag::deselected) {
            t = T{};
            return t;
        }
    list.emplace_back();
    return list.back();
}

void toggle_chosen_object(const dict_record& o)
{
    gen_state& g = gen();
    const int at = find_chosen_object(o.text("obj_name"));
    if (at >= 0) {
        // Flagging instead of erasing leaves the indexes of the other records as they were.
        g.objects[size_t(at)].flags |= gen_flag::deselected;
        return;
    }
    reuse_or_append(g.objects) = object_of(o);
}

int ask_popup_yes_no(int message, int answer_column)
{
    win_rec* w = gen_popup(5, 18, true);
    // Without a window there is no answer to give, so key::home is returned in its place. Callers
    // take 1 as yes and a negative result as cancelled.
    if (!w)
        return key::home;
    print_at(w, 0, 2, 2, message_text(message));
    const int r = ask_yes_no_entry(w, 2, answer_column, false);
    free_window(w);
    return r;
}

// A chosen field's record from its list entry and dictionary record.
void fill_field(gen_field& field, const field_entry& e, const dict_record& f)
{
    field.name = e.name;
    field.index = e.index;
    field.description = f.text("fld_doc");
    field.occurrences = std::max(1, f.number("fld_occurs"));
    field.type = f.letter("fld_type");
    field.type_word = uint16_t(f.number("fld_desc"));
    // The width is worked out from the type word and type letter, so both must be filled in before
    // this line.
    field.display_width = fld_disp_width(field.type_word, field.type, 0);
    if (e.key) {
        // The flag is added to whatever is there and nothing is cleared, so the function expects a
        // fresh record, as reuse_or_append or a new gen_field gives.
        field.flags |= gen_flag::key_field;
        std::copy(std::begin(e.member), std::end(e.member), field.key_member);
    }
}

// A field of the list chosen, or a chosen one deselected: 1 done, 0 not.
int toggle_chosen_field(const std::string& object_name, const field_entry& e)
{
    gen_state& g = gen();
    // In view mode a field can be looked at but the chosen list must not change.
    if (g.view_only)
        return 0;
    const int at = find_chosen_field(e.name, e.index);
    if (at >= 0) {
        // The object's own record is left alone here, even when this was its last chosen field.
        g.fields[size_t(at)].flags |= gen_flag::deselected;
        return 1;
    }
    int display_only = 0;
    if (g.field_dialogs) {
        // The question comes before a slot is taken in g.fields, so cancelling it leaves nothing
        // to undo. The same holds for the dictionary read that follows.
        display_only = ask_popup_yes_no(GEN_DISPLAY_ONLY, 36);
        if (display_only < 0)
            return 0;
    }
    dict_record f(dict_field_table);
    if (!read_field(e.name, f)) {
        show_message_fmt("%s %s", message_text(GEN_CANT_ACCESS_FIELD), e.name.c_str());
        return 0;
    }
    gen_field& field = reuse_or_append(g.fields);
    fill_field(field, e, f);
    if (g.field_dialogs) {
        const int r = display_only == 1 ? edit_field_details_short(field) : edit_field_details(field);
        // The dialogs edit the record in place inside g.fields. When one is not completed, the
        // half-filled record is marked deselected, which hides it from the counts and searches and
        // frees the slot for the next choice.
        if (r != 1) {
            field.flags |= gen_flag::deselected;
            return 0;
        }
    } else {
        set_field_defaults(field);
    }
    // Choosing a field also chooses its object, once, so that g.objects covers the fields picked.
    // If the object cannot be read the field stays chosen and the result is still 1.
    if (find_chosen_object(object_name) < 0) {
        dict_record o(dict_object_table);
        if (read_object(object_name, o))
            reuse_or_append(g.objects) = object_of(o);
    }
    return 1;
}

// The documentation (kind 1 object, 2 field) or validations (3) of an id.
void show_doc_window(int kind, int id, int none_message)
{
    std::vector<std::string> lines;
    // Lines are numbered from 1 and read until the first number that is missing. They are
    // collected first so that an empty text gives a message and no window is opened.
    for (int line = 1;; ++line) {
        dict_record d(dict_doc_table);
        d.set_number("doc_type", kind).set_number("doc_id", id).set_number("doc_line_no", line);
        if (find_dict_doc(-1, d.data(), 1) < 0)
            break;
        lines.push_back(d.text("doc_line"));
    }
    if (lines.empty()) {
        set_message_fmt("%s", message_text(none_message));
        return;
    }
    win_rec* w = gen_popup(10, 14, false);
    if (!w)
        return;
    draw_box(w, 0, 1, 0, 8, 80);
    int row = 2;
    for (const std::string& l : lines) {
        // Rows 2 to 7 hold six lines. Before the seventh the user must confirm, then the inside of
        // the box is cleared and filling starts at row 2 again. A text of 13 lines thus takes
        // three pages.
        if (row > 7) {
            refresh_window(w);
            wait_ok_button(w);
            clear_window_area(w, 2, 1, 6, 78, 0);
            row = 2;
        }
        put_padded_line(w, 0, row++, 2, l.c_str(), 76);
    }
    refresh_window(w);
    wait_ok_button(w);
    free_window(w);
}

// ---- the list loop shared by objects and fields ----------------------------------------------------

void place_cursor(list_screen& s, int index)
{
    paged_list& l = s.list;
    // The integer division rounds down to the start of a page, since first_shown must be a
    // multiple of page_size. Index 40 gives 40 / 26 * 26 = 26 and offset 14, which is the second
    // row of the right column.
    l.first_shown = index / page_size * page_size;
    const int offset = index - l.first_shown;
    l.column = offset >= column_height ? paged_list::right_column : paged_list::left_column;
    l.row = l.first_row + offset % column_height;
}

// Moves for a key: true when it was one.
bool move_for_key(list_screen& s, int code, bool& page_changed)
{
    paged_list& l = s.list;
    // The number of entries in the cursor's own column limits the up and down moves. On a short
    // last page the right column may hold fewer entries than the left, or none.
    const int column_first = l.first_shown + (l.in_right_column() ? column_height : 0);
    const int in_column = column_entries(column_first, l.entry_count, rows);
    const bool first_page = l.first_shown == 0;
    const bool last_page = l.first_shown + page_size >= l.entry_count;
    page_changed = false;
    switch (code) {
    case key::up: l.row = list_cursor_up(l.row, in_column, rows); return true;
    case key::down: l.row = list_cursor_down(l.row, in_column, rows); return true;
    case key::left:
        // Left moves between the columns of a page. From the left column it turns back a page,
        // with the cursor at the top left, unless this is the first page.
        if (l.in_right_column() || first_page) {
            list_move_left(l);
        } else {
            l.first_shown = std::max(0, l.first_shown - page_size);
            l.row = l.first_row;
            l.column = paged_list::left_column;
            page_changed = true;
        }
        return true;
    case key::right:
        // The mirror of the left key: a page is turned only from the right column, and only when
        // another page follows.
        if (!l.in_right_column() || last_page) {
            list_move_right(l);
        } else {
            l.first_shown += page_size;
            l.row = l.first_row;
            l.column = paged_list::left_column;
            page_changed = true;
        }
        return true;
    case key::cell_click:
    case key::text_double_click: {
        // Events carry screen positions, so the window's origin is taken off to get a place inside
        // the window.
        const int row = events().clicked_row - (s.window ? s.window->row : 0);
        const int column = events().clicked_column - (s.window ? s.window->column : 0);
        // Row 0 holds the paging arrows. A click there turns the page under the same conditions as
        // those for drawing the arrow; a click elsewhere is passed to list_pick_at. A double click
        // also returns true, and the callers test for it themselves to go on and choose.
        if (row == 0 && column >= 68 && column <= 72 && !first_page) {
            l.first_shown -= page_size;
            l.row = l.first_row;
            l.column = paged_list::left_column;
            page_changed = true;
        } else if (row == 0 && column >= 75 && column <= 79 && !last_page) {
            l.first_shown += page_size;
            l.row = l.first_row;
            l.column = paged_list::left_column;
            page_changed = true;
        } else {
            list_pick_at(l, row, column);
        }
        return true;
    }
    default: return false;
    }
}

// Declared ahead because choose_from_dictionary calls it, while its body comes in the second
// unnamed namespace further down. Both are the same namespace within one source file.
int object_list_loop(const chooser_position& start);

}  // namespace

// Gives the suffix for a field name: nothing for -1, "[]" for 0 and "[3]" for 3.
std::string index_text(int index)
{
    if (index < 0)
        return "";
    if (index == 0)
        return "[]";
    return "[" + std::to_string(index) + "]";
}

void set_field_defaults(gen_field& field)
{
    field.picture.clear();
    field.default_value.clear();
    field.allowed_values.clear();
    field.lookup_object.clear();
    field.help.clear();
    field.when.clear();
    // Name, description and index must already be set, so this is called after fill_field. Field
    // qty with index 2 gets the prompt "qty[2] :" unless the full description is asked for.
    field.prompt = (gen().use_full_description ? field.description : field.name) + index_text(field.index) + " :";
}

// The size of g.objects is no substitute for this count, because deselected records remain in the
// list.
int chosen_object_count()
{
    return int(std::count_if(gen().objects.begin(), gen().objects.end(),
                             [](const gen_object& o) { return !(o.flags & gen_flag::deselected); }));
}

int chosen_field_count()
{
    return int(std::count_if(gen().fields.begin(), gen().fields.end(),
                             [](const gen_field& f) { return !(f.flags & gen_flag::deselected); }));
}

bool object_in_dictionary(const std::string& object)
{
    dict_record o(dict_object_table);
    return read_object(object, o);
}

int count_object_keys(const std::string& object)
{
    dict_record o(dict_object_table);
    if (!read_object(object, o))
        return 0;
    int n = 0;
    for (int k = 1; k <= gen_max_keys; ++k) {
        dict_record key(dict_key_table);
        key.set_number("obj_id", o.number("obj_id")).set_number("index_no", k);
        if (find_dict_key(-1, key.data(), 1) < 0)
            break;
        // n follows the last key found, and the first missing number ends the search, so the
        // result is the length of the unbroken run from 1. An object that cannot be read gives 0.
        n = k;
    }
    return n;
}

int choose_all_fields(const std::string& object)
{
    gen_state& g = gen();
    dict_record o(dict_object_table);
    if (!read_object(object, o))
        return 0;
    // Both lists are replaced, not added to, so earlier choices are lost. This happens after the
    // object has been read, so a failed read leaves them untouched. No dialog is opened; each
    // field gets its defaults, and each occurrence counts separately in the result.
    g.objects.assign(1, object_of(o));
    g.fields.clear();
    for (const field_entry& e : load_field_list(object)) {
        dict_record f(dict_field_table);
        if (!read_field(e.name, f))
            continue;
        gen_field field;
        fill_field(field, e, f);
        set_field_defaults(field);
        g.fields.push_back(field);
    }
    return int(g.fields.size());
}

void show_keys_window(const std::string& object)
{
    dict_record o(dict_object_table);
    if (!read_object(object, o) || o.letter("obj_type") != 'I') {
        set_message_fmt("%s", message_text(GEN_NO_KEYS));
        return;
    }
    win_rec* w = gen_popup(12, 11, false);
    if (!w)
        return;
    print_at(w, 0x20, 1, 2, message_text(GEN_HEAD_INDEX));
    print_at(w, 0x20, 1, 12, message_text(GEN_HEAD_UNIQUE));
    print_at(w, 0x20, 1, 19, message_text(GEN_HEAD_FIELDS));
    print_at(w, 0x20, 1, 33, message_text(GEN_HEAD_FIELD));
    print_at(w, 0x20, 1, 65, message_text(GEN_HEAD_DESCENDING));
    // One window serves all the keys in turn: each key is drawn over the previous one and waits
    // for the user to confirm. The first missing number ends the loop.
    for (int k = 1; k <= gen_max_keys; ++k) {
        dict_record key(dict_key_table);
        key.set_number("obj_id", o.number("obj_id")).set_number("index_no", k);
        if (find_dict_key(-1, key.data(), 1) < 0)
            break;
        put_value(w, 2, 9, 3, std::to_string(k));
        // The low bit of key_flags means that duplicates are allowed, so a set bit shows N under
        // unique.
        put_value(w, 2, 16, 1, (key.number("key_flags") & 1) ? "N" : "Y");
        const int parts = std::min(8, key.number("num_fields"));
        put_value(w, 2, 29, 3, std::to_string(parts));
        // The previous key may have had more fields than this one, so all eight lines are blanked,
        // including the descending mark at column 69.
        clear_window_area(w, 2, 33, 8, 40, 0);
        const std::string descending = key.text("k_desc_flag");
        for (int p = 0; p < parts; ++p) {
            dict_record f(dict_field_table);
            f.set_number("fld_id", key.number("k_fld_id", p));
            // A field that is not found shows an empty name but keeps its line, so the remaining
            // parts still stand on the row of their position in the key.
            const std::string name = find_dict_field(-1, f.data(), 2) >= 0 ? f.text("fld_name") : "";
            put_value(w, 2 + p, 33, 30, name);
            // The flags are one letter per key part. The string may be shorter than the number of
            // parts, and a part without a letter is shown as ascending.
            if (size_t(p) < descending.size() && descending[size_t(p)] == 'Y')
                put_value(w, 2 + p, 69, 1, "Y");
        }
        refresh_window(w);
        wait_ok_button(w);
    }
    free_window(w);
}

int choose_fields(const std::string& object)
{
    gen_state& g = gen();
    std::vector<field_entry> entries = load_field_list(object);
    list_screen s;
    s.window = std_win();
    s.fields = true;
    s.list.height = column_height;
    s.list.entry_count = int(entries.size());
    bool details = g.detail_pane;
    bool full = true;
    int button = 0;
    // Each pass redraws what has changed, highlights the current entry, waits for one key and acts
    // on it. The loop ends with the key itself as the result: home, page_up, or page_down once a
    // field is chosen.
    while (true) {
        win_rec* w = s.window;
        auto text_of = [&](int i) { return entries[size_t(i)].name + index_text(entries[size_t(i)].index); };
        auto chosen = [&](int i) { return find_chosen_field(entries[size_t(i)].name, entries[size_t(i)].index) >= 0; };
        auto attribute = [&](int i) { return entries[size_t(i)].key ? key_attribute : plain; };
        if (full) {
            clear_window(w);
            print_at(w, 0x20, 0, 1, message_text(GEN_FIELDS_TITLE));
            print_at(w, 0, 0, 18, "-");
            print_at(w, 0, 0, 21, object.c_str());
            for (int i = s.list.first_shown; i < s.list.first_shown + page_size && s.list.holds(i); ++i)
                draw_entry(s, i, text_of(i), chosen(i), attribute(i));
            details ? show_detail_labels(w, true) : show_field_footer(w);
            draw_paging(s);
            s.lit = -1;
            full = false;
        }
        const int current = s.list.index();
        // The entry lit last goes back to its own attribute, so key fields regain their colour.
        // After a full redraw lit is -1 and there is nothing to restore.
        if (s.lit >= 0 && s.lit != current && s.list.holds(s.lit))
            draw_entry(s, s.lit, text_of(s.lit), chosen(s.lit), attribute(s.lit));
        if (s.list.holds(current)) {
            draw_entry(s, current, text_of(current), chosen(current), current_attribute);
            s.lit = current;
            if (details)
                show_field_values(w, entries[size_t(current)].name);
        }
        menu_button buttons[3];
        // labels and ids run in parallel: a result of 0 to 2 is a button's position and picks the
        // action from ids. Button 1, for example, gives 6, the validations.
        const int labels[] = {MSG_SELECT, GEN_VALIDATIONS, GEN_DOC};
        const int ids[] = {7, 6, 4};
        for (int i = 0; i < 3; ++i) {
            buttons[i].label = labels[i];
            buttons[i].row = i == 0 ? 19 : -1;
            buttons[i].column = i == 0 ? 2 : 0;
        }
        const int r = choose_button_key(w, buttons, 3, button, 1, 0);
        bool page_changed = false;
        if (move_for_key(s, r, page_changed)) {
            if (page_changed)
                full = true;
            // A plain move is finished here. A double click has moved the cursor and goes on to
            // the choosing below.
            if (r != key::text_double_click)
                continue;
        }
        // The end key and a double click become 0, which is handled like the select button's 7.
        // Other keys pass through with their own codes.
        int id = r >= 0 && r < 3 ? ids[r] : r == key::end || r == key::text_double_click ? 0 : r;
        if (r >= 0 && r < 3)
            button = r;
        if (r == key::home || r == key::page_up)
            return r;
        if (r == key::page_down) {
            // Going on needs at least one chosen field; otherwise the message appears and the list
            // stays.
            if (chosen_field_count() > 0)
                return r;
            show_message_fmt("%s", message_text(GEN_INVALID_OPTION));
            continue;
        }
        if (r == key::help) {
            // The state is kept in gen() too, so the object list and the next field list open with
            // the same pane. The values themselves are filled in on the next pass of the loop.
            details = !details;
            g.detail_pane = details;
            details ? show_detail_labels(w, true) : show_field_footer(w);
            continue;
        }
        // With an empty list there is no entry under the cursor, and the actions below would index
        // past the end of entries.
        if (!s.list.holds(current))
            continue;
        const field_entry& e = entries[size_t(current)];
        if (id == 0 || id == 7) {
            if (toggle_chosen_field(object, e)) {
                // The star is redrawn for the new state before the cursor steps down, so that
                // repeated selecting works through the column.
                draw_entry(s, current, text_of(current), chosen(current), current_attribute);
                s.list.row = list_cursor_down(
                    s.list.row,
                    column_entries(s.list.first_shown + (s.list.in_right_column() ? column_height : 0),
                                   s.list.entry_count, rows),
                    rows);
            }
            // The page is redrawn even when the dialogs were cancelled.
            if (g.field_dialogs)
                full = true;
        } else if (id == 4 || id == 6) {
            dict_record f(dict_field_table);
            // Documentation is stored as kind 2 and validations as kind 3, both under the same
            // field id.
            if (read_field(e.name, f))
                show_doc_window(id == 4 ? 2 : 3, f.number("fld_id"), id == 4 ? GEN_NO_FIELD_DOC : GEN_NO_VALIDATIONS);
        } else {
            show_message_fmt("%s", message_text(GEN_INVALID_OPTION));
        }
    }
}

int choose_from_dictionary(const chooser_position& start) { return object_list_loop(start); }

int choose_object_and_fields(int row, int column, int entry)
{
    gen_state& g = gen();
    g.objects.clear();
    g.fields.clear();
    g.help_passes = true;
    // The dictionary used last opens again (the global one at first).
    dict_choice().local = dict_choice().local ? 0 : 1;
    // toggle_dictionary switches to the other dictionary, so the flag was turned over just before.
    // A local flag of 1 becomes 0 and the switch brings it back to 1, the dictionary used last.
    toggle_dictionary();
    chooser_position start{row, column, entry};
    int r;
    while (true) {
        g.local_dictionary_in_use = dict_choice().local != 0;
        r = choose_from_dictionary(start);
        // 2 asks for the other dictionary and repeats the loop; any other result is final and goes
        // to the caller.
        if (r != 2)
            break;
        toggle_dictionary();
        // The starting place refers to the list of the dictionary just left, so it is dropped
        // after a switch.
        start = chooser_position{};
    }
    if (!g.keep_dictionaries)
        close_dictionaries();
    g.help_passes = false;
    return r;
}

namespace {

// The search by name: 0 when the name was typed whole (the object is then
// chosen), 1 when the cursor only moved there, -1 when cancelled.
int find_object_by_name(list_screen& s)
{
    gen_state& g = gen();
    win_rec* w = gen_popup(5, 18, true);
    if (!w)
        return -1;
    print_at(w, 0, 2, 2, message_text(GEN_OBJECT));
    const int r = ask_text(w, 2, 11, 0, "");
    free_window(w);
    if (r < 0)
        return -1;
    const std::string wanted = g.input;
    // If no name reaches the typed text, the cursor goes to the last entry. An empty list gives
    // -1, which is caught below.
    int at = int(g.object_list.size()) - 1;
    for (size_t i = 0; i < g.object_list.size(); ++i)
        if (collate_compare(g.object_list[i].c_str(), int(std::min(g.object_list[i].size(), wanted.size())),
                            wanted.c_str(), int(wanted.size())) >= 0) {
            at = int(i);
            break;
        }
    if (at < 0)
        return 1;
    place_cursor(s, at);
    // Only an exact match counts as typed whole, so "cu" moves to customer without choosing it.
    return g.object_list[size_t(at)] == wanted ? 0 : 1;
}

// Results: 2 asks for the other dictionary, 1 goes on with what is chosen, -1 leaves with nothing
// chosen, -2 is page_up, and -3 means the choice completed itself, through all fields of an object
// or the required number of objects.
int object_list_loop(const chooser_position& start)
{
    gen_state& g = gen();
    load_object_list(false);
    list_screen s;
    s.window = std_win();
    s.list.height = column_height;
    s.list.entry_count = int(g.object_list.size());
    // A row of 0 means no earlier place was given, and the list then starts at its defaults.
    if (start.row > 0) {
        s.list.first_shown = start.first_entry;
        s.list.row = start.row;
        s.list.column = start.column;
    }
    bool full = true;
    int shown_page = -1;
    int button = 0;
    while (true) {
        win_rec* w = s.window;
        auto chosen = [&](int i) { return find_chosen_object(g.object_list[size_t(i)]) >= 0; };
        // A page change is noticed by comparing first_shown with the page last drawn. It repaints
        // just the list rows, while full also repaints the title and the lower pane. Setting
        // shown_page to -1 forces the smaller repaint.
        if (full || shown_page != s.list.first_shown) {
            if (full) {
                clear_window(w);
                print_at(w, 0x20, 0, 1, message_text(GEN_OBJECTS_TITLE));
                print_at(w, 0, 0, 23, "-");
                print_at(w, 0, 0, 25, dict_choice().location.c_str());
                g.detail_pane ? show_detail_labels(w, false) : show_list_footer(w);
            } else {
                clear_window_area(w, 2, 0, 13, 80, 0);
            }
            for (int i = s.list.first_shown; i < s.list.first_shown + page_size && s.list.holds(i); ++i)
                draw_entry(s, i, g.object_list[size_t(i)], chosen(i), plain);
            draw_paging(s);
            s.lit = -1;
            full = false;
            shown_page = s.list.first_shown;
        }
        const int current = s.list.index();
        if (s.lit >= 0 && s.lit != current && s.list.holds(s.lit))
            draw_entry(s, s.lit, g.object_list[size_t(s.lit)], chosen(s.lit), plain);
        if (s.list.holds(current)) {
            draw_entry(s, current, g.object_list[size_t(current)], chosen(current), current_attribute);
            s.lit = current;
            if (g.detail_pane)
                show_object_values(w, g.object_list[size_t(current)]);
        }
        // Stored before each wait for a key, in the order row, column, first entry, as the start
        // parameter takes them.
        g.position = {s.list.row, s.list.column, s.list.first_shown};
        menu_button buttons[6];
        const int labels[] = {MSG_SELECT, MSG_FIND, GEN_NEXTDICT, GEN_KEYS, GEN_DOC, GEN_OLD};
        const int ids[] = {6, 1, 2, 3, 4, 5};
        for (int i = 0; i < 6; ++i) {
            buttons[i].label = labels[i];
            buttons[i].row = i == 0 ? 19 : -1;
            buttons[i].column = i == 0 ? 2 : 0;
        }
        buttons[5].accelerator = '~';
        const int r = choose_button_key(w, buttons, 6, button, 1, 0);
        bool page_changed = false;
        if (move_for_key(s, r, page_changed) && r != key::text_double_click)
            continue;
        if (r >= 0 && r < 6)
            button = r;
        const int id = r >= 0 && r < 6 ? ids[r] : r == key::end || r == key::text_double_click ? 0 : r;
        switch (id) {
        // Leaving with something already chosen counts as done.
        case key::home: return chosen_object_count() + chosen_field_count() > 0 ? 1 : -1;
        case key::page_up: return -2;
        case key::page_down: return 1;
        case key::help:
            g.detail_pane = !g.detail_pane;
            g.detail_pane ? show_detail_labels(w, false) : show_list_footer(w);
            continue;
        case 1: {
            const int found = find_object_by_name(s);
            // An exact match falls out of the switch to the choosing below. Otherwise the next
            // pass just shows the cursor at its new place.
            if (found != 0)
                continue;
            break;  // the name typed whole: chosen as by Enter
        }
        case 2: return 2;
        case 3:
            if (s.list.holds(current))
                show_keys_window(g.object_list[size_t(current)]);
            continue;
        case 4:
            if (s.list.holds(current)) {
                dict_record o(dict_object_table);
                if (read_object(g.object_list[size_t(current)], o))
                    show_doc_window(1, o.number("obj_id"), GEN_NO_OBJECT_DOC);
            }
            continue;
        case 5:
            // Hiding the old objects makes the list shorter, so the cursor goes back to the first
            // entry rather than being left past the end.
            if (g.show_old_objects) {
                s.list.first_shown = 0;
                s.list.row = s.list.first_row;
                s.list.column = paged_list::left_column;
            }
            g.show_old_objects = !g.show_old_objects;
            // The reload must be forced, because the location has not changed and the kept list
            // would be used again.
            load_object_list(true);
            s.list.entry_count = int(g.object_list.size());
            shown_page = -1;
            continue;
        case 0:
        case 6: break;
        default: show_message_fmt("%s", message_text(GEN_INVALID_OPTION)); continue;
        }
        // Choosing the object under the cursor.
        const int chosen_at = s.list.index();
        // The index is taken again after the key, since a search or a double click may have moved
        // the cursor since current was set.
        if (!s.list.holds(chosen_at))
            continue;
        const std::string name = g.object_list[size_t(chosen_at)];
        dict_record o(dict_object_table);
        if (!read_object(name, o)) {
            show_message_fmt("%s %s", message_text(GEN_CANT_ACCESS_OBJECT), name.c_str());
            continue;
        }
        if (g.multi_object) {
            toggle_chosen_object(o);
            // As soon as the required number is reached the list closes by itself. With a count of
            // 2, the second object chosen ends it.
            if (g.required_count > 0 && chosen_object_count() == g.required_count)
                return -3;
            draw_entry(s, chosen_at, name, chosen(chosen_at), current_attribute);
            s.list.row = list_cursor_down(
                s.list.row,
                column_entries(s.list.first_shown + (s.list.in_right_column() ? column_height : 0),
                               s.list.entry_count, rows),
                rows);
            continue;
        }
        // The question about all fields is asked only while no field is chosen, because
        // choose_all_fields would throw away earlier choices. A cancelled question returns to the
        // list, and a no goes on to the field list.
        if (chosen_field_count() == 0 && !g.view_only) {
            const int all = ask_popup_yes_no(GEN_SELECT_ALL, 27);
            if (all < 0)
                continue;
            if (all == 1) {
                choose_all_fields(name);
                return -3;
            }
        }
        const paged_list kept = s.list;
        // The key that ended the field list is not looked at. Whichever it was, the object list
        // comes back, with the chosen fields kept in g.fields.
        choose_fields(name);
        s.list = kept;
        s.list.entry_count = int(g.object_list.size());
        // The field list was drawn on the same window, so everything has to be painted again.
        full = true;
    }
}

}  // namespace

}  // namespace quo
