// The planner and the record loop of a query block.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "base/alarm.h"
#include "base/builtins.h"
#include "base/optable/ops.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "platform/signals.h"
#include "query/record_sort.h"
#include "query/sort_keys.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "compiler/expr.h"

namespace quo {

void assign_op(const work_op* op);
void sorted_output(sql_query* q);
void flush_sort_rows(sql_query* q);

namespace {

sql_state& S() { return sql(); }

// The rows of each sorting block not yet written to its sort work file.
std::unordered_map<const sql_query*, std::vector<uint8_t>> g_sort_rows;

// The rows of each block not yet written to its extraction file.
struct block_rows {
    std::vector<uint8_t> bytes;
    bool in_file = false;  // rows went to the file: all of them go there
};
std::unordered_map<const sql_query*, block_rows> g_block_rows;
constexpr size_t row_block_size = 65536;


// ---- planning -----------------------------------------------------------

// The WHERE chain walked as the evaluator runs it, with the values it
// pushes on one stack and the outcomes of its conditions on another: a
// comparison pops its operands (BETWEEN and IN keep the left one) and gives
// a condition, AND and OR join two conditions. What a condition says about
// the fields is the caller's (joins, ranges).
template <class Cond, class Compare, class And, class Or>
std::optional<Cond> walk_condition(const work_op* chain, Compare compare, And both, Or either)
{
    struct value {
        const sql_field* field = nullptr;   // a single field value
        const work_op* literal = nullptr;   // a literal (or a constant column's)
    };
    std::vector<value> values;
    std::vector<Cond> conditions;
    auto pop_value = [&]() {
        value v;
        if (!values.empty()) {
            v = values.back();
            values.pop_back();
        }
        return v;
    };
    for (const work_op* op = chain; op; op = op->next) {
        switch (op->opcode) {
        case wop_field: {
            value v;
            auto* f = static_cast<const sql_field*>(op->slot.field);
            if ((f->f_flags & fldf::constant) && f->chain && f->chain->opcode == wop_literal)
                v.literal = f->chain;
            else if (!op->subscript.chain)
                v.field = f;
            values.push_back(v);
            break;
        }
        case wop_literal: values.push_back(value{nullptr, op}); break;
        case wop_compare: {
            value right = pop_value();
            const uint16_t rel = static_cast<uint16_t>(op->type);
            value left = (rel & cmp_keep_left) && !values.empty() ? values.back() : pop_value();
            conditions.push_back(compare(left.field, left.literal, right.field, right.literal, rel));
            break;
        }
        case wop_true:
        case wop_false: {
            if (conditions.size() < 2)
                return std::nullopt;
            Cond b = conditions.back();
            conditions.pop_back();
            Cond a = conditions.back();
            conditions.pop_back();
            conditions.push_back(op->opcode == wop_true ? both(a, b) : either(a, b));
            break;
        }
        case wop_multiply: case wop_divide: case wop_add: case wop_subtract: case wop_remainder:
            pop_value(), pop_value(), values.emplace_back();
            break;
        case wop_negate: pop_value(), values.emplace_back(); break;
        case wop_builtin:
            for (int k = 0; k < op->count; ++k)
                pop_value();
            values.emplace_back();
            break;
        default: values.emplace_back(); break;  // a sub-query's value among them
        }
    }
    if (conditions.size() != 1)
        return std::nullopt;
    return conditions.back();
}

using join_list = std::vector<std::pair<sql_field*, sql_field*>>;

// Equality joins: a comparison of two single field values with "=" joins
// them; AND keeps the joins of both sides, OR keeps none.
void collect_joins(const work_op* chain, join_list& joins)
{
    auto found = walk_condition<join_list>(
        chain,
        [](const sql_field* a, const work_op*, const sql_field* b, const work_op*, uint16_t rel) {
            join_list j;
            if (a && b && (rel & 0x7000) == cmp_equal && !(rel & cmp_like))
                j.emplace_back(const_cast<sql_field*>(a), const_cast<sql_field*>(b));
            return j;
        },
        [](join_list a, const join_list& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        },
        [](const join_list&, const join_list&) { return join_list{}; });
    if (found)
        joins = *found;
}

void join_ring(sql_field* a, sql_field* b)
{
    for (sql_field* x = a->f_join; x != a; x = x->f_join)
        if (x == b)
            return;
    std::swap(a->f_join, b->f_join);
}

// The value a key part is set to before positioning: a field of an earlier
// object joined to it.
sql_field* joined_earlier(sql_field* part, const std::vector<sql_object*>& earlier)
{
    for (sql_field* x = part->f_join; x != part; x = x->f_join)
        for (sql_object* o : earlier)
            if (x->object == o)
                return x;
    return nullptr;
}

// ---- ranges ---------------------------------------------------------------

// One interval of a key part's values; a bound is a literal operation or
// none.
struct interval {
    const work_op* low = nullptr;
    const work_op* high = nullptr;
    bool low_in = false, high_in = false;
};
using interval_set = std::vector<interval>;

double literal_number(const work_op* op)
{
    double v = 0;
    load_field_number(op->operand.literal, static_cast<uint16_t>(op->type), &v);
    return v;
}

// Bounds compared as numbers, or as texts through the collating sequence.
int compare_bounds(const work_op* a, const work_op* b)
{
    const uint16_t ta = static_cast<uint16_t>(a->type), tb = static_cast<uint16_t>(b->type);
    if (is_numeric_type(ta) || is_numeric_type(tb))
        return compare_numbers(is_numeric_type(ta) ? literal_number(a) : 0, is_numeric_type(tb) ? literal_number(b) : 0);
    return collate_compare(reinterpret_cast<const char*>(a->operand.literal), ta,
                           reinterpret_cast<const char*>(b->operand.literal), tb);
}

bool empty_interval(const interval& i)
{
    if (!i.low || !i.high)
        return false;
    int c = compare_bounds(i.low, i.high);
    return c > 0 || (c == 0 && !(i.low_in && i.high_in));
}

interval_set intersect(const interval_set& a, const interval_set& b)
{
    interval_set out;
    for (const interval& x : a)
        for (const interval& y : b) {
            interval r = x;
            if (y.low && (!r.low || compare_bounds(y.low, r.low) > 0 ||
                          (compare_bounds(y.low, r.low) == 0 && !y.low_in))) {
                r.low = y.low;
                r.low_in = y.low_in;
            }
            if (y.high && (!r.high || compare_bounds(y.high, r.high) < 0 ||
                           (compare_bounds(y.high, r.high) == 0 && !y.high_in))) {
                r.high = y.high;
                r.high_in = y.high_in;
            }
            if (!empty_interval(r))
                out.push_back(r);
        }
    return out;
}

// The union, overlapping intervals merged, in order of their low bounds.
interval_set unite(interval_set a, const interval_set& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end(), [](const interval& x, const interval& y) {
        if (!x.low || !y.low)
            return !x.low && y.low;
        return compare_bounds(x.low, y.low) < 0;
    });
    interval_set out;
    for (const interval& i : a) {
        if (!out.empty()) {
            interval& last = out.back();
            if (!last.high || !i.low || compare_bounds(i.low, last.high) <= 0) {
                if (!i.high || (last.high && compare_bounds(i.high, last.high) > 0)) {
                    last.high = i.high;
                    last.high_in = i.high_in;
                }
                continue;
            }
        }
        out.push_back(i);
    }
    return out;
}

// A literal made at planning time (a LIKE prefix's bounds).
const work_op* text_bound(const std::string& text)
{
    auto* op = bss_new<work_op>();
    op->opcode = wop_literal;
    op->operand.literal = reinterpret_cast<const uint8_t*>(bss_string(text.c_str()));
    op->type = static_cast<int16_t>(text.size());
    op->kind = 'A';
    return op;
}

// The values of F the WHERE chain allows: comparisons of F with a literal
// give intervals, AND intersects, OR unites (when both sides restrict F);
// anything else restricts nothing. None: no restriction.
std::optional<interval_set> field_ranges(const work_op* chain, const sql_field* F)
{
    using ranges = std::optional<interval_set>;
    const bool text_collated = !is_numeric_type(F->type) && collation().state > 0;
    auto compare = [&](const sql_field* lf, const work_op* ll, const sql_field* rf, const work_op* rl,
                       uint16_t rel) -> ranges {
        const bool f_left = lf == F && rl, f_right = rf == F && ll;
        if (!(f_left || f_right) || text_collated)
            return std::nullopt;
        const work_op* v = f_left ? rl : ll;
        uint16_t r = rel & 0x7000;
        if (f_right && r != cmp_equal && r != (cmp_greater | cmp_less))  // the value on the left: mirrored
            r = static_cast<uint16_t>((r & cmp_equal) | ((r & cmp_greater) ? cmp_less : 0) |
                                      ((r & cmp_less) ? cmp_greater : 0));
        const uint16_t vt = static_cast<uint16_t>(v->type);
        const bool finer = is_numeric_type(F->type)
                               ? is_numeric_type(vt) && type_decimals(vt) > type_decimals(F->type)
                               : !is_numeric_type(vt) && vt > F->type;
        if (finer && r == (cmp_greater | cmp_equal))
            r = cmp_greater;
        else if (finer && r == cmp_less)
            r = cmp_less | cmp_equal;
        interval i;
        if (rel & cmp_like) {
            if (is_numeric_type(vt) || !f_left)
                return std::nullopt;
            std::string pattern(reinterpret_cast<const char*>(v->operand.literal), vt);
            std::string prefix = pattern.substr(0, pattern.find_first_of("_%"));
            if (prefix.empty())
                return std::nullopt;
            std::string upper = prefix;
            while (!upper.empty() && static_cast<unsigned char>(upper.back()) >= 0x7F)
                upper.pop_back();
            i.low = text_bound(prefix);
            i.low_in = true;
            if (!upper.empty()) {
                upper.back() = static_cast<char>(upper.back() + 1);
                i.high = text_bound(upper);
            }
        } else if (r == cmp_equal) {
            i.low = i.high = v;
            i.low_in = i.high_in = true;
        } else if ((r & cmp_greater) && !(r & cmp_less)) {
            i.low = v;
            i.low_in = (r & cmp_equal) != 0;
        } else if ((r & cmp_less) && !(r & cmp_greater)) {
            i.high = v;
            i.high_in = (r & cmp_equal) != 0;
        } else {
            return std::nullopt;
        }
        return interval_set{i};
    };
    auto both = [](const ranges& a, const ranges& b) -> ranges {
        if (a && b)
            return intersect(*a, *b);
        return a ? a : b;
    };
    auto either = [](const ranges& a, const ranges& b) -> ranges {
        if (a && b)
            return unite(*a, *b);
        return std::nullopt;
    };
    auto result = walk_condition<ranges>(chain, compare, both, either);
    return result ? *result : std::nullopt;
}

struct plan_entry {
    sql_key* key = nullptr;
    // Per leading part: the field of an earlier object, or of an outer
    // reference, whose value it takes (the part's join, 0x0020).
    std::vector<sql_field*> joined;
    interval_set ranges;             // the part after the joined ones
    bool ranged = false;
    bool exact = false;              // the ranges are one value
};
std::vector<std::vector<plan_entry>> g_plans;  // by block (index in the chain)

int block_index(sql_query* q)
{
    int i = 0;
    for (sql_query* b = S().main; b && b != q; b = b->h_headers)
        ++i;
    return i;
}

// The ranges WHERE gives a field, over its join ring: a part is ranged when
// it or a field joined to it is restricted.
std::optional<interval_set> ranges_of(sql_query* q, sql_field* f)
{
    if (!q->where)
        return std::nullopt;
    for (sql_field* x = f;;) {
        if (auto r = field_ranges(q->where, x))
            return r;
        x = x->f_join;
        if (x == f)
            return std::nullopt;
    }
}

bool single_value(const interval_set& r)
{
    return r.size() == 1 && r[0].low && r[0].high && r[0].low_in && r[0].high_in &&
           compare_bounds(r[0].low, r[0].high) == 0;
}

// The leading sort entries an object read by a key delivers in order (all
// of them only when every entry is one of the key's parts, ascending).
bool delivers_sort(sql_query* q, const plan_entry& p, sql_object* o)
{
    if (!q->sort_list || !p.key)
        return false;
    sql_key_part* part = p.key->parts;
    // Parts fixed to one value by joins or an exact range do not order.
    for (size_t i = 0; part && i < p.joined.size(); ++i)
        part = part->next;
    if (part && p.exact)
        part = part->next;
    for (sql_list* e = q->sort_list; e; e = e->next) {
        if (!part || part->descending || (e->field->f_flags & fldf::descending))
            return false;
        bool same = false;
        for (sql_field* x = part->field;;) {
            same = same || x == e->field;
            x = x->f_join;
            if (x == part->field)
                break;
        }
        if (!same || e->field->object != o)
            return false;
        part = part->next;
    }
    return true;
}

// A block as the planner sees it: its own objects, which it orders, and
// its outer references (the objects of enclosing blocks that a correlated
// sub-query names), whose records the enclosing block has read before the
// sub-query runs. A key part joined to an outer reference is positioned on
// its value as on an earlier object's, so that a correlated sub-query reads
// the records of its outer row, not the whole object, for each outer row.
struct plan_scope {
    sql_query* q = nullptr;
    std::vector<sql_object*> own;    // in FROM order
    std::vector<sql_object*> outer;
};

int score_order(const plan_scope& scope, const std::vector<sql_object*>& order, std::vector<plan_entry>& plan,
                bool& sorts)
{
    sql_query* q = scope.q;
    int score = 0;
    plan.assign(order.size(), {});
    std::vector<sql_object*> earlier = scope.outer;
    int joined_count = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        sql_object* r = order[k];
        int best = -1;
        for (sql_key* key = r->keys; key; key = key->next) {
            if (r->forced_key && key->number != r->forced_key)
                continue;
            plan_entry p;
            p.key = key;
            int f = 0;
            int parts = 0, fixed = 0;
            for (sql_key_part* part = key->parts; part; part = part->next, ++parts) {
                if (sql_field* x = joined_earlier(part->field, earlier)) {
                    if (p.ranged)
                        break;
                    p.joined.push_back(x);
                    f += fixed == 0 ? 400 : 20;
                    ++fixed;
                    continue;
                }
                if (!p.ranged) {
                    if (auto ranges = ranges_of(q, part->field)) {
                        p.ranged = true;
                        p.ranges = *ranges;
                        p.exact = single_value(p.ranges);
                        f += p.exact ? (fixed == 0 ? 400 : 20) : (fixed == 0 ? 200 : 10);
                        if (p.exact) {
                            ++fixed;
                            if (part->next)
                                continue;
                        }
                    }
                }
                break;
            }
            if (key->unique && fixed == parts)
                f += 100 + (p.exact && p.joined.empty() ? 10000 : 0);
            if (k == 0 && delivers_sort(q, p, r))
                f += 400;
            if (f > best) {
                best = f;
                plan[k] = p;
            }
        }
        int c = std::max(best, 0);
        if (!plan[k].joined.empty()) {
            c += 100 * static_cast<int>(k) + 1000;
            ++joined_count;
        } else if (!r->keys) {
            c += 5000 / static_cast<int>(k + 1);
        }
        if (k > 0 && r->from_pos > order[k - 1]->from_pos)
            c += 1;
        score += c;
        earlier.push_back(r);
    }
    sorts = !order.empty() && delivers_sort(q, plan[0], order[0]);
    if (q->sort_list && sorts)
        score += (joined_count + 1) * 80;
    return score;
}

