// Statement slots, binding, execution, fetching, transactions and the
// mapping of database errors.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/odbc_native.h"
#include "data/access/sql_dialect.h"
#include "platform/charset.h"

namespace quo {

namespace {

// The SQL text of each slot while statements go to the dry-run hook.
std::vector<std::string>& dry_texts()
{
    // One text for each slot, sized once to max_stmt_slots, so any index that slot_of accepts is
    // valid here without a further check.
    static std::vector<std::string> t(max_stmt_slots);
    return t;
}

// Not a real ODBC handle, only a non-null mark that makes the slot count as taken. The functions
// below test dry() before they hand s.handle to ODBC; a new one has to do the same, or the driver
// gets address 1.
SQLHSTMT dry_handle() { return reinterpret_cast<SQLHSTMT>(uintptr_t(1)); }

// Asked anew on every call and not remembered in the slot, so the hook has to stay set for as long
// as slots taken under it are in use.
bool dry() { return odbc().dry_run != nullptr; }

// A native connection's slots hold a statement of their own; the handle
// only marks the slot taken.
bool native() { return odbc().native; }
SQLHSTMT native_handle() { return reinterpret_cast<SQLHSTMT>(uintptr_t(2)); }

// SQL_NO_DATA counts as success because ODBC 3 returns it from an execution when a searched UPDATE
// or DELETE touches no row. A fetch cannot use this test, since there the same code means the end
// of the rows.
bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO || r == SQL_NO_DATA; }

stmt_slot* slot_of(int slot)
{
    // A slot is in use exactly when its handle is non-null. Numbers out of range and free slots
    // both give null, and iserrno is left alone, so closing or freeing an unused slot passes
    // quietly.
    if (slot < 0 || slot >= max_stmt_slots || !odbc().slots[slot].handle)
        return nullptr;
    return &odbc().slots[slot];
}

// The slot of a statement call; null with iserrno 101 when not in use.
stmt_slot* used_slot(int slot)
{
    stmt_slot* s = slot_of(slot);
    if (!s)
        iserrno = 101;
    return s;
}

// Has to run directly after the failing call: the next ODBC call on the same handle discards its
// diagnostics. The result is -1 in every case, so callers can return it as it is; the mapped code
// is in iserrno.
int stmt_error(stmt_slot& s)
{
    iserrno = odbc_error(SQL_HANDLE_STMT, s.handle);
    return -1;
}

// A statement's text as the session takes it: in UTF-8 where it speaks
// UTF-8 (a literal of a program's own SQL may hold any of the system's
// characters, which such a session refuses as single bytes).
std::string session_text(const char* text)
{
    const std::string_view t(text);
    // Pure ASCII reads the same in both encodings and goes out unchanged. Otherwise the whole text
    // is taken as Latin-1, so byte E9 becomes C3 A9; a caller must not pass text that is already
    // UTF-8, or it would be encoded twice.
    if (!dialect().utf8_statements || std::all_of(t.begin(), t.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::string(t);
    return platform::latin1_to_utf8(t);
}

// The name of the working directory, the database that a slot taken with
// none in use makes current.
std::string cwd_database()
{
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.filename().string();
}

}  // namespace

// ---- error mapping -----------------------------------------------------------

void keep_db_message(const char* message)
{
    // ODBC messages start with bracketed origins, so the text after the last ']' is kept:
    // "[a][b]disk full" followed by a newline is stored as "disk full". A message without brackets
    // is kept from its start.
    auto& s = odbc();
    const char* start = std::strrchr(message, ']');
    start = start ? start + 1 : message;
    size_t n = std::strlen(start);
    while (n > 0 && (static_cast<unsigned char>(start[n - 1]) <= ' '))
        --n;
    // One byte is held back for the terminator; a longer message is cut, not refused.
    n = std::min(n, sizeof s.last_message - 1);
    std::memcpy(s.last_message, start, n);
    s.last_message[n] = 0;
}

// Turns the driver's number, SQLSTATE and message into one iserrno value shared by all databases:
// 107, 100, 2, 13 or 105 for the conditions picked out below, otherwise the database's own number
// or -1. It never returns 0, so a failure cannot pass for success.
int map_db_error(int kind, int n, const char* state, const char* message)
{
    auto& s = odbc();
    int result = 0;
    auto is_state = [&](const char* st) { return std::strncmp(state, st, 5) == 0; };
    // PostgreSQL's driver gives its own numbers; the server's SQLSTATE names
    // the condition.
    if (kind == dbk::postgres) {
        if (is_state("55P03") || is_state("40P01") || is_state("40001"))
            result = 107;
        else if (is_state("23505"))
            result = 100;
        else if (is_state("42P01"))
            result = 2;
        else if (is_state("42501"))
            result = 13;
        else if (is_state("42703"))
            result = 105;
    }
    // Reached with a result only when the PostgreSQL states above matched; then both branches are
    // skipped. A native number of 0 or -1 tells nothing, so those cases are decided by SQLSTATE in
    // the else branch.
    if (result == 0 && n != 0 && n != -1) {
        switch (kind) {
        case dbk::sql_server:
            result = n == 1222 ? 107 : n == 2601 ? 100 : (n == 208 || n == 3701) ? 2 : n == 229 ? 13 : 0;
            break;
        case dbk::db2:
            result = n == -911 ? 107 : n == -803 ? 100 : n == -204 ? 2 : 0;
            break;
        // Codes 19 and 1 each cover several conditions, so the message text has to tell them
        // apart. A NOT NULL failure also arrives as 19, but names neither UNIQUE nor PRIMARY KEY;
        // it stays unmapped and ends as -19 below.
        case dbk::sqlite:
            // The driver's native number is SQLite's primary result code.
            if (n == 5 || n == 6)
                result = 107;
            else if (n == 19 && (std::strstr(message, "UNIQUE") || std::strstr(message, "PRIMARY KEY")))
                result = 100;
            else if (n == 1 && std::strstr(message, "no such table"))
                result = 2;
            else if (n == 1 && (std::strstr(message, "no column named") || std::strstr(message, "no such column")))
                result = 105;  // the table does not hold the object's fields
            else if (n == 8 || n == 23)
                result = 13;
            break;
        }
        if (result == 0) {
            // Unmapped numbers from 1 to 199 are negated to keep them apart from the positive
            // codes used here, such as 100, 104 or 110. So 14 becomes -14, while 547 and -302 stay
            // as they are.
            result = (n >= 1 && n <= 199) ? -n : n;
            s.last_error = result;
        }
    } else if (result == 0) {
        // Without a usable native number only the SQLSTATE is left. A missing table has two
        // spellings, S0002 from ODBC 2 and 42S02 from ODBC 3, and both truncation states share the
        // number 8115.
        s.last_error = -1;
        if (is_state("S0002") || is_state("42S02"))
            result = 2;
        else if (is_state("01S07") || is_state("01004"))
            result = s.last_error = 8115;
        else
            result = -1;
    }
    return result == 0 ? -1 : result;
}

int odbc_error(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = "";
    SQLCHAR message[1024] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // With a null handle or no diagnostic record the state becomes the general HY000, while the
    // number stays 0 and the message empty, which map_db_error turns into -1.
    if (!handle || !SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &len)))
        std::strcpy(reinterpret_cast<char*>(state), "HY000");
    keep_db_message(reinterpret_cast<char*>(message));
    std::memcpy(odbc().last_state, state, sizeof odbc().last_state);
    odbc().last_state[5] = '\0';
    int r = map_db_error(odbc().kind, int(native), reinterpret_cast<char*>(state), reinterpret_cast<char*>(message));
    // Comes after map_db_error, which may have just written last_error, and after keep_db_message,
    // which filled last_message.
    set_last_db_error(odbc().last_error, odbc().last_message);
    return r;
}

