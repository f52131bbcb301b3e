// Creating a table from a data object's definition: the row identity
// column, one column per field element, the index of the row identity,
// one index per key, and on the servers that have them the grants and the
// view named after the object.
#include <algorithm>
#include <cstring>

#include "data/access/odbc.h"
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

}  // namespace

int create_key_indexes(int handle)
{
    table_slot* s = used_table_slot(handle);
    if (!s)
        return -1;
    const sql_dialect& d = dialect();
    bool db2 = d.kind == dbk::db2;
    int count = 0;
    for (size_t k = 0; k < s->layout.keys.size(); ++k) {
        const rdbms_key& key = s->layout.keys[k];
        if (key.db_only)
            break;
        std::string name;
        if (d.numbered_index_names)
            name = "index" + std::to_string(++count);
        else {
            std::string base = unquoted_name(s->table.c_str());
            if (d.index_name_cut > 0)
                base = base.substr(0, size_t(d.index_name_cut));
            name = sql_identifier(d, base + "A" + std::to_string(count++));
        }
        sql_start();
        sql_append("create ");
        if (key.unique)
            sql_append("unique ");
        sql_append("index ");
        sql_append(name.c_str());
        sql_append(" on ");
        sql_append(s->table.c_str());
        sql_append(" (");
        for (const auto& p : key.parts) {
            bool shadow = p.shadow >= 0;
            sql_append(s->layout.columns[size_t(shadow ? p.shadow : p.column)].name.c_str());
            if (p.descending && !shadow)
                sql_append(" desc");
            sql_append(",");
        }
        sql_drop_last();
        sql_append(" )");
        if (db2 && !odbc().single_row)
            sql_append("allow reverse scans ");
        if (!(s->flags & rsf::no_index_storage)) {
            storage_clause_named(s->layout.object_name, s->file_name.c_str(), count);
            std::string clause = pending_storage_clause();
            if (!clause.empty()) {
                sql_append(" ");
                sql_append(clause.c_str());
            }
        }
        if (run_table_statement() < 0)
            return -1;
    }
    return 0;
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
