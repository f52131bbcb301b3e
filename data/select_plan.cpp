// The query plan: the order in which the objects of a select are read and
// the key each one is read by. Every object order allowed by the outer-join
// groups is costed key by key (a key scores for the joins to objects read
// before it, for the fixed values and ranges of its leading parts and for
// the ORDER BY entries it delivers); the cheapest order wins. An order whose
// partial cost already reaches the best total cannot win and is not
// followed further; above 8 objects the next object is chosen greedily, as
// trying every order of 20 objects would never end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/values/storage.h"
#include "data/fields.h"
#include "data/select_internal.h"

namespace quo {

namespace {

using namespace sel;

constexpr uint64_t cost_ceiling = 8500000;
constexpr int max_objects = 20;
constexpr int exhaustive_limit = 8;

// The item of a node for a field, null when the node has none.
sel_item* item_for(const sel_node* n, uint32_t field)
{
    for (sel_item* i = n->items; i; i = i->next_of_object)
        if (i->field == field) return i;
    return nullptr;
}

struct key_info {
    int number = 0;
    uint32_t record = 0;
    bool unique = false;
    std::vector<uint32_t> fields;
    std::vector<bool> descending;
};

// The keys a node may be read by, in definition order: the one the program
// named, else every key the object's access method knows.
std::vector<key_info> node_keys(const sel_node* n)
{
    std::vector<key_info> out;
    const bool relational = n->type_letter == 'I' || n->type_letter == 'D';
    for (uint32_t k = u24_at(at(n->object), op_object::first_key); k; k = u24_at(at(k), op_key::next)) {
        const uint16_t flags = u16_at(at(k), op_key::flags);
        if ((flags & op_key::flag_db_only) && !relational) break;
        key_info ki;
        ki.number = u8_at(at(k), op_key::index_number);
        if (n->named_index && ki.number != n->named_index) continue;
        ki.record = k;
        ki.unique = (flags & op_key::flag_unique) != 0;
        for (uint32_t p = u24_at(at(k), op_key::first_part); p; p = u24_at(at(p), op_key_field::next)) {
            ki.fields.push_back(u24_at(at(p), op_key_field::field));
            ki.descending.push_back(u16_at(at(p), op_key_field::descending) != 0);
        }
        out.push_back(std::move(ki));
    }
    return out;
}

// How many entries of the sort key the objects read so far deliver in order.
struct order_match {
    int count = 0;
    bool broken = false;
    bool backwards = false;
};

struct key_choice {
    const key_info* key = nullptr;  // null: no key
    int score = -1;
    bool joined = false, valued = false, first_valued = false, unique_hit = false;
    order_match match;
};

struct step {
    key_choice key;
    int factor = 0;
    bool filter = false;
};

struct planner {
    select_rec* s = nullptr;
    std::vector<sel_node*> from;              // FROM order
    std::vector<std::vector<key_info>> keys;  // by FROM index
    std::vector<sel_item*> order;             // the sort key
    std::vector<int> placed_at;               // by FROM index: position in the order costed, -1 none
    bool outer_values = false;
    bool backwards_allowed = false;
    bool listing = false;                     // SELECT information level -1

    bool have_best = false;
    uint64_t best_total = 0;
    int best_joins = 0;
    std::vector<int> best_order;
    std::vector<step> best_steps;
    bool best_sort = false;

    bool read_before(const sel_node* n, int position) const
    {
        if (!n) return false;
        for (size_t i = 0; i < from.size(); ++i)
            if (from[i] == n) return placed_at[i] >= 0 && placed_at[i] < position;
        return false;
    }
    bool joined_earlier(const sel_item* item, int position) const
    {
        for (const sel_item* m = item->ring; m != item; m = m->ring) {
            if (read_before(m->node, position)) return true;
            if (outer_values && (m->flags & seli::outside)) return true;
        }
        return false;
    }
    int entry_of(const sel_item* item) const
    {
        for (size_t e = 0; e < order.size(); ++e)
            if (in_ring(order[e], item)) return int(e);
        return -1;
    }

