#include "enquiry/dict_rows.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "data/dictionary.h"
#include "enquiry/generator.h"

namespace quo {

namespace {

enq_dictionary_state the_dictionaries;

// A zeroed record buffer of a table, at least 120 bytes as its readers expect.
std::vector<uint8_t> row_of(dict_table table)
{
    return std::vector<uint8_t>(std::max<size_t>(size_t(dict_record_size(table)), 120) + 1, 0);
}

int column(dict_table table, const char* name) { return dict_column_offset(table, name); }

std::string text_at(const std::vector<uint8_t>& row, dict_table table, const char* name, size_t width)
{
    const int at = column(table, name);
    if (at < 0)
        return "";
    const char* p = reinterpret_cast<const char*>(row.data() + at);
    std::string s(p, strnlen(p, width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

char letter_at(const std::vector<uint8_t>& row, dict_table table, const char* name)
{
    const int at = column(table, name);
    const char c = at < 0 ? ' ' : static_cast<char>(row[size_t(at)]);
    return c ? c : ' ';
}

int number_at(const std::vector<uint8_t>& row, dict_table table, const char* name, int element = 0)
{
    const int at = column(table, name);
    return at < 0 ? 0 : get_be16(row.data() + at + 2 * element);
}

void put_text(std::vector<uint8_t>& row, dict_table table, const char* name, const std::string& value, size_t width)
{
    const int at = column(table, name);
    if (at >= 0)
        std::memcpy(row.data() + at, value.data(), std::min(value.size(), width));
}

void put_number(std::vector<uint8_t>& row, dict_table table, const char* name, int value)
{
    const int at = column(table, name);
    if (at >= 0)
        put_be16(row.data() + at, value);
}

void take_object(const std::vector<uint8_t>& r, enq_dict_object& o)
{
    const dict_table t = dict_object_table;
    o.name = text_at(r, t, "obj_name", 30);
    o.doc = text_at(r, t, "obj_doc", 40);
    o.file = text_at(r, t, "obj_file", 40);
    o.id = get_ube16(r.data() + column(t, "obj_id"));
    o.old_id = get_ube16(r.data() + column(t, "obj_old_id"));
    o.recsize = get_ube16(r.data() + column(t, "obj_recsize"));
    o.sec = number_at(r, t, "obj_sec");
    o.type = letter_at(r, t, "obj_type");
    o.version = letter_at(r, t, "obj_version");
    o.sep = letter_at(r, t, "obj_sep");
}

void take_field(const std::vector<uint8_t>& r, enq_dict_field& f)
{
    const dict_table t = dict_field_table;
    f.name = text_at(r, t, "fld_name", 30);
    f.doc = text_at(r, t, "fld_doc", 40);
    f.id = get_ube16(r.data() + column(t, "fld_id"));
    f.old_id = get_ube16(r.data() + column(t, "fld_old_id"));
    f.size = get_ube16(r.data() + column(t, "fld_size"));
    f.desc = get_ube16(r.data() + column(t, "fld_desc"));
    f.sec = number_at(r, t, "fld_sec");
    f.occurs = std::max(1, number_at(r, t, "fld_occurs"));
    f.type = letter_at(r, t, "fld_type");
}

}  // namespace

enq_dictionary_state& enq_dictionaries() { return the_dictionaries; }

void reopen_dictionary()
{
    enq_dictionary_state& d = the_dictionaries;
    close_dictionaries();
    if (d.local_in_use == 0 && !d.local_location.empty()) {
        open_dictionaries(d.local_location.c_str(), 1);
        d.local_in_use = 1;
        d.in_use = d.local_location;
    } else {
        open_dictionaries(d.global_location.empty() ? nullptr : d.global_location.c_str(), 1);
        d.local_in_use = 0;
        d.in_use = d.global_location;
    }
}

void open_dictionary_in_use()
{
    enq_dictionary_state& d = the_dictionaries;
    // reopen_dictionary alternates: the other one is named first.
    d.local_in_use = d.local_in_use && !d.local_location.empty() ? 0 : 1;
    if (d.local_location.empty())
        d.local_in_use = 1;
    reopen_dictionary();
}

void open_enquiry_dictionaries()
{
    enq_dictionary_state& d = the_dictionaries;
    close_dictionaries();
    if (!d.local_location.empty())
        open_dictionaries(d.local_location.c_str(), 1);
    if (!d.global_location.empty() || d.local_location.empty())
        open_dictionaries(d.global_location.empty() ? nullptr : d.global_location.c_str(), 1);
}

int find_object_row(int index, const std::string& name, enq_dict_object& out)
{
    if (dictionaries().count == 0 || name.empty())
        return -1;
    std::vector<uint8_t> r = row_of(dict_object_table);
    put_text(r, dict_object_table, "obj_name", name, 30);
    const int found = find_dict_object(index, r.data(), 1);
    if (found >= 0)
        take_object(r, out);
    return found;
}

int find_field_row(int index, const std::string& name, enq_dict_field& out)
{
    if (dictionaries().count == 0 || name.empty())
        return -1;
    std::vector<uint8_t> r = row_of(dict_field_table);
    put_text(r, dict_field_table, "fld_name", name, 30);
    const int found = find_dict_field(index, r.data(), 1);
    if (found >= 0)
        take_field(r, out);
    return found;
}

int find_field_by_id(int index, int id, enq_dict_field& out)
{
    if (dictionaries().count == 0)
        return -1;
    std::vector<uint8_t> r = row_of(dict_field_table);
    put_number(r, dict_field_table, "fld_id", id);
    const int found = find_dict_field(index, r.data(), 2);
    if (found >= 0)
        take_field(r, out);
    return found;
}

bool read_object_fields(int index, int object_id, std::vector<enq_dict_field>& out)
{
    out.clear();
    if (dictionaries().count == 0)
        return true;
    const dict_table t = dict_record_table;
    std::vector<uint8_t> r = row_of(t);
    put_number(r, t, "obj_id", object_id);
    int at = start_dict_record(index, r.data(), 1);
    if (at < 0)
        return true;
    const int reading = index < 0 ? at : index;
    while (next_dict_record(reading, r.data()) >= 0) {
        if (get_ube16(r.data() + column(t, "obj_id")) != object_id)
            break;
        enq_dict_field f;
        if (find_field_by_id(reading, get_ube16(r.data() + column(t, "fld_id")), f) < 0)
            return false;
        out.push_back(f);
    }
    return true;
}

int read_visible_fields(const std::string& object, std::vector<enq_dict_field>& out)
{
    out.clear();
    enq_dict_object o;
    const int index = find_object_row(-1, object, o);
    if (index < 0)
        return -1;
    std::vector<enq_dict_field> fields;
    read_object_fields(index, o.id, fields);
    for (const enq_dict_field& f : fields)
        if (operator_may_see(f.sec))
            out.push_back(f);
    return index;
}

std::vector<std::string> read_object_names(int index)
{
    std::vector<std::string> names;
    if (dictionaries().count == 0)
        return names;
    std::vector<uint8_t> r = row_of(dict_object_table);
    put_text(r, dict_object_table, "obj_name", "a", 30);
    const int at = start_dict_object(index, r.data(), 1);
    if (at < 0)
        return names;
    const int reading = index < 0 ? at : index;
    while (next_dict_object(reading, r.data()) >= 0) {
        enq_dict_object o;
        take_object(r, o);
        if (!o.name.empty() && o.name[0] == '~')
            break;
        if (operator_may_see(o.sec))
            names.push_back(o.name);
    }
    return names;
}

std::vector<enq_dict_key> read_object_keys(int index, int object_id)
{
    std::vector<enq_dict_key> keys;
    const dict_table t = dict_key_table;
    for (int n = 1; dictionaries().count > 0; ++n) {
        std::vector<uint8_t> r = row_of(t);
        put_number(r, t, "obj_id", object_id);
        put_number(r, t, "index_no", n);
        if (find_dict_key(index, r.data(), 1) < 0)
            break;
        enq_dict_key k;
        k.index = n;
        k.flags = number_at(r, t, "key_flags");
        k.field_count = number_at(r, t, "num_fields");
        for (int i = 0; i < std::min(k.field_count, 8); ++i)
            k.fields.push_back(number_at(r, t, "k_fld_id", i) & 0x7FFF);
        keys.push_back(k);
    }
    return keys;
}

std::vector<std::string> read_doc_lines(int index, int doc_type, int id)
{
    std::vector<std::string> lines;
    const dict_table t = dict_doc_table;
    for (int n = 1; dictionaries().count > 0; ++n) {
        std::vector<uint8_t> r = row_of(t);
        put_number(r, t, "doc_type", doc_type);
        put_number(r, t, "doc_id", id);
        put_number(r, t, "doc_line_no", n);
        if (find_dict_doc(index, r.data(), 1) < 0)
            break;
        lines.push_back(text_at(r, t, "doc_line", 80));
    }
    return lines;
}

bool operator_may_see(int security_level) { return security_level <= generator().security_level; }

}  // namespace quo
