// SQL statements of the back end: a SELECT text compiled by the system's
// SELECT compiler in its back-end mode into an image of its own (one
// program_ctx per statement), started and read by the SELECT engine, and
// run with the executor and the built-in functions the back end allows.
#pragma once

#include <cstdint>

#include "services/odbc/backend.h"

namespace quo {

// Sets up the runtime the queries run on (once, after the handshake).
void init_odbc_queries();
// Compiles the statement's SQL text. 0, or -1 with the diagnostic in the
// error text (empty when the text is not a SELECT).
int compile_odbc_query(odbc_statement& st);
// Starts the compiled select. 0, or -1 with the error text.
int start_odbc_query(odbc_statement& st);
// The number of result columns: every element of every result item.
int result_column_count(odbc_statement& st);
// The next row: 0 with the select's buffer and its length, or -1 (at the
// end iserrno is 110).
int fetch_odbc_row(odbc_statement& st, const uint8_t*& row, int& length);
// One Get Col Info reply per result column.
void send_query_columns(odbc_statement& st);
// Makes the statement's image the current program.
void make_statement_current(odbc_statement& st);
// Frees the select and closes the image's objects; with drop the image too.
void close_odbc_query(odbc_statement& st, bool drop);

// The hook of the end of a program: the RDBMS objects of the current
// image, and the Application Lock table, are closed.
void end_query_odbc();

}  // namespace quo
