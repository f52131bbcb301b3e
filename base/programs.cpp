/*
 * Starts programs, documents and commands as child processes, finds them along a search path, and
 * waits for them or has them watched. The starting calls all come down to start_program, and the
 * waiting ones to wait_program, which keeps the host running between short waits. The two share
 * one state: a wait mark set just before a start tells it that the caller will wait, and the
 * process number is kept for a later wait. Screen commands add a layer that gives up the host's
 * screen and takes it back, and the terminal variants put a terminal emulator in front of the
 * command.
 */
#include "base/programs.h"

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/host_hooks.h"
#include "base/paths.h"
#include "base/settings.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace quo {

namespace {

program_start_state state;

constexpr const char* default_program_path = "/quolan/bin;/quolan/lbin;/quolan/zaq;.";

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An address: leading letters followed by ':' (there are no drive letters).
bool is_address(const std::string& name)
{
    // "mailto:x" is an address; "/a:b" and "a1:b" are not, since something other than a letter
    // comes before the ':'.
    size_t i = 0;
    while (i < name.size() && is_letter(name[i])) ++i;
    return i > 0 && i < name.size() && name[i] == ':';
}

// A '.' among the last 9 characters of the last path component.
bool has_extension(const std::string& name)
{
    // "notes.txt" has an extension; "archive.directory" has none, its '.' being the tenth
    // character from the end. The '/' test keeps "/my.dir/run" from counting.
    for (size_t n = 0; n < 9 && n < name.size(); ++n) {
        char c = name[name.size() - 1 - n];
        if (c == '.') return true;
        if (c == '/') return false;
    }
    return false;
}

std::string without_quotes(const char* name)
{
    std::string s = name;
    // Each quote is dropped on its own, so a name with only an opening quote is cleaned too.
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// PATH as find_program reads a path: ';' between directories.
std::string program_path()
{
    std::string path = platform::env_or_empty("PATH");
    std::replace(path.begin(), path.end(), ':', ';');
    return path;
}

bool copy_name(const std::string& name, char* out)
{
    // out must hold max_path + 1 bytes. A longer name is refused, not cut, and out stays
    // unchanged.
    if (name.size() > max_path) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

void raise_main_window()
{
    if (host().raise_main_window) host().raise_main_window();
}

void on_watched_end(int) { raise_main_window(); }

void show_cant_execute(const char* name) { hook_message("Can't execute '%s'", name ? name : ""); }

void finish_message()
{
    if (hooks().ack_message) hooks().ack_message();
}

std::vector<const char*> counted_argv(int argc, const char* const* argv)
{
    // Only the pointers are copied; the words stay the caller's. A negative argc gives a list with
    // just the terminator.
    std::vector<const char*> v(argv, argv + std::max(argc, 0));
    v.push_back(nullptr);
    return v;
}

}  // namespace

program_start_state& program_starts() { return state; }

void reset_program_start_state() { state = program_start_state(); }

// Returns the process number, or -1 when nothing was started. An empty name or a failed lookup
// sets errno to ENOENT.
int start_program(const char* name, const char* const* argv, const char* const* env)
{
    if (state.before_start)
        state.before_start();
    // The mark holds for one start. It is cleared before any check can return, so a failed start
    // does not pass it on to the next one.
    const bool wait = state.wait_mark;
    state.wait_mark = false;
    if (!name || !*name) {
        errno = ENOENT;
        return -1;
    }
    const bool quoted = name[0] == '"';
    const std::string plain = without_quotes(name);

    // A program, or a document for the desktop's opener.
    std::string program;
    bool document = is_address(plain);
    if (!document) {
        std::string found;
        char buf[max_path + 1];
        // A quoted name is taken as a path as it stands and is not searched for along PATH.
        if (quoted)
            found = plain;
        else if (find_program(plain.c_str(), program_path().c_str(), buf))
            found = buf;
        // Only a name with an extension or an absolute path can turn out to be a document:
        // "/tmp/notes.txt" is opened if it exists but is not executable. A bare "report" is run as
        // found or fails.
        if (has_extension(plain) || plain.front() == '/') {
            if (!found.empty() && platform::is_executable_file(found))
                program = found;
            else if (platform::path_exists(plain))
                document = true;
        } else {
            program = found;
        }
        if (!document && program.empty()) {
            errno = ENOENT;
            return -1;
        }
    }

    // Reached only once there is something to start; a failed lookup leaves the timer set by
    // wait_program running.
    if (state.raise_timer) {
        if (host().set_raise_timer) host().set_raise_timer(0);
        state.raise_timer = false;
    }

    int pid;
    if (document) {
        pid = platform::open_document(plain.c_str(), env);
        if (pid < 0) return -1;
        state.waited_process = 0;
        // Nobody raises anything for a document; the thread only reaps
        // the opener when it is not waited for.
        if (!wait) platform::watch_process(pid, nullptr);
    } else {
        // Without arguments the program gets its name as the caller wrote it, quotes included, as
        // its only word.
        const char* own_argv[] = {name, nullptr};
        pid = platform::spawn_process(program.c_str(), argv && argv[0] ? argv : own_argv, env);
        if (pid < 0) return -1;
        // A process is either waited for by the caller or handed to the watcher, not both.
        if (wait)
            state.waited_process = pid;
        else
            watch_program(pid);
    }
    state.last_process = pid;
    if (!wait) state.no_wait_start_ms = platform::monotonic_ms();
    return pid;
}

// Returns the child's status, or -1 when it could not be started or waited for.
int run_and_wait(const char* name, const char* const* argv, const char* const* env)
{
    state.wait_mark = true;
    int handle = start_program(name, argv, env);
    if (handle < 0) return -1;
    platform::saved_signal saved;
    // Done after the start, because an ignored signal stays ignored across exec and the child
    // could then not be interrupted from the keyboard.
    bool ignored = platform::ignore_signal(SIGINT, saved) == 0;
    int status = 0, result;
    // wait_program gives up with EINTR at every signal while the child still runs, so the wait is
    // taken up again until it ends or really fails.
    while ((result = wait_program(handle, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ignored) platform::restore_signal(SIGINT, saved);
    return result < 0 ? -1 : status;
}

int run_program_wait(const char* name, const char* const* argv, const char* const* env)
{
    return run_and_wait(name, argv, env);
}

int run_and_wait_tty(const char* name, const char* const* argv, const char* const* env)
{
    return run_and_wait(name, argv, env);
}

int wait_program(int handle, int* status_out, int flags)
{
    // wait_last_program passes -1 once its process has been used up.
    if (handle == -1) {
        errno = ECHILD;
        return -1;
    }
    int status = 0;
    for (;;) {
        // Waiting in steps of wait_step_ms lets pump_host run while the child is busy; a step that
        // merely times out goes round again.
        int r = platform::wait_process(handle, &status, state.wait_step_ms);
        if (r == handle) break;
        // A signal cuts the step short: it is acted on at once, not at the
        // step's end, where a second one would have merged with it. The
        // caller hears of it as of an interrupted wait (and waits again).
        if (r < 0 && errno != EINTR) return -1;
        const bool signalled = r < 0 || platform::signal_recorded();
        pump_host();
        if (signalled) {
            // Set after pump_host, whose calls may change errno; run_and_wait relies on this value
            // to wait again.
            errno = EINTR;
            return -1;
        }
    }
    if (status_out) *status_out = status;
    state.waited_process = 0;
    state.no_wait_start_ms = 0;
    raise_main_window();
    if (host().set_raise_timer) {
        host().set_raise_timer(1000);
        // Remembers that the timer is set, so that the next start_program or raise_front_end can
        // stop it.
        state.raise_timer = true;
    }
    return handle;
}

int wait_last_program(int* status_out)
{
    int handle = state.last_process;
    // Cleared before the wait, so a second call without a new start fails with ECHILD.
    state.last_process = -1;
    return wait_program(handle, status_out, 0);
}

int watch_program(int process) { return platform::watch_process(process, on_watched_end); }

int try_program_dir(const char* dir, const char* name, char* out)
{
    if (!dir || !*dir) return 0;
    std::string full = dir;
    if (full.back() != '/') full += '/';
    full += name;
    // Existence is enough here; callers that need an executable file test for it themselves. A
    // path too long for out counts as not found.
    return platform::path_exists(full) && copy_name(full, out) ? 1 : 0;
}

int find_program(const char* name, const char* path, char* out)
{
    if (!name || !*name) return 0;
    std::string wanted = name;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    // A name with a directory in it is a path, absolute or from the current
    // directory, as a shell takes it: "./x" is never one found along PATH.
    if (wanted.find('/') != std::string::npos)
        return platform::path_exists(wanted) && copy_name(wanted, out) ? 1 : 0;

    std::string dirs = path && *path ? path : default_program_path;
    // The "<=" lets an empty last piece count: "/bin;" searches "/bin" and then the current
    // directory, which an empty entry stands for.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(';', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, std::min(end - start, max_path));
        start = end + 1;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        if (try_program_dir(dir.empty() ? "." : dir.c_str(), wanted.c_str(), out)) return 1;
    }

    const install_roots& r = found_roots();
    // Tried only after the whole path. "lbin" is joined without a separator, so the roots must end
    // in '/'. Empty entries are skipped by try_program_dir.
    const std::string fallbacks[] = {
        r.install_bin,
        r.install_root.empty() ? "" : r.install_root + "lbin",
        r.shared_root.empty() ? "" : r.shared_root + "lbin",
        platform::env_or_empty("CUS"),
        platform::env_or_empty("ZAQ"),
    };
    for (const auto& dir : fallbacks)
        if (try_program_dir(dir.c_str(), wanted.c_str(), out)) return 1;
    return 0;
}

int run_command(const char* const* argv)
{
    int result = run_and_wait(argv[0], argv, nullptr);
    if (result == -1) {
        show_cant_execute(argv[0]);
        finish_message();
    }
    return result;
}

int start_command(const char* const* argv)
{
    // The process number is dropped here but remains in the state for wait_last_program.
    if (start_program(argv[0], argv, nullptr) >= 0) return 0;
    show_cant_execute(argv[0]);
    return -1;
}

namespace {

// Hands the screen over, runs run (run[0] the program started) and waits,
// takes the screen back; "Can't execute" names shown when it cannot start.
int run_handing_screen_over(const char* const* run, const char* shown)
{
    // Remembered so that interrupts that were off before the call stay off after it.
    const bool interrupts_were_on = alarms().interrupts != 0;
    disable_interrupts();
    if (host().screen_open && host().screen_open() && host().leave_screen) host().leave_screen();
    // A null run means the program was not found; it takes the same way through, so the message
    // appears on the redrawn screen.
    int result = run ? run_and_wait(run[0], run, nullptr) : -1;
    if (host().redraw_screen) host().redraw_screen(1);
    if (interrupts_were_on) enable_interrupts();
    if (result == -1) {
        show_cant_execute(shown);
        finish_message();
        return -1;
    }
    after_child_hook();
    return result;
}

}  // namespace

int run_screen_command(const char* const* argv) { return run_handing_screen_over(argv, argv[0]); }

// A program that wants a terminal of its own gets one: the desktop's
// terminal emulator runs it, with the program's words after "-e".
int start_command_tty(const char* const* argv)
{
    std::vector<const char*> v{"x-terminal-emulator", "-e"};
    for (const char* const* p = argv; *p; ++p) v.push_back(*p);
    v.push_back(nullptr);
    // Success means only that the emulator started; a program missing inside it is not reported
    // here.
    if (start_program(v[0], v.data(), nullptr) >= 0) return 0;
    show_cant_execute(argv[0]);
    return -1;
}

// Waited for like run_screen_command. The program is looked for here, so
// that one that is not there is "Can't execute" before any terminal opens,
// and the terminal is given the full name that was found.
int run_screen_tty(const char* const* argv)
{
    // The argument list points into this buffer, which therefore has to last until the wait is
    // over.
    char found[max_path + 1];
    // find_program checks only that the file exists, hence the separate test for an executable
    // one.
    if (!argv[0] || !find_program(without_quotes(argv[0]).c_str(), program_path().c_str(), found) ||
        !platform::is_executable_file(found))
        return run_handing_screen_over(nullptr, argv[0] ? argv[0] : "");
    std::vector<const char*> v{"x-terminal-emulator", "-e", found};
    for (const char* const* p = argv + 1; *p; ++p) v.push_back(*p);
    v.push_back(nullptr);
    // From here a failed start is the emulator's, so the message names it. The status returned is
    // the emulator's as well.
    return run_handing_screen_over(v.data(), v[0]);
}

// The temporary list lives until the end of the full expression, that is, until start_command has
// returned.
int start_command_argv(int argc, const char* const* argv) { return start_command(counted_argv(argc, argv).data()); }

int run_screen_argv(int argc, const char* const* argv)
{
    return run_screen_command(counted_argv(argc, argv).data());
}

int start_command_tty_argv(int argc, const char* const* argv)
{
    return start_command_tty(counted_argv(argc, argv).data());
}

int run_screen_tty_argv(int argc, const char* const* argv) { return run_screen_tty(counted_argv(argc, argv).data()); }

std::string editor_program()
{
    // The value is used whole as the program name, so EDIT cannot carry options: "vi -R" would be
    // looked up as one name.
    std::string edit = platform::env_or_empty("EDIT");
    if (!edit.empty()) return edit;
    const std::string& bin = found_roots().install_bin;
    if (!bin.empty() && platform::is_executable_file(bin + "quowp")) return bin + "quowp";
    return "sensible-editor";
}

int run_editor(const char* path)
{
    const std::string editor = editor_program();
    const char* argv[] = {editor.c_str(), path, nullptr};
    return run_screen_tty(argv);
}

std::string command_interpreter()
{
    // COMSPEC wins over SHELL when both are set; an empty value counts as unset.
    for (const char* name : {"COMSPEC", "SHELL"}) {
        std::string program = platform::env_or_empty(name);
        if (!program.empty()) return program;
    }
    return "/bin/sh";
}

// Raises the window at once and stops the delayed raise that wait_program may have set.
void raise_front_end()
{
    raise_main_window();
    if (host().set_raise_timer) host().set_raise_timer(0);
    state.raise_timer = false;
}

}  // namespace quo
