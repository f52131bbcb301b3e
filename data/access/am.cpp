/*
 * Maps a file-type letter to the driver function that does its input and output, and turns error
 * numbers into text. A caller looks the driver up in am_table and calls it; the table can be
 * changed while the program runs, so a driver pointer kept from an earlier lookup may be out of
 * date. Failures travel through shared globals: iserrno holds the number, and the last database
 * error is kept apart with its message, to be matched by number when file_error_text builds its
 * line. Nothing here takes a lock.
 */
#include "data/access/am.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "data/access/db_handle.h"
#include "data/access/memfile.h"
#include "data/access/plainfile.h"
#include "data/access/rdbms_io.h"

namespace quo {

int iserrno = 0;
rec_pos global_pos{};

bool rec_pos_is_zero(const rec_pos& pos)
{
    for (uint8_t b : pos.bytes)
        if (b)
            return false;
    return true;
}

// The entry with letter 0 ends both search loops and must stay last. Letters are case-sensitive: T
// and t have different drivers.
am_entry am_table[] = {
    {'I', rdbms_io},         {'M', mem_file_io},     {'S', seq_file_io},     {'T', text_file_io},
    {'E', delim_file_io_e},  {'P', delim_file_io_p}, {'D', rdbms_io_key0},        {'C', dat_file_io},
    {'t', text_file_io_raw}, {'N', bin_file_io},     {0, nullptr},
};

am_driver find_am_driver(int letter)
{
    for (am_entry* e = am_table; e->letter; ++e)
        if (e->letter == uint32_t(letter))
            return e->driver;
    return nullptr;
}

// Changes the entry in place, so later lookups see the new driver. Null for a letter outside
// built_in stays in the entry, and find_am_driver then answers null for it.
void set_am_driver(int letter, am_driver driver)
{
    // The table as built, for putting a driver back.
    static const am_entry built_in[] = {
        {'I', rdbms_io}, {'D', rdbms_io_key0}, {0, nullptr},
    };
    for (am_entry* e = am_table; e->letter; ++e) {
        if (e->letter != uint32_t(letter))
            continue;
        e->driver = driver;
        // Runs only when driver is null.
        for (const am_entry* b = built_in; !driver && b->letter; ++b)
            if (b->letter == uint32_t(letter))
                e->driver = b->driver;
    }
}

// ---- error texts ---------------------------------------------------------

static const char* const file_errors[] = {
    "Record already exists", "File not open", "Bad argument/operation", "Bad key description",
    "Too many files open", "File definition incorrect or corrupt", "Exclusive access required",
    "Record or file is locked", "Index already exists", "Can't delete primary key", "End/start of file",
    "Record not found", "No current record", "File is exclusively locked", "Filename is too long",
    "Can't create lock file", "Can't allocate adequate memory", "Bad custom collating",
    "Can't read log file record", "Bad transaction log file record", "Can't open transaction log file",
    "Can't write to transaction log file", "Not in transaction", "No shared memory",
    "Beggining of transaction not found", "Cannot use network file server", "Bad record number",
    "No primary key", "No logging", "Too many users", "Dbspace not found", "No free disk space",
    "Record too long", "Audit trail exists", "No more locks", "tblspace does not exist", "No more extents",
    "Chunk table overflow", "dbspace table overflow", "logfile table overflow", "",
    "tblspace table overflow", "Overflow of tblspace page", "Deadlock detected", "Key value locked",
    "System does not have disk mirroring", "The other copy of this disk is disabled", "Archive in progress",
    "dbspace is not empty", "Database daemon no longer running",
};
static_assert(sizeof file_errors / sizeof file_errors[0] == 50, "file errors 100 to 149");

static const char* const system_errors[] = {
    "Change of index in sequential read",
    "Change of direction during sequential read",
    "Current record altered since last FETCH",
    "Record/File not locked",
    "At beginning of list",
    "Object is part of an active transaction set",
    "Transaction is in progress",
    "Field/s specified not in original list selected",
    "Server does not provide functionality required",
    "Too many servers active at once",
    "Network access is not allowed",
    "Record contents changed by another process",
    "Line would not read back as the record",
    "Value out of range for its field",
    "Duplicate keys: the unique index cannot be built",
};
// Ties the table to the highest constant of ise: 10014 - 10000 + 1 = 15 texts. A new error needs
// both its constant and its text, in the same position.
static_assert(sizeof system_errors / sizeof system_errors[0] == ise::index_unbuildable - 10000 + 1,
              "errors 10000 to the last of ise");

namespace {
struct db_error_state {
    int number = 0;
    char message[512] = "";
};
db_error_state& db_error()
{
    static db_error_state s;
    return s;
}
}  // namespace

// Replaces the previous error. A message over 511 characters is cut, and null is stored as an
// empty text.
void set_last_db_error(int n, const char* message)
{
    db_error().number = n;
    std::snprintf(db_error().message, sizeof db_error().message, "%s", message ? message : "");
}

// For -1, iserrno wins over errno; if both are 0, n stays -1. The longest database message still
// fits the 600-byte buffer with its heading.
const char* file_error_text(int n)
{
    static char text[600];
    if (n == -1) {
        if (iserrno)
            n = iserrno;
        else if (errno)
            n = errno;
    }
    // The order of the tests matters, as number ranges can overlap: a database error numbered
    // 10003 gets the text of system_errors[3], and one equal to a known errno value gets the
    // system's text. The stored database message is used only if its number equals n; -942 is then
    // shown as 942, while -1 keeps its sign.
    if (n >= 10000 && n < 10000 + int(sizeof system_errors / sizeof system_errors[0]))
        std::snprintf(text, sizeof text, "%s error %d - %s", "QUOLAN", n, system_errors[n - 10000]);
    else if (n >= 100 && n <= 149)
        std::snprintf(text, sizeof text, "%s error %d - %s", "File", n, file_errors[n - 100]);
    else if (n > 0 && std::strncmp(std::strerror(n), "Unknown", 7) != 0)
        std::snprintf(text, sizeof text, "%s error %d - %s", "System", n, std::strerror(n));
    else if (n != 0 && n == db_error().number)
        std::snprintf(text, sizeof text, "%s error %d - %s", "ODBC", n < -1 ? -n : n, db_error().message);
    else
        std::snprintf(text, sizeof text, "error = %d", n);
    return text;
}

}  // namespace quo
