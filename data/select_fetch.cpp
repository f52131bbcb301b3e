// Fetching rows: the select's objects read as nested loops in plan order.
// Each object is positioned on its key with a start value made from the
// joins to earlier objects and the ranges of the WHERE, read record by
// record, its key tested against the ranges after each read (a read that
// leaves a range jumps to the next one, or ends the object), its other
// conditions and equality checks tested, and its values copied into the
// select buffer; the WHERE decides the finished row. An outer-join group
// that finds nothing for the rows before it gives one row with its values
// cleared.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/sql_dialect.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select_internal.h"

namespace quo {

namespace {

using namespace sel;

bool relational(const sel_node* n) { return n->type_letter == 'I' || n->type_letter == 'D'; }

// ---- values of bounds and key parts -----------------------------------------

const sel_bound* tightest(const sel_item* i, const sel_range& r, bool upper);

// Takes the values of an item's bounds (constants and the program's
// fields) for the positionings and tests that follow, and finds each
// alternative's tightest bounds, which every read tests.
void load_bounds(sel_item* item)
{
    const auto push = sel_hooks().push_operand;
    for (sel_range& r : item->ranges)
        for (sel_bound& b : r.bounds) {
            if (!push) misc_error("Internal error in fetch_select");
            const int depth = stack_depth();
            push(b.value_op);
            if (stack_depth() != depth + 1) misc_error("Internal error in operations table - aborting");
            const ops_stack_entry e = stack_entry(stack().top);
            b.is_number = is_numeric_type(e.type_word);
            if (b.is_number) {
                b.number = e.value.number;
                b.text.clear();
            } else {
                b.text.assign(e.value.text, e.type_word);
            }
            --stack().top;
            if (b.condition & range_bound::cond_like) {
                // As a limit the pattern stands for its fixed prefix.
                const size_t cut = b.text.find_first_of("_%");
                if (cut != std::string::npos) b.text.resize(cut);
                const size_t width = std::min<size_t>(std::max<size_t>(item->element_size, 1), 100);
                b.upper = b.text.substr(0, std::min(b.text.size(), width - 1));
                if (collation().state == -1) load_sortorder();
                const char high = collation().state > 0 ? char(collation().order[collation().state - 1]) : char(0xFF);
                b.upper.resize(width, high);
            }
        }
    for (sel_range& r : item->ranges) {
        const sel_bound* lo = tightest(item, r, false);
        const sel_bound* hi = tightest(item, r, true);
        r.low = lo ? int(lo - r.bounds.data()) : -1;
        r.high = hi ? int(hi - r.bounds.data()) : -1;
    }
    item->ranges_loaded = true;
}

// Which sides a bound limits: an equality alone (0x1000) and a LIKE pattern
// limit both.
bool both_sides(const sel_bound& b)
{
    return (b.condition & 0x7000) == range_bound::cond_equal || (b.condition & range_bound::cond_like);
}
bool lower_side(const sel_bound& b) { return both_sides(b) || (b.condition & range_bound::cond_greater); }
bool upper_side(const sel_bound& b) { return both_sides(b) || (b.condition & range_bound::cond_less); }
bool inclusive(const sel_bound& b) { return (b.condition & (range_bound::cond_equal | range_bound::cond_like)) != 0; }

// A bound that the item can be compared with (a number for a number).
bool usable(const sel_item* i, const sel_bound& b) { return b.is_number != is_text(i); }

const std::string& limit_text(const sel_bound& b, bool upper)
{
    return (upper && (b.condition & range_bound::cond_like)) ? b.upper : b.text;
}

// The item's stored value against a bound's value: below 0, 0, above 0.
int value_vs_bound(const sel_item* i, const uint8_t* p, const sel_bound& b, bool upper)
{
    if (!is_text(i)) {
        double x;
        load_field_number(p, i->type_word, &x);
        return compare_numbers(x, b.number);
    }
    const std::string& t = limit_text(b, upper);
    if (b.condition & range_bound::cond_like) {
        // Over the prefix's length only for the lower limit.
        const int n = upper ? i->element_size : std::min<int>(i->element_size, int(t.size()));
        return collate_compare(reinterpret_cast<const char*>(p), n, t.data(), int(t.size()));
    }
    return collate_compare(reinterpret_cast<const char*>(p), i->element_size, t.data(), int(t.size()));
}

int bound_vs_bound(const sel_bound& a, const sel_bound& b, bool upper)
{
    if (a.is_number) return compare_numbers(a.number, b.number);
    const std::string& x = limit_text(a, upper);
    const std::string& y = limit_text(b, upper);
    return collate_compare(x.data(), int(x.size()), y.data(), int(y.size()));
}

// The tightest bound of one side in an alternative, null when none.
const sel_bound* tightest(const sel_item* i, const sel_range& r, bool upper)
{
    const sel_bound* best = nullptr;
    for (const sel_bound& b : r.bounds) {
        if (!usable(i, b) || !(upper ? upper_side(b) : lower_side(b))) continue;
        if (!best) {
            best = &b;
            continue;
        }
        int c = bound_vs_bound(b, *best, upper);
        if (upper) c = -c;
        if (c > 0 || (c == 0 && !inclusive(b) && inclusive(*best))) best = &b;
    }
    return best;
}

// Whether a value lies inside an alternative, before it or past it in the
// part's direction (up: ascending values).
enum class place { inside, before, past };
place place_in(const sel_item* i, const uint8_t* p, const sel_range& r, bool up)
{
    const sel_bound* lo = r.low >= 0 ? &r.bounds[size_t(r.low)] : nullptr;
    const sel_bound* hi = r.high >= 0 ? &r.bounds[size_t(r.high)] : nullptr;
    bool below = false, above = false;
    if (lo) {
        const int c = value_vs_bound(i, p, *lo, false);
        below = c < 0 || (c == 0 && !inclusive(*lo));
    }
    if (hi) {
        const int c = value_vs_bound(i, p, *hi, true);
        above = c > 0 || (c == 0 && !inclusive(*hi));
    }
    if (!below && !above) return place::inside;
    if (up) return below ? place::before : place::past;
    return above ? place::before : place::past;
}

// The extremes of a key part's type: the lowest, or the highest (the
// collation's highest character for texts while a sort order is loaded, the
// database's highest text for a relational object, 65535 for a 4-digit
// unsigned binary number).
void fill_extreme(const sel_node* n, const sel_item* i, uint8_t* p, bool high)
{
    const int size = i->element_size;
    if (is_text(i)) {
        if (!high) {
            std::memset(p, 0, size_t(size));
            return;
        }
        if (relational(n)) {
            const size_t w = put_highest_text(dialect(), p, size_t(size));
            std::memset(p + w, 0, size_t(size) - w);
            return;
        }
        if (collation().state == -1) load_sortorder();
        if (collation().state > 0) {
            std::memset(p, collation().order[collation().state - 1], size_t(size));
            return;
        }
        std::memset(p, 0xFF, size_t(size));
        return;
    }
    if (!high) {
        set_low_value(p, i->type_word);
        return;
    }
    if (i->kind == 'N' && (i->type_word & tw_integer) && !(i->type_word & tw_signed) && type_digits(i->type_word) == 4 &&
        type_decimals(i->type_word) == 0) {
        store_field_number(65535, i->type_word, p);
        return;
    }
    set_high_value(p, i->type_word, i->kind);
}

// Stores a bound's value into a key part; 1 when a start at the stored value
// includes what the bound admits, 2 when it must go strictly past it (the
// field holds the value rounded, or the bound is strict).
int put_bound(const sel_item* i, uint8_t* p, const sel_bound& b, bool up)
{
    const bool upper = !up;
    if (is_text(i)) {
        const std::string& t = limit_text(b, upper);
        const size_t n = std::min<size_t>(t.size(), i->element_size);
        std::memcpy(p, t.data(), n);
        std::memset(p + n, (b.condition & range_bound::cond_like) && !upper ? 0 : ' ', i->element_size - n);
    } else {
        store_field_number(b.number, i->type_word, p);
    }
    // What the field holds against the bound, in the reading direction.
    int c = value_vs_bound(i, p, b, upper);
    if (!up) c = -c;
    if (c < 0) return 2;  // short of the bound: everything wanted lies strictly past it
    if (c > 0) return 1;  // beyond it: start at it
    return inclusive(b) ? 1 : 2;
}

// Copies one element between items of different types: numbers by value,
// texts cut or padded with blanks.
void convert_value(const sel_item* from, const uint8_t* src, const sel_item* to, uint8_t* dst)
{
    if (from->type_word == to->type_word && from->element_size == to->element_size) {
        std::memcpy(dst, src, to->element_size);
        return;
    }
    if (!is_text(from) && !is_text(to)) {
        double v;
        load_field_number(src, from->type_word, &v);
        store_field_number(v, to->type_word, dst);
        return;
    }
    char text[64];
    const char* t = reinterpret_cast<const char*>(src);
    size_t n = from->element_size;
    if (!is_text(from)) {
        double v;
        load_field_number(src, from->type_word, &v);
        n = size_t(std::snprintf(text, sizeof text, "%.*f", type_decimals(from->type_word), v));
        t = text;
    }
    if (!is_text(to)) {
        store_field_number(std::strtod(std::string(t, n).c_str(), nullptr), to->type_word, dst);
        return;
    }
    const size_t k = std::min<size_t>(n, to->element_size);
    std::memcpy(dst, t, k);
    std::memset(dst + k, ' ', to->element_size - k);
}

// The earlier item of an item's ring whose value it takes: the first member
// read by a node before this one.
sel_item* partner_of(const sel_item* item, const sel_node* node)
{
    for (sel_item* m = item->ring; m != item; m = m->ring)
        for (const sel_node* e = node->prev; e; e = e->prev)
            if (m->node == e && m->buf_offset >= 0) return m;
    return nullptr;
}

bool values_equal(const sel_item* a, const uint8_t* pa, const sel_item* b, const uint8_t* pb)
{
    if (is_text(a) != is_text(b)) return false;
    if (!is_text(a)) {
        double x, y;
        load_field_number(pa, a->type_word, &x);
        load_field_number(pb, b->type_word, &y);
        return compare_numbers(x, y) == 0;
    }
    if (a->type_word == b->type_word && (collation().state <= 0))
        return std::memcmp(pa, pb, a->element_size) == 0;
    return collate_compare(reinterpret_cast<const char*>(pa), a->element_size, reinterpret_cast<const char*>(pb),
                           b->element_size) == 0;
}

// ---- key ranges after a read ---------------------------------------------------

struct range_outcome {
    enum { pass, exhausted, restart } kind = pass;
    int part = 0;
    int state = 1;
};

bool part_tested(const sel_node* n, const sel_item* part)
{
    return !byte_order_text(n, part) && ((part->flags & seli::joined_part) || !part->ranges.empty());
}

range_outcome check_key_ranges(select_rec* s, sel_node* n, const uint8_t* record, bool forward)
{
    range_outcome out;
    for (size_t p = 0; p < n->key_parts.size(); ++p) {
        sel_item* part = n->key_parts[p];
        if (!part_tested(n, part)) break;
        const bool up = forward != ((part->flags & seli::descending_part) != 0);
        const uint8_t* v = record + part->rec_offset;
        if (part->flags & seli::joined_part) {
            // A joined part stands for the one value of its partner.
            const sel_item* partner = partner_of(part, n);
            uint8_t own[256];
            if (!partner || part->element_size > sizeof own) continue;
            convert_value(partner, s->buffer + partner->buf_offset, part, own);
            int c;
            if (is_text(part)) {
                c = collate_compare(reinterpret_cast<const char*>(v), part->element_size,
                                    reinterpret_cast<const char*>(own), part->element_size);
            } else {
                double x, y;
                load_field_number(v, part->type_word, &x);
                load_field_number(own, part->type_word, &y);
                c = compare_numbers(x, y);
            }
            if (!up) c = -c;
            if (c == 0) continue;
            if (c < 0) return {range_outcome::restart, int(p), 1};
            if (p == 0) return {range_outcome::exhausted, 0, 0};
            return {range_outcome::restart, int(p), 2};
        }
        if (!part->ranges_loaded) load_bounds(part);
        int inside = -1, ahead = -1;
        for (size_t a = 0; a < part->ranges.size() && inside < 0; ++a) {
            const place pl = place_in(part, v, part->ranges[a], up);
            if (pl == place::inside) inside = int(a);
            if (pl == place::before) {
                // Of the alternatives still ahead, the one that starts first.
                if (ahead < 0) {
                    ahead = int(a);
                } else {
                    const sel_bound* x = tightest(part, part->ranges[a], !up);
                    const sel_bound* y = tightest(part, part->ranges[size_t(ahead)], !up);
                    if (x && y) {
                        int c = bound_vs_bound(*x, *y, !up);
                        if (!up) c = -c;
                        if (c < 0) ahead = int(a);
                    }
                }
            }
        }
        if (inside >= 0) {
            part->current_range = inside;
            continue;
        }
        if (ahead >= 0) {
            part->current_range = ahead;
            return {range_outcome::restart, int(p), 1};
        }
        if (p == 0) return {range_outcome::exhausted, 0, 0};
        return {range_outcome::restart, int(p), 2};
    }
    return out;
}

// A value meets an alternative when it meets every bound of it; a LIKE
// bound is the pattern match.
bool meets(const sel_item* i, const uint8_t* p, const sel_range& r)
{
    for (const sel_bound& b : r.bounds) {
        if (!usable(i, b)) continue;
        if (b.condition & range_bound::cond_like) continue;  // tested below on the whole pattern
        const int c = value_vs_bound(i, p, b, false);
        const uint16_t want = b.condition & 0x7000;
        const uint16_t got = c < 0 ? range_bound::cond_less : c == 0 ? range_bound::cond_equal : range_bound::cond_greater;
        if (!(want & got)) return false;
    }
    return true;
}

// LIKE bounds of an alternative, tested on the whole pattern by the stack's
// comparison.
bool meets_patterns(const sel_item* i, const uint8_t* p, const sel_range& r)
{
    for (const sel_bound& b : r.bounds) {
        if (!(b.condition & range_bound::cond_like) || !usable(i, b)) continue;
        const int depth = stack_depth();
        sel_hooks().push_operand(b.value_op);
        if (stack_depth() != depth + 1) misc_error("Internal error in operations table - aborting");
        const ops_stack_entry e = stack_entry(stack().top);
        --stack().top;
        // A pattern is a text; a number in its place (a damaged table)
        // matches nothing.
        const bool ok = !is_numeric_type(e.type_word) &&
                        like_match(reinterpret_cast<const char*>(p), e.value.text, i->element_size, e.type_word,
                                   false) == 0;
        stack().top = depth - 1;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

namespace sel {

bool node_conditions_hold(select_rec* s, sel_node* n, const uint8_t* record)
{
    for (sel_item* c = n->conditions; c; c = c->next_condition) {
        if (!c->ranges_loaded) load_bounds(c);
        const uint8_t* v = record + c->rec_offset;
        bool any = false;
        for (const sel_range& r : c->ranges)
            if (meets(c, v, r) && meets_patterns(c, v, r)) {
                any = true;
                break;
            }
        if (!any) return false;
    }
    if (n->flags & seln::equal_checks)
        for (sel_item* i = n->items; i; i = i->next_of_object) {
            if (!(i->flags & seli::equal_check)) continue;
            const sel_item* partner = partner_of(i, n);
            if (partner && !values_equal(i, record + i->rec_offset, partner, s->buffer + partner->buf_offset))
                return false;
        }
    return true;
}

bool first_node_ranges_hold(select_rec* s, sel_node* n, const uint8_t* record)
{
    if (n->key_parts.empty() || n->key_length == 0) return true;
    for (sel_item* part : n->key_parts) {
        if (!part_tested(n, part) || (part->flags & seli::joined_part)) break;
        if (!part->ranges_loaded) load_bounds(part);
        bool any = false;
        for (const sel_range& r : part->ranges) any = any || place_in(part, record + part->rec_offset, r, true) == place::inside;
        if (!any) return false;
    }
    (void)s;
    return true;
}

void store_node_record(select_rec* s, sel_node* n, const uint8_t* record)
{
    if (n->flags & seln::whole_record) {
        std::memcpy(s->buffer + n->record_offset, record, size_t(n->reclen));
        return;
    }
    for (sel_item* i = n->items; i; i = i->next_of_object)
        if (i->buf_offset >= 0) std::memcpy(s->buffer + i->buf_offset, record + i->rec_offset, size_t(item_bytes(i)));
}

void clear_node_values(select_rec* s, sel_node* n)
{
    if (n->flags & seln::whole_record)
        for_object_fields(n->object, [&](uint32_t f, int offset) {
            const uint8_t* fr = at(f);
            init_field(s->buffer + n->record_offset + offset, u16_at(fr, op_field::type_word),
                       char(fr[op_field::type_letter]), std::max<int>(1, u16_at(fr, op_field::occurs)));
        });
    for (sel_item* i = n->items; i; i = i->next_of_object) {
        if (i->buf_offset < 0) continue;
        uint8_t* dst = s->buffer + i->buf_offset;
        if (const sel_item* partner = partner_of(i, n)) {
            convert_value(partner, s->buffer + partner->buf_offset, i, dst);
        } else if (!(n->flags & seln::whole_record)) {
            init_field(dst, i->type_word, i->kind, i->occurs);
        }
    }
}

int finish_row(select_rec* s, bool counting)
{
    // Copies for a further object holding the same field equal their ring.
    for (sel_item* i = s->items; i; i = i->next)
        if ((i->flags & seli::equals_ring_next) && i->buf_offset >= 0 && i->ring != i && i->ring->buf_offset >= 0 &&
            std::memcmp(s->buffer + i->buf_offset, s->buffer + i->ring->buf_offset, size_t(i->element_size)) != 0)
            return 0;
    for (sel_item* c = s->computed; c; c = c->next_computed)
        if (!(c->flags & seli::from_aggregates)) compute_item(s, c, s->buffer);
    if (uint32_t where = u24_at(at(s->def), select_def::where); where && !select_condition_holds(where)) return 0;
    if (counting) ++s->row_count;
    if ((s->flags & selr::grouped) && !(s->flags & selr::sort_required) && group_step(s, false) != 0) {
        s->flags &= ~(selr::repositioned | selr::first_pending);
        return 0;
    }
    s->flags &= ~(selr::repositioned | selr::first_pending);
    if (s->flags & select_def::flag_for_update) {
        const uint32_t object = s->nodes ? s->nodes->object : 0;
        if (object) {
            obj_info& oi = info_of(object);
            if (counting && rec_pos_is_zero(oi.saved_pos) &&
                call_driver(object, am_get_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key) == 0)
                oi.saved_pos = global_pos;
            std::memcpy(s->buffer, &oi.saved_pos, sizeof(rec_pos));
        }
    }
    if (s->log && counting) add_to_scroll_log(s);
    return 1;
}

}  // namespace sel

namespace {

// Positions a node for its next read (the node's positioning state is not 0).
// False when the object cannot be started: it has no rows to give.
bool position_node(select_rec* s, sel_node* n, bool forward, uint8_t* work)
{
    const bool node_forward = forward != ((n->flags & seln::backwards) != 0);
    const int parts = int(n->key_parts.size());
    const int from = std::clamp<int>(n->position, 0, parts);
    auto part_up = [&](const sel_item* part) { return node_forward != ((part->flags & seli::descending_part) != 0); };
    // Which parts hold a start value; the others take an extreme at the end.
    std::vector<bool> given(size_t(parts), false);
    // The current record's key values before the position (all of the
    // key length's when going past a DISTINCT prefix).
    {
        int offset = 0;
        for (int p = 0; p < parts && offset < n->key_length; ++p) {
            sel_item* part = n->key_parts[size_t(p)];
            const int bytes = item_bytes(part);
            if (p < from || n->state == 4) {
                std::memcpy(work + part->rec_offset, n->key_buffer.data() + offset, size_t(bytes));
                given[size_t(p)] = true;
            }
            offset += bytes;
        }
    }
    // Start values from the position on: the partner's value of a
    // joined part, a ranged part's bound in the reading direction.
    if (n->state == 1) {
        for (int p = from; p < parts; ++p) {
            sel_item* part = n->key_parts[size_t(p)];
            if (!part_tested(n, part)) break;
            uint8_t* v = work + part->rec_offset;
            const bool up = part_up(part);
            int result = 1;
            if (part->flags & seli::joined_part) {
                if (const sel_item* partner = partner_of(part, n))
                    convert_value(partner, s->buffer + partner->buf_offset, part, v);
            } else if (!(s->flags & selr::repositioned) || !(part->flags & seli::carried) ||
                       (part->flags & seli::fixed)) {
                if (!part->ranges_loaded) load_bounds(part);
                const sel_bound* start = nullptr;
                if (n->first_read) {
                    // The loosest start of all the alternatives; one without
                    // a start means none.
                    for (size_t a = 0; a < part->ranges.size(); ++a) {
                        const sel_bound* b = tightest(part, part->ranges[a], !up);
                        if (!b) {
                            start = nullptr;
                            part->current_range = int(a);
                            break;
                        }
                        int c = start ? bound_vs_bound(*b, *start, !up) : -1;
                        if (!up) c = -c;
                        if (!start || c < 0) {
                            start = b;
                            part->current_range = int(a);
                        }
                    }
                } else {
                    const int a = part->current_range < 0 ? 0 : part->current_range;
                    if (a < int(part->ranges.size())) start = tightest(part, part->ranges[size_t(a)], !up);
                }
                if (start)
                    result = put_bound(part, v, *start, up);
                else
                    fill_extreme(n, part, v, !up);
            }
            given[size_t(p)] = true;
            if (result == 2) {
                // Strictly past this part's value: the later parts at the far end.
                n->state = 2;
                break;
            }
        }
    }
    n->first_read = 0;
    obj_info& oi = info_of(n->object);
    // From the current field values.
    if (s->flags & selr::repositioned) {
        const uint8_t* rec = object_record(n->object);
        for (sel_item* i = n->items; i; i = i->next_of_object)
            if ((i->flags & seli::carried) && !(i->flags & (seli::joined_part | seli::fixed)))
                std::memcpy(work + i->rec_offset, rec + i->rec_offset, size_t(item_bytes(i)));
        for (int p = 0; p < parts; ++p) {
            if (!(n->key_parts[size_t(p)]->flags & seli::carried) && !given[size_t(p)]) break;
            given[size_t(p)] = true;
        }
        n->state = (s->flags & selr::skip_current) ? 2 : 1;
    }
    // An object read through a select keeps no scroll log of its own.
    if (oi.log) {
        free_scroll_log(oi.log);
        oi.log = nullptr;
    }
    // The parts without a start value take the near end of their type
    // for a start at or after the key, the far end for a start past it;
    // the leading parts of one exact value are handed to the reads.
    for (int q = 0; q < parts; ++q) {
        if (given[size_t(q)]) continue;
        sel_item* part = n->key_parts[size_t(q)];
        const bool up = part_up(part);
        fill_extreme(n, part, work + part->rec_offset, n->state == 1 ? !up : up);
    }
    if (n->state == 1) {
        int exact = 0;
        for (int q = 0; q < parts; ++q) {
            sel_item* part = n->key_parts[size_t(q)];
            bool one = (part->flags & seli::joined_part) != 0;
            if (!one && part->ranges.size() == 1 && !byte_order_text(n, part)) {
                const sel_bound* lo = tightest(part, part->ranges[0], false);
                const sel_bound* hi = tightest(part, part->ranges[0], true);
                one = lo && hi && inclusive(*lo) && inclusive(*hi) && !(lo->condition & range_bound::cond_like) &&
                      bound_vs_bound(*lo, *hi, false) == 0;
            }
            if (!one || !given[size_t(q)]) break;
            ++exact;
        }
        n->exact_parts = int16_t(std::min(exact, 15));
    }
    uint32_t mode = 0;
    if (parts == 0 || n->state == 3)
        mode = node_forward ? getm::first : getm::last;
    else if (n->state == 1)
        mode = node_forward ? 0 : getm::previous;
    else
        mode = node_forward ? getm::after : getm::before;
    mode |= (uint32_t(n->exact_parts) << 24) & recm::exact_parts;
    // The reads that follow take the node's fields (all of them for none).
    remember_field_list(oi, n->field_list);
    const int r = start_object(n->object, mode, work, n->field_list);
    n->state = 0;
    if (r < 0) {
        if (iserrno == 2 || iserrno == 13) fetch_io_error(s, "OPEN (SELECT)", n->object, iserrno);
        return false;
    }
    return true;
}

// The rows read from the objects in plan order.
int fetch_rows(select_rec* s, int direction)
{
    const bool forward = direction == seld::next || direction == seld::first;
    uint8_t* work = work_record();
    carry_last_row(s);
    sel_node* n;
    const bool restart_all = (s->flags & (selr::repositioned | selr::first_pending)) || direction == seld::first ||
                             direction == seld::last;
    if (restart_all) {
        for (sel_node* m = s->nodes; m; m = m->next) {
            m->restart = 1;
            info_of(m->object).positioned_by = s;
        }
        n = s->nodes;
        if (n) n->position = sel_node::pos_none;
    } else {
        n = s->nodes;
        while (n && n->next) {
            n->restart = 0;
            n = n->next;
        }
        if (n && n == s->nodes && n->position == sel_node::pos_exhausted) n->position = sel_node::pos_none;
    }
    for (;;) {
        if (!n) break;
        if (n->position != sel_node::pos_exhausted) {
            if (n->state < 0) {
                n->state = 0;
                n->position = sel_node::pos_none;
            }
            if (n->restart) {
                n->restart = 0;
                if (n->leader == n) n->group_rows = false;
                for (sel_item* part : n->key_parts) part->current_range = -1;
                for (sel_item* i = n->items; i; i = i->next_of_object)
                    if (!i->ranges.empty()) load_bounds(i);
                n->position = 0;
                n->state = n->key_parts.empty() ? 3 : 1;
                n->exact_parts = 0;
                n->first_read = 1;
            }
            const bool node_forward = forward != ((n->flags & seln::backwards) != 0);
            // The object is read by the chosen key.
            obj_info& oi = info_of(n->object);
            if (n->key > 0) oi.current_key = n->key;
            if (n->position >= 0 && !position_node(s, n, forward, work)) {
                n->position = sel_node::pos_exhausted;
                continue;
            }
            n->position = sel_node::pos_none;
            // The object must still be this select's: another statement
            // may have moved it.
            if (!(s->flags & select_def::flag_screen) && oi.positioned_by != s)
                fetch_io_error(s, "GET NEXT (SELECT)", n->object, 10002);
            // The next record in the node's direction.
            const uint32_t mode = (node_forward ? recm::next : recm::previous) |
                                  ((uint32_t(n->exact_parts) << 24) & recm::exact_parts);
            const int r = read_object(n->object, mode, work, n->field_list);
            oi.positioned_by = s;
            s->flags &= ~(selr::repositioned | selr::skip_current);
            if (r < 0) {
                if (iserrno != 110 && iserrno != 111) fetch_io_error(s, "GET NEXT (SELECT)", n->object, iserrno);
                n->position = sel_node::pos_exhausted;
                continue;
            }
            {
                int offset = 0;
                for (sel_item* part : n->key_parts) {
                    const int bytes = item_bytes(part);
                    if (offset + bytes > int(n->key_buffer.size())) n->key_buffer.resize(size_t(offset + bytes));
                    std::memcpy(n->key_buffer.data() + offset, work + part->rec_offset, size_t(bytes));
                    offset += bytes;
                }
            }
            const range_outcome ro = check_key_ranges(s, n, work, node_forward);
            if (ro.kind == range_outcome::exhausted) {
                n->position = sel_node::pos_exhausted;
                continue;
            }
            if (ro.kind == range_outcome::restart) {
                if (n->flags & seln::one_row) {
                    n->position = sel_node::pos_exhausted;
                } else {
                    n->position = int16_t(ro.part);
                    n->state = int16_t(ro.state);
                }
                continue;
            }
            if (!node_conditions_hold(s, n, work)) {
                if (n->flags & seln::one_row) n->position = sel_node::pos_exhausted;
                continue;
            }
            // The record is part of the row; the last node of an optional
            // group marks that the group gave one.
            store_node_record(s, n, work);
            if (n->leader && (!n->next || n->next->group != n->group)) n->leader->group_rows = true;
            n->position = (n->flags & seln::one_row) ? sel_node::pos_exhausted : sel_node::pos_none;
            if (n->next) {
                n = n->next;
                n->restart = 1;
                n->position = sel_node::pos_none;
                continue;
            }
            if (!finish_row(s, true)) continue;
            if ((s->flags & select_def::flag_for_update) && !(s->flags & select_def::flag_screen)) {
                if (sel_reread(n->object, nullptr, 1, 0) < 0) {
                    if (iserrno == 107) return -1;
                    continue;
                }
            }
            if (s->flags & selr::distinct_by_key) {
                n->state = 4;
                n->position = 0;
            }
            return 0;
        }
        // An exhausted node: an optional group that gave no row gives its
        // cleared row, else the reading steps back to the node before.
        if (n->leader == n && !n->group_rows) {
            n->group_rows = true;
            sel_node* after = n;
            for (sel_node* g = n; g && g->group == n->group; g = g->next) {
                clear_node_values(s, g);
                g->position = sel_node::pos_exhausted;
                after = g;
            }
            if (after->next) {
                n = after->next;
                n->restart = 1;
                n->position = sel_node::pos_none;
                continue;
            }
            n = after;
            if (finish_row(s, true)) return 0;
            continue;
        }
        n = n->prev;
    }
    // No node left: the end in this direction.
    s->flags |= forward ? selr::after_last : selr::before_first;
    if ((s->flags & selr::grouped) && !(s->flags & selr::sort_required)) {
        if (!(s->flags & selr::first_pending)) {
            if (group_step(s, true) == 0) {
                if (s->log) add_to_scroll_log(s);
                return 0;
            }
        } else if (!s->group_by && !s->group_emitted) {
            // Aggregates without GROUP BY: one row, over no rows too.
            s->group_emitted = true;
            if (emit_empty_group(s) == 0) {
                if (s->log) add_to_scroll_log(s);
                return 0;
            }
        }
    }
    if (iserrno != 2 && iserrno != 13) iserrno = 110;
    return -1;
}

// UNION: the members are selects of their own, read one after the other;
// each row goes into the union's buffer pairwise by selected items.
int fetch_union(select_rec* s, int direction)
{
    for (;;) {
        if (!s->union_part) {
            const uint32_t next = s->union_member ? u24_at(at(s->union_member), select_def::next_member)
                                                  : u24_at(at(s->def), select_def::next_member);
            if (!next) {
                s->flags |= (direction == seld::previous || direction == seld::last) ? selr::before_first
                                                                                      : selr::after_last;
                iserrno = 110;
                sel_state().current = s;
                return -1;
            }
            s->union_member = next;
            s->union_part = new_select(next, nullptr, false);
            if (!s->union_part) misc_error("Internal error in fetch_select");
        }
        select_rec* part = s->union_part;
        const int r = fetch_select(part, direction == seld::first ? seld::next : direction);
        sel_state().current = s;
        if (r == 0) {
            const sel_item* from = part->items;
            sel_item* to = s->items;
            for (;;) {
                while (from && !(from->flags & seli::selected)) from = from->next;
                while (to && !(to->flags & seli::selected)) to = to->next;
                if (!from || !to) break;
                if (from->buf_offset >= 0 && to->buf_offset >= 0) {
                    const uint8_t* src = part->buffer + from->buf_offset;
                    uint8_t* dst = s->buffer + to->buf_offset;
                    if (from->type_word == to->type_word && from->element_size == to->element_size &&
                        from->kind == to->kind && from->occurs == to->occurs) {
                        std::memcpy(dst, src, size_t(item_bytes(to)));
                    } else {
                        const int n = std::min(from->occurs, to->occurs);
                        for (int e = 0; e < n; ++e)
                            convert_value(from, src + e * from->element_size, to, dst + e * to->element_size);
                    }
                }
                from = from->next;
                to = to->next;
            }
            if (!finish_row(s, true)) continue;
            return 0;
        }
        free_select(part);
        s->union_part = nullptr;
    }
}

}  // namespace

namespace sel {

int fetch_plain(select_rec* s, int direction)
{
    return (s->flags & select_def::flag_union) ? fetch_union(s, direction) : fetch_rows(s, direction);
}

}  // namespace sel

int fetch_select(select_rec* s, int direction)
{
    iserrno = 0;
    sel_state().current = s;
    s->flags &= ~selr::row_invalid;
    const bool reversed = (s->flags & selr::reverse) != 0;
    if ((s->flags & selr::repositioned) &&
        ((direction == seld::previous && !reversed) || (direction == seld::next && reversed)))
        s->flags &= ~selr::repositioned;
    if (s->log && !(s->flags & selr::repositioned)) {
        const int r = read_scroll_log(s, direction);
        if (r == 0) return 0;
        if (r < 0) {
            if (iserrno == 10004 && (s->flags & selr::log_restarted) && !(s->flags & selr::sorted) &&
                database_reads_backwards()) {
                if (reverse_select(s, 1, 0, 0) == 0) return 0;
            } else {
                return -1;
            }
        }
    }
    if (s->flags & selr::ends) {
        iserrno = 110;
        if (s->log) return -1;
        const bool forward = direction == seld::next || direction == seld::first;
        if (!(s->flags & selr::repositioned) && direction != seld::first && direction != seld::last &&
            ((forward && (s->flags & selr::after_last)) || (!forward && (s->flags & selr::before_first))))
            return -1;
        s->flags &= ~selr::ends;
        s->flags |= selr::first_pending | selr::group_changed;
    }
    if (s->flags & selr::sorted) return read_sort_file(s, direction);
    return fetch_plain(s, direction);
}

int test_sel_row(select_rec* s, int take_over)
{
    sel_state().current = s;
    sel_node* n = s->nodes;
    if (!n) return 0;
    const uint8_t* work = work_record();
    if (!first_node_ranges_hold(s, n, work) || !node_conditions_hold(s, n, work)) return 0;
    if (take_over) {
        info_of(n->object).positioned_by = s;
        s->flags &= ~selr::ends;
    }
    store_node_record(s, n, work);
    return finish_row(s, take_over != 0) ? 1 : 0;
}

}  // namespace quo
