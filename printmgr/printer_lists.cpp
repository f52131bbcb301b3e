/*
 * Fills the lists of printers, printer capabilities and report directories in pm_state, reads the
 * operator's defaults, and runs the choosers that pick from them. Each loader frees its old list
 * and builds a new one, so it can be run again. The printers must be loaded before the operator's
 * defaults, because the first printer of the list is the fallback for the Printer setting. The
 * choosers hand their result back through shared state: a printer goes into the print request, a
 * directory into pm().chosen_dir.
 */
#include "printmgr/printer_lists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "printmgr/dialogs.h"
#include "printmgr/forms.h"
#include "printmgr/list_keys.h"
#include "printmgr/name_chooser.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/settings_file.h"
#include "printmgr/user_directory.h"
#include "screens/printers.h"
#include "screens/report_output.h"

namespace quo {

namespace {

// The cast keeps bytes above 127 in names: where char is signed they would compare as negative and
// end the name.
bool is_name_char(char c) { return static_cast<unsigned char>(c) > ' ' && c != '|' && c != ','; }

// Each line of lib/printers or lib/printcap that begins an entry (a letter
// or digit first), at most 511 characters, while the callback goes on; a
// file that cannot be read is said with the message where the mode needs a
// printer (not for -t or the usage).
template <typename Fn>
void for_each_entry_line(const char* file, int message, Fn fn)
{
    // Root and file name are joined with nothing between them, so shared_lib has to end with its
    // own separator.
    const std::string path = found_roots().shared_lib + file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!pm().no_printers_needed)
            tell_user_fmt("%s '%s'", message_text(message), path.c_str());
        return;
    }
    for (std::string line; std::getline(in, line);) {
        // A longer line is cut, not split: getline has already consumed the rest, so the tail
        // can't be taken for another entry.
        if (line.size() > 511)
            line.resize(511);
        if (line.empty() || !std::isalnum(static_cast<unsigned char>(line[0])))
            continue;
        if (!fn(line))
            return;
    }
}

// A name the printer table accepts, by the length rule of the mode.
void take_printer(std::string name)
{
    // Lower-casing comes before the duplicate test, since the list holds lower-case names and the
    // comparison is exact. A name that is empty, already listed or not read by the printer table
    // adds nothing.
    pm_state& p = pm();
    name = lower_text(name);
    if (name.empty() || is_known_printer(name))
        return;
    if (!p.batch && name.size() >= 16) {
        tell_user_fmt("%s '%s' %s %d %s", message_text(PM_PRINTER_NAME), name.c_str(), message_text(PM_EXCEEDS), 15,
                      message_text(PM_CHARACTERS_IGNORED));
        return;
    }
    // The table reader gets its own terminated copy, so the name appended below is the one that
    // was tested.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    if (read_printer_entry(buffer.data()) != 0)
        return;
    append_text(p.printers, name);
}

// The names of the chooser that runs, in the order shown.
std::vector<std::string> g_shown;

const char* shown_name(int i) { return g_shown[size_t(i)].c_str(); }

// A negative entry paints 24 blanks, which clears the row on a page that is not full. The text
// object already at this place is freed first, or objects would pile up there with each repaint.
void paint_printer(int current, int entry, int row, int column, win_rec* w)
{
    char text[32];
    std::snprintf(text, sizeof text, "%-24s", entry >= 0 ? g_shown[size_t(entry)].substr(0, 24).c_str() : "");
    if (screen_obj* old = find_screen_obj(w, obj_type::text, 0, row, column))
        free_screen_obj(old, 0);
    print_at_width(w, current ? 0x40020 : 0x40010, row, column, text, 24, 0, 0, 0);
}

