// quosql's spine: the command line, start-up, the order of the phases, the
// window, signals, the error windows and the exit routine; and the outputs
// of the rows (Lotus, external, standard output, spreadsheet), the report
// writer's start and the batch submission.
#include "query/sql_main.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/alarm.h"
#include "base/dde.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/pictures.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "base/values/field_format.h"
#include "base/values/storage.h"
#include "compiler/object_defs.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/run.h"
#include "compiler/state.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/access/am.h"
#include "base/optable/records.h"
#include "base/optable/access.h"
#include "base/textwin/entry.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "query/record_sort.h"
#include "query/sql_message_numbers.h"
#include "query/sql_state.h"
#include "query/tool_exit.h"
#include "screens/report_desc.h"
#include "screens/report_output.h"
#include "base/textwin/menus.h"
#include "screens/xml_report.h"



namespace quo {

namespace {
sql_state g_sql;
}

sql_state& sql() { return g_sql; }
void reset_sql_state() { g_sql = sql_state{}; }

const char* smsg(int number) { return message_text(number); }

void sql_window_line(int row, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sql_state& s = sql();
    if (s.window) {
        int line = row >= 0 ? row : s.window_line++;
        print_at(s.window, 0, line, 0, text);
        return;
    }
    if (s.output_mode < 0) {
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    batch_output& b = batch_state();
    std::FILE* out = b.file ? b.file : stdout;
    std::fprintf(out, "%s\n", text);
    std::fflush(out);
}

namespace {

void remove_file(const std::string& name)
{
    if (!name.empty())
        ::unlink(name.c_str());
}

// A regular file of the operator's own under the temporary directory.
bool own_temporary_file(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    std::string dir = get_temp_dir();
    return path.compare(0, dir.size(), dir) == 0 && path.size() > dir.size() && path[dir.size()] == '/';
}

}  // namespace

void sql_exit(int code)
{
    static bool exiting = false;
    sql_state& s = sql();
    if (!exiting) {
        exiting = true;
        // A change that did not finish is taken back.
        if (code != 0 && in_transaction())
            rollback_transaction();
        close_dictionaries();
        for (sql_query* q = s.main; q; q = q->h_headers) {
            // A kept extraction file keeps the rows the run had made.
            if (q == s.main && s.fixed_names)
                keep_block_rows(q);
            else
                forget_block_rows(q);
            if (q->h_fd >= 0) {
                ::close(q->h_fd);
                q->h_fd = -1;
                if (q != s.main || !s.fixed_names)
                    remove_file(q->xtr_name);
            }
            if (q->sort_fd >= 0) {
                ::close(q->sort_fd);
                q->sort_fd = -1;
                remove_file(q->sort_name);
            }
        }
        sort_cleanup();
        if (!s.preproc_name.empty()) {
            close_source();
            if (!s.fixed_names)
                remove_file(s.preproc_name);
        }
        // The enquiry named with a title is the caller's temporary copy;
        // only the operator's own file in the temporary directory is removed.
        if (!s.title_name.empty() && !s.fixed_names && own_temporary_file(s.enquiry_path))
            remove_file(s.enquiry_path);
        if (!s.spool_name.empty() && !s.writer_done) {
            remove_file(s.spool_name);
            // An XML report's style sheet, which the writer writes first.
            const std::string& n = s.spool_name;
            if (!s.html && n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0)
                remove_file(with_extension(s.spool_name, ".xsl"));
        }
        if (s.out_file) {
            std::fclose(s.out_file);
            s.out_file = nullptr;
            remove_file(s.out_temp);
        }
        if (s.output == sql_output::excel)
            close_spreadsheet();
        close_listing();
        if (s.objects_open)
            close_query_objects();
        if (s.window && s.output_mode >= 0 && !s.html) {
            sql_query* q = s.current;
            if (code == 0 && s.output_mode == 0 && !s.batch_submit && !s.check_only && q &&
                !(q->h_flags & qryf::changes)) {
                if (s.output == sql_output::lotus || s.output == sql_output::external)
                    sql_window_line(-1, "%s '%s' %s",
                                    smsg(s.output == sql_output::lotus ? SQL_LOTUS_FILE : SQL_EXTERNAL_FILE),
                                    s.out_name.c_str(), smsg(SQL_CREATED));
                else
                    sql_window_line(std::max(20, s.window_line), "*** %s ***", smsg(SQL_REPORT_COMPLETED));
            }
            if (!s.no_pause && !messages_state().batch_mode)
                wait_ok_button(s.window);
        }
        remove_private_temp_dir();
        if (s.data) {
            end_object_defs();
            s.data = nullptr;
        }
        end_screen();
        batch_close();
        close_all_at_exit(1);
    }
    exiting = false;
    throw sql_end{code};
}

void sql_misc_error(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[79] = '\0';
    sql_window_line(6, "*** %s ***", smsg(SQL_MISC_ERROR));
    sql_window_line(9, "%s", text);
    messages_state().msg_state = 1;
    sql_exit(-1);
}

void sql_io_error(const char* operation, const sql_object* object, int error, bool show_key)
{
    // -1: the failed operation's error, as the fatal reports take it:
    // iserrno when set (a database error mapped to -1 included), else errno.
    int number = error >= 0 ? error : (iserrno != 0 ? iserrno : errno);
    sql_state& s = sql();
    if (s.window)
        clear_window_area(s.window, 2, 0, 21, 255, 1);
    if (!object)
        sql_window_line(-1, "%s", smsg(SQL_NO_OBJECT_NAME));
    sql_window_line(6, "*** %s ***", smsg(SQL_IO_ERROR));
    sql_window_line(8, "%s : %s", smsg(SQL_OPERATION), operation);
    if (object) {
        const uint8_t* d = object_defs_code() + object->definition;
        const std::string file = expand_path(std::string(reinterpret_cast<const char*>(
            object_defs_code() + u24_at(d, op_object::file_name))));
        sql_window_line(9, "%s    : %s", smsg(SQL_OBJECT), object->o_name);
        sql_window_line(10, "%s      : %s", smsg(SQL_FILE), file.c_str());
        sql_window_line(11, "%s   : %c", smsg(SQL_VERSION), object->version ? object->version : ' ');
    }
    sql_window_line(12, "%s    : %s", smsg(SQL_STATUS), file_error_text(number));
    if (show_key && object && object->keys) {
        // The parts of the first key, as the record holds them.
        sql_window_line(13, "%s    :", smsg(SQL_KEY_IS));
        int line = 14;
        for (const sql_key_part* p = object->keys->parts; p; p = p->next) {
            const sql_field* f = p->field;
            std::vector<char> text(static_cast<size_t>(std::max<int>(f->size, 40)) + 64, 0);
            int n = format_field(text.data(), object->record + f->rec_offset, f->type,
                                 f->letter ? f->letter : (is_numeric_type(f->type) ? 'N' : 'A'));
            std::string value(text.data(), static_cast<size_t>(std::max(n, 0)));
            if (is_numeric_type(f->type))
                value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
            else if (value.size() > 39)
                value.resize(39);
            sql_window_line(line++, "    %s: %s", f->f_name, value.c_str());
        }
    }
    ring_bell();
    messages_state().msg_state = 1;
    sql_exit(-1);
}

// ---- outputs ------------------------------------------------------------

namespace {

std::string base_name_of(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ext_replaced(const std::string& name, const char* extension)
{
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// True for an output that a reader takes row by row.
bool row_flushed(std::FILE* out)
{
    static std::FILE* known = nullptr;
    static bool flushed = true;
    if (out != known) {
        struct stat st {};
        known = out;
        flushed = ::fstat(::fileno(out), &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
                  ::isatty(::fileno(out));
    }
    return flushed;
}

// One value as the written formats show it (numbers without their leading
// blanks, texts without their trailing ones), appended to the line.
void append_value(std::string& line, const sql_field* f, const uint8_t* stored, bool quoted)
{
    char out[640];
    uint16_t tw = f->type;
    if (!is_numeric_type(tw) && tw > 299)
        tw = 299;
    int n = std::max(0, format_field(out, stored, tw, f->letter ? f->letter : (is_numeric_type(tw) ? 'N' : 'A')));
    const char* p = out;
    if (is_numeric_type(f->type)) {
        while (n > 0 && *p == ' ')
            ++p, --n;
    } else {
        while (n > 0 && p[n - 1] == ' ')
            --n;
    }
    if (!quoted) {
        line.append(p, static_cast<size_t>(n));
        return;
    }
    line += '"';
    for (int i = 0; i < n; ++i) {
        if (p[i] == '"')
            line += '"';
        line += p[i];
    }
    line += '"';
}

}  // namespace

void open_output_file()
{
    sql_state& s = sql();
    std::string base = base_name_of(s.title_name.empty() ? s.enquiry_path : s.title_name);
    s.out_name = ext_replaced(base, s.output == sql_output::lotus ? ".prn" : ".txt");
    // Written to a new file of its own beside it (created exclusively, 0600)
    // and renamed over the name when the run has written every row.
    char temp[520];
    if (create_temp_file(".", temp, sizeof temp, ".tmp", 1, "SO") == 0) {
        s.out_temp = temp;
        s.out_file = std::fopen(temp, "wb");
    }
    if (!s.out_file)
        sql_misc_error("%s '%s' (%s=%d)", message_text(6021), s.out_name.c_str(), smsg(SQL_ERRNO), errno);
}

void write_output_row(sql_query* q)
{
    sql_state& s = sql();
    const bool lotus = s.output_mode == -2 || (s.output_mode >= 0 && s.output == sql_output::lotus);
    const bool excel = s.output_mode >= 0 && s.output == sql_output::excel;
    static std::string line;  // kept between rows: no allocation a row
    line.clear();
    int value_number = 0;
    if (excel)
        ++s.excel_row;
    for (sql_field* f = q->h_selected; f && (f->f_flags & fldf::selected); f = f->f_selected)
        for (int i = 0; i < f->occurs; ++i) {
            const uint8_t* stored = q->h_outbuf + f->out_offset + i * f->size;
            ++value_number;
            if (excel) {
                line.clear();
                append_value(line, f, stored, false);
                if (s.dde_sheet) {
                    char item[32];
                    std::snprintf(item, sizeof item, "r%dc%d", s.excel_row, value_number);
                    dde_poke(s.dde_sheet, item, 0, line.c_str(), 0);
                }
                continue;
            }
            if (value_number > 1)
                line += lotus ? ',' : '|';
            append_value(line, f, stored, lotus && !is_numeric_type(f->type));
        }
    if (excel)
        return;
    line += "\r\n";
    // Each row is flushed where a reader can take it as it comes (a pipe, a
    // socket, a terminal); a file is written in blocks, which ends the same.
    std::FILE* out = s.output_mode < 0 ? stdout : s.out_file;
    fwrite_unlocked(line.data(), 1, line.size(), out);
    if (row_flushed(out))
        fflush_unlocked(out);
}

void open_spreadsheet()
{
    sql_state& s = sql();
    s.dde_system = dde_initiate("Excel", 0, "System", 0);
    if (s.dde_system) {
        std::string command = "[NEW(5)]";
        if (!s.workbook.empty())
            command = "[ACTIVATE(\"" + base_name_of(s.workbook) + "\")]";
        if (!dde_execute(s.dde_system, command.c_str(), 198) &&
            !(s.workbook.size() && dde_execute(s.dde_system, ("[OPEN?(\"" + s.workbook + "\")]").c_str(), 198)) &&
            !dde_execute(s.dde_system, "[NEW(5)]", 198)) {
            show_message_text(smsg(SQL_OPEN_SHEET));
            return;
        }
        s.dde_sheet = dde_initiate("Excel", 0, "Sheet1", 0);
        if (s.dde_sheet)
            dde_execute(s.dde_sheet, "[app.minimize()]", 198);
        else
            show_message_text(smsg(SQL_OPEN_SHEET));
        return;
    }
    // No spreadsheet answers: the command that opens spreadsheet files.
    char type[200] = {};
    char command[200] = {};
    if (!read_registry("/hkey_classes_root/.xls", type, sizeof type) ||
        !read_registry(("/hkey_classes_root/" + std::string(type) + "/shell/open/command").c_str(), command,
                       sizeof command)) {
        show_message_text(smsg(SQL_NO_EXCEL));
        return;
    }
    // Starting a desktop spreadsheet program has no counterpart here.
    show_message_text(smsg(SQL_NO_EXCEL));
}

void close_spreadsheet()
{
    sql_state& s = sql();
    if (s.dde_sheet) {
        dde_execute(s.dde_sheet, "[APP.MAXIMIZE()]", 198);
        dde_terminate(s.dde_sheet);
        s.dde_sheet = 0;
    }
    if (s.dde_system) {
        dde_terminate(s.dde_system);
        s.dde_system = 0;
    }
}

void launch_writer()
{
    sql_state& s = sql();
    sql_query* q = s.main;
    if (q->h_fd >= 0) {
        ::close(q->h_fd);
        q->h_fd = -1;
    }
    if (s.ask_view && !messages_state().batch_mode) {
        // "View only" or the spool file (viewed too where XML reports are on).
        menu_button buttons[2];
        buttons[0].row = buttons[1].row = 1;
        buttons[0].column = 4;
        buttons[0].label = SQL_VIEW_ONLY;
        buttons[1].column = 17;
        buttons[1].label = get_xml_report_mode() != 0 ? SQL_SPOOL_VIEW : SQL_SPOOL;
        int answer = popup_buttons(3, 30, -1, -1, smsg(SQL_VIEW_OR_SPOOL), nullptr, 0, buttons, 2, 0, nullptr,
                                   s.plan_listing ? 0 : 1);
        if (answer < 0)
            sql_exit(0);
        s.output_mode = answer == 0 ? 1 : 0;
    }
    if (s.html)
        s.spool_name = s.html_file;
    if (s.output_mode == 0 && !s.html) {
        // The writer writes an XML report where XML reports are on, else a
        // text spool: the spool file it fills is named for what it will be.
        report_desc report{};
        if (create_numbered_spool_file(report, get_xml_report_mode() != xml_mode_off) != 0)
            sql_misc_error("%s '%s'", smsg(SQL_CANT_CREATE_SPOOL), report_directory().c_str());
        s.spool_name = report.spool_name;
        if (report.handle > 0)
            ::close(report.handle);
        report.handle = 0;
        sql_window_line(-1, "%s - %s ...", smsg(SQL_SPOOLING), s.spool_name.c_str());
    } else if (!s.html) {
        sql_window_line(-1, "%s ...", smsg(SQL_SPOOLING));
        s.no_pause = true;
    }
    const std::string writer =
        install_bin_dir() + (s.output == sql_output::report ? "quorpt" : "quolst");
    std::vector<std::string> args{writer};
    if (s.check_only)
        args.push_back("-c");
    else if (messages_state().batch_mode)
        args.push_back("-b");
    if (s.html)
        args.push_back(s.html_style == 'H' ? "-H" : "-h");
    args.push_back("-f");
    args.push_back(s.title_name.empty() ? s.enquiry_path : s.title_name);
    args.push_back(s.preproc_name);
    args.push_back(q->xtr_name);
    if (s.output_mode == 0)
        args.push_back(s.spool_name);
    if (s.html && !s.html_format.empty())
        args.push_back(s.html_format);
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int handle = start_program(writer.c_str(), argv.data(), nullptr);
    if (handle < 0)
        sql_misc_error("%s: %s %s", s.program_name.c_str(), smsg(SQL_CANT_EXECUTE), writer.c_str());
    int status = 0;
    // The wait goes on through interrupts. A signal that ends the tool
    // (SIGINT, SIGTERM) ends the writer first, so that nothing goes on
    // filling the spool the exit routine removes: SIGTERM, and SIGKILL when
    // it has not ended 10 seconds later. The tool then ends with the
    // signal's number.
    while (wait_program(handle, &status, 0) < 0 && errno == EINTR) {
        if (!s.pending_signal)
            continue;
        platform::signal_child(handle, SIGTERM);
        if (platform::wait_process(handle, &status, 10000) == 0) {
            platform::signal_child(handle, SIGKILL);
            platform::wait_process(handle, &status, -1);
        }
        break;
    }
    act_on_signals();
    if (status != 0) {
        if (status & 0x7F)
            sql_window_line(-1, "%s '%s' %s %d", smsg(SQL_PROGRAM), writer.c_str(), smsg(SQL_ABORTED_SIGNAL),
                            status & 0x7F);
        messages_state().msg_state = 1;
        sql_exit(-1);
    }
    s.writer_done = true;
    if (s.output_mode == 0 && !s.html && !messages_state().batch_mode) {
        sql_window_line(-1, "%s", smsg(SQL_FINISHED));
        wait_ok_button(s.window);
    }
}

int confirm_change()
{
    sql_state& s = sql();
    sql_query* q = s.main;
    const char* action;
    const char* name;
    if (q->h_flags & qryf::insert) {
        action = smsg(SQL_INSERT_INTO);
        name = q->insert_target->o_name;
    } else {
        const bool update = q->h_flags & qryf::update;
        action = smsg(update ? (q->where ? SQL_UPDATE_SOME : SQL_UPDATE_ALL) : (q->where ? SQL_DELETE_SOME : SQL_DELETE_ALL));
        name = q->h_objects->o_name;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s %s %s %s.", smsg(SQL_WARNING_WILL), action, smsg(SQL_OBJECT_WORD), name);
    show_message_box(text);
    if (ask_yes_no(smsg(SQL_GET_CONFIRMATION), 1, smsg(SQL_CONTINUE_QUESTION)) == 0)
        return 1;
    show_message_box(smsg(SQL_ABORTED));
    return 0;
}

}  // namespace quo
