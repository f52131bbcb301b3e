/*
 * Loads user registrations from a colon-separated text into a sorted directory, finds users in it
 * by address or login, and keeps a selection mark on each entry. choose_users_at shows the
 * directory in a window and lets name_chooser call back here to paint rows and flip marks. Those
 * callbacks receive only an index, so the directory and the window height reach them through
 * g_choosing and g_window_lines, which are set just for the time the chooser runs. The marks live
 * in the entries and outlast the window.
 */
#include "printmgr/user_directory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "printmgr/dialogs.h"
#include "printmgr/name_chooser.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"

namespace quo {

namespace {

// Counted from 0, so the host needs eight colons in the line: "ann:x:1:1:Sales:a:b:@hub:" gives
// the name "ann", the text "Sales" and the host "@hub", and without the last colon the host is
// empty.
constexpr int field_login = 0;
constexpr int field_kept = 4;
constexpr int field_host = 7;

// The directory and window of the chooser that runs.
user_directory* g_choosing = nullptr;
int g_window_lines = 0;

// Field n of a registration line: the text before the colon that ends it,
// leading blanks skipped; "" for a field with no colon after it.
std::string reg_field(const std::string& line, int n)
{
    size_t from = 0;
    for (int i = 0; i < n; ++i) {
        size_t colon = line.find(':', from);
        if (colon == std::string::npos)
            return "";
        from = colon + 1;
    }
    size_t end = line.find(':', from);
    if (end == std::string::npos)
        return "";
    // The skip stops at the closing colon, so a field of blanks alone becomes empty and never runs
    // into the next one.
    while (from < end && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return line.substr(from, end - from);
}

void sort_users(user_directory* d)
{
    if (!d->users || d->users->count < 2)
        return;
    auto** first = static_cast<user_entry**>(item_at(d->users, 0));
    // Case is ignored, and names that differ only in case keep their order in the file because the
    // sort is stable.
    std::stable_sort(first, first + d->users->count,
                     [](const user_entry* a, const user_entry* b) { return lower_text(a->name) < lower_text(b->name); });
}

// A text object replaced at its place.
void put_cell(win_rec* w, uint32_t flags, int row, int column, const std::string& text, int width)
{
    // The old object is found by its exact row and column, so a cell must be rewritten from the
    // column where it was first put.
    if (screen_obj* old = find_screen_obj(w, obj_type::text, 0, row, column))
        free_screen_obj(old, 0);
    print_at_width(w, flags, row, column, text.c_str(), width, 0, 0, 0);
}

void paint_user(int current, int entry, int row, int column, win_rec* w)
{
    const int width = 25;
    // An entry below 0 or past the end leaves e null, and the row is painted as blanks.
    const user_entry* e = entry >= 0 ? user_at(g_choosing, entry) : nullptr;
    const uint32_t flags = current ? 0x40020 : 0x40000;
    put_cell(w, flags, row, column, e && e->selected ? "*" : " ", 1);
    char name[64];
    std::snprintf(name, sizeof name, "%-*s", width - 1, e ? e->name.substr(0, width - 1).c_str() : "");
    put_cell(w, flags, row, column + 1, name, width - 1);
    // The details of the current user go beside the two labels that choose_users_at prints on the
    // same rows. The padding to 30 and 20 wipes a longer text left by the user before.
    if (current && e) {
        char text[64];
        std::snprintf(text, sizeof text, "%-30s", e->description.substr(0, 30).c_str());
        put_cell(w, 0, g_window_lines - 3, 17, text, 30);
        std::snprintf(text, sizeof text, "%-20s", e->host.substr(0, 20).c_str());
        put_cell(w, 0, g_window_lines - 2, 17, text, 20);
    }
}

void user_more_marker(win_rec* w, int current, int page, int count)
{
    std::string text;
    // With 30 users and 10 to a page, current 0 gives the right marker, 12 both and 20 the left
    // one. When all fit, ten blanks erase the marker.
    if (count <= page)
        text = std::string(10, ' ');
    else if (current + page < count)
        text = message_text(current >= page ? MSG_MORE_BOTH : MSG_MORE_RIGHT);
    else
        text = message_text(MSG_MORE_LEFT);
    put_cell(w, 0x20010 | obj_flag::align, 0, w->width - 1, text, 10);
}

const char* user_name_at(int i) { return user_at(g_choosing, i)->name.c_str(); }

bool toggle_user(int i)
{
    user_entry* e = user_at(g_choosing, i);
    e->selected = e->selected ? 0 : 1;
    return false;
}

}  // namespace

bool is_mail_address(const std::string& t) { return t.find_first_of("@!.") != std::string::npos; }

void read_user_lines(user_directory* d, const std::string& text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The cut comes before the carriage return is dropped. A field whose closing colon lies
        // beyond 511 characters is read as empty.
        if (line.size() > 511)
            line.resize(511);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        auto* e = new (std::nothrow) user_entry;
        if (!e)
            break;
        e->name = reg_field(line, field_login);
        e->description = reg_field(line, field_kept);
        e->pager = e->description == "pager";
        e->host = reg_field(line, field_host);
        // The array owns the entry once append_item returns 0. On failure the entry is deleted and
        // reading stops, with the earlier users kept. Sorting is left to the caller.
        if (append_item(d->users, &e) != 0) {
            delete e;
            break;
        }
    }
}

user_directory* new_user_directory(int flags)
{
    auto* d = new (std::nothrow) user_directory;
    if (!d)
        return nullptr;
    d->users = new_item_array(50, int32_t(sizeof(user_entry*)), 15);
    if (!d->users) {
        delete d;
        return nullptr;
    }
    // Without this flag the directory starts empty, and an unreadable file also gives an empty
    // one; null is returned only when memory runs out.
    if (flags & read_registered_users) {
        const std::string path = found_roots().shared_lib + "quouser";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (flags & report_unreadable)
                set_message_fmt("%s %s", message_text(MSG_CANNOT_READ_FILE), path.c_str());
        } else {
            std::stringstream text;
            text << in.rdbuf();
            read_user_lines(d, text.str());
        }
        sort_users(d);
    }
    return d;
}

