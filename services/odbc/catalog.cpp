// Catalog result sets. A request's rows are all made when the request is
// set up (the dictionary read once, every table put to the permission
// check), so that requests of other statements between its Fetches, which
// read the same dictionary tables, never move its place; each Fetch hands
// on the next row.
#include "services/odbc/catalog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/optable/access.h"
#include "base/values/storage.h"
#include "data/dictionary.h"
#include "data/table_permissions.h"
#include "services/odbc/backend.h"

namespace quo {

namespace {

using namespace odbc_wire;

// Answers catalog requests from the dictionary. set_up_catalog splits the request's arguments and
// calls the routine for its code; that routine finds the tables the user is permitted, reads their
// fields or keys and builds finished rows in one shared cursor, which next_catalog_row then hands
// out. The column tables below drive both the rows and the descriptions send_catalog_columns
// sends, so the two cannot disagree on offsets. Since there is one cursor, setting up a request
// discards the rows of the one before.
struct column_spec {
    const char* name;
    char kind;            // 'A' text, 'N' number
    uint16_t type_word;   // a text's length, or N2 / N4
};

// A text's type word is simply its length, so A("REMARKS", 40) gives {"REMARKS", 'A', 40}. The
// names are undefined again after the tables.
#define A(name, n) {name, 'A', n}
#define N2(name) {name, 'N', type_n2}
#define N4(name) {name, 'N', type_n4}
// The order of the entries is the order of the columns in the row and in the descriptions sent to
// the driver; moving one moves every offset behind it.
const column_spec tables_columns[] = {A("TABLE_QUALIFIER", 1), A("TABLE_OWNER", 1), A("TABLE_NAME", 30),
                                      A("TABLE_TYPE", 6), A("REMARKS", 40)};
// COLUMN_NAME is 38 wide, not 30, because a repeated field gets an element suffix: '#' and up to
// five digits behind a name of 30 still fit.
const column_spec columns_columns[] = {A("TABLE_QUALIFIER", 1), A("TABLE_OWNER", 1), A("TABLE_NAME", 30),
                                       A("COLUMN_NAME", 38),    N2("DATA_TYPE"),    A("TYPE_NAME", 20),
                                       N4("PRECISION"),         N4("LENGTH"),       N2("SCALE"),
                                       N2("RADIX"),             N2("NULLABLE"),     A("REMARKS", 40)};
const column_spec spec_columns_columns[] = {N2("SCOPE"),     A("COLUMN_NAME", 30), N2("DATA_TYPE"), A("TYPE_NAME", 20),
                                            N4("PRECISION"), N4("LENGTH"),         N2("SCALE"),     N2("PSEUDO_COLUMN")};
const column_spec statistics_columns[] = {A("TABLE_QUALIFIER", 1), A("TABLE_OWNER", 1),   A("TABLE_NAME", 30),
                                          N2("NON_UNIQUE"),        A("INDEX_QUALIFIER", 1), A("INDEX_NAME", 10),
                                          N2("TYPE"),              N2("SEQ_IN_INDEX"),     A("COLUMN_NAME", 30),
                                          A("COLLATION", 1),       N4("CARDINALITY"),      N4("PAGES"),
                                          A("FILTER_CONDITION", 1)};
const column_spec primary_keys_columns[] = {A("TABLE_QUALIFIER", 1), A("TABLE_OWNER", 1), A("TABLE_NAME", 30),
                                            A("COLUMN_NAME", 38),    N2("KEY_SEQ"),       A("PK_NAME", 1)};
const column_spec foreign_keys_columns[] = {A("PKTABLE_QUALIFIER", 1), A("PKTABLE_OWNER", 1), A("PKTABLE_NAME", 30),
                                            A("PKCOLUMN_NAME", 38),    A("FKTABLE_QUALIFIER", 1),
                                            A("FKTABLE_OWNER", 1),     A("FKTABLE_NAME", 30),  A("FKCOLUMN_NAME", 38),
                                            N2("KEY_SEQ"),             N2("UPDATE_RULE"),      N2("DELETE_RULE"),
                                            A("FK_NAME", 1),           A("PK_NAME", 1)};
const column_spec type_info_columns[] = {A("TYPE_NAME", 20),     N2("DATA_TYPE"),      N4("PRECISION"),
                                         A("LITERAL_PREFIX", 1), A("LITERAL_SUFFIX", 1), A("CREATE_PARAMS", 1),
                                         N2("NULLABLE"),         N2("CASE_SENSITIVE"),  N2("SEARCHABLE"),
                                         N2("UNSIGNED_ATTRIBUTE"), N2("MONEY"),         N2("AUTO_INCREMENT"),
                                         A("LOCAL_TYPE_NAME", 20), N2("MINIMUM_SCALE"), N2("MAXIMUM_SCALE")};
#undef A
#undef N2
#undef N4

// A result set's columns with their sizes and offsets, laid out once.
struct column_table {
    const column_spec* specs = nullptr;
    int count = 0;
    std::vector<uint16_t> sizes, offsets;
    int width = 0;
    // Exact match by name. row_maker uses the result as an index without testing for -1, so it may
    // only be given names its table has.
    int find(const char* name) const
    {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(specs[i].name, name) == 0)
                return i;
        return -1;
    }
};

template <size_t N>
column_table lay_out(const column_spec (&specs)[N])
{
    // Columns follow each other without any alignment gap. In the statistics table the widths 1,
    // 1, 30, 2, 1 and 10 put the number TYPE at offset 45, which is why numbers are stored by
    // put_be16 and put_be32 and not through an int pointer.
    column_table t;
    t.specs = specs;
    t.count = int(N);
    for (const column_spec& c : specs) {
        auto size = uint16_t(type_length(c.type_word));
        t.offsets.push_back(uint16_t(t.width));
        t.sizes.push_back(size);
        t.width += size;
    }
    return t;
}

const column_table& table_of(int code)
{
    // Each table is laid out at the first call and lives as long as the process, so the references
    // handed out stay valid. Type info is the default case, which any code not listed also gets.
    static const column_table tables = lay_out(tables_columns);
    static const column_table columns = lay_out(columns_columns);
    static const column_table special = lay_out(spec_columns_columns);
    static const column_table statistics = lay_out(statistics_columns);
    static const column_table primary = lay_out(primary_keys_columns);
    static const column_table foreign = lay_out(foreign_keys_columns);
    static const column_table types = lay_out(type_info_columns);
    switch (code) {
    case req_tables: return tables;
    case req_columns: return columns;
    case req_spec_columns: return special;
    case req_statistics: return statistics;
    case req_primary_keys: return primary;
    case req_foreign_keys: return foreign;
    default: return types;
    }
}

// One row being made: every column zero until set; texts blank-padded.
class row_maker {
public:
    explicit row_maker(const column_table& t) : t_(t), bytes_(size_t(t.width), 0) {}
    // Fills the column with blanks and then copies the value over them, so "TABLE" in a column of
    // six becomes "TABLE " and a longer value is cut at the width. A text column that is never set
    // keeps its zero bytes.
    row_maker& text(const char* column, const std::string& value)
    {
        int i = t_.find(column);
        uint8_t* at = bytes_.data() + t_.offsets[size_t(i)];
        std::memset(at, ' ', t_.sizes[size_t(i)]);
        std::memcpy(at, value.data(), std::min<size_t>(value.size(), t_.sizes[size_t(i)]));
        return *this;
    }
    // The column's width chooses between two and four bytes, high byte first.
    row_maker& number(const char* column, int value)
    {
        int i = t_.find(column);
        uint8_t* at = bytes_.data() + t_.offsets[size_t(i)];
        if (t_.sizes[size_t(i)] == 2)
            put_be16(at, value);
        else
            put_be32(at, value);
        return *this;
    }
    // Moves the bytes out, so it has to be the last call on a maker.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    const column_table& t_;
    std::vector<uint8_t> bytes_;
};

struct catalog_cursor {
    std::vector<std::vector<uint8_t>> rows;
    // Index of the row the next Fetch gets.
    size_t next = 0;
    // True from the start, so a Fetch before any request finds nothing.
    bool ended = true;
};
catalog_cursor& cursor()
{
    static catalog_cursor c;
    return c;
}

// ---- the dictionary -----------------------------------------------------------

struct dict_columns {
    // Byte offsets into the records of four dictionary tables; the first letter tells the table:
    // obj, f for fields, r for record layouts, k for keys.
    int obj_name, obj_id, obj_doc;
    int f_name, f_id, f_desc, f_type, f_occurs, f_doc;
    int r_obj_id, r_fld_id, r_offset;
    int k_obj_id, k_index_no, k_flags, k_num_fields, k_fld_id, k_desc_flag;
};
const dict_columns& dc()
{
    static const dict_columns c = [] {
        auto o = [](const char* n) { return dict_column_offset(dict_object_table, n); };
        auto f = [](const char* n) { return dict_column_offset(dict_field_table, n); };
        auto r = [](const char* n) { return dict_column_offset(dict_record_table, n); };
        auto k = [](const char* n) { return dict_column_offset(dict_key_table, n); };
        // The values are matched to the members by position alone. All are int, so the compiler
        // would not notice two that changed places.
        return dict_columns{o("obj_name"),  o("obj_id"),    o("obj_doc"),     f("fld_name"),   f("fld_id"),
                            f("fld_desc"),  f("fld_type"),  f("fld_occurs"),  f("fld_doc"),    r("obj_id"),
                            r("fld_id"),    r("rec_offset"), k("obj_id"),     k("index_no"),   k("key_flags"),
                            k("num_fields"), k("k_fld_id"), k("k_desc_flag")};
    }();
    return c;
}

// One byte longer than the record and all zero, so key parts a caller does not set are zero in the
// search.
std::vector<uint8_t> dict_buffer_of(dict_table table) { return std::vector<uint8_t>(size_t(dict_record_size(table)) + 1, 0); }

// A text column: up to its NUL, trailing blanks cut.
std::string column_text(const std::vector<uint8_t>& row, int at, size_t width)
{
    const char* p = reinterpret_cast<const char*>(row.data() + at);
    // strnlen keeps the read inside the column when the text fills it and has no NUL.
    std::string s(p, strnlen(p, width));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

struct dict_object {
    int index = -1;      // the dictionary that holds it
    std::string name;
    uint16_t id = 0;
    std::string remarks;
};

dict_object object_of_row(int index, const std::vector<uint8_t>& row)
{
    const dict_columns& c = dc();
    return dict_object{index, column_text(row, c.obj_name, 30), u16_at(row.data(), c.obj_id),
                       column_text(row, c.obj_doc, 40)};
}

// The object of a name, from the first dictionary that has it.
bool find_object(const std::string& name, dict_object& out)
{
    std::vector<uint8_t> row = dict_buffer_of(dict_object_table);
    // The row serves both ways: the name goes in as the search key and the record found comes back
    // in it. A name over 30 characters is searched by its first 30.
    std::memcpy(row.data() + dc().obj_name, name.data(), std::min<size_t>(name.size(), 30));
    // -1 leaves the choice of dictionary to the call; its result is the index of the one that had
    // the name, which later reads of the object must use.
    int index = find_dict_object(-1, row.data(), 1);
    if (index < 0)
        return false;
    out = object_of_row(index, row);
    return true;
}

// The check wants the dictionary's own name, not the outgoing form; zero means the user may see
// the table.
bool permitted(const std::string& name) { return check_table_permission(nullptr, nullptr, name.c_str()) == 0; }

// The tables whose names, as they go out, begin with prefix (a name in the
// outgoing form; exactly the name unless wildcard), in name order over
// every open dictionary (a name in several comes once, from the last); '~'
// names never, and only those the user may see. The dictionary is read
// from the part of the prefix before its first '_' or '^', since each of
// those goes out for two characters of a dictionary name.
std::vector<dict_object> scan_tables(const std::string& prefix, bool wildcard)
{
    std::map<std::string, dict_object> found;
    const dict_columns& c = dc();
    // For prefix "ORD_LINE" the read starts at "ORD". "ORD-HEAD" goes out as "ORD_HEAD" and is
    // passed over, while "ORD-LINE" goes out as "ORD_LINE" and is kept. An empty prefix starts at
    // the first name.
    const std::string start = prefix.substr(0, prefix.find_first_of("_^"));
    for (int i = 0; i < dictionaries().count; ++i) {
        std::vector<uint8_t> row = dict_buffer_of(dict_object_table);
        std::memcpy(row.data() + c.obj_name, start.data(), std::min<size_t>(start.size(), 30));
        if (start_dict_object(i, row.data(), 1) < 0)
            continue;
        while (next_dict_object(i, row.data()) >= 0) {
            dict_object o = object_of_row(i, row);
            // Names come in order, so the first one that no longer begins with start ends this
            // dictionary.
            if (o.name.compare(0, start.size(), start) != 0)
                break;
            const std::string out = odbc_name_out(o.name);
            if (wildcard ? out.compare(0, prefix.size(), prefix) != 0 : out != prefix)
                continue;
            // Keyed by the dictionary name, which sorts the result and lets a later dictionary
            // replace the entry of an earlier one.
            if (!o.name.empty() && o.name[0] != '~')
                found[o.name] = o;
        }
    }
    std::vector<dict_object> out;
    for (auto& [name, o] : found)
        if (permitted(name))
            out.push_back(o);
    return out;
}

struct dict_field {
    std::string name;
    uint16_t type_word = 0;
    char kind = 'A';
    int occurs = 1;
    std::string remarks;
};

bool find_field_by_id(int index, uint16_t id, dict_field& out)
{
    const dict_columns& c = dc();
    std::vector<uint8_t> row = dict_buffer_of(dict_field_table);
    // Access path 2 of the field table searches by id, so the id is the one part of the row that
    // has to be set.
    put_be16(row.data() + c.f_id, id);
    if (find_dict_field(index, row.data(), 2) < 0)
        return false;
    out.name = column_text(row, c.f_name, 30);
    out.type_word = u16_at(row.data(), c.f_desc);
    out.kind = char(row[size_t(c.f_type)]);
    // A count of zero or below is read as one, so that the loop over elements in columns_rows
    // gives every field at least one row.
    out.occurs = std::max<int>(1, s16_at(row.data(), c.f_occurs));
    out.remarks = column_text(row, c.f_doc, 40);
    return true;
}

// The fields of an object's record layout, in record order.
std::vector<dict_field> layout_of(const dict_object& o)
{
    const dict_columns& c = dc();
    std::vector<dict_field> out;
    std::vector<uint8_t> rec = dict_buffer_of(dict_record_table);
    // Object id and offset 0 place the read at the object's first field; the loop ends when a
    // record of another object turns up.
    put_be16(rec.data() + c.r_obj_id, o.id);
    put_be16(rec.data() + c.r_offset, 0);
    if (start_dict_record(o.index, rec.data(), 1) < 0)
        return out;
    while (next_dict_record(o.index, rec.data()) >= 0 && u16_at(rec.data(), c.r_obj_id) == o.id) {
        dict_field f;
        // A field that cannot be found ends the layout there; the fields read before it are still
        // returned.
        if (!find_field_by_id(o.index, u16_at(rec.data(), c.r_fld_id), f))
            break;
        out.push_back(f);
    }
    return out;
}

struct dict_key {
    int number = 0;
    bool duplicates = false;
    struct part {
        // Field id, resolved to a name by find_field_by_id in the object's own dictionary.
        uint16_t field;
        bool descending;
    };
    std::vector<part> parts;
};

// The object's keys from key 1, up to the first database-only one.
std::vector<dict_key> keys_of(const dict_object& o)
{
    const dict_columns& c = dc();
    std::vector<dict_key> out;
    // Keys are asked for one by one, and the first number missing ends the search, so key 1 is
    // always the first element of a list that is not empty.
    for (int number = 1; number <= 16; ++number) {
        std::vector<uint8_t> row = dict_buffer_of(dict_key_table);
        put_be16(row.data() + c.k_obj_id, o.id);
        put_be16(row.data() + c.k_index_no, number);
        // The object id is compared as well, so a record of another object is not taken for a key
        // of this one.
        if (find_dict_key(o.index, row.data(), 1) < 0 || u16_at(row.data(), c.k_obj_id) != o.id)
            break;
        const uint16_t flags = u16_at(row.data(), c.k_flags);
        if (flags & 0x0002)
            break;
        dict_key k;
        k.number = number;
        k.duplicates = (flags & 0x0001) != 0;
        // No more than eight parts are read, whatever the count in the record says.
        const int parts = std::min<int>(8, u16_at(row.data(), c.k_num_fields));
        for (int p = 0; p < parts; ++p)
            k.parts.push_back(dict_key::part{u16_at(row.data(), c.k_fld_id + 2 * p), row[size_t(c.k_desc_flag + p)] == 'Y'});
        out.push_back(k);
    }
    return out;
}

bool record_holds(const dict_object& o, uint16_t field)
{
    const dict_columns& c = dc();
    std::vector<uint8_t> rec = dict_buffer_of(dict_record_table);
    // Field and object id together form the search key here, so a hit means the object's record
    // contains the field, at whatever offset.
    put_be16(rec.data() + c.r_fld_id, field);
    put_be16(rec.data() + c.r_obj_id, o.id);
    return find_dict_record(o.index, rec.data(), 2) >= 0;
}

// The SQL type of a field: DATA_TYPE, TYPE_NAME, PRECISION and LENGTH.
struct sql_type {
    int data_type;
    const char* name;
    int precision, length;
};
sql_type sql_type_of_field(uint16_t tw, char kind)
{
    // Text comes first: its type word is the length, so 30 gives CHAR with precision and length
    // 30.
    if (!is_numeric_type(tw))
        return {1, "CHAR", tw, tw};
    // Dates, timestamps and times are picked out by kind before digits are counted, or they would
    // be reported as plain numbers. Their sizes are those of the written forms, such as 10 for
    // yyyy-mm-dd.
    if (kind == 'D')
        return {9, "DATE", 10, 10};
    if (kind == 'J')
        return {11, "TIMESTAMP", 19, 19};
    if (kind == 'T')
        return {10, "TIME", 8, 8};
    // Without decimals, 4 digits give SMALLINT, 6 give INTEGER and 9 already DOUBLE; with decimals
    // the answer is DOUBLE whatever the number of digits.
    const int digits = type_digits(tw), decimals = type_decimals(tw);
    if (decimals == 0 && digits <= 4)
        return {5, "SMALLINT", 4, 2};
    if (decimals == 0 && digits <= 8)
        return {4, "INTEGER", 8, 4};
    return {8, "DOUBLE", 15, 8};
}

// Usable only with a table that has all four of these columns, as those for columns and special
// columns do.
void put_type(row_maker& r, const sql_type& t)
{
    r.number("DATA_TYPE", t.data_type).text("TYPE_NAME", t.name).number("PRECISION", t.precision).number("LENGTH",
                                                                                                           t.length);
}

// ---- the requests ---------------------------------------------------------------

// Comma-separated arguments, each to the next ',' (the last one to the
// end); a missing one is empty.
std::vector<std::string> arguments(const char* text, size_t count)
{
    // The result has count elements however short the text is, so the callers can index it without
    // a test. With a count of four, "a,,b" gives "a", "", "b" and "".
    std::vector<std::string> out(count);
    const std::string s = text ? text : "";
    size_t from = 0;
    for (size_t i = 0; i < count && from <= s.size(); ++i) {
        // The last argument runs to the end of the text and keeps its commas: with a count of
        // three, "x,y,z,w" gives "x", "y" and "z,w".
        const size_t comma = i + 1 == count ? std::string::npos : s.find(',', from);
        out[i] = s.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // A start beyond the end stops the loop once no comma is left; a start exactly at the end
        // is still allowed and gives an empty argument.
        from = comma == std::string::npos ? s.size() + 1 : comma + 1;
    }
    return out;
}

bool empty_or_any(const std::string& s) { return s.empty() || s == "%"; }

// A name pattern: the prefix before its first '%' in the form names go out
// in ('-' as '_', '\' dropped), and whether it had a '%'. Names are matched
// in that form, so that a client finds a name as it was listed to it,
// whether the dictionary writes it with '_' or with '-'.
std::string pattern_prefix(const std::string& pattern, bool& wildcard)
{
    // Only what stands before the first '%' counts: "ORD%LINE" looks for every name that begins
    // with "ORD". An empty pattern matches all names.
    size_t cut = pattern.find('%');
    wildcard = cut != std::string::npos || pattern.empty();
    // Converting in and back out brings both spellings together: "ORD_LINE" and "ORD-LINE" both
    // end as "ORD_LINE".
    return odbc_name_out(odbc_name_in(pattern.substr(0, cut)));
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using rows = std::vector<std::vector<uint8_t>>;

void tables_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_tables);
    const std::string &qualifier = a[0], &owner = a[1], &name = a[2], &types = a[3];
    // A lone "%" as qualifier or owner asks for the list of those, and there are none to report.
    if ((qualifier == "%" && owner.empty() && name.empty() && types.empty()) ||
        (owner == "%" && qualifier.empty() && name.empty() && types.empty()))
        return;
    // A lone "%" as the type asks for the list of table types, answered by one row that has
    // nothing but the type set.
    if (types == "%" && qualifier.empty() && owner.empty() && name.empty()) {
        out.push_back(row_maker(t).text("TABLE_TYPE", "TABLE").take());
        return;
    }
    if (!empty_or_any(qualifier) || !empty_or_any(owner))
        return;
    // The type list is the last argument, so a list like 'TABLE','VIEW' arrives whole. It passes
    // if TABLE occurs anywhere in it, in any case; 'VIEW' alone gives no rows.
    if (!types.empty() && types != "%" && upper(types).find("TABLE") == std::string::npos)
        return;
    bool wildcard = false;
    std::string prefix = pattern_prefix(name, wildcard);
    for (const dict_object& o : scan_tables(prefix, wildcard))
        out.push_back(row_maker(t)
                          .text("TABLE_NAME", odbc_name_out(o.name))
                          .text("TABLE_TYPE", "TABLE")
                          .text("REMARKS", o.remarks)
                          .take());
}

void columns_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_columns);
    if (!empty_or_any(a[0]) || !empty_or_any(a[1]))
        return;
    bool wildcard = false;
    const std::string prefix = pattern_prefix(a[2], wildcard);
    // Any column pattern is a prefix, with or without its '%'.
    bool any_column = false;
    // The wildcard answer is not used: "NA" finds NAME just as "NA%" does, and an empty pattern
    // finds every column.
    const std::string column_prefix = pattern_prefix(a[3], any_column);
    for (const dict_object& o : scan_tables(prefix, wildcard)) {
        for (const dict_field& f : layout_of(o)) {
            const std::string name = odbc_name_out(f.name);
            if (name.compare(0, column_prefix.size(), column_prefix) != 0)
                continue;
            const sql_type type = sql_type_of_field(f.type_word, f.kind);
            // A repeated field gives one row for each element: with 12 of them the names end in
            // #01 to #12, while a single field keeps its plain name.
            for (int e = 1; e <= f.occurs; ++e) {
                row_maker r(t);
                r.text("TABLE_NAME", odbc_name_out(o.name))
                    .text("COLUMN_NAME", f.occurs > 1 ? name + element_suffix(e, f.occurs) : name);
                put_type(r, type);
                r.number("SCALE", 0)
                    .number("RADIX", type.data_type == 8 ? 10 : 0)
                    .number("NULLABLE", 0)
                    .text("REMARKS", f.remarks);
                out.push_back(r.take());
            }
        }
    }
}

