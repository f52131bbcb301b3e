#include "base/textwin/workstation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "base/settings.h"
#include "base/alarm.h"
#include "base/programs.h"
#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry_store.h"

namespace quo {

namespace {
workstation_state the_workstation;
long long (*timer_clock)() = nullptr;

// Joins code steps into a code path of the registry store.
std::string join_steps(const std::vector<std::string>& steps, size_t count)
{
    std::string code;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            code += '/';
        code += steps[i];
    }
    return code;
}

// A path that ends in a separator names the default value (the empty name)
// of the key its steps name.
bool names_default_value(const char* path)
{
    const size_t n = std::strlen(path);
    return n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\');
}

bool has_extension(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool exists(const std::string& path) { return platform::is_regular_file(path.c_str()); }

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::string& help_dir()
{
    std::string& dir = the_workstation.help_dir;
    if (dir.empty()) {
        char buffer[260];
        if (read_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/User Manuals/INSTALL_DIR", buffer,
                          sizeof buffer) > 1)
            dir = buffer;
        else
            dir = found_roots().install_root + "zaq/help";
        std::replace(dir.begin(), dir.end(), '\\', '/');
    }
    return dir;
}

constexpr const char* default_manual = "quolan.html";
constexpr const char* manuals_missing =
    "The QUOLAN User Manuals have not been installed.\nTo install these manuals please contact your System "
    "Administrator.";
}  // namespace

// --------------------------------------------------------------- registry --

int read_registry(const char* path, char* buffer, int length)
{
    platform::reg_root root;
    std::vector<std::string> steps;
    if (!path || !buffer || length <= 0 || platform::split_registry_path(path, root, steps) != 0 ||
        steps.empty())
        return 0;
    // Each step is opened as a code below the one before; a last step that is
    // no code is the value read.
    size_t keys = 0;
    while (keys < steps.size() && platform::registry_key_exists(root, join_steps(steps, keys + 1)))
        ++keys;
    if (keys + 1 < steps.size())
        return 0;
    const std::string name = keys == steps.size() ? std::string() : steps.back();
    platform::reg_value value;
    if (platform::read_registry_value(root, join_steps(steps, keys), name, value) != 0 ||
        value.type == platform::reg_type::number)
        return 0;
    std::string text = value.type == platform::reg_type::expand_string ? expand_path(value.text) : value.text;
    text.resize(std::min<size_t>(text.size(), 1022));
    const int placed = std::min(static_cast<int>(text.size()) + 1, length);
    std::memcpy(buffer, text.data(), placed - 1);
    buffer[placed - 1] = '\0';
    return placed;
}

int write_registry(const char* path, const char* text)
{
    platform::reg_root root;
    std::vector<std::string> steps;
    if (!path || !text || platform::split_registry_path(path, root, steps) != 0 || steps.empty())
        return 0;
    // The last step names the value in the code above it, unless the path
    // ends in a separator: then it is the code whose default value is written.
    platform::reg_value value;
    value.text = text;
    size_t code_steps = steps.size();
    if (!names_default_value(path)) {
        value.name = steps.back();
        --code_steps;
    }
    return platform::write_registry_value(root, join_steps(steps, code_steps), value) == 0 ? 1 : 0;
}

int delete_registry(const char* path)
{
    platform::reg_root root;
    std::vector<std::string> steps;
    if (!path || platform::split_registry_path(path, root, steps) != 0 || steps.empty())
        return 0;
    // The last step is deleted as a value of the code above it, else as a
    // code of that name; a path that ends in a separator deletes only the
    // default value of the code it names.
    if (names_default_value(path)) {
        const std::string code = join_steps(steps, steps.size());
        return platform::registry_key_exists(root, code) && platform::delete_registry_value(root, code, "") == 0
                   ? 1
                   : 0;
    }
    const std::string code = join_steps(steps, steps.size() - 1);
    if (!platform::registry_key_exists(root, code))
        return 0;
    if (platform::delete_registry_value(root, code, steps.back()) == 0)
        return 1;
    return platform::delete_registry_key(root, join_steps(steps, steps.size())) == 0 ? 1 : 0;
}

