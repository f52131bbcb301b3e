// quorpt's start-up, the extraction header, the record loop and the exit.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <strings.h>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/type_word.h"
#include "base/values/stack.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "query/record_sort.h"
#include "query/rpt_message_numbers.h"
#include "query/rpt_state.h"
#include "query/work_compile.h"
#include "screens/report_output.h"

namespace quo {

#include "query/rpt_message_tables.inc"

namespace {

rpt_state g_rpt;
void* g_bss_mark = nullptr;

[[noreturn]] void usage()
{
    show_writer_usage(g_rpt, rmsg(RPT_USAGE),
                      {"report-file header-file [spool-file]", "-h|H report-file header-file [output-file-name]",
                       "-h|H report-file header-file [output-file-name] [html_format_file]"});
    rpt_exit(-1);
}

// Fills the field list that rpt_find_field searches, so run calls it before the report section is
// read. The accepted record length is 1 to 4999 bytes.
void rpt_read_header()
{
    rpt_state& s = g_rpt;
    const char* name = s.extraction_file.c_str();
    const char* p = s.program.c_str();
    open_writer_extraction(s, {rmsg(RPT_CANT_OPEN_XTR), rmsg(RPT_HEADER_READ), rmsg(RPT_BAD_MAGIC)}, rpt_exit);
    if (s.xtr.record_length <= 0 || s.xtr.record_length >= 5000)
        rpt_fatal("%s: %s (%d)", p, rmsg(RPT_BAD_LENGTH), s.xtr.record_length);
    if (s.xtr.column_count <= 0)
        rpt_fatal("%s: %s", p, rmsg(RPT_NO_FIELDS));
    if (s.xtr.read_columns() != xtr_ok)
        rpt_fatal("%s '%s'\n", rmsg(RPT_ERROR_READING), name);
    // A descriptor that places its column outside the record would read
    // past the buffers: the file is refused as its record length is.
    if (!s.xtr.columns_fit())
        rpt_fatal("%s: %s (%d)", p, rmsg(RPT_BAD_LENGTH), s.xtr.record_length);
    // Both lengths start equal. Bytes between extraction_length and a larger record_length don't
    // come from the file; rpt_run carries them from row to row.
    s.extraction_length = s.record_length = s.xtr.record_length;
    for (const xtr_field_desc& d : s.xtr.columns) {
        auto* f = bss_new<rpt_field>();
        f->name = bss_string(d.column_name.substr(0, 30).c_str());
        f->count = d.occurrences;
        f->type = d.type;
        f->size = d.size;
        f->kind = d.letter ? d.letter : (is_numeric_type(d.type) ? 'N' : 'A');
        f->second_kind = d.second;
        f->offset = d.record_offset;
        f->flags = rptf::extracted;
        std::snprintf(f->link_text, sizeof f->link_text, "%s", d.doc_text.c_str());
        // Each field goes in at the head, so the list runs backwards: columns A, B, C are searched
        // as C, B, A, and of two equal names the later column is found.
        f->next = s.fields;
        s.fields = f;
    }
}

// Reads the next row into buf: 1, 0 at the end, -1 on a read error.
int read_row(uint8_t* buf)
{
    rpt_state& s = g_rpt;
    if (!s.xtr_open)
        return 0;
    int32_t n;
    if (s.options & rpto::sorted) {
        n = next_sorted();
        if (n < 0)
            return 0;
    } else {
        n = s.next_record++;
    }
    const int got = s.xtr.read(n, buf);
    if (got < 0 && (s.options & rpto::sorted))
        rpt_fatal("%s: %s", s.program.c_str(), rmsg(RPT_SEEK_ERROR));
    return got;
}

void run_aggregates()
{
    rpt_state& s = g_rpt;
    for (rpt_break& b : s.afters)
        for (aggr_entry* a = b.aggregate_list ? *b.aggregate_list : nullptr; a; a = a->next)
            proc_aggr(a);
    for (aggr_entry* a = s.report_footer_aggregates; a; a = a->next)
        proc_aggr(a);
    for (aggr_entry* a = s.page_footer_aggregates; a; a = a->next)
        proc_aggr(a);
}

// The chain runs before the totals are emptied, so it can still use them and the next group starts
// afresh.
void run_after(rpt_break& b)
{
    rpt_run_chain(b.chain);
    if (b.aggregate_list)
        empty_aggregates(*b.aggregate_list);
}

void rpt_run()
{
    rpt_state& s = g_rpt;
    for (auto*& b : s.buffers)
        b = static_cast<uint8_t*>(alloc_bss(static_cast<size_t>(std::max(1, s.record_length))));
    install_rpt_evaluator();
    if (s.options & rpto::sorted) {
        s.sort.keys.clear();
        // A key spans all occurrences of its field: size 4 with 3 occurrences sorts on 12 bytes.
        for (rpt_field* f : s.sort_fields)
            s.sort.keys.push_back({static_cast<int>(f->offset), f->size * f->count, f->type,
                                   (f->flags & rptf::descending) != 0});
        sort_writer_rows(s, s.buffers[1], nullptr, rmsg(RPT_READ_ERROR), rpt_exit);
    }
    rpt_open_output();
    s.current = 0;
    // The first row is read before the page opens, so it is already in the buffer when the page
    // header runs.
    s.last_read = read_row(rpt_current());
    // The first page starts with its header.
    rpt_new_page(false, false);
    if (s.report_header) {
        s.report_header_running = s.first_groups_running = true;
        rpt_run_chain(s.report_header);
        s.report_header_running = false;
    }
    bool first = true;
    while (s.last_read > 0) {
        rpt_act_on_signal();
        if (!first) {
            // For rows A, A, B the second brings no break; at the third the after group runs with
            // the second row as current, then the buffers are switched back to B.
            for (rpt_break& b : s.afters) {
                if (!rpt_break_of(b.fields))
                    continue;
                // The group runs on the row before the change.
                s.current = 1 - s.current;
                run_after(b);
                s.current = 1 - s.current;
            }
            // Comes after the after groups, so what they leave in the tail goes along. With
            // lengths 100 and 120, the 20 bytes from offset 100 are copied.
            std::memcpy(rpt_current() + s.extraction_length, rpt_previous() + s.extraction_length,
                        static_cast<size_t>(s.record_length - s.extraction_length));
        }
        s.first_groups_running = first;
        // The first row opens every before group without a break test, as there is no earlier row
        // to compare it with.
        for (rpt_break& b : s.befores)
            if (first || rpt_break_of(b.fields))
                rpt_run_chain(b.chain);
        s.first_groups_running = false;
        rpt_run_chain(s.detail);
        // Comes after the closing of the old group and after the detail, so a row that causes a
        // break is counted in its new group.
        run_aggregates();
        first = false;
        // Switching before the read keeps the row just handled as the previous one and overwrites
        // the older buffer.
        s.current = 1 - s.current;
        s.last_read = read_row(rpt_current());
    }
    s.first_groups_running = false;
    if (!first) {
        // The last read went into the other buffer, so this returns to the last real row for the
        // closing groups and the report footer. With no rows at all, the after groups are skipped
        // but the report footer still runs.
        s.current = 1 - s.current;
        for (rpt_break& b : s.afters)
            run_after(b);
    }
    if (s.report_footer)
        rpt_run_chain(s.report_footer);
    if ((s.options & rpto::screen) && s.report.line > 1)
        rpt_new_page(true, true);
    if (s.last_read < 0)
        rpt_fatal("%s: %s", s.program.c_str(), rmsg(RPT_READ_ERROR));
    // Needed after an in-memory sort, for which next_sorted returns -1 without releasing the keys
    // or restoring the signal handlers.
    sort_cleanup();
    rpt_close_output();
}

int run(int argc, char** argv)
{
    rpt_state& s = g_rpt;
    start_writer(s, argc, argv, 512, rpt_exit, rpt_act_on_signal);
    init_screen();
    if (s.command.count < 3 || s.command.count > 5)
        usage();
    take_writer_files(s, argv, 260, rpt_exit);
    rpt_read_header();
    if (take_writer_outputs(s, argv, 260, usage, rmsg(RPT_SCREEN_IN_BATCH), rpt_exit))
        s.options |= rpto::screen;
    open_writer_enquiry(s, rmsg(RPT_CANT_OPEN), rpt_exit);
    rpt_read_section();
    // The title names the enquiry: its own name when the query tool gave one
    // (ENQFILE is then its temporary copy).
    if (s.command.named)
        s.enquiry_file = s.command.name;
    // Taken before the run, so it reflects the compilation. With errors, or when just checking, no
    // report is produced but the code is still returned.
    const int code = writer_error_code();
    if (!s.command.check && diag().error_count == 0)
        rpt_run();
    rpt_exit(code);
}

}  // namespace

rpt_state& rpt() { return g_rpt; }

const char* rmsg(int number) { return message_text(number); }

// Names match without regard to case on their first 30 characters, the length stored. Unless
// quiet, a hit also merges the field's type into the expression's: a numeric field counts as D or
// T if that is its kind, otherwise N, and others as A. A miss returns null, with error 16 unless
// quiet.
rpt_field* rpt_find_field(const char* name, bool quiet)
{
    for (rpt_field* f = g_rpt.fields; f; f = f->next) {
        if (strncasecmp(f->name, name, 30) != 0)
            continue;
        if (!quiet)
            merge_summary(f->type, is_numeric_type(f->type) ? (f->kind == 'D' || f->kind == 'T' ? f->kind : 'N')
                                                            : 'A');
        return f;
    }
    if (!quiet) {
        set_current_name(name);
        error_by_number(16);
    }
    return nullptr;
}

void rpt_fatal(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed through "%s" because the finished text may hold percent signs, from a file name for
    // instance.
    show_message_ack("%s", text);
    rpt_exit(-1);
}

void rpt_act_on_signal() { act_on_writer_signal(rmsg(RPT_TERMINATED), rpt_exit); }

void rpt_exit(int code) { end_writer(g_rpt, code); }

int rpt_main(int argc, char** argv)
{
    // Closed before the assignment below replaces the whole state, so that a repeated call starts
    // with no open extraction, fields or options from the last.
    g_rpt.xtr.close();
    g_rpt = rpt_state{};
    return run_writer(rpt_messages, g_rpt.report, g_bss_mark, run, argc, argv);
}

}  // namespace quo
