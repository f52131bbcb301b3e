#include "data/access/sql_dialect.h"

#include "data/access/odbc.h"

#include <cstring>

namespace quo {

namespace {

// clang-format off
const sql_dialect dialects[] = {
    // kind 2: the rules of a third kind that no connection sets
    {dbk::other, "_", false, false,
     nullptr, nullptr,
     "date", "timestamp", nullptr,
     true, false, false, nullptr, nullptr, nullptr,
     false, 39, true, true, '\0', "\xff", false, "rowid", false},
    // SQL Server
    {dbk::sql_server, ".dbo.", true, false,
     "rowid numeric(12,0) identity,", "create unique clustered index rowid_index on %s (rowid)",
     "smalldatetime", "datetime", nullptr,
     true, true, true, " for update", nullptr, nullptr,
     true, 0, false, false, ' ', "\xff", false, "rowid", false},
    // DB2
    {dbk::db2, ".", true, false,
     "rowid numeric(12,0) not null generated always as identity,", "create unique index %s0 on %s (rowid)",
     "date", "timestamp", nullptr,
     false, true, false, " for update", " optimize for 10 rows", " optimize for 1 row",
     false, 39, true, true, '\0', "\xff", true, "rowid", false, false, false, false, "DATE('01-01-1900')"},
    // SQLite: the row identity is the table's own integer key; the write
    // lock of BEGIN IMMEDIATE stands for row locks; BINARY collation is
    // byte order already (code-point order of the UTF-8 it stores); results
    // come in pages.
    {dbk::sqlite, "_", false, true,
     "\"rowid\" integer primary key,", nullptr,
     "date", "timestamp", nullptr,
     false, true, false, nullptr, nullptr, nullptr,
     false, 0, false, true, '\0', "\xff", true, "\"rowid\"", true, true, false, true, "'1900-01-01'",
     "max(coalesce(%s,'1900-01-01'),'1900-01-01')"},
    // PostgreSQL: the session speaks UTF-8 and the server converts to and
    // from the database's encoding; texts in the "C" collation so that the
    // database's order is code-point order, and key parts compared and
    // ordered in it whatever collation a table made elsewhere gives its
    // columns; FOR UPDATE waits at most the lock time-out; results in
    // pages, since the driver reads whole results; greatest() passes over a
    // NULL.
    {dbk::postgres, "_", false, true,
     "\"rowid\" bigint generated always as identity primary key,", nullptr,
     "date", "timestamp", " collate \"C\"",
     false, true, false, " for update", nullptr, nullptr,
     false, 59, true, true, '\0', "\xff", true, "\"rowid\"", true, true, true, false, "DATE '1900-01-01'",
     "greatest(%s,DATE '1900-01-01')"},
};
// clang-format on

}  // namespace

const sql_dialect& dialect_of(int kind)
{
    for (const auto& d : dialects)
        if (d.kind == kind)
            return d;
    return dialects[0];
}

const sql_dialect& dialect()
{
    // Asked several times a read: the last kind's entry is kept.
    static int16_t kind = -1;
    static const sql_dialect* entry = &dialects[0];
    if (odbc().kind != kind) {
        kind = odbc().kind;
        entry = &dialect_of(kind);
    }
    return *entry;
}

size_t put_highest_text(const sql_dialect& d, uint8_t* v, size_t size)
{
    const char* high = d.high_text_char;
    size_t clen = std::strlen(high);
    static const char* const utf8_highest[] = {"", "\x7f", "\xdf\xbf", "\xef\xbf\xbf"};
    if (clen > 1 && clen > size && size < 4) {
        high = utf8_highest[size];
        clen = size;
    }
    size_t n = 0;
    while (clen > 0 && n + clen <= size) {
        std::memcpy(v + n, high, clen);
        n += clen;
    }
    return n;
}

}  // namespace quo
