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
#include "platform/env.h"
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

constexpr const char* default_manual = "quolan.chm";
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

namespace {

// The viewer of compiled help files, when one is installed: xchm on PATH.
std::string chm_viewer()
{
    const std::string path = platform::env_or_empty("PATH");
    for (size_t from = 0; from <= path.size();) {
        size_t end = path.find(':', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string dir = path.substr(from, end - from);
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/xchm";
        if (platform::is_executable_file(file))
            return file;
        from = end + 1;
    }
    return std::string();
}

struct manual_choice {
    std::string file;
    bool compiled = false;  // a compiled help file, for the viewer
    bool fallback = false;  // the default manual in place of a missing one: no topic
};

std::string extension_of(const std::string& file)
{
    return has_extension(file) ? lower(file.substr(file.find_last_of('.'))) : std::string();
}

// A compiled help file opens in the viewer when there is one; otherwise,
// and for the old WinHelp files, the HTML manual of the same name stands
// for it. Any other file opens as it is.
bool take_manual(const std::string& file, bool viewer, manual_choice& out)
{
    const std::string ext = extension_of(file);
    if (ext == ".chm" && viewer && exists(file)) {
        out.file = file;
        out.compiled = true;
        return true;
    }
    const std::string html = ext == ".chm" || ext == ".hlp" ? file.substr(0, file.find_last_of('.')) + ".html" : file;
    if (exists(html)) {
        out.file = html;
        out.compiled = false;
        return true;
    }
    return false;
}

manual_choice choose_manual(const char* name, bool viewer)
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
    if (!has_extension(file))
        file += ".chm";
    manual_choice c;
    if (!take_manual(file, viewer, c))
        c.fallback = take_manual(dir + "/" + default_manual, viewer, c);
    return c;
}

// The HTML manual as a file address, at the topic's anchor "topic-N".
std::string manual_address(const std::string& file, int topic)
{
    std::string address = "file://";
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char c : file) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address += char(c);
        } else {
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 15];
        }
    }
    if (topic > 0)
        address += "#topic-" + std::to_string(topic);
    return address;
}

}  // namespace

std::string find_manual(const char* name) { return choose_manual(name, !chm_viewer().empty()).file; }

void gui_open_help(const char* name, int topic)
{
    const std::string viewer = chm_viewer();
    const manual_choice c = choose_manual(name, !viewer.empty());
    if (c.fallback)
        topic = 0;  // the default manual opens at its own first topic
    if (c.file.empty()) {
        if (front_end* fe = installed_front_end())
            fe->message_box("QUOLAN", manuals_missing);
        return;
    }
    if (c.compiled) {
        // The viewer opens the file at the topic's context number.
        const std::string number = std::to_string(topic);
        std::vector<const char*> argv{viewer.c_str()};
        if (topic > 0) {
            argv.push_back("-c");
            argv.push_back(number.c_str());
        }
        argv.push_back(c.file.c_str());
        argv.push_back(nullptr);
        start_program(viewer.c_str(), argv.data(), nullptr);
        return;
    }
    const std::string extension = extension_of(c.file);
    const std::string target = extension == ".html" || extension == ".htm" ? manual_address(c.file, topic) : c.file;
    const char* argv[] = {target.c_str(), nullptr};
    start_program(target.c_str(), argv, nullptr);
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
