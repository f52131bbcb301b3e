// The program status window of the STATUS key: who runs what, where, with
// which parameters, on which screen, object and field, the versions and the
// time; an operator of level 9 may go on into the debugger from it.
#include "engine/help.h"

#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "data/access/odbc.h"
#include "data/access/remote.h"
#include "data/access/sql_text.h"
#include "data/objects.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "engine/version.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quo {

namespace {

constexpr int window_lines = 17, window_columns = 78, window_row = 5, window_column = 1;
// A label such as "USER    :" is 9 characters long and ends at column 10, which leaves one blank
// before the value.
constexpr int label_column = 2, value_column = 12;
constexpr int answer_size = 199;
constexpr const char* product_notice = "QUOLAN-4GL run-time engine";

std::string text_or_empty(uint32_t offset) { return offset ? code_text(offset) : ""; }

void line(win_rec* w, int row, const char* label, const std::string& value)
{
    print_at(w, 0, row, label_column, label);
    print_at(w, 0, row, value_column, value.c_str());
}

// The local time as 24 characters: "Wed Jan 02 02:03:55 1980".
std::string time_text()
{
    const std::tm t = platform::local_time(platform::current_time());
    // 24 characters and the closing zero fit well within the 32.
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &t);
    return text;
}

std::string database_version()
{
    switch (odbc().kind) {
    case 2: return "(ORACLE Version)";
    case dbk::db2: return "(DB2 Version)";
    case dbk::sql_server: return "(SQL Server Version)";
    case 1: return "(INFORMIX ONLINE Version)";
    default: return "(RDBMS Version)";
    }
}

// The marker column of a screen's or object's note: after the name, at 40
// at the least.
int note_column(const std::string& name) { return std::max(14 + int(name.size()), 40); }

}  // namespace

// Lists the parameters as " 1) abc  2) defgh", at most size - 1 characters for numbers up to 99.
// With size 18 the second one no longer fits and the text is " 1) abc  ...".
std::string format_params(int size)
{
    const program_ctx* top = rs().top;
    std::string out;
    if (!top) return out;
    // argv[0] is not a parameter; the test for an empty argv keeps the unsigned subtraction from
    // wrapping.
    const size_t count = top->argv.empty() ? 0 : top->argv.size() - 1;
    size_t i = 1;
    // An empty parameter ends the list as well, and those after it are not shown.
    for (; i <= count && !top->argv[i].empty(); ++i) {
        const int b = int(out.size());
        const int c = int(top->argv[i].size());
        const bool last = i == count;
        // 5 is the room for " 12) " before a last parameter; the others need 10, for the blank
        // behind them and a possible " ...".
        if (size - b - 1 < c + (last ? 5 : 10)) break;
        out += " " + std::to_string(i) + ") " + top->argv[i];
        if (!last) out += ' ';
    }
    // Reached with i at or below count when room ran out or an empty parameter was met; both are
    // shown by the dots.
    if (i <= count) out += " ...";
    return out;
}

// The -1 for row and column prints at the window's cursor, so the caller has to place the cursor
// first.
void print_params(win_rec* window) { print_at(window, 0, -1, -1, format_params(299).c_str()); }

std::string program_version_text()
{
    const uint8_t* h = rs().code;
    if (!h) return "Unknown";
    const uint32_t record = u24_at(h, op_table_header::version_record);
    std::string v = record ? text_or_empty(u24_at(code_at(record, 9), version_record::text)) : "";
    if (v.empty()) {
        v = "Unknown";
    } else if (v.rfind("$Header:", 0) == 0) {
        // A revision-control header: the revision after the file name.
        size_t i = v.find(',');
        // From "$Header: a.p,v 1.4 ..." this takes "1.4": behind the comma, past the v and the
        // blanks, up to the next blank. Without a comma i is the full length, which keeps substr
        // in range and gives an empty revision.
        i = i == std::string::npos ? v.size() : i + 1;
        if (i < v.size() && v[i] == 'v') ++i;
        while (i < v.size() && v[i] == ' ') ++i;
        const size_t end = v.find(' ', i);
        v = v.substr(i, end == std::string::npos ? std::string::npos : end - i);
    } else if (v.size() > 199) {
        v.resize(199);
    }
    const std::string d0 = text_or_empty(u24_at(h, op_table_header::dict_version_0));
    const std::string d1 = text_or_empty(u24_at(h, op_table_header::dict_version_1));
    const std::string d2 = text_or_empty(u24_at(h, op_table_header::dict_version_2));
    // The third dictionary version is shown only beside one of the first two: 3, 4 and 5 give "
    // (3/4/5)", and 3 and 4 give " (3/4)".
    if (!d0.empty() || !d1.empty()) {
        v += " (" + d0 + "/" + d1;
        if (!d2.empty()) v += "/" + d2;
        v += ")";
    }
    const uint16_t flags = u16_at(h, op_table_header::flags);
    v += " - ";
    // The official flag counts only when the release is known, so this test has to come first.
    if (!(flags & op_table_header::flag_release_known))
        v += "Unknown Source of Release";
    else if (!(flags & op_table_header::flag_official))
        v += "Customer Local Version";
    else
        v += "Official Release";
    return v;
}