// The one table of a request: found (by its name as written, else
// converted) and permitted.
bool single_table(const std::string& requested, dict_object& o)
{
    // The permission check runs on the name the dictionary returned, not on the one the client
    // sent. A table that is missing and one that is denied both give false, so the client sees the
    // same empty result for both.
    const std::string written = odbc_name_as_written(requested);
    const std::string name = odbc_name_in(requested);
    return !name.empty() && (find_object(written, o) || find_object(name, o)) && permitted(o.name);
}

void spec_columns_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_spec_columns);
    dict_object o;
    if (a[3] != "R" || !a[0].empty() || !a[1].empty() || !single_table(a[2], o))
        return;
    for (const dict_key& k : keys_of(o)) {
        // The first key without duplicates identifies a row and is the one reported; the return
        // behind the inner loop keeps later keys out. If every key allows duplicates there are no
        // rows.
        if (k.duplicates)
            continue;
        for (const dict_key::part& p : k.parts) {
            dict_field f;
            if (!find_field_by_id(o.index, p.field, f))
                return;
            row_maker r(t);
            r.number("SCOPE", 2).text("COLUMN_NAME", odbc_name_out(f.name));
            put_type(r, sql_type_of_field(f.type_word, f.kind));
            r.number("SCALE", 0).number("PSEUDO_COLUMN", 1);
            out.push_back(r.take());
        }
        return;
    }
}