// The first two characters of a SQLSTATE are its class, and 22 is the class of data exceptions, so
// 22001 and 22003 both match. The state is the one kept from the last failure, so ask right after
// a call has failed.
bool last_error_is_data_exception() { return std::strncmp(odbc().last_state, "22", 2) == 0; }

// ---- statement slots -----------------------------------------------------------

SQLHSTMT stmt_handle(int slot)
{
    // A native slot holds only the marker, which must not reach an ODBC function, so the caller
    // gets null for it just as for a free slot.
    stmt_slot* s = slot_of(slot);
    return s && !s->native ? s->handle : nullptr;
}

// Takes the lowest free slot and returns its number, or -1 with iserrno 104 when all are taken.
// The kind chooses the flags: 1 and 9999 give read_only and locking, -1 gives locking alone,
// anything else neither. The dry, native and ODBC paths have to agree on this.
int alloc_stmt_slot(int kind)
{
    auto& o = odbc();
    // free_all_statements sets reselect. The database is switched only while no slot is taken, so
    // that no statement in use has the current database changed under it; until then the request
    // stays pending.
    if (o.reselect) {
        bool any = false;
        for (auto& s : o.slots)
            any = any || s.handle;
        if (!any) {
            std::string db = cwd_database();
            if (!db.empty())
                use_database(db.c_str());
            o.reselect = false;
        }
    }
    int slot = -1;
    for (int i = 0; i < max_stmt_slots && slot < 0; ++i)
        if (!o.slots[i].handle)
            slot = i;
    if (slot < 0) {
        iserrno = 104;
        return -1;
    }
    stmt_slot& s = o.slots[slot];
    // Clears whatever an earlier user left, such as flags and sizes. Nothing is leaked, because a
    // slot's handle is null only when it was never used or has been released.
    s = stmt_slot{};
    if (dry()) {
        s.handle = dry_handle();
        s.flags = (kind == 1 || kind == 9999) ? ssf::read_only | ssf::locking : (kind == -1 ? ssf::locking : 0);
        dry_texts()[size_t(slot)].clear();
        return slot;
    }
    if (native()) {
        s.handle = native_handle();
        s.flags = (kind == 1 || kind == 9999) ? ssf::read_only | ssf::locking : (kind == -1 ? ssf::locking : 0);
        native_alloc(s);
        return slot;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, o.dbc, &s.handle))) {
        iserrno = odbc_error(SQL_HANDLE_DBC, o.dbc);
        // The handle has to be null again, or the failed slot would count as taken.
        s = stmt_slot{};
        return -1;
    }
    if (o.kind == dbk::sql_server && kind == -1) {
        SQLSetStmtAttr(s.handle, 1230, reinterpret_cast<SQLPOINTER>(2), 0);
        s.flags |= ssf::cursor_options;
    }
    // Cursor types and concurrency belong to the servers that keep
    // server-side cursors; the others stream a forward-only result.
    if (o.kind == dbk::sql_server || o.kind == dbk::db2) {
        // Cursor type and concurrency have to be set before the statement is executed; ODBC does
        // not let them change while its cursor is open.
        SQLSetStmtAttr(s.handle, SQL_ATTR_CURSOR_TYPE,
                       reinterpret_cast<SQLPOINTER>(o.kind == dbk::sql_server ? SQL_CURSOR_DYNAMIC
                                                                               : SQL_CURSOR_FORWARD_ONLY), 0);
        SQLSetStmtAttr(s.handle, SQL_ATTR_CONCURRENCY,
                       reinterpret_cast<SQLPOINTER>((kind == 0 || kind == -1) ? SQL_CONCUR_LOCK : SQL_CONCUR_READ_ONLY),
                       0);
    }
    if (kind == -1)
        s.flags |= ssf::locking;
    else if (kind == 1 || kind == 9999)
        s.flags |= ssf::read_only | ssf::locking;
    // array_size mirrors the driver's attribute so that set_array_size can skip calls that change
    // nothing; the two are set together here to start out equal.
    s.array_size = 1;
    SQLSetStmtAttr(s.handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    // The driver keeps this address and writes to it at every fetch, so a slot must not move in
    // memory while its handle lives.
    SQLSetStmtAttr(s.handle, SQL_ATTR_ROWS_FETCHED_PTR, &s.rows_fetched, 0);
    return slot;
}