void show_status_window()
{
    run_state& r = rs();
    activation* a = r.current_activation;
    win_rec* parent = a ? static_cast<win_rec*>(a->window) : nullptr;
    win_rec* w = new_window(parent, 0, window_lines, window_columns, window_row, window_column);
    // A window that was made but could not be opened still has to be freed; the message line then
    // stands in for it.
    if (!w || open_window(w, message_text(MSG_SESSION_INFORMATION)) != 0) {
        if (w) free_window(w);
        set_message_line("Can't allocate window");
        return;
    }
    print_at(w, 0, 0, 1, product_notice);
    line(w, 2, "USER    :", get_login_name());
    // The last row used so far. The closing lines are placed from it, so they move up when a block
    // above is left out: with a screen they stand on rows 11 to 13, with only a program on 6 to 8.
    int last = 2;
    if (const program_ctx* top = r.top) {
        // The server's name leads a directory that is the file server's.
        const std::string& host = remote().report_host;
        line(w, 3, "CWD     :", server_serves_all() && !host.empty() ? host + ":" + top->current_dir : top->current_dir);
        line(w, 4, "PROGRAM :", top->path);
        print_at(w, 0, 5, label_column, "PARAMS  :");
        set_window_cursor(w, 5, value_column);
        print_params(w);
        last = 5;
    }
    // Unit, object and field names are all read from the code area, so both an activation and code
    // are needed.
    if (a && r.code) {
        const uint8_t* u = code_at(a->unit, proc_header::size);
        const std::string unit = text_or_empty(u24_at(u, proc_header::name));
        // The hook is optional; without it no notes are shown.
        const int notes = engine().screen_notes ? engine().screen_notes(a) : 0;
        line(w, 6, "SCREEN  :", unit);
        if (a->custom_group)
            print_at(w, 0, 6, note_column(unit), message_text(notes & screen_note::filtered ? MSG_CUSTOMISED_FILTERED_SCREEN : MSG_CUSTOMISED_SCREEN));
        const uint32_t primary = u24_at(u, proc_header::primary_object);
        const std::string object = primary ? text_or_empty(u24_at(code_at(primary, op_object::size), op_object::name)) : "";
        line(w, 7, "PRIMARY :", object);
        if (notes & (screen_note::user_sort | screen_note::filtered))
            print_at(w, 0, 7, primary ? note_column(object) : 14, message_text(MSG_USER_SORT_FILTER));
        if (primary) {
            std::string file = get_object_path(primary);
            if (info_of(primary).flags & objf::rdbms_held) {
                // For an object held in a database the table name follows the path in parentheses,
                // which stay empty when no name is found.
                const char* table = get_table_name(file.c_str(), 0);
                file += std::string(" (") + (table ? table : "") + ")";
            }
            line(w, 8, "FILE    :", file);
        }
        // Outside a field the last one visited is shown, and an empty value when there was none.
        const uint32_t item = help().current_item ? help().current_item : help().last_item;
        line(w, 9, "FIELD   :", item ? text_or_empty(u24_at(code_at(item, op_field::size), op_field::name)) : "");
        line(w, 10, "VERSION :", program_version_text());
        last = 10;
    }
    char engine_line[120];
    // The first five characters of the version text are left out, and a longer line is cut at 119
    // characters.
    std::snprintf(engine_line, sizeof engine_line, "%s  %s", engine_version_text + 5, database_version().c_str());
    line(w, last + 1, "4GL     :", engine_line);
    if (const program_ctx* p = r.current; p && engine().customisation_file) {
        const std::string pcs = engine().customisation_file(p);
        // Row last + 2 stays blank without a customisation file; the time keeps its row either
        // way.
        if (!pcs.empty()) line(w, last + 2, "PCS FILE:", pcs);
    }
    line(w, last + 3, "TIME    :", time_text());

    // Stays "N" for operators below level 9, who only confirm the window and so never reach the
    // debugger.
    std::string answer = "N";
    if (login().security_level < 9) {
        wait_ok_button(w);
    } else {
        clear_message_line();
        print_at(w, 0, window_lines - 1, 29, message_text(MSG_ENTER_DEBUGGER));
        // The preset "N" means that leaving the field unchanged declines.
        char buffer[answer_size + 1] = "N";
        accept_text_ext(w, 0, window_lines - 1, 73, buffer, answer_size, 0, 1, 4);
        answer = buffer;
    }
    // The window goes first, so the debugger starts on the screen without it.
    free_window(w);
    // Y or a lone ";" starts the debugger without a command. With more text behind the ";" the
    // whole answer, semicolon included, is handed over.
    if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y' || answer[0] == ';') && engine().debug_loop)
        engine().debug_loop(0, answer[0] == ';' && answer.size() > 1 ? answer.c_str() : nullptr);
}

}  // namespace quo
