/*
 * Reads, orders, chooses and writes the form types, and applies the operator's own defaults to
 * them. Text enters through read_system_forms and load_forms and fills one shared state, g_forms:
 * the list of all forms owns the entries, while the usable list and the personal view only borrow
 * pointers to them. find_default_form answers look-ups from the usable list, and the choosers copy
 * a picked form into the shared print request. Loading again frees the entries, so the id and name
 * pairs in the personal list carry the operator's choices across it, and build_personal_view has
 * to run again afterwards.
 */
#include "printmgr/forms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include "base/login.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "printmgr/dialogs.h"
#include "printmgr/field_checks.h"
#include "printmgr/forms_admin.h"
#include "printmgr/list_keys.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/printer_lists.h"
#include "printmgr/settings_file.h"

namespace quo {

namespace {

forms_state g_forms;

// The two regions don't overlap, so an operator who stays in the administration screen doesn't
// keep others from reading the file.
constexpr off_t counts_start = 0, counts_length = 4;
constexpr off_t admin_start = 4, admin_length = 28;
constexpr int login_bytes = 20;

item_array* new_form_list() { return new_item_array(25, int32_t(sizeof(form_entry*)), 10); }

std::string lowered(const std::string& s) { return lower_text(s); }

// The record lock of a mode: its bytes and its kind.
struct lock_region {
    off_t start, length;
    short type;
};
lock_region region_of(int mode)
{
    if (mode == lock_mode::administrator)
        return {admin_start, admin_length, F_WRLCK};
    return {counts_start, counts_length, short(mode == lock_mode::reader ? F_RDLCK : F_WRLCK)};
}

// F_SETLK doesn't wait: a conflicting lock of another process makes it return -1 at once, and
// lock_forms does the waiting. The type is passed apart from the mode so that F_UNLCK can be
// applied to the same bytes that were locked.
int set_lock(int fd, int mode, short type)
{
    const lock_region r = region_of(mode);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = r.start;
    fl.l_len = r.length;
    return ::fcntl(fd, F_SETLK, &fl);
}

// The administrator's name and time as the lock file shows them.
std::string administrator_text()
{
    // The record is zeroed and read from byte 0, so positions here are file positions. A file
    // still too short for an administrator leaves an empty name and a time of 0.
    char record[32] = {};
    if (::pread(g_forms.lock_fd, record, sizeof record, 0) < 0)
        return "";
    // One byte longer than the stored name, so a name that fills all 20 bytes still ends in a
    // zero.
    char name[login_bytes + 1] = {};
    std::memcpy(name, record + 4, login_bytes);
    int32_t when = 0;
    std::memcpy(&when, record + 28, 4);
    return std::string("'") + name + "' " + message_text(PM_IN_ADMIN_SINCE) + " " + calendar_time(when);
}

void write_administrator(bool taken)
{
    // Positions here count from admin_start: the time at 24 lands on file byte 28, where
    // administrator_text looks for it. When the lock is given up, the zeros erase the name and
    // time.
    char record[28] = {};
    if (taken) {
        // snprintf may put its closing zero at record[20]; that is in the unused gap before the
        // time at 24, so a 20-character name harms nothing.
        std::snprintf(record, login_bytes + 1, "%.*s", login_bytes, login().login_name.c_str());
        const int32_t now = int32_t(platform::current_time());
        std::memcpy(record + 24, &now, 4);
    }
    if (::pwrite(g_forms.lock_fd, record, sizeof record, admin_start) < 0) {
    }
}

form_entry* entry_of(const item_array* list, int i) { return *static_cast<form_entry**>(item_at(list, i)); }

bool same_name(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

// The default a form counts with in the order: the user's when set.
int counted_default(const form_entry* f) { return f->user_default ? f->user_default : f->system_default; }

std::string form_line(const form_entry& f)
{
    std::string desc;
    if (!f.description.empty()) {
        // A description that holds a double quote is put in single quotes instead: 8" labels
        // becomes '8" labels', and its own quote doesn't end the field early.
        const char quote = f.description.find('"') == std::string::npos ? '"' : '\'';
        desc = quote + f.description + quote;
    }
    // The id is written unsigned so that the line begins with a digit; read_forms_text skips a
    // line that begins with a minus sign.
    std::string line = std::to_string(uint32_t(f.id)) + "," + f.name + "," + f.printer + "," + desc + "," +
                       (f.system_default ? "Y" : "") + "," + f.capability + "," + f.preprinted;
    // With id 12, name A4, printer lp1 and nothing else, the line is built as "12,A4,lp1,,,," and
    // is cut to "12,A4,lp1". The fields keep their positions, since only empty ones at the end are
    // lost.
    while (!line.empty() && line.back() == ',')
        line.pop_back();
    return line;
}

// ---- the choosers' lists -------------------------------------------------------

item_array* g_chooser_list = nullptr;  // the forms a chooser shows
win_rec* g_chooser_window = nullptr;
bool g_chosen = false;

// Pads short text with spaces and cuts long text to exactly width characters, so a repaint covers
// what the cell showed before. The width has to stay below the 128 bytes of the buffer.
void put_text(win_rec* w, int row, int column, const std::string& text, int width, uint32_t flags = 0x40010)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%-*.*s", width, width, text.c_str());
    put_padded_line(w, flags, row, column, buffer, width);
}

void paint_form_row(int entry, int row, win_rec* w)
{
    // A negative entry stands for a row without a form and is painted blank, which clears what an
    // earlier, longer list left there.
    const form_entry* f = entry >= 0 ? entry_of(g_chooser_list, entry) : nullptr;
    put_text(w, row, 1, f ? f->name : "", 24);
    put_text(w, row, 27, f ? f->printer : "", 16);
    put_text(w, row, 43, f ? f->description : "", 30);
}

void show_chooser_preprinted(int row, int column)
{
    const int current = get_list_current();
    const form_entry* f = current >= 0 ? entry_of(g_chooser_list, current) : nullptr;
    put_text(g_chooser_window, row, column, f ? f->preprinted : "", 55, 0);
}

// Fills the form fields of the shared print request. A printer given by the caller takes the place
// of the form's own; capability, pre-printed file and description still come from the form.
void take_form(const form_entry* f, const char* printer)
{
    print_request& r = pm().request;
    copy_text(r.form, f->name);
    copy_text(r.printer, std::string(printer ? printer : f->printer.c_str()));
    copy_text(r.capability, f->capability);
    copy_text(r.preprinted, f->preprinted);
    copy_text(r.description, f->description);
}

// Returning -1 ends the chooser's loop and -999 keeps it going. Both a choice and Home return -1,
// so g_chosen is what tells choose_form whether a form was taken.
int form_chooser_command(win_rec* w, int command)
{
    const int moved = move_list_by_key(command);
    if (moved == list_key::moved) {
        show_chooser_preprinted(14, 19);
        return -999;
    }
    const int current = get_list_current();
    if (command == 0 || moved == list_key::activated) {
        if (current < 0)
            return -999;
        take_form(entry_of(g_chooser_list, current), nullptr);
        g_chosen = true;
        return -1;
    }
    if (command == 1) {
        if (current < 0)
            return -999;
        // choose_printer leaves its answer in the same request that the caller's names are in, so
        // they are saved first and put back when no printer is picked.
        const saved_print_names saved = save_print_names();
        if (choose_printer() == 0) {
            // Copied out of the request because take_form writes to that same request.
            const std::string printer = pm().request.printer;
            take_form(entry_of(g_chooser_list, current), printer.c_str());
            g_chosen = true;
            return -1;
        }
        restore_print_names(saved);
        return -999;
    }
    if (command == key::home)
        return -1;
    return -999;
}

int choose_form(item_array* list)
{
    static popup_text_item items[] = {
        {2, 1, 0, 0, 0x20010, PM_FORM, nullptr},
        {2, 27, 0, 0, 0x20010, PM_PRINTER, nullptr},
        {2, 43, 0, 0, 0x20010, PM_DESCRIPTION, nullptr},
        {14, 1, 0, 0, 0x20010, PM_PREPRINTED_COLON, nullptr},
    };
    static menu_button buttons[] = {
        {-1, 0, MSG_SELECT, PM_SELECT_FORM_HELP},
        {-1, 0, PM_PRINTERS, PM_PRINTERS_HELP},
    };
    on_row(buttons, 2, 16, 76);
    // The list and window in use are kept and put back on every way out, so one chooser opened
    // while another is up doesn't leave the outer one painting from the wrong list.
    item_array* outer = g_chooser_list;
    g_chooser_list = list;
    g_chosen = false;
    win_rec* w = open_pm_window(17, 76, -1, -1, message_text(PM_SYSTEM_FORMS_TITLE));
    if (!w) {
        g_chooser_list = outer;
        return -1;
    }
    put_text_items(w, items, 4);
    win_rec* outer_window = g_chooser_window;
    g_chooser_window = w;
    list_view* saved = save_list_view();
    set_list_view(w, 3, 12, form_count(list), paint_form_row);
    show_list_at(0, 1);
    show_chooser_preprinted(14, 19);
    run_list_loop(w, buttons, 2, 0, form_chooser_command, 0);
    restore_list_view(saved);
    free_window(w);
    g_chooser_window = outer_window;
    g_chooser_list = outer;
    return g_chosen ? 0 : -1;
}

// ---- the personal default forms screen ------------------------------------------

char g_personal_printer[16] = "";

void paint_personal_row(int entry, int row, win_rec* w)
{
    const form_entry* f = entry >= 0 ? entry_of(g_forms.view, entry) : nullptr;
    // S wins over U: a form that is both the system's default and the operator's shows as S.
    put_text(w, row, 1, f ? (f->system_default ? "S" : f->user_default ? "U" : " ") : "", 1);
    put_text(w, row, 3, f ? f->name : "", 23);
    put_text(w, row, 27, f ? f->printer : "", 16);
    put_text(w, row, 43, f ? f->description : "", 30);
}

item_array* g_type_forms = nullptr;

void paint_type_row(int entry, int row, win_rec* w)
{
    const form_entry* f = entry >= 0 ? entry_of(g_type_forms, entry) : nullptr;
    put_text(w, row, 1, f ? (f->system_default ? "S" : " ") : "", 1);
    put_text(w, row, 3, f ? f->printer : "", 16);
    put_text(w, row, 19, f ? f->description : "", 30);
}

int g_type_chosen = -1;

int type_chooser_command(win_rec* w, int command)
{
    const int moved = move_list_by_key(command);
    const int current = get_list_current();
    if (moved == list_key::moved) {
        const form_entry* f = current >= 0 ? entry_of(g_type_forms, current) : nullptr;
        put_text(w, 15, 19, f ? f->preprinted : "", 55, 0);
        return -999;
    }
    if (command == 0 || moved == list_key::activated) {
        // The index counts in the sorted temporary list, not in the usable forms;
        // maintain_form_type turns it back into a form pointer before it searches the other lists.
        g_type_chosen = current;
        return -1;
    }
    return command == key::home ? -1 : -999;
}

// The form-of-type chooser of Maintain: the operator's default among the
// usable forms of one name.
void maintain_form_type(const form_entry* current)
{
    item_array* list = new_form_list();
    if (!list)
        return;
    // The temporary list borrows the same entries as the usable list, so a choice can be found
    // again by comparing pointers, and freeing the list at the end leaves the forms alone.
    for (int i = 0; i < form_count(g_forms.usable); ++i)
        if (same_name(form_at(g_forms.usable, i)->name, current->name))
            append_item(list, &*static_cast<form_entry**>(item_at(g_forms.usable, i)));
    if (form_count(list) < 2) {
        show_message_fmt("%s '%s'", message_text(PM_ONLY_ONE_FORM), current->name.c_str());
        free_item_array(list);
        return;
    }
    sort_forms(list);
    static popup_text_item items[] = {
        {0, 59, 0, 0, 0x20010, PM_SYSTEM_WIDE, nullptr},
        {2, 3, 0, 0, 0x20010, PM_PRINTER, nullptr},
        {2, 19, 0, 0, 0x20010, PM_DESCRIPTION, nullptr},
        {15, 2, 0, 0, 0x20010, PM_PREPRINTED_COLON, nullptr},
    };
    static menu_button buttons[] = {{-1, 0, MSG_SELECT, PM_SELECT_FORM_HELP}};
    on_row(buttons, 1, 17, 76);
    char title[80];
    std::snprintf(title, sizeof title, "%s - '%s'", message_text(PM_SYSTEM_FORM), current->name.c_str());
    item_array* outer = g_type_forms;
    g_type_forms = list;
    g_type_chosen = -1;
    popup_list(18, 76, -1, -1, title, items, 4, buttons, 1, 0, 3, 13, form_count(list), 0, 1, paint_type_row,
               type_chooser_command, 0);
    if (g_type_chosen >= 0) {
        form_entry* chosen = form_at(list, g_type_chosen);
        // The flags are set in the usable forms first, which clears the user default of the other
        // forms of that name. Then the view's row for the name is pointed at the chosen form. The
        // sort comes last because compare_forms looks at the flags and the printer, both of which
        // may have changed.
        for (int i = 0; i < form_count(g_forms.usable); ++i)
            if (form_at(g_forms.usable, i) == chosen)
                set_default_form(g_forms.usable, i, 1);
        for (int i = 0; i < form_count(g_forms.view); ++i)
            if (same_name(form_at(g_forms.view, i)->name, chosen->name))
                set_item(g_forms.view, i, &chosen);
        sort_forms(g_forms.view);
    }
    g_type_forms = outer;
    free_item_array(list);
}

int personal_command(win_rec* w, int command)
{
    if (move_list_by_key(command) != list_key::not_a_list_key)
        return -999;
    switch (command) {
    case 0:
        list_page_down(0);
        return -999;
    case 1:
        list_page_up(0);
        return -999;
    case 2: {
        const int current = get_list_current();
        if (current < 0) {
            show_message_fmt("%s", message_text(PM_NOT_ON_FORM));
            return -999;
        }
        maintain_form_type(form_at(g_forms.view, current));
        set_list_view(w, 5, 12, form_count(g_forms.view), paint_personal_row);
        // Stays on the row where the operator was, held to the last row of the view.
        show_list_at(std::min(current, form_count(g_forms.view) - 1), 1);
        return -999;
    }
    case 3: {
        group_field printer_field;
        printer_field.row = 2;
        printer_field.column = 14;
        printer_field.text = g_personal_printer;
        printer_field.buffer_size = sizeof g_personal_printer;
        printer_field.check = check_default_printer;
        printer_field.help = PM_PRINTER_HELP;
        // When the field's action is asked for, the printer chooser runs and its answer goes into
        // the edited buffer. A cancelled chooser leaves the buffer as it was.
        printer_field.action = [](int) {
            if (choose_printer() == 0)
                copy_text(g_personal_printer, std::string(pm().request.printer));
            return 0;
        };
        enter_field_group(w, &printer_field, 1, 0);
        return -999;
    }
    case 4:
        // The order matters. Maintenance may load the file again, which frees the entries and the
        // view along with the user flags, so the choices are first saved as id and name pairs.
        // load_forms applies those pairs to the new entries, and the view is then built from them.
        store_personal_defaults();
        maintain_system_forms();
        build_personal_view();
        set_list_view(w, 5, 12, form_count(g_forms.view), paint_personal_row);
        show_list_at(0, 1);
        return -999;
    case key::home:
        return -1;
    default:
        return -999;
    }
}

}  // namespace

forms_state& forms() { return g_forms; }

void reset_forms_state()
{
    // The personal pairs are no part of free_forms, because they have to outlive a reload; they
    // are deleted here.
    free_forms();
    if (g_forms.personal) {
        for (int i = 0; i < g_forms.personal->count; ++i)
            delete *static_cast<personal_default**>(item_at(g_forms.personal, i));
        free_item_array(g_forms.personal);
    }
    // Closing the file also ends the record locks this process has on it.
    if (g_forms.lock_fd >= 0)
        ::close(g_forms.lock_fd);
    g_forms = forms_state{};
}

std::string forms_path() { return found_roots().shared_lib + "forms"; }
std::string forms_lock_path() { return found_roots().shared_lib + "forms.lok"; }

int form_count(const item_array* list) { return list ? list->count : 0; }
form_entry* form_at(const item_array* list, int index)
{
    // Gives null for an index outside the list and for a null list, so callers can pass an index
    // without testing it first.
    return index >= 0 && index < form_count(list) ? entry_of(list, index) : nullptr;
}
bool forms_exist() { return form_count(g_forms.all) > 0; }

// An interactive run tries about once a second, ten times, and then asks the operator whether to
// go on; a batch run never asks and is bounded by forms_lock_wait. Record locks belong to the
// process, and closing any descriptor of the lock file drops them all, so the file is opened once
// and its descriptor kept in g_forms.
int lock_forms(int mode, bool report)
{
    if (g_forms.lock_fd < 0) {
        // umask gives the current mask only while setting another, so it is set to 0 and put back
        // at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        g_forms.lock_fd = ::open(forms_lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666 & ~mask);
        if (g_forms.lock_fd < 0) {
            if (report)
                tell_user_fmt("%s %d, %s", message_text(PM_CANT_OPEN_LOCK), errno, message_text(PM_CALL_ADMINISTRATOR));
            return 0;
        }
    }
    const pm_state& p = pm();
    // Time is taken from a monotonic clock, so setting the system's clock doesn't lengthen or
    // shorten the wait.
    const long long started = platform::monotonic_ms();
    auto waited = [&] { return (platform::monotonic_ms() - started) / 1000; };
    for (;;) {
        if (!p.batch)
            set_message_fmt("%s", message_text(PM_WAITING_FOR_LOCK));
        bool taken = false;
        for (int tries = 0; tries < 10 && !taken; ++tries) {
            taken = set_lock(g_forms.lock_fd, mode, region_of(mode).type) == 0;
            if (taken)
                break;
            // Tested after a failed try, so a batch run tries at least once even with a wait of 0.
            // With a wait of 25, two rounds of ten tries pass and the third stops once 25 seconds
            // are reached.
            if (p.batch && waited() >= p.forms_lock_wait)
                break;
            sleep_seconds(1);
        }
        if (!p.batch)
            clear_message_line();
        if (taken) {
            // The modes are the bits 1, 2 and 4, so several can be held together: reader and
            // administrator give 3. The name is written only after the lock is had, so it never
            // replaces that of an operator still holding it.
            g_forms.held |= mode;
            if (mode == lock_mode::administrator)
                write_administrator(true);
            return 0;
        }
        if (p.batch) {
            // A batch run waits as long as the setting says, then gives up.
            if (waited() >= p.forms_lock_wait)
                return -1;
            continue;
        }
        std::string text = mode == lock_mode::administrator ? administrator_text()
                           : mode == lock_mode::writer      ? message_text(PM_WRITING_FORMS)
                                                            : message_text(PM_READING_FORMS);
        if (ask_retry_cancel(message_text(PM_TITLE), 0, text.c_str()) != 0)
            return -1;
    }
}

int unlock_forms(int mode, bool report)
{
    // Does nothing for a mode that isn't held, such as after a lock_forms that returned 0 without
    // setting the bit.
    if (g_forms.lock_fd < 0 || !(g_forms.held & mode))
        return 0;
    // The name is erased while the lock is still held; done after the release, the zeros could
    // wipe out the name of the next administrator.
    if (mode == lock_mode::administrator)
        write_administrator(false);
    set_lock(g_forms.lock_fd, mode, F_UNLCK);
    g_forms.held &= ~mode;
    return 0;
}

// Entries are deleted through the list of all forms only, since the other two lists point to the
// same ones and deleting through them would free an entry twice. All three pointers are then
// cleared, so any form_entry pointer kept elsewhere is invalid from here on.
void free_forms()
{
    if (g_forms.all) {
        for (int i = 0; i < g_forms.all->count; ++i)
            delete entry_of(g_forms.all, i);
        free_item_array(g_forms.all);
    }
    free_item_array(g_forms.usable);
    free_item_array(g_forms.view);
    g_forms.all = g_forms.usable = g_forms.view = nullptr;
}

void read_forms_text(const std::string& text)
{
    free_forms();
    g_forms.all = new_form_list();
    if (!g_forms.all)
        return;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Cut so that the longest possible field, a whole line, fits the 512 bytes of the field
        // buffer with its closing zero.
        if (line.size() > 511)
            line.resize(511);
        if (line.empty() || !std::isalnum(static_cast<unsigned char>(line[0])))
            continue;
        char field[512];
        auto get = [&](int n) {
            split_field(line.c_str(), field, sizeof field, ',', n);
            return std::string(field);
        };
        auto* f = new (std::nothrow) form_entry;
        if (!f)
            break;
        f->id = int32_t(std::strtol(get(0).c_str(), nullptr, 10));
        f->name = get(1);
        f->printer = get(2);
        f->description = get(3);
        f->system_default = get(4) == "Y" ? 1 : 0;
        // A system default begins as the operator's default too; a personal default applied later
        // by load_forms moves the user flag to another form of the same name.
        f->user_default = f->system_default;
        f->capability = get(5);
        f->preprinted = get(6);
        // The list owns the entry only once it has been appended, so a failed append has to delete
        // it here.
        if (append_item(g_forms.all, &f) != 0) {
            delete f;
            break;
        }
    }
    sort_forms(g_forms.all);
}

