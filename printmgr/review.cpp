/*
 * Runs the operator's review: review_reports prepares the request and the selection, then leads to
 * the command row of one report, to the list screen or to the row of an empty list. The screens
 * share pm().request, the list in report_lists(), the reader's open report and g_review. The
 * results of the commands are not looked at; the list and single-report loops compare
 * report_list_count before and after instead, to learn that reports went away. Between the screens
 * -1 means leave, back_to_entry the field entry again and 0 a list to be shown anew.
 */
#include "printmgr/review.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/alarm.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "printmgr/conversion.h"
#include "printmgr/dialogs.h"
#include "printmgr/field_checks.h"
#include "printmgr/forms.h"
#include "printmgr/housekeeping.h"
#include "printmgr/list_keys.h"
#include "printmgr/mailing.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/print_manager.h"
#include "printmgr/printer_lists.h"
#include "printmgr/printing.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"
#include "printmgr/usage_summary.h"
#include "printmgr/viewer.h"

namespace quo {

namespace {

review_state g_review;
// Set when a review starts and cleared by reset_review_state, so review_reports answers a nested
// or second call with -1 until then.
bool g_guard = false;

// Commands of the review screen's row beyond the buttons.
constexpr int back_to_entry = -100;  // Correct: the field entry again
constexpr int count_changed = -101;

// Nine characters and the end byte; select_reports_by_name writes its corrected text back with the
// same limit of 10. The entry fields point here, so the buffer has to outlive the screens.
char g_pattern_field[10] = "";  // the review screen's spool name field

// The list and single-report loops find the command through the button's position in their vector,
// because the order of the buttons varies with the settings.
enum command : int {
    cmd_print, cmd_show, cmd_remove, cmd_flag, cmd_list, cmd_correct, cmd_other, cmd_xtra, cmd_window,
    cmd_tag, cmd_untag_all, cmd_detail, cmd_all, cmd_unprinted,
};

struct command_button {
    command what;
    int label, help;
};

menu_button button_of(const command_button& c)
{
    menu_button b;
    b.label = c.label;
    b.help = c.help;
    // One more than the command, so that cmd_print, which is 0, does not give the id 0.
    b.id = int16_t(c.what + 1);
    return b;
}

// Pads with blanks up to the width, so a shorter text wipes out a longer one drawn before it, and
// cuts what is too long. The buffer limits the width to 159.
void text_at_width(win_rec* w, uint32_t flags, int row, int column, const std::string& text, int width)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%-*.*s", width, width, text.c_str());
    put_padded_line(w, flags, row, column, buffer, width);
}

// The fields of the review screen (and of the detail window): the spool
// name, then form, printer, from and to page, copies and page length.
int32_t g_pattern_state = 1;
// The fields edit their buffers in place: all but the first write straight into pm().request, so
// what is typed stays when the vector goes. The name has to remain first, because the Correct
// command of the detail window skips it by position.
std::vector<group_field> review_fields()
{
    print_request& r = pm().request;
    auto make = [](int row, char* buffer, int size, int (*check)(char*), int help, int (*action)(int)) {
        group_field f;
        f.row = row;
        f.column = 18;
        f.text = buffer;
        f.buffer_size = size;
        f.check = check;
        f.help = help;
        f.action = action;
        return f;
    };
    g_pattern_state = pm().restricted ? 0 : 1;
    std::vector<group_field> fields = {
        make(2, g_pattern_field, sizeof g_pattern_field, select_reports_by_name, PM_PATTERN_HELP, nullptr),
        make(6, r.form, sizeof r.form, check_form_name, PM_FORM_HELP, choose_any_form),
        make(8, r.printer, sizeof r.printer, check_review_printer, PM_PRINTER_HELP, choose_printer_for_form),
        make(9, r.from_page, sizeof r.from_page, check_from_page, PM_FROM_PAGE_HELP, nullptr),
        make(10, r.to_page, sizeof r.to_page, check_to_page, PM_TO_PAGE_HELP, nullptr),
        make(11, r.copies, sizeof r.copies, check_copies, PM_COPIES_HELP, nullptr),
        make(12, r.page_length, sizeof r.page_length, check_page_length, 0, nullptr),
    };
    // The field keeps this address after the function has returned, which is why the state is not
    // a local variable.
    fields[0].state = &g_pattern_state;
    return fields;
}

// The rows here, in review_fields and in show_report_info belong together and have to be changed
// together. Row 3, the creator, is used by the detail window alone.
void show_labels(win_rec* w, bool details)
{
    struct item {
        int row, message;
    };
    static const item review_items[] = {{2, PM_NAME_LABEL},    {4, PM_CREATED_LABEL},         {5, PM_SIZE_LABEL},
                                        {6, PM_REPORT_FORM_LABEL}, {8, PM_REVIEW_PRINTER_LABEL}, {9, PM_REVIEW_FROM_LABEL},
                                        {10, PM_REVIEW_TO_LABEL},  {11, PM_REVIEW_COPIES_LABEL}, {12, PM_PAGE_LENGTH_LABEL}};
    for (const item& i : review_items)
        print_at(w, 0x20010, i.row, 0, message_text(i.message));
    if (details)
        print_at(w, 0x20010, 3, 0, message_text(PM_CREATED_BY_LABEL));
}

// The size text of the report: pages, characters, width and length.
std::string size_text()
{
    const open_report_state& r = open_report_state_of();
    std::string out;
    char part[64];
    if (r.page_count > 0) {
        std::snprintf(part, sizeof part, "%d %s, ", int(r.page_count),
                      message_text(r.page_count > 1 ? PM_PAGES_WORD : PM_PAGE_WORD));
        out += part;
    }
    std::snprintf(part, sizeof part, "%d %s", int(r.info.size), message_text(PM_CHARACTERS));
    out += part;
    // A width or length of 0 is left out. With 80 and 66 both appear, separated by a comma; with
    // one of them the brackets hold it alone, and with neither there are no brackets.
    if (r.width > 0 || r.page_length > 0) {
        out += "  (";
        if (r.width > 0) {
            std::snprintf(part, sizeof part, "%s=%d", message_text(PM_WIDTH), int(r.width));
            out += part;
        }
        if (r.width > 0 && r.page_length > 0)
            out += ", ";
        if (r.page_length > 0) {
            std::snprintf(part, sizeof part, "%s=%d", message_text(PM_LENGTH), int(r.page_length));
            out += part;
        }
        out += ")";
    }
    return out;
}

// Takes its data from the reader's open report, so load_current_report has to come first. Each
// text is padded to its full width, which clears what an earlier report left there.
void show_report_info(win_rec* w, bool details)
{
    const open_report_state& r = open_report_state_of();
    // The title begins at column 28 and is cut to the window: a width of 60 leaves 32 characters,
    // one of 70 leaves 42.
    text_at_width(w, 0, 2, 28, r.title, 46 > w->width - 28 ? w->width - 28 : 46);
    if (details)
        text_at_width(w, 0, 3, 18, r.info.owner_name, 16);
    text_at_width(w, 0, 4, 18, calendar_time(r.info.modified), 25);
    const int status = r.status == report_status::printed    ? PM_PRINTED
                       : r.status == report_status::spooling ? PM_BEING_SPOOLED
                       : r.status == report_status::batched  ? PM_BATCHED
                                                             : 0;
    // Without a status 13 blanks are written, so the word goes from the screen when the status is
    // taken back.
    text_at_width(w, status ? 0x20 : 0, 4, 45, status ? message_text(status) : "", 13);
    text_at_width(w, 0, 5, 18, size_text(), std::min(50, w->width - 18));
    text_at_width(w, 0, 8, 34, pm().request.description, std::min(30, w->width - 34));
}

// An interrupt during the review: every wait answers Escape from now on
// (the exit-all state), so that each screen ends as the operator's Escape
// ends it, and the program then exits with the signal's number. Nothing is
// unwound from inside the handler, which may run at the end of a file
// operation.
void interrupted(int sig)
{
    pm().signal_exit = sig;
    messages_state().no_input_mode = -1;
}

// ---- the list screen ------------------------------------------------------------

void paint_report_row(int entry, int row, win_rec* w)
{
    // A negative or outlying index gives a blank row, which clears a report that stood there
    // before.
    const report_entry* e = entry >= 0 ? report_at(entry) : nullptr;
    if (!e) {
        put_padded_line(w, 0, row, 0, "", 80);
        return;
    }
    char tag[8] = "   ";
    if (e->tag)
        std::snprintf(tag, sizeof tag, "%3d", int(e->tag));
    const char status = e->status == report_status::printed    ? 'Y'
                        : e->status == report_status::batched  ? 'B'
                        : e->status == report_status::spooling ? 'S'
                                                               : ' ';
    // A report that could not be read has no time to show.
    const std::string when = e->time != 0 ? calendar_time(e->time).substr(4, 12) : std::string(12, ' ');
    char pages[16] = "    ";
    if (e->pages > 0)
        std::snprintf(pages, sizeof pages, "%4d", int(e->pages));
    char line[128];
    // The parts fill columns 1-3 with the tag, 5-21 with the name, 29 with the status, 31-42 with
    // the time, 44-47 with the pages and 49-79 with the title, 80 characters in all. A changed
    // width here has to be followed in show_list_headings.
    std::snprintf(line, sizeof line, " %3s %-17.17s       %c %-12s %-4s %-31.31s", tag, e->name.c_str(), status,
                  when.c_str(), pages, e->title.c_str());
    put_padded_line(w, 0x40010, row, 0, line, 80);
}

// With an owner filter the line begins with that owner's share and the scan's totals move to
// column 40; otherwise the totals stand alone at column 0.
void show_list_line0(win_rec* w)
{
    const pm_state& p = pm();
    const scan_counters& c = report_scan();
    int column = 0;
    clear_window_area(w, 0, 0, 1, w->width, 1);
    if (p.owner[0]) {
        long count = 0, kb = 0;
        const report_list* l = report_lists().list;
        // Counts over the entries, not the view, so the unprinted filter does not change the
        // figures.
        for (int i = 0; l && i < l->entries->count; ++i) {
            const report_entry* e = *static_cast<report_entry**>(item_at(l->entries, i));
            if (e->owner == p.owner) {
                ++count;
                // Rounded up per report as in next_report_file, so that the two sums on the line
                // can be compared.
                kb += (long(e->size) + 1023) / 1024;
            }
        }
        char text[80];
        std::snprintf(text, sizeof text, "%s = %6ld %s = %6ldK", message_text(PM_SELECTED_REPORTS), count,
                      message_text(PM_SIZE), kb);
        print_at(w, 0, 0, 0, text);
        column = 40;
    }
    char text[80];
    std::snprintf(text, sizeof text, "%s = %6ld %s = %6ldK", message_text(PM_TOTAL_REPORTS), c.files_seen,
                  message_text(PM_SIZE), c.total_kb);
    print_at(w, 0, 0, column, text);
    if (!g_review.unprinted_only)
        print_at(w, 0, 0, 77, message_text(PM_ALL));
}

void show_tagged_count(win_rec* w)
{
    const report_list* l = report_lists().list;
    char text[32];
    // The count takes at least three places, so up to 999 the text keeps its length and its column
    // and covers the former one completely.
    std::snprintf(text, sizeof text, "%s = %-3d", message_text(PM_TAGGED), l ? int(l->tagged_count) : 0);
    text_at_width(w, 0x20010, 2, 80 - int(std::strlen(text)), text, int(std::strlen(text)));
}

// Rows 2 and 3 head the list and row 21 closes it; rows 4 to 20 belong to the list view and row 22
// to the buttons.
void show_list_headings(win_rec* w)
{
    print_at(w, 0x20010, 2, 1, message_text(PM_SEQ));
    print_at(w, 0x20010, 2, 6, message_text(PM_FILE_HEADING));
    print_at(w, 0x20010, 2, 23, message_text(PM_PRINTED));
    print_at(w, 0x20010, 2, 31, message_text(PM_DATE_TIME));
    print_at(w, 0x20010, 2, 44, message_text(PM_PAGES));
    print_at(w, 0x20010, 2, 51, message_text(PM_REPORT_NAME));
    const std::string rule(80, '-');
    print_at(w, 0, 3, 0, rule.c_str());
    print_at(w, 0, 21, 0, rule.c_str());
}

// The command loops start at position 0, so the first of the two is the one offered when a screen
// opens. A restricted review begins with Print whatever the setting says.
std::vector<command_button> print_and_show(bool list_screen)
{
    const bool print_first = pm().defaults.print_first[0] == 'Y' || pm().restricted;
    const command_button print{cmd_print, PM_PRINT, list_screen ? PM_PRINT_LIST_HELP : PM_PRINT_HELP};
    const command_button show{cmd_show, PM_SHOW, list_screen ? PM_SHOW_LIST_HELP : PM_SHOW_HELP};
    return print_first ? std::vector<command_button>{print, show} : std::vector<command_button>{show, print};
}

int review_one_report(win_rec* w, bool from_list, bool details);

// Needs a list with at least one visible report, which review_report_list checks before the call.
// Answers 0 to have the list filtered and shown again, -1 when the list is gone, and otherwise the
// key that ended the row.
int run_list_commands(win_rec* w)
{
    report_list* l = report_lists().list;
    if (report_scan().inaccessible > 0)
        tell_user_fmt("%s: %ld %s", message_text(PM_WARNING), report_scan().inaccessible, message_text(PM_INACCESSIBLE));
    // The measure for the commands below: another count afterwards means that the view and the
    // cursor have to be set up anew.
    const int count = report_list_count();
    bool xml_shown = false;
    std::vector<command_button> commands;
    std::vector<menu_button> buttons;
    auto build = [&](bool xml) {
        commands = print_and_show(true);
        const command_button rest[] = {
            {cmd_remove, MSG_REMOVE, PM_REMOVE_LIST_HELP}, {cmd_tag, PM_TAG, PM_TAG_HELP},
            {cmd_untag_all, PM_UNTAG_ALL, PM_UNTAG_ALL_HELP}, {cmd_detail, PM_DETAIL, PM_DETAIL_HELP},
            {cmd_flag, PM_FLAG, PM_FLAG_HELP},             {cmd_all, PM_ALL, PM_ALL_REPORTS_HELP},
            {cmd_unprinted, PM_UNPRINTED, PM_UNPRINTED_PRINT_HELP}, {cmd_other, PM_OTHER, PM_OTHER_HELP},
            {cmd_xtra, PM_XTRA, PM_EXTRA_MENU},
        };
        commands.insert(commands.end(), std::begin(rest), std::end(rest));
        // Window comes last, so the other buttons keep their positions whether or not it is there.
        if (!xml)
            commands.push_back({cmd_window, PM_WINDOW, PM_WINDOW_LIST_HELP});
        buttons.clear();
        for (const command_button& c : commands)
            buttons.push_back(button_of(c));
        on_row(buttons.data(), int(buttons.size()), 22);
        place_buttons(w, buttons.data(), int(buttons.size()), 0);
        clear_window_area(w, 22, 0, 1, w->width, 1);
    };
    build(false);
    int start = 0;
    int last = 0;
    // On while the command row runs; each way out that still has a list sets it back to 0.
    l->tag_mode = 1;
    for (;;) {
        // Without tags the commands work on the current entry, with tags on the chain. It is
        // settled on every pass, because Tag and Untag change the answer.
        g_review.operate_on_current = l->tagged_count == 0;
        const int current = std::max(0, get_list_current());
        // The cursor lives in the list view; it is copied into the list, where load_current_report
        // looks for it.
        l->current = current;
        const report_entry* e = report_at(current);
        const bool xml = e && e->xml;
        // The row is rebuilt only when the cursor passes from a text report to an XML one or back.
        if (xml != xml_shown) {
            build(xml);
            xml_shown = xml;
        }
        show_list_line0(w);
        show_tagged_count(w);
        const int code = choose_button(w, buttons.data(), int(buttons.size()), start, 1, 0);
        last = code;
        // Negative codes are keys, the others button positions. A key other than home goes to the
        // list, and the next pass looks at the entry the cursor is then on.
        if (code < 0) {
            if (code == key::home)
                break;
            move_list_by_key(code);
            continue;
        }
        start = code;
        // Printing and flagging change the status of every report they
        // work on, the tagged ones too: their rows are drawn again.
        bool statuses_changed = false;
        switch (commands[size_t(code)].what) {
        case cmd_print:
            print_reports(false);
            statuses_changed = true;
            break;
        case cmd_show:
            show_report(true);
            break;
        case cmd_remove:
            remove_reports(true);
            break;
        case cmd_tag:
            toggle_report_tag(current);
            // The row is drawn with its new number before the cursor leaves it. Moving on lets the
            // same button tag one report after another.
            redraw_list_entry();
            list_line_down();
            break;
        case cmd_untag_all:
            if (l->tagged_count > 0) {
                clear_report_tags();
                repaint_list();
            }
            break;
        case cmd_detail:
            show_report_details();
            break;
        case cmd_flag:
            toggle_printed_status();
            statuses_changed = true;
            break;
        case cmd_all:
            // Only the flag changes here; the view for it is made by the next pass of
            // review_report_list. list_reset sends the cursor to the last report, because a row of
            // the former view means nothing in the new one.
            g_review.unprinted_only = !g_review.unprinted_only;
            g_review.list_reset = true;
            l->tag_mode = 0;
            return 0;
        case cmd_unprinted:
            print_unprinted_reports();
            statuses_changed = true;
            break;
        case cmd_other:
            print_reports(true);
            statuses_changed = true;
            break;
        case cmd_xtra:
            extra_menu(w);
            break;
        case cmd_window:
            show_report(false);
            break;
        default:
            break;
        }
        // A command can have replaced or freed the list, so the pointer is fetched again before it
        // is used.
        l = report_lists().list;
        if (!l)
            return -1;
        // After a removal the 0 brings a new pass of review_report_list, which filters, sorts and
        // paints from the start.
        if (report_list_count() != count) {
            l->tag_mode = 0;
            return 0;
        }
        if (statuses_changed)
            repaint_list();
    }
    l->tag_mode = 0;
    return last;
}

// ---- the review screen ------------------------------------------------------------

int run_row(win_rec* w, std::vector<command_button>& commands, int start)
{
    // Answers a button position or a negative key code. The buttons are made from the vector on
    // each call, so a changed set of commands takes effect by itself, and the row is wiped before
    // the chosen command runs.
    std::vector<menu_button> buttons;
    for (const command_button& c : commands)
        buttons.push_back(button_of(c));
    on_row(buttons.data(), int(buttons.size()), w->lines - 1);
    place_buttons(w, buttons.data(), int(buttons.size()), 0);
    const int code = choose_button(w, buttons.data(), int(buttons.size()), start, 1, 0);
    clear_window_area(w, w->lines - 1, 0, 1, w->width, 1);
    return code;
}

}  // namespace

