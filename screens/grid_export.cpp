// The data grid export file and the programs started on it.
#include "screens/grid_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/login.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/entry.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "data/select.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/run_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/grid_filters.h"
#include "screens/screen_display.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// Turns the rows of the current data grid into a temporary XML file and starts a program on it.
// export_data_grid runs the screen's own display code, once for the headings and then for the rows
// that pass the filters; the values come back through write_grid_heading and write_grid_cell. Both
// add lines to g_export, which holds the descriptor, the known columns, the unwritten text and the
// first write error. The file must be created before a line is written, and a column needs its
// heading before its values are taken. finish_export flushes, closes, starts the program and
// removes the file, in that order.
grid_export_state g_export;

// Counted on the text as it comes in, before escaping makes it longer.
constexpr size_t max_cell_text = 1023;
constexpr size_t max_escaped_text = 1123;
// With the program before them and the file, program path, unit name, title and view after them,
// the report command has at most 1 + 94 + 5 = 100 words.
constexpr size_t max_custom_words = 94;
// The operator's registration flag that withholds Export Columns.
constexpr uint16_t no_column_export = 0x0020;
// The activation's flags while an export runs: output suppressed and a row
// pass, and for a report program the mark that the export is for one.
constexpr uint32_t export_flags = 0x2002;
constexpr uint32_t export_for_program = 0x20000;

// The result starts with a blank so that it can follow the element name directly. Alignment is
// reported for the text kinds 'A' and 'S' alone, and a letter not listed counts as numeric.
const char* heading_attributes(char kind, bool right_justified)
{
    switch (kind) {
    case 'A':
    case 'S': return right_justified ? " justified=\"right\"" : "";
    case 'D': return " type=\"date\"";
    case 'J':
    case 'L': return " type=\"datetime\"";
    case 'T': return " type=\"time\"";
    default: return " type=\"numeric\"";
    }
}

// The pointer leads into the vector, so it must not be used after a column has been added.
grid_export_state::column* find_column(int key)
{
    for (grid_export_state::column& c : g_export.columns)
        if (c.key == key) return &c;
    return nullptr;
}

// The first of the names that is an executable file.
std::string first_executable(const std::vector<std::string>& candidates)
{
    for (const std::string& c : candidates)
        if (platform::is_executable_file(c)) return c;
    return "";
}

// The array borrows the strings' own characters, so the words must stay unchanged until the
// command returns. The null pointer ends the list.
int run_vector(const std::vector<std::string>& words)
{
    std::vector<const char*> v;
    for (const std::string& w : words) v.push_back(w.c_str());
    v.push_back(nullptr);
    return run_screen_command(v.data());
}

std::string unit_name_of(uint32_t unit) { return code_text(u24_at(code_at(unit, proc_header::size), proc_header::name)); }

// The mode whose flags include NEXT, made current while the rows are shown.
mode_entry* next_mode_of(screen_act* s)
{
    // A null screen gives no mode rather than a failure, and the first match in the chain wins.
    for (mode_entry* m = s ? s->modes : nullptr; m; m = m->next)
        if (m->flags & mode_flag::next) return m;
    return nullptr;
}

}  // namespace

grid_export_state& grid_export() { return g_export; }
void reset_grid_export()
{
    // An export left half done still owns a descriptor and a file; both go before the state is
    // replaced, since their only record is in it. Pending lines are dropped unwritten.
    if (g_export.fd >= 0) ::close(g_export.fd);
    if (!g_export.file_name.empty()) ::unlink(g_export.file_name.c_str());
    g_export = grid_export_state{};
}

