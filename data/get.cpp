/*
 * Carries out GET statements: it positions an object, reads a record and hands it to the object's
 * record or to work_record. do_get picks the way: FIRST and LAST usually position and then read
 * like NEXT and PREVIOUS, key values read directly, and separate functions serve the forms that a
 * single read cannot. Reads that must compare keys go into work_record, so that the object's
 * record still holds the old key. That buffer also holds the key being built, so such a read
 * overwrites the key. An object's scroll log is kept in step with its position.
 */
#include "data/get.h"

#include <cstring>
#include <vector>
#include <string>

#include "base/fatal.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/fields.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/scroll_log.h"

namespace quo {

namespace {

struct get_state {
    // True while a GET with error mode 1 runs; do_get restores the former value at its end, so a
    // nested GET leaves the outer one intact.
    bool error_handling = false;
    on_error_matcher matcher = nullptr;
    database_kind_fn kind = nullptr;
};

get_state& gs()
{
    static get_state s;
    return s;
}

const uint8_t* code() { return current_data()->code; }

uint32_t find_key(uint32_t object, int index)
{
    for (uint32_t key = u24_at(object_rec(object), op_object::first_key); key; key = u24_at(code() + key, op_key::next))
        if (u8_at(code() + key, op_key::index_number) == index)
            return key;
    return 0;
}

int operand_key(const uint8_t* op, uint32_t object)
{
    int k = u8_at(op, key_ref::index_number);
    return k ? k : info_of(object).current_key;
}

int expression_count(const uint8_t* op)
{
    int n = 0;
    for (uint32_t e = u24_at(op, key_ref::values); e; e = u24_at(code() + e, key_value::next))
        ++n;
    return n;
}

// Calls fn(field, offset, descending) for the key's parts in order.
template <typename Fn>
void for_key_parts(uint32_t object, uint32_t key, Fn fn)
{
    for (uint32_t part = u24_at(code() + key, op_key::first_part); part; part = u24_at(code() + part, op_key_field::next)) {
        uint32_t field = u24_at(code() + part, op_key_field::field);
        if (!fn(field, rec_offs(object, field), s16_at(code() + part, op_key_field::descending) != 0))
            return;
    }
}

// The key values given by a statement go into the object's record too.
void keys_to_record(const uint8_t* op, uint32_t object)
{
    uint32_t key = find_key(object, operand_key(op, object));
    if (!key)
        return;
    // Expressions may outnumber the stated parts, so the larger count is taken; with neither,
    // nothing is copied. movekeys must have filled work_record before.
    int n = std::max(expression_count(op), int(u8_at(op, key_ref::key_parts)));
    uint8_t* rec = object_record(object);
    for_key_parts(object, key, [&](uint32_t field, int offset, bool) {
        if (n-- <= 0)
            return false;
        std::memcpy(rec + offset, work_record() + offset, u16_at(code() + field, op_field::element_size));
        return true;
    });
}

// True when the first n key parts of two records are equal.
bool same_key(uint32_t object, int n, const uint8_t* a, const uint8_t* b)
{
    uint32_t key = find_key(object, info_of(object).current_key);
    if (!key)
        return false;
    if (n <= 0)
        n = 999;
    bool same = true;
    for_key_parts(object, key, [&](uint32_t field, int offset, bool) {
        if (n-- <= 0)
            return false;
        const uint8_t* f = code() + field;
        if (compare_keys(a + offset, b + offset, u16_at(f, op_field::element_size), u16_at(f, op_field::type_word)))
            same = false;
        return same;
    });
    return same;
}

// Source and target are the same buffer when the caller wants the record in work_record; then
// there is nothing to copy.
void deliver(uint32_t object, uint32_t list, uint8_t* target, const uint8_t* from)
{
    if (target == from)
        return;
    if (list)
        copy_field_list(object, list, target, from);
    else
        std::memcpy(target, from, size_t(object_reclen(object)));
}

std::string get_name(uint16_t mode)
{
    std::string name = "GET";
    if (mode & getm::next)
        name += " NEXT";
    else if (mode & getm::previous)
        name += " PREVIOUS";
    else if (mode & getm::first)
        name += " FIRST";
    else if (mode & getm::last)
        name += " LAST";
    else if (mode & getm::current)
        name += " CURRENT";
    if (mode & getm::same)
        name += " SAME";
    else if (mode & getm::different)
        name += " DIFFERENT";
    return name;
}

}  // namespace

int is_same(uint32_t object, int count) { return same_key(object, count, work_record(), object_record(object)) ? 1 : 0; }

bool get_error_handling_active() { return gs().error_handling; }
void set_database_kind_hook(database_kind_fn fn) { gs().kind = fn; }

// Sets up reading against the present direction; a negative result means that it cannot be done. A
// log already reversed is just turned back, which needs no second key. With test_only the object
// is left unchanged, so do_get can ask before it chooses a method for LAST.
int start_reverse(const uint8_t* op, uint32_t object, bool test_only)
{
    obj_info& oi = info_of(object);
    bool reversed_log = oi.log && oi.log->reversed;
    if (!reversed_log) {
        database_kind kind = gs().kind ? gs().kind() : database_kind::other;
        if (kind == database_kind::other) {
            // another key of the same fields in the same order, every direction inverted
            uint32_t key = find_key(object, operand_key(op, object));
            if (!key)
                return -1;
            bool found = false;
            for (uint32_t other = u24_at(object_rec(object), op_object::first_key); other && !found;
                 other = u24_at(code() + other, op_key::next)) {
                if (other == key)
                    continue;
                uint32_t a = u24_at(code() + key, op_key::first_part), b = u24_at(code() + other, op_key::first_part);
                bool same = true;
                // Both chains must end together. A key of A ascending, B descending is matched by
                // A descending, B ascending; a missing or extra part rules the other key out.
                for (; a && b && same; a = u24_at(code() + a, op_key_field::next), b = u24_at(code() + b, op_key_field::next))
                    same = u24_at(code() + a, op_key_field::field) == u24_at(code() + b, op_key_field::field) &&
                           (s16_at(code() + a, op_key_field::descending) != 0) !=
                               (s16_at(code() + b, op_key_field::descending) != 0);
                found = same && !a && !b;
            }
            if (!found)
                return -1;
        }
    }
    if (test_only)
        return 0;
    if (int k = u8_at(op, key_ref::index_number))
        oi.current_key = int16_t(k);
    bool current = !(oi.flags & objf::no_current);
    uint32_t mode = reversed_log ? (current ? getm::after : 0) : (current ? getm::before : getm::previous);
    return start_object(object, mode, nullptr, u24_at(op, key_ref::fields));
}

// Chooses the next value that get_last tries between two bounds. Numbers climb from low in growing
// steps or take the middle; texts keep the common beginning and pick a new byte where the bounds
// part. The result may equal low, which the caller has to check.
void key_between(uint32_t field, uint8_t* result, const uint8_t* low, const uint8_t* high, int probe, bool descending)
{
    const uint8_t* f = code() + field;
    uint16_t tw = u16_at(f, op_field::type_word);
    if (is_numeric_type(tw)) {
        double lo, hi;
        load_field_number(low, tw, &lo);
        load_field_number(high, tw, &hi);
        double unit = 1;
        for (int i = 0; i < type_decimals(tw); ++i)
            unit /= 10;
        double v = lo;
        if (!descending && probe < 16) {
            // The step is ten units at probe 0 and ten times more at each further probe: with two
            // decimals 0.10, 1.00, 10.00. Low 5 at probe 2 thus gives 15, if high is above that.
            double step = unit;
            for (int i = 0; i <= probe; ++i)
                step *= 10;
            v = lo + step;
        }
        if (descending || probe >= 16 || !(v > lo && v < hi))
            v = (lo + hi) / 2;
        store_field_number(v, tw, result);
        return;
    }
    int n = tw;
    int i = 0;
    while (i < n && low[i] == high[i]) {
        result[i] = low[i];
        ++i;
    }
    if (i == n)
        return;
    int l = low[i], h = high[i];
    int b;
    // Below 0x7F the middle byte is taken, 0x41 and 0x4B giving 0x46. With a higher bound such as
    // 0xFF the probe goes to the next of 9, z and ~ above the low byte, M giving z, and after
    // those to the middle.
    if (h < 0x7F)
        b = l + (h - l) / 2;
    else
        b = l < '9' ? '9' : l < 'z' ? 'z' : l < '~' ? '~' : l + (h - l) / 2;
    result[i] = uint8_t(b);
    int last_low = l, last_high = h;
    ++i;
    // Adjacent bytes such as 0x41 and 0x42 have 0x41 as their middle, which is no step forward, so
    // the following byte is averaged as well.
    if (b == l && i < n) {
        last_low = low[i];
        last_high = high[i];
        result[i] = uint8_t((low[i] + high[i]) / 2);
        ++i;
    }
    for (; i < n; ++i)
        result[i] = last_high < last_low ? 0xFF : 0x00;
}

// Finds the last record of a range with forward starts and reads, for when start_reverse has no
// way back. It takes the key parts in turn: for each it searches the last value in key order under
// the values already settled, stores it in the record and goes on to the next part. An empty
// range, or a key given in full with no prefix to search, returns -1.
int get_last(const uint8_t* op, uint32_t object, uint8_t* target)
{
    uint16_t mode = u16_at(op, key_ref::flags);
    uint32_t key = find_key(object, operand_key(op, object));
    if (!key)
        misc_error("Internal error in get_last");
    struct part {
        uint32_t field;
        int offset, size;
        uint16_t tw;
        char kind;
        bool descending;
    };
    std::vector<part> parts;
    for_key_parts(object, key, [&](uint32_t field, int offset, bool desc) {
        const uint8_t* f = code() + field;
        parts.push_back({field, offset, u16_at(f, op_field::element_size), u16_at(f, op_field::type_word),
                         char(u8_at(f, op_field::type_letter)), desc});
        return true;
    });
    // the given parts go into their fields (and the joined records)
    size_t given = 0;
    for (uint32_t e = u24_at(op, key_ref::values); e && given < parts.size(); e = u24_at(code() + e, key_value::next)) {
        const part& p = parts[given++];
        empty_stack();
        run_chain(u24_at(code() + e, key_value::item));
        // field_address sets the shared subscript to 0, and join_field then copies that element.
        pop_to_field(field_address(nullptr, p.field, 0, object), p.tw, uint16_t(p.kind));
        join_field(p.field, object);
    }
    size_t first_range = given;
    // A text given as a prefix is not settled yet, so its part is searched too. With two values
    // given and the second a prefix, the search begins at part index 1 instead of 2.
    bool prefix = (mode & getm::last_in_prefix) && given > 0 && !is_numeric_type(parts[given - 1].tw);
    if (prefix)
        first_range = given - 1;
    if (first_range >= parts.size()) {
        iserrno = 110;
        return -1;
    }
    size_t longest = 0;
    for (size_t j = first_range; j < parts.size(); ++j)
        longest = std::max(longest, size_t(parts[j].size));
    std::vector<uint8_t> low(longest), high(longest), probe(longest);
    uint8_t* kb = work_record();
    const uint8_t* rec = object_record(object);
    uint32_t list = u24_at(op, key_ref::fields);
    auto extreme = [](const part& p, uint8_t* dest, bool lowest) {
        if (lowest != p.descending)
            set_low_value(dest, p.tw);
        else
            set_high_value(dest, p.tw, p.kind);
    };
    // kb holds the record just read. It is in the range when the r parts before agree with the
    // object's record and, for a prefix, part r has not passed the high bound. Without a prefix
    // high starts as the type's own extreme and needs no check.
    auto in_range = [&](size_t r, bool read_ok, bool check_high) {
        if (!read_ok)
            return false;
        for (size_t j = 0; j < r; ++j)
            if (compare_keys(kb + parts[j].offset, rec + parts[j].offset, parts[j].size, parts[j].tw))
                return false;
        if (check_high) {
            int c = compare_keys(kb + parts[r].offset, high.data(), parts[r].size, parts[r].tw);
            if (parts[r].descending ? c < 0 : c > 0)
                return false;
        }
        return true;
    };
    // Reads the first record at or after value, or with strictly_after the first one beyond all
    // records of that value. The later parts are filled with the first or the last values in key
    // order to match. The record read replaces the key in kb, so the key is built anew each time.
    auto probe_read = [&](size_t r, const uint8_t* value, bool strictly_after) {
        for (size_t j = 0; j < r; ++j)
            std::memcpy(kb + parts[j].offset, rec + parts[j].offset, size_t(parts[j].size));
        std::memcpy(kb + parts[r].offset, value, size_t(parts[r].size));
        for (size_t j = r + 1; j < parts.size(); ++j)
            extreme(parts[j], kb + parts[j].offset, !strictly_after);
        start_object(object, strictly_after ? getm::after : 0, kb, list);
        return read_object(object, recm::next, kb, 0) == 0;
    };
    bool last_found = false;
    // Counts on over all parts, so later parts reach plain halving sooner.
    int probes = 0;
    for (size_t r = first_range; r < parts.size(); ++r) {
        const part& p = parts[r];
        bool check_high = prefix && r == first_range;
        size_t n = size_t(p.size);
        if (check_high) {
            // the prefix with its trailing blanks as NUL bytes, and the prefix followed by 0xFF
            const uint8_t* given_value = rec + p.offset;
            size_t len = n;
            while (len && given_value[len - 1] <= ' ')
                --len;
            std::memcpy(low.data(), given_value, len);
            std::memset(low.data() + len, 0, n - len);
            std::memcpy(high.data(), given_value, len);
            std::memset(high.data() + len, 0xFF, n - len);
            if (p.descending)
                std::swap(low, high);
        } else {
            extreme(p, low.data(), true);
            extreme(p, high.data(), false);
        }
        bool ok = in_range(r, probe_read(r, low.data(), false), check_high);
        if (!ok) {
            iserrno = 111;
            return -1;
        }
        std::memcpy(low.data(), kb + p.offset, n);
        last_found = true;
        bool lowered = false;
        auto below = [&](const uint8_t* a, const uint8_t* b) {
            int c = compare_keys(a, b, p.size, p.tw);
            return p.descending ? c > 0 : c < 0;
        };
        // Take whole numbers 1, 5 and 12 and the first probes. Low is 1, probe 11 finds 12, and
        // low becomes 12. Probe 112 finds nothing, so high becomes 111. The next read asks for
        // anything after 12, finds nothing and settles 12 as the last value.
        while (below(low.data(), high.data())) {
            bool strictly_after = lowered;
            if (!lowered) {
                key_between(p.field, probe.data(), low.data(), high.data(), probes++, p.descending);
                // Rounding or close bounds can make the probe equal low. Reading at that value
                // would find low again without end, so the read goes past it.
                if (std::memcmp(probe.data(), low.data(), n) == 0)
                    strictly_after = true;
            }
            const uint8_t* value = strictly_after ? low.data() : probe.data();
            bool hit = in_range(r, probe_read(r, value, strictly_after), check_high);
            last_found = hit;
            if (hit) {
                std::memcpy(low.data(), kb + p.offset, n);
                lowered = false;
                continue;
            }
            if (strictly_after)
                break; // settled: low is the last value of the range
            // the probe failed: the high bound comes down to just below it
            std::memcpy(high.data(), probe.data(), n);
            // One unit of the last decimal place down, 20.00 becoming 19.99, or up for a
            // descending part.
            if (is_numeric_type(p.tw)) {
                double v, unit = 1;
                load_field_number(high.data(), p.tw, &v);
                for (int i = 0; i < type_decimals(p.tw); ++i)
                    unit /= 10;
                store_field_number(p.descending ? v + unit : v - unit, p.tw, high.data());
            } else if (p.descending) {
                // Adds one with carry, 0x12 0xFF becoming 0x13 0x00.
                for (size_t i = n; i-- > 0 && ++high[i] == 0;)
                    ;
            } else {
                // Subtracts one with borrow, 0x42 0x00 becoming 0x41 0xFF.
                for (size_t i = n; i-- > 0 && high[i]-- == 0;)
                    ;
            }
            // After a miss, one read strictly beyond low shows whether low is the last value,
            // instead of halving an empty stretch down to it.
            lowered = true;
        }
        // Probes for later parts take their leading values from the object's record, so the
        // settled value must be there before the next round.
        std::memcpy(field_address(nullptr, p.field, 0, object), low.data(), n);
        join_field(p.field, object);
        std::memcpy(object_record(object) + p.offset, low.data(), n);
    }
    // kb holds the wanted record only if the last read was a hit. After a miss, or when a lock is
    // asked for, since the probes read without one, the record is read again by the key now in the
    // object's record.
    if (last_found && !(mode & getm::lock)) {
        if (list)
            copy_field_list(object, list, target, kb);
        else if (target != kb)
            std::memcpy(target, kb, size_t(object_reclen(object)));
        return 0;
    }
    return read_object_equal(object, mode & recm::lock, target == kb ? nullptr : target, list);
}
void set_on_error_matcher(on_error_matcher fn) { gs().matcher = fn; }

// Positions the object by a key in record layout, taken from its own record when key_source is
// null, and opens it if needed. Flags and log are set for the new position whatever the driver
// returned, so the result alone tells the caller of a failure.
int start_object(uint32_t object, uint32_t mode, uint8_t* key_source, uint32_t list)
{
    obj_info& oi = info_of(object);
    if (oi.handle < 0) {
        oi.saved_pos = rec_pos{};
        if (int r = open_for_operation(object); r < 0)
            return r;
    }
    if (!key_source)
        key_source = object_record(object);
    if (list)
        remember_field_list(oi, list);
    int r = call_driver(object, am_start, am_mode_flags(mode) | am_object_flags(object), oi.handle, key_source, 0,
                        oi.current_key, list);
    // A start for reading backward stands at the end, any other at the start. The log reset below
    // takes its direction from these flags, so they are set first.
    if (mode & (getm::previous | getm::last | getm::before)) {
        oi.flags &= ~(objf::at_start | objf::insert_unfetched | objf::updated);
        oi.flags |= objf::at_end | objf::log_reversed;
    } else {
        oi.flags &= ~(objf::at_end | objf::log_reversed | objf::insert_unfetched | objf::updated);
        oi.flags |= objf::at_start;
    }
    if (oi.log) {
        reset_scroll_log(oi.log, (oi.flags & objf::log_reversed) != 0, 0);
        oi.flags |= objf::log_rebuild;
    }
    count_operation(object, count_starts);
    oi.flags |= objf::forward_mark | objf::backward_mark;
    return r;
}

// Changes the key but stays on the current record: the saved position, or else the one the driver
// reports, is looked up again under the new key. If that fails, the object starts at the first
// record. Without a current record just the key number changes.
int change_object_key(uint32_t object, int k)
{
    obj_info& oi = info_of(object);
    if (int r = open_for_operation(object); r < 0)
        return r;
    if (k <= 0 || k == oi.current_key)
        return 0;
    oi.current_key = int16_t(k);
    oi.flags &= ~objf::updated;
    if (oi.flags & objf::no_current)
        return 0;
    if (rec_pos_is_zero(oi.saved_pos) &&
        call_driver(object, am_get_pos, am_object_flags(object), oi.handle, nullptr, 0, k) == 0)
        oi.saved_pos = global_pos;
    global_pos = oi.saved_pos;
    if (rec_pos_is_zero(global_pos) ||
        call_driver(object, am_goto_pos, am_object_flags(object), oi.handle, field_list_buffer(), 0, k) < 0)
        return start_object(object, getm::first, nullptr, 0);
    count_operation(object, count_starts);
    return 0;
}

int do_position(const uint8_t* op)
{
    uint32_t object = u24_at(op, key_ref::object);
    obj_info& oi = info_of(object);
    if (int k = u8_at(op, key_ref::index_number))
        oi.current_key = int16_t(k);
    uint16_t mode = u16_at(op, key_ref::flags);
    uint32_t list = u24_at(op, key_ref::fields);
    if (!u24_at(op, key_ref::values))
        return start_object(object, mode, (mode & (getm::first | getm::last)) ? work_record() : nullptr, list);
    // The order is fixed: movekeys builds the key in work_record, keys_to_record copies the given
    // parts from there, and the start uses the buffer.
    movekeys(op);
    keys_to_record(op, object);
    return start_object(object, mode, work_record(), list);
}

// Reads one record on or back and accepts it if its first n key parts equal those of the object's
// record, which must not be overwritten before the comparison. A mismatch sets the end flag for
// that direction, so a repeated call can return without reading.
int get_same(const uint8_t* op, uint32_t object, uint8_t* target)
{
    obj_info& oi = info_of(object);
    uint16_t mode = u16_at(op, key_ref::flags);
    uint32_t list = u24_at(op, key_ref::fields);
    int n = u8_at(op, key_ref::key_parts);
    iserrno = 10004;
    bool next = (mode & getm::next) != 0;
    if (next && (oi.flags & objf::at_end) && !(oi.flags & objf::at_start))
        return -1;
    if (!next && (oi.flags & objf::at_start) && !(oi.flags & (objf::at_end | objf::deleted_mark)))
        return -1;
    // The number of key parts travels in bits 24 to 27, 2 as 0x02000000.
    if (read_object(object, (mode & (recm::next | recm::previous | recm::lock)) | (uint32_t(n & 0xF) << 24),
                    work_record(), list) < 0)
        return -1;
    if (!same_key(object, n, work_record(), object_record(object))) {
        oi.flags |= next ? objf::at_end : objf::at_start;
        unlock_object(object);
        iserrno = 110;
        return -1;
    }
    deliver(object, list, target, work_record());
    return 0;
}

// Reads until the first n key parts change. With no current record there is no group to leave, so
// the first record read is taken.
int get_different(const uint8_t* op, uint32_t object, uint8_t* target)
{
    obj_info& oi = info_of(object);
    uint16_t mode = u16_at(op, key_ref::flags);
    uint32_t list = u24_at(op, key_ref::fields);
    int n = u8_at(op, key_ref::key_parts);
    bool next = (mode & getm::next) != 0;
    bool take_first = (oi.flags & objf::no_current) != 0;
    bool jumped = false;
    for (;;) {
        if (read_object(object, mode & (recm::next | recm::previous | recm::lock), work_record(), list) < 0) {
            unlock_object(object);
            return -1;
        }
        if (take_first || !same_key(object, n, work_record(), object_record(object)))
            break;
        if (!jumped) {
            // jump over the whole group with one start
            fill_key(object, n, !next);
            scroll_log* log = oi.log;
            // start_object would reset the log and mark it for rebuilding; with the log taken away
            // during the call, it stays as it was.
            oi.log = nullptr;
            start_object(object, next ? getm::after : getm::before, work_record(), list);
            oi.log = log;
            jumped = true;
        }
    }
    deliver(object, list, target, work_record());
    return 0;
}

// Finds the last record whose nth key part begins with the given text. The key is padded to lie
// behind such records, and one read goes backward from there. The object's record gets the values
// before the padding, for the comparison afterwards.
int get_full_last(const uint8_t* op, uint32_t object, uint8_t* target)
{
    obj_info& oi = info_of(object);
    uint32_t list = u24_at(op, key_ref::fields);
    movekeys(op);
    keys_to_record(op, object);
    int k = operand_key(op, object);
    uint32_t key = find_key(object, k);
    if (!key)
        misc_error("Internal error in get_full_last - 1");
    int n = u8_at(op, key_ref::key_parts);
    if (n == 0)
        n = 999;
    uint32_t nth = 0;
    int index = 0;
    bool descending = false;
    for_key_parts(object, key, [&](uint32_t field, int, bool desc) {
        if (++index == n) {
            nth = field;
            descending = desc;
            return false;
        }
        return true;
    });
    if (!nth)
        misc_error("Internal error in get_full_last - 2");
    int offset = rec_offs(object, nth);
    int len = u16_at(code() + nth, op_field::element_size);
    uint8_t* part = work_record() + offset;
    // AB in a part of four bytes becomes 0x41 0x42 0xFF 0xFF and leaves len at 2; a descending
    // part takes 0x00 instead.
    while (len > 0 && part[len - 1] <= ' ')
        part[--len] = descending ? 0x00 : 0xFF;
    oi.current_key = int16_t(k);
    uint32_t lock = u16_at(op, key_ref::flags) & getm::lock;
    start_object(object, getm::previous, work_record(), list);
    if (read_object(object, recm::previous | lock, work_record(), list) == 0) {
        bool ok = true;
        index = 0;
        for_key_parts(object, key, [&](uint32_t field, int off, bool) {
            const uint8_t* f = code() + field;
            // The nth part is compared over len bytes, the prefix without its padding; the parts
            // before it must agree in full.
            int size = ++index == n ? len : u16_at(f, op_field::element_size);
            if (compare_keys(work_record() + off, object_record(object) + off, size, u16_at(f, op_field::type_word)))
                ok = false;
            return ok && index < n;
        });
        if (ok) {
            deliver(object, list, target, work_record());
            return 0;
        }
    }
    unlock_object(object);
    iserrno = 111;
    return -1;
}

// Runs one GET and returns 0 or the failing result. On the way, reposition notes that the log no
// longer fits the position, and append that the record is still to be added to it; the block at
// done acts on both. Changed flags go into scratch, as the operand itself is constant.
int do_get(const uint8_t* op, int error_mode, uint32_t on_error)
{
    uint32_t object = u24_at(op, key_ref::object);
    obj_info& oi = info_of(object);
    uint8_t scratch[key_ref::size];
    std::memcpy(scratch, op, sizeof scratch);
    const uint8_t* use = op;
    uint16_t mode = u16_at(op, key_ref::flags);
    uint32_t list = u24_at(op, key_ref::fields);
    bool had_handling = gs().error_handling;
    gs().error_handling = error_mode == 1;
    uint8_t* target = (mode & getm::into_work) ? work_record() : object_record(object);
    bool reposition = false, append = true;
    int r = open_for_operation(object);
    if (r >= 0) {
        int k = u8_at(op, key_ref::index_number);
        if (k && k != oi.current_key) {
            // An rdbms_held object that is about to be positioned by key needs just the new
            // number. NEXT, PREVIOUS and CURRENT depend on the current record, which
            // change_object_key tries to keep.
            if (!(oi.flags & objf::rdbms_held) || (mode & (getm::next | getm::previous | getm::current)))
                r = change_object_key(object, k);
            else
                oi.current_key = int16_t(k);
            reposition = true;
        }
    }
    if (r >= 0) {
        count_operation(object, count_gets);
        if (mode & (getm::first | getm::last)) {
            reposition = true;
            // Asked as a test only; without a way to read in reverse, LAST is found by forward
            // probing.
            if ((mode & getm::last) && (oi.flags & objf::rdbms_held) && start_reverse(op, object, true) < 0) {
                r = get_last(op, object, target);
                goto done;
            }
            if ((mode & getm::last) && u24_at(op, key_ref::values)) {
                if (mode & getm::last_in_prefix) {
                    r = get_full_last(op, object, target);
                    goto done;
                }
                // LAST with values becomes a backward start from the key and then PREVIOUS SAME,
                // so a record with other key values is not taken for the last.
                set_u16(scratch, key_ref::flags, getm::by_key_or_next | getm::previous);
                mode |= getm::same;
                use = scratch;
            }
            r = do_position(use);
            if (r < 0 && (iserrno == 2 || iserrno == 13))
                goto done;
            // After positioning, the first record comes by NEXT and the last by PREVIOUS. The copy
            // gets the flags too, because get_same and get_different read them from the operand.
            mode = uint16_t((mode & ~(getm::first | getm::last)) | ((mode & getm::first) ? getm::next : getm::previous));
            std::memcpy(scratch, use, sizeof scratch);
            set_u16(scratch, key_ref::flags, mode);
            use = scratch;
        }
        // The conditions of this chain do work, so their order counts. For an rdbms_held object
        // with a log, step_scroll_log is tried first; if it does not return 0, start_reverse turns
        // the direction, and only when that succeeds are the branches with a read reached.
        if (mode & (getm::next | getm::previous)) {
            if (oi.flags & objf::insert_unfetched) {
                iserrno = 112;
                r = -1;
            } else if ((oi.flags & objf::rdbms_held) && oi.log &&
                       (r = step_scroll_log(object, target, mode)) == 0) {
                append = false;
            } else if ((oi.flags & objf::rdbms_held) && oi.log && start_reverse(use, object, false) < 0) {
                append = false; // the log's result ends the GET
            } else if ((oi.flags & objf::rdbms_held) && !oi.log && (mode & getm::previous) &&
                       !(oi.flags & objf::log_reversed) && gs().error_handling) {
                iserrno = 10004;
                r = -1;
            } else if (mode & getm::same)
                r = get_same(use, object, target);
            else if (mode & getm::different)
                r = get_different(use, object, target);
            else
                r = read_object(object, mode & (recm::next | recm::previous | recm::lock), target, list);
        } else if (mode & getm::current) {
            r = read_object_current(object, mode & recm::lock, target, list);
            if (oi.log && oi.log->count)
                append = false;
        } else if (u24_at(op, key_ref::values) || (mode & getm::by_key_or_next)) {
            movekeys(use);
            // Kept to see whether the read moves: if the position stays the same and the log
            // contains it, the log can stay too.
            rec_pos noted = oi.saved_pos;
            r = read_object_equal(object, mode & recm::lock, work_record(), list);
            if (r == 0)
                deliver(object, list, target, work_record());
            else {
                // get_same compares with the object's record, so the wanted key must be there
                // before the search goes on to the next record.
                keys_to_record(use, object);
                if (mode & getm::by_key_or_next) {
                    set_u16(scratch, key_ref::flags, uint16_t(mode | getm::next));
                    r = get_same(scratch, object, target);
                    mode |= getm::next;
                }
            }
            if (r == 0 && oi.log && std::memcmp(&noted, &oi.saved_pos, sizeof noted) == 0) {
                if (find_in_scroll_log(oi.log, &oi.saved_pos) == 0)
                    append = false;
                else
                    oi.flags |= objf::log_rebuild;
            } else
                reposition = true;
        } else {
            r = read_object_equal(object, mode & recm::lock, target, list);
            reposition = true;
        }
    }
done:
    if (oi.log) {
        if (reposition) {
            // The reset comes before the record is added, or the new entry would be lost with the
            // old ones.
            reset_scroll_log(oi.log, (oi.flags & objf::log_reversed) != 0, 0);
            oi.flags |= objf::log_rebuild;
        }
        if (r == 0 && append)
            put_scroll_log(oi.log, &oi.saved_pos, 0);
    }
    gs().error_handling = had_handling;
    if (r == 0) {
        if (!(mode & getm::into_work))
            join_field_list(object, list);
        return 0;
    }
    // With an error mode the failure returns quietly if the matcher accepts iserrno or none is
    // set; otherwise it is reported first.
    if (error_mode != 0 && (!gs().matcher || gs().matcher(on_error, iserrno)))
        return r;
    report_object_error(get_name(mode).c_str(), object, -1, !(mode & (getm::next | getm::previous)));
    return r;
}

// Positions an object for filling a screen list. With a partial key the start uses the leading key
// parts; otherwise direction and list flags choose between the key in the object's record, the
// first or last record, and the place that is current. A list with a select gets no start here.
int position_screen_list(const screen_list_start& sc, int direction)
{
    if (sc.has_select)
        return 0;
    uint32_t object = sc.object;
    obj_info& oi = info_of(object);
    if (int r = open_for_operation(object); r < 0)
        return r;
    // Must be set before fill_key, which works with the current key.
    oi.current_key = int16_t(sc.key > 0 ? sc.key : 1);
    if (oi.log)
        reset_scroll_log(oi.log, (oi.flags & objf::log_reversed) != 0, 0);
    bool rdbms = (oi.flags & objf::rdbms_held) != 0;
    bool rebuild = true;
    int r;
    if (sc.partial_key) {
        bool forward = rdbms || direction > 0 || (direction < 0 && !(sc.list_flags & 0x04));
        int length = sc.key_fields ? count_chain_names(sc.key_fields) : sc.fixed_length;
        uint32_t mode = forward ? 0 : getm::previous;
        if (length) {
            fill_key(object, length, forward);
            r = start_object(object, mode, work_record(), 0);
        } else
            r = start_object(object, mode, nullptr, 0);
    } else if (direction > 0 || (direction == 0 && rdbms)) {
        r = start_object(object, 0, nullptr, 0);
    } else if (direction == 0) {
        r = start_object(object, getm::previous, nullptr, 0);
    } else if (sc.list_flags & 0x10) {
        r = start_object(object, getm::first, work_record(), 0);
        // start_object has just set log_rebuild for an object with a log; this clears it again
        // below.
        rebuild = false;
    } else if (!rdbms && (sc.list_flags & 0x04)) {
        r = start_object(object, getm::last, work_record(), 0);
        rebuild = false;
    } else {
        // keep the place: the list begins with the record that was current
        r = read_object_current(object, 0, nullptr, 0);
        if (r < 0)
            r = read_object(object, recm::next, nullptr, 0);
        if (r < 0)
            r = start_object(object, 0, nullptr, 0);
        else if (oi.log) {
            put_scroll_log(oi.log, &oi.saved_pos, oi.log->count ? 1 : 0);
            step_scroll_log(object, nullptr, getm::previous);
        } else {
            // Standing on 4 of the records 3, 4, 5 it reads 3, so that a following NEXT gives 4
            // again. The result is not used, as the first record has none before it.
            read_object(object, recm::previous, nullptr, 0);
            oi.flags |= objf::at_start;
            oi.flags &= ~objf::at_end;
            r = 0;
        }
    }
    if (rebuild)
        oi.flags |= objf::log_rebuild;
    else
        oi.flags &= ~objf::log_rebuild;
    return r;
}

}  // namespace quo
