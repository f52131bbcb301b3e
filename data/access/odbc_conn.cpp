// The connection: reading the connection text, finding the embedded
// database's driver, connecting, detecting and checking the database kind,
// and the settings each kind gets at connection.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <glob.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "base/fatal.h"
#include "base/login.h"
#include "base/scrambler.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "base/warning_box.h"
#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/odbc_native.h"
#include "platform/env.h"

namespace quo {

odbc_state& odbc()
{
    static odbc_state s;
    return s;
}

void reset_odbc_state()
{
    odbc_disconnect();
    odbc() = odbc_state{};
}

void odbc_message(const char* text, const char* title)
{
    if (hooks().batch_mode && hooks().batch_mode()) {
        // A line of the batch output (standard output or QUOBATCHLOG).
        hook_message("%s - %s", title, text);
        return;
    }
    show_warning_box(title, text);
}

// ---- the connection text ---------------------------------------------------

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string underscored(std::string s)
{
    for (char& c : s)
        if (c == ' ' || c == '-')
            c = '_';
    return s;
}

// A value of a connection string attribute: as it is when it holds nothing
// the syntax gives a meaning to, else in braces with '}' doubled, so that no
// user name, password or server can add attributes of its own.
std::string attribute_value(const std::string& v)
{
    if (v.find_first_of(";{}=") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' ')))
        return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

bool is_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string find_sqlite_driver()
{
    // A driver registered with the driver manager under the name the Debian
    // package gives it.
    SQLHENV env = nullptr;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLCHAR name[256], attrs[1024];
        SQLSMALLINT nlen, alen;
        SQLUSMALLINT dir = SQL_FETCH_FIRST;
        std::string found;
        while (SQL_SUCCEEDED(SQLDrivers(env, dir, name, sizeof name, &nlen, attrs, sizeof attrs, &alen))) {
            dir = SQL_FETCH_NEXT;
            if (std::strcmp(reinterpret_cast<char*>(name), "SQLite3") == 0)
                found = "{SQLite3}";
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        if (!found.empty())
            return found;
    }
    // Not registered: the library where the packages put it.
    static const char* const patterns[] = {
        "/usr/lib/*/odbc/libsqlite3odbc.so",
        "/usr/lib/odbc/libsqlite3odbc.so",
        "/usr/lib64/libsqlite3odbc.so",
        "/usr/local/lib/libsqlite3odbc.so",
    };
    for (const char* p : patterns) {
        glob_t g{};
        if (::glob(p, 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            std::string path = g.gl_pathv[0];
            ::globfree(&g);
            if (is_file(path))
                return path;
        }
        ::globfree(&g);
    }
    return "";
}

std::string db_login_password(const std::string& login)
{
    const scrambler_key& k = site_key();
    return std::string(1, k.db_letter) + derive_db_password(login.c_str(), k.db_number);
}

int build_connection(const char* text, connection_request& out)
{
    out = connection_request{};
    std::string t = text ? text : platform::env_or_empty("QUODATABASE");
    if (t.empty()) {
        // Opened through SQLite's own interface (odbc_native.h).
        out.embedded = true;
        out.database_file = found_roots().install_root + "data/quolan.db";
        return 0;
    }

    std::string user, password, server, database;
    bool user_part = false;
    size_t rest = 0;
    if (t.find_first_of("/@") != std::string::npos) {
        size_t end = t.find_first_of("/@");
        user = t.substr(0, std::min<size_t>(end, 99));
        user_part = true;
        if (t[end] == '/') {
            size_t at = t.find('@', end + 1);
            password = t.substr(end + 1, at == std::string::npos ? std::string::npos : at - end - 1);
            end = at;
        }
        rest = end == std::string::npos ? t.size() : end + 1;
        if (user.empty())
            user = get_login_name();
    }
    std::string place = t.substr(rest);
    size_t dot = place.find('.');
    server = lower(place.substr(0, std::min<size_t>(dot, 99)));
    if (dot != std::string::npos)
        database = place.substr(dot + 1, 99);

    if (server == "odbc") {
        out.data_source = true;
        out.connection = "DSN=" + attribute_value(database.empty() ? "odbc" : database);
    } else {
        out.connection = "DRIVER={SQL Server};SERVER=" + attribute_value(server.empty() ? "(local)" : server);
        if (!database.empty())
            out.connection += ";DATABASE=" + attribute_value(database);
        user = underscored(user);
        if (!user_part) {
            // The system's own login: derived from the operator's name, its
            // password built here and never stored.
            user = underscored(lower(std::string("quolan_") + get_login_name()));
            password = db_login_password(user);
            user_part = true;
        }
    }
    // A data source without a user part takes the credentials of its own
    // entry (odbc.ini, or the server's own client credential file).
    if (user_part && user != "(windows)")
        out.connection += ";UID=" + attribute_value(user) + ";PWD=" + attribute_value(password);
    out.user = user_part ? user : "";
    out.password = user_part ? password : "";
    std::memset(password.data(), 0, password.size());
    return 0;
}

// ---- connecting --------------------------------------------------------------

// The SQLite driver allocates every value, column name and result array of
// a result again at each execution and frees them at the next, and with
// its memory statistics on SQLite takes a lock and counts around each of
// those allocations: about a sixth of a keyed read. Nothing in the process
// reads the statistics (they serve sqlite3_memory_used and the heap
// limits). The setting is the library's, for the whole process, and holds
// only when made before the library starts: before the first connection
// loads the driver. When the library already runs, SQLite refuses it and
// nothing changes.
//
// Nor does it lock each connection around every call (the driver makes two
// calls a value it reads: a tenth of a whole scan): the process has its one
// connection, used by the program's thread alone, and a thread of its own
// that opens another (a test's server) uses that one alone. SQLite's
// multi-thread mode asks no more than that.
void configure_sqlite_library()
{
    // Made once, by the first caller.
    static const int status = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) | sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    (void)status;
}