bool before_in_from(const sql_object* a, const sql_object* b) { return a->from_pos < b->from_pos; }

// The block's objects split into its own, in FROM order, and its outer
// references.
plan_scope scope_of(sql_query* q)
{
    plan_scope scope;
    scope.q = q;
    for (sql_object* o = q->h_objects; o; o = o->o_next)
        (o->o_flags & objf_sql::outer_copy ? scope.outer : scope.own).push_back(o);
    std::sort(scope.own.begin(), scope.own.end(), before_in_from);
    return scope;
}

// No ordinary object follows an OPTIONAL or OUTER one.
bool admissible(const std::vector<sql_object*>& order)
{
    bool outer_seen = false;
    for (sql_object* x : order) {
        if (x->o_flags & objf_sql::outer_join)
            outer_seen = true;
        else if (outer_seen)
            return false;
    }
    return true;
}

// The chosen extraction order with each object's key, and whether it
// delivers the rows in the block's sort order.
struct chosen_order {
    std::vector<sql_object*> objects;
    std::vector<plan_entry> plan;
    bool sorts = false;
};

// ON INDEX keeps the FROM order; up to 8 objects every admissible order is
// scored (the first of equal scores stays); above that the order grows
// greedily by the object that scores best next.
chosen_order choose_order(const plan_scope& scope)
{
    chosen_order best;
    best.objects = scope.own;
    if (scope.q->h_flags & qryf::fixed_order) {
        score_order(scope, best.objects, best.plan, best.sorts);
        return best;
    }
    if (scope.own.size() <= 8) {
        int best_score = -1;
        std::vector<sql_object*> candidate = scope.own;
        do {
            if (!admissible(candidate))
                continue;
            std::vector<plan_entry> plan;
            bool sorts = false;
            int score = score_order(scope, candidate, plan, sorts);
            if (score > best_score) {
                best_score = score;
                best = {candidate, plan, sorts};
            }
        } while (std::next_permutation(candidate.begin(), candidate.end(), before_in_from));
        return best;
    }
    std::vector<sql_object*> left = scope.own;
    best.objects.clear();
    while (!left.empty()) {
        int best_score = -1;
        size_t pick = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            std::vector<sql_object*> trial = best.objects;
            trial.push_back(left[i]);
            std::vector<sql_object*> rest = left;
            rest.erase(rest.begin() + static_cast<long>(i));
            trial.insert(trial.end(), rest.begin(), rest.end());
            if (!admissible(trial))
                continue;
            trial.resize(best.objects.size() + 1);
            std::vector<plan_entry> plan;
            bool sorts = false;
            int score = score_order(scope, trial, plan, sorts);
            if (score > best_score) {
                best_score = score;
                pick = i;
            }
        }
        best.objects.push_back(left[pick]);
        left.erase(left.begin() + static_cast<long>(pick));
    }
    score_order(scope, best.objects, best.plan, best.sorts);
    return best;
}

