// Join rings and key ranges from a WHERE condition, studied once per field
// entry. The condition chain is postfix: operands, their compare op, AND
// and OR after their two operands. Both analyses walk it with a stack of
// lists, one slot per comparison: a join list of the entries the field is
// equated to, or a range list (alternatives, each an AND of bounds) of the
// values the field can take. Ranges only narrow what the engine reads (it
// tests every row against the whole WHERE), so every step may cover more
// values than the condition allows, never fewer: what cannot be studied is
// an empty slot, which means no restriction.
//
// Nothing here takes memory from the allocator: fixed pools of 40 join
// nodes, 100 ranges and 200 bounds and a 200-place stack, reset for each
// field. A range pool or the stack running out abandons the field's ranges;
// the join pool running out ends the compilation.
#include <cstdio>
#include <cstring>

#include "base/values/field_format.h"
#include "base/values/storage.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "compiler/select_internal.h"

namespace quo::selc {

namespace {

// The sizes limit one field at a time, because each analysis resets its pools before it walks the
// condition. An equality takes one range and two bounds, so an IN list of 100 distinct values uses
// up both the 100 ranges and the 200 bounds.
constexpr int join_pool_size = 40;
constexpr int range_pool_size = 100;
constexpr int bound_pool_size = 200;
constexpr int stack_size = 200;
constexpr int none = -1;

// A fixed pool of list nodes linked by index, with a free list.
template <typename Node, int N>
struct pool {
    // Nodes never move, so indexes, pointers and references to a node stay valid while other nodes
    // are taken or given back. merge_bounds relies on this when it holds pointers to two bounds
    // while it copies more.
    Node nodes[N];
    int free_head = none;
    // Needed before the first take, since until then the free list is empty. It relinks the nodes
    // but leaves their other members as they were.
    void reset()
    {
        for (int i = 0; i < N; ++i)
            nodes[i].next = i + 1 < N ? i + 1 : none;
        free_head = 0;
    }
    // Returns none when the pool is empty. Only next is cleared: a reused node still carries its
    // old payload, so the caller must set every other member it reads later.
    int take()
    {
        int i = free_head;
        if (i != none) {
            free_head = nodes[i].next;
            nodes[i].next = none;
        }
        return i;
    }
    // Overwrites the node's next, so a caller that walks a list while giving it back must read
    // next first. The node must not be on the free list already.
    void give(int i)
    {
        nodes[i].next = free_head;
        free_head = i;
    }
    Node& operator[](int i) { return nodes[i]; }
};

struct join_node {
    int next = none;
    uint32_t entry = 0;
};
struct range_node {
    int next = none;
    int first_bound = none;
};
// One limit on the field: an operator and the op that supplies the value. The value stays in the
// code area and is referred to, not copied.
struct bound_node {
    int next = none;
    uint32_t value_op = 0;
    uint16_t condition = 0;
};

pool<join_node, join_pool_size> g_joins;
pool<range_node, range_pool_size> g_ranges;
pool<bound_node, bound_pool_size> g_bounds;
bool g_exhausted = false;   // a range or bound pool ran dry while combining
bool g_leaf_dry = false;    // ... while making a leaf: no ranges and no warning

uint8_t opcode_of(uint32_t op) { return code_at(op)[op_record::opcode]; }
uint32_t next_op(uint32_t op) { return u24_at(code_at(op), op_record::next); }
uint16_t compare_code_of(uint32_t op) { return u16_at(code_at(op), op_args::compare::code); }

// The operand kinds a leaf may look into. A select field is among them because it may be the
// studied field, a field it is equated to or a host value.
bool starts_comparison(uint8_t opc)
{
    return opc == op_push_literal || opc == op_push_dated || opc == op_push_select_field || opc == op_push_text_item;
}
bool is_constant(uint8_t opc) { return opc == op_push_literal || opc == op_push_dated || opc == op_push_text_item; }

// Operand ops that push a value the analyses cannot study: their
// comparison gives an empty slot.
bool is_other_operand(uint8_t opc)
{
    switch (opc) {
    case op_push_field:
    case op_block:
    case op_builtin:
    case op_push_aggregate:
    case op_select:
    case op_push_field_name:
    case op_push_mode:
    case op_push_object_name:
    case op_push_substring:
    case op_if_then_else:
        return true;
    default:
        return false;
    }
}

// The op's arguments are read as those of op_push_select_field, so the opcode must be tested
// before this or subscripted is called, as the callers here do.
uint32_t entry_of_op(uint32_t op) { return u24_at(code_at(op), op_args::push_select_field::field); }
bool subscripted(uint32_t op) { return u24_at(code_at(op), op_args::push_select_field::subscript) != 0; }
bool is_host_op(uint32_t op)
{
    return opcode_of(op) == op_push_select_field && (flags_of(entry_of_op(op)) & sel_field::flag_host);
}

// The first compare op from op on, 0 at the end of the chain.
uint32_t next_compare(uint32_t op)
{
    while (op && opcode_of(op) != op_compare)
        op = next_op(op);
    return op;
}

// What one analysis makes of the walk's pieces; lists are pool indexes.
struct analysis {
    virtual ~analysis() = default;
    // Gives the list for one comparison, or none when it says nothing about the field. The walk
    // may pass 0 for right and oper at the end of the chain, so both must be tested before they
    // are followed.
    virtual int leaf(uint32_t left, uint32_t right, uint32_t oper) = 0;
    // both and either take over the two lists: they pass them on, reuse them or release them, and
    // only the result belongs to the caller afterwards.
    virtual int both(int x, int y) = 0;    // AND
    virtual int either(int x, int y) = 0;  // OR
    virtual void release(int list) = 0;
    const char* context = "";
    bool show_opcode = false;
};

// The walk: the one list left, or none with *used false when the chain
// does not reduce to one slot.
int walk_condition(uint32_t where, analysis& a, bool& used)
{
    int stack[stack_size];
    int depth = 0;
    bool overflow = false;
    used = false;
    // A list that does not fit is released, and the mark makes the walk fail at the end, since a
    // lost slot would pair later AND and OR ops with the wrong operands.
    auto push = [&](int list) {
        if (depth >= stack_size) {
            overflow = true;
            a.release(list);
            return;
        }
        stack[depth++] = list;
    };
    auto combine = [&](uint8_t opc) {
        if (depth < 2) {
            overflow = true;
            return;
        }
        // The right operand lies on top, so it is popped first. The order matters to the analyses:
        // on a tie between equal bounds they prefer x.
        int y = stack[--depth];
        int x = stack[--depth];
        push(opc == op_and ? a.both(x, y) : a.either(x, y));
    };
    // For k = 1 AND m = 2 the chain is k, 1, compare, m, 2, compare, AND. The walk pushes one slot
    // at k and one at m, skipping to just after the compare each time, and the AND then turns the
    // two slots into one.
    uint32_t op = where;
    while (op) {
        uint8_t opc = opcode_of(op);
        if (opc == op_and || opc == op_or) {
            combine(opc);
            op = next_op(op);
            continue;
        }
        uint32_t left = 0, cmp = 0;
        bool simple = false;
        if (starts_comparison(opc)) {
            left = op;
            uint32_t right = next_op(op);
            uint32_t oper = right ? next_op(right) : 0;
            // True only when the comparison is exactly two operand ops and their compare. In k = m
            // + 1 the op after m is no compare, so leaf gives none, but the slot is pushed all the
            // same to keep the stack in step.
            simple = right && oper && opcode_of(oper) == op_compare;
            push(a.leaf(left, right, oper));
            // Starts at the right operand, so that any arithmetic between the operands and the
            // compare is passed over with it.
            cmp = next_compare(right);
        } else if (is_other_operand(opc)) {
            push(none);
            cmp = next_compare(op);
        } else {
            // An unknown op is an internal error only when the compilation had no errors so far;
            // after an earlier error the chain may be incomplete, and the op is just skipped.
            if (diag().error_count == 0) {
                if (a.show_opcode)
                    show_compiler_message("op = %d", opc);
                comp_fatal("Internal compiler error", a.context);
            }
            op = next_op(op);
            continue;
        }
        // The lower half of BETWEEN and every IN value but the last keep
        // their left operand for the comparison that follows. It is taken
        // only when the left side is that one op: in k - 5 BETWEEN 1 AND 3
        // the kept value is k - 5, and k <= 3 would lose rows.
        while (cmp && (compare_code_of(cmp) & cmp_keep_left)) {
            // k BETWEEN 1 AND 3 arrives as k, 1, compare, 3, compare, AND. The first compare keeps
            // k, so 3 is tested against the same left op and gets a slot of its own. AND and OR
            // ops standing between two values, as in a longer IN list, are combined here on the
            // way.
            uint32_t n = next_op(cmp);
            while (n && (opcode_of(n) == op_and || opcode_of(n) == op_or)) {
                combine(opcode_of(n));
                n = next_op(n);
            }
            if (!n) {
                cmp = 0;
                break;
            }
            if (starts_comparison(opcode_of(n))) {
                uint32_t oper = next_op(n);
                push(simple ? a.leaf(left, n, oper) : none);
            } else {
                push(none);
            }
            cmp = next_compare(n);
        }
        op = cmp ? next_op(cmp) : 0;
    }
    // An empty condition ends with depth 0 and is refused here too. Lists still on the stack are
    // given back, and the caller learns from used that nothing was studied, without a message.
    if (overflow || depth != 1) {
        for (int i = 0; i < depth; ++i)
            a.release(stack[i]);
        return none;
    }
    used = true;
    return stack[0];
}

// ---- join rings ------------------------------------------------------------

struct join_analysis : analysis {
    uint32_t field_entry = 0;
    join_analysis() { context = "key opt."; show_opcode = true; }
    int leaf(uint32_t left, uint32_t right, uint32_t oper) override
    {
        // Only a plain equality between two select fields makes a join; the opcodes are tested
        // before any field operand is read. The field may stand on either side, so k = m and m = k
        // both give m.
        if (!right || !oper || opcode_of(left) != op_push_select_field || opcode_of(right) != op_push_select_field ||
            opcode_of(oper) != op_compare || (compare_code_of(oper) & 0x7004) != cmp_equal)
            return none;
        uint32_t other;
        if (entry_of_op(left) == field_entry && !subscripted(right))
            other = right;
        else if (entry_of_op(right) == field_entry && !subscripted(left))
            other = left;
        else
            return none;
        // A host field is no partner for a ring. The comparison is not lost: the range analysis
        // takes the host field as a bound value.
        if (is_host_op(other))
            return none;
        int n = g_joins.take();
        if (n == none)
            comp_fatal("Too many field joins in condition", "");
        g_joins[n].entry = entry_of_op(other);
        return n;
    }
    int both(int x, int y) override
    {
        // An equality on one side of an AND holds for the whole AND, so the lists are simply
        // chained, and an empty side takes nothing away from the other. Duplicates may result;
        // find_field_joins passes over them.
        if (x == none)
            return y;
        int last = x;
        while (g_joins[last].next != none)
            last = g_joins[last].next;
        g_joins[last].next = y;
        return x;
    }
    int either(int x, int y) override
    {
        // An equality in one branch of an OR need not hold for a row that satisfies the other
        // branch, so neither list survives.
        release(x);
        release(y);
        return none;
    }
    void release(int list) override
    {
        while (list != none) {
            int next = g_joins[list].next;
            g_joins.give(list);
            list = next;
        }
    }
};

// ---- bounds ----------------------------------------------------------------

bool is_field_bound(const bound_node& b) { return opcode_of(b.value_op) == op_push_select_field; }
bool is_like(const bound_node& b) { return (b.condition & cmp_like) != 0; }
bool is_lower(const bound_node& b) { return (b.condition & 0x6000) == cmp_greater; }
bool is_upper(const bound_node& b) { return (b.condition & 0x6000) == cmp_less; }
bool is_strict(const bound_node& b) { return !(b.condition & cmp_equal); }
// Only these bounds have a value that can be compared while compiling. A field bound gets its
// value later, and a LIKE pattern is not a single point in the order.
bool is_constant_bound(const bound_node& b) { return !is_field_bound(b) && !is_like(b); }

// The value a constant bound stands for: stored bytes and type word.
const uint8_t* bound_value(uint32_t op, uint16_t& type_word)
{
    const uint8_t* r = code_at(op);
    if (opcode_of(op) == op_push_text_item) {
        // The length serves as the type word: for text the type word is the byte count, which is
        // how compare_bound_values and show_bound use it.
        type_word = u16_at(r, op_args::text_item::length);
        const uint8_t* entry = areas().text_items + u16_at(r, op_args::text_item::item) * text_item_entry::size;
        return code_at(u24_at(entry, text_item_entry::text));
    }
    type_word = u16_at(r, op_args::push_literal::type_word);
    return code_at(u24_at(r, op_args::push_literal::value));
}

// a against b: a missing a compares below, a missing b above.
int compare_bound_values(const bound_node* a, const bound_node* b)
{
    if (!a)
        return -1;
    if (!b)
        return 1;
    uint16_t ta, tb;
    const uint8_t* va = bound_value(a->value_op, ta);
    const uint8_t* vb = bound_value(b->value_op, tb);
    if (!is_numeric_type(ta)) {
        if (is_numeric_type(tb))
            return -1;
        return collate_compare(reinterpret_cast<const char*>(va), ta, reinterpret_cast<const char*>(vb), tb);
    }
    double x = 0, y = 0;
    load_field_number(va, ta, &x);
    if (is_numeric_type(tb))
        load_field_number(vb, tb, &y);
    return x < y ? -1 : x > y ? 1 : 0;
}

int copy_bound(const bound_node& b)
{
    int n = g_bounds.take();
    if (n == none)
        return none;
    g_bounds[n].value_op = b.value_op;
    g_bounds[n].condition = b.condition;
    return n;
}

void release_bounds(int first)
{
    while (first != none) {
        int next = g_bounds[first].next;
        g_bounds.give(first);
        first = next;
    }
}

// The AND of two bound chains kept in the order field bounds, LIKE bounds,
// lower bounds, upper bounds: a new chain, or none when the two cannot
// both hold (also when the pool runs dry, with the mark set).
int merge_bounds(int a, int b)
{
    int head = none, tail = none;
    const bound_node* lower = nullptr;
    const bound_node* upper = nullptr;
    // The inputs are only read, never relinked, because range_analysis::both merges each chain
    // with several others. Field and LIKE bounds are all kept, whereas constant bounds on the same
    // side collapse into one.
    while (a != none || b != none) {
        int take;
        if (a == none) {
            take = b;
            b = g_bounds[b].next;
        } else if (b == none) {
            take = a;
            a = g_bounds[a].next;
        } else if (is_field_bound(g_bounds[a]) || (!is_field_bound(g_bounds[b]) && is_like(g_bounds[a]))) {
            take = a;
            a = g_bounds[a].next;
        } else if (is_field_bound(g_bounds[b]) || is_like(g_bounds[b])) {
            take = b;
            b = g_bounds[b].next;
        } else if ((g_bounds[a].condition & 0x6000) == (g_bounds[b].condition & 0x6000)) {
            // The tighter of two bounds on the same side wins: the higher lower bound or, with the
            // sign turned, the lower upper bound. k >= 3 AND k > 7 keeps > 7. On equal values the
            // strict one wins, so k >= 5 AND k > 5 keeps > 5.
            int c = compare_bound_values(&g_bounds[a], &g_bounds[b]);
            if (is_upper(g_bounds[a]))
                c = -c;
            if (c < 0 || (c == 0 && is_strict(g_bounds[b])))
                take = b;
            else
                take = a;
            a = g_bounds[a].next;
            b = g_bounds[b].next;
        } else if (is_lower(g_bounds[a])) {
            take = a;
            a = g_bounds[a].next;
        } else {
            take = b;
            b = g_bounds[b].next;
        }
        int n = copy_bound(g_bounds[take]);
        if (n == none) {
            // The none returned here looks like a contradiction, and the caller will leave the
            // pair out. That would lose rows, so the mark must make build_key_ranges discard the
            // whole result.
            g_exhausted = true;
            release_bounds(head);
            return none;
        }
        if (tail == none)
            head = n;
        else
            g_bounds[tail].next = n;
        tail = n;
        const bound_node& kept = g_bounds[n];
        if (is_constant_bound(kept) && is_lower(kept))
            lower = &kept;
        if (is_constant_bound(kept) && is_upper(kept))
            upper = &kept;
    }
    // k > 7 AND k < 3 cannot hold and is dropped. With equal values only two strict bounds count
    // as a contradiction: > 5 with <= 5 is kept, which at worst makes the engine read rows that
    // the WHERE then rejects.
    if (lower && upper) {
        int c = compare_bound_values(lower, upper);
        if (c > 0 || (c == 0 && is_strict(*lower) && is_strict(*upper))) {
            release_bounds(head);
            return none;
        }
    }
    return head;
}

// ---- key ranges --------------------------------------------------------------

struct range_analysis : analysis {
    uint32_t field_entry = 0;
    range_analysis() { context = "key opt1."; }

