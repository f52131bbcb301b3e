// The copy utility's work definitions: each side of a copy built from the
// dictionary (compiler/object_defs.h), a flat file side made from the
// other side, and the join of the two sides' fields.
#include "devtools/copy_utility.h"

#include <cstring>
#include <set>

#include <algorithm>

#include "base/bytes.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "compiler/object_defs.h"
#include "data/access/sql_text.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "devtools/copy_message_numbers.h"

namespace quo {

namespace {

uint8_t* rec(uint32_t offset) { return object_defs_code() + offset; }
std::string text_at(uint32_t offset) { return offset ? reinterpret_cast<const char*>(rec(offset)) : ""; }
std::string field_name(uint32_t field) { return text_at(u24_at(rec(field), op_field::name)).substr(0, 30); }
std::string object_name_of(uint32_t object) { return text_at(u24_at(rec(object), op_object::name)); }

// A failed definition: fatal for the object; the run's end for a side of
// the copy, only an error for a probe of an old version.
uint32_t definition_failed(int side)
{
    copy_run& r = copy_state();
    r.object_fatal = true;
    raise_error_level(side < 0 ? 1 : 2);
    return 0;
}

// The work directory before a destination's file: before a relative name,
// or in place of the directories of an absolute one.
std::string in_work_dir(const std::string& name)
{
    const std::string& dir = copy_options().work_dir;
    if (dir.empty())
        return name;
    if (!name.empty() && name[0] == '/')
        return dir + name.substr(name.rfind('/') + 1);
    return dir + name;
}

// The message of a definition the dictionary cannot give.
void report_definition_fault(const std::string& name)
{
    switch (object_def_fault()) {
    case dict_fault::record_corrupt: copy_message("%s '%s'", message_text(CPY_RECORD_CORRUPT), name.c_str()); break;
    case dict_fault::no_keys: copy_message("%s '%s'", message_text(CPY_NO_KEY_INFO), name.c_str()); break;
    case dict_fault::keys_corrupt: copy_message("%s '%s'", message_text(CPY_KEYS_CORRUPT), name.c_str()); break;
    case dict_fault::key_not_in_record:
        copy_message("%s '%s' %s '%s'", message_text(CPY_KEY_FIELD), last_dict_fault_detail().c_str(),
                     message_text(CPY_NOT_IN_RECORD_FOR), name.c_str());
        break;
    default: {
        // The compiler's own words for the rest, one message line each.
        const std::string& text = object_def_message();
        for (size_t from = 0; from < text.size();) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            copy_message("%s", text.substr(from, end - from).c_str());
            from = end + 1;
        }
    }
    }
}

// The first source field the destination field takes: same dictionary id
// in update runs (then its earlier ids, through the dictionary's old ids),
// else same name.
uint32_t matching_source_link(uint32_t dest_field)
{
    const copy_run& r = copy_state();
    const bool by_id = copy_options().update != 0;
    auto find = [&](auto same) -> uint32_t {
        for (uint32_t l = u24_at(rec(r.source), op_object::first_field); l; l = u24_at(rec(l), op_obj_field::next_of_object))
            if (same(u24_at(rec(l), op_obj_field::field)))
                return l;
        return 0;
    };
    if (!by_id) {
        const std::string name = field_name(dest_field);
        return find([&](uint32_t f) { return field_name(f) == name; });
    }
    auto with_id = [&](int id) { return find([&](uint32_t f) { return int(u16_at(rec(f), op_field::dict_id)) == id; }); };
    int id = u16_at(rec(dest_field), op_field::dict_id);
    if (uint32_t l = with_id(id))
        return l;
    // The history of the field: each old id in turn. A chain that comes back
    // to an id already seen is cut there.
    std::set<int> seen{id};
    dict_record field(dict_field_table);
    field.set_number("fld_id", id);
    if (dictionaries().count == 0 || find_dict_field(0, field.data(), 2) < 0)
        return 0;
    for (int old = field.number("fld_old_id"); old > 0 && seen.insert(old).second; old = field.number("fld_old_id")) {
        if (uint32_t l = with_id(old))
            return l;
        field.set_number("fld_id", old);
        if (find_dict_field(0, field.data(), 2) < 0)
            return 0;
    }
    return 0;
}

}  // namespace

char object_kind(uint32_t object) { return char(rec(object)[op_object::file_type]); }

std::string object_file_name_of(uint32_t object)
{
    object_defs_program();
    std::string path = get_object_path(object);
    const char kind = object_kind(object);
    if (kind == 'I' || kind == 'D')
        if (const char* table = get_table_name(path.c_str(), 0))
            return unquoted_name(table);
    return path;
}

