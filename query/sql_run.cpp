// Query execution: the evaluator's hooks, the extraction file, the objects,
// the planner, the record loop with joins, groups, aggregates, sorting and
// sub-queries, and the changes of UPDATE, DELETE and INSERT.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/alarm.h"
#include "base/builtins.h"
#include "base/optable/access.h"
#include "base/optable/header.h"
#include "base/optable/ops.h"
#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "compiler/object_defs.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/builtins/field_builtins.h"
#include "platform/signals.h"
#include "query/record_sort.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "query/xtr_file.h"

namespace quo {

// Runs the compiled query blocks against their objects. The hooks given to the evaluator read
// fields, aggregates, cells and sub-queries through the block in S().current, so that pointer must
// be right before a chain is evaluated. create_xtr or create_sub_xtr first lays out a block's row
// buffer and makes its work files; open_query_objects then binds the records, and
// close_query_objects gives the objects back. A sub-query runs in the middle of an outer
// evaluation: it borrows the current block, the output_record switch and the value stack, and
// restores all three.
void run_block_loop(sql_query* q);
void flush_group(sql_query* q);
void sorted_output(sql_query* q);

namespace {

sql_state& S() { return sql(); }

// The value place of a field for the current row.
uint8_t* field_place(const sql_field* f, int index, bool output)
{
    // A computed column belongs to no object record, so it is found in the block's output buffer
    // in both modes. Occurrences lie side by side: with rec_offset 10, size 4 and index 2 the
    // place is record + 18.
    sql_query* q = S().current;
    if ((f->f_flags & fldf::computed) || output)
        return q->h_outbuf + f->out_offset + index * f->size;
    return f->object->record + f->rec_offset + index * f->size;
}

int subscript_index(const work_op* op, const sql_field* f)
{
    // Without a subscript the first occurrence is meant. Otherwise the chain leaves one number on
    // the stack, which is taken off again here, so the caller finds the stack as it was.
    // Subscripts count from 1: with occurs 12, a value of 3 gives index 2, while 0 and 13 end the
    // run.
    if (!op->subscript.chain)
        return 0;
    work_eval(op->subscript.chain);
    ops_stack& st = stack();
    double v = st.values[st.top].number;
    --st.top;
    long n = std::lround(v) - 1;
    if (n < 0 || n >= f->occurs) {
        sql_window_line(6, "*** %s ***", smsg(SQL_SUBSCRIPT_ERROR));
        sql_window_line(8, "%s      : %s", smsg(SQL_FIELD_NAME), f->f_name);
        sql_window_line(9, "%s : %ld", smsg(SQL_SUBSCRIPT_VALUE), n + 1);
        messages_state().msg_state = 1;
        sql_exit(-1);
    }
    return static_cast<int>(n);
}

void push_field_hook(const work_op* op)
{
    const auto* f = static_cast<const sql_field*>(op->slot.field);
    // Computed columns are pushed from their place in the output buffer, and a subscript on them
    // is not evaluated.
    if (f->f_flags & fldf::computed) {
        push_value(S().current->h_outbuf + f->out_offset, f->type, static_cast<uint16_t>(f->letter ? f->letter : 'N'));
        return;
    }
    int index = subscript_index(op, f);
    // An outer reference stays with the enclosing block's record even while output rows are being
    // read, because h_outbuf here is the buffer of the current block, which does not hold that
    // field.
    bool output = S().output_record && !(f->f_flags & fldf::outer_ref);
    push_value(field_place(f, index, output), f->type, static_cast<uint16_t>(f->letter ? f->letter : 'N'));
}

void assign_hook(const work_op* op)
{
    const auto* f = static_cast<const sql_field*>(op->slot.field);
    // The new value is evaluated before the subscript. subscript_index removes its own number,
    // which leaves the value on top for pop_to_field.
    work_eval(op->operand.chain);
    int index = subscript_index(op, f);
    pop_to_field(f->object->record + f->rec_offset + index * f->size, f->type,
                 static_cast<uint16_t>(f->letter ? f->letter : 'N'));
}


void push_aggregate_hook(const work_op* op)
{
    // An aggregate that has taken nothing still yields a value: the average avoids dividing by
    // zero and gives 0, and a numeric one without has_value gives 0 too. A total of 10 over 4
    // values averages 2.5.
    const aggr_entry* a = op->operand.aggregate;
    if (a->function == agg_count)
        push_number(a->taken);
    else if (a->function == agg_average)
        push_number(a->taken ? a->number / a->taken : 0.0);
    else if (a->text)
        push_text(a->text, static_cast<uint16_t>(a->text_length));
    else
        push_number(a->has_value ? a->number : 0.0);
}

void push_cell_hook(const work_op* op)
{
    // The cell is pushed as a reference the field access hook resolves.
    push_text(reinterpret_cast<const char*>(op->operand.cell), 4);
}

// ---- sub-queries ------------------------------------------------------------


void sub_query(sql_query* q)
{
    // Remembered so that the outer block is current again when its interrupted evaluation goes on.
    sql_state& s = S();
    sql_query* outer = s.current;
    // Each run starts its work files anew: its rows, and the rows of its sort.
    if (q->h_numrecs > 0 || q->ran) {
        // Truncating does not move the file offset, so the seek is needed as well; without it the
        // new rows would land behind a gap of zero bytes.
        if (::ftruncate(q->h_fd, 0) != 0 || ::lseek(q->h_fd, 0, SEEK_SET) != 0)
            sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_CANT_RECREATE), q->xtr_name, smsg(SQL_ERRNO), errno);
        if (q->sort_fd >= 0 && (::ftruncate(q->sort_fd, 0) != 0 || ::lseek(q->sort_fd, 0, SEEK_SET) != 0))
            sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_CANT_RECREATE), q->sort_name, smsg(SQL_ERRNO), errno);
    }
    forget_block_rows(q);
    // The whole stack is kept and given back, so the sub-query may come
    // after other values (the truth an earlier condition left, the
    // operands of an expression it is part of).
    ops_stack saved = stack();
    empty_stack();
    bool saved_output = s.output_record;
    // The sub-query's record loop must read fields from object records, even when the outer block
    // is at that moment working from its output rows.
    s.output_record = false;
    s.current = q;
    q->h_flags |= qryf::no_row_yet;
    q->h_numrecs = 0;
    q->sort_rows = 0;
    run_block_loop(q);
    // Sorted rows are put out before the group is flushed, and the rows are finished last, so that
    // the last group's row is among them.
    if (q->sort_list && q->sort_rows)
        sorted_output(q);
    if (q->aggregates || q->group_list || q->having)
        flush_group(q);
    finish_block_rows(q);
    q->h_flags &= static_cast<uint16_t>(~qryf::no_row_yet);
    q->ran = true;
    s.current = outer;
    s.output_record = saved_output;
    stack() = saved;
}