    bool in_field_ring(uint32_t op) const
    {
        // Any member of the join ring counts as the field itself: after k = m, a condition m = 7
        // also limits k. The rings must therefore be complete before ranges are studied.
        return opcode_of(op) == op_push_select_field && !subscripted(op) && same_ring(field_entry, entry_of_op(op));
    }
    bool constant_or_host(uint32_t op) const { return is_constant(opcode_of(op)) || is_host_op(op); }

    // A constant finer than the field can hold: more decimals, or longer.
    bool finer_than_field(uint32_t value_op) const
    {
        if (!is_constant(opcode_of(value_op)))
            return false;
        uint16_t tw;
        bound_value(value_op, tw);
        uint32_t field = field_of(field_entry);
        uint16_t field_tw = u16_at(code_at(field), op_field::type_word);
        if (is_numeric_type(field_tw))
            return is_numeric_type(tw) && type_decimals(tw) > type_decimals(field_tw);
        return !is_numeric_type(tw) && tw > u16_at(code_at(field), op_field::element_size);
    }

    int make_range(uint32_t value_op, uint32_t compare_op, bool reversed)
    {
        uint16_t condition = compare_code_of(compare_op) & 0x7004;
        int sides = condition & 0x6000;
        // With the value on the left the direction is turned round while the equal bit stays: 5 <=
        // k becomes k >= 5. An equality has no direction bit and needs no change.
        if (reversed && (sides == cmp_greater || sides == cmp_less))
            condition = static_cast<uint16_t>((condition & ~0x6000) | (sides ^ 0x6000));
        // Allows for a value cut down to what the field holds. With two decimals, k < 5.004 must
        // still cover 5.00 once the value is cut to 5.00, so it becomes <=; k >= 5.004 does not
        // include 5.00, so it becomes >.
        if (!(condition & cmp_like) && finer_than_field(value_op)) {
            if ((condition & 0x6000) == cmp_greater)
                condition &= ~cmp_equal;
            else if ((condition & 0x6000) == cmp_less)
                condition |= cmp_equal;
        }
        int range = g_ranges.take();
        int first = g_bounds.take();
        // An equality becomes two bounds, >= and <= on the same value op. For other operators
        // second just repeats first, so that the test below does not take it for an empty pool.
        int second = condition == cmp_equal ? g_bounds.take() : first;
        if (range == none || first == none || second == none) {
            g_leaf_dry = true;
            if (range != none)
                g_ranges.give(range);
            if (first != none)
                g_bounds.give(first);
            if (second != none && second != first)
                g_bounds.give(second);
            return none;
        }
        g_bounds[first].value_op = value_op;
        if (condition == cmp_equal) {
            g_bounds[first].condition = cmp_equal | cmp_greater;
            g_bounds[second].value_op = value_op;
            g_bounds[second].condition = cmp_equal | cmp_less;
            g_bounds[first].next = second;
        } else {
            g_bounds[first].condition = condition;
        }
        g_ranges[range].first_bound = first;
        return range;
    }

