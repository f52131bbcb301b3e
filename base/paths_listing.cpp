/*
 * Lists a directory in two layers: searches known by handle, which hold the names read at the
 * start and a position in them, and above these one current scan that filters names by pattern.
 * Both live in the path_state record, so a handle and its pattern are enough to put a scan back
 * while its search is still open.
 */
#include "base/paths_listing.h"

#include "base/paths.h"
#include "base/patterns.h"
#include "platform/files.h"

#include <algorithm>

namespace quo {

namespace {

path_state::search* find_search(int handle)
{
    auto& all = paths().searches;
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.handle == handle; });
    return it == all.end() ? nullptr : &*it;
}

bool hidden(const char* name)
{
    // "." and ".." pass, while ".x" and "..x" are hidden.
    return name[0] == '.' && !(name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

int find_first_entry(const char* dir)
{
    path_state::search s;
    if (platform::list_directory(dir, s.names) != 0) return -1;
    path_state& st = paths();
    // Taken after the directory was read, so a failed start uses up no handle; the first is 1.
    s.handle = ++st.last_search_handle;
    st.searches.push_back(std::move(s));
    return st.searches.back().handle;
}

const char* find_next_entry(int handle)
{
    path_state::search* s = find_search(handle);
    if (!s || s->next >= s->names.size()) return nullptr;
    // Points into the search's own names, so close_find ends its life.
    return s->names[s->next++].c_str();
}

void close_find(int handle)
{
    auto& all = paths().searches;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& s) { return s.handle == handle; }), all.end());
}

int open_dir_scan(const char* dir, const char* pattern)
{
    // Comes before the new search, so a failed open also leaves no scan.
    close_dir_scan();
    int handle = find_first_entry(dir && *dir ? dir : ".");
    if (handle < 0) return -1;
    paths().scan = {handle, pattern ? pattern : ""};
    return 0;
}

const char* read_dir_scan()
{
    path_state::listing& scan = paths().scan;
    if (scan.handle < 0) return nullptr;
    while (const char* name = find_next_entry(scan.handle)) {
        if (hidden(name)) continue;
        if (!scan.pattern.empty() && !match_pattern(name, scan.pattern.c_str())) continue;
        return name;
    }
    close_dir_scan();
    return nullptr;
}

void close_dir_scan()
{
    path_state::listing& scan = paths().scan;
    if (scan.handle >= 0) close_find(scan.handle);
    scan = {};
}

int get_dir_scan() { return paths().scan.handle; }

void restore_dir_scan(int handle, const char* pattern)
{
    // A scan that is already the current one must keep its search, or the lookup below would not
    // find it.
    if (paths().scan.handle != handle) close_dir_scan();
    if (handle < 0 || !find_search(handle)) {
        paths().scan = {};
        return;
    }
    paths().scan = {handle, pattern ? pattern : ""};
}

}  // namespace quo
