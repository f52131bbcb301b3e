// The dictionary browsers: OBJECTS IN DICTIONARY, where the objects of the
// enquiry are picked, and FIELDS IN OBJECT, where an object's fields are
// selected and unselected (and an insert's targets mapped); their cursor,
// which both share; the alias editor and the shortcut that selects every
// field of an object.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/values/storage.h"
#include "data/dictionary.h"
#include "enquiry/browse.h"
#include "enquiry/dict_rows.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"

namespace quo {

namespace {

// One state serves both browsers: window, position, loaded lists and current object. The field
// browser overwrites the position of the object browser, so choose_object saves it around the
// call.
browse_state the_browser;

// A page is two columns of rows_per_column names, so page_size must stay twice that number; the
// fixed 10 in index_at depends on it too.
constexpr int page_size = 24;
constexpr int rows_per_column = 12;
constexpr int first_row = 2, last_row = 13;
// The cursor columns, at the right end of the names. A name starts 36 columns before its cursor
// column, at 2 or 42, which is where draw_page puts it.
constexpr int left_column = 38, right_column = 78;
constexpr uint32_t highlighted = 0x40040;
constexpr uint32_t key_attribute = 0x40010;
constexpr int browser_lines = 24;
constexpr int button_row = 23;

bool is_select() { return enquiry().statement & stmt_flag::select; }

// Turns a screen place into a list index. The right column goes on 12 entries after the left one:
// with first 24, row 2 gives 24 on the left and 24 + 2 + 10 = 36 on the right.
int index_at(int row, int column, int first)
{
    return column == left_column ? first + row - first_row : first + row + 10;
}

// Tests the upper end only; callers keep the row between first_row and last_row. It is what keeps
// the cursor off the empty places of a short last page.
bool entry_exists(int row, int column, int count) { return index_at(row, column, the_browser.pos.first) < count; }

// The browser's title line and paging buttons.
void draw_title(win_rec* w, int title, const std::string& name, int dash_column, int name_column, int width)
{
    browse_position& p = the_browser.pos;
    clear_window_area(w, 0, 0, 1, screen().screen_columns, 1);
    print_at(w, 0, 0, 1, message_text(title));
    print_at(w, 0, 0, dash_column, "-");
    put_padded_line(w, 0, 0, name_column, name.c_str(), width);
    // Each paging button is shown just when there is a page to go to, so first and pages must be
    // set before the title is drawn. The numbers 100 and 101 are the ones click_entry tests for.
    const int page = p.first / page_size;
    if (page > 0)
        show_screen_obj(new_screen_obj(obj_type::button, w, 100, 0, 1, 5, 0, 69), " <-- ", 0);
    if (page + 1 < p.pages)
        show_screen_obj(new_screen_obj(obj_type::button, w, 101, 0, 1, 5, 0, 75), " --> ", 0);
}

// The names of a page: mark(i) gives the "*" of entry i, attribute(i) its
// plain attribute, text(i) its text.
template <class Mark, class Attribute, class Text>
void draw_page(win_rec* w, int count, Mark mark, Attribute attribute, Text text)
{
    browse_position& p = the_browser.pos;
    // The whole name area is blanked first, because a short last page would otherwise keep names
    // of the page before it.
    clear_window_area(w, first_row, 0, rows_per_column, screen().screen_columns, 1);
    for (int i = 0; i < page_size && p.first + i < count; ++i) {
        const int index = p.first + i;
        // Fills the left column downwards, then the right one: the entry at i = 13 lands on row 2
        // + 13 % 12 = 3 in the right half, with its mark at column 40 and its name at 42.
        const int row = first_row + i % rows_per_column;
        const int column = i < rows_per_column ? 0 : 40;
        put_padded_line(w, 0, row, column, mark(index) ? "*" : " ", 1);
        put_padded_line(w, attribute(index), row, column + 2, text(index).c_str(), 36);
    }
}

// Moves the highlight without redrawing the page. The old entry is put back to its plain attribute
// before the new one is lit, so an unmoved cursor ends up highlighted. The old place is worked out
// with the present first, so callers pass an old row of -1 once the page has been redrawn.
template <class Attribute, class Text>
void light_entry(win_rec* w, int old_row, int old_column, int count, Attribute attribute, Text text)
{
    browse_position& p = the_browser.pos;
    if (old_row >= first_row && entry_exists(old_row, old_column, count)) {
        const int i = index_at(old_row, old_column, p.first);
        put_padded_line(w, attribute(i), old_row, old_column - 36, text(i).c_str(), 36);
    }
    if (count > 0 && entry_exists(p.row, p.column, count)) {
        const int i = index_at(p.row, p.column, p.first);
        put_padded_line(w, highlighted, p.row, p.column - 36, text(i).c_str(), 36);
    }
}

// Goes to the page starting at first, with the cursor on its top left entry. A redraw of 2 asks
// the object browser for the names alone, while 1 also renews its title and footer; the field
// browser redraws everything for either value.
void set_page(int first)
{
    browse_position& p = the_browser.pos;
    p.first = int16_t(std::max(0, first));
    p.row = first_row;
    p.column = left_column;
    p.redraw = 2;
}

// The last occupied row of a column of the page.
int last_row_of(int column, int count)
{
    // Gives first_row even for an empty column, so callers ask only about a column that holds the
    // cursor.
    int row = first_row;
    while (row < last_row && entry_exists(row + 1, column, count))
        ++row;
    return row;
}

// Cursor moves shared by both browsers; true when the page changed.
bool move_cursor(int code, int count)
{
    browse_position& p = the_browser.pos;
    const bool left = p.column == left_column;
    const bool later_page = p.first + page_size < count;
    // With an empty list the cursor stays put, since there is no entry for it to wrap to.
    if (count <= 0)
        return false;
    switch (code) {
    case key::up:
        if (p.row > first_row)
            --p.row;
        else
            p.row = int16_t(last_row_of(p.column, count));
        return false;
    case key::down:
        if (p.row < last_row && entry_exists(p.row + 1, p.column, count))
            ++p.row;
        else
            p.row = first_row;
        return false;
    case key::left:
        // Left turns back a page from any row of the left column and does not wait for the top
        // entry.
        if (left && p.first > 0) {
            set_page(p.first - page_size);
            return true;
        }
        if (!left) {
            p.column = left_column;
        } else if (entry_exists(p.row, right_column, count)) {
            p.column = right_column;
        }
        if (p.row > first_row)
            --p.row;
        return false;
    case key::right:
        if (!left) {
            // Right turns the page from any row of the right column. On the last page it walks on
            // row by row instead: row 5 left, row 5 right, row 6 left. The row below needs no
            // check, because the right column holds entries only when the left one is full.
            if (later_page) {
                set_page(p.first + page_size);
                return true;
            }
            p.column = left_column;
            if (p.row < last_row)
                ++p.row;
            return false;
        }
        if (entry_exists(p.row, right_column, count))
            p.column = right_column;
        else if (p.row < last_row && entry_exists(p.row + 1, p.column, count))
            ++p.row;
        return false;
    default:
        return false;
    }
}

// A click: the entry under it becomes current (true), a paging button
// turns the page, anything else is refused.
int click_entry(int count, bool& paged)
{
    browse_position& p = the_browser.pos;
    paged = false;
    const uint32_t control = events().clicked_control;
    if (control == 100 || control == 101) {
        const int page = p.first / page_size;
        if (control == 100 && page > 0)
            set_page(p.first - page_size);
        else if (control == 101 && page + 1 < p.pages)
            set_page(p.first + page_size);
        paged = true;
        return -1;
    }
    const int row = events().clicked_row;
    const int column = events().clicked_column;
    if (row >= first_row && row <= last_row) {
        // The half of the screen decides the column, so a click on the mark or anywhere along the
        // name's line counts for that entry.
        const int c = column < 40 ? left_column : right_column;
        if (entry_exists(row, c, count)) {
            p.row = int16_t(row);
            p.column = int16_t(c);
            return index_at(row, c, p.first);
        }
    }
    enq_status(message_text(ENQ_INVALID_OPTION));
    return -1;
}

// The keys both browsers take alike: the help key, the cursor keys and the
// clicks. True when the key was taken; else index is the entry meant and
// chosen tells whether Select (or Enter, or a double click) chose it.
bool browse_common_key(int code, int id, int count, int& index, bool& chosen)
{
    browse_position& p = the_browser.pos;
    if (code == key::help) {
        p.details = int16_t(!p.details);
        p.redraw = 1;
        return true;
    }
    if (code == key::up || code == key::down || code == key::left || code == key::right) {
        if (move_cursor(code, count))
            p.redraw = 2;
        return true;
    }
    // Index starts as the cursor's entry, or -1 in an empty list, so that the buttons handled by
    // the callers know which entry they act on.
    index = count > 0 ? current_browse_index() : -1;
    chosen = id == 7 || code == key::end;
    if (code == key::cell_click || code == key::text_double_click) {
        bool paged = false;
        index = click_entry(count, paged);
        if (paged)
            p.redraw = 2;
        chosen = index >= 0 && code == key::text_double_click;
        // A single click ends here, having only moved the cursor. A double click on an entry is
        // passed on as not taken, with index and chosen set, so the caller handles it like Select.
        return !chosen;
    }
    return false;
}

// Compares both names, so an object that is in the enquiry only under an alias still gets its
// mark.
bool from_object_named(const std::string& name)
{
    for (const from_object* f = enquiry().from_list; f; f = f->next)
        if (f->query_name == name || f->object_name == name)
            return true;
    return false;
}

// An open window is kept. The pointer has to be null again after the window is freed, as
// choose_objects does, or the next call would go on with a freed window.
void open_browser_window()
{
    if (!the_browser.window)
        the_browser.window = open_enq_window(browser_lines, screen().screen_columns, 0, 0);
}

// The footer of the browser: the dictionaries, or the current entry's
// details.
void draw_footer(bool field, bool full)
{
    // With details on, each cursor move calls this with full false to renew the values alone; the
    // labels are drawn only on a full redraw. With details off, a call that is not full draws
    // nothing.
    browse_position& p = the_browser.pos;
    win_rec* w = the_browser.window;
    if (p.details) {
        if (full)
            show_detail_labels(field, w);
        show_details(field, w);
    } else if (full) {
        show_dictionary_footer(field, w);
    }
}

// The last number of an entry is the id the browser loops test. Both tables use the same ids for
// the same actions, which lets browse_common_key take 7 as Select for either one.
menu_button object_buttons[] = {
    {button_row, 2, MSG_SELECT, 0, 0, 7},  {-1, 0, MSG_FIND, 0, 0, 1},      {-1, 0, ENQ_CALCULATION, 0, 0, 2},
    {-1, 0, ENQ_NEXTDICT, 0, 0, 3},        {-1, 0, ENQ_KEYS, 0, 0, 4},      {-1, 0, ENQ_DOC, 0, 0, 5},
};
menu_button field_buttons[] = {
    {button_row, 2, MSG_SELECT, 0, 0, 7},
    {-1, 0, ENQ_CALCULATION, 0, 0, 2},
    {-1, 0, ENQ_VALIDATIONS, 0, 0, 6},
    {-1, 0, ENQ_DOC, 0, 0, 5},
};

// ------------------------------------------------------------- fields --

// The select list's node of a field entry (the name and element).
enq_field* node_of(const browse_entry& b)
{
    for (enq_field* f = enquiry().select_list; f; f = f->next)
        if (same_name(f->name, b.name) && f->element == b.element)
            return f;
    return nullptr;
}

bool field_marked(int index)
{
    const browse_entry& b = the_browser.fields[size_t(index)];
    // In a select an array field has one entry that stands for all its elements, so any selected
    // element marks it. In the other statements every element has its own entry and is marked by
    // itself.
    for (const enq_field* f = enquiry().select_list; f; f = f->next) {
        if (!same_name(f->name, b.name) || !(f->flags & sel_flag::selected))
            continue;
        if (is_select() || f->element == b.element)
            return true;
    }
    return false;
}

uint32_t field_attribute(int index)
{
    const browse_entry& b = the_browser.fields[size_t(index)];
    const auto& keys = the_browser.key_fields;
    // Names are compared as cut to enq_name_max; load_key_fields cuts the key names the same way
    // as load_object_fields cuts the entries, and the two must agree or long key fields lose their
    // attribute.
    return std::find(keys.begin(), keys.end(), b.name) != keys.end() ? key_attribute : 0;
}

std::string field_entry_text(int index)
{
    const browse_entry& b = the_browser.fields[size_t(index)];
    std::string text = "  " + b.name;
    // For a field with 3 occurrences, a select shows [3], the number of elements, on its single
    // entry; the other statements show [1], [2] and [3] on three entries.
    if (b.occurs > 1)
        text += "[" + std::to_string(is_select() ? b.occurs : b.element) + "]";
    return text;
}

void load_key_fields(const enq_dict_object& o)
{
    the_browser.key_fields.clear();
    if (o.type != 'I')
        return;
    for (const enq_dict_key& k : read_object_keys(0, o.id))
        for (int id : k.fields) {
            // At most 32 names are kept, and a field that is part of two keys takes two places.
            // The return leaves both loops at once.
            if (the_browser.key_fields.size() >= 32)
                return;
            enq_dict_field f;
            if (find_field_by_id(0, id, f) >= 0)
                the_browser.key_fields.push_back(cut_text(f.name, enq_name_max));
        }
}

bool first_object_required()
{
    // An update or insert is tied to the first object of the from list: fields of another object
    // are refused with a message, while an empty list accepts any object.
    const enquiry_record& e = enquiry();
    if (!e.from_list || e.from_list->query_name == the_browser.current_object)
        return true;
    show_message_fmt("%s '%s'", message_text(ENQ_MUST_SELECT_FROM), e.from_list->query_name.c_str());
    return false;
}

// Select in a select, update or delete statement: true when the enquiry changed.
bool toggle_browse_field(int index)
{
    enquiry_record& e = enquiry();
    const browse_entry& b = the_browser.fields[size_t(index)];
    const bool update = e.statement & stmt_flag::update;
    if (update && e.from_list && !first_object_required())
        return false;
    enq_field* found = node_of(b);
    if (found && is_select()) {
        enq_field* n = found;
        const bool selecting = !(found->flags & sel_flag::selected);
        // Switches all elements of the field together, following the state of the first one. This
        // counts on the elements being neighbours in the select list: with occurs 3, the found
        // node and the next two change.
        for (int i = 0; n && i < found->occurs; ++i, n = n->next) {
            if (selecting) {
                n->flags |= sel_flag::selected;
            } else {
                n->flags &= uint16_t(~sel_flag::selected);
                n->prompt.clear();
                n->expression = nullptr;
            }
        }
        if (selecting)
            add_from_object(the_browser.current_object, nullptr);
        else
            e.statement &= ~stmt_flag::all_fields;
        return true;
    }
    if (found && update && (found->flags & sel_flag::selected)) {
        found->flags &= uint16_t(~sel_flag::selected);
        found->prompt.clear();
        found->expression = nullptr;
        return true;
    }
    if (is_select()) {
        add_select_field(b.name, nullptr, sel_flag::selected, -1);
        add_from_object(the_browser.current_object, nullptr);
        return true;
    }
    if (!found) {
        // The field is not in the list yet, so it is added unselected and the wanted element is
        // reached by walking on from the returned node: element 3 takes two steps. Only that
        // element gets selected below.
        enq_field* first = add_select_field(b.name, nullptr, 0, -1);
        found = first;
        for (int i = 1; found && i < b.element; ++i)
            found = found->next;
    }
    if (!found)
        return false;
    // An updated field needs a value. If none is given the field stays unselected, though its
    // nodes remain in the select list.
    if (update && !calc_or_input_field(found, "", ""))
        return false;
    found->flags |= sel_flag::selected;
    add_from_object(the_browser.current_object, nullptr);
    return true;
}

// Select in an insert: the target becomes the mapping target.
bool toggle_insert_field(int index)
{
    enquiry_record& e = enquiry();
    const browse_entry& b = the_browser.fields[size_t(index)];
    if (e.build_mode == 0 && !first_object_required())
        return false;
    enq_field* found = node_of(b);
    // An insert target must already be in the select list; unlike toggle_browse_field, this adds
    // no nodes.
    if (!found)
        return false;
    if (found->flags & sel_flag::selected) {
        found->flags &= uint16_t(~sel_flag::selected);
        found->prompt.clear();
        found->expression = nullptr;
    } else {
        // A target without an expression is mapped from the field of its own name by default, such
        // as NAME, or NAME[2] for the second element. An expression already there is kept.
        if (!found->expression)
            append_text_line(found->expression, b.name + (b.occurs > 1 ? "[" + std::to_string(b.element) + "]" : ""), 0);
        if (e.build_mode == 1 || e.build_mode == 2)
            add_from_object(the_browser.current_object, nullptr);
        found->flags |= sel_flag::selected;
    }
    e.mapping_target = found;
    return true;
}

}  // namespace

browse_state& browser() { return the_browser; }

// Drops the loaded objects and fields only; the position, the current object and the key fields
// stay as they were.
void reset_browse_lists()
{
    the_browser.objects.clear();
    the_browser.fields.clear();
}

int current_browse_index() { return index_at(the_browser.pos.row, the_browser.pos.column, the_browser.pos.first); }

// Steps down after a choice so that repeated Select runs through a column. It wraps to the top of
// the same column and never changes column or page. It relies on p.count matching the list on the
// screen.
void next_browse_row()
{
    browse_position& p = the_browser.pos;
    const int count = p.count;
    if (p.row < last_row && entry_exists(p.row + 1, p.column, count))
        ++p.row;
    else
        p.row = first_row;
}

void load_object_fields(const std::string& object)
{
    browse_state& b = the_browser;
    b.fields.clear();
    std::vector<enq_dict_field> fields;
    read_visible_fields(object, fields);
    for (const enq_dict_field& f : fields) {
        // A field with 3 occurrences gives one entry in a select but three in an update, insert or
        // delete, numbered 1 to 3. An occurs of 0 counts as 1, so no field is dropped.
        const int copies = is_select() ? 1 : std::max(1, f.occurs);
        for (int i = 1; i <= copies; ++i)
            b.fields.push_back({cut_text(f.name, enq_name_max), int16_t(i), int16_t(std::max(1, f.occurs)), f.type});
    }
}

// Looks only at the fields now loaded, so it answers for the object whose fields were browsed
// last.
bool object_has_selected_field()
{
    for (int i = 0; i < int(the_browser.fields.size()); ++i)
        if (field_marked(i))
            return true;
    return false;
}

// Reads the fields from the dictionary and not from the browser's list, because choose_object
// calls it before that list is loaded for the object.
void select_all_fields()
{
    const std::string& object = the_browser.current_object;
    add_from_object(object, nullptr);
    std::vector<enq_dict_field> fields;
    const int index = read_visible_fields(object, fields);
    for (const enq_dict_field& f : fields)
        add_select_field(cut_text(f.name, enq_name_max), nullptr, sel_flag::selected, index);
}

int browse_object_fields(win_rec* w)
{
    enquiry_record& e = enquiry();
    browse_state& b = the_browser;
    browse_position& p = b.pos;
    enq_dict_object o;
    find_object_row(-1, b.current_object, o);
    load_object_fields(b.current_object);
    load_key_fields(o);
    // The reset comes before count and pages are set, as it would wipe them. It also wipes the
    // object browser's place, which the caller must have saved.
    p = browse_position{};
    p.count = int16_t(b.fields.size());
    p.pages = int16_t((p.count + page_size - 1) / page_size);
    const int count = p.count;
    int old_row = -1, old_column = left_column;
    auto text = [](int i) { return field_entry_text(i); };
    for (;;) {
        // Tested on every turn: in build mode 2 a missing mapping target means nothing is left to
        // map, and the -3 makes choose_object end the object browser as well. An empty select list
        // ends it on the first turn.
        if (e.build_mode == 2 && !e.mapping_target)
            return -3;
        if (p.redraw) {
            clear_window_area(w, button_row, 0, 1, screen().screen_columns, 1);
            draw_title(w, ENQ_FIELDS_IN_OBJECT, b.current_object, 18, 21, 30);
            draw_page(w, count, field_marked, field_attribute, text);
            draw_footer(true, true);
            p.redraw = 0;
            // The page was just drawn with every name plain, so there is no old highlight to take
            // back.
            old_row = -1;
        }
        light_entry(w, old_row, old_column, count, field_attribute, text);
        if (p.details)
            draw_footer(true, false);
        old_row = p.row;
        old_column = p.column;
        const int code = choose_button_key(w, field_buttons, int(std::size(field_buttons)), 0, 1, 0);
        // A code of 0 or more is the place of a button in the table; keys and clicks give id 0,
        // which matches no button.
        const int id = code >= 0 ? field_buttons[code].id : 0;
        if (code == key::home)
            return -1;
        if (code == key::page_up)
            return -2;
        if (code == key::page_down)
            return -4;
        int index = -1;
        bool chosen = false;
        if (browse_common_key(code, id, count, index, chosen))
            continue;
        if (chosen) {
            // Select in an object without visible fields arrives here with index -1 and must not
            // reach the list.
            if (index < 0 || index >= count)
                continue;
            const bool changed = (e.statement & stmt_flag::insert) ? toggle_insert_field(index) : toggle_browse_field(index);
            if (changed) {
                prompts().screen_changed = true;
                e.changed = 1;
                draw_page(w, count, field_marked, field_attribute, text);
                next_browse_row();
                old_row = -1;
            }
        } else if (id == 2) {
            // While an insert is mapped, Calculation works on the current field's node and selects
            // it only if an expression was accepted. In the other statements it is called without
            // a field.
            if (e.build_mode == 2 || (e.statement & stmt_flag::insert)) {
                if (index < 0)
                    continue;
                enq_field* target = node_of(b.fields[size_t(index)]);
                if (!target)
                    continue;
                e.mapping_target = target;
                if (calc_or_input_field(target, "", "")) {
                    target->flags |= sel_flag::selected;
                    prompts().screen_changed = true;
                    draw_page(w, count, field_marked, field_attribute, text);
                    next_browse_row();
                    old_row = -1;
                }
            } else if (calc_or_input_field(nullptr, "", "")) {
                prompts().screen_changed = true;
            }
            p.redraw = 1;
        } else if (id == 6 || id == 5) {
            if (index >= 0)
                show_documentation(id == 5 ? 1 : 0, 0, b.fields[size_t(index)].name);
            p.redraw = 1;
        } else {
            enq_status(message_text(ENQ_INVALID_OPTION));
        }
    }
}

namespace {

void load_dict_objects()
{
    browse_state& b = the_browser;
    b.objects.clear();
    // Objects share the entry type of the fields; element, occurs and type are only fillers here,
    // and the browser reads just the name.
    for (const std::string& name : read_object_names(0))
        b.objects.push_back({cut_text(name, enq_name_max), 1, 1, ' '});
}

std::string object_text(int index) { return the_browser.objects[size_t(index)].name; }

// The object at index is made current: its page, column and row.
void show_object_at(int index)
{
    browse_position& p = the_browser.pos;
    // Index 40 gives page start 24 and place 16 on the page, so the right column and row 16 % 12 +
    // 2 = 6. Names are redrawn only when the page differs.
    const int page_first = index / page_size * page_size;
    if (page_first != p.first)
        p.redraw = 2;
    p.first = int16_t(page_first);
    const int on_page = index % page_size;
    p.column = int16_t(on_page < rows_per_column ? left_column : right_column);
    p.row = int16_t(on_page % rows_per_column + first_row);
}

// The Find pop-up: the index chosen at once (an exact name), else -1.
int find_object_dialog()
{
    browse_state& b = the_browser;
    win_rec* w = open_enq_window(5, screen().screen_columns, 18, 0);
    if (!w)
        return -1;
    draw_box(w, 0, 0, 0, 5, screen().screen_columns);
    print_at(w, 0, 2, 2, message_text(ENQ_OBJECT_LABEL));
    prompts().fast_forward = false;
    const int n = prompt_text(w, 2, 11, 30, "");
    free_window(w);
    if (n <= 0 || b.objects.empty())
        return -1;
    const std::string typed = prompts().scratch;
    // Starts from the last object, which is the answer when every name sorts before the typed
    // text.
    int found = int(b.objects.size()) - 1;
    // Finds the first name whose beginning is not below the typed text, which needs the list in
    // collating order. With ADDRESS, CUSTOMER and ORDER, typing CU moves the cursor to CUSTOMER
    // but returns -1; typing CUSTOMER in full returns 1, and the object is chosen at once.
    for (size_t i = 0; i < b.objects.size(); ++i)
        if (collate_compare(b.objects[i].name.c_str(), int(std::min(typed.size(), b.objects[i].name.size())),
                            typed.c_str(), int(typed.size())) >= 0) {
            found = int(i);
            break;
        }
    show_object_at(found);
    return b.objects[size_t(found)].name == typed ? found : -1;
}

// The object chosen: -3 when the browser ends, 0 when it goes on.
int choose_object(int index, int alias_mode)
{
    enquiry_record& e = enquiry();
    browse_state& b = the_browser;
    const std::string name = b.objects[size_t(index)].name;
    enq_dict_object o;
    if (find_object_row(0, name, o) < 0) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_OBJECT), name.c_str());
        return 0;
    }
    // Set only after the object was found, and before anything below, since select_all_fields and
    // the field toggles take the object from here.
    b.current_object = name;
    if (alias_mode)
        edit_aliases(name);
    if (e.statement & stmt_flag::remove) {
        // A delete takes one whole object: earlier selections are cleared before all its fields
        // are selected, and the browser ends without showing the fields.
        for (enq_field* f = e.select_list; f; f = f->next)
            f->flags &= uint16_t(~sel_flag::selected);
        select_all_fields();
        prompts().screen_changed = true;
        return -3;
    }
    bool all = false;
    if (e.build_mode != 0 && (e.statement & stmt_flag::select)) {
        // A negative answer goes back to the object list with nothing selected, 1 takes all
        // fields, and any other answer opens the field browser.
        const int answer = confirm_box(message_text(ENQ_SELECT_ALL_FIELDS), 1);
        if (answer < 0)
            return 0;
        all = answer == 1;
    } else if (e.build_mode == 1 && (e.statement & stmt_flag::insert)) {
        all = true;
    }
    if (all) {
        select_all_fields();
        prompts().screen_changed = true;
        if (e.statement & stmt_flag::select)
            return -3;
        // An insert: every field becomes a target, mapped one by one.
        for (enq_field* f = e.select_list; f; f = f->next) {
            // From here on the selected flag of a target means that it has been mapped, so the
            // flag set by select_all_fields is cleared again. Mapping starts at the first node.
            f->flags |= sel_flag::insert_target;
            f->flags &= uint16_t(~sel_flag::selected);
        }
        e.mapping_target = e.select_list;
        e.build_mode = 2;
    }
    const browse_position saved = b.pos;
    const int result = browse_object_fields(b.window);
    b.pos = saved;
    // The field browser drew in the same window, so title, names and footer all have to be drawn
    // again.
    b.pos.redraw = 1;
    if (!object_has_selected_field()) {
        for (from_object* f = e.from_list; f; f = f->next) {
            if (f->query_name != name && f->object_name != name)
                continue;
            // An object left without selected fields should not stay in the enquiry. An entry with
            // no object_name is removed, and the loop stops there because it cannot go on from an
            // entry that has left the list. An entry with an object_name stays and only loses its
            // added flag.
            if (f->object_name.empty()) {
                remove_from_object(name, nullptr);
                prompts().screen_changed = true;
                if (e.statement & stmt_flag::insert)
                    e.build_mode = 1;
                break;
            }
            f->flags &= uint8_t(~from_flag::added);
        }
    }
    // Leaving the field browser by a key (-1, -2 or -4) only returns to the object list; -3 alone
    // ends both browsers.
    return result == -3 ? -3 : 0;
}

}  // namespace

