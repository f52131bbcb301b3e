/*
 * Reads, inserts, updates, deletes and locks the records of a program's objects through their
 * access drivers, and groups changes into transactions. A typical operation opens the object with
 * frame, checks or remembers the field list, calls the driver again while a lock error comes back
 * and retry_lock agrees, then brings the flags in obj_info up to date. The transaction state, the
 * lock hooks and the wait timer are shared by all objects in one record_state, and drivers hand
 * over record positions in global_pos. An update or a delete needs an earlier read that left a
 * current record, otherwise it fails with 112. Failure comes back as a negative number, with codes
 * such as 112 or 10011 in iserrno.
 */
#include "data/records.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/optable/access.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "data/access/am_support.h"
#include "data/access/odbc.h"
#include "data/access/remote.h"
#include "data/audit.h"
#include "data/fields.h"
#include "data/objects.h"
#include "data/scroll_log.h"
#include "platform/clock.h"

namespace quo {

namespace {

struct record_state {
    transaction_state trans;
    app_lock_hooks app;
    lock_wait_hooks hooks;
    db_connected_fn connected = nullptr;
    // Set from the first refusal of a wait until clear_wait_message; while it is set, retry_lock
    // neither shows the message again nor restarts the clock for a new wait.
    bool wait_shown = false;
    std::time_t wait_start = 0;
};

record_state& rst()
{
    // Built on the first call, so the state can be used from other static initialisers whatever
    // their order.
    static record_state s;
    return s;
}

void default_show(const char* text)
{
    set_message_line(text);
    update_screen();
}
void default_clear() { clear_message_line(); }
int default_sleep(int n) { return sleep_seconds(n); }
bool default_batch() { return messages_state().batch_mode; }
int default_ask(const char* title, const char* question) { return ask_yes_no_cancel(title, 0, question, 0, 0); }

std::time_t now()
{
    return rst().hooks.now ? rst().hooks.now() : platform::current_time();
}

// Locks are released while the release flag is set or the object is not
// part of the transaction.
bool may_release(const obj_info& oi) { return rst().trans.release || !(oi.flags & objf::in_transaction); }

// Calls the hook only when the flag says a lock is held, so calling this for an object without an
// application lock is harmless. It does not test may_release; callers do that first.
void release_app_lock(uint32_t object, obj_info& oi)
{
    if ((oi.lock_flags & app_locked) && rst().app.unlock_all)
        rst().app.unlock_all(object);
    oi.lock_flags &= ~app_locked;
}

// Takes the object's application lock, waiting with the user's consent.
bool take_app_lock(uint32_t object, const uint8_t* record)
{
    obj_info& oi = info_of(object);
    int r;
    // The loop ends on success, on an error other than 107, or when retry_lock gives up. The last
    // two leave r negative, and app_locked is then not set.
    while ((r = rst().app.lock_row(object)) < 0 && iserrno == 107 && retry_lock(object, record, 1))
        ;
    clear_wait_message();
    if (r < 0)
        return false;
    oi.lock_flags |= app_locked;
    return true;
}

void release_locks(uint32_t object, obj_info& oi)
{
    // Inside a transaction that keeps its locks, both the locks and their flags stay as they are,
    // so that the end of the transaction still finds them and unlocks the object.
    if ((oi.lock_flags & (record_locked | app_locked)) && may_release(oi)) {
        if (oi.lock_flags & app_locked)
            release_app_lock(object, oi);
        if ((oi.lock_flags & record_locked) && oi.handle >= 0)
            call_driver(object, am_release, am_object_flags(object), oi.handle, nullptr, 0, 0);
        oi.lock_flags &= ~(record_locked | app_locked);
    }
}

void screen_mark(obj_info& oi, uint32_t mark)
{
    // The first mark is stored as given. Once a mark is there, a further one is not stored itself
    // but turns into both direction marks: an insert followed by a forward read leaves the
    // inserted, forward and backward marks set.
    oi.flags |= (oi.flags & objf::any_mark) ? (objf::forward_mark | objf::backward_mark) : mark;
}

void join_transaction(obj_info& oi)
{
    // State 1 is a transaction begun without an object list: objects join it at their first
    // change. In state -1 the members were fixed by begin_transaction, so nothing is added here.
    if (rst().trans.state == 1)
        oi.flags |= objf::in_transaction;
    if (oi.current_key <= 0)
        oi.current_key = 1;
}

bool locked_error() { return iserrno == 107 || iserrno == 144; }

// The common frame: the object is opened when closed, the errors cleared and
// the driver chosen.
int frame(uint32_t object)
{
    int r = open_for_operation(object);
    if (r < 0)
        return r;
    // Cleared after the opening has succeeded, so a failed opening still hands its own error to
    // the caller.
    errno = 0;
    iserrno = 0;
    file_type_check(object, info_of(object));
    return 0;
}

uint8_t* record_or_own(uint32_t object, uint8_t* record) { return record ? record : object_record(object); }

// The fields of a chain of field_list_entry.
template <typename Fn>
void for_list(uint32_t list, Fn fn)
{
    // List entries and fields are offsets into the current program's code, and offset 0 ends the
    // chain. A list must therefore be used while the program it belongs to is current.
    const uint8_t* code = current_data()->code;
    for (uint32_t e = list; e; e = u24_at(code + e, field_list_entry::next))
        fn(u24_at(code + e, field_list_entry::field), u16_at(code + e, field_list_entry::kind));
}

}  // namespace

transaction_state& transaction() { return rst().trans; }
app_lock_hooks& app_locks() { return rst().app; }

bool wants_app_lock(uint32_t object)
{
    // Both hooks must be installed and is_db2 must agree, besides bit 0 in the object's
    // description. take_app_lock calls lock_row without testing it, so this check has to come
    // first.
    const auto& h = rst().app;
    return (u8_at(object_rec(object), op_object::app_lock) & 1) && h.lock_row && h.is_db2 && h.is_db2();
}
lock_wait_hooks& lock_wait() { return rst().hooks; }
void set_db_connected_hook(db_connected_fn fn) { rst().connected = fn; }
bool db_connected() { return rst().connected && rst().connected(); }

// ---- field lists ------------------------------------------------------------

void remember_field_list(obj_info& oi, uint32_t list)
{
    oi.list_fields.clear();
    oi.list_marks.clear();
    // A single field 0 stands for a read of the whole record. check_field_list looks for it in the
    // first place and then accepts any field.
    if (!list) {
        oi.list_fields.push_back(0);
        oi.list_marks.push_back(0);
        return;
    }
    for_list(list, [&](uint32_t field, uint16_t kind) {
        oi.list_fields.push_back(field);
        oi.list_marks.push_back(kind);
    });
}

// Fails with 10007 when a field was not in the list of the last remembered read, or, for an
// update, was listed without the 0x0002 mark. Without a list the object's fields are checked
// instead: after a read that listed A and B, an update without a list is refused if the object
// also has a field C.
int check_field_list(uint32_t object, obj_info& oi, uint32_t list, int update)
{
    if (oi.list_fields.empty() || oi.list_fields[0] == 0)
        return 0;
    auto check = [&](uint32_t field) {
        // The first entry for the field decides. If a field was listed twice, the mark of the
        // second entry has no effect.
        for (size_t i = 0; i < oi.list_fields.size(); ++i)
            if (oi.list_fields[i] == field)
                return !update || (oi.list_marks[i] & 0x0002);
        return false;
    };
    bool ok = true;
    if (list)
        for_list(list, [&](uint32_t field, uint16_t) { ok = ok && check(field); });
    else
        for_object_fields(object, [&](uint32_t field, int) { ok = ok && check(field); });
    if (!ok) {
        iserrno = 10007;
        return -1;
    }
    return 0;
}

void copy_field_list(uint32_t object, uint32_t list, uint8_t* target, const uint8_t* source)
{
    const uint8_t* code = current_data()->code;
    for_list(list, [&](uint32_t field, uint16_t) {
        size_t off = size_t(rec_offs(object, field));
        // Covers all elements of an array field: element size 4 with 3 occurrences copies 12
        // bytes, and an occurrence count of 0 counts as one element, 4 bytes. Both buffers must
        // have the full record layout, since the same offset is used in each.
        size_t len = size_t(u16_at(code + field, op_field::element_size)) *
                     std::max<size_t>(1, u16_at(code + field, op_field::occurs));
        std::memcpy(target + off, source + off, len);
    });
}

// ---- the wait for a lock ----------------------------------------------------

void set_lock_wait_mode(int16_t mode)
{
    data_program* d = current_data();
    if (!d)
        return;
    // The mode is kept per program and read back by retry_lock, while ODBC is told just whether it
    // is 1, the mode that does not wait.
    d->lock_wait_mode = mode;
    odbc_set_no_wait(mode == 1);
}

// Decides after a lock refusal whether the caller tries again (1) or gives up (0). It does the
// waiting itself, so callers can loop on it directly, but they must call clear_wait_message when
// the loop ends.
int retry_lock(uint32_t object, const uint8_t*, int app_lock)
{
    auto& h = rst().hooks;
    int16_t mode = current_data() ? current_data()->lock_wait_mode : 0;
    // Mode 1 gives up before any message is shown or any time is spent.
    if (mode == 1)
        return 0;
    if (!rst().wait_shown) {
        std::string text = std::string("WAITING FOR ") + object_name(object) + (app_lock ? " (App. Lock)" : "");
        (h.show ? h.show : default_show)(text.c_str());
        rst().wait_shown = true;
        rst().wait_start = now();
    }
    bool batch = (h.batch ? h.batch : default_batch)();
    // Mode 2 and batch runs sleep a second at a time without limit and never reach the question.
    // Otherwise the first ten seconds pass silently: with a wait started at 100, a refusal at 109
    // sleeps again and one at 110 goes on to the question.
    if (mode == 2 || batch || now() - rst().wait_start < 10) {
        (h.sleep ? h.sleep : default_sleep)(1);
        return 1;
    }
    // Restarted before the question is put, so the time taken to answer counts towards the next
    // ten seconds. An answer that takes 12 seconds leads straight to another question if the lock
    // is still refused.
    rst().wait_start = now();
    if (h.interrupted && h.interrupted())
        return 0;
    (h.clear ? h.clear : default_clear)();
    return (h.ask ? h.ask : default_ask)("Retry Confirmation", "Retry lock?") == 1 ? 1 : 0;
}

void clear_wait_message()
{
    // Resetting the flag ends the wait. If it stayed set, the next wait would show no message and
    // would measure its ten seconds from the old start.
    if (rst().wait_shown) {
        (rst().hooks.clear ? rst().hooks.clear : default_clear)();
        rst().wait_shown = false;
    }
}

// ---- reads ------------------------------------------------------------------

// What every successful read does: the position saved, the lock noted, the
// screen marked, the before-image taken, the listed fields copied.
static void after_read(uint32_t object, obj_info& oi, bool locked, uint32_t mark, uint8_t* record, uint32_t list,
                       const uint8_t* target)
{
    // global_pos is shared by all objects and changes with later driver calls, so the position is
    // copied into the object straight after the read.
    oi.saved_pos = global_pos;
    if (locked)
        oi.lock_flags |= record_locked;
    screen_mark(oi, mark);
    // With a list the driver filled a separate buffer; moving over just the listed fields leaves
    // the rest of the caller's record as it was.
    if (list)
        copy_field_list(object, list, record, target);
    if (oi.audit > 0)
        audit_get(object, record);
}

// After a read that wanted an application lock instead of the record lock:
// the lock is taken (waiting with the user's consent) and the record read
// again as the current one.
static int app_lock_and_reread(uint32_t object, uint8_t* record, uint8_t* target)
{
    // The lock names the record just read.
    info_of(object).saved_pos = global_pos;
    if (!take_app_lock(object, record))
        return -1;
    // The row may have changed between the first read and the granting of the lock, so its
    // contents are fetched again while the lock is held. The amf::current flag keeps the object on
    // the same row.
    return call_driver(object, am_read, am_object_flags(object) | amf::current, info_of(object).handle, target, 0,
                       info_of(object).current_key);
}

// Steps to the next or previous record along the current key. The list may name just those fields
// that the last remembered read delivered, because this method checks the list and does not
// replace it.
int read_object(uint32_t object, uint32_t mode, uint8_t* record, uint32_t list)
{
    if (int r = frame(object); r < 0)
        return r;
    obj_info& oi = info_of(object);
    record = record_or_own(object, record);
    if (check_field_list(object, oi, list, 0) < 0)
        return -1;
    uint8_t* target = list ? field_list_buffer() : record;
    // The record being left gives up its locks before the step, unless a transaction keeps them.
    release_locks(object, oi);
    bool forward = (mode & recm::next) != 0;
    uint32_t lock = (mode & recm::lock) ? amf::lock : 0;
    // an application lock is taken after the read instead of the record lock
    bool app_wanted = lock && wants_app_lock(object);
    if (app_wanted)
        lock = 0;
    uint32_t flags = am_object_flags(object) | (forward ? amf::next : amf::previous) | lock | (mode & recm::exact_parts);
    // Clears a position left by an earlier call, possibly for another object, before the driver is
    // called.
    if ((oi.flags & objf::rdbms_held) && oi.type_letter == 'D')
        global_pos = rec_pos{};
    int r;
    // The first call steps with next or previous. After a lock refusal the flags are rebuilt with
    // amf::current and no direction, so a retry asks for the record already reached and does not
    // step past it.
    while ((r = call_driver(object, am_read, flags, oi.handle, target, 0, oi.current_key)) < 0 && locked_error() &&
           retry_lock(object, record, 0))
        flags = am_object_flags(object) | amf::current | lock;
    clear_wait_message();
    if (r == 0 && app_wanted)
        r = app_lock_and_reread(object, record, target);
    count_operation(object, count_reads);
    oi.positioned_by = nullptr;
    oi.flags &= ~(objf::no_current | objf::extract_after | objf::updated);
    if (r < 0) {
        // A failed step is noted as the end or the start according to its direction, whatever the
        // error was; iserrno tells the cases apart.
        oi.flags |= forward ? objf::at_end : objf::at_start;
        return -1;
    }
    after_read(object, oi, lock != 0, forward ? objf::forward_mark : objf::backward_mark, record, list, target);
    return 0;
}

// Reads the record whose key values stand in the given record, and sets the field list that later
// reads and updates are checked against.
int read_object_equal(uint32_t object, uint32_t mode, uint8_t* record, uint32_t list)
{
    if (int r = frame(object); r < 0)
        return r;
    obj_info& oi = info_of(object);
    record = record_or_own(object, record);
    remember_field_list(oi, list);
    uint8_t* target = record;
    if (list) {
        target = field_list_buffer();
        // The driver takes the key values from the buffer it reads into, so the caller's record is
        // copied there first. Without the copy the search would use whatever the buffer last held.
        std::memcpy(target, record, size_t(object_reclen(object)));
    }
    release_locks(object, oi);
    if ((oi.flags & objf::rdbms_held) && oi.type_letter == 'D')
        global_pos = rec_pos{};
    uint32_t flags = am_object_flags(object) | am_mode_flags(mode);
    // Any direction in the mode is dropped, which makes this an equal read. The same call can then
    // be repeated unchanged after a lock refusal, unlike the stepping read.
    flags &= ~amf::directions;
    bool app_wanted = (flags & amf::lock) && wants_app_lock(object);
    if (app_wanted)
        flags &= ~amf::lock;
    int r;
    while ((r = call_driver(object, am_read, flags, oi.handle, target, 0, oi.current_key)) < 0 && locked_error() &&
           retry_lock(object, record, 0))
        ;
    clear_wait_message();
    if (r == 0 && app_wanted)
        r = app_lock_and_reread(object, record, target);
    count_operation(object, count_reads);
    // When no record matched, the object is still positioned at the key values, so that stepping
    // reads can go on from there. The start call may set iserrno itself, hence the saved value. A
    // lock error skips this.
    if (r < 0 && !locked_error()) {
        int err = iserrno;
        call_driver(object, am_start, am_object_flags(object), oi.handle, target, 0, oi.current_key);
        iserrno = err;
    }
    oi.positioned_by = nullptr;
    oi.flags &= ~(objf::no_current | objf::extract_after | objf::log_reversed | objf::insert_unfetched | objf::updated);
    if (r < 0) {
        // There is no record to work on now: current reads, updates and deletes answer 112 until
        // another read succeeds.
        oi.flags |= objf::no_current;
        return -1;
    }
    after_read(object, oi, (flags & amf::lock) != 0, objf::forward_mark | objf::backward_mark, record, list, target);
    return 0;
}

int read_object_current(uint32_t object, uint32_t mode, uint8_t* record, uint32_t list)
{
    if (int r = frame(object); r < 0)
        return r;
    obj_info& oi = info_of(object);
    record = record_or_own(object, record);
    if (oi.flags & (objf::no_current | objf::extract_after)) {
        iserrno = 112;
        return -1;
    }
    remember_field_list(oi, list);
    uint8_t* target = list ? field_list_buffer() : record;
    // A locking read keeps the locks already held, because letting go of them first would give
    // another process a chance at the row.
    if (!(mode & recm::lock))
        release_locks(object, oi);
    uint32_t lock = (mode & recm::lock) ? amf::lock : 0;
    // The application lock normally replaces the record lock. With keep_app_lock both are held,
    // which verify_unlocked_row relies on. The row is already known here, so the application lock
    // is taken before the read and no second read is needed.
    if (lock && wants_app_lock(object)) {
        if (!(mode & recm::keep_app_lock))
            lock = 0;
        if (!(oi.lock_flags & app_locked) && !take_app_lock(object, record))
            return -1;
    }
    uint32_t flags = am_object_flags(object) | amf::current | lock;
    if (oi.type_letter != 'I')
        global_pos = rec_pos{};
    int r;
    while ((r = call_driver(object, am_read, flags, oi.handle, target, 0, oi.current_key)) < 0 && locked_error() &&
           retry_lock(object, record, 0))
        ;
    clear_wait_message();
    count_operation(object, count_reads);
    oi.flags &= ~(objf::no_current | objf::updated);
    if (r < 0) {
        oi.flags |= objf::at_start;
        return -1;
    }
    after_read(object, oi, lock != 0, 0, record, list, target);
    return 0;
}

// Asks the driver for the row again through am_reread, without opening the object and without
// touching locks, counts or the saved position. A closed object gives -1 and leaves iserrno
// unchanged.
int reread_object(uint32_t object, uint8_t* record, uint32_t list)
{
    obj_info& oi = info_of(object);
    if (oi.handle < 0)
        return -1;
    record = record_or_own(object, record);
    uint8_t* target = list ? field_list_buffer() : record;
    int r = call_driver(object, am_reread, am_object_flags(object), oi.handle, target, 0, oi.current_key);
    if (r == 0 && list)
        copy_field_list(object, list, record, target);
    return r;
}

int save_object_position(uint32_t object)
{
    obj_info& oi = info_of(object);
    if (oi.handle < 0 || (oi.flags & objf::no_current)) {
        iserrno = 112;
        return -1;
    }
    if (call_driver(object, am_get_pos, am_object_flags(object), oi.handle, nullptr, 0, oi.current_key) < 0)
        return -1;
    oi.saved_pos = global_pos;
    return 0;
}

// The caller puts the wanted position into global_pos beforehand; a zero position is refused with
// 112. The record arrives in the work record, not in the object's own, and the object then counts
// as standing on it.
int read_by_position(uint32_t object, uint32_t list, int reread)
{
    if (int r = frame(object); r < 0)
        return r;
    obj_info& oi = info_of(object);
    if (rec_pos_is_zero(global_pos)) {
        iserrno = 112;
        return -1;
    }
    int r = call_driver(object, reread ? am_goto_pos : am_set_pos, am_object_flags(object), oi.handle, work_record(),
                        0, oi.current_key);
    if (r < 0) {
        oi.flags |= objf::at_end;
        return -1;
    }
    oi.saved_pos = global_pos;
    oi.flags &= ~objf::no_current;  // the object stands on the record at the position
    (void)list;
    return 0;
}

// ---- LOOKUP -----------------------------------------------------------------

int lookup_record(const uint8_t* op)
{
    // Lookups run on a handle and key of their own, so they do not move the position of the
    // object's normal reads. The record found is left in the work record.
    uint32_t object = u24_at(op, key_ref::object);
    obj_info& oi = info_of(object);
    const uint8_t* code = current_data()->code;
    int key = u8_at(op, key_ref::index_number);
    if (!key)
        key = 1;
    if (oi.lookup_handle < 0) {
        std::string name = object_file_name(object);
        set_rdbms_held(oi);
        file_type_check(object, oi);
        if (oi.type_letter == 'I' && !oi.keys)
            build_key_descs(object);
        int nkeys = 0;
        // Counts the keys up to the first one flagged for the database when the object is not held
        // there. With three keys of which the second carries the flag, the count is 1: the third
        // is not reached.
        for (uint32_t k = u24_at(object_rec(object), op_object::first_key); k; k = u24_at(code + k, op_key::next))
            if (!(u16_at(code + k, op_key::flags) & op_key::flag_db_only) || (oi.flags & objf::rdbms_held))
                ++nkeys;
            else
                break;
        int h;
        // On errors 24 and 104 another file is closed and the opening tried again. The loop stops
        // once close_lru_file has nothing more to close.
        while ((h = call_driver(object, am_open, am_object_flags(object) | amf::read_only, 0, name.data(), 0, nkeys,
                                intptr_t(u24_at(op, key_ref::fields)))) < 0 &&
               (iserrno == 24 || iserrno == 104) && close_lru_file(0, 1))
            ;
        if (h < 0) {
            report_object_error("OPEN (lookup)", object, -1, false);
            return -1;
        }
        oi.lookup_handle = int16_t(h);
        // Key numbers start at 1 here, so 0 differs from any wanted key and forces the start call
        // below on a new handle.
        oi.lookup_key = 0;
    }
    uint8_t* work = work_record();
    if (key != oi.lookup_key) {
        call_driver(object, am_start, am_object_flags(object), oi.lookup_handle, work, 0, key);
        oi.lookup_key = int16_t(key);
    }
    int r = call_driver(object, am_read, am_object_flags(object), oi.lookup_handle, work, 0, key);
    // A partial key rarely finds an exact match. The following record is then fetched and accepted
    // if its leading parts equal the given values.
    if (r < 0 && iserrno == 111 && (u16_at(op, key_ref::flags) & key_ref::key_partial) &&
        call_driver(object, am_read, am_object_flags(object) | amf::next, oi.lookup_handle, work, 0, key) == 0) {
        // the next record must agree with the given values in the first n parts
        uint32_t k = u24_at(object_rec(object), op_object::first_key);
        while (k && u8_at(code + k, op_key::index_number) != key)
            k = u24_at(code + k, op_key::next);
        if (!k)
            misc_error("Internal error - lookup");
        int n = u8_at(op, key_ref::key_parts);
        // A count of 0 means all parts of the key. With a count of 2 on a key of three parts, the
        // first two are compared and the third may hold anything.
        if (n == 0)
            n = 999;
        uint32_t expr = u24_at(op, key_ref::values);
        const field_state& fs = fields_state();
        r = 0;
        for (uint32_t part = u24_at(code + k, op_key::first_part); part && n-- > 0 && r == 0;
             part = u24_at(code + part, op_key_field::next)) {
            uint32_t field = u24_at(code + part, op_key_field::field);
            const uint8_t* f = code + field;
            uint16_t tw = u16_at(f, op_field::type_word);
            uint16_t kind = u8_at(f, op_field::type_letter);
            empty_stack();
            // The value for a part comes from the next expression in the chain; when there is
            // none, from the value being entered if this is the entry field, and otherwise from
            // the field's present value in the program's data.
            if (expr) {
                run_chain(u24_at(code + expr, key_value::item));
                expr = u24_at(code + expr, key_value::next);
            } else if (fs.entry_field == field && fs.entry_value)
                push_field(fs.entry_value, tw, kind);
            else
                push_field(current_data()->data + u24_at(f, op_field::value), tw, kind);
            push_field(work + rec_offs(object, field), tw, kind);
            if (!compare_top(cmp_equal)) {
                // A mismatch reports 111, the same code as a plain miss, so the caller need not
                // know that a neighbouring record was tried.
                iserrno = 111;
                r = -1;
            }
            empty_stack();
        }
    }
    count_operation(object, count_reads);
    return r;
}

// ---- changes ----------------------------------------------------------------

// A database its file server reports locked or read only takes no change.
static bool refuse_locked_database()
{
    if (!database_locked())
        return false;
    errno = iserrno = 101;
    return true;
}

int insert_record(uint32_t object, uint32_t mode, uint8_t* record)
{
    obj_info& oi = info_of(object);
    if (oi.handle < 0)
        oi.saved_pos = rec_pos{};
    if (int r = frame(object); r < 0)
        return r;
    if (refuse_locked_database())
        return -1;
    record = record_or_own(object, record);
    // Joining comes before the lock handling below, because may_release looks at the
    // in_transaction flag: an object whose first change this is must already count as a member.
    join_transaction(oi);
    if (oi.lock_flags & (record_locked | app_locked)) {
        if (may_release(oi)) {
            release_app_lock(object, oi);
            if (oi.lock_flags & record_locked)
                call_driver(object, am_release, am_object_flags(object), oi.handle, nullptr, 0, 0);
        }
        // The flags go even when the transaction keeps the locks and the driver was not called.
        oi.lock_flags &= ~(record_locked | app_locked);
    }
    if ((oi.flags & objf::rdbms_held) && oi.type_letter == 'D')
        global_pos = rec_pos{};
    uint32_t flags = am_object_flags(object) | am_mode_flags(mode);
    int r;
    while ((r = call_driver(object, am_write, flags, oi.handle, record, 0, oi.current_key)) < 0 && locked_error() &&
           retry_lock(object, record, 0))
        ;
    clear_wait_message();
    count_operation(object, count_inserts);
    // Set before the result is tested, so a failed insert leaves no current record either.
    oi.flags |= objf::insert_unfetched | objf::no_current;
    oi.positioned_by = nullptr;
    if (r < 0)
        return -1;
    screen_mark(oi, objf::inserted_mark);
    if (oi.audit > 0)
        audit_log(object, record, 7);
    if (oi.type_letter != 'I' && oi.type_letter != 'D') {
        oi.flags &= ~(objf::insert_unfetched | objf::no_current);
        oi.saved_pos = global_pos;
    }
    return 0;
}

// An update of a row that holds no lock: the row is read again with a lock,
// and each field (each element) is merged from three values: the program's
// (new), the row as it was delivered (old) and as it is now. A field the
// program left alone keeps the value now in the file; a field changed both
// here and by another process since the read is refused (10011), so that an
// update never overwrites another's change of a field it also changed.
static int verify_unlocked_row(uint32_t object, uint32_t list, const uint8_t* record, bool strict)
{
    // The row as it is now is read into the work record, which would overwrite the program's new
    // values if they were there too.
    if (record == work_record()) {
        iserrno = 10003;
        return -1;
    }
    std::vector<uint8_t> old(size_t(object_reclen(object)));
    // The delivered row has to be fetched before the locking read below, which brings in the
    // present contents and makes them the driver's latest row.
    if (reread_object(object, old.data(), 0) < 0)
        return -1;
    // This read passes no list and so resets the remembered field list to the whole record.
    // update_record must therefore check its own list before coming here.
    if (read_object_current(object, recm::keep_app_lock | recm::lock, work_record(), 0) < 0)
        return -1;
    uint8_t* now = work_record();
    const uint8_t* code = current_data()->code;
    bool refused = false;
    auto merge = [&](uint32_t field) {
        const uint8_t* f = code + field;
        uint16_t tw = u16_at(f, op_field::type_word);
        int size = u16_at(f, op_field::element_size);
        int occurs = std::max<int>(1, u16_at(f, op_field::occurs));
        size_t base = size_t(rec_offs(object, field));
        for (int i = 0; i < occurs && !refused; ++i) {
            size_t at = base + size_t(size) * size_t(i);
            // With old 5 and new 7: if the file still holds 5, it gets 7; if it holds 6, the
            // update is refused; if it already holds 7, nothing is left to do, but strict mode
            // refuses that too. With old and new both 5, a 6 in the file stays.
            bool changed = compare_keys(record + at, old.data() + at, size, tw) != 0;
            if (!changed)
                continue;
            bool differs_now = compare_keys(record + at, now + at, size, tw) != 0;
            if (differs_now) {
                if (compare_keys(old.data() + at, now + at, size, tw) != 0)
                    refused = true;
                else
                    std::memcpy(now + at, record + at, size_t(size));
            } else if (strict)
                refused = true;
        }
    };
    // Unlisted fields are not compared, so they keep the values now in the file and cannot cause a
    // refusal.
    if (list)
        for_list(list, [&](uint32_t field, uint16_t) { merge(field); });
    else
        for_object_fields(object, [&](uint32_t field, int) { merge(field); });
    if (refused) {
        iserrno = 10011;
        return -1;
    }
    return 0;
}

int update_record(uint32_t object, uint32_t mode, uint8_t* record, uint32_t list)
{
    obj_info& oi = info_of(object);
    if (refuse_locked_database())
        return -1;
    // Tested before frame, since frame would open a closed object and hide that there is no
    // current record.
    if (oi.handle < 0 || (oi.flags & (objf::no_current | objf::extract_after))) {
        iserrno = 112;
        return -1;
    }
    if (int r = frame(object); r < 0)
        return r;
    record = record_or_own(object, record);
    if (check_field_list(object, oi, list, 1) < 0)
        return -1;
    join_transaction(oi);
    // Noted before the verification, which takes a record lock itself. It tells a lock the program
    // already had from one taken just for this update.
    bool held_before = (oi.lock_flags & record_locked) != 0;
    if (oi.type_letter == 'I' && !(oi.lock_flags & record_locked) && !(oi.flags & (objf::exclusive | objf::temporary))) {
        if (verify_unlocked_row(object, list, record, (mode & recm::strict) != 0) < 0) {
            // The release calls below may change iserrno, so the reason for the refusal is saved
            // and put back.
            int err = iserrno;
            if (!(mode & recm::lock) && may_release(oi))
                release_app_lock(object, oi);
            if ((oi.lock_flags & record_locked) && may_release(oi))
                call_driver(object, am_release, am_object_flags(object), oi.handle, nullptr, 0, 0);
            oi.lock_flags &= ~record_locked;
            iserrno = err;
            return -1;
        }
        record = work_record(); // the merged row is what is written
    }
    uint32_t flags = am_object_flags(object) | am_mode_flags(mode) | amf::current;
    int r;
    bool waited = false;
    while ((r = call_driver(object, am_rewrite, flags, oi.handle, record, 0, oi.current_key, list)) < 0 &&
           locked_error() && retry_lock(object, record, 0))
        waited = true;
    clear_wait_message();
    count_operation(object, count_updates);
    int err = iserrno;
    if ((oi.lock_flags & app_locked) && !(mode & recm::lock) && may_release(oi))
        release_app_lock(object, oi);
    // The record lock outlives the update just when the mode asks for it, it was held before and
    // no waiting was needed, or when a transaction keeps it. A lock taken by the verification is
    // thus given back.
    if ((oi.lock_flags & record_locked) && (!(mode & recm::lock) || !held_before || waited) && may_release(oi)) {
        call_driver(object, am_release, am_object_flags(object), oi.handle, nullptr, 0, 0);
        oi.lock_flags &= ~record_locked;
    }
    iserrno = err;
    if (r < 0)
        return -1;
    oi.flags &= ~objf::no_current;
    oi.flags |= objf::updated;
    screen_mark(oi, objf::updated_mark);
    if (oi.audit > 0)
        audit_log(object, record, 8);
    return 0;
}

int delete_record(uint32_t object)
{
    obj_info& oi = info_of(object);
    if (refuse_locked_database())
        return -1;
    if (oi.handle < 0 || (oi.flags & (objf::no_current | objf::extract_after))) {
        iserrno = 112;
        return -1;
    }
    if (int r = frame(object); r < 0)
        return r;
    // A delete without any lock takes the application lock first, if the object uses one; a record
    // lock or application lock already held is enough.
    if (wants_app_lock(object) && !(oi.lock_flags & (record_locked | app_locked)) && !take_app_lock(object, nullptr))
        return -1;
    join_transaction(oi);
    int r;
    while ((r = call_driver(object, am_delete, am_object_flags(object), oi.handle, work_record(), 0, oi.current_key)) <
               0 &&
           locked_error() && retry_lock(object, work_record(), 0))
        ;
    clear_wait_message();
    count_operation(object, count_deletes);
    oi.flags |= objf::at_start;
    oi.flags &= ~objf::updated;
    if (may_release(oi)) {
        release_app_lock(object, oi);
        oi.lock_flags &= ~record_locked;
    }
    if (r < 0)
        return -1;
    screen_mark(oi, objf::deleted_mark);
    if (oi.audit > 0)
        audit_log(object, object_record(object), 9);
    return 0;
}

// ---- locks and transactions -------------------------------------------------

void unlock_object(uint32_t object)
{
    obj_info& oi = info_of(object);
    // An object held by a transaction is left alone without an error. The end of a transaction
    // must therefore clear in_transaction before calling this.
    if (oi.handle < 0 || !may_release(oi))
        return;
    release_app_lock(object, oi);
    if (oi.lock_flags & record_locked)
        call_driver(object, am_release, am_object_flags(object), oi.handle, nullptr, 0, 0);
    oi.lock_flags &= ~record_locked;
}

void unlock_all_objects()
{
    for (uint32_t o : current_data()->object_offsets)
        if (o && (info_of(o).lock_flags & (record_locked | app_locked)))
            unlock_object(o);
}

void unlock_all_programs()
{
    data_program* was = current_data();
    for (data_program* p = first_data_program(); p; p = p->next) {
        // unlock_all_objects works on the current program, so each program is made current in turn
        // and the caller's is put back afterwards.
        set_current_data(p);
        unlock_all_objects();
    }
    set_current_data(was);
}

static int rdbms_call(int op)
{
    return find_am_driver('I')(op, 0, -1, nullptr, 0, nullptr, 0, nullptr, 0);
}

// The relational method takes part in a transaction when it is connected,
// or when the default file server serves every file (its calls then go to
// that server).
static bool rdbms_in_play() { return db_connected() || server_serves_all(); }

int begin_transaction(uint32_t list, int flags)
{
    // With neither a database nor a file server there is nothing to begin: the call succeeds, but
    // the state stays 0 and in_transaction does not report one.
    if (!rdbms_in_play() && !servers_connected())
        return 0;
    auto& t = rst().trans;
    if (t.state || servers_in_transaction()) {
        // Transactions do not nest: a second begin rolls back the program's running one and fails.
        // The code 10006 is set afterwards because the rollback writes iserrno as well.
        rollback_transaction();
        iserrno = 10006;
        return -1;
    }
    // Old locks are dropped before any object is marked; once marked, may_release would refuse
    // them unless the release flag is set.
    unlock_all_programs();
    t.state = list ? -1 : 1;
    iserrno = -1;
    t.release = int16_t(flags & 1);
    if (rdbms_in_play() && rdbms_call(am_begin) < 0) {
        t.state = 0;
        return -1;
    }
    // then every file server; when one fails the database is rolled back
    if (server_begin_all() < 0) {
        int err = iserrno;
        if (rdbms_in_play())
            rdbms_call(am_rollback);
        t.state = 0;
        iserrno = err;
        return -1;
    }
    const uint8_t* code = current_data()->code;
    auto listed = [&](uint32_t object) {
        for (uint32_t e = list; e; e = u24_at(code + e, list_entry::next))
            if (u24_at(code + e, list_entry::item) == object)
                return true;
        return false;
    };
    for (uint32_t o : current_data()->object_offsets) {
        if (!o)
            continue;
        // Bit 2 of the flags turns the list into exceptions. With a list of A among A, B and C,
        // flags 0 marks A and flags 2 marks B and C. Without a list, flags 0 marks none now, and
        // objects join as they are changed.
        bool mark = (flags & 2) ? !listed(o) : listed(o);
        if (mark)
            info_of(o).flags |= objf::in_transaction;
    }
    iserrno = 0;
    return 0;
}

// The end of a transaction on the relational method and on every file
// server: the database's failure, else the servers'. Nothing ends it
// without either (122).
static int end_everywhere(int op)
{
    if (!rdbms_in_play() && !servers_connected()) {
        if (op == am_rollback) {
            iserrno = 122;
            return -1;
        }
        return 0;
    }
    int r = rdbms_in_play() ? rdbms_call(op) : 0;
    // The servers are called even if the database failed, and may overwrite iserrno, so the
    // database's code is saved first and takes precedence.
    int err = iserrno;
    int s = op == am_commit ? server_commit_all() : server_rollback_all();
    if (r >= 0 && s < 0) {
        r = s;
        err = iserrno;
    }
    iserrno = r < 0 ? err : 0;
    return r;
}

int commit_transaction()
{
    auto& t = rst().trans;
    if (!t.state)
        return 0;
    // Cleared whatever the outcome, so a failed commit also ends the transaction here, and the
    // objects below are unlocked all the same.
    t.state = 0;
    int r = end_everywhere(am_commit);
    int err = iserrno;
    for (uint32_t o : current_data()->object_offsets) {
        if (!o)
            continue;
        obj_info& oi = info_of(o);
        if (oi.flags & objf::in_transaction) {
            // The order matters: with the flag still set, unlock_object would return without
            // releasing anything.
            oi.flags &= ~objf::in_transaction;
            unlock_object(o);
        } else if (oi.lock_flags & (record_locked | app_locked))
            unlock_object(o);
    }
    iserrno = err;
    return r;
}

int rollback_transaction()
{
    auto& t = rst().trans;
    if (!t.state)
        return 0;
    t.state = 0;
    int r = end_everywhere(am_rollback);
    // With 122 there was nothing to roll back, so the objects keep their flags, locks and current
    // records.
    if (r < 0 && iserrno == 122)
        return -1;
    int err = iserrno;
    for (uint32_t o : current_data()->object_offsets) {
        if (!o)
            continue;
        obj_info& oi = info_of(o);
        if (oi.flags & objf::in_transaction) {
            oi.flags &= ~objf::in_transaction;
            unlock_object(o);
            // The record in memory may hold changes that were just undone, so the object must be
            // read again before an update or delete.
            oi.flags |= objf::no_current;
        } else if (oi.lock_flags & (record_locked | app_locked))
            unlock_object(o);
    }
    iserrno = err;
    return r;
}

int in_transaction() { return rst().trans.state != 0 || servers_in_transaction(); }

// ---- closing everything -----------------------------------------------------

int close_program_objects(int final)
{
    close_scroll_files();
    int bits = 0;
    for (uint32_t o : current_data()->object_offsets) {
        if (!o)
            continue;
        obj_info& oi = info_of(o);
        // Gathered before the closing and returned, so that close_all_at_exit can pass the union
        // of all programs to the driver's shutdown.
        bits |= int(oi.flags & objf::server_bits);
        oi.flags &= ~objf::in_transaction;
        oi.last_use = 0;
        if (oi.handle >= 0 || oi.lookup_handle >= 0)
            close_object(o, !final);
    }
    // Runs after all objects are closed, so files are erased and key descriptions freed when no
    // handle uses them. The pointers are set to null, which makes a second call harmless.
    if (final)
        for (uint32_t o : current_data()->object_offsets) {
            if (!o)
                continue;
            obj_info& oi = info_of(o);
            if (oi.flags & objf::temporary)
                erase_object_file(o);
            std::free(oi.keys);
            oi.keys = nullptr;
            oi.nkeys = 0;
            // A Quick Links record made for an object that was never open
            // (a closing frees it otherwise) goes with the program.
            std::free(oi.quick_links[0]);
            oi.quick_links[0] = nullptr;
        }
    return bits;
}

void close_all_at_exit(int final)
{
    if (!first_data_program())
        return;
    data_program* was = current_data();
    if (rst().trans.state) {
        rollback_transaction();
        rst().trans.state = 0;
        if (db_connected()) {
            // Everything is closed before the error is reported, so the closing does not depend on
            // whether misc_error returns.
            for (data_program* p = first_data_program(); p; p = p->next) {
                set_current_data(p);
                close_program_objects(final);
            }
            set_current_data(was);
            misc_error("%s", final ? "TRANSACTION active upon termination (transaction rolled back)"
                                   : "CLOSE ALL during TRANSACTION (transaction rolled back)");
        }
    }
    if (data_hooks().close_quick_links)
        data_hooks().close_quick_links();
    int bits = 0;
    for (data_program* p = first_data_program(); p; p = p->next) {
        set_current_data(p);
        bits |= close_program_objects(final);
    }
    // The entry program is preferred as the current one; the program that was current is the
    // fallback when there is none.
    set_current_data(entry_data() ? entry_data() : was);
    if (rst().app.close_table && rst().app.is_db2 && rst().app.is_db2())
        rst().app.close_table();
    am_driver rdbms = find_am_driver('I');
    // The servers named by the collected bits are shut down first, then a call with 0 follows in
    // any case.
    if (bits)
        rdbms(am_shutdown, uint32_t(bits), -1, nullptr, 0, nullptr, 0, nullptr, 0);
    rdbms(am_shutdown, 0, -1, nullptr, 0, nullptr, 0, nullptr, 0);
    if (final)
        reset_use_counter();
}

void close_rdbms_objects()
{
    for (uint32_t o : current_data()->object_offsets) {
        if (!o)
            continue;
        obj_info& oi = info_of(o);
        if (!(oi.flags & objf::rdbms_held))
            continue;
        oi.flags &= ~objf::in_transaction;
        oi.last_use = 0;
        // The objects are renewed, not closed: both handles keep their values in obj_info. Objects
        // not held in the database are passed over above.
        if (oi.handle >= 0)
            call_driver(o, am_renew, am_object_flags(o), oi.handle, nullptr, 0, 0);
        if (oi.lookup_handle >= 0)
            call_driver(o, am_renew, am_object_flags(o), oi.lookup_handle, nullptr, 0, 0);
    }
    if (rst().app.close_table && rst().app.is_db2 && rst().app.is_db2())
        rst().app.close_table();
}

void close_all_rdbms()
{
    data_program* was = current_data();
    if (rst().trans.state) {
        // The rollback comes before the renewals, while the members still carry in_transaction and
        // can be unlocked by it.
        rollback_transaction();
        rst().trans.state = 0;
        if (db_connected())
            misc_error("%s", "CLOSE ALL (RDBMS) during TRANSACTION (transaction rolled back)");
    }
    if (data_hooks().close_quick_links)
        data_hooks().close_quick_links();
    for (data_program* p = first_data_program(); p; p = p->next) {
        set_current_data(p);
        close_rdbms_objects();
    }
    set_current_data(entry_data() ? entry_data() : was);
}

void reset_record_state()
{
    // Replaces everything at once, including the installed hooks. No rollback is made and no lock
    // released, so an open transaction has to be ended before this.
    rst() = record_state{};
}

}  // namespace quo
