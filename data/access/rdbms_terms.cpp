// A reader's terms (read_terms.h) as the SQL of the relational method's
// SELECTs.
//
// A term is sent only where the database's answer is, for every row, one
// the reader's own test would give: SQL that holds for every row the
// reader's term holds for (it may hold for more: the reader still tests
// each row). Anything else is taken as true.
//
// On the embedded database the terms go to functions of the method's own,
// registered on each connection, that read a column exactly as the native
// road delivers it into a field (NULL as 0, blank or day 0, texts in other
// forms as the driver's rules read them) and then compare the field as the
// readers do (compare_numbers, compare_text or collate_compare):
// quo_cmp(column, type word, kind, size, collated, value) gives -1, 0 or
// 1, NULL for a value the field cannot hold; quo_unread(column, type word,
// kind, size) says whether the field cannot hold the value. So the answer
// is the reader's by construction.
//
// On PostgreSQL the columns are typed: a term is written in SQL on the
// value as the reader holds it (COALESCE to 0 or blank, dates from day 0,
// texts without trailing blanks in the "C" collation) where that is exact
// for the values the method's own columns hold, with the values it is not
// exact for (numbers beyond the field's digits or decimals, texts with
// other than printable ASCII) passed on to the reader. Nothing is sent to
// the other databases, nor to SQLite through its ODBC driver.
//
// On both, a row with a date its field cannot hold passes whatever the
// terms say: the reader's read of it fails, as it would without them.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/optable/ops.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/odbc_native.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"
#include "platform/env.h"