// Has to run again whenever forms are added or their printers change, since the list is a
// selection made at one moment. It borrows its entries from the list of all forms.
void refresh_usable_forms()
{
    free_item_array(g_forms.usable);
    g_forms.usable = new_form_list();
    for (int i = 0; i < form_count(g_forms.all); ++i) {
        form_entry* f = entry_of(g_forms.all, i);
        if (is_known_printer(f->printer))
            append_item(g_forms.usable, &f);
    }
}

void forget_form(const form_entry* f)
{
    for (item_array* list : {g_forms.usable, g_forms.view})
        for (int i = form_count(list) - 1; i >= 0; --i)
            if (entry_of(list, i) == f)
                remove_item(list, i);
}

void load_forms(const std::string& text)
{
    // The usable forms have to be made before the personal defaults are applied, because those are
    // looked for among the usable forms only. A default whose printer is no longer known therefore
    // counts as invalid.
    read_forms_text(text);
    refresh_usable_forms();
    int removed = 0;
    for (int i = 0; g_forms.personal && i < g_forms.personal->count;) {
        personal_default* d = *static_cast<personal_default**>(item_at(g_forms.personal, i));
        int found = -1;
        for (int k = 0; k < form_count(g_forms.usable) && found < 0; ++k) {
            const form_entry* f = entry_of(g_forms.usable, k);
            // Both id and name must match, the name to the letter case. If id 5 was Invoice when
            // it was stored and is Letter now, the default is dropped rather than moved to a
            // different paper.
            if (f->id == d->id && f->name == d->name)
                found = k;
        }
        if (found >= 0) {
            set_default_form(g_forms.usable, found, 1);
            ++i;
        } else {
            delete d;
            // The index stays where it is, because the next pair moves into this place.
            remove_item(g_forms.personal, i);
            ++removed;
        }
    }
    if (removed > 0) {
        tell_user_fmt("%s %d %s", message_text(PM_THERE_ARE), removed, message_text(PM_DEFAULTS_INVALID));
        const char* section = pm().program_name.c_str();
        if (g_forms.personal && g_forms.personal->count > 0) {
            put_setting(section, "Form Id", personal_ids_text().c_str());
            put_setting(section, "Form Name", personal_names_text().c_str());
        } else {
            put_setting(section, "Form Id", nullptr);
            put_setting(section, "Form Name", nullptr);
        }
        if (!put_setting(nullptr, nullptr, nullptr))
            tell_user(message_text(PM_CANT_WRITE_DEFAULTS));
    }
}

