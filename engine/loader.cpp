/*
 * Turns a program name into a loaded table for rs().current, the program that the loading
 * functions here work on. Control runs through load_program: it finds the table along QUOPATH,
 * lets the local copy take over the path, maps the file or reads it, and checks the version. A
 * successful compile sends it back to the search. Once an image is accepted, the run-time areas
 * are sized from its header, then the message file, customisation and database notice follow. The
 * image is either a view of the mapped file or code_copy, and p->code points into whichever was
 * used.
 */
#include "engine/loader.h"

#include "base/fatal.h"
#include "base/file_helpers.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/nls_file.h"
#include "base/optable/check.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/textwin/bridge.h"
#include "base/settings.h"
#include "data/access/remote.h"
#include "engine/data_link.h"
#include "engine/file_map.h"
#include "engine/hooks.h"
#include "engine/local_copies.h"
#include "engine/run_state.h"
#include "engine/run_stats.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

const char* const format_message = "Not the correct operation table format - '%s'";

// Allocation of the run-time areas sized by the header.
void set_up_areas(program_ctx* p)
{
    const uint8_t* h = p->code;
    using H = op_table_header;
    p->compile_stamp = u32_at(h, H::compile_stamp);
    p->report_info.assign(u16_at(h, H::report_count), nullptr);
    // Each unit gets 28 zeroed bytes, so 3 units take 84. Assigning instead of resizing also wipes
    // what an earlier load left.
    p->screen_info.assign(size_t(u16_at(h, H::unit_count)) * 28, 0);
    // The link slot count is looked at from version 6 on; an older table leaves link_slots as it
    // was.
    if (u16_at(h, H::version) > 5 && u16_at(h, H::link_slot_count))
        p->link_slots.assign(u16_at(h, H::link_slot_count), link_slot());
    set_current_program(p);
    attach_data_program(p);
}

// Drops a rejected image so that load_program can try again. With code null, the next map_op_table
// takes its first-load path and not the re-map path. The code pointer is cleared before code_copy,
// which it may point into.
void forget_image(program_ctx* p)
{
    if (p->op6_map) unmap_file(p->op6_map, false);
    set_program_code(p, nullptr, 0);
    p->code_copy.clear();
    p->data.clear();
}

// Compares whole seconds and strictly: equal times give false, and so does a file that cannot be
// examined.
bool file_newer(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_mtime > sb.st_mtime;
}

}  // namespace

int search_quopath(std::string& out, const std::string& name, int start)
{
    return search_path_list(platform::env_or_empty("QUOPATH"), out, name, start);
}

// The list is first split into prefixes ending in a slash, then each is tried in front of the
// name. With "/a;/b" and start 1, "x.op6" is tried as "/b/x.op6" and found at index 1. When
// nothing is found, out keeps its old value.
int search_path_list(const std::string& quopath, std::string& out, const std::string& name, int start)
{
    std::vector<std::string> entries;
    size_t from = 0;
    // Empty entries are kept so that an index equals the position in the list: "a;;b" gives "a/",
    // "" and "b/", where "" means the current directory. A final ';' adds no entry.
    while (from < quopath.size()) {
        size_t semi = quopath.find(';', from);
        if (semi == std::string::npos) semi = quopath.size();
        std::string entry = quopath.substr(from, std::min<size_t>(semi - from, 259));
        if (!entry.empty() && entry.back() != '/' && entry.back() != '\\') entry += '/';
        entries.push_back(entry);
        from = semi + 1;
    }
    if (quopath.empty()) entries.push_back("");
    // An absolute name is taken as it is; its index is the first entry
    // that is a prefix of it.
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        // Neither start nor the file's existence is looked at here, so a missing absolute file
        // shows up later, when load_program tries to open it. Index 0 is also the answer when no
        // entry is a prefix.
        out = name;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].empty() && name.compare(0, entries[i].size(), entries[i]) == 0) return int(i);
        return 0;
    }
    for (size_t i = size_t(start < 0 ? 0 : start); i < entries.size(); ++i) {
        const std::string candidate = entries[i] + name;
        // An overlong path is passed over and the search goes on with the next entry.
        if (candidate.size() > 259) continue;
        if (platform::is_regular_file(candidate)) {
            out = candidate;
            return int(i);
        }
    }
    return -1;
}

