// The debugger's full-screen lists (";l" with an option letter), the back
// trace (";t") and the trace file (";tf", ";tfa").
#include "engine/debug/debugger.h"

#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "data/access/sql_text.h"
#include "data/objects.h"
#include "engine/code.h"
#include "engine/run_state.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace quo {

namespace {

constexpr uint32_t list_window_flags = 0x18;
constexpr int list_lines = 23, list_columns = 80;
constexpr uint32_t heading_flags = 64;
constexpr size_t unit_name_width = 30;
constexpr size_t sql_text_max = 2047;

struct heading {
    const char* text;
    int column;
    int row = 0;
};

// A list window: 23 lines by 80 columns over the whole screen, its
// headings on row 0 and its entries from row 1 (first_row) to the row
// above the last; a full page waits for OK, and a negative answer ends the
// list.
class list_window {
public:
    list_window(const char* title, const char* create_failed, const char* activate_failed,
                std::vector<heading> headings, int first_row = 1)
        : headings_(std::move(headings)), first_row_(first_row)
    {
        if (!screen().root) init_screen();
        window_ = new_window(screen().root, list_window_flags, list_lines, list_columns, 0, 0);
        if (!window_) {
            debug_message(create_failed);
            return;
        }
        if (open_window(window_, title) < 0) {
            free_window(window_);
            window_ = nullptr;
            debug_message(activate_failed);
            return;
        }
        put_headings();
        row_ = first_row_;
    }
    list_window(const list_window&) = delete;
    list_window& operator=(const list_window&) = delete;
    ~list_window()
    {
        if (!window_) return;
        if (!ended_) wait_ok_button(window_);
        free_window(window_);
    }
    bool ok() const { return window_ != nullptr && !ended_; }
    win_rec* window() const { return window_; }
    int last_row() const { return window_->lines - 2; }

