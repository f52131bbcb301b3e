/*
 * Keeps one entry per path in a linked list, counts its users and maps its file only when map_file
 * is called, so that programs loading the same path share one view.
 */
#include "engine/file_map.h"

#include "platform/mapping.h"

namespace quo {

namespace {
map_entry* entries = nullptr;
}  // namespace

map_entry* get_map_entry(const std::string& path)
{
    for (map_entry* e = entries; e; e = e->next) {
        if (e->path == path) {
            ++e->use_count;
            return e;
        }
    }
    auto* e = new map_entry;
    e->path = path;
    e->use_count = 1;
    e->next = entries;
    entries = e;
    return e;
}

int map_file(map_entry* e)
{
    if (e->mapped && e->view) return 0;
    // After an unmap the old address is asked for again.
    const uint8_t* view = nullptr;
    size_t size = 0;
    if (platform::map_file_read_only(e->path.c_str(), e->view, &view, &size) != 0) return -1;
    e->view = view;
    e->size = size;
    e->mapped = 1;
    return 0;
}

void unmap_file(map_entry* e, bool keep)
{
    // While the count is above 1 another user may still read through the view, so it stays. After
    // an unmap, view keeps the old address for map_file.
    if (!e || keep || e->use_count > 1 || !e->mapped) return;
    platform::unmap_file_view(e->view, e->size);
    e->mapped = 0;
}

void release_map_entry(map_entry* e)
{
    if (!e) return;
    if (--e->use_count > 0) return;
    if (e->mapped) platform::unmap_file_view(e->view, e->size);
    // Walking by the address of each link lets the first entry be taken out like any other.
    for (map_entry** p = &entries; *p; p = &(*p)->next) {
        if (*p == e) {
            *p = e->next;
            break;
        }
    }
    delete e;
}

void reset_map_entries()
{
    while (entries) {
        map_entry* e = entries;
        entries = e->next;
        if (e->mapped) platform::unmap_file_view(e->view, e->size);
        delete e;
    }
}

}  // namespace quo
