// Compiled queries run: each statement's image is a program of its own,
// made current whenever the statement is; the SELECT engine reads its rows
// with the engine's executor and built-in functions, of which the back end
// allows only those a query's expressions need.
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "base/builtins.h"
#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_applock.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/select.h"
#include "engine/builtins/dispatch.h"
#include "engine/data_link.h"
#include "engine/run_state.h"
#include "services/odbc/query.h"
#include "services/odbc/query_image.h"

namespace quo {

namespace {

using namespace odbc_wire;

// The operations of a query: conditions, arithmetic, pushes of fields,
// literals, aggregates and SELECT fields, blocks, built-in calls and
// assignments.
std::bitset<256> query_opcodes()
{
    // The run from op_nop to op_assign is taken whole, so an operation later numbered between them
    // becomes allowed in queries with no change here.
    std::bitset<256> ops;
    for (int code = op_nop; code <= op_assign; ++code)
        ops.set(size_t(code));
    // These pushes are named one by one, so they stay allowed wherever their codes lie; setting a
    // bit twice changes nothing.
    for (int code : {int(op_push_aggregate), int(op_push_dated), int(op_push_field_name), int(op_push_mode),
                     int(op_push_object_name), int(op_push_select_field)})
        ops.set(size_t(code));
    return ops;
}

// The built-in functions a query may call: texts, numbers, dates and times
// and facts of the session. The environment (get_env: QUODATABASE may hold
// a database login), files, programs, screens, reports and mail sending
// are not among them.
std::bitset<last_builtin_code + 1> query_builtins()
{
    // Being constexpr, the table turns its names into codes at compile time. Adding a name opens
    // that function to the SQL text a peer sends.
    static constexpr uint16_t allowed[] = {
        builtin_code("a_and"), builtin_code("abs"), builtin_code("add_month"), builtin_code("a_not"),
        builtin_code("a_or"), builtin_code("asc"), builtin_code("ascii_char"), builtin_code("batch"),
        builtin_code("concat"), builtin_code("currency_sign"), builtin_code("date_to_julian"),
        builtin_code("date_time"), builtin_code("date_from_date_time"), builtin_code("day"),
        builtin_code("day_name"), builtin_code("days_in_month"), builtin_code("diary"), builtin_code("dow"),
        builtin_code("format_picture"), builtin_code("fraction"), builtin_code("fstr"), builtin_code("gid"),
        builtin_code("gmt"), builtin_code("max_value"), builtin_code("hour"), builtin_code("idx"),
        builtin_code("integer"), builtin_code("julian_to_date"), builtin_code("julian"), builtin_code("leap_year"),
        builtin_code("left_justify"), builtin_code("login_id"), builtin_code("lower_case"),
        builtin_code("min_value"), builtin_code("l_shift"), builtin_code("mail"), builtin_code("minute"),
        builtin_code("month"), builtin_code("month_name"), builtin_code("num"), builtin_code("occurrence"),
        builtin_code("pattern"), builtin_code("pid"), builtin_code("power_of"), builtin_code("right_justify"),
        builtin_code("r_shift"), builtin_code("security_level"), builtin_code("second"), builtin_code("sign_of"),
        builtin_code("size_of"), builtin_code("square_root"), builtin_code("str"), builtin_code("str_concat"),
        builtin_code("string_length"), builtin_code("sub_string"), builtin_code("sum_array"),
        builtin_code("system_time"), builtin_code("time_zone"), builtin_code("time_from_date_time"),
        builtin_code("tod"), builtin_code("today"), builtin_code("tty"), builtin_code("uid"),
        builtin_code("upper_case"), builtin_code("user_group"), builtin_code("valid_number"), builtin_code("year"),
        builtin_code("zstr"), builtin_code("smallest_increment"), builtin_code("operating_system"),
        builtin_code("quolan_release"), builtin_code("node_name"), builtin_code("local_no"),
        builtin_code("local_yes"), builtin_code("quolan_user_flags"), builtin_code("sin"), builtin_code("cos"),
        builtin_code("tan"),
    };
    // Codes count from 0, so the highest one needs last_builtin_code + 1 bits; set() throws on an
    // index past the end.
    std::bitset<last_builtin_code + 1> codes;
    for (uint16_t code : allowed)
        codes.set(code);
    return codes;
}

// Offsets count from the start of the current program's code, so the statement's program must be
// current before an image is read; start_odbc_query sees to that before describe_columns runs.
const uint8_t* image_at(uint32_t offset) { return rs().code + offset; }
const char* image_text(uint32_t offset) { return reinterpret_cast<const char*>(rs().code + offset); }

// One result column per field, an element at a time.
void add_columns(odbc_statement& st, uint32_t field, int offset)
{
    // A field that occurs 0 times is a plain one and gives one column. With 12 elements of 4 bytes
    // at offset 20, the columns lie at 20, 24 and so on to 64, and their names end in #01 to #12.
    const uint8_t* f = image_at(field);
    const int count = std::max<int>(1, u16_at(f, op_field::occurs));
    const uint16_t size = u16_at(f, op_field::element_size);
    const std::string name = odbc_name_out(image_text(u24_at(f, op_field::name)));
    for (int i = 0; i < count; ++i) {
        result_column c;
        c.type_word = u16_at(f, op_field::type_word);
        c.size = size;
        c.offset = uint16_t(offset + i * size);
        c.kind = char(f[op_field::type_letter]);
        c.name = count > 1 ? name + element_suffix(i + 1, count) : name;
        st.columns.push_back(c);
    }
}

// The columns of the select's row: the whole records first (SELECT * and
// object.*), in FROM order, then the items the select delivers.
void describe_columns(odbc_statement& st)
{
    // A statement can be executed again, so the columns of its previous result go first.
    st.columns.clear();
    select_rec* s = st.select;
    // The image's lists are chained by offsets, and offset 0 ends a chain.
    for (uint32_t f = u24_at(image_at(s->def), select_def::first_object); f;
         f = u24_at(image_at(f), sel_object::next)) {
        for (sel_node* n = s->nodes; n; n = n->next) {
            if (n->from != f || !(n->flags & seln::whole_record) || n->record_offset < 0)
                continue;
            // A field's place in the row is the record's offset plus its own within the record: a
            // record at 100 with a field at 8 gives a column at 108. Entries that name no field
            // give no column.
            for (uint32_t l = u24_at(image_at(n->object), op_object::first_field); l;
                 l = u24_at(image_at(l), op_obj_field::next_of_object))
                if (uint32_t field = u24_at(image_at(l), op_obj_field::field))
                    add_columns(st, field, n->record_offset + u16_at(image_at(l), op_obj_field::offset));
        }
    }
    for (sel_item* i = s->items; i; i = i->next) {
        if (!(i->flags & seli::selected) || i->buf_offset < 0)
            continue;
        // The pass above has already listed the fields of a whole record; without this test they
        // would be described twice.
        if (i->node && (i->node->flags & seln::whole_record))
            continue;
        add_columns(st, i->field, i->buf_offset);
    }
}

}  // namespace

// Both sets are static because the run state and the built-in dispatch are handed their addresses,
// which must outlive this call. Call it before the first query runs, as request_loop does.
void init_odbc_queries()
{
    static const std::bitset<256> opcodes = query_opcodes();
    static const std::bitset<last_builtin_code + 1> builtins = query_builtins();
    rs().allowed_ops = &opcodes;
    set_builtin_allow_list(&builtins);
    // Every operation goes through the executor's own cases.
    rs().fast_forms = false;
}

void put_query_image(odbc_statement& st, uint32_t definition, const uint8_t* code, uint32_t code_size,
                     const uint8_t* data, uint32_t data_size)
{
    // The statement's old program is deleted here, before the copies below are made, so code and
    // data must not point into it.
    close_odbc_query(st, true);
    // The program is its own top, chain head and running library: it stands alone, with no calling
    // program behind it.
    auto* p = new program_ctx;
    p->top = p;
    p->chain_head = p;
    p->running_library = p;
    p->name = "odbc query";
    p->code_copy.assign(code, code + code_size);
    p->data.assign(data, data + data_size);
    // The program runs from its own copy, so the caller's buffers may go afterwards, but code_copy
    // must not be resized while this pointer is in use.
    set_program_code(p, p->code_copy.data(), code_size);
    st.program = p;
    st.definition = definition;
    set_current_program(p);
    attach_data_program(p);
}

// Does nothing when the program is current already, or when the statement has none; in the latter
// case another statement's program may stay current.
void make_statement_current(odbc_statement& st)
{
    if (st.program && rs().current != st.program)
        set_current_program(st.program);
}

// Opens the select and describes its row, giving 0, or -1 with the error text set. On failure the
// select may still be there; execute then closes it.
int start_odbc_query(odbc_statement& st)
{
    make_statement_current(st);
    st.ended = false;
    st.select = new_select(st.definition, nullptr, false);
    if (!st.select) {
        set_error_text("Internal error");
        return -1;
    }
    // A row travels as one message body, so 4096 bytes pass and 4097 are refused. Without this
    // test frame_message would send the longer row with no body at all.
    if (st.select->buffer_length > max_body) {
        set_error_text("Row too large");
        return -1;
    }
    describe_columns(st);
    return 0;
}

int result_column_count(odbc_statement& st) { return int(st.columns.size()); }

// On success row points into the select's own buffer, not a copy: use it before the next fetch or
// close of this statement.
int fetch_odbc_row(odbc_statement& st, const uint8_t*& row, int& length)
{
    if (st.ended || !st.select) {
        iserrno = end_of_data;
        return -1;
    }
    make_statement_current(st);
    if (fetch_select(st.select, seld::next) != 0) {
        // A failure that left no error number counts as the end of the rows. Only the end sets the
        // ended flag, so after a real error the next fetch asks the select again.
        if (iserrno == 0 || iserrno == end_of_data) {
            iserrno = end_of_data;
            st.ended = true;
        }
        return -1;
    }
    row = st.select->buffer;
    length = st.select->buffer_length;
    return 0;
}

// Sends one reply per column, with its ordinal from 1 as the id, and leaves the closing reply to
// the caller.
void send_query_columns(odbc_statement& st)
{
    int ordinal = 0;
    for (const result_column& c : st.columns) {
        uint8_t* body = message_body();
        put_be16(body + col_type_word, c.type_word);
        put_be16(body + col_size, c.size);
        put_be16(body + col_offset, c.offset);
        body[col_kind] = uint8_t(c.kind);
        // The name follows 7 fixed bytes, so a 10-letter name makes a body of 17 bytes; a name is
        // cut at 4089 bytes to fit the message.
        const size_t n = std::min<size_t>(c.name.size(), max_body - col_name);
        std::memcpy(body + col_name, c.name.data(), n);
        frame_message(status_ok, ++ordinal, body, int(col_name + n));
        send_message();
    }
}

// Ends the result, and with drop the program too. Without drop the program and its attached data
// stay until a new image or a drop replaces them. Calling it twice does no harm, as a null select
// or program is passed over.
void close_odbc_query(odbc_statement& st, bool drop)
{
    if (!st.program)
        return;
    // current_data() below has to give this statement's objects, not those of the statement that
    // ran last.
    make_statement_current(st);
    if (st.select) {
        free_select(st.select);
        st.select = nullptr;
    }
    st.columns.clear();
    st.ended = false;
    const data_program* d = current_data();
    if (d)
        for (uint32_t o : d->object_offsets)
            if (o)
                close_object(o, 0);
    if (!drop)
        return;
    detach_data_program(st.program);
    // The run state must not keep the address of a deleted program: a new one could be allocated
    // at the same address, and make_statement_current would then take it for current already.
    if (rs().current == st.program)
        set_current_program(nullptr);
    delete st.program;
    st.program = nullptr;
}

// Works on the data of whichever program is current, and does nothing when there is none.
void end_query_odbc()
{
    if (current_data()) {
        close_rdbms_objects();
        if (odbc().kind == dbk::db2)
            close_app_lock();
    }
}

}  // namespace quo