// Reads row n of a sub-query's work file and pushes its column.
void push_sub_row(sql_query* q, int32_t n)
{
    // After block_row the row is read from h_outbuf. The value pushed is that of the first
    // selected column.
    if (!block_row(q, n))
        sql_misc_error("%s '%s'", smsg(SQL_ERROR_READING), q->xtr_name);
    const sql_field* f = q->h_selected;
    push_value(q->h_outbuf + f->out_offset, f->type, static_cast<uint16_t>(f->letter ? f->letter : 'N'));
}

const work_op* sub_query_hook(const work_op* op, int& truth, bool& decided)
{
    // An uncorrelated block runs once and its rows are used again; a correlated one depends on the
    // outer row and is run anew at each evaluation. The operation returned tells the evaluator
    // where it stands: op itself when a value was merely pushed, the comparison after it when that
    // has been decided here.
    auto* q = static_cast<sql_query*>(op->operand.query);
    if (!q->ran || (q->h_flags & qryf::correlated))
        sub_query(q);
    decided = false;
    const int kind = op->count;
    if (kind == 4) {  // EXISTS: the row count
        push_number(q->h_numrecs);
        return op;
    }
    const work_op* cmp = op->next;
    // A plain sub-query must give exactly one row; none or two end the run. With no comparison
    // straight after it, its value is pushed as an ordinary operand.
    if (kind == 0) {
        if (q->h_numrecs != 1)
            sql_misc_error("%s %d %s, %s", smsg(SQL_SUB_QUERY_RETURNED), q->h_numrecs, smsg(SQL_RECORDS),
                           smsg(SQL_USE_ALL_ANY));
        if (!cmp || cmp->opcode != wop_compare) {
            push_sub_row(q, 0);
            return op;
        }
    }
    if (!cmp || cmp->opcode != wop_compare)
        sql_misc_error("%s", smsg(SQL_BAD_PUSHSELECT));
    const uint16_t relation = static_cast<uint16_t>(cmp->type);
    // Kind 3 needs one matching row for equality and all rows for other relations. With rows 5 and
    // 9 and an outer value of 9, "equal" succeeds at the second row, while "not equal" fails
    // there. Without rows the loop is skipped: the result is 1 where all must hold and 0 where one
    // is enough.
    bool all = kind == 1 || (kind == 3 && (relation & 0x7000) != cmp_equal) || kind == 0;
    ops_stack& st = stack();
    // Copied because the loop sets up slot 0 afresh for each row before the row's value is pushed
    // above it.
    const ops_value outer_value = st.values[st.top];
    const uint16_t outer_type = st.type_words[st.top];
    const uint16_t outer_kind = st.kinds[st.top];
    int result = all ? 1 : 0;
    for (int32_t n = 0; n < q->h_numrecs; ++n) {
        st.top = 0;
        st.values[0] = outer_value;
        st.type_words[0] = outer_type;
        st.kinds[0] = outer_kind;
        push_sub_row(q, n);
        // The two flags that alter what a comparison leaves behind are masked off: only its truth
        // is wanted here, and the left operand is put back by the loop itself.
        int holds = compare_top(relation & static_cast<uint16_t>(~(cmp_keep_left | cmp_value)));
        if (all && !holds) {
            result = 0;
            break;
        }
        if (!all && holds) {
            result = 1;
            break;
        }
    }
    empty_stack();
    push_number(result);
    truth = result;
    decided = true;
    return cmp;
}