// ------------------------------------------------------------------ help --

std::string find_manual(const char* name)
{
    const std::string& dir = help_dir();
    std::string file = name ? name : "";
    std::replace(file.begin(), file.end(), '\\', '/');
    if (file.empty())
        file = default_manual;
    if (file.size() > 260)
        file.resize(260);
    if (file.front() != '/')
        file = dir + "/" + file;
    // The manuals are HTML: a name without extension, or one that names a
    // compiled help file of the old kind, means the HTML manual of that name.
    if (!has_extension(file)) {
        file += ".html";
    } else {
        const std::string ext = lower(file.substr(file.find_last_of('.')));
        if (ext == ".chm" || ext == ".hlp")
            file = file.substr(0, file.find_last_of('.')) + ".html";
    }
    if (exists(file))
        return file;
    const std::string fallback = dir + "/" + default_manual;
    if (exists(fallback))
        return fallback;
    return std::string();
}

void gui_open_help(const char* name, int)
{
    const std::string file = find_manual(name);
    if (file.empty()) {
        if (front_end* fe = installed_front_end())
            fe->message_box("QUOLAN", manuals_missing);
        return;
    }
    const char* argv[] = {file.c_str(), nullptr};
    start_program(file.c_str(), argv, nullptr);
}

// ------------------------------------------------- sleeping and pumping --

long long timer_now_ms() { return timer_clock ? timer_clock() : platform::monotonic_ms(); }
void set_timer_clock(long long (*clock)()) { timer_clock = clock; }

void run_pump_duties()
{
    run_pending_signals();
    check_alarm();
}

void handle_main_timer()
{
    if (keys().input_mode != 0)
        keys().alarm_flag = 1;
    if (alarms().timer_callback)
        alarms().timer_callback();
}

int sleep_seconds(int n)
{
    front_end* fe = installed_front_end();
    if (fe)
        fe->hide_main_window_once();
    if (n <= 0)
        return 0;
    // The sleep has its own deadline: the alarm keeps running beside it.
    long long& sleep_due = the_workstation.sleep_due;
    const long long outer = sleep_due;
    const long long due = timer_now_ms() + n * 1000LL;
    sleep_due = outer ? std::min(outer, due) : due;
    while (timer_now_ms() < due) {
        if (!fe) {
            std::this_thread::sleep_for(std::chrono::milliseconds(due - timer_now_ms()));
            break;
        }
        if (fe->pump_message_step() == 0)
            break;
    }
    sleep_due = outer;
    return 0;
}

int pump_messages()
{
    front_end* fe = installed_front_end();
    if (!fe)
        return 0;
    if (fe->pump_pending() == 0)
        return fe->exit_instance();
    return 0;
}

void flush_messages()
{
    if (front_end* fe = installed_front_end())
        fe->pump_pending();
}

int gui_put_key(int code) { return put_key(code, 0); }

// ------------------------------------------------- programs started by us --

workstation_state& workstation() { return the_workstation; }
void reset_workstation_state() { the_workstation = workstation_state{}; }

int raise_child_window(int flag)
{
    front_end* fe = installed_front_end();
    const program_start_state& starts = program_starts();
    if (!fe || starts.no_wait_start_ms == 0 || starts.last_process <= 0)
        return 0;
    if (flag == 0) {
        fe->post_raise_child();
        return 1;
    }
    return fe->raise_program_windows(starts.last_process);
}

int child_start_settled()
{
    long long& start = program_starts().no_wait_start_ms;
    if (start == 0)
        return 1;
    if (platform::monotonic_ms() - start < 5000)
        return 0;
    start = 0;
    return 1;
}

}  // namespace quo
