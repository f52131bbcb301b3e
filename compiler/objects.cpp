// OBJECT statements, objects loaded from the dictionary, and the fields
// every object's record gets at the end of the program.
#include "compiler/objects.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/program.h"
#include "compiler/state.h"
#include "compiler/words.h"
#include "data/dictionary.h"

namespace quo {

namespace {

// Both layouts read from the dictionary and RECORD clauses are held to this. It also keeps field
// offsets well inside the 16 bits they are stored in.
constexpr uint32_t max_record_size = 4096;
constexpr int max_keys = 16;
constexpr int max_key_parts = 8;

uint8_t* obj(uint32_t object) { return code_at(object); }
const char* object_name_of(uint32_t object) { return area_text(u24_at(obj(object), op_object::name)); }
uint16_t object_flags(uint32_t object) { return u16_at(obj(object), op_object::flags); }
// Read as signed, because -1 marks an object whose layout the program defines. Values from 0 up
// are the position of the dictionary that describes it.
int16_t dict_index_of(uint32_t object) { return s16_at(obj(object), op_object::dict_index); }
bool from_dictionary(uint32_t object) { return dict_index_of(object) >= 0; }
uint32_t field_bytes(uint32_t field)
{
    // A field that is no array may have 0 occurrences and still takes one element. An element of
    // 10 bytes takes 10 with occurs 0 or 1, and 30 with occurs 3.
    const uint8_t* f = code_at(field);
    return uint32_t(u16_at(f, op_field::element_size)) * std::max<uint32_t>(1, u16_at(f, op_field::occurs));
}
// Rounds up to the next even number: 81 becomes 82, while 82 and 0 stay.
uint32_t even(uint32_t n) { return (n + 1) & ~1u; }

// Names are kept and compared over 30 characters.
std::string cut_name(const char* name) { return std::string(name, strnlen(name, 30)); }

// The columns of the dictionary tables read here, found once by name.
struct dict_columns {
    // Filled by position in columns(), so the order here and the order of the initializer there
    // have to be changed together.
    int obj_name, obj_id, obj_recsize, obj_file, obj_version, obj_type, obj_sep, obj_filler1;
    int k_obj_id, k_index_no, k_flags, k_num_fields, k_fld_id, k_desc_flag;
    int r_obj_id, r_fld_id, r_offset;
    int f_name, f_id, f_size, f_desc, f_type, f_occurs, f_col_name;
};
const dict_columns& columns()
{
    // The lookups by name run on the first call only. The positions are then kept for as long as
    // the program runs.
    static const dict_columns c = [] {
        auto o = [](const char* n) { return dict_column(dict_object_table, n); };
        auto k = [](const char* n) { return dict_column(dict_key_table, n); };
        auto r = [](const char* n) { return dict_column(dict_record_table, n); };
        auto f = [](const char* n) { return dict_column(dict_field_table, n); };
        return dict_columns{o("obj_name"),    o("obj_id"),      o("obj_recsize"), o("obj_file"),   o("obj_version"),
                            o("obj_type"),    o("obj_sep"),     o("obj_filler1"), k("obj_id"),     k("index_no"),
                            k("key_flags"),   k("num_fields"),  k("k_fld_id"),    k("k_desc_flag"), r("obj_id"),
                            r("fld_id"),      r("rec_offset"),  f("fld_name"),    f("fld_id"),     f("fld_size"),
                            f("fld_desc"),    f("fld_type"),    f("fld_occurs"),  f("fld_col_name")};
    }();
    return c;
}

// A zeroed record buffer of a dictionary table (at least 120 bytes, which
// the field table's readers expect).
std::vector<uint8_t> dict_row(dict_table table)
{
    // The zeroes matter to the callers that copy a name into the row as a search key: the bytes
    // after the name are already its end.
    return std::vector<uint8_t>(std::max<size_t>(size_t(dict_record_size(table)), 120), 0);
}

// A text column: up to its NUL, without trailing blanks.
std::string column_text(const uint8_t* row, int at, size_t width)
{
    // A value that fills its column has no NUL, so the length is bounded by the width and never
    // runs into the next column.
    std::string s(reinterpret_cast<const char*>(row + at), strnlen(reinterpret_cast<const char*>(row + at), width));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

int find_dict_object_named(const char* name, std::vector<uint8_t>& row)
{
    // Answers -1 when no dictionary is open, the same as for an unknown name, so callers need only
    // one test. Otherwise the result is the position of the dictionary that has the object, and
    // row holds its record.
    if (dictionaries().count == 0)
        return -1;
    row = dict_row(dict_object_table);
    std::string n = cut_name(name);
    std::memcpy(row.data() + columns().obj_name, n.data(), n.size());
    return find_dict_object(-1, row.data(), 1);
}

uint32_t new_object(const char* name)
{
    uint32_t object = alloc_code(op_object::size);
    uint8_t* header = code_at(0);
    set_u24(obj(object), op_object::name, save_string(cut_name(name).c_str()));
    // Numbers start at 0 and follow the chain's order, because the count before the addition
    // becomes the number of the new object.
    uint16_t number = u16_at(header, op_table_header::object_count);
    set_u16(obj(object), op_object::object_number, number);
    set_u16(header, op_table_header::object_count, number + 1);
    field_tables& fs = fields();
    // The cached tail saves walking the whole chain. The loop below still follows any further
    // links, so an object appended by other means is not cut off.
    uint32_t last = fs.last_object ? fs.last_object : u24_at(header, op_table_header::first_object);
    if (!last) {
        set_u24(header, op_table_header::first_object, object);
    } else {
        while (u24_at(obj(last), op_object::next))
            last = u24_at(obj(last), op_object::next);
        set_u24(obj(last), op_object::next, object);
    }
    fs.last_object = object;
    fs.objects.emplace(cut_name(name), object);  // after any of its name
    return object;
}

namespace {

void give_record_buffer(uint32_t object)
{
    // Does nothing for size 0 or when a buffer is already there, so it can be called again. The
    // even length lets the next buffer start on an even offset: a record of 81 bytes takes 82.
    uint16_t size = u16_at(obj(object), op_object::record_size);
    if (size && !u24_at(obj(object), op_object::record))
        set_u24(obj(object), op_object::record, alloc_data(even(size)));
}

}  // namespace

void link_field(uint32_t object, uint32_t field, uint32_t offset)
{
    // One link record sits in two lists at once, the fields of the object and the objects of the
    // field. No test for a repeated field is made here; record_clause does that before calling.
    uint32_t link = alloc_code(op_obj_field::size);
    uint8_t* l = code_at(link);
    set_u24(l, op_obj_field::object, object);
    set_u24(l, op_obj_field::field, field);
    set_u16(l, op_obj_field::offset, int(offset));
    // New links go to the head of the field's list, where order carries no meaning.
    set_u24(l, op_obj_field::next_of_field, u24_at(code_at(field), op_field::first_link));
    set_u24(code_at(field), op_field::first_link, link);
    // In the object's list the link goes to the tail, so that the list keeps the order in which
    // fields are added, which is the record's order.
    uint32_t last = u24_at(obj(object), op_object::first_field);
    if (!last) {
        set_u24(obj(object), op_object::first_field, link);
        return;
    }
    while (u24_at(code_at(last), op_obj_field::next_of_object))
        last = u24_at(code_at(last), op_obj_field::next_of_object);
    set_u24(code_at(last), op_obj_field::next_of_object, link);
}

namespace {

// Takes the object's links out of its fields' lists and empties its own.
void unlink_fields(uint32_t object)
{
    // Only the fields' lists are repaired. The links keep their next_of_object, which this loop
    // still needs to move on, and their space stays in use.
    for (uint32_t l = u24_at(obj(object), op_object::first_field); l; l = u24_at(code_at(l), op_obj_field::next_of_object)) {
        uint32_t field = u24_at(code_at(l), op_obj_field::field);
        uint32_t prev = 0;
        for (uint32_t f = u24_at(code_at(field), op_field::first_link); f; prev = f, f = u24_at(code_at(f), op_obj_field::next_of_field)) {
            if (f != l)
                continue;
            uint32_t next = u24_at(code_at(f), op_obj_field::next_of_field);
            if (prev)
                set_u24(code_at(prev), op_obj_field::next_of_field, next);
            else
                set_u24(code_at(field), op_field::first_link, next);
            break;
        }
    }
    set_u24(obj(object), op_object::first_field, 0);
}

bool object_holds(uint32_t object, uint32_t field)
{
    // Asks the field's list of links, not the object's. Only links already made count, so a
    // dictionary object whose fields are not loaded yet answers false.
    for (uint32_t l = u24_at(code_at(field), op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field))
        if (u24_at(code_at(l), op_obj_field::object) == object)
            return true;
    return false;
}

// Unless the object keeps its fields apart, each field of its record takes
// its value place in the object's record buffer.
void place_record_fields(uint32_t object)
{
    if (object_flags(object) & op_object::flag_no_field_joins)
        return;
    uint32_t record = u24_at(obj(object), op_object::record);
    // Any earlier place is overwritten, so a field shared by several such objects ends up in the
    // one placed last. With the buffer at 200 and a field at offset 12, its value lies at 212.
    for (uint32_t l = u24_at(obj(object), op_object::first_field); l; l = u24_at(code_at(l), op_obj_field::next_of_object))
        set_u24(code_at(u24_at(code_at(l), op_obj_field::field)), op_field::value,
                record + u16_at(code_at(l), op_obj_field::offset));
}

uint32_t last_key(uint32_t object)
{
    // An object without keys gives 0, which append_key and key_clause take to mean that the next
    // key is the first.
    uint32_t k = u24_at(obj(object), op_object::first_key);
    while (k && u24_at(code_at(k), op_key::next))
        k = u24_at(code_at(k), op_key::next);
    return k;
}

uint32_t append_key(uint32_t object, uint16_t flags)
{
    uint32_t last = last_key(object);
    uint32_t key = alloc_code(op_key::size);
    // Index numbers count from 1 within the object and go on from the last key, so the chain has
    // to be kept in ascending order.
    set_u8(code_at(key), op_key::index_number, last ? code_at(last)[op_key::index_number] + 1u : 1u);
    set_u16(code_at(key), op_key::flags, flags);
    // The first key hangs on the object, a later one on its predecessor; the same value is stored
    // either way.
    set_u24(code_at(last ? last : object), last ? op_key::next : op_object::first_key, key);
    return key;
}

dict_fault g_last_fault = dict_fault::none;
std::string g_fault_detail;  // the field of a key field outside the record

// A dictionary that cannot describe an object ends the compilation; the
// fault is kept for the tools' definition builder, which reports it in its
// own words.
[[noreturn]] void dict_fatal(dict_fault fault, const char* text, const std::string& name)
{
    // Recorded before the message, because the call after it does not come back.
    g_last_fault = fault;
    comp_fatal(text, name.c_str());
}

// The dictionary fields read in an object's load keep the expression
// summary of the statement being compiled as it was.
struct summary_kept {
    // The copy is made when the object is created and put back when it goes out of scope. That
    // covers early returns as well as the exception that ends a definition build.
    expr_summary saved = expr().sum;
    ~summary_kept() { expr().sum = saved; }
};

// Makes sure a dictionary field record has a definition the runtime can
// hold; the compilation ends otherwise.
void check_dict_definition(const uint8_t* row, const std::string& name)
{
    // Must run before the field's size is used. The occurrences are read as signed and required to
    // be at least 1, so loadfields can multiply them as unsigned without a negative number turning
    // huge.
    const dict_columns& c = columns();
    uint16_t tw = u16_at(row, c.f_desc);
    char letter = char(row[c.f_type]);
    int occurs = s16_at(row, c.f_occurs);
    uint32_t size = u16_at(row, c.f_size);
    bool ok = true;
    // A numeric type needs 1 to 18 digits, counted on both sides of the decimal point: 9 before
    // and 2 after make 11. For text the type word itself is the length, from 1 to 4096.
    if (tw & tw_numeric) {
        int digits = type_digits(tw) + type_decimals(tw);
        ok = digits >= 1 && digits <= 18;
    } else {
        ok = tw >= 1 && tw <= max_record_size;
    }
    // The dictionary stores the size beside the type, and the two must agree, or the offsets of
    // the fields that follow would be wrong.
    ok = ok && type_length(tw) == size && occurs >= 1 && size <= max_record_size;
    // The letter must fit the type word. Some letters allow one exact word, others only ask for a
    // storage kind, and a letter not listed is invalid.
    switch (letter) {
    case 'A':
    case 'S': ok = ok && !(tw & tw_numeric); break;
    case 'B': ok = ok && tw == 0x1020; break;
    case 'D': ok = ok && tw == 0x2080; break;
    case 'J':
    case 'L':
    case 'T': ok = ok && tw == 0x2100; break;
    case 'X': ok = ok && tw == 0x0001; break;
    case 'F': ok = ok && (tw & tw_float); break;
    case 'N': ok = ok && (tw & tw_integer); break;
    case 'P': ok = ok && (tw & tw_decimal); break;
    case 'Z': ok = ok && (tw & tw_text_digits); break;
    default: ok = false;
    }
    if (!ok) {
        // Set before the exit so that build_object_def can still tell the reason once the exit
        // routine has thrown.
        g_last_fault = dict_fault::field_invalid;
        msg_and_exit("dict_err: definition of field '%s' invalid", name.c_str());
    }
}

// A dictionary searched before the object's one that defines a field of
// the same name gives its record instead, when the two agree on the type.
void prefer_earlier_dictionary(int index, std::vector<uint8_t>& row, const std::string& name)
{
    const dict_columns& c = columns();
    // Dictionaries are tried in search order, and the first that knows the name settles the
    // matter, whether its type agrees or not. For an object from dictionary 0 the loop never runs.
    for (int i = 0; i < index; ++i) {
        std::vector<uint8_t> earlier = dict_row(dict_field_table);
        std::memcpy(earlier.data() + c.f_name, name.data(), name.size());
        if (find_dict_field(i, earlier.data(), 1) < 0)
            continue;
        bool same_type = u16_at(earlier.data(), c.f_desc) == u16_at(row.data(), c.f_desc) &&
                         earlier[c.f_type] == row[c.f_type] &&
                         s16_at(earlier.data(), c.f_occurs) == s16_at(row.data(), c.f_occurs);
        // With a different type, length or number of occurrences the record layout would break, so
        // the object's own row is kept and the conflict reported.
        if (!same_type) {
            set_current_name(name.c_str());
            error_by_number(32);
            return;
        }
        bool has_column = earlier[c.f_col_name] > ' ';
        bool same_id = u16_at(earlier.data(), c.f_id) == u16_at(row.data(), c.f_id);
        bool same_column = std::memcmp(earlier.data() + c.f_col_name, row.data() + c.f_col_name, 16) == 0;
        // No warning needs equal column names, and where those are blank, equal field ids as well.
        // Two blank columns with ids 12 and 15 therefore still draw the warning.
        if (!((has_column || same_id) && same_column))
            comp_warning("Different column name between dictionaries", name.c_str());
        row = earlier;
        return;
    }
}

}  // namespace

char object_type(uint32_t object) { return char(obj(object)[op_object::file_type]); }

// Bits are only added. What earlier statements noted about the object stays, which
// load_object_fields relies on at the end of the program.
void add_object_usage(uint32_t object, uint16_t bits)
{
    set_u16(obj(object), op_object::flags, object_flags(object) | bits);
}

uint32_t object_name_token(uint32_t t)
{
    // A reserved word passes as an object name only if reserved_word_as_name agrees, and it is
    // told whether the program already has an object so called. Any other token comes back
    // unchanged.
    if (t != tok_name && reserved_word_as_name(find_program_object(lexer().token_text) != 0))
        return tok_name;
    return t;
}

uint32_t expect_object(uint32_t t, bool whole_statement)
{
    // Works on a token the caller has already read. A result of 0 means the source has been
    // skipped, either to the next clause or past the statement as whole_statement asks, so the
    // caller just returns.
    if (object_name_token(t) != tok_name) {
        error_by_number(11);
        skip_to_clause();
        return 0;
    }
    const uint32_t object = find_or_load_object(lexer().token_text);
    if (!object)
        whole_statement ? skip_statement() : skip_to_clause();
    return object;
}

uint32_t find_program_object(const char* name)
{
    const auto& objects = fields().objects;
    // The name is cut in the same way as when it was stored. Two names that differ only after 30
    // characters are one object.
    const auto it = objects.find(cut_name(name));
    return it == objects.end() ? 0 : it->second;
}

uint32_t find_or_load_object(const char* name)
{
    // The program's own objects come first, so one already loaded is used again and the dictionary
    // is read once per name. Only when both searches fail is error 15 given.
    if (uint32_t o = find_program_object(name))
        return o;
    if (uint32_t o = load_dictionary_object(name, name))
        return o;
    set_current_name(name);
    error_by_number(15);
    return 0;
}

uint32_t load_dictionary_object(const char* name, const char* alias)
{
    std::vector<uint8_t> row;
    int index = find_dict_object_named(name, row);
    if (index < 0) {
        // A missing object is only recorded, not reported: find_or_load_object gives the message
        // itself, while the definition builder turns the fault into its own result.
        g_last_fault = dict_fault::not_found;
        return 0;
    }
    // The object enters the program under the alias, while the dictionary was searched by the real
    // name. Later lookups therefore have to use the alias.
    uint32_t object = new_object(alias);
    load_object_info(object, row.data());
    // The position must be set before the keys are loaded, because load_object_keys searches the
    // dictionary it names. The fields are not loaded here; that is left to loadfields.
    set_u16(obj(object), op_object::dict_index, index);
    load_object_keys(object);
    return object;
}

dict_fault last_dict_fault() { return g_last_fault; }
const std::string& last_dict_fault_detail() { return g_fault_detail; }
void clear_dict_fault()
{
    g_last_fault = dict_fault::none;
    g_fault_detail.clear();
}

void load_object_info(uint32_t object, const uint8_t* row)
{
    const dict_columns& c = columns();
    uint8_t* o = obj(object);
    set_u24(o, op_object::file_name, save_string(column_text(row, c.obj_file, 40).c_str()));
    char type = char(row[c.obj_type]);
    set_u8(o, op_object::file_type, uint8_t(type));
    set_u8(o, op_object::version_char, row[c.obj_version]);
    set_u16(o, op_object::dict_object_id, u16_at(row, c.obj_id));
    // The separator and the lock switch are taken over only for the type that uses them, so
    // whatever the dictionary holds there for other types has no effect.
    if (type == 'E')
        set_u8(o, op_object::separator, row[c.obj_sep]);
    if (type == 'I' && row[c.obj_filler1] == 'Y')
        set_u8(o, op_object::app_lock, 1);
    uint32_t size = u16_at(row, c.obj_recsize);
    // A size out of range is an error but not the end: the object goes on with size 0 and hence
    // without a record buffer.
    if (size == 0 || size > max_record_size) {
        g_last_fault = dict_fault::record_size;
        error_by_number(18);
        size = 0;
    }
    set_u16(o, op_object::record_size, int(size));
    give_record_buffer(object);
}

void load_object_keys(uint32_t object)
{
    char type = object_type(object);
    // Returns at once for types without keys and for an object that already has some, so calling
    // it twice does not double them.
    if ((type != 'I' && type != 'M') || u24_at(obj(object), op_object::first_key))
        return;
    const dict_columns& c = columns();
    summary_kept kept;
    int index = dict_index_of(object);
    uint16_t id = u16_at(obj(object), op_object::dict_object_id);
    std::string name = object_name_of(object);
    bool db_only_seen = false;
    // Indexes are asked for by number from 1 until one is missing. A gap therefore ends the list,
    // and a missing number 1 means the object has no keys at all, which is fatal for these types.
    for (int number = 1;; ++number) {
        std::vector<uint8_t> key_row = dict_row(dict_key_table);
        set_u16(key_row.data(), c.k_obj_id, id);
        set_u16(key_row.data(), c.k_index_no, number);
        if (find_dict_key(index, key_row.data(), 1) < 0) {
            if (number == 1)
                dict_fatal(dict_fault::no_keys, "Can't access key info. for object", name);
            return;
        }
        uint16_t dict_flags = u16_at(key_row.data(), c.k_flags);
        uint16_t flags = 0;
        // The first bit is stored the other way round: clear means unique. Dictionary flags 0x0004
        // give unique and compress, and 0x0003 gives DB-only without unique.
        if (!(dict_flags & 0x0001))
            flags |= op_key::flag_unique;
        if (dict_flags & 0x0004)
            flags |= op_key::flag_compress;
        if (dict_flags & 0x0002)
            flags |= op_key::flag_db_only;
        // DB-only indexes have to come after the normal ones. Once one has been seen, a normal
        // index after it stops the load.
        if (db_only_seen && !(flags & op_key::flag_db_only))
            dict_fatal(dict_fault::keys_corrupt, "dict_err: DB-only index preceeds normal index", name);
        db_only_seen = db_only_seen || (flags & op_key::flag_db_only);
        uint32_t key = append_key(object, flags);
        int parts = u16_at(key_row.data(), c.k_num_fields);
        // Checked before the part loop, which uses the count to step through the row's field ids
        // and descending flags.
        if (parts < 1 || parts > max_key_parts)
            dict_fatal(dict_fault::keys_corrupt, "dict_error: keys corrupt in object", name);
        // From the last part to the first, each at the head: the list ends
        // in the dictionary's order.
        for (int p = parts - 1; p >= 0; --p) {
            std::vector<uint8_t> field_row = dict_row(dict_field_table);
            // Field ids lie two bytes apart and the descending flags one. For three parts p runs
            // 2, 1, 0 and reads the ids at +4, +2 and +0.
            set_u16(field_row.data(), c.f_id, u16_at(key_row.data(), c.k_fld_id + 2 * p));
            if (find_dict_field(index, field_row.data(), 2) < 0)
                dict_fatal(dict_fault::keys_corrupt, "dict_error: keys corrupt in object", name);
            std::string field_name = column_text(field_row.data(), c.f_name, 30);
            // The definition is fetched by name, so a key part is the same field record that the
            // program uses when it refers to that name.
            uint32_t field = get_field(field_name.c_str(), nullptr);
            if (!field)
                dict_fatal(dict_fault::keys_corrupt, "dict_error: keys corrupt in object", name);
            std::vector<uint8_t> record_row = dict_row(dict_record_table);
            set_u16(record_row.data(), c.r_fld_id, u16_at(field_row.data(), c.f_id));
            set_u16(record_row.data(), c.r_obj_id, id);
            // Being defined in the dictionary is not enough: a key part must also have a place in
            // this object's record. The field's name is kept aside because the message names only
            // the object.
            if (find_dict_record(index, record_row.data(), 2) < 0) {
                g_fault_detail = field_name;
                dict_fatal(dict_fault::key_not_in_record, "dict_error: key field not in record for object", name);
            }
            if (u16_at(code_at(field), op_field::occurs) > 1)
                dict_fatal(dict_fault::keys_corrupt, "dict_error: key field is subscripted in object", name);
            uint32_t part = alloc_code(op_key_field::size);
            set_u24(code_at(part), op_key_field::field, field);
            set_u16(code_at(part), op_key_field::descending, key_row[c.k_desc_flag + p] == 'Y' ? 1 : 0);
            // Goes in front of the parts already linked, which is why the loop counts down.
            set_u24(code_at(part), op_key_field::next, u24_at(code_at(key), op_key::first_part));
            set_u24(code_at(key), op_key::first_part, part);
        }
    }
}

void copy_object_keys(uint32_t object, uint32_t first_key)
{
    // The key records are copied because their next links belong to one object. The parts are
    // shared with the source, so a change to a part would show in both.
    for (uint32_t k = first_key; k; k = u24_at(code_at(k), op_key::next)) {
        uint32_t copy = append_key(object, u16_at(code_at(k), op_key::flags));
        // Replaces the number append_key gave out, so that the copy answers to the same index
        // numbers as the source.
        set_u8(code_at(copy), op_key::index_number, code_at(k)[op_key::index_number]);
        set_u24(code_at(copy), op_key::first_part, u24_at(code_at(k), op_key::first_part));
    }
}

void loadfields(uint32_t object, bool all)
{
    // Runs at most once with effect: an object that has links keeps them, even if they are only
    // part of its record. A caller that needs the whole record must therefore ask for it first.
    if (u24_at(obj(object), op_object::first_field) || !from_dictionary(object))
        return;
    const dict_columns& c = columns();
    summary_kept kept;
    bool layout_check = compiler().opt.layout_check;
    int index = dict_index_of(object);
    uint16_t id = u16_at(obj(object), op_object::dict_object_id);
    std::string name = object_name_of(object);
    std::vector<uint8_t> entry = dict_row(dict_record_table);
    set_u16(entry.data(), c.r_obj_id, id);
    // The search starts at offset 0 of this object, and the loop ends when the rows reach another
    // object's id.
    set_u16(entry.data(), c.r_offset, 0);
    uint32_t sum = 0;
    bool complete = true;
    bool no_joins = object_flags(object) & op_object::flag_no_field_joins;
    uint32_t record = u24_at(obj(object), op_object::record);
    if (start_dict_record(index, entry.data(), 1) >= 0) {
        while (next_dict_record(index, entry.data()) >= 0 && u16_at(entry.data(), c.r_obj_id) == id) {
            uint32_t offset = u16_at(entry.data(), c.r_offset);
            // The fields must follow one another without a gap. Sizes 10, then 4 with 3
            // occurrences, then 2 need the offsets 0, 10 and 22, and a record of 24 bytes.
            if (layout_check && offset != sum) {
                g_last_fault = dict_fault::layout;
                msg_and_exit("dict_err: rec offsets invalid for object %s", name.c_str());
            }
            std::vector<uint8_t> row = dict_row(dict_field_table);
            set_u16(row.data(), c.f_id, u16_at(entry.data(), c.r_fld_id));
            if (find_dict_field(index, row.data(), 2) < 0) {
                g_last_fault = dict_fault::record_corrupt;
                msg_and_exit("Record info. corrupt for object %s", name.c_str());
            }
            std::string field_name = column_text(row.data(), c.f_name, 30);
            // The row may be replaced by one from an earlier dictionary, so the definition is
            // checked after that, on the row that will count.
            prefer_earlier_dictionary(index, row, field_name);
            check_dict_definition(row.data(), field_name);
            // Added before a field can be passed over, so the check of the total also holds when
            // only some of the fields are loaded.
            sum += uint32_t(u16_at(row.data(), c.f_size)) * uint32_t(s16_at(row.data(), c.f_occurs));
            uint32_t field;
            if (all) {
                field = get_field(field_name.c_str(), nullptr);
                if (!field)
                    msg_and_exit("Internal error in loadfields");
            } else {
                // In this mode only fields the program already knows are linked. One that is
                // missing is no error, but the object then does not count as holding its whole
                // record.
                field = find_field(field_name.c_str());
                if (!field) {
                    complete = false;
                    continue;
                }
            }
            // A negative origin marks a field that did not come from a dictionary. It is reported
            // as a clash with the field of this record and linked nevertheless.
            if (s16_at(code_at(field), op_field::origin) < 0) {
                set_current_name(field_name.c_str());
                error_by_number(33);
            }
            link_field(object, field, offset);
            // The first object loaded gives a shared field its value place; later ones leave it
            // there. An object that keeps its fields apart gives none.
            if (!u24_at(code_at(field), op_field::value) && !no_joins)
                set_u24(code_at(field), op_field::value, record + offset);
        }
    }
    if (layout_check && sum != u16_at(obj(object), op_object::record_size)) {
        g_last_fault = dict_fault::layout;
        msg_and_exit("dict_err: record size wrong for object '%s'", name.c_str());
    }
    if (complete)
        add_object_usage(object, op_object::flag_whole_record);
}

void load_object_fields()
{
    // Two passes, and their order matters. The first brings in whole records and with them new
    // fields; the second links only known fields, so it also picks up those the first pass has
    // just defined.
    const uint32_t first = u24_at(code_at(0), op_table_header::first_object);
    for (uint32_t o = first; o; o = u24_at(obj(o), op_object::next)) {
        char type = object_type(o);
        if ((object_flags(o) & (op_object::flag_whole_record | usage::written | usage::deleted | usage::updated)) ||
            type == 'E' || type == 'P')
            loadfields(o, true);
    }
    for (uint32_t o = first; o; o = u24_at(obj(o), op_object::next)) {
        // Objects the first pass handled, and those with a RECORD clause, already have links and
        // are passed over.
        if (u24_at(obj(o), op_object::first_field))
            continue;
        loadfields(o, false);
        add_object_usage(o, op_object::flag_no_rowid_or_partial);
    }
}

bool fld_in_object(uint32_t field, uint32_t object)
{
    // For a program's own layout the links are the whole truth. A dictionary object may not have
    // its fields linked yet, so a missing link there is followed by a search of the dictionary.
    if (!from_dictionary(object))
        return object_holds(object, field);
    // Only a field from a dictionary has an id that can be looked up. One defined in the program
    // cannot belong to a dictionary's record, even under the same name.
    if (s16_at(code_at(field), op_field::origin) < 0)
        return false;
    if (object_holds(object, field))
        return true;
    const dict_columns& c = columns();
    std::vector<uint8_t> row = dict_row(dict_record_table);
    set_u16(row.data(), c.r_fld_id, u16_at(code_at(field), op_field::dict_id));
    set_u16(row.data(), c.r_obj_id, u16_at(obj(object), op_object::dict_object_id));
    return find_dict_record(dict_index_of(object), row.data(), 2) >= 0;
}

// OBJECT name { TYPE | FILE | SEPARATOR | VERSION | RECORD | KEY | LIKE |
// FIELD-JOINS | NO-FIELD-JOINS | NO-ROWID }.
namespace {

struct object_clauses {
    uint32_t object = 0;
    // 0 means neither clause was given, and the flag copied by LIKE, if there was one, then stays
    // as it is.
    int joins = 0;          // 1 FIELD-JOINS, 2 NO-FIELD-JOINS
    bool no_rowid = false;
    bool separator = false;
};

void optional_is()
{
    // The word may be left out, so a different token goes back for the caller to read.
    if (get_token() != words().is)
        push_back_token();
}

// FILE, SEPARATOR and VERSION: a literal after an optional IS; false when
// there is none (reported, the clause skipped).
bool literal_clause(std::string& text)
{
    optional_is();
    if (get_token() != tok_alpha) {
        error_by_number(8);
        skip_to_clause();
        return false;
    }
    text = lexer().token_text;
    return true;
}

bool one_character(uint32_t object, int at)
{
    std::string text;
    if (!literal_clause(text))
        return false;
    // A wrong length is reported but the first character is still stored: "ab" leaves a, and an
    // empty literal leaves 0. The result is true in both cases because a literal was there.
    if (text.size() != 1)
        error_by_number(68);
    set_u8(obj(object), at, text.empty() ? 0u : uint8_t(text[0]));
    return true;
}

void type_clause(uint32_t object)
{
    const word_codes& w = words();
    struct type_entry {
        // The codes of the words are held in the word table at run time, so the list names members
        // of that table instead of numbers. Several words may share a letter, as CSV and PRN do.
        uint32_t word_codes::*word;
        char letter;
    };
    static const type_entry types[] = {
        {&word_codes::c_isam_dat, 'C'},        {&word_codes::db_sequential, 'D'}, {&word_codes::fixed_length_text, 't'},
        {&word_codes::indexed, 'I'},           {&word_codes::isam, 'I'},          {&word_codes::memory, 'M'},
        {&word_codes::pipe, 'N'},              {&word_codes::csv, 'P'},           {&word_codes::prn, 'P'},
        {&word_codes::sequential, 'S'},        {&word_codes::text, 'T'},          {&word_codes::external, 'E'},
    };
    optional_is();
    uint32_t t = get_token();
    char letter = 0;
    for (const type_entry& e : types)
        if (w.*e.word == t)
            letter = e.letter;
    if (!letter) {
        error_by_number(43);
        return;
    }
    set_u8(obj(object), op_object::file_type, uint8_t(letter));
    // Keys named before a TYPE that cannot have any are dropped without a message. Keys named
    // after it are caught by finish_object.
    if (letter != 'I' && letter != 'M')
        set_u24(obj(object), op_object::first_key, 0);
}

// RECORD [IS] field ... END-RECORD: the layout in record order.
void record_clause(uint32_t object)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    // The flag serves as the sign that a layout exists already. The repeat is reported, the old
    // links are removed, and the new layout is read in full so that its errors show as well.
    if (object_flags(object) & op_object::flag_whole_record) {
        error_by_number(41);
        unlink_fields(object);
    }
    add_object_usage(object, op_object::flag_whole_record);
    optional_is();
    uint32_t offset = 0;
    while (true) {
        uint32_t t = get_token();
        if (t == w.end || t == w.end_record) {
            accept_token();
            break;
        }
        // A word of the language followed by PIC, TYPE or LIKE is a field
        // being defined (define_field reports it reserved).
        if (t != tok_name && definition_follows() && reserved_word_as_name(true, true))
            t = tok_name;
        if (is_statement_word(t)) {
            comp_error("END-RECORD missing", "");
            break;
        }
        // Saved before looking ahead, because reading the next token replaces the lexer's text.
        std::string name = cut_name(lex.token_text);
        uint32_t next = get_token();
        push_back_token();
        // A clause word after the name means that the field is defined on the spot. A statement
        // word does not count, as it would mean the layout was never closed.
        bool clauses = is_clause_word(next) && !is_statement_word(next);
        if (t != tok_name) {
            error_by_number_ctx(13, name.c_str());
            if (clauses)
                skip_field_clauses();
            continue;
        }
        // Known and bare: the field is used. Known with clauses: reported, the existing field used
        // and the clauses skipped. Unknown with clauses: defined here. Unknown and bare: get_field
        // has to find it.
        uint32_t field = find_field(name.c_str());
        if (field) {
            if (clauses) {
                error_by_number_ctx(40, name.c_str());
                skip_field_clauses();
            }
        } else if (clauses) {
            field = define_field(name.c_str(), false);
        } else {
            field = get_field(name.c_str(), nullptr);
            if (!field)
                continue;
        }
        if (object_holds(object, field)) {
            comp_error("Field already defined in record", name.c_str());
            continue;
        }
        // Two fields of one record that share a column name, compared over 16 characters, would
        // meet in the same database column. One warning per field is enough.
        if (uint32_t column = u24_at(code_at(field), op_field::column_name)) {
            for (uint32_t l = u24_at(obj(object), op_object::first_field); l; l = u24_at(code_at(l), op_obj_field::next_of_object)) {
                uint32_t other = u24_at(code_at(u24_at(code_at(l), op_obj_field::field)), op_field::column_name);
                if (other && std::strncmp(area_text(other), area_text(column), 16) == 0) {
                    comp_warning("DB column name used by another field in object", name.c_str());
                    break;
                }
            }
        }
        // Fields are packed in the order written. One of 30 bytes at 0 is followed by one of 4
        // bytes with 3 occurrences at 30, and the next starts at 42.
        link_field(object, field, offset);
        offset += field_bytes(field);
    }
    // On a bad size no buffer is allocated, which finish_object would report again unless an
    // earlier LIKE had supplied one.
    if (offset < 1 || offset > max_record_size) {
        error_by_number(18);
        return;
    }
    set_u24(obj(object), op_object::record, alloc_data(even(offset)));
    set_u16(obj(object), op_object::record_size, int(offset));
    // From here on the layout is the program's own, so loadfields leaves the object alone and
    // membership is judged by the links.
    set_u16(obj(object), op_object::dict_index, -1);
}

// KEY [IS] field [DESC] ... [UNIQUE] [COMPRESS] [DB-INDEX-ONLY].
void key_clause(uint32_t object)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    optional_is();
    uint32_t last = last_key(object);
    // The last key carries the highest number, so it shows whether the limit is reached: with 16
    // there, another is refused.
    if (last && code_at(last)[op_key::index_number] >= max_keys) {
        error_by_number(84);
        skip_to_clause();
        return;
    }
    std::vector<std::pair<uint32_t, bool>> parts;
    uint16_t flags = 0;
    while (true) {
        uint32_t t = get_token();
        // A field of the object whose name is a word of the language
        // (reported where it was defined) is a key part.
        if (t != tok_name && t != w.desc && t != w.unique && t != w.distinct && t != w.compress &&
            t != w.db_index_only) {
            // Only a field that already belongs to the object may bear a reserved word as its name
            // here. Otherwise the word is taken for the start of the next clause and ends the key.
            const uint32_t known = program_field(lex.token_text);
            if (known && fld_in_object(known, object) && reserved_word_as_name(true, true))
                t = tok_name;
        }
        if (t == tok_name) {
            std::string name = lex.token_text;
            uint32_t field = get_field(name.c_str(), nullptr);
            if (!field) {
                skip_to_clause();
                break;
            }
            // The error does not stop the clause. The field stays in the list, so the remaining
            // parts and options are still read and checked.
            if (!fld_in_object(field, object))
                error_by_number(81);
            if (u16_at(code_at(field), op_field::occurs) > 1)
                comp_error("Key field cannot be an array", name.c_str());
            bool descending = false;
            // DESC applies to the field just before it. Without that word the token goes back,
            // since it may be the next part.
            uint32_t d = get_token();
            if (d == w.desc)
                descending = true;
            else
                push_back_token();
            parts.emplace_back(field, descending);
        } else if (t == w.unique || t == w.distinct) {
            flags |= op_key::flag_unique;
        } else if (t == w.compress) {
            flags |= op_key::flag_compress;
        } else if (t == w.db_index_only) {
            flags |= op_key::flag_db_only;
        } else {
            push_back_token();
            break;
        }
    }
    // The number of parts is checked before anything is allocated, so a refused key leaves no
    // half-made record in the object's chain.
    if (parts.empty() || parts.size() > size_t(max_key_parts)) {
        error_by_number(80);
        return;
    }
    uint32_t key = append_key(object, flags);
    uint32_t previous = 0;
    for (auto [field, descending] : parts) {
        uint32_t part = alloc_code(op_key_field::size);
        // The first part hangs on the key and a later one on its predecessor, which keeps the
        // order in which the program wrote them.
        set_u24(code_at(part), op_key_field::field, field);
        set_u16(code_at(part), op_key_field::descending, descending ? 1 : 0);
        set_u24(code_at(previous ? previous : key), previous ? op_key_field::next : op_key::first_part, part);
        previous = part;
    }
}

// LIKE object: a copy of a program object, or a dictionary object's
// description.
void like_clause(uint32_t object)
{
    lexer_state& lex = lexer();
    // An object with a buffer already has a layout from RECORD or an earlier LIKE, and a second
    // source for it is refused.
    if (u24_at(obj(object), op_object::record)) {
        error_by_number(41);
        skip_to_clause();
        return;
    }
    if (get_token() != tok_name) {
        error_by_number(11);
        push_back_token();
        return;
    }
    std::string name = cut_name(lex.token_text);
    if (uint32_t source = find_program_object(name.c_str())) {
        // compile_object registers the object before reading its clauses, so LIKE with its own
        // name finds itself here.
        if (source == object) {
            comp_error("Defining object as itself", name.c_str());
            return;
        }
        const uint8_t* s = obj(source);
        uint8_t* o = obj(object);
        set_u24(o, op_object::file_name, u24_at(s, op_object::file_name));
        // Remembered for finish_object, which copies the source's keys only if this object needs
        // keys and defined none of its own.
        set_u24(o, op_object::like, source);
        o[op_object::file_type] = s[op_object::file_type];
        set_u16(o, op_object::record_size, u16_at(s, op_object::record_size));
        o[op_object::version_char] = s[op_object::version_char];
        o[op_object::separator] = s[op_object::separator];
        set_u16(o, op_object::dict_object_id, u16_at(s, op_object::dict_object_id));
        set_u16(o, op_object::dict_index, s16_at(s, op_object::dict_index));
        o[op_object::app_lock] = s[op_object::app_lock];
        // Adds the source's flags to those already set, limited to the ones in
        // object_flags_written.
        set_u16(o, op_object::flags, object_flags(object) | (object_flags(source) & object_flags_written));
        // The copy gets a buffer of its own in the same size. The links that follow repeat the
        // source's offsets, while the fields they name are the same records.
        give_record_buffer(object);
        for (uint32_t l = u24_at(s, op_object::first_field); l; l = u24_at(code_at(l), op_obj_field::next_of_object))
            link_field(object, u24_at(code_at(l), op_obj_field::field), u16_at(code_at(l), op_obj_field::offset));
        return;
    }
    std::vector<uint8_t> row;
    int index = find_dict_object_named(name.c_str(), row);
    if (index < 0) {
        set_current_name(name.c_str());
        error_by_number(15);
        skip_to_clause();
        return;
    }
    // Only the description is taken here. The keys follow in finish_object if none are given, and
    // the fields when loadfields runs.
    load_object_info(object, row.data());
    set_u16(obj(object), op_object::dict_index, index);
}

void finish_object(const object_clauses& c)
{
    uint32_t object = c.object;
    // Starts from what the clauses and LIKE have set. The join clause then overrides in either
    // direction, which allows a copy to differ from its source.
    uint16_t flags = object_flags(object);
    if (c.joins == 1)
        flags &= ~op_object::flag_no_field_joins;
    else if (c.joins == 2)
        flags |= op_object::flag_no_field_joins;
    if (c.no_rowid)
        flags |= op_object::flag_no_rowid | op_object::flag_no_rowid_or_partial;
    set_u16(obj(object), op_object::flags, flags);
    bool has_fields = u24_at(obj(object), op_object::first_field) != 0;
    // Some layout is required: linked fields or a dictionary to load them from, and in both cases
    // a record buffer. A RECORD clause refused for its size ends up here.
    if ((!has_fields && !from_dictionary(object)) || !u24_at(obj(object), op_object::record))
        error_by_number(82);
    else if (has_fields)
        place_record_fields(object);
    char type = object_type(object);
    bool keys = u24_at(obj(object), op_object::first_key) != 0;
    // Missing keys are taken from the LIKE source first, then from the dictionary. A program's own
    // object with neither is an error. Keys the statement gave itself are left as they are.
    if ((type == 'I' || type == 'M') && !keys) {
        if (uint32_t source = u24_at(obj(object), op_object::like))
            copy_object_keys(object, u24_at(obj(source), op_object::first_key));
        else if (!from_dictionary(object))
            error_by_number(83);
        else
            load_object_keys(object);
    } else if (type != 'I' && type != 'M' && keys) {
        error_by_number(85);
    }
    // The default applies only if there was no SEPARATOR clause and LIKE brought no character
    // along.
    if (type == 'E' && !c.separator && !obj(object)[op_object::separator])
        set_u8(obj(object), op_object::separator, '|');
}

// An OBJECT statement given up after its name: skipped up to the next
// statement, its record layout with it. The END or END-RECORD of a RECORD
// clause belongs to the statement; without this the end of the layout
// would be taken for a stray statement word, and everything after it up
// to the next unit lost.
void skip_object_statement()
{
    const word_codes& w = words();
    bool in_record = false;
    while (true) {
        const uint32_t t = get_token();
        // Tested ahead of the general check for statement words, so that the end of the layout is
        // consumed and the skipping goes on with the clauses after it.
        if (in_record && (t == w.end || t == w.end_record)) {
            accept_token();
            in_record = false;
        } else if (is_statement_word(t)) {
            return;
        } else if (t == w.record) {
            in_record = true;
        }
    }
}

}  // namespace

void compile_object()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    if (get_token() != tok_name && !reserved_word_as_name()) {
        error_by_number(11);
        skip_object_statement();
        return;
    }
    std::string name = cut_name(lex.token_text);
    // This also catches an object that an earlier statement loaded from the dictionary simply by
    // naming it, so a definition has to come before the first use.
    if (find_program_object(name.c_str())) {
        comp_error("Object already defined or referenced", name.c_str());
        skip_object_statement();
        return;
    }
    std::vector<uint8_t> row;
    // A program may not define a name that an open dictionary has, since a reference could then
    // mean either of them.
    if (find_dict_object_named(name.c_str(), row) >= 0) {
        set_current_name(name.c_str());
        error_by_number(17);
        skip_object_statement();
        return;
    }
    object_clauses c;
    // Entered in the chain and the name map before its clauses are known. A clause with an error
    // therefore leaves a named object, and later references to it do not fail as unknown.
    c.object = new_object(name.c_str());
    // Needed because 0 would name the first dictionary and make this pass for a dictionary object.
    set_u16(obj(c.object), op_object::dict_index, -1);
    set_u8(obj(c.object), op_object::version_char, ' ');
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        if (!is_clause_word(t)) {
            push_back_token();
            break;
        }
        if (t == w.type) {
            type_clause(c.object);
        } else if (t == w.file) {
            std::string file;
            if (literal_clause(file))
                set_u24(obj(c.object), op_object::file_name, save_string(file.c_str()));
        } else if (t == w.separator) {
            // The call stands on the left so that it always runs. With the operands turned round,
            // a second SEPARATOR would not be read once the first had been.
            c.separator = one_character(c.object, op_object::separator) || c.separator;
        } else if (t == w.version) {
            one_character(c.object, op_object::version_char);
        } else if (t == w.record) {
            record_clause(c.object);
        } else if (t == w.key) {
            key_clause(c.object);
        } else if (t == w.like) {
            like_clause(c.object);
        } else if (t == w.field_joins || t == w.no_field_joins) {
            if (c.joins)
                error_by_number(41);
            // After a repeated join clause has been reported, the last one counts.
            c.joins = t == w.field_joins ? 1 : 2;
        } else if (t == w.no_rowid) {
            if (c.no_rowid)
                error_by_number(41);
            c.no_rowid = true;
        } else {
            error_by_number(5);
            skip_to_clause();
        }
    }
    // Reached from both ways out of the loop, so an object whose clauses broke off early still
    // gets its flags, field places and keys settled.
    finish_object(c);
}

}  // namespace quo
