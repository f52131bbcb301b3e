/*
 * Runs the screen in which an operator edits the system form types, and writes the result back to
 * the forms file. maintain_system_forms takes the administrator lock, lets form_command change the
 * shared list of all forms directly, then takes the writer lock, writes the file and loads it
 * again. The rows come from g_view, a selection of borrowed pointers that has to be rebuilt after
 * an entry is deleted. Dialogs exchange their fields through the shared print request, so its
 * contents are saved before each edit and restored after it.
 */
#include "printmgr/forms_admin.h"

#include <algorithm>
#include <cstdio>

#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "platform/files.h"
#include "printmgr/dialogs.h"
#include "printmgr/forms.h"
#include "printmgr/list_keys.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"

namespace quo {

namespace {

item_array* g_view = nullptr;
std::string g_type;       // the current form type; empty: none
bool g_all = false;       // the view shows all forms

form_entry* view_at(int i) { return form_at(g_view, i); }
bool same(const std::string& a, const std::string& b) { return lower_text(a) == lower_text(b); }

// The form type shared by every tagged report, else the current report's.
std::string current_form_type()
{
    const report_list* l = report_lists().list;
    if (!l || report_list_count() <= 0)
        return "";
    // Tagged reports of different types give an empty type, and the screen then shows all forms.
    // Without tagged reports the current one is opened to learn its type. The name that stands for
    // no form counts as empty too.
    std::string type;
    if (l->tag_mode && l->tagged_count > 0) {
        type = l->first_tagged->form_type;
        for (const report_entry* e = l->first_tagged; e; e = e->next_tagged)
            if (e->form_type != type)
                return "";
    } else if (const report_entry* e = report_at(l->current)) {
        if (open_report(e->name, false, true) >= 0)
            type = open_report_state_of().form_type;
    }
    return type == pm().no_form ? "" : type;
}

void rebuild_view()
{
    free_item_array(g_view);
    // A null name selects every form, so an empty type shows the same list as the All switch.
    g_view = filter_forms_by_name(g_all || g_type.empty() ? nullptr : g_type.c_str());
}

// Pads or cuts the text to the cell's width, which has to stay below the 64 bytes of the buffer.
void put_cell(win_rec* w, int row, int column, const std::string& text, int width)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%-*.*s", width, width, text.c_str());
    put_padded_line(w, 0x40010, row, column, buffer, width);
}

void paint_row(int entry, int row, win_rec* w)
{
    const form_entry* f = entry >= 0 ? view_at(entry) : nullptr;
    put_cell(w, row, 1, f && f->system_default ? "S" : " ", 1);
    put_cell(w, row, 3, f ? f->name : "", 23);
    put_cell(w, row, 27, f ? f->printer : "", 16);
    put_cell(w, row, 43, f ? f->description : "", 30);
}

// Looks for the form by its address, so the cursor follows it to its new row after a sort. A null
// form, or one that isn't in the view, puts the cursor on the first row.
void show_view(win_rec* w, const form_entry* current)
{
    int at = 0;
    for (int i = 0; i < form_count(g_view); ++i)
        if (view_at(i) == current)
            at = i;
    set_list_view(w, 3, 11, form_count(g_view), paint_row);
    clear_window_area(w, 3, 0, 9, w->width, 1);
    show_list_at(at, 1);
}

void request_from(const form_entry& f)
{
    print_request& r = pm().request;
    copy_text(r.form, f.name);
    copy_text(r.printer, f.printer);
    copy_text(r.capability, f.capability);
    copy_text(r.preprinted, f.preprinted);
    copy_text(r.description, f.description);
}

int form_command(win_rec* w, int command)
{
    if (move_list_by_key(command) != list_key::not_a_list_key)
        return -999;
    forms_state& fs = forms();
    const int current = get_list_current();
    form_entry* f = current >= 0 ? view_at(current) : nullptr;
    // Correct, Remove and Default work on the current row; the others can run on an empty list.
    const bool needs_form = command == 1 || command == 2 || command == 6;
    if (needs_form && !f) {
        set_message_fmt("%s", message_text(PM_NOT_ON_FORM));
        return -999;
    }
    const saved_print_names saved = save_print_names();
    print_request& r = pm().request;
    switch (command) {
    case 0: {  // Add
        // A new form is proposed with the type the screen was opened for, and the rest is cleared
        // so that nothing of the pending print request gets into it.
        copy_text(r.form, g_type);
        r.printer[0] = r.capability[0] = r.preprinted[0] = r.description[0] = 0;
        if (ask_form_maintenance(true) != -1 && r.form[0]) {
            if (is_duplicate_form(g_view, r.form, r.printer, r.preprinted)) {
                tell_user(message_text(PM_DUPLICATE_FORM));
            } else {
                auto* n = new form_entry;
                n->id = next_form_id();
                n->name = r.form;
                n->printer = r.printer;
                n->preprinted = r.preprinted;
                n->description = r.description;
                // The first form of a name becomes its default at once; counted before the form is
                // added, so that it doesn't count itself.
                n->system_default = n->user_default = count_forms_named(g_view, n->name) == 0 ? 1 : 0;
                // The list of all forms becomes the owner and the view borrows the same pointer.
                // The usable forms learn of it when they are next rebuilt, after the screen
                // closes.
                append_item(fs.all, &n);
                append_item(g_view, &n);
                sort_forms(g_view);
                restore_print_names(saved);
                show_view(w, n);
                return -999;
            }
        }
        restore_print_names(saved);
        return -999;
    }
    case 1: {  // Correct
        request_from(*f);
        if (ask_form_maintenance(false) != -1 && r.form[0]) {
            // The duplicate test is made only when name, printer or pre-printed file changed,
            // beyond letter case; a new description alone is always accepted. The form itself is
            // left out of the comparison.
            const bool moved = !same(r.form, f->name) || !same(r.printer, f->printer) || !same(r.preprinted, f->preprinted);
            if (moved && is_duplicate_form(g_view, r.form, r.printer, r.preprinted, f)) {
                tell_user(message_text(PM_DUPLICATE_FORM));
            } else {
                f->name = r.form;
                f->printer = r.printer;
                f->preprinted = r.preprinted;
                f->description = r.description;
                // A form given a name that no other form in the view has becomes the default of
                // that name.
                if (count_forms_named(g_view, f->name) == 1)
                    make_only_form_default(g_view, f->name);
                sort_forms(g_view);
            }
        }
        restore_print_names(saved);
        show_view(w, f);
        return -999;
    }
    case 2: {  // Remove, without a question
        // Copied because the form is deleted before its name is needed again.
        const std::string name = f->name;
        for (int i = 0; i < form_count(fs.all); ++i)
            if (form_at(fs.all, i) == f) {
                remove_item(fs.all, i);
                break;
            }
        // Every list has to let go of the form around the delete: the list of all forms above, the
        // usable forms and personal view here, and g_view through the rebuild, which frees the old
        // array without looking at its entries.
        forget_form(f);
        delete f;
        rebuild_view();
        if (count_forms_named(g_view, name) == 1)
            make_only_form_default(g_view, name);
        show_view(w, nullptr);
        return -999;
    }
    case 3:
        list_page_down(0);
        return -999;
    case 4:
        list_page_up(0);
        return -999;
    case 5:
        g_all = !g_all;
        rebuild_view();
        show_view(w, f);
        return -999;
    case 6:  // Default
        // Set through the list of all forms, not the view, so that each form of the name loses the
        // flag. The sort afterwards brings the default to the front of its name.
        for (int i = 0; i < form_count(fs.all); ++i)
            if (form_at(fs.all, i) == f)
                set_default_form(fs.all, i, 0);
        sort_forms(g_view);
        show_view(w, f);
        return -999;
    case key::home:
        return -1;
    default:
        return -999;
    }
}

}  // namespace

