// Creating a table from a data object's definition: the row identity
// column, one column per field element, the index of the row identity,
// one index per key, and on the servers that have them the grants and the
// view named after the object.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/access/odbc.h"
#include "data/access/odbc_native.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"

namespace quo {

namespace {

int run_text(const std::string& text)
{
    sql_start();
    if (sql_append(text.c_str()) < 0)
        return -1;
    return run_table_statement();
}

// Statements of kinds 2 to 4 are kept below 4,096 characters; the others
// take any length.
bool splits_statements(int kind) { return kind == dbk::other || kind == dbk::sql_server || kind == dbk::db2; }

int create_columns(table_slot& s, uint32_t flags, const char* file_name, const uint8_t* def)
{
    const sql_dialect& d = dialect();
    int kind = d.kind;
    std::string clause;
    int reserve = 0;
    if (!(flags & 0x1000)) {
        storage_clause_for(def, file_name, 0);
        clause = pending_storage_clause();
        if (!clause.empty())
            reserve = int(clause.size()) + 1;
        reserve += kind == dbk::sql_server ? 30 : kind == dbk::db2 ? 80 : 0;
    }
    const int limit = 4096 - reserve;
    bool continuation = false;  // in an ALTER TABLE after the first statement
    bool first_statement = true;
    bool db2_cont = false;

    sql_start();
    sql_append("create ");
    sql_append("table ");
    sql_append(s.table.c_str());
    sql_append(" (");
    if (d.rowid_column && !(s.flags & rsf::no_rowid))
        sql_append(d.rowid_column);

    // An ALTER TABLE ... ADD list is closed by ")" only where it was opened
    // by "(" (kind 2).
    auto close_statement = [&]() {
        if (!db2_cont) {
            sql_drop_last();  // the comma after the last column
            if (!continuation || kind == dbk::other)
                sql_append(")");
        }
        if (first_statement && !clause.empty()) {
            sql_append(" ");
            sql_append(clause.c_str());
        }
    };
    for (const auto& c : s.layout.columns) {
        if (c.shadow)
            continue;
        std::string text = (db2_cont ? " add " : "") + c.name + " " + sql_column_type(d, c.kind, c.type_word, c.size) +
                           (db2_cont ? "" : ",");
        int before = sql_buf().length;
        sql_append(text.c_str());
        if (splits_statements(kind) && sql_buf().length >= limit) {
            sql_buf().length = before;
            sql_buf().text[before] = 0;
            close_statement();
            if (run_table_statement() < 0) {
                if (continuation) {
                    int e = iserrno;
                    build_drop(s.table);
                    run_table_statement();
                    iserrno = e;
                }
                return -1;
            }
            first_statement = false;
            continuation = true;
            db2_cont = kind == dbk::db2;
            sql_start();
            sql_append("alter table ");
            sql_append(s.table.c_str());
            if (kind != dbk::db2)
                sql_append(" add ");
            if (kind == dbk::other)
                sql_append("(");
            text = (db2_cont ? " add " : "") + c.name + " " + sql_column_type(d, c.kind, c.type_word, c.size) +
                   (db2_cont ? "" : ",");
            sql_append(text.c_str());
        }
    }
    close_statement();
    if (run_table_statement() < 0) {
        int e = iserrno;
        if (continuation) {
            build_drop(s.table);
            run_table_statement();
        }
        iserrno = e;
        return -1;
    }
    return 0;
}

// The keys that have indexes of their own: those before the first key
// that only the database keeps.
size_t indexed_key_count(const table_layout& t)
{
    size_t n = 0;
    while (n < t.keys.size() && !t.keys[n].db_only)
        ++n;
    return n;
}

// The column of a key part that its index orders by.
const rdbms_column& index_column(const table_layout& t, const rdbms_key_part& p)
{
    return t.columns[size_t(p.shadow >= 0 ? p.shadow : p.column)];
}

// CREATE INDEX of key k (0-based) of the slot's table.
int create_key_index(table_slot& s, size_t k)
{
    const sql_dialect& d = dialect();
    const rdbms_key& key = s.layout.keys[k];
    std::string name;
    if (d.numbered_index_names)
        name = "index" + std::to_string(k + 1);
    else {
        std::string base = unquoted_name(s.table.c_str());
        if (d.index_name_cut > 0)
            base = base.substr(0, size_t(d.index_name_cut));
        name = sql_identifier(d, base + "A" + std::to_string(k));
    }
    sql_start();
    sql_append("create ");
    if (key.unique)
        sql_append("unique ");
    sql_append("index ");
    sql_append(name.c_str());
    sql_append(" on ");
    sql_append(s.table.c_str());
    sql_append(" (");
    for (const auto& p : key.parts) {
        sql_append(index_column(s.layout, p).name.c_str());
        if (p.descending && p.shadow < 0)
            sql_append(" desc");
        sql_append(",");
    }
    sql_drop_last();
    sql_append(" )");
    if (d.kind == dbk::db2 && !odbc().single_row)
        sql_append("allow reverse scans ");
    if (!(s.flags & rsf::no_index_storage)) {
        storage_clause_named(s.layout.object_name, s.file_name.c_str(), int(k + 1));
        std::string clause = pending_storage_clause();
        if (!clause.empty()) {
            sql_append(" ");
            sql_append(clause.c_str());
        }
    }
    return run_table_statement();
}

// An index of the table as the catalog describes it.
struct catalog_index {
    bool unique = false;
    std::vector<std::pair<int, std::string>> columns;  // ordinal, lower-case name
};

std::string lower_unquoted(const std::string& name)
{
    std::string n = unquoted_name(name.c_str());
    for (char& c : n)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// The table's name parts as a catalog function takes them.
struct catalog_name {
    std::string catalog, schema, table;
    explicit catalog_name(const std::string& name) { split_table_name(name, catalog, schema, table); }
    static SQLCHAR* arg(std::string& v) { return v.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(v.data()); }
};

// Runs a catalog function (call, on a statement and the name's parts) and
// hands each row of its result to take. False when the catalog could not
// be read.
template <typename Call, typename Take>
bool read_catalog(const std::string& table, Call call, Take take)
{
    catalog_name n(table);
    const int slot = table_statement_slot(1);
    if (slot < 0)
        return false;
    SQLHSTMT st = stmt_handle(slot);
    bool ok = SQL_SUCCEEDED(call(st, n));
    while (ok) {
        const SQLRETURN f = SQLFetch(st);
        if (f == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(f)) {
            ok = false;
            break;
        }
        take(st);
    }
    free_stmt_slot(slot, true);
    return ok;
}

// The table's indexes from the catalog (SQLStatistics, or SQLite's own
// index lists on a native connection), by name. False when the catalog
// could not be read.
bool read_catalog_indexes(const std::string& table, std::map<std::string, catalog_index>& out)
{
    if (odbc().native) {
        std::vector<native_index> found;
        if (!native_indexes(catalog_name(table).table, found))
            return false;
        for (const native_index& n : found) {
            catalog_index& ix = out[n.name];
            ix.unique = n.unique;
            for (size_t i = 0; i < n.columns.size(); ++i)
                ix.columns.emplace_back(int(i + 1), lower_unquoted(n.columns[i]));
        }
        return true;
    }
    const bool ok = read_catalog(
        table,
        [](SQLHSTMT st, catalog_name& n) {
            return SQLStatistics(st, n.arg(n.catalog), SQLSMALLINT(n.catalog.size()), n.arg(n.schema),
                                 SQLSMALLINT(n.schema.size()), n.arg(n.table), SQLSMALLINT(n.table.size()),
                                 SQL_INDEX_ALL, SQL_QUICK);
        },
        [&](SQLHSTMT st) {
            SQLSMALLINT non_unique = 0, type = 0, ordinal = 0;
            char index_name[256] = "", column[256] = "";
            SQLLEN n = 0, null_unique = 0, null_index = 0;
            SQLGetData(st, 4, SQL_C_SSHORT, &non_unique, 0, &null_unique);
            SQLGetData(st, 6, SQL_C_CHAR, index_name, sizeof index_name, &null_index);
            SQLGetData(st, 7, SQL_C_SSHORT, &type, 0, &n);
            SQLGetData(st, 8, SQL_C_SSHORT, &ordinal, 0, &n);
            SQLGetData(st, 9, SQL_C_CHAR, column, sizeof column, &n);
            if (type == SQL_TABLE_STAT || null_index == SQL_NULL_DATA)
                return;
            catalog_index& ix = out[index_name];
            ix.unique = null_unique != SQL_NULL_DATA && non_unique == 0;
            ix.columns.emplace_back(ordinal, lower_unquoted(column));
        });
    for (auto& [name_of, ix] : out)
        std::sort(ix.columns.begin(), ix.columns.end());
    return ok;
}

// The table's column names from the catalog (SQLColumns, or SQLite's own
// table information on a native connection), lower case. False when the
// catalog could not be read.
bool read_catalog_columns(const std::string& table, std::vector<std::string>& out)
{
    if (odbc().native) {
        if (!native_columns(catalog_name(table).table, out))
            return false;
        for (std::string& c : out)
            c = lower_unquoted(c);
        return true;
    }
    return read_catalog(
        table,
        [](SQLHSTMT st, catalog_name& n) {
            return SQLColumns(st, n.arg(n.catalog), SQLSMALLINT(n.catalog.size()), n.arg(n.schema),
                              SQLSMALLINT(n.schema.size()), n.arg(n.table), SQLSMALLINT(n.table.size()), nullptr, 0);
        },
        [&](SQLHSTMT st) {
            char column[256] = "";
            SQLLEN n = 0;
            SQLGetData(st, 4, SQL_C_CHAR, column, sizeof column, &n);
            out.push_back(lower_unquoted(column));
        });
}

// The key has an index: one on its columns in order, unique when the key is.
bool key_has_index(const table_layout& t, const rdbms_key& key, const std::map<std::string, catalog_index>& indexes)
{
    for (const auto& [name, ix] : indexes) {
        if ((key.unique && !ix.unique) || ix.columns.size() != key.parts.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < key.parts.size() && same; ++i)
            same = ix.columns[i].second == lower_unquoted(index_column(t, key.parts[i]).name);
        if (same)
            return true;
    }
    return false;
}

// The keys of the slot's table without an index; false when the catalog
// could not be read.
bool keys_without_index(const table_slot& s, std::vector<size_t>& missing)
{
    std::map<std::string, catalog_index> indexes;
    if (!read_catalog_indexes(s.table, indexes))
        return false;
    missing.clear();
    for (size_t k = 0; k < indexed_key_count(s.layout); ++k)
        if (!key_has_index(s.layout, s.layout.keys[k], indexes))
            missing.push_back(k);
    return true;
}

}  // namespace

int create_key_indexes(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    for (size_t k = 0; k < indexed_key_count(s->layout); ++k)
        if (create_key_index(*s, k) < 0)
            return -1;
    s->keys_checked = true;
    return 0;
}

int ensure_key_indexes(table_slot& s)
{
    if (s.keys_checked || (s.flags & rsf::deferred_indexes))
        return 0;
    s.keys_checked = true;
    if (indexed_key_count(s.layout) == 0 || odbc().dry_run)
        return 0;
    std::vector<size_t> missing;
    // A catalog that cannot be read leaves the writes as they were.
    if (!keys_without_index(s, missing))
        return 0;
    if (!missing.empty()) {
        // Built under the table's lock, so that a load still running
        // (which builds them at its close) is waited for, and looked for
        // again once the lock is had.
        if (take_table_lock(s.table) < 0) {
            s.keys_checked = false;
            return -1;
        }
        int rc = 0;
        if (keys_without_index(s, missing))
            for (size_t k : missing)
                if (create_key_index(s, k) < 0) {
                    rc = -1;
                    break;
                }
        const int e = iserrno;
        release_table_lock(s.table);
        if (rc < 0) {
            s.keys_checked = false;
            // A unique index that the rows refuse; any other failure (a
            // right the login lacks) is the database's own.
            iserrno = e == 100 ? ise::index_unbuildable : e;
            return -1;
        }
    }
    return 0;
}

int rdbms_missing_columns(const char* file_name, const uint8_t* def, std::vector<std::string>& missing)
{
    missing.clear();
    if (ensure_connected() < 0)
        return -1;
    table_layout layout;
    std::vector<std::string> present;
    if (!def || !compile_layout(dialect(), def, layout) ||
        !read_catalog_columns(table_name_for(odbc().kind, file_name, 0), present) || present.empty())
        return -1;
    for (const rdbms_column& c : layout.columns)
        if (std::find(present.begin(), present.end(), lower_unquoted(c.name)) == present.end())
            missing.push_back(unquoted_name(c.name.c_str()));
    return int(missing.size());
}

void grant_table_and_view(const char* table, const char* object)
{
    const sql_dialect& d = dialect();
    std::string t = table;
    size_t dot = t.find('.');
    if (dot == std::string::npos)
        return;
    std::string database = t.substr(0, dot);
    std::string rest = t.substr(dot + 1);
    if (!rest.empty() && rest[0] == '.')
        rest.erase(0, 1);
    use_database(database.c_str());
    if (d.kind == dbk::sql_server) {
        if (run_text("grant all on " + rest + " to quolan_role") < 0 && odbc().last_error == 4604) {
            run_text("sp_addrole quolan_role");
            run_text("grant all on table " + rest + " to quolan_role");
        }
    }
    std::string view = object;
    std::replace(view.begin(), view.end(), '-', '_');
    view = sql_identifier(d, view);
    if (d.kind == dbk::db2)
        view = database + "." + view;
    std::string source = t;
    if (d.kind == dbk::sql_server) {
        size_t last = t.rfind('.');
        size_t before = last == std::string::npos || last == 0 ? std::string::npos : t.rfind('.', last - 1);
        source = before == std::string::npos ? t : t.substr(before + 1);
    }
    if (run_text("alter view " + view + " as select * from " + source) < 0)
        run_text("create view " + view + " as select * from " + source);
}

int create_rdbms_table(uint32_t flags, const char* file_name, const uint8_t* def, int fetch_rows)
{
    const sql_dialect& d = dialect();
    int h = open_rdbms_table((flags & (amf::no_rowid)) | amf::no_probe, file_name, def, fetch_rows, false);
    if (h < 0)
        return -1;
    table_slot& s = rdbms().slots[h];
    s.flags &= ~rsf::unverified;
    if (flags & 0x1000)
        s.flags |= rsf::no_index_storage;
    // An exclusive create (a load) holds the table from before the drop
    // to its close: a second load waits for it, or is refused, and never
    // drops or fills the first one's table.
    if (flags & amf::lock) {
        if (take_table_lock(s.table) < 0) {
            const int e = iserrno;
            free_table_slot(h);
            iserrno = e;
            return -1;
        }
        s.holds_table_lock = true;
    }

    build_drop(s.table);
    if (run_table_statement() < 0 && odbc().last_error == 3704) {
        // The table cannot be dropped (it is in use): it is emptied instead
        // and opened as it is.
        if (rdbms().transaction == 0)
            begin_implicit();
        sql_start();
        sql_append("delete from ");
        sql_append(s.table.c_str());
        if (run_table_statement() == 0) {
            std::string name = s.file_name;
            free_table_slot(h);
            return open_rdbms_table(flags & ~amf::create, name.c_str(), def, fetch_rows, false);
        }
    }
    iserrno = 0;

    auto fail = [&](bool drop) {
        int e = iserrno;
        if (drop) {
            build_drop(s.table);
            run_table_statement();
        }
        free_table_slot(h);
        iserrno = e ? e : -1;
        return -1;
    };
    if (create_columns(s, flags, file_name, def) < 0)
        return fail(false);
    if (d.kind == dbk::db2 && run_text("alter table " + s.table + " locksize row") < 0)
        return fail(false);
    if (d.shadow_desc) {
        bool any = false;
        sql_start();
        sql_append("alter table ");
        sql_append(s.table.c_str());
        sql_append(" add ");
        if (d.kind == dbk::other)
            sql_append("(");
        for (const auto& c : s.layout.columns)
            if (c.shadow) {
                any = true;
                sql_append((c.name + " " + sql_column_type(d, c.kind, c.type_word, c.size) + " null,").c_str());
            }
        sql_drop_last();
        if (d.kind == dbk::other)
            sql_append(")");
        if (any && run_table_statement() < 0)
            return fail(true);
    }
    if (d.rowid_index && !(s.flags & rsf::no_rowid)) {
        char text[600];
        if (d.kind == dbk::db2)
            std::snprintf(text, sizeof text, d.rowid_index, s.table.c_str(), s.table.c_str());
        else
            std::snprintf(text, sizeof text, d.rowid_index, s.table.c_str());
        if (run_text(text) < 0)
            return fail(false);
    }
    if (flags & 0x80000)
        s.flags |= rsf::buffered_inserts;
    if (flags & 0x20000)
        s.flags |= rsf::deferred_indexes;
    else if (create_key_indexes(h) < 0)
        return fail(false);
    if (!(flags & (0x800 | 0x1000)))
        grant_table_and_view(s.table.c_str(), s.layout.object_name.c_str());
    iserrno = 0;
    return h;
}

}  // namespace quo