void statistics_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_statistics);
    dict_object o;
    if (!a[0].empty() || !a[1].empty() || !single_table(a[2], o))
        return;
    const bool unique_only = a[3] == "U";
    for (const dict_key& k : keys_of(o)) {
        // With "U" the keys that allow duplicates are left out; the rest keep their own numbers in
        // INDEX_NAME.
        if (unique_only && k.duplicates)
            continue;
        // Starts again for each key, so a key 2 of two parts gives index_2 with sequence 1 and
        // then 2.
        int seq = 0;
        for (const dict_key::part& p : k.parts) {
            dict_field f;
            if (!find_field_by_id(o.index, p.field, f))
                return;
            out.push_back(row_maker(t)
                              .text("TABLE_NAME", a[2])
                              .number("NON_UNIQUE", k.duplicates ? 1 : 0)
                              .text("INDEX_NAME", "index_" + std::to_string(k.number))
                              .number("TYPE", 3)
                              .number("SEQ_IN_INDEX", ++seq)
                              .text("COLUMN_NAME", odbc_name_out(f.name))
                              .text("COLLATION", p.descending ? "D" : "A")
                              .number("CARDINALITY", 0)
                              .number("PAGES", 0)
                              .take());
        }
    }
}

void primary_keys_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_primary_keys);
    dict_object o;
    if (!empty_or_any(a[0]) || !empty_or_any(a[1]) || !single_table(a[2], o))
        return;
    // Key 1 is taken as the primary key, with one row for each of its parts in key order.
    std::vector<dict_key> keys = keys_of(o);
    if (keys.empty() || keys[0].number != 1)
        return;
    int seq = 0;
    for (const dict_key::part& p : keys[0].parts) {
        dict_field f;
        if (!find_field_by_id(o.index, p.field, f))
            return;
        out.push_back(row_maker(t)
                          .text("TABLE_NAME", odbc_name_out(o.name))
                          .text("COLUMN_NAME", odbc_name_out(f.name))
                          .number("KEY_SEQ", ++seq)
                          .take());
    }
}

