#include "data/table_permissions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>

#include "base/login.h"
#include "base/messages.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "platform/files.h"

namespace quo {

table_permissions_state& table_permissions()
{
    static table_permissions_state s;
    return s;
}

namespace {

int io(int op, uint32_t flags, void* buffer, int keyno = 0)
{
    auto& s = table_permissions();
    return file_io(op, flags, s.handle, buffer, 0, nullptr, keyno, s.definition);
}

}  // namespace

uint8_t* define_dbperm(const char* path)
{
    static table_obj_desc object{"dbperm", 'I', '0', 0};
    static table_field_desc fields[] = {
        {"db_user_name", dbperm::user_len, 'A', 1, 0, 0},
        {"db_database_name", dbperm::database_len, 'A', 1, 0, 0},
        {"db_rec_type", 1, 'A', 1, 0, 0},
        {"db_object_name", dbperm::object_len, 'A', 1, 0, 0},
        {"db_access_codes", 1, 'A', dbperm::access_count, 0, 0},
    };
    static const table_key_desc keys[] = {
        {{{"db_user_name", 0}, {"db_database_name", 0}, {"db_rec_type", 0}, {"db_object_name", 0}}, 0},
        {{{"db_database_name", 0}, {"db_user_name", 0}, {"db_rec_type", 0}, {"db_object_name", 0}}, 0},
    };
    return define_file(path, &object, fields, 5, keys, 2);
}

namespace {

void put_padded(uint8_t* rec, int at, int len, const std::string& text)
{
    std::memset(rec + at, ' ', size_t(len));
    std::memcpy(rec + at, text.data(), std::min(text.size(), size_t(len)));
}

// The report of a file that cannot be used, once per process.
void report_unusable(bool missing)
{
    auto& s = table_permissions();
    const auto& r = s.rules;
    if (s.reported || !r.report || r.message <= 0 || (missing && !r.report_missing))
        return;
    s.reported = true;
    std::string text = std::string(message_text(r.message)) + " '" + s.path + "'";
    r.report(text.c_str());
}

void set_unusable(bool missing)
{
    auto& s = table_permissions();
    s.state = table_permissions_state::phase::unusable;
    s.fallback = missing ? s.rules.missing : s.rules.unreadable;
    report_unusable(missing);
}

// Reads the records of key 1 from (user, database) on while the leading
// key parts counted by parts (1 the user, 2 the user and the database)
// equal the start's, handing each to take. False when a read fails other
// than at the end of the file.
template <typename Take>
bool read_records(const std::string& user, const std::string& database, int parts, Take take)
{
    uint8_t rec[dbperm::record_size];
    std::memset(rec, ' ', sizeof rec);
    put_padded(rec, dbperm::user, dbperm::user_len, user);
    put_padded(rec, dbperm::database, dbperm::database_len, database);
    const size_t compared = parts == 1 ? size_t(dbperm::user_len) : size_t(dbperm::user_len + dbperm::database_len);
    uint8_t want[dbperm::user_len + dbperm::database_len];
    std::memcpy(want, rec, sizeof want);
    // The read may stop where the leading key parts change.
    const uint32_t bound = uint32_t(parts) << 24;
    if (io(am_start, bound, rec, 1) < 0)
        return iserrno == 110 || iserrno == 111;
    for (;;) {
        if (io(am_read, amf::next | bound, rec, 1) < 0)
            return iserrno == 110;
        if (std::memcmp(rec, want, compared) != 0)
            return true;
        take(rec);
    }
}

// A text field of a record up to its first blank.
std::string field_text(const uint8_t* rec, int at, int len)
{
    const char* text = reinterpret_cast<const char*>(rec + at);
    size_t n = 0;
    while (n < size_t(len) && text[n] != ' ' && text[n] != '\0')
        ++n;
    return std::string(text, n);
}

perm_entry entry_of(const uint8_t* rec)
{
    return {field_text(rec, dbperm::object, dbperm::object_len), char(rec[dbperm::rec_type])};
}

// The entries of one (user, database) pair, in key order.
bool load_list(const std::string& user, const std::string& database, std::vector<perm_entry>& out)
{
    out.clear();
    if (database.empty())
        return true;
    return read_records(user, database, 2, [&](const uint8_t* rec) { out.push_back(entry_of(rec)); });
}

// The entries of one user for every database the file names for it, by
// database ("*" and a blank database are no database of their own).
bool load_by_database(const std::string& user, std::map<std::string, std::vector<perm_entry>>& out)
{
    out.clear();
    return read_records(user, "", 1, [&](const uint8_t* rec) {
        std::string database = field_text(rec, dbperm::database, dbperm::database_len);
        if (!database.empty() && database != "*")
            out[database].push_back(entry_of(rec));
    });
}

enum class decision { undecided, allowed, denied };

// The most specific applying entry of one list.
decision decide(const std::vector<perm_entry>& list, const std::string& object)
{
    decision result = decision::undecided;
    size_t best_prefix = 0;
    bool any_prefix = false;
    for (const auto& e : list) {
        bool exact = e.name == object;
        bool applies = exact;
        if (!exact && !e.name.empty() && e.name.back() == '*') {
            size_t n = e.name.size() - 1;
            if (object.size() >= n && object.compare(0, n, e.name, 0, n) == 0 && (!any_prefix || n > best_prefix)) {
                applies = true;
                any_prefix = true;
                best_prefix = n;
            }
        }
        if (applies) {
            if (e.type == 'G' || e.type == 'g')
                result = decision::allowed;
            else if (e.type == 'D' || e.type == 'd')
                result = decision::denied;
        }
        if (exact)
            break;
    }
    return result;
}

// Brings the first three lists to this user and database. False when a
// read failed; the lists are then loaded again by the next check.
bool load_lists(const std::string& user, const std::string& database)
{
    auto& s = table_permissions();
    bool ok = true;
    bool database_changed = !s.lists_loaded || database != s.list_database;
    bool user_changed = !s.lists_loaded || user != s.list_user;
    if (database_changed) {
        ok = load_list(user, database, s.user_db) && ok;
        ok = load_list("*", database, s.any_db) && ok;
    } else if (user_changed)
        ok = load_list(user, database, s.user_db) && ok;
    if (user_changed)
        ok = load_list(user, "*", s.user_any) && ok;
    s.list_user = user;
    s.list_database = database;
    s.lists_loaded = ok;
    return ok;
}

std::string trimmed_name(const std::string& text, size_t len)
{
    std::string t = text.substr(0, len);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
        t.pop_back();
    return t;
}

// The answer of the four lists in their order: the first that decides, else
// denied when any has entries and allowed when all are empty.
int decide_lists(std::initializer_list<const std::vector<perm_entry>*> lists, const std::string& object)
{
    for (const auto* list : lists) {
        decision d = decide(*list, object);
        if (d != decision::undecided)
            return d == decision::allowed ? 0 : -1;
    }
    for (const auto* list : lists)
        if (!list->empty())
            return -1;
    return 0;
}

// The user's and everybody's entries of every database, for checks without
// one. False when a read failed; they are then loaded again by the next.
bool load_every_database(const std::string& user)
{
    auto& s = table_permissions();
    if (!s.any_by_database_loaded) {
        if (!load_by_database("*", s.any_by_database))
            return false;
        s.any_by_database_loaded = true;
    }
    if (!s.user_by_database_loaded || s.by_database_user != user) {
        s.user_by_database_loaded = false;
        if (!load_by_database(user, s.user_by_database))
            return false;
        s.by_database_user = user;
        s.user_by_database_loaded = true;
    }
    return true;
}

}  // namespace

void reset_table_permissions()
{
    auto& s = table_permissions();
    if (s.handle >= 0)
        io(am_close, 0, nullptr);
    std::free(s.definition);
    s = table_permissions_state{};
}

std::string database_for_directory(const std::string& directory)
{
    std::string path = found_roots().shared_lib + "databases";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return "";
    std::string result;
    std::string line;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::fgetc(f)) != EOF && c != '\n')
            line += char(c);
        // Trailing white space and control characters do not count.
        while (!line.empty() && (unsigned char)line.back() <= ' ')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos)
            continue;
        size_t dir = line.find_first_not_of(" \t", end);
        if (line.compare(dir, std::string::npos, directory) == 0) {
            result = line.substr(start, std::min(end - start, size_t(dbperm::database_len)));
            break;
        }
    }
    std::fclose(f);
    return result;
}