review_state& review() { return g_review; }

void reset_review_state()
{
    g_review = review_state{};
    g_guard = false;
}

void show_review_header(win_rec* w)
{
    const std::string& dir = pm().shown_dir;
    // Cleared first, because a shorter directory set to the right edge would leave the beginning
    // of a longer one standing.
    clear_window_area(w, 0, 0, 1, w->width, 1);
    print_at(w, obj_flag::align | obj_flag::right_edge, 0, w->width - 1, dir.c_str());
}

// Opens the current report and fills the request for it. Answers 1 on success, and 0 when there is
// no list, no visible report or the report cannot be opened; the request is then left as it was.
int load_current_report(int open_flags)
{
    pm_state& p = pm();
    report_list* l = report_lists().list;
    if (!l || report_list_count() <= 0)
        return 0;
    // A cursor beyond the end opens the last visible report.
    report_entry* e = report_at(std::min(l->current, report_list_count() - 1));
    if (!e || open_report(e->name, open_flags != 0, true) < 0)
        return 0;
    p.xml_report = e->xml;
    copy_text(g_pattern_field, e->name.substr(0, 9));
    // After Correct on the review screen keep_pattern is set, and the form and printer entered
    // before survive the reload. Pages, copies and page length below go back to their starting
    // values in either case.
    if (!g_review.keep_pattern) {
        print_request& r = p.request;
        const open_report_state& o = open_report_state_of();
        copy_text(r.form, o.form_type);
        copy_text(r.printer, std::string(p.defaults.printer));
        r.capability[0] = r.preprinted[0] = r.description[0] = 0;
        // The operator's default printer holds unless the report names a form that has a default
        // entry; that entry then supplies printer, capability, preprinted and description
        // together.
        if (!o.form_type.empty() && o.form_type != p.no_form)
            if (const form_entry* f = find_default_form(o.form_type, nullptr)) {
                copy_text(r.printer, f->printer);
                copy_text(r.capability, f->capability);
                copy_text(r.preprinted, f->preprinted);
                copy_text(r.description, f->description);
            }
    }
    copy_text(p.request.from_page, "1");
    copy_text(p.request.to_page, "9999");
    copy_text(p.request.copies, "1");
    copy_text(p.request.page_length, std::string(p.page_length_text));
    return 1;
}