    int leaf(uint32_t left, uint32_t right, uint32_t oper) override
    {
        if (!right || !oper || !starts_comparison(opcode_of(right)) || opcode_of(oper) != op_compare)
            return none;
        uint16_t code = compare_code_of(oper);
        // Less and greater without equal is <>, which excludes one value and leaves no useful
        // range.
        if ((code & 0x7000) == 0x6000)
            return none;
        if (in_field_ring(left)) {
            if (constant_or_host(right))
                return make_range(right, oper, false);
            return none;
        }
        // A LIKE cannot be turned round: with the field as the pattern it puts no limit on the
        // field that could be used here.
        if (in_field_ring(right) && !(code & cmp_like) && constant_or_host(left))
            return make_range(left, oper, true);
        return none;
    }

    void release_range(int r)
    {
        release_bounds(g_ranges[r].first_bound);
        g_ranges[r].first_bound = none;
        g_ranges.give(r);
    }
    void release(int list) override
    {
        while (list != none) {
            int next = g_ranges[list].next;
            release_range(list);
            list = next;
        }
    }

    int both(int x, int y) override
    {
        // An empty slot means no restriction, so the AND is limited by the other side alone.
        if (x == none)
            return y;
        if (y == none)
            return x;
        int head = none, tail = none;
        // Each alternative of x is combined with each of y. For (1 to 5 or 8 to 12) AND (3 to 9 or
        // 11 to 15) the four pairs give 3 to 5, 8 to 9 and 11 to 12; 1 to 5 with 11 to 15
        // contradicts and is left out. If no pair remains, the empty list means no restriction,
        // not no rows.
        for (int rx = x; rx != none; rx = g_ranges[rx].next)
            for (int ry = y; ry != none; ry = g_ranges[ry].next) {
                int bounds = merge_bounds(g_ranges[rx].first_bound, g_ranges[ry].first_bound);
                if (bounds == none)
                    continue;
                int r = g_ranges.take();
                if (r == none) {
                    g_exhausted = true;
                    release_bounds(bounds);
                    continue;
                }
                g_ranges[r].first_bound = bounds;
                if (tail == none)
                    head = r;
                else
                    g_ranges[tail].next = r;
                tail = r;
            }
        release(x);
        release(y);
        return head;
    }