const std::string& find_database_name()
{
    auto& s = table_permissions();
    if (!s.database_found) {
        s.database = database_for_directory(platform::current_dir());
        s.database_found = true;
    }
    return s.database;
}

int open_table_permissions(const table_permission_rules& rules)
{
    using phase = table_permissions_state::phase;
    auto& s = table_permissions();
    if (s.state == phase::open)
        return 0;
    if (s.state != phase::unopened)
        return -1;
    s.rules = rules;
    s.state = phase::opening;
    s.path = found_roots().shared_root + "sysinfo/DBPERM0";
    s.definition = define_dbperm(s.path.c_str());
    if (!s.definition) {
        set_unusable(false);
        return -1;
    }
    // Looked up before it is opened: the open's probe of a table that is
    // not there is a failed statement, which the database server logs.
    if (io(am_exists, 0, s.path.data()) < 0) {
        set_unusable(iserrno == 2);
        return -1;
    }
    int h = io(am_open, amf::read_only, s.path.data());
    if (h < 0) {
        set_unusable(iserrno == 2);
        return -1;
    }
    s.handle = h;
    if (!load_list("*", "*", s.any_any)) {
        set_unusable(false);
        return -1;
    }
    s.state = phase::open;
    return 0;
}

int check_table_permission(const char* user, const char* database, const char* object)
{
    using phase = table_permissions_state::phase;
    auto& s = table_permissions();
    if (s.state == phase::unopened)
        open_table_permissions(table_permission_rules{});
    // Only the file's own open runs while it is being opened.
    if (s.state == phase::opening)
        return 0;
    if (s.state == phase::unusable)
        return s.fallback == perm_fallback::allow ? 0 : -1;

    std::string who = trimmed_name(user && *user ? user : get_login_name(), dbperm::user_len);
    std::string where = trimmed_name(database ? database : find_database_name(), dbperm::database_len);
    std::string name = object ? object : "";
    const int unreadable = s.rules.unreadable == perm_fallback::allow ? 0 : -1;
    if (!load_lists(who, where))
        return unreadable;
    if (!where.empty())
        return decide_lists({&s.user_db, &s.user_any, &s.any_db, &s.any_any}, name);

    // No database: the one the connection would have had cannot be told,
    // so the object must be allowed in every database the file names for
    // the user or for every user, and with the "*" lists alone (the
    // database "", which no record names).
    if (!load_every_database(who))
        return unreadable;
    const std::vector<perm_entry> none;
    auto entries = [&](const std::map<std::string, std::vector<perm_entry>>& by, const std::string& database) {
        auto it = by.find(database);
        return it == by.end() ? &none : &it->second;
    };
    std::set<std::string> databases;
    for (const auto* by : {&s.user_by_database, &s.any_by_database})
        for (const auto& named : *by)
            databases.insert(named.first);
    databases.insert("");
    for (const std::string& database : databases)
        if (decide_lists({entries(s.user_by_database, database), &s.user_any, entries(s.any_by_database, database),
                          &s.any_any},
                         name) != 0)
            return -1;
    return 0;
}

}  // namespace quo
