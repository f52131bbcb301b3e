// The run of a list or report writer from its command line to its exit, as
// both writers have it: quolst (lst_main.cpp) and quorpt (rpt_main.cpp)
// call these steps in their own order around their own extraction header,
// section and record loop, and use the two evaluation helpers at the end.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/type_word.h"
#include "base/values/stack.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "query/record_sort.h"
#include "query/tool_exit.h"
#include "query/writer.h"
#include "screens/report_output.h"

namespace quo {

// Carries a writer through its run by filling one writer_run_state step by step. start_writer
// parses the command, and the later steps rely on what it leaves there: the index of the first
// file name, the HTML switch and the default format file. The extraction header has to be open
// before the rows are sorted, since the sort takes its reader and count hint from it. Failing
// steps show a message and call the exit routine they were handed. end_writer releases what the
// run holds and leaves by throwing writer_end, so it does not return to its caller.
void start_writer(writer_run_state& s, int argc, char** argv, int html_line, void (*exit)(int), void (*act)())
{
    s.program = argv[0];
    s.command = read_writer_command(argc, argv);
    s.html = s.command.html != 0;
    if (s.html)
        html_defaults(s.html_out, s.command.html == 'H' ? 2048 : html_line);
    register_text_windows();
    init_settings();
    register_login();
    set_tool_exit(exit);
    set_tool_signal_act(act);
    hooks().terminate = exit;
    std::string root = found_roots().install_root;
    if (root.empty() || root.back() != '/')
        root += '/';
    s.format_file = root + "lib/html_format1.ini";
}

void show_writer_usage(const writer_run_state& s, const char* word, std::initializer_list<const char*> forms)
{
    for (const char* form : forms)
        show_message_ack("%s: %s %s", word, s.program.c_str(), form);
}

void take_writer_files(writer_run_state& s, char** argv, size_t longest, void (*exit)(int))
{
    catch_writer_signals();
    // The enquiry and extraction names are the first two file arguments; each is cut to longest
    // characters.
    s.enquiry_file = std::string(argv[s.command.first]).substr(0, longest);
    s.extraction_file = std::string(argv[s.command.first + 1]).substr(0, longest);
    diag().listing_name = writer_err_name(s.command.named ? s.command.name : s.enquiry_file);
    diag().output = writer_diag_output;
    diag().exit_routine = exit;
}

bool take_writer_outputs(writer_run_state& s, char** argv, size_t longest, void (*usage)(), const char* screen_in_batch,
                         void (*exit)(int))
{
    // Counts from the first file argument, so file(2) is the third name and file(3) the fourth.
    const auto file = [&](int n) { return std::string(argv[s.command.first + n]).substr(0, longest); };
    bool screen = false;
    // A count of 4 goes with three names (enquiry, extraction, output), so an HTML run reads the
    // default format file set by start_writer. A count of 5 adds a format file, which only an HTML
    // run accepts. With other counts the report goes to the screen, which batch mode refuses.
    if (s.command.count == 4) {
        s.output_file = file(2);
        if (s.html)
            read_html_format(s.html_out, s.format_file.c_str());
    } else if (s.command.count == 5) {
        if (!s.html)
            usage();
        s.output_file = file(2);
        s.format_file = file(3);
        read_html_format(s.html_out, s.format_file.c_str());
    } else if (s.command.batch) {
        show_message_ack("%s", screen_in_batch);
        exit(-1);
    } else {
        screen = true;
    }
    if (s.html)
        s.html_out.output_file = s.output_file;
    return screen;
}

// Reads the header only; the column descriptors are left for a later read_columns. The texts are,
// in order, for a file that cannot be opened, a short header and a wrong magic number.
void open_writer_extraction(writer_run_state& s, const char* const (&texts)[3], void (*exit)(int))
{
    const char* name = s.extraction_file.c_str();
    const char* p = s.program.c_str();
    switch (s.xtr.open_header(name)) {
    case xtr_cant_open: show_message_ack("%s: %s '%s'", p, texts[0], name); break;
    case xtr_short_header: show_message_ack("%s: %s", p, texts[1]); break;
    case xtr_bad_magic: show_message_ack("%s: %s", p, texts[2]); break;
    // open_header does not return xtr_short_descriptor, so what is left here is xtr_ok. xtr_open
    // stays as it was when opening fails.
    default: s.xtr_open = true; return;
    }
    exit(-1);
}

void sort_writer_rows(writer_run_state& s, uint8_t* buffer, void (*prepare)(), const char* read_error,
                      void (*exit)(int))
{
    // The sort keeps a pointer to the reader inside s rather than a reader of its own.
    s.sort.reader = &s.xtr;
    s.sort.buffer = buffer;
    s.sort.hint = s.xtr.count_hint;
    s.sort.prepare = prepare;
    sort_extraction(s.sort);
    if (s.sort.failed_record >= 0) {
        show_message_ack("%s: %s", s.program.c_str(), read_error);
        exit(-1);
    }
}

void open_writer_enquiry(writer_run_state& s, const char* cant_open, void (*exit)(int))
{
    if (open_source(s.enquiry_file.c_str()) < 0) {
        show_message_ack("%s '%s'", cant_open, s.enquiry_file.c_str());
        exit(-1);
    }
    if (s.command.named)
        std::snprintf(lexer().source_name, lex_name_size, "%s", s.command.name.c_str());
}

int writer_error_code()
{
    return diag().error_count ? (diag().first_error_line ? diag().first_error_line : -1) : 0;
}

void act_on_writer_signal(const char* text, void (*exit)(int))
{
    const int sig = take_writer_signal();
    if (!sig)
        return;
    show_writer_termination(text, sig);
    exit(sig);
}

void close_writer_report(writer_run_state& s)
{
    close_report(s.report);
    if (s.window) {
        // The shared pointer is cleared before the window is freed, so that it does not outlive
        // the window; a second call then finds s.window null and frees nothing.
        report_output().report_window = nullptr;
        free_window(s.window);
        s.window = nullptr;
    }
}

void end_writer(writer_run_state& s, int code)
{
    // An exit routine reached again while closing (a failure on the way)
    // only ends the run.
    static bool exiting = false;
    if (!exiting) {
        exiting = true;
        close_source();
        // The sort goes before the reader it points to is closed.
        sort_cleanup();
        close_writer_report(s);
        s.xtr.close();
        s.xtr_open = false;
        if (diag().listing)
            close_listing();
        if (diag().error_count && !messages_state().batch_mode)
            wait_ok_button(get_std_window(nullptr));
        remove_private_temp_dir();
        end_screen();
        batch_close();
    }
    // Reset before the throw, so that a later run in the same process closes its own things again.
    exiting = false;
    throw writer_end{code};
}

double pop_writer_number()
{
    ops_stack& st = stack();
    double v = 0;
    if (st.top >= 0 && is_numeric_type(st.type_words[st.top]))
        v = st.values[st.top].number;
    // Empties the whole stack, not just the top value; an empty stack or a text on top gives 0.
    empty_stack();
    return v;
}

uint16_t writer_stack_kind(uint16_t type, char kind, const char* keep)
{
    if (!is_numeric_type(type))
        return static_cast<uint16_t>(kind ? kind : 'A');
    // The test of kind comes first because strchr would find a zero kind at the terminator of
    // keep. With keep "DT", a numeric 'D' stays 'D' and a numeric 'A' becomes 'N'.
    return kind && std::strchr(keep, kind) ? static_cast<uint16_t>(kind) : 'N';
}

}  // namespace quo
