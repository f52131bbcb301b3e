/*
 * Builds file definitions in memory from static tables and passes calls on such files to the
 * driver their type letter selects. define_file runs the build in one shared buffer, where
 * def_alloc hands out offsets, and then gives the buffer to its caller. describe_key and
 * build_keydesc turn the key records of a definition into key descriptions. As the buffer and the
 * current image are shared state, one build must end before another begins.
 */
#include "data/access/filedef.h"

#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "data/access/am_support.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/plainfile.h"
#include "base/values/storage.h"

namespace quo {

namespace {
// The one definition buffer being built.
struct def_buffer {
    uint8_t* buf = nullptr;
    int capacity = 0;
    int length = 0;
};
def_buffer& db()
{
    static def_buffer d;
    return d;
}
}  // namespace

// Answers an offset, not a pointer, because growing may move the buffer. An even request at length
// 33 goes to 34 and then to 36; an odd one would start at 33.
int def_alloc(int bytes)
{
    auto& d = db();
    int start = d.length;
    if (bytes % 2 == 0) {
        if (start % 2)
            ++start;
        if (start % 4 == 2)
            start += 2;
    }
    int end = start + bytes;
    if (end > d.capacity) {
        // Grows by at least 100 bytes to keep reallocations few: from 200, an end of 230 gives 300
        // and an end of 350 gives 350.
        int capacity = d.buf ? d.capacity + std::max(end - d.capacity, 100) : std::max(end, 200);
        auto* grown = static_cast<uint8_t*>(std::realloc(d.buf, size_t(capacity)));
        // The old buffer is still held in d.buf after a failure, and define_file frees it.
        if (!grown)
            return -1;
        std::memset(grown + d.capacity, 0, size_t(capacity - d.capacity));
        d.buf = grown;
        d.capacity = capacity;
        // The buffer may have moved, so the current image has to follow it.
        current_image() = {d.buf, d.buf};
    }
    // Starts at the old length, so the alignment gap is zeroed too.
    std::memset(d.buf + d.length, 0, size_t(end - d.length));
    d.length = end;
    return start;
}

int def_add_string(const char* text)
{
    int n = int(std::strlen(text)) + 1;
    int off = def_alloc(n);
    if (off >= 0)
        std::memcpy(db().buf + off, text, size_t(n));
    return off;
}

// The pointer holds only until the next def_alloc, which may move the buffer; keep offsets across
// allocations.
static uint8_t* at(int off) { return db().buf + off; }

// The field of the object whose name matches (at most 30 characters), or -1.
static int find_def_field(int obj, const char* name)
{
    // Follows the object's links in field order, so the first of two fields with the same 30
    // leading characters wins.
    for (uint32_t link = u24_at(at(obj), op_object::first_field); link;
         link = u24_at(at(int(link)), op_obj_field::next_of_object)) {
        uint32_t field = u24_at(at(int(link)), op_obj_field::field);
        const char* fname = reinterpret_cast<const char*>(at(int(u24_at(at(int(field)), op_field::name))));
        if (std::strncmp(fname, name, 30) == 0)
            return int(field);
    }
    return -1;
}

static bool build_definition(const char* file_name, table_obj_desc* object, table_field_desc* fields, int nfields,
                             const table_key_desc* keys, int nkeys)
{
    // The object must be the first allocation: it then lies at offset 0, and a link of 0 can mean
    // "none" because no field, link or key can be there.
    int obj = def_alloc(op_object::size);
    if (obj < 0)
        return false;
    set_u16(at(obj), op_object::flags, op_object::flag_whole_record);
    set_u8(at(obj), op_object::file_type, uint8_t(object->type_letter));
    set_u8(at(obj), op_object::version_char, uint8_t(object->version));
    int name = def_add_string(object->name);
    if (name < 0)
        return false;
    set_u24(at(obj), op_object::name, uint32_t(name));
    if (file_name) {
        int fn = def_add_string(file_name);
        if (fn < 0)
            return false;
        set_u24(at(obj), op_object::file_name, uint32_t(fn));
    }

    int offset = 0;
    int prev_link = -1;
    for (int i = 0; i < nfields; ++i) {
        table_field_desc& fd = fields[i];
        int f = def_alloc(op_field::size);
        int fname = f < 0 ? -1 : def_add_string(fd.name);
        if (fname < 0)
            return false;
        int elem = int(type_length(uint16_t(fd.type_word)));
        // Used only up to the allocation of the link below; after that the field is reached
        // through at(f) again.
        uint8_t* fr = at(f);
        set_u24(fr, op_field::name, uint32_t(fname));
        set_u24(fr, op_field::column_name, uint32_t(fname));
        set_u16(fr, op_field::occurs, fd.occurs);
        set_u16(fr, op_field::type_word, fd.type_word);
        set_u16(fr, op_field::element_size, elem);
        set_u8(fr, op_field::type_letter, uint8_t(fd.kind));
        set_u16(fr, op_field::origin, -1);
        set_u16(fr, op_field::like_origin, -1);
        // Both places are written back into the caller's table, so the table must be writable.
        fd.offset = int16_t(offset);
        fd.def_offset = f;

        int link = def_alloc(op_obj_field::size);
        if (link < 0)
            return false;
        set_u24(at(link), op_obj_field::field, uint32_t(f));
        set_u16(at(link), op_obj_field::offset, offset);
        if (prev_link < 0)
            set_u24(at(obj), op_object::first_field, uint32_t(link));
        else
            set_u24(at(prev_link), op_obj_field::next_of_object, uint32_t(link));
        set_u24(at(f), op_field::first_link, uint32_t(link));
        prev_link = link;
        // Fields follow each other without padding, and an array takes all its occurrences: 3 of 4
        // bytes at offset 10 put the next field at 22.
        offset += elem * fd.occurs;
    }
    set_u16(at(obj), op_object::record_size, offset);
    object->reclen = int16_t(offset);

    int prev_key = -1;
    for (int j = 0; j < nkeys; ++j) {
        const table_key_desc& kd = keys[j];
        int key = def_alloc(op_key::size);
        if (key < 0)
            return false;
        if (prev_key < 0)
            set_u24(at(obj), op_object::first_key, uint32_t(key));
        else
            set_u24(at(prev_key), op_key::next, uint32_t(key));
        prev_key = key;
        set_u8(at(key), op_key::index_number, unsigned(j + 1));
        // The table's bit means duplicates are allowed, the record's flag means unique, so the
        // sense is turned: flags 0 gives a unique key, 5 a compressed one with duplicates.
        uint16_t flags = (kd.flags & 1) ? 0 : op_key::flag_unique;
        if (kd.flags & 4)
            flags |= op_key::flag_compress;
        if (kd.flags & 2)
            flags |= op_key::flag_db_only;
        set_u16(at(key), op_key::flags, flags);
        int prev_part = -1;
        // The count limit matters as well as the null name, since a key using every part has no
        // room for an ending null.
        for (int p = 0; p < max_key_parts && kd.parts[p].field; ++p) {
            int part = def_alloc(op_key_field::size);
            if (part < 0)
                return false;
            if (prev_part < 0)
                set_u24(at(key), op_key::first_part, uint32_t(part));
            else
                set_u24(at(prev_part), op_key_field::next, uint32_t(part));
            prev_part = part;
            set_u16(at(part), op_key_field::descending, kd.parts[p].descending ? 1 : 0);
            int field = find_def_field(obj, kd.parts[p].field);
            if (field < 0)
                return false;
            set_u24(at(part), op_key_field::field, uint32_t(field));
        }
    }
    return true;
}

uint8_t* define_file(const char* file_name, table_obj_desc* object, table_field_desc* fields, int nfields,
                     const table_key_desc* keys, int nkeys)
{
    // An empty buffer puts the object at offset 0. The pushed image is the one def_alloc
    // overwrites, so the pop brings the caller's image back.
    db() = def_buffer{};
    push_op_image(nullptr, nullptr);
    bool ok = build_definition(file_name, object, fields, nfields, keys, nkeys);
    uint8_t* buf = db().buf;
    // Only forgets the buffer without freeing it: buf now owns it, for the caller or for the free
    // below.
    db() = def_buffer{};
    pop_op_image();
    if (!ok) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}

int key_part_type(uint16_t t, int elem_size)
{
    if (t & tw_float)
        return elem_size < 5 ? kpt::flt : kpt::dbl;
    // Signed integers of 3 or 4 bytes become int32; wider ones, like unsigned integers of every
    // size, fall to chars.
    if ((t & tw_integer) && (t & tw_signed))
        return elem_size <= 2 ? kpt::int16 : elem_size <= 4 ? kpt::int32 : kpt::chars;
    return kpt::chars;
}

int describe_key(const uint8_t* img, const uint8_t* object, uint32_t key, key_desc& kd, uint32_t* missing)
{
    std::memset(&kd, 0, sizeof kd);
    uint16_t kflags = u16_at(img + key, op_key::flags);
    kd.flags = int16_t(((kflags & op_key::flag_unique) ? 0 : 1) | ((kflags & op_key::flag_compress) ? 0x0E : 0));
    for (uint32_t part = u24_at(img + key, op_key::first_part); part; part = u24_at(img + part, op_key_field::next)) {
        // Tested before a part is stored, so a chain that is too long cannot write past the array.
        if (kd.nparts == max_key_parts)
            return -1;
        uint32_t field = u24_at(img + part, op_key_field::field);
        // The offset comes from the link and the length and type from the field, because a field's
        // place belongs to the object holding it.
        uint32_t link = object_field_link(img, object, field);
        if (!link) {
            if (missing)
                *missing = field;
            return -2;
        }
        key_part& kp = kd.parts[kd.nparts++];
        kp.start = s16_at(img + link, op_obj_field::offset);
        // One element only: of an array field, just the first occurrence is part of the key.
        kp.length = s16_at(img + field, op_field::element_size);
        kp.type = int16_t(key_part_type(u16_at(img + field, op_field::type_word), kp.length));
        if (s16_at(img + part, op_key_field::descending))
            kp.type = int16_t(kp.type + kpt::descending);
    }
    return 0;
}

// Takes d as both image and object, so the object must lie at the start of its image, as
// define_file builds it. The result comes from malloc and is the caller's to free.
key_desc* build_keydesc(const uint8_t* d)
{
    key_desc descs[max_keys];
    int count = 0;
    for (uint32_t key = u24_at(d, op_object::first_key); key; key = u24_at(d + key, op_key::next)) {
        // Keys are gathered in the local array first, so giving up here leaves nothing to free.
        if (count == max_keys || describe_key(d, d, key, descs[count], nullptr) < 0)
            return nullptr;
        ++count;
    }
    if (count == 0)
        return nullptr;
    auto* out = static_cast<key_desc*>(std::malloc(sizeof(key_desc) * size_t(count)));
    if (out)
        std::memcpy(out, descs, sizeof(key_desc) * size_t(count));
    return out;
}

int file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
            uint8_t* definition)
{
    am_driver driver;
    switch (u8_at(definition, op_object::file_type)) {
    case 'C': driver = dat_file_io; break;
    case 'D':
    case 'I': driver = find_am_driver('I'); break;
    case 'S': driver = seq_file_io; break;
    case 'T': driver = text_file_io; break;
    case 't': driver = text_file_io_raw; break;
    // Leaves before the image is pushed, which keeps push and pop paired.
    default: return -1;
    }
    if (reclen < 1)
        reclen = s16_at(definition, op_object::record_size);
    // The definition's links are offsets from its own start, so it has to be the current image
    // while the driver runs.
    push_op_image(definition, definition);
    int result = driver(op, flags, handle, buffer, reclen, keys, keyno, definition, 0);
    pop_op_image();
    return result;
}

}  // namespace quo
