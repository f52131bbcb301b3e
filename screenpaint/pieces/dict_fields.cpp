/*
 * Looks a field up by name in the open dictionaries and unpacks the record found into plain
 * values. The key is written into the same zeroed buffer that the columns are read from after the
 * lookup, and the column offsets are fetched once and kept for later calls.
 */
#include "screenpaint/pieces/dict_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "data/dictionary.h"

namespace quo {

std::string dict_column_text(const uint8_t* rec, int offset, int size)
{
    std::string s(reinterpret_cast<const char*>(rec + offset), size_t(size));
    // Cuts at the first NUL, if there is one, before the trailing blanks go.
    s.resize(strnlen(s.c_str(), size_t(size)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int dict_field(const std::string& name, dict_field_info& out)
{
    if (dictionaries().count == 0 || name.empty()) return 0;
    static const int c_name = dict_column_offset(dict_field_table, "fld_name");
    static const int c_id = dict_column_offset(dict_field_table, "fld_id");
    static const int c_desc = dict_column_offset(dict_field_table, "fld_desc");
    static const int c_type = dict_column_offset(dict_field_table, "fld_type");
    static const int c_occurs = dict_column_offset(dict_field_table, "fld_occurs");
    static const int c_sec = dict_column_offset(dict_field_table, "fld_sec");
    static const int c_doc = dict_column_offset(dict_field_table, "fld_doc");
    std::vector<uint8_t> rec(size_t(dict_record_size(dict_field_table)) + 8, 0);
    // The key takes at most 30 bytes of the name; a shorter one is followed by the buffer's zeros.
    std::memcpy(rec.data() + c_name, name.data(), std::min<size_t>(name.size(), 30));
    if (find_dict_field(-1, rec.data(), 1) < 0) return 0;
    out.type = get_ube16(rec.data() + c_desc);
    out.letter = char(rec[size_t(c_type)]);
    out.occurs = get_be16(rec.data() + c_occurs);
    // A stored count below 1 is reported as one occurrence.
    if (out.occurs < 1) out.occurs = 1;
    out.id = get_be16(rec.data() + c_id);
    out.security = get_be16(rec.data() + c_sec);
    out.description = dict_column_text(rec.data(), c_doc, 40);
    return 1;
}

}  // namespace quo
