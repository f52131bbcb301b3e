// The dictionary's program and program-object entries.
#include "compiler/program_entries.h"

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "compiler/objects.h"
#include "compiler/state.h"
#include "data/access/am.h"
#include "data/dictionary.h"

namespace quo {

namespace {

// The object flags gathered while compiling and what they become in PO.
struct usage_bit {
    uint16_t object_flag;
    uint16_t prog_flag;
};
// program_object_flags tests each row by itself, so usages add up: an object both written and
// updated gets 4 + 8 = 12. A bit of the object's flag word that has no row here does not reach the
// dictionary.
constexpr usage_bit usage_bits[] = {
    {usage::open_lock, 1},
    {usage::read_locked, 2},
    {usage::written, 4},
    {usage::updated, 8},
    {usage::deleted, 16},
};

// pr_record cuts names to this many bytes. Two programs that agree in their first 10 bytes and
// share a system name build the same lookup record, so they end up with the same PR entry.
constexpr size_t prog_name_length = 10;
constexpr size_t sys_name_length = 14;
// New programs take the ids below the lowest in use, from 32766 down.
constexpr int first_free_id = 32767;
constexpr int insert_tries = 6;

struct pr_columns {
    int name, sys, id;
};
const pr_columns& pr_layout()
{
    static const pr_columns c{dict_column_offset(dict_prog_rel_table, "prog_name"),
                              dict_column_offset(dict_prog_rel_table, "sys_name"),
                              dict_column_offset(dict_prog_rel_table, "prog_id")};
    return c;
}
struct po_columns {
    int prog, obj, flags;
};
const po_columns& po_layout()
{
    static const po_columns c{dict_column_offset(dict_prog_obj_table, "prog_id"),
                              dict_column_offset(dict_prog_obj_table, "obj_id"),
                              dict_column_offset(dict_prog_obj_table, "prog_flags")};
    return c;
}

// Unused bytes stay zero, and a name that fills its column has no terminator after it. The id is
// left 0 for the caller to fill in.
std::vector<uint8_t> pr_record(const std::string& program, const std::string& system)
{
    const pr_columns& c = pr_layout();
    std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_rel_table)), 0);
    std::memcpy(r.data() + c.name, program.data(), std::min(program.size(), prog_name_length));
    std::memcpy(r.data() + c.sys, system.data(), std::min(system.size(), sys_name_length));
    return r;
}

std::vector<uint8_t> po_record(uint16_t prog_id, uint16_t obj_id)
{
    const po_columns& c = po_layout();
    std::vector<uint8_t> r(size_t(dict_record_size(dict_prog_obj_table)), 0);
    put_be16(r.data() + c.prog, prog_id);
    put_be16(r.data() + c.obj, obj_id);
    return r;
}

// The program's name: the source name after its last '/', up to its last '.'.
std::string program_name(const std::string& source)
{
    // The directory goes first so that a dot in it cannot cut the name: ar.v2/post.old.q becomes
    // post.old.q and then post.old.
    size_t slash = source.find_last_of('/');
    std::string base = slash == std::string::npos ? source : source.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// Removes every PO record of a program id.
void delete_program_objects(int d, uint16_t prog_id)
{
    const po_columns& c = po_layout();
    // Object id 0 makes this the starting point of the program's group, and the loop reads on
    // until another program id turns up. A failed delete ends the removal without a message;
    // entries that remain are met again by the lookup in write_program_objects.
    std::vector<uint8_t> r = po_record(prog_id, 0);
    if (start_dict_prog_obj(d, r.data(), 1) < 0)
        return;
    while (next_dict_prog_obj(d, r.data()) >= 0 && get_ube16(r.data() + c.prog) == prog_id)
        if (delete_dict_prog_obj(d, r.data()) < 0)
            return;
}

// The PO records of the dictionary's objects of the program: false after a
// failure, which has been reported.
bool write_program_objects(int d, uint16_t prog_id)
{
    const po_columns& c = po_layout();
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(code_at(o), op_object::next)) {
        const uint8_t* obj = code_at(o);
        if (s16_at(obj, op_object::dict_index) != d)
            continue;
        uint16_t flags = program_object_flags(u16_at(obj, op_object::flags));
        std::vector<uint8_t> r = po_record(prog_id, u16_at(obj, op_object::dict_object_id));
        int done;
        // An entry can exist already when the object list holds the same dictionary object more
        // than once. The flags are then merged instead of replaced: 4 from the first and 8 from
        // the second leave 12.
        if (find_dict_prog_obj(d, r.data(), 1) >= 0) {
            put_be16(r.data() + c.flags, get_ube16(r.data() + c.flags) | flags);
            done = update_dict_prog_obj(d, r.data());
        } else {
            r = po_record(prog_id, u16_at(obj, op_object::dict_object_id));
            put_be16(r.data() + c.flags, flags);
            done = insert_dict_prog_obj(d, r.data());
        }
        if (done < 0) {
            show_compiler_message("Error writing PO entry in '%s' (%s)", dictionaries().dicts[d].location.c_str(),
                                  file_error_text(-1));
            return false;
        }
    }
    return true;
}

}  // namespace

