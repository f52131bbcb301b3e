// The running screen's select kept in step with INSERT, UPDATE and DELETE.
#include "data/select_sync.h"

#include "base/textwin/screen.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select.h"
#include "data/select_internal.h"

#include <cstring>
#include <vector>

namespace quo {

namespace {

select_sync_hooks g_hooks;

select_rec* running_select() { return sel_hooks().screen_select ? sel_hooks().screen_select() : nullptr; }

bool sorted_for_update(const select_rec* s)
{
    return (s->flags & selr::sorted) && (s->flags & select_def::flag_for_update);
}

// The select's sort file stands on the row of this object that the screen
// shows: a sorted FOR UPDATE select whose first object is the object and
// which positioned it.
bool sort_file_on_row(select_rec* s, uint32_t object)
{
    return sorted_for_update(s) && s->nodes && s->nodes->object == object &&
           info_of(object).positioned_by == s;
}

bool reads_object(const select_rec* s, uint32_t object)
{
    for (const sel_node* n = s->nodes; n; n = n->next)
        if (n->object == object) return true;
    return false;
}

void warn(const char* format, int error)
{
    // A message box the user acknowledges; the change itself stands.
    show_message_fmt(format, error);
}

}  // namespace

select_sync_hooks& select_sync() { return g_hooks; }
void reset_select_sync() { g_hooks = select_sync_hooks{}; }

int insert_in_select(uint32_t object)
{
    const int r = insert_record(object, 0, nullptr);
    if (r < 0) return r;
    if (select_rec* s = running_select()) {
        s->flags &= ~selr::ends;
        // The new row has no place in the sort file: the screen must run
        // its select again.
        if (sorted_for_update(s) && reads_object(s, object) && g_hooks.set_refresh) g_hooks.set_refresh(true);
    }
    return 0;
}

int update_in_select(uint32_t object, uint32_t mode, uint32_t field_list)
{
    obj_info& oi = info_of(object);
    if ((oi.flags & objf::held_by_select) && !(oi.flags & objf::reread_needed) &&
        reread_object(object, work_record(), 0) >= 0 && !is_same(object, 0))
        oi.flags |= objf::reread_needed;  // the key changes: the select loses the row's place
    const int r = update_record(object, mode, nullptr, field_list);
    if (r < 0) return r;
    select_rec* s = running_select();
    if (s && sort_file_on_row(s, object)) {
        std::memcpy(work_record(), object_record(object), size_t(object_reclen(object)));
        if (!test_sel_row(s, 0)) {
            sel::change_sort_row(s, am_delete);
        } else if (sel::change_sort_row(s, am_rewrite) < 0) {
            warn("WARNING: Error %d updating record in sort file", iserrno);
        }
        info_of(object).flags &= ~objf::reread_needed;
    }
    return 0;
}

int delete_in_select(uint32_t object)
{
    const int r = delete_record(object);
    if (r < 0) return r;
    select_rec* s = running_select();
    if (!s) return 0;
    s->flags |= selr::row_invalid;
    if (s->log) {
        // The row is gone: its entry's position is zeroed, so that paging
        // passes over it.
        std::vector<uint8_t> entry(size_t(s->log->entry_size));
        const int32_t current = s->log->current;
        if (read_scroll_entry(s->log, entry.data(), 0) == 0) {
            std::memset(entry.data(), 0, std::min(entry.size(), sizeof(rec_pos)));
            s->log->current = current;
            put_scroll_log(s->log, entry.data(), 1);
        }
        s->log->current = current;
    } else if (sort_file_on_row(s, object) && sel::change_sort_row(s, am_delete) < 0) {
        const bool refresh_due = g_hooks.refresh_marked && g_hooks.refresh_marked();
        if (!(iserrno == 112 && refresh_due)) warn("WARNING: Error %d deleting record from sort file", iserrno);
    }
    return 0;
}

void restart_scroll_log(uint32_t object, select_rec* s)
{
    obj_info& oi = info_of(object);
    oi.flags &= ~objf::reread_needed;
    scroll_log* log;
    if (s) {
        log = (s->flags & selr::sorted) ? nullptr : s->log;
        s->flags |= selr::log_restarted;
    } else {
        log = oi.log;
        oi.flags |= objf::own_log_restarted;
    }
    if (!log) return;
    reset_scroll_log(log, false, 0);
    if (oi.flags & objf::no_current) return;
    // The object stands again on its own position, which becomes the
    // log's first entry.
    global_pos = oi.saved_pos;
    if (oi.handle >= 0)
        call_driver(object, am_goto_pos, am_object_flags(object), oi.handle, work_record(), 0, oi.current_key);
    std::vector<uint8_t> entry(size_t(log->entry_size), 0);
    std::memcpy(entry.data(), &oi.saved_pos, std::min(entry.size(), sizeof(rec_pos)));
    if (s && !(s->flags & select_def::flag_for_update))
        std::memcpy(entry.data(), s->buffer, std::min(entry.size(), size_t(s->buffer_length)));
    put_scroll_log(log, entry.data(), 0);
    if (s) {
        if (s->nodes) {
            s->nodes->state = 0;
            s->nodes->restart = 0;
        }
        // Read on from the row the log now starts with.
        s->flags &= ~selr::ends;
        s->flags |= selr::repositioned | selr::skip_current;
    }
}

int refresh_sel_screen()
{
    if (g_hooks.set_refresh) g_hooks.set_refresh(false);
    if (g_hooks.reselect) g_hooks.reselect();
    return 1;
}

}  // namespace quo