// With free false only the open result is closed: the prepared statement and its bindings remain
// and can be executed again. With free true the handle and the status array go as well and the
// slot becomes available.
void free_stmt_slot(int slot, bool free)
{
    stmt_slot* s = slot_of(slot);
    if (!s)
        return;
    if (dry()) {
        if (free)
            *s = stmt_slot{};
        return;
    }
    if (s->native) {
        native_free(*s, free);
        return;
    }
    SQLFreeStmt(s->handle, SQL_CLOSE);
    if (free) {
        // The handle goes before the status array, whose address the driver may have been given by
        // odbc_execute_array.
        SQLFreeHandle(SQL_HANDLE_STMT, s->handle);
        delete[] s->param_status;
        *s = stmt_slot{};
    }
}

void free_all_statements()
{
    for (int i = 0; i < max_stmt_slots; ++i)
        if (odbc().slots[i].handle)
            free_stmt_slot(i, true);
    // The next alloc_stmt_slot then makes the working directory's database current again.
    odbc().reselect = true;
}

// ---- preparing, binding, executing -----------------------------------------------

int odbc_prepare(int slot, const char* text)
{
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    if (dry()) {
        dry_texts()[size_t(slot)] = text;
        return 0;
    }
    // A dry run has stored the text as given; only text bound for a real session is converted.
    const std::string sent = session_text(text);
    if (s->native)
        return native_prepare(*s, sent.c_str());
    if (!SQL_SUCCEEDED(SQLPrepare(s->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sent.c_str())), SQL_NTS)))
        return stmt_error(*s);
    return 0;
}

