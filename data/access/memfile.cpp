#include "data/access/memfile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

#include "base/fatal.h"
#include "base/change_hooks.h"
#include "base/paths_temp.h"
#include "data/access/am_support.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/values/storage.h"
#include "platform/mapping.h"

namespace quo {

struct mem_file;
struct mem_handle;

namespace {

constexpr int leaf_max = 64;     // record numbers per leaf
constexpr int branch_max = 128;  // children per branch
constexpr int max_record = 4100; // a rewrite keeps a copy of the old record
constexpr int max_handle_number = 32000;
constexpr int max_cache = 400;   // record buffers per file (20000 / record length, at least 64)

// Where a handle stands in its key. Anything but on_entry means no exact
// current position.
enum pos_state : int16_t { on_entry = 0, before_entry = 1, after_entry = 2, lost_entry = 4 };

// ---- definitions ----------------------------------------------------------
// A file keeps its own compiled copy of the definition it was made with, so
// that its keys never depend on an operations image that may go away.

struct field_spec {
    uint16_t type_word, size, occurs, offset;
    char kind;
    bool operator==(const field_spec& o) const
    {
        return type_word == o.type_word && size == o.size && occurs == o.occurs && kind == o.kind;
    }
};

// How a key part is kept in a leaf: every key is stored as a byte string that
// orders by memcmp exactly as the fields compare by value (texts as unsigned
// bytes, integers with the sign bit turned, other numbers through their
// double), descending parts inverted. Only a text part under a collation is
// kept raw and compared part by part.
enum part_code : uint8_t { code_text, code_unsigned, code_signed, code_number };

struct key_part_spec {
    field_spec field;
    uint16_t key_off, key_len;
    bool descending;
    part_code code;
};

struct key_spec {
    int nparts = 0;
    key_part_spec parts[max_key_parts];
    int klen = 0;
    bool unique = false;
    bool collated = false;
};

struct file_def {
    int size = 0;    // the record's own bytes: what a caller's buffer holds
    int reclen = 0;  // a stored record: at least 4, room for the free list's link
    std::vector<field_spec> fields;
    std::vector<key_spec> keys;
};

// Field f where the object's link record places it in the record.
field_spec field_spec_at(const uint8_t* img, uint32_t f, uint32_t link)
{
    return {u16_at(img + f, op_field::type_word), u16_at(img + f, op_field::element_size),
            u16_at(img + f, op_field::occurs), u16_at(img + link, op_obj_field::offset),
            char(u8_at(img + f, op_field::type_letter))};
}

bool compile_def(const uint8_t* d, file_def& out)
{
    const uint8_t* img = definition_image(d);
    out.size = std::max<int>(0, s16_at(d, op_object::record_size));
    out.reclen = std::max(4, out.size);
    for (uint32_t link = u24_at(d, op_object::first_field); link;
         link = u24_at(img + link, op_obj_field::next_of_object)) {
        uint32_t f = u24_at(img + link, op_obj_field::field);
        if (!f)
            continue;
        out.fields.push_back(field_spec_at(img, f, link));
    }
    for (uint32_t key = u24_at(d, op_object::first_key); key; key = u24_at(img + key, op_key::next)) {
        if (out.keys.size() == max_keys)
            return false;
        key_spec ks;
        ks.unique = (u16_at(img + key, op_key::flags) & op_key::flag_unique) != 0;
        for (uint32_t part = u24_at(img + key, op_key::first_part); part;
             part = u24_at(img + part, op_key_field::next)) {
            if (ks.nparts == max_key_parts)
                return false;
            uint32_t f = u24_at(img + part, op_key_field::field);
            uint32_t link = object_field_link(img, d, f);
            if (!link)
                return false;
            key_part_spec& p = ks.parts[ks.nparts++];
            p.field = field_spec_at(img, f, link);
            p.descending = s16_at(img + part, op_key_field::descending) != 0;
            uint16_t t = p.field.type_word;
            if (!is_numeric_type(t)) {
                p.code = code_text;
                p.key_len = p.field.size;
                if (collation().state == -1)
                    load_sortorder();
                if (collation().state > 0)
                    ks.collated = true;
            } else if (t & tw_integer) {
                bool is_signed = p.field.size == 8 || (t & tw_signed);
                p.code = is_signed ? code_signed : code_unsigned;
                p.key_len = p.field.size;
            } else {
                p.code = code_number;
                p.key_len = 8;
            }
            p.key_off = uint16_t(ks.klen);
            ks.klen += p.key_len;
            if (p.field.offset + p.field.size > out.size)
                return false;
        }
        if (ks.klen == 0)
            ks.klen = 1;
        out.keys.push_back(ks);
    }
    return true;
}

// The definition check of an open: fields pairwise in chain order, then the
// keys pairwise; the given definition may have fewer keys, not more.
bool same_layout(const file_def& file, const file_def& given)
{
    if (file.fields != given.fields || given.keys.size() > file.keys.size())
        return false;
    for (size_t k = 0; k < given.keys.size(); ++k) {
        const key_spec& a = file.keys[k];
        const key_spec& b = given.keys[k];
        if (a.nparts != b.nparts)
            return false;
        for (int i = 0; i < a.nparts; ++i)
            if (!(a.parts[i].field == b.parts[i].field) || a.parts[i].field.offset != b.parts[i].field.offset)
                return false;
    }
    return true;
}

void encode_number(double v, uint8_t* out)
{
    if (v == 0)
        v = 0; // one zero
    uint64_t bits = std::bit_cast<uint64_t>(v);
    bits = (bits & (uint64_t(1) << 63)) ? ~bits : bits | (uint64_t(1) << 63);
    for (int i = 7; i >= 0; --i) {
        out[i] = uint8_t(bits);
        bits >>= 8;
    }
}

// A part's bytes; integers of 2, 4 and 8 bytes as one move.
inline void copy_part(uint8_t* dst, const uint8_t* src, int len)
{
    switch (len) {
    case 2: std::memcpy(dst, src, 2); break;
    case 4: std::memcpy(dst, src, 4); break;
    case 8: std::memcpy(dst, src, 8); break;
    default: std::memcpy(dst, src, size_t(len)); break;
    }
}

void make_key(const key_spec& ks, const uint8_t* rec, uint8_t* out)
{
    for (int i = 0; i < ks.nparts; ++i) {
        const key_part_spec& p = ks.parts[i];
        const uint8_t* src = rec + p.field.offset;
        uint8_t* dst = out + p.key_off;
        switch (p.code) {
        case code_text:
        case code_unsigned: copy_part(dst, src, p.key_len); break;
        case code_signed:
            copy_part(dst, src, p.key_len);
            dst[0] ^= 0x80;
            break;
        case code_number: {
            double v;
            load_field_number(src, p.field.type_word, &v);
            encode_number(v, dst);
            break;
        }
        }
        if (p.descending && !(ks.collated && p.code == code_text))
            for (int j = 0; j < p.key_len; ++j)
                dst[j] = uint8_t(~dst[j]);
    }
}

// Two key images in memcmp order. A key of one 4- or 8-byte part, the
// most common kind, compares as one big-endian word each.
inline int compare_images(const uint8_t* a, const uint8_t* b, int klen)
{
    if (klen == 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
        return (x > y) - (x < y);
    }
    if (klen == 4) {
        const uint32_t x = get_ube32(a), y = get_ube32(b);
        return (x > y) - (x < y);
    }
    return std::memcmp(a, b, size_t(klen));
}

// Keys with a text part under a collation, part by part.
int compare_collated(const key_spec& ks, const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < ks.nparts; ++i) {
        const key_part_spec& p = ks.parts[i];
        int c = p.code == code_text ? compare_keys(a + p.key_off, b + p.key_off, p.key_len, p.field.type_word)
                                    : std::memcmp(a + p.key_off, b + p.key_off, p.key_len);
        if (c)
            return (p.descending && p.code == code_text) ? -c : c;
    }
    return 0;
}

inline int compare_key(const key_spec& ks, const uint8_t* a, const uint8_t* b)
{
    return ks.collated ? compare_collated(ks, a, b) : compare_images(a, b, ks.klen);
}

// ---- B+-tree nodes --------------------------------------------------------
// One allocation per node: the header, then the entries (record numbers in a
// leaf, children in a branch), then one key per entry. A branch's key of a
// child is the first key below that child, kept exact on every change.

struct mem_node {
    mem_node* parent;
    mem_node* next;
    mem_node* prev;
    int16_t level; // 0 for a leaf
    int16_t count;
};

constexpr size_t node_header = (sizeof(mem_node) + 7) & ~size_t(7);

inline int32_t* recs(mem_node* n) { return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(n) + node_header); }
inline mem_node** kids(mem_node* n)
{
    return reinterpret_cast<mem_node**>(reinterpret_cast<uint8_t*>(n) + node_header);
}
inline int node_max(const mem_node* n) { return n->level ? branch_max : leaf_max; }
inline uint8_t* keys_of(mem_node* n)
{
    return reinterpret_cast<uint8_t*>(n) + node_header +
           (n->level ? branch_max * sizeof(mem_node*) : leaf_max * sizeof(int32_t));
}
inline uint8_t* key_at(mem_node* n, int i, int klen) { return keys_of(n) + size_t(i) * size_t(klen); }

}  // namespace