// Each object's chosen key, and whether a prefix of it is fixed by joins
// (to an earlier object or an outer reference) or ranges.
void keep_chosen_keys(const chosen_order& chosen)
{
    for (size_t k = 0; k < chosen.objects.size(); ++k) {
        sql_object* o = chosen.objects[k];
        const plan_entry& p = chosen.plan[k];
        o->chosen_key = p.key ? p.key->number : 0;
        o->key_length = p.joined.empty() && !p.ranged ? -1 : 0;
    }
}

// ---- terms sent to the database ---------------------------------------------

bool own_plain_field(const sql_field* f, const sql_object* o)
{
    return f && f->object == o && f->dict_index >= 0 && f->occurs == 1 && !(f->f_flags & fldf::computed);
}

// The WHERE chain's comparisons of one object's own fields with literals,
// as terms for the relational method (data/access/read_terms.h); a
// comparison of anything else is taken as true (the row test decides it),
// AND and OR join them as they stand.
read_term object_terms(const work_op* where, const sql_object* o)
{
    // A comparison whose truth is a value of an expression is no condition
    // of the walk's: such a chain sends nothing.
    for (const work_op* op = where; op; op = op->next)
        if (op->opcode == wop_compare && (static_cast<uint16_t>(op->type) & cmp_value))
            return read_term{};
    auto compare = [&](const sql_field* lf, const work_op* ll, const sql_field* rf, const work_op* rl,
                       uint16_t rel) {
        read_term t;
        if (rel & (cmp_like | cmp_nocase | cmp_value))
            return t;
        const bool left = own_plain_field(lf, o) && rl, right = own_plain_field(rf, o) && ll;
        if (!left && !right)
            return t;
        const sql_field* f = left ? lf : rf;
        const work_op* v = left ? rl : ll;
        uint16_t r = rel & (cmp_less | cmp_equal | cmp_greater);
        if (!left)  // the value on the left: the relation of the field to it is mirrored
            r = static_cast<uint16_t>((r & cmp_equal) | ((r & cmp_greater) ? cmp_less : 0) |
                                      ((r & cmp_less) ? cmp_greater : 0));
        t.what = read_term::kind::compare;
        t.record_offset = static_cast<uint16_t>(f->rec_offset);
        t.relation = r;
        t.collated = !(rel & cmp_ascii);
        const uint16_t vt = static_cast<uint16_t>(v->type);
        t.is_number = is_numeric_type(vt);
        if (t.is_number) {
            t.number = literal_number(v);
            t.decimals = (vt & tw_float) ? -1 : type_decimals(vt);
        } else {
            t.text.assign(reinterpret_cast<const char*>(v->operand.literal), vt);
        }
        return t;
    };
    auto joined = [](read_term::kind k) {
        return [k](const read_term& a, const read_term& b) {
            read_term t;
            t.what = k;
            t.parts = {a, b};
            return t;
        };
    };
    auto found = walk_condition<read_term>(where, compare, joined(read_term::kind::all),
                                           joined(read_term::kind::any));
    return found ? *found : read_term{};
}

