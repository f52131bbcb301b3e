#include "engine/child_programs.h"

#include "base/fatal.h"
#include "base/paths.h"
#include "base/paths_listing.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "data/access/db_handle.h"
#include "data/access/remote.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/engine_main.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "engine/run_stats.h"
#include "engine/terminate.h"
#include "platform/env.h"
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quo {

namespace {

using B = run_block;

// The longest line of a return-values file that is read.
constexpr size_t max_returned_line = 1123;
// An argument limit of 0 is none.
constexpr int32_t no_argument_limit = 9999;

const uint8_t* block_at(uint32_t block) { return code_at(block, B::size); }

void finish_message()
{
    if (hooks().ack_message) hooks().ack_message();
}

// The field that a parameter expression pushes whole: one push of an array
// field without object prefix or subscript, and nothing else.
uint32_t whole_array_argument(uint32_t chain)
{
    if (chain == 0) return 0;
    const uint8_t* op = op_at(chain);
    if (op[op_record::opcode] != op_push_field || u24_at(op, op_record::next) != 0) return 0;
    if (u24_at(op, op_args::push_field::object) || u24_at(op, op_args::push_field::subscript)) return 0;
    const uint32_t field = u24_at(op, op_args::push_field::field);
    return u16_at(checked_field(field), op_field::occurs) >= 2 ? field : 0;
}

// The lines of a return-values file, each cut to its longest and without
// its trailing blanks and control characters. false with errno when it
// cannot be opened as a regular file of this user.
bool read_values_file(const std::string& name, std::vector<std::string>& lines)
{
    int fd;
    while ((fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) < 0 && errno == EMFILE &&
           close_lru_file(0, 0)) {
    }
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        errno = EPERM;
        return false;
    }
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
    ::close(fd);
    for (size_t from = 0; from < all.size();) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(from, std::min(end - from, max_returned_line)));
        from = end + 1;
    }
    return true;
}

void cut_trailing_controls(std::string& s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
}

// What the caller sets aside for an in-process child and takes back.
struct caller_state {
    program_ctx* current = nullptr;
    program_ctx* top = nullptr;
    path_state::listing listing;
    db_handle* set_aside = nullptr;  // a temporary database handle
    int32_t remembered = 0;          // the identity of the current one
    std::string dir;
};

// Every program of a top program's chain, each made current in turn.
template <typename F>
void for_each_in_chain(program_ctx* top, F f)
{
    for (program_ctx* p = top->chain_head ? top->chain_head : top; p; p = p->next) {
        set_current_program(p);
        f(p);
    }
}

// Runs f, which may end the child through terminate_program: false when it
// did. When the whole engine is ending (termination went on past the
// child), the caller's registers come back, its units end with the run
// (termination unwound only the child's) and the end goes on up.
template <typename F>
bool run_guarded(const caller_state& c, F f)
{
    ++termination().catchers;
    try {
        f();
    } catch (const program_exit&) {
        --termination().catchers;
        if (termination().terminating) {
            rs().top = c.top;
            set_current_program(c.current);
            for (activation* a = rs().current_activation; a;) {
                activation* previous = a->previous;
                pop_activation(a);
                a = previous;
            }
            rs().current_activation = nullptr;
            c.top->current_activation = nullptr;
            throw;
        }
        return false;
    }
    --termination().catchers;
    return true;
}

// The child's run: load its table and call its main unit, with the
// debugger around it when the table asks for it.
void run_child(program_ctx& child, bool quiet, bool full, bool& succeeded)
{
    if (load_program(child.argv[0], quiet, full) != 0) return;
    if (u24_at(rs().code, op_table_header::main_unit) != 0) call_main_unit();
    succeeded = true;
    run_state& r = rs();
    r.child_status = r.child_status < 0 ? 0 : int16_t(r.child_status & 0xFF);
    if (!options().run_stats_file.empty() && engine().write_run_stats) engine().write_run_stats();
    (void)child;
}

// The caller's database handle after the child: one the child left is
// freed, and a temporary one set aside comes back when none is current.
void restore_db_handle(const caller_state& c)
{
    db_handle*& current = current_db_handle();
    if (current && current->identity != c.remembered && current != c.set_aside) {
        free_db_handle(current);
        current = nullptr;
    }
    if (!current && c.set_aside) current = c.set_aside;
}

}  // namespace