struct mem_handle {
    mem_file* file = nullptr;
    mem_handle* next_of_file = nullptr;
    mem_node* leaf = nullptr;
    int32_t recno = 0;  // current record, 0 none
    int16_t idx = 0;
    int16_t key = 0;    // 0-based
    int16_t state = before_entry;
    int16_t number = 0;
};

namespace {

// A record buffer of the cache: the header, then the record. Buffers are
// chained most recently used first.
struct cache_slot {
    int32_t recno; // 0 free
    int32_t prev, next;
    uint8_t dirty;
};

}  // namespace

struct mem_file {
    mem_file* next = nullptr;
    std::string name;
    file_def def;
    mem_node* root[max_keys] = {};
    mem_node* last[max_keys] = {};  // the last leaf of each key, where inserts in order go
    // record cache
    uint8_t* arena = nullptr;
    size_t slot_size = 0;
    int capacity = 0;
    int used = 0;
    int32_t mru = -1, lru = -1;
    std::vector<int32_t> slot_of; // record number -> cache slot, -1 when not cached
    // spill file
    std::string spill_name;
    int spill_fd = -1;
    uint32_t spill_stamp = 0;
    int32_t free_head = 0;
    int32_t highest = 0;
    // Records read back from the spill file a block at a time (read_block
    // below): the block (allocated at its first read), the first record
    // it holds and how many, and the last record a miss of the cache asked
    // the spill file for.
    uint8_t* read_block = nullptr;
    int32_t read_first = 0;
    int read_count = 0;
    int32_t last_miss = 0;
    // The spill file mapped for the misses that come at random (map_spill).
    const uint8_t* spill_view = nullptr;
    size_t spill_view_size = 0;
    int open_count = 0;
    mem_handle* handles = nullptr;
    std::vector<uint8_t> scratch; // key images of rewrites and deletes
};

struct mem_file_set {
    mem_file* files = nullptr;
    std::vector<mem_handle*> by_number;
    int open_handles = 0;
};