// Returns -1 for home, -2 for page up, 1 for page down, 2 for the next dictionary and -3 when a
// choice finished the work. A row of 0 means no saved place: column and first are then ignored and
// the list starts at the top.
int browse_dict_objects(int row, int column, int first, int alias_mode)
{
    enquiry_record& e = enquiry();
    browse_state& b = the_browser;
    browse_position& p = b.pos;
    load_dict_objects();
    p.count = int16_t(b.objects.size());
    p.pages = int16_t((p.count + page_size - 1) / page_size);
    if (row != 0) {
        p.row = int16_t(row);
        p.column = int16_t(column);
        p.first = int16_t(first);
    } else {
        p.row = first_row;
        p.column = left_column;
        p.first = 0;
    }
    p.redraw = 1;
    const int count = p.count;
    int old_row = -1, old_column = left_column;
    // The marks are worked out from the from list at each drawing, so an object added or removed
    // by the field browser shows correctly on return.
    auto mark = [](int i) { return from_object_named(the_browser.objects[size_t(i)].name); };
    auto plain = [](int) { return 0u; };
    for (;;) {
        if (p.redraw) {
            if (p.redraw == 1) {
                clear_window(b.window);
                draw_title(b.window, ENQ_OBJECTS_IN_DICTIONARY, enq_dictionaries().in_use, 23, 25, 44);
            }
            draw_page(b.window, count, mark, plain, object_text);
            if (p.redraw == 1)
                draw_footer(false, true);
            p.redraw = 0;
            old_row = -1;
        }
        // Put up again on every turn, since other messages may have taken the status line.
        if (alias_mode)
            enq_status(message_text(ENQ_ALIAS_MODE_HINT));
        light_entry(b.window, old_row, old_column, count, plain, object_text);
        if (p.details && count > 0)
            draw_footer(false, false);
        old_row = p.row;
        old_column = p.column;
        const int code = choose_button_key(b.window, object_buttons, int(std::size(object_buttons)), 0, 1, 0);
        const int id = code >= 0 ? object_buttons[code].id : 0;
        if (code == key::home || code == key::page_up)
            return code == key::home ? -1 : -2;
        if (code == key::page_down)
            return 1;
        int index = -1;
        bool chosen = false;
        if (browse_common_key(code, id, count, index, chosen))
            continue;
        if (id == 1) {
            index = find_object_dialog();
            chosen = index >= 0;
            // Without an exact name Find has only moved the cursor, and the user still has to
            // press Select.
            if (!chosen)
                continue;
        }
        if (chosen) {
            if (index < 0 || index >= count)
                continue;
            if (choose_object(index, alias_mode) == -3)
                return -3;
            continue;
        }
        if (id == 2) {
            // Build mode 2 is busy mapping insert targets, so a calculation without a field is not
            // offered then.
            if (e.build_mode != 2 && calc_or_input_field(nullptr, "", ""))
                prompts().screen_changed = true;
            p.redraw = 1;
        } else if (id == 3) {
            return 2;
        } else if (id == 4) {
            show_keys();
            p.redraw = 1;
        } else if (id == 5) {
            if (index >= 0)
                show_documentation(1, 1, b.objects[size_t(index)].name);
            p.redraw = 1;
        }
    }
}

