/*
 * Opens up to max_dictionaries data dictionaries, each a set of tables named by location and
 * letters, and finds, walks and changes their rows. specs() holds what is common to all of them
 * (columns, keys, definition, default buffer), while ds() holds per dictionary the handles, the
 * key in use and the driver flags. Calls pass through table_io, which joins the two. A negative
 * index makes the find and start functions search the dictionaries in the order they were opened;
 * the one that answers becomes current, and next_dict_row and delete_dict_row use it when they too
 * get a negative index. dict_record reads and sets columns by name in a row's bytes.
 */
#include "data/dictionary.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "base/optable/optable.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/access/filedef.h"
#include "data/access/rdbms_io.h"
#include "data/access/remote.h"
#include "data/access/sql_text.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

// Field types of the tables: S n texts ended by NUL, A n blank-filled texts,
// N2 unsigned 2-byte integers, D2 day numbers, T4 times.
constexpr int16_t n2 = 0x2080, n2s = 0x2020, d2 = 0x2080, t4 = 0x2100;
#define S(name, n) {name, n, 'S', 1, 0, 0}
#define A(name, n) {name, n, 'A', 1, 0, 0}
#define N(name) {name, n2, 'N', 1, 0, 0}
#define NS(name) {name, n2s, 'N', 1, 0, 0}

// The order and sizes of the columns are the layout of the stored row, so a change here no longer
// fits existing tables. Adding a column also means raising the count in specs(), and buffer_size
// if the row grows.
table_field_desc object_fields[] = {
    S("obj_name", 30), N("obj_id"), N("obj_old_id"), S("obj_doc", 40), N("obj_recsize"), NS("obj_sec"),
    S("obj_file", 40), S("obj_group", 8), S("obj_version", 1), S("obj_type", 1), S("obj_sep", 1),
    S("obj_filler1", 1), {"obj_date", d2, 'D', 1, 0, 0}, {"obj_time", t4, 'T', 1, 0, 0}, S("obj_user", 8),
};
table_field_desc field_fields[] = {
    S("fld_name", 30), N("fld_id"), N("fld_old_id"), N("fld_like_id"), N("fld_size"), N("fld_desc"),
    S("fld_type", 1), S("fld_filler1", 1), NS("fld_sec"), N("fld_occurs"), S("fld_doc", 40),
    S("fld_col_name", 16), N("fld_flags"), {"fld_date", d2, 'D', 1, 0, 0}, {"fld_time", t4, 'T', 1, 0, 0},
    S("fld_user", 8),
};
table_field_desc record_fields[] = {N("obj_id"), N("fld_id"), N("rec_offset")};
// The last two columns are arrays of 8, one element per key field: 4 * 2 + 8 * 2 + 8 * 1 makes the
// 32 bytes given as this table's buffer size.
table_field_desc key_fields[] = {
    N("obj_id"), N("index_no"), N("key_flags"), N("num_fields"), {"k_fld_id", n2, 'N', 8, 0, 0},
    {"k_desc_flag", 1, 'A', 8, 0, 0},
};
table_field_desc doc_fields[] = {NS("doc_type"), N("doc_id"), N("doc_line_no"), S("doc_line", 80)};
table_field_desc obj_rel_fields[] = {
    N("obj_id"), N("to_obj_id"), A("from_relation", 1), A("to_relation", 1), N("from_index_no"), N("to_index_no"),
};
table_field_desc prog_rel_fields[] = {A("prog_name", 10), A("sys_name", 14), N("prog_id")};
table_field_desc prog_obj_fields[] = {N("prog_id"), N("obj_id"), N("prog_flags")};
#undef S
#undef A
#undef N
#undef NS

