// What the access methods need of the layers around them, in one place:
// the held section around every driver call, the current operations image that
// definitions are resolved against, spill files, and the calls up into the
// data-object layer (freeing a file handle). Upper layers install their
// routines here; the defaults keep the methods usable on their own (in
// tests and tools). Fatal errors go through base/fatal.h, temporary names
// through base/paths_temp.h and the change hooks are base/change_hooks.h.
#pragma once

#include <cstdint>

#include "base/alarm.h"
#include "base/bytes.h"
#include "base/optable/access.h"
#include "base/optable/records.h"

namespace quo {

// ---- the current operations image -------------------------------------
// Every 24-bit link of a definition is resolved against the current image.
// The engine makes a program's code and data area current when it switches
// programs; file_io makes a run-time definition current for one call.
struct op_image_ref {
    const uint8_t* code = nullptr;
    uint8_t* data = nullptr;
};
op_image_ref& current_image();
// One saved pair, no nesting.
void push_op_image(const uint8_t* code, uint8_t* data);
void pop_op_image();
// The image a definition's links resolve in: the current one, else the
// definition itself (a run-time definition holds its own links).
const uint8_t* definition_image(const uint8_t* def);
// The link record (op_obj_field) of field in object, resolved in img; 0
// when the object has no such field.
uint32_t object_field_link(const uint8_t* img, const uint8_t* object, uint32_t field);
// The bytes a field takes in a record: its element size times its
// occurrences (at least one).
uint32_t field_bytes(const uint8_t* img, uint32_t field);

// Calls fn(field, offset, bytes) for every field of a definition, in link
// order (the relational row identity, field 0, is not a field); stops when
// fn answers false.
template <typename Fn>
void for_each_object_field(const uint8_t* def, Fn fn)
{
    const uint8_t* img = definition_image(def);
    for (uint32_t link = u24_at(def, op_object::first_field); link;
         link = u24_at(img + link, op_obj_field::next_of_object)) {
        uint32_t f = u24_at(img + link, op_obj_field::field);
        if (f && !fn(f, uint32_t(u16_at(img + link, op_obj_field::offset)), field_bytes(img, f)))
            return;
    }
}

// Calls fn(offset, bytes) for every field of a rewrite's field list: a
// chain of field nodes in the definition's image (a field the object does
// not hold is passed over), or without a definition a run of big-endian
// (offset, length) pairs after a 2-byte head, ending at a zero length.
// Stops when fn answers false.
template <typename Fn>
void for_each_listed_field(const uint8_t* def, intptr_t list, Fn fn)
{
    if (def) {
        const uint8_t* img = definition_image(def);
        for (auto node = uint32_t(list); node; node = u24_at(img + node, field_list_entry::next)) {
            uint32_t field = u24_at(img + node, field_list_entry::field);
            uint32_t link = object_field_link(img, def, field);
            if (link && !fn(uint32_t(u16_at(img + link, op_obj_field::offset)), field_bytes(img, field)))
                return;
        }
        return;
    }
    for (const auto* p = reinterpret_cast<const uint8_t*>(list) + 2;; p += 4) {
        uint32_t len = get_ube16(p + 2);
        if (!len || !fn(uint32_t(get_ube16(p)), len))
            return;
    }
}

// ---- held signals --------------------------------------------------------
// A driver call holds signals (base/alarm.h) from its start to its end, so
// that an interrupt never cuts it in half.
// RAII form used by the drivers.
struct held_section {
    held_section() { hold_signals(); }
    ~held_section() { enable_interrupts(); }
    held_section(const held_section&) = delete;
    held_section& operator=(const held_section&) = delete;
};

// ---- spill files ---------------------------------------------------------
// Creates a new spill file exclusively (O_CREAT|O_EXCL, mode 0600) in the
// temporary directory, its name beginning with prefix; the name goes into
// out. The descriptor, or -1 with errno.
int create_spill_file(const char* prefix, char* out, int size);
// Opens an existing spill file again for reading and writing (never
// following a symbolic link). The descriptor, or -1 with errno.
int reopen_spill_file(const char* name);

// The change hooks (base/change_hooks.h) run only while a current database
// handle exists that is not temporary (db_handle.h).
bool change_hooks_active();

// ---- calls up into the data-object layer ---------------------------------
// Frees a file handle when the process runs out of them: the least recently
// used plain file, spill file, memory file or sort file is closed. Answers 1
// when something was closed. Without an installed routine nothing is
// (the data-object layer installs close_lru_file).
using close_lru_hook = int (*)(int level, int database);
close_lru_hook set_close_lru_hook(close_lru_hook hook);
int call_close_lru(int level, int database);

// Process-wide use counter shared by the data objects, spill files and
// scroll logs; the least recently used thing has the smallest stamp.
uint32_t next_use_stamp();
void reset_use_counter();

}  // namespace quo