uint16_t program_object_flags(uint16_t object_flags)
{
    uint16_t flags = 0;
    for (const usage_bit& b : usage_bits)
        if (object_flags & b.object_flag)
            flags |= b.prog_flag;
    return flags;
}

int find_or_add_program(int d, const std::string& program, uint16_t& prog_id)
{
    const pr_columns& c = pr_layout();
    const std::string& system = compiler().opt.system_name;
    std::vector<uint8_t> r = pr_record(program, system);
    if (find_dict_prog_rel(d, r.data(), 1) >= 0) {
        prog_id = get_ube16(r.data() + c.id);
        return 0;
    }
    // The lowest id in use is the first record by id.
    int id = first_free_id;
    // A zeroed record starts the read at the low end of the index by id. With 32760 as the lowest
    // id in use, the first try below is 32759; with no records id stays 32767 and the first try is
    // 32766.
    std::vector<uint8_t> first(r.size(), 0);
    if (start_dict_prog_rel(d, first.data(), 2) >= 0 && next_dict_prog_rel(d, first.data()) >= 0)
        id = get_ube16(first.data() + c.id);
    // A concurrent compiler may take the same id: the next one down is
    // tried. Ids stay above 0.
    for (int tries = 0; tries < insert_tries && id > 1; ++tries) {
        --id;
        r = pr_record(program, system);
        put_be16(r.data() + c.id, id);
        if (insert_dict_prog_rel(d, r.data()) == 0) {
            prog_id = static_cast<uint16_t>(id);
            return 0;
        }
    }
    show_compiler_message("Can't insert PR rec into '%s'", dictionaries().dicts[d].location.c_str());
    return -1;
}

void write_program_entries()
{
    compiler_state& cs = compiler();
    if (cs.opt.use_dictionary && !cs.opt.system_name.empty()) {
        note_system_name_cut(sys_name_length);
        std::string program = program_name(cs.source_name);
        for (int d = 0; d < dictionaries().count; ++d) {
            uint16_t prog_id = 0;
            if (find_or_add_program(d, program, prog_id) != 0)
                break;
            // Old entries go before new ones are written, so objects the program no longer uses do
            // not linger. A failure in one dictionary also ends the loop for the dictionaries
            // after it.
            delete_program_objects(d, prog_id);
            if (!write_program_objects(d, prog_id))
                break;
        }
    }
    // Stands outside the -p test because the bits have to go in either case. It must also come
    // after write_program_objects, which reads them; cleared earlier, the usages would be missing
    // from the PO records.
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(code_at(o), op_object::next))
        set_u16(code_at(o), op_object::flags, u16_at(code_at(o), op_object::flags) & object_flags_written);
}

void note_system_name_cut(size_t limit)
{
    compiler_state& cs = compiler();
    // The flag is shared whatever the limit, so the first caller that has to cut gives the warning
    // and later ones stay silent. The option itself keeps its full text.
    if (cs.system_name_warned || cs.opt.system_name.size() <= limit)
        return;
    cs.system_name_warned = true;
    char text[80];
    std::snprintf(text, sizeof text, "System name cut to %zu characters", limit);
    comp_warning(text, cs.opt.system_name.c_str());
}

}  // namespace quo
