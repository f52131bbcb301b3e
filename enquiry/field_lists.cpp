// The field lists editor: one two-pane screen for the clauses that are
// ordered lists of selected fields (group by, order by, the display field
// order, the unique-record fields, the page breaks, a subtotal's breaks).
// The left pane lists the fields that may be used, the right pane the
// clause's fields with an empty slot, the insertion point; Enter on a field
// of the left pane puts it at the slot or takes it out.
#include <algorithm>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"

namespace quo {

namespace {

constexpr uint32_t highlighted = 0x40040;
constexpr uint32_t in_list = 0x80;
constexpr int pane_lines = 13;
constexpr int item_width = 32;

// The state of one editing session. Once the clause is loaded, right holds the clause's fields
// plus exactly one null, and slot is the index of that null; code that inserts, erases or swaps in
// right must move slot along with it. The pointers refer to the record's own field nodes, not to
// copies.
struct field_list_state {
    int mode = 0;
    std::vector<enq_field*> left;
    std::vector<enq_field*> right;  // with the slot, a null, at slot
    int slot = 0;
    enq_list left_view, right_view;
    int active = 0;  // 0 left, 1 right
};
field_list_state fl;

bool qualifies() { return fl.mode == list_mode::group_by || fl.mode == list_mode::order_by; }

// Returns a reference to the head pointer itself, so the caller can walk the clause and later
// replace it through the same name. The default case dereferences subtotal, so a mode outside the
// five named ones needs a field; those five ignore it.
field_ref*& list_of(int mode, enq_field* subtotal)
{
    enquiry_record& e = enquiry();
    switch (mode) {
    case list_mode::group_by: return e.group_by;
    case list_mode::order_by: return e.order_by;
    case list_mode::field_order: return e.field_order;
    case list_mode::unique_record: return e.unique_record;
    case list_mode::new_page: return e.new_page;
    default: return subtotal->breaks;
    }
}

// The null slot reads as the new-field message. A name made of digits is an expression's number,
// so "3" shows as "<expr 3>"; element 2 of an array PRICE shows as "PRICE[2]".
std::string entry_text(const enq_field* f)
{
    if (!f)
        return message_text(ENQ_NEW_FIELD);
    std::string text = all_digits(f->name) ? "<expr " + f->name + ">"
                                           : (qualifies() && !f->alias_qualifier.empty() ? f->alias_qualifier + "." : "") + f->name;
    if (f->occurs > 1)
        text += "[" + std::to_string(f->element) + "]";
    return text;
}

// Compares node addresses, not names, so two selected fields of the same name are marked and taken
// out independently.
bool listed(const enq_field* f) { return std::find(fl.right.begin(), fl.right.end(), f) != fl.right.end(); }

void draw_field_choice(win_rec* w, int row, int column, int item, int current, int width)
{
    // A line past the end of the list is wiped from the marker column on, hence one column more
    // than the text width.
    if (item < 0 || item >= int(fl.left.size())) {
        put_padded_line(w, 0, row, column - 1, "", width + 1);
        return;
    }
    const enq_field* f = fl.left[size_t(item)];
    const bool in = listed(f);
    put_padded_line(w, 0, row, column - 1, in ? "*" : " ", 1);
    // The cursor's highlight wins over the mark for a listed field, and is drawn only while the
    // left pane is active; the "*" still tells that the field is in use.
    const uint32_t flags = item == current && fl.active == 0 ? highlighted : in ? in_list : 0;
    put_padded_line(w, flags, row, column, cut_text(entry_text(f), size_t(width)).c_str(), width);
}

void draw_clause_entry(win_rec* w, int row, int column, int item, int current, int width)
{
    if (item < 0 || item >= int(fl.right.size())) {
        // Wipes the text, the gap and the direction letter: with a width of 32 the letter stands
        // 33 columns to the right of the text's start, so 34 columns are cleared.
        put_padded_line(w, 0, row, column, "", width + 2);
        return;
    }
    const enq_field* f = fl.right[size_t(item)];
    // The highlight goes by the null entry, because the cursor of this pane is the slot itself.
    const uint32_t flags = !f && fl.active == 1 ? highlighted : 0;
    put_padded_line(w, flags, row, column, cut_text(entry_text(f), size_t(width)).c_str(), width);
    // The order of each field of an order by: ascending or descending.
    if (fl.mode == list_mode::order_by)
        put_padded_line(w, 0, row, column + width + 1, f ? ((f->flags & sel_flag::descending) ? "D" : "A") : " ", 1);
}

void draw_panes(win_rec* w, bool force)
{
    draw_list_view(w, fl.left_view, int(fl.left.size()), force, draw_field_choice, item_width);
    // The slot is the authority for the right pane's cursor. The pane is drawn with force each
    // time, since moving the slot or toggling a field shifts entries that the cursor did not
    // touch.
    fl.right_view.current = fl.slot;
    draw_list_view(w, fl.right_view, int(fl.right.size()), true, draw_clause_entry, item_width);
}

// The slot moves to position: the entries between move one place toward
// where it was, so that the order of the fields stays.
void move_slot(int to)
{
    // right contains at least the slot, so the upper bound cannot fall below 0. With A B _ C and a
    // target of 0, the swaps give A _ B C and then _ A B C.
    to = std::clamp(to, 0, int(fl.right.size()) - 1);
    while (fl.slot < to) {
        std::swap(fl.right[size_t(fl.slot)], fl.right[size_t(fl.slot + 1)]);
        ++fl.slot;
    }
    while (fl.slot > to) {
        std::swap(fl.right[size_t(fl.slot)], fl.right[size_t(fl.slot - 1)]);
        --fl.slot;
    }
}

// Ascend or Descend for a field new to an order by: false on Escape.
bool choose_direction(win_rec* parent, enq_field* f, int row)
{
    static menu_button items[] = {{0, 0, ENQ_ASCEND, ENQ_ASCEND_HELP, 0, 1}, {1, 0, ENQ_DESCEND, ENQ_DESCEND_HELP, 0, 2}};
    win_rec* w = open_enq_window(2, 10, parent->row + row + 1, parent->column + 2);
    if (!w)
        return false;
    // The menu starts on the direction the field already has. That flag is kept in the field node
    // and not in the clause's list, so it survives taking the field out and putting it back.
    const int chosen = choose_menu_item(w, items, 2, (f->flags & sel_flag::descending) ? 1 : 0, 1, 10);
    free_window(w);
    const uint16_t before = f->flags;
    if (chosen == 0)
        f->flags &= uint16_t(~sel_flag::descending);
    else if (chosen == 1)
        f->flags |= sel_flag::descending;
    // Any answer other than the two items leaves the flags alone, so an Escape does not mark the
    // screen as changed.
    if (f->flags != before)
        prompts().screen_changed = true;
    return chosen == 0 || chosen == 1;
}

// Toggles the field under the left cursor: a listed one is erased, another is inserted at the
// slot. Both paths keep slot on the null.
void enter_on_choice(win_rec* w)
{
    if (fl.left.empty())
        return;
    enq_field* f = fl.left[size_t(fl.left_view.current)];
    const auto at = std::find(fl.right.begin(), fl.right.end(), f);
    if (at != fl.right.end()) {
        const int index = int(at - fl.right.begin());
        fl.right.erase(at);
        // Erasing ahead of the slot shifts the null down by one. In A B _ the slot is 2; without A
        // the list is B _ and the slot must be 1.
        if (index < fl.slot)
            --fl.slot;
        return;
    }
    // The direction is asked before the insertion, so an Escape leaves the list as it was. The row
    // passed is the cursor's line within the window.
    if (fl.mode == list_mode::order_by &&
        !choose_direction(w, f, fl.left_view.row + fl.left_view.current - fl.left_view.top))
        return;
    // The field goes in front of the null and the slot steps past it, so fields picked one after
    // another end up in the order of picking.
    fl.right.insert(fl.right.begin() + fl.slot, f);
    ++fl.slot;
}

}  // namespace

// An empty list gives the same message and the same false as a list of nothing but expressions.
bool select_has_fields(const enq_field* list)
{
    for (const enq_field* f = list; f; f = f->next)
        if (!all_digits(f->name))
            return true;
    enq_message(message_text(ENQ_ONLY_EXPRESSIONS));
    return false;
}

void edit_field_list(int mode, enq_field* subtotal_field)
{
    enquiry_record& e = enquiry();
    const enq_field* source = (e.statement & stmt_flag::insert) ? e.insert_list : e.select_list;
    if (!select_has_fields(source))
        return;
    // Drops the lists, the active pane and the slot of the previous session.
    fl = field_list_state{};
    fl.mode = mode;
    struct title {
        int message, column, label, label_column;
    };
    const title titles[] = {
        {ENQ_GROUP_BY_TITLE, 31, ENQ_GROUP_BY_LABEL, 49}, {ENQ_FIELD_ORDER_TITLE, 29, ENQ_ORDER_BY_LABEL, 49},
        {ENQ_FIELD_ORDER_DISPLAY_TITLE, 25, ENQ_FIELD_ORDER_LABEL, 47},
        {ENQ_UNIQUE_RECORDS_TITLE, 24, ENQ_UNIQUE_ON_LABEL, 48}, {ENQ_PAGE_BREAK_TITLE, 28, ENQ_PAGE_BREAK_LABEL, 49},
        {0, 0, ENQ_WITH_BREAK_LABEL, 49},
    };
    int which = 0;
    // Modes are single bits and the titles stand in bit order: a mode of 4 gives which = 2. A mode
    // that matches none of the first five ends at the last row, which has no title message because
    // the subtotal title is built below.
    while ((1 << which) != mode && which < 5)
        ++which;
    // The fields that may be used: selected, not expressions, no arrays;
    // for the report's lists each name once.
    bool any = false;
    for (const enq_field* f = source; f; f = f->next) {
        if (!(f->flags & sel_flag::selected) || all_digits(f->name))
            continue;
        // any is set before arrays are left out, so that a selection of arrays alone gets a
        // message, while one without a usable name returns silently.
        any = true;
        if (f->occurs >= 2)
            continue;
        // Depends on the numeric order of the modes: group by and order by come before field_order
        // and keep fields of equal names, which their qualifiers tell apart.
        if (mode >= list_mode::field_order &&
            std::any_of(fl.left.begin(), fl.left.end(), [&](const enq_field* g) { return same_name(g->name, f->name); }))
            continue;
        // The const is dropped because the node itself goes into the clause's list and may have
        // its direction flag changed.
        fl.left.push_back(const_cast<enq_field*>(f));
    }
    if (!any)
        return;
    if (fl.left.empty()) {
        enq_message(message_text(ENQ_ARRAYS_NOT_ALLOWED));
        return;
    }
    win_rec* w = open_enq_window(21, 73, 2, 4);
    if (!w)
        return;
    draw_box(w, 0, 0, 0, 21, 73);
    if (mode == list_mode::subtotal_breaks) {
        const std::string t = "Subtotal on " + (subtotal_field ? entry_text(subtotal_field) : std::string());
        print_at(w, 0, 1, std::max(0, (73 - int(t.size())) / 2), t.c_str());
    } else {
        print_at(w, 0, 1, titles[which].column, message_text(titles[which].message));
    }
    print_at(w, 0, 3, titles[which].label_column, message_text(titles[which].label));
    print_at(w, 0, 3, 10, message_text(ENQ_SELECTED_FIELDS_LABEL));
    // Bound to the record's own head pointer: the assignment after the loop replaces the clause.
    field_ref*& list = list_of(mode, subtotal_field);
    for (const field_ref* r = list; r; r = r->next)
        if (r->field)
            fl.right.push_back(r->field);
    // The slot starts behind the last field, so new fields are appended unless the user moves it
    // first.
    fl.slot = int(fl.right.size());
    fl.right.push_back(nullptr);
    fl.left_view = enq_list{0, -1, 0, -1, 5, 3, pane_lines};
    // The first line shown is chosen so that the slot is visible: 20 fields and the slot make 21
    // entries, and with 13 lines the pane starts at entry 8.
    fl.right_view = enq_list{std::max(0, int(fl.right.size()) - pane_lines), -1, fl.slot, -1, 5, 37, pane_lines};
    static menu_button buttons[] = {
        {19, 2, MSG_NEXT_SCR, ENQ_NEXT_SCREEN_HELP, 0, 1},
        {-1, 0, MSG_PREV_SCR, ENQ_PREV_SCREEN_HELP, 0, 2},
    };
    bool force = true;
    for (;;) {
        draw_panes(w, force);
        force = false;
        const int code = choose_button_key(w, buttons, 2, 0, 1, 0);
        // A code from 0 up is an index into buttons; id 0 means that a key was pressed instead.
        const int id = code >= 0 ? buttons[code].id : 0;
        // The one way out of the loop, and what follows stores the list; no key here abandons the
        // changes.
        if (code == key::home)
            break;
        if (code == key::left || code == key::right) {
            fl.active = code == key::left ? 0 : 1;
            force = true;
            continue;
        }
        // The two buttons become page keys, so that a click and a key take the same path.
        const int move = id == 1 ? key::page_down : id == 2 ? key::page_up : code;
        if (move == key::up || move == key::down || move == key::page_up || move == key::page_down) {
            if (fl.active == 0) {
                const int count = int(fl.left.size());
                if (move == key::up)
                    enq_list_up(fl.left_view);
                else if (move == key::down)
                    enq_list_down(fl.left_view, count);
                else if (move == key::page_up)
                    enq_list_page_up(fl.left_view);
                else
                    enq_list_page_down(fl.left_view, count);
            } else {
                // The list helpers move the cursor of a copy; move_slot then carries the entries
                // along to that position. Just top is copied back, as draw_panes sets current from
                // the slot.
                enq_list v = fl.right_view;
                v.current = fl.slot;
                const int count = int(fl.right.size());
                if (move == key::up)
                    enq_list_up(v);
                else if (move == key::down)
                    enq_list_down(v, count);
                else if (move == key::page_up)
                    enq_list_page_up(v);
                else
                    enq_list_page_down(v, count);
                move_slot(v.current);
                fl.right_view.top = v.top;
            }
            continue;
        }
        if (code == key::cell_click || code == key::text_double_click) {
            // The left pane is tried first. A single click there moves the cursor, a double click
            // also toggles the field.
            if (enq_list_click(w, fl.left_view, int(fl.left.size()), item_width)) {
                fl.active = 0;
                force = true;
                if (code == key::text_double_click)
                    enter_on_choice(w);
            } else {
                // A copy again, so that right_view.current does not run ahead of the slot before
                // move_slot has shifted the entries.
                enq_list v = fl.right_view;
                if (enq_list_click(w, v, int(fl.right.size()), item_width)) {
                    fl.active = 1;
                    move_slot(v.current);
                    force = true;
                }
            }
            continue;
        }
        if (code == key::end && fl.active == 0) {
            enter_on_choice(w);
            force = true;
        }
    }
    // Stored: the old list stays in the register; a new one is built.
    field_ref* stored = nullptr;
    std::vector<enq_field*> old_fields;
    for (const field_ref* r = list; r; r = r->next)
        old_fields.push_back(r->field);
    std::vector<enq_field*> new_fields;
    for (enq_field* f : fl.right)
        if (f) {
            append_field_ref(stored, f);
            new_fields.push_back(f);
        }
    // The comparison covers order as well as content, so moving a field without adding one also
    // marks the screen as changed.
    if (new_fields != old_fields)
        prompts().screen_changed = true;
    // With nothing but the slot left, stored is still null and the clause becomes empty.
    list = stored;
    free_window(w);
}

}  // namespace quo