std::string forms_text()
{
    std::string out;
    for (int i = 0; i < form_count(g_forms.all); ++i)
        out += form_line(*entry_of(g_forms.all, i)) + "\n";
    return out;
}

// Replaces the whole file from memory, so the writer lock has to be held by the caller, as
// maintain_system_forms does.
int write_forms_file() { return replace_shared_file(forms_path(), forms_text()); }

int read_system_forms()
{
    if (lock_forms(lock_mode::reader, true) != 0)
        return -1;
    const std::string path = forms_path();
    if (!platform::path_exists(path))
        platform::create_exclusive(path, 0644);
    std::string text;
    platform::read_file(path, text);
    load_forms(text);
    unlock_forms(lock_mode::reader, true);
    return 0;
}

// Orders by name, then defaults before the others, then by printer, with letter case ignored. For
// Invoice on lp2 as default against invoice on lp1, the names are equal and the flags are 1 and 0,
// so the result is -1 and lp2 comes first although lp1 is the lower name.
int compare_forms(const form_entry* a, const form_entry* b)
{
    int c = lowered(a->name).compare(lowered(b->name));
    if (c != 0)
        return c;
    const int da = counted_default(a) ? 1 : 0, db = counted_default(b) ? 1 : 0;
    if (da != db)
        return db - da;
    c = lowered(a->printer).compare(lowered(b->printer));
    if (c != 0)
        return c;
    if (!a->capability.empty() && !b->capability.empty())
        return lowered(a->capability).compare(lowered(b->capability));
    return 0;
}