// The SQLite driver keeps a statement prepared from one execution to the
// next only when it takes it for a query, by its first word; any other it
// prepares again for every execution and every row of an array, which
// costs more than the insert itself. An INSERT after a WITH clause is one
// it keeps, and SQLite runs it as the same INSERT (the WITH names a table
// nobody reads). The driver then counts result rows instead of changed
// ones, so the rows such a statement changed are not known. The text kept
// as the last SQL (and a dry run's) is the INSERT as it was built.
int odbc_prepare_insert(int slot, const char* text)
{
    if (dry() || native() || odbc().kind != dbk::sqlite)
        return odbc_prepare(slot, text);
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    // The prefix contains no parameter marker, so the positions given to odbc_bind are the same as
    // for the plain INSERT.
    const std::string kept = "with kept_insert as (select 1) " + session_text(text);
    if (!SQL_SUCCEEDED(SQLPrepare(s->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kept.c_str())), SQL_NTS)))
        return stmt_error(*s);
    return 0;
}

// Binding is row-wise: column c of row k lies at col_base + k * row_width + c.offset, and its
// length or null indicator at c.indicator in the same row. With a width of 40 and an offset of 8,
// row 2 has its value at byte 88. Parameters are laid out alike. Only addresses are bound, so the
// buffers have to stay in place through execution and fetching.
int odbc_bind(int slot, const odbc_column* params, int nparams, void* param_base, int param_width,
              const odbc_column* cols, int ncols, void* col_base, int row_width)
{
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    s->row_width = ncols ? row_width : param_width;
    if (dry())
        return 0;
    if (s->native)
        return native_bind(*s, params, nparams, param_base, param_width, cols, ncols, col_base, row_width);
    // Drops the earlier bindings first. If the new list were shorter, the driver would otherwise
    // still use the old addresses of the remaining columns or parameters.
    SQLFreeStmt(s->handle, SQL_UNBIND);
    SQLFreeStmt(s->handle, SQL_RESET_PARAMS);
    auto* pb = static_cast<uint8_t*>(param_base);
    auto* cb = static_cast<uint8_t*>(col_base);
    if (nparams) {
        SQLSetStmtAttr(s->handle, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(intptr_t(param_width)), 0);
        for (int i = 0; i < nparams; ++i) {
            const odbc_column& p = params[i];
            // ODBC counts parameters and columns from 1, the arrays from 0.
            if (!SQL_SUCCEEDED(SQLBindParameter(s->handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.c_type, p.sql_type,
                                                p.size, p.decimals, pb + p.offset, SQLLEN(p.buffer_length),
                                                reinterpret_cast<SQLLEN*>(pb + p.indicator))))
                return stmt_error(*s);
        }
    }
    if (ncols) {
        SQLSetStmtAttr(s->handle, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(intptr_t(row_width)), 0);
        for (int i = 0; i < ncols; ++i) {
            const odbc_column& c = cols[i];
            if (!SQL_SUCCEEDED(SQLBindCol(s->handle, SQLUSMALLINT(i + 1), c.c_type, cb + c.offset,
                                          SQLLEN(c.buffer_length), reinterpret_cast<SQLLEN*>(cb + c.indicator))))
                return stmt_error(*s);
        }
    }
    return 0;
}

namespace {

int set_array_size(stmt_slot& s, int rows)
{
    if (rows < 1)
        rows = 1;
    if (rows == s.array_size)
        return 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(s.handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(intptr_t(rows)),
                                      0)))
        return stmt_error(s);
    // Recorded only after the driver has accepted it, so a failed change is tried again at the
    // next call.
    s.array_size = rows;
    return 0;
}