uint32_t define_object(const char* name, int side)
{
    copy_settings& o = copy_options();
    const std::string cut = std::string(name).substr(0, 30);
    dict_record row(dict_object_table);
    row.set_text("obj_name", cut);
    if (find_dict_object(-1, row.data(), 1) < 0) {
        copy_message("%s '%s' %s", message_text(CPY_OBJECT_WORD), cut.c_str(), message_text(CPY_NOT_DEFINED));
        return definition_failed(side);
    }
    // An object above the operator's level is not touched.
    if (row.number("obj_sec") > login().security_level) {
        copy_message("%s %d %s", message_text(OBJ_YOU_REQUIRE), row.number("obj_sec"), message_text(OBJ_TO_ACCESS));
        return definition_failed(std::max(side, 0));
    }
    const int size = row.number("obj_recsize");
    if (size < 1 || size > 4096) {
        copy_message("%s %d %s '%s' %s", message_text(CPY_RECORD_SIZE_OF), size, message_text(CPY_FOR_OBJECT),
                     cut.c_str(), message_text(CPY_IS_INVALID));
        return definition_failed(side);
    }
    const uint32_t object = build_object_def(cut.c_str());
    if (!object) {
        report_definition_fault(cut);
        return definition_failed(side);
    }
    std::string file = expand_path(row.text("obj_file"));
    if (side == 1)
        file = in_work_dir(file);
    if (side != 1 && o.load == 2) {
        const char version = char(rec(object)[op_object::version_char]);
        if (uint8_t(version) > ' ') {
            file += version;
            rec(object)[op_object::version_char] = 0;
        }
        file += ".dif";
    }
    set_u24(rec(object), op_object::file_name, save_object_def_text(file.c_str()));
    return object;
}

void define_flat_file()
{
    copy_settings& o = copy_options();
    copy_run& r = copy_state();
    const bool flat_dest = r.source && !r.dest;
    const uint32_t flat = copy_object_def(flat_dest ? r.source : r.dest);
    uint8_t* f = rec(flat);
    f[op_object::file_type] = o.flat_p ? 'P' : 'E';
    f[op_object::separator] = o.flat_p ? 0 : '|';
    f[op_object::version_char] = ' ';
    set_u24(f, op_object::first_key, 0);
    const std::string file = flat_dest ? in_work_dir(r.flat_name) : r.flat_name;
    set_u24(rec(flat), op_object::file_name, save_object_def_text(file.c_str()));
    (flat_dest ? r.dest : r.source) = flat;
}

uint32_t find_object_field(uint32_t object, const char* name)
{
    const std::string wanted = std::string(name).substr(0, 30);
    for (uint32_t l = u24_at(rec(object), op_object::first_field); l; l = u24_at(rec(l), op_obj_field::next_of_object)) {
        const uint32_t field = u24_at(rec(l), op_obj_field::field);
        if (field_name(field) == wanted)
            return field;
    }
    copy_message("%s '%s' %s '%s'", message_text(CPY_FIELD), wanted.c_str(), message_text(CPY_FIELD_NOT_IN_OBJECT),
                 object_name_of(object).c_str());
    copy_state().object_fatal = true;
    raise_error_level(2);
    return 0;
}

void join_copy_fields()
{
    copy_run& r = copy_state();
    r.joins.clear();
    std::set<uint32_t> joined_sources;
    for (uint32_t l = u24_at(rec(r.dest), op_object::first_field); l; l = u24_at(rec(l), op_obj_field::next_of_object)) {
        field_join j;
        j.dest_link = l;
        j.dest_field = u24_at(rec(l), op_obj_field::field);
        j.source_link = matching_source_link(j.dest_field);
        if (j.source_link) {
            j.source_field = u24_at(rec(j.source_link), op_obj_field::field);
            joined_sources.insert(j.source_field);
            if (u16_at(rec(j.dest_field), op_field::occurs) < u16_at(rec(j.source_field), op_field::occurs)) {
                if (copy_options().answer_mode != 2)
                    r.object_errors = true;
                copy_message("%s", message_text(CPY_DATA_LOSS));
                copy_message("         '%s' %s", field_name(j.dest_field).c_str(), message_text(CPY_SMALLER_OCCURS));
            }
        }
        r.joins.push_back(j);
    }
    for (uint32_t l = u24_at(rec(r.source), op_object::first_field); l; l = u24_at(rec(l), op_obj_field::next_of_object)) {
        const uint32_t f = u24_at(rec(l), op_obj_field::field);
        if (!joined_sources.count(f))
            copy_message("         '%s' %s", field_name(f).c_str(), message_text(CPY_NOT_IN_DEST));
    }
    if (joined_sources.empty()) {
        copy_message("%s", message_text(CPY_NO_JOINS));
        r.object_fatal = true;
        raise_error_level(1);
    }
}

}  // namespace quo