namespace quo {

bool read_terms_enabled() { return platform::env_or_empty("QUOLOCALTERMS") != "1"; }

namespace {

// ---- the embedded database's functions ---------------------------------------------

// A field's value as the native road delivers it: the column's C type, then
// the field, as a query's row becomes a record. Dates beyond the last day
// make it false (the row's read would fail).
struct field_reading {
    rdbms_column column;
    odbc_column bound;
    std::vector<uint8_t> row, field;
};

field_reading& reading_for(sqlite3_value** argv)
{
    const auto tw = uint16_t(sqlite3_value_int(argv[1]));
    const char kind = char(sqlite3_value_int(argv[2]));
    const auto size = uint16_t(sqlite3_value_int(argv[3]));
    // A statement compares a few fields: their readings are kept.
    static std::vector<field_reading> kept;
    for (field_reading& r : kept)
        if (r.column.type_word == tw && r.column.kind == kind && r.column.size == size)
            return r;
    field_reading r;
    r.column = typed_column(dialect_of(dbk::sqlite), tw, kind, size);
    r.bound = result_of(r.column);
    r.row.assign(r.column.indicator + sizeof(SQLLEN), 0);
    r.field.assign(size_t(std::max<uint16_t>(size, 8)), 0);
    if (kept.size() >= 32)
        kept.erase(kept.begin());
    kept.push_back(std::move(r));
    return kept.back();
}

bool read_field(field_reading& r, sqlite3_value* value)
{
    native_value_to_column(value, r.bound, r.row.data());
    return column_to_field(dialect_of(dbk::sqlite), r.column, r.row.data(), r.field.data()) == 0;
}

int texts_compared(bool collated, const char* a, int alen, const char* b, int blen)
{
    return collated ? collate_compare(a, alen, b, blen) : compare_text(a, alen, b, blen);
}

void quo_cmp(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    field_reading& r = reading_for(argv);
    if (!read_field(r, argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    int c;
    if (is_numeric_type(r.column.type_word)) {
        double v = 0, k = 0;
        load_field_number(r.field.data(), r.column.type_word, &v);
        if (sqlite3_value_bytes(argv[5]) == int(sizeof k))
            std::memcpy(&k, sqlite3_value_blob(argv[5]), sizeof k);
        c = compare_numbers(v, k);
    } else {
        const char* k = static_cast<const char*>(sqlite3_value_blob(argv[5]));
        c = texts_compared(sqlite3_value_int(argv[4]) != 0, reinterpret_cast<const char*>(r.field.data()),
                           r.column.size, k ? k : "", sqlite3_value_bytes(argv[5]));
    }
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// 1 where the column's value is one its field cannot hold (the row's read
// fails), else 0.
void quo_unread(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, read_field(reading_for(argv), argv[0]) ? 0 : 1);
}

}  // namespace

bool register_read_functions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(db, "quo_cmp", 6, flags, nullptr, quo_cmp, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "quo_unread", 4, flags, nullptr, quo_unread, nullptr, nullptr) == SQLITE_OK;
}

namespace {

// ---- SQL of terms ----------------------------------------------------------------------

const rdbms_column* column_at(const table_layout& t, uint16_t offset)
{
    for (int i = 0; i < t.data_columns; ++i) {
        const rdbms_column& c = t.columns[size_t(i)];
        if (c.record_offset == offset && !c.shadow)
            return &c;
    }
    return nullptr;
}

std::string hex_blob(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "X'";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + "'";
}

std::string number_text(double v, int decimals)
{
    char text[64];
    if (decimals >= 0)
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
    else
        std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

constexpr uint16_t outcomes = cmp_less | cmp_equal | cmp_greater;

// A term's SQL, or "" for a term taken as true; "0" for one that never holds.
class term_writer {
public:
    term_writer(const table_layout& t, bool native) : t_(t), native_(native) {}

    std::string write(const read_term& term) const
    {
        switch (term.what) {
        case read_term::kind::compare:
            return compare(term);
        case read_term::kind::all: {
            std::string out;
            int written = 0;
            for (const read_term& p : term.parts) {
                const std::string s = write(p);
                if (s.empty())
                    continue;
                if (s == "0")
                    return "0";
                out += (written++ ? " and " : "") + s;
            }
            return written > 1 ? "(" + out + ")" : out;
        }
        case read_term::kind::any: {
            if (term.parts.empty())
                return "";
            std::string out;
            for (const read_term& p : term.parts) {
                const std::string s = write(p);
                if (s.empty())
                    return "";
                if (s == "0")
                    continue;
                out += (out.empty() ? "" : " or ") + s;
            }
            return out.empty() ? "0" : "(" + out + ")";
        }
        }
        return "";
    }

private:
    std::string compare(const read_term& term) const
    {
        const uint16_t r = term.relation & outcomes;
        if (r == outcomes)
            return "";
        if (r == 0)
            return "0";
        const rdbms_column* c = column_at(t_, term.record_offset);
        if (!c || term.is_number != is_numeric_type(c->type_word))
            return "";
        return native_ ? native_compare(*c, term, r) : postgres_compare(*c, term, r);
    }

    static std::string outcome_list(uint16_t r)
    {
        std::string list;
        for (auto [bit, v] : {std::pair{cmp_less, "-1"}, std::pair{cmp_equal, "0"}, std::pair{cmp_greater, "1"}})
            if (r & bit)
                list += (list.empty() ? "" : ",") + std::string(v);
        return list;
    }

    std::string native_compare(const rdbms_column& c, const read_term& term, uint16_t r) const
    {
        char head[96];
        std::snprintf(head, sizeof head, ",%u,%d,%u,%d,", unsigned(c.type_word), int(uint8_t(c.kind)),
                      unsigned(c.size), term.collated ? 1 : 0);
        // A number as its eight bytes: the function compares the very value.
        std::string value = term.text;
        if (term.is_number)
            value.assign(reinterpret_cast<const char*>(&term.number), sizeof term.number);
        value = hex_blob(value);
        return "quo_cmp(" + c.name + head + value + ") in (" + outcome_list(r) + ")";
    }

    static const char* operator_of(uint16_t r)
    {
        switch (r) {
        case cmp_less: return "<";
        case cmp_equal: return "=";
        case cmp_greater: return ">";
        case cmp_less | cmp_equal: return "<=";
        case cmp_greater | cmp_equal: return ">=";
        default: return "<>";
        }
    }

    std::string postgres_compare(const rdbms_column& c, const read_term& term, uint16_t r) const
    {
        const std::string op = operator_of(r);
        if (!is_numeric_type(c.type_word)) {
            // Texts in byte order where no sort order is in force; the
            // value without control characters, compared without its
            // trailing blanks, as compare_text compares.
            if (term.collated && collation().state == -1)
                load_sortorder();
            if (term.collated && collation().state != 0)
                return "";
            std::string v = term.text;
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            // Printable ASCII only, on both sides: the field's bytes are
            // then the column's, one a character, and "C" orders them as
            // compare_text does. A column value with any other character
            // goes to the reader.
            for (unsigned char ch : v)
                if (ch < ' ' || ch > '~' || ch == '\\')
                    return "";
            std::string quoted = "'";
            for (char ch : v)
                quoted += ch == '\'' ? "''" : std::string(1, ch);
            quoted += "'";
            const std::string read = "rtrim(substr(coalesce(" + c.name + ",''),1," + std::to_string(c.size) +
                                     ")) collate \"C\"";
            return "(" + c.name + " ~ '[^ -~]' or " + read + " " + op + " " + quoted + ")";
        }
        if (term.decimals < 0 || std::fabs(term.number) >= 1e15)
            return "";
        if (c.kind == 'D') {
            if (term.decimals > 0 || term.number < 0 || term.number > last_day || term.number != std::floor(term.number))
                return "";
            const calendar_date cd = split_days(int64_t(term.number));
            char date[32];
            std::snprintf(date, sizeof date, "DATE '%04d-%02d-%02d'", cd.year, cd.month, cd.day);
            // The day of a timestamp as of a date; NULL (which greatest
            // passes over) and days before 1900 as day 0.
            return "greatest(cast(" + c.name + " as date),DATE '1900-01-01') " + op + " " + date;
        }
        if (c.kind == 'T' || c.kind == 'J' || c.kind == 'L' || (c.type_word & tw_float))
            return "";
        const int d = type_decimals(c.type_word), digits = type_digits(c.type_word);
        if (d > 7 || digits + d > 15 || term.decimals > d)
            return "";
        // Beyond the field's digits (or below zero for an unsigned field) a
        // value is not what the field holds: such rows go to the reader.
        const std::string high = std::string(size_t(digits), '9') + (d ? "." + std::string(size_t(d), '9') : "");
        const std::string low = (c.type_word & tw_signed) ? "-" + high : "0";
        // So does a value with more decimals than the field's (a column
        // of another type), which the field rounds.
        const std::string read = "coalesce(" + c.name + ",0)";
        return "(" + read + " < " + low + " or " + read + " > " + high + " or " + read + " <> round(" + read +
               "::numeric," + std::to_string(d) + ") or " + read + " " + op + " " +
               number_text(term.number, term.decimals) + ")";
    }

    const table_layout& t_;
    bool native_;
};

// The condition, or a row of a date its field cannot hold: the reader's
// read of such a row fails, whatever its condition says, so the row is
// left for it.
std::string with_unreadable_rows(const table_layout& t, bool native, const std::string& filter)
{
    std::string out = filter;
    for (int i = 0; i < t.data_columns; ++i) {
        const rdbms_column& c = t.columns[size_t(i)];
        if (c.shadow || c.kind != 'D' || !is_numeric_type(c.type_word))
            continue;
        if (native) {
            char args[64];
            std::snprintf(args, sizeof args, ",%u,%d,%u)", unsigned(c.type_word), int(uint8_t(c.kind)),
                          unsigned(c.size));
            out += " or quo_unread(" + c.name + args;
        } else {
            const calendar_date cd = split_days(last_day + 1);
            char date[32];
            std::snprintf(date, sizeof date, "DATE '%04d-%02d-%02d'", cd.year, cd.month, cd.day);
            out += " or " + c.name + " >= " + date;
        }
    }
    return out == filter ? filter : "(" + filter + out.substr(filter.size()) + ")";
}

}  // namespace

int rdbms_set_read_terms(int handle, const read_term& where, std::string* sent)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    std::string filter;
    const int16_t kind = odbc().kind;
    const bool native = kind == dbk::sqlite && odbc().native && odbc().read_functions;
    if (read_terms_enabled() && (native || kind == dbk::postgres)) {
        filter = term_writer(s->layout, native).write(where);
        if (!filter.empty())
            filter = with_unreadable_rows(s->layout, native, filter == "0" ? "1=0" : filter);
    }
    if (filter != s->filter) {
        free_statements(*s);
        s->filter = filter;
    }
    if (sent)
        *sent = filter;
    return 0;
}

}  // namespace quo
