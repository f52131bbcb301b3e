// The embedded database through SQLite's C interface: the statement layer
// of odbc.h for a connection that odbc_connect opened natively
// (odbc().native). Statements keep the row-wise bindings of odbc_bind;
// parameters are bound and columns converted in their C types as the
// SQLite ODBC driver binds and converts them, without the driver's round
// trip of every value through text. A query is read whole when it is
// executed, as the driver reads it: its rows are the database's at that
// moment, and no statement keeps a read of the database open after its
// execution (which would hide other sessions' commits from the next
// statement and make a write from that old snapshot fail).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/access/odbc.h"

struct sqlite3;
struct sqlite3_value;

namespace quo {

// Opens the database file (made, with its folder, when missing) and gives
// it the connection's settings. 0, or -1 with iserrno.
int native_connect(const std::string& file);
void native_disconnect();

int native_alloc(stmt_slot& s);
void native_free(stmt_slot& s, bool free);
int native_prepare(stmt_slot& s, const char* text);
int native_bind(stmt_slot& s, const odbc_column* params, int nparams, void* param_base, int param_width,
                const odbc_column* cols, int ncols, void* col_base, int row_width);
int native_execute(stmt_slot& s);
int native_execute_array(stmt_slot& s, int rows);
int native_exec_direct(stmt_slot& s, const char* text);
int native_fetch(stmt_slot& s, int rows, int* got);
void native_close_cursor(stmt_slot& s);
long native_row_count(const stmt_slot& s);

// One statement without rows on the connection (transactions, settings).
// 0, or -1 with iserrno.
int native_run(const char* sql);

// The catalog: 0 the table exists, -1 it does not, 1 cannot tell; the
// table's indexes; the file of the main database ("" none).
int native_table_exists(const std::string& table);
struct native_index {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;  // in the index's order
};
bool native_indexes(const std::string& table, std::vector<native_index>& out);
// The table's column names in their order; false when the catalog could
// not be read.
bool native_columns(const std::string& table, std::vector<std::string>& out);
std::string native_database_file();

// A value of the database into a column of its C type (at its offset in
// row), as a query's column is read.
void native_value_to_column(sqlite3_value* v, const odbc_column& c, uint8_t* row);

// Puts the functions that the readers' terms are written with
// (rdbms_terms.cpp) on a connection; false when it cannot.
bool register_read_functions(sqlite3* db);

// The driver's readings of a text as a date and as a timestamp: false when
// it reads no valid date (the column is then NULL). A text without a date
// takes the current day.
bool driver_text_date(const char* text, SQL_DATE_STRUCT& out);
bool driver_text_timestamp(const char* text, SQL_TIMESTAMP_STRUCT& out);

}  // namespace quo
