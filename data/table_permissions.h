// Table permissions: which data objects a user may see and query, for the
// programs that answer for others (the ODBC back end, the SQL query tool).
//
// The rules live in the permissions file sysinfo/DBPERM0 under the shared
// root, an indexed file (type I) of 69-byte records, blank-padded texts:
//   0 user name (14, "*" every user)     14 database name (14, "*" every one)
//  28 record type (1: G grant, D deny)   29 object name (30, a trailing '*'
//  59 access codes (10 x 1, not read)        makes it a prefix)
// Key 1: user, database, record type, object name.
//
// The database is the one lib/databases (shared root) names for the current
// directory: each line a name, white space, a directory.
//
// A check consults four lists, each the entries of one (user, database)
// pair in key order: (user, database), (user, "*"), ("*", database),
// ("*", "*"). Within a list the most specific applying entry decides (an
// exact name ends the search; a longer prefix beats a shorter one); the
// first list that decides answers. When no list decides, the answer is
// denied if any list has entries and allowed when all are empty.
//
// Without a database (the current directory is not in lib/databases, or
// the file is missing) the rules of the database that was meant cannot be
// told, and a client must not escape them by where it starts: an object is
// then allowed only when it is allowed with the (user, "*") and ("*", "*")
// lists alone and also in every database that a record of the user or of
// "*" names.
//
// The module needs no program state beyond the login name: the caller
// says, through table_permission_rules, what a file that cannot be used
// means for it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quo {

// What every check answers when the permissions file cannot be used.
enum class perm_fallback : uint8_t { allow, deny };

struct table_permission_rules {
    perm_fallback missing = perm_fallback::deny;     // the file does not exist
    perm_fallback unreadable = perm_fallback::deny;  // it cannot be defined, opened or read
    // The report, made once per process: the text of this message, a blank
    // and the file's path in single quotes, handed to report. No report
    // when either is unset.
    int message = 0;
    void (*report)(const char* text) = nullptr;
    bool report_missing = false;  // report a missing file too, not only an unreadable one
};

namespace dbperm {
constexpr int user = 0, user_len = 14;
constexpr int database = 14, database_len = 14;
constexpr int rec_type = 28;
constexpr int object = 29, object_len = 30;
constexpr int access_codes = 59, access_count = 10;
constexpr int record_size = 69;
}  // namespace dbperm

struct perm_entry {
    std::string name;  // the object name up to its first blank
    char type;         // the record type letter as stored
};

struct table_permissions_state {
    enum class phase : uint8_t { unopened, opening, open, unusable };
    phase state = phase::unopened;
    perm_fallback fallback = perm_fallback::deny;  // the answer while unusable
    table_permission_rules rules;
    bool reported = false;
    std::string path;
    uint8_t* definition = nullptr;
    int handle = -1;
    bool database_found = false;
    std::string database;
    // The four lists and the pairs the first three were loaded for.
    std::vector<perm_entry> user_db, user_any, any_db, any_any;
    bool lists_loaded = false;
    std::string list_user, list_database;
    // For checks without a database: the entries of a user and of "*" by
    // each database the file names, and the user they were loaded for.
    std::map<std::string, std::vector<perm_entry>> user_by_database, any_by_database;
    bool user_by_database_loaded = false, any_by_database_loaded = false;
    std::string by_database_user;
};
table_permissions_state& table_permissions();
// The permissions file's description for this path (fields and both keys),
// for the file's own open and for whoever fills the file; the caller frees
// it (std::free). Null when memory runs out.
uint8_t* define_dbperm(const char* path);
// Closes the file and forgets everything, the database name too (for tests).
void reset_table_permissions();

// The database name of lib/databases for a directory (the first line whose
// directory equals it exactly), at most 14 characters; "" when the file is
// missing or no line names it.
std::string database_for_directory(const std::string& directory);
// The database of the current directory, found on the first call.
const std::string& find_database_name();

// Opens the permissions file once per process with these rules and loads
// the ("*", "*") list. 0 when open, -1 when the file cannot be used (the
// checks then answer the rules' fallback). A later call answers the first
// one's outcome and keeps its rules.
int open_table_permissions(const table_permission_rules& rules);
// The permission of one object: 0 allowed, -1 denied. Null or empty user:
// the login name (get_login_name); null database: find_database_name().
// Opens the file with the default rules (both fallbacks deny) when no
// open_table_permissions came first.
int check_table_permission(const char* user, const char* database, const char* object);

}  // namespace quo
