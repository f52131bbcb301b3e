#include "engine/libraries.h"

#include "base/fatal.h"
#include "base/file_helpers.h"
#include "base/paths.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "platform/files.h"

#include <cstring>
#include <string>
#include <vector>

namespace quo {

namespace {

// Chains of a table are followed at most this far.
constexpr int max_chain = 65536;

uint16_t unit_kind(uint32_t unit)
{
    return u16_at(code_at(unit, proc_header::size), proc_header::unit_flags) & proc_header::kind_mask;
}

const char* unit_name(uint32_t unit) { return code_text(u24_at(code_at(unit, proc_header::size), proc_header::name)); }

// The exported unit of a name in the current program, 0 when none.
uint32_t find_public_unit(const std::string& name)
{
    int guard = 0;
    for (uint32_t e = u24_at(rs().code, op_table_header::first_export); e; ++guard) {
        if (guard > max_chain) ops_table_error();
        const uint8_t* entry = code_at(e, 8);
        const uint32_t unit = u24_at(entry, export_entry::unit);
        if (std::strncmp(unit_name(unit), name.c_str(), 30) == 0) return unit;
        e = u24_at(entry, export_entry::next);
    }
    return 0;
}

// The unit of a name in the current program's unit chain, 0 when none.
uint32_t find_unit(const char* name)
{
    int guard = 0;
    for (uint32_t u = u24_at(rs().code, op_table_header::first_unit); u; ++guard) {
        if (guard > max_chain) ops_table_error();
        if (std::strncmp(unit_name(u), name, 30) == 0) return u;
        u = u24_at(code_at(u, proc_header::size), proc_header::next);
    }
    return 0;
}

// A program's library link for a reference whose library lies at min_index
// or later along QUOPATH, the one at the smallest index; null when none.
program_ctx* linked_library(program_ctx* p, uint32_t reference, int min_index)
{
    program_ctx* best = nullptr;
    for (const library_link& l : p->library_links)
        if (l.reference == reference && l.library && l.library->path_index >= min_index &&
            (!best || l.library->path_index < best->path_index))
            best = l.library;
    return best;
}

// The name a reference asks for: its text (an environment reference
// expanded), or the name the program itself was asked for; with ".op6" when
// it has no extension.
std::string library_name(program_ctx* p, uint32_t reference)
{
    std::string name;
    if (reference) {
        const char* text = code_text(u24_at(code_at(reference, 8), link_record::name));
        name = text[0] == '$' ? expand_path(std::string(text)) : std::string(text);
    } else {
        name = p->name;
    }
    if (name.size() > max_path) name.resize(max_path);
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".op6";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    normalise_path(buffer.data());
    return buffer.data();
}

// Calls a unit of a library program as the one running in the top program
// and makes the program that was running current again.
void call_in_library(program_ctx* library, uint32_t unit, uint16_t flags, uint32_t args, uint32_t returning,
                     program_ctx* caller)
{
    program_ctx* top = rs().top;
    program_ctx* was_running = top->running_library;
    program_ctx* back = rs().current;
    set_current_program(library);
    top->running_library = library;
    call_procedure(unit, flags, 0, 0, args, returning, caller);
    set_current_program(back);
    top->running_library = was_running;
}

// The numeric mark and occurrences of each entry of a list of the current
// program: of the fields of a unit's own list, or of what the calls of a
// unit known only from calls passed.
struct param_shape {
    bool numeric;
    uint32_t occurs;
};

std::vector<param_shape> list_shapes(uint32_t list, bool of_fields)
{
    std::vector<param_shape> out;
    int guard = 0;
    for (uint32_t e = list; e; ++guard) {
        if (guard > max_chain) ops_table_error();
        const uint8_t* link = code_at(e, param_link::size);
        if (of_fields) {
            const uint8_t* f = checked_field(u24_at(link, param_link::field));
            const uint32_t occurs = u16_at(f, op_field::occurs);
            out.push_back({is_numeric_type(u16_at(f, op_field::type_word)), occurs ? occurs : 1});
        } else {
            const uint32_t occurs = u24_at(link, param_link::subscript);
            out.push_back({u24_at(link, param_link::field) != 0, occurs ? occurs : 1});
        }
        e = u24_at(link, param_link::next);
    }
    return out;
}

}  // namespace

void check_param_lists(uint32_t library_unit, uint32_t declaration, program_ctx* caller)
{
    program_ctx* library = rs().current;
    set_current_program(caller);
    const uint8_t* d = code_at(declaration, proc_header::size);
    const bool declared_unit = (u16_at(d, proc_header::unit_flags) & proc_header::kind_mask) != 0;
    const std::vector<param_shape> want_params = list_shapes(u24_at(d, proc_header::params), declared_unit);
    const std::vector<param_shape> want_returning = list_shapes(u24_at(d, proc_header::returning), declared_unit);
    set_current_program(library);
    const uint8_t* l = code_at(library_unit, proc_header::size);
    const std::vector<param_shape> have_params = list_shapes(u24_at(l, proc_header::params), true);
    const std::vector<param_shape> have_returning = list_shapes(u24_at(l, proc_header::returning), true);
    // Entry by entry while the declaration's list lasts; the parameters must
    // end together, a routine may return more values than the caller takes.
    auto agrees = [](const std::vector<param_shape>& want, const std::vector<param_shape>& have) {
        if (want.size() > have.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (want[i].numeric != have[i].numeric || want[i].occurs != have[i].occurs) return false;
        return true;
    };
    if (!agrees(want_params, have_params) || want_params.size() != have_params.size() ||
        !agrees(want_returning, have_returning))
        misc_error("Incompatible parameter list for %s in component library", unit_name(library_unit));
}

program_ctx* load_library(uint32_t reference, int min_index, const char* sought)
{
    program_ctx* p = rs().current;
    if (program_ctx* linked = linked_library(p, reference, min_index)) {
        set_current_program(linked);
        return linked;
    }
    p->library_links.insert(p->library_links.begin(), library_link{reference, nullptr});
    const std::string name = library_name(p, reference);
    std::string found;
    const int index = search_quopath(found, name, min_index);
    if (index < 0) execution_error("Can't find '%s' (containing '%s')", name.c_str(), sought);
    const std::string identity = absolute_path(found);

    // One library program serves every program of the run that resolves
    // to the same table.
    program_ctx* top = rs().top;
    int guard = 0;
    for (program_ctx* q = top->chain_head; q && ++guard < max_chain; q = q->next) {
        if (q->code && absolute_path(q->path) == identity) {
            p->library_links.front().library = q;
            set_current_program(q);
            return q;
        }
    }

    auto* library = new program_ctx;
    library->top = top;
    library->next = top->chain_head;
    top->chain_head = library;
    library->path_index = int16_t(index);
    p->library_links.front().library = library;
    set_current_program(library);
    // The table found is loaded by its own path, so that the loader takes
    // the entry found here and not the first of its name.
    if (load_program(identity, false, false) != 0) hook_terminate(-1);
    library->path_index = int16_t(index);
    library->name = name;

    const uint32_t init = find_unit("library-init");
    if (init && unit_kind(init) != proc_header::kind_referenced) call_in_library(library, init, do_local, 0, 0, nullptr);
    set_current_program(library);
    return library;
}

void do_external_procedure(uint32_t unit, uint16_t flags, uint32_t args, uint32_t returning, program_ctx*)
{
    program_ctx* caller = rs().current;
    const uint8_t* u = code_at(unit, proc_header::size);
    const uint16_t index = u16_at(u, proc_header::link_slot);
    if (index < 1) misc_error("Internal error 1 in do_external_procedure");
    if (index > u16_at(rs().code, op_table_header::link_slot_count)) misc_error("Internal error 2 in do_external_procedure");
    if (caller->link_slots.size() < index) misc_error("Internal error 3 in do_external_procedure");
    // DO NEXT asks for the next definition only of a unit defined here.
    const bool next = (flags & do_next) && unit_kind(unit) != proc_header::kind_referenced;

    link_slot slot = caller->link_slots[index - 1];
    uint32_t target = next ? slot.next_unit : slot.unit;
    program_ctx* library = next ? slot.next_program : slot.program;
    if (!library) {
        const std::string name = unit_name(unit);
        const uint32_t reference = u24_at(u, proc_header::library_link);
        int min_index = next ? caller->path_index + 1 : 0;
        for (;;) {
            library = load_library(reference, min_index, name.c_str());
            target = find_public_unit(name);
            if (target) break;
            // A table of the same name at a later QUOPATH entry may have it.
            set_current_program(caller);
            min_index = library->path_index + 1;
        }
        check_param_lists(target, unit, caller);
        link_slot& kept = caller->link_slots[index - 1];
        (next ? kept.next_unit : kept.unit) = target;
        (next ? kept.next_program : kept.program) = library;
        set_current_program(caller);
    }
    call_in_library(library, target, uint16_t((flags & ~do_next) | do_local), args, returning, caller);
}

void refresh_library_indexes()
{
    program_ctx* top = rs().top;
    if (!top) return;
    int guard = 0;
    for (program_ctx* q = top->chain_head; q && ++guard < max_chain; q = q->next) {
        if (q == top) continue;
        std::string found;
        q->path_index = int16_t(search_quopath(found, q->name, 0));
    }
}

void register_libraries() { engine().call_external = do_external_procedure; }

}  // namespace quo
