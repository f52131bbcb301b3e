// The request loop: one request at a time, each answered with one reply
// (Get Col Info with one per column and a closing one), until Disconnect
// or a receive that fails.
#include <cerrno>
#include <cstring>
#include <string>

#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "services/odbc/backend.h"
#include "services/odbc/catalog.h"
#include "services/odbc/query.h"

namespace quo {

namespace {

using namespace odbc_wire;

// What one request answers.
struct reply {
    // The defaults make a plain success with no body. The body is only pointed to, so it must stay
    // valid until request_loop has framed the reply.
    int status = status_ok;
    int id = 0;
    const uint8_t* body = nullptr;
    int length = 0;
};

reply failure(int id = 0) { return reply{status_failed, id, nullptr, 0}; }

// A failure whose body is the error text (none when it is empty).
reply failure_with_text(int id = 0)
{
    // The text is written straight into the message buffer, over the request's body, so nothing
    // may read the request after this call.
    const std::string& e = odbc_backend().error_text;
    reply r = failure(id);
    if (!e.empty()) {
        std::memcpy(message_body(), e.data(), e.size());
        r.body = message_body();
        r.length = int(e.size());
    }
    return r;
}

reply failure_text(const char* text)
{
    set_error_text(text);
    return failure_with_text();
}

reply new_statement()
{
    // Ids travel in a signed 16-bit header field, whose largest value is 32767; past it New
    // Statement fails for the rest of the run.
    odbc_backend_state& b = odbc_backend();
    // Ids never wrap: a second statement of an id would answer for the first.
    if (b.next_id > 32767)
        return failure();
    auto st = std::make_unique<odbc_statement>();
    st->id = int16_t(b.next_id++);
    // The kind tells what result a statement holds: -1 none, 0 a query, otherwise the code of the
    // catalog request that made it, such as 12 for Columns.
    st->kind = -1;
    reply r{status_ok, st->id, nullptr, 0};
    b.statements.insert(b.statements.begin(), std::move(st));
    return r;
}

// Leaves the statement without a result but keeps its compiled program. The kind is what tells
// fetch and column_info where to look, so it is reset last, once it has been used to choose the
// closing.
void end_result(odbc_statement& st)
{
    odbc_backend_state& b = odbc_backend();
    if (st.kind == 0)
        close_odbc_query(st, false);
    if (b.catalog == &st)
        b.catalog = nullptr;
    st.kind = -1;
}

reply close_statement(int id)
{
    if (odbc_statement* st = find_statement(id))
        end_result(*st);
    // find_statement made this statement the current one on the way; an unknown id also ends here
    // and is answered as a success.
    odbc_backend().current = nullptr;
    return reply{};
}

reply drop_statement(int id)
{
    odbc_backend_state& b = odbc_backend();
    for (auto it = b.statements.begin(); it != b.statements.end(); ++it) {
        if ((*it)->id != id)
            continue;
        end_result(**it);
        // end_result kept the program; this second close finds the select already freed and
        // deletes the program before the statement itself goes.
        close_odbc_query(**it, true);
        b.statements.erase(it);
        break;
    }
    b.current = nullptr;
    return reply{};
}

reply execute(int id, const uint8_t* body, int length)
{
    odbc_backend_state& b = odbc_backend();
    odbc_statement* st = find_statement(id);
    if (!st)
        return failure_text("Internal error - lost statement");
    // There is one catalog result at a time for the whole back end, so an Execute ends it even
    // when it belongs to another statement.
    b.catalog = nullptr;
    if (length <= 0)
        return failure_text("No statement passed");
    end_result(*st);
    // The SQL is copied because its bytes lie in the message buffer, where an error text would
    // overwrite them.
    st->sql.assign(reinterpret_cast<const char*>(body), size_t(length));
    st->kind = 0;
    trace("query='%s'\n", st->sql.c_str());
    b.error_text.clear();
    empty_stack();  // whatever an abandoned evaluation left there
    int result = -1;
    if (!guarded([&] { result = compile_odbc_query(*st); }))
        result = -1;
    trace("query status=%d %s\n", result, b.error_text.c_str());
    // The kind was 0 while compiling; back at -1, a later Fetch answers end of data instead of
    // reading a query that never started.
    if (result != 0) {
        st->kind = -1;
        return failure_with_text();
    }
    int started = -1;
    if (!guarded([&] { started = start_odbc_query(*st); }))
        started = -1;
    if (started != 0) {
        trace("start query status=%d %s\n", started, b.error_text.c_str());
        // Frees what the failed start left behind while the kind still says query, and keeps the
        // program.
        close_odbc_query(*st, false);
        st->kind = -1;
        return failure_with_text();
    }
    b.current = st;
    // The reply's id carries the number of columns, not the statement's id.
    return reply{status_ok, result_column_count(*st), nullptr, 0};
}

reply fetch(int id)
{
    odbc_backend_state& b = odbc_backend();
    odbc_statement* st = find_statement(id);
    if (!st)
        return failure();
    if (st->kind != 0) {
        uint8_t* row = message_body();
        // A catalog row is asked for only while this statement still owns the catalog. One that
        // lost it to another statement, or has no result, gets end of data, id 110.
        int length = st == b.catalog && !catalog_ended() ? next_catalog_row(row) : -1;
        if (length < 0) {
            if (st == b.catalog)
                end_catalog();
            return failure(end_of_data);
        }
        return reply{status_ok, 0, row, length};
    }
    b.error_text.clear();
    empty_stack();
    const uint8_t* row = nullptr;
    int length = 0;
    int got = -1;
    // Both are cleared so that the number sent on failure comes from this fetch and not from an
    // earlier request.
    iserrno = 0;
    errno = 0;
    if (!guarded([&] { got = fetch_odbc_row(*st, row, length); }))
        got = -1;
    // The end of the rows also comes this way, with iserrno 110 as the id; errno serves only when
    // iserrno says nothing.
    if (got != 0)
        return failure_with_text(iserrno != 0 ? iserrno : errno);
    return reply{status_ok, 0, row, length};
}

// Get Col Info sends its descriptions itself; the loop adds the closing reply.
reply column_info(int id)
{
    odbc_statement* st = find_statement(id);
    if (!st)
        return failure();
    // A query of 3 columns is answered by four replies: ids 1, 2 and 3, then the closing one with
    // id 0. A statement without a result gets the closing one alone.
    if (st->kind == 0)
        send_query_columns(*st);
    else if (st->kind > 0)
        send_catalog_columns(st->kind);
    return reply{};
}

reply catalog_request(int code, int id, const uint8_t* body)
{
    odbc_backend_state& b = odbc_backend();
    odbc_statement* st = find_statement(id);
    if (!st)
        return failure();
    // This must come before the catalog is assigned: end_result clears b.catalog when it already
    // belongs to this statement.
    end_result(*st);
    b.catalog = st;
    // The body is read as a C string, which relies on the NUL that read_head puts after it.
    set_up_catalog(code, reinterpret_cast<const char*>(body));
    st->kind = int16_t(code);
    return reply{status_ok, catalog_columns(code), nullptr, 0};
}

reply carry_out(int code, int id, const uint8_t* body, int length)
{
    switch (code) {
    case req_disconnect: return reply{};
    case req_new_statement: return new_statement();
    case req_close: return close_statement(id);
    case req_drop: return drop_statement(id);
    // Prepare does no work, since the SQL text comes with Execute.
    case req_prepare: return reply{};
    case req_execute: return execute(id, body, length);
    case req_fetch: return fetch(id);
    case req_col_info: return column_info(id);
    default:
        if (is_catalog_request(code))
            return catalog_request(code, id, body);
        return failure();
    }
}

}  // namespace

// More than a lookup: it makes the statement found the current one and, for a query, its program
// too. An unknown id gives null and leaves both as they were.
odbc_statement* find_statement(int id)
{
    odbc_backend_state& b = odbc_backend();
    for (auto& st : b.statements) {
        if (st->id != id)
            continue;
        b.current = st.get();
        if (st->kind == 0)
            make_statement_current(*st);
        return st.get();
    }
    return nullptr;
}

void request_loop()
{
    odbc_backend_state& b = odbc_backend();
    init_odbc_queries();
    trace("Starting ODBC server mode\n");
    bool received_all = true;
    for (;;) {
        if (read_head() != 0) {
            received_all = false;
            break;
        }
        const int code = header_code(b.buffer);
        const int id = header_id(b.buffer);
        const int length = header_length(b.buffer);
        trace("Operation = %s (%d), Stat ID=%d\n", request_name(code), code, id);
        reply r = carry_out(code, id, message_body(), length);
        trace("op=%d,st=%d/%d\n", code, r.status, r.id);
        // The reply is built in the buffer the request came in, so code, id and length were taken
        // out beforehand.
        frame_message(r.status, r.id, r.body, r.length);
        send_message();
        // Tested after sending, so that Disconnect gets its reply too.
        if (code == req_disconnect)
            break;
    }
    trace("Server loop terminated (connected=%d)\n", received_all ? 0 : 1);
}

// Turns a peer's name into the dictionary's form, at most 30 characters: CUST\_NO becomes CUST-NO.
// Dropped backslashes do not count towards the 30.
std::string odbc_name_in(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (out.size() >= 30)
            break;
        if (c == '\\')
            continue;
        out += c == '_' ? '-' : c == '^' ? '%' : c;
    }
    return out;
}

std::string odbc_name_as_written(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (out.size() >= 30)
            break;
        if (c != '\\')
            out += c;
    }
    return out;
}

// The reverse of odbc_name_in's exchanges: CUST-NO goes out as CUST_NO. Characters past the 30th
// are kept unchanged.
std::string odbc_name_out(const std::string& name)
{
    std::string out = name;
    for (size_t i = 0; i < out.size() && i < 30; ++i) {
        if (out[i] == '-')
            out[i] = '_';
        else if (out[i] == '%')
            out[i] = '^';
    }
    return out;
}

std::string element_suffix(int element, int count)
{
    // Numbers are padded to the width of the count, so element 3 of 12 is #03 and names sort in
    // element order.
    int digits = count <= 9 ? 1 : count <= 99 ? 2 : count <= 999 ? 3 : 4;
    char text[16];
    std::snprintf(text, sizeof text, "#%0*d", digits, element);
    return text;
}

}  // namespace quo