// Each object's terms; what was sent, by place in the extraction order.
std::vector<std::string> send_terms(const sql_query* q, const chosen_order& chosen)
{
    std::vector<std::string> sent(chosen.objects.size());
    for (size_t k = 0; k < chosen.objects.size(); ++k) {
        const sql_object* o = chosen.objects[k];
        send_read_terms(o->definition, q->where ? object_terms(q->where, o) : read_term{}, &sent[k]);
    }
    return sent;
}

// The extraction order listing (option d), with what was sent to the
// database for each object.
void print_plan(const sql_query* q, const chosen_order& chosen, const std::vector<std::string>& sent)
{
    if (q == S().main) {
        sql_window_line(-1, "%s", "");
        sql_window_line(-1, "%s", "");
        std::string fixed = std::string(" (") + smsg(SQL_FROM_ORDER) + ")";
        sql_window_line(-1, "%s%s", smsg(SQL_EXTRACTION_ORDER), (q->h_flags & qryf::fixed_order) ? fixed.c_str() : "");
    }
    for (size_t k = 0; k < chosen.objects.size(); ++k) {
        const sql_object* o = chosen.objects[k];
        sql_window_line(-1, "%d: %s (%s %d)%s", static_cast<int>(k + 1), o->o_name, smsg(SQL_INDEX), o->chosen_key,
                        (o->o_flags & objf_sql::outer_join) ? smsg(SQL_OUTER_JOIN) : "");
        const plan_entry& p = chosen.plan[k];
        if (!p.key)
            continue;
        size_t i = 0;
        for (const sql_key_part* part = p.key->parts; part; part = part->next, ++i) {
            if (i < p.joined.size())
                sql_window_line(-1, "    %s %s%s.%s", part->field->f_name, smsg(SQL_JOINED_TO),
                                p.joined[i]->object->o_name, p.joined[i]->f_name);
            else if (i == p.joined.size() && p.ranged)
                sql_window_line(-1, "\t%s %s", part->field->f_name, smsg(p.exact ? SQL_RANGE_EQUAL : SQL_RANGE));
            else
                sql_window_line(-1, "\t%s %s", part->field->f_name, smsg(SQL_NO_JOIN_RANGE));
        }
        if (k > 0 && p.joined.empty())
            sql_window_line(-1, "%s %s '%s'", smsg(p.ranged ? SQL_NO_JOIN : SQL_NO_JOIN_OR_RANGE), smsg(SQL_FOR_OBJECT),
                            o->o_name);
        if (!sent[k].empty())
            sql_window_line(-1, "\t%s %s", smsg(SQL_SENT_TERMS), sent[k].c_str());
    }
    if (q->sort_list && chosen.sorts)
        sql_window_line(-1, "%s", smsg(SQL_ORDER_SORTS));
}

}  // namespace

void plan_block(sql_query* q)
{
    sql_state& s = S();
    if (q->where) {
        std::vector<std::pair<sql_field*, sql_field*>> joins;
        collect_joins(q->where, joins);
        for (auto& [a, b] : joins)
            join_ring(a, b);
    }
    const plan_scope scope = scope_of(q);
    const chosen_order chosen = choose_order(scope);
    keep_chosen_keys(chosen);
    // The block's objects in extraction order. Its outer references are
    // not read here: their records are the enclosing block's.
    sql_object** tail = &q->h_objects;
    for (sql_object* o : chosen.objects) {
        *tail = o;
        tail = &o->o_next;
    }
    *tail = nullptr;
    const int index = block_index(q);
    if (static_cast<int>(g_plans.size()) <= index)
        g_plans.resize(static_cast<size_t>(index) + 1);
    g_plans[static_cast<size_t>(index)] = chosen.plan;
    const std::vector<std::string> sent = send_terms(q, chosen);
    if (s.plan_listing && (q->h_flags & qryf::selects) && !s.html)
        print_plan(q, chosen, sent);
    // The extraction order delivers the sort order: no sort.
    if (chosen.sorts && q->sort_list) {
        q->sort_list = nullptr;
        if (q->sort_fd >= 0) {
            ::close(q->sort_fd);
            ::unlink(q->sort_name);
            q->sort_fd = -1;
        }
    }
}

