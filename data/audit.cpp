/*
 * Keeps, for each audited object, a copy of its record and turns a change into lines of a text
 * log. audit_on makes the list entries of the current data_program and sets the log's name,
 * audit_get refreshes an entry's copy, and audit_log compares the changed record with that copy.
 * The lines go through write_audit_lines, whose first call for a change opens the log and writes
 * the header and key lines, and whose call with kind 0 closes it. The open handle and its flags
 * are shared by the whole process, while entries and log name belong to the data_program.
 */
#include "data/audit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/change_hooks.h"
#include "base/dates.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths.h"
#include "base/pictures.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am_support.h"
#include "data/access/plainfile.h"
#include "data/access/remote.h"
#include "data/fields.h"
#include "data/objects.h"

namespace quo {

namespace {

constexpr int line_size = 512;

struct audit_state {
    // Stays -1 while no log is open; write_audit_lines takes that as the sign that the change
    // still needs its header.
    int fd = -1;
    uint32_t flags = 0;  // the log's access-method flags: 0, local only, or a file server's number
};

audit_state& aus()
{
    static audit_state s;
    return s;
}

const uint8_t* code() { return current_data()->code; }

audit_entry* find_entry(uint32_t object)
{
    for (audit_entry* e = current_data()->audits; e; e = e->next)
        if (e->object == object)
            return e;
    return nullptr;
}

// A stored value as the log shows it: formatted as stored, texts at most 99
// characters, trailing blanks and controls removed, numbers without leading
// blanks.
std::string log_value(const uint8_t* stored, uint16_t tw, char kind)
{
    char out[300];
    int n;
    if (is_numeric_type(tw))
        n = format_field(out, stored, tw, kind);
    else {
        // For a text the type word is its length, so a field of 200 characters is cut to 99.
        uint16_t len = std::min<uint16_t>(tw, 99);
        n = format_value(out, std::string_view(reinterpret_cast<const char*>(stored), len), len, kind);
    }
    // A number formatted as "   42 " ends as "42". A text keeps its leading blanks, and one made
    // of blanks alone ends empty.
    int start = 0;
    if (is_numeric_type(tw))
        while (start < n && out[start] == ' ')
            ++start;
    while (n > start && static_cast<unsigned char>(out[n - 1]) <= ' ')
        --n;
    return std::string(out + start, size_t(n - start));
}

std::string field_name(uint32_t field) { return std::string(op_text(u24_at(code() + field, op_field::name))).substr(0, 30); }

int write_line(const std::string& text)
{
    // The whole zero-filled buffer of line_size bytes is handed over; a longer text is cut at 511
    // characters, which leaves room for the NUL.
    char line[line_size] = {};
    std::snprintf(line, sizeof line, "%s", text.c_str());
    return text_file_io(am_write, aus().flags, aus().fd, line, line_size, nullptr, 0, nullptr, 0);
}

void open_log(int kind, uint32_t object, const uint8_t* record, const uint8_t* before)
{
    // ":" or "!" first: on this machine; host:path of a connected file
    // server: on that server; otherwise as every file goes.
    std::string name = current_data()->audit_file;
    uint32_t flags = 0;
    int slot = 0;
    if (!name.empty() && (name[0] == ':' || name[0] == '!')) {
        name.erase(0, 1);
        flags = amf::local_only;
    } else if (const char* path = connected_server_for_name(name.c_str(), &slot)) {
        // Slots count from 0, but 0 in the server bits means no server, hence the + 1: slot 2
        // gives 0x30000000.
        flags = uint32_t(slot + 1) << 28;
        name = path;
    }
    aus().flags = flags;
    int fd = text_file_io(am_open, flags, 0, name.data(), line_size, nullptr, 0, nullptr, 0);
    // Error 2 is ENOENT: only a log that does not exist is created, and every other failure goes
    // on to the message below.
    if (fd < 0 && iserrno == 2)
        fd = text_file_io(am_open, flags | amf::create, 0, name.data(), line_size, nullptr, 0, nullptr, 0);
    if (fd < 0)
        misc_error("Can't open audit log file '%s' (errno=%d)", name.c_str(), iserrno);
    // write_line takes handle and flags from aus(), so both must be stored before the header is
    // written.
    aus().fd = fd;
    const bool local = (flags & amf::local_only) || (!(flags & amf::server_bits) && !server_serves_all());
    if (change_hooks_active() && local)
        hook_log_open(fd, name.c_str(), 84);
    // 25567 is the number of days from 1900-01-01 to 1970-01-01, so 90000 seconds give day 25568
    // and second 3600 of that day.
    uint32_t secs = local_time_secs();
    char letter = kind == 7 ? 'I' : kind == 8 ? 'U' : kind == 9 ? 'D' : '?';
    char header[line_size];
    std::snprintf(header, sizeof header, "1|%c|%s||%u|%ld|%.30s", letter, get_login_name(),
                  unsigned(secs / 86400 + 25567), long(secs % 86400), object_name(object));
    write_line(header);
    // the first key's fields: from the new record for an insert, else the before-image
    const uint8_t* keyrec = kind == 7 ? record : before;
    // An object without a key gets the header line alone. When an update changes a key field,
    // these lines show the old key, and the new value appears in that field's own change line.
    uint32_t key = u24_at(object_rec(object), op_object::first_key);
    if (!key)
        return;
    for (uint32_t part = u24_at(code() + key, op_key::first_part); part; part = u24_at(code() + part, op_key_field::next)) {
        uint32_t field = u24_at(code() + part, op_key_field::field);
        const uint8_t* f = code() + field;
        std::string value = log_value(keyrec + rec_offs(object, field), u16_at(f, op_field::type_word),
                                      char(u8_at(f, op_field::type_letter)));
        write_line("2|" + field_name(field) + "|" + value);
    }
}

}  // namespace

void audit_on(uint32_t list, uint32_t name_expr)
{
    data_program* p = current_data();
    for (uint32_t e = list; e; e = u24_at(code() + e, list_entry::next)) {
        uint32_t object = u24_at(code() + e, list_entry::item);
        obj_info& oi = info_of(object);
        // AUDIT ON nests: a repeated one only raises the count, and audit_off drops the entry when
        // the count is back at 0.
        if (find_entry(object)) {
            ++oi.audit;
            continue;
        }
        auto* entry = new (std::nothrow) audit_entry;
        // At least one byte is asked for, because malloc(0) may return null, which would be taken
        // for a lack of memory.
        uint8_t* before = entry ? static_cast<uint8_t*>(std::malloc(size_t(std::max(1, object_reclen(object))))) : nullptr;
        if (!before)
            misc_error("Can't allocate memory for audit logging");
        entry->object = object;
        entry->before = before;
        // Starts the before-image from the record as it stands now, so that it has contents even
        // if a change comes before the first audit_get.
        std::memcpy(before, object_record(object), size_t(object_reclen(object)));
        entry->next = p->audits;
        p->audits = entry;
        oi.audit = 1;
    }
    std::string name;
    if (name_expr) {
        empty_stack();
        run_chain(name_expr);
        if (stack_depth() > 0) {
            // The text is copied into name while its entry is still on the stack; the stack is
            // emptied only afterwards. A numeric result counts as no name.
            ops_stack_entry v = stack_entry(stack().top);
            if (!is_numeric_type(v.type_word))
                name.assign(v.value.text, strnlen(v.value.text, std::min<size_t>(v.type_word, 259)));
        }
        empty_stack();
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
            name.pop_back();
    }
    // A given name replaces the one in use for all audited objects; without one, a name set
    // earlier stays, and the default is taken only if there is none.
    if (!name.empty())
        p->audit_file = expand_path(name);
    else if (p->audit_file.empty())
        p->audit_file = expand_path(std::string("audit.log"));
}

void audit_off(uint32_t list)
{
    data_program* p = current_data();
    if (!p)
        return;
    // Unlinks the entry through the pointer that leads to it, so the head of the list needs no
    // case of its own, then frees the before-image along with the entry that owns it.
    auto drop = [&](audit_entry* entry) {
        for (audit_entry** q = &p->audits; *q; q = &(*q)->next)
            if (*q == entry) {
                *q = entry->next;
                break;
            }
        std::free(entry->before);
        delete entry;
    };
    // AUDIT OFF without a list ignores the counts: an object switched on three times is dropped at
    // once.
    if (!list) {
        while (audit_entry* e = p->audits) {
            info_of(e->object).audit = 0;
            drop(e);
        }
    } else
        for (uint32_t e = list; e; e = u24_at(code() + e, list_entry::next)) {
            uint32_t object = u24_at(code() + e, list_entry::item);
            audit_entry* entry = find_entry(object);
            if (!entry)
                continue;
            if (--info_of(object).audit <= 0) {
                info_of(object).audit = 0;
                drop(entry);
            }
        }
    // With the last entry gone the name is forgotten, so a later AUDIT ON without a name starts
    // again from the default.
    if (!p->audits)
        p->audit_file.clear();
}

// record must hold object_reclen bytes. The object must be audited, as a missing entry is treated
// as an internal error.
void audit_get(uint32_t object, const uint8_t* record)
{
    audit_entry* e = find_entry(object);
    if (!e)
        misc_error("Internal QUOLAN-4GL error in audit_get");
    std::memcpy(e->before, record, size_t(object_reclen(object)));
}

int write_audit_lines(int kind, uint32_t object, uint32_t field, const uint8_t* record, const uint8_t* before,
                      int occurrence)
{
    // Closing needs neither record nor before, so both may be null here. The result is 0 unless
    // the change hooks are active and hook_log_close returns something else.
    if (kind == 0) {
        int r = 0;
        if (aus().fd >= 0) {
            text_file_io(am_close, aus().flags, aus().fd, nullptr, 0, nullptr, 0, nullptr, 0);
            if (change_hooks_active())
                r = hook_log_close(aus().fd, 84);
        }
        aus().fd = -1;
        return r;
    }
    if (aus().fd < 0)
        open_log(kind, object, record, before);
    // Field 0 asks for no more than the header and key lines, which open_log has written.
    if (!field)
        return 0;
    const uint8_t* f = code() + field;
    uint16_t tw = u16_at(f, op_field::type_word);
    char k = char(u8_at(f, op_field::type_letter));
    size_t size = u16_at(f, op_field::element_size);
    int occurs = u16_at(f, op_field::occurs);
    // With elements of 4 bytes, occurrence 2 lies 8 bytes after the field's start and is logged as
    // name[3].
    size_t at = size_t(rec_offs(object, field)) + size * size_t(occurrence);
    std::string line = "3|" + field_name(field);
    if (occurs > 1)
        line += "[" + std::to_string(occurrence + 1) + "]";
    line += "|" + log_value(before + at, tw, k) + "|" + log_value(record + at, tw, k);
    return write_line(line);
}

void audit_log(uint32_t object, const uint8_t* record, int kind)
{
    audit_entry* e = find_entry(object);
    if (!e)
        misc_error("Internal QUOLAN-4GL error in audit_log");
    // An insert or delete needs only the lines written on opening. An update calls once per
    // changed occurrence, so one that changes nothing never opens the log.
    if (kind != 8)
        write_audit_lines(kind, object, 0, record, e->before, 0);
    else
        for_object_fields(object, [&](uint32_t field, int offset) {
            const uint8_t* f = code() + field;
            size_t size = u16_at(f, op_field::element_size);
            int occurs = std::max<int>(1, u16_at(f, op_field::occurs));
            for (int i = 0; i < occurs; ++i) {
                size_t at = size_t(offset) + size * size_t(i);
                // The comparison goes by the field's type rather than by raw bytes.
                if (compare_keys(record + at, e->before + at, int(size), u16_at(f, op_field::type_word)) != 0)
                    write_audit_lines(8, object, field, record, e->before, i);
            }
        });
    write_audit_lines(0, object, 0, nullptr, nullptr, 0);
}

}  // namespace quo
