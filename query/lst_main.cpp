// quolst's start-up, the extraction header, the record loop and the exit.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <strings.h>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/stack.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "query/lst_message_numbers.h"
#include "base/type_word.h"
#include "query/lst_state.h"
#include "query/record_sort.h"
#include "query/work_compile.h"
#include "screens/report_output.h"

namespace quo {

#include "query/lst_message_tables.inc"

namespace {

// Runs a list report from start to exit over one shared state, which the section compiler also
// reaches through lst(). lst_main resets that state and hands run to run_writer; run opens the
// files, turns the extraction header into the field chain, has the list section read, and then
// lays out and runs the list if nothing failed. lst_run reads rows into two buffers that trade
// places, so the row before the current one stays at hand for break tests and carried values.
// Fatal errors leave through lst_exit.
lst_state g_lst;
void* g_bss_mark = nullptr;

[[noreturn]] void usage()
{
    show_writer_usage(g_lst, lmsg(LST_USAGE),
                      {"[-b] file.enq file.xtr [spool-file]", "[-h|H] file.enq file.xtr [output-file-name]",
                       "[-h|H] file.enq file.xtr [output-file-name][html_format_file]"});
    lst_exit(-1);
}

// Reads and checks the extraction header and builds the column chain.
void lst_read_header()
{
    lst_state& s = g_lst;
    const char* name = s.extraction_file.c_str();
    const char* p = s.program.c_str();
    open_writer_extraction(s, {lmsg(LST_CANT_OPEN), lmsg(LST_HEADER_READ), lmsg(LST_BAD_MAGIC)}, lst_exit);
    // The counts are checked before read_columns reads the descriptors they govern. A header
    // passes with 1 to 50 columns and a record length of 1 to 5000.
    if (s.xtr.column_count > 50)
        lst_fatal("%s: %s", p, lmsg(LST_TOO_MANY_FIELDS));
    if (s.xtr.column_count <= 0)
        lst_fatal("%s: %s", p, lmsg(LST_NO_FIELDS));
    if (s.xtr.record_length > 5000 || s.xtr.record_length <= 0)
        lst_fatal("%s: %s (%d)", p, lmsg(LST_BAD_LENGTH), s.xtr.record_length);
    if (s.xtr.read_columns() != xtr_ok)
        lst_fatal("%s '%s'", lmsg(LST_ERROR_READING), name);
    // A descriptor that places its column outside the record would read
    // past the buffers: the file is refused as its record length is.
    if (!s.xtr.columns_fit())
        lst_fatal("%s: %s (%d)", p, lmsg(LST_BAD_LENGTH), s.xtr.record_length);
    s.record_length = s.full_length = s.xtr.record_length;
    for (const xtr_field_desc& d : s.xtr.columns) {
        // The occurrences of a column share this one pointer, and occurrence_of tells them from
        // other fields by comparing it. The cut to 30 characters matches the length lst_find_field
        // compares.
        const char* field_name = bss_string(d.column_name.substr(0, 30).c_str());
        for (int i = 0; i < d.occurrences; ++i) {
            auto* f = bss_new<lst_field>();
            f->name = field_name;
            f->count = d.occurrences;
            f->occurrence = static_cast<int16_t>(i + 1);
            f->type = f->display_type = d.type;
            f->size = d.size;
            f->kind = d.letter ? d.letter : (is_numeric_type(d.type) ? 'N' : 'A');
            // Occurrences lie one after another in the record: a column at offset 10 with size 4
            // and three occurrences gives entries at 10, 14 and 18, numbered 1 to 3.
            f->offset = static_cast<int16_t>(d.record_offset + d.size * i);
            f->flags = lstf::extracted;
            std::snprintf(f->titles[0], lst_title_size, "%s", d.column_name.substr(0, 30).c_str());
            std::snprintf(f->link_text, sizeof f->link_text, "%s", d.doc_text.c_str());
            *s.tail = f;
            // tail holds the address of the last next pointer, so set_clause can later append
            // calculated fields behind the extracted ones without walking the chain.
            s.tail = &f->next;
        }
    }
}

// Reads the next row into buf: 1, 0 at the end, -1 on a read error.
int32_t g_next_record = 0;
// The record number comes from the sort when there is one, otherwise from a counter that lst_run
// sets to zero. Reaching the end or failing closes the extraction, so a further call returns 0 and
// the negative result of a failed read is seen once.
int lst_read_record(uint8_t* buf)
{
    lst_state& s = g_lst;
    if (!s.xtr_open)
        return 0;
    int32_t n;
    if (s.options & lsto::sorted) {
        n = next_sorted();
        if (n < 0) {
            s.xtr.close();
            s.xtr_open = false;
            return 0;
        }
    } else {
        n = g_next_record++;
    }
    const int got = s.xtr.read(n, buf);
    if (got <= 0) {
        s.xtr.close();
        s.xtr_open = false;
    }
    return got;
}

}  // namespace

void lst_act_on_signal() { act_on_writer_signal(lmsg(LST_TERMINATED), lst_exit); }

namespace {

void act_on_signal() { lst_act_on_signal(); }

void prepare_sort_key() { lst_detail_calculations(); }

void swap_buffers() { g_lst.current = 1 - g_lst.current; }

void lst_run()
{
    lst_state& s = g_lst;
    // The hooks must be in place before the sort, since a calculated sort key already runs the
    // detail op lists.
    install_lst_evaluator();
    lst_open_output();
    g_next_record = 0;
    if (s.options & lsto::sorted) {
        s.sort.keys.clear();
        void (*prepare)() = nullptr;
        for (lst_field* f : s.sort_fields) {
            s.sort.keys.push_back({f->offset, f->size, f->type, (f->flags & lstf::descending) != 0});
            // A calculated key needs the row's detail calculations first.
            if (f->offset >= s.record_length)
                prepare = prepare_sort_key;
        }
        sort_writer_rows(s, lst_current(), prepare, lmsg(LST_READ_ERROR), lst_exit);
    }
    // The line starts one past the page depth: a depth of 60 gives 61, and a zero or negative
    // depth gives 1.
    s.report.line = static_cast<int16_t>(std::max<int>(s.report.depth, 0) + 1);
    s.current = 0;
    s.last_read = lst_read_record(lst_current());
    if (s.last_read > 0) {
        lst_detail_calculations();
        // The whole first row, calculated part included, goes into the other buffer, so current
        // and previous hold the same values when the loop begins.
        std::memcpy(lst_previous(), lst_current(), static_cast<size_t>(s.full_length));
    }
    const bool unique = s.options & lsto::unique_record;
    if (unique)
        s.row_dropped = true;
    lst_reset_subtotals(s.subtotals, true);
    bool first_pass = true;
    // Normally a row is tested for breaks, added up and printed in the pass that read it. With
    // unique records the work runs one row behind: lst_value_row gives the previous row, the first
    // pass adds nothing up, and the break test comes last.
    while (s.last_read > 0) {
        act_on_signal();
        if (!unique)
            lst_test_breaks();
        if (!unique || !first_pass)
            lst_accumulate();
        lst_detail_line();
        if (unique)
            lst_test_breaks();
        first_pass = false;
        swap_buffers();
        s.last_read = lst_read_record(lst_current());
        if (s.last_read > 0) {
            // After the swap the previous buffer is the row just handled. Its calculated fields
            // are carried into the new row before the calculations run, so a field that adds to
            // itself goes on from its last value instead of from stale bytes.
            std::memcpy(lst_current() + s.record_length, lst_previous() + s.record_length,
                        static_cast<size_t>(s.full_length - s.record_length));
            lst_detail_calculations();
        }
    }
    // The unique-record mode still owes its last row here, which the swap has left in the previous
    // buffer. first_pass is still true if no row was read, and then nothing is owed.
    if (unique && !first_pass) {
        lst_accumulate();
        lst_detail_line();
    }
    // Makes the last row that was read the current one again for the labels, subtotals and totals
    // that follow.
    swap_buffers();
    if (s.options & lsto::labels)
        lst_put_label(true);
    if (s.subtotals)
        lst_final_subtotals();
    lst_total_lines();
    if ((s.options & lsto::screen) && s.report.line > 1) {
        act_on_signal();
        end_report_page(s.report, 0);
        act_on_signal();
    }
    // A failed read leaves the loop just as the end of the rows does, so the totals are already
    // out when the message appears and the exit code becomes -1.
    if (s.last_read < 0) {
        show_message_ack("%s: %s", s.program.c_str(), lmsg(LST_READ_ERROR));
        lst_exit(-1);
    }
    sort_cleanup();
    if (s.html)
        lst_html_close();
    close_writer_report(s);
}

int run(int argc, char** argv)
{
    lst_state& s = g_lst;
    start_writer(s, argc, argv, 256, lst_exit, lst_act_on_signal);
    if (s.command.count < 3 || s.command.count > 5)
        usage();
    init_screen();
    take_writer_files(s, argv, std::string::npos, lst_exit);
    open_writer_enquiry(s, lmsg(LST_CANT_OPEN), lst_exit);
    lst_read_header();
    // The screen option has to be known before the section is read, because report_clause limits
    // the page width by it.
    if (take_writer_outputs(s, argv, std::string::npos, usage, lmsg(LST_SCREEN_IN_BATCH), lst_exit))
        s.options |= lsto::screen;
    lst_read_section();
    s.title = writer_title("QUOLAN SQL/LST - ", s.command.named ? s.command.name : std::string(lexer().source_name));
    s.first_error_line = writer_error_code();
    if (!(s.options & lsto::labels) && !s.first_error_line)
        lst_layout();
    // A check run stops after compiling, and so does an enquiry with diagnostics; both still exit
    // with the writer's error code.
    if (!s.command.check && diag().error_count == 0)
        lst_run();
    lst_exit(writer_error_code());
}

}  // namespace

lst_state& lst() { return g_lst; }

void reset_lst_state()
{
    g_lst.xtr.close();
    g_lst = lst_state{};
    // An empty chain has its tail at the chain head, so the first append fills in fields. It is
    // set after the assignment, which replaces the whole state.
    g_lst.tail = &g_lst.fields;
}

const char* lmsg(int number) { return message_text(number); }

uint8_t* lst_value_row() { return (g_lst.options & lsto::unique_record) ? lst_previous() : lst_current(); }

// Case is ignored and 30 characters count. For a repeated column the result is occurrence 1, the
// first in the chain, from which occurrence_of searches on.
lst_field* lst_find_field(const char* name)
{
    for (lst_field* f = g_lst.fields; f; f = f->next)
        if (strncasecmp(f->name, name, 30) == 0)
            return f;
    return nullptr;
}

void lst_fatal(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in a file name is not taken as a
    // format. Text beyond 1023 characters has been cut.
    show_message_ack("%s", text);
    lst_exit(-1);
}

void lst_exit(int code) { end_writer(g_lst, code); }

int lst_main(int argc, char** argv)
{
    reset_lst_state();
    return run_writer(lst_messages, g_lst.report, g_bss_mark, run, argc, argv);
}

}  // namespace quo