// Answers -1 to leave, 0 when All has switched the filter, and back_to_entry for Correct. The
// other choices run their command and come back to the row, so a list they may have changed is not
// looked at until the operator leaves.
int review_empty_list(win_rec* w, bool list_screen)
{
    // The command values merely give the buttons their ids here: the form button carries
    // cmd_print, for example. The switch below goes by position, so a button put in between shifts
    // its cases.
    std::vector<command_button> commands = {
        {cmd_print, PM_FORM, PM_FORM_TYPE_HELP_EMPTY}, {cmd_show, PM_FORMS_MAINT, PM_FORMS_MAINT_HELP},
        {cmd_remove, MSG_REMOVE, PM_PURGE_HELP},       {cmd_flag, PM_DEFAULTS, PM_DEFAULTS_HELP},
        list_screen ? command_button{cmd_all, PM_ALL, PM_ALL_REPORTS_HELP}
                    : command_button{cmd_correct, MSG_CORRECT, PM_CORRECT_SCREEN_HELP},
    };
    std::vector<menu_button> buttons;
    for (const command_button& c : commands)
        buttons.push_back(button_of(c));
    buttons[1].level = 7;
    on_row(buttons.data(), 5, w->lines - 1);
    place_buttons(w, buttons.data(), 5, 0);
    int start = 0;
    for (;;) {
        const int code = choose_button(w, buttons.data(), 5, start, 1, 0);
        if (code < 0) {
            if (code == key::home || code == key::page_up)
                return -1;
            continue;
        }
        start = code;
        switch (code) {
        case 0:
            set_printer_form_type();
            break;
        case 1:
            save_personal_forms();
            break;
        case 2:
            purge_reports();
            break;
        case 3:
            save_user_defaults();
            break;
        default:
            if (list_screen) {
                g_review.unprinted_only = !g_review.unprinted_only;
                g_review.list_reset = true;
                return 0;
            }
            return back_to_entry;
        }
    }
}

