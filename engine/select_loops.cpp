/*
 * Runs the SELECT and EXTRACT loops and puts them, with the pushes of select fields and
 * aggregates, into the engine's hooks. The record chains of a SELECT are walked once per code
 * area, and the names found are kept so that its sections can be checked against them. Both loops
 * hold the old values beside the new row: AFTER groups run while the program still sees the old
 * ones, then the new row is put in place, then BEFORE groups and the detail block run. Blocks
 * answer with 0, -1 or the offset of an operation, and that number decides whether a loop goes on,
 * skips or ends.
 */
#include "engine/select_loops.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fatal.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/scroll_log.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/data_link.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/terminate.h"

namespace quo {

namespace {

// Records link by offset, so a chain that runs back into itself would never end without this
// limit.
constexpr int max_chain = 65536;

// ---- checking the records of a select ------------------------------------------

template <typename Fn>
void walk(uint32_t first, int next_at, uint32_t size, Fn fn)
{
    // The next offset is read only after fn has run, and an offset of 0 ends the chain, so an
    // empty chain does not call fn. The 65537th record raises the operations-table error, which is
    // how a ring is caught. fn cannot stop the walk: a caller that has its answer early lets the
    // remaining records pass.
    int guard = 0;
    for (uint32_t r = first; r; r = u24_at(code_at(r, size), next_at)) {
        if (++guard > max_chain) ops_table_error();
        fn(r, code_at(r, size));
    }
}

bool holds(uint32_t object, uint32_t field)
{
    bool found = false;
    walk(u24_at(code_at(object, op_object::size), op_object::first_field), op_obj_field::next_of_object,
         op_obj_field::size, [&](uint32_t, const uint8_t* link) {
             found = found || u24_at(link, op_obj_field::field) == field;
         });
    return found;
}

// The value of a range bound has to be one of four push operations. The result of op_at is
// dropped; it is called for its check of the operation.
void check_value_op(uint32_t op)
{
    switch (opcode_at(op)) {
    case op_push_literal:
    case op_push_dated:
    case op_push_text_item:
    case op_push_select_field: op_at(op); break;
    default: ops_table_error();
    }
}

// What the statements around a select may name of it: its field entries
// and its aggregates.
struct select_names {
    // Both sets hold code offsets of records, not field offsets or aggregate numbers.
    std::unordered_set<uint32_t> entries, aggregates;
};

// The order of the passes matters: objects come first because entries refer to them, then the
// entries, then the lists that name entries, then the aggregates. The sets in names are complete
// only when the call returns.
void check_select_records(uint32_t def, int depth, select_names& names)
{
    if (depth > 64) ops_table_error();
    const uint8_t* d = code_at(def, select_def::size);
    std::unordered_set<uint32_t> froms;
    std::unordered_set<uint32_t>& entries = names.entries;
    walk(u24_at(d, select_def::first_object), sel_object::next, sel_object::size, [&](uint32_t f, const uint8_t* r) {
        const uint32_t object = checked_object(u24_at(r, sel_object::object));
        // A field listed under an object of the select has to be in that object's own field chain.
        walk(u24_at(r, sel_object::first_field), sel_obj_field::next, sel_obj_field::size,
             [&](uint32_t, const uint8_t* l) {
                 if (!holds(object, u24_at(l, sel_obj_field::field))) ops_table_error();
             });
        froms.insert(f);
    });
    if (froms.size() > 21) ops_table_error();
    // The entries are gathered in a walk of their own, because ring_next may name an entry further
    // down the chain.
    walk(u24_at(d, select_def::first_field), sel_field::next, sel_field::size,
         [&](uint32_t e, const uint8_t*) { entries.insert(e); });
    walk(u24_at(d, select_def::first_field), sel_field::next, sel_field::size, [&](uint32_t, const uint8_t* r) {
        const uint32_t field = checked_value_field(u24_at(r, sel_field::field));
        const uint16_t flags = u16_at(r, sel_field::flags);
        const uint32_t from = u24_at(r, sel_field::object);
        // Object 0 means the entry belongs to no object of the select. Host and computed entries
        // may name an object without being held by it, since break_value does not look for their
        // value in its record.
        if (from) {
            if (!froms.count(from)) ops_table_error();
            const uint32_t object = u24_at(code_at(from, sel_object::size), sel_object::object);
            if (!(flags & (sel_field::flag_host | sel_field::flag_computed)) && !holds(object, field))
                ops_table_error();
        }
        if (uint32_t h = u24_at(r, sel_field::host_object)) checked_object(h);
        // 0 is not accepted here, as it is never in the set: the only entry of a select has to
        // point to itself.
        if (!entries.count(u24_at(r, sel_field::ring_next))) ops_table_error();
        walk(u24_at(r, sel_field::first_range), key_range::next, key_range::size, [&](uint32_t, const uint8_t* k) {
            walk(u24_at(k, key_range::first_bound), range_bound::next, range_bound::size,
                 [&](uint32_t, const uint8_t* b) { check_value_op(u24_at(b, range_bound::value)); });
        });
    });
    for (int list : {select_def::order_by, select_def::group_by})
        walk(u24_at(d, list), list_entry::next, list_entry::size, [&](uint32_t, const uint8_t* l) {
            if (!entries.count(u24_at(l, list_entry::item))) ops_table_error();
        });
    const uint16_t count = u16_at(d, select_def::aggr_count);
    walk(u24_at(d, select_def::first_aggr), sel_aggr::next, sel_aggr::size, [&](uint32_t a, const uint8_t* r) {
        // Numbers count from 0: with aggr_count 3, the numbers 0, 1 and 2 pass and 3 is refused.
        if (u16_at(r, sel_aggr::number) >= count) ops_table_error();
        names.aggregates.insert(a);
    });
    // An aggregate's section chain leads to aggregates of this select.
    walk(u24_at(d, select_def::first_aggr), sel_aggr::next, sel_aggr::size, [&](uint32_t, const uint8_t* r) {
        // This needs the full set, hence the second walk: the chain may lead to an aggregate that
        // comes later in the list. 0 and select_list are end marks, not offsets to follow.
        const uint32_t chain = u24_at(r, sel_aggr::next_in_section);
        if (chain && chain != sel_aggr::select_list && !names.aggregates.count(chain)) ops_table_error();
    });
    if (u16_at(d, select_def::flags) & select_def::flag_union)
        for (uint32_t m = u24_at(d, select_def::next_member); m; m = u24_at(code_at(m, select_def::size), 0)) {
            // Members count towards the same limit as nesting, so a member list that leads back to
            // itself ends in the error. Starting from depth 0, 64 members pass and the 65th is
            // refused.
            if (++depth > 64) ops_table_error();
            // A member's names go into a set that is dropped, so the sections of the loop can name
            // only what the first select holds.
            select_names member;
            check_select_records(m, depth, member);
        }
}

// The BEFORE or AFTER sections of a SELECT loop: their break fields are
// entries of the select, and their aggregate chains lead through its
// aggregates.
void check_select_sections(uint32_t groups, const select_names& names)
{
    walk(groups, select_section::next, select_section::size, [&](uint32_t, const uint8_t* g) {
        walk(u24_at(g, select_section::break_fields), list_entry::next, list_entry::size,
             [&](uint32_t, const uint8_t* l) {
                 if (!names.entries.count(u24_at(l, list_entry::item))) ops_table_error();
             });
        int guard = 0;
        // walk does not fit here: this chain may also end in select_list, which must not be passed
        // to code_at as an offset.
        for (uint32_t a = u24_at(g, select_section::last_aggr); a && a != sel_aggr::select_list;
             a = u24_at(code_at(a, sel_aggr::size), sel_aggr::next_in_section))
            if (++guard > max_chain || !names.aggregates.count(a)) ops_table_error();
    });
}

// Tables checked once per code area.
struct checked_set {
    // Tells which code area the map belongs to; offsets from another area would mean other
    // records.
    const uint8_t* code = nullptr;
    std::unordered_map<uint32_t, select_names> defs;
};
checked_set g_checked;

// The reference outlives later additions, as unordered_map does not move its elements, but a call
// under another code area clears the map and ends it. run_select_loop is done with it before its
// first block runs.
const select_names& checked_names(uint32_t def)
{
    if (g_checked.code != rs().code) {
        g_checked.code = rs().code;
        g_checked.defs.clear();
    }
    auto it = g_checked.defs.find(def);
    if (it == g_checked.defs.end()) {
        select_names names;
        check_select_records(def, 0, names);
        // Entered only after the check has passed, so a definition found in the map needs no
        // second look.
        it = g_checked.defs.emplace(def, std::move(names)).first;
    }
    return it->second;
}

// ---- the blocks of the loops ----------------------------------------------------

uint32_t running_unit() { return rs().current_activation ? rs().current_activation->unit : 0; }

// A missing block counts as one that ran to its end and gives 0.
int32_t run_section(uint32_t chain) { return chain ? run_field_chain(running_unit(), chain, 0) : 0; }

// The sign is tested first because 0 and -1 are not offsets and must not reach opcode_at.
inline bool is_op(int32_t r, unsigned code) { return r > 0 && opcode_at(uint32_t(r)) == code; }
// A block result that ends the loop: -1, or an operation other than CONTINUE.
inline bool ends_loop(int32_t r) { return r != 0 && !is_op(r, op_continue); }

// ---- SELECT ------------------------------------------------------------------------

// The value of a break field in the previous row, one per field reference.
struct break_node {
    uint32_t entry = 0;
    std::vector<uint8_t> value;
    // Starts at 1 so that the first save copies the value of each node; later it holds the result
    // of the comparison with the fetched row, where nonzero means different.
    int16_t changed = 1;
};

// Adds only entries not yet in nodes. It is called for the BEFORE and then the AFTER groups with
// the same vector, so a field named in both has one saved value and one comparison per row.
void gather_break_items(uint32_t groups, std::vector<break_node>& nodes)
{
    walk(groups, select_section::next, select_section::size, [&](uint32_t, const uint8_t* g) {
        walk(u24_at(g, select_section::break_fields), list_entry::next, list_entry::size,
             [&](uint32_t, const uint8_t* l) {
                 const uint32_t entry = u24_at(l, list_entry::item);
                 for (const break_node& n : nodes)
                     if (n.entry == entry) return;
                 const uint8_t* f = checked_field(u24_at(code_at(entry, sel_field::size), sel_field::field));
                 break_node n;
                 n.entry = entry;
                 n.value.assign(u16_at(f, op_field::element_size), 0);
                 nodes.push_back(std::move(n));
             });
    });
}

// Only fields the group itself names count. With one group on region and one on city, a row with a
// new region but the same city runs the region group alone, unless the city group lists region
// too. A group without break fields never counts as changed and runs only when all is set.
bool group_changed(const uint8_t* group, const std::vector<break_node>& nodes)
{
    bool changed = false;
    walk(u24_at(group, select_section::break_fields), list_entry::next, list_entry::size,
         [&](uint32_t, const uint8_t* l) {
             const uint32_t entry = u24_at(l, list_entry::item);
             for (const break_node& n : nodes)
                 if (n.entry == entry && n.changed) changed = true;
         });
    return changed;
}

// Runs, in chain order, the groups with a changed field (all of them with
// all), each group's aggregates zeroed after its block, until a block gives
// something other than 0.
int32_t run_break_groups(select_rec* s, uint32_t groups, const std::vector<break_node>& nodes, bool all)
{
    int guard = 0;
    for (uint32_t g = groups; g; g = u24_at(code_at(g, select_section::size), select_section::next)) {
        if (++guard > max_chain) ops_table_error();
        const uint8_t* rec = code_at(g, select_section::size);
        if (!all && !group_changed(rec, nodes)) continue;
        const uint32_t aggregates = u24_at(rec, select_section::last_aggr);
        const int32_t r = run_section(u24_at(rec, select_section::chain));
        // Done before the result is looked at, so a block that ends the loop leaves its aggregates
        // at zero as well.
        reset_sel_aggrs(s, aggregates, 0);
        // A CONTINUE stops the groups that follow, just as a BREAK or -1 does; the caller tells
        // them apart.
        if (r != 0) return r;
    }
    return 0;
}

// The place of a break field's value: in its object's record, or the
// field's own place for an item outside the select buffer or computed.
const uint8_t* break_value(uint32_t entry)
{
    const uint8_t* e = code_at(entry, sel_field::size);
    const uint32_t field = u24_at(e, sel_field::field);
    const uint32_t from = u24_at(e, sel_field::object);
    const uint16_t flags = u16_at(e, sel_field::flags);
    uint32_t object = 0;
    if (from && !(flags & (sel_field::flag_host | sel_field::flag_computed)))
        object = u24_at(code_at(from, sel_object::size), sel_object::object);
    return field_address(field, object, 0);
}

void save_break_values(std::vector<break_node>& nodes)
{
    for (break_node& n : nodes) {
        // A node that compared equal keeps its older copy. Clearing changed here means the BEFORE
        // groups must have run already, since group_changed reads it.
        if (!n.changed) continue;
        n.changed = 0;
        std::memcpy(n.value.data(), break_value(n.entry), n.value.size());
    }
}

// The end of a fetch: 110 is the end of the rows; a FOR UPDATE row still
// locked after the wait is the statement's report.
void check_fetch_end(select_rec* s)
{
    if (iserrno == 110 || iserrno == 0) return;
    // The report names the first object of the select, or 0 when it has no nodes.
    const uint32_t object = s->nodes ? s->nodes->object : 0;
    report_object_error("SELECT", object, -1, false);
}

}  // namespace

// Take rows A 1, A 2, B 5 and an AFTER group on the letter that sums the number. Row one runs all
// BEFORE groups, row two changes nothing. The fetch of B finds the letter changed, so AFTER runs
// with 3 and the sum is zeroed before 5 is added; the fetch that finds no row runs AFTER with 5.
// Without rows no group runs and the result is 0.
int run_select_loop(uint32_t def, uint32_t detail, uint32_t before, uint32_t after)
{
    // A loop inside another's block gives the outer loop its select back.
    select_rec* const outer = sel_state().current;
    // The records are checked before new_select, so a bad table raises its error while no select
    // has been made yet.
    const select_names& names = checked_names(def);
    check_select_sections(before, names);
    check_select_sections(after, names);
    select_rec* s = new_select(def, nullptr, false);
    // Without a select the loop ends with 0, and the current select is put back as after a normal
    // end.
    if (!s) {
        sel_state().current = outer;
        return 0;
    }
    std::vector<break_node> nodes;
    gather_break_items(before, nodes);
    gather_break_items(after, nodes);
    bool first = true;
    int32_t result = 0;
    for (;;) {
        if (fetch_select(s, seld::next) < 0) {
            check_fetch_end(s);
            // While first is still set no row has come, so there is no group to close.
            if (!first) {
                mark_sel_objects(s);
                result = run_break_groups(s, after, nodes, true);
                unmark_sel_objects(s);
            }
            break;
        }
        if (!first) {
            // Compares the saved values with the fetched row before load_sel_row, so it is known
            // which groups end while the old row is still in place.
            for (break_node& n : nodes) n.changed = int16_t(cmp_sel_field(s, n.entry, n.value.data()));
            mark_sel_objects(s);
            result = run_break_groups(s, after, nodes, false);
            // A CONTINUE in an AFTER block drops only the remaining AFTER groups; the new row is
            // still loaded and processed.
            if (ends_loop(result)) {
                unmark_sel_objects(s);
                break;
            }
            unmark_sel_objects(s);
        }
        load_sel_row(s);
        // The row is added to the aggregates of the AFTER groups only now, behind the zeroing done
        // by run_break_groups. Added earlier, it would count in the group that has just ended.
        walk(after, select_section::next, select_section::size, [&](uint32_t, const uint8_t* g) {
            if (uint32_t a = u24_at(g, select_section::last_aggr)) run_sel_aggrs(s, a);
        });
        result = run_break_groups(s, before, nodes, first);
        if (ends_loop(result)) break;
        // Only a CONTINUE from a BEFORE block gets here as nonzero. It skips the detail block, but
        // the break values are still saved and first is cleared, so the next row is compared with
        // this one.
        const bool skip_detail = result != 0;
        save_break_values(nodes);
        first = false;
        if (!skip_detail) {
            result = run_section(detail);
            if (ends_loop(result)) break;
        }
        result = 0;
    }
    free_select(s);
    sel_state().current = outer;
    // A BREAK is a normal end for the caller, and it leaves the loop without the closing AFTER
    // groups. A CONTINUE can remain from those closing groups. Other operations and -1 go to the
    // caller.
    if (is_op(result, op_break) || is_op(result, op_continue)) return 0;
    return result;
}

// ---- EXTRACT ---------------------------------------------------------------------

namespace {

struct extract_state {
    uint32_t object = 0;
    int reclen = 0;
    // The record just read; the program does not see it until it has been accepted, except while
    // the conditions are tested.
    std::vector<uint8_t> candidate;
    std::vector<uint8_t> previous;  // the program's record before each candidate
    // Offsets of the two conditions, 0 when there is none.
    uint32_t when = 0, finish = 0;
};

// Whether a field of a group differs between two records of the object.
bool extract_fields_differ(const extract_state& x, const uint8_t* group, const uint8_t* a, const uint8_t* b)
{
    // A group without fields never differs, so its BEFORE block runs for the first record only and
    // its AFTER block at the end only.
    bool differ = false;
    walk(u24_at(group, break_group::fields), list_entry::next, list_entry::size, [&](uint32_t, const uint8_t* l) {
        if (differ) return;
        const uint32_t field = u24_at(l, list_entry::item);
        const uint8_t* f = checked_field(field);
        const int offset = rec_offs(x.object, field);
        differ = compare_keys(a + offset, b + offset, u16_at(f, op_field::element_size),
                              u16_at(f, op_field::type_word)) != 0;
    });
    return differ;
}

// 1 accepted, 0 skipped, -1 the stop condition holds.
int extract_test_record(extract_state& x)
{
    // Without conditions the record is accepted and the program's record is not touched.
    if (!x.when && !x.finish) return 1;
    uint8_t* record = object_record(x.object);
    // The conditions read the object's own record, so the candidate is lent to it for the test.
    std::memcpy(record, x.candidate.data(), size_t(x.reclen));
    int outcome = 1;
    // The stop condition comes first: a record that meets both conditions ends the loop and is not
    // processed.
    if (x.finish && select_condition_holds(x.finish))
        outcome = -1;
    else if (x.when && !select_condition_holds(x.when))
        outcome = 0;
    // Put back for each outcome, because the AFTER groups still have to see the old record.
    std::memcpy(record, x.previous.data(), size_t(x.reclen));
    return outcome;
}

int32_t extract_process_record(extract_state& x, const uint8_t* block, bool& first)
{
    uint8_t* record = object_record(x.object);
    obj_info& oi = info_of(x.object);
    // The first record has no group before it to close.
    if (!first) {
        oi.flags |= objf::extract_after;
        int guard = 0;
        for (uint32_t g = u24_at(block, extract_block::after); g;
             g = u24_at(code_at(g, 9), break_group::next)) {
            if (++guard > max_chain) ops_table_error();
            const uint8_t* group = code_at(g, 9);
            // The program's record still holds the old values here, so it serves as the other side
            // of the comparison.
            if (!extract_fields_differ(x, group, x.candidate.data(), record)) continue;
            const int32_t r = run_section(u24_at(group, break_group::chain));
            if (ends_loop(r)) {
                oi.flags &= ~objf::extract_after;
                return r;
            }
            if (r != 0) break;  // a CONTINUE stops the AFTER groups
        }
        oi.flags &= ~objf::extract_after;
    }
    // From here on the program sees the new record; the old one remains only in x.previous, which
    // the BEFORE groups are compared with.
    std::memcpy(record, x.candidate.data(), size_t(x.reclen));
    join_record(x.object);
    int guard = 0;
    for (uint32_t g = u24_at(block, extract_block::before); g; g = u24_at(code_at(g, 9), break_group::next)) {
        if (++guard > max_chain) ops_table_error();
        const uint8_t* group = code_at(g, 9);
        if (!first && !extract_fields_differ(x, group, record, x.previous.data())) continue;
        const int32_t r = run_section(u24_at(group, break_group::chain));
        // A CONTINUE returns too, which skips the remaining BEFORE groups and the detail block;
        // the caller then goes on with the next record.
        if (r != 0) {
            first = false;
            return r;
        }
    }
    first = false;
    return run_section(u24_at(block, extract_block::detail));
}

}  // namespace

int run_extract_loop(uint32_t block_offset)
{
    const uint8_t* block = code_at(block_offset, 18);
    const uint32_t key = u24_at(block, extract_block::key);
    uint8_t get[key_ref::size];
    // Worked on as a local copy, since its flags and values are changed below and the code area
    // has to stay as it is for the next run of the loop.
    std::memcpy(get, code_at(key, key_ref::size), key_ref::size);
    extract_state x;
    x.object = checked_object(u24_at(get, key_ref::object));
    x.reclen = object_reclen(x.object);
    x.when = u24_at(block, extract_block::when);
    x.finish = u24_at(block, extract_block::finish);
    // With into_work the reads land in the work record, so the program's record stays untouched
    // until a candidate is accepted.
    uint16_t mode = u16_at(get, key_ref::flags) | getm::into_work | key_ref::key_initialised;
    obj_info& oi = info_of(x.object);
    if (oi.log) {
        free_scroll_log(oi.log);
        oi.log = nullptr;
    }
    x.candidate.assign(size_t(x.reclen), 0);
    x.previous.assign(size_t(x.reclen), 0);
    const uint16_t directions = mode & (getm::next | getm::previous);
    // Without key values a forward loop is positioned at the first record and a backward one at
    // the last.
    if (!u24_at(get, key_ref::values)) mode |= (mode & getm::next) ? getm::first : getm::last;
    set_u16(get, key_ref::flags, uint16_t(mode & ~(getm::next | getm::previous)));
    rs().io_op = "EXTRACT";
    // Other failures of the positioning do not end the loop here; the first read decides.
    if (do_position(get) < 0 && (mode & getm::same) && get[key_ref::key_parts] == 0) return 0;
    mode = uint16_t((mode & ~(getm::first | getm::last)) | directions);
    // The values served the positioning only; the reads below go on from there.
    set_u24(get, key_ref::values, 0);
    uint8_t confirm[key_ref::size];
    bool confirming = false;
    // The scan itself reads without a lock, and a second key reads the current record again with
    // one. Records that fail the conditions are therefore not locked by this loop.
    if (mode & getm::lock) {
        mode &= uint16_t(~getm::lock);
        std::memcpy(confirm, get, key_ref::size);
        set_u16(confirm, key_ref::flags,
                uint16_t((mode & ~(getm::next | getm::previous)) | getm::current | getm::lock));
        confirming = true;
    }
    set_u16(get, key_ref::flags, mode);
    bool first = true, processed = false, locked = false;
    int32_t result = 0;
    int status = 0;
    for (;;) {
        // Set again for each read, because the blocks may have run operations that set another
        // name.
        rs().io_op = "EXTRACT";
        status = do_get(get, 1, 0);
        if (status < 0) break;
        std::memcpy(x.candidate.data(), work_record(), size_t(x.reclen));
        // Taken before the test, which overwrites the program's record for a moment and restores
        // it from this copy.
        std::memcpy(x.previous.data(), object_record(x.object), size_t(x.reclen));
        int t = extract_test_record(x);
        if (t < 0) {
            result = -1;
            break;
        }
        if (t == 0) continue;
        if (confirming) {
            if (do_get(confirm, 1, 0) < 0) {
                // A locked record stops the loop and is reported below; on another failure the
                // record is passed over.
                if (iserrno == 107) {
                    locked = true;
                    break;
                }
                continue;
            }
            // The record may have changed between the two reads, so the locked version replaces
            // the first and has to pass the conditions again.
            std::memcpy(x.candidate.data(), work_record(), size_t(x.reclen));
            t = extract_test_record(x);
            if (t < 0) {
                result = -1;
                break;
            }
            if (t == 0) continue;
        }
        processed = true;
        result = extract_process_record(x, block, first);
        // Blocks may have given the object a scroll log; it is freed before the next read, as it
        // was before the loop.
        if (info_of(x.object).log) {
            free_scroll_log(info_of(x.object).log);
            info_of(x.object).log = nullptr;
        }
        if (ends_loop(result)) break;
        result = 0;
    }
    if ((status < 0 && iserrno == 107) || locked) {
        rs().io_op = "EXTRACT (GET)";
        report_object_error("EXTRACT (GET)", x.object, status < 0 ? status : -1, false);
    }
    // The closing AFTER groups run after the last record or a stop condition, but not after a
    // BREAK or another operation, and not when no record was processed.
    if (processed && (result == 0 || result == -1)) {
        obj_info& info = info_of(x.object);
        info.flags |= objf::extract_after;
        result = 0;
        int guard = 0;
        for (uint32_t g = u24_at(block, extract_block::after); g; g = u24_at(code_at(g, 9), break_group::next)) {
            if (++guard > max_chain) ops_table_error();
            result = run_section(u24_at(code_at(g, 9), break_group::chain));
            if (result != 0) break;
        }
        // The AFTER blocks saw the last processed record; now the last one read takes its place.
        // If record 3 meets the stop condition, the blocks run with record 2 and the program is
        // left with record 3.
        std::memcpy(object_record(x.object), x.candidate.data(), size_t(x.reclen));
        join_record(x.object);
        info.flags &= ~objf::extract_after;
        if (result == -1 || is_op(result, op_break)) result = 0;
    } else if (processed && is_op(result, op_break)) {
        result = 0;
    } else if (!processed) {
        // A stop condition met by the first record leaves -1 here, which is also a normal end.
        result = 0;
    }
    return result;
}

void run_reselect()
{
    const activation* a = rs().current_activation;
    if (a && a->select) open_select(static_cast<select_rec*>(a->select), 1, 0, 0);
}

uint32_t checked_select(uint32_t def)
{
    // Called for its check alone; a definition already checked in this code area costs one lookup.
    checked_names(def);
    return def;
}

void register_select_engine()
{
    engine().data_loop = [](uint32_t offset) -> int {
        const uint8_t* op = op_at(offset);
        if (op[op_record::opcode] == op_extract) {
            rs().io_op = "EXTRACT";
            // Operations other than EXTRACT are read as a SELECT loop, so the hook must be called
            // for these two only.
            return run_extract_loop(u24_at(op, op_args::one_record::record));
        }
        using A = op_args::select_loop;
        rs().io_op = "SELECT";
        return run_select_loop(u24_at(op, A::select), u24_at(op, A::detail), u24_at(op, A::before),
                               u24_at(op, A::after));
    };
    engine().push_select_value = [](uint32_t offset) {
        const uint8_t* op = op_at(offset);
        if (op[op_record::opcode] == op_push_aggregate) {
            const uint32_t aggregate = u24_at(op, op_args::one_record::record);
            // The record's offset is checked before the push uses it, here and for the field
            // below.
            code_at(aggregate, sel_aggr::size);
            push_aggr(aggregate);
            return;
        }
        using A = op_args::push_select_field;
        code_at(u24_at(op, A::field), sel_field::size);
        push_sel_field(u24_at(op, A::field), u24_at(op, A::subscript));
    };
    engine().unload_data = [](program_ctx*) { free_all_selects(); };
    sel_hooks().push_operand = push_operand;
}

}  // namespace quo
