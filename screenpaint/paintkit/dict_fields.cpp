/*
 * Turns raw dictionary records into names, numbers and lists. Each lookup follows the same path: a
 * zeroed record buffer gets its key columns filled at offsets asked for by column name, a find or
 * a start/next walk fills in the rest, and the wanted columns are decoded from the same buffer.
 * Numbers are stored big-endian and texts at a fixed width, so they go through the byte helpers
 * and dict_column_text. Objects lead to fields by number: the layout and key lists collect field
 * numbers and resolve each with dict_field_by_id.
 */
#include "screenpaint/paintkit/dict_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/login.h"
#include "data/dictionary.h"

namespace quo {

// Copies the fixed-width column, cuts it at the first zero byte and then strips trailing blanks,
// so a column of 6 holding "AB", two blanks and zeros gives "AB". Leading blanks stay. All size
// bytes from offset on must be readable.
std::string dict_column_text(const uint8_t* rec, int offset, int size)
{
    std::string s(reinterpret_cast<const char*>(rec + offset), size_t(size));
    s.resize(strnlen(s.c_str(), size_t(size)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int dict_field(const std::string& name, dict_field_info& out)
{
    if (dictionaries().count == 0 || name.empty()) return 0;
    // The offsets are looked up on the first call that gets past the check above, when a
    // dictionary is open, and are kept from then on.
    static const int c_name = dict_column_offset(dict_field_table, "fld_name");
    static const int c_id = dict_column_offset(dict_field_table, "fld_id");
    static const int c_desc = dict_column_offset(dict_field_table, "fld_desc");
    static const int c_type = dict_column_offset(dict_field_table, "fld_type");
    static const int c_occurs = dict_column_offset(dict_field_table, "fld_occurs");
    static const int c_sec = dict_column_offset(dict_field_table, "fld_sec");
    static const int c_doc = dict_column_offset(dict_field_table, "fld_doc");
    std::vector<uint8_t> rec(size_t(dict_record_size(dict_field_table)) + 8, 0);
    // A name column takes 30 bytes; a longer name is cut so that it cannot run into the next
    // column, and a shorter one is followed by the buffer's zeros.
    std::memcpy(rec.data() + c_name, name.data(), std::min<size_t>(name.size(), 30));
    if (find_dict_field(-1, rec.data(), 1) < 0) return 0;
    out.type = get_ube16(rec.data() + c_desc);
    out.letter = char(rec[size_t(c_type)]);
    out.occurs = get_be16(rec.data() + c_occurs);
    // Callers can count on at least one occurrence, even where the record holds 0.
    if (out.occurs < 1) out.occurs = 1;
    out.id = get_be16(rec.data() + c_id);
    out.security = get_be16(rec.data() + c_sec);
    out.description = dict_column_text(rec.data(), c_doc, 40);
    return 1;
}

std::vector<uint8_t> dict_record_of(dict_table table)
{
    // The 8 bytes beyond the record size are spare room. The zeros matter to the callers, which
    // fill in only some of the key columns.
    return std::vector<uint8_t>(size_t(dict_record_size(table)) + 8, 0);
}

namespace {
int column(dict_table table, const char* name) { return dict_column_offset(table, name); }
std::string text_at(const std::vector<uint8_t>& rec, int offset, int size)
{
    return dict_column_text(rec.data(), offset, size);
}
}  // namespace

int find_dict_object_named(const std::string& name, std::vector<uint8_t>& rec)
{
    // The caller's buffer is replaced before the search, so its earlier content is lost even when
    // the object is not found.
    rec = dict_record_of(dict_object_table);
    std::memcpy(rec.data() + column(dict_object_table, "obj_name"), name.data(), std::min<size_t>(name.size(), 30));
    return find_dict_object(-1, rec.data(), 1) >= 0;
}

bool dict_object_visible(const std::vector<uint8_t>& rec)
{
    const std::string name = text_at(rec, column(dict_object_table, "obj_name"), 30);
    return !name.empty() && name[0] != '~' &&
           get_be16(rec.data() + column(dict_object_table, "obj_sec")) <= login().security_level;
}

std::vector<std::string> dict_object_names(const std::string& from)
{
    std::vector<std::string> out;
    std::vector<uint8_t> rec = dict_record_of(dict_object_table);
    std::memcpy(rec.data() + column(dict_object_table, "obj_name"), from.data(), std::min<size_t>(from.size(), 30));
    if (start_dict_object(-1, rec.data(), 1) < 0) return out;
    while (next_dict_object(-1, rec.data()) >= 0) {
        const std::string name = text_at(rec, column(dict_object_table, "obj_name"), 30);
        // A "~" name ends the walk, whereas a blank name or one above the operator's security
        // level is merely left out and the walk goes on.
        if (!name.empty() && name[0] == '~') break;
        if (dict_object_visible(rec)) out.push_back(name);
    }
    return out;
}

bool dict_field_by_id(int id, std::string& name, int& occurs)
{
    std::vector<uint8_t> rec = dict_record_of(dict_field_table);
    put_be16(rec.data() + column(dict_field_table, "fld_id"), id);
    // Index 2 finds a field by its number; dict_field uses index 1 for the search by name.
    if (find_dict_field(-1, rec.data(), 2) < 0) return false;
    name = text_at(rec, column(dict_field_table, "fld_name"), 30);
    occurs = get_be16(rec.data() + column(dict_field_table, "fld_occurs"));
    return true;
}

std::vector<std::pair<std::string, int>> dict_object_layout(const std::vector<uint8_t>& object)
{
    std::vector<std::pair<std::string, int>> layout;
    const int id = get_be16(object.data() + column(dict_object_table, "obj_id"));
    std::vector<uint8_t> rec = dict_record_of(dict_record_table);
    // Only the object's number is set, the other key columns staying zero, so that the walk starts
    // at the object's first layout record. It ends at the first record with another object's
    // number.
    put_be16(rec.data() + column(dict_record_table, "obj_id"), id);
    if (start_dict_record(-1, rec.data(), 1) >= 0)
        while (next_dict_record(-1, rec.data()) >= 0 && get_be16(rec.data() + column(dict_record_table, "obj_id")) == id) {
            std::string name;
            int occurs = 1;
            // A layout entry whose field number cannot be found is left out, so positions in the
            // result may differ from those in the record layout.
            if (dict_field_by_id(get_be16(rec.data() + column(dict_record_table, "fld_id")), name, occurs))
                layout.emplace_back(name, occurs);
        }
    return layout;
}

std::vector<std::string> dict_key_fields(const std::vector<uint8_t>& object)
{
    std::vector<std::string> keys;
    if (text_at(object, column(dict_object_table, "obj_type"), 1) != "I") return keys;
    const int id = get_be16(object.data() + column(dict_object_table, "obj_id"));
    // Indexes are tried by number from 1 until one is missing. A field that belongs to two indexes
    // is listed twice, and the limit of 32 is tested in both loops because one index can add
    // several names.
    for (int k = 1; keys.size() < 32; ++k) {
        std::vector<uint8_t> key = dict_record_of(dict_key_table);
        put_be16(key.data() + column(dict_key_table, "obj_id"), id);
        put_be16(key.data() + column(dict_key_table, "index_no"), k);
        if (find_dict_key(-1, key.data(), 1) < 0) break;
        const int parts = get_be16(key.data() + column(dict_key_table, "num_fields"));
        for (int p = 0; p < parts && p < 8 && keys.size() < 32; ++p) {
            // The part numbers are an array of two-byte values, at most 8 of which are read. The
            // mask drops the top bit, which is not part of the field number: 0x8005 means field 5.
            const int field = get_be16(key.data() + column(dict_key_table, "k_fld_id") + 2 * p) & 0x7FFF;
            std::string name;
            int occurs = 1;
            if (dict_field_by_id(field, name, occurs)) keys.push_back(name);
        }
    }
    return keys;
}

std::vector<std::string> dict_doc_lines(int kind, int id, int max)
{
    std::vector<std::string> lines;
    if (dictionaries().count == 0) return lines;
    static const int c_type = column(dict_doc_table, "doc_type");
    static const int c_id = column(dict_doc_table, "doc_id");
    static const int c_no = column(dict_doc_table, "doc_line_no");
    static const int c_line = column(dict_doc_table, "doc_line");
    for (int n = 1; n <= max; ++n) {
        // Each line has its own lookup with a fresh buffer, because the find before it filled the
        // old one. A blank line that exists is kept as an empty string; only a missing number ends
        // the text.
        std::vector<uint8_t> rec = dict_record_of(dict_doc_table);
        put_be16(rec.data() + c_type, int16_t(kind));
        put_be16(rec.data() + c_id, int16_t(id));
        put_be16(rec.data() + c_no, int16_t(n));
        if (find_dict_doc(-1, rec.data(), 1) < 0) break;
        lines.push_back(dict_column_text(rec.data(), c_line, 80));
    }
    return lines;
}

}  // namespace quo
