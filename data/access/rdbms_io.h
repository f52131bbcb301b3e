// The relational access method (file types I and D): each open table is a
// slot holding the table's layout, its prepared statements (one per key,
// direction and strictness, most recently used first), the block of rows
// fetched in one array fetch, and the current row. Keyed reads run as
// SELECTs ordered by the key; when one runs out, the read goes on with a
// new SELECT that compares one key part fewer, so that a scan in key order
// needs no server-side cursor. Row locks are taken by reading the row again
// by its identity with lock, inside a transaction the method begins itself
// when the program has none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/read_terms.h"
#include "data/access/sql_text.h"

namespace quo {

int rdbms_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
             const uint8_t* def, intptr_t extra);
// A reader's terms for every read of the slot from now on, as far as they
// can be sent (read_terms.h); the SQL sent goes to sent. 0, or -1 with
// iserrno (101 not in use).
int rdbms_set_read_terms(int handle, const read_term& where, std::string* sent);
// File type D: the same table read without a key.
int rdbms_io_key0(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                  const uint8_t* def, intptr_t extra);
// 1 opened without the probe and not verified, 0 verified, -1 not in use
// or found missing.
int rdbms_open_unverified(int handle);

// Table slot flags.
namespace rsf {
constexpr uint32_t in_use = 0x00000001;
constexpr uint32_t no_key = 0x00000002;
constexpr uint32_t ready = 0x00000004;        // a row of the block is not yet delivered
constexpr uint32_t reread_cursor = 0x00000008;
constexpr uint32_t reread_locked = 0x00000010;
constexpr uint32_t row_locked = 0x00000020;
constexpr uint32_t current = 0x00000040;
constexpr uint32_t backwards = 0x00000080;
constexpr uint32_t exclusive = 0x00000100;
constexpr uint32_t strict = 0x00000200;
constexpr uint32_t all_equal = 0x00000400;
constexpr uint32_t no_rowid = 0x00000800;
constexpr uint32_t untouched = 0x00002000;    // nothing read or written since the open
constexpr uint32_t deferred_indexes = 0x00004000;
constexpr uint32_t buffered_inserts = 0x00008000;
constexpr uint32_t opening = 0x00010000;
constexpr uint32_t no_index_storage = 0x00020000;
constexpr uint32_t unverified = 0x00040000;
constexpr uint32_t missing = 0x00800000;
constexpr uint32_t statement_shape = no_key | backwards | exclusive | strict | all_equal;  // 0x782
}

// Statement purposes besides key numbers.
namespace stp {
constexpr int16_t insert = -1, update = -2, remove = -3, table = -4, reread = 9999;
}

struct stmt_node {
    int16_t purpose = 0;
    uint32_t flags = 0;
    int parts = 0;
    uint32_t low_dates = 0;     // the compared date parts whose value is day 0 (select_shape)
    int slot = -1;              // statement slot
    uint32_t stamp = 0;
    int delivered = 0;          // rows delivered since the start
    int fetched = 0;            // rows fetched since the start
    int wanted = 0;             // rows to fetch at the next start
    bool must_rebind = false;
    const void* bound = nullptr; // the parameter rows a write statement is bound to
    bool exhausted = false;     // the last fetch ended the result
    // Paged results: the rows the page asked for and fetched; a page that
    // came back full may have more rows after it.
    int64_t page_limit = 0;
    int64_t page_rows = 0;
    bool page_full = false;
};

// A row of a buffered insert that the database refused.
struct insert_failure {
    int row = 0;                // 0-based, counted from the open
    int error = 0;              // iserrno of the row
};

struct table_slot {
    uint32_t flags = 0;
    std::string table;
    std::string file_name;
    table_layout layout;
    std::vector<std::unique_ptr<stmt_node>> nodes;  // most recently used first
    stmt_node* cursor = nullptr;                    // the started SELECT
    std::vector<uint8_t> rows;                      // the fetched block
    int fetch_size = 1;
    int cur_row = 0;
    int rows_in_block = 0;
    int key = 0;
    int parts = 0;
    int floor = 0;              // compared parts below which no restart is made
    // Paged results: the last row fetched (in column form), and while the
    // rest of a statement is read from after it, the compared parts of the
    // statement running (one more than the key has: the row identity
    // decides) and of the last one that belongs to it.
    std::vector<uint8_t> page_last;
    int after_parts = 0;
    int after_stop = 0;
    std::vector<uint8_t> key_row;    // start values in column form, then the page limit and offset
    std::vector<uint8_t> write_row;  // parameters of single inserts, updates and deletes
    std::vector<uint8_t> reread_row; // the row read again by its identity
    std::vector<uint8_t> insert_rows;  // buffered inserts
    int buffered = 0;
    int inserted = 0;
    std::vector<insert_failure> insert_failures;
    std::vector<uint8_t> current;    // the current row as a record
    bool out_of_range = false;       // the current row holds a value its field cannot
    std::vector<uint8_t> wanted;     // the key record of an exact read
    int64_t current_rowid = 0;
    int reclen = 0;
    bool holds_table_lock = false;   // an exclusive open: the table's lock until the close
    bool keys_checked = false;       // the key indexes were looked for before a write
    std::string deferred_error_table;
    // A reader's condition (rdbms_set_read_terms), as SQL.
    std::string filter;
};

inline constexpr int max_table_slots = 100;
// After the start values of a key row: the page limit and its indicator.
inline constexpr uint32_t page_params_size = 16;