int map_op_table()
{
    program_ctx* p = rs().current;
    // A program that already has code is being mapped again while in use. That path must restore
    // exactly the same image, so its failures are fatal, whereas a first load reports them by its
    // return value.
    const bool remap = p->op6_map != nullptr && p->code != nullptr;
    if (!p->op6_map) p->op6_map = get_map_entry(p->path);
    if (map_file(p->op6_map) != 0) {
        if (remap) {
            fatal().fault_state = 1;
            execution_error("Can't reload shared memory for '%s'", p->path.c_str());
        }
        return -1;
    }
    const uint8_t* view = p->op6_map->view;
    const size_t size = p->op6_map->size;
    const op_table_status status = check_op_table(view, size);
    // A wrong version is let through on purpose: load_program checks the range itself and offers a
    // compile with the image dropped.
    if (status == op_table_status::bad_format || status == op_table_status::short_file ||
        status == op_table_status::bad_offsets) {
        unmap_file(p->op6_map, false);
        hook_message(format_message, p->path.c_str());
        return -2;
    }
    if (remap) {
        // Pointers into the code area, such as the text of cached literals, outlive the unmapping,
        // so the view has to come back at the same address.
        if (view != p->code) {
            fatal().fault_state = -1;
            execution_error("Op. table reloaded at incorrect address for '%s'", p->path.c_str());
        }
        if (u32_at(view, op_table_header::compile_stamp) != p->compile_stamp) {
            fatal().fault_state = -1;
            execution_error("Operations table different on reload for '%s'", p->path.c_str());
        }
        // Returns before the data area is copied, so a running program keeps its current values.
        return 0;
    }
    const uint32_t code_size = u32_at(view, op_table_header::code_size);
    const uint32_t data_size = u32_at(view, op_table_header::data_size);
    set_program_code(p, view, code_size);
    // The data area follows the code area in the file: with a code size of 1000 and a data size of
    // 200, bytes 1000 to 1199 are copied. The program changes this copy, not the mapped file.
    p->data.assign(view + code_size, view + code_size + data_size);
    return 0;
}

