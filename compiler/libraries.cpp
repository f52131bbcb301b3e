// Component libraries: the search for each LINKed table, the check of its
// code area, the binding of the program's units to its exported units with
// the check of their parameter lists, and the unit checks at the end.
#include "compiler/libraries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/optable/check.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/state.h"
#include "compiler/units.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

// Chains of a library are followed at most this far: links that run in a
// circle make the library invalid.
constexpr int max_chain = 65536;

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

bool same_name(const char* a, const char* b) { return std::strncmp(a, b, 30) == 0; }

// A library's code area. Its offsets come from a file: a record or a text
// that leads outside the area, or a chain without end, marks the image bad,
// and the library is then reported as invalid.
struct library_image {
    std::string bytes;
    uint32_t size = 0;
    bool bad = false;

    const uint8_t* rec(uint32_t offset, uint32_t len)
    {
        if (!code_fits(size, offset, len)) {
            bad = true;
            return nullptr;
        }
        return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    }
    const char* text(uint32_t offset)
    {
        const uint8_t* p = rec(offset, 1);
        if (!p)
            return nullptr;
        if (!std::memchr(p, 0, size - offset)) {
            bad = true;
            return nullptr;
        }
        return reinterpret_cast<const char*>(p);
    }
};

// A path as one file: its environment references expanded, absolute and
// cleaned, so that two names of the same table compare equal.
std::string full_path(const std::string& name) { return absolute_path(expand_path(name)); }

// The program is the library's namesake when its own table path ends with
// the library's file name, at its start or after a separator.
bool is_namesake(const std::string& own, const std::string& file)
{
    if (own.size() < file.size() || own.compare(own.size() - file.size(), file.size(), file) != 0)
        return false;
    size_t at = own.size() - file.size();
    return at == 0 || own[at - 1] == '/';
}