int run_dry(int slot)
{
    // Cleared first so that an old code is not taken for the hook's; if the hook fails without
    // setting one, -1 stands in.
    iserrno = 0;
    int r = odbc().dry_run(dry_texts()[size_t(slot)].c_str());
    if (r < 0 && iserrno == 0)
        iserrno = -1;
    return r < 0 ? -1 : 0;
}

}  // namespace

int odbc_execute(int slot, int fetch_rows)
{
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    if (dry())
        return run_dry(slot);
    if (s->native)
        return native_execute(*s);
    // The array size is set before execution, so the driver knows it when the result is opened. A
    // fetch_rows of 0 or less keeps the current size, as suits a statement without rows.
    if (fetch_rows > 0 && set_array_size(*s, fetch_rows) < 0)
        return -1;
    SQLRETURN r = SQLExecute(s->handle);
    if (!ok(r))
        return stmt_error(*s);
    return 0;
}

// Runs the prepared statement once for each of the rows parameter sets in the buffer that
// odbc_bind received, in a single driver call. That buffer has to hold at least that many rows of
// the bound width.
int odbc_execute_array(int slot, int rows)
{
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    if (dry())
        return run_dry(slot);
    if (s->native)
        return native_execute_array(*s, rows);
    // The status array only grows: after a call with 500 rows, one with 200 reuses it. It stays
    // with the slot until free_stmt_slot releases it.
    if (s->param_status_size < rows) {
        delete[] s->param_status;
        s->param_status = new SQLUSMALLINT[size_t(rows)];
        s->param_status_size = rows;
    }
    // Entries that the driver does not write keep this value, which tells rows never reached from
    // rows that were processed.
    for (int i = 0; i < rows; ++i)
        s->param_status[i] = SQL_PARAM_UNUSED;
    s->params_processed = 0;
    SQLSetStmtAttr(s->handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(intptr_t(rows)), 0);
    SQLSetStmtAttr(s->handle, SQL_ATTR_PARAM_STATUS_PTR, s->param_status, 0);
    SQLSetStmtAttr(s->handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &s->params_processed, 0);
    SQLRETURN r = SQLExecute(s->handle);
    // The error is read before the attributes are reset, because those calls on the same handle
    // would clear the diagnostics.
    int result = ok(r) ? 0 : stmt_error(*s);
    // Back to a single parameter set; otherwise the next odbc_execute on this slot would send the
    // whole array again.
    SQLSetStmtAttr(s->handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(s->handle, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    return result;
}

int odbc_exec_direct(int slot, const char* text)
{
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    if (dry()) {
        dry_texts()[size_t(slot)] = text;
        return run_dry(slot);
    }
    const std::string sent = session_text(text);
    if (s->native)
        return native_exec_direct(*s, sent.c_str());
    SQLRETURN r = SQLExecDirect(s->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sent.c_str())), SQL_NTS);
    if (!ok(r))
        return stmt_error(*s);
    return 0;
}

// Reads the next block of up to rows rows into the bound buffer and puts the number read in got.
// Of 250 rows fetched by 100, the calls give 100, 100 and 50, and the fourth returns -1 with
// iserrno 110, the code for the end of the rows.
int odbc_fetch(int slot, int rows, int* got)
{
    *got = 0;
    stmt_slot* s = used_slot(slot);
    if (!s)
        return -1;
    if (dry()) {
        iserrno = 110;
        return -1;
    }
    if (s->native)
        return native_fetch(*s, rows, got);
    if (set_array_size(*s, rows) < 0)
        return -1;
    // The driver fills this in through the pointer registered in alloc_stmt_slot.
    s->rows_fetched = 0;
    SQLRETURN r = SQLFetchScroll(s->handle, SQL_FETCH_NEXT, 0);
    if (r == SQL_NO_DATA) {
        iserrno = 110;
        return -1;
    }
    if (!SQL_SUCCEEDED(r)) {
        // The error is fetched before the cursor is closed, as closing is another call on the
        // handle and would discard it.
        int e = stmt_error(*s);
        SQLFreeStmt(s->handle, SQL_CLOSE);
        return e;
    }
    *got = int(s->rows_fetched);
    return 0;
}

