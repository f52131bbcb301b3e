// What the language offers beyond records: free SQL text, the current
// database, table existence, and the SQL Server logins of the operators.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/odbc_native.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_text.h"

namespace quo {

namespace {

std::string lower(std::string s)
{
    // The cast matters: tolower takes only unsigned char values or EOF, so a byte above 127 in a
    // signed char would be out of its range.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A length of 0 or less means the text ends at its NUL. With a positive length it may be a padded
// field, which is cut at the first NUL and then loses trailing blanks and control characters: "AB
// " with length 4 gives "AB". A text of blanks gives "".
std::string trimmed(const char* text, int length)
{
    std::string s(text, length > 0 ? size_t(length) : std::strlen(text));
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// One statement on a slot taken for it, which it frees; 0 or the error
// number, which stays in iserrno.
int run_on_slot(int slot, const std::string& text)
{
    int rc = odbc_prepare(slot, text.c_str()) < 0 ? -1 : odbc_execute(slot, 0);
    // Kept across the freeing of the slot, so that the caller finds the statement's own error in
    // iserrno.
    int e = iserrno;
    free_stmt_slot(slot, true);
    iserrno = e;
    // A failure that left iserrno at 0 becomes -1, so that it can't pass for success.
    return rc < 0 ? (e ? e : -1) : 0;
}

// One statement on a slot of its own; 0 or the error number.
int run_once(const std::string& text)
{
    int slot = alloc_stmt_slot(0);
    if (slot < 0)
        return iserrno;
    return run_on_slot(slot, text);
}

bool sql_server() { return odbc().kind == dbk::sql_server; }

}  // namespace

int exec_sql_text(const char* text, int length)
{
    if (ensure_connected() < 0)
        return -1;
    // Cleared so that run_on_slot can't report an error left by an earlier call.
    iserrno = 0;
    std::string t = trimmed(text, length);
    // The text must fit the shared statement buffer with its end mark: at a capacity of 4136 the
    // longest one taken has 4135 characters.
    int capacity = sql_buf().capacity > 0 ? sql_buf().capacity : 4136;
    if (int(t.size()) >= capacity)
        return -1;
    int slot = table_statement_slot(0);
    if (slot < 0)
        return 104;
    return run_on_slot(slot, t);
}

int use_database(const char* name)
{
    auto& o = odbc();
    if (o.kind != dbk::sql_server)
        return 0;
    std::string n = name;
    size_t dots = size_t(std::count(n.begin(), n.end(), '.'));
    // The database is the first part of a three-part name or a name without dots:
    // "Sales.dbo.items" and "Sales" both give "sales". One dot means schema and table, which names
    // no database.
    if (dots == 1 || dots >= 3)
        return -1;
    std::string db = lower(n.substr(0, n.find('.')));
    if (o.db_selected && db == o.current_db)
        return 0;
    if (o.dry_run) {
        if (o.dry_run(("use " + db).c_str()) < 0)
            return -1;
    } else if (!SQL_SUCCEEDED(SQLSetConnectAttr(o.dbc, SQL_ATTR_CURRENT_CATALOG,
                                                reinterpret_cast<SQLPOINTER>(db.data()), SQLINTEGER(db.size())))) {
        iserrno = odbc_error(SQL_HANDLE_DBC, o.dbc);
        return -1;
    }
    // Recorded only after the switch succeeded, so a failed one leaves the former database noted.
    // The name is kept in lower case, the form that the test above and table_exists compare with.
    std::snprintf(o.current_db, sizeof o.current_db, "%s", db.c_str());
    o.db_selected = true;
    o.reselect = false;
    return 0;
}

// Splits from the right: "a.b.c" gives catalog a, schema b and table c, while "b.c" leaves the
// catalog empty. Further dots stay in the catalog.
void split_table_name(const std::string& name, std::string& catalog, std::string& schema, std::string& table)
{
    catalog.clear();
    schema.clear();
    table = unquoted_name(name.c_str());
    size_t dot = table.rfind('.');
    if (dot != std::string::npos) {
        // The schema is taken first, because the next line overwrites the text that dot points
        // into.
        schema = table.substr(0, dot);
        table = table.substr(dot + 1);
        size_t d2 = schema.rfind('.');
        if (d2 != std::string::npos) {
            catalog = schema.substr(0, d2);
            schema = schema.substr(d2 + 1);
        }
    }
}

int table_exists(const char* name)
{
    if (ensure_connected() < 0)
        return 1;
    auto& o = odbc();
    std::string catalog, schema, table;
    split_table_name(name, catalog, schema, table);
    // SQLTables is called below without a catalog and so looks in the current database; a table of
    // another one can't be judged from here.
    if (o.kind == dbk::sql_server && !catalog.empty() && lower(catalog) != o.current_db)
        return 1;
    // DB2 stores unquoted names in upper case, and the catalog search compares them as given.
    if (o.kind == dbk::db2) {
        schema = upper(schema);
        table = upper(table);
    }
    if (o.dry_run)
        return 1;
    if (o.native)
        return native_table_exists(table);
    int slot = alloc_stmt_slot(1);
    if (slot < 0)
        return 1;
    SQLHSTMT st = stmt_handle(slot);
    SQLSetStmtAttr(st, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0);
    // An empty part must go as null, which means no restriction; an empty string would ask for
    // tables that have no schema.
    auto arg = [](std::string& s) { return s.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(s.data()); };
    SQLRETURN r = SQLTables(st, nullptr, 0, arg(schema), SQLSMALLINT(schema.size()), arg(table),
                            SQLSMALLINT(table.size()), reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS);
    int result;
    if (!SQL_SUCCEEDED(r)) {
        iserrno = odbc_error(SQL_HANDLE_STMT, st);
        result = 1;
    } else {
        SQLRETURN f = SQLFetch(st);
        result = SQL_SUCCEEDED(f) ? 0 : f == SQL_NO_DATA ? -1 : 1;
    }
    // Freed before the SQLite check below, which runs a statement on a slot of its own.
    free_stmt_slot(slot, true);
    // The SQLite driver lists no tables, and reports nothing, for a file
    // that is no database: a table is absent only where the catalog reads.
    if (result == -1 && o.kind == dbk::sqlite && exec_sql_text("select count(*) from sqlite_master", 0) != 0)
        result = 1;
    return result;
}

// ---- logins -----------------------------------------------------------------------------

std::string db_login_name(const char* name, int length, int user_flag)
{
    // Example: "Ann-Lee" with user_flag gives "quolan_ann_lee"; without it "C:\data\Sales" gives
    // "sales", since only then is a leading path dropped.
    std::string n = trimmed(name, length);
    if (!user_flag) {
        size_t at = n.find_last_of("/\\:");
        if (at != std::string::npos)
            n = n.substr(at + 1);
    }
    // The cut comes before the prefix, so a user's login has at most 71 characters. It can end on
    // a blank, hence the second trimming.
    n = n.substr(0, 64);
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    if (user_flag)
        n = "quolan_" + n;
    n = lower(n);
    for (char& c : n)
        if (c == ' ' || c == '-')
            c = '_';
    // Logins are placed between single quotes in the statement texts, so one character outside
    // this set refuses the whole name: "o'neil" gives "".
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "";
    return n;
}

namespace {

// Each administration call leaves the statement buffer empty: the
// derived password must not stay where the debugger shows statements.
struct clears_buffer {
    ~clears_buffer()
    {
        auto& b = sql_buf();
        if (b.text)
            std::memset(b.text, 0, size_t(b.capacity));
        b.length = 0;
    }
};

// The common path of the three calls below: what selects the procedure, and a value other than
// "add" or "password" drops the login. Without user_flag, or on another database kind, nothing is
// done and the answer is 0.
int login_call(const char* name, int length, int user_flag, const char* what)
{
    if (ensure_connected() < 0)
        return iserrno ? iserrno : -1;
    if (!sql_server())
        return 0;
    if (!user_flag)
        return 0;
    std::string login = db_login_name(name, length, user_flag);
    if (login.empty())
        return 102;
    clears_buffer clear;
    if (std::strcmp(what, "add") == 0) {
        std::string pw = db_login_password(login);
        std::string text = "sp_addlogin '" + login + "', '" + pw + "'";
        // The statement text already holds a copy, so pw is cleared first; text is needed until
        // the run ends and is cleared before rc is tested, on failure too.
        std::memset(pw.data(), 0, pw.size());
        int rc = run_once(text);
        std::memset(text.data(), 0, text.size());
        if (rc)
            return rc;
        // The given name is passed, not login: grant_db_access derives the login itself and would
        // prefix it a second time. Its results don't affect the answer.
        for (const char* db : {"sysinfo", "zaq", "help", "morvane", "newzaq"})
            grant_db_access(db, 0, name, length, 1);
        return 0;
    }
    if (std::strcmp(what, "password") == 0) {
        std::string pw = db_login_password(login);
        std::string text = "sp_password NULL, '" + pw + "', '" + login + "'";
        std::memset(pw.data(), 0, pw.size());
        int rc = run_once(text);
        std::memset(text.data(), 0, text.size());
        return rc;
    }
    return run_once("sp_droplogin '" + login + "'");
}

}  // namespace

int add_db_login(const char* name, int length, int user_flag) { return login_call(name, length, user_flag, "add"); }
int set_db_password(const char* name, int length, int user_flag)
{
    return login_call(name, length, user_flag, "password");
}
int drop_db_login(const char* name, int length, int user_flag) { return login_call(name, length, user_flag, "drop"); }

int grant_db_access(const char* database, int dlength, const char* user, int ulength, int grant)
{
    if (ensure_connected() < 0)
        return iserrno ? iserrno : -1;
    if (!sql_server())
        return 0;
    std::string db = trimmed(database, dlength);
    size_t at = db.find_last_of("/\\:");
    if (at != std::string::npos)
        db = db.substr(at + 1);
    db = db.substr(0, 99);
    std::string login = db_login_name(user, ulength, 1);
    // Here db_login_name only checks the characters of the database name; its result is dropped. A
    // dot is refused, so use_database gets a name of one part.
    if (login.empty() || db_login_name(db.c_str(), 0, 0).empty())
        return 102;
    clears_buffer clear;
    // The procedures below act on the current database, so the switch must come first.
    if (use_database(db.c_str()) < 0)
        return iserrno ? iserrno : -1;
    if (!grant)
        return run_once("sp_revokedbaccess '" + login + "'");
    int rc = run_once("sp_grantdbaccess '" + login + "'");
    if (rc)
        return rc;
    rc = run_once("sp_addrolemember 'quolan_role', '" + login + "'");
    // On this error the role is created and the membership tried once more. The result of
    // sp_addrole isn't tested, as the second attempt decides the answer.
    if (rc && odbc().last_error == 15014) {
        run_once("sp_addrole 'quolan_role'");
        rc = run_once("sp_addrolemember 'quolan_role', '" + login + "'");
    }
    return rc;
}

}  // namespace quo