void free_user_directory(user_directory* d)
{
    if (!d)
        return;
    for (int i = 0; i < user_count(d); ++i)
        delete user_at(d, i);
    free_item_array(d->users);
    delete d;
}

int user_count(const user_directory* d) { return d && d->users ? d->users->count : 0; }

user_entry* user_at(const user_directory* d, int index)
{
    // Null for a bad index, so the -1 of a failed find_user can be passed through here to
    // select_user, which ignores a null entry.
    if (index < 0 || index >= user_count(d))
        return nullptr;
    return *static_cast<user_entry**>(item_at(d->users, index));
}

std::string address_text(const user_entry& e, int length)
{
    std::string out;
    if (!e.host.empty() && e.host[0] == '@')
        out = e.name + e.host;
    else if (is_mail_address(e.host))
        out = e.host;
    else
        out = e.name;
    // The length counts a closing null as in a C buffer: 260 allows 259 characters, and 1 or less
    // gives an empty text.
    return out.substr(0, size_t(std::max(0, length - 1)));
}

int find_user(const user_directory* d, const std::string& text)
{
    for (int i = 0; i < user_count(d); ++i) {
        const user_entry* e = user_at(d, i);
        if (address_text(*e) == text)
            return i;
        // Needed for plain hosts, which address_text leaves out: "ann" at "hub" has the address
        // "ann" but is also found as "ann@hub".
        if (is_mail_address(text) && !e->host.empty() && e->name + "@" + e->host == text)
            return i;
    }
    return -1;
}

int find_user_or_login(const user_directory* d, const std::string& text)
{
    const int found = find_user(d, text);
    if (found >= 0)
        return found;
    // A second pass, so that an address match anywhere in the directory wins over an equal login
    // name earlier in it.
    for (int i = 0; i < user_count(d); ++i)
        if (user_at(d, i)->name == text)
            return i;
    return -1;
}

void select_user(user_directory*, user_entry* e, int value)
{
    if (e)
        e->selected = int16_t(value ? 1 : 0);
}

void clear_user_selection(user_directory* d)
{
    for (int i = 0; i < user_count(d); ++i)
        user_at(d, i)->selected = 0;
}

int count_selected_users(const user_directory* d)
{
    int n = 0;
    for (int i = 0; i < user_count(d); ++i)
        n += user_at(d, i)->selected ? 1 : 0;
    return n;
}

int choose_users(user_directory* d)
{
    // On a screen of 80 columns the window starts at column 27 and leaves two columns free at its
    // right.
    return choose_users_at(d, 16, 51, -1, screen().screen_columns - 53, message_text(MSG_USER_NAMES));
}

int choose_users_at(user_directory* d, int lines, int columns, int row, int column, const char* title)
{
    win_rec* w = open_pm_window(lines, columns, row, column, title);
    if (!w)
        return -1;
    print_at_width(w, 0x20010, lines - 3, 1, message_text(MSG_USER_DESCRIPTION), 15, 0, 0, 0);
    print_at_width(w, 0x20010, lines - 2, 1, message_text(MSG_USER_HOST), 15, 0, 0, 0);
    print_at_width(w, 0x20010, lines - 1, 1, message_text(MSG_USER_SELECT_HINT), 25, 0, 0, 0);
    // The values of an outer chooser are kept and put back, so one chooser may be opened while
    // another is running.
    user_directory* outer = g_choosing;
    const int outer_lines = g_window_lines;
    g_choosing = d;
    g_window_lines = lines;
    name_chooser c;
    c.window = w;
    c.count = user_count(d);
    c.name = user_name_at;
    c.painter = paint_user;
    c.more_marker = user_more_marker;
    c.enter = toggle_user;
    c.page_down_ends = true;
    c.typed_limit = 30;
    c.typed_seconds = 2;
    c.help_message = MSG_USER_POSITION_HINT;
    run_name_chooser(c);
    g_choosing = outer;
    g_window_lines = outer_lines;
    free_window(w);
    // Marks set before the window opened count too; a caller that wants a fresh choice calls
    // clear_user_selection first.
    return count_selected_users(d) > 0 ? 1 : 0;
}

}  // namespace quo