// The tool's own operation: a sub-query operand, decided here or by the
// comparison after it.
const work_op* sql_tool_op(const work_op* op)
{
    if (op->opcode != wop_sub_query)
        ops_table_error();
    int truth = 0;
    bool decided = false;
    const work_op* at = sub_query_hook(op, truth, decided);
    return decided ? skip_condition(at, truth) : at;
}

void sql_field_access(int index, field_info_registers& r)
{
    // The stacked text pointer, left by push_cell_hook, is the address of a cell, and the cell
    // holds the field pointer; hence the two steps.
    auto* const* cell = reinterpret_cast<void* const*>(stack().values[index].text);
    const auto* f = static_cast<const sql_field*>(*cell);
    r.type_word = f->type;
    r.element_size = static_cast<uint32_t>(f->size);
    r.kind = f->letter;
    r.occurs = static_cast<uint32_t>(f->occurs);
    r.data = field_place(f, 0, S().output_record);
}

// ---- the output layout and the extraction file -----------------------------------

void layout(sql_query* q)
{
    // Selected columns come first, so that h_xtrsize covers them without a gap, and hidden ones
    // follow. With selected columns of 4 bytes and of 3 times 8 bytes, then a hidden one of 2, the
    // offsets are 0, 4 and 28, h_xtrsize is 28 and full_length 30.
    int16_t at = 0;
    for (sql_field* f = q->h_selected; f; f = f->f_selected) {
        if (!(f->f_flags & fldf::selected))
            continue;
        f->out_offset = at;
        at = static_cast<int16_t>(at + f->occurs * f->size);
    }
    q->h_xtrsize = at;
    for (sql_field* f = q->h_selected; f; f = f->f_selected) {
        if (f->f_flags & fldf::selected)
            continue;
        f->out_offset = at;
        at = static_cast<int16_t>(at + f->occurs * f->size);
    }
    // Computed columns that are not selected (named calculations used in
    // conditions) have a place after the hidden columns.
    for (sql_field* f = q->h_fields; f; f = f->f_next)
        if ((f->f_flags & fldf::computed) && !(f->f_flags & fldf::selected) && f->chain) {
            f->out_offset = at;
            at = static_cast<int16_t>(at + f->occurs * f->size);
        }
    q->full_length = std::max<int16_t>(at, 1);
    // The buffers are allocated at the first layout and keep that size.
    if (!q->h_outbuf) {
        q->h_outbuf = static_cast<uint8_t*>(alloc_bss(static_cast<size_t>(q->full_length)));
        q->h_prev_outbuf = static_cast<uint8_t*>(alloc_bss(static_cast<size_t>(q->full_length)));
    }
}

[[noreturn]] void create_failed(const char* name)
{
    // Reports errno, so it must be called before another system call can change it.
    sql_misc_error("%s '%s' (%s=%d)", message_text(6021), name, smsg(SQL_ERRNO), errno);
}

void open_sort_file(sql_query* q)
{
    if (q->sort_fd >= 0)
        ::close(q->sort_fd);
    q->sort_fd = create_work_file("SS", q->sort_name, sizeof q->sort_name);
    if (q->sort_fd < 0)
        create_failed(q->sort_name);
}

}  // namespace

// Returns an open descriptor, or -1. The name is filled in on failure too, as a pattern, so that
// the caller's message can show where the file was to go.
int create_work_file(const char* prefix, char* name, size_t size)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty() || create_temp_file(dir.c_str(), name, static_cast<int>(size), "", 1, prefix) != 0) {
        std::snprintf(name, size, "%s/%sXXXXXX", get_temp_dir().c_str(), prefix);
        return -1;
    }
    return ::open(name, O_RDWR | O_TRUNC);
}

