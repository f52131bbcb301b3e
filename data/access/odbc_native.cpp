// The embedded database through SQLite's C interface (odbc_native.h): the
// connection, statements, the bindings in the driver's C types, the
// driver's readings of texts, the catalog and the error mapping's input.
#include "data/access/odbc_native.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "data/access/am.h"

namespace quo {

// One statement: the prepared statement, its bindings, and the rows of
// its last execution, already in the bound columns' layout.
struct native_stmt {
    sqlite3_stmt* stmt = nullptr;
    std::vector<odbc_column> params, cols;
    std::vector<sqlite3_value*> values;  // of the row being read, a column each
    uint8_t* param_base = nullptr;
    uint8_t* col_base = nullptr;
    int param_width = 0;
    int row_width = 0;
    std::vector<uint8_t> rows;  // the result, row_width bytes a row
    size_t row_count = 0;
    size_t next_row = 0;
    long changes = -1;
};

namespace {

sqlite3* db() { return odbc().db; }

// ---- errors --------------------------------------------------------------------

// A failure as the driver reports it: SQLite's primary result code as the
// native number, its message followed by the code, SQLSTATE HY000.
int fail_with(int code, const char* message)
{
    auto& o = odbc();
    code &= 0xff;
    char text[600];
    std::snprintf(text, sizeof text, "[SQLite]%s (%d)", message ? message : "", code);
    keep_db_message(text);
    std::memcpy(o.last_state, "HY000", 6);
    iserrno = map_db_error(dbk::sqlite, code, "HY000", text);
    set_last_db_error(o.last_error, o.last_message);
    return -1;
}

int fail_now(int code) { return fail_with(code, sqlite3_errmsg(db())); }

// ---- the values of a row -----------------------------------------------------------

SQLLEN& indicator_at(uint8_t* row, const odbc_column& c) { return *reinterpret_cast<SQLLEN*>(row + c.indicator); }

// The statement's current row, each column's value taken once (the
// column calls would enter the connection for every question).
struct stepped_row {
    sqlite3_value* const* v;
    int type(int i) const { return sqlite3_value_type(v[i]); }
    sqlite3_int64 integer(int i) const { return sqlite3_value_int64(v[i]); }
    double real(int i) const { return sqlite3_value_double(v[i]); }
    const unsigned char* text(int i) const { return sqlite3_value_text(v[i]); }
    const void* blob(int i) const { return sqlite3_value_blob(v[i]); }
    int bytes(int i) const { return sqlite3_value_bytes(v[i]); }
};

// The driver reads a whole number from a text with strtoll (base 0, so
// that 0x10 is 16 and 010 is 8) and a number with strtod; a text in which
// they read nothing is NULL.
bool text_integer(const unsigned char* t, sqlite3_int64& out)
{
    const char* s = reinterpret_cast<const char*>(t);
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 0);
    if (end == s)
        return false;
    out = v;
    return true;
}
bool text_real(const unsigned char* t, double& out)
{
    const char* s = reinterpret_cast<const char*>(t);
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s)
        return false;
    out = v;
    return true;
}

// A blob as the driver gives it for a text column.
size_t blob_text(const void* blob, int n, char* out, size_t room)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto* b = static_cast<const uint8_t*>(blob);
    std::string t = "X'";
    for (int i = 0; i < n; ++i) {
        t += hex[b[i] >> 4];
        t += hex[b[i] & 15];
    }
    t += "'";
    const size_t k = std::min(t.size(), room);
    std::memcpy(out, t.data(), k);
    return t.size();
}