namespace {

// ---- the record loop ------------------------------------------------------


void copy_row(sql_query* q)
{
    for (sql_field* f = q->h_selected; f; f = f->f_selected)
        if (!(f->f_flags & fldf::computed))
            std::memcpy(q->h_outbuf + f->out_offset, f->object->record + f->rec_offset,
                        static_cast<size_t>(f->occurs * f->size));
}

// Computed columns into the output buffer (aggregate results wait for
// their group).
void eval_computed(sql_query* q, bool aggregates)
{
    for (sql_field* f = q->h_fields; f; f = f->f_next) {
        if (!(f->f_flags & fldf::computed) || !f->chain)
            continue;
        if (((f->f_flags & fldf::aggregate) != 0) != aggregates)
            continue;
        work_eval(f->chain);
        pop_to_field(q->h_outbuf + f->out_offset, f->type, static_cast<uint16_t>(f->letter ? f->letter : 'N'));
    }
}

bool condition_holds(const work_op* chain)
{
    if (!chain)
        return true;
    empty_stack();
    work_eval(chain);
    if (stack_depth() != 1)
        ops_table_error();
    ops_stack& st = stack();
    bool holds = is_numeric_type(st.type_words[0]) ? st.values[0].number != 0 : st.type_words[0] != 0;
    empty_stack();
    return holds;
}

bool row_test(sql_query* q)
{
    if (q == S().main)
        ++S().tested;
    for (sql_field* f = q->h_fields; f; f = f->f_next) {
        if (!(f->f_flags & fldf::auto_join_copies))
            continue;
        for (sql_field* x = f->f_join; x != f; x = x->f_join)
            if (x->dict_number == f->dict_number && x->object && f->object &&
                std::memcmp(x->object->record + x->rec_offset, f->object->record + f->rec_offset,
                            static_cast<size_t>(f->occurs * f->size)) != 0)
                return false;
    }
    empty_stack();
    eval_computed(q, false);
    return condition_holds(q->where);
}

bool same_group(sql_query* q)
{
    for (sql_list* e = q->group_list; e; e = e->next) {
        const sql_field* f = e->field;
        if (compare_keys(q->h_outbuf + f->out_offset, q->h_prev_outbuf + f->out_offset, f->size, f->type) != 0)
            return false;
    }
    return true;
}

std::vector<std::unique_ptr<std::set<std::string>>> g_sets;

void take_aggregates(sql_query* q)
{
    sql_state& s = S();
    bool saved = s.output_record;
    s.output_record = true;
    for (aggr_entry* a = q->aggregates; a; a = a->next) {
        if (!a->argument) {
            ++a->taken;
            continue;
        }
        empty_stack();
        work_eval(a->argument);
        ops_stack& st = stack();
        const bool number = is_numeric_type(st.type_words[0]);
        if (a->distinct) {
            if (!a->seen) {
                g_sets.push_back(std::make_unique<std::set<std::string>>());
                a->seen = g_sets.back().get();
            }
            std::string key = number ? std::to_string(st.values[0].number)
                                     : std::string(st.values[0].text, st.type_words[0]);
            if (!static_cast<std::set<std::string>*>(a->seen)->insert(key).second) {
                empty_stack();
                continue;
            }
        }
        ++a->taken;
        if (a->function == agg_count) {
        } else if (a->function == agg_sum || a->function == agg_average) {
            a->number += number ? st.values[0].number : 0;
            a->has_value = true;
        } else if (a->function == agg_max || a->function == agg_min) {
            const bool max = a->function == agg_max;
            if (number) {
                double v = st.values[0].number;
                if (!a->has_value || (max ? v > a->number : v < a->number))
                    a->number = v;
            } else {
                int len = st.type_words[0];
                int c = a->has_value ? collate_compare(st.values[0].text, len, a->text, a->text_length) : 0;
                if (!a->has_value || (max ? c > 0 : c < 0)) {
                    a->text = static_cast<char*>(alloc_bss(static_cast<size_t>(len) + 1));
                    std::memcpy(a->text, st.values[0].text, static_cast<size_t>(len));
                    a->text_length = static_cast<int16_t>(len);
                }
            }
            a->has_value = true;
        } else {
            sql_misc_error("%s", smsg(SQL_BAD_PROC_AGGR));
        }
        empty_stack();
    }
    s.output_record = saved;
}

void reset_aggregates(sql_query* q)
{
    for (aggr_entry* a = q->aggregates; a; a = a->next) {
        a->taken = 0;
        a->number = 0;
        a->has_value = false;
        a->text = nullptr;
        a->text_length = 0;
        if (a->seen)
            static_cast<std::set<std::string>*>(a->seen)->clear();
    }
}

void hand_on(sql_query* q);
void append_bytes(int fd, const uint8_t* bytes, size_t n, const char* name);

// A finished group: its aggregate columns, then HAVING decides whether the
// row goes on.
void finish_group(sql_query* q)
{
    sql_state& s = S();
    bool saved = s.output_record;
    s.output_record = true;
    eval_computed(q, true);
    bool pass = condition_holds(q->having);
    s.output_record = saved;
    if (pass)
        hand_on(q);
}

// Group processing: the row before the new one is finished when the new
// one starts another group (or at the end).
bool group_row(sql_query* q, bool final)
{
    if (!final)
        std::swap(q->h_outbuf, q->h_prev_outbuf);
    if (q->h_flags & qryf::no_row_yet) {
        q->h_flags &= static_cast<uint16_t>(~qryf::no_row_yet);
        std::swap(q->h_outbuf, q->h_prev_outbuf);
        std::memcpy(q->h_prev_outbuf, q->h_outbuf, static_cast<size_t>(q->full_length));
        take_aggregates(q);
        return false;
    }
    // h_outbuf is the row before, h_prev_outbuf the new one.
    bool same = !final && same_group(q);
    if (same) {
        std::swap(q->h_outbuf, q->h_prev_outbuf);
        take_aggregates(q);
        std::swap(q->h_outbuf, q->h_prev_outbuf);
        std::memcpy(q->h_outbuf, q->h_prev_outbuf, static_cast<size_t>(q->full_length));
        return false;
    }
    finish_group(q);
    reset_aggregates(q);
    if (!final) {
        std::memcpy(q->h_outbuf, q->h_prev_outbuf, static_cast<size_t>(q->full_length));
        take_aggregates(q);
    }
    return false;
}

void write_row(sql_query* q, bool final)
{
    if (q->aggregates || q->group_list || q->having) {
        group_row(q, final);
        return;
    }
    hand_on(q);
}

void append_bytes(int fd, const uint8_t* bytes, size_t n, const char* name)
{
    if (::write(fd, bytes, n) != static_cast<ssize_t>(n))
        sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_ERROR_WRITING), name, smsg(SQL_ERRNO), errno);
}

}  // namespace

void finish_block_rows(sql_query* q)
{
    block_rows& rows = g_block_rows[q];
    if (q != S().main && !rows.in_file)
        return;
    if (!rows.bytes.empty())
        append_bytes(q->h_fd, rows.bytes.data(), rows.bytes.size(), q->xtr_name);
    rows.bytes.clear();
    rows.in_file = true;
}

void forget_block_rows(sql_query* q)
{
    g_block_rows.erase(q);
    g_sort_rows.erase(q);
}

void keep_block_rows(sql_query* q)
{
    auto found = g_block_rows.find(q);
    if (found != g_block_rows.end() && !found->second.bytes.empty() && q->h_fd >= 0) {
        const ssize_t written = ::write(q->h_fd, found->second.bytes.data(), found->second.bytes.size());
        (void)written;  // the run ends already
    }
    forget_block_rows(q);
}

