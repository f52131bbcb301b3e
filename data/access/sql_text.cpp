/*
 * Turns a data object's definition into table names, column names and SQL statements for one
 * dialect. compile_layout walks the definition's fields and keys into a table_layout; the builders
 * read that layout and the dialect and write their statement into one shared text buffer, which
 * sql_execute then prepares and runs. A failed allocation marks the buffer with length -1, later
 * appends then do nothing, and the builder returns -1 at its end, so single appends go unchecked.
 * Since there is one buffer, a statement must be executed or copied before the next is built.
 * Storage clauses are looked up separately, in an ini file, and the last one found is kept for
 * pickup.
 */
#include "data/access/sql_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/access/odbc.h"
#include "data/access/sql_dialect.h"

namespace quo {

// ---- the statement buffer ------------------------------------------------------------

sql_buffer& sql_buf()
{
    // Every builder writes here, so starting a second statement overwrites the first.
    static sql_buffer b;
    return b;
}

void reset_sql_buffer()
{
    // Pointers from sql_text end here; the next sql_start allocates a new block.
    std::free(sql_buf().text);
    sql_buf() = sql_buffer{};
}

void sql_start()
{
    auto& b = sql_buf();
    // Length 0 also clears the failure mark -1 of an earlier statement. The block itself is kept
    // from statement to statement. After a failed growth the old block is still held with capacity
    // 0, so the next append goes through realloc again.
    b.length = 0;
    if (!b.text) {
        b.text = static_cast<char*>(std::malloc(4136));
        b.capacity = b.text ? 4136 : 0;
    }
    if (b.text)
        b.text[0] = 0;
}

int sql_append_char(char c)
{
    auto& b = sql_buf();
    // Once a statement has failed it stays failed until sql_start, so a text with a gap in it is
    // not sent.
    if (b.length < 0 || !b.text)
        return -1;
    // One byte is kept for the closing NUL. At length 4135 of capacity 4136 the test gives 4136 >=
    // 4136 and the buffer grows to 4336 first.
    if (b.length + 1 >= b.capacity) {
        auto* grown = static_cast<char*>(std::realloc(b.text, size_t(b.capacity + 200)));
        if (!grown) {
            b.capacity = 0;
            b.length = -1;
            return -1;
        }
        b.text = grown;
        b.capacity += 200;
    }
    b.text[b.length++] = c;
    b.text[b.length] = 0;
    return 0;
}

int sql_append(const char* text)
{
    auto& b = sql_buf();
    if (b.length < 0 || !b.text)
        return -1;
    size_t n = std::strlen(text);
    // Same rule for a whole string, growing in steps of 200 until it fits: length 4130 plus 10
    // characters plus 1 is 4141, so 4136 becomes 4336.
    if (b.length + int(n) + 1 >= b.capacity) {
        int capacity = b.capacity;
        while (b.length + int(n) + 1 >= capacity)
            capacity += 200;
        auto* grown = static_cast<char*>(std::realloc(b.text, size_t(capacity)));
        if (!grown) {
            b.capacity = 0;
            // realloc leaves the old block in place when it fails, so text still owns it; the
            // length carries the failure to the builder's return value.
            b.length = -1;
            return -1;
        }
        b.text = grown;
        b.capacity = capacity;
    }
    // Copies the NUL with the text, so the buffer is a C string after each append.
    std::memcpy(b.text + b.length, text, n + 1);
    b.length += int(n);
    return 0;
}

static int sql_append(const std::string& s) { return sql_append(s.c_str()); }

// Takes back the comma a list loop leaves behind. It removes whatever character is last, so the
// list must have had an entry; an empty or failed buffer is left alone.
void sql_drop_last()
{
    auto& b = sql_buf();
    if (b.text && b.length > 0)
        b.text[--b.length] = 0;
}

// The pointer goes into the shared buffer: an append that grows it, the next sql_start or a reset
// makes it stale. A failed or unstarted statement reads as "".
const char* sql_text()
{
    auto& b = sql_buf();
    return b.text && b.length >= 0 ? b.text : "";
}

int sql_execute(int slot)
{
    // A failed build is reported here, before anything reaches the driver, so callers may pass
    // over a builder's result and still get an error.
    if (sql_buf().length < 0) {
        iserrno = 116;
        return -1;
    }
    if (odbc_prepare(slot, sql_text()) < 0)
        return -1;
    return odbc_execute(slot, 0);
}

// ---- names -------------------------------------------------------------------------------

namespace {

// The cast matters: isalnum is undefined for negative values, which bytes above 127 have where
// char is signed.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Other characters are dropped, not replaced: "my-tab" becomes "mytab". A double quote is among
// them, so a cleaned name holds no quote of its own.
std::string only_name_chars(const std::string& s, bool keep_dot)
{
    std::string out;
    for (char c : s)
        if (name_char(c) || (keep_dot && c == '.'))
            out += c;
    return out;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string last_component(const std::string& path)
{
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

// Without quotes a dot parts owner and table and must stay; inside quotes it would be part of the
// name, so it is dropped. Case is left alone: the caller lowers the name where that matters.
std::string sql_identifier(const sql_dialect& d, const std::string& name)
{
    std::string clean = only_name_chars(name, !d.quote_identifiers);
    return d.quote_identifiers ? "\"" + clean + "\"" : clean;
}

std::string unquoted_name(const char* name)
{
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != '"')
            out += *p;
    return out;
}

// Builds the name from three pieces: a prefix before ':' or '!', the last directory as owner, and
// the file name. For SQLite "ab:dir/sub/Cust.dat" gives prefix "ab_", owner "sub" and base
// "Cust_dat", joined, lowered and quoted as "ab_sub_cust_dat". Existing tables are found by this
// name, so a change here cuts programs off from their data.
std::string table_name_for(int kind, const char* file_name, uint32_t flags)
{
    const sql_dialect& d = dialect_of(kind);
    std::string s = file_name ? file_name : "";
    std::string prefix;
    size_t mark = s.find_first_of(":!");
    if (mark != std::string::npos) {
        std::string part = s.substr(0, mark);
        // A part of one character, like the c of "c:/data/cust", is cut off but gives no prefix.
        if (part.size() >= 2)
            prefix = only_name_chars(part, false) + (d.quote_identifiers ? "_" : ":");
        s = s.substr(mark + 1);
    }
    std::string owner;
    size_t sep = s.find_last_of("/\\");
    if (sep != std::string::npos) {
        owner = last_component(s.substr(0, sep));
    } else {
        // A file name without a directory belongs to the current directory, so the same name gives
        // another table when the program runs elsewhere. The error_code form does not throw for a
        // failed lookup; the owner is then empty.
        std::error_code ec;
        owner = std::filesystem::current_path(ec).filename().string();
    }
    // Dots go from the owner whatever the dialect, since a dot after it is read as the separator.
    owner = only_name_chars(owner, false);
    std::string base;
    for (char c : s.substr(sep == std::string::npos ? 0 : sep + 1)) {
        if (c == '.')
            base += d.keep_dot ? '.' : '_';
        else if (name_char(c))
            base += c;
    }
    std::string name;
    // With this flag on SQL Server the base name stands alone, without prefix and owner.
    if (kind == dbk::sql_server && (flags & 0x1000))
        name = base;
    else if (kind == dbk::db2) {
        // This test reads the live connection, so a DB2 name depends on more than the kind passed
        // in.
        if (lower(owner) == "sysinfo" && !odbc().single_row)
            owner = "quolan_sysinfo";
        name = prefix + owner + "." + base;
    } else
        name = prefix + owner + d.owner_join + base;
    name = lower(name);
    return d.quote_identifiers ? "\"" + name + "\"" : name;
}

const char* get_table_name(const char* file_name, uint32_t flags)
{
    // The result lives in a static string: copy it before asking for another table's name.
    static std::string result;
    // The kind is read after this check because the name depends on which database is connected;
    // without a connection the answer is null.
    if (ensure_connected() < 0)
        return nullptr;
    result = table_name_for(odbc().kind, file_name, flags);
    return result.c_str();
}

// Picks the first name there is: the field's own column name, its dictionary id, or its position
// in the object. Element 3 of a repeated field named "month-amt" becomes "month_amt_3"; a field
// that does not repeat gets no suffix.
std::string raw_column_name(const uint8_t* img, uint32_t field, const uint8_t* object, int position, int element)
{
    const uint8_t* f = img + field;
    std::string name;
    uint32_t column = u24_at(f, op_field::column_name);
    int occurs = u16_at(f, op_field::occurs);
    char suffix[16] = "";
    if (occurs >= 2 && element > 0)
        std::snprintf(suffix, sizeof suffix, "_%d", element);
    if (column && img[column]) {
        name = reinterpret_cast<const char*>(img + column);
        std::replace(name.begin(), name.end(), '-', '_');
    } else if (s16_at(f, op_field::origin) >= 0 && u16_at(f, op_field::dict_id) > 0 &&
               u16_at(f, op_field::dict_id) != 0xFFFF) {
        // A dictionary field: named by its dictionary id, which every
        // program and tool that holds the field gives it alike (a
        // program's own numbering of its fields depends on the program).
        name = "f_" + std::to_string(u16_at(f, op_field::dict_id));
    } else {
        // No position was given, so it is counted along the object's links, from 1. Links without
        // a field count too, as they do in compile_layout, so both ways give the same "f" number.
        // A field that is not in the object ends as "f0".
        if (position <= 0) {
            position = 0;
            int n = 0;
            for (uint32_t link = u24_at(object, op_object::first_field); link && !position;
                 link = u24_at(img + link, op_obj_field::next_of_object)) {
                ++n;
                if (u24_at(img + link, op_obj_field::field) == field)
                    position = n;
            }
        }
        name = "f" + std::to_string(position);
    }
    return name + suffix;
}

std::string column_name_for(const sql_dialect& d, const uint8_t* img, uint32_t field, const uint8_t* object,
                            int position, int element)
{
    std::string name = raw_column_name(img, field, object, position, element);
    // Quoted names are compared with their case in PostgreSQL, so they are brought to one spelling
    // first.
    if (d.quote_identifiers)
        name = lower(name);
    return sql_identifier(d, name);
}

// The field must lie in the same image as the object, since its offset is taken from that image's
// start. The pointer holds until the next call.
const char* get_column_name(const uint8_t* field, const uint8_t* object, int position, int element)
{
    static std::string result;
    const uint8_t* img = definition_image(object);
    result = column_name_for(dialect(), img, uint32_t(field - img), object, position, element);
    return result.c_str();
}

std::string sql_column_type(const sql_dialect& d, char kind, uint16_t tw, int size)
{
    char text[64];
    if (!is_numeric_type(tw)) {
        // Texts of up to 30 characters are fixed char, longer ones varchar. The collation belongs
        // to the column type, so text columns alone get it.
        std::snprintf(text, sizeof text, size <= 30 ? "char(%d)" : "varchar(%d)", size);
        return std::string(text) + (d.text_collate ? d.text_collate : "");
    }
    if (kind == 'D')
        return d.date_type;
    if (kind == 'T' || kind == 'J' || kind == 'L')
        return d.datetime_type;
    // One integer digit is added below 16, and the type is chosen by the sum. Digits 3 give 4 and
    // smallint (up to 32767), digits 4 give 5 and int, digits 9 give 10, too many for int, and so
    // decimal(10,0). Digits 7 with 2 decimals give decimal(10,2).
    int i = type_digits(tw), dd = type_decimals(tw);
    int ip = i < 16 ? i + 1 : i;
    if (dd > 0 || ip > 9) {
        std::snprintf(text, sizeof text, "decimal(%d,%d)", ip + dd, dd);
        return text;
    }
    return ip > 4 ? "int" : "smallint";
}

// ---- the layout ------------------------------------------------------------------------------

namespace {

// Rounds up to a multiple of n: 13 to 8 gives 16, and 16 stays 16.
uint32_t align_to(uint32_t at, uint32_t n) { return (at + n - 1) / n * n; }

// Gives the column its C type and its place in the row buffer, the value first and its length
// indicator behind it, and moves at past both. A UTF-8 text of 10 characters placed at 0 takes
// 2*10+1 = 21 bytes; with an 8-byte SQLLEN its indicator is at 24 and the next column starts from
// 32.
void place_column(const sql_dialect& d, rdbms_column& c, uint32_t& at)
{
    uint32_t size, align;
    if (!is_numeric_type(c.type_word)) {
        c.c_type = SQL_C_CHAR;
        size = uint32_t(d.utf8_texts ? 2 * c.size : c.size) + 1;
        align = 1;
    } else if (c.kind == 'D' && d.date_struct) {
        c.c_type = SQL_C_TYPE_DATE;
        size = sizeof(SQL_DATE_STRUCT);
        align = 2;
    } else if (c.kind == 'D' || c.kind == 'T' || c.kind == 'J' || c.kind == 'L') {
        c.c_type = SQL_C_TYPE_TIMESTAMP;
        size = sizeof(SQL_TIMESTAMP_STRUCT);
        // Whole numbers of up to 18 digits fit a signed 64-bit integer exactly. Floats, numbers
        // with decimals and longer ones are exchanged as double.
        align = 4;
    } else if (type_decimals(c.type_word) == 0 && !(c.type_word & tw_float) && type_digits(c.type_word) <= 18) {
        c.c_type = SQL_C_SBIGINT;
        size = 8;
        align = 8;
    } else {
        c.c_type = SQL_C_DOUBLE;
        size = 8;
        align = 8;
    }
    c.offset = align_to(at, align);
    c.length = size;
    c.indicator = align_to(c.offset + size, sizeof(SQLLEN));
    at = c.indicator + sizeof(SQLLEN);
}

}  // namespace

// Describes a buffer for one value on its own, with offsets from 0, by the same rules as a table's
// columns. The name stays empty.
rdbms_column typed_column(const sql_dialect& d, uint16_t type_word, char kind, uint16_t size)
{
    rdbms_column c;
    c.type_word = type_word;
    c.kind = kind;
    c.size = size;
    uint32_t at = 0;
    place_column(d, c, at);
    return c;
}

// Works in three passes: fields become columns, keys add shadow columns behind them, and then
// buffer places are given out. The places come last because the keys may still add columns. On
// false the layout is partly filled and not fit for use.
bool compile_layout(const sql_dialect& d, const uint8_t* def, table_layout& t)
{
    t = table_layout{};
    const uint8_t* img = definition_image(def);
    uint32_t name = u24_at(def, op_object::name);
    t.object_name = name ? reinterpret_cast<const char*>(img + name) : "";
    t.object_flags = u16_at(def, op_object::flags);
    t.record_length = u16_at(def, op_object::record_size);
    std::vector<uint32_t> field_of_column;
    int position = 0;
    for (uint32_t link = u24_at(def, op_object::first_field); link;
         link = u24_at(img + link, op_obj_field::next_of_object)) {
        ++position;
        uint32_t f = u24_at(img + link, op_obj_field::field);
        uint16_t offset = u16_at(img + link, op_obj_field::offset);
        // A link without a field is a place in the record for the row identity. It has no column;
        // the -1 keeps field_first_column in step with the object's links.
        if (!f) {
            t.rowid_fields.push_back(offset);
            t.field_first_column.push_back(-1);
            continue;
        }
        t.field_first_column.push_back(int(t.columns.size()));
        int occurs = std::max<int>(1, u16_at(img + f, op_field::occurs));
        uint16_t size = u16_at(img + f, op_field::element_size);
        // Each element of a repeated field is a column of its own. With offset 20 and size 4,
        // element 3 lies at 20 + 2*4 = 28 in the record.
        for (int e = 1; e <= occurs; ++e) {
            rdbms_column c;
            c.name = column_name_for(d, img, f, def, position, occurs >= 2 ? e : 0);
            c.type_word = u16_at(img + f, op_field::type_word);
            c.kind = char(u8_at(img + f, op_field::type_letter));
            c.size = size;
            c.record_offset = uint16_t(offset + (e - 1) * size);
            t.columns.push_back(c);
            // Runs parallel to the data columns, so that a key part can be traced from its field
            // to its column.
            field_of_column.push_back(f);
        }
    }
    // Columns from this index on are shadows.
    t.data_columns = int(t.columns.size());

    bool shadows_done = false;
    for (uint32_t key = u24_at(def, op_object::first_key); key; key = u24_at(img + key, op_key::next)) {
        rdbms_key k;
        uint16_t kf = u16_at(img + key, op_key::flags);
        k.unique = kf & op_key::flag_unique;
        k.db_only = kf & op_key::flag_db_only;
        // From the first such key on no new shadow column is made, for later keys as well; shadows
        // that are there already are still used.
        if (k.db_only)
            shadows_done = true;
        for (uint32_t part = u24_at(img + key, op_key::first_part); part;
             part = u24_at(img + part, op_key_field::next)) {
            uint32_t f = u24_at(img + part, op_key_field::field);
            // Finds the first match, so a key on a repeated field means its first element. A field
            // that is no column of the object makes the whole layout fail.
            auto it = std::find(field_of_column.begin(), field_of_column.end(), f);
            if (it == field_of_column.end())
                return false;
            rdbms_key_part p;
            p.column = int(it - field_of_column.begin());
            p.descending = s16_at(img + part, op_key_field::descending) != 0;
            if (p.descending && d.shadow_desc) {
                // Two keys that descend on the same column share one shadow.
                for (int c = t.data_columns; c < int(t.columns.size()); ++c)
                    if (t.columns[size_t(c)].source == p.column)
                        p.shadow = c;
                if (p.shadow < 0 && !shadows_done) {
                    // The copy brings the source's type, size and record offset; its place in the
                    // row buffer is set in the last pass.
                    rdbms_column s = t.columns[size_t(p.column)];
                    s.name = "desc$" + s.name;
                    s.shadow = true;
                    s.source = p.column;
                    p.shadow = int(t.columns.size());
                    t.columns.push_back(s);
                }
            }
            k.parts.push_back(p);
        }
        t.keys.push_back(k);
    }

    uint32_t at = 0;
    for (auto& c : t.columns)
        place_column(d, c, at);
    t.rowid_offset = align_to(at, 8);
    t.rowid_indicator = t.rowid_offset + 8;
    // The width is a multiple of 8, so rows laid one after another keep every column's alignment.
    t.row_width = align_to(t.rowid_indicator + sizeof(SQLLEN), 8);
    return true;
}

// ---- statements -------------------------------------------------------------------------------

void append_column_list(const sql_dialect& d, const table_layout& t)
{
    // The star needs the alias tbl_alias, which both SELECT builders give the table. INSERT does
    // not come here for this kind, as its entry has insert_columns off.
    if (d.kind == dbk::other && (t.object_flags & 0x0010) && !(t.object_flags & 0x0040)) {
        sql_append("tbl_alias.*");
        return;
    }
    for (size_t i = 0; i < t.columns.size(); ++i) {
        // Must skip the same columns as bound_columns and build_update, or names, parameter marks
        // and bound buffers no longer match. Shadows stand behind the data columns, so the comma
        // test on i still holds.
        if (t.columns[i].shadow && !d.shadow_desc)
            continue;
        if (i)
            sql_append(",");
        sql_append(t.columns[i].name);
    }
}

// The question marks come in a fixed order the caller must bind in: the compared key parts, the
// row identity when the start goes on after a row, those the filter may hold, and last the page
// size of a paged dialect.
int build_select(const sql_dialect& d, const table_layout& t, const std::string& table, const select_shape& s)
{
    sql_start();
    sql_append("select ");
    append_column_list(d, t);
    if (s.no_rowid)
        sql_append(" from ");
    else {
        sql_append(", ");
        sql_append(d.rowid_name);
        sql_append(" from ");
    }
    sql_append(table);
    sql_append(" tbl_alias");
    if (d.table_hints) {
        sql_append(" with (");
        // The key number, counted from 1, is also the index's name here, so key 2 asks for index2.
        // Renaming indexes breaks this hint.
        if (s.key > 0 && !s.no_rowid)
            sql_append("index (index" + std::to_string(s.key) + ")");
        sql_append(s.exclusive ? " tablockx fastfirstrow)" : " nolock fastfirstrow)");
    }
    // Paged results are ordered by the row identity after the key, and a
    // page goes on after the last row of the one before: one compared part
    // more than the key has is that row's identity.
    bool paged = d.paged_results && !s.no_rowid;
    // Key 0, or a number past the last key, means no key: rows then come by row identity if paged,
    // else in no set order.
    const rdbms_key* k = s.key > 0 && s.key <= int(t.keys.size()) ? &t.keys[size_t(s.key - 1)] : nullptr;
    int m = k ? int(k->parts.size()) : 0;
    // With a key of 2 parts, parts = 3 asks for the rows after a given one. Without a key m is 0,
    // so any parts above 0 do.
    bool after_rowid = paged && s.parts > m;
    // The reader's own condition, after the key's.
    auto append_filter = [&](bool first) {
        if (!s.filter || s.filter->empty())
            return;
        // The parentheses keep an "or" in the filter from splitting the key's condition.
        sql_append(first ? " where (" : " and (");
        sql_append(*s.filter);
        sql_append(")");
    };
    auto rowid_condition = [&] {
        sql_append(d.rowid_name);
        sql_append(s.backwards ? "<?" : ">?");
    };
    if (k) {
        // parts 0 still compares the first key part, and the extra one for the row identity is cut
        // off here. The key needs at least one part, since clamp wants 1 <= m.
        int c = std::clamp(s.parts, 1, m);
        // A key part as the statement names it: a text in byte order; a date
        // as the system reads it (NULL and days before 1900 as day 0)
        // wherever rows of such dates can be among those the statement
        // gives: always in the order of a part it does not compare, and in
        // a condition that day 0 meets (=, >= day 0; <, <= any day). Other
        // conditions take no such row and leave the column bare, so that
        // the key's index serves them.
        auto part_name = [&](int j, bool as_read) {
            const rdbms_key_part& p = k->parts[size_t(j)];
            const rdbms_column& col = t.columns[size_t(p.shadow >= 0 ? p.shadow : p.column)];
            if (!is_numeric_type(col.type_word))
                return col.name + (d.text_collate ? d.text_collate : "");
            if (as_read && d.date_as_read && col.kind == 'D' && p.shadow < 0) {
                std::string e = d.date_as_read;
                e.replace(e.find("%s"), 2, col.name);
                return e;
            }
            return col.name;
        };
        // Remembers how the condition named each part, so that ORDER BY names it the same way.
        std::vector<bool> read_in_condition(size_t(m), false);
        sql_append(" where ");
        for (int j = 0; j < c; ++j) {
            const rdbms_key_part& p = k->parts[size_t(j)];
            if (j)
                sql_append(" and ");
            bool shadow = p.shadow >= 0;
            // One bit a key part; the test on j keeps the shift within 32 bits, and later parts
            // count as unmarked.
            const bool low = j < 32 && (s.low_dates >> j) & 1;
            std::string op;
            // Parts before the last compared one must be equal; the last gives the direction. For
            // an ascending key a,b,c read forwards, parts = 3 gives "a=? and b=? and c>=?", or
            // "c>?" when strict. parts = 2 gives "a=? and b>?", without the "=", and so passes
            // over the whole group that shares a and b. After a row identity every key part is
            // "=", and the identity decides.
            if (j < c - 1 || s.all_equal || after_rowid)
                op = "=";
            else {
                bool greater = !s.backwards;
                // A descending column turns the comparison round. A shadow column does not: it is
                // compared like an ascending one.
                if (p.descending && !shadow)
                    greater = !greater;
                op = greater ? ">" : "<";
                if (c == m && !s.strict)
                    op += "=";
            }
            read_in_condition[size_t(j)] = op[0] == '<' || (low && op != ">");
            sql_append(part_name(j, read_in_condition[size_t(j)]));
            sql_append(op + "?");
        }
        if (after_rowid) {
            sql_append(" and ");
            rowid_condition();
        }
        append_filter(false);
        sql_append(" order by ");
        for (int j = 0; j < m; ++j) {
            const rdbms_key_part& p = k->parts[size_t(j)];
            if (j)
                sql_append(",");
            sql_append(part_name(j, j >= c || read_in_condition[size_t(j)]));
            // Shadow columns let the whole key run one way, so the reading direction decides
            // alone. Otherwise the two cancel out: a descending part read backwards is ascending.
            bool desc = d.shadow_desc ? s.backwards : (p.descending != s.backwards);
            if (desc)
                sql_append(" desc");
        }
        if (paged)
            sql_append(",");
    } else if (paged) {
        if (after_rowid) {
            sql_append(" where ");
            rowid_condition();
        }
        // The filter opens the WHERE itself unless the row identity's condition already did.
        append_filter(!after_rowid);
        sql_append(" order by ");
    } else {
        append_filter(true);
    }
    // The identity is sorted in the reading direction, matching the "<?" or ">?" of
    // rowid_condition. Sorted the other way, the next page would skip or repeat rows of equal
    // keys.
    if (paged) {
        sql_append(d.rowid_name);
        if (s.backwards)
            sql_append(" desc");
    }
    if (d.keyed_suffix)
        sql_append(d.keyed_suffix);
    if (paged)
        sql_append(" limit ?");
    return sql_buf().length < 0 ? -1 : 0;
}

// Reads one row again by its identity, the single parameter. On SQL Server a lock takes both the
// rowlock hint and the suffix; on SQLite, which has neither, the text is the same with and without
// lock.
int build_reread(const sql_dialect& d, const table_layout& t, const std::string& table, bool lock)
{
    sql_start();
    sql_append("select ");
    append_column_list(d, t);
    sql_append(" from ");
    sql_append(table);
    sql_append(" tbl_alias");
    if (d.table_hints)
        sql_append(lock ? " with (index (rowid_index) rowlock)" : " with (index (rowid_index) nolock)");
    sql_append(" where ");
    sql_append(d.rowid_name);
    sql_append(" = ?");
    if (lock && d.lock_suffix)
        sql_append(d.lock_suffix);
    if (d.reread_suffix)
        sql_append(d.reread_suffix);
    return sql_buf().length < 0 ? -1 : 0;
}

namespace {
// Counts the columns append_column_list names, for the marks of an INSERT.
int bound_columns(const sql_dialect& d, const table_layout& t)
{
    int n = 0;
    for (const auto& c : t.columns)
        if (!c.shadow || d.shadow_desc)
            ++n;
    return n;
}
}  // namespace

int build_insert(const sql_dialect& d, const table_layout& t, const std::string& table)
{
    sql_start();
    sql_append("insert into ");
    sql_append(table);
    // Without a column list the values go by the table's own column order, which must then be the
    // layout's. The row identity is not among them.
    if (d.insert_columns) {
        sql_append("(");
        append_column_list(d, t);
        sql_append(")");
    }
    sql_append(" values (");
    int n = bound_columns(d, t);
    for (int i = 0; i < n; ++i)
        sql_append(i ? ",?" : "?");
    sql_append(")");
    return sql_buf().length < 0 ? -1 : 0;
}

// Sets every column, key columns included, whether changed or not. The parameters are the columns
// in layout order and then the row identity.
int build_update(const sql_dialect& d, const table_layout& t, const std::string& table)
{
    sql_start();
    sql_append("update ");
    sql_append(table);
    sql_append(" set ");
    bool first = true;
    for (const auto& c : t.columns) {
        if (c.shadow && !d.shadow_desc)
            continue;
        if (!first)
            sql_append(",");
        first = false;
        sql_append(c.name);
        sql_append("=?");
    }
    sql_append(" where ");
    sql_append(d.rowid_name);
    sql_append("=?");
    return sql_buf().length < 0 ? -1 : 0;
}

int build_delete(const sql_dialect& d, const std::string& table)
{
    sql_start();
    sql_append("delete from ");
    sql_append(table);
    sql_append(" where ");
    sql_append(d.rowid_name);
    sql_append("=?");
    return sql_buf().length < 0 ? -1 : 0;
}

int build_drop(const std::string& table)
{
    sql_start();
    sql_append("drop table ");
    sql_append(table);
    return sql_buf().length < 0 ? -1 : 0;
}

// Copies rows between tables inside the database. A target column without a source gets a
// constant: with a from x and a new number b the text is "insert into t (a,b) select x,0 from s".
// Both lists come from the same vector in the same order, which pairs them; it must have at least
// one entry.
int build_insert_select(const sql_dialect& d, const std::string& target,
                        const std::vector<insert_select_column>& columns, const std::string& source)
{
    sql_start();
    sql_append("insert into ");
    sql_append(target);
    sql_append(" (");
    for (const insert_select_column& c : columns) {
        sql_append(c.target);
        sql_append(",");
    }
    sql_drop_last();
    sql_append(") select ");
    for (const insert_select_column& c : columns) {
        if (!c.source.empty())
            sql_append(c.source);
        else if (!c.numeric)
            sql_append("' '");
        else if (c.kind == 'D' || c.kind == 'J' || c.kind == 'L' || c.kind == 'T')
            sql_append(d.default_date);
        else
            sql_append("0");
        sql_append(",");
    }
    sql_drop_last();
    sql_append(" from ");
    sql_append(source);
    return sql_buf().length < 0 ? -1 : 0;
}

// ---- storage clauses -------------------------------------------------------------------------

namespace {

struct storage_state {
    std::string clause;
};
storage_state& storage()
{
    static storage_state s;
    return s;
}

struct storage_file {
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;  // name, lines
    // The first section of a name wins if it occurs twice. The pointer holds as long as the
    // sections are not changed.
    const std::vector<std::string>* find(const std::string& name) const
    {
        for (const auto& s : sections)
            if (s.first == name)
                return &s.second;
        return nullptr;
    }
};

bool read_storage(const std::string& path, storage_file& out)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char line[502];
    while (std::fgets(line, sizeof line, f)) {
        // The whole line is lowered, so section names match the lowered object names; the text of
        // the clauses is lowered with it.
        std::string text = lower(line);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        text = start == std::string::npos ? "" : text.substr(start);
        if (text.empty() || text[0] == '#')
            continue;
        if (text[0] == '[') {
            // A header without "]" takes the rest of the line as its name. Lines before the first
            // header are dropped.
            size_t close = text.find(']');
            out.sections.push_back({text.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
        } else if (!out.sections.empty())
            out.sections.back().second.push_back(text);
    }
    std::fclose(f);
    return true;
}

// The clause of a section, following "use=" lines; empty when the section
// holds no quoted line.
bool section_clause(const storage_file& file, std::string name, std::string& clause, int depth = 0)
{
    const auto* lines = file.find(name);
    // The depth ends a ring of sections that use each other.
    if (!lines || depth > 10)
        return false;
    clause.clear();
    for (const auto& l : *lines) {
        // The first "use" line with a "=" hands over to the named section; quoted lines gathered
        // before it are discarded once that section is found.
        if (l.rfind("use", 0) == 0) {
            size_t eq = l.find('=');
            if (eq != std::string::npos) {
                std::string target = l.substr(eq + 1);
                target.erase(0, target.find_first_not_of(" \t"));
                return section_clause(file, target, clause, depth + 1);
            }
        }
        if (l.size() >= 2 && l.front() == '"') {
            size_t end = l.find('"', 1);
            // Several quoted lines join with a blank: "in a" and "index in b" give: in a index in
            // b.
            if (!clause.empty())
                clause += ' ';
            clause += l.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        }
    }
    // A section that exists but has no quoted line still counts as found, so it can switch a
    // default off.
    return true;
}

}  // namespace

// The file is chosen by the first directory after a colon, else by the last directory:
// "ab:dir/cust" looks for storage_dir.ini, "dir/sub/cust" for storage_sub.ini. A name with neither
// has no storage file.
std::string storage_file_path(const char* file_name)
{
    std::string s = file_name ? file_name : "";
    std::string name;
    size_t colon = s.find(':');
    size_t sep = s.find_last_of("/\\");
    if (colon != std::string::npos) {
        std::string after = s.substr(colon + 1);
        size_t end = after.find_first_of("/\\");
        name = after.substr(0, end);
    } else if (sep != std::string::npos) {
        name = last_component(s.substr(0, sep));
    } else
        return "";
    if (name.empty())
        return "";
    return found_roots().shared_lib + "storage_" + name + ".ini";
}

void storage_clause_for(const uint8_t* def, const char* file_name, int which)
{
    const uint8_t* img = definition_image(def);
    uint32_t n = def ? u24_at(def, op_object::name) : 0;
    storage_clause_named(n ? reinterpret_cast<const char*>(img + n) : "", file_name, which);
}

void storage_clause_named(const std::string& object_name, const char* file_name, int which)
{
    auto& st = storage();
    // Cleared before anything can fail, so one object's clause is not left for the next.
    st.clause.clear();
    std::string path = storage_file_path(file_name);
    storage_file file;
    if (path.empty() || !read_storage(path, file))
        return;
    std::string object = lower(object_name);
    std::vector<std::string> order;
    if (which == 0)
        order = {object + ".data", object, "default.data", "default"};
    else if (which == -1)
        order = {object, "default"};
    else {
        // Goes from the special to the general. For index 2 of cust the order is cust.index2,
        // cust.index1, cust.index, cust, default.index, default, and the first section found ends
        // the search.
        for (int i = which; i >= 1 && which > 0; --i)
            order.push_back(object + ".index" + std::to_string(i));
        order.insert(order.end(), {object + ".index", object, "default.index", "default"});
    }
    std::string clause;
    for (const auto& name : order)
        if (section_clause(file, name, clause))
            break;
    std::string all;
    // The "all" section is added behind whatever was found rather than replacing it; a which of -1
    // leaves it out.
    if (which != -1 && section_clause(file, which == 0 ? "all.data" : "all.index", all) && !all.empty())
        clause = clause.empty() ? all : clause + " " + all;
    st.clause = clause;
}

// The reference shows the latest lookup, so it changes with the next one.
const std::string& pending_storage_clause() { return storage().clause; }

}  // namespace quo
