// Making and freeing selects: the items and object nodes of a select_def,
// the grid's sort columns, the layout of the select buffer, attaching the
// objects; and what the other files of the engine share (conditions, the
// SELECT information window).
#include "data/select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/fatal.h"
#include "base/messages.h"
#include "base/optable/ops.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am_support.h"
#include "data/access/memfile.h"
#include "data/access/odbc.h"
#include "data/fields.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select_internal.h"

namespace quo {

namespace {

select_state g_state;
select_hooks g_hooks;

// The SELECT information window and the row its next line goes to.
struct info_window {
    win_rec* window = nullptr;
    int row = 0;
    int lines = 0;
};
info_window g_info;

}  // namespace

select_state& sel_state() { return g_state; }
select_hooks& sel_hooks() { return g_hooks; }

void reset_select_state()
{
    sel::info_close();
    g_state = select_state{};
    g_hooks = select_hooks{};
}

bool aggr_slot::distinct_less(const std::string& a, const std::string& b)
{
    // The first byte tells numbers ('N', then the double's bytes) from texts.
    if (a.empty() || b.empty() || a[0] != b[0] || a[0] == 'N') return a < b;
    return collate_compare(a.data() + 1, int(a.size()) - 1, b.data() + 1, int(b.size()) - 1) < 0;
}

namespace {

// Runs a chain in the select condition context; the stack then holds its
// one value.
void evaluate(uint32_t chain)
{
    ops_stack& st = stack();
    const int32_t saved_flags = st.default_compare_flags;
    st.default_compare_flags |= cmp_collate;
    empty_stack();
    run_chain(chain);
    st.default_compare_flags = saved_flags;
    if (st.top != 0) misc_error("Internal error in operations table - aborting");
}

}  // namespace

bool select_condition_holds(uint32_t chain)
{
    evaluate(chain);
    const ops_stack_entry e = stack_entry(0);
    empty_stack();
    return is_numeric_type(e.type_word) ? e.value.number != 0.0 : e.type_word != 0;
}

namespace sel {

void compute_item(select_rec*, sel_item* item, uint8_t* buffer)
{
    if (!item->expression || item->buf_offset < 0) return;
    evaluate(item->expression);
    pop_to_field(buffer + item->buf_offset, item->type_word, uint16_t(item->kind));
}

bool database_reads_backwards()
{
    // Every database this build reaches reads a key in either direction.
    const odbc_state& o = odbc();
    return o.connected && o.kind != dbk::unknown;
}

bool byte_order_text(const sel_node* node, const sel_item* part)
{
    if (!is_text(part)) return false;
    if (collation().state == -1) load_sortorder();
    return collation().state > 0 && (node->type_letter == 'I' || node->type_letter == 'D');
}

bool info_on() { return g_state.info_level != 0; }

void info_line(const char* format, ...)
{
    if (!g_state.info_level) return;
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (!g_info.window) {
        const int lines = std::max(3, screen().screen_lines - 1);
        g_info.window = new_window(nullptr, 0, lines, screen().screen_columns, 0, 0);
        if (!g_info.window) return;
        open_window(g_info.window, "SELECT information");
        g_info.row = 0;
        g_info.lines = lines - 2;
    }
    if (g_info.row >= g_info.lines) {
        wait_ok_button(g_info.window);
        clear_window(g_info.window);
        g_info.row = 0;
    }
    print_at(g_info.window, 0, g_info.row++, 0, text);
}

void info_close()
{
    if (!g_info.window) return;
    if (g_state.info_level) wait_ok_button(g_info.window);
    free_window(g_info.window);
    g_info = info_window{};
}

int field_offset_in(uint32_t object, uint32_t field) { return rec_offs(object, field); }

[[noreturn]] void fetch_io_error(select_rec* s, const char* operation, uint32_t object, int error)
{
    if (s) s->flags |= selr::ends;
    iserrno = error;
    report_object_error(operation, object, -1, false);
    // A test's report returns: the run still cannot go on with this select.
    misc_error("%s", operation);
}

}  // namespace sel

namespace {

using namespace sel;

void set_field_info(sel_item* i, uint32_t field)
{
    i->field = field;
    if (!field) return;
    const uint8_t* f = at(field);
    i->type_word = u16_at(f, op_field::type_word);
    i->element_size = u16_at(f, op_field::element_size);
    i->occurs = std::max<uint16_t>(1, u16_at(f, op_field::occurs));
    i->kind = char(f[op_field::type_letter]);
}

// The compiled alternatives of an entry's key ranges; the values are taken
// when the object is positioned.
void load_ranges(sel_item* i, uint32_t first)
{
    for (uint32_t r = first; r; r = u24_at(at(r), key_range::next)) {
        sel_range alt;
        for (uint32_t b = u24_at(at(r), key_range::first_bound); b; b = u24_at(at(b), range_bound::next)) {
            sel_bound bound;
            bound.value_op = u24_at(at(b), range_bound::value);
            bound.condition = u16_at(at(b), range_bound::condition);
            alt.bounds.push_back(bound);
        }
        i->ranges.push_back(std::move(alt));
    }
}

sel_item* append_item(select_rec* s)
{
    sel_item* i = new sel_item;
    sel_item** tail = &s->items;
    while (*tail) tail = &(*tail)->next;
    *tail = i;
    return i;
}

void link_to_node(sel_item* i, sel_node* n)
{
    i->node = n;
    sel_item** tail = &n->items;
    while (*tail) tail = &(*tail)->next_of_object;
    *tail = i;
    i->rec_offset = int16_t(rec_offs(n->object, i->field));
}

// Every member of an item's ring takes a flag.
void mark_ring(sel_item* i, uint32_t flag)
{
    sel_item* m = i;
    do {
        m->flags |= flag;
        m = m->ring;
    } while (m != i);
}

sel_order* order_list(select_rec* s, uint32_t first, const std::map<uint32_t, sel_item*>& by_entry)
{
    sel_order* head = nullptr;
    sel_order** tail = &head;
    for (uint32_t l = first; l; l = u24_at(at(l), list_entry::next)) {
        auto it = by_entry.find(u24_at(at(l), list_entry::item));
        if (it == by_entry.end()) misc_error("Internal error in new_select");
        *tail = new sel_order{nullptr, it->second};
        tail = &(*tail)->next;
    }
    (void)s;
    return head;
}

void free_order(sel_order* o)
{
    while (o) {
        sel_order* n = o->next;
        delete o;
        o = n;
    }
}

// The ORDER BY list of a screen's data grid: the definition's leading
// entries fixed to one value, then each column found among the items or in
// a whole record. A column found nowhere ends the list.
void grid_order(select_rec* s, const std::vector<sort_column>& columns, const std::map<uint32_t, sel_item*>& by_entry)
{
    const uint8_t* d = at(s->def);
    uint32_t first = u24_at(d, select_def::order_by);
    if (!first) first = u24_at(d, select_def::group_by);
    sel_order* head = nullptr;
    sel_order** tail = &head;
    for (uint32_t l = first; l; l = u24_at(at(l), list_entry::next)) {
        auto it = by_entry.find(u24_at(at(l), list_entry::item));
        if (it == by_entry.end() || !(it->second->flags & seli::fixed)) break;
        *tail = new sel_order{nullptr, it->second};
        tail = &(*tail)->next;
    }
    for (const sort_column& c : columns) {
        sel_item* found = nullptr;
        for (sel_item* i = s->items; i && !found; i = i->next)
            if (i->field == c.field) found = i;
        for (sel_node* n = s->nodes; n && !found; n = n->next) {
            if (!(n->flags & seln::whole_record)) continue;
            for_object_fields(n->object, [&](uint32_t f, int) {
                if (f == c.field && !found) found = add_sel_item(s, f, n);
            });
        }
        if (!found) {
            const char* name = op_text(u24_at(at(c.field), op_field::name));
            show_message_ack("%s: %s", message_text(10047), name);
            break;
        }
        mark_ring(found, seli::carried);
        if (!c.ascending) mark_ring(found, seli::descending);
        *tail = new sel_order{nullptr, found};
        tail = &(*tail)->next;
    }
    s->order_by = head;
}

// The select buffer: the position of a FOR UPDATE row, the whole records in
// read order, then a place for every other item, carried and selected ones
// first. The sort record ends after those.
void lay_out(select_rec* s)
{
    int pos = (s->flags & select_def::flag_for_update) ? int(sizeof(rec_pos)) : 0;
    for (sel_node* n = s->nodes; n; n = n->next) {
        if (!(n->flags & seln::whole_record)) continue;
        n->record_offset = int16_t(pos);
        pos += n->reclen;
        for (sel_item* i = n->items; i; i = i->next_of_object) i->buf_offset = int16_t(n->record_offset + i->rec_offset);
    }
    auto place = [&](bool first_group) {
        for (sel_item* i = s->items; i; i = i->next) {
            if (i->buf_offset >= 0 || (i->flags & seli::host)) continue;
            const bool carried = (i->flags & (seli::carried | seli::selected)) != 0;
            if (carried != first_group) continue;
            i->buf_offset = int16_t(pos);
            i->flags |= seli::buffer_place;
            pos += item_bytes(i);
        }
    };
    place(true);
    s->record_length = int16_t(pos);
    place(false);
    if (pos > 32000) misc_error("Internal error in new_select");
    if (s->flags & selr::grouped) s->record_length = int16_t(pos);
    for (sel_item* i = s->items; i; i = i->next)
        if (i->buf_offset >= 0 && i->buf_offset + item_bytes(i) <= s->record_length) i->sort_offset = i->buf_offset;
    s->buffer_length = int16_t(std::max(pos, 1));
    s->buffers[0].assign(size_t(s->buffer_length), 0);
    if (s->flags & selr::grouped) s->buffers[1].assign(size_t(s->buffer_length), 0);
    s->buffer = s->buffers[0].data();
}

// Opens the objects and makes this select their positioning select.
int attach_objects(select_rec* s, bool quiet)
{
    const bool screen_update =
        (s->flags & (select_def::flag_screen | select_def::flag_for_update)) ==
        (select_def::flag_screen | select_def::flag_for_update);
    for (sel_node* n = s->nodes; n; n = n->next) {
        obj_info& oi = info_of(n->object);
        if (oi.handle < 0 && open_object(n->object, 0, oi.flags & objf::own_mode, 0, quiet ? 1 : 0, 0) < 0)
            return -1;
        oi.positioned_by = s;
        oi.flags &= ~objf::reread_needed;
        n->type_letter = oi.type_letter ? oi.type_letter : char(object_rec(n->object)[op_object::file_type]);
        if (screen_update) {
            if (oi.flags & objf::held_by_select)
                s->flags |= selr::held_elsewhere;
            else
                oi.flags |= objf::held_by_select;
        }
    }
    return 0;
}

// Whether group g is one that group of hangs on, directly or not.
bool hangs_on(const select_rec* s, uint16_t of, uint16_t g)
{
    for (int guard = 0; of > 1 && guard < 64; ++guard) {
        uint16_t parent = 0;
        for (const sel_node* n = s->nodes; n; n = n->next)
            if (n->group == of) parent = n->parent_group;
        if (parent == g) return true;
        of = parent;
    }
    return false;
}

// An optional object gives its rows meeting its joins, else one row
// cleared, and then the WHERE decides: the ranges of its items narrow it
// only through a ring shared with an object it hangs on, whose values a
// cleared member takes. Other ranges would turn a partner that the WHERE
// rejects into an invented cleared row.
void narrow_optional_objects(select_rec* s)
{
    for (sel_node* n = s->nodes; n; n = n->next) {
        if (n->group <= 1) continue;
        for (sel_item* i = n->items; i; i = i->next_of_object) {
            if (i->ranges.empty()) continue;
            bool shared = false;
            for (sel_item* m = i->ring; m != i && !shared; m = m->ring)
                shared = m->node && m->node != n && hangs_on(s, n->group, m->node->group);
            if (!shared) {
                i->ranges.clear();
                i->flags &= ~seli::fixed;
            }
        }
    }
}

// A node reads only the fields of its list when the list holds every
// field the node's items need (key parts the plan added may not be in it).
void keep_field_lists(select_rec* s)
{
    for (sel_node* n = s->nodes; n; n = n->next) {
        if (!n->field_list) continue;
        for (sel_item* i = n->items; i && n->field_list; i = i->next_of_object) {
            bool listed = false;
            for (uint32_t l = n->field_list; l && !listed; l = u24_at(at(l), field_list_entry::next))
                listed = u24_at(at(l), field_list_entry::field) == i->field;
            if (!listed) n->field_list = 0;
        }
    }
}

void unlink_select(select_rec* s)
{
    data_program* p = current_data();
    if (s->previous)
        s->previous->next = s->next;
    else if (p && p->selects == s)
        p->selects = s->next;
    if (s->next) s->next->previous = s->previous;
    s->previous = s->next = nullptr;
}

}  // namespace

sel_item* add_sel_item(select_rec* s, uint32_t field, sel_node* node)
{
    sel_item* i = append_item(s);
    set_field_info(i, field);
    if (node) link_to_node(i, node);
    return i;
}

int in_ring(const sel_item* a, const sel_item* b)
{
    const sel_item* m = a;
    do {
        if (m == b) return 1;
        m = m->ring;
    } while (m != a);
    return 0;
}

select_rec* new_select(uint32_t def, const std::vector<sort_column>* sort_columns, bool quiet)
{
    data_program* p = current_data();
    if (!p) misc_error("Internal error in new_select");
    const uint8_t* d = at(def);
    select_rec* s = new select_rec;
    s->def = def;
    s->flags = u16_at(d, select_def::flags) | selr::first_pending;
    s->next = p->selects;
    if (p->selects) p->selects->previous = s;
    p->selects = s;

    // Items, one per entry, and their rings.
    std::map<uint32_t, sel_item*> by_entry;
    for (uint32_t e = u24_at(d, select_def::first_field); e; e = u24_at(at(e), sel_field::next)) {
        const uint8_t* r = at(e);
        sel_item* i = append_item(s);
        i->entry = e;
        set_field_info(i, u24_at(r, sel_field::field));
        i->flags = u16_at(r, sel_field::flags);
        load_ranges(i, u24_at(r, sel_field::first_range));
        if (i->flags & seli::host) i->host_object = u24_at(r, sel_field::host_object);
        if (i->flags & seli::computed) {
            i->expression = u24_at(r, sel_field::expression);
            sel_item** tail = &s->computed;
            while (*tail) tail = &(*tail)->next_computed;
            *tail = i;
        }
        by_entry[e] = i;
    }
    for (auto& [e, i] : by_entry) {
        auto ring = by_entry.find(u24_at(at(e), sel_field::ring_next));
        i->ring = ring != by_entry.end() ? ring->second : i;
    }

    // Object nodes, in FROM order, with the items read from each.
    sel_node** tail = &s->nodes;
    sel_node* last = nullptr;
    for (uint32_t f = u24_at(d, select_def::first_object); f; f = u24_at(at(f), sel_object::next)) {
        const uint8_t* r = at(f);
        sel_node* n = new sel_node;
        n->from = f;
        n->object = u24_at(r, sel_object::object);
        n->flags = u16_at(r, sel_object::flags);
        n->from_position = int16_t(u16_at(r, sel_object::number));
        n->named_index = int16_t(u8_at(r, sel_object::index_number));
        n->group = u16_at(r, sel_object::join_group);
        n->parent_group = u16_at(r, sel_object::parent_group);
        n->field_list = (n->flags & seln::whole_record) ? 0 : u24_at(r, sel_object::first_field);
        n->reclen = int16_t(object_reclen(n->object));
        n->prev = last;
        last = n;
        *tail = n;
        tail = &n->next;
        ++s->object_count;
        for (sel_item* i = s->items; i; i = i->next)
            if (i->entry && u24_at(at(i->entry), sel_field::object) == f && !(i->flags & (seli::host | seli::computed)))
                link_to_node(i, n);
    }

    // Aggregates: a value slot per number.
    const int count = u16_at(d, select_def::aggr_count);
    s->aggregates.resize(size_t(count));
    for (uint32_t a = u24_at(d, select_def::first_aggr); a; a = u24_at(at(a), sel_aggr::next)) {
        const uint16_t number = u16_at(at(a), sel_aggr::number);
        if (number >= count) misc_error("Internal error in new_select");
        aggr_slot& slot = s->aggregates[number];
        slot.def = a;
        slot.function = u16_at(at(a), sel_aggr::function);
        slot.type_word = u16_at(at(a), sel_aggr::type_word);
        slot.distinct = u16_at(at(a), sel_aggr::distinct) != 0;
        if (slot.function != sel_aggr::count)
            slot.value.assign(is_numeric_type(slot.type_word) ? sizeof(double) : std::max<size_t>(1, slot.type_word), 0);
        slot.length = int16_t(slot.type_word);
    }

    // GROUP BY and ORDER BY lists.
    const uint32_t group_first = u24_at(d, select_def::group_by);
    const uint32_t order_first = u24_at(d, select_def::order_by);
    s->group_by = order_list(s, group_first, by_entry);
    if (s->group_by || (s->flags & select_def::flag_aggregates)) s->flags |= selr::grouped;
    if (sort_columns && !sort_columns->empty())
        grid_order(s, *sort_columns, by_entry);
    else if (order_first && order_first == group_first)
        s->order_by = s->group_by;
    else
        s->order_by = order_list(s, order_first, by_entry);

    narrow_optional_objects(s);
    const bool is_union = (s->flags & select_def::flag_union) != 0;
    if (!is_union) {
        plan_select(s);
        keep_field_lists(s);
        if ((s->flags & select_def::flag_distinct) && !(s->flags & selr::distinct_by_key))
            s->flags |= selr::sort_required;
    } else {
        for (sel_order* o = s->order_by; o; o = o->next) s->sort_key.push_back(o->item);
        if (s->order_by || (s->flags & select_def::flag_distinct)) s->flags |= selr::sort_required;
    }
    if (info_on() && (s->flags & selr::sort_required)) info_line("Sort required");
    lay_out(s);
    int r = is_union ? 0 : attach_objects(s, quiet);
    if (r == 0) r = open_select(s, 1, 0, quiet ? 1 : 0);
    info_close();
    if (r < 0) {
        free_select(s);
        return nullptr;
    }
    return s;
}

void free_select(select_rec* s)
{
    if (!s) return;
    if (s->union_part) {
        free_select(s->union_part);
        s->union_part = nullptr;
    }
    if (sel_state().current == s) sel_state().current = nullptr;
    const bool screen_update =
        (s->flags & (select_def::flag_screen | select_def::flag_for_update)) ==
        (select_def::flag_screen | select_def::flag_for_update);
    for (sel_node* n = s->nodes; n; n = n->next) {
        obj_info& oi = info_of(n->object);
        if (screen_update) {
            oi.flags |= objf::reread_needed;
            if (!(s->flags & selr::held_elsewhere)) oi.flags &= ~objf::held_by_select;
        }
        if (oi.positioned_by == s) oi.positioned_by = nullptr;
    }
    if (s->order_by != s->group_by) free_order(s->order_by);
    free_order(s->group_by);
    for (sel_item* i = s->items; i;) {
        sel_item* n = i->next;
        delete i;
        i = n;
    }
    for (sel_node* n = s->nodes; n;) {
        sel_node* next = n->next;
        delete n;
        n = next;
    }
    erase_sort_file(s);
    if (s->log) free_scroll_log(s->log);
    // The member a UNION is reading is one of the program's selects too,
    // and may go first (the program's end frees them newest first): the
    // UNION forgets it.
    if (const data_program* p = current_data())
        for (select_rec* o = p->selects; o; o = o->next)
            if (o->union_part == s) o->union_part = nullptr;
    unlink_select(s);
    delete s;
}

void free_all_selects()
{
    data_program* p = current_data();
    if (!p) return;
    while (p->selects) free_select(p->selects);
}

int has_selects()
{
    const data_program* p = current_data();
    return p && p->selects ? 1 : 0;
}

int is_sel_field(uint32_t def, uint32_t field)
{
    const uint8_t* d = at(def);
    for (uint32_t e = u24_at(d, select_def::first_field); e; e = u24_at(at(e), sel_field::next))
        if (u24_at(at(e), sel_field::field) == field && (u16_at(at(e), sel_field::flags) & sel_field::flag_selected))
            return 1;
    for (uint32_t f = u24_at(d, select_def::first_object); f; f = u24_at(at(f), sel_object::next)) {
        if (!(u16_at(at(f), sel_object::flags) & sel_object::flag_all_fields)) continue;
        bool held = false;
        for_object_fields(u24_at(at(f), sel_object::object), [&](uint32_t fld, int) { held = held || fld == field; });
        if (held) return 1;
    }
    return 0;
}

void mark_sel_objects(select_rec* s)
{
    for (sel_node* n = s->nodes; n; n = n->next) info_of(n->object).flags |= objf::extract_after;
}

void unmark_sel_objects(select_rec* s)
{
    for (sel_node* n = s->nodes; n; n = n->next) info_of(n->object).flags &= ~objf::extract_after;
}

}  // namespace quo