void foreign_keys_rows(const std::vector<std::string>& a, rows& out)
{
    const column_table& t = table_of(req_foreign_keys);
    // These are the qualifier and owner of the two tables. They have to be empty; unlike in the
    // primary key request, "%" is not accepted.
    for (int i : {0, 1, 3, 4})
        if (!a[size_t(i)].empty())
            return;
    dict_object pk, fk;
    // Both tables must be named and permitted; a request for all the keys that point to one table
    // gives no rows.
    if (!single_table(a[2], pk) || !single_table(a[5], fk))
        return;
    std::vector<dict_key> keys = keys_of(pk);
    if (keys.empty() || keys[0].number != 1)
        return;
    int seq = 0;
    for (const dict_key::part& p : keys[0].parts) {
        dict_field f;
        // The link is made by field id: a part counts when the second table's record holds the
        // same field. That is also why one column name serves both sides of the row.
        if (!find_field_by_id(pk.index, p.field, f) || !record_holds(fk, p.field))
            return;
        const std::string column = odbc_name_out(f.name);
        out.push_back(row_maker(t)
                          .text("PKTABLE_NAME", odbc_name_out(pk.name))
                          .text("PKCOLUMN_NAME", column)
                          .text("FKTABLE_NAME", odbc_name_out(fk.name))
                          .text("FKCOLUMN_NAME", column)
                          .number("KEY_SEQ", ++seq)
                          .number("UPDATE_RULE", 0)
                          .number("DELETE_RULE", 0)
                          .take());
    }
}