int read_op_table()
{
    program_ctx* p = rs().current;
    std::string bytes;
    if (platform::read_file(p->path, bytes) != 0) {
        hook_message("Error reading header of '%s'", p->path.c_str());
        return -1;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    switch (check_op_table(b, bytes.size())) {
    case op_table_status::ok:
    case op_table_status::bad_version: break;
    case op_table_status::short_file: {
        // The header, the code area and the data area are read in turn; the
        // message names the first that the file cannot hold.
        const char* what = "Error reading data area in '%s'";
        // The header size is tested first because code_size can be read only from a whole header.
        // A file of 3000 bytes with a code size of 5000 fails at "header info."; one of 5100 with
        // 200 bytes of data fails at the data area.
        if (bytes.size() < op_table_header::size)
            what = "Error reading header of '%s'";
        else if (bytes.size() < u32_at(b, op_table_header::code_size))
            what = "Error reading header info. in '%s'";
        hook_message(what, p->path.c_str());
        return -1;
    }
    default: hook_message(format_message, p->path.c_str()); return -1;
    }
    const uint32_t code_size = u32_at(b, op_table_header::code_size);
    const uint32_t data_size = u32_at(b, op_table_header::data_size);
    // code_copy must be filled before its address is handed on, and must not be resized while
    // p->code points into it.
    p->code_copy.assign(b, b + code_size);
    p->data.assign(b + code_size, b + code_size + data_size);
    set_program_code(p, p->code_copy.data(), code_size);
    return 0;
}

int offer_compile(const std::string& path, int mode)
{
    std::string source = path;
    replace_ext(source, ".spl");
    std::string target = path;
    // With no table yet, the source is looked for along QUOPATH and its directory must be
    // writable: "/a/b/x.spl" gives "/a/b". In the other modes the existing table itself must be
    // writable.
    if (mode == 0) {
        std::string found;
        if (search_quopath(found, source, 0) < 0) return 0;
        source = found;
        const size_t slash = source.find_last_of("/\\");
        target = slash == std::string::npos || slash == 0 ? "." : source.substr(0, slash);
    }
    if (::access(target.c_str(), R_OK | W_OK) != 0 || ::access(source.c_str(), R_OK) != 0) return 0;
    const int heading = mode == 0 ? 10065 : mode < 0 ? 10064 : 10063;
    // A batch run, or one without an ask_compile hook, counts as a refusal.
    if (options().batch_mode || !engine().ask_compile || !engine().ask_compile(message_text(heading), source.c_str()))
        return 0;
    const std::string compiler = found_roots().install_bin + "quocmp";
    const char* argv[] = {compiler.c_str(), "-s", source.c_str(), nullptr};
    const int pid = platform::spawn_process(compiler.c_str(), argv, nullptr);
    if (pid < 0) {
        hook_message("Can't execute QUOLAN-4GL compiler");
        return 0;
    }
    int status = 0;
    while (platform::wait_process(pid, &status, -1) < 0 && errno == EINTR) {
    }
    // A compiler killed by a signal goes to hook_terminate, while an ordinary error exit merely
    // returns 0.
    if (WIFSIGNALED(status)) {
        hook_message("Compiler terminated with signal %d", WTERMSIG(status));
        hook_terminate(-1);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

int check_nls(bool remap)
{
    program_ctx* p = rs().current;
    std::string file = p->path;
    // With language "fr", "menu.op6" becomes "menu_fr.nls" beside the table.
    replace_ext(file, "");
    if (!file.empty() && file.back() == '.') file.pop_back();
    file += "_" + options().language + ".nls";
    if (p->nls && !remap) return 0;
    if (!p->nls_map) p->nls_map = get_map_entry(file);
    if (map_file(p->nls_map) != 0) {
        // On a first load a missing message file passes without a message, since load_program then
        // turns to compile_nls.
        if (remap) hook_message("%s '%s'", message_text(10090), file.c_str());
        return -1;
    }
    const uint8_t* f = p->nls_map->view;
    const size_t size = p->nls_map->size;
    const char* problem = nullptr;
    // Size and magic come first because the stamp and item count can be read only from a real
    // header. Both must then match the table, or texts would be taken from another compile.
    if (size < nls_header_size || !nls_has_magic(f))
        problem = "Not the correct NLS file format - '%s'";
    else if (nls_stamp(f) != u32_at(p->code, op_table_header::compile_stamp))
        problem = message_text(10074);
    else if (nls_item_count(f) != u16_at(p->code, op_table_header::text_item_count))
        problem = message_text(10075);
    if (problem) {
        // p->nls points straight into the view, so it has to be cleared along with the unmapping.
        unmap_file(p->nls_map, false);
        p->nls = nullptr;
        p->nls_size = 0;
        hook_message(problem, file.c_str());
        if (hooks().ack_message) hooks().ack_message();
        return -1;
    }
    p->nls = f;
    p->nls_size = size;
    return 0;
}

int compile_nls()
{
    program_ctx* p = rs().current;
    const uint32_t system_name = u24_at(p->code, op_table_header::system_name);
    if (system_name == 0 || system_name >= p->code_size || p->code[system_name] == 0) return 0;
    if (platform::env_or_empty("QUOLANGDIR").empty()) return 0;
    if (options().batch_mode || !engine().ask_compile || !engine().ask_compile(message_text(10002), message_text(10003)))
        return 0;
    const std::string tool = found_roots().install_bin + "quocmpnls";
    const char* argv[] = {tool.c_str(), p->path.c_str(), nullptr};
    const int pid = platform::spawn_process(tool.c_str(), argv, nullptr);
    if (pid < 0) return 0;
    int status = 0;
    while (platform::wait_process(pid, &status, -1) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    // Picks up the rebuilt file at once. The 1 returned tells that the tool succeeded, whatever
    // this check finds.
    check_nls(false);
    return 1;
}

int load_program(const std::string& given, bool quiet, bool full)
{
    program_ctx* p = rs().current;
    std::string name = given;
    replace_ext(name, ".op6");
    // No code or data area until the table is loaded: every offset is outside.
    rs().code = nullptr;
    rs().code_size = 0;
    rs().op_slots = nullptr;
    rs().data = nullptr;
    rs().data_size = 0;

    // Each pass searches afresh, as a compile may have put the table in another entry. A refused
    // or failed compile ends the loop with -1 or a fatal report.
    for (;;) {
        p->path_index = int16_t(search_quopath(p->path, name, 0));
        if (p->path_index < 0) {
            if (offer_compile(name, 0) == 1) continue;
            // Set before the quiet return, so that a quiet caller can tell a missing program from
            // one that failed to load.
            rs().child_status = -3;
            if (quiet) return -1;
            execution_error("Can't find '%s'", name.c_str());
        }
        p->name = name;
        if (login().security_level >= 9 && !options().batch_mode) {
            std::string source = name;
            replace_ext(source, ".spl");
            // The result is not needed: after a refusal the old table is still loaded.
            if (file_newer(source, name)) offer_compile(p->path, -1);
        }

        // The program may run from a local copy of it.
        check_engine_update();
        int mapped = map_op_table();
        // Reading is tried only after -1. After -2 the contents themselves were wrong, and reading
        // the same bytes would not help.
        if (mapped == -1) {
            if (::access(p->path.c_str(), R_OK) != 0) {
                if (quiet) return -1;
                execution_error("Can't open %s (errno=%d)\n", p->path.c_str(), errno);
            }
            mapped = read_op_table();
        }
        if (mapped != 0) {
            // The image is released before the compiler is offered the file.
            forget_image(p);
            if (offer_compile(p->path, 1) == 1) continue;
            if (quiet) return -1;
            execution_error("Error reading op.table - '%s'", p->path.c_str());
        }
        const uint16_t version = u16_at(p->code, op_table_header::version);
        if (version < op_table_header::min_version || version > op_table_header::max_version) {
            forget_image(p);
            if (offer_compile(p->path, 1) == 1) continue;
            if (quiet) return -1;
            execution_error("Op. table version incorrect - recompile");
        }
        break;
    }

    set_up_areas(p);
    const uint32_t system_name = u24_at(p->code, op_table_header::system_name);
    const bool has_nls = system_name != 0 && system_name < p->code_size && p->code[system_name] != 0;
    // A missing message file does not stop the load, even when the rebuild is refused.
    if (!options().language.empty() && has_nls && check_nls(false) != 0) compile_nls();
    if (engine().load_customisation) engine().load_customisation(p);
    // Relative file names of the program are taken from the top program's
    // current directory.
    note_program_start(p->path.c_str());
    if (rs().top) set_base_dir(rs().top->current_dir.c_str());
    if (!options().run_stats_file.empty() && p == rs().top) write_stats_start();
    // The top program: the default file server's database may be locked.
    if (!full) return 0;
    // The lock state must be fetched before the notice reads it. A locked database makes the
    // result -1 although the program is loaded, quiet or not.
    query_server_trans();
    return show_db_lock_notice();
}

}  // namespace quo
