/*
 * Keeps a list of fixed-size entries as a flat array, in memory while small and later in a spill
 * file addressed by index times entry size, and pages an object through the positions in it. Two
 * numbers steer it: count, the entries in use, and current, the cursor, which may also rest one
 * step outside either end. Stepping reads a position, hands it to the driver through global_pos
 * and then reads the row, zeroing the entry when that fails. A spill descriptor may be closed
 * between calls, because the next put or read reopens the file by name.
 */
#include "data/scroll_log.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/fatal.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/objects.h"
#include "data/records.h"

namespace quo {

namespace {

constexpr int position_size = int(sizeof(rec_pos));

// An entry of zeros marks a row that has gone, so stepping passes over it.
bool all_zero(const uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// Opens the spill file: created on first need, truncated when the log is
// empty; a process out of descriptors frees one and tries again. A final
// failure shows the message given ("Can't open scroll log" when writing,
// "Can't re-open scroll log" when reading).
int open_spill(scroll_log* log, const char* failure = "Can't open scroll log (errno=%d)")
{
    if (log->spill_fd >= 0)
        return 0;
    // Each retry passes a lower level to close_lru_file; the loop ends when that call frees
    // nothing or the error is not a shortage of descriptors.
    int level = 1;
    for (;;) {
        int fd;
        if (log->spill_name.empty()) {
            char name[300];
            fd = create_spill_file("SL", name, sizeof name);
            if (fd >= 0)
                log->spill_name = name;
            else if (errno != EMFILE && errno != ENFILE) {
                hook_message("Can't get tempnam (errno=%d)", errno);
                return -1;
            }
        } else {
            fd = reopen_spill_file(log->spill_name.c_str());
            // With a count of 0 the old bytes mean nothing and are cut off; with entries in the
            // log the file must keep them, since it holds the only copy.
            if (fd >= 0 && log->count == 0 && ::ftruncate(fd, 0) < 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            log->spill_fd = fd;
            return 0;
        }
        if ((errno == EMFILE || errno == ENFILE) && close_lru_file(level--, 0))
            continue;
        hook_message(failure, errno);
        return -1;
    }
}

int write_entry(scroll_log* log, int index, const void* entry)
{
    size_t n = size_t(log->entry_size);
    // The offset goes with the write, so no file position has to survive a close and reopen. A
    // short write counts as a failure.
    if (::pwrite(log->spill_fd, entry, n, off_t(index) * off_t(n)) != ssize_t(n))
        return -1;
    log->last_use = next_use_stamp();
    return 0;
}

}  // namespace

scroll_log* new_scroll_log(int entry_size)
{
    auto* log = new (std::nothrow) scroll_log;
    if (!log)
        return nullptr;
    log->entry_size = entry_size;
    // Longer entries get no memory at all: with memory null, their first put goes straight to the
    // spill file.
    if (entry_size <= position_size) {
        log->memory = static_cast<uint8_t*>(std::calloc(40, size_t(entry_size)));
        if (!log->memory) {
            delete log;
            return nullptr;
        }
        log->capacity = 40;
    }
    // The newest log becomes the head of the program's list, which the closing and
    // least-recently-used searches walk. Without a current program the log stays unlisted.
    if (data_program* p = current_data()) {
        log->next = p->logs;
        if (p->logs)
            p->logs->previous = log;
        p->logs = log;
    }
    return log;
}

void free_scroll_log(scroll_log* log)
{
    if (!log)
        return;
    // The head moves only if it is this log; the neighbours are joined below in either case.
    if (data_program* p = current_data()) {
        if (p->logs == log)
            p->logs = log->next;
    }
    if (log->previous)
        log->previous->next = log->next;
    if (log->next)
        log->next->previous = log->previous;
    if (log->spill_fd >= 0)
        ::close(log->spill_fd);
    if (!log->spill_name.empty())
        ::unlink(log->spill_name.c_str());
    std::free(log->memory);
    delete log;
}

void close_scroll_files()
{
    if (data_program* p = current_data())
        for (scroll_log* log = p->logs; log; log = log->next)
            close_scroll_spill(log);
}

void close_scroll_spill(scroll_log* log)
{
    if (log && log->spill_fd >= 0) {
        ::close(log->spill_fd);
        // Only the descriptor goes. The name, count and cursor stay, so the log carries on after
        // open_spill.
        log->spill_fd = -1;
    }
}

scroll_log* lru_scroll_spill(uint32_t* stamp)
{
    scroll_log* best = nullptr;
    if (data_program* p = current_data())
        for (scroll_log* log = p->logs; log; log = log->next)
            if (log->spill_fd >= 0 && (!best || log->last_use < best->last_use))
                best = log;
    *stamp = best ? best->last_use : 0;
    return best;
}

// The entry size and storage are kept, so a log that has spilled stays in its file even when
// empty.
void reset_scroll_log(scroll_log* log, bool reversed, int reopen)
{
    log->count = 0;
    log->current = -1;
    log->reversed = reversed ? 1 : 0;
    if (reopen && !log->spill_name.empty()) {
        // open_spill returns at once for an open file, so it must be closed first; the count,
        // already 0, then makes the reopening truncate it.
        close_scroll_spill(log);
        open_spill(log);
    }
}

int put_scroll_log(scroll_log* log, const void* entry, int rewrite)
{
    int index;
    if (rewrite) {
        // A rewrite needs a current entry: it is refused after a reset (current -1) and past the
        // end (current equal to count).
        if (log->current < 0 || log->current >= log->count) {
            errno = 112;
            return -1;
        }
        index = log->current;
    } else
        index = log->count;
    size_t n = size_t(log->entry_size);
    // in memory while the count stays below the capacity (40, 80, then 120):
    // at most 119 entries are held there
    if (log->memory) {
        // The count as it will be after the put. The 40th append gives 40, which meets the
        // capacity of 40 and grows it to 80 before storing at index 39.
        int count = rewrite ? log->count : log->count + 1;
        if (count >= log->capacity && log->capacity <= 100) {
            auto* grown = static_cast<uint8_t*>(std::realloc(log->memory, size_t(log->capacity + 40) * n));
            // If realloc fails the old block is still valid, and the entries move to the spill
            // file instead.
            if (grown) {
                log->memory = grown;
                log->capacity += 40;
            }
        }
        if (count < log->capacity) {
            std::memcpy(log->memory + size_t(index) * n, entry, n);
            if (!rewrite)
                log->current = ++log->count - 1;
            return 0;
        }
    }
    // the log lives in its spill file from here on
    if (open_spill(log) < 0)
        return -1;
    if (log->memory) {
        // The entries are copied out before the memory is freed, so a failed write leaves the log
        // whole in memory.
        if (log->count && ::pwrite(log->spill_fd, log->memory, size_t(log->count) * n, 0) != ssize_t(size_t(log->count) * n))
            return -1;
        std::free(log->memory);
        log->memory = nullptr;
        log->capacity = 0;
    }
    if (write_entry(log, index, entry) < 0)
        return -1;
    if (!rewrite)
        log->current = ++log->count - 1;
    return 0;
}

int read_scroll_entry(scroll_log* log, void* out, int direction)
{
    // In a reversed log the next row for the user is the entry before this one.
    if (log->reversed)
        direction = -direction;
    if (direction > 0) {
        if (log->current + 1 >= log->count) {
            // The cursor rests just past the end, so a step back returns the last entry: with 3
            // entries it stands at 3, then moves to 2.
            log->current = log->count;
            return 1;
        }
        ++log->current;
    } else if (direction < 0) {
        if (log->current - 1 < 0) {
            log->current = -1;
            iserrno = 10004;
            return -1;
        }
        --log->current;
    } else if (log->count == 0) {
        iserrno = 112;
        return -1;
    }
    iserrno = 0;
    // Matters for direction 0, when the cursor may rest outside either end: it then takes the
    // nearest entry.
    log->current = std::clamp(log->current, 0, log->count - 1);
    size_t n = size_t(log->entry_size);
    if (log->memory) {
        std::memcpy(out, log->memory + size_t(log->current) * n, n);
        return 0;
    }
    if (log->spill_fd < 0 && open_spill(log, "Can't re-open scroll log (errno=%d)") < 0)
        return -1;
    log->last_use = next_use_stamp();
    return ::pread(log->spill_fd, out, n, off_t(log->current) * off_t(n)) == ssize_t(n) ? 0 : -1;
}

// Makes the entry equal to position current, comparing entry_size bytes, so position must point to
// at least that many. A match at the cursor leaves the log as it is; otherwise the search runs
// from the newest entry back, and a miss empties the log.
int find_in_scroll_log(scroll_log* log, const void* position)
{
    size_t n = size_t(log->entry_size);
    std::vector<uint8_t> entry(n);
    int saved = log->current;
    if (saved >= 0 && saved < log->count) {
        int was_reversed = log->reversed;
        log->reversed = 0;
        if (read_scroll_entry(log, entry.data(), 0) == 0 && std::memcmp(entry.data(), position, n) == 0) {
            log->reversed = uint32_t(was_reversed);
            return 0;
        }
        log->reversed = uint32_t(was_reversed);
    }
    uint32_t reversed = log->reversed;
    log->reversed = 0;
    for (int i = log->count - 1; i >= 0; --i) {
        log->current = i;
        if (read_scroll_entry(log, entry.data(), 0) == 0 && std::memcmp(entry.data(), position, n) == 0) {
            // Entries after the match are dropped: a match at index 6 of 10 leaves a count of 7,
            // and new rows are appended from there.
            log->count = i + 1;
            log->reversed = reversed;
            return 0;
        }
    }
    log->reversed = reversed;
    log->count = 0;
    log->current = -1;
    return -1;
}

int step_scroll_log(uint32_t object, uint8_t* target, uint32_t mode)
{
    obj_info& oi = info_of(object);
    scroll_log* log = oi.log;
    if (!log) {
        iserrno = 112;
        return -1;
    }
    int direction = (mode & 0x0001) ? 1 : -1;
    rec_pos noted = oi.saved_pos;
    bool gone = false, turned = false;
    for (;;) {
        // The entry is read straight into saved_pos, so an object's log must have entries the size
        // of a rec_pos.
        int r = read_scroll_entry(log, &oi.saved_pos, direction);
        if (r != 0) {
            if (r == 1)
                iserrno = 110;
            int err = iserrno;
            // Having met only gone rows up to this end, the step turns round once to find a
            // surviving row. With A followed by a gone row, NEXT from A meets the end, turns and
            // gives A again. Objects with rdbms_held set do not turn.
            if (gone && !turned && !(oi.flags & objf::rdbms_held)) {
                direction = -direction;
                turned = true;
                continue;
            }
            if (turned) {
                // Both ways failed, so the driver and saved_pos go back to the position held
                // before the step. The error is put back afterwards, as the driver call may change
                // it.
                global_pos = noted;
                call_driver(object, am_goto_pos, am_object_flags(object), oi.handle, work_record(), 0, oi.current_key);
                oi.saved_pos = noted;
            }
            iserrno = err;
            return -1;
        }
        if (all_zero(oi.saved_pos.bytes, position_size)) {
            gone = true;
            continue;
        }
        global_pos = oi.saved_pos;
        if (call_driver(object, am_set_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key) == 0) {
            oi.flags &= ~objf::no_current;
            if (read_object_current(object, mode & 0x0040, target, 0) == 0)
                return 0;
        }
        // the row has gone: its entry is zeroed and the step goes on
        oi.saved_pos = rec_pos{};
        // The rewrite hits the entry just read, as the cursor still stands on it; the other
        // entries keep their indexes.
        put_scroll_log(log, &oi.saved_pos, 1);
        gone = true;
    }
}

int return_to_position(uint32_t object, const void* position)
{
    obj_info& oi = info_of(object);
    std::memcpy(&global_pos, position, sizeof global_pos);
    // Without rdbms_held the driver is only positioned: the log is not touched and no record is
    // read.
    if (!(oi.flags & objf::rdbms_held))
        return call_driver(object, am_set_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key);
    if (!oi.log) {
        iserrno = 112;
        return -1;
    }
    if (find_in_scroll_log(oi.log, position) == 0) {
        std::memcpy(&oi.saved_pos, position, sizeof oi.saved_pos);
        global_pos = oi.saved_pos;
        if (call_driver(object, am_set_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key) == 0 &&
            read_object_current(object, 0, nullptr, 0) == 0)
            return 0;
    }
    // The position is not in the log or its row could not be read there, so the log is emptied,
    // keeping its direction, and the driver is sent to the position with am_goto_pos.
    reset_scroll_log(oi.log, oi.log->reversed != 0, 0);
    std::memcpy(&oi.saved_pos, position, sizeof oi.saved_pos);
    global_pos = oi.saved_pos;
    if (call_driver(object, am_goto_pos, am_object_flags(object), oi.handle, work_record(), 0, oi.current_key) < 0)
        return -1;
    oi.flags &= ~objf::no_current;
    return read_object_current(object, 0, nullptr, 0);
}

}  // namespace quo