void sort_forms(item_array* list)
{
    if (form_count(list) < 2)
        return;
    // The array's items are plain pointers lying side by side, so they can be sorted in place. The
    // test above keeps item_at from being asked for the first item of an empty list.
    auto** first = static_cast<form_entry**>(item_at(list, 0));
    std::stable_sort(first, first + list->count,
                     [](const form_entry* a, const form_entry* b) { return compare_forms(a, b) < 0; });
}

void set_default_form(item_array* list, int index, int flag)
{
    const form_entry* chosen = form_at(list, index);
    if (!chosen)
        return;
    const std::string name = chosen->name;
    for (int i = 0; i < form_count(list); ++i) {
        form_entry* f = entry_of(list, i);
        if (!same_name(f->name, name))
            continue;
        int16_t& target = flag == 1 ? f->user_default : f->system_default;
        target = f == chosen ? 1 : 0;
    }
}

// The first pass looks for the operator's default, the second for the system's; a printer, when
// given, restricts both. Say Invoice has lp2 as user default and lp1 as system default: without a
// printer lp2 is found, but with lp1 the first pass finds nothing and the second returns lp1. Null
// means no default fits. The result is borrowed and lasts until the forms are loaded again.
const form_entry* find_default_form(const std::string& form, const char* printer)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < form_count(g_forms.usable); ++i) {
            const form_entry* f = entry_of(g_forms.usable, i);
            if (!(pass == 0 ? f->user_default : f->system_default))
                continue;
            if (!same_name(f->name, form))
                continue;
            if (printer && *printer && !same_name(f->printer, printer))
                continue;
            return f;
        }
    }
    return nullptr;
}

