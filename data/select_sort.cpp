// Opening selects, their sort files, the scroll log of a screen's select,
// turning the reading direction and re-reading the current row.
//
// A sort file is a memory file with a definition the select builds for
// itself: its record is the front of the select buffer (the FOR UPDATE
// position, the whole records and the carried items), its key the sort key
// (unique for DISTINCT, so that duplicate rows fall out on writing). A
// grouped select sorts its rows into one file and writes the groups into a
// second, ordered by ORDER BY. The files live in the program's memory-file
// set (spilling to private 0600 files) and are erased when the select is
// freed or sorted again, and when the program is unloaded.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/values/storage.h"
#include "data/access/am_support.h"
#include "data/access/memfile.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select_internal.h"
#include "platform/clock.h"

namespace quo {

namespace {

using namespace sel;

constexpr int name_size = 64;

// ---- the definition -----------------------------------------------------------

// A definition being built: op-table records whose links are offsets from
// the buffer's start (offset 0 is never a record). The object record comes
// first, at def_object.
constexpr uint32_t def_object = 4;
struct def_builder {
    std::vector<uint8_t> buf = std::vector<uint8_t>(4, 0);
    uint32_t alloc(uint32_t n)
    {
        const uint32_t at = uint32_t(buf.size());
        buf.resize(buf.size() + n, 0);
        return at;
    }
    uint8_t* p(uint32_t off) { return buf.data() + off; }
};

struct def_field {
    uint32_t record = 0;      // the copied op_field in the definition
    const sel_item* item = nullptr;
    const sel_node* node = nullptr;
    uint32_t field = 0;       // the program's op_field
};

// The sort file definition: the object, a link and field record for every
// value of the sort record, and one key.
std::vector<uint8_t> gen_sort_ob(select_rec* s, const std::vector<sel_item*>& key, bool unique)
{
    def_builder d;
    const uint32_t object = d.alloc(op_object::size);  // at def_object
    set_u16(d.p(object), op_object::record_size, uint16_t(s->record_length));
    set_u16(d.p(object), op_object::flags, op_object::flag_whole_record);
    set_u8(d.p(object), op_object::file_type, 'M');
    std::vector<def_field> fields;
    auto add = [&](uint32_t field, int offset, const sel_item* item, const sel_node* node) {
        const uint32_t link = d.alloc(op_obj_field::size);
        set_u24(d.p(link), op_obj_field::object, object);
        set_u16(d.p(link), op_obj_field::offset, uint16_t(offset));
        set_u24(d.p(link), op_obj_field::next_of_object, u24_at(d.p(object), op_object::first_field));
        set_u24(d.p(object), op_object::first_field, link);
        if (!field) return;
        const uint32_t f = d.alloc(op_field::size);
        std::memcpy(d.p(f), at(field), op_field::size);
        set_u24(d.p(f), op_field::next, 0);
        set_u24(d.p(f), op_field::name, 0);
        set_u24(d.p(f), op_field::first_link, link);
        set_u24(d.p(f), op_field::column_name, 0);
        set_u24(d.p(link), op_obj_field::field, f);
        fields.push_back({f, item, node, field});
    };
    if (s->flags & select_def::flag_for_update) add(0, 0, nullptr, nullptr);
    for (sel_node* n = s->nodes; n; n = n->next)
        if ((n->flags & seln::whole_record) && n->record_offset >= 0 &&
            n->record_offset + n->reclen <= s->record_length)
            for_object_fields(n->object, [&](uint32_t f, int offset) { add(f, n->record_offset + offset, nullptr, n); });
    for (sel_item* i = s->items; i; i = i->next)
        if (i->sort_offset >= 0 && !(i->node && (i->node->flags & seln::whole_record))) add(i->field, i->sort_offset, i, nullptr);
    // The key.
    const uint32_t k = d.alloc(op_key::size);
    set_u24(d.p(object), op_object::first_key, k);
    set_u8(d.p(k), op_key::index_number, 1);
    if (unique) set_u16(d.p(k), op_key::flags, op_key::flag_unique);
    std::vector<uint32_t> used;
    uint32_t last_part = 0;
    int parts = 0;
    auto add_part = [&](uint32_t f, bool descending) {
        const uint32_t part = d.alloc(op_key_field::size);
        set_u24(d.p(part), op_key_field::field, f);
        set_u16(d.p(part), op_key_field::descending, descending ? 1 : 0);
        set_u24(d.p(last_part ? last_part : k), last_part ? op_key_field::next : op_key::first_part, part);
        last_part = part;
        used.push_back(f);
        ++parts;
    };
    for (const sel_item* i : key) {
        if (parts == max_key_parts) break;
        uint32_t found = 0;
        for (const def_field& f : fields)
            if (f.item == i || (f.node && f.node == i->node && f.field == i->field)) found = f.record;
        if (!found) misc_error("Internal error in gen_sort_ob");
        if (std::find(used.begin(), used.end(), found) == used.end()) add_part(found, (i->flags & seli::descending) != 0);
    }
    if (unique) {
        // Every other value takes part: rows that are equal in all of them
        // are one row. What eight parts cannot hold is compared as the
        // record's bytes.
        std::vector<uint32_t> rest;
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            if (std::find(used.begin(), used.end(), it->record) == used.end()) rest.push_back(it->record);
        if (parts + int(rest.size()) > max_key_parts && parts < max_key_parts) {
            rest.resize(size_t(max_key_parts - parts - 1));
            const uint32_t link = d.alloc(op_obj_field::size);
            const uint32_t f = d.alloc(op_field::size);
            const int start = (s->flags & select_def::flag_for_update) ? int(sizeof(rec_pos)) : 0;
            const int length = std::min(int(s->record_length) - start, 2047);
            set_u16(d.p(f), op_field::type_word, uint16_t(length));
            set_u16(d.p(f), op_field::element_size, uint16_t(length));
            set_u16(d.p(f), op_field::occurs, 1);
            set_u8(d.p(f), op_field::type_letter, 'A');
            set_u24(d.p(f), op_field::first_link, link);
            set_u24(d.p(link), op_obj_field::object, object);
            set_u24(d.p(link), op_obj_field::field, f);
            set_u16(d.p(link), op_obj_field::offset, uint16_t(start));
            // The whole-record field is reached from the key only: it lies
            // over the other fields.
            rest.push_back(f);
        }
        for (uint32_t f : rest)
            if (parts < max_key_parts) add_part(f, false);
    }
    if (parts == 0) {
        // No key given: the order the rows came in (a counter would do, but
        // the first value serves as well as any for a file that is read in
        // full).
        if (!fields.empty()) add_part(fields.back().record, false);
    }
    return std::move(d.buf);
}

// ---- sort file operations -----------------------------------------------------

// One call of the memory file method with a sort file definition, which
// stands in for the operations image while the method reads it.
int sort_io(int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno, const std::vector<uint8_t>& def)
{
    push_op_image(def.data(), nullptr);
    const int r =
        mem_file_io(op, flags | amf::local_only, handle, buffer, reclen, nullptr, keyno, def.data() + def_object, 0);
    pop_op_image();
    return r;
}

const std::vector<uint8_t>& file_def(const select_rec* s) { return s->group_file ? s->group_def : s->sort_def; }

// Creates and opens a sort file under a new name. The handle, or -1.
int create_sort_file(select_rec* s, const std::vector<uint8_t>& def, std::string& name, bool quiet)
{
    char text[name_size] = "";
    if (sort_io(am_temp_name, 0, -1, text, name_size, 0, def) < 0) {
        if (quiet) return -1;
        misc_error("Can't generate sort file name (err=%d)", errno);
    }
    name = text;
    int h;
    int retries = 0;
    for (;;) {
        h = sort_io(am_open, amf::create | 0x1000, 0, name.data(), s->record_length, 0, def);
        if (h >= 0) break;
        if ((iserrno == 24 || iserrno == 104) && close_lru_file(0, 0)) continue;
        if (iserrno == 144 && ++retries <= 20) {
            sleep_seconds(1);
            continue;
        }
        if (quiet) return -1;
        misc_error("Can't create sort file (errno=%d) '%s'", iserrno, name.c_str());
    }
    s->sort_open_flags = int16_t(amf::local_only);
    return h;
}

void drop_sort_file(const std::vector<uint8_t>& def, int16_t& handle, std::string& name)
{
    if (handle >= 0) sort_io(am_close, 0, handle, nullptr, 0, 0, def);
    handle = -1;
    if (!name.empty()) {
        for (int tries = 0; sort_io(am_erase, 0, -1, name.data(), 0, 0, def) < 0 && iserrno == 144 && tries < 20; ++tries)
            sleep_seconds(1);
        name.clear();
    }
}

// The sort file's handle, opened again when it was closed.
int sort_handle(select_rec* s)
{
    s->last_use = next_use_stamp();
    if (s->sort_handle >= 0) return s->sort_handle;
    int h;
    while ((h = sort_io(am_open, 0, 0, s->sort_name.data(), s->record_length, 0, file_def(s))) < 0 &&
           (iserrno == 24 || iserrno == 104) && close_lru_file(0, 0)) {
    }
    if (h < 0) misc_error("Can't re-open sort file '%s' (error=%d)", s->sort_name.c_str(), iserrno);
    s->sort_handle = int16_t(h);
    s->flags |= selr::row_invalid;
    // The reading goes on from the last record read.
    if (!rec_pos_is_zero(s->sort_pos)) {
        const rec_pos saved = global_pos;
        global_pos = s->sort_pos;
        sort_io(am_set_pos, 0, h, nullptr, 0, 1, file_def(s));
        global_pos = saved;
    }
    return h;
}

// Writes the current row (am_write), its rewrite or its delete.
int write_sort_record(select_rec* s, int op, bool quiet)
{
    const int h = sort_handle(s);
    int r;
    if (op == am_write) {
        r = sort_io(am_write, 0, h, s->buffer, s->record_length, 1, file_def(s));
    } else {
        std::vector<uint8_t> old(size_t(s->record_length));
        r = sort_io(am_read, amf::current, h, old.data(), s->record_length, 1, file_def(s));
        if (r == 0) r = sort_io(op, 0, h, op == am_rewrite ? s->buffer : old.data(), s->record_length, 1, file_def(s));
        if (op == am_delete) s->flags |= selr::row_invalid;
    }
    if (r < 0 && iserrno == 100 && (s->flags & select_def::flag_distinct)) r = 0;
    if (r < 0) {
        if (quiet) return -1;
        misc_error("Error %d updating sort file '%s'", iserrno, s->sort_name.c_str());
    }
    s->last_write = ++sel_state().write_sequence;
    return 0;
}

// The progress window of a long sort of the running screen's select, and
// its Cancel.
struct progress {
    bool screen = false;
    std::time_t start = 0;
    bool shown = false;
    bool cancelled()
    {
        if (!screen) return false;
        if (!shown && platform::current_time() - start >= 3) {
            show_progress(1);
            shown = true;
        }
        return shown && screen_code().progress_cancel;
    }
    ~progress()
    {
        if (shown) show_progress(0);
    }
};

// A screen's select: the running screen's, or one being made for a screen
// (a new sort order of its grid).
bool is_screen_select(select_rec* s)
{
    return (s->flags & select_def::flag_screen) || (sel_hooks().screen_select && sel_hooks().screen_select() == s);
}

// The sort file is built: its rows are the select's from its first on.
int finish_sort_file(select_rec* s)
{
    s->sort_pos = rec_pos{};
    s->flags &= ~(selr::ends | selr::sort_required);
    s->flags |= selr::sorted | selr::first_pending;
    sort_io(am_start, amf::first, s->sort_handle, s->buffer, s->record_length, 1, file_def(s));
    return 0;
}

// Regroups a sorted grouped select: each run of rows with equal GROUP BY
// values becomes one row of a new file.
int regroup(select_rec* s, progress& pr, bool quiet)
{
    if (s->group_def.empty()) {
        std::vector<sel_item*> key = s->sort_key;
        if (s->regroup_reorders) {
            key.clear();
            for (sel_order* o = s->order_by; o; o = o->next) key.push_back(o->item);
        }
        s->group_def = gen_sort_ob(s, key, (s->flags & select_def::flag_distinct) != 0);
    }
    std::string name;
    const int h = create_sort_file(s, s->group_def, name, quiet);
    if (h < 0) return -1;
    const int old = sort_handle(s);
    s->flags |= selr::first_pending | selr::group_changed;
    bool any = false;
    auto write_group = [&]() {
        int r = sort_io(am_write, 0, h, s->buffer, s->record_length, 1, s->group_def);
        if (r < 0 && iserrno == 100 && (s->flags & select_def::flag_distinct)) r = 0;
        if (r < 0 && !quiet) misc_error("Error %d updating sort file '%s'", iserrno, name.c_str());
        return r;
    };
    sort_io(am_start, amf::first, old, s->buffer, s->record_length, 1, s->sort_def);
    while (sort_io(am_read, amf::next, old, s->buffer, s->record_length, 1, s->sort_def) == 0) {
        any = true;
        if (group_step(s, false) == 0 && write_group() < 0) return -1;
        if (pr.cancelled()) {
            show_message_text("Reverting to default sort order!");
            int16_t nh = int16_t(h);
            drop_sort_file(s->group_def, nh, name);
            return -1;
        }
    }
    if (any) {
        if (group_step(s, true) == 0 && write_group() < 0) return -1;
    } else if (!s->group_by) {
        if (emit_empty_group(s) == 0 && write_group() < 0) return -1;
    }
    drop_sort_file(s->sort_def, s->sort_handle, s->sort_name);
    s->sort_handle = int16_t(h);
    s->sort_name = name;
    s->group_file = true;
    return 0;
}

// The key of a group: its GROUP BY values, compared as group breaks
// compare them.
struct group_key_less {
    const std::vector<const sel_item*>* items;
    bool operator()(const std::string& a, const std::string& b) const
    {
        size_t at = 0;
        for (const sel_item* i : *items) {
            const int n = item_bytes(i);
            if (const int c = compare_keys(a.data() + at, b.data() + at, n, i->type_word)) return c < 0;
            at += size_t(n);
        }
        return false;
    }
};

// A group of the rows read so far: its last row and its aggregates.
struct group_entry {
    std::vector<uint8_t> row;
    std::vector<aggr_slot> slots;
};

// Grouping without sorting the rows: each row adds to the aggregates of its
// group, found by its GROUP BY values, and becomes the group's last row;
// the groups (their HAVING holding) are then written in their order to the
// groups' file. 1 done, 0 more groups than are held in memory (the rows are
// to be sorted instead), -1 a failure.
int group_in_memory(select_rec* s, progress& pr, bool quiet)
{
    std::vector<const sel_item*> items;
    for (sel_order* o = s->group_by; o; o = o->next) {
        if (o->item->buf_offset < 0) return 0;
        items.push_back(o->item);
    }
    std::map<std::string, group_entry, group_key_less> groups(group_key_less{&items});
    std::string key;
    while (fetch_plain(s, seld::next) == 0) {
        key.clear();
        for (const sel_item* i : items)
            key.append(reinterpret_cast<const char*>(s->buffer + i->buf_offset), size_t(item_bytes(i)));
        auto it = groups.find(key);
        if (it == groups.end()) {
            if (groups.size() >= sel_state().groups_in_memory) return 0;
            group_entry g;
            g.slots = s->aggregates;
            for (aggr_slot& slot : g.slots) {
                slot.count = 0;
                slot.seen.clear();
            }
            it = groups.emplace(key, std::move(g)).first;
        }
        group_entry& g = it->second;
        for (aggr_slot& slot : g.slots)
            if (slot.def && u24_at(at(slot.def), sel_aggr::next_in_section) == sel_aggr::select_list)
                proc_aggr(s, slot);
        g.row.assign(s->buffer, s->buffer + s->buffer_length);
        if (pr.cancelled()) {
            show_message_text("Reverting to default sort order!");
            return -1;
        }
    }
    if (s->group_def.empty()) s->group_def = gen_sort_ob(s, s->sort_key, (s->flags & select_def::flag_distinct) != 0);
    std::string name;
    const int h = create_sort_file(s, s->group_def, name, quiet);
    if (h < 0) return -1;
    s->sort_handle = int16_t(h);
    s->sort_name = name;
    s->group_file = true;
    for (auto& [k, g] : groups) {
        std::memcpy(s->buffer, g.row.data(), g.row.size());
        s->aggregates.swap(g.slots);
        int r = emit_group(s);
        s->aggregates.swap(g.slots);
        if (r == 0 && write_sort_record(s, am_write, quiet) < 0) return -1;
    }
    return 1;
}

// Reads every row through the plan into a new sort file.
int build_sort_file(select_rec* s, bool quiet)
{
    progress pr;
    pr.screen = is_screen_select(s);
    pr.start = platform::current_time();
    s->group_file = false;
    if ((s->flags & selr::grouped) && s->group_by && !s->regroup_reorders) {
        const int r = group_in_memory(s, pr, quiet);
        if (r < 0) return -1;
        if (r > 0) return finish_sort_file(s);
        // Too many groups to hold: the rows are read again and sorted.
        s->flags &= ~selr::ends;
        s->flags |= selr::first_pending | selr::group_changed;
        s->row_count = 0;
    }
    if (s->sort_def.empty())
        s->sort_def = gen_sort_ob(s, s->sort_key,
                                  (s->flags & select_def::flag_distinct) && !(s->flags & selr::grouped));
    const int h = create_sort_file(s, s->sort_def, s->sort_name, quiet);
    if (h < 0) return -1;
    s->sort_handle = int16_t(h);
    s->last_use = next_use_stamp();
    while (fetch_plain(s, seld::next) == 0) {
        if (write_sort_record(s, am_write, quiet) < 0) return -1;
        if (pr.cancelled()) {
            show_message_text("Reverting to default sort order!");
            drop_sort_file(s->sort_def, s->sort_handle, s->sort_name);
            return -1;
        }
    }
    if ((s->flags & selr::grouped) && regroup(s, pr, quiet) < 0) return -1;
    return finish_sort_file(s);
}

// Re-reads the object of a FOR UPDATE row at the position the row carries.
int reread_row_object(select_rec* s, bool lock)
{
    const uint32_t object = s->nodes->object;
    std::memcpy(&global_pos, s->buffer, sizeof(rec_pos));
    if (rec_pos_is_zero(global_pos)) return -1;
    if (read_by_position(object, 0, 1) < 0) return -1;
    // Going to a position reads the record only on a relational table;
    // the other methods are read there.
    if (lock) {
        if (read_object_current(object, recm::lock, work_record(), 0) < 0) return -2;
    } else if (!(info_of(object).flags & objf::rdbms_held) && read_object_current(object, 0, work_record(), 0) < 0) {
        return -1;
    }
    return test_sel_row(s, 0) ? 0 : -1;
}

}  // namespace

namespace sel {

int change_sort_row(select_rec* s, int op) { return write_sort_record(s, op, true); }

void erase_sort_file(select_rec* s)
{
    if (s->sort_handle >= 0 || !s->sort_name.empty()) drop_sort_file(file_def(s), s->sort_handle, s->sort_name);
    s->sort_handle = -1;
    s->group_file = false;
}

int read_sort_file(select_rec* s, int direction)
{
    const int h = sort_handle(s);
    const bool for_update = (s->flags & select_def::flag_for_update) != 0;
    const bool screen = (s->flags & select_def::flag_screen) != 0;
    uint32_t flags = direction == seld::previous || direction == seld::last ? amf::previous : amf::next;
    if (direction == seld::first || direction == seld::last)
        sort_io(am_start, direction == seld::first ? amf::first : amf::last, h, s->buffer, s->record_length, 1,
                file_def(s));
    for (;;) {
        if (sort_io(am_read, flags, h, s->buffer, s->record_length, 1, file_def(s)) < 0) break;
        if (sort_io(am_get_pos, 0, h, nullptr, 0, 1, file_def(s)) == 0) s->sort_pos = global_pos;
        if (for_update) {
            const int r = reread_row_object(s, !screen);
            if (r == -2 && iserrno == 107) break;
            if (r < 0) continue;
        }
        s->flags &= ~(selr::ends | selr::first_pending);
        return 0;
    }
    s->flags |= flags == amf::next ? selr::after_last : selr::before_first;
    if (iserrno != 107) iserrno = 110;
    return -1;
}

void add_to_scroll_log(select_rec* s)
{
    if (s->flags & select_def::flag_for_update) {
        uint8_t entry[2 * sizeof(rec_pos)];
        std::memcpy(entry, s->buffer, sizeof(rec_pos));
        std::memcpy(entry + sizeof(rec_pos), &s->sort_pos, sizeof(rec_pos));
        put_scroll_log(s->log, entry, 0);
        return;
    }
    put_scroll_log(s->log, s->buffer, 0);
}

int read_scroll_log(select_rec* s, int direction)
{
    int step = direction == seld::previous || direction == seld::last ? -1 : 1;
    if (s->flags & selr::reverse) step = -step;
    const bool for_update = (s->flags & select_def::flag_for_update) != 0;
    for (;;) {
        if (!for_update) {
            const int r = read_scroll_entry(s->log, s->buffer, step);
            if (r == 0) s->flags &= ~(selr::first_pending | selr::ends);
            return r;
        }
        uint8_t entry[2 * sizeof(rec_pos)];
        const int r = read_scroll_entry(s->log, entry, step);
        if (r != 0) return r;
        std::memcpy(s->buffer, entry, sizeof(rec_pos));
        std::memcpy(&s->sort_pos, entry + sizeof(rec_pos), sizeof(rec_pos));
        if (reread_row_object(s, false) == 0) {
            s->flags &= ~(selr::first_pending | selr::ends);
            return 0;
        }
        // The row has gone: its entry is marked so.
        std::memset(entry, 0, sizeof(rec_pos));
        put_scroll_log(s->log, entry, 1);
    }
}

}  // namespace sel

int open_select(select_rec* s, int rerun, int reverse, int quiet)
{
    s->flags &= ~(selr::row_invalid | selr::ends | selr::repositioned | selr::log_restarted | selr::reverse);
    s->flags |= selr::first_pending;
    if (reverse) s->flags |= selr::reverse;
    s->group_emitted = false;
    s->row_count = 0;
    zero_aggregates(s);
    if (s->log) {
        free_scroll_log(s->log);
        s->log = nullptr;
    }
    if (s->union_part) {
        free_select(s->union_part);
        s->union_part = nullptr;
    }
    s->union_member = 0;
    sel_state().current = s;
    if (!rerun && (s->flags & selr::sorted)) {
        s->sort_pos = rec_pos{};
        sort_io(am_start, reverse ? amf::last : amf::first, sort_handle(s), s->buffer, s->record_length, 1, file_def(s));
        return 0;
    }
    if (s->flags & (selr::sort_required | selr::sorted)) {
        s->flags |= selr::sort_required;
        s->flags &= ~selr::sorted;
        erase_sort_file(s);
        if (build_sort_file(s, quiet != 0) < 0) {
            erase_sort_file(s);
            s->flags &= ~(selr::sort_required | selr::sorted);
            return -1;
        }
        return 0;
    }
    if (s->flags & select_def::flag_screen) {
        bool needs_log = (s->flags & select_def::flag_union) || s->group_by ||
                         u24_at(at(s->def), select_def::having) || !s->aggregates.empty();
        for (sel_node* n = s->nodes; n && !needs_log; n = n->next) needs_log = n->type_letter != 'M';
        if (needs_log) {
            s->log = new_scroll_log((s->flags & select_def::flag_for_update) ? int(2 * sizeof(rec_pos))
                                                                             : std::max<int>(s->record_length, 1));
            if (s->log) reset_scroll_log(s->log, false, 0);
        }
    }
    return 0;
}

void close_sort_files()
{
    data_program* p = current_data();
    if (!p) return;
    for (select_rec* s = p->selects; s; s = s->next) close_sort_file(s);
}

void close_sort_file(select_rec* s)
{
    if (s->sort_handle < 0) return;
    sort_io(am_close, 0, s->sort_handle, nullptr, 0, 0, file_def(s));
    s->sort_handle = -1;
}

select_rec* lru_sort_file(uint32_t* stamp)
{
    data_program* p = current_data();
    select_rec* best = nullptr;
    if (p)
        for (select_rec* s = p->selects; s; s = s->next)
            if (s->sort_handle >= 0 && (!best || s->last_use < best->last_use)) best = s;
    if (stamp) *stamp = best ? best->last_use : 0;
    return best;
}

void mark_sel_current(select_rec* s)
{
    s->flags &= ~selr::ends;
    s->flags |= selr::row_invalid;
    if (s->log) {
        reset_scroll_log(s->log, false, 0);
        s->flags |= selr::log_restarted;
    }
    if (!(s->flags & selr::sorted)) {
        s->flags |= selr::repositioned;
        return;
    }
    // A sorted select starts its file at the current values.
    for (sel_item* i = s->items; i; i = i->next) {
        if (i->sort_offset < 0) continue;
        const uint8_t* from = i->node ? object_record(i->node->object) + i->rec_offset
                                      : field_data_addr(nullptr, i->field, 0, 0, 0);
        if ((s->flags & select_def::flag_distinct) && (i->flags & seli::selected) && !(i->flags & seli::carried)) {
            uint8_t* to = s->buffer + i->sort_offset;
            if (s->flags & selr::reverse)
                set_high_value(to, i->type_word, i->kind);
            else
                set_low_value(to, i->type_word);
            continue;
        }
        std::memcpy(s->buffer + i->sort_offset, from, i->element_size);
    }
    for (sel_node* n = s->nodes; n; n = n->next)
        if ((n->flags & seln::whole_record) && n->record_offset >= 0)
            std::memcpy(s->buffer + n->record_offset, object_record(n->object), size_t(n->reclen));
    sort_io(am_start, (s->flags & selr::reverse) ? amf::previous : 0, sort_handle(s), s->buffer, s->record_length, 1,
            file_def(s));
}

namespace {

// The ORDER BY values the objects' records hold now, one after the other.
std::string order_values_now(select_rec* s)
{
    std::string out;
    for (sel_order* o = s->order_by; o; o = o->next) {
        const sel_item* i = o->item;
        const uint8_t* now = i->node ? object_record(i->node->object) + i->rec_offset
                                     : field_data_addr(nullptr, i->field, 0, 0, 0);
        out.append(reinterpret_cast<const char*>(now), size_t(item_bytes(i)));
    }
    return out;
}

// Whether the row just fetched has other ORDER BY values than those held
// when the turn began.
bool order_values_differ(select_rec* s, const std::string& held)
{
    size_t at = 0;
    for (sel_order* o = s->order_by; o; o = o->next) {
        const sel_item* i = o->item;
        const int n = item_bytes(i);
        if (i->buf_offset >= 0 && at + size_t(n) <= held.size() &&
            item_values_differ(i, s->buffer + i->buf_offset, reinterpret_cast<const uint8_t*>(held.data() + at)))
            return true;
        at += size_t(n);
    }
    return false;
}

int fetch_filtered(select_rec* s, int direction, bool filter, const std::string& held)
{
    for (;;) {
        if (fetch_select(s, direction) < 0) return -1;
        load_sel_row(s);
        if (!filter || !sel_hooks().row_filter || sel_hooks().row_filter(s) == 0) return 0;
        if (order_values_differ(s, held)) return -1;
    }
}

}  // namespace

int reverse_select(select_rec* s, int flip, int reposition, int filter)
{
    if (flip) {
        s->flags ^= selr::reverse;
        if (s->log && s->log->count > 0)
            s->flags |= selr::skip_current;
        else
            s->flags &= ~selr::skip_current;
    } else {
        s->flags &= ~(selr::reverse | selr::skip_current);
    }
    const int direction = (s->flags & selr::reverse) ? seld::previous : seld::next;
    bool search = false;
    bool have_pos = false;
    rec_pos wanted{};
    sel_node* first = s->nodes;
    if (!flip && reposition && first && !first->next && (s->flags & select_def::flag_for_update)) {
        const char type = first->type_letter;
        if (s->order_by || (type != 'I' && type != 'M')) {
            obj_info& oi = info_of(first->object);
            if (oi.flags & objf::no_current) {
                search = true;
            } else if (call_driver(first->object, am_get_pos, am_object_flags(first->object), oi.handle, nullptr, 0,
                                   oi.current_key) == 0) {
                wanted = global_pos;
                have_pos = true;
            }
        }
    }
    const std::string held = order_values_now(s);
    mark_sel_current(s);
    if (search) {
        // Where the object now stands: read it on in the select's direction.
        const uint32_t object = first->object;
        if (read_object(object, direction == seld::next ? recm::next : recm::previous, nullptr, 0) < 0)
            return reverse_select(s, 1, 0, filter);
        obj_info& oi = info_of(object);
        if (order_values_now(s) != held ||
            call_driver(object, am_get_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key) < 0) {
            s->flags |= selr::skip_current;
        } else {
            wanted = global_pos;
            have_pos = true;
        }
    }
    int r = fetch_filtered(s, direction, filter != 0, held);
    s->flags &= ~(selr::repositioned | selr::skip_current);
    if (r < 0) return -1;
    if (have_pos) {
        for (;;) {
            rec_pos here{};
            std::memcpy(&here, s->buffer, sizeof here);
            if (std::memcmp(&here, &wanted, sizeof here) == 0) return 0;
            if (order_values_differ(s, held)) {
                mark_sel_current(s);
                return fetch_filtered(s, direction, filter != 0, held);
            }
            if (fetch_filtered(s, direction, filter != 0, held) < 0) return -1;
        }
    }
    if (!flip && order_values_differ(s, held)) {
        mark_sel_current(s);
        s->flags |= selr::skip_current;
        return -1;
    }
    return 0;
}

int sel_reread(uint32_t object, select_rec* s, int lock, int load)
{
    if (s) {
        if (!s->nodes || s->nodes->object != object) misc_error("Internal error - lost object in sel_reread");
        const int r = read_object_current(object, lock ? recm::lock : 0, work_record(), 0);
        if (r < 0) return -1;
        if (!test_sel_row(s, 0)) {
            iserrno = 111;
            s->flags |= selr::row_invalid;
            return -1;
        }
        if (load) load_sel_row(s);
        return 0;
    }
    obj_info& oi = info_of(object);
    if (oi.flags & objf::no_current) {
        iserrno = 111;
        return -1;
    }
    if (read_object_current(object, lock ? recm::lock : 0, nullptr, 0) < 0) return -1;
    join_record(object);
    return 0;
}

void resync_sel_position(uint32_t object, select_rec* s)
{
    info_of(object).flags &= ~objf::reread_needed;
    if ((s->flags & selr::ends) || !s->log || s->log->count == 0) return;
    const int32_t saved = s->log->current;
    std::vector<uint8_t> entry(size_t(s->log->entry_size));
    rec_pos last{};
    bool found = false;
    while (read_scroll_entry(s->log, entry.data(), 1) == 0) {
        rec_pos p;
        std::memcpy(&p, entry.data(), sizeof p);
        if (!rec_pos_is_zero(p)) {
            last = p;
            found = true;
        }
    }
    if (found) return_to_position(object, &last);
    s->log->current = saved;
}

int get_sel_status(const select_rec* s)
{
    if (s->flags & (selr::row_invalid | selr::first_pending)) return sel_no_current_row;
    if (s->flags & selr::before_first) return sel_before_first;
    if (s->flags & selr::after_last) return sel_after_last;
    if (s->log && (s->flags & select_def::flag_for_update) && s->log->current >= 0 &&
        s->log->current < s->log->count) {
        std::vector<uint8_t> entry(size_t(s->log->entry_size));
        scroll_log* log = s->log;
        const int32_t saved = log->current;
        if (read_scroll_entry(log, entry.data(), 0) != 0) {
            log->current = saved;
            return sel_no_current_row;
        }
        log->current = saved;
        rec_pos p;
        std::memcpy(&p, entry.data(), sizeof p);
        if (rec_pos_is_zero(p)) return sel_no_current_row;
    }
    return sel_positioned;
}

}  // namespace quo
