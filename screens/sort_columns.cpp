/*
 * Turns the columns handed over by the data grid into sort keys for the current activation's
 * select, and reads back from a select which way a field is sorted. The first job replaces
 * a->select and keeps its keys in the activation's screen state. The second reads only the select,
 * so its answer also covers an order the grid did not ask for.
 */
#include "screens/sort_columns.h"

#include "base/messages.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/screen.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/select_loops.h"
#include "screens/accept_fields.h"
#include "screens/grid_filters.h"
#include "screens/neighbours.h"
#include "screens/paging.h"
#include "screens/screen_state.h"

#include <vector>

namespace quo {

namespace {

activation* act() { return rs().current_activation; }

void refuse(int message)
{
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    show_message_fmt("%s", message_text(message));
    ack_message();
}

// The field a grid column of the screen shows, by the column's id; 0 when
// none (screens/grid_filters.h).
uint32_t column_field(uint32_t unit, int32_t id)
{
    grid_column column;
    return find_grid_column(unit, id, nullptr, column) ? column.field : 0;
}

}  // namespace

void apply_sort_columns()
{
    activation* a = act();
    if (!a) return;
    screen_act& st = *screen_of(a);
    sort_handover& h = grid_handover().sort;
    const uint32_t def = u24_at(code_at(a->unit, proc_header::size), proc_header::select);
    if (!def) {
        refuse(10048);
        return;
    }
    const bool reverse = review_of(a->unit).reverse;
    std::vector<sort_column> keys;
    // A zero id ends the list early: ids 12, 4, 0 give two keys, in that order.
    for (int i = 0; i < 5 && h.column_ids[i]; ++i) {
        const uint32_t field = column_field(a->unit, h.column_ids[i]);
        if (!field) {
            refuse(10047);
            // The keys found before the unknown column still apply; with none, the select gets its
            // own order.
            break;
        }
        const int ascending = h.ascending[i] ? 1 : 0;
        // A reversed review walks its list backwards, so the key is flipped: ascending 1 is stored
        // as 0.
        keys.push_back({field, reverse ? 1 - ascending : ascending});
    }
    h.column_ids[0] = 0;  // the hand-over is used once
    st.sort_keys = keys;
    if (a->select) free_select(static_cast<select_rec*>(a->select));
    a->select = nullptr;
    a->select = new_select(checked_select(def), st.sort_keys.empty() ? nullptr : &st.sort_keys, false);
    if (!a->select && screen_code().progress_cancel && !st.sort_keys.empty()) {
        // The sort was cancelled: the select in its own order.
        st.sort_keys.clear();
        // Cleared before the second build, which would otherwise start with the cancel still set.
        screen_code().progress_cancel = false;
        a->select = new_select(checked_select(def), nullptr, false);
    }
    screen_code().progress_cancel = false;
}

int get_sort_direction(uint32_t unit, uint32_t accept_op)
{
    activation* a = act();
    select_rec* s = a ? static_cast<select_rec*>(a->select) : nullptr;
    if (!s || opcode_at(accept_op) != op_accept) return 0;
    (void)unit;
    acc_field acc;
    get_acc(accept_op, acc, false);
    const uint32_t field = acc.field();
    const bool shown = condition_true(acc.at(accept_block::when));
    // An explicit order list decides alone; the nodes' keys count only without one.
    if (s->order_by) {
        for (sel_order* o = s->order_by; o; o = o->next) {
            if (!o->item || o->item->field != field) continue;
            if ((o->item->flags & seli::fixed) || !shown) return 0;
            return (o->item->flags & seli::descending) ? -1 : 1;
        }
        return 0;
    }
    for (sel_node* n = s->nodes; n; n = n->next)
        for (sel_item* i = n->items; i; i = i->next_of_object) {
            if (i->field != field) continue;
            if ((i->flags & seli::fixed) || !shown) return 0;
            // Being selected is not enough: the field must also be part of the node's key, else
            // the result is 0.
            for (const sel_item* part : n->key_parts)
                if (part == i || part->field == field) return (part->flags & seli::descending_part) ? -1 : 1;
            return 0;
        }
    return 0;
}

}  // namespace quo