bool block_row(sql_query* q, int32_t n)
{
    const size_t size = static_cast<size_t>(q->h_xtrsize);
    const block_rows& rows = g_block_rows[q];
    if (!rows.in_file) {
        if (n < 0 || (static_cast<size_t>(n) + 1) * size > rows.bytes.size())
            return false;
        std::memcpy(q->h_outbuf, rows.bytes.data() + static_cast<size_t>(n) * size, size);
        return true;
    }
    return ::pread(q->h_fd, q->h_outbuf, size, static_cast<off_t>(n) * q->h_xtrsize) == q->h_xtrsize;
}

void flush_sort_rows(sql_query* q)
{
    std::vector<uint8_t>& pending = g_sort_rows[q];
    if (!pending.empty())
        append_bytes(q->sort_fd, pending.data(), pending.size(), q->sort_name);
    pending.clear();
}

namespace {

// The row in the output buffer goes on: counted, inserted or written.
void hand_on(sql_query* q)
{
    sql_state& s = S();
    if ((q->h_flags & qryf::distinct) && !(q->aggregates || q->group_list)) {
        if (q->h_numrecs > 0 && std::memcmp(q->h_outbuf, q->h_prev_outbuf, static_cast<size_t>(q->h_xtrsize)) == 0)
            return;
        std::memcpy(q->h_prev_outbuf, q->h_outbuf, static_cast<size_t>(q->full_length));
    }
    ++q->h_numrecs;
    if (q->h_flags & qryf::insert) {
        sql_object* t = q->insert_target;
        sql_field* c = q->insert_columns;
        for (sql_field* v = q->h_selected; v && c; v = v->f_selected, c = c->f_selected)
            for (int i = 0; i < v->occurs; ++i) {
                push_value(q->h_outbuf + v->out_offset + i * v->size, v->type,
                           static_cast<uint16_t>(v->letter ? v->letter : 'N'));
                pop_to_field(t->record + c->rec_offset + i * c->size, c->type,
                             static_cast<uint16_t>(c->letter ? c->letter : 'N'));
            }
        if (insert_record(t->definition, 0, nullptr) != 0) {
            --q->h_numrecs;
            sql_io_error(smsg(SQL_INSERT), t, -1, true);
        }
        return;
    }
    if (q == s.main && (s.output_mode < 0 || s.output == sql_output::lotus || s.output == sql_output::external ||
                        s.output == sql_output::excel)) {
        write_output_row(q);
        return;
    }
    block_rows& rows = g_block_rows[q];
    rows.bytes.insert(rows.bytes.end(), q->h_outbuf, q->h_outbuf + q->h_xtrsize);
    if (rows.bytes.size() >= row_block_size) {
        append_bytes(q->h_fd, rows.bytes.data(), rows.bytes.size(), q->xtr_name);
        rows.bytes.clear();
        rows.in_file = true;
    }
}

bool g_collect = false;
std::vector<std::vector<uint8_t>> g_collected;

void update_current(sql_query* q, sql_object* o)
{
    for (work_op* a = q->set_chain; a; a = a->next) {
        empty_stack();
        assign_op(a);
    }
    if (update_record(o->definition, 128, nullptr, 0) != 0)
        sql_io_error(smsg(SQL_UPDATE), o, -1, true);
    ++q->h_numrecs;
}

// True when the SET chain assigns a part of one of the object's keys.
bool sets_key_field(const sql_query* q, const sql_object* o)
{
    for (const work_op* a = q->set_chain; a; a = a->next)
        for (const sql_key* k = o->keys; k; k = k->next)
            for (const sql_key_part* p = k->parts; p; p = p->next)
                if (p->field == a->slot.field || std::strncmp(p->field->f_name,
                                                              static_cast<const sql_field*>(a->slot.field)->f_name, 30) == 0)
                    return true;
    return false;
}

// After a positioning or a read that failed: the end of the records (or
// nothing at or after the key) ends the object's read; any other failure,
// a fetch the database failed among them, is the query's I/O error, never
// taken for the end of the rows.
void check_records_end(const sql_object* o, const char* operation)
{
    if (iserrno != 110 && iserrno != 111)
        sql_io_error(operation, o, -1, false);
}

// Each collected record found again by its first key and its whole image,
// and changed.
void update_collected(sql_query* q, sql_object* o)
{
    const sql_key* key = o->keys;
    for (const std::vector<uint8_t>& image : g_collected) {
        std::memcpy(o->record, image.data(), image.size());
        if (key)
            change_object_key(o->definition, key->number);
        bool found = false;
        if (start_object(o->definition, key ? 0 : getm::first, nullptr, 0) != 0)
            check_records_end(o, "POSITION");
        else
            while (!found) {
                if (read_object(o->definition, 65, nullptr, 0) != 0) {
                    check_records_end(o, "GET NEXT");
                    break;
                }
                found = std::memcmp(o->record, image.data(), image.size()) == 0;
            }
        if (found)
            update_current(q, o);
    }
    g_collected.clear();
}

void proc_rec(sql_query* q)
{
    if (q->h_flags & qryf::selects) {
        copy_row(q);
        if (!q->sort_list) {
            write_row(q, false);
            return;
        }
        // Rows for the sort are gathered and written a block at a time.
        std::vector<uint8_t>& pending = g_sort_rows[q];
        pending.insert(pending.end(), q->h_outbuf, q->h_outbuf + q->full_length);
        if (pending.size() >= 65536)
            flush_sort_rows(q);
        ++q->sort_rows;
        return;
    }
    sql_object* o = q->h_objects;
    if (q->h_flags & qryf::update) {
        // A SET of a key field would move the record ahead of the read:
        // the records are collected first and changed after the loop.
        if (g_collect) {
            g_collected.emplace_back(o->record, o->record + o->reclen);
            return;
        }
        update_current(q, o);
        return;
    }
    if (q->h_flags & qryf::del) {
        if (delete_record(o->definition) != 0)
            sql_io_error(smsg(SQL_DELETE), o, -1, true);
        ++q->h_numrecs;
        return;
    }
    sql_misc_error("%s", smsg(SQL_BAD_PROC_REC));
}

// An OUTER object without a match: its fields take their join partners'
// values, else their empty values.
void reset_record(sql_object* o)
{
    init_field(o->record, static_cast<uint16_t>(o->reclen), 'A', 1);
    for (sql_field* f = o->fields; f; f = f->f_fldobj) {
        init_field(o->record + f->rec_offset, f->type, f->letter, f->occurs);
        for (sql_field* x = f->f_join; x != f; x = x->f_join)
            if (x->object && x->object != o) {
                std::memcpy(o->record + f->rec_offset, x->object->record + x->rec_offset,
                            static_cast<size_t>(std::min(f->size, x->size)));
                break;
            }
    }
}

// Acts on a signal that arrived; true when an interrupt ends the loop.
bool loop_stopped()
{
    act_on_signals();
    return S().loop_interrupt != 0;
}

void read_level(sql_query* q, sql_object* o, int depth);

// Stores a bound into a key part: numbers at the part's own decimals, cut
// down (so that the range read holds every record the bound allows; the
// row test decides on each), texts cut to the part's length.
void store_bound(const sql_field* f, uint8_t* place, const work_op* bound)
{
    const uint16_t bt = static_cast<uint16_t>(bound->type);
    if (is_numeric_type(f->type)) {
        double v = is_numeric_type(bt) ? literal_number(bound) : 0;
        const double scale = powers_of_ten[type_decimals(f->type)];
        v = std::floor(v * scale + 1e-9) / scale;
        store_field_number(v, f->type, place);
        return;
    }
    std::memset(place, ' ', static_cast<size_t>(f->size));
    if (!is_numeric_type(bt))
        std::memcpy(place, bound->operand.literal, std::min<size_t>(bt, static_cast<size_t>(f->size)));
}

// Whether the record's value of the part lies below, within or above the
// interval: -1, 0 or 1.
int place_in(const sql_field* f, const uint8_t* value, const interval& i)
{
    auto compare_with = [&](const work_op* bound) {
        std::vector<uint8_t> b(static_cast<size_t>(f->size));
        if (is_numeric_type(f->type)) {
            double v, w = is_numeric_type(static_cast<uint16_t>(bound->type)) ? literal_number(bound) : 0;
            load_field_number(value, f->type, &v);
            return compare_numbers(v, w);
        }
        store_bound(f, b.data(), bound);
        return compare_keys(value, b.data(), f->size, f->type);
    };
    if (i.low) {
        int c = compare_with(i.low);
        if (c < 0 || (c == 0 && !i.low_in && is_numeric_type(f->type)))
            return -1;
    }
    if (i.high) {
        int c = compare_with(i.high);
        if (c > 0 || (c == 0 && !i.high_in && is_numeric_type(f->type)))
            return 1;
    }
    return 0;
}

// The key-range scan: the key's joined leading parts take their partners'
// values; the part after them is read interval by interval.
void scan_key(sql_query* q, sql_object* o, const plan_entry& plan, uint32_t mode, int depth)
{
    change_object_key(o->definition, plan.key->number);
    std::vector<sql_key_part*> parts;
    for (sql_key_part* p = plan.key->parts; p; p = p->next)
        parts.push_back(p);
    const size_t fixed = plan.joined.size();
    std::vector<std::vector<uint8_t>> prefix;
    interval_set whole{interval{}};
    const interval_set& ranges = plan.ranged ? plan.ranges : whole;
    for (const interval& range : ranges) {
        if (S().loop_interrupt)
            return;
        prefix.clear();
        for (size_t i = 0; i < fixed; ++i) {
            const sql_field* f = parts[i]->field;
            const sql_field* from = plan.joined[i];
            uint8_t* place = o->record + f->rec_offset;
            std::memcpy(place, from->object->record + from->rec_offset, static_cast<size_t>(std::min(f->size, from->size)));
            prefix.emplace_back(place, place + f->size);
        }
        size_t next = fixed;
        if (plan.ranged && next < parts.size()) {
            const sql_field* f = parts[next]->field;
            if (range.low)
                store_bound(f, o->record + f->rec_offset, range.low);
            else
                set_low_value(o->record + f->rec_offset, f->type);
            ++next;
        }
        for (size_t i = next; i < parts.size(); ++i)
            set_low_value(o->record + parts[i]->field->rec_offset, parts[i]->field->type);
        if (start_object(o->definition, 0, nullptr, 0) != 0) {
            check_records_end(o, "POSITION");
            continue;
        }
        while (!S().loop_interrupt) {
            if (read_object(o->definition, mode, nullptr, 0) != 0) {
                check_records_end(o, "GET NEXT");
                break;
            }
            bool inside = true;
            for (size_t i = 0; i < fixed && inside; ++i)
                inside = compare_keys(o->record + parts[i]->field->rec_offset, prefix[i].data(),
                                      parts[i]->field->size, parts[i]->field->type) == 0;
            if (!inside)
                break;
            if (plan.ranged && fixed < parts.size()) {
                const sql_field* f = parts[fixed]->field;
                int where = place_in(f, o->record + f->rec_offset, range);
                if (where > 0)
                    break;
                if (where < 0)
                    continue;
            }
            read_level(q, o->o_next, depth + 1);
        }
    }
}

void read_level(sql_query* q, sql_object* o, int depth)
{
    if (!o) {
        if (!loop_stopped() && row_test(q))
            proc_rec(q);
        return;
    }
    const uint32_t mode = (q->h_flags & (qryf::update | qryf::del)) ? 65 : 1;
    const std::vector<plan_entry>& plans = g_plans[static_cast<size_t>(block_index(q))];
    const plan_entry* plan = static_cast<size_t>(depth) < plans.size() ? &plans[static_cast<size_t>(depth)] : nullptr;
    const int32_t before = q->h_numrecs + q->sort_rows;
    const int32_t tested_before = S().tested;
    if (plan && plan->key && (!plan->joined.empty() || plan->ranged)) {
        scan_key(q, o, *plan, mode, depth);
    } else {
        if (plan && plan->key)
            change_object_key(o->definition, plan->key->number);
        if (start_object(o->definition, getm::first, nullptr, 0) != 0)
            check_records_end(o, "POSITION");
        else
            while (!S().loop_interrupt) {
                if (read_object(o->definition, mode, nullptr, 0) != 0) {
                    check_records_end(o, "GET NEXT");
                    break;
                }
                read_level(q, o->o_next, depth + 1);
            }
    }
    if (S().loop_interrupt)
        return;
    if ((o->o_flags & objf_sql::outer_join) && q->h_numrecs + q->sort_rows == before && S().tested >= tested_before) {
        reset_record(o);
        read_level(q, o->o_next, depth + 1);
    }
}

// ---- sorting --------------------------------------------------------------

// The block's sort work file, mapped into memory while its rows are sorted
// and handed on, so that the keys and then the rows in key order are read
// without a system call for each; read record by record where it cannot be
// mapped.
class sort_rows_view {
public:
    sort_rows_view(const sql_query* q) : q_(q)
    {
        size_ = static_cast<size_t>(q->sort_rows) * static_cast<size_t>(q->full_length);
        if (size_ == 0)
            return;
        void* m = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, q->sort_fd, 0);
        if (m != MAP_FAILED)
            rows_ = static_cast<const uint8_t*>(m);
    }
    ~sort_rows_view()
    {
        if (rows_)
            ::munmap(const_cast<uint8_t*>(rows_), size_);
    }
    sort_rows_view(const sort_rows_view&) = delete;
    sort_rows_view& operator=(const sort_rows_view&) = delete;