int change_dir(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return 0;
    }
    // With a default file server the directory is the server's (request 19).
    if (server_serves_all()) {
        if (server_change_dir(path.c_str()) < 0) return 0;
    } else {
        if (engine().forget_last_spool) engine().forget_last_spool();
        if (::chdir(path.c_str()) != 0) return 0;
    }
    platform::set_env("CWD", path.c_str());
    return 1;
}

void change_dir_or_fail(const std::string& path)
{
    if (!change_dir(path)) misc_error("CAN'T CHDIR TO '%s'", path.c_str());
}

std::vector<std::string> call_arguments(uint32_t block, bool each_value)
{
    int32_t limit = get_int_operand(u24_at(block_at(block), B::max_params), 0);
    if (limit == 0) limit = no_argument_limit;
    std::vector<std::string> values;
    int32_t counted = 0;
    for (uint32_t e = u24_at(block_at(block), B::params); e != 0 && counted < limit;) {
        const uint8_t* entry = code_at(e, list_entry::size);
        const uint32_t chain = u24_at(entry, list_entry::item);
        e = u24_at(entry, list_entry::next);
        if (const uint32_t field = whole_array_argument(chain)) {
            const uint8_t* f = checked_field(field);
            const uint16_t tw = u16_at(f, op_field::type_word);
            const uint8_t letter = f[op_field::type_letter];
            const uint32_t elem = u16_at(f, op_field::element_size);
            const uint32_t occurs = u16_at(f, op_field::occurs);
            const uint8_t* place = field_address(field, 0, 0);
            for (uint32_t i = 0; i < occurs && (!each_value || counted < limit); ++i) {
                empty_stack();
                push_field(place + size_t(i) * elem, tw, letter);
                values.push_back(eval_text(0));
                if (each_value) ++counted;
            }
            if (!each_value) ++counted;
        } else {
            values.push_back(eval_text(chain));
            ++counted;
        }
    }
    return values;
}

void read_return_values(uint32_t returning, const std::vector<std::string>* values, const std::string* file)
{
    std::vector<std::string> lines;
    if (file) {
        const bool read = read_values_file(*file, lines);
        const int error = errno;
        ::unlink(file->c_str());
        if (!read) misc_error("Can't open return parameters file (err=%d)", error);
        values = &lines;
    }
    if (!values) misc_error("Return values expected from child program but not received");

    size_t next = 0;
    for (uint32_t e = returning; e != 0;) {
        const uint8_t* entry = code_at(e, param_link::size);
        const uint32_t field = u24_at(entry, param_link::field);
        const uint32_t subscript = u24_at(entry, param_link::subscript) & operand_value_mask;
        e = u24_at(entry, param_link::next);
        const uint8_t* f = checked_field(field);
        const uint16_t tw = u16_at(f, op_field::type_word);
        const uint8_t letter = f[op_field::type_letter];
        const uint32_t elem = u16_at(f, op_field::element_size);
        const uint32_t occurs = u16_at(f, op_field::occurs);
        const uint32_t count = subscript ? 1 : (occurs ? occurs : 1);
        uint8_t* place = field_address(field, 0, subscript);
        const int16_t first = rs().subscript;
        for (uint32_t i = 0; i < count; ++i) {
            if (next >= values->size()) misc_error("Insufficient number of return values received from child program");
            std::string value = (*values)[next++];
            cut_trailing_controls(value);
            store_text_value(value, place + size_t(i) * elem, tw, letter);
            rs().subscript = int16_t(first + i);
            join_field(field, 0);
        }
    }
}