std::string xml_escape(const std::string& text)
{
    // Control characters show as blanks, so they go before the trailing
    // blanks are cut.
    size_t n = std::min(text.size(), max_cell_text);
    // Gives the character as it will be shown, so that "ab", a line feed and a blank are cut to
    // "ab". TAB is kept as it is and therefore stops the cut.
    auto shown_as = [&](size_t i) {
        // Without the cast a byte from 0x80 could be negative where char is signed, and would pass
        // for a control character.
        const auto c = static_cast<unsigned char>(text[i]);
        return c < 0x20 && c != '\t' ? ' ' : char(c);
    };
    while (n > 0 && shown_as(n - 1) == ' ') --n;
    std::string out;
    out.reserve(n + 16);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The longest reference built here, "&#255;", takes 7 bytes with its terminator.
        char piece[16];
        const char* add = piece;
        if (c == '"') add = "&quot;";
        else if (c == '&') add = "&amp;";
        else if (c == '<') add = "&lt;";
        else if (c == '>') add = "&gt;";
        else if (c >= 0x80) std::snprintf(piece, sizeof piece, "&#%d;", int(c));
        else if (c < 0x20 && c != '\t') std::strcpy(piece, " ");
        else {
            piece[0] = char(c);
            piece[1] = 0;
        }
        const size_t len = std::strlen(add);
        // The whole piece is measured before it is added: with 1120 characters out, "&amp;" would
        // make 1125, over 1123, so the text ends at 1120. The loop stops there, so no shorter
        // piece slips in later.
        if (out.size() + len > max_escaped_text) break;
        out += add;
    }
    return out;
}

std::string export_name(const std::string& program_path, const std::string& unit_name)
{
    size_t start = 0;
    const size_t last = program_path.find_last_of("/\\");
    // "/apps/acct/cust.op6" has its last separator at 10 and the one before at 5, so the name
    // starts at 6 with "acct/cust.op6". When the last separator is at 0 the start stays 0, and the
    // slash later becomes an underscore.
    if (last != std::string::npos && last > 0) {
        const size_t second = program_path.find_last_of("/\\", last - 1);
        start = second == std::string::npos ? 0 : second + 1;
    }
    std::string name = program_path.substr(start);
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot counts as the start of an extension only behind the last separator: "a.b/cust" keeps
    // its dot.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += "_" + unit_name;
    // This runs after the unit's name is added, so that the dashes in it are replaced too.
    for (char& c : name)
        if (c == '-' || c == '/' || c == '\\') c = '_';
    return name;
}

int create_export_file()
{
    std::string name = get_temp_dir();
    if (!name.empty() && name.back() != '/') name += '/';
    name += "XPRTXXXXXX";
    // mkostemp overwrites the six X characters in place, so the name is the real file's only after
    // this call. The close-on-exec flag keeps the descriptor out of the programs started later.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // The state changes only once the file exists; error and pending text are reset so that
    // nothing of an earlier export reaches the new file.
    g_export.fd = fd;
    g_export.file_name = name;
    g_export.write_error = 0;
    g_export.pending.clear();
    return fd;
}

namespace {

constexpr size_t export_block = 1 << 16;

// After a first failure the later blocks are thrown away instead of written, and the buffer is
// still emptied so that it does not grow for the rest of the export.
void flush_export()
{
    if (g_export.fd < 0 || g_export.pending.empty()) return;
    if (!g_export.write_error && platform::write_fully(g_export.fd, g_export.pending) != 0)
        g_export.write_error = errno ? errno : EIO;
    g_export.pending.clear();
}

}  // namespace

// A result of 0 means the line was accepted, not that it is in the file: a failed write shows up
// when a block of 65536 bytes is flushed, or in finish_export.
int write_export_line(const std::string& line)
{
    if (g_export.fd < 0) return -1;
    g_export.pending += line;
    g_export.pending += "\r\n";
    if (g_export.pending.size() >= export_block) flush_export();
    return g_export.write_error ? -1 : 0;
}

void start_grid_row()
{
    for (grid_export_state::column& c : g_export.columns) c.written = false;
}

// A nonzero kind makes a heading and registers the column; kind 0 makes a value. Values of a
// column that has no heading yet are dropped.
void write_grid_cell(int key, const std::string& text, char kind, bool right_justified, const char* field_name)
{
    if (g_export.fd < 0) return;
    grid_export_state::column* c = find_column(key);
    const std::string element = "col_" + std::to_string(key);
    if (kind) {
        // A column shown a second time during the heading pass keeps its first heading.
        if (c) return;
        g_export.columns.push_back({key, false});
        std::string attributes = heading_attributes(kind, right_justified);
        if (field_name) attributes += std::string(" name=\"") + field_name + "\"";
        write_export_line("<" + element + attributes + ">" + xml_escape(text) + "</" + element + ">");
        return;
    }
    // The first value of a row wins; a second one for the same column is ignored until
    // start_grid_row clears the marks.
    if (!c || c->written) return;
    c->written = true;
    write_export_line("<" + element + ">" + xml_escape(text) + "</" + element + ">");
}