namespace {

int connect_with(const std::string& connection)
{
    auto& s = odbc();
    std::string text = connection;
    SQLCHAR out[512];
    SQLSMALLINT outlen = 0;
    SQLRETURN r = SQLDriverConnect(s.dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQLSMALLINT(text.size()),
                                   out, sizeof out, &outlen, SQL_DRIVER_NOPROMPT);
    std::memset(text.data(), 0, text.size());
    if (SQL_SUCCEEDED(r))
        return 0;
    return odbc_error(SQL_HANDLE_DBC, s.dbc);
}

int16_t kind_of_dbms(const char* name, int16_t& single_row)
{
    single_row = 0;
    if (std::strcmp(name, "Microsoft SQL Server") == 0)
        return dbk::sql_server;
    if (std::strcmp(name, "IBM DB2 ODBC DRIVER") == 0 || std::strncmp(name, "DB2/", 4) == 0)
        return dbk::db2;
    if (std::strcmp(name, "DB2 UDB") == 0) {
        single_row = 1;
        return dbk::db2;
    }
    if (std::strcmp(name, "SQLite") == 0)
        return dbk::sqlite;
    if (std::strcmp(name, "PostgreSQL") == 0)
        return dbk::postgres;
    return dbk::unknown;
}

void free_handles()
{
    auto& s = odbc();
    if (s.dbc) {
        if (s.connected)
            SQLDisconnect(s.dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, s.dbc);
    }
    if (s.env)
        SQLFreeHandle(SQL_HANDLE_ENV, s.env);
    s.dbc = nullptr;
    s.env = nullptr;
    s.connected = false;
}

bool version_below(SQLUSMALLINT info, const char* minimum)
{
    char v[64] = "";
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(odbc().dbc, info, v, sizeof v, &len)))
        return false;  // a version that cannot be read passes
    return std::strcmp(v, minimum) < 0;
}

int fail_connect(const char* text, const char* title)
{
    odbc_message(text, title);
    free_handles();
    odbc().kind = dbk::unknown;
    return -1;
}

// A statement run once at connection; its failure is not the connection's.
void run_setting(const char* sql)
{
    if (odbc().native) {
        native_run(sql);
        return;
    }
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, odbc().dbc, &st)))
        return;
    SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

int connected_settings();

}  // namespace

// The connection's lock time-out: lock_timeout_ms, or none in no-wait mode
// (on PostgreSQL 0 would mean no limit: the least is 1 ms). On SQLite it is
// the library's busy time-out, which takes the place of the driver's wait;
// the driver tries a statement that meets a lock twice, so each try waits
// half of it (a native connection tries once).
void odbc_apply_lock_wait()
{
    auto& s = odbc();
    // On PostgreSQL a rollback undoes a setting made in its transaction.
    s.lock_wait_in_transaction = s.transaction;
    const int ms = s.no_wait ? 0 : s.lock_timeout_ms;
    char setting[64];
    switch (s.kind) {
    case dbk::sql_server:
        std::snprintf(setting, sizeof setting, "set lock_timeout %d", ms);
        break;
    case dbk::postgres:
        std::snprintf(setting, sizeof setting, "set lock_timeout = %d", std::max(ms, 1));
        break;
    case dbk::sqlite:
        std::snprintf(setting, sizeof setting, "PRAGMA busy_timeout = %d", s.native ? ms : ms / 2);
        break;
    default:
        return;
    }
    run_setting(setting);
}

void odbc_set_no_wait(bool no_wait)
{
    auto& s = odbc();
    if (s.no_wait == no_wait)
        return;
    s.no_wait = no_wait;
    if (s.connected && !s.dry_run)
        odbc_apply_lock_wait();
}