// Pairs the two texts by position: ids "3,8" with names "Letter,Invoice" give 3 with Letter and 8
// with Invoice. The ids decide where the list ends. Pairs are added to those already there, and
// they take effect only when load_forms runs after this.
void read_personal_defaults(const char* ids, const char* names)
{
    if (!g_forms.personal)
        g_forms.personal = new_item_array(10, int32_t(sizeof(personal_default*)), 3);
    if (!g_forms.personal)
        return;
    char id[64], name[512];
    for (int n = 0;; ++n) {
        if (split_field(ids, id, sizeof id, ',', n) == 0)
            break;
        split_field(names, name, sizeof name, ',', n);
        auto* d = new (std::nothrow) personal_default{int32_t(std::strtol(id, nullptr, 10)), name};
        if (!d || append_item(g_forms.personal, &d) != 0) {
            delete d;
            break;
        }
    }
}

std::string personal_ids_text()
{
    std::string out;
    for (int i = 0; g_forms.personal && i < g_forms.personal->count; ++i)
        out += (i ? "," : "") + std::to_string((*static_cast<personal_default**>(item_at(g_forms.personal, i)))->id);
    return out;
}

std::string personal_names_text()
{
    std::string out;
    for (int i = 0; g_forms.personal && i < g_forms.personal->count; ++i)
        out += (i ? "," : "") + (*static_cast<personal_default**>(item_at(g_forms.personal, i)))->name;
    return out;
}

