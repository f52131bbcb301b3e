// SQL text of the relational access method: the statement buffer in which
// every statement is built, the names of tables and columns derived from a
// data object, the column types, the storage clauses of the storage files,
// and the statements of every operation. A table is named after its data
// file, its columns after the object's fields; every table has the row
// identity column "rowid" and one index per key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct sql_dialect;

// ---- the statement buffer --------------------------------------------------------
// One buffer, kept after the statement so that the debugger can show the
// last one built. It grows by 200 bytes; when growing fails every append
// fails until the next statement starts.
struct sql_buffer {
    char* text = nullptr;
    int capacity = 0;
    int length = 0;
};
sql_buffer& sql_buf();
void reset_sql_buffer();
// Starts a new statement (length 0).
void sql_start();
int sql_append(const char* text);
int sql_append_char(char c);
// Drops the last character (a trailing comma).
void sql_drop_last();
const char* sql_text();
// Prepares the buffer's text on a statement slot and executes it once
// without rows.
int sql_execute(int slot);

// ---- names and types ---------------------------------------------------------------
// Table name of a data file (static result). Flag 0x1000 on SQL Server
// leaves out the prefix and the owner. Connects first when needed.
const char* get_table_name(const char* file_name, uint32_t flags);
// The same for a given kind, without connecting.
std::string table_name_for(int kind, const char* file_name, uint32_t flags);
// The name without the quotes of its dialect.
std::string unquoted_name(const char* name);
// An identifier in the dialect's quotes; characters other than letters,
// digits, '_', '$' and '#' are dropped first.
std::string sql_identifier(const sql_dialect& d, const std::string& name);

// Column name of a field (static result): its column name, else for a
// dictionary field "f_" and its dictionary id, else "f" and its 1-based
// position among the object's links (position, or 0: counted here); "_n"
// follows for element n of a field of two or more elements (element 0:
// none).
const char* get_column_name(const uint8_t* field, const uint8_t* object, int position, int element);
// The same before the dialect's case and quoting: the field's column name
// ('-' as '_'), a dictionary field's "f_<id>", else "f<position in the
// object>"; with "_<element>" for an element of an array.
std::string raw_column_name(const uint8_t* image, uint32_t field, const uint8_t* object, int position, int element);
std::string column_name_for(const sql_dialect& d, const uint8_t* image, uint32_t field, const uint8_t* object,
                            int position, int element);

// Column type of a field by its kind letter and type word.
std::string sql_column_type(const sql_dialect& d, char kind, uint16_t type_word, int size);

// ---- the table layout ------------------------------------------------------------------
// What the statements and the column buffers of one table are made from:
// one column per element of every field, in link order, then the shadow
// columns of descending key parts on the kinds that use them.
struct rdbms_column {
    std::string name;
    uint16_t type_word = 0;
    char kind = 'A';
    uint16_t size = 0;          // of one element
    uint16_t record_offset = 0; // in the record
    bool shadow = false;        // "desc$" column of column `source`
    int source = -1;
    // The column buffer of a row-wise binding.
    int16_t c_type = 0;
    uint32_t offset = 0, length = 0, indicator = 0;
};
struct rdbms_key_part {
    int column = 0;          // the part's first column
    int shadow = -1;         // its shadow column, or -1
    bool descending = false;
};
struct rdbms_key {
    bool unique = false;
    bool db_only = false;
    std::vector<rdbms_key_part> parts;
};
struct table_layout {
    std::string object_name;
    uint16_t object_flags = 0;
    int record_length = 0;
    std::vector<rdbms_column> columns;
    int data_columns = 0;            // columns before the shadows
    std::vector<uint16_t> rowid_fields; // record offsets of links without a field
    std::vector<rdbms_key> keys;
    std::vector<int> field_first_column; // per field link, its first column (-1: no field)
    // The result row: the columns, then the row identity.
    uint32_t row_width = 0;
    uint32_t rowid_offset = 0, rowid_indicator = 0;
};
// One column of a field's type by itself, its buffer at the start of a row
// (what a row of that column alone is bound as).
rdbms_column typed_column(const sql_dialect& d, uint16_t type_word, char kind, uint16_t size);
// Builds the layout of a definition for a dialect; false when the
// definition is not usable (a key on a field the object lacks).
bool compile_layout(const sql_dialect& d, const uint8_t* def, table_layout& out);

// ---- statements ----------------------------------------------------------------------------
struct select_shape {
    int key = 0;               // 0: no key condition
    int parts = 0;             // compared parts
    bool backwards = false;
    bool strict = false;
    bool all_equal = false;
    bool exclusive = false;    // the table is locked exclusively
    bool no_rowid = false;
    // Bit j: the value of compared part j is day 0 (1 January 1900), which
    // NULL dates and dates before it read as too.
    uint32_t low_dates = 0;
    // The reader's own condition, joined to the key's by "and" (null or
    // empty: none).
    const std::string* filter = nullptr;
};
int build_select(const sql_dialect& d, const table_layout& t, const std::string& table, const select_shape& s);
int build_reread(const sql_dialect& d, const table_layout& t, const std::string& table, bool lock);
int build_insert(const sql_dialect& d, const table_layout& t, const std::string& table);
int build_update(const sql_dialect& d, const table_layout& t, const std::string& table);
int build_delete(const sql_dialect& d, const std::string& table);
int build_drop(const std::string& table);
// One column of an insert-select: the destination column and the source
// column it takes; without a source column, the default of the column's
// kind (a blank text, 0, or for the date and time kinds D, J, L and T the
// dialect's default date).
struct insert_select_column {
    std::string target;
    std::string source;
    bool numeric = false;
    char kind = 'A';
};
// "insert into target (columns) select values from source", every row of
// one table into another of the same database in one statement.
int build_insert_select(const sql_dialect& d, const std::string& target,
                        const std::vector<insert_select_column>& columns, const std::string& source);
// The column list of a SELECT (without the row identity).
void append_column_list(const sql_dialect& d, const table_layout& t);

// ---- storage clauses -------------------------------------------------------------------------
// which: 0 table data, n > 0 index n, -1 the whole table, -2 any index.
// The clause of the storage file (empty: none) becomes the pending clause.
void storage_clause_for(const uint8_t* def, const char* file_name, int which);
void storage_clause_named(const std::string& object, const char* file_name, int which);
const std::string& pending_storage_clause();
// The storage file's path for a data file ("" none).
std::string storage_file_path(const char* file_name);

}  // namespace quo