int call_program(uint32_t block, uint32_t error_end)
{
    const uint16_t flags = u16_at(block_at(block), B::flags);
    if (flags & B::new_process) {
        if (flags & B::external) {
            rs().io_op = "CLOSE";
            close_all_at_exit(0);
        }
        return run_external(op_call, block, error_end);
    }

    run_state& r = rs();
    r.child_status = -2;
    caller_state c;
    c.current = r.current;
    c.top = r.top;
    finish_message();

    // What other areas keep per program, set aside; every object closed
    // (CLOSE ALL: an open transaction is rolled back and ends the run).
    if (engine().suspend_for_child) for_each_in_chain(c.top, engine().suspend_for_child);
    set_current_program(c.current);
    r.io_op = "CLOSE";
    close_all_at_exit(0);

    // The directory listing stays the caller's: the child starts without one.
    c.listing = paths().scan;
    paths().scan = {};
    if (db_handle*& h = current_db_handle()) {
        if (h->temporary) {
            c.set_aside = h;
            h = nullptr;
        } else {
            c.remembered = h->identity;
        }
    }
    const uint32_t home = u24_at(block_at(block), B::home);
    if (home) change_dir_or_fail(eval_text(home, int(max_path) + 1));
    c.dir = platform::current_dir();

    program_ctx child;
    child.argv.push_back(eval_text(u24_at(block_at(block), B::program)));
    for (std::string& v : call_arguments(block, false)) child.argv.push_back(std::move(v));
    child.help_context = c.current->help_context;
    child.help_context_number = c.current->help_context_number;
    child.data_area_name = c.top->data_area_name;
    child.top = &child;
    child.chain_head = &child;
    child.running_library = &child;
    child.caller = c.current;
    child.current_dir = c.dir;
    r.top = &child;
    set_current_program(&child);

    bool succeeded = false;
    run_guarded(c, [&] { run_child(child, error_end != 0, home != 0, succeeded); });
    std::vector<std::string> returned;
    bool have_returned = false;
    if (succeeded && child.returned_list) {
        returned = std::move(child.returned_values);
        have_returned = true;
    }
    // A transaction the child left open ends its unloading with a report;
    // the second round unloads what is left.
    for (int round = 0; round < 2 && !run_guarded(c, [] {
                            finish_message();
                            free_programs();
                        });
         ++round) {
    }
    empty_stack();
    r.top = c.top;
    set_current_program(c.current);

    // The caller's mapped tables are checked again: a table that changed
    // on disk meanwhile ends the run.
    for_each_in_chain(c.top, [](program_ctx* p) {
        if (p->op6_map && p->code) map_op_table();
    });
    set_current_program(c.current);

    if (messages_state().no_input_mode == -1 && r.current_activation &&
        (u16_at(code_at(r.current_activation->unit, proc_header::size), proc_header::unit_flags) &
         proc_header::unit_stop_exit_all)) {
        end_exit_all();
        r.unit_ended_exit_all = 1;
    }

    const bool handle_changed = c.remembered && (!current_db_handle() || current_db_handle()->identity != c.remembered);
    restore_db_handle(c);
    if (home || platform::current_dir() != c.dir) change_dir_or_fail(c.top->current_dir);
    set_base_dir(c.top->current_dir.c_str());
    if (home || handle_changed) {
        query_server_trans();
        if (engine().db_lock_notice) engine().db_lock_notice();
    }

    restore_dir_scan(c.listing.handle, c.listing.pattern.c_str());
    if (engine().resume_after_child) for_each_in_chain(c.top, engine().resume_after_child);
    set_current_program(c.current);
    store_module_code(c.top->module_code.c_str());
    store_function_code(c.top->function_code.c_str());
    if (!c.top->data_area_name.empty()) show_data_area(c.top->data_area_name.c_str(), is_beta_release());

    const uint32_t returning = u24_at(block_at(block), B::returning);
    if (succeeded && returning) read_return_values(returning, have_returned ? &returned : nullptr, nullptr);
    return succeeded ? 1 : 0;
}

int run_program_statement(uint32_t op)
{
    const uint8_t* o = op_at(op);
    const unsigned opcode = o[op_record::opcode];
    const uint32_t block = u24_at(o, op_args::run_program::block);
    const uint32_t error_end = u24_at(o, op_args::run_program::error_end);
    return opcode == op_call ? call_program(block, error_end) : run_external(opcode, block, error_end);
}

void register_child_programs()
{
    engine().run_program = run_program_statement;
    register_run_stats();
}

}  // namespace quo
