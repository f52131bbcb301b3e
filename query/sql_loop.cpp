// The planner and the record loop of a query block.
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <memory>
#include <set>
#include <string>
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
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "compiler/expr.h"

namespace quo {

void assign_op(const work_op* op);
void sorted_output(sql_query* q);

namespace {

sql_state& S() { return sql(); }


// ---- planning -----------------------------------------------------------

// Equality joins of the WHERE chain, walked as the evaluator would run it:
// a comparison of two single field values with "=" joins them; AND keeps
// the joins of both sides, OR keeps none; other operations yield nothing.
void collect_joins(const work_op* chain, std::vector<std::pair<sql_field*, sql_field*>>& joins)
{
    struct entry {
        sql_field* field = nullptr;  // a single field value
        std::vector<std::pair<sql_field*, sql_field*>> joins;  // a condition's joins
    };
    std::vector<entry> st;
    auto pop = [&]() {
        entry e;
        if (!st.empty()) {
            e = std::move(st.back());
            st.pop_back();
        }
        return e;
    };
    for (const work_op* op = chain; op; op = op->next) {
        switch (op->opcode) {
        case wop_field: {
            entry e;
            if (!op->subscript.chain)
                e.field = static_cast<sql_field*>(op->slot.field);
            st.push_back(std::move(e));
            break;
        }
        case wop_compare: {
            entry right = pop();
            const uint16_t rel = static_cast<uint16_t>(op->type);
            entry left = (rel & cmp_keep_left) && !st.empty() ? entry{st.back().field, {}} : pop();
            entry result;
            if (left.field && right.field && (rel & 0x7000) == cmp_equal && !(rel & cmp_like))
                result.joins.emplace_back(left.field, right.field);
            st.push_back(std::move(result));
            break;
        }
        case wop_true: {
            entry b = pop(), a = pop();
            a.field = nullptr;
            a.joins.insert(a.joins.end(), b.joins.begin(), b.joins.end());
            st.push_back(std::move(a));
            break;
        }
        case wop_false: pop(), pop(), st.emplace_back(); break;
        case wop_multiply: case wop_divide: case wop_add: case wop_subtract: case wop_remainder:
            pop(), pop(), st.emplace_back();
            break;
        case wop_negate: pop(), st.emplace_back(); break;
        case wop_builtin:
            for (int i = 0; i < op->count; ++i)
                pop();
            st.emplace_back();
            break;
        case wop_sub_query:
            // EXISTS and a lone value push one; the others leave the outer
            // value for the comparison that follows.
            if (op->count == subq_exists || op->count == subq_value)
                st.emplace_back();
            break;
        default: st.emplace_back(); break;
        }
    }
    for (entry& e : st)
        joins.insert(joins.end(), e.joins.begin(), e.joins.end());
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

struct plan_entry {
    sql_key* key = nullptr;
    std::vector<sql_field*> joined;  // per leading part: the earlier field it takes
};
std::vector<std::vector<plan_entry>> g_plans;  // by block (index in the chain)

int block_index(sql_query* q)
{
    int i = 0;
    for (sql_query* b = S().main; b && b != q; b = b->h_headers)
        ++i;
    return i;
}

int score_order(const std::vector<sql_object*>& order, std::vector<plan_entry>& plan)
{
    int score = 0;
    plan.assign(order.size(), {});
    std::vector<sql_object*> earlier;
    for (size_t k = 0; k < order.size(); ++k) {
        sql_object* r = order[k];
        int best = -1;
        for (sql_key* key = r->keys; key; key = key->next) {
            if (r->forced_key && key->number != r->forced_key)
                continue;
            std::vector<sql_field*> joined;
            for (sql_key_part* p = key->parts; p; p = p->next) {
                sql_field* x = joined_earlier(p->field, earlier);
                if (!x)
                    break;
                joined.push_back(x);
            }
            int f = static_cast<int>(joined.size()) * 400 + (key->unique && !joined.empty() ? 100 : 0);
            if (f > best) {
                best = f;
                plan[k].key = key;
                plan[k].joined = joined;
            }
        }
        score += std::max(best, 0) + (k > 0 && r->from_pos > order[k - 1]->from_pos ? 1 : 0);
        earlier.push_back(r);
    }
    return score;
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
    std::vector<sql_object*> order;
    for (sql_object* o = q->h_objects; o; o = o->o_next)
        if (!(o->o_flags & objf_sql::outer_copy))
            order.push_back(o);
    std::sort(order.begin(), order.end(), [](sql_object* a, sql_object* b) { return a->from_pos < b->from_pos; });
    std::vector<plan_entry> best_plan;
    std::vector<sql_object*> best = order;
    int best_score = -1;
    auto admissible = [](const std::vector<sql_object*>& o) {
        bool outer_seen = false;
        for (sql_object* x : o) {
            if (x->o_flags & objf_sql::outer_join)
                outer_seen = true;
            else if (outer_seen)
                return false;
        }
        return true;
    };
    if ((q->h_flags & qryf::fixed_order) || order.size() > 8) {
        score_order(order, best_plan);
    } else {
        std::vector<sql_object*> candidate = order;
        do {
            if (!admissible(candidate))
                continue;
            std::vector<plan_entry> plan;
            int score = score_order(candidate, plan);
            if (score > best_score) {
                best_score = score;
                best = candidate;
                best_plan = plan;
            }
        } while (std::next_permutation(candidate.begin(), candidate.end(),
                                       [](sql_object* a, sql_object* b) { return a->from_pos < b->from_pos; }));
    }
    // The block's objects in extraction order.
    sql_object* outer_copies = nullptr;
    for (sql_object* o = q->h_objects; o; o = o->o_next)
        if (o->o_flags & objf_sql::outer_copy)
            outer_copies = o;
    sql_object** tail = &q->h_objects;
    for (size_t k = 0; k < best.size(); ++k) {
        best[k]->chosen_key = best_plan[k].key ? best_plan[k].key->number : 0;
        best[k]->key_length = best_plan[k].joined.empty() ? -1 : 0;
        *tail = best[k];
        tail = &best[k]->o_next;
    }
    *tail = nullptr;
    (void)outer_copies;
    const int index = block_index(q);
    if (static_cast<int>(g_plans.size()) <= index)
        g_plans.resize(static_cast<size_t>(index) + 1);
    g_plans[static_cast<size_t>(index)] = best_plan;
    if (s.plan_listing && (q->h_flags & qryf::selects) && !s.html) {
        if (q == s.main) {
            sql_window_line(-1, "%s", "");
            sql_window_line(-1, "%s%s", smsg(SQL_EXTRACTION_ORDER),
                            (q->h_flags & qryf::fixed_order) ? (std::string(" (") + smsg(SQL_FROM_ORDER) + ")").c_str() : "");
        }
        for (size_t k = 0; k < best.size(); ++k) {
            sql_object* o = best[k];
            sql_window_line(-1, "%d: %s (%s %d)%s", static_cast<int>(k + 1), o->o_name, smsg(SQL_INDEX), o->chosen_key,
                            (o->o_flags & objf_sql::outer_join) ? smsg(SQL_OUTER_JOIN) : "");
            const plan_entry& p = best_plan[k];
            if (!p.key)
                continue;
            size_t i = 0;
            for (sql_key_part* part = p.key->parts; part; part = part->next, ++i) {
                if (i < p.joined.size())
                    sql_window_line(-1, "    %s %s%s.%s", part->field->f_name, smsg(SQL_JOINED_TO),
                                    p.joined[i]->object->o_name, p.joined[i]->f_name);
                else
                    sql_window_line(-1, "    %s %s", part->field->f_name, smsg(SQL_NO_JOIN_RANGE));
            }
            if (k > 0 && p.joined.empty())
                sql_window_line(-1, "%s %s '%s'", smsg(SQL_NO_JOIN), smsg(SQL_FOR_OBJECT), o->o_name);
        }
    }
}

namespace {

// ---- the record loop ------------------------------------------------------

std::jmp_buf g_resume;
volatile std::sig_atomic_t g_interrupted = 0;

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
    append_bytes(q->h_fd, q->h_outbuf, static_cast<size_t>(q->h_xtrsize), q->xtr_name);
}

void proc_rec(sql_query* q)
{
    if (q->h_flags & qryf::selects) {
        copy_row(q);
        if (!q->sort_list) {
            write_row(q, false);
            return;
        }
        append_bytes(q->sort_fd, q->h_outbuf, static_cast<size_t>(q->full_length), q->sort_name);
        ++q->sort_rows;
        return;
    }
    sql_object* o = q->h_objects;
    if (q->h_flags & qryf::update) {
        for (work_op* a = q->set_chain; a; a = a->next) {
            empty_stack();
            assign_op(a);
        }
        if (update_record(o->definition, 128, nullptr, 0) != 0)
            sql_io_error(smsg(SQL_UPDATE), o, -1, true);
        ++q->h_numrecs;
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

void check_interrupt()
{
    if (platform::signal_recorded())
        run_pending_signals();
}

void read_level(sql_query* q, sql_object* o, int depth)
{
    if (!o) {
        if (row_test(q))
            proc_rec(q);
        return;
    }
    check_interrupt();
    const uint32_t mode = (q->h_flags & (qryf::update | qryf::del)) ? 65 : 1;
    const std::vector<plan_entry>& plans = g_plans[static_cast<size_t>(block_index(q))];
    const plan_entry* plan = static_cast<size_t>(depth) < plans.size() ? &plans[static_cast<size_t>(depth)] : nullptr;
    const int32_t before = q->h_numrecs + q->sort_rows;
    const int32_t tested_before = S().tested;
    if (plan && plan->key && !plan->joined.empty()) {
        // Positioned by the key's joined leading parts.
        change_object_key(o->definition, plan->key->number);
        std::vector<std::vector<uint8_t>> values;
        size_t i = 0;
        for (sql_key_part* p = plan->key->parts; p && i < plan->joined.size(); p = p->next, ++i) {
            sql_field* from = plan->joined[i];
            std::memcpy(o->record + p->field->rec_offset, from->object->record + from->rec_offset,
                        static_cast<size_t>(p->field->size));
            values.emplace_back(o->record + p->field->rec_offset, o->record + p->field->rec_offset + p->field->size);
        }
        for (sql_key_part* p = plan->key->parts; p; p = p->next)
            if (static_cast<size_t>(std::distance(values.begin(), values.end())) <= 0)
                break;
        // The parts behind the prefix start from their lowest values.
        i = 0;
        for (sql_key_part* p = plan->key->parts; p; p = p->next, ++i)
            if (i >= plan->joined.size())
                set_low_value(o->record + p->field->rec_offset, p->field->type);
        if (start_object(o->definition, 0, nullptr, 0) == 0) {
            while (read_object(o->definition, mode, nullptr, 0) == 0) {
                bool inside = true;
                i = 0;
                for (sql_key_part* p = plan->key->parts; p && i < values.size(); p = p->next, ++i)
                    if (compare_keys(o->record + p->field->rec_offset, values[i].data(), p->field->size,
                                     p->field->type) != 0)
                        inside = false;
                if (!inside)
                    break;
                read_level(q, o->o_next, depth + 1);
            }
        }
    } else {
        if (plan && plan->key)
            change_object_key(o->definition, plan->key->number);
        if (start_object(o->definition, getm::first, nullptr, 0) == 0)
            while (read_object(o->definition, mode, nullptr, 0) == 0)
                read_level(q, o->o_next, depth + 1);
    }
    if ((o->o_flags & objf_sql::outer_join) && q->h_numrecs + q->sort_rows == before && S().tested >= tested_before) {
        reset_record(o);
        read_level(q, o->o_next, depth + 1);
    }
}

// ---- sorting --------------------------------------------------------------

struct sort_context {
    sql_query* q;
    std::vector<const sql_field*> keys;
    int key_length;
};

int sort_key_reader(int32_t n, uint8_t* key, void* context)
{
    auto* c = static_cast<sort_context*>(context);
    sql_query* q = c->q;
    if (n >= q->sort_rows)
        return -1;
    if (::pread(q->sort_fd, q->h_outbuf, static_cast<size_t>(q->full_length),
                static_cast<off_t>(n) * q->full_length) != q->full_length)
        return -1;
    uint8_t* p = key;
    for (const sql_field* f : c->keys) {
        std::memcpy(p, q->h_outbuf + f->out_offset, static_cast<size_t>(f->size));
        p += f->size;
    }
    return c->key_length;
}

int sort_key_compare(const uint8_t* a, const uint8_t* b, void* context)
{
    auto* c = static_cast<sort_context*>(context);
    for (const sql_field* f : c->keys) {
        int r;
        if (is_numeric_type(f->type)) {
            double x, y;
            load_field_number(a, f->type, &x);
            load_field_number(b, f->type, &y);
            r = compare_numbers(x, y);
        } else {
            r = collate_compare(reinterpret_cast<const char*>(a), f->size, reinterpret_cast<const char*>(b), f->size);
        }
        if (r)
            return (f->f_flags & fldf::descending) ? -r : r;
        a += f->size;
        b += f->size;
    }
    return 0;
}

}  // namespace

void sorted_output(sql_query* q)
{
    sort_context c{q, {}, 0};
    for (sql_list* e = q->sort_list; e; e = e->next) {
        c.keys.push_back(e->field);
        c.key_length += e->field->size;
    }
    sort_records(c.key_length, q->sort_rows, sort_key_reader, sort_key_compare, &c);
    q->saved_sort = q->sort_list;
    q->sort_list = nullptr;
    const int32_t sorted = q->sort_rows;
    int32_t written = 0;
    for (int32_t n = next_sorted(); n >= 0; n = next_sorted()) {
        if (::pread(q->sort_fd, q->h_outbuf, static_cast<size_t>(q->full_length),
                    static_cast<off_t>(n) * q->full_length) != q->full_length)
            sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_ERROR_READING), q->sort_name, smsg(SQL_ERRNO), errno);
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

namespace {
void interrupt_handler(int sig)
{
    g_interrupted = sig;
    std::longjmp(g_resume, 1);
}
}  // namespace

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
    signal_handler previous = set_signal_handler(SIGINT, interrupt_handler);
    s.in_loop = true;
    if (!s.check_only) {
        if (setjmp(g_resume) == 0) {
            run_block_loop(q);
        } else {
            set_signal_handler(SIGINT, interrupt_handler);
            sql_window_line(-1, "%s %d", smsg(SQL_INTERRUPTED), static_cast<int>(g_interrupted));
        }
    }
    s.in_loop = false;
    if (q->sort_list && q->sort_rows) {
        if (shown)
            sql_window_line(1, "%s", smsg(SQL_SORTING));
        sorted_output(q);
    }
    if ((q->h_flags & qryf::selects) && (q->aggregates || q->group_list || q->having))
        flush_group(q);
    set_signal_handler(SIGINT, previous);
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