// Describes a key of one to three columns. descending applies to the first column only, and the
// unused parts stay zeroed.
table_key_desc key1(const char* a, const char* b = nullptr, const char* c = nullptr, int16_t flags = 0,
                    int16_t descending = 0)
{
    table_key_desc k{};
    k.parts[0] = {a, descending};
    if (b)
        k.parts[1] = {b, 0};
    if (c)
        k.parts[2] = {c, 0};
    k.flags = flags;
    return k;
}

struct table_spec {
    table_obj_desc object;
    const char* letters;
    int mask;
    int buffer_size;
    table_field_desc* fields;
    int nfields;
    std::vector<table_key_desc> keys;
    // Null until ensure_definition builds it; then kept for every dictionary that has this table.
    uint8_t* definition = nullptr;
    key_desc* key_descs = nullptr;
    std::vector<uint8_t> buffer{};
};

// The tables' definitions live for the process (never destroyed, so that
// they stay valid for every dictionary opened until the end).
std::vector<table_spec>& specs()
{
    // The entries must stand in the order of dict_table, because specs()[table] picks them by
    // position. Nothing may be added after this initialiser: growing the vector would move the
    // entries and break references to them.
    static auto* s = new std::vector<table_spec>([] {
        std::vector<table_spec> v;
        v.push_back({{"dict_object", 'I', '4', 0}, "O", dict_mask::object, 144, object_fields, 15,
                     {key1("obj_name"), key1("obj_id", nullptr, nullptr, 0, 1)}});
        v.push_back({{"dict_field", 'I', '4', 0}, "F", dict_mask::field, 120, field_fields, 16,
                     {key1("fld_name"), key1("fld_id", nullptr, nullptr, 0, 1), key1("fld_like_id", nullptr, nullptr, 1)}});
        v.push_back({{"dict_record", 'I', '4', 0}, "R", dict_mask::record, 6, record_fields, 3,
                     {key1("obj_id", "rec_offset"), key1("fld_id", "obj_id")}});
        v.push_back({{"dict_key", 'I', '4', 0}, "K", dict_mask::key, 32, key_fields, 6,
                     {key1("obj_id", "index_no"), key1("obj_id", nullptr, nullptr, 1)}});
        v.push_back({{"dict_documentation", 'I', '4', 0}, "D", dict_mask::doc, 86, doc_fields, 4,
                     {key1("doc_type", "doc_id", "doc_line_no")}});
        v.push_back({{"dict_obj_rel", 'I', '4', 0}, "OR", dict_mask::obj_rel, 10, obj_rel_fields, 6,
                     {key1("obj_id", nullptr, nullptr, 1)}});
        v.push_back({{"dict_prog_rel", 'I', '4', 0}, "PR", dict_mask::prog_rel, 26, prog_rel_fields, 3,
                     {key1("sys_name", "prog_name"), key1("prog_id")}});
        v.push_back({{"dict_prog_obj", 'I', '4', 0}, "PO", dict_mask::prog_obj, 6, prog_obj_fields, 3,
                     {key1("prog_id", "obj_id"), key1("obj_id", nullptr, nullptr, 1)}});
        for (auto& t : v)
            t.buffer.resize(size_t(t.buffer_size));
        return v;
    }());
    return *s;
}

dictionary_state& ds()
{
    static dictionary_state s;
    static bool initialised = [] {
        // Every handle must start as -1, since 0 could be a valid one. The static flag makes this
        // run once, on the first call.
        for (auto& d : s.dicts) {
            std::fill(std::begin(d.handle), std::end(d.handle), -1);
            std::fill(std::begin(d.current_key), std::end(d.current_key), 0);
            std::fill(std::begin(d.open), std::end(d.open), false);
        }
        return true;
    }();
    (void)initialised;
    return s;
}

// For failures that leave nothing to go on with; callers rely on it not returning, as place_of
// does, which has no return after it.
[[noreturn]] void end_with(const char* fmt, const char* a = nullptr, int n = 0)
{
    hook_message(fmt, a, n);
    hook_terminate(-1);
}