// The method's process-wide state.
struct rdbms_state {
    bool started = false;
    int16_t calls = 0;
    long long last_pump_ms = 0;
    int16_t max_rows = 20;
    int16_t min_rows = 1;
    int16_t bulk_rows = 20;
    int16_t transaction = 0;    // 0 none, 1 explicit, -1 implicit
    int16_t changes = 0;        // changes under an implicit transaction
    uint32_t stamp = 0;
    // The front end's message pump, run at most every 2 seconds during long
    // runs of calls (registered by the layer that owns the message loop).
    void (*pump)() = nullptr;
    table_slot slots[max_table_slots];
    // The exclusive table locks the process holds, with the opens holding
    // each, by table name; the lock file of an embedded database (-1 none).
    std::map<std::string, int> table_locks;
    int lock_file = -1;
};
rdbms_state& rdbms();
// Shuts the method down and forgets every slot and setting (for tests).
void reset_rdbms_state();
// Reads QUOMAXROWARRAY and QUOMINROWARRAY.
void read_fetch_settings();

// The rows of buffered inserts that failed since the slot was opened.
const std::vector<insert_failure>& rdbms_insert_failures(int handle);
// The slot of a handle (null when not in use).
table_slot* rdbms_slot(int handle);

// Creating a table from a definition (operation 1 with flag 1): the slot,
// or -1.
int create_rdbms_table(uint32_t flags, const char* file_name, const uint8_t* def, int fetch_rows);
int create_key_indexes(int handle);
// Before the first write of a slot: the indexes of the table's keys are
// looked for in the catalog, and those missing (a load that never reached
// its close) are built under the table's lock. 0, or -1 with iserrno (107
// while a load holds the table, ise::index_unbuildable when its rows hold
// duplicate keys of a unique key).
int ensure_key_indexes(table_slot& s);

// The columns of a data object's table that the table lacks, by the
// database's catalog: a table made by other means (an SQL script) may name
// its columns otherwise, and SQLite reads an unknown column name in double
// quotes as a text of that name, so such a table opens and reads without an
// error. The number missing (their names in missing), or -1 when the
// catalog could not be read or shows no such table.
int rdbms_missing_columns(const char* file_name, const uint8_t* def, std::vector<std::string>& missing);

// Exclusive table locks that last as long as the opens that hold them,
// across the transactions those commit (rdbms_table_lock.cpp). 0 when held
// (or when the database kind keeps only the lock of the open's
// transaction); -1 with iserrno (107 when another session held the table
// through the whole lock time-out).
int take_table_lock(const std::string& table);
void release_table_lock(const std::string& table);
// Forgets every lock (for a reset): the lock file is closed.
void drop_table_locks();
void grant_table_and_view(const char* table, const char* object);

// Internals shared by the method's files.
// The slot of a handle; null with iserrno 101 when not in use, and for
// current_row_slot with 112 when the slot has no current row.
table_slot* used_table_slot(int handle);
table_slot* current_row_slot(int handle);
int take_table_slot();
void free_table_slot(int handle);
int open_rdbms_table(uint32_t flags, const char* file_name, const uint8_t* def, int fetch_rows, bool key0);
int close_rdbms_table(int handle);
int rdbms_start(int handle, uint32_t flags, int keyno, const uint8_t* record, bool exact, bool probe);
int rdbms_read(int handle, uint32_t flags, int keyno, uint8_t* record);
int rdbms_insert(int handle, const uint8_t* record);
int rdbms_update(int handle, uint32_t flags, const uint8_t* record, const uint8_t* def, intptr_t list);
int rdbms_delete(int handle);
int rdbms_release(int handle);
int reread_by_rowid(int handle, bool lock, uint8_t* record);
int flush_inserts(int handle);
void free_statements(table_slot& s);
void free_node(table_slot& s, stmt_node* node);
int free_lru_statement();
// A statement slot for a table statement, freeing the least recently used
// statement once when none is free.
int table_statement_slot(int kind);
// Runs the statement buffer on a table statement slot of its own; the
// slot's error, if any, stays in iserrno.
int run_table_statement();
int begin_implicit();
// Commits the method's own transaction when no slot holds a row lock or an
// exclusive lock any more.
int commit_implicit_if_unheld();
void count_change(uint32_t flags);
// A row identity becomes the record position.
void put_rowid_position(int64_t rowid);
// The slot's current row identity as the row identity parameter of row.
void set_rowid_param(table_slot& s, uint8_t* row);

// Column buffers.
void record_to_row(const sql_dialect& d, const table_layout& t, const uint8_t* record, uint8_t* row);
// A row into the record; the number of its values that the record's fields
// cannot hold (each such field is left at zero).
int row_to_record(const sql_dialect& d, const table_layout& t, const uint8_t* row, uint8_t* record);
// One column of a row into its field; 1 when the field cannot hold it.
int column_to_field(const sql_dialect& d, const rdbms_column& c, const uint8_t* row, uint8_t* field);
void column_from_record(const sql_dialect& d, const rdbms_column& c, const uint8_t* record, uint8_t* row);
void column_extreme(const sql_dialect& d, const rdbms_column& c, bool high, uint8_t* row);
bool row_matches_key(const table_layout& t, int keyno, int parts, const uint8_t* a, const uint8_t* b);
// The parameter description of a column of a row-shaped buffer.
odbc_column param_of(const rdbms_column& c);
odbc_column result_of(const rdbms_column& c);
// The same for the row identity of a row-shaped buffer.
odbc_column rowid_param(const table_layout& t);
odbc_column rowid_result(const table_layout& t);

}  // namespace quo