namespace {

// The command row of one report: the review screen's, the detail
// window's, or the restricted review's.
int review_one_report(win_rec* w, bool from_list, bool details)
{
    pm_state& p = pm();
    // The loop below answers -1 for leaving, back_to_entry for Correct on the review screen, and
    // the last button's position once a command has changed this count.
    const int count = report_list_count();
    std::vector<command_button> commands;
    auto build = [&] {
        commands = print_and_show(false);
        // A restricted review gets Correct and Extra after the first two buttons and nothing else.
        if (p.restricted) {
            commands.push_back({cmd_correct, MSG_CORRECT, PM_CORRECT_SCREEN_HELP});
            commands.push_back({cmd_xtra, PM_XTRA, PM_EXTRA_MENU});
            return;
        }
        commands.push_back({cmd_remove, MSG_REMOVE, PM_REMOVE_LIST_HELP});
        commands.push_back({cmd_flag, PM_FLAG, PM_FLAG_HELP});
        if (!from_list)
            commands.push_back({cmd_list, PM_LIST, PM_LIST_ALL_HELP});
        commands.push_back({cmd_correct, MSG_CORRECT, PM_CORRECT_SCREEN_HELP});
        commands.push_back({cmd_other, PM_OTHER, PM_OTHER_HELP});
        commands.push_back({cmd_xtra, PM_XTRA, PM_EXTRA_MENU});
        if (!p.xml_report)
            commands.push_back({cmd_window, PM_WINDOW, PM_WINDOW_HELP});
    };
    build();
    std::vector<group_field> fields = review_fields();
    int start = 0;
    int last = 0;
    for (;;) {
        // Drawn on every pass, because flagging, corrections and the extra menu can change the
        // status or the request.
        show_report_info(w, details);
        show_field_group(w, fields.data(), int(fields.size()));
        // Remembered because the defaults entry of the extra menu can change whether Print or Show
        // comes first; the row is then rebuilt below.
        const char print_first = p.defaults.print_first[0];
        const int code = run_row(w, commands, start);
        last = code;
        if (code < 0) {
            if (code == key::home || code == key::page_up)
                return -1;
            continue;
        }
        start = code;
        switch (commands[size_t(code)].what) {
        case cmd_show:
            show_report(true);
            // review_reports reads this: once the report has been printed or shown, a change in
            // the number of reports ends the whole review instead of asking for another name.
            g_review.printed_or_shown = true;
            break;
        case cmd_print:
            print_reports(false);
            g_review.printed_or_shown = true;
            break;
        case cmd_remove:
            remove_reports(true);
            break;
        case cmd_flag:
            toggle_printed_status();
            break;
        case cmd_window:
            show_report(false);
            g_review.printed_or_shown = true;
            break;
        case cmd_list: {
            // The list of this one report is set aside while a list of all names, still under the
            // owner filter, is built and reviewed. The unprinted flag is kept as well, since the
            // All button of that list switches it.
            saved_report_list saved = take_report_list();
            const bool unprinted = g_review.unprinted_only;
            copy_text(p.pattern, "?*");
            set_message_fmt("%s", message_text(PM_SEARCHING));
            build_report_list();
            review_report_list();
            free_report_list();
            put_report_list_back(saved);
            g_review.unprinted_only = unprinted;
            // The scan has opened other files through the same reader, so the report and its
            // request are loaded again.
            load_current_report(1);
            break;
        }
        case cmd_correct:
            // The name field is left out here, because a new name would replace the list this
            // report came from. settings_corrected marks the list, and build_report_list clears
            // the mark when the selection changes.
            if (from_list || details) {
                enter_field_group(w, fields.data() + 1, int(fields.size()) - 1, 0);
                report_lists().settings_corrected = true;
            } else {
                // The entry itself takes place in review_reports; keep_pattern makes it leave the
                // name standing and load_current_report leave the form and printer.
                g_review.keep_pattern = true;
                return back_to_entry;
            }
            break;
        case cmd_other:
            print_reports(true);
            break;
        case cmd_xtra:
            extra_menu(w);
            break;
        default:
            break;
        }
        // The report that went may be this one, so the row ends before anything of it is drawn
        // again.
        if (report_list_count() != count)
            return last;
        if (p.defaults.print_first[0] != print_first)
            build();
        // A command can leave the report closed, and the next pass reads its header.
        if (open_report_state_of().handle < 0)
            load_current_report(0);
    }
}

}  // namespace

