/*
 * Holds the one process-wide record of the print manager, with the helpers for its lists and
 * fixed-size text buffers. Callers reach the record through pm() and change it in place. Texts in
 * the lists are malloc copies made by append_text and released by free_text_list, so the two must
 * keep to the same allocator. copy_text fills the buffers and cuts a text that is too long.
 */
#include "printmgr/pm_state.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <new>

#include "platform/files.h"
#include "printmgr/user_directory.h"

namespace quo {

namespace {
pm_state g_pm;
}  // namespace

pm_state& pm() { return g_pm; }

void free_text_list(item_array*& list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
        std::free(*static_cast<char**>(item_at(list, i)));
    free_item_array(list);
    list = nullptr;
}

void free_capability_list(item_array*& list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
        delete *static_cast<printcap_names**>(item_at(list, i));
    free_item_array(list);
    list = nullptr;
}

void reset_pm_state()
{
    free_text_list(g_pm.printers);
    free_text_list(g_pm.report_dirs);
    free_capability_list(g_pm.capabilities);
    free_user_directory(g_pm.users);
    // The record holds raw pointers that its destructor does not release, hence the four calls
    // above. Rebuilding it in the same storage brings back the defaults declared in the header.
    g_pm.~pm_state();
    new (&g_pm) pm_state();
}

int append_text(item_array* list, const std::string& text)
{
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p)
        return 1;
    std::memcpy(p, text.c_str(), text.size() + 1);
    // The array takes the pointer, so the copy is freed here only when the append fails.
    if (append_item(list, &p) != 0) {
        std::free(p);
        return 1;
    }
    return 0;
}

const char* text_at(const item_array* list, int index)
{
    if (!list || index < 0 || index >= list->count)
        return nullptr;
    return *static_cast<char**>(item_at(list, index));
}

saved_print_names save_print_names()
{
    const print_request& r = g_pm.request;
    return {r.form, r.printer, r.capability, r.preprinted, r.description};
}

void restore_print_names(const saved_print_names& s)
{
    print_request& r = g_pm.request;
    copy_text(r.form, s.form);
    copy_text(r.printer, s.printer);
    copy_text(r.capability, s.capability);
    copy_text(r.preprinted, s.preprinted);
    copy_text(r.description, s.description);
}

std::string calendar_time(long seconds)
{
    std::time_t t = seconds;
    char text[32] = "";
    if (std::tm* tm = std::localtime(&t))
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", tm);
    return text;
}

std::string lower_text(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_blank_text(const char* s)
{
    for (; s && *s; ++s)
        if (*s != ' ')
            return false;
    return true;
}

int replace_shared_file(const std::string& path, std::string_view data)
{
    struct stat st;
    const int mode = ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
    return platform::replace_file(path, data, mode);
}

// A null or empty text passes too, so a caller that needs a number tests for empty first.
bool all_digits(const char* s)
{
    for (; s && *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

void copy_text(char* buffer, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    // One byte is kept for the terminator: a 16-byte printer field takes at most 15 characters.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

}  // namespace quo