// Builds a table's definition and key descriptions once per process.
bool ensure_definition(table_spec& t)
{
    if (t.definition)
        return true;
    t.definition = define_file(nullptr, &t.object, t.fields, t.nfields, t.keys.data(), int(t.keys.size()));
    if (!t.definition)
        return false;
    t.key_descs = build_keydesc(t.definition);
    return t.key_descs != nullptr;
}

int table_io(dictionary& d, dict_table table, int op, uint32_t flags, void* buffer, int keyno)
{
    // The driver flags are added to each call, so that all of them go to the server, or the local
    // files, that the open used. Without a buffer the table's shared one is used, and the next
    // such call on the same table, in whatever dictionary, overwrites it.
    table_spec& t = specs()[table];
    return file_io(op, flags | d.driver_flags, d.handle[table], buffer ? buffer : t.buffer.data(), t.object.reclen,
                   t.key_descs, keyno, t.definition);
}

bool opens_as_table_only(dict_table table)
{
    // These three are opened without the read-only flag, are created when missing, and may stay
    // closed without failing the dictionary.
    return table == dict_obj_rel_table || table == dict_prog_rel_table || table == dict_prog_obj_table;
}

// The members for OR, PR and PO need an index and an open table.
bool relation_usable(int index, dict_table table)
{
    // Unlike find_dict_row, a negative index is refused here: the relation tables are never
    // searched across dictionaries.
    return index >= 0 && index < ds().count && ds().dicts[index].open[table];
}

// A dictionary's tables made by an SQL script (docs/dictionary.md) must
// name their columns as the tables' definitions do: on SQLite a column name
// the table lacks reads as a text of that name, so a dictionary with other
// names would open as an empty one. A relational table that lacks columns
// ends the run with the names it lacks; a table that is not there, or not a
// table of the relational method, is left to the open.
void check_columns(const dictionary& d, const std::string& name, const table_spec& t)
{
    // Tables on a file server, or kept by another method than the relational one, are not checked.
    if ((d.driver_flags & amf::server_bits) || find_am_driver('I') != rdbms_io)
        return;
    std::vector<std::string> missing;
    // The table's definition holds its own links, as file_io makes it
    // current for a call.
    push_op_image(t.definition, t.definition);
    // The push above and the pop below must stay paired around this call, so that the caller's
    // image is current again before a message is made or the function returns.
    const int lacking = rdbms_missing_columns(name.c_str(), t.definition, missing);
    pop_op_image();
    if (lacking <= 0)
        return;
    std::string list;
    for (const std::string& column : missing)
        list += (list.empty() ? "" : ", ") + column;
    const char* table = get_table_name(name.c_str(), 0);
    hook_message("Dictionary table %s ('%s') lacks the columns %s", table ? unquoted_name(table).c_str() : "?",
                 name.c_str(), list.c_str());
    hook_terminate(-1);
}

void read_version(dictionary& d)
{
    d.version.clear();
    // Location "sales" gives "sales-dict.ver", and "lib/" gives "lib/-dict.ver". If the file is
    // missing the version stays empty, which is no error.
    std::string name = d.location + "-dict.ver";
    table_obj_desc obj{"dict_version", 'T', ' ', 0};
    table_field_desc line{"line", 19, 'A', 1, 0, 0};
    uint8_t* def = define_file(nullptr, &obj, &line, 1, nullptr, 0);
    if (!def)
        return;
    int fd = file_io(am_open, amf::read_only | d.driver_flags, 0, name.data(), 19, nullptr, 0, def);
    if (fd >= 0) {
        // One byte more than the 19 that are read, zeroed beforehand.
        char text[20] = {};
        if (file_io(am_read, amf::next | d.driver_flags, fd, text, 19, nullptr, 0, def) == 0) {
            int n = 19;
            // Blanks and NULs at the end are filling; a line of nothing else gives an empty
            // version.
            while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == 0))
                --n;
            d.version.assign(text, size_t(n));
        }
        file_io(am_close, d.driver_flags, fd, nullptr, 19, nullptr, 0, def);
    }
    // This definition serves one read only, unlike those in specs(), and may go only after the
    // close, which still uses it.
    std::free(def);
}

}  // namespace