    // Texts at columns on the next row; false when the list was ended.
    bool row(const std::vector<std::pair<int, std::string>>& cells)
    {
        if (!ok()) return false;
        if (row_ > last_row()) {
            if (wait_ok_button(window_) < 0) {
                ended_ = true;
                return false;
            }
            clear_window(window_);
            put_headings();
            row_ = first_row_;
        }
        for (const auto& [column, text] : cells) print_at(window_, 0, row_, column, text.c_str());
        ++row_;
        return true;
    }
    // A text on a row of its own choosing (the watch list's last row).
    void put(int row, int column, const std::string& text)
    {
        if (ok()) print_at(window_, 0, row, column, text.c_str());
    }

private:
    void put_headings()
    {
        for (const heading& h : headings_) print_at(window_, heading_flags, h.row, h.column, h.text);
    }
    win_rec* window_ = nullptr;
    std::vector<heading> headings_;
    int first_row_ = 1;
    int row_ = 1;
    bool ended_ = false;
};

list_window info_window(std::vector<heading> headings, int first_row = 1)
{
    return list_window("QUOLAN-4GL Debugger Information Window", "Can't create debug information window",
                       "Can't activate debug information window", std::move(headings), first_row);
}

std::string cut(std::string s, size_t n)
{
    if (s.size() > n) s.resize(n);
    return s;
}

std::string padded(const std::string& s, size_t width)
{
    std::string out = cut(s, width);
    out.resize(width, ' ');
    return out;
}

bool has_prefix(const char* name, const std::string& prefix) { return std::strncmp(name, prefix.c_str(), prefix.size()) == 0; }

// A local field's unit, as the lists write it before the field's name.
std::string unit_qualifier(uint32_t unit)
{
    const char* name = unit_name(unit);
    return name[0] && name[0] != '~' ? std::string(name) + "." : std::string();
}

void for_each_unit(const std::function<void(uint32_t)>& each)
{
    uint32_t u = u24_at(rs().code, op_table_header::first_unit);
    for (int guard = 0; u != 0 && guard < 65536; ++guard) {
        each(u);
        u = u24_at(code_at(u, proc_header::size), proc_header::next);
    }
}

void for_each_object(const std::function<void(uint32_t)>& each)
{
    uint32_t o = u24_at(rs().code, op_table_header::first_object);
    for (int guard = 0; o != 0 && guard < 65536; ++guard) {
        each(o);
        o = u24_at(code_at(o, op_object::size), op_object::next);
    }
}

const char* object_name_of(uint32_t object) { return code_text(u24_at(code_at(object, op_object::size), op_object::name)); }

// The object information of the current program for an object (null when
// the program has none).
const obj_info* info_of_object(uint32_t object)
{
    const data_program* d = rs().current ? rs().current->object_info : nullptr;
    if (!d) return nullptr;
    const uint16_t number = u16_at(code_at(object, op_object::size), op_object::object_number);
    return number < d->objects.size() ? &d->objects[number] : nullptr;
}

int32_t unit_counter(uint32_t unit, int which)
{
    const program_ctx* p = rs().current;
    const size_t at = size_t(u16_at(code_at(unit, proc_header::size), proc_header::unit_number)) * 28 + size_t(which) * 4;
    if (!p || at + 4 > p->screen_info.size()) return 0;
    int32_t v;
    std::memcpy(&v, &p->screen_info[at], 4);
    return v;
}

std::string number_text(long v) { return std::to_string(v); }

// Screen information counters: references, reads, inserts, updates,
// deletes, positions, gets.
enum { unit_references, unit_reads, unit_inserts, unit_updates, unit_deletes, unit_positions, unit_gets };

void list_units(const std::string& prefix)
{
    list_window w = info_window({{"Screens", 0}, {"References", 29}, {"Gets", 40}, {"Positions", 47},
                                 {"Inserts", 56}, {"Updates", 64}, {"Deletes", 72}});
    for_each_unit([&](uint32_t u) {
        const char* name = unit_name(u);
        if (!name[0] || name[0] == '~' || !has_prefix(name, prefix)) return;
        w.row({{0, cut(name, unit_name_width)},
               {32, number_text(unit_counter(u, unit_references))},
               {40, number_text(unit_counter(u, unit_gets))},
               {48, number_text(unit_counter(u, unit_positions))},
               {56, number_text(unit_counter(u, unit_inserts))},
               {64, number_text(unit_counter(u, unit_updates))},
               {72, number_text(unit_counter(u, unit_deletes))}});
    });
}

void list_field_chain(list_window& w, uint32_t field, uint32_t unit, activation* frame, const std::string& prefix)
{
    for (int guard = 0; field != 0 && guard < 65536 && w.ok(); ++guard) {
        const uint8_t* f = code_at(field, op_field::size);
        const char* name = field_name(field);
        if (has_prefix(name, prefix)) {
            const int occurs = std::max<int>(u16_at(f, op_field::occurs), 1);
            for (int e = 0; e < occurs; ++e) {
                std::string label = (unit ? unit_qualifier(unit) : std::string()) + name;
                if (occurs >= 2) label += "[" + std::to_string(e + 1) + "]";
                const uint8_t* element = element_of(field, e, frame);
                if (!w.row({{0, label}, {35, element ? cut(field_value_text(field, element), 45) : std::string()}}))
                    return;
            }
        }
        field = u24_at(f, op_field::next);
    }
}

void list_fields(const std::string& prefix)
{
    list_window w = info_window({{"Fields:", 0}, {"Value:", 35}});
    const uint32_t unit = debugger().browsed_unit;
    if (unit)
        list_field_chain(w, u24_at(code_at(unit, proc_header::size), proc_header::first_local), unit,
                         activation_of(unit), prefix);
    list_field_chain(w, u24_at(rs().code, op_table_header::first_field), 0, nullptr, prefix);
}

void list_breakpoints()
{
    debug_env* env = current_debug_env();
    list_window w = info_window({{"Break Points:", 0}});
    if (!env) return;
    // Each breakpoint is listed as the statement it stands at; the place
    // being browsed is kept.
    debug_registers& r = debugger();
    const uint32_t unit = r.browsed_unit, current = r.current;
    const int16_t number = r.number;
    for (const breakpoint& b : env->breakpoints) {
        r.browsed_unit = b.unit;
        if (!w.row({{0, listing_line(b.statement)}})) break;
    }
    r.browsed_unit = unit;
    r.current = current;
    r.number = number;
}

void list_watches()
{
    debug_env* env = current_debug_env();
    list_window w = info_window({{"Watch Points:", 0}, {"Watch", 35}, {"Field", 55}});
    if (!env) return;
    for (const watch_field& wf : env->watches) {
        std::string label = (wf.unit ? unit_qualifier(wf.unit) : std::string()) + field_name(wf.field);
        if (wf.subscript) label += "[" + std::to_string(wf.subscript) + "]";
        if (wf.op) label += std::string(" ") + watch_operator_word(wf.op);
        const uint8_t* element = watched_element(wf);
        if (!w.row({{0, label},
                    {35, cut(field_value_text(wf.field, wf.value.data()), 20)},
                    {55, element ? cut(field_value_text(wf.field, element), 20) : std::string()}}))
            return;
    }
    if (w.ok()) w.put(w.window()->lines - 1, 0, cut(env->watch_statement, 60));
}

void list_objects(const std::string& prefix)
{
    list_window w = info_window({{"Objects:", 0}});
    for_each_object([&](uint32_t o) {
        const char* name = object_name_of(o);
        if (!has_prefix(name, prefix) || !w.ok()) return;
        const obj_info* oi = info_of_object(o);
        const bool open = oi && oi->handle >= 0;
        std::vector<std::pair<int, std::string>> cells{{0, name}, {35, open ? "Open" : "Closed"}};
        if (open) {
            if (u8_at(code_at(o, op_object::size), op_object::file_type) == 'I')
                cells.push_back({40, "Idx-" + std::to_string(oi->current_key)});
            if (!(oi->flags & 0x1C000)) cells.push_back({47, "Curr-Rec"});
            if (oi->lock_flags & 4) cells.push_back({56, "File-Lck"});
            else if (oi->lock_flags & 2) cells.push_back({56, "App-Lck"});
            else if (oi->lock_flags & 1) cells.push_back({56, "Rec-Lck"});
        }
        w.row(cells);
    });
}

void list_access(const std::string& prefix)
{
    if (!rs().current || !rs().current->object_info) {
        debug_message("Program not active");
        return;
    }
    struct counted {
        uint32_t object;
        const obj_info* info;
        long total;
    };
    std::vector<counted> objects;
    for_each_object([&](uint32_t o) {
        const obj_info* oi = info_of_object(o);
        if (!oi || !has_prefix(object_name_of(o), prefix)) return;
        // Reads do not count in the order.
        const long total = long(oi->counters[count_gets]) + oi->counters[count_starts] +
                           oi->counters[count_inserts] + oi->counters[count_updates] + oi->counters[count_deletes];
        objects.push_back({o, oi, total});
    });
    std::stable_sort(objects.begin(), objects.end(), [](const counted& a, const counted& b) { return a.total > b.total; });
    list_window w = info_window({{"Objects:", 0}, {"Gets", 34}, {"Positions", 43}, {"Inserts", 53},
                                 {"Updates", 62}, {"Deletes", 71}});
    for (const counted& c : objects)
        if (!w.row({{0, padded(object_name_of(c.object), unit_name_width)},
                    {34, number_text(c.info->counters[count_gets])},
                    {43, number_text(c.info->counters[count_starts])},
                    {53, number_text(c.info->counters[count_inserts])},
                    {62, number_text(c.info->counters[count_updates])},
                    {71, number_text(c.info->counters[count_deletes])}}))
            break;
}

void list_programs()
{
    list_window w = info_window({{"Loaded component libraries (and controlling program):", 0}}, 2);
    const program_ctx* top = rs().top;
    for (const program_ctx* p = top ? top->chain_head : nullptr; p && w.ok(); p = p->next)
        w.row({{4, p->path}});
}

void list_last_sql()
{
    list_window w = info_window(
        {{"Last SQL command/query generated:", 0}, {"(NOTE: this may not be the last operation performed)", 0, 1}}, 3);
    const char* sql = sql_text();
    const std::string text = cut(sql ? sql : "", sql_text_max);
    const size_t width = size_t(w.window()->width);
    for (size_t at = 0; at < text.size() && w.ok(); at += width) w.row({{0, text.substr(at, width)}});
}

void back_trace()
{
    list_window w("QUOLAN-4GL Debugger Trace Window", "Can't create debug trace window",
                  "Can't activate debug trace window", {{"BACK TRACE:", 0}});
    if (!w.ok()) return;
    program_ctx* top = rs().top;
    program_ctx* was = rs().current;
    const program_ctx* shown = top;
    int row = 1;
    for (const activation* a = rs().current_activation; a && row <= list_lines - 3; a = a->previous) {
        program_ctx* p = a->program ? a->program : top;
        if (p != shown) {
            w.put(row++, 2, p->path + ":");
            shown = p;
            if (row > list_lines - 3) break;
        }
        // The unit's name is read in the code area of its own program.
        if (p && p != rs().current) set_current_program(p);
        w.put(row++, 4, unit_name(a->unit));
    }
    if (was && was != rs().current) set_current_program(was);
}

// "Fri Mar 15 10:30:00 2024": the local date and time in English.
std::string trace_stamp()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = platform::local_time(platform::current_time());
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

// TMPDIR, '/', the table's file name with its extension replaced by "log".
std::string trace_file_name(const std::string& tmpdir)
{
    const std::string& path = rs().current->path;
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    name = dot == std::string::npos ? name + ".log" : name.substr(0, dot + 1) + "log";
    return tmpdir + "/" + name;
}

void write_trace(debug_env& env, const std::string& text)
{
    if (env.trace_fd >= 0) platform::write_fully(env.trace_fd, text);
}

}  // namespace

