/*
 * Removes and purges reports, makes a report directory the working directory, runs printer
 * commands, rewrites lib/formtype and saves the operator's settings. Removal works on the open
 * report: open_report comes first, the ownership test and delete_report_files follow, and
 * remove_report_entry then takes the entry out by its index in the full list. The directory choice
 * decides where those steps look, through the working directory and spool_access(). Functions
 * whose dialogs write into the print request save its names first and put them back before they
 * return.
 */
#include "printmgr/housekeeping.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "base/settings.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "data/access/remote.h"
#include "data/access/remote_wire.h"
#include "frontend/core/special_key_tools.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "printmgr/dialogs.h"
#include "printmgr/field_checks.h"
#include "printmgr/forms.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/printing.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/settings_file.h"
#include "printmgr/spool_reader.h"
#include "screens/printers.h"

namespace quo {

namespace {

// Finds the entry by its address, not its name, and gives its index in the full list, the number
// remove_report_entry takes; -1 without a list or a match.
int index_in_entries(const report_entry* e)
{
    const report_list* l = report_lists().list;
    for (int i = 0; l && i < l->entries->count; ++i)
        if (*static_cast<report_entry**>(item_at(l->entries, i)) == e)
            return i;
    return -1;
}

// Tag mode with nothing tagged counts as no tag mode, so that remove_reports then acts on the
// current report.
bool in_tag_mode()
{
    const report_list* l = report_lists().list;
    return l && l->tag_mode && l->tagged_count > 0;
}

// Reports a purge may remove: -d the operator's own only, -d -a and the
// review's purge what the operator owns or, at level 9, any.
bool purge_may_remove()
{
    if (pm().batch && !pm().all_users)
        return operator_is_owner();
    return operator_owns_report();
}

bool is_slave(const char* printer) { return std::strcmp(printer, message_text(PM_SLAVE)) == 0; }

// The printer's queue or cancel command run with its output in a window.
int run_printer_command(bool cancel)
{
    // choose_printer_for_queue writes into the print request, so its names are kept here and put
    // back at the single exit below.
    const saved_print_names saved = save_print_names();
    int result = -1;
    if (choose_printer_for_queue() == 1) {
        const std::string printer = pm().request.printer;
        char name[32];
        copy_text(name, printer);
        if (is_slave(name)) {
            tell_user(message_text(cancel ? PM_NO_SLAVE_CANCEL : PM_NO_SLAVE_QUEUE));
        } else if (read_printer_entry(name) != 0) {
            // The printer's entry has to be read before the lines below: they take the system
            // name, the device and both command templates from printers().
            tell_user_fmt("%s '%s' %s", message_text(PM_PRINTER_DEFINITION_FOR), name, message_text(PM_IS_INVALID));
        } else if (!cancel || ask_yes_no(message_text(PM_TITLE), 1, message_text(PM_CANCEL_JOB_QUESTION)) == 0) {
            const printer_table_state& t = printers();
            // The device for "$0" is the system name, else the entry's dev, else empty; dev may be
            // null and is tested before it becomes a string.
            const std::string device = !t.sysname.empty() ? t.sysname
                                       : t.process_entry.dev ? t.process_entry.dev
                                                             : "";
            // A blank template gives no words; then no window opens and the result stays -1.
            std::vector<std::string> argv = build_command_args(cancel ? t.kill : t.list, device);
            if (!argv.empty()) {
                if (win_rec* w = new_window(nullptr, 0, 24, 80, 0, 0)) {
                    open_window(w, message_text(PM_TITLE));
                    result = run_command_cb(argv, w, 0);
                    wait_ok_button(w);
                    free_window(w);
                }
            }
        }
    }
    restore_print_names(saved);
    return result;
}

}  // namespace

// Works on the tagged reports if there are any, otherwise on the current one. A restricted
// operator gets 0, as if nothing had been removed; a missing list, a refused question or a failed
// single removal gives -1.
int remove_reports(bool ask)
{
    pm_state& p = pm();
    if (p.restricted)
        return 0;
    report_list* l = report_lists().list;
    if (!l)
        return -1;
    if (in_tag_mode()) {
        if (ask && ask_yes_no(message_text(PM_TITLE), 1, message_text(PM_REMOVE_TAGGED_QUESTION)) != 0)
            return -1;
        int removed = 0, highest = 0;
        // Each pass takes the head of the tagged chain again, so the loop relies on
        // remove_report_entry unlinking the entry.
        while (report_entry* e = l->first_tagged) {
            const int index = index_in_entries(e);
            highest = std::max(highest, index);
            // The first report that does not open, is not the operator's or cannot be deleted ends
            // the loop; those already removed still count in the result.
            if (open_report(e->name, false, true) < 0 || !operator_owns_report() || delete_report_files() != 0)
                break;
            remove_report_entry(index);
            ++removed;
        }
        review().remembered_row = highest + 1 - removed;
        set_message_fmt("%s = %d", message_text(PM_REPORTS_DELETED), removed);
        return removed;
    }
    const int current = l->current;
    report_entry* e = report_at(current);
    if (!e || open_report(e->name, true, true) < 0)
        return -1;
    if (ask && ask_yes_no(message_text(PM_TITLE), 1, message_text(PM_REMOVE_QUESTION)) != 0)
        return -1;
    // The files are touched only when ownership holds; a refusal is turned into EACCES so that
    // both cases share one message.
    const int error = !operator_owns_report() ? EACCES : delete_report_files() != 0 ? spool_access().error : 0;
    if (error) {
        tell_user_fmt("%s %s (%s=%d)", message_text(PM_CANT_REMOVE), e->name.c_str(), message_text(PM_ERRNO), error);
        return -1;
    }
    // current is a row of the displayed list, which may differ from the index in the full list,
    // hence the conversion.
    const int index = entry_index_of(current);
    remove_report_entry(index);
    review().remembered_row = current;
    return 1;
}

// In batch the kind and the days come from pm() as already set; otherwise two dialogs supply them,
// and leaving either one ends the purge before any report is opened.
int purge_reports()
{
    pm_state& p = pm();
    bool all = p.all_users;
    if (!p.batch) {
        const int kind = ask_purge_kind();
        if (kind < 0)
            return -1;
        all = kind == 1;
        // The kind sets the days proposed: 7 when reports of any status may go, 0 when only
        // printed ones may.
        copy_text(p.prompts.days, all ? "7" : "0");
        if (ask_purge_days() == -1)
            return -1;
        set_message_fmt("%s", message_text(PM_SEARCHING));
    }
    // Negative or unreadable days become 0, which means no age limit. With 7 days the cut-off lies
    // 7 * 86400 = 604800 seconds back, and a report modified exactly then is kept.
    const long days = std::max(0L, std::atol(p.prompts.days));
    const long cut_off = days > 0 ? long(platform::current_time()) - days * 86400 : 0;
    report_list* l = report_lists().list;
    int deleted = 0, not_owned = 0;
    // i advances only past reports that stay: once entry 3 is removed, the former entry 4 is at
    // index 3 and must be looked at next.
    for (int i = 0; l && i < l->entries->count;) {
        report_entry* e = *static_cast<report_entry**>(item_at(l->entries, i));
        // Reports that cannot be opened are counted in not_owned too.
        if (open_report(e->name, false, true) < 0 || !purge_may_remove()) {
            close_spool_file();
            ++not_owned;
            ++i;
            continue;
        }
        const open_report_state& r = open_report_state_of();
        const bool kind_fits = all || r.status == report_status::printed;
        const bool old_enough = days <= 0 || r.info.modified < cut_off;
        if (kind_fits && old_enough && delete_report_files() == 0) {
            remove_report_entry(i);
            ++deleted;
            continue;
        }
        // A report that is kept, or whose deletion failed, is closed before the next one is
        // opened.
        close_spool_file();
        ++i;
    }
    tell_batch_counts(deleted, PM_DELETED, not_owned, PM_NOT_OWNED_NOT_DELETED);
    return 0;
}

// Without a question, or with a single directory, the first one is taken. Leaving the dialog keeps
// a directory chosen earlier; if there was none, the first is put in effect but the result is
// still -1.
int choose_report_directory(bool ask)
{
    pm_state& p = pm();
    const int count = p.report_dirs ? p.report_dirs->count : 0;
    if (count == 0)
        return 0;
    int result = 1;
    std::string dir;
    if (ask && count > 1) {
        if (pick_report_directory() == 1) {
            dir = p.chosen_dir;
        } else if (p.dir_chosen) {
            return -1;
        } else {
            dir = text_at(p.report_dirs, 0);
            result = -1;
        }
    } else {
        dir = text_at(p.report_dirs, 0);
    }
    spool_access().remote = false;
    // A colon at index 1, as in "c:/reports", belongs to a local path; in "host:/spool" it is at
    // index 4 and marks a server.
    const size_t colon = dir.find(':');
    if (colon != std::string::npos && colon != 1) {
        // host:path on a remote file server.
        const int slot = server_connect(dir.c_str());
        if (slot < 0)
            return 0;
        spool_access().remote = true;
        spool_access().server_slot = slot;
        // The buffer serves both ways: it carries the variable's name to the server and brings its
        // value back.
        char value[wire::max_path_text + 1] = "REPORTDIR";
        // The top four bits carry the slot plus one, so slot 0 gives 0x10000000 and differs from
        // the 0 of a local access.
        const uint32_t flags = uint32_t(slot + 1) << 28;
        std::string shown;
        if (server_request(0, wire::op_get_env, flags, 0, value, int(sizeof value), nullptr, 0, 0, nullptr) == 0 &&
            value[0]) {
            char path[wire::max_path_text + 1];
            copy_text(path, std::string(value));
            if (server_request(0, am_chdir, flags, 0, path, int(std::strlen(path) + 1), nullptr, 0, 0, nullptr) != 0) {
                tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_CHANGE_REPORT_DIR), value,
                              message_text(PM_ERRNO), iserrno);
                p.chosen_dir.clear();
                return 0;
            }
            shown = value;
        } else {
            // Without a value from the server no directory change is requested here, and the part
            // after the colon becomes the name shown.
            shown = dir.substr(colon + 1);
        }
        // The server's working directory is the report directory now.
        p.chosen_dir = ".";
        p.shown_dir = dir.substr(0, colon) + ":" + shown;
        p.dir_chosen = true;
        return result;
    }
    if (platform::change_dir(dir) != 0) {
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_CHANGE_REPORT_DIR), dir.c_str(), message_text(PM_ERRNO),
                      errno);
        p.chosen_dir.clear();
        return 0;
    }
    // Read back from the system, so that a relative entry of the directory list is kept as an
    // absolute path.
    p.chosen_dir = platform::current_dir();
    p.shown_dir = p.chosen_dir;
    p.dir_chosen = true;
    return result;
}