// One above the highest id in use: 3 and 7 give 8, and an empty list gives 1. Gaps are not filled.
int next_form_id()
{
    int highest = 0;
    for (int i = 0; i < form_count(forms().all); ++i)
        highest = std::max(highest, int(form_at(forms().all, i)->id));
    return highest + 1;
}

int count_forms_named(const item_array* view, const std::string& name)
{
    int n = 0;
    for (int i = 0; i < form_count(view); ++i)
        n += same(form_at(view, i)->name, name) ? 1 : 0;
    return n;
}

// Sets both default flags on the first form of the name and clears them on any further ones.
void make_only_form_default(item_array* view, const std::string& name)
{
    bool first = true;
    for (int i = 0; i < form_count(view); ++i) {
        form_entry* f = form_at(view, i);
        if (!same(f->name, name))
            continue;
        f->system_default = f->user_default = first ? 1 : 0;
        first = false;
    }
}

// Two forms are the same when name, printer and pre-printed file agree with letter case ignored;
// description and capability don't count. Pass the form being corrected as except, or it would be
// found as its own duplicate.
bool is_duplicate_form(const item_array* view, const std::string& name, const std::string& printer,
                       const std::string& preprinted, const form_entry* except)
{
    for (int i = 0; i < form_count(view); ++i) {
        const form_entry* f = form_at(view, i);
        if (f != except && same(f->name, name) && same(f->printer, printer) && same(f->preprinted, preprinted))
            return true;
    }
    return false;
}