int choose_objects(int row, int column, int first, int alias_mode)
{
    generator_state& g = generator();
    browse_state& b = the_browser;
    enq_status(message_text(ENQ_LOADING));
    g.browser_active = true;
    prompts().screen_changed = false;
    open_dictionary_in_use();
    open_browser_window();
    int result = 0;
    if (b.window) {
        for (;;) {
            result = browse_dict_objects(row, column, first, alias_mode);
            // Only 2, the next dictionary, goes round again, in the same window. Row is set to 0
            // because a place in the old dictionary means nothing in the new one.
            if (result != 2)
                break;
            enq_status(message_text(ENQ_LOADING));
            reopen_dictionary();
            row = 0;
        }
        free_window(b.window);
        b.window = nullptr;
    }
    // Reached also when no window could be opened, so the dictionary opened above is closed on
    // every path.
    close_dictionaries();
    g.browser_active = false;
    clear_message_line();
    // The result does not depend on how the browser was left: 1 when the select list holds a
    // selected field, else 0.
    for (const enq_field* f = enquiry().select_list; f; f = f->next)
        if (f->flags & sel_flag::selected)
            return 1;
    return 0;
}

void edit_aliases(const std::string& object)
{
    enquiry_record& e = enquiry();
    const int columns = screen().screen_columns;
    win_rec* w = open_enq_window(22, 44, 1, std::max(0, (columns - 44) / 2));
    if (!w)
        return;
    const std::string title = "Alias for " + object;
    print_at(w, 0, 1, std::max(0, (44 - int(title.size())) / 2), title.c_str());
    print_at(w, 0, 3, 2, "alias:");
    text_line* lines = nullptr;
    for (const from_object* f = e.from_list; f; f = f->next)
        if (f->object_name == object)
            append_text_line(lines, f->query_name, 0);
    // The editor starts with the object's present aliases and returns the edited list, which may
    // be empty; in that case the loop below removes every alias of the object.
    lines = edit_text_lines(w, lines, 3, 19, 9, 39, true, 0);
    // Aliases no longer among the lines go; each line is an alias.
    for (bool removed = true; removed;) {
        removed = false;
        for (const from_object* f = e.from_list; f && !removed; f = f->next) {
            if (f->object_name != object)
                continue;
            bool kept = false;
            for (const text_line* l = lines; l; l = l->next)
                kept = kept || l->text == f->query_name;
            if (!kept) {
                // The alias is copied first, as the entry that holds the text is the one about to
                // be removed.
                const std::string alias = f->query_name;
                remove_from_object(object, alias.c_str());
                removed = true;
            }
        }
    }
    for (const text_line* l = lines; l; l = l->next)
        if (!l->text.empty())
            add_from_object(object, l->text.c_str());
    prompts().screen_changed = true;
    free_window(w);
}

}  // namespace quo
