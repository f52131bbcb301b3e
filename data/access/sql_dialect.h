// Every difference between the databases the relational method speaks to,
// in one table by database kind. The table names, column names, column
// types and statements of sql_text.h read it and nothing else; whoever
// builds SQL for a data object (the copy utility, the table tool) goes
// through those builders and so gets the same dialect.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

struct sql_dialect {
    int16_t kind;
    // Table names: the owner part joined with '.' (and "dbo." on SQL
    // Server) or '_'; whether a '.' of the base name is kept.
    const char* owner_join;
    bool keep_dot;
    // Identifiers in double quotes (the name is already lower case).
    bool quote_identifiers;
    // The row identity column of CREATE TABLE (with its trailing comma)
    // and the statement that indexes it ("%s" the table; null: the column
    // is its own key).
    const char* rowid_column;
    const char* rowid_index;
    // Column types of texts, dates and date-times; texts compare bytewise
    // when text_collate is given, which the statements of a start also give
    // their text key parts (a table the method did not make may have
    // columns of another collation).
    const char* date_type;
    const char* datetime_type;
    const char* text_collate;
    // Descending key parts: shadow "desc$" columns (kinds 2 and 3) or
    // descending index columns.
    bool shadow_desc;
    // INSERT names its columns.
    bool insert_columns;
    // SQL Server's table hints (index, nolock, rowlock, tablockx).
    bool table_hints;
    // What a re-read with lock appends (" for update", after SQL Server's
    // rowlock hint as well), null for none.
    const char* lock_suffix;
    // What the SELECT of a start and a re-read append (DB2's optimizer
    // hints).
    const char* keyed_suffix;
    const char* reread_suffix;
    // Index names: "index%d" from 1 (SQL Server) or the table cut at
    // index_name_cut characters (0: not cut), 'A' and a count from 0. Index
    // names are unique per schema on SQLite and PostgreSQL, so there the
    // whole table name is kept (as much as PostgreSQL's 63-byte names leave
    // room for): two tables whose names begin alike get indexes of their own.
    bool numbered_index_names;
    int index_name_cut;
    // Exclusive opens: LOCK TABLE inside a transaction.
    bool lock_table;
    // Texts are written without trailing blanks, so that keys and
    // comparisons ignore them as a padding server does; the lowest text
    // value of a key range is a blank (SQL Server) or NUL.
    bool strip_trailing_blanks;
    char low_text_char;
    // The highest text value, one character of it as the system's texts
    // hold it (the byte 0xFF: texts are ISO-8859-1, and a database that
    // stores UTF-8 keeps code-point order, so it is the highest there too).
    const char* high_text_char;
    // Dates as DATE structures (else TIMESTAMP structures).
    bool date_struct;
    // The row identity column as statements name it.
    const char* rowid_name;
    // SELECTs of a start are ordered by the row identity after the key,
    // end in " limit ?" and run on in pages, each page read from after the
    // last row of the one before: the driver reads a whole result into
    // memory when it is executed, so an unbounded start would read the rest
    // of the table.
    bool paged_results;
    // Texts are bound and fetched as UTF-8 (the column buffers hold two
    // bytes for each character): the database stores UTF-8 itself (SQLite),
    // so that other tools read the texts, or the session speaks it
    // (PostgreSQL), so that a character another application stored is
    // read as '?' instead of failing the fetch.
    bool utf8_texts = false;
    // Statement texts are sent as UTF-8 too (a session that speaks it
    // refuses the system's single bytes). SQLite takes a statement's bytes
    // as they are, and its tables keep the names they were made with.
    bool utf8_statements = false;
    // Text parameters are bound as NUL-terminated strings (SQL_NTS). The
    // SQLite driver copies a text bound with its length into a buffer of
    // its own at every execution (an allocation and a free per text and
    // execution); one that ends in NUL it hands to SQLite as it is.
    bool nts_texts = false;
    // The date a column of a date or time kind takes when a statement must
    // give it a value and has none (1 January 1900), as a literal of the
    // column's type.
    const char* default_date = "'01-JAN-1900'";
    // A date column as the system reads it ("%s" the column): a NULL date
    // and a date before 1 January 1900 (written by other programs) read as
    // day 0, 1 January 1900, so the key's statements compare and order them
    // as that day where such a row can meet their condition. Null: the
    // column's type holds no such dates.
    const char* date_as_read = nullptr;
};

// Writes the highest text value into size bytes: as many of the highest
// character as fit (a UTF-8 character longer than the place takes the
// highest one that fits, since a cut character is no text the database
// takes). The bytes written; the rest is left as it is.
size_t put_highest_text(const sql_dialect& d, uint8_t* v, size_t size);

// The dialect of a kind; an unknown kind gets kind 2's rules.
const sql_dialect& dialect_of(int kind);
// The dialect of the connected database.
const sql_dialect& dialect();

}  // namespace quo