dictionary_state& dictionaries() { return ds(); }

void reset_dictionaries()
{
    // Closing comes first, while the handles are still known; it also sets the count to 0, so
    // later searches find no dictionary.
    close_dictionaries();
    ds().mask = dict_mask::standard;
    ds().quiet = false;
    ds().current = 0;
}

uint8_t* dict_definition(dict_table table)
{
    ensure_definition(specs()[table]);
    return specs()[table].definition;
}
int dict_record_size(dict_table table)
{
    // The size is read only after the definition has been built, because define_file is handed
    // t.object and works out the record from the columns.
    ensure_definition(specs()[table]);
    return specs()[table].object.reclen;
}
const char* dict_letters(dict_table table) { return specs()[table].letters; }
uint8_t* dict_buffer(dict_table table) { return specs()[table].buffer.data(); }

// Walks the definition's field links, which are offsets from its start with 0 as the end. An
// unknown column gives -1 here, whereas the members of dict_record end the run.
int dict_column_offset(dict_table table, const char* column)
{
    const uint8_t* def = dict_definition(table);
    for (uint32_t l = u24_at(def, op_object::first_field); l; l = u24_at(def + l, op_obj_field::next_of_object)) {
        uint32_t f = u24_at(def + l, op_obj_field::field);
        if (!std::strcmp(reinterpret_cast<const char*>(def + u24_at(def + f, op_field::name)), column))
            return int(u16_at(def + l, op_obj_field::offset));
    }
    return -1;
}

namespace {

// The place and width of a column of a table's record.
struct column_place {
    int offset = -1;
    // Covers all elements of an array column: 2 * 8 = 16 bytes for k_fld_id, 1 * 8 = 8 for
    // k_desc_flag.
    int width = 0;
};
column_place place_of(dict_table table, const char* column)
{
    const uint8_t* def = dict_definition(table);
    for (uint32_t l = u24_at(def, op_object::first_field); l; l = u24_at(def + l, op_obj_field::next_of_object)) {
        uint32_t f = u24_at(def + l, op_obj_field::field);
        // A column without occurrences has occurs 0 or 1; max makes both count as one element.
        if (!std::strcmp(reinterpret_cast<const char*>(def + u24_at(def + f, op_field::name)), column))
            return {int(u16_at(def + l, op_obj_field::offset)),
                    int(u16_at(def + f, op_field::element_size)) * std::max(1, int(u16_at(def + f, op_field::occurs)))};
    }
    end_with("dictionary table has no such column");
}

}  // namespace

// The bytes start as zeros, so a column that is never set reads as an empty text or the number 0.
dict_record::dict_record(dict_table table) : table_(table), bytes_(size_t(std::max(dict_record_size(table), 120)), 0) {}

