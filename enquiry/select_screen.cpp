// The object and display tables, the main screen's object columns, and the
// select screen where fields of the enquiry's objects are selected and
// unselected.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "enquiry/browse.h"
#include "enquiry/dict_rows.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/tables.h"

namespace quo {

namespace {

// The one instance behind tables(). build_display_table copies the shown fields out of objects, so
// a flag changed there reaches display at the next build_display_table.
enq_tables the_tables;

constexpr uint32_t highlighted = 0x40040;
constexpr uint8_t selected_flag = 0x10;

bool is_select() { return enquiry().statement & stmt_flag::select; }
bool is_update() { return enquiry().statement & stmt_flag::update; }

// The line routines' entry (the list routines pass only an index).
const enq_object* drawn_entry = nullptr;

// A name made of digits stands for an expression column: "12" shows as "<expr 12>". A field
// "phone" with occurs 5 and element 2 shows as "phone[2]" in an update statement and as "phone[5]"
// in the others.
std::string field_text(const enq_object_field& f)
{
    if (all_digits(f.name))
        return "<expr " + f.name + ">";
    if (f.occurs > 1)
        return f.name + "[" + std::to_string(is_update() ? f.element : f.occurs) + "]";
    return f.name;
}

// Line routine that draw_object_column hands to draw_list_view. It gets an index but no entry, so
// it reads drawn_entry; an index outside the entry's fields gives a blank line, which empties the
// rows below a short list.
void draw_column_field(win_rec* w, int row, int column, int item, int current, int width)
{
    if (item < 0 || !drawn_entry || item >= int(drawn_entry->fields.size())) {
        put_padded_line(w, 0, row, column, "", width);
        return;
    }
    const bool lit = item == current && drawn_entry == &the_tables.display[size_t(the_tables.current)];
    put_padded_line(w, lit ? highlighted : 0, row, column, field_text(drawn_entry->fields[size_t(item)]).c_str(), width);
}

// Whether a selected field of the record answers to an entry's field.
bool record_selects(const std::string& query_name, const enq_object_field& f)
{
    for (const enq_field* s = enquiry().select_list; s; s = s->next) {
        if (!(s->flags & sel_flag::selected) || is_computed_field(*s) || !same_name(s->name, f.name))
            continue;
        // In a select statement one selected element is enough to mark the field; in other
        // statements the element numbers have to agree as well.
        if (!is_select() && s->element != f.element)
            continue;
        // An unqualified field answers for each object that holds the name, a qualified one for
        // its alias: "name" is marked under both "c" and "d", "c.name" under "c" alone.
        if (s->alias_qualifier.empty() || s->alias_qualifier == query_name)
            return true;
    }
    return false;
}

}  // namespace

enq_tables& tables() { return the_tables; }

std::string column_field_text(const enq_object_field& f) { return field_text(f); }

void free_object_tables()
{
    the_tables.objects.clear();
    the_tables.display.clear();
    the_tables.first_visible = the_tables.current = the_tables.visible = 0;
}

// Builds the object table anew from the record and the dictionary. The old entries are destroyed,
// so references and indexes into objects taken before the call no longer hold; rebuild_tables
// finds its place again by name.
void build_object_table()
{
    enquiry_record& e = enquiry();
    enq_tables& t = the_tables;
    t.objects.clear();
    bool any_selected = false;
    for (const enq_field* f = e.select_list; f; f = f->next)
        any_selected = any_selected || (f->flags & sel_flag::selected);
    if (!e.from_list && !any_selected)
        return;
    enq_dictionary_state& d = enq_dictionaries();
    // local_in_use is 0 during the lookups and gets its old value back after the dictionaries are
    // closed. A return added in between would lose the caller's setting.
    const int16_t local_was = d.local_in_use;
    d.local_in_use = 0;
    reopen_dictionary();
    for (const from_object* o = e.from_list; o; o = o->next) {
        const std::string name = o->object_name.empty() ? o->query_name : o->object_name;
        enq_dict_object row;
        // A row that is not found, or that the operator may not see, is looked up once more after
        // the dictionary is reopened. If that fails too, a message names the object and the loop
        // goes on without it.
        if (find_object_row(-1, name, row) < 0 || !operator_may_see(row.sec)) {
            reopen_dictionary();
            if (find_object_row(-1, name, row) < 0 || !operator_may_see(row.sec)) {
                show_message_fmt("%s '%s'", message_text(ENQ_CANT_ACCESS_OBJECT), name.c_str());
                continue;
            }
        }
        // The fields come back through the shared browser() state and are copied from there before
        // the next object is loaded. An object without fields gets no entry.
        load_object_fields(name);
        if (browser().fields.empty())
            continue;
        enq_object entry;
        entry.query_name = o->query_name;
        entry.object_name = o->object_name;
        for (const browse_entry& b : browser().fields) {
            enq_object_field f;
            f.name = b.name;
            f.element = b.element;
            f.occurs = b.occurs;
            f.type = b.type;
            if (record_selects(entry.query_name, f))
                f.flags = selected_flag;
            entry.fields.push_back(f);
        }
        t.objects.push_back(std::move(entry));
    }
    close_dictionaries();
    d.local_in_use = local_was;
    // The calculation and INPUT fields, last.
    enq_object calc;
    calc.query_name = calculation_entry;
    // Eleven is the length of "calculation", the heading of this column, so the width cannot fall
    // below it.
    size_t longest = 11;
    for (const enq_field* f = e.select_list; f; f = f->next) {
        // An array is represented by its first element, so a computed field with occurs 3 gives
        // one line, not three.
        if (!is_computed_field(*f) || f->element != 1)
            continue;
        enq_object_field c;
        c.name = f->name;
        c.element = f->element;
        c.occurs = f->occurs;
        c.flags = selected_flag;
        c.type = f->type_letter;
        longest = std::max(longest, field_text(c).size());
        calc.fields.push_back(c);
    }
    // Added after the real objects, and only when it has a field, so an enquiry without computed
    // fields shows no "calculation" heading.
    if (!calc.fields.empty()) {
        calc.width = int32_t(longest);
        t.objects.push_back(std::move(calc));
    }
}

// Derives the main screen's columns from objects, which must be built first. Unselected fields are
// left out and entries with nothing to show are dropped, so an index into objects is not an index
// into display.
void build_display_table()
{
    enq_tables& t = the_tables;
    t.display.clear();
    for (const enq_object& o : t.objects) {
        enq_object shown;
        shown.query_name = o.query_name;
        shown.object_name = o.object_name;
        for (const enq_object_field& f : o.fields)
            if (is_calculation_entry(o) || (f.flags & selected_flag))
                shown.fields.push_back(f);
        if (shown.fields.empty())
            continue;
        // Two more for the brackets around the object name. With query name "c", object name
        // "customer" and a longest field text of 7, the width is 8 + 2 = 10.
        size_t width = std::max(o.query_name.size(), o.object_name.empty() ? 0 : o.object_name.size() + 2);
        for (const enq_object_field& f : shown.fields)
            width = std::max(width, field_text(f).size());
        shown.width = int32_t(width);
        t.display.push_back(std::move(shown));
    }
    // One alias in the table is enough to give each heading box a second line, so that the lists
    // of all columns start on the same row.
    const bool any_real = std::any_of(t.display.begin(), t.display.end(),
                                      [](const enq_object& o) { return !o.object_name.empty(); });
    for (enq_object& o : t.display) {
        o.list = enq_list{};
        o.list.row = any_real ? 7 : 6;
        o.list.height = any_real ? 14 : 15;
        if (is_calculation_entry(o))
            --o.list.height;
    }
    t.first_visible = 0;
    t.current = 0;
    t.on_heading = false;
}

// Draws the column at t.current, and nothing when that column has no place on the screen. Without
// full, the frame and heading stay as they are and just the list is passed to draw_list_view.
void draw_object_column(win_rec* w, bool full)
{
    enq_tables& t = the_tables;
    if (t.current < 0 || t.current >= int(t.display.size()))
        return;
    enq_object& o = t.display[size_t(t.current)];
    if (o.x <= 0)
        return;
    const int width = o.width;
    if (full) {
        clear_window_area(w, 3, o.x - 1, 19, width + 2, 1);
        draw_box(w, 0, 3, o.x - 1, o.list.row - 3, width + 2);
        draw_box(w, 0, o.list.row - 1, o.x - 1, 23 - o.list.row, width + 2);
        put_padded_line(w, 0, 4, o.x, o.query_name.c_str(), width);
        if (!o.object_name.empty())
            put_padded_line(w, 0, 5, o.x, ("(" + o.object_name + ")").c_str(), width);
    }
    o.list.column = o.x;
    // draw_column_field reads this pointer during the call. It is cleared afterwards because
    // rebuilding display would leave it pointing at a destroyed entry.
    drawn_entry = &o;
    draw_list_view(w, o.list, int(o.fields.size()), full, draw_column_field, width);
    drawn_entry = nullptr;
}

// Places columns from first_visible to the right until one does not fit, drawing each as it is
// placed. It borrows t.current for that, because draw_object_column draws the current entry, and
// sets the cursor again at the end.
void draw_field_columns(win_rec* w)
{
    enq_tables& t = the_tables;
    clear_window_area(w, 2, 0, 20, screen().screen_columns, 1);
    const int saved = t.current;
    int x = 1;
    t.visible = 0;
    // Columns that get no place keep x at 0, which draw_object_column takes as not shown.
    for (enq_object& o : t.display)
        o.x = 0;
    for (int i = t.first_visible; i < int(t.display.size()); ++i) {
        enq_object& o = t.display[size_t(i)];
        // A column takes its width plus 3. On 80 columns with widths 20, 30 and 25, x goes from 1
        // to 24 to 57; 23 columns are then left where 28 are needed, so two columns are visible.
        if (screen().screen_columns - x < o.width + 3)
            break;
        o.x = int16_t(x + 2);
        o.list.drawn_top = -1;
        t.current = i;
        draw_object_column(w, true);
        x += o.width + 3;
        ++t.visible;
    }
    // A cursor outside the drawn range moves to the nearer end: with first_visible 2 and 3
    // visible, 6 becomes 4. The inner max keeps the upper bound from falling below the lower one
    // when no column fits, as std::clamp requires.
    t.current = std::clamp(saved, t.first_visible, std::max(t.first_visible, t.first_visible + t.visible - 1));
    if (t.current != saved && !t.display.empty()) {
        // The current column stays lit after the others were drawn.
        draw_object_column(w, false);
    } else if (!t.display.empty()) {
        draw_object_column(w, false);
    }
    t.hidden_left = t.first_visible > 0;
    t.hidden_right = t.first_visible + t.visible < int(t.display.size());
    if (t.hidden_left)
        show_screen_obj(new_screen_obj(obj_type::button, w, 101, 0, 1, 5, 2, 69), " <-- ", 0);
    if (t.hidden_right)
        show_screen_obj(new_screen_obj(obj_type::button, w, 102, 0, 1, 5, 2, 75), " --> ", 0);
}

// ----------------------------------------------------------------- select --

namespace {

// State of one visit to the select screen, reset by select_fields_screen on entry. The fields list
// indexes the fields of the object at objects.current, so a move in objects also has to reset
// fields.
struct select_screen_state {
    win_rec* window = nullptr;
    int pane = 0;  // 0 objects, 1 fields
    enq_list objects, fields;
    // 0 until something changes. rebuild_tables raises it to at least 1, and toggling a field of
    // an object sets 2; select_fields_screen returns it to its caller.
    int result = 0;
};
select_screen_state sel;

screen_obj* region(int id) { return find_screen_obj(sel.window, obj_type::scroll_region, uint32_t(id), -1, -1); }

void draw_object_entry(win_rec* w, int row, int column, int item, int current, int width)
{
    const auto& objects = the_tables.objects;
    if (item < 0 || item >= int(objects.size())) {
        put_padded_line(w, 0, row, column, "", width);
        return;
    }
    const enq_object& o = objects[size_t(item)];
    const std::string text = o.object_name.empty() ? o.query_name : o.query_name + " (" + o.object_name + ")";
    put_padded_line(w, item == current && sel.pane == 0 ? highlighted : 0, row, column, text.c_str(), width);
}

// The star takes the first column and the name starts one to the right, so an empty line is
// blanked over width + 1. On the cursor's line the highlight replaces the flag for chosen fields,
// and the star still tells them apart.
void draw_field_entry(win_rec* w, int row, int column, int item, int current, int width)
{
    const auto& objects = the_tables.objects;
    if (objects.empty() || item < 0 || sel.objects.current >= int(objects.size()) ||
        item >= int(objects[size_t(sel.objects.current)].fields.size())) {
        put_padded_line(w, 0, row, column, "", width + 1);
        return;
    }
    const enq_object_field& f = objects[size_t(sel.objects.current)].fields[size_t(item)];
    const bool chosen = f.flags & selected_flag;
    uint32_t flags = item == current && sel.pane == 1 ? highlighted : chosen ? 0x80u : 0u;
    put_padded_line(w, 0, row, column, chosen ? "*" : " ", 1);
    put_padded_line(w, flags, row, column + 1, field_text(f).c_str(), width);
}

int field_count()
{
    const auto& objects = the_tables.objects;
    if (sel.objects.current < 0 || sel.objects.current >= int(objects.size()))
        return 0;
    return int(objects[size_t(sel.objects.current)].fields.size());
}

void draw_titles()
{
    put_padded_line(sel.window, sel.pane == 0 ? highlighted : 0x20, 2, 1, message_text(ENQ_OBJECTS_TITLE), 7);
    put_padded_line(sel.window, sel.pane == 1 ? highlighted : 0x20, 2, 37, message_text(ENQ_FIELDS_TITLE), 6);
}

void draw_lists(bool force)
{
    draw_titles();
    draw_list_view(sel.window, sel.objects, int(the_tables.objects.size()), force, draw_object_entry, 32);
    draw_list_view(sel.window, sel.fields, field_count(), force, draw_field_entry, 31);
    enq_list& active = sel.pane == 0 ? sel.objects : sel.fields;
    const int count = sel.pane == 0 ? int(the_tables.objects.size()) : field_count();
    if (screen_obj* r = region(sel.pane + 1)) {
        // The position is a percentage of at least 1: item 4 of 10 gives 5 * 100 / 10 = 50, while
        // item 0 of 200 comes to 0 and is raised to 1.
        set_region_scroll_pos(sel.window, r, count ? std::max(1, (active.current + 1) * 100 / count) : 1);
        set_current_row(sel.window, r, count ? active.row + active.current - active.top : -1);
    }
}

// Sets or clears the selected flag of the first field of that name in
// every entry of the object.
void mark_field_selected(const std::string& object, const std::string& field, uint8_t flag)
{
    // The name is compared with both the alias and the real object name, so all aliases of one
    // object are reached.
    for (enq_object& o : the_tables.objects) {
        if (is_calculation_entry(o) || (o.query_name != object && o.object_name != object))
            continue;
        for (enq_object_field& f : o.fields)
            if (same_name(f.name, field)) {
                f.flags = uint8_t((f.flags & ~selected_flag) | flag);
                break;
            }
    }
}

// The field flagged in this entry and the others (not "calculation") that
// hold a field of that name.
void flag_everywhere(const std::string& field, uint8_t flag, bool all_entries, size_t here)
{
    for (size_t i = 0; i < the_tables.objects.size(); ++i) {
        enq_object& o = the_tables.objects[i];
        if (is_calculation_entry(o) || (!all_entries && i != here))
            continue;
        for (enq_object_field& f : o.fields)
            if (same_name(f.name, field)) {
                f.flags = uint8_t((f.flags & ~selected_flag) | flag);
                break;
            }
    }
}

// Rebuilds the object table after the record has changed and puts the cursor back on its object.
// Positions can shift, so the object is remembered by query name; if it is gone, the last entry
// becomes current.
void rebuild_tables()
{
    enq_status(message_text(ENQ_LOADING));
    const std::string current =
        sel.objects.current < int(the_tables.objects.size()) ? the_tables.objects[size_t(sel.objects.current)].query_name : "";
    build_object_table();
    sel.result = std::max(sel.result, 1);
    int found = int(the_tables.objects.size()) - 1;
    for (size_t i = 0; i < the_tables.objects.size(); ++i)
        if (the_tables.objects[i].query_name == current)
            found = int(i);
    sel.objects.current = std::max(0, found);
    sel.objects.top = std::max(0, sel.objects.current - sel.objects.height / 2);
    // The fresh enq_list also loses its place on the screen, so row, column and height have to be
    // set again to match the region made by select_fields_screen.
    sel.fields = enq_list{};
    sel.fields.row = 3;
    sel.fields.column = 37;
    sel.fields.height = 15;
    clear_message_line();
}

// Enter or a double click on a field: selects or unselects it.
void toggle_screen_field()
{
    enquiry_record& e = enquiry();
    auto& objects = the_tables.objects;
    if (objects.empty() || sel.fields.current >= field_count())
        return;
    // Both refer into objects, which rebuild_tables refills and the erase calls shift. The paths
    // below read nothing through them once they are out of date.
    enq_object& o = objects[size_t(sel.objects.current)];
    enq_object_field& f = o.fields[size_t(sel.fields.current)];
    const bool calc = is_calculation_entry(o);
    if ((e.statement & stmt_flag::remove) || (!is_select() && !calc))
        return;
    if (calc) {
        if (!e.select_list)
            return;
        const int answer = remove_modify_cancel(message_text(ENQ_REMOVE_MODIFY_CANCEL), 0);
        // 21 is Modify and 22 Remove, the button ids of remove_modify_cancel; its third answer, 3,
        // leaves everything as it was.
        if (answer == 21) {
            if (calc_or_input_field(nullptr, f.name, "")) {
                e.changed = 1;
                rebuild_tables();
            }
        } else if (answer == 22) {
            flag_everywhere(f.name, 0, true, 0);
            for (enq_field** link = &e.select_list; *link; link = &(*link)->next) {
                enq_field* s = *link;
                const std::string written = s->alias_qualifier.empty() ? s->name : s->alias_qualifier + "." + s->name;
                if (cut_text(written, enq_name_max) == cut_text(f.name, enq_name_max) && s->object_qualifier.empty()) {
                    *link = s->next;
                    break;
                }
            }
            o.fields.erase(o.fields.begin() + sel.fields.current);
            e.changed = 1;
            prompts().screen_changed = true;
            sel.result = 2;
            // When the last computed field goes, its entry goes too, and the object index is
            // pulled back into range before field_count uses it again.
            if (o.fields.empty()) {
                objects.erase(objects.begin() + sel.objects.current);
                sel.objects.current = std::max(0, std::min(sel.objects.current, int(objects.size()) - 1));
                sel.result = 1;
            }
            sel.fields.current = std::max(0, std::min(sel.fields.current, field_count() - 1));
            sel.fields.top = std::min(sel.fields.top, sel.fields.current);
        }
        return;
    }
    const size_t here = size_t(sel.objects.current);
    if (!(f.flags & selected_flag)) {
        open_enquiry_dictionaries();
        int answer = 3;
        // Without an alias the field is stored unqualified. record_selects accepts such a field
        // for each entry that holds the name, so the flags are set everywhere, as a rebuild would
        // set them.
        if (o.object_name.empty()) {
            add_select_field(f.name, nullptr, sel_flag::selected, -1);
            flag_everywhere(f.name, selected_flag, true, here);
        } else {
            answer = ask_for_calculation(f.name, o.query_name);
            // 1 added a calculation, which needs a rebuild to appear; 2 added the field with its
            // alias, flagged in this entry; 3 added it without, flagged under the object's other
            // aliases too; 0 means abandoned. The dictionaries are closed around the rebuild
            // because build_object_table reopens and closes them itself.
            if (answer == 1) {
                close_dictionaries();
                rebuild_tables();
                open_enquiry_dictionaries();
            } else if (answer == 2) {
                flag_everywhere(f.name, selected_flag, false, here);
            } else if (answer == 3) {
                flag_everywhere(f.name, selected_flag, false, here);
                mark_field_selected(o.object_name, f.name, selected_flag);
            }
        }
        close_dictionaries();
        if (answer != 0) {
            e.changed = 1;
            sel.result = 2;
        }
        return;
    }
    e.statement &= ~stmt_flag::all_fields;
    flag_everywhere(f.name, 0, true, here);
    for (enq_field* s = e.select_list; s; s = s->next) {
        if (!same_name(s->name, f.name) || is_computed_field(*s))
            continue;
        if (s->alias_qualifier.empty() && !o.object_name.empty())
            mark_field_selected(o.object_name, f.name, 0);
        // An array's elements follow each other in the list, so occurs 3 clears this node and the
        // next two; the test on n stops at the end of the list.
        enq_field* n = s;
        for (int i = 0; n && i < s->occurs; ++i, n = n->next)
            n->flags &= uint16_t(~sel_flag::selected);
        break;
    }
    e.changed = 1;
    sel.result = 2;
}

// The last number of each row is the id that select_fields_screen acts on: 4 and 5 choose objects,
// 1 opens the calculation, 2 and 3 page, 6 and 7 show documentation. It is not the array index,
// which is what choose_button_key gives back.
menu_button select_buttons[] = {
    {-1, 0, ENQ_NEW_OBJECT, ENQ_NEW_OBJECT_HELP, 0, 4},  {-1, 0, ENQ_CALCULATION, ENQ_CALCULATION_HELP, 0, 1},
    {-1, 0, ENQ_ALIAS, ENQ_ALIAS_HELP, 0, 5},            {-1, 0, ENQ_VALIDATION, ENQ_VALIDATION_HELP, 0, 6},
    {-1, 0, ENQ_DOC, ENQ_DOC_HELP, 0, 7},                {-1, 0, MSG_NEXT_SCR, ENQ_NEXT_SCREEN_HELP, 0, 2},
    {-1, 0, MSG_PREV_SCR, ENQ_PREV_SCREEN_HELP, 0, 3},
};

void move_in_list(int code)
{
    enq_list& active = sel.pane == 0 ? sel.objects : sel.fields;
    const int count = sel.pane == 0 ? int(the_tables.objects.size()) : field_count();
    bool moved = false;
    if (code == key::up)
        moved = enq_list_up(active);
    else if (code == key::down)
        moved = enq_list_down(active, count);
    else if (code == key::page_up)
        moved = enq_list_page_up(active);
    else if (code == key::page_down)
        moved = enq_list_page_down(active, count);
    if (moved && sel.pane == 0) {
        sel.fields.top = sel.fields.current = 0;
        sel.fields.drawn_top = -1;
    }
}

}  // namespace

// Asks in a small window and returns the id of the chosen button. 3 is also the answer when the
// window cannot be opened, on Home, and when input is not interactive, so callers need one test
// for leaving things alone.
int remove_modify_cancel(const std::string& question, int start)
{
    end_exit_all();
    const int width = std::max(24, int(question.size()) + 4);
    win_rec* w = open_enq_window(5, width, 9, std::max(0, (screen().screen_columns - width) / 2));
    if (!w)
        return 3;
    print_at(w, 0, 1, 2, question.c_str());
    menu_button buttons[3];
    buttons[0] = {3, 2, MSG_REMOVE, 0, 0, 22};
    buttons[1] = {3, 10, 0, 0, 0, 21};
    buttons[1].label_text = "Modify";
    buttons[2] = {3, 19, MSG_CANCEL, ENQ_CANCEL_HELP, 0, 3};
    int result = 3;
    for (;;) {
        const int chosen = choose_button(w, buttons, 3, start == 0 ? 1 : 0, 1, 0);
        if (chosen >= 0 && chosen < 3) {
            result = buttons[chosen].id;
            break;
        }
        if (chosen == key::home || input_not_interactive())
            break;
    }
    free_window(w);
    return result;
}

// Asks how a field of an aliased object is to enter the select list, and adds it there itself.
// Returns 0 when abandoned, 1 for a calculation on the field, 2 for the field with its alias and 3
// for the field without; toggle_screen_field sets the flags to match.
int ask_for_calculation(const std::string& field, const std::string& query_name)
{
    win_rec* w = open_enq_window(8, screen().screen_columns, 15, 0);
    if (!w)
        return 0;
    const char* title = message_text(ENQ_ASK_FOR_CALCULATION);
    print_at(w, 0, 1, std::max(0, (screen().screen_columns - int(std::strlen(title))) / 2), title);
    const std::string q1 = message_text(ENQ_ASK_CALC_FIELD);
    print_at(w, 0, 3, 2, q1.c_str());
    print_at(w, 0, 4, 13, message_text(ENQ_ASK_PREFIX_ALIAS));
    bool calc = true, prefix = true;
    std::string name;
    int result = 0;
    menu_button buttons[2];
    buttons[0] = {7, 0, MSG_ACCEPT, MSG_HINT_ACCEPT, 0, 1};
    buttons[1] = {7, 0, MSG_CORRECT, MSG_HINT_CORRECT, 0, 2};
    place_buttons(w, buttons, 2, 0);
    for (bool asking = true; asking;) {
        // The questions, Up going back one; then Accept, or Correct from the
        // first question again.
        prompts().fast_forward = false;
        // Steps 0 to 2 are the two yes/no questions and the name. When no calculation is wanted,
        // step 2 asks nothing, answer stays 0 and the questions end.
        int step = 0;
        while (step >= 0 && step < 3) {
            int answer = 0;
            if (step == 0) {
                answer = prompt_yes_no(w, 3, 3 + int(q1.size()), calc);
                if (answer == 0 || answer == 1)
                    calc = answer == 1;
            } else if (step == 1) {
                answer = prompt_yes_no(w, 4, 47, prefix);
                if (answer == 0 || answer == 1)
                    prefix = answer == 1;
            } else if (calc) {
                print_at(w, 0, 5, 2, message_text(ENQ_CALC_FIELD_NAME_LABEL));
                answer = prompt_text(w, 5, 26, 30, name);
                if (answer >= 0) {
                    std::string checked = prompts().scratch;
                    // A bad name is asked again.
                    if (classify_name(checked.data()) != 0) {
                        enq_message(message_text(ENQ_INVALID_NAME));
                        continue;
                    }
                    name = checked;
                }
            }
            // -1 ends the questions and then the whole window, with result 0; Up at the first
            // question stays there.
            if (answer == key::home || answer == key::page_up)
                step = -1;
            else if (answer == key::up)
                step = std::max(0, step - 1);
            else
                ++step;
        }
        if (step < 0)
            break;
        for (;;) {
            // Correct leaves just the inner loop, with asking still true, so the questions start
            // over with the earlier answers as defaults. Accept or Page Down stores the answers.
            const int chosen = choose_button(w, buttons, 2, 0, 1, 0);
            if (chosen == 1)
                break;
            if (chosen != 0 && chosen != key::page_down) {
                if (chosen == key::home || chosen == key::page_up || input_not_interactive()) {
                    asking = false;
                    break;
                }
                continue;
            }
            if (calc) {
                // The typed name becomes the column's name, and its expression starts as the field
                // itself: "c.balance" with the prefix, "balance" without.
                enq_field* f = append_select_field(name, nullptr, sel_flag::selected, -1);
                append_text_line(f->expression, prefix ? query_name + "." + field : field, 0);
                result = 1;
            } else {
                enq_field* f = add_select_field(field, prefix ? query_name.c_str() : nullptr, sel_flag::selected, -1);
                // Result 3 stands for an unqualified field, so alias_qualifier has to end up
                // empty.
                if (!prefix)
                    f->alias_qualifier.clear();
                result = prefix ? 2 : 3;
            }
            prompts().screen_changed = true;
            asking = false;
            break;
        }
    }
    free_window(w);
    return result;
}

// Runs the select screen until Home or an empty table and returns sel.result, or 0 when it cannot
// start. With a query_name it opens on that object's fields. The object table has to be built
// before the call.
int select_fields_screen(const char* query_name, const char* object_name)
{
    enq_tables& t = the_tables;
    sel = select_screen_state{};
    if (query_name) {
        bool found = false;
        for (size_t i = 0; i < t.objects.size() && !found; ++i)
            if (t.objects[i].query_name == query_name &&
                t.objects[i].object_name == (object_name ? object_name : "")) {
                sel.objects.current = int(i);
                sel.pane = 1;
                found = true;
            }
        if (!found) {
            enq_message(message_text(ENQ_ALIAS_MISMATCH));
            return 0;
        }
    }
    if (t.objects.empty()) {
        enq_message(message_text(ENQ_NO_OBJECT_SELECTED));
        return 0;
    }
    sel.window = open_enq_window(20, 71, 2, 4);
    if (!sel.window)
        return 0;
    draw_box(sel.window, 0, 0, 0, 20, 71);
    sel.objects.row = sel.fields.row = 3;
    sel.objects.column = 1;
    sel.fields.column = 37;
    sel.objects.height = sel.fields.height = 15;
    sel.objects.top = std::max(0, sel.objects.current - sel.objects.height / 2);
    show_screen_obj(new_screen_obj(obj_type::scroll_region, sel.window, 1, 0, 15, 32, 3, 1), nullptr, 0);
    show_screen_obj(new_screen_obj(obj_type::scroll_region, sel.window, 2, 0, 15, 33, 3, 37), nullptr, 0);
    for (menu_button& b : select_buttons)
        b.row = -1;
    select_buttons[0].row = 19;
    select_buttons[0].column = 5;
    bool force = true;
    for (;;) {
        if (t.objects.empty()) {
            enq_message(message_text(ENQ_NO_OBJECTS_RETURN));
            break;
        }
        draw_lists(force);
        force = false;
        const int code = choose_button_key(sel.window, select_buttons, 7, 0, 1, 0);
        const int id = code >= 0 ? select_buttons[code].id : 0;
        if (code == key::home)
            break;
        if (code == key::left || code == key::right) {
            sel.pane = code == key::left ? 0 : 1;
            force = true;
        } else if (code == key::up || code == key::down || code == key::page_up || code == key::page_down ||
                   id == 2 || id == 3) {
            move_in_list(id == 2 ? key::page_down : id == 3 ? key::page_up : code);
        } else if (code == key::wheel_paging) {
            // The wheel's direction, 1 to 4, picks the move; the first slot is a filler so that
            // the direction can serve as index. The pane follows the list under the pointer,
            // region 2 being the fields.
            const int moves[] = {0, key::up, key::down, key::page_up, key::page_down};
            const int d = events().scroll_direction;
            if (d >= 1 && d <= 4) {
                sel.pane = events().clicked_control == 2 ? 1 : 0;
                move_in_list(moves[d]);
            }
        } else if (code == key::cell_click || code == key::text_double_click) {
            if (enq_list_click(sel.window, sel.objects, int(t.objects.size()), 32)) {
                sel.pane = 0;
                sel.fields = enq_list{0, -1, 0, -1, 3, 37, 15};
                force = true;
            } else if (enq_list_click(sel.window, sel.fields, field_count(), 31)) {
                sel.pane = 1;
                force = true;
                if (code == key::text_double_click)
                    toggle_screen_field();
            }
        } else if (code == key::end) {
            if (sel.pane == 1) {
                toggle_screen_field();
                force = true;
            }
        } else if (id == 4 || id == 5) {
            const int first = sel.objects.current;
            // A change is reported through this flag and not through the result of choose_objects,
            // so it is cleared before the call.
            prompts().screen_changed = false;
            choose_objects(0, 0, 0, id == 5 ? 1 : 0);
            if (prompts().screen_changed) {
                enquiry().changed = 1;
                rebuild_tables();
                if (t.objects.empty()) {
                    enq_message(message_text(ENQ_NO_OBJECT_SELECTED));
                    break;
                }
            }
            (void)first;
            force = true;
        } else if (id == 1) {
            const bool calc = !t.objects.empty() && is_calculation_entry(t.objects[size_t(sel.objects.current)]);
            std::string initial;
            if (calc && sel.fields.current < field_count())
                initial = t.objects[size_t(sel.objects.current)].fields[size_t(sel.fields.current)].name;
            // The list length shows whether a field was added. A rebuild reads the dictionary
            // again, so it is made when the length differs, or on the "calculation" entry, where
            // an edited field need not alter the count.
            const int before = count_of(enquiry().select_list);
            if (calc_or_input_field(nullptr, "", initial)) {
                enquiry().changed = 1;
                if (count_of(enquiry().select_list) != before || calc)
                    rebuild_tables();
            }
            force = true;
        } else if (id == 6 || id == 7) {
            const enq_object& o = t.objects[size_t(sel.objects.current)];
            open_enquiry_dictionaries();
            if (sel.pane == 1 && sel.fields.current < field_count())
                show_documentation(id == 7 ? 1 : 0, 0, o.fields[size_t(sel.fields.current)].name);
            else
                show_documentation(1, 1, o.object_name.empty() ? o.query_name : o.object_name);
            close_dictionaries();
            force = true;
        }
    }
    free_window(sel.window);
    sel.window = nullptr;
    return sel.result;
}

}  // namespace quo