// One result column into its bound C type, as the driver converts it.
template <class Row>
void put_column(const Row& r, int i, const odbc_column& c, uint8_t* row)
{
    uint8_t* v = row + c.offset;
    SQLLEN& ind = indicator_at(row, c);
    const int type = r.type(i);
    if (type == SQLITE_NULL) {
        ind = SQL_NULL_DATA;
        return;
    }
    switch (c.c_type) {
    case SQL_C_CHAR: {
        const size_t room = c.buffer_length > 0 ? c.buffer_length - 1 : 0;
        size_t n;
        if (type == SQLITE_BLOB) {
            n = blob_text(r.blob(i), r.bytes(i), reinterpret_cast<char*>(v), room);
        } else {
            const unsigned char* t = r.text(i);
            n = size_t(r.bytes(i));
            std::memcpy(v, t, std::min(n, room));
        }
        if (c.buffer_length > 0)
            v[std::min(n, room)] = 0;
        ind = SQLLEN(n);
        return;
    }
    case SQL_C_SBIGINT: {
        sqlite3_int64 n = 0;
        if (type == SQLITE_INTEGER)
            n = r.integer(i);
        else if (type == SQLITE_BLOB || !text_integer(r.text(i), n)) {
            ind = SQL_NULL_DATA;
            return;
        }
        std::memcpy(v, &n, 8);
        ind = 8;
        return;
    }
    case SQL_C_DOUBLE: {
        double d = 0;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            d = r.real(i);
        else if (type == SQLITE_BLOB || !text_real(r.text(i), d)) {
            ind = SQL_NULL_DATA;
            return;
        }
        std::memcpy(v, &d, 8);
        ind = 8;
        return;
    }
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT ds{};
        if (type == SQLITE_BLOB || !driver_text_date(reinterpret_cast<const char*>(r.text(i)), ds)) {
            ind = SQL_NULL_DATA;
            return;
        }
        std::memcpy(v, &ds, sizeof ds);
        ind = sizeof ds;
        return;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (type == SQLITE_BLOB || !driver_text_timestamp(reinterpret_cast<const char*>(r.text(i)), ts)) {
            ind = SQL_NULL_DATA;
            return;
        }
        std::memcpy(v, &ts, sizeof ts);
        ind = sizeof ts;
        return;
    }
    default:
        ind = SQL_NULL_DATA;
        return;
    }
}

void put_row(native_stmt& n, uint8_t* row)
{
    const int count = int(n.cols.size());
    sqlite3_value** v = n.values.data();
    for (int i = 0; i < count; ++i)
        v[i] = sqlite3_column_value(n.stmt, i);
    const stepped_row r{v};
    for (int i = 0; i < count; ++i)
        put_column(r, i, n.cols[size_t(i)], row);
}

// ---- parameters ----------------------------------------------------------------------

// Binds the parameters of one parameter row as the driver sends them.
int bind_row(native_stmt& n, const uint8_t* base)
{
    sqlite3_stmt* st = n.stmt;
    for (size_t j = 0; j < n.params.size(); ++j) {
        const odbc_column& p = n.params[j];
        const int at = int(j) + 1;
        const uint8_t* v = base + p.offset;
        const SQLLEN ind = *reinterpret_cast<const SQLLEN*>(base + p.indicator);
        int rc;
        if (ind == SQL_NULL_DATA) {
            rc = sqlite3_bind_null(st, at);
        } else {
            switch (p.c_type) {
            case SQL_C_CHAR: {
                const char* t = reinterpret_cast<const char*>(v);
                const int len = ind == SQL_NTS ? int(std::strlen(t)) : int(ind);
                // Not copied: the statement runs to its end within the
                // execution.
                rc = sqlite3_bind_text(st, at, t, len, SQLITE_STATIC);
                break;
            }
            case SQL_C_SBIGINT: {
                int64_t x;
                std::memcpy(&x, v, 8);
                rc = sqlite3_bind_int64(st, at, x);
                break;
            }
            case SQL_C_DOUBLE: {
                double x;
                std::memcpy(&x, v, 8);
                rc = sqlite3_bind_double(st, at, x);
                break;
            }
            case SQL_C_TYPE_DATE: {
                SQL_DATE_STRUCT d;
                std::memcpy(&d, v, sizeof d);
                char t[32];
                const int len = std::snprintf(t, sizeof t, "%04d-%02d-%02d", d.year, d.month, d.day);
                rc = sqlite3_bind_text(st, at, t, len, SQLITE_TRANSIENT);
                break;
            }
            case SQL_C_TYPE_TIMESTAMP: {
                SQL_TIMESTAMP_STRUCT d;
                std::memcpy(&d, v, sizeof d);
                char t[64];
                const int len = std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month,
                                              d.day, d.hour, d.minute, d.second, int(d.fraction / 1000000));
                rc = sqlite3_bind_text(st, at, t, len, SQLITE_TRANSIENT);
                break;
            }
            default:
                return fail_with(SQLITE_MISMATCH, "parameter type not supported");
            }
        }
        if (rc != SQLITE_OK)
            return fail_now(rc);
    }
    return 0;
}

// ---- results ------------------------------------------------------------------------