void write_grid_heading(uint32_t op, int key, const std::string& title, char kind)
{
    if (g_export.fd < 0 || !op) return;
    bool right = false;
    std::string name;
    const unsigned code = opcode_at(op);
    auto right_aligned = [](uint16_t attributes) {
        const uint16_t justify = attributes & display_record::attr_justify_mask;
        return justify == display_record::attr_right || justify == display_record::attr_right_coordinate;
    };
    if (code == op_accept) {
        const uint8_t* o = op_at(op);
        // The stored length can differ from the block size known here, so it is capped, and fields
        // near the end are read only when the length covers them.
        const uint32_t length = std::min<uint32_t>(u16_at(o, op_args::accept::block_length), accept_block::size);
        const uint8_t* b = code_at(u24_at(o, op_args::accept::block), std::max<uint32_t>(length, accept_block::min_size));
        // A block too short to hold a fill character gives 0, which does not count as the blank
        // fill tested next.
        const uint8_t fill = length > uint32_t(accept_block::fill) ? b[accept_block::fill] : 0;
        right = right_aligned(u16_at(b, accept_block::attributes)) ||
                ((u16_at(b, accept_block::entry_flags) & accept_block::entry_justify) && fill == ' ');
        if (const uint32_t field = u24_at(b, accept_block::field))
            name = code_text(u24_at(code_at(field, op_field::size), op_field::name));
    } else if (code == op_display_item) {
        const uint32_t record = u24_at(op_at(op), op_args::one_record::record);
        right = right_aligned(u16_at(code_at(record, display_record::short_size), display_record::attributes));
    }
    // Kind 0 would make write_grid_cell take the title for a value, so a missing kind is sent as
    // 'A'.
    write_grid_cell(key, title, kind ? kind : 'A', right, name.empty() ? nullptr : name.c_str());
}

// With run false the file is still closed and removed and the columns are forgotten, so this also
// ends an export that failed or was cancelled.
void finish_export(bool run, int key, const std::vector<std::string>* words)
{
    flush_export();
    if (g_export.fd >= 0) {
        // Closing can report a write error that was delayed until now; it is kept only if no
        // earlier one was recorded.
        if (::close(g_export.fd) != 0 && !g_export.write_error) g_export.write_error = errno;
        g_export.fd = -1;
    }
    // An incomplete file is never handed to a program: the user gets the error number and the
    // start is skipped.
    if (g_export.write_error) {
        show_message_ack("Could not write temporary XML file (errno=%d)", g_export.write_error);
        run = false;
    }
    activation* a = rs().current_activation;
    if (run && a) {
        const std::string file = g_export.file_name;
        const uint32_t unit = a->unit;
        if (key != grid_key::export_columns) {
            // A report program in a new engine, waited for.
            std::vector<std::string> argv{found_roots().install_root + "bin/quospl"};
            if (words && !words->empty()) {
                argv.insert(argv.end(), words->begin(), words->begin() + std::min(words->size(), max_custom_words));
            } else {
                // Without words of its own a custom process runs the same report program as the
                // report key, told apart by -custom or -report.
                argv.push_back("datagrid-rpt");
                argv.push_back(key == grid_key::report ? "-report" : "-custom");
            }
            // The order matters to the program started: file, program path and unit name, then
            // title and view name, which are added together or not at all.
            argv.push_back(file);
            argv.push_back(rs().current ? rs().current->path : "");
            argv.push_back(unit_name_of(unit));
            const uint32_t title = u24_at(code_at(unit, proc_header::size), proc_header::title);
            if (title) {
                argv.push_back(eval_text(title, 512));
                char view[100] = {};
                get_view_name(static_cast<win_rec*>(a->window), view, sizeof view);
                argv.push_back(view);
            }
            run_vector(argv);
        } else {
            // The candidates are tried in this order, so the installation's lbin goes before the
            // shared one.
            const std::string script = first_executable({found_roots().install_root + "lbin/grenmar",
                                                         found_roots().shared_root + "lbin/grenmar",
                                                         found_roots().install_root + "Util/grenmar"});
            if (script.empty()) {
                show_message_ack("Export module not found (%s)", (found_roots().install_root + "lbin/grenmar").c_str());
            } else {
                const std::string name = export_name(rs().current ? rs().current->path : "", unit_name_of(unit));
                const char* argv[] = {script.c_str(), file.c_str(), name.c_str(), nullptr};
                if (run_and_wait(argv[0], argv, nullptr) == -1)
                    show_message_ack("Could not execute export module (%s)", script.c_str());
            }
        }
    }
    // The programs open the file by its name, so it is removed after the wait for them is over.
    if (!g_export.file_name.empty()) ::unlink(g_export.file_name.c_str());
    g_export.file_name.clear();
    g_export.columns.clear();
}