// The type chain: each kind's row and the kind after it.
struct type_row {
    // What a request gives in its first byte to ask for this row alone.
    uint8_t kind;
    const char* name;
    int data_type, precision;
    bool quoted;
    // The kind listed after this one when all types are wanted.
    uint8_t next;
};
// INTEGER and SMALLINT have no letter of their own, so they use small values that cannot meet the
// letters of the other kinds.
constexpr uint8_t kind_integer = 1, kind_small = 2, kind_end = 0;
// The full list runs A, N, INTEGER, SMALLINT, D, T, J: seven rows. No entry leads to 'S', so its
// CHAR row appears only when asked for by its letter, and CHAR is not listed twice.
const type_row type_rows[] = {
    {'A', "CHAR", 1, 255, true, 'N'},           {'S', "CHAR", 1, 255, true, 'N'},
    {'N', "DOUBLE", 8, 15, false, kind_integer}, {kind_integer, "INTEGER", 4, 8, false, kind_small},
    {kind_small, "SMALLINT", 5, 4, false, 'D'},  {'D', "DATE", 9, 10, false, 'T'},
    {'T', "TIME", 10, 8, false, 'J'},            {'J', "TIMESTAMP", 11, 19, false, kind_end},
};

const type_row* type_row_of(uint8_t kind)
{
    for (const type_row& r : type_rows)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

void type_info_rows(const char* body, rows& out)
{
    const column_table& t = table_of(req_type_info);
    // A missing or empty body asks for the whole chain; otherwise its first byte selects one kind,
    // and an unknown kind gives no rows.
    const bool all = !body || !body[0];
    for (const type_row* r = type_row_of(all ? 'A' : uint8_t(body[0])); r;
         r = all && r->next != kind_end ? type_row_of(r->next) : nullptr) {
        row_maker m(t);
        m.text("TYPE_NAME", r->name).number("DATA_TYPE", r->data_type).number("PRECISION", r->precision);
        if (r->quoted)
            m.text("LITERAL_PREFIX", "'").text("LITERAL_SUFFIX", "'");
        m.number("NULLABLE", 0)
            .number("CASE_SENSITIVE", 1)
            .number("SEARCHABLE", 3)
            .number("UNSIGNED_ATTRIBUTE", 0)
            .number("MONEY", 0)
            .number("AUTO_INCREMENT", 0)
            .text("LOCAL_TYPE_NAME", r->name)
            .number("MINIMUM_SCALE", 0)
            .number("MAXIMUM_SCALE", 0);
        out.push_back(m.take());
    }
}

}  // namespace