    int either(int x, int y) override
    {
        // If one branch does not limit the field, the OR does not either: k = 3 OR m = 4 may hold
        // for any k.
        if (x == none || y == none) {
            release(x);
            release(y);
            return none;
        }
        return range_or(x, y);
    }

    // The last constant lower and upper bound of a range; complex when a
    // bound takes a field's value or is a LIKE pattern.
    struct limits {
        int lower = none, upper = none;
        bool complex = false;
    };
    limits limits_of(int r)
    {
        limits l;
        for (int b = g_ranges[r].first_bound; b != none; b = g_bounds[b].next) {
            const bound_node& n = g_bounds[b];
            if (!is_constant_bound(n))
                l.complex = true;
            else if (is_lower(n))
                l.lower = b;
            else if (is_upper(n))
                l.upper = b;
        }
        return l;
    }
    const bound_node* at(int b) { return b == none ? nullptr : &g_bounds[b]; }

    // One side of the union of two overlapping ranges: the looser bound
    // (x's on a tie, inclusive when either is), none when either has none.
    int looser(int xb, int yb, bool upper)
    {
        if (xb == none || yb == none)
            return none;
        int c = compare_bound_values(at(xb), at(yb));
        if (upper)
            c = -c;
        int kept = c <= 0 ? xb : yb;
        int n = copy_bound(g_bounds[kept]);
        if (n == none) {
            g_exhausted = true;
            return none;
        }
        // On equal values either range may contribute the end point: k > 5 OR k >= 5 must cover 5,
        // so the copy of x's bound becomes inclusive when y's is.
        if (c == 0 && !is_strict(g_bounds[yb]))
            g_bounds[n].condition |= cmp_equal;
        return n;
    }