void create_xtr(sql_query* q)
{
    sql_state& s = S();
    // The layout comes first because the header written below takes the column offsets and the row
    // size from it.
    layout(q);
    if (q->sort_list)
        open_sort_file(q);
    // An INSERT has no extraction file; its sort file, if needed, is already open.
    if (q->h_flags & qryf::insert)
        return;
    if (s.fixed_names) {
        // Opened as the preprocessor opens Spreproc: a link planted under
        // the name is not followed, and the rows are the operator's alone
        // even where an older file of the name had another mode.
        std::snprintf(q->xtr_name, sizeof q->xtr_name, "Sextract");
        q->h_fd = ::open(q->xtr_name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (q->h_fd >= 0 && ::fchmod(q->h_fd, 0600) != 0) {
            ::close(q->h_fd);
            q->h_fd = -1;
        }
    } else {
        q->h_fd = create_work_file("SE", q->xtr_name, sizeof q->xtr_name);
    }
    if (q->h_fd < 0)
        create_failed(q->xtr_name);
    std::vector<xtr_field_desc> columns;
    // Stopping at the first hidden column is enough, since hidden ones stand after the selected
    // ones in this list.
    for (sql_field* f = q->h_selected; f && (f->f_flags & fldf::selected); f = f->f_selected) {
        xtr_field_desc d;
        d.column_name = std::string(f->f_name, strnlen(f->f_name, 30));
        d.occurrences = f->occurs;
        d.type = f->type;
        d.size = f->size;
        d.letter = f->letter;
        d.second = f->second;
        d.doc_text = f->doc;
        d.record_offset = f->out_offset;
        columns.push_back(d);
    }
    if (write_xtr_header(q->h_fd, columns, static_cast<uint16_t>(q->h_xtrsize)) != 0)
        sql_misc_error("%s '%s' (%s=%d)", smsg(SQL_ERROR_WRITING), q->xtr_name, smsg(SQL_ERRNO), errno);
}

// A sub-query's work file gets no header, which is why sub_query can clear it by truncating to
// length zero.
void create_sub_xtr(sql_query* q)
{
    layout(q);
    if (q->sort_list)
        open_sort_file(q);
    q->h_fd = create_work_file("SE", q->xtr_name, sizeof q->xtr_name);
    if (q->h_fd < 0)
        create_failed(q->xtr_name);
}

void install_sql_evaluator()
{
    eval_hooks& h = evaluator_hooks();
    h.push_field = push_field_hook;
    h.assign = assign_hook;
    h.push_aggregate = push_aggregate_hook;
    h.tool_op = sql_tool_op;
    h.push_cell = push_cell_hook;
    set_field_access_hook(sql_field_access);
}

// ---- objects ------------------------------------------------------------

int open_query_objects()
{
    sql_state& s = S();
    s.data = object_defs_program();
    int failed = 0;
    // The first object that does not open is the one reported.
    const sql_object* first_failed = nullptr;
    int first_error = 0;
    for (sql_query* q = s.main; q; q = q->h_headers) {
        std::vector<sql_object*> all;
        for (sql_object* o = q->h_objects; o; o = o->o_next)
            all.push_back(o);
        if (q->insert_target)
            all.push_back(q->insert_target);
        for (sql_object* o : all) {
            // Set for outer copies too, as the address they keep if no enclosing object with a
            // record is found below.
            o->record = object_defs_data() + u24_at(object_defs_code() + o->definition, op_object::record);
            if (o->o_flags & objf_sql::outer_copy)
                continue;
            if (open_object_quiet(o->definition, 0, 0, 0, 1) < 0 && !failed) {
                failed = -1;
                first_failed = o;
                first_error = iserrno > 0 ? iserrno : errno;
            }
        }
        // Outer references read the enclosing block's record.
        for (sql_object* o = q->h_objects; o; o = o->o_next)
            if (o->o_flags & objf_sql::outer_copy)
                for (sql_query* p = q->parent; p; p = p->parent)
                    for (sql_object* e = p->h_objects; e; e = e->o_next)
                        if (std::strncmp(e->o_name, o->o_name, 30) == 0)
                            o->record = e->record ? e->record : o->record;
    }
    // close_query_objects acts only while this is set.
    s.objects_open = failed == 0;
    if (failed)
        sql_io_error("OPEN", first_failed, first_error, false);
    return failed;
}

void close_query_objects()
{
    sql_state& s = S();
    if (!s.objects_open)
        return;
    for (sql_query* q = s.main; q; q = q->h_headers) {
        // Outer copies were not opened, so they must not be closed.
        for (sql_object* o = q->h_objects; o; o = o->o_next)
            if (!(o->o_flags & objf_sql::outer_copy))
                close_object(o->definition, 0);
        if (q->insert_target)
            close_object(q->insert_target->definition, 0);
    }
    s.objects_open = false;
}

}  // namespace quo