// Opens the first candidate that opens; -1 when none does.
int open_first(const std::vector<std::string>& candidates)
{
    for (const std::string& c : candidates) {
        if (c.empty() || !platform::is_regular_file(c))
            continue;
        int fd = ::open(c.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

bool read_whole(int fd, std::string& out)
{
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Reads and checks a library file into its image; false after a message.
bool load_image(int fd, const char* name, library_image& image)
{
    std::string all;
    bool read_ok = read_whole(fd, all);
    ::close(fd);
    const auto* b = reinterpret_cast<const uint8_t*>(all.data());
    if (!read_ok || all.size() < op_table_header::size) {
        comp_error("Error reading component library header", name);
        return false;
    }
    switch (check_op_table(b, all.size())) {
    case op_table_status::ok:
        break;
    case op_table_status::short_file:
        comp_error("Error reading component library", name);
        return false;
    default:
        comp_error("Invalid component library", name);
        return false;
    }
    image.size = u32_at(b, op_table_header::code_size);
    image.bytes.assign(all, 0, image.size);
    return true;
}

// One entry of a parameter list as both sides describe it.
struct param_info {
    bool numeric;
    uint32_t occurs;
    std::string name;  // the library field's name
};

// The library unit's list: its parameter links name fields of the library.
bool library_params(library_image& image, uint32_t list, std::vector<param_info>& out)
{
    int guard = 0;
    for (uint32_t e = list; e; ++guard) {
        const uint8_t* link = image.rec(e, param_link::size);
        const uint8_t* field = link ? image.rec(u24_at(link, param_link::field), op_field::size) : nullptr;
        const char* name = field ? image.text(u24_at(field, op_field::name)) : nullptr;
        if (!name || guard > max_chain) {
            image.bad = true;
            return false;
        }
        uint32_t occurs = u16_at(field, op_field::occurs);
        out.push_back({(u16_at(field, op_field::type_word) & 0x7800) != 0, occurs ? occurs : 1, name});
        e = u24_at(link, param_link::next);
    }
    return true;
}

// The program's list for a unit it only calls: what its calls passed, a
// numeric mark and the occurrences of each entry.
void called_params(uint32_t list, std::vector<param_info>& out)
{
    for (uint32_t e = list; e; e = u24_at(code_at(e), param_link::next)) {
        uint32_t occurs = u24_at(code_at(e), param_link::subscript);
        out.push_back({u24_at(code_at(e), param_link::field) != 0, occurs ? occurs : 1, ""});
    }
}

// Walks the library's list with the program's beside it. A program list
// that ends first is a mismatch for parameters only: a caller may take
// fewer returned values than the routine gives.
void check_library_params(library_image& image, uint32_t local_list, uint32_t library_list, bool returning,
                          const char* routine)
{
    std::vector<param_info> library, local;
    if (!library_params(image, library_list, library))
        return;
    called_params(local_list, local);
    size_t i = 0;
    for (; i < library.size(); ++i) {
        std::string context = std::string(routine) + ":" + library[i].name;
        if (i >= local.size()) {
            if (!returning)
                error_by_number_ctx(110, context.c_str());
            return;
        }
        if (local[i].numeric != library[i].numeric)
            error_by_number_ctx(57, context.c_str());
        else if (local[i].occurs != library[i].occurs)
            error_by_number_ctx(140, context.c_str());
    }
    if (i < local.size())
        error_by_number_ctx(110, routine);
}

uint16_t unit_kind(uint32_t unit)
{
    return u16_at(code_at(unit), proc_header::unit_flags) & proc_header::kind_mask;
}

// Binds the program's units to the exported units of one library image.
void bind_units(library_image& image, uint32_t entry, bool namesake)
{
    const auto* header = reinterpret_cast<const uint8_t*>(image.bytes.data());
    for (uint32_t u = u24_at(code_at(0), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next)) {
        bool defined = unit_kind(u) != proc_header::kind_referenced;
        if (defined && !u16_at(code_at(u), proc_header::link_slot))
            continue;
        const char* name = text_at(u24_at(code_at(u), proc_header::name));
        int guard = 0;
        for (uint32_t l = u24_at(header, op_table_header::first_unit); l; ++guard) {
            const uint8_t* lib_unit = image.rec(l, proc_header::size);
            const char* lib_name = lib_unit ? image.text(u24_at(lib_unit, proc_header::name)) : nullptr;
            if (!lib_name || guard > max_chain) {
                image.bad = true;
                return;
            }
            uint16_t lib_flags = u16_at(lib_unit, proc_header::entry_flags);
            l = u24_at(lib_unit, proc_header::next);
            if (!(lib_flags & proc_header::entry_export) || !same_name(lib_name, name))
                continue;
            if (u24_at(code_at(u), proc_header::library_link)) {
                comp_error("External routine defined in multiple libraries", name);
                continue;
            }
            if (defined) {
                if (!namesake)
                    comp_error("Overrides must be in a file the same name as the base component library", name);
                if (lib_flags & proc_header::entry_no_override)
                    comp_error("You are not permitted to override this routine", name);
            }
            set_u24(code_at(u), proc_header::library_link, entry);
            give_link_slot(u);
            if (!defined) {
                check_library_params(image, u24_at(code_at(u), proc_header::params),
                                     u24_at(lib_unit, proc_header::params), false, name);
                check_library_params(image, u24_at(code_at(u), proc_header::returning),
                                     u24_at(lib_unit, proc_header::returning), true, name);
            }
        }
    }
}

}  // namespace

void link_library(uint32_t entry, const char* name)
{
    compiler_state& cs = compiler();
    // A name that begins with '$' takes its directory from the environment,
    // as the engine reads it; a name that is then absolute is the file.
    std::string file = (name[0] == '$' ? expand_path(std::string(name)) : std::string(name)) + ".op6";
    std::string own = full_path(cs.op6_name);
    bool namesake = is_namesake(own, file);
    std::vector<std::string> candidates;
    if (file[0] == '/') {
        if (full_path(file) == own)
            return;
        candidates.push_back(file);
    } else if (const char* zaq = platform::get_env("ZAQ"); zaq && *zaq) {
        std::string in_zaq = std::string(zaq) + "/" + file;
        // The program is the library in the ZAQ directory itself.
        if (full_path(in_zaq) == own)
            return;
        candidates.push_back(in_zaq);
    }
    if (!namesake && file[0] != '/') {
        candidates.push_back(file);
        candidates.push_back("../" + file);
    }
    int fd = open_first(candidates);
    if (fd < 0) {
        comp_error("Can't find component library", name);
        return;
    }
    library_image image;
    if (!load_image(fd, name, image))
        return;
    bind_units(image, entry, namesake);
    if (image.bad)
        comp_error("Invalid component library", name);
}

void link_component_libraries()
{
    int guard = 0;
    for (uint32_t e = u24_at(code_at(0), op_table_header::first_link); e && ++guard < max_chain;
         e = u24_at(code_at(e), link_record::next)) {
        uint32_t name = u24_at(code_at(e), link_record::name);
        if (name && *text_at(name))
            link_library(e, text_at(name));
    }
}

void check_units()
{
    const uint8_t* header = code_at(0);
    bool needs_libraries = false;
    for (uint32_t u = u24_at(header, op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next))
        if (unit_kind(u) == proc_header::kind_referenced || u16_at(code_at(u), proc_header::link_slot))
            needs_libraries = true;
    if (needs_libraries)
        link_component_libraries();
    uint32_t main_unit = u24_at(code_at(0), op_table_header::main_unit);
    for (uint32_t u = u24_at(code_at(0), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next)) {
        const uint8_t* rec = code_at(u);
        const char* name = text_at(u24_at(rec, proc_header::name));
        bool defined = unit_kind(u) != proc_header::kind_referenced;
        bool exported = (u16_at(rec, proc_header::entry_flags) & proc_header::entry_export) != 0;
        if (!defined && !u24_at(rec, proc_header::library_link)) {
            set_current_name(name);
            error_by_number(30);
            continue;
        }
        bool referenced = (u16_at(rec, proc_header::screen_flags) & proc_header::screen_referenced) != 0;
        bool api = (u16_at(rec, proc_header::unit_flags) & proc_header::unit_api) != 0;
        if (!referenced && !exported && !api && u != main_unit && std::strcmp(name, "library-init") != 0)
            comp_info("Routine declared but not referenced", name);
        if (defined && !exported && u16_at(rec, proc_header::link_slot))
            comp_warning("Component library overrides must be defined with EXPORT", name);
    }
}

}  // namespace quo