    // Below 0: x sorts first; 0: y was merged into x; above 0: y first.
    int compare_ranges(int x, int y)
    {
        limits lx = limits_of(x), ly = limits_of(y);
        if (!lx.complex && !ly.complex) {
            // A missing bound leaves that side open and so always reaches. Ranges that only touch
            // count as overlapping too, even with strict bounds: k < 5 OR k > 5 becomes one range
            // without bounds, which also covers 5.
            bool x_reaches = lx.lower == none || ly.upper == none || compare_bound_values(at(lx.lower), at(ly.upper)) <= 0;
            bool y_reaches = ly.lower == none || lx.upper == none || compare_bound_values(at(ly.lower), at(lx.upper)) <= 0;
            if (x_reaches && y_reaches) {
                // Both copies are made before the old chains are released, because looser still
                // reads from them. y keeps an empty range node, which the caller must release
                // after a result of 0.
                int lower = looser(lx.lower, ly.lower, false);
                int upper = looser(lx.upper, ly.upper, true);
                release_bounds(g_ranges[x].first_bound);
                release_bounds(g_ranges[y].first_bound);
                g_ranges[y].first_bound = none;
                if (lower != none)
                    g_bounds[lower].next = upper;
                g_ranges[x].first_bound = lower != none ? lower : upper;
                return 0;
            }
        }
        // Ranges that were not merged are ordered by their constant lower bound, and one without
        // such a bound comes first. Complex ranges are never merged, since their real extent is
        // unknown here.
        if (lx.lower == none)
            return -1;
        if (ly.lower == none)
            return 1;
        return compare_bound_values(at(lx.lower), at(ly.lower)) <= 0 ? -1 : 1;
    }