// The report is loaded before the row runs, and detail_window is on just for that time. If it
// cannot be opened, the window closes again at once.
void show_report_details()
{
    pm_state& p = pm();
    win_rec* w = open_pm_window(16, 60, -1, -1, message_text(PM_TITLE));
    if (!w)
        return;
    show_review_header(w);
    show_labels(w, true);
    if (load_current_report(1)) {
        p.detail_window = true;
        review_one_report(w, true, true);
        p.detail_window = false;
    }
    free_window(w);
}

// Can be opened from another screen, so the caller's list view and list_window are saved and put
// back rather than cleared. Answers -1 when its window cannot be opened and 0 otherwise; how the
// operator left it is not reported.
int review_report_list()
{
    pm_state& p = pm();
    win_rec* w = open_pm_window(23, 80, -1, -1, message_text(PM_TITLE));
    if (!w)
        return -1;
    show_list_headings(w);
    const bool outer_list = p.list_window;
    p.list_window = true;
    g_review.list_reset = true;
    list_view* saved = save_list_view();
    int result = 0;
    for (;;) {
        show_list_line0(w);
        // Either call drops the tags and changes what is visible, so the count and the rows are
        // taken after it.
        if (g_review.unprinted_only)
            set_report_filter(is_unprinted_report);
        else
            clear_report_filter();
        const int count = report_list_count();
        set_list_view(w, 4, 20, std::max(0, count), paint_report_row);
        if (count > 0) {
            set_message_fmt("%s", message_text(PM_SORTING));
            // Time runs upwards, so the newest report comes last, where the cursor starts. Any
            // setting but 'D' sorts by owner first, and the last row is then the newest report of
            // the last owner.
            sort_report_list(p.defaults.list_sort[0] != 'D');
            clear_message_line();
            // The last entry current, the list filled from its first row.
            const int rows = 20 - 4 + 1;
            // With 40 reports and 17 rows the list starts at entry 23, and 16 steps down reach
            // entry 39. With 5 reports it starts at entry 0 and takes 4 steps.
            show_list_at(std::max(0, count - rows), 1);
            for (int i = std::max(0, count - rows); i < count - 1; ++i)
                list_line_down();
            // Unless the list was reset, the cursor climbs back to the remembered row, limited to
            // the last one: from entry 39 to entry 30 it takes 9 steps.
            if (!g_review.list_reset && g_review.remembered_row >= 0) {
                const int row = std::min(g_review.remembered_row, count - 1);
                for (int at = count - 1; at > row; --at)
                    list_line_up();
            }
            // Both serve one pass; a later one begins at the last report unless a row is
            // remembered again.
            g_review.list_reset = false;
            g_review.remembered_row = -1;
            result = run_list_commands(w);
        } else {
            // The rows and the list's own buttons go: the empty list has
            // buttons of its own on the same row.
            clear_window_area(w, 4, 0, 17, 80, 1);
            clear_window_area(w, 22, 0, 1, w->width, 1);
            result = review_empty_list(w, true);
        }
        if (result == -1)
            break;
    }
    restore_list_view(saved);
    p.list_window = outer_list;
    free_window(w);
    return 0;
}