    // Row n of the file: in the mapping, else read into buf; null when
    // there is no such row.
    const uint8_t* row(int32_t n, uint8_t* buf) const
    {
        if (n < 0 || n >= q_->sort_rows)
            return nullptr;
        const size_t length = static_cast<size_t>(q_->full_length);
        if (rows_)
            return rows_ + static_cast<size_t>(n) * length;
        if (::pread(q_->sort_fd, buf, length, static_cast<off_t>(n) * q_->full_length) != q_->full_length)
            return nullptr;
        return buf;
    }

private:
    const sql_query* q_;
    const uint8_t* rows_ = nullptr;
    size_t size_ = 0;
};

struct sort_context {
    sql_query* q;
    const sort_rows_view* rows;
    std::vector<const sql_field*> fields;
    sort_key_columns keys;
    int key_length;
};

int sort_key_reader(int32_t n, uint8_t* key, void* context)
{
    auto* c = static_cast<sort_context*>(context);
    sql_query* q = c->q;
    const uint8_t* row = c->rows->row(n, q->h_outbuf);
    if (!row)
        return -1;
    uint8_t* p = key;
    for (const sql_field* f : c->fields) {
        std::memcpy(p, row + f->out_offset, static_cast<size_t>(f->size));
        p += f->size;
    }
    return c->key_length;
}

