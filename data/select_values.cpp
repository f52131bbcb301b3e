// What statements see of a running select: the values of its items and
// aggregates pushed on the operations stack, the row loaded into the
// objects' records, and the group step of a grouped select, which
// accumulates the aggregates one row behind the reading, finds the group
// breaks and applies HAVING.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/fields.h"
#include "data/select_internal.h"

namespace quo {

namespace {

using namespace sel;

// The item of an entry in a select: by its item number, else by search.
sel_item* item_of_entry(select_rec* s, uint32_t entry)
{
    // Computed items are tried first, by their entry alone; the other items are found through the
    // object whose from equals the entry's.
    for (sel_item* c = s->computed; c; c = c->next_computed)
        if (c->entry == entry) return c;
    const uint32_t from = u24_at(at(entry), sel_field::object);
    sel_node* node = nullptr;
    for (sel_node* n = s->nodes; n && !node; n = n->next)
        if (n->from == from) node = n;
    if (!node) {
        // Entries read by no object (a UNION's own list) are the select's items.
        for (sel_item* i = s->items; i; i = i->next)
            if (i->entry == entry) return i;
        misc_error("Internal error 2 in push_sel_field");
    }
    for (sel_item* i = node->items; i; i = i->next_of_object)
        if (i->entry == entry) return i;
    misc_error("Internal error 3 in push_sel_field");
}

// The element of a subscript chain (0 without one), checked against the
// item's occurrences as field references are.
int element_of(const sel_item* i, uint32_t subscript)
{
    // Subscript 0 means no chain, which gives the first element. Otherwise the chain leaves one
    // number on the stack, which is popped here, rounded and made zero-based: 3 gives index 2,
    // while 0 gives -1 and is out of range.
    if (!subscript) return 0;
    run_chain(subscript);
    ops_stack& st = stack();
    const double v = st.values[st.top].number;
    --st.top;
    const long index = std::lround(v) - 1;
    if (index < 0 || index >= i->occurs) {
        // With the check off, a subscript out of range reads element 0, so the address
        // push_sel_field builds stays within the item.
        if (!fields_state().subscript_check_off)
            subscript_error(op_text(u24_at(at(i->field), op_field::name)), int(index + 1));
        return 0;
    }
    return int(index);
}

// Pushes the value on top of the stack into an aggregate's slot.
void store_value(aggr_slot& slot, const ops_stack_entry& e)
{
    // A numeric slot holds a double in its bytes, and a text value stored into it becomes 0.
    if (is_numeric_type(slot.type_word)) {
        const double v = is_numeric_type(e.type_word) ? e.value.number : 0.0;
        std::memcpy(slot.value.data(), &v, sizeof v);
        return;
    }
    // For text the type word is the length. The slot grows to the longest value it has held and
    // does not shrink; a shorter value is padded with blanks, so "ab" in a slot of 5 leaves three
    // blanks after it. A number stored into a text slot leaves it blank.
    const int length = is_numeric_type(e.type_word) ? 0 : e.type_word;
    if (length > slot.length) {
        slot.value.assign(size_t(length), ' ');
        slot.length = int16_t(length);
    }
    std::memset(slot.value.data(), ' ', slot.value.size());
    if (length) std::memcpy(slot.value.data(), e.value.text, size_t(length));
}

double slot_number(const aggr_slot& slot)
{
    double v;
    std::memcpy(&v, slot.value.data(), sizeof v);
    return v;
}

void zero_slot(aggr_slot& slot)
{
    // The value bytes stay as they were. A count of 0 is what marks them as meaningless: proc_aggr
    // then overwrites them and push_aggr ignores them.
    slot.count = 0;
    slot.seen.clear();
}

}  // namespace

namespace sel {

bool item_values_differ(const sel_item* i, const uint8_t* a, const uint8_t* b)
{
    return compare_keys(a, b, item_bytes(i), i->type_word) != 0;
}

void zero_aggregates(select_rec* s)
{
    for (aggr_slot& slot : s->aggregates) zero_slot(slot);
}

// The buffers alternate: the row just read stays in the one left, and the
// objects of a join that are not read for the next row keep their values
// only there. Reading goes on in the current buffer, so that buffer takes
// the row just read again before the next record is stored into it: at
// once when the step delivers nothing, at the next fetch when it delivers
// the row it holds (carry_row).
int group_step(select_rec* s, bool at_end)
{
    // On entry the current buffer holds the row just read. After the switch s->buffer holds the
    // row before it, which is the one the aggregates, the computed items and HAVING below must
    // see.
    uint8_t* previous = s->buffer;
    s->buffer = s->buffer == s->buffers[0].data() ? s->buffers[1].data() : s->buffers[0].data();
    const auto carry_now = [&] { std::memcpy(s->buffer, previous, size_t(s->buffer_length)); };
    // After the first row there is no earlier row to accumulate or compare, so the row is only
    // copied across and nothing is delivered.
    if (s->flags & selr::first_pending) {
        s->flags &= ~selr::first_pending;
        carry_now();
        return -1;
    }
    // The reset waits until the step after the break, because the delivered group's aggregates can
    // still be pushed until then. It must come before the accumulation below, which adds the new
    // group's first row.
    if (s->flags & selr::group_changed) {
        reset_sel_aggrs(s, 0, 1);
        s->flags &= ~selr::group_changed;
    }
    bool group_break = false;
    // At the end there is no newer row to compare. Without GROUP BY no break is found either, so
    // all rows form one group, delivered at the end.
    if (!at_end)
        for (sel_order* o = s->group_by; o; o = o->next) {
            const sel_item* i = o->item;
            if (i->buf_offset < 0) continue;
            if (item_values_differ(i, s->buffer + i->buf_offset, previous + i->buf_offset)) {
                group_break = true;
                s->flags |= selr::group_changed;
                break;
            }
        }
    // The older row is added whether or not a break was found, since it still belongs to the group
    // being closed. With group keys A, A, B the second step adds the first A; the third adds the
    // second A, sees B and delivers A with a count of 2; the step at the end adds B and delivers
    // it with a count of 1.
    for (aggr_slot& slot : s->aggregates)
        if (slot.def && u24_at(at(slot.def), sel_aggr::next_in_section) == sel_aggr::select_list) proc_aggr(s, slot);
    // -1 tells the caller that no row is delivered, either because the group goes on or because
    // HAVING rejected it. Only a delivered row has to stay in the buffer, so only then is the copy
    // put off.
    const int r = (!group_break && !at_end) ? -1 : emit_group(s);
    if (r == 0)
        s->carry_row = true;
    else
        carry_now();
    return r;
}

void carry_last_row(select_rec* s)
{
    // This must run before the next record is stored into s->buffer. Clearing the mark makes a
    // second call do nothing.
    if (!s->carry_row) return;
    s->carry_row = false;
    const uint8_t* last = s->buffer == s->buffers[0].data() ? s->buffers[1].data() : s->buffers[0].data();
    std::memcpy(s->buffer, last, size_t(s->buffer_length));
}

int emit_group(select_rec* s)
{
    // Items built from aggregates can be computed only now that the group is complete, and they
    // are put in the buffer before HAVING is tested.
    for (sel_item* c = s->computed; c; c = c->next_computed)
        if (c->flags & seli::from_aggregates) compute_item(s, c, s->buffer);
    if (uint32_t having = u24_at(at(s->def), select_def::having); having && !select_condition_holds(having)) return -1;
    return 0;
}

int emit_empty_group(select_rec* s)
{
    // With no rows read, the aggregates are reset and the items set to their initial values, so a
    // COUNT gives 0. HAVING still decides whether this row is delivered.
    s->flags &= ~selr::first_pending;
    reset_sel_aggrs(s, 0, 1);
    for (sel_item* i = s->items; i; i = i->next)
        if (i->buf_offset >= 0) init_field(s->buffer + i->buf_offset, i->type_word, i->kind, i->occurs);
    return emit_group(s);
}

}  // namespace sel

void push_sel_field(uint32_t entry, uint32_t subscript)
{
    select_rec* s = sel_state().current;
    if (!s) misc_error("Internal error 1 in push_sel_field");
    const uint16_t flags = u16_at(at(entry), sel_field::flags);
    // A host field is read from its object's record, not from the select's buffer, and its
    // subscript is resolved by field_data_addr.
    if (flags & sel_field::flag_host) {
        const uint32_t field = u24_at(at(entry), sel_field::field);
        const uint8_t* f = at(field);
        const uint8_t* p = field_data_addr(nullptr, field, u24_at(at(entry), sel_field::host_object), subscript, 0);
        push_field(p, u16_at(f, op_field::type_word), f[op_field::type_letter]);
        return;
    }
    sel_item* i = item_of_entry(s, entry);
    if (i->buf_offset < 0) misc_error("Internal error 3 in push_sel_field");
    const int element = element_of(i, subscript);
    push_field(s->buffer + i->buf_offset + element * i->element_size, i->type_word, uint16_t(i->kind));
}

void push_aggr(uint32_t aggregate)
{
    select_rec* s = sel_state().current;
    if (!s) misc_error("Internal error in push_aggr");
    // The aggregate's number is its index in s->aggregates.
    const uint16_t number = u16_at(at(aggregate), sel_aggr::number);
    if (number >= s->aggregates.size()) misc_error("Internal error in push_aggr");
    const aggr_slot& slot = s->aggregates[number];
    switch (slot.function) {
    case sel_aggr::count: push_number(double(slot.count)); return;
    // The slot keeps the running sum and the division is done only here: 4, 6 and 11 give 21 / 3 =
    // 7. An aggregate without values gives 0, which also avoids dividing by zero.
    case sel_aggr::avg: push_number(slot.count < 1 ? 0.0 : slot_number(slot) / slot.count); return;
    default:
        if (is_numeric_type(slot.type_word))
            push_number(slot.count < 1 ? 0.0 : slot_number(slot));
        else
            push_text(reinterpret_cast<const char*>(slot.value.data()), uint16_t(slot.count < 1 ? 0 : slot.length));
    }
}

void proc_aggr(select_rec* s, aggr_slot& slot)
{
    const uint32_t argument = u24_at(at(slot.def), sel_aggr::argument);
    // A COUNT that is not DISTINCT counts rows without evaluating its argument.
    if (slot.function == sel_aggr::count && !(slot.distinct && argument)) {
        ++slot.count;
        return;
    }
    if (!argument) return;
    // The argument chain may push the select's fields, and push_sel_field takes its select from
    // this shared state.
    sel_state().current = s;
    const int depth = stack_depth();
    run_chain(argument);
    if (stack_depth() != depth + 1) misc_error("Internal error in operations table - aborting");
    // The value stays on the stack while it is used, so each return below has to pop it exactly
    // once.
    const ops_stack_entry e = stack_entry(stack().top);
    if (slot.distinct) {
        // Each value counts once per run of the aggregate.
        std::string key;
        if (is_numeric_type(e.type_word)) {
            // The leading letter keeps a number apart from a text that happens to have the same
            // bytes.
            key.assign(1, 'N');
            key.append(reinterpret_cast<const char*>(&e.value.number), sizeof e.value.number);
        } else {
            key.assign(1, 'A');
            key.append(e.value.text, e.type_word);
        }
        // A value already seen leaves both the sum and the count alone: SUM(DISTINCT) over 5, 5, 7
        // gives 12 with a count of 2.
        if (!slot.seen.insert(key).second) {
            --stack().top;
            return;
        }
        if (slot.function == sel_aggr::count) {
            ++slot.count;
            --stack().top;
            return;
        }
    }
    // The first value is stored without a comparison, because the slot may still hold the previous
    // group's value, which could otherwise win a MIN or MAX.
    if (slot.count == 0) {
        store_value(slot, e);
    } else {
        switch (slot.function) {
        case sel_aggr::avg:
        case sel_aggr::sum: {
            const double v = slot_number(slot) + (is_numeric_type(e.type_word) ? e.value.number : 0.0);
            std::memcpy(slot.value.data(), &v, sizeof v);
            break;
        }
        case sel_aggr::max:
        case sel_aggr::min: {
            int c;
            if (is_numeric_type(slot.type_word))
                c = compare_numbers(slot_number(slot), is_numeric_type(e.type_word) ? e.value.number : 0.0);
            else
                c = collate_compare(reinterpret_cast<const char*>(slot.value.data()), slot.length,
                                    is_numeric_type(e.type_word) ? "" : e.value.text,
                                    is_numeric_type(e.type_word) ? 0 : e.type_word);
            // c compares the held value with the new one: for MAX, holding 3 and meeting 9 gives c
            // below 0 and 9 is stored. Equal values keep the one held.
            if ((slot.function == sel_aggr::max && c < 0) || (slot.function == sel_aggr::min && c > 0))
                store_value(slot, e);
            break;
        }
        default: misc_error("Internal error in proc_aggr");
        }
    }
    // MIN and MAX also count values that did not replace the held one, and AVG divides by this
    // count.
    ++slot.count;
    --stack().top;
}

void run_sel_aggrs(select_rec* s, uint32_t first)
{
    // A section's chain ends at 0 or at the select_list mark. That mark is a value in the link,
    // not an entry, so it must not be followed.
    for (uint32_t a = first; a && a != sel_aggr::select_list; a = u24_at(at(a), sel_aggr::next_in_section)) {
        const uint16_t number = u16_at(at(a), sel_aggr::number);
        if (number < s->aggregates.size()) proc_aggr(s, s->aggregates[number]);
    }
}

void reset_sel_aggrs(select_rec* s, uint32_t first, int all)
{
    // When all is set, first is ignored and only the select list's aggregates are cleared; those
    // of the section chains keep their values until reset through their own chain.
    if (all) {
        for (aggr_slot& slot : s->aggregates)
            if (slot.def && u24_at(at(slot.def), sel_aggr::next_in_section) == sel_aggr::select_list) zero_slot(slot);
        return;
    }
    for (uint32_t a = first; a && a != sel_aggr::select_list; a = u24_at(at(a), sel_aggr::next_in_section)) {
        const uint16_t number = u16_at(at(a), sel_aggr::number);
        if (number < s->aggregates.size()) zero_slot(s->aggregates[number]);
    }
}

void load_sel_row(select_rec* s)
{
    // Objects kept as whole records are restored first, in one copy each; their items are skipped
    // in the loop below.
    for (sel_node* n = s->nodes; n; n = n->next) {
        if (!(n->flags & seln::whole_record) || n->record_offset < 0) continue;
        std::memcpy(object_record(n->object), s->buffer + n->record_offset, size_t(n->reclen));
        join_record(n->object);
    }
    field_state& fs = fields_state();
    // join_field is called once per occurrence with the shared subscript set to it, so the
    // caller's subscript is saved here and put back at the end.
    const int16_t saved = fs.subscript;
    for (sel_item* i = s->items; i; i = i->next) {
        if (!(i->flags & seli::selected) || (i->flags & seli::equals_ring_next) || i->buf_offset < 0) continue;
        if (i->node && (i->node->flags & seln::whole_record)) continue;
        // An item with neither an object nor the computed flag is not loaded into a field.
        if (!i->node && !(i->flags & seli::computed)) continue;
        const uint32_t object = i->node ? i->node->object : 0;
        uint8_t* place = field_data_addr(nullptr, i->field, object, 0, 0);
        std::memcpy(place, s->buffer + i->buf_offset, size_t(item_bytes(i)));
        for (int e = 0; e < i->occurs; ++e) {
            fs.subscript = int16_t(e);
            join_field(i->field, object);
        }
    }
    fs.subscript = saved;
}

int cmp_sel_field(select_rec* s, uint32_t entry, const uint8_t* value)
{
    const uint16_t flags = u16_at(at(entry), sel_field::flags);
    if (flags & sel_field::flag_host) {
        const uint32_t field = u24_at(at(entry), sel_field::field);
        const uint8_t* p = field_data_addr(nullptr, field, u24_at(at(entry), sel_field::host_object), 0, 0);
        // The result is 1 for different and 0 for equal, without telling which is greater. Only
        // one element is compared, the first.
        return compare_keys(value, p, u16_at(at(field), op_field::element_size),
                            u16_at(at(field), op_field::type_word)) != 0;
    }
    const sel_item* i = item_of_entry(s, entry);
    // An item without a place in the buffer has nothing to compare and is reported as equal.
    if (i->buf_offset < 0) return 0;
    return compare_keys(value, s->buffer + i->buf_offset, i->element_size, i->type_word) != 0;
}

}  // namespace quo