    bool allowed(const sel_node* c, const std::vector<int>& perm, int depth) const;
    order_match match_of(const sel_node* n, const key_choice& k, const order_match& before) const;
    key_choice choose_key(size_t f, int position, const order_match& before) const;
    step cost_step(size_t f, int position, const order_match& before, const step* previous, uint64_t& total,
                   int& joins) const;
    void leaf(const std::vector<int>& perm, const std::vector<step>& steps, uint64_t total, int joins,
              const order_match& match, bool force);
    void search(std::vector<int>& perm, std::vector<step>& steps, int depth, uint64_t total, int joins,
                const order_match& match);
    void greedy();
};

// Outer-join groups stay together, and a group follows the group it hangs on.
bool planner::allowed(const sel_node* c, const std::vector<int>& perm, int depth) const
{
    if (depth == 0) {
        if (c->parent_group == 0) return true;
        for (const sel_node* n : from)
            if (n->group == c->parent_group) return false;
        return true;
    }
    if (from[size_t(perm[size_t(depth - 1)])]->group == c->group) return true;
    for (int i = 0; i < depth; ++i) {
        const sel_node* e = from[size_t(perm[size_t(i)])];
        if (e->group == c->group) return false;
        if (e->group == c->parent_group) return true;
    }
    return false;
}

order_match planner::match_of(const sel_node* n, const key_choice& k, const order_match& before) const
{
    if (order.empty()) return order_match{};
    order_match m = before;
    if (m.broken) return m;
    if (!k.key) {
        m.broken = true;
        return m;
    }
    bool direction_set = false;
    bool ordered_fully = true;  // every key part was walked: the rows' order is the delivered entries'
    const std::vector<uint32_t>& fields = k.key->fields;
    for (size_t p = 0; p < fields.size(); ++p) {
        if (m.count == int(order.size())) {
            ordered_fully = false;
            break;
        }
        const sel_item* item = item_for(n, fields[p]);
        const bool usable = item && !byte_order_text(n, item);
        if (!usable || !in_ring(order[size_t(m.count)], item)) {
            // A part fixed to one value leaves the order as it is.
            if (usable && (item->flags & seli::fixed)) continue;
            m.broken = true;
            break;
        }
        const bool entry_desc = (order[size_t(m.count)]->flags & seli::descending) != 0;
        const bool backwards = k.key->descending[p] != entry_desc;
        if (!direction_set) {
            if (backwards && !backwards_allowed) {
                m.broken = true;
                break;
            }
            m.backwards = backwards;
            direction_set = true;
        } else if (backwards != m.backwards) {
            m.broken = true;
            break;
        }
        ++m.count;
    }
    if (!m.broken)
        for (const sel_item* i = n->items; i; i = i->next_of_object)
            if (!(i->flags & seli::fixed) && entry_of(i) >= m.count) {
                m.broken = true;
                break;
            }
    // Rows of this object that share the delivered values come in the order
    // of its other key parts: a later object adds to the order only when
    // this key orders the rows completely (a unique key walked to its end,
    // or one row at most).
    if (!m.broken && m.count < int(order.size()) && !k.unique_hit && !(k.key->unique && ordered_fully))
        m.broken = true;
    return m;
}

key_choice planner::choose_key(size_t f, int position, const order_match& before) const
{
    const sel_node* n = from[f];
    key_choice best;
    for (const key_info& k : keys[f]) {
        key_choice c;
        c.key = &k;
        int score = 0, counted = 0;
        bool complete = true;
        for (size_t p = 0; p < k.fields.size(); ++p) {
            const sel_item* item = item_for(n, k.fields[p]);
            const bool usable = item && !byte_order_text(n, item);
            if (!usable) {
                complete = false;
                break;
            }
            const bool joined = joined_earlier(item, position);
            const bool fixed = (item->flags & seli::fixed) != 0;
            if (joined || fixed) {
                score += counted++ ? 20 : 400;
                if (joined) c.joined = true;
                if (fixed) {
                    c.valued = true;
                    if (p == 0) c.first_valued = true;
                }
                continue;
            }
            if (!item->ranges.empty()) {
                score += p == 0 ? 200 : 10;
                c.valued = true;
            }
            complete = false;
            break;
        }
        if (complete && k.unique) {
            score += 100;
            if (c.first_valued) score += 10000;
            c.unique_hit = true;
        }
        c.match = match_of(n, c, before);
        if (c.match.count > before.count) score += (c.match.count - before.count) * 10 + 400;
        c.score = score;
        if (score > best.score) best = c;
    }
    if (!best.key) best.match = match_of(n, best, before);
    return best;
}

step planner::cost_step(size_t f, int position, const order_match& before, const step* previous, uint64_t& total,
                        int& joins) const
{
    const sel_node* n = from[f];
    step st;
    st.key = choose_key(f, position, before);
    const key_choice& k = st.key;
    const bool unique_key = k.key && k.key->unique;
    int c;
    if (k.unique_hit && (position == 0 || k.joined)) {
        c = position == 0 ? 4 : 8;
        if (position > 0) ++joins;
    } else if (k.joined) {
        ++joins;
        c = 20;
        if (position >= 2) {
            const key_info* pk = previous ? previous->key.key : nullptr;
            if (!pk || pk->fields.empty() || !k.key || k.key->fields.empty() || pk->fields[0] != k.key->fields[0])
                c = 60;
        }
    } else if (position == 0 && k.valued) {
        c = unique_key ? 40 : 150;
        if (k.first_valued) c /= 2;
    } else {
        int r = n->estimate;
        if (unique_key)
            r = std::clamp(r / 10, 2, 200);
        else if (r != 0)
            r = std::clamp(r, 2, 500);
        c = r + 50 * position;
        if (k.valued) c /= 2;
    }
    st.factor = c;
    if (position == 0) {
        total = uint64_t(c);
    } else {
        if (previous && previous->filter) c /= 2;
        c += 1;
        if (total < cost_ceiling) total *= uint64_t(c + 1);
    }
    // The object leaves a filter for the next one when its key reads none
    // of its items while it has ranges or joins to test.
    bool key_reads_item = false;
    if (k.key)
        for (uint32_t field : k.key->fields) key_reads_item = key_reads_item || item_for(n, field);
    bool tests = false;
    for (const sel_item* i = n->items; i && !tests; i = i->next_of_object)
        tests = !i->ranges.empty() || joined_earlier(i, position);
    st.filter = !key_reads_item && tests;
    return st;
}

void planner::leaf(const std::vector<int>& perm, const std::vector<step>& steps, uint64_t total, int joins,
                   const order_match& match, bool force)
{
    const bool sort = !order.empty() && match.count < int(order.size());
    if (sort) total = total * 3 + 300;
    for (size_t i = 0; i < perm.size(); ++i)
        if (perm[i] != int(i)) {
            total += total / 3 + 200;
            break;
        }
    const bool better = force || (joins >= best_joins && (!have_best || total < best_total));
    if (listing) {
        std::string text;
        for (size_t i = 0; i < perm.size(); ++i) {
            text += object_name(from[size_t(perm[i])]->object);
            if (steps[i].key.key) text += "(" + std::to_string(steps[i].key.key->number) + ")";
            text += " " + std::to_string(steps[i].factor) + " ";
        }
        text += "(" + std::to_string(joins) + "/" + std::to_string(total) + ")";
        if (sort) text += " +sort ";
        if (better) text += "*";
        info_line("%s", text.c_str());
    }
    if (!better) return;
    have_best = true;
    best_total = total;
    best_joins = joins;
    best_order = perm;
    best_steps = steps;
    best_sort = sort;
}

void planner::search(std::vector<int>& perm, std::vector<step>& steps, int depth, uint64_t total, int joins,
                     const order_match& match)
{
    const int n = int(from.size());
    if (depth == n) {
        leaf(perm, steps, total, joins, match, false);
        return;
    }
    const bool prune = !sel_state().exhaustive_plan;
    for (int f = 0; f < n; ++f) {
        if (placed_at[size_t(f)] >= 0 || !allowed(from[size_t(f)], perm, depth)) continue;
        uint64_t t = total;
        int j = joins;
        step st = cost_step(size_t(f), depth, match, depth ? &steps[size_t(depth - 1)] : nullptr, t, j);
        // A partial order that costs the best total already cannot win.
        if (prune && have_best && t >= best_total) continue;
        perm[size_t(depth)] = f;
        placed_at[size_t(f)] = depth;
        steps[size_t(depth)] = st;
        search(perm, steps, depth + 1, t, j, st.key.match);
        placed_at[size_t(f)] = -1;
    }
}

// Above the exhaustive limit: at every depth the object that costs least
// next (the earlier in FROM order on a tie).
void planner::greedy()
{
    const int n = int(from.size());
    std::vector<int> perm = std::vector<int>(size_t(n), -1);
    std::vector<step> steps = std::vector<step>(size_t(n));
    uint64_t total = 0;
    int joins = 0;
    order_match match;
    for (int depth = 0; depth < n; ++depth) {
        int chosen = -1;
        uint64_t chosen_total = 0;
        int chosen_joins = 0;
        step chosen_step;
        for (int f = 0; f < n; ++f) {
            if (placed_at[size_t(f)] >= 0) continue;
            if (!allowed(from[size_t(f)], perm, depth)) continue;
            uint64_t t = total;
            int j = joins;
            step st = cost_step(size_t(f), depth, match, depth ? &steps[size_t(depth - 1)] : nullptr, t, j);
            if (chosen < 0 || t < chosen_total) {
                chosen = f;
                chosen_total = t;
                chosen_joins = j;
                chosen_step = st;
            }
        }
        if (chosen < 0)  // the groups allow nothing here: the rest in FROM order
            for (int f = 0; f < n && chosen < 0; ++f)
                if (placed_at[size_t(f)] < 0) {
                    chosen = f;
                    chosen_total = total;
                    chosen_joins = joins;
                    chosen_step = cost_step(size_t(f), depth, match, depth ? &steps[size_t(depth - 1)] : nullptr,
                                            chosen_total, chosen_joins);
                }
        perm[size_t(depth)] = chosen;
        placed_at[size_t(chosen)] = depth;
        steps[size_t(depth)] = chosen_step;
        total = chosen_total;
        joins = chosen_joins;
        match = chosen_step.key.match;
    }
    leaf(perm, steps, total, joins, match, true);
}

// Whether a list of items begins with the items of another, ring by ring.
bool begins_with(const std::vector<sel_item*>& list, const std::vector<sel_item*>& head)
{
    if (list.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (!in_ring(list[i], head[i])) return false;
    return true;
}

std::vector<sel_item*> items_of(const sel_order* o)
{
    std::vector<sel_item*> out;
    for (; o; o = o->next) out.push_back(o->item);
    return out;
}

// The order the rows are planned and sorted in (select_rec::sort_key).
void choose_sort_key(select_rec* s)
{
    const std::vector<sel_item*> ordered = items_of(s->order_by);
    const std::vector<sel_item*> grouped = items_of(s->group_by);
    s->sort_key = ordered;
    s->regroup_reorders = false;
    if (!(s->flags & selr::grouped) || grouped.empty() || s->order_by == s->group_by) {
        if (s->sort_key.empty() && !grouped.empty()) s->sort_key = grouped;
        return;
    }
    if (ordered.empty()) {
        s->sort_key = grouped;
        return;
    }
    if (begins_with(ordered, grouped)) return;
    // Grouped by other fields than it is ordered by: the groups are made in
    // GROUP BY order and sorted again by ORDER BY.
    s->sort_key = grouped;
    for (sel_item* i : ordered) {
        bool present = false;
        for (sel_item* g : grouped) present = present || in_ring(g, i);
        if (!present) s->sort_key.push_back(i);
    }
    s->regroup_reorders = true;
}

// Record count estimates: 999, or what a sequential file's method reports.
void estimate_counts(select_rec* s)
{
    for (sel_node* n = s->nodes; n; n = n->next) {
        n->estimate = 999;
        if (n->type_letter != 'S') continue;
        am_info_rec info{};
        if (get_object_info(n->object, &info, 0) >= 0 && info.count >= 0) n->estimate = info.count;
    }
}

// The plan applied: nodes re-linked in read order with their keys, key
// parts, key lengths, conditions and equality checks.
void apply_plan(select_rec* s, planner& p)
{
    const size_t n = p.from.size();
    std::vector<sel_node*> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = p.from[size_t(p.best_order[i])];
    const bool sort = p.best_sort || s->regroup_reorders;
    if (sort) s->flags |= selr::sort_required;
    for (size_t i = 0; i < n; ++i) {
        sel_node* node = order[i];
        node->prev = i ? order[i - 1] : nullptr;
        node->next = i + 1 < n ? order[i + 1] : nullptr;
        const step& st = p.best_steps[i];
        node->key = int16_t(st.key.key ? st.key.key->number : 0);
        node->flags &= ~(seln::backwards | seln::one_row | seln::equal_checks);
        if (st.key.match.backwards && !sort && st.key.key) node->flags |= seln::backwards;
        if (st.key.unique_hit && (i == 0 || st.key.joined)) node->flags |= seln::one_row;
        p.placed_at[size_t(p.best_order[i])] = int(i);
    }
    s->nodes = order.empty() ? nullptr : order[0];
    // Group leaders: a run of nodes of one outer-join group.
    for (size_t i = 0; i < n; ++i) {
        sel_node* node = order[i];
        node->leader = nullptr;
        if (node->group > 1) node->leader = (i && order[i - 1]->group == node->group) ? order[i - 1]->leader : node;
    }
    const bool screen = (s->flags & select_def::flag_screen) != 0;
    for (size_t i = 0; i < n; ++i) {
        sel_node* node = order[i];
        if (info_on() && i == 0) info_line("Extraction order:");
        if (info_on()) info_line("  %s - index %d", object_name(node->object), node->key);
        node->key_parts.clear();
        if (const key_info* k = p.best_steps[i].key.key) {
            for (size_t f = 0; f < k->fields.size(); ++f) {
                sel_item* item = item_for(node, k->fields[f]);
                if (!item) item = add_sel_item(s, k->fields[f], node);
                if (k->descending[f]) item->flags |= seli::descending_part;
                node->key_parts.push_back(item);
            }
        }
        // The key length: the leading parts joined to an earlier object or
        // ranged.
        int length = 0;
        for (sel_item* part : node->key_parts) {
            if (byte_order_text(node, part)) break;
            sel_item* partner = nullptr;
            for (sel_item* m = part->ring; m != part && !partner; m = m->ring)
                if (p.read_before(m->node, int(i))) partner = m;
            if (partner) {
                part->flags |= seli::joined_part;
                if (info_on())
                    info_line("    %s.%s joined to %s.%s", object_name(node->object),
                              op_text(u24_at(at(part->field), op_field::name)), object_name(partner->node->object),
                              op_text(u24_at(at(partner->field), op_field::name)));
            } else if (!part->ranges.empty()) {
                if (info_on()) info_line("    %s - range", op_text(u24_at(at(part->field), op_field::name)));
            } else {
                break;
            }
            length += item_bytes(part);
        }
        node->key_length = int16_t(length);
        // A screen select without ORDER BY delivers its rows in the first
        // node's key order.
        if (screen && i == 0 && !s->order_by) {
            sel_order** tail = &s->order_by;
            for (sel_item* part : node->key_parts) {
                if (!(node->flags & seln::whole_record) && !(part->flags & (seli::selected | seli::fixed))) break;
                part->flags |= seli::carried;
                *tail = new sel_order{nullptr, part};
                tail = &(*tail)->next;
            }
            s->sort_key = items_of(s->order_by);
        }
        // Conditions: ranged items that do not position the object.
        sel_item** ctail = &node->conditions;
        *ctail = nullptr;
        for (sel_item* item = node->items; item; item = item->next_of_object) {
            bool positions = false;
            int used = 0;
            for (sel_item* part : node->key_parts) {
                if (used >= length) break;
                used += item_bytes(part);
                positions = positions || part == item;
            }
            if (!item->ranges.empty() && !positions) {
                *ctail = item;
                ctail = &item->next_condition;
            }
            if (!(item->flags & seli::joined_part) || !positions) {
                for (sel_item* m = item->ring; m != item; m = m->ring)
                    if (p.read_before(m->node, int(i))) {
                        item->flags |= seli::equal_check;
                        node->flags |= seln::equal_checks;
                        break;
                    }
            }
        }
        *ctail = nullptr;
    }
    // DISTINCT over one object whose selected items are exactly the leading
    // parts of its key: the key order gives the distinct rows.
    if ((s->flags & select_def::flag_distinct) && n == 1 && !(order[0]->flags & seln::whole_record)) {
        sel_node* node = order[0];
        size_t selected = 0;
        for (sel_item* i = node->items; i; i = i->next_of_object)
            if (i->flags & seli::selected) ++selected;
        bool outside = false;
        for (sel_item* i = s->items; i; i = i->next)
            if ((i->flags & seli::selected) && i->node != node) outside = true;
        size_t prefix = 0;
        int prefix_length = 0;
        while (prefix < node->key_parts.size() && (node->key_parts[prefix]->flags & seli::selected) &&
               !byte_order_text(node, node->key_parts[prefix])) {
            prefix_length += item_bytes(node->key_parts[prefix]);
            ++prefix;
        }
        if (!outside && selected > 0 && prefix == selected) {
            s->flags |= selr::distinct_by_key;
            node->key_length = int16_t(std::max<int>(node->key_length, prefix_length));
        }
    }
    // A key that positions nothing is read from its start: no key parts
    // (a screen select keeps them, to position on a row again).
    if (!screen)
        for (sel_node* node : order)
            if (node->key_length == 0) node->key_parts.clear();
}

}  // namespace

namespace sel {

void plan_select(select_rec* s)
{
    planner p;
    p.s = s;
    for (sel_node* n = s->nodes; n; n = n->next) p.from.push_back(n);
    if (p.from.size() > size_t(max_objects)) misc_error("Too many objects in FROM list");
    choose_sort_key(s);
    p.order = s->sort_key;
    p.outer_values = (s->flags & select_def::flag_outer_values) != 0;
    p.backwards_allowed = database_reads_backwards();
    p.listing = sel_state().info_level < 0;
    for (sel_node* n : p.from) {
        if (!n->type_letter) {
            const obj_info& oi = info_of(n->object);
            n->type_letter = oi.type_letter ? oi.type_letter : char(object_rec(n->object)[op_object::file_type]);
        }
        p.keys.push_back(node_keys(n));
    }
    p.placed_at.assign(p.from.size(), -1);
    if (p.listing) info_line("Object/Index combinations tried:");
    if (p.from.size() > 1) estimate_counts(s);
    const size_t n = p.from.size();
    if (n > size_t(exhaustive_limit) && !sel_state().exhaustive_plan) {
        p.greedy();
    } else {
        std::vector<int> perm(n, -1);
        std::vector<step> steps = std::vector<step>(n);
        p.search(perm, steps, 0, 0, 0, order_match{});
        if (!p.have_best) {  // no order the groups allow: FROM order
            std::fill(p.placed_at.begin(), p.placed_at.end(), -1);
            p.greedy();
        }
    }
    std::fill(p.placed_at.begin(), p.placed_at.end(), -1);
    apply_plan(s, p);
}

}  // namespace sel

}  // namespace quo