// The caller frees the returned array but not the forms in it, which stay with the list of all
// forms. Null when the array could not be made.
item_array* filter_forms_by_name(const char* name)
{
    item_array* view = new_item_array(25, int32_t(sizeof(form_entry*)), 10);
    for (int i = 0; view && i < form_count(forms().all); ++i) {
        form_entry* f = form_at(forms().all, i);
        if (!name || same(f->name, name))
            append_item(view, &f);
    }
    return view;
}

void maintain_system_forms()
{
    g_type = current_form_type();
    g_all = false;
    rebuild_view();
    if (lock_forms(lock_mode::administrator, true) != 0) {
        // Without the administrator lock nothing is shown or written, and only the view has to be
        // given back.
        free_item_array(g_view);
        g_view = nullptr;
        return;
    }
    static popup_text_item items[] = {
        {0, 59, 0, 0, 0x20010, PM_SYSTEM_WIDE, nullptr},
        {2, 3, 0, 0, 0x20010, PM_FORM, nullptr},
        {2, 27, 0, 0, 0x20010, PM_PRINTER, nullptr},
        {2, 43, 0, 0, 0x20010, PM_DESCRIPTION, nullptr},
    };
    menu_button buttons[7];
    const int labels[7][2] = {{PM_ADD, PM_ADD_FORM_HELP},       {MSG_CORRECT, PM_CORRECT_FORM_HELP},
                              {MSG_REMOVE, PM_REMOVE_FORM_HELP}, {MSG_NEXT_SCR, PM_NEXT_FORMS_HELP},
                              {MSG_PREV_SCR, PM_PREV_FORMS_HELP}, {PM_ALL_FORMS, PM_ALL_FORMS_HELP},
                              {PM_DEFAULT, PM_DEFAULT_HELP}};
    for (int i = 0; i < 7; ++i) {
        buttons[i].label = labels[i][0];
        buttons[i].help = labels[i][1];
    }
    on_row(buttons, 7, 13, 75);
    popup_list(14, 75, -1, -1, message_text(PM_SYSTEM_FORMS_TITLE), items, 4, buttons, 7, 0, 3, 11, form_count(g_view),
               0, 1, paint_row, form_command, 0);
    unlock_forms(lock_mode::administrator, true);
    if (lock_forms(lock_mode::writer, true) != 0) {
        // The edits stay in memory; the file is not written.
        tell_user_fmt("%s %s %s", message_text(PM_CANT_OPEN_FILE_FOR), forms_path().c_str(), message_text(PM_FILE));
        // Printers may have been changed and forms added in memory, so the usable forms are chosen
        // again from the edited list.
        refresh_usable_forms();
    } else {
        if (write_forms_file() != 0) {
            tell_user_fmt("%s %s %s", message_text(PM_CANT_OPEN_FILE_FOR), forms_path().c_str(), message_text(PM_FILE));
        } else {
            std::string text;
            // Loading the written text again replaces every entry, makes the usable forms anew and
            // applies the personal defaults to them. Form pointers held from before this call are
            // invalid afterwards.
            platform::read_file(forms_path(), text);
            load_forms(text);
        }
        unlock_forms(lock_mode::writer, true);
    }
    // After a reload the view's pointers lead to freed forms, so the array is dropped without
    // reading them.
    free_item_array(g_view);
    g_view = nullptr;
}

}  // namespace quo
