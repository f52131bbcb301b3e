// Keeping a running screen's select in step with the records the program
// changes. INSERT, UPDATE and DELETE (and the screen modes' passes) write a
// record through these routines: the record operation first, then the
// running screen's select is told: a sorted FOR UPDATE select gets the
// changed row rewritten in (or deleted from) its sort file, or its screen
// marked for a refresh when a new row cannot be placed there; a scroll log
// gets the deleted row marked gone. The running screen's select is the one
// sel_hooks().screen_select gives; the refresh mark and the re-select belong
// to the screen code, which registers them below.
#pragma once

#include <cstdint>

namespace quo {

struct select_rec;

struct select_sync_hooks {
    // The running screen's "refresh needed" mark (its select must run
    // again): set, cleared and read.
    void (*set_refresh)(bool on) = nullptr;
    bool (*refresh_marked)() = nullptr;
    // Runs the running screen's select again and shows its first page.
    void (*reselect)() = nullptr;
};
select_sync_hooks& select_sync();

// Each returns 0, or -1 with iserrno set by the record operation; a failure
// is returned before any select is touched. Warnings about the sort file
// follow a change that stands.
int insert_in_select(uint32_t object);
// mode: the record operation's mode bits (recm::lock keeps the lock);
// field_list: the UPDATE's field list (0 the whole record).
int update_in_select(uint32_t object, uint32_t mode, uint32_t field_list);
int delete_in_select(uint32_t object);

// Empties the scroll log that follows the object (the select's own when a
// select is given and it keeps one, else the object's) and makes the
// object's current position its first entry.
void restart_scroll_log(uint32_t object, select_rec* select);

// Clears the refresh mark and runs the running screen's select again from
// its first page; 1.
int refresh_sel_screen();

void reset_select_sync();

}  // namespace quo