// Returns 0 whether or not a form was taken; the print request shows the outcome.
int choose_any_form(int)
{
    choose_form(g_forms.usable);
    return 0;
}

// Offers the usable forms that have the request's form name, which amounts to choosing among its
// printers. Returns 0 when one was taken, else -1.
int choose_form_printer()
{
    item_array* list = new_form_list();
    if (!list)
        return -1;
    const std::string form = pm().request.form;
    for (int i = 0; i < form_count(g_forms.usable); ++i)
        if (same_name(entry_of(g_forms.usable, i)->name, form))
            append_item(list, &*static_cast<form_entry**>(item_at(g_forms.usable, i)));
    sort_forms(list);
    const int result = choose_form(list);
    free_item_array(list);
    return result;
}

// Gives the view a row for each name among the usable forms. Names with a user default come in
// first; for any other name the first usable form is taken.
void build_personal_view()
{
    free_item_array(g_forms.view);
    g_forms.view = new_form_list();
    if (!g_forms.view)
        return;
    for (int i = 0; i < form_count(g_forms.usable); ++i) {
        form_entry* f = entry_of(g_forms.usable, i);
        if (f->user_default)
            append_item(g_forms.view, &f);
    }
    for (int i = 0; i < form_count(g_forms.usable); ++i) {
        form_entry* f = entry_of(g_forms.usable, i);
        bool present = false;
        for (int k = 0; k < form_count(g_forms.view) && !present; ++k)
            present = same_name(entry_of(g_forms.view, k)->name, f->name);
        if (!present) {
            // Marking the form makes the row a real default. With Letter on lp1 and lp2 and
            // neither marked, lp1 is marked and added, and lp2 is then passed over because its
            // name is present.
            f->user_default = 1;
            append_item(g_forms.view, &f);
        }
    }
    sort_forms(g_forms.view);
}

