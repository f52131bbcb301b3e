/*
 * Prints reports from the review (the tagged ones or the current one) and from the batch modes,
 * and switches their printed status. The work runs on two pieces of shared state: the open report
 * and the print request. A report is therefore opened first, then its form, printer and page range
 * are settled, and only then are its lines sent to the printer layer. A report that printed is
 * marked, and its list entry is brought up to date. The print names in the request are saved at
 * the start and put back when the operation ends.
 */
#include "printmgr/printing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "base/login.h"
#include "base/textwin/popups.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "printmgr/conversion.h"
#include "printmgr/dialogs.h"
#include "printmgr/forms.h"
#include "printmgr/housekeeping.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/spool_reader.h"
#include "screens/printers.h"

namespace quo {

namespace {

constexpr uint8_t form_feed = 12;

int put_text_line(const std::string& text)
{
    return printer_put_line(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
}

// The banner page: three lines of X, seven empty lines, and the job's
// name, file, operator and time, then a form feed.
int print_banner(const std::string& name)
{
    const open_report_state& r = open_report_state_of();
    for (int i = 0; i < 3; ++i)
        if (put_text_line(std::string(80, 'X') + "\n") == -1)
            return -1;
    for (int i = 0; i < 7; ++i)
        if (put_text_line("\n") == -1)
            return -1;
    const std::string pad(20, ' ');
    const std::string lines[] = {
        pad + message_text(PM_JOB_NAME) + r.job_name + "\n",
        pad + message_text(PM_FILE_NAME) + name + "\n",
        pad + message_text(PM_PRINTED_BY) + login().login_name + "\n",
        pad + message_text(PM_QUEUED_AT) + calendar_time(long(platform::current_time())) + "\n\n\f",
    };
    for (const std::string& l : lines)
        if (put_text_line(l) == -1)
            return -1;
    return 0;
}

bool is_slave(const std::string& printer) { return printer == message_text(PM_SLAVE); }

// Empty or non-numeric text gives 0, which as a first page asks for the banner and as a last page
// means up to the end.
int number_of(const char* text) { return std::atoi(text); }

// Tag mode with nothing tagged counts as off, so the current report is used. print_tagged_reports
// depends on this, as it reads first_tagged without a test.
bool in_tag_mode()
{
    const report_list* l = report_lists().list;
    return l && l->tag_mode && l->tagged_count > 0;
}

// A printed report asked about again when the operator wants that.
bool confirm_reprint(const std::string& name)
{
    // This looks at the open report, not at the named one, so the report must have been opened
    // just before. The name serves only the question.
    if (open_report_state_of().status != report_status::printed || pm().defaults.confirm_reprint[0] != 'Y')
        return true;
    char question[200];
    std::snprintf(question, sizeof question, "%s: %s", name.c_str(), message_text(PM_REPRINT_QUESTION));
    return ask_yes_no(message_text(PM_CONFIRM_REPRINT), 1, question) == 0;
}

// One report of the list printed with the settings: 0 when printed.
int print_with_settings(report_entry* e, int copies, int from, int to)
{
    const print_request& r = pm().request;
    const open_report_state& o = open_report_state_of();
    progress_fmt("%s %s - %s", message_text(PM_NOW_PRINTING), e->name.c_str(), o.title.c_str());
    int rc;
    if (o.xml)
        rc = print_xml_report_file(e->name, r.printer, from, to, copies);
    else
        rc = print_report_copies(e->name, r.form, r.printer, r.capability, r.preprinted, copies, from, to);
    // Only a result of 0 marks the report. Status and time are copied into the list entry after
    // the marking, so the listing shows the report as the marking left it.
    if (rc == 0) {
        mark_report_printed(true);
        e->status = report_status::printed;
        e->time = open_report_state_of().info.modified;
    }
    return rc;
}

void take_numbers(int& from, int& to, int& copies)
{
    const print_request& r = pm().request;
    from = number_of(r.from_page);
    to = number_of(r.to_page);
    // 9999 stands for no last page and is passed on as 0.
    if (to == 9999)
        to = 0;
    copies = std::max(1, number_of(r.copies));
    // The page length is stored in the open report, so these numbers are taken after the report is
    // opened, and again for each tagged one.
    open_report_state_of().count_length = std::max(1, number_of(r.page_length));
}

}  // namespace

int print_xml_report_file(const std::string& name, const std::string& printer, int from, int to, int copies)
{
    // The runtime prints a local file: a report of a file server's
    // directory is copied into the private directory first.
    const bool remote = spool_access().remote && open_report_state_of().name == name;
    // The local copy is made before the spool file is closed. An empty path means there is no copy
    // to print, and the call fails.
    const std::string path = remote ? local_report_path() : name;
    close_spool_file();
    if (path.empty())
        return -1;
    const int rc = print_spool_file(path.c_str(), printer.c_str(), from, to, copies);
    // Only the private copy and the .xsl file beside it are removed, never the report. The
    // stylesheet's name is the path with its last four characters replaced, so the path must end
    // in an extension of three letters and a dot.
    if (remote) {
        ::unlink(path.c_str());
        ::unlink((path.substr(0, path.size() - 4) + ".xsl").c_str());
    }
    return rc;
}

// Sends lines from wherever the open report stands, so the caller goes to page 1 first. The pages
// before the first wanted one are passed over by the printer layer through the skip count, not by
// positioning the report.
int print_one_copy(const std::string& name, const std::string& form, const std::string& printer,
                   const std::string& capability, const std::string& preprinted, int from, int to)
{
    // From 3 to 5 gives 3 pages after skipping 2. From 0 to 4 gives 5 pages and skips none: the
    // banner, which ends with its own form feed, counts as page 0 ahead of pages 1 to 4.
    const int pages = to > 0 ? to - from + 1 : 0;
    const int skip = from > 0 ? from - 1 : 0;
    open_report_state& r = open_report_state_of();
    // The sign tells the two kinds of paging apart: positive for a report paged by form feeds,
    // negative for one paged by counting lines.
    const int length = r.ff_paging ? r.page_length : -r.count_length;
    static uint8_t buffer[512];
    if (open_printer(printer.c_str(), length, r.width, buffer, int(sizeof buffer), skip, pages, form.c_str(),
                     capability.empty() ? nullptr : capability.c_str(), preprinted.empty() ? nullptr : preprinted.c_str(),
                     -1) < 0) {
        tell_user_fmt("%s %s %s", message_text(PM_PRINT_SETUP_ERROR), name.c_str(), message_text(PM_REPORT));
        return -1;
    }
    bool ok = true;
    if (from == 0)
        ok = print_banner(name) == 0;
    // The line that begins page 1 goes without the form feed before it.
    bool first = true;
    while (ok && r.line_length > 0) {
        const uint8_t* bytes = r.line;
        int length_sent = r.line_length;
        if (first && length_sent > 0 && bytes[0] == form_feed) {
            ++bytes;
            --length_sent;
        }
        first = false;
        // A first line that was only a form feed has nothing left to send and counts as sent.
        const int rc = length_sent > 0 ? printer_put_line(bytes, length_sent) : 0;
        // -2 ends the copy without an error, so the job is closed normally below. Other negative
        // results abort it.
        if (rc == -2)
            break;
        if (rc < 0) {
            ok = false;
            break;
        }
        if (read_spool_line() <= 0)
            break;
    }
    if (!ok) {
        abort_printer(true);
        return -1;
    }
    const int rc = close_printer(1);
    // A queue's copy that its spooler refused is kept by the printer layer
    // for printing again; here the report itself stays unprinted in the
    // report directory, so the copy goes.
    const printer_entry* e = printers().current;
    // The entry must be a queue with an output file on record; for other printers there is no copy
    // to remove.
    if (rc != 0 && e && e->sysname && !e->output_name.empty())
        ::unlink(e->output_name.c_str());
    return rc;
}

// Each copy is a printer job of its own, with its own banner when page 0 is asked for. The first
// failure stops the run, and the copies closed before it stay sent. A count below 1 still prints
// once.
int print_report_copies(const std::string& name, const std::string& form, const std::string& printer,
                        const std::string& capability, const std::string& preprinted, int copies, int from, int to)
{
    int result = 0;
    for (int i = 0; i < std::max(1, copies); ++i) {
        go_to_page(1);
        const int rc = print_one_copy(name, form, printer, capability, preprinted, from, to);
        if (rc < 0) {
            result = rc;
            break;
        }
    }
    if (is_slave(printer))
        redraw_screen(1);
    return result;
}

namespace {

// The print settings' names, put back when the operation ends.
struct print_names_kept {
    // The destructor puts the names back on every way out, early returns and unwinding included.
    saved_print_names saved = save_print_names();
    ~print_names_kept() { restore_print_names(saved); }
};

// The form of a name (for the printer, when one is given) into the print
// settings, its printer with it when asked.
void take_form_settings(const std::string& form, const char* printer, bool with_printer)
{
    // When no form is found the request stays as it is, so callers that want no leftovers empty
    // capability and preprinted beforehand. Batch printing passes false to keep the printer it was
    // given.
    print_request& r = pm().request;
    if (const form_entry* f = find_default_form(form, printer)) {
        if (with_printer)
            copy_text(r.printer, f->printer);
        copy_text(r.capability, f->capability);
        copy_text(r.preprinted, f->preprinted);
    }
}

// The chooser or dialog was not left and a printer is named.
bool settings_complete(int asked)
{
    if (asked == -1)
        return false;
    if (!pm().request.printer[0]) {
        tell_user(message_text(PM_NO_PRINTER_SPECIFIED));
        return false;
    }
    return true;
}

int print_tagged_reports(bool other_printer)
{
    pm_state& p = pm();
    const report_list* l = report_lists().list;
    // A form type common to every tagged report gives the settings.
    const std::string common = l->first_tagged->form_type;
    // One tagged report with another form type is enough to leave the request's settings as they
    // were. With a common type, its form and printer are what the dialog starts from.
    bool same = true;
    for (const report_entry* e = l->first_tagged; e; e = e->next_tagged)
        same = same && e->form_type == common;
    if (same && !common.empty() && common != p.no_form && find_default_form(common, nullptr)) {
        copy_text(p.request.form, find_default_form(common, nullptr)->name);
        take_form_settings(common, nullptr, true);
    }
    // The settings are asked for once and hold for all the tagged reports.
    if (!settings_complete(other_printer ? choose_printer_sorted() : ask_print_settings(true)))
        return 0;
    int printed = 0, from = 0, to = 0, copies = 1;
    for (report_entry* e = l->first_tagged; e; e = e->next_tagged) {
        if (open_report(e->name, false, true) < 0)
            continue;
        // Reports still being spooled are skipped without a question here, while printing the
        // current report asks the operator about them.
        if (open_report_state_of().status == report_status::spooling || !confirm_reprint(e->name))
            continue;
        take_numbers(from, to, copies);
        if (print_with_settings(e, copies, from, to) == 0)
            ++printed;
    }
    remove_reports(true);
    clear_message_line();
    return printed;
}

int print_current_report(bool other_printer)
{
    pm_state& p = pm();
    const report_list* l = report_lists().list;
    report_entry* e = l ? report_at(l->current) : nullptr;
    if (!e || open_report(e->name, true, true) < 0 || !confirm_reprint(e->name))
        return 0;
    int asked = 0;
    // There are three cases. Asking for another printer, or having none outside the plain list,
    // opens a chooser. The plain list opens the dialog. With the detail window up and a printer
    // already set, nothing is asked and the request is used as it stands.
    if (other_printer || (!p.request.printer[0] && (!p.list_window || p.detail_window))) {
        asked = other_printer ? choose_printer_sorted() : choose_printer();
    } else if (p.list_window && !p.detail_window) {
        const open_report_state& r = open_report_state_of();
        // The dialog starts from the report's own form and the operator's default printer, not
        // from what the last print left. A known form then replaces the printer with its own.
        copy_text(p.request.form, r.form_type);
        copy_text(p.request.printer, std::string(p.defaults.printer));
        p.request.capability[0] = p.request.preprinted[0] = 0;
        if (r.form_type != p.no_form)
            take_form_settings(r.form_type, nullptr, true);
        asked = ask_print_settings(r.ff_paging);
    }
    if (!settings_complete(asked))
        return 0;
    int from = 0, to = 0, copies = 1;
    take_numbers(from, to, copies);
    if (open_report_state_of().status == report_status::spooling && ask_spool_warning(2) != 0)
        return 0;
    const int printed = print_with_settings(e, copies, from, to) == 0 ? 1 : 0;
    review().printed_or_shown = true;
    remove_reports(true);
    clear_message_line();
    return printed;
}

}  // namespace

int print_reports(bool other_printer)
{
    // This must stay a named variable: it lives until the return, after the printing is done.
    const print_names_kept kept;
    return in_tag_mode() ? print_tagged_reports(other_printer) : print_current_report(other_printer);
}

// Every report that fails to open is counted in not_owned, whatever the reason. A wanted report is
// left open, and the caller goes on to read its state and print it.
bool batch_report_wanted(const std::string& name, bool batched_only, int& not_owned)
{
    if (open_report(name, false, true) < 0) {
        ++not_owned;
        return false;
    }
    const int16_t status = open_report_state_of().status;
    return status != report_status::printed && status != report_status::spooling &&
           (!batched_only || status == report_status::batched);
}

void tell_batch_counts(int done, int verb, int not_owned, int not_owned_message)
{
    // Only a count of exactly 1 takes the singular word, so 0 is told with the plural.
    tell_user_fmt("%d %s %s", done, message_text(done == 1 ? PM_REPORT : PM_REPORTS), message_text(verb));
    if (not_owned > 0)
        tell_user_fmt("%d %s", not_owned, message_text(not_owned_message));
}

batch_counts print_all_reports(int copies, int from, bool batched_only)
{
    pm_state& p = pm();
    const print_names_kept kept;
    // The printer is copied out of the request because the request is filled anew for each report.
    const std::string printer = p.request.printer;
    batch_counts counts;
    int not_owned = 0;
    report_list* l = report_lists().list;
    for (int i = 0; l && i < l->entries->count; ++i) {
        report_entry* e = *static_cast<report_entry**>(item_at(l->entries, i));
        if (!batch_report_wanted(e->name, batched_only, not_owned))
            continue;
        const open_report_state& r = open_report_state_of();
        // Attempted is counted before printing, so a caller can tell that everything failed
        // (attempted above 0, done 0) from there being nothing to print.
        ++counts.attempted;
        copy_text(p.request.form, r.form_type);
        copy_text(p.request.printer, printer);
        p.request.capability[0] = p.request.preprinted[0] = 0;
        // The form is looked up for the chosen printer, so the capability and preprinted name suit
        // that printer, and the report doesn't move to the form's own one.
        take_form_settings(r.form_type, printer.c_str(), false);
        if (print_with_settings(e, copies, from, 0) == 0)
            ++counts.done;
    }
    tell_batch_counts(counts.done, PM_PRINTED_WORD, not_owned, PM_NOT_OWNED_NOT_PRINTED);
    return counts;
}

int print_unprinted_reports()
{
    pm_state& p = pm();
    copy_text(p.request.form, p.no_form);
    if (ask_print_settings(true) == -1)
        return 0;
    // A negative first page is raised to 0, which prints the banner and the whole report.
    print_all_reports(1, std::max(0, number_of(p.request.from_page)), false);
    return 1;
}

int toggle_printed_status()
{
    report_list* l = report_lists().list;
    if (!l)
        return 0;
    int changed = 0;
    // Messages are given only for a single report. In a tagged run, reports that can't be opened
    // or belong to others are passed over silently and are not counted.
    auto toggle = [&](report_entry* e, bool messages) {
        if (open_report(e->name, messages, true) < 0)
            return;
        if (!operator_owns_report()) {
            if (messages)
                tell_user_fmt("%s '%s'", message_text(PM_INSUFFICIENT_PRIVILEGES), e->name.c_str());
            return;
        }
        const bool printed = open_report_state_of().status == report_status::printed;
        // Only a result of 1 counts as a change. The entry then takes status and time from the
        // open report, not from a value worked out here.
        if (mark_report_printed(!printed) != 1)
            return;
        e->status = open_report_state_of().status;
        e->time = open_report_state_of().info.modified;
        ++changed;
    };
    if (in_tag_mode()) {
        for (report_entry* e = l->first_tagged; e; e = e->next_tagged)
            toggle(e, false);
    } else if (report_entry* e = report_at(l->current)) {
        toggle(e, true);
    }
    return changed;
}

}  // namespace quo