void set_up_catalog(int code, const char* body)
{
    // The old rows go first, so a request that fails or finds nothing cannot leave those of the
    // one before. The argument count passed below must cover the highest index its routine reads,
    // such as a[5] for foreign keys.
    catalog_cursor& c = cursor();
    c.rows.clear();
    c.next = 0;
    switch (code) {
    case req_tables: tables_rows(arguments(body, 4), c.rows); break;
    case req_columns: columns_rows(arguments(body, 4), c.rows); break;
    case req_spec_columns: spec_columns_rows(arguments(body, 4), c.rows); break;
    case req_statistics: statistics_rows(arguments(body, 4), c.rows); break;
    case req_primary_keys: primary_keys_rows(arguments(body, 3), c.rows); break;
    case req_foreign_keys: foreign_keys_rows(arguments(body, 6), c.rows); break;
    // Takes the raw body, since the kind is a single byte and not a list of arguments.
    case req_type_info: type_info_rows(body, c.rows); break;
    default: break;
    }
    c.ended = c.rows.empty();
}

// Copies the next row to body, which must have room for the table's full width, and returns its
// length, or -1 when none is left. The end is noted only by the call that finds no row, so
// catalog_ended is still false just after the last row was handed out.
int next_catalog_row(uint8_t* body)
{
    catalog_cursor& c = cursor();
    if (c.ended || c.next >= c.rows.size()) {
        c.ended = true;
        return -1;
    }
    const std::vector<uint8_t>& row = c.rows[c.next++];
    std::memcpy(body, row.data(), row.size());
    return int(row.size());
}

void send_catalog_columns(int code)
{
    const column_table& t = table_of(code);
    for (int i = 0; i < t.count; ++i) {
        // Each column travels as its own message, built in the private buffer, with the column
        // number from 1 as its id.
        uint8_t* body = message_body();
        const column_spec& s = t.specs[i];
        put_be16(body + col_type_word, s.type_word);
        put_be16(body + col_size, t.sizes[size_t(i)]);
        put_be16(body + col_offset, t.offsets[size_t(i)]);
        body[col_kind] = uint8_t(s.kind);
        const size_t n = std::strlen(s.name);
        std::memcpy(body + col_name, s.name, n);
        // The name is sent without a NUL, so the message length alone tells where it ends.
        frame_message(status_ok, i + 1, body, int(col_name + n));
        send_message();
    }
}

void end_catalog()
{
    catalog_cursor& c = cursor();
    // From here on next_catalog_row returns -1 until another request is set up.
    c.ended = true;
    c.rows.clear();
}

bool catalog_ended() { return cursor().ended; }

}  // namespace quo