void printer_page_marker(win_rec* w, int current, int page, int count)
{
    // With 25 names and pages of 10, position 0 shows only the right arrow, position 10 shows both
    // (10 + 10 is below 25), and position 15 only the left one (15 + 10 reaches 25). A list that
    // fits one page gets blanks, which wipe an earlier marker.
    char text[40];
    const char* more = message_text(PM_MORE);
    if (count <= page)
        std::snprintf(text, sizeof text, "%10s", "");
    else if (current + page >= count)
        std::snprintf(text, sizeof text, "<- %s   ", more);
    else if (current >= page)
        std::snprintf(text, sizeof text, "<- %s ->", more);
    else
        std::snprintf(text, sizeof text, "   %s ->", more);
    if (screen_obj* old = find_screen_obj(w, obj_type::text, 0, 0, w->width - 1))
        free_screen_obj(old, 0);
    print_at(w, 0x20010 | obj_flag::align, 0, w->width - 1, text);
}

bool printer_chosen(int i)
{
    copy_text(pm().request.printer, g_shown[size_t(i)]);
    return true;
}

// Returns -1 when the window can't be opened, the same value as for a chooser that was left, so
// callers need one test only.
int run_printer_chooser(bool sorted)
{
    win_rec* w = open_pm_window(14, 52, -1, -1, message_text(PM_PRINTERS_TITLE));
    if (!w)
        return -1;
    print_at(w, 0x20010, 13, 1, message_text(PM_SELECT_PRINTER_HINT));
    // The chooser's callbacks are plain functions that find the names through g_shown. The names
    // of a chooser already running are moved aside here and put back at the end, so that one can
    // go on with its own.
    std::vector<std::string> outer = std::move(g_shown);
    g_shown.clear();
    for (int i = 0; i < printer_count(); ++i)
        g_shown.push_back(printer_at(i));
    // The key is cut to 15 characters, the same number as the typed limit below. Names alike in
    // those 15 keep their loaded order because the sort is stable.
    if (sorted)
        std::stable_sort(g_shown.begin(), g_shown.end(), [](const std::string& a, const std::string& b) {
            return lower_text(a.substr(0, 15)) < lower_text(b.substr(0, 15));
        });
    name_chooser c;
    c.window = w;
    c.count = int(g_shown.size());
    c.name = shown_name;
    c.painter = paint_printer;
    c.more_marker = printer_page_marker;
    c.enter = printer_chosen;
    c.typed_limit = sorted ? 15 : 0;
    c.typed_seconds = sorted ? 1 : 0;
    c.help_message = PM_POSITION_HINT;
    const int result = run_name_chooser(c);
    g_shown = std::move(outer);
    free_window(w);
    return result;
}

// ---- the report directory chooser ----

void paint_directory(int entry, int row, win_rec* w)
{
    char text[48];
    std::snprintf(text, sizeof text, "%-40s", entry >= 0 ? std::string(text_at(pm().report_dirs, entry)).substr(0, 40).c_str() : "");
    put_padded_line(w, entry == get_list_current() ? 0x40020 : 0x40010, row, 1, text, 40);
}

bool g_directory_picked = false;

// Commands 0, 1 and 2 follow the order of the buttons in pick_report_directory, so the two must
// change together. A pick and the Home key both return -1; g_directory_picked is what tells them
// apart afterwards.
int directory_command(win_rec*, int command)
{
    if (command == 0 || move_list_by_key(command) == list_key::activated) {
        const int current = get_list_current();
        if (current < 0) {
            set_message_fmt("%s", message_text(PM_NOT_ON_DIRECTORY));
            return -999;
        }
        pm().chosen_dir = text_at(pm().report_dirs, current);
        g_directory_picked = true;
        return -1;
    }
    if (command == 1)
        list_page_down(0);
    else if (command == 2)
        list_page_up(0);
    else if (command == key::home)
        return -1;
    return -999;
}

}  // namespace

int printer_count() { return pm().printers ? pm().printers->count : 0; }
const char* printer_at(int index) { return text_at(pm().printers, index); }

// The match is exact, while the list is lower-case: a name typed by the operator has to be
// lower-cased before it is asked about here.
bool is_known_printer(const std::string& name)
{
    for (int i = 0; i < printer_count(); ++i)
        if (name == printer_at(i))
            return true;
    return false;
}