namespace {

// The set of the current program, else the default one (reached on every
// call, so kept without the guard of a function's static).
mem_file_set default_files;
mem_file_set* current_files = nullptr;
mem_file_set*& current_set_ptr() { return current_files; }
mem_file_set& cur() { return current_files ? *current_files : default_files; }

// ---- the record cache and the spill file ----------------------------------

cache_slot* slot_at(mem_file* f, int32_t s) { return reinterpret_cast<cache_slot*>(f->arena + size_t(s) * f->slot_size); }
uint8_t* slot_record(mem_file* f, int32_t s) { return f->arena + size_t(s) * f->slot_size + sizeof(cache_slot); }

void unlink_slot(mem_file* f, int32_t s)
{
    cache_slot* c = slot_at(f, s);
    if (c->prev >= 0)
        slot_at(f, c->prev)->next = c->next;
    else
        f->mru = c->next;
    if (c->next >= 0)
        slot_at(f, c->next)->prev = c->prev;
    else
        f->lru = c->prev;
}

void push_front(mem_file* f, int32_t s)
{
    cache_slot* c = slot_at(f, s);
    c->prev = -1;
    c->next = f->mru;
    if (f->mru >= 0)
        slot_at(f, f->mru)->prev = s;
    f->mru = s;
    if (f->lru < 0)
        f->lru = s;
}

void push_back(mem_file* f, int32_t s)
{
    cache_slot* c = slot_at(f, s);
    c->next = -1;
    c->prev = f->lru;
    if (f->lru >= 0)
        slot_at(f, f->lru)->next = s;
    f->lru = s;
    if (f->mru < 0)
        f->mru = s;
}

[[noreturn]] void out_of_memory(mem_file* f);

int open_spill(mem_file* f)
{
    if (f->spill_fd >= 0) {
        f->spill_stamp = next_use_stamp();
        return 0;
    }
    char name[300];
    int fd;
    if (f->spill_name.empty()) {
        fd = create_spill_file("MEM", name, sizeof name);
        if (fd >= 0)
            f->spill_name = name;
    } else
        fd = reopen_spill_file(f->spill_name.c_str());
    if (fd < 0) {
        iserrno = errno;
        return -1;
    }
    f->spill_fd = fd;
    f->spill_stamp = next_use_stamp();
    return 0;
}

// Records on their way to a spill file. The operating system's cost of a
// write is per call and per page, hardly per byte, and a cache holds at
// most 20000 bytes of records, so the runs of consecutive records that
// flushes of one file write are gathered here and written in one call when
// the block is full, when another run comes that does not follow on, and
// before the spill file is closed. A read of a spilled record that is still
// here takes it from here. A failed write keeps the block, so that nothing
// is lost: the error goes to the operation that wrote, and the next flush
// or close tries again.
constexpr size_t spill_block = 64 * 1024;  // holds at least one record of max_record bytes

struct pending_spill {
    mem_file* owner = nullptr;
    int32_t first = 0;  // record number of the block's first record
    int count = 0;
    uint8_t block[spill_block];
};
pending_spill pending;

// The copy of record recno in the file's read block, null when the block
// does not hold it.
uint8_t* in_read_block(mem_file* f, int32_t recno)
{
    if (recno < f->read_first || recno >= f->read_first + f->read_count)
        return nullptr;
    return f->read_block + size_t(recno - f->read_first) * size_t(f->def.reclen);
}

int write_pending()
{
    mem_file* f = pending.owner;
    if (!f || pending.count == 0)
        return 0;
    if (open_spill(f) < 0)
        return -1;
    const size_t len = size_t(f->def.reclen);
    const size_t bytes = len * size_t(pending.count);
    errno = 0;
    const ssize_t wrote = ::pwrite(f->spill_fd, pending.block, bytes, off_t(pending.first - 1) * off_t(len));
    if (wrote != ssize_t(bytes)) {
        iserrno = errno ? errno : 28;
        return -1;
    }
    pending.count = 0;
    return 0;
}

// Forgets what a file had on its way (the file is emptied or goes).
void drop_pending(mem_file* f)
{
    if (pending.owner == f) {
        pending.owner = nullptr;
        pending.count = 0;
    }
}

// The record recno of f when it is still on its way: copied into out.
bool read_pending(mem_file* f, int32_t recno, uint8_t* out)
{
    if (pending.owner != f || recno < pending.first || recno >= pending.first + pending.count)
        return false;
    const size_t len = size_t(f->def.reclen);
    std::memcpy(out, pending.block + size_t(recno - pending.first) * len, len);
    return true;
}

// Writes every dirty record of the cache towards the spill file and marks
// them clean: the buffers reused next then cost no write each. Records are
// numbered in the order they were written, so the cache mostly holds runs
// of consecutive numbers, which join the pending block.
int flush_dirty(mem_file* f)
{
    int32_t slots[max_cache];
    int n = 0;
    for (int32_t s = f->lru; s >= 0; s = slot_at(f, s)->prev)
        if (slot_at(f, s)->recno && slot_at(f, s)->dirty)
            slots[n++] = s;
    const auto by_number = [&](int32_t a, int32_t b) { return slot_at(f, a)->recno < slot_at(f, b)->recno; };
    if (!std::is_sorted(slots, slots + n, by_number))
        std::sort(slots, slots + n, by_number);
    // The spill file exists from the first eviction on, written or not.
    if (open_spill(f) < 0)
        return -1;
    const size_t len = size_t(f->def.reclen);
    const int per_block = int(sizeof pending.block / len);
    for (int i = 0; i < n; ++i) {
        const int32_t recno = slot_at(f, slots[i])->recno;
        const bool follows = pending.owner == f && pending.count > 0 && recno == pending.first + pending.count;
        if (!follows || pending.count == per_block) {
            if (write_pending() < 0)
                return -1;
            pending.owner = f;
            pending.first = recno;
        }
        std::memcpy(pending.block + size_t(pending.count) * len, slot_record(f, slots[i]), len);
        ++pending.count;
        slot_at(f, slots[i])->dirty = 0;
        // The read block keeps every record it holds as it now stands.
        if (uint8_t* copy = in_read_block(f, recno))
            std::memcpy(copy, slot_record(f, slots[i]), len);
    }
    return 0;
}

// A buffer for record recno, taken from the free part of the cache or from
// the least recently used record (written to the spill file when dirty).
int32_t take_slot(mem_file* f, int32_t recno)
{
    int32_t s;
    if (f->used < f->capacity) {
        if (!f->arena) {
            f->arena = static_cast<uint8_t*>(std::malloc(f->slot_size * size_t(f->capacity)));
            if (!f->arena)
                out_of_memory(f);
        }
        s = f->used++;
        push_front(f, s);
    } else {
        s = f->lru;
        cache_slot* c = slot_at(f, s);
        if (c->recno) {
            if (c->dirty && flush_dirty(f) < 0)
                return -1;
            f->slot_of[size_t(c->recno)] = -1;
        }
        unlink_slot(f, s);
        push_front(f, s);
    }
    cache_slot* c = slot_at(f, s);
    c->recno = recno;
    c->dirty = 0;
    if (f->slot_of.size() <= size_t(recno))
        f->slot_of.resize(std::max(size_t(recno) + 1, f->slot_of.size() * 2), -1);
    f->slot_of[size_t(recno)] = s;
    return s;
}

void free_slot(mem_file* f, int32_t s)
{
    cache_slot* c = slot_at(f, s);
    if (c->recno)
        f->slot_of[size_t(c->recno)] = -1;
    c->recno = 0;
    unlink_slot(f, s);
    push_back(f, s);
}

// Reads a block of records from recno on (as many as the spill file holds,
// up to a block of the size the writes go in) into the file's read block,
// the records still on their way to the file taken from there: false when
// not even recno could be read.
bool read_block(mem_file* f, int32_t recno)
{
    const size_t len = size_t(f->def.reclen);
    f->read_count = 0;
    if (!f->read_block) {
        f->read_block = static_cast<uint8_t*>(std::malloc(spill_block));
        if (!f->read_block)
            out_of_memory(f);
    }
    const size_t want = std::min(spill_block / len, size_t(f->highest - recno + 1));
    const ssize_t got = ::pread(f->spill_fd, f->read_block, want * len, off_t(recno - 1) * off_t(len));
    if (got < ssize_t(len))
        return false;
    f->read_first = recno;
    f->read_count = int(size_t(got) / len);
    if (pending.owner == f)
        for (int32_t r = std::max(recno, pending.first); r < pending.first + pending.count; ++r)
            if (uint8_t* copy = in_read_block(f, r))
                std::memcpy(copy, pending.block + size_t(r - pending.first) * len, len);
    return true;
}

// Forgets the mapping of the spill file.
void unmap_spill(mem_file* f)
{
    platform::unmap_file_view(f->spill_view, f->spill_view_size);
    f->spill_view = nullptr;
    f->spill_view_size = 0;
}

// The bytes [at, at + len) of the spill file from its mapping, mapped
// again when the file has grown past it: false when they are not in it
// (the mapping failed), for a read of its own.
bool read_mapped(mem_file* f, off_t at, size_t len, uint8_t* out)
{
    if (size_t(at) + len > f->spill_view_size) {
        unmap_spill(f);
        if (platform::map_file_read_only(f->spill_name.c_str(), nullptr, &f->spill_view, &f->spill_view_size) < 0) {
            f->spill_view = nullptr;
            f->spill_view_size = 0;
        }
        if (size_t(at) + len > f->spill_view_size) return false;
    }
    std::memcpy(out, f->spill_view + at, len);
    return true;
}

// The record recno, through the cache; null with iserrno on failure. A
// record outside the cache comes from the records on their way to the
// spill file, else from the read block, else from the file: when the miss
// follows the one before it (records read back in the order they were
// written), with the block of records after it, which serves the misses
// that follow; else alone, from the file mapped (a miss of a record read
// at random, as a keyed read or the next record of a key that orders them
// otherwise than their numbers, is a copy, not a system call).
uint8_t* get_record(mem_file* f, int32_t recno)
{
    if (recno < 1 || recno > f->highest) {
        iserrno = 111;
        return nullptr;
    }
    int32_t s = size_t(recno) < f->slot_of.size() ? f->slot_of[size_t(recno)] : -1;
    if (s >= 0) {
        if (f->mru != s) {
            unlink_slot(f, s);
            push_front(f, s);
        }
        return slot_record(f, s);
    }
    s = take_slot(f, recno);
    if (s < 0)
        return nullptr;
    size_t len = size_t(f->def.reclen);
    uint8_t* out = slot_record(f, s);
    const bool follows = recno == f->last_miss + 1;
    f->last_miss = recno;
    if (read_pending(f, recno, out))
        return out;
    if (const uint8_t* copy = in_read_block(f, recno)) {
        std::memcpy(out, copy, len);
        return out;
    }
    const off_t at = off_t(recno - 1) * off_t(len);
    bool read = open_spill(f) == 0;
    if (read && follows && read_block(f, recno))
        std::memcpy(out, in_read_block(f, recno), len);
    else if (read && !read_mapped(f, at, len, out))
        read = ::pread(f->spill_fd, out, len, at) == ssize_t(len);
    if (!read) {
        free_slot(f, s);
        iserrno = 111;
        return nullptr;
    }
    return out;
}

void mark_dirty(mem_file* f, int32_t recno) { slot_at(f, f->slot_of[size_t(recno)])->dirty = 1; }

// Closes the spill file (it opens again on demand), the records on their
// way written first.
void close_spill(mem_file* f)
{
    if (pending.owner == f)
        write_pending();
    if (f->spill_fd >= 0)
        ::close(f->spill_fd);
    f->spill_fd = -1;
}

// ---- B+-tree operations ---------------------------------------------------

mem_node* new_node(mem_file* f, int key, int level)
{
    int klen = f->def.keys[size_t(key)].klen;
    size_t entries = level ? branch_max * sizeof(mem_node*) : leaf_max * sizeof(int32_t);
    size_t keys = size_t(level ? branch_max : leaf_max) * size_t(klen);
    auto* n = static_cast<mem_node*>(std::malloc(node_header + entries + keys));
    if (!n)
        out_of_memory(f);
    n->parent = n->next = n->prev = nullptr;
    n->level = int16_t(level);
    n->count = 0;
    return n;
}

void free_tree(mem_node* n)
{
    if (!n)
        return;
    if (n->level)
        for (int i = 0; i < n->count; ++i)
            free_tree(kids(n)[i]);
    std::free(n);
}

mem_node* first_leaf(mem_node* n)
{
    while (n && n->level)
        n = kids(n)[0];
    return n;
}

mem_node* last_leaf(mem_node* n)
{
    while (n && n->level)
        n = kids(n)[n->count - 1];
    return n;
}

// The place of a node among its parent's children; a node its parent does
// not hold is a fault of the tree.
int index_in_parent(mem_node* n)
{
    mem_node* parent = n->parent;
    for (int i = 0; i < parent->count; ++i)
        if (kids(parent)[i] == n)
            return i;
    misc_error("Internal error in memfile - add_to_branch");
}

// After a node's first key changed: the key of the node in its parent, and
// further up while the node is the first child.
void refresh_first(mem_node* n, int klen)
{
    while (n->parent && n->count) {
        mem_node* p = n->parent;
        int i = index_in_parent(n);
        std::memcpy(key_at(p, i, klen), key_at(n, 0, klen), size_t(klen));
        if (i != 0)
            break;
        n = p;
    }
}

// The leaf and entry of a key's bound: lower (the first entry not below the
// key) or upper (the first entry above it). goes_before(entry key) tells
// whether an entry lies before the bound.
struct bound_at {
    mem_node* leaf;
    int idx;
};

template <class Before>
bound_at search_bound(mem_node* n, int klen, Before goes_before)
{
    while (n->level) {
        const uint8_t* keys = keys_of(n);
        int lo = 0, hi = n->count - 1, found = 0;
        while (lo <= hi) {
            const int mid = (lo + hi) >> 1;
            if (goes_before(keys + size_t(mid) * size_t(klen))) {
                found = mid;
                lo = mid + 1;
            } else
                hi = mid - 1;
        }
        n = kids(n)[found];
    }
    const uint8_t* keys = keys_of(n);
    int lo = 0, hi = n->count;
    while (lo < hi) {
        const int mid = (lo + hi) >> 1;
        if (goes_before(keys + size_t(mid) * size_t(klen)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return {n, lo};
}

// The comparison is chosen once a search: a key of one 4- or 8-byte word
// (the most common kind) is taken as a number once and compared as one
// with each entry, any other key by compare_key.
bound_at locate_bound(const key_spec& ks, mem_node* root, const uint8_t* key, bool upper)
{
    const int klen = ks.klen;
    if (!ks.collated && klen == 4) {
        const uint32_t x = get_ube32(key);
        if (upper)
            return search_bound(root, klen, [x](const uint8_t* e) { return get_ube32(e) <= x; });
        return search_bound(root, klen, [x](const uint8_t* e) { return get_ube32(e) < x; });
    }
    if (!ks.collated && klen == 8) {
        const auto word = [](const uint8_t* p) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            return __builtin_bswap64(w);
        };
        const uint64_t x = word(key);
        if (upper)
            return search_bound(root, klen, [x, word](const uint8_t* e) { return word(e) <= x; });
        return search_bound(root, klen, [x, word](const uint8_t* e) { return word(e) < x; });
    }
    return search_bound(root, klen, [&ks, key, upper](const uint8_t* e) {
        const int c = compare_key(ks, e, key);
        return c < 0 || (upper && c == 0);
    });
}

struct tree_pos {
    mem_node* leaf = nullptr;
    int idx = 0;
};

// The handle stands at a position of its key, on no record.
void stand(mem_handle* h, tree_pos p, int16_t state)
{
    h->leaf = p.leaf;
    h->idx = int16_t(p.idx);
    h->state = state;
    h->recno = 0;
}

// The handle stands on record recno at a position of its key.
void stand_on(mem_handle* h, tree_pos p, int32_t recno)
{
    h->leaf = p.leaf;
    h->idx = int16_t(p.idx);
    h->state = on_entry;
    h->recno = recno;
}

// The first entry not below (lower) or above (upper) the key; past the end of
// a leaf it moves to the start of the next one. A null leaf: past the end of
// the key.
tree_pos find_bound(mem_file* f, int k, const uint8_t* key, bool upper)
{
    const key_spec& ks = f->def.keys[size_t(k)];
    tree_pos p;
    if (!f->root[k])
        return p;
    const bound_at at = locate_bound(ks, f->root[k], key, upper);
    p.leaf = at.leaf;
    p.idx = at.idx;
    if (p.idx == p.leaf->count) {
        p.leaf = p.leaf->next;
        p.idx = 0;
    }
    return p;
}

// The entry before a position (a null leaf: the last entry of the key).
tree_pos step_back(mem_file* f, int k, tree_pos p)
{
    if (!p.leaf) {
        p.leaf = last_leaf(f->root[k]);
        p.idx = p.leaf ? p.leaf->count - 1 : 0;
        return p;
    }
    if (p.idx > 0) {
        --p.idx;
        return p;
    }
    p.leaf = p.leaf->prev;
    p.idx = p.leaf ? p.leaf->count - 1 : 0;
    if (!p.leaf)
        p.idx = -1; // before the first entry
    return p;
}

bool pos_equal(mem_file* f, int k, tree_pos p, const uint8_t* key)
{
    const key_spec& ks = f->def.keys[size_t(k)];
    return p.leaf && p.idx >= 0 && p.idx < p.leaf->count && compare_key(ks, key_at(p.leaf, p.idx, ks.klen), key) == 0;
}

void for_handles(mem_file* f, int k, mem_node* leaf, auto&& fn)
{
    for (mem_handle* h = f->handles; h; h = h->next_of_file)
        if (h->key == k && h->leaf == leaf)
            fn(h);
}

tree_pos split_node(mem_file* f, int k, mem_node* n, int idx);

// Enters node fresh into the parent of old, right after it (or before it).
void add_to_branch(mem_file* f, int k, mem_node* old, mem_node* fresh, bool in_front)
{
    int klen = f->def.keys[size_t(k)].klen;
    mem_node* parent = old->parent;
    if (!parent) {
        parent = new_node(f, k, old->level + 1);
        kids(parent)[0] = old;
        std::memcpy(key_at(parent, 0, klen), key_at(old, 0, klen), size_t(klen));
        parent->count = 1;
        old->parent = parent;
        f->root[k] = parent;
    }
    int pos = index_in_parent(old);
    int ins = in_front ? pos : pos + 1;
    if (parent->count == branch_max) {
        tree_pos t = split_node(f, k, parent, ins);
        parent = t.leaf;
        ins = t.idx;
    }
    mem_node** c = kids(parent);
    std::memmove(c + ins + 1, c + ins, sizeof(mem_node*) * size_t(parent->count - ins));
    std::memmove(key_at(parent, ins + 1, klen), key_at(parent, ins, klen), size_t(klen) * size_t(parent->count - ins));
    c[ins] = fresh;
    if (fresh->count)
        std::memcpy(key_at(parent, ins, klen), key_at(fresh, 0, klen), size_t(klen));
    fresh->parent = parent;
    ++parent->count;
    if (ins == 0)
        refresh_first(parent, klen);
}

// Splits a full node before an entry goes in at idx; answers the node and
// index that receive the entry. Inserts in ascending (or descending) order at
// the end (or front) of a level start a new empty node, so that such inserts
// fill nodes completely.
tree_pos split_node(mem_file* f, int k, mem_node* n, int idx)
{
    int klen = f->def.keys[size_t(k)].klen;
    mem_node* fresh = new_node(f, k, n->level);
    if (idx == 0 && !n->prev) {
        fresh->next = n;
        n->prev = fresh;
        add_to_branch(f, k, n, fresh, true);
        return {fresh, 0};
    }
    fresh->prev = n;
    fresh->next = n->next;
    if (n->next)
        n->next->prev = fresh;
    n->next = fresh;
    if (!fresh->next && !fresh->level)
        f->last[k] = fresh;
    if (!fresh->next && idx == n->count) {
        add_to_branch(f, k, n, fresh, false);
        return {fresh, 0};
    }
    int half = n->count / 2;
    int moved = n->count - half;
    if (n->level) {
        std::memcpy(kids(fresh), kids(n) + half, sizeof(mem_node*) * size_t(moved));
        for (int i = 0; i < moved; ++i)
            kids(fresh)[i]->parent = fresh;
    } else {
        std::memcpy(recs(fresh), recs(n) + half, sizeof(int32_t) * size_t(moved));
        for_handles(f, k, n, [&](mem_handle* h) {
            if (h->idx >= half) {
                h->leaf = fresh;
                h->idx = int16_t(h->idx - half);
            }
        });
    }
    std::memcpy(key_at(fresh, 0, klen), key_at(n, half, klen), size_t(klen) * size_t(moved));
    n->count = int16_t(half);
    fresh->count = int16_t(moved);
    add_to_branch(f, k, n, fresh, false);
    if (idx < half)
        return {n, idx};
    return {fresh, idx - half};
}

// Places record recno with its key into key k. The position it went to, or a
// null leaf with iserrno 100 for a duplicate on a unique key.
tree_pos btree_insert(mem_file* f, int k, int32_t recno, const uint8_t* key)
{
    const key_spec& ks = f->def.keys[size_t(k)];
    if (!f->root[k]) {
        mem_node* leaf = new_node(f, k, 0);
        recs(leaf)[0] = recno;
        std::memcpy(key_at(leaf, 0, ks.klen), key, size_t(ks.klen));
        leaf->count = 1;
        f->root[k] = f->last[k] = leaf;
        return {leaf, 0};
    }
    // A key that sorts after every key of the tree (keys arriving in
    // order) goes to the end of the last leaf: one comparison with the
    // last key, no search from the root.
    mem_node* leaf = f->last[k];
    int idx = leaf->count;
    const int c = compare_key(ks, key_at(leaf, idx - 1, ks.klen), key);
    if (c < 0 || (c == 0 && !ks.unique)) {
        // the insertion point after the last equal entry: the end
    } else {
        const bound_at at = locate_bound(ks, f->root[k], key, true);
        leaf = at.leaf;
        idx = at.idx;
    }
    if (ks.unique && c >= 0) {
        tree_pos before = step_back(f, k, {leaf, idx});
        if (pos_equal(f, k, before, key)) {
            iserrno = 100;
            return {};
        }
    }
    if (idx == leaf->count && leaf->count == leaf_max && leaf->next) {
        leaf = leaf->next;
        idx = 0;
    }
    if (leaf->count == leaf_max) {
        tree_pos t = split_node(f, k, leaf, idx);
        leaf = t.leaf;
        idx = t.idx;
    }
    int32_t* r = recs(leaf);
    if (idx < leaf->count) {
        std::memmove(r + idx + 1, r + idx, sizeof(int32_t) * size_t(leaf->count - idx));
        std::memmove(key_at(leaf, idx + 1, ks.klen), key_at(leaf, idx, ks.klen), size_t(ks.klen) * size_t(leaf->count - idx));
    }
    r[idx] = recno;
    std::memcpy(key_at(leaf, idx, ks.klen), key, size_t(ks.klen));
    ++leaf->count;
    for_handles(f, k, leaf, [&](mem_handle* h) {
        if (h->idx >= idx)
            ++h->idx;
    });
    if (idx == 0)
        refresh_first(leaf, ks.klen);
    return {leaf, idx};
}

// Takes an emptied node out of its level and its parent.
void drop_node(mem_file* f, int k, mem_node* n)
{
    int klen = f->def.keys[size_t(k)].klen;
    if (f->last[k] == n)
        f->last[k] = n->prev;
    if (n->prev)
        n->prev->next = n->next;
    if (n->next)
        n->next->prev = n->prev;
    mem_node* p = n->parent;
    if (!p) {
        f->root[k] = nullptr;
    } else {
        int i = index_in_parent(n);
        std::memmove(kids(p) + i, kids(p) + i + 1, sizeof(mem_node*) * size_t(p->count - i - 1));
        std::memmove(key_at(p, i, klen), key_at(p, i + 1, klen), size_t(klen) * size_t(p->count - i - 1));
        --p->count;
        if (p->count == 0)
            drop_node(f, k, p);
        else if (i == 0)
            refresh_first(p, klen);
    }
    std::free(n);
}

// Finds the entry of record recno (the handle's own position when it points
// at it, else among the equal keys).
tree_pos find_entry(mem_file* f, int k, int32_t recno, const uint8_t* key, const mem_handle* hint)
{
    if (hint && hint->key == k && hint->leaf && hint->state == on_entry && hint->idx < hint->leaf->count &&
        recs(hint->leaf)[hint->idx] == recno)
        return {hint->leaf, hint->idx};
    tree_pos p = find_bound(f, k, key, false);
    while (pos_equal(f, k, p, key)) {
        if (recs(p.leaf)[p.idx] == recno)
            return p;
        if (++p.idx == p.leaf->count) {
            p.leaf = p.leaf->next;
            p.idx = 0;
        }
    }
    return {};
}

int btree_remove(mem_file* f, int k, int32_t recno, const uint8_t* key, const mem_handle* hint)
{
    int klen = f->def.keys[size_t(k)].klen;
    tree_pos p = find_entry(f, k, recno, key, hint);
    if (!p.leaf) {
        iserrno = 111;
        return -1;
    }
    mem_node* leaf = p.leaf;
    int idx = p.idx;
    int32_t* r = recs(leaf);
    std::memmove(r + idx, r + idx + 1, sizeof(int32_t) * size_t(leaf->count - idx - 1));
    std::memmove(key_at(leaf, idx, klen), key_at(leaf, idx + 1, klen), size_t(klen) * size_t(leaf->count - idx - 1));
    --leaf->count;
    if (leaf->count == 0) {
        mem_node* next = leaf->next;
        mem_node* prev = leaf->prev;
        for_handles(f, k, leaf, [&](mem_handle* h) {
            if (next) {
                h->leaf = next;
                h->idx = 0;
                h->state = before_entry;
            } else if (prev) {
                h->leaf = prev;
                h->idx = int16_t(prev->count - 1);
                h->state = after_entry;
            } else {
                h->leaf = nullptr;
                h->idx = 0;
                h->state = before_entry;
            }
        });
        drop_node(f, k, leaf);
        return 0;
    }
    for_handles(f, k, leaf, [&](mem_handle* h) {
        if (h->idx == idx) {
            if (idx < leaf->count) {
                h->state = before_entry;
            } else {
                h->idx = int16_t(leaf->count - 1);
                h->state = after_entry;
            }
        } else if (h->idx > idx)
            --h->idx;
    });
    if (idx == 0)
        refresh_first(leaf, klen);
    return 0;
}

// ---- files and handles ----------------------------------------------------

void empty_file(mem_file* f)
{
    for (mem_handle* h = f->handles; h; h = h->next_of_file)
        stand(h, {}, before_entry);
    for (auto& r : f->root) {
        free_tree(r);
        r = nullptr;
    }
    for (auto& l : f->last)
        l = nullptr;
    std::free(f->arena);
    f->arena = nullptr;
    f->used = 0;
    f->mru = f->lru = -1;
    f->slot_of.clear();
    f->highest = 0;
    f->free_head = 0;
    std::free(f->read_block);
    f->read_block = nullptr;
    f->read_count = 0;
    f->last_miss = 0;
    unmap_spill(f);
    drop_pending(f);
    close_spill(f);
    if (!f->spill_name.empty())
        ::unlink(f->spill_name.c_str());
    f->spill_name.clear();
}

void out_of_memory(mem_file* f)
{
    int e = errno;
    empty_file(f);
    misc_error("Can't allocate memory (errno=%d)", e);
}

mem_file* find_file(const char* name)
{
    for (mem_file* f = cur().files; f; f = f->next)
        if (f->name == name)
            return f;
    return nullptr;
}

void unlink_file(mem_file* f)
{
    for (mem_file** p = &cur().files; *p; p = &(*p)->next)
        if (*p == f) {
            *p = f->next;
            return;
        }
}

void free_file(mem_file* f)
{
    empty_file(f);
    delete f;
}

mem_file* make_file(const char* name, file_def&& def)
{
    auto* f = new mem_file;
    f->name = name;
    f->def = std::move(def);
    f->capacity = std::clamp(20000 / f->def.reclen, 64, max_cache);
    f->slot_size = (sizeof(cache_slot) + size_t(f->def.reclen) + 7) & ~size_t(7);
    size_t scratch = 0;
    for (auto& k : f->def.keys)
        scratch += size_t(k.klen);
    f->scratch.resize(2 * scratch + 1);
    f->next = cur().files;
    cur().files = f;
    return f;
}

// The open handle of a number, null when none.
mem_handle* handle_at(int number)
{
    auto& v = cur().by_number;
    return number < 0 || size_t(number) >= v.size() ? nullptr : v[size_t(number)];
}

// The same with iserrno 101 when none.
mem_handle* find_handle(int number)
{
    mem_handle* h = handle_at(number);
    if (!h)
        iserrno = 101;
    return h;
}

int open_handle(mem_file* f)
{
    auto& v = cur().by_number;
    while (!v.empty() && !v.back())
        v.pop_back();
    size_t number = v.size();
    if (number >= size_t(max_handle_number)) {
        number = 0;
        while (number < v.size() && v[number])
            ++number;
        if (number == size_t(max_handle_number)) {
            iserrno = 104;
            return -1;
        }
    }
    if (number >= v.size())
        v.resize(number + 1, nullptr);
    auto* h = new mem_handle;
    h->file = f;
    h->number = int16_t(number);
    h->next_of_file = f->handles;
    f->handles = h;
    v[number] = h;
    ++f->open_count;
    ++cur().open_handles;
    return int(number);
}

void close_handle(mem_handle* h)
{
    mem_file* f = h->file;
    for (mem_handle** p = &f->handles; *p; p = &(*p)->next_of_file)
        if (*p == h) {
            *p = h->next_of_file;
            break;
        }
    cur().by_number[size_t(h->number)] = nullptr;
    --f->open_count;
    --cur().open_handles;
    close_spill(f);
    delete h;
}

void set_pos_of(int32_t recno)
{
    std::memset(&global_pos, 0, sizeof global_pos);
    std::memcpy(global_pos.bytes, &recno, sizeof recno);
}

// Copies the entry under the handle out as the record read.
int deliver(mem_handle* h, tree_pos p, void* buffer)
{
    mem_file* f = h->file;
    int32_t recno = recs(p.leaf)[p.idx];
    const uint8_t* rec = get_record(f, recno);
    if (!rec)
        return -1;
    std::memcpy(buffer, rec, size_t(f->def.size));
    stand_on(h, p, recno);
    set_pos_of(recno);
    return 0;
}

// Puts the handle exactly on record recno in its key; false when the record
// is not in the key's index.
bool place_on_record(mem_handle* h, int32_t recno)
{
    mem_file* f = h->file;
    const uint8_t* rec = get_record(f, recno);
    if (!rec)
        return false;
    uint8_t* key = f->scratch.data();
    make_key(f->def.keys[size_t(h->key)], rec, key);
    tree_pos p = find_entry(f, h->key, recno, key, nullptr);
    if (!p.leaf)
        return false;
    stand_on(h, p, recno);
    return true;
}

int select_key(mem_handle* h, int keyno)
{
    if (keyno <= 0)
        return 0;
    if (size_t(keyno) > h->file->def.keys.size()) {
        iserrno = 102;
        return -1;
    }
    if (keyno - 1 != h->key) {
        h->key = int16_t(keyno - 1);
        stand(h, {}, before_entry);
    }
    return 0;
}

int do_start(mem_handle* h, uint32_t flags, const uint8_t* record)
{
    mem_file* f = h->file;
    int k = h->key;
    if (f->def.keys.empty()) {
        iserrno = 102;
        return -1;
    }
    if (!f->root[k]) {
        stand(h, {}, before_entry);
        iserrno = 110;
        return -1;
    }
    if (flags & amf::first) {
        stand(h, {first_leaf(f->root[k]), 0}, before_entry);
        return 0;
    }
    if (flags & amf::last) {
        mem_node* l = last_leaf(f->root[k]);
        stand(h, {l, l->count - 1}, after_entry);
        return 0;
    }
    uint8_t* key = f->scratch.data();
    make_key(f->def.keys[size_t(k)], record, key);
    bool last_equal = (flags & (amf::previous | amf::after)) != 0;
    tree_pos p = find_bound(f, k, key, last_equal);
    bool found;
    if (last_equal) {
        tree_pos q = step_back(f, k, p);
        found = pos_equal(f, k, q, key);
        if (found)
            p = q;
    } else
        found = pos_equal(f, k, p, key);
    if ((flags & amf::current) && !found) {
        iserrno = 111;
        return -1;
    }
    if (!p.leaf) { // past the end: after the last entry
        mem_node* l = last_leaf(f->root[k]);
        stand(h, {l, l->count - 1}, after_entry);
        return 0;
    }
    stand(h, p, (found && last_equal) ? after_entry : before_entry);
    return 0;
}

int do_read(mem_handle* h, uint32_t flags, void* buffer)
{
    mem_file* f = h->file;
    int k = h->key;
    if (f->def.keys.empty()) {
        iserrno = 102;
        return -1;
    }
    mem_node* root = f->root[k];
    if (flags & amf::next) {
        tree_pos p{h->leaf, h->idx};
        if (!p.leaf)
            p = {first_leaf(root), 0};
        else if (h->state == on_entry || h->state == after_entry) {
            if (++p.idx == p.leaf->count)
                p = {p.leaf->next, 0};
        }
        if (!p.leaf) {
            mem_node* l = last_leaf(root);
            stand(h, {l, l ? l->count - 1 : 0}, after_entry);
            iserrno = 110;
            return -1;
        }
        return deliver(h, p, buffer);
    }
    if (flags & amf::previous) {
        tree_pos p{h->leaf, h->idx};
        if (p.leaf && (h->state == on_entry || h->state == before_entry))
            p = step_back(f, k, p);
        if (!p.leaf) {
            stand(h, {first_leaf(root), 0}, before_entry);
            iserrno = 110;
            return -1;
        }
        return deliver(h, p, buffer);
    }
    if (flags & amf::current) {
        if (h->state == on_entry && h->leaf && recs(h->leaf)[h->idx] == h->recno)
            return deliver(h, {h->leaf, h->idx}, buffer);
        if (!h->recno || !place_on_record(h, h->recno)) {
            h->recno = 0;
            iserrno = 112;
            return -1;
        }
        return deliver(h, {h->leaf, h->idx}, buffer);
    }
    if (!root) {
        stand(h, {}, before_entry);
        iserrno = 110;
        return -1;
    }
    if (flags & amf::first)
        return deliver(h, {first_leaf(root), 0}, buffer);
    if (flags & amf::last) {
        mem_node* l = last_leaf(root);
        return deliver(h, {l, l->count - 1}, buffer);
    }
    if (do_start(h, amf::current, static_cast<const uint8_t*>(buffer)) < 0)
        return -1;
    return deliver(h, {h->leaf, h->idx}, buffer);
}

void free_number(mem_file* f, int32_t recno, uint8_t* rec)
{
    put_be32(rec, f->free_head);
    f->free_head = recno;
    mark_dirty(f, recno);
}

// A caller's record into its stored place; the bytes past a short record
// (the free list's room) are zeroed.
void store(mem_file* f, uint8_t* rec, const void* buffer)
{
    std::memcpy(rec, buffer, size_t(f->def.size));
    std::memset(rec + f->def.size, 0, size_t(f->def.reclen - f->def.size));
}

int do_write(mem_handle* h, const void* buffer)
{
    mem_file* f = h->file;
    int32_t recno;
    uint8_t* rec;
    if (f->free_head) {
        recno = f->free_head;
        rec = get_record(f, recno);
        if (!rec)
            return -1;
        f->free_head = get_be32(rec);
    } else {
        recno = f->highest + 1;
        int32_t s = take_slot(f, recno);
        if (s < 0)
            return -1;
        f->highest = recno;
        rec = slot_record(f, s);
    }
    store(f, rec, buffer);
    mark_dirty(f, recno);
    uint8_t* key = f->scratch.data();
    tree_pos mine;
    int nkeys = int(f->def.keys.size());
    for (int k = 0; k < nkeys; ++k) {
        make_key(f->def.keys[size_t(k)], rec, key);
        tree_pos p = btree_insert(f, k, recno, key);
        if (!p.leaf) {
            for (int j = 0; j < k; ++j) {
                make_key(f->def.keys[size_t(j)], rec, key);
                btree_remove(f, j, recno, key, nullptr);
            }
            free_number(f, recno, rec);
            iserrno = 100;
            return -1;
        }
        if (k == h->key)
            mine = p;
    }
    h->recno = recno;
    if (mine.leaf) {
        stand_on(h, mine, recno);
        // later inserts into the same key may have moved it
        if (recs(h->leaf)[h->idx] != recno)
            place_on_record(h, recno);
    }
    set_pos_of(recno);
    return 0;
}

int do_rewrite(mem_handle* h, const void* buffer)
{
    mem_file* f = h->file;
    if (!h->recno) {
        iserrno = 112;
        return -1;
    }
    int32_t recno = h->recno;
    uint8_t* rec = get_record(f, recno);
    if (!rec)
        return -1;
    uint8_t old[max_record];
    std::memcpy(old, rec, size_t(f->def.reclen));
    const auto* now = static_cast<const uint8_t*>(buffer);
    int nkeys = int(f->def.keys.size());
    uint8_t* oldkey = f->scratch.data();
    uint8_t* newkey = oldkey + f->scratch.size() / 2;
    bool changed[max_keys] = {};
    size_t off = 0;
    for (int k = 0; k < nkeys; ++k) {
        const key_spec& ks = f->def.keys[size_t(k)];
        make_key(ks, old, oldkey + off);
        make_key(ks, now, newkey + off);
        changed[k] = std::memcmp(oldkey + off, newkey + off, size_t(ks.klen)) != 0;
        if (changed[k])
            btree_remove(f, k, recno, oldkey + off, h);
        off += size_t(ks.klen);
    }
    store(f, rec, now);
    mark_dirty(f, recno);
    off = 0;
    for (int k = 0; k < nkeys; ++k) {
        size_t klen = size_t(f->def.keys[size_t(k)].klen);
        if (changed[k] && !btree_insert(f, k, recno, newkey + off).leaf) {
            // undo: the new entries made so far go, the old record comes back
            size_t o2 = 0;
            for (int j = 0; j < k; ++j) {
                if (changed[j])
                    btree_remove(f, j, recno, newkey + o2, nullptr);
                o2 += size_t(f->def.keys[size_t(j)].klen);
            }
            rec = get_record(f, recno);
            std::memcpy(rec, old, size_t(f->def.reclen));
            o2 = 0;
            for (int j = 0; j < nkeys; ++j) {
                if (changed[j])
                    btree_insert(f, j, recno, oldkey + o2);
                o2 += size_t(f->def.keys[size_t(j)].klen);
            }
            place_on_record(h, recno);
            iserrno = 100;
            return -1;
        }
        off += klen;
    }
    if (changed[h->key] || h->state != on_entry)
        place_on_record(h, recno);
    set_pos_of(recno);
    return 0;
}

int do_delete(mem_handle* h)
{
    mem_file* f = h->file;
    if (!h->recno) {
        iserrno = 112;
        return -1;
    }
    int32_t recno = h->recno;
    uint8_t* rec = get_record(f, recno);
    if (!rec)
        return -1;
    uint8_t* key = f->scratch.data();
    int nkeys = int(f->def.keys.size());
    for (int k = 0; k < nkeys; ++k) {
        make_key(f->def.keys[size_t(k)], rec, key);
        btree_remove(f, k, recno, key, h);
    }
    free_number(f, recno, rec);
    h->recno = 0;
    if (h->state == on_entry)
        h->state = before_entry;
    return 0;
}

int do_open(uint32_t flags, const char* name, const uint8_t* def)
{
    file_def given;
    if (!def || !compile_def(def, given)) {
        iserrno = 105;
        return -1;
    }
    mem_file* f = find_file(name);
    if (flags & amf::create) {
        if (f && !same_layout(f->def, given)) {
            if (f->open_count) {
                iserrno = 17;
                return -1;
            }
            unlink_file(f);
            free_file(f);
            f = nullptr;
        }
        if (f)
            empty_file(f);
        else {
            if (!*name) {
                iserrno = 105;
                return -1;
            }
            f = make_file(name, std::move(given));
        }
    } else {
        if (!f) {
            iserrno = 2;
            return -1;
        }
        if (!same_layout(f->def, given)) {
            iserrno = 105;
            return -1;
        }
    }
    return open_handle(f);
}

int do_erase(const char* name)
{
    mem_file* f = find_file(name);
    if (!f) {
        iserrno = 2;
        return -1;
    }
    empty_file(f);
    if (!f->open_count) {
        unlink_file(f);
        free_file(f);
    }
    return 0;
}

}  // namespace

int mem_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc*, int keyno,
                const uint8_t* def, intptr_t)
{
    held_section held;
    iserrno = 0;
    mem_handle* h = nullptr;
    switch (op) {
    case am_close:
    case am_start:
    case am_read:
    case am_write:
    case am_rewrite:
    case am_delete:
    case am_release:
    case am_info:
    case am_get_pos:
    case am_goto_pos:
    case am_set_pos:
        h = find_handle(handle);
        if (!h)
            return -1;
        break;
    default: break;
    }
    switch (op) {
    case am_open: return do_open(flags, static_cast<const char*>(buffer), def);
    case am_close:
        close_handle(h);
        return 0;
    case am_start:
        if (select_key(h, keyno) < 0)
            return -1;
        return do_start(h, flags, static_cast<const uint8_t*>(buffer));
    case am_read:
        if (select_key(h, keyno) < 0)
            return -1;
        return do_read(h, flags, buffer);
    case am_write: return do_write(h, buffer);
    case am_rewrite: return do_rewrite(h, buffer);
    case am_delete: return do_delete(h);
    case am_release: return 0;
    case am_erase: return do_erase(static_cast<const char*>(buffer));
    case am_info: {
        if (keyno) {
            iserrno = 102;
            return -1;
        }
        am_info_rec info{0, int16_t(h->file->def.size), 0, h->file->highest};
        std::memcpy(buffer, &info, sizeof info);
        return 0;
    }
    case am_get_pos:
        if (!h->recno) {
            iserrno = 112;
            return -1;
        }
        set_pos_of(h->recno);
        return 0;
    case am_goto_pos:
    case am_set_pos: {
        if (select_key(h, keyno) < 0)
            return -1;
        int32_t recno;
        std::memcpy(&recno, global_pos.bytes, sizeof recno);
        if (!place_on_record(h, recno)) {
            h->leaf = nullptr;
            h->state = lost_entry;
            h->recno = 0;
            iserrno = 111;
            return -1;
        }
        return 0;
    }
    case am_shutdown: close_mem_files(0); return 0;
    case am_temp_name:
        if (make_temp_name(static_cast<char*>(buffer), reclen, 'M') < 0) {
            iserrno = errno;
            return -1;
        }
        return 0;
    default: iserrno = 102; return -1;
    }
}

mem_file_set* new_mem_file_set() { return new mem_file_set; }

void free_mem_file_set(mem_file_set* set)
{
    if (!set)
        return;
    mem_file_set* was = set_current_mem_files(set);
    close_mem_files(1);
    set_current_mem_files(was == set ? nullptr : was);
    delete set;
}

mem_file_set* set_current_mem_files(mem_file_set* set)
{
    mem_file_set* was = current_set_ptr();
    current_set_ptr() = set;
    return was;
}

void close_mem_files(int all)
{
    held_section held;
    for (mem_handle* h : cur().by_number)
        if (h)
            close_handle(h);
    cur().by_number.clear();
    if (all)
        while (mem_file* f = cur().files) {
            cur().files = f->next;
            free_file(f);
        }
}

int is_mem_file(const char* name) { return find_file(name) ? 1 : 0; }

uint32_t lru_mem_spill_stamp()
{
    uint32_t best = 0;
    for (mem_file* f = cur().files; f; f = f->next)
        if (f->spill_fd >= 0 && (!best || f->spill_stamp < best))
            best = f->spill_stamp;
    return best;
}

void close_lru_mem_spill()
{
    uint32_t stamp = lru_mem_spill_stamp();
    for (mem_file* f = cur().files; f; f = f->next)
        if (f->spill_fd >= 0 && f->spill_stamp == stamp) {
            close_spill(f);
            return;
        }
}

std::vector<int> mem_file_leaf_counts(int handle, int keyno)
{
    std::vector<int> out;
    mem_handle* h = handle_at(handle);
    if (!h)
        return out;
    mem_file* f = h->file;
    if (keyno < 1 || size_t(keyno) > f->def.keys.size())
        return out;
    for (mem_node* l = first_leaf(f->root[keyno - 1]); l; l = l->next)
        out.push_back(l->count);
    return out;
}

const char* mem_file_spill_name(int handle)
{
    mem_handle* h = handle_at(handle);
    return h ? h->file->spill_name.c_str() : "";
}

int mem_file_cache_capacity(int handle)
{
    mem_handle* h = handle_at(handle);
    return h ? h->file->capacity : 0;
}

}  // namespace quo