int odbc_connect(const char* text)
{
    auto& s = odbc();
    if (s.connected)
        odbc_disconnect();
    connection_request req;
    build_connection(text, req);
    configure_sqlite_library();
    if (req.embedded) {
        if (native_connect(req.database_file) < 0) {
            char line[300];
            std::snprintf(line, sizeof line, "Error %d, '%s'", s.last_error, s.last_message);
            odbc_message("Unable to connect to ODBC driver", "QUOLAN ODBC");
            odbc_message(line, "QUOLAN ODBC");
            return -1;
        }
        return connected_settings();
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &s.env)))
            return fail_connect("Unable to connect to ODBC driver", "QUOLAN ODBC");
        SQLSetEnvAttr(s.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, s.env, &s.dbc)))
            return fail_connect("Unable to connect to ODBC driver", "QUOLAN ODBC");
        SQLSetConnectAttr(s.dbc, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_OFF), 0);

        int rc = connect_with(req.connection);
        if (rc != 0 && s.last_error == -1404)
            rc = connect_with(req.connection + ";NEWPWD=" + attribute_value(req.password));
        if (rc != 0) {
            char line[300];
            std::snprintf(line, sizeof line, "Error %d, '%s'", s.last_error, s.last_message);
            odbc_message("Unable to connect to ODBC driver", "QUOLAN ODBC");
            free_handles();
            odbc_message(line, "QUOLAN ODBC");
            iserrno = rc;
            return -1;
        }
        s.connected = true;
        std::memset(req.password.data(), 0, req.password.size());

        char name[128] = "";
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetInfo(s.dbc, SQL_DBMS_NAME, name, sizeof name, &len)))
            return fail_connect("Unable to obtain ODBC driver info", "QUOLAN ODBC");
        s.kind = kind_of_dbms(name, s.single_row);
        if (s.kind == dbk::unknown) {
            char line[200];
            if (std::strcmp(name, "QUOLAN") == 0)
                std::snprintf(line, sizeof line, "Cannot use QUOLAN ODBC client driver");
            else
                std::snprintf(line, sizeof line, "Unsupported RDBMS or ODBC Driver '%s'", name);
            return fail_connect(line, "QUOLAN ODBC");
        }
        // PostgreSQL ends a whole transaction at its first failing statement
        // unless the driver rolls back to the statement; a program that
        // inserts, meets a duplicate and then updates depends on it.
        if (s.kind == dbk::postgres && attempt == 0 && req.connection.find("Protocol=") == std::string::npos) {
            free_handles();
            req.connection += ";Protocol=7.4-2";
            continue;
        }
        break;
    }

    if (s.kind == dbk::sql_server) {
        if (version_below(SQL_DBMS_VER, "07.00"))
            return fail_connect("Database version is too old.\nMinimum version supported is 7.0",
                                "QUOLAN - SQL Server");
        if (version_below(SQL_DRIVER_VER, "03.70"))
            return fail_connect("ODBC driver version is too old.\nMinimum version supported is 3.70",
                                "QUOLAN - SQL Server");
    }

    for (auto& slot : s.slots)
        slot = stmt_slot{};
    SQLSetConnectAttr(s.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return connected_settings();
}

namespace {

// The settings each kind gets once connected.
int connected_settings()
{
    auto& s = odbc();
    switch (s.kind) {
    case dbk::db2:
        SQLSetConnectAttr(s.dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0);
        break;
    case dbk::sqlite:
        // Readers never wait for a writer. The SQLite driver sets
        // synchronous to NORMAL on its connections; a native one does too.
        run_setting("PRAGMA journal_mode=WAL");
        if (s.native)
            run_setting("PRAGMA synchronous = NORMAL");
        break;
    case dbk::postgres:
        // The session speaks UTF-8, which holds every character another
        // application may have stored: a LATIN1 session has the server
        // fail a whole page of a fetch at the first character it cannot
        // carry. The system's ISO-8859-1 texts are converted here, a
        // character outside it read as '?' (sql_dialect's utf8_texts).
        run_setting("set client_encoding to 'UTF8'");
        break;
    }
    odbc_apply_lock_wait();
    if (collation().state == -1)
        load_sortorder();
    return 0;
}

}  // namespace

void odbc_disconnect()
{
    auto& s = odbc();
    if (s.native) {
        native_disconnect();
        s.kind = dbk::unknown;
        s.db_selected = false;
        s.current_db[0] = 0;
        s.reselect = true;
        return;
    }
    if (!s.env && !s.dbc)
        return;
    for (int i = 0; i < max_stmt_slots; ++i)
        if (s.slots[i].handle)
            free_stmt_slot(i, true);
    free_handles();
    s.kind = dbk::unknown;
    s.single_row = 0;
    s.db_selected = false;
    s.current_db[0] = 0;
    s.reselect = true;
}

int ensure_connected()
{
    auto& s = odbc();
    if (s.connected || s.dry_run)
        return 0;
    return odbc_connect(nullptr);
}

}  // namespace quo