// With device "lp1", "lpstat -p $0" gives "lpstat", "-p" and "lp1". The device is added to the
// current word without being split, so blanks in it do not start a new word. Any other "$"
// sequence, and a "$" at the end, is kept as written.
std::vector<std::string> build_command_args(const std::string& command, const std::string& device)
{
    std::vector<std::string> out;
    std::string word;
    size_t used = 0;
    auto end_word = [&] {
        // Each word counts one byte more than its length toward the 512. A word that does not fit
        // is dropped, and a shorter one after it may still be taken.
        if (!word.empty() && out.size() < 19 && used + word.size() + 1 <= 512) {
            used += word.size() + 1;
            out.push_back(word);
        }
        word.clear();
    };
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // Blanks and control characters separate words; the cast keeps bytes above 127 from
        // comparing as negative and being taken for separators.
        if (static_cast<unsigned char>(c) < '!') {
            end_word();
            continue;
        }
        if (c == '$' && i + 1 < command.size()) {
            const char n = command[i + 1];
            if (n == '0') {
                word += device;
                ++i;
                continue;
            }
            if (n == '1') {
                ++i;
                continue;
            }
            if (n == '$') {
                word += '$';
                ++i;
                continue;
            }
        }
        word += c;
    }
    // The last word has no separator behind it and is closed here.
    end_word();
    return out;
}