// Paints g_forms.view as it stands, so build_personal_view has to have run before.
int personal_default_forms()
{
    static popup_text_item items[] = {
        {0, 50, 0, 0, 0x20010, PM_DEFAULTS, nullptr},
        {0, 59, 0, 0, 0x20010, PM_SYSTEM_WIDE, nullptr},
        {1, 59, 0, 0, 0x20010, PM_USER_DEFAULT, nullptr},
        {2, 0, 0, 0, 0x20010, PM_PRINTER_NAME_COLON, nullptr},
        {4, 3, 0, 0, 0x20010, PM_FORM, nullptr},
        {4, 27, 0, 0, 0x20010, PM_PRINTER, nullptr},
        {4, 43, 0, 0, 0x20010, PM_DESCRIPTION, nullptr},
    };
    static menu_button buttons[] = {
        {-1, 0, MSG_NEXT_SCR, MSG_HINT_NEXT_SCREEN},
        {-1, 0, MSG_PREV_SCR, MSG_HINT_PREV_SCREEN},
        {-1, 0, PM_MAINTAIN, PM_MAINTAIN_HELP},
        {-1, 0, PM_DEFAULT_PRINTER, PM_DEFAULT_PRINTER_HELP},
        {-1, 0, PM_ADMINISTRATION, PM_ADMINISTRATION_HELP, 8},
    };
    on_row(buttons, 5, 14, 76);
    copy_text(g_personal_printer, std::string(pm().defaults.printer));
    win_rec* w = open_pm_window(15, 76, -1, -1, message_text(PM_PERSONAL_FORMS_TITLE));
    if (!w)
        return -1;
    put_text_items(w, items, 7);
    group_field printer_field;
    printer_field.row = 2;
    printer_field.column = 14;
    printer_field.text = g_personal_printer;
    printer_field.buffer_size = sizeof g_personal_printer;
    show_field_group(w, &printer_field, 1);
    list_view* saved = save_list_view();
    set_list_view(w, 5, 12, form_count(g_forms.view), paint_personal_row);
    show_list_at(0, 1);
    const int result = run_list_loop(w, buttons, 5, 0, personal_command, 0);
    restore_list_view(saved);
    free_window(w);
    // The edited printer is taken over however the screen was left; only a window that could not
    // be opened skips this.
    copy_text(pm().defaults.printer, std::string(g_personal_printer));
    return result;
}

// Makes the pairs again from the view, in memory only; the settings are not written here.
void store_personal_defaults()
{
    if (!g_forms.personal)
        g_forms.personal = new_item_array(10, int32_t(sizeof(personal_default*)), 3);
    if (!g_forms.personal)
        return;
    for (int i = 0; i < g_forms.personal->count; ++i)
        delete *static_cast<personal_default**>(item_at(g_forms.personal, i));
    clear_item_array(g_forms.personal);
    free_item_array(g_forms.personal);
    g_forms.personal = new_item_array(10, int32_t(sizeof(personal_default*)), 3);
    for (int i = 0; i < form_count(g_forms.view); ++i) {
        const form_entry* f = entry_of(g_forms.view, i);
        // A system default needs no pair, since reading the file makes it the user's default
        // anyway. With Invoice on lp1 as system default, choosing lp2 stores a pair and going back
        // to lp1 stores none.
        if (f->user_default && !f->system_default) {
            auto* d = new (std::nothrow) personal_default{f->id, f->name};
            if (!d || append_item(g_forms.personal, &d) != 0)
                delete d;
        }
    }
}

}  // namespace quo