    int range_or(int a, int b)
    {
        int head = none, tail = none;
        auto take = [&](int r) {
            g_ranges[r].next = none;
            if (tail == none)
                head = r;
            else
                g_ranges[tail].next = r;
            tail = r;
        };
        while (a != none && b != none) {
            // Both successors are read before the comparison, since take and release_range
            // overwrite the next links.
            int an = g_ranges[a].next, bn = g_ranges[b].next;
            int c = compare_ranges(a, b);
            if (c == 0) {
                release_range(b);
                b = bn;
                take(a);
                a = an;
            } else if (c < 0) {
                take(a);
                a = an;
            } else {
                take(b);
                b = bn;
            }
        }
        for (int rest : {a, b})
            while (rest != none) {
                int n = g_ranges[rest].next;
                take(rest);
                rest = n;
            }
        // A merged range may have grown into its successor: 1 to 3 and 6 to 9, ORed with 2 to 7,
        // first give 1 to 7 and 6 to 9, which become 1 to 9 here. After a merge r stays put, so
        // that it is tested against its new neighbour as well.
        for (int r = head; r != none && g_ranges[r].next != none;) {
            int n = g_ranges[r].next;
            int c = compare_ranges(r, n);
            if (c == 0) {
                g_ranges[r].next = g_ranges[n].next;
                release_range(n);
            } else if (c > 0) {
                if (diag().error_count == 0) {
                    comp_fatal("Internal compiler err. in range_or", "");
                }
                break;
            } else {
                r = n;
            }
        }
        return head;
    }
};

// The bound line of the diagnostic-level output: operator and value.
void show_bound(const bound_node& b)
{
    if (!diag_lines_on())
        return;
    char op[8] = "LIKE";
    if (!is_like(b)) {
        int n = 0;
        if (b.condition & cmp_less)
            op[n++] = '<';
        if (b.condition & cmp_greater)
            op[n++] = '>';
        if (b.condition & cmp_equal)
            op[n++] = '=';
        op[n] = '\0';
    }
    char value[512];
    if (is_field_bound(b)) {
        std::snprintf(value, sizeof value, "%s", field_name(field_of(entry_of_op(b.value_op))));
    } else {
        uint16_t tw;
        const uint8_t* stored = bound_value(b.value_op, tw);
        if (opcode_of(b.value_op) == op_push_text_item || !is_numeric_type(tw)) {
            std::snprintf(value, sizeof value, "%.*s", int(tw), reinterpret_cast<const char*>(stored));
        } else {
            // A result of zero or less from format_field is shown as an empty value instead of
            // being used as an index.
            int n = format_field(value, stored, tw, 'N');
            value[n > 0 ? n : 0] = '\0';
        }
    }
    diag_line("  %s %s", op, value);
}

void store_key_ranges(uint32_t entry, int list)
{
    // Checked before anything is allocated or linked, so that the entry keeps no half-built chain.
    // One unlimited alternative makes the whole OR unlimited. The list itself must not be empty.
    for (int r = list; r != none; r = g_ranges[r].next)
        if (g_ranges[r].first_bound == none)
            return;  // an alternative without bounds: no restriction at all
    diag_line("Range list : %s", field_name(field_of(entry)));
    uint16_t flags = 0;
    int first_bound = g_ranges[list].first_bound;
    // The field is fixed when its single range is one equality: two bounds sharing a value op that
    // together cover less, greater and equal. k = 5 qualifies, also as k = 5 AND k >= 3, but k
    // BETWEEN 5 AND 5 does not, since its values are two different ops.
    if (g_ranges[list].next == none && g_bounds[first_bound].next != none &&
        g_bounds[g_bounds[first_bound].next].next == none &&
        g_bounds[first_bound].value_op == g_bounds[g_bounds[first_bound].next].value_op &&
        ((g_bounds[first_bound].condition | g_bounds[g_bounds[first_bound].next].condition) & 0x7000) == 0x7000)
        flags |= sel_field::flag_fixed;
    uint32_t last_range = 0;
    int number = 0;
    for (int r = list; r != none; r = g_ranges[r].next) {
        diag_line(" RANGE %d", ++number);
        uint32_t range = alloc_code(key_range::size);
        set_u24(code_at(last_range ? last_range : entry), last_range ? key_range::next : sel_field::first_range, range);
        last_range = range;
        uint32_t last_bound = 0;
        for (int b = g_ranges[r].first_bound; b != none; b = g_bounds[b].next) {
            show_bound(g_bounds[b]);
            uint32_t bound = alloc_code(range_bound::size);
            set_u24(code_at(bound), range_bound::value, g_bounds[b].value_op);
            set_u16(code_at(bound), range_bound::condition, g_bounds[b].condition);
            set_u24(code_at(last_bound ? last_bound : range), last_bound ? range_bound::next : key_range::first_bound,
                    bound);
            last_bound = bound;
            if (is_field_bound(g_bounds[b]))
                flags |= sel_field::flag_bound_field;
        }
    }
    add_flags(entry, flags);
    uint32_t first = u24_at(code_at(entry), sel_field::first_range);
    // The other ring members share this same chain and get the same flags. build_key_ranges then
    // finds first_range set on them and does not study the ring again.
    for (uint32_t m = ring_next(entry); m != entry; m = ring_next(m)) {
        set_u24(code_at(m), sel_field::first_range, first);
        add_flags(m, flags);
    }
}

int occurs_of(uint32_t entry) { return u16_at(code_at(field_of(entry)), op_field::occurs); }

}  // namespace

void find_field_joins(uint32_t entry, uint32_t where)
{
    if (occurs_of(entry) >= 2)
        return;
    g_joins.reset();
    join_analysis a;
    a.field_entry = entry;
    bool used = false;
    int list = walk_condition(where, a, used);
    if (!used)
        return;
    for (int n = list; n != none; n = g_joins[n].next) {
        uint32_t other = g_joins[n].entry;
        // Passes over duplicates as well: k = m AND m = k lists m twice, and the first splice has
        // already put it in the ring.
        if (same_ring(entry, other))
            continue;
        uint32_t before = other;
        while (ring_next(before) != other)
            before = ring_next(before);
        diag_line("%s JOINED TO %s", field_name(field_of(before)), field_name(field_of(entry)));
        splice_ring(entry, other);
    }
}

void build_key_ranges(uint32_t entry, uint32_t where)
{
    if (u24_at(code_at(entry), sel_field::first_range) || occurs_of(entry) >= 2)
        return;
    g_ranges.reset();
    g_bounds.reset();
    g_exhausted = false;
    g_leaf_dry = false;
    range_analysis a;
    a.field_entry = entry;
    bool used = false;
    int list = walk_condition(where, a, used);
    // Tested first, so that running dry in a leaf stays silent even if combining ran dry later.
    if (g_leaf_dry) {
        a.release(list);
        return;
    }
    // The list must not be used even if it looks complete: alternatives may have been left out
    // when a pool ran dry, and their rows would never be read.
    if (g_exhausted) {
        a.release(list);
        comp_warning("Range expressions too complicated to optimise", field_name(field_of(entry)));
        return;
    }
    if (used && list != none)
        store_key_ranges(entry, list);
}

void key_range_passes(uint32_t def)
{
    uint32_t where = u24_at(code_at(def), select_def::where);
    auto wanted = [](uint32_t e) {
        return (flags_of(e) & sel_field::flag_made) && !(flags_of(e) & sel_field::flag_host);
    };
    // The joins of all entries are found before any range is built, because a range takes in
    // conditions on every ring member and is stored for the whole ring. A ring that grew
    // afterwards would have members without the range.
    for (uint32_t e = first_entry(def); e; e = next_entry(e))
        if (wanted(e))
            find_field_joins(e, where);
    for (uint32_t e = first_entry(def); e; e = next_entry(e))
        if (wanted(e))
            build_key_ranges(e, where);
}

}  // namespace quo::selc