// The choice is left in pm().request.printer, so a caller that must keep the request saves the
// names first. A single printer is taken without asking.
int choose_printer_for_queue()
{
    const int n = printer_count();
    if (n == 0) {
        tell_user(message_text(PM_NO_PRINTERS_AVAILABLE));
        return -1;
    }
    if (n == 1) {
        copy_text(pm().request.printer, std::string(printer_at(0)));
        return 1;
    }
    return ask_printer() == -1 ? -1 : 1;
}

int show_print_queue() { return run_printer_command(false); }
int cancel_print_job() { return run_printer_command(true); }

// Without the formtype file there is nothing to record and the result is 0. The file's text and
// the index of the chosen record are shared with the dialog through formtype().
int set_printer_form_type()
{
    const std::string path = found_roots().shared_lib + "formtype";
    if (!platform::path_exists(path))
        return 0;
    formtype_edit& f = formtype();
    // Write access is tested before the dialog, so that the operator is not asked for a change
    // that cannot be stored.
    if (platform::read_file(path, f.data) != 0 || ::access(path.c_str(), W_OK) != 0) {
        tell_user_fmt("%s '%s'", message_text(PM_NO_FORMTYPE_ACCESS), path.c_str());
        return -1;
    }
    const saved_print_names saved = save_print_names();
    pm().request.form[0] = 0;
    int result = 0;
    if (ask_printer_form_type() != -1 && f.index >= 0) {
        std::string form = pm().request.form;
        // The form name fills the last 50 bytes of an 80-byte record, cut or padded with zero
        // bytes so that no other record moves. For index 2 it starts at 2 * 80 + 30 = 190 and ends
        // at byte 239.
        form.resize(50, '\0');
        const size_t at = size_t(f.index) * 80 + 30;
        if (f.data.size() >= at + 50)
            f.data.replace(at, 50, form);
        if (replace_shared_file(path, f.data) == 0) {
            tell_user(message_text(PM_FORM_TYPE_CHANGED));
        } else {
            tell_user_fmt("%s %d %s '%s'", message_text(PM_ERROR), errno, message_text(PM_WRITING_TO), path.c_str());
            result = -1;
        }
    }
    f = formtype_edit{};
    restore_print_names(saved);
    return result;
}