void debug_info_window(const std::string& option)
{
    const char letter = option.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(option[0])));
    std::string prefix = option.size() > 1 ? option.substr(1) : "";
    prefix.erase(0, std::min(prefix.find_first_not_of(' '), prefix.size()));
    for (char& c : prefix) c = char(std::tolower(static_cast<unsigned char>(c)));
    while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    switch (letter) {
    case 't': back_trace(); return;  // ";t" comes here with its own letter
    case 's':
    case 'p':
    case '\0':
    case ' ': list_units(prefix); return;
    case 'f': list_fields(prefix); return;
    case 'b': list_breakpoints(); return;
    case 'w': list_watches(); return;
    case 'o': list_objects(prefix); return;
    case 'a': list_access(prefix); return;
    case 'l': list_programs(); return;
    case 'q': list_last_sql(); return;
    default: {
        // Any other letter: the window opens and closes.
        list_window w = info_window({});
        return;
    }
    }
}

void debug_trace_cmd(const std::string& text)
{
    debug_env* env = current_debug_env();
    if (!env) return;
    if (env->trace_fd >= 0) {
        trace_off();
        debug_message("Trace Off");
        return;
    }
    const std::string tmpdir = platform::env_or_empty("TMPDIR");
    if (tmpdir.empty()) {
        debug_message("TMPDIR environment variable not set");
        return;
    }
    const bool append = text.size() > 1 && std::tolower(static_cast<unsigned char>(text[1])) == 'a';
    const std::string name = trace_file_name(tmpdir);
    env->trace_fd = platform::open_own_log_file(name, append);
    if (env->trace_fd < 0) {
        debug_message("Cannot open the trace file '" + name + "'");
        return;
    }
    write_trace(*env, "*** TRACE ON " + trace_stamp() + " ***\n");
    debug_message("Trace On");
}

void close_trace_file(debug_env& env)
{
    if (env.trace_fd >= 0) {
        write_trace(env, "*** TRACE OFF " + trace_stamp() + " ***\n");
        ::close(env.trace_fd);
    }
    env.trace_fd = -1;
}

void trace_off()
{
    if (debug_env* env = current_debug_env()) close_trace_file(*env);
}

void trace_line(const std::string& line)
{
    if (debug_env* env = current_debug_env()) write_trace(*env, line + "\n");
}

}  // namespace quo
