// The one ODBC connection of the process and the calls the relational
// access method makes through it: reading the connection text, detecting
// the database kind, 250 statement slots, preparing, binding, executing and
// fetching in arrays, transactions, and the mapping of database errors onto
// iserrno.
//
// Connection text (the argument, else QUODATABASE):
//   user/password@server.database   a server of the first kind (SQL Server)
//   server[.database]               the same, with the system's own login
//   odbc[.dsn]                      any data source named in odbc.ini
//   unset or empty                  the embedded database,
//                                   <install root>data/quolan.db, opened
//                                   through SQLite's C interface
//                                   (odbc_native.h) instead of a driver
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

struct sqlite3;

namespace quo {

struct native_stmt;

// Database kinds. 3 and 4 are the servers the SQL text was first written
// for; 2 has rules of its own but no connection sets it; SQLite and
// PostgreSQL are detected from SQL_DBMS_NAME like the others.
namespace dbk {
constexpr int16_t unknown = 0, other = 2, sql_server = 3, db2 = 4, sqlite = 5, postgres = 6;
}

// Statement slot flags.
namespace ssf {
constexpr uint32_t locking = 1, read_only = 2, cursor_options = 4;
}

struct stmt_slot {
    SQLHSTMT handle = nullptr;   // null: free
    uint32_t flags = 0;
    int row_width = 0;           // of the row-wise binding
    int array_size = 1;          // fetch rows set on the statement
    SQLULEN rows_fetched = 0;    // the rows-fetched attribute points here
    SQLULEN params_processed = 0;
    SQLUSMALLINT* param_status = nullptr;  // one per parameter row of an array execution
    int param_status_size = 0;
    native_stmt* native = nullptr;         // the statement of a native connection
};

inline constexpr int max_stmt_slots = 250;

// One bound value: a parameter or a result column of a row-wise binding.
// Offsets are from the start of a row; the length indicator is an SQLLEN.
struct odbc_column {
    int16_t c_type = SQL_C_CHAR;
    int16_t sql_type = SQL_VARCHAR;
    uint32_t size = 0;           // column size of a parameter
    int16_t decimals = 0;
    uint32_t offset = 0;         // of the value
    uint32_t buffer_length = 0;
    uint32_t indicator = 0;      // of the SQLLEN length indicator
};

// The connection and its statements.
struct odbc_state {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    // The embedded database opened through SQLite's C interface: no driver
    // handles, and statements run by odbc_native.cpp.
    sqlite3* db = nullptr;
    bool native = false;
    bool read_functions = false;  // the readers' functions are on it (rdbms_terms.cpp)
    bool connected = false;
    int16_t kind = dbk::unknown;
    int16_t single_row = 0;      // DB2 reached with single-row fetches
    char current_db[80] = "";
    bool db_selected = false;
    bool reselect = true;        // make the working directory's database current
    stmt_slot slots[max_stmt_slots];
    bool transaction = false;    // autocommit is off (or, on SQLite, BEGIN IMMEDIATE ran)
    int last_error = 0;
    char last_message[200] = "";
    // The SQLSTATE of the last error the database reported ("" none).
    char last_state[6] = "";
    // How long a lock held by another session is waited for; not at all
    // while the program in hand asks not to wait (no_wait).
    int lock_timeout_ms = 5000;
    bool no_wait = false;
    bool lock_wait_in_transaction = false;  // the time-out was set inside the open transaction
    // Statements are handed here instead of to a database when set: the
    // SQL text of kinds that no server here runs is checked this way. The
    // result is the statement's (0, or -1 with iserrno set).
    int (*dry_run)(const char* sql) = nullptr;
};
odbc_state& odbc();
// Disconnects (when connected) and forgets everything (for tests).
void reset_odbc_state();

// The pieces of a connection text and the connection string built from
// them. The password never leaves memory.
struct connection_request {
    std::string connection;     // for SQLDriverConnect
    std::string user;           // the login used ("" none)
    std::string password;       // its password (sent again as the new one when the server says it expired)
    bool data_source = false;   // odbc[.dsn] form
    bool embedded = false;      // the built-in SQLite database (opened natively)
    std::string database_file;  // embedded: the file
};
// Builds the request from a connection text (null: QUODATABASE); 0. The
// embedded database has no connection string: it is opened natively.
int build_connection(const char* text, connection_request& out);
// The SQLite ODBC driver: the name registered with the driver manager in
// braces, else the library's path; "" when there is none.
std::string find_sqlite_driver();

// Sets up the SQLite library before its first use in the process (every
// connection calls it first; later calls do nothing): it keeps no memory
// statistics and takes no lock per connection around its calls (each
// connection is used by one thread at a time).
void configure_sqlite_library();

int odbc_connect(const char* text);
// Whether the program in hand waits for locks held by other sessions
// (LOCKING-METHOD NO-WAIT does not): the connection's lock time-out
// follows, now and at every connect.
void odbc_set_no_wait(bool no_wait);
// Sets the connection's lock time-out for the mode in force.
void odbc_apply_lock_wait();
void odbc_disconnect();
// Connects when the access method has not connected yet.
int ensure_connected();

// Statement slots. kind: 0 statements that change data or tables, 1 and
// 9999 read only, -1 reads that lock. The slot, or -1 (104 when all are
// taken).
int alloc_stmt_slot(int kind);
void free_stmt_slot(int slot, bool free);
void free_all_statements();
SQLHSTMT stmt_handle(int slot);

int odbc_prepare(int slot, const char* text);
// Prepares an INSERT that runs many times (every row of an array counts as
// one run), so that the driver keeps it prepared. The rows it changed are
// not counted for it (odbc_row_count).
int odbc_prepare_insert(int slot, const char* text);
// Binds nparams parameters and ncols result columns, both row-wise:
// row_width is the width of one result row (and the bind type of the
// columns), param_width that of one parameter row.
int odbc_bind(int slot, const odbc_column* params, int nparams, void* param_base, int param_width,
              const odbc_column* cols, int ncols, void* col_base, int row_width);
// Executes once (no parameter rows given) or for rows parameter rows. The
// fetch array size becomes fetch_rows (0: leave it). 100 (no data) is
// success.
int odbc_execute(int slot, int fetch_rows);
int odbc_execute_array(int slot, int rows);
int odbc_exec_direct(int slot, const char* text);
// The next block of at most rows rows; *got receives the rows fetched.
// At the end: -1 with iserrno 110.
int odbc_fetch(int slot, int rows, int* got);
int odbc_close_cursor(int slot);
// Rows changed by the last execution, -1 when unknown.
long odbc_row_count(int slot);

int odbc_begin();
int odbc_commit();
int odbc_rollback();
bool odbc_in_transaction();

// Maps the diagnostics of a failed call onto iserrno (never 0) and keeps
// the number and message as the last database error.
int odbc_error(SQLSMALLINT handle_type, SQLHANDLE handle);
// The last error was a value the column cannot take (SQLSTATE class 22,
// data exception: a number out of range, a text too long, a bad date).
bool last_error_is_data_exception();
// The mapping itself: a database kind's native error and SQLSTATE.
int map_db_error(int kind, int native, const char* sqlstate, const char* message);
// The message as kept: the text after the last ']', without trailing blanks
// and control characters, at most 199 characters.
void keep_db_message(const char* message);

// Connection messages: in batch mode "title - text" on the batch output,
// otherwise a warning box.
void odbc_message(const char* text, const char* title);

// Executes a free SQL text. 0, the error number, or -1.
int exec_sql_text(const char* text, int length);
// Makes a database current (SQL Server only; others 0).
int use_database(const char* name);
// 0 the table exists, -1 it does not, 1 cannot tell.
int table_exists(const char* name);
// A table name (quoted or not) as the catalog functions take it: the
// catalog, the schema and the table, the first two empty when not given.
void split_table_name(const std::string& name, std::string& catalog, std::string& schema, std::string& table);

// Administration of SQL Server logins (other kinds: 0 at once). 0, or an
// error number (102 for a name with characters other than letters, digits
// and '_').
int add_db_login(const char* name, int length, int user_flag);
int set_db_password(const char* name, int length, int user_flag);
int drop_db_login(const char* name, int length, int user_flag);
int grant_db_access(const char* database, int dlength, const char* user, int ulength, int grant);
// The login name these derive from a given name ("" when refused).
std::string db_login_name(const char* name, int length, int user_flag);
// The password of a login the system creates: the key's letter and the
// derived text.
std::string db_login_password(const std::string& login);

}  // namespace quo