// Runs a statement that does not give rows to its end.
int run_to_end(native_stmt& n)
{
    int rc;
    while ((rc = sqlite3_step(n.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        fail_now(rc);
        sqlite3_reset(n.stmt);
        return -1;
    }
    n.changes = sqlite3_changes(db());
    sqlite3_reset(n.stmt);
    return 0;
}

// Reads a query's whole result into its rows, in the bound columns' types.
int read_result(native_stmt& n)
{
    const size_t width = size_t(std::max(n.row_width, 1));
    int rc;
    while ((rc = sqlite3_step(n.stmt)) == SQLITE_ROW) {
        if (n.rows.size() < (n.row_count + 1) * width)
            n.rows.resize(std::max(n.rows.size() * 2, (n.row_count + 1) * width));
        put_row(n, n.rows.data() + n.row_count * width);
        ++n.row_count;
    }
    if (rc != SQLITE_DONE) {
        fail_now(rc);
        sqlite3_reset(n.stmt);
        n.row_count = 0;
        return -1;
    }
    sqlite3_reset(n.stmt);
    return 0;
}

// The days of a month in the proleptic Gregorian calendar.
int month_days(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    return days[month - 1];
}

bool valid_day(int year, int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= month_days(year, month);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits_at(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

}  // namespace

void native_value_to_column(sqlite3_value* v, const odbc_column& c, uint8_t* row)
{
    put_column(stepped_row{&v}, 0, c, row);
}

// ---- the driver's readings of dates ---------------------------------------------------

// Three numbers joined by '-' or '/' make the date (year, month, day), the
// third whatever follows it; a number followed by anything else starts the
// search again after it. A date that is no day of its month is tried as
// month/day/year when the first separator was '/', which the driver then
// takes whenever the month is one.
bool driver_text_date(const char* text, SQL_DATE_STRUCT& out)
{
    int part[3] = {0, 0, 0};
    char sep = 0;
    const char* p = text;
    int i = 0;
    while (i < 3) {
        char* q = nullptr;
        const long n = std::strtol(p, &q, 10);
        if (q == p && *q == '\0') {
            if (i == 0)
                return false;
            break;
        }
        if (!sep)
            sep = *q;
        if (*q == '-' || *q == '/' || *q == '\0' || i == 2) {
            part[i++] = int16_t(n);
            if (*q)
                ++q;
        } else {
            i = 0;
            while (*q && !is_digit(*q))
                ++q;
        }
        p = q;
    }
    out.year = SQLSMALLINT(part[0]);
    out.month = SQLUSMALLINT(part[1]);
    out.day = SQLUSMALLINT(part[2]);
    if (valid_day(out.year, out.month, out.day))
        return true;
    if (sep == '/') {
        out.year = SQLSMALLINT(part[2]);
        out.month = SQLUSMALLINT(part[0]);
        out.day = SQLUSMALLINT(part[1]);
        return out.month >= 1 && out.month <= 12;
    }
    return false;
}

// Fourteen digits or more are YYYYMMDDhhmmss; otherwise numbers joined by
// '-' or '/' give the date and numbers joined by ':' the time (hours and
// minutes, or with seconds; a fraction after them is passed over), in
// either order, other characters between them passed over, AM and PM
// taken. A time without a date is on the current day; hours and minutes
// alone are no timestamp.
bool driver_text_timestamp(const char* text, SQL_TIMESTAMP_STRUCT& out)
{
    out = SQL_TIMESTAMP_STRUCT{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int ampm = -1;
    char sep = 0;
    bool date = false, ok = true;
    const char* p = text;
    while (*p && !is_digit(*p))
        ++p;
    int run = 0;
    while (is_digit(p[run]))
        ++run;
    if (run >= 14) {
        year = digits_at(p, 4);
        month = digits_at(p + 4, 2);
        day = digits_at(p + 6, 2);
        hour = digits_at(p + 8, 2);
        minute = digits_at(p + 10, 2);
        second = digits_at(p + 12, 2);
        date = true;
    } else {
        // What has been read: 1 the date, 2 the time, 4 a fraction.
        int have = 0, i = 0;
        char in = 0;
        while ((have & 7) != 7) {
            char* q = nullptr;
            const long n = std::strtol(p, &q, 10);
            if (q == p && *q == '\0') {
                ok = have >= 1;
                break;
            }
            if (in == 0) {
                switch (*q) {
                case '-':
                case '/':
                    if (!(have & 1))
                        in = *q, i = 0;
                    break;
                case ':':
                    if (!(have & 2))
                        in = *q, i = 0;
                    break;
                case ' ':
                case '.':
                    break;
                default:
                    i = 0;
                    break;
                }
            }
            bool skip = true;
            switch (in) {
            case '-':
            case '/':
                if (!sep)
                    sep = in;
                (i == 0 ? year : i == 1 ? month : day) = int16_t(n);
                if (++i >= 3) {
                    i = 0;
                    have |= 1;
                    in = 0;
                } else {
                    skip = false;
                    if (*q)
                        ++q;
                }
                break;
            case ':':
                (i == 0 ? hour : i == 1 ? minute : second) = int(n);
                if (++i >= 3) {
                    i = 0;
                    have |= 2;
                    in = *q == '.' ? '.' : 0;
                } else {
                    skip = false;
                    if (*q)
                        ++q;
                }
                break;
            case '.':
                have |= 4;
                i = 0;
                in = 0;
                break;
            default:
                in = 0;
                break;
            }
            if (skip)
                while (*q && !is_digit(*q)) {
                    if ((q[0] == 'a' || q[0] == 'A') && (q[1] == 'm' || q[1] == 'M'))
                        ampm = 0, ++q;
                    else if ((q[0] == 'p' || q[0] == 'P') && (q[1] == 'm' || q[1] == 'M'))
                        ampm = 1, ++q;
                    ++q;
                }
            p = q;
        }
        date = have & 1;
    }
    auto time_valid = [&] { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59; };
    if (!ok)
        return false;
    if (date && !(valid_day(int16_t(year), uint16_t(month), uint16_t(day)) && time_valid())) {
        if (sep != '/')
            return false;
        const int y = day, m = year, d = month;
        year = y, month = m, day = d;
        if (!(valid_day(int16_t(year), uint16_t(month), uint16_t(day)) && time_valid()))
            return false;
    }
    if (!time_valid())
        return false;
    if (!date) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        year = t.tm_year + 1900;
        month = t.tm_mon + 1;
        day = t.tm_mday;
    }
    if (ampm == 0 && hour == 12)
        hour = 0;
    else if (ampm == 1 && hour < 12)
        hour += 12;
    out.year = SQLSMALLINT(year);
    out.month = SQLUSMALLINT(month);
    out.day = SQLUSMALLINT(day);
    out.hour = SQLUSMALLINT(hour);
    out.minute = SQLUSMALLINT(minute);
    out.second = SQLUSMALLINT(second);
    return true;
}

// ---- the connection ----------------------------------------------------------------------

int native_connect(const std::string& file)
{
    auto& o = odbc();
    configure_sqlite_library();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    o.db = handle;
    o.native = true;
    if (rc != SQLITE_OK) {
        fail_now(rc);
        const int e = iserrno;
        native_disconnect();
        iserrno = e;
        return -1;
    }
    o.connected = true;
    o.kind = dbk::sqlite;
    o.read_functions = register_read_functions(handle);
    return 0;
}

void native_disconnect()
{
    auto& o = odbc();
    for (auto& s : o.slots)
        if (s.native)
            native_free(s, true);
    if (o.db)
        sqlite3_close_v2(o.db);
    o.db = nullptr;
    o.native = false;
    o.read_functions = false;
    o.connected = false;
}

int native_run(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        fail_with(rc, message ? message : sqlite3_errmsg(db()));
        sqlite3_free(message);
        return -1;
    }
    return 0;
}

// ---- statements ---------------------------------------------------------------------------

int native_alloc(stmt_slot& s)
{
    s.native = new native_stmt;
    return 0;
}

void native_free(stmt_slot& s, bool free)
{
    if (!s.native)
        return;
    s.native->row_count = s.native->next_row = 0;
    if (free) {
        sqlite3_finalize(s.native->stmt);
        delete s.native;
        delete[] s.param_status;
        s = stmt_slot{};
    }
}

int native_prepare(stmt_slot& s, const char* text)
{
    native_stmt& n = *s.native;
    n.row_count = n.next_row = 0;
    sqlite3_finalize(n.stmt);
    n.stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db(), text, -1, &n.stmt, nullptr);
    if (rc != SQLITE_OK)
        return fail_now(rc);
    if (!n.stmt)
        return fail_with(SQLITE_MISUSE, "not an SQL statement");
    return 0;
}

int native_bind(stmt_slot& s, const odbc_column* params, int nparams, void* param_base, int param_width,
                const odbc_column* cols, int ncols, void* col_base, int row_width)
{
    native_stmt& n = *s.native;
    n.params.assign(params, params + nparams);
    n.cols.assign(cols, cols + ncols);
    n.values.resize(size_t(ncols));
    n.param_base = static_cast<uint8_t*>(param_base);
    n.param_width = param_width;
    n.col_base = static_cast<uint8_t*>(col_base);
    // The rows of a result still to be fetched keep their layout: the
    // method binds a statement again only with the same columns elsewhere.
    if (row_width != n.row_width)
        n.row_count = n.next_row = 0;
    n.row_width = row_width;
    return 0;
}

int native_execute(stmt_slot& s)
{
    native_stmt& n = *s.native;
    n.row_count = n.next_row = 0;
    if (!n.stmt)
        return fail_with(SQLITE_MISUSE, "no statement prepared");
    if (!n.params.empty() && bind_row(n, n.param_base) < 0)
        return -1;
    // A query is read whole now, as the driver reads it: its rows are those
    // of the database at the execution, whatever is written before they
    // are fetched, and no statement keeps a read of the database open.
    if (sqlite3_column_count(n.stmt) > 0 && sqlite3_stmt_readonly(n.stmt))
        return read_result(n);
    return run_to_end(n);
}

int native_execute_array(stmt_slot& s, int rows)
{
    native_stmt& n = *s.native;
    n.row_count = n.next_row = 0;
    if (!n.stmt)
        return fail_with(SQLITE_MISUSE, "no statement prepared");
    if (s.param_status_size < rows) {
        delete[] s.param_status;
        s.param_status = new SQLUSMALLINT[size_t(rows)];
        s.param_status_size = rows;
    }
    for (int i = 0; i < rows; ++i)
        s.param_status[i] = SQL_PARAM_UNUSED;
    s.params_processed = 0;
    long changes = 0;
    for (int r = 0; r < rows; ++r) {
        s.params_processed = SQLULEN(r + 1);
        if (bind_row(n, n.param_base + size_t(r) * size_t(n.param_width)) < 0 || run_to_end(n) < 0) {
            s.param_status[r] = SQL_PARAM_ERROR;
            return -1;
        }
        changes += n.changes;
        s.param_status[r] = SQL_PARAM_SUCCESS;
    }
    n.changes = changes;
    return 0;
}

int native_exec_direct(stmt_slot& s, const char* text)
{
    if (native_prepare(s, text) < 0)
        return -1;
    return native_execute(s);
}

int native_fetch(stmt_slot& s, int rows, int* got)
{
    native_stmt& n = *s.native;
    const size_t k = std::min(n.row_count - n.next_row, size_t(std::max(rows, 1)));
    *got = int(k);
    if (k == 0) {
        iserrno = 110;
        return -1;
    }
    const size_t width = size_t(n.row_width);
    std::memcpy(n.col_base, n.rows.data() + n.next_row * width, k * width);
    n.next_row += k;
    return 0;
}

void native_close_cursor(stmt_slot& s)
{
    if (s.native)
        s.native->row_count = s.native->next_row = 0;
}

long native_row_count(const stmt_slot& s) { return s.native ? s.native->changes : -1; }

// ---- the catalog --------------------------------------------------------------------------

namespace {

// The rows of a catalog query of one text parameter, each as texts.
bool catalog_rows(const char* sql, const std::string& arg, std::vector<std::vector<std::string>>& out)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db(), sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        fail_now(rc);
        return false;
    }
    sqlite3_bind_text(st, 1, arg.data(), int(arg.size()), SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail_now(rc);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

}  // namespace

int native_table_exists(const std::string& table)
{
    std::vector<std::vector<std::string>> rows;
    // Table names in SQLite are the same whatever their case.
    if (!catalog_rows("select name from sqlite_master where type = 'table' and name = ?1 collate nocase", table, rows))
        return 1;
    return rows.empty() ? -1 : 0;
}

bool native_indexes(const std::string& table, std::vector<native_index>& out)
{
    out.clear();
    std::vector<std::vector<std::string>> rows;
    if (!catalog_rows("select il.name, il.\"unique\", ii.name from pragma_index_list(?1) il, "
                      "pragma_index_info(il.name) ii order by il.seq, ii.seqno",
                      table, rows))
        return false;
    for (const auto& r : rows) {
        if (out.empty() || out.back().name != r[0])
            out.push_back(native_index{r[0], r[1] == "1", {}});
        out.back().columns.push_back(r[2]);
    }
    return true;
}

bool native_columns(const std::string& table, std::vector<std::string>& out)
{
    out.clear();
    std::vector<std::vector<std::string>> rows;
    if (!catalog_rows("select name from pragma_table_info(?1) order by cid", table, rows))
        return false;
    for (const auto& r : rows)
        out.push_back(r[0]);
    return true;
}

std::string native_database_file()
{
    const char* f = sqlite3_db_filename(db(), "main");
    return f ? f : "";
}

}  // namespace quo