std::string dict_record::text(const char* column) const
{
    const column_place p = place_of(table_, column);
    const char* at = reinterpret_cast<const char*>(bytes_.data() + p.offset);
    // A value as wide as its column has no NUL, so the width bounds the search for one. Removing
    // blanks at the end makes blank-filled and NUL-ended columns read alike.
    std::string t(at, strnlen(at, size_t(p.width)));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

char dict_record::letter(const char* column) const { return char(bytes_[size_t(place_of(table_, column).offset)]); }

int dict_record::number(const char* column, int element) const
{
    // Numbers are stored high byte first in two bytes: 01 2C is 300. Element 3 of an array lies 6
    // bytes after the column's start; element must be within the column's occurrences.
    return get_be16(bytes_.data() + place_of(table_, column).offset + 2 * element);
}

dict_record& dict_record::set_text(const char* column, const std::string& value)
{
    const column_place p = place_of(table_, column);
    // The whole column is cleared first, so that nothing of a longer earlier value remains behind
    // a shorter one. A value wider than the column is cut.
    std::memset(bytes_.data() + p.offset, 0, size_t(p.width));
    std::memcpy(bytes_.data() + p.offset, value.data(), std::min(value.size(), size_t(p.width)));
    return *this;
}

// element counts from 0, as in number(). Returning the record lets calls be chained.
dict_record& dict_record::set_number(const char* column, int value, int element)
{
    put_be16(bytes_.data() + place_of(table_, column).offset + 2 * element, value);
    return *this;
}

int open_dictionary(const char* location, int read_only)
{
    dictionary_state& s = ds();
    // quiet holds for one open only: it is taken and cleared before anything can fail, so the next
    // open reports its errors again.
    bool quiet = s.quiet;
    s.quiet = false;
    if (s.count == max_dictionaries)
        end_with("Too many dictionaries open");
    std::string loc = location ? location : "";
    uint32_t flags = 0;
    int slot = 0;
    // A leading ':' keeps the tables on this machine and is not part of the path.
    if (!loc.empty() && loc[0] == ':') {
        flags = amf::local_only;
        loc.erase(0, 1);
    } else if (const char* path = server_for_name(loc.c_str(), &slot); path && slot >= 0) {
        // a location host:path: the tables on that host's file server
        flags = uint32_t(slot + 1) << 28;
        loc = path;
    }
    // The tables' names are the location followed by their letters: a
    // directory named without its '/' holds them all the same.
    if ((flags >> 28) == 0 && !loc.empty() && loc.back() != '/' && platform::is_directory(loc))
        loc += '/';
    // A location that is already open counts as success and is not opened twice. This comes after
    // the '/' is added, so that "lib" and "lib/" are seen as the same directory.
    for (int i = 0; i < s.count; ++i)
        if (s.dicts[i].location == loc)
            return 0;
    // The entry is counted before its tables are opened, so the returns of -1 below have to take
    // it back.
    dictionary& d = s.dicts[s.count++];
    d.location = loc;
    d.driver_flags = flags;
    d.version.clear();
    // The entry may have served a dictionary closed earlier, so its handles and keys are set anew.
    for (int t = 0; t < dict_table_count; ++t) {
        d.handle[t] = -1;
        d.current_key[t] = 0;
        d.open[t] = false;
    }
    uint32_t open_flags = flags | (read_only ? amf::read_only : 0);
    // the tables in the order O, F, R, K, OR, PR, PO, the version file, D
    static const dict_table order[] = {dict_object_table,   dict_field_table,    dict_record_table,
                                       dict_key_table,      dict_obj_rel_table,  dict_prog_rel_table,
                                       dict_prog_obj_table, dict_table_count,    dict_doc_table};
    for (dict_table table : order) {
        // dict_table_count stands for the version file in this list. It is no table and must be
        // caught before specs() is indexed with it.
        if (table == dict_table_count) {
            if (s.mask & dict_mask::version)
                read_version(d);
            continue;
        }
        table_spec& t = specs()[table];
        // A table left out of the mask stays closed, and the row functions then answer -1 or pass
        // over this dictionary.
        if (!(s.mask & t.mask))
            continue;
        std::string name = loc + t.letters + "4";
        if (!ensure_definition(t))
            end_with("Internal error defining '%s'", name.c_str());
        uint32_t f = opens_as_table_only(table) ? flags : open_flags;
        int nkeys = int(t.keys.size());
        int h = file_io(am_open, f, 0, name.data(), t.object.reclen, t.key_descs, nkeys, t.definition);
        if (h < 0 && opens_as_table_only(table) && iserrno == 2)
            h = file_io(am_open, f | amf::create, 0, name.data(), t.object.reclen, t.key_descs, nkeys, t.definition);
        // Error 2 means that the table is not there, so there are no columns to check.
        if (h >= 0 || iserrno != 2) {
            // The check makes calls of its own that may change iserrno, while the code below still
            // has to judge and print the error of the open.
            const int error = iserrno;
            check_columns(d, name, t);
            iserrno = error;
        }
        if (h < 0) {
            // A failed open weighs differently by table: O, F, R and K end the run (O only if
            // quiet was not set), D makes the open fail with -1, and the relation tables are just
            // left closed.
            switch (table) {
            case dict_object_table:
                if (quiet) {
                    // O is the first table tried, so nothing of this dictionary is open yet and
                    // taking back the count is enough.
                    --s.count;
                    return -1;
                }
                // The file tried, not the location alone: the user sees what
                // was missing.
                hook_message("Can't open/access dictionary '%s' error %d", name.c_str(), iserrno);
                hook_terminate(-1);
            case dict_field_table:
            case dict_record_table:
            case dict_key_table: end_with("Can't open dictionary file '%s'", name.c_str());
            case dict_doc_table: --s.count; return -1;
            default: continue; // relations and programs stay closed
            }
        }
        d.handle[table] = h;
        d.open[table] = true;
    }
    return 0;
}

// A given location is opened alone and the environment is ignored. Otherwise the variables are
// taken in the order listed, which is also the order of searching: a row in the QUOUSRDICT
// dictionary is found before one with the same key in QUODICT.
int open_dictionaries(const char* location, int read_only)
{
    if (location && *location)
        return open_dictionary(location, read_only);
    bool any_set = false;
    for (const char* var : {"QUOUSRDICT", "QUODISTDICT", "QUODICT"}) {
        const char* value = platform::get_env(var);
        if (!value)
            continue;
        // A variable that is set but empty counts as set and opens nothing, so the result can be 0
        // with no dictionary open.
        any_set = true;
        if (*value && open_dictionary(value, read_only) < 0)
            return -1;
    }
    if (!any_set) {
        hook_message("Dictionary (QUODICT) environments not set");
        hook_terminate(-1);
    }
    return 0;
}

void close_dictionaries()
{
    dictionary_state& s = ds();
    for (int i = 0; i < s.count; ++i) {
        dictionary& d = s.dicts[i];
        // Only tables marked open are closed, since those outside the mask or missing have no
        // handle.
        for (int t = 0; t < dict_table_count; ++t)
            if (d.open[t]) {
                table_io(d, dict_table(t), am_close, 0, nullptr, 0);
                d.open[t] = false;
                d.handle[t] = -1;
            }
    }
    s.count = 0;
}

// The buffer brings the key values in and takes the row out. Key 0 keeps the key used last on this
// table, or 1 if there was none. The result is the index of the dictionary that has the row, or
// -1.
int find_dict_row(int index, dict_table table, void* buffer, int key)
{
    dictionary_state& s = ds();
    auto read_one = [&](int i, bool always_switch) {
        dictionary& d = s.dicts[i];
        if (!d.open[table])
            return false;
        // With a given index the am_start is saved when the key is already in use; a search over
        // all dictionaries selects it anew in each one.
        if (key > 0 && (always_switch || key != d.current_key[table])) {
            table_io(d, table, am_start, amf::first, buffer, key);
            d.current_key[table] = key;
        }
        return table_io(d, table, am_read, 0, buffer, d.current_key[table] > 0 ? d.current_key[table] : 1) == 0;
    };
    if (index >= 0) {
        if (index >= s.count || !read_one(index, false))
            return -1;
        // current changes only on a hit here; a failed search over all dictionaries puts it back
        // to 0.
        s.current = index;
        return index;
    }
    for (int i = 0; i < s.count; ++i)
        if (read_one(i, true)) {
            s.current = i;
            return i;
        }
    s.current = 0;
    return -1;
}

// Sets the position from which next_dict_row reads on, and records the key so that those reads
// follow it.
int start_dict_table(int index, dict_table table, void* buffer, int key)
{
    dictionary_state& s = ds();
    auto start_one = [&](int i) {
        dictionary& d = s.dicts[i];
        if (!d.open[table])
            return false;
        d.current_key[table] = key;
        return table_io(d, table, am_start, 0, buffer, key) == 0;
    };
    if (index >= 0) {
        if (index >= s.count)
            return -1;
        // With a given index that index is the answer whatever start_one returned; whether a row
        // follows shows in the next_dict_row after it. A search instead passes over dictionaries
        // where the start fails.
        start_one(index);
        s.current = index;
        return index;
    }
    for (int i = 0; i < s.count; ++i)
        if (start_one(i)) {
            s.current = i;
            return i;
        }
    return -1;
}

int next_dict_row(int index, dict_table table, void* buffer)
{
    dictionary_state& s = ds();
    // A negative index goes on in the dictionary where the last find or start succeeded. With none
    // open, the test against count below gives -1.
    int i = index < 0 ? s.current : index;
    if (i >= s.count || !s.dicts[i].open[table])
        return -1;
    dictionary& d = s.dicts[i];
    return table_io(d, table, am_read, amf::next, buffer, d.current_key[table] > 0 ? d.current_key[table] : 1) == 0 ? i : -1;
}

// Shared by insert, update and delete. It returns 0 on success and not the dictionary's index,
// unlike the find, start and next functions.
static int change_row(int index, dict_table table, int op, void* buffer)
{
    dictionary_state& s = ds();
    int i = index < 0 ? s.current : index;
    if (i >= s.count || !s.dicts[i].open[table])
        return -1;
    return table_io(s.dicts[i], table, op, 0, buffer, 0) == 0 ? 0 : -1;
}

// Inserting and updating need an explicit dictionary, so a negative index is refused before
// change_row could turn it into the current one.
int insert_dict_row(int index, dict_table table, void* buffer) { return index < 0 ? -1 : change_row(index, table, am_write, buffer); }
int update_dict_row(int index, dict_table table, void* buffer) { return index < 0 ? -1 : change_row(index, table, am_rewrite, buffer); }
// A negative index is allowed here: after a search over all dictionaries the delete goes to the
// one where the row was found.
int delete_dict_row(int index, dict_table table, void* buffer) { return change_row(index, table, am_delete, buffer); }

int find_dict_object(int index, void* buffer, int key) { return find_dict_row(index, dict_object_table, buffer, key); }
int find_dict_field(int index, void* buffer, int key) { return find_dict_row(index, dict_field_table, buffer, key); }
int find_dict_record(int index, void* buffer, int key) { return find_dict_row(index, dict_record_table, buffer, key); }
int find_dict_key(int index, void* buffer, int key) { return find_dict_row(index, dict_key_table, buffer, key); }
int find_dict_doc(int index, void* buffer, int key) { return find_dict_row(index, dict_doc_table, buffer, key); }
// Takes no key number, because this table has the single key obj_id.
int find_dict_obj_rel(int index, void* buffer)
{
    return relation_usable(index, dict_obj_rel_table) ? find_dict_row(index, dict_obj_rel_table, buffer, 1) : -1;
}
int find_dict_prog_rel(int index, void* buffer, int key)
{
    return relation_usable(index, dict_prog_rel_table) ? find_dict_row(index, dict_prog_rel_table, buffer, key) : -1;
}
int find_dict_prog_obj(int index, void* buffer, int key)
{
    return relation_usable(index, dict_prog_obj_table) ? find_dict_row(index, dict_prog_obj_table, buffer, key) : -1;
}

int start_dict_object(int index, void* buffer, int key) { return start_dict_table(index, dict_object_table, buffer, key); }
int start_dict_field(int index, void* buffer, int key) { return start_dict_table(index, dict_field_table, buffer, key); }
int start_dict_record(int index, void* buffer, int key) { return start_dict_table(index, dict_record_table, buffer, key); }
int start_dict_key(int index, void* buffer, int key) { return start_dict_table(index, dict_key_table, buffer, key); }
int start_dict_doc(int index, void* buffer, int key) { return start_dict_table(index, dict_doc_table, buffer, key); }
int start_dict_obj_rel(int index, void* buffer, int key)
{
    // The test matters for the result: start_dict_table alone would return the index even for a
    // closed table, while here the caller gets -1.
    return relation_usable(index, dict_obj_rel_table) ? start_dict_table(index, dict_obj_rel_table, buffer, key) : -1;
}
int start_dict_prog_rel(int index, void* buffer, int key)
{
    return relation_usable(index, dict_prog_rel_table) ? start_dict_table(index, dict_prog_rel_table, buffer, key) : -1;
}
int start_dict_prog_obj(int index, void* buffer, int key)
{
    return relation_usable(index, dict_prog_obj_table) ? start_dict_table(index, dict_prog_obj_table, buffer, key) : -1;
}

int next_dict_object(int index, void* buffer) { return next_dict_row(index, dict_object_table, buffer); }
int next_dict_field(int index, void* buffer) { return next_dict_row(index, dict_field_table, buffer); }
int next_dict_record(int index, void* buffer) { return next_dict_row(index, dict_record_table, buffer); }
int next_dict_key(int index, void* buffer) { return next_dict_row(index, dict_key_table, buffer); }
int next_dict_doc(int index, void* buffer) { return next_dict_row(index, dict_doc_table, buffer); }
int next_dict_obj_rel(int index, void* buffer)
{
    // The test also rules out a negative index, so the current dictionary is never used in place
    // of an explicit one.
    return relation_usable(index, dict_obj_rel_table) ? next_dict_row(index, dict_obj_rel_table, buffer) : -1;
}
int next_dict_prog_rel(int index, void* buffer)
{
    return relation_usable(index, dict_prog_rel_table) ? next_dict_row(index, dict_prog_rel_table, buffer) : -1;
}
int next_dict_prog_obj(int index, void* buffer)
{
    return relation_usable(index, dict_prog_obj_table) ? next_dict_row(index, dict_prog_obj_table, buffer) : -1;
}

int insert_dict_obj_rel(int index, void* buffer)
{
    return relation_usable(index, dict_obj_rel_table) ? insert_dict_row(index, dict_obj_rel_table, buffer) : -1;
}
int insert_dict_prog_rel(int index, void* buffer)
{
    return relation_usable(index, dict_prog_rel_table) ? insert_dict_row(index, dict_prog_rel_table, buffer) : -1;
}
int insert_dict_prog_obj(int index, void* buffer)
{
    return relation_usable(index, dict_prog_obj_table) ? insert_dict_row(index, dict_prog_obj_table, buffer) : -1;
}
int update_dict_prog_rel(int index, void* buffer)
{
    return relation_usable(index, dict_prog_rel_table) ? update_dict_row(index, dict_prog_rel_table, buffer) : -1;
}
int update_dict_prog_obj(int index, void* buffer)
{
    return relation_usable(index, dict_prog_obj_table) ? update_dict_row(index, dict_prog_obj_table, buffer) : -1;
}
int delete_dict_prog_rel(int index, void* buffer)
{
    // Unlike delete_dict_row, this needs an explicit index; a negative one gives -1 and deletes
    // nothing.
    return relation_usable(index, dict_prog_rel_table) ? delete_dict_row(index, dict_prog_rel_table, buffer) : -1;
}
int delete_dict_prog_obj(int index, void* buffer)
{
    return relation_usable(index, dict_prog_obj_table) ? delete_dict_row(index, dict_prog_obj_table, buffer) : -1;
}

}  // namespace quo
