// The tools' definition program, built by the compiler's loading of
// dictionary objects.
#include "compiler/object_defs.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/bytes.h"
#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/fields.h"
#include "compiler/program.h"
#include "data/objects.h"

namespace quo {

namespace {

struct object_defs_state {
    // While a definition is being built this holds the caller's areas instead, because the two are
    // swapped. The accessors that read it directly are therefore meant for use between builds.
    area_state areas;              // the definition program's areas while none is being built
    uint32_t last_field = 0;       // tail of its chain of fields
    // Its objects by name and the tail of their chain (field_tables's).
    std::unordered_map<std::string, uint32_t> objects;
    uint32_t last_object = 0;
    // Null until object_defs_program is first called. It is built over the areas above and must be
    // freed before them.
    data_program* program = nullptr;
    dict_fault fault = dict_fault::none;
    std::string message;
};

object_defs_state& defs()
{
    static object_defs_state s;
    return s;
}

// A failed load ends the compilation through the exit routine; while a
// definition is built that routine comes back here instead.
struct build_abandoned {};
// The throw unwinds the loading routines, so their locals are destroyed on the way; summary_kept,
// for one, still puts the expression summary back.
[[noreturn]] void abandon_build(int) { throw build_abandoned{}; }

// The compiler's messages of a build, kept as the failure's text.
void keep_message(const char* format, ...)
{
    // One message is cut at 599 characters. Several messages are joined by line breaks, and an
    // empty one adds none.
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string& kept = defs().message;
    if (!kept.empty() && text[0])
        kept += '\n';
    kept += text;
}

// The definition program's areas, and compiler state of its own, in place
// of the caller's while one is built: a tool that compiles keeps its
// program, fields, diagnostics and current unit as they were.
class defs_switched_in {
public:
    // Each swap is its own inverse, so two of these must never be alive at once: the second would
    // bring the caller's areas back in the middle of a build.
    defs_switched_in()
    {
        std::swap(areas(), defs().areas);
        std::swap(fields(), saved_fields_);
        fields().last_global = defs().last_field;
        std::swap(fields().objects, defs().objects);
        fields().last_object = defs().last_object;
        std::swap(diag(), saved_diag_);
        diag().brief_mode = true;
        diag().output = keep_message;
        diag().exit_routine = abandon_build;
        saved_unit_ = std::exchange(program().current_unit, 0);
        // The first use creates the areas. The header must be the first allocation, since it is
        // read at offset 0. The two data bytes keep a record buffer from landing on offset 0,
        // which reads as no buffer.
        if (!areas().code) {
            alloc_code(op_table_header::size);
            alloc_data(2);
        }
    }
    ~defs_switched_in()
    {
        // The steps run backwards. The tails of the chains are copied out while the definition
        // program's tables are still current; after the swap they would be the caller's.
        program().current_unit = saved_unit_;
        std::swap(diag(), saved_diag_);
        defs().last_field = fields().last_global;
        defs().last_object = fields().last_object;
        std::swap(fields().objects, defs().objects);
        std::swap(fields(), saved_fields_);
        std::swap(areas(), defs().areas);
    }
    defs_switched_in(const defs_switched_in&) = delete;
    defs_switched_in& operator=(const defs_switched_in&) = delete;

private:
    field_tables saved_fields_;
    diag_state saved_diag_;
    uint32_t saved_unit_ = 0;
};

uint8_t* header() { return code_at(0); }

// Found by walking the chain from the header, so it does not depend on the cached tail. An empty
// chain gives 0.
uint32_t last_object()
{
    uint32_t o = u24_at(header(), op_table_header::first_object);
    while (o && u24_at(code_at(o), op_object::next))
        o = u24_at(code_at(o), op_object::next);
    return o;
}

// The mark and release inside the switched-in areas.
object_def_mark mark_here()
{
    // Everything here grows by appending, so two break offsets, two counts and the two chain tails
    // are enough to cut it back later.
    object_def_mark m;
    m.code_break = areas().code_break;
    m.data_break = areas().data_break;
    m.object_count = u16_at(header(), op_table_header::object_count);
    m.field_count = u16_at(header(), op_table_header::field_count);
    m.last_object = last_object();
    m.last_field = fields().last_global;
    return m;
}

void release_here(const object_def_mark& m)
{
    field_tables& fs = fields();
    // The names have to be taken out of the map first, while the released records can still be
    // read; the chains are cut and the space given back after that.
    const uint32_t first_released = m.last_object ? u24_at(code_at(m.last_object), op_object::next)
                                                  : u24_at(header(), op_table_header::first_object);
    for (uint32_t o = first_released; o; o = u24_at(code_at(o), op_object::next)) {
        const auto it = fs.objects.find(area_text(u24_at(code_at(o), op_object::name)));
        // Of several objects with one name the map holds only the first. The entry is erased only
        // if it points to the object being released, so an earlier namesake stays findable.
        if (it != fs.objects.end() && it->second == o)
            fs.objects.erase(it);
    }
    fs.last_object = m.last_object;
    if (m.last_object)
        set_u24(code_at(m.last_object), op_object::next, 0);
    else
        set_u24(header(), op_table_header::first_object, 0);
    // The field chain must end at the marked tail before its space is given back, or a later walk
    // would run into records that have been overwritten.
    if (m.last_field)
        set_u24(code_at(m.last_field), op_field::next, 0);
    else
        set_u24(header(), op_table_header::first_field, 0);
    fields().last_global = m.last_field;
    set_u16(header(), op_table_header::object_count, m.object_count);
    set_u16(header(), op_table_header::field_count, m.field_count);
    setbss(m.code_break);
    dsetbss(m.data_break);
}

}  // namespace

// Ending leaves an empty state, and the areas are created again on the next switch, so nothing
// more is needed to start.
void begin_object_defs() { end_object_defs(); }

void end_object_defs()
{
    // The run-time program goes first because it works on the areas freed after it. Calling this
    // with nothing built is harmless, as freeing null does nothing.
    object_defs_state& s = defs();
    if (s.program)
        free_data_program(s.program);
    std::free(s.areas.code);
    std::free(s.areas.data);
    std::free(s.areas.text_items);
    s = object_defs_state{};
}

uint32_t build_object_def(const char* name, const char* alias)
{
    object_defs_state& s = defs();
    s.message.clear();
    s.fault = dict_fault::none;
    // The fault is kept in the compiler's global state. Without clearing it, a failure that
    // records none would be given the reason of an earlier build.
    clear_dict_fault();
    defs_switched_in in;
    // The mark must be taken after the switch, so that it describes the definition program and not
    // the caller's areas.
    const object_def_mark before = mark_here();
    uint32_t object = 0;
    try {
        object = load_dictionary_object(name, alias ? alias : name);
        if (object) {
            loadfields(object, true);
            // An error of its own (a record size out of range) spoils it
            // too: the diagnostics counted here are the build's alone.
            if (diag().error_count > 0)
                object = 0;
        }
    } catch (const build_abandoned&) {
        object = 0;
    }
    if (!object) {
        // An error that only raised the count, or an exit without a recorded fault, is reported as
        // a layout fault. The half-built object and its fields are then given up.
        s.fault = last_dict_fault() == dict_fault::none ? dict_fault::layout : last_dict_fault();
        release_here(before);
    }
    return object;
}

dict_fault object_def_fault() { return defs().fault; }
const std::string& object_def_message() { return defs().message; }

uint32_t copy_object_def(uint32_t object)
{
    defs_switched_in in;
    const uint32_t last = last_object();
    const uint32_t copy = alloc_code(op_object::size);
    std::memcpy(code_at(copy), code_at(object), op_object::size);
    // The bytes copied include the original's link to its successor. Left in place at the end of
    // the chain, it would lead back into the middle.
    set_u24(code_at(copy), op_object::next, 0);
    const uint16_t number = u16_at(header(), op_table_header::object_count);
    set_u16(code_at(copy), op_object::object_number, number);
    set_u16(header(), op_table_header::object_count, number + 1);
    set_u24(last ? code_at(last) : header(), last ? op_object::next : op_table_header::first_object, copy);
    fields().last_object = copy;
    // emplace leaves an existing entry alone, so a search by name still finds the original; the
    // copy is reached by its offset.
    fields().objects.emplace(area_text(u24_at(code_at(copy), op_object::name)), copy);
    return copy;
}

uint32_t save_object_def_text(const char* text)
{
    defs_switched_in in;
    return save_string(text);
}

uint8_t* object_defs_code() { return defs().areas.code; }
uint8_t* object_defs_data() { return defs().areas.data; }

data_program* object_defs_program()
{
    object_defs_state& s = defs();
    // Switching in and straight out again is enough: the constructor makes the header and the
    // destructor stores the new areas back in the state.
    if (!s.areas.code) {
        defs_switched_in in;  // the header of an empty program
    }
    const uint32_t first = u24_at(s.areas.code, op_table_header::first_object);
    // The program is made once and afterwards extended with the objects added since, so objects
    // already open in it stay as they are.
    if (!s.program)
        s.program = new_data_program(s.areas.code, s.areas.data, first, object_source::run_time);
    else
        add_program_objects(s.program, first, object_source::run_time);
    set_current_data(s.program);
    return s.program;
}

object_def_mark mark_object_defs()
{
    defs_switched_in in;
    return mark_here();
}

void release_object_defs(const object_def_mark& mark)
{
    object_defs_state& s = defs();
    if (data_program* p = s.program) {
        // Closing acts on the current data program, so this one is made current for the loop and
        // the caller's put back. It has to happen while the objects' records still exist, before
        // release_here.
        data_program* was = current_data();
        set_current_data(p);
        // Object numbers are given out from the header's count, so the numbers from the marked
        // count upward are those of the objects made after the mark.
        for (size_t n = mark.object_count; n < p->objects.size(); ++n)
            if (p->object_offsets[n] && object_open(p->object_offsets[n]))
                close_object(p->object_offsets[n], 0);
        if (p->objects.size() > mark.object_count) {
            p->objects.resize(mark.object_count);
            p->object_offsets.resize(mark.object_count);
        }
        set_current_data(was);
    }
    defs_switched_in in;
    release_here(mark);
}

}  // namespace quo