// The chosen function runs after popup_menu has returned, not inside the menu's callback. Leaving
// without a choice runs nothing.
void extra_menu(win_rec*)
{
    struct entry {
        int label, help;
        int (*run)();
    };
    static const entry entries[] = {
        {PM_TEXT_FILE_CREATE, PM_TEXT_FILE_CREATE_HELP, convert_reports},
        {PM_PCL_CONVERT, PM_PCL_CONVERT_HELP, convert_pcl_form},
        {PM_FAX, PM_FAX_HELP, say_option_unavailable},
        {PM_MAIL_REPORTS, PM_MAIL_REPORTS_HELP, mail_reports},
        {PM_GRANT_ACCESS, PM_GRANT_TITLE, grant_report_access},
        {PM_FORM_TYPE_ENTRY, PM_FORM_TYPE_ENTRY_HELP, set_printer_form_type},
        {PM_FORMS_MAINTENANCE, PM_FORMS_MAINT_HELP, [] {
             // The wrapper supplies the int result that the table's function type asks for.
             save_personal_forms();
             return 0;
         }},
        {PM_REMOVE_MULTIPLE, PM_PURGE_HELP, purge_reports},
        {PM_DEFAULTS_ENTRY, PM_DEFAULTS_HELP, save_user_defaults},
        {PM_PRINTER_QUEUE, PM_PRINTER_QUEUE_HELP, show_print_queue},
        {PM_CANCEL_JOB, PM_CANCEL_JOB_HELP, cancel_print_job},
        {PM_USER_SUMMARY, PM_USER_SUMMARY_HELP, show_usage_summary},
    };
    constexpr int n = int(sizeof entries / sizeof entries[0]);
    menu_button items[n];
    for (int i = 0; i < n; ++i) {
        // Menu and table have the same order, with entry 0 on row 1, so the chosen index leads
        // straight to the function.
        items[i].label = entries[i].label;
        items[i].help = entries[i].help;
        items[i].row = int16_t(i + 1);
        items[i].column = 1;
    }
    // Static because the callback is a plain function pointer and cannot capture a local variable.
    // The assignment that follows is needed too, as the initial value is set on the first call
    // only.
    static int chosen = -1;
    chosen = -1;
    popup_menu(n + 2, 22, -1, 57, message_text(PM_EXTRA_MENU), nullptr, 0, items, n, 20,
               [](win_rec*, int index) {
                   chosen = index;
                   return index;
               },
               0);
    if (chosen >= 0 && chosen < n)
        entries[chosen].run();
}