int odbc_close_cursor(int slot)
{
    stmt_slot* s = slot_of(slot);
    if (s && s->native)
        native_close_cursor(*s);
    else if (s && !dry())
        SQLFreeStmt(s->handle, SQL_CLOSE);
    return 0;
}

// Gives -1 when the count is not known, including for an unused slot or a dry run. No path in this
// function sets iserrno itself, so -1 is not to be treated as a database error.
long odbc_row_count(int slot)
{
    stmt_slot* s = slot_of(slot);
    if (!s || dry())
        return -1;
    if (s->native)
        return native_row_count(*s);
    SQLLEN n = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(s->handle, &n)))
        return -1;
    return long(n);
}

// ---- transactions -------------------------------------------------------------------

namespace {

// SQLite has no row locks: a transaction takes the database's write lock
// at its start (BEGIN IMMEDIATE), so that a second writer waits for it at
// once rather than failing at its commit. The driver stays in autocommit
// mode and the statements are sent as they are.
int sqlite_transaction(const char* sql)
{
    auto& o = odbc();
    if (o.native)
        return native_run(sql);
    // Uses a handle of its own, so a transaction can begin or end even when every slot is taken,
    // and no slot's prepared statement is disturbed.
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, o.dbc, &st))) {
        iserrno = odbc_error(SQL_HANDLE_DBC, o.dbc);
        return -1;
    }
    SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    int result = 0;
    if (!ok(r)) {
        // Read before the handle is freed, since the diagnostics go with it.
        iserrno = odbc_error(SQL_HANDLE_STMT, st);
        result = -1;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return result;
}

int set_autocommit(bool on)
{
    auto& o = odbc();
    SQLRETURN r = SQLSetConnectAttr(o.dbc, SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(r)) {
        iserrno = odbc_error(SQL_HANDLE_DBC, o.dbc);
        return -1;
    }
    return 0;
}

int end_transaction(bool commit)
{
    auto& o = odbc();
    if (o.dry_run) {
        o.transaction = false;
        return o.dry_run(commit ? "commit" : "rollback") < 0 ? -1 : 0;
    }
    // Without a connection there is no transaction left to end, so this succeeds and only clears
    // the flag.
    if (!o.connected) {
        o.transaction = false;
        return 0;
    }
    if (o.kind == dbk::sqlite) {
        // SQLite refuses COMMIT and ROLLBACK outside a transaction, so nothing is sent when none
        // was begun and the call succeeds.
        int r = o.transaction ? sqlite_transaction(commit ? "COMMIT" : "ROLLBACK") : 0;
        o.transaction = false;
        return r;
    }
    // Has to precede the return to autocommit: switching autocommit on commits an open
    // transaction, which would turn a rollback into a commit.
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, o.dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    int result = 0;
    if (!SQL_SUCCEEDED(r)) {
        iserrno = odbc_error(SQL_HANDLE_DBC, o.dbc);
        result = -1;
    }
    o.transaction = false;
    if (set_autocommit(true) < 0)
        result = -1;
    // PostgreSQL undoes a setting made inside a transaction when that transaction is rolled back,
    // so the lock wait is applied again. This happens after autocommit is back on, so that the
    // setting lasts; after a commit it is still in force.
    if (o.lock_wait_in_transaction) {
        if (!commit && o.kind == dbk::postgres)
            odbc_apply_lock_wait();
        o.lock_wait_in_transaction = false;
    }
    return result;
}

}  // namespace

int odbc_begin()
{
    auto& o = odbc();
    if (o.dry_run) {
        o.transaction = true;
        return o.dry_run("begin") < 0 ? -1 : 0;
    }
    if (o.kind == dbk::sqlite) {
        // The flag is set only once the lock is held. SQLite refuses a BEGIN inside an open
        // transaction, and the early return then leaves the flag as it was.
        if (sqlite_transaction("BEGIN IMMEDIATE") < 0)
            return -1;
        o.transaction = true;
        return 0;
    }
    // No statement is sent here: with autocommit off, the transaction starts with the next
    // statement and lasts until end_transaction.
    if (set_autocommit(false) < 0)
        return -1;
    o.transaction = true;
    return 0;
}

int odbc_commit() { return end_transaction(true); }
int odbc_rollback() { return end_transaction(false); }
bool odbc_in_transaction() { return odbc().transaction; }

}  // namespace quo