// A cancelled export and a select that cannot be opened also return 0; -1 stands for a refusal or
// a file that could not be created.
int export_data_grid(int key, const std::vector<std::string>* words)
{
    activation* a = rs().current_activation;
    if (!a) return -1;
    // The privilege also covers the report key; a custom process is exempt from it.
    if (key != grid_key::custom_process && (login().user_flags & no_column_export)) {
        show_message_ack("Sorry, you do not have Export Columns privilege - see Administrator");
        return -1;
    }
    const uint32_t unit = a->unit;
    auto* select = static_cast<select_rec*>(a->select);
    if (!select || !(u16_at(code_at(unit, proc_header::size), proc_header::screen_flags) & proc_header::screen_data_grid)) {
        show_message_ack("Sorry, this is not a Data Grid screen");
        return -1;
    }
    const std::time_t start = platform::current_time();
    // Only the export's own bits are saved, so that changes to other flags made while the screen
    // code runs survive the restore.
    const uint32_t saved_flags = a->flags & (export_flags | export_for_program);
    a->flags |= export_flags;
    if (key != grid_key::export_columns) a->flags |= export_for_program;
    screen_act* s = screen_of(a);
    mode_entry* saved_mode = s->current_mode;
    // Every return below this point has to go through restore, otherwise the screen's output would
    // stay suppressed.
    auto restore = [&] {
        a->flags = (a->flags & ~(export_flags | export_for_program)) | saved_flags;
        s->current_mode = saved_mode;
        s->scroll_row = 0;
        g_export.active = false;
    };

    if (create_export_file() < 0) {
        show_message_ack("Could not create temporary XML file (errno=%d)", errno);
        restore();
        return -1;
    }
    g_export.active = true;
    g_export.columns.clear();
    write_export_line("<datagrid>");
    if (open_select(select, 0, 0, 1) != 0) {
        finish_export(false, key, words);
        ring_bell();
        restore();
        return 0;
    }
    const uint32_t detail = u24_at(code_at(unit, proc_header::size), proc_header::detail_chain);
    // The heading pass comes first because it registers the columns that later values are checked
    // against.
    write_export_line("<row>");
    display_prompts(unit);
    write_export_line("</row>");

    if (mode_entry* next = next_mode_of(s)) s->current_mode = next;
    bool progress = false, cancelled = false;
    for (int rows = 1;; ++rows) {
        if (fetch_filtered_row(select, seld::next) != 0) break;
        if (rows % rows_per_pump == 0) pump_messages();
        // Cancel is looked at only once the progress window is up.
        if (progress && cancel_requested()) {
            cancelled = true;
            break;
        }
        // The clock counts whole seconds from before the select was opened, so the window appears
        // at a difference of 3 or more.
        if (!progress && platform::current_time() - start > 2) {
            show_progress(2);
            progress = true;
        }
        start_grid_row();
        s->scroll_row = 0;
        write_export_line("<row>");
        display_screen(unit, detail);
        write_export_line("</row>");
    }
    write_export_line("</datagrid>");
    if (progress) {
        // A Cancel pressed during the last row still counts. The flag is then cleared so that the
        // next long operation does not start out cancelled.
        cancelled = cancelled || cancel_requested();
        clear_message_line();
        show_progress(0);
        set_cancel_requested(false);
    }
    finish_export(!cancelled, key, words);
    restore();
    return 0;
}

}  // namespace quo
