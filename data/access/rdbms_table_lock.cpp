// Exclusive table locks that last as long as the opens that take them.
//
// An exclusive open (a load into its destination) must keep every other
// exclusive open of its table away until it closes, across the
// transactions it commits on the way; a lock of the database's own (LOCK
// TABLE) ends with its transaction. So the lock is one the session holds:
// on PostgreSQL a session advisory lock keyed by the table's name, on
// SQLite an open-file-description lock on the key's byte of a lock file
// beside the database. Both end with the process however it ends, so a
// load that was killed leaves no lock behind. Another session waits for
// the lock up to the connection's lock time-out (none in no-wait mode) and
// then gets 107. The other kinds keep the lock of the open's transaction.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/access/odbc.h"
#include "data/access/odbc_native.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"
#include "platform/files.h"

namespace quo {

namespace {

// The key of a table: 63 bits of the FNV-1a hash of its name as the
// statements write it.
int64_t table_key(const std::string& table)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : table) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return int64_t(h >> 1);
}

int lock_wait_ms() { return odbc().no_wait ? 0 : odbc().lock_timeout_ms; }

// The file of the embedded database's main schema ("" when the driver
// does not tell).
std::string sqlite_database_file()
{
    if (odbc().native)
        return native_database_file();
    const int slot = table_statement_slot(1);
    if (slot < 0)
        return "";
    SQLHSTMT st = stmt_handle(slot);
    std::string file;
    if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>("pragma database_list")), SQL_NTS)))
        while (file.empty() && SQL_SUCCEEDED(SQLFetch(st))) {
            char name[64] = "", path[4096] = "";
            SQLLEN n = 0;
            SQLGetData(st, 2, SQL_C_CHAR, name, sizeof name, &n);
            SQLGetData(st, 3, SQL_C_CHAR, path, sizeof path, &n);
            if (std::string(name) == "main")
                file = path;
        }
    free_stmt_slot(slot, true);
    return file;
}

// The lock file beside the embedded database, opened once; -1 with iserrno.
int sqlite_lock_file()
{
    auto& r = rdbms();
    if (r.lock_file >= 0)
        return r.lock_file;
    const std::string db = sqlite_database_file();
    if (db.empty()) {
        iserrno = 2;
        return -1;
    }
    // Whoever may write the database may write its lock file: a new one
    // takes the database's permissions.
    const std::string path = db + "-tablelocks";
    struct stat st;
    const mode_t mode = ::stat(db.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    r.lock_file = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (r.lock_file >= 0)
        ::fchmod(r.lock_file, mode);
    else if (errno == EEXIST)
        r.lock_file = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (r.lock_file < 0)
        iserrno = errno;
    return r.lock_file;
}

// The advisory lock statement of PostgreSQL on the key.
int run_advisory(const char* function, int64_t key)
{
    char text[96];
    std::snprintf(text, sizeof text, "select %s(%lld)", function, static_cast<long long>(key));
    sql_start();
    sql_append(text);
    return run_table_statement();
}

// Offsets of the lock file: the key's low 40 bits.
long long lock_offset(int64_t key) { return key & ((1ll << 40) - 1); }

}  // namespace

int take_table_lock(const std::string& table)
{
    auto& r = rdbms();
    auto held = r.table_locks.find(table);
    if (held != r.table_locks.end()) {
        ++held->second;
        return 0;
    }
    const int64_t key = table_key(table);
    switch (odbc().kind) {
    case dbk::postgres:
        // Waits as long as the connection's lock time-out, then fails with
        // the lock error (107).
        if (run_advisory("pg_advisory_lock", key) < 0)
            return -1;
        break;
    case dbk::sqlite: {
        const int fd = sqlite_lock_file();
        if (fd < 0)
            return -1;
        if (platform::lock_file_byte(fd, lock_offset(key), lock_wait_ms()) < 0) {
            iserrno = errno == EAGAIN ? 107 : errno;
            return -1;
        }
        break;
    }
    default:
        return 0;
    }
    r.table_locks[table] = 1;
    return 0;
}

void release_table_lock(const std::string& table)
{
    auto& r = rdbms();
    auto held = r.table_locks.find(table);
    if (held == r.table_locks.end() || --held->second > 0)
        return;
    r.table_locks.erase(held);
    const int64_t key = table_key(table);
    const int e = iserrno;
    if (odbc().kind == dbk::postgres && odbc().connected)
        run_advisory("pg_advisory_unlock", key);
    else if (odbc().kind == dbk::sqlite && r.lock_file >= 0)
        platform::unlock_file_byte(r.lock_file, lock_offset(key));
    iserrno = e;
}

void drop_table_locks()
{
    auto& r = rdbms();
    if (!r.table_locks.empty() && odbc().kind == dbk::postgres && odbc().connected) {
        sql_start();
        sql_append("select pg_advisory_unlock_all()");
        run_table_statement();
    }
    if (r.lock_file >= 0)
        ::close(r.lock_file);
    r.lock_file = -1;
    r.table_locks.clear();
}

}  // namespace quo
