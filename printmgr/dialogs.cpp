/*
 * Puts up the print manager's prompts as pop-ups over the shared state of pm(). A field dialog
 * builds label and field tables on the stack, ties each field to a settings buffer and a check
 * from field_checks, and runs them through run_dialog, which adds the two buttons. Typed text
 * lands directly in those buffers, so the result code tells how the dialog ended and the values
 * are read from pm() afterwards. Dialogs with a printer field that falls back to the last good
 * name call remember_print_names first. Questions with two answers go through answer_popup
 * instead, and the personal defaults run their own window loop.
 */
#include "printmgr/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/textwin/field_groups.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "printmgr/field_checks.h"
#include "printmgr/forms.h"
#include "printmgr/housekeeping.h"
#include "printmgr/pm_messages.h"
#include "printmgr/printer_lists.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"
#include "printmgr/user_directory.h"

namespace quo {

namespace {

constexpr int32_t label_flags = 0x20010;
// Passed on unchanged as the mode of popup_fields: whether the dialog starts in its fields or
// shows the values first. ask_form_maintenance picks between the two at run time.
constexpr int entry_first = 1;
constexpr int display_first = 0;

popup_text_item label(int row, int column, int message)
{
    popup_text_item item;
    item.row = row;
    item.column = column;
    item.flags = label_flags;
    item.message = message;
    return item;
}

// N is deduced from the array, so the field's size always matches its buffer; a plain char pointer
// does not compile here. The group_field keeps pointers to the buffer and to state, so both must
// live until the dialog has returned.
template <size_t N>
group_field field(int row, int column, char (&buffer)[N], int (*check)(char*), int help,
                  int (*action)(int) = nullptr, int32_t* state = nullptr)
{
    group_field f;
    f.row = row;
    f.column = column;
    f.text = buffer;
    f.buffer_size = int32_t(N);
    f.check = check ? check : accept_any;
    f.help = help;
    f.action = action;
    f.state = state;
    return f;
}

// A field dialog: centred, the Accept and Correct buttons on its last line.
int run_dialog(int lines, int width, const char* title, popup_text_item* items, int item_count, group_field* fields,
               int field_count, int mode)
{
    menu_button buttons[2];
    buttons[0].label = MSG_ACCEPT;
    buttons[0].help = MSG_HINT_ACCEPT;
    buttons[1].label = MSG_CORRECT;
    buttons[1].help = MSG_HINT_CORRECT;
    // No width is given, so only the row is set here: a dialog of 4 lines gets its buttons on row
    // 3.
    on_row(buttons, 2, lines - 1);
    return popup_fields(lines, width, -1, -1, title, items, item_count, fields, field_count, buttons, 2, 0,
                        run_field_group_once, mode);
}

// A field action in the form group_field expects. The choice needs no copying, because
// choose_printer leaves it in request.printer, the buffer of the fields that use this action. It
// returns 0 whether or not a printer was chosen.
int choose_printer_into_field(int)
{
    choose_printer();
    return 0;
}

// True only with a list present, its tag mode on and at least one report tagged; tags counted
// while tag mode is off do not matter.
bool reports_tagged()
{
    const report_list* l = report_lists().list;
    return l && l->tag_mode && l->tagged_count > 0;
}

// The remembered values the field checks put back.
void remember_print_names()
{
    // Must run before the dialog opens. check_printer_name writes last_printer back into a refused
    // field, and check_form_name accepts a name equal to last_form even when no such form is
    // found, so stale values would bring back a name from an earlier dialog.
    pm().last_form = pm().request.form;
    pm().last_printer = pm().request.printer;
}

// An answer pop-up: a text and two buttons.
int answer_popup(int lines, const char* title, popup_text_item* items, int item_count, menu_button* buttons,
                 int start)
{
    on_row(buttons, 2, lines - 1);
    // At least 50 columns, wider when the buttons need it: a button row of 40 keeps 50, a row of
    // 60 gives 62.
    const int width = std::max(50, button_row_width(buttons, 2, 0) + 2);
    return popup_buttons(lines, width, -1, -1, title, items, item_count, buttons, 2, 0, nullptr, start);
}

// The values being edited by ask_personal_defaults. Its printer action is a plain function pointer
// and cannot capture the reference, so it reaches them through this pointer, which is set only
// while that dialog runs.
operator_defaults* g_defaults = nullptr;

}  // namespace

// Returns null after a failed allocation, with the message already set, so callers only have to
// stop. Otherwise the caller owns the window and ends it with free_window.
win_rec* open_pm_window(int lines, int columns, int row, int column, const char* title)
{
    win_rec* w = new_window(nullptr, 0, lines, columns, row, column);
    if (!w) {
        set_message_fmt("%s", message_text(PM_CANT_ALLOCATE_WINDOW));
        return nullptr;
    }
    open_window(w, title);
    return w;
}

void on_row(menu_button* buttons, int count, int row, int width)
{
    // With a width of 40 and a button row of 22 the first button starts at column 9; if it is 10
    // wide, the next starts at 9 + 10 + 1 = 20. A row wider than the window starts at column 0.
    // Without a width the columns are left as they were.
    int column = width > 0 ? std::max(0, (width - button_row_width(buttons, count, 0)) / 2) : 0;
    for (int i = 0; i < count; ++i) {
        buttons[i].row = int16_t(row);
        if (width > 0) {
            buttons[i].column = int16_t(column);
            column += button_width(buttons[i], 0) + 1;
        }
    }
}

int ask_purge_days()
{
    popup_text_item items[] = {label(1, 0, PM_DAYS_LABEL)};
    group_field fields[] = {field(1, 17, pm().prompts.days, check_days, PM_DAYS_HELP)};
    return run_dialog(4, 46, message_text(PM_PURGE_DAYS_TITLE), items, 1, fields, 1, display_first);
}

int ask_start_page()
{
    popup_text_item items[] = {label(1, 0, PM_FROM_PAGE_LABEL)};
    // The page goes into request.from_page, the same buffer the print dialog shows, so a start
    // page entered here also appears there.
    group_field fields[] = {field(1, 18, pm().request.from_page, check_from_page, PM_START_PAGE_HELP)};
    return run_dialog(5, 30, message_text(PM_DISPLAY_TITLE), items, 1, fields, 1, display_first);
}

int ask_printer_form_type()
{
    remember_print_names();
    popup_text_item items[] = {label(1, 0, PM_FT_PRINTER_LABEL), label(2, 0, PM_FT_FORM_LABEL)};
    // The printer comes first because its check overwrites request.form with the form type
    // recorded for that printer; the operator then confirms or changes that name in the second
    // field.
    group_field fields[] = {
        field(1, 17, pm().request.printer, check_formtype_printer, PM_PRINTER_HELP, choose_printer_into_field),
        field(2, 17, pm().request.form, check_form_type_name, PM_FORM_TYPE_HELP),
    };
    return run_dialog(5, 50, message_text(PM_FORM_TYPE_TITLE), items, 2, fields, 2, entry_first);
}

int ask_print_settings(bool ff_paging, bool ranges)
{
    remember_print_names();
    print_request& r = pm().request;
    std::string title = message_text(reports_tagged() ? PM_PRINT_TAGGED_TITLE : PM_PRINT_ONE_TITLE);
    // The title names the form only when one is set and it is not the "no form" name.
    if (r.form[0] && pm().no_form != r.form)
        title += std::string(" - ") + r.form;
    // Both page fields share one state, so they are opened or locked together: 1 lets them be
    // edited, 0 does not. The page length works the other way round from its flag, with ff_paging
    // true giving 0. The fields point at these locals, which outlast the call to run_dialog.
    int32_t pages_state = ranges ? 1 : 0;
    int32_t length_state = ff_paging ? 0 : 1;
    popup_text_item items[] = {
        label(1, 0, PM_FORM_NAME_LABEL), label(2, 0, PM_PRINTER_LABEL), label(3, 0, PM_FROM_PAGE_LABEL),
        label(4, 0, PM_TO_PAGE_LABEL),   label(5, 0, PM_COPIES_LABEL),  label(6, 0, PM_PRINT_LENGTH_LABEL),
    };
    // The order matters for the checks. The form check looks for the form on the printer in
    // r.printer, the printer check refills the form's details for the new printer, and
    // check_to_page compares with the from page entered above it.
    group_field fields[] = {
        field(1, 14, r.form, check_form_name, PM_FORM_HELP, choose_any_form),
        field(2, 14, r.printer, check_print_printer, PM_PRINTER_HELP, choose_printer_for_form),
        field(3, 14, r.from_page, check_from_page, PM_FROM_PAGE_HELP, nullptr, &pages_state),
        field(4, 14, r.to_page, check_to_page, PM_TO_PAGE_HELP, nullptr, &pages_state),
        field(5, 14, r.copies, check_copies, PM_COPIES_HELP),
        field(6, 14, r.page_length, check_page_length, 0, nullptr, &length_state),
    };
    return run_dialog(9, 50, title.c_str(), items, 6, fields, 6, display_first);
}

int ask_skip_pages()
{
    popup_text_item items[] = {label(1, 0, PM_SKIP_LABEL)};
    // Unlike the page fields this one takes a minus sign, so check_skip is used instead of a
    // digits check.
    group_field fields[] = {field(1, 15, pm().prompts.skip, check_skip, PM_SKIP_HELP)};
    return run_dialog(4, 30, message_text(PM_SKIP_TITLE), items, 1, fields, 1, entry_first);
}

int ask_goto_page()
{
    popup_text_item items[] = {label(1, 0, PM_GOTO_LABEL)};
    // Uses the from-page check for its limit, the report's page count, but has a buffer of its
    // own, so going to a page leaves the print range alone.
    group_field fields[] = {field(1, 12, pm().prompts.goto_page, check_from_page, PM_GOTO_HELP)};
    return run_dialog(4, 30, message_text(PM_GOTO_TITLE), items, 1, fields, 1, entry_first);
}

int ask_hold_lines()
{
    popup_text_item items[] = {label(1, 0, PM_HOLD_LABEL)};
    group_field fields[] = {field(1, 13, pm().prompts.hold, check_hold, PM_HOLD_HELP)};
    return run_dialog(4, 35, message_text(PM_HOLD_TITLE), items, 1, fields, 1, entry_first);
}

int ask_scale()
{
    popup_text_item items[] = {label(1, 0, PM_SCALE_LABEL)};
    // Edits pm().scale, the scale in force; the personal default is a separate value edited in
    // ask_personal_defaults.
    group_field fields[] = {field(1, 13, pm().scale, check_scale, 0)};
    return run_dialog(4, 35, message_text(PM_SCALE_TITLE), items, 1, fields, 1, entry_first);
}

int ask_text_file()
{
    conversion_settings& c = pm().convert;
    popup_text_item items[] = {label(1, 0, PM_TEXT_FILE_LABEL), label(2, 0, PM_REMOVE_FF_LABEL),
                               label(3, 0, PM_HTML_LABEL)};
    // The file check may put its own overwrite question on top of this dialog when the file
    // already exists.
    group_field fields[] = {
        field(1, 13, c.file, check_new_file, PM_TEXT_FILE_HELP),
        field(2, 13, c.remove_ff, check_y_or_n, PM_REMOVE_FF_HELP),
        field(3, 13, c.html, check_y_or_n, PM_HTML_HELP),
    };
    return run_dialog(5, 70, message_text(PM_TEXT_FILE_TITLE), items, 3, fields, 3, entry_first);
}

int ask_pcl_form_file()
{
    conversion_settings& c = pm().convert;
    popup_text_item items[] = {
        label(1, 0, PM_PCL_FILE_LABEL), label(2, 0, PM_FORM_FILE_LABEL), label(3, 0, PM_NORMAL_WIDE_LABEL),
        label(5, 0, PM_WARNING_LABEL),  label(5, 16, PM_PCL_WARNING_1),  label(6, 16, PM_PCL_WARNING_2),
    };
    // The PCL file has to come before the form file: its check fills in the form file name, and
    // the form file's check then compares the two names.
    group_field fields[] = {
        field(1, 16, c.pcl_file, check_pcl_file, PM_PCL_FILE_HELP),
        field(2, 16, c.form_file, check_form_file, PM_FORM_FILE_HELP),
        field(3, 16, c.normal_wide, check_normal_wide, PM_NORMAL_WIDE_HELP),
    };
    return run_dialog(9, 70, message_text(PM_PCL_TITLE), items, 6, fields, 3, entry_first);
}

namespace {

// The common body of the mail and grant dialogs, which differ in title, help and users check. Both
// edit the same pm().mail buffers, so users, subject and text entered in one are what the other
// shows unless they are changed in between. The text is five separate one-line fields, m.text[0]
// to m.text[4], on rows 5 to 9.
int mail_dialog(int title, int users_help, int text_help, int (*users_check)(char*))
{
    mail_settings& m = pm().mail;
    popup_text_item items[] = {label(1, 0, PM_USERS_LABEL), label(3, 0, PM_SUBJECT_LABEL),
                               label(5, 0, PM_TEXT_LABEL)};
    group_field fields[] = {
        field(1, 14, m.users, users_check, users_help, choose_mail_users),
        field(3, 14, m.subject, accept_any, PM_SUBJECT_HELP),
        field(5, 14, m.text[0], accept_any, text_help),
        field(6, 14, m.text[1], accept_any, text_help),
        field(7, 14, m.text[2], accept_any, text_help),
        field(8, 14, m.text[3], accept_any, text_help),
        field(9, 14, m.text[4], accept_any, text_help),
    };
    return run_dialog(12, 70, message_text(title), items, 3, fields, 7, entry_first);
}

}  // namespace

int ask_mail()
{
    // A user list ending in "..." is accepted without reading its names, so the selection has to
    // start empty or users chosen for an earlier mail would still be selected.
    clear_user_selection(pm().users);
    return mail_dialog(PM_MAIL_TITLE, PM_MAIL_USERS_HELP, PM_MAIL_TEXT_HELP, check_mail_users);
}

// The selection is left as it stands on opening; check_access_users builds it anew from the names
// unless the text ends in "...". An empty user list is a valid answer here and finishes the
// dialog, while the mail dialog refuses it.
int ask_grant_access() { return mail_dialog(PM_GRANT_TITLE, PM_GRANT_USERS_HELP, PM_GRANT_TEXT_HELP, check_access_users); }

int ask_printer()
{
    remember_print_names();
    popup_text_item items[] = {label(1, 0, PM_PRINTER_NAME_LABEL)};
    // A blank entry takes the operator's default printer, and an accepted printer also refreshes
    // the request's form details, so more than the printer name can change.
    group_field fields[] = {
        field(1, 15, pm().request.printer, check_print_printer, PM_PRINTER_HELP, choose_printer_into_field)};
    return run_dialog(4, 35, message_text(PM_CHOOSE_PRINTER_TITLE), items, 1, fields, 1, entry_first);
}

int ask_find_text()
{
    popup_text_item items[] = {label(1, 0, PM_FIND_LABEL)};
    group_field fields[] = {field(1, 14, pm().prompts.find, accept_any, PM_FIND_HELP)};
    return run_dialog(4, 56, message_text(PM_FIND_TITLE), items, 1, fields, 1, entry_first);
}

// Edits v in place, so there is nothing to undo on leaving: it returns 0 however the operator
// leaves, and -1 only when the window could not be opened. It does not use run_dialog because the
// window stays up while the operator moves between the fields and the Forms button.
int ask_personal_defaults(operator_defaults& v)
{
    // The previous pointer is put back on both ways out, so g_defaults never keeps the address of
    // values whose owner has gone.
    operator_defaults* outer = g_defaults;
    g_defaults = &v;
    popup_text_item items[] = {
        label(1, 0, PM_PRINTER_NAME_LABEL),    label(2, 0, PM_PRINT_OPTION_LABEL), label(3, 0, PM_SCALE_LABEL),
        label(4, 0, PM_CONFIRM_REPRINT),       label(6, 0, PM_REVIEW_SCREEN_HEADING),
        label(7, 0, PM_SORT_BY_LABEL),         label(8, 0, PM_UNPRINTED_LABEL),
    };
    auto printer_action = [](int) {
        // choose_printer leaves its choice in request.printer, not in the defaults, so it is
        // copied over, and only when a printer was really chosen; otherwise the request's current
        // printer would replace the default.
        if (choose_printer() == 0)
            copy_text(g_defaults->printer, std::string(pm().request.printer));
        return 0;
    };
    group_field fields[] = {
        field(1, 15, v.printer, check_default_printer, PM_PRINTER_HELP, printer_action),
        field(2, 15, v.print_first, check_y_or_n, PM_PRINT_OPTION_HELP),
        field(3, 15, v.scale, check_scale, 0),
        field(4, 17, v.confirm_reprint, check_y_or_n, PM_CONFIRM_REPRINT_HELP),
        field(7, 15, v.list_sort, check_sort_by, PM_SORT_BY_HELP),
        field(8, 15, v.list_filter, check_y_or_n, PM_UNPRINTED_HELP),
    };
    menu_button buttons[2];
    buttons[0].label = MSG_CORRECT;
    buttons[0].help = MSG_HINT_CORRECT;
    buttons[1].label = PM_FORMS;
    buttons[1].help = PM_FORMS_HELP;
    on_row(buttons, 2, 10);
    win_rec* w = open_pm_window(11, 35, -1, -1, message_text(PM_PERSONAL_DEFAULTS_TITLE));
    if (!w) {
        g_defaults = outer;
        return -1;
    }
    put_text_items(w, items, 7);
    place_buttons(w, buttons, 2, 0);
    for (;;) {
        // Drawn again on each round, so values changed by the fields or their checks are visible
        // before the next button is chosen. Results other than the two buttons, -1 and -2 just go
        // round again.
        show_field_group(w, fields, 6);
        const int chosen = choose_button(w, buttons, 2, 0, 1, 0);
        if (chosen == 0)
            enter_field_group(w, fields, 6, 0);
        else if (chosen == 1)
            save_personal_forms();
        else if (chosen == -1 || chosen == -2)
            break;
    }
    free_window(w);
    g_defaults = outer;
    return 0;
}

int ask_form_maintenance(bool entry)
{
    print_request& r = pm().request;
    popup_text_item items[] = {label(2, 0, PM_FM_FORM_LABEL), label(3, 0, PM_FM_PRINTER_LABEL),
                               label(4, 0, PM_FM_PREPRINTED_LABEL), label(5, 0, PM_FM_DESCRIPTION_LABEL)};
    // These are the buffers of the print request, not a copy of the form record: the caller fills
    // them before a correction and reads them back after it.
    group_field fields[] = {
        field(2, 18, r.form, check_system_form_name, PM_FM_FORM_HELP),
        field(3, 18, r.printer, check_system_form_printer, PM_PRINTER_HELP, choose_printer_into_field),
        field(4, 18, r.preprinted, check_preprinted_form, PM_PREPRINTED_HELP),
        field(5, 18, r.description, accept_any, PM_FM_DESCRIPTION_HELP),
    };
    return run_dialog(8, 75, message_text(PM_FORMS_MAINTENANCE_TITLE), items, 4, fields, 4,
                      entry ? entry_first : display_first);
}

int ask_purge_kind()
{
    popup_text_item items[] = {label(1, 0, PM_DELETE_KIND_QUESTION)};
    items[0].flags = 0x4010;
    menu_button buttons[2];
    buttons[0].label = PM_PRINTED;
    buttons[0].help = PM_PRINTED_HELP;
    buttons[1].label = PM_ALL;
    buttons[1].help = PM_ALL_HELP;
    // The printed reports, the narrower choice, are preselected: 0 stands for printed only and 1
    // for all.
    return answer_popup(4, message_text(PM_DELETE_REPORTS_TITLE), items, 1, buttons, 0);
}

int ask_summary_order()
{
    popup_text_item items[] = {label(1, 0, PM_SORT_ORDER_QUESTION)};
    items[0].flags = 0x4010;
    menu_button buttons[2];
    buttons[0].label = PM_SIZE_OF_REPORTS;
    buttons[0].help = PM_SIZE_OF_REPORTS_HELP;
    buttons[1].label = PM_NUMBER_OF_REPORTS;
    buttons[1].help = PM_NUMBER_OF_REPORTS_HELP;
    // 0 orders by size and is preselected, 1 orders by number of reports.
    return answer_popup(4, message_text(PM_SORT_ORDER_TITLE), items, 1, buttons, 0);
}

int ask_spool_warning(int kind)
{
    // A batch run has no operator to ask, so it gets the answer No and the caller leaves the
    // report alone.
    if (pm().batch)
        return 1;
    // The report's status picks the statement and kind picks the question. A report still spooling
    // with kind 2 shows PM_STILL_SPOOLED above PM_CONTINUE_QUESTION; a kind other than 1 is
    // treated as 2.
    const bool spooling = open_report_state_of().status == report_status::spooling;
    popup_text_item items[] = {label(1, 1, spooling ? PM_STILL_SPOOLED : PM_NOT_PRINTED),
                               label(3, 1, kind == 1 ? PM_CHANGE_STATUS_QUESTION : PM_CONTINUE_QUESTION)};
    items[0].flags = items[1].flags = 0x4010;
    menu_button buttons[2];
    buttons[0].label = MSG_YES;
    buttons[0].help = kind == 1 ? PM_CHANGE_STATUS_HELP : PM_CONTINUE_HELP;
    buttons[1].label = MSG_NO;
    buttons[1].help = kind == 1 ? PM_KEEP_STATUS_HELP : PM_DONT_CONTINUE_HELP;
    return answer_popup(6, nullptr, items, 2, buttons, 1);
}

void set_viewer_page_text() { copy_text(pm().prompts.level, "99"); }

}  // namespace quo