void load_printers()
{
    pm_state& p = pm();
    free_text_list(p.printers);
    p.printers = new_item_array(25, int32_t(sizeof(char*)), 10);
    const std::string listed = platform::env_or_empty("QUOPRINTERS");
    // Once QUOPRINTERS holds any text the printers file is not read, even if none of the names is
    // accepted.
    if (!listed.empty()) {
        std::string name;
        // The blank added at the end closes the last name. "LP1:lp2,lp1" offers lp1, lp2 and lp1
        // again, and the repeat is dropped if the first was taken.
        for (char c : lower_text(listed) + " ") {
            if (static_cast<unsigned char>(c) > ' ' && c != ':' && c != ',') {
                name += c;
            } else if (!name.empty()) {
                take_printer(name);
                name.clear();
            }
        }
        return;
    }
    // Only the first name of an entry counts: "Laser|hp,x" stops at the bar and offers laser.
    for_each_entry_line("printers", PM_CANT_OPEN_PRINTERS, [](const std::string& line) {
        size_t n = 0;
        while (n < line.size() && is_name_char(line[n]))
            ++n;
        take_printer(line.substr(0, n));
        return true;
    });
}

void load_printer_capabilities()
{
    pm_state& p = pm();
    free_capability_list(p.capabilities);
    p.capabilities = new_item_array(25, int32_t(sizeof(printcap_names*)), 10);
    for_each_entry_line("printcap", PM_CANT_OPEN_PRINTCAP, [&p](const std::string& line) {
        // The names before the first ','.
        std::vector<std::string> words;
        // Blanks separate names just as bars do. "lp1|laser|Big printer,x" is cut at the comma and
        // gives lp1, laser, Big and printer, so the long alias is Big and the fourth word is not
        // kept.
        std::string word;
        for (char c : line.substr(0, line.find(',')) + " ") {
            if (is_name_char(c)) {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (words.empty())
            return true;
        auto* names = new (std::nothrow) printcap_names;
        if (!names)
            return false;
        names->name = words[0];
        if (words.size() > 1)
            names->alias = words[1];
        if (words.size() > 2)
            names->long_alias = words[2];
        // The list stores the pointer, so the entry is deleted here only when it could not be
        // appended. Returning false then ends the reading of the file.
        if (append_item(p.capabilities, &names) != 0) {
            delete names;
            return false;
        }
        return true;
    });
}

void read_operator_defaults()
{
    pm_state& p = pm();
    operator_defaults& d = p.defaults;
    const char* section = p.program_name.c_str();
    const std::string first = printer_count() > 0 ? printer_at(0) : "";
    // The environment supplies just the fallback of the setting below, and only a capital Y or N
    // as its first character counts.
    std::string confirm = platform::env_or_empty("QUOPRINT_CONFIRM_REPRINT");
    if (confirm.empty() || (confirm[0] != 'Y' && confirm[0] != 'N'))
        confirm = "N";
    get_setting("Global", "Printer", first.c_str(), d.printer, sizeof d.printer);
    get_setting(section, "List Sort", "U", d.list_sort, sizeof d.list_sort);
    get_setting(section, "List Filter", "Y", d.list_filter, sizeof d.list_filter);
    get_setting(section, "Print Option First", "Y", d.print_first, sizeof d.print_first);
    get_setting(section, "Confirm Reprint", confirm.c_str(), d.confirm_reprint, sizeof d.confirm_reprint);
    get_setting(section, "Default Scale", "80", d.scale, sizeof d.scale);
    std::vector<char> ids(4096), names(4096);
    get_setting(section, "Form Id", "", ids.data(), int(ids.size()));
    get_setting(section, "Form Name", "", names.data(), int(names.size()));
    read_personal_defaults(ids.data(), names.data());
    print_request& r = p.request;
    // The request starts with no form and the default printer. The form's extras are emptied with
    // it, since they belong to a form.
    copy_text(r.form, p.no_form);
    copy_text(r.printer, std::string(d.printer));
    copy_text(p.scale, std::string(d.scale));
    r.capability[0] = r.preprinted[0] = r.description[0] = 0;
    get_setting(nullptr, nullptr, nullptr, nullptr, 0);
}

void load_report_directories()
{
    pm_state& p = pm();
    free_text_list(p.report_dirs);
    p.report_dirs = new_item_array(15, int32_t(sizeof(char*)), 10);
    // A remote directory stands alone: neither the local report directory nor the alternative ones
    // are listed beside it.
    if (!p.remote_dir.empty()) {
        append_text(p.report_dirs, p.remote_dir);
        return;
    }
    std::string primary = report_directory_in(p.base_dir);
    // For a text that is empty or all blanks the search finds nothing and returns npos, and the
    // erase then empties the string.
    primary.erase(0, primary.find_first_not_of(' '));
    append_text(p.report_dirs, primary);
    const std::string others = platform::env_or_empty("ALTREPORTDIRS");
    std::string name;
    for (char c : others + " ") {
        if (static_cast<unsigned char>(c) > ' ' && c != ';' && c != ',') {
            name += c;
        } else if (!name.empty()) {
            append_text(p.report_dirs, name);
            name.clear();
        }
    }
}

// The directories must be loaded first, because the list's count is read without a test for null.
int pick_report_directory()
{
    static popup_text_item items[] = {
        {0, 1, 0, 0, 0x20010, PM_SELECT_DIRECTORY, nullptr},
        {2, 1, 0, 0, 0x20010, PM_DIRECTORY_PATH, nullptr},
    };
    static menu_button buttons[] = {
        {-1, 0, MSG_SELECT, PM_SELECT_DIRECTORY},
        {-1, 0, MSG_NEXT_SCR, MSG_HINT_NEXT_SCREEN},
        {-1, 0, MSG_PREV_SCR, MSG_HINT_PREV_SCREEN},
    };
    on_row(buttons, 3, 11, 60);
    g_directory_picked = false;
    popup_list(12, 60, -1, -1, nullptr, items, 2, buttons, 3, 0, 3, 9, pm().report_dirs->count, 0, 1,
               paint_directory, directory_command, 0);
    return g_directory_picked ? 1 : -1;
}

int choose_printer() { return run_printer_chooser(false); }
int choose_printer_sorted() { return run_printer_chooser(true); }

int choose_printer_for_form(int)
{
    print_request& r = pm().request;
    // Only a real form that has a default entry limits the choice to the form's printers.
    // Otherwise the form is reset to no_form, and its capability, preprinted name and description
    // are cleared so that they don't go along with a freely chosen printer.
    if (forms_exist() && r.form[0] && pm().no_form != r.form && find_default_form(r.form, nullptr)) {
        choose_form_printer();
        return 0;
    }
    copy_text(r.form, pm().no_form);
    choose_printer();
    r.capability[0] = r.preprinted[0] = r.description[0] = 0;
    return 0;
}

std::string build_address_text(const std::string& text)
{
    std::string out;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
            continue;
        }
        // Login names in the old text are dropped here and rebuilt from the selection below, so a
        // user no longer selected disappears. The old "..." goes too and can't pile up.
        if (!word.empty() && is_mail_address(word) && word != "...")
            out += (out.empty() ? "" : " ") + word;
        word.clear();
    }
    const user_directory* d = pm().users;
    for (int i = 0; i < user_count(d); ++i) {
        const user_entry* e = user_at(d, i);
        if (!e->selected)
            continue;
        // The sum counts the separating blank. With 44 characters held, a name of 4 gives 49 and
        // fits, while one of 5 gives 50 and becomes "...". The addresses kept above are not cut by
        // this limit.
        if (out.size() + 1 + e->name.size() >= 50) {
            out += (out.empty() ? "" : " ") + std::string("...");
            break;
        }
        out += (out.empty() ? "" : " ") + e->name;
    }
    return out;
}

int choose_mail_users(int)
{
    if (!pm().users)
        return 0;
    // The text is rebuilt whatever the chooser returned, so it follows the selected marks as they
    // now stand.
    choose_users(pm().users);
    copy_text(pm().mail.users, build_address_text(pm().mail.users));
    return 0;
}

}  // namespace quo