int sort_key_compare(const uint8_t* a, const uint8_t* b, void* context)
{
    return compare_sort_keys(a, b, static_cast<sort_context*>(context)->keys);
}

bool sort_key_number(const uint8_t* key, int head, uint64_t* prefix, void* context)
{
    return sort_key_prefix(key, prefix, static_cast<sort_context*>(context)->keys, head);
}

}  // namespace

void sorted_output(sql_query* q)
{
    flush_sort_rows(q);
    const sort_rows_view rows(q);
    if (collation().state == -1)
        load_sortorder();
    sort_context c{q, &rows, {}, {}, 0};
    c.keys.collated = collation().state > 0;
    for (sql_list* e = q->sort_list; e; e = e->next) {
        const sql_field* f = e->field;
        c.fields.push_back(f);
        c.keys.columns.push_back({f->size, f->type, (f->f_flags & fldf::descending) != 0});
        c.key_length += f->size;
    }
    sort_records(c.key_length, q->sort_rows, sort_key_reader, sort_key_compare, &c,
                 sort_keys_have_prefix(c.keys) ? sort_key_number : nullptr);
    q->saved_sort = q->sort_list;
    q->sort_list = nullptr;
    const int32_t sorted = q->sort_rows;
    const size_t length = static_cast<size_t>(q->full_length);
    int32_t written = 0;
    for (int32_t n = next_sorted(); n >= 0; n = next_sorted()) {
        const uint8_t* row = rows.row(n, q->h_outbuf);
        if (!row)
            sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_ERROR_READING), q->sort_name, smsg(SQL_ERRNO), errno);
        if (row != q->h_outbuf)
            std::memcpy(q->h_outbuf, row, length);
        write_row(q, false);
        ++written;
    }
    sort_cleanup();
    q->sort_list = q->saved_sort;
    if (written != sorted)
        sql_misc_error("%s", smsg(SQL_SORT_MISMATCH));
}

void flush_group(sql_query* q)
{
    if (!(q->h_flags & qryf::no_row_yet))
        write_row(q, true);
    else if (q->aggregates && !q->group_list) {
        // Aggregates of no rows without GROUP BY: one row.
        std::memset(q->h_outbuf, 0, static_cast<size_t>(q->full_length));
        finish_group(q);
    }
}

void run_block_loop(sql_query* q) { read_level(q, q->h_objects, 0); }

void run_query()
{
    sql_state& s = S();
    sql_query* q = s.main;
    const bool shown = s.output_mode >= 0 && !s.html;
    if (shown)
        sql_window_line(-1, "%s", smsg(SQL_PROCESSING));
    q->h_numrecs = 0;
    s.tested = 0;
    stack().default_compare_flags = cmp_collate;
    s.in_loop = true;
    s.loop_interrupt = 0;
    const bool changes = (q->h_flags & qryf::changes) != 0;
    if (changes && begin_transaction(0, 0) != 0)
        sql_io_error(smsg(q->h_flags & qryf::insert ? SQL_INSERT : q->h_flags & qryf::update ? SQL_UPDATE : SQL_DELETE),
                     q->insert_target ? q->insert_target : q->h_objects, -1, false);
    g_collect = (q->h_flags & qryf::update) && sets_key_field(q, q->h_objects);
    if (!s.check_only) {
        run_block_loop(q);
        if (g_collect && !s.loop_interrupt)
            update_collected(q, q->h_objects);
    }
    s.in_loop = false;
    if (s.loop_interrupt) {
        sql_window_line(-1, "%s %d", smsg(SQL_INTERRUPTED), s.loop_interrupt);
        // A change broken off is taken back where the method has transactions.
        if (changes) {
            rollback_transaction();
            sql_exit(-1);
        }
    }
    if (changes && in_transaction() && commit_transaction() != 0)
        sql_io_error("COMMIT", q->insert_target ? q->insert_target : q->h_objects, -1, false);
    if (q->sort_list && q->sort_rows) {
        if (shown)
            sql_window_line(1, "%s", smsg(SQL_SORTING));
        sorted_output(q);
    }
    if ((q->h_flags & qryf::selects) && (q->aggregates || q->group_list || q->having))
        flush_group(q);
    finish_block_rows(q);
    if (shown) {
        const char* verb = (q->h_flags & qryf::insert)   ? smsg(SQL_INSERTED)
                           : (q->h_flags & qryf::selects) ? smsg(SQL_EXTRACTED)
                           : (q->h_flags & qryf::update)  ? smsg(SQL_UPDATED)
                                                          : smsg(SQL_DELETED);
        ++s.window_line;
        sql_window_line(-1, "%s", smsg(SQL_FINISHED_QUERY));
        sql_window_line(-1, "%ld %s %s (%s %d %s)", static_cast<long>(q->h_numrecs),
                        smsg(q->h_numrecs == 1 ? SQL_RECORD : SQL_RECORDS), verb, smsg(SQL_FROM), s.tested,
                        smsg(SQL_RECORDS_TESTED));
    }
}

void assign_op(const work_op* op) { evaluator_hooks().assign(op); }

}  // namespace quo