// There are two ways in. With a report already named the review screen opens on it; otherwise all
// names are tried, and more than one report goes straight to the list screen, whose end is then
// the end of the review.
int review_reports(int argc, char** argv)
{
    pm_state& p = pm();
    if (g_guard) {
        ring_bell();
        return -1;
    }
    g_guard = true;
    p.batch = false;
    messages_state().batch_mode = false;
    set_signal_handler(SIGINT, interrupted);
    set_signal_handler(SIGTERM, interrupted);
    // Read at the start, because select_reports_by_owner writes single_report anew.
    const bool named = p.single_report;
    start_print_manager(argc, argv);
    if (choose_report_directory(true) == 0)
        return 0;
    print_request& r = p.request;
    copy_text(r.from_page, "1");
    copy_text(r.to_page, "9999");
    copy_text(r.copies, "1");
    copy_text(r.page_length, std::string(p.page_length_text));
    copy_text(r.printer, std::string(p.defaults.printer));
    g_review.unprinted_only = p.defaults.list_filter[0] == 'Y';
    bool selected = false;
    if (!named) {
        copy_text(p.pattern, "?*");
        // A copy, because select_reports_by_owner may empty the text it is given and then writes
        // it into p.owner itself.
        char owner[sizeof p.owner];
        copy_text(owner, std::string(p.owner));
        select_reports_by_owner(owner);
        const int count = report_list_count();
        if (count > 1) {
            review_report_list();
            return 0;
        }
        // Finding no report does not end the review: the screen opens and the operator enters a
        // name.
        selected = count == 1;
    } else {
        build_report_list();
        selected = report_list_count() == 1;
    }
    win_rec* w = open_pm_window(16, 70, 0, 0, message_text(PM_TITLE));
    if (!w)
        return 0;
    show_review_header(w);
    show_labels(w, false);
    std::vector<group_field> fields = review_fields();
    // One pass settles the name, loads the report, runs its commands and then makes way for the
    // next name. selected says that the report is already known, so that the field entry can be
    // skipped.
    for (;;) {
        clear_message_line();
        const std::string pattern = p.pattern;
        copy_text(g_pattern_field, pattern == "?*" ? "" : pattern_shown(pattern).substr(0, 9));
        int entry = 0;
        if (selected) {
            build_report_list();
            g_review.operate_on_current = true;
            // A report that cannot be opened turns the pass into a normal field entry with an
            // empty name.
            if (!load_current_report(1)) {
                selected = false;
                copy_text(g_pattern_field, "");
                entry = enter_field_group(w, fields.data(), int(fields.size()), 0);
            } else {
                show_field_group(w, fields.data(), int(fields.size()));
            }
        } else {
            // Emptied for a new choice, but left standing when Correct brought the operator here.
            if (!g_review.keep_pattern)
                g_pattern_field[0] = 0;
            entry = enter_field_group(w, fields.data(), int(fields.size()), 0);
        }
        // It serves one entry; the next report takes its form and printer from its own header
        // again.
        g_review.keep_pattern = false;
        // Home ends the review unless a single report is selected, in which case the pass goes on
        // with that report.
        if (entry == key::home && !p.single_report)
            break;
        selected = p.single_report || selected;
        // The count picks the screen: none leads to the row of the empty list, one to the report's
        // commands, several to the list.
        const int count = report_list_count();
        int last = 0;
        if (count <= 0) {
            tell_user(message_text(PM_NO_REPORTS));
            last = review_empty_list(w, false);
        } else if (count == 1) {
            last = review_one_report(w, false, false);
            if (last == back_to_entry) {
                selected = false;
                continue;
            }
            if (g_review.printed_or_shown && report_list_count() != count)
                break;
        } else {
            // Leaving the list comes back to the spool name's entry.
            last = review_report_list();
        }
        if (last == back_to_entry) {
            selected = false;
            continue;
        }
        // Forgets this report, so the next pass asks for a name and an old printed_or_shown cannot
        // end the review of another one.
        selected = false;
        p.single_report = false;
        g_review.printed_or_shown = false;
        if (last == -1)
            break;
    }
    free_window(w);
    return 0;
}

}  // namespace quo