// Ids and names are put together, so the two settings stay in step; with no ids both are put as
// null instead of as empty text.
void save_default_forms()
{
    const char* section = pm().program_name.c_str();
    const std::string ids = personal_ids_text();
    if (ids.empty()) {
        put_setting(section, "Form Id", nullptr);
        put_setting(section, "Form Name", nullptr);
        return;
    }
    put_setting(section, "Form Id", ids.c_str());
    put_setting(section, "Form Name", personal_names_text().c_str());
}

void save_personal_forms()
{
    const saved_print_names saved = save_print_names();
    build_personal_view();
    personal_default_forms();
    store_personal_defaults();
    put_setting("Global", "Printer", pm().defaults.printer);
    save_default_forms();
    // The call with three nulls comes after the settings are put; its result tells whether the
    // defaults were written.
    if (!put_setting(nullptr, nullptr, nullptr))
        tell_user(message_text(PM_CANT_WRITE_DEFAULTS));
    restore_print_names(saved);
}

// The dialog edits a copy, which then replaces the defaults as a whole. The printer goes to the
// "Global" section, the rest to the program's own. Returns 0 when the settings could not be
// written; the new values stay in effect in memory even then.
int save_user_defaults()
{
    pm_state& p = pm();
    const saved_print_names saved = save_print_names();
    operator_defaults copy = p.defaults;
    ask_personal_defaults(copy);
    copy_text(p.scale, std::string(copy.scale));
    p.defaults = copy;
    const char* section = p.program_name.c_str();
    put_setting("Global", "Printer", copy.printer);
    put_setting(section, "List Sort", copy.list_sort);
    put_setting(section, "List Filter", copy.list_filter);
    put_setting(section, "Print Option First", copy.print_first);
    put_setting(section, "Confirm Reprint", copy.confirm_reprint);
    put_setting(section, "Default Scale", copy.scale);
    const int written = put_setting(nullptr, nullptr, nullptr);
    if (!written)
        tell_user(message_text(PM_CANT_WRITE_DEFAULTS));
    restore_print_names(saved);
    load_current_report(1);
    return written;
}

}  // namespace quo
