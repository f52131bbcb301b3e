// A small builder of the compiled records the data layer reads (objects,
// fields, links, keys, key operands, lists) in a code area, with a data area
// holding the fields and record buffers, and a chain runner whose "chains"
// push constants.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/values/stack.h"
#include "base/values/storage.h"

namespace quo::test {

// Records refer to each other by 24-bit offsets into the code area, and offset 0 stands for "none"
// in the chains built here. The builders append to chains through remembered or re-read offsets,
// so a chain keeps the order of the calls.
struct image {
    // The code area never moves: records added after the program is loaded
    // (key operands, lists) must not leave the loaded program's pointer behind.
    image() { code.reserve(1 << 20); }
    // The leading zero bytes keep offset 0 free: no text or record can start there, so tests such
    // as "if (prev)" can take 0 as the end of a chain.
    std::vector<uint8_t> code = std::vector<uint8_t>(100, 0);
    // The first record starts at offset 8, not 0. Unlike the code area, nothing is reserved here,
    // so adding an object can move the bytes; add objects before handing out data.data().
    std::vector<uint8_t> data = std::vector<uint8_t>(8, 0);
    uint32_t first_object = 0;
    uint32_t last_object = 0;
    int objects = 0;
    // Bookkeeping of the builder, not part of the image: for a field's offset, the newest link
    // made for it, so that object() can append the next one without walking the chain.
    std::map<uint32_t, uint32_t> last_link_of_field;

    // Returns the offset of n zeroed bytes, aligned to 4. With 101 bytes in use and n = 10, three
    // bytes of padding go in, the result is 104 and the area ends at 114.
    uint32_t alloc(size_t n)
    {
        // The extra 4 covers the padding, at most three bytes. The check comes before any growth
        // because growing past the capacity would reallocate the vector.
        if (code.size() + n + 4 > code.capacity())
            std::abort(); // the loaded program would lose its code area
        while (code.size() % 4)
            code.push_back(0);
        auto off = uint32_t(code.size());
        code.resize(code.size() + n, 0);
        return off;
    }
    // Texts are not aligned; the next alloc() pads after them. An empty text still takes one byte,
    // its terminator, and so has an offset of its own.
    uint32_t text(const std::string& s)
    {
        if (code.size() + s.size() + 1 > code.capacity())
            std::abort();
        auto off = uint32_t(code.size());
        code.insert(code.end(), s.begin(), s.end());
        code.push_back(0);
        return off;
    }
    uint8_t* at(uint32_t off) { return code.data() + off; }

    // The name serves as column name too. The value place and first link stay 0 until object()
    // takes the field, so a field in no object has no storage.
    uint32_t field(const std::string& name, uint16_t tw, char kind, int occurs = 1)
    {
        uint32_t n = text(name);
        uint32_t f = alloc(op_field::size);
        set_u24(at(f), op_field::name, n);
        set_u24(at(f), op_field::column_name, n);
        set_u16(at(f), op_field::occurs, occurs);
        set_u16(at(f), op_field::type_word, tw);
        set_u16(at(f), op_field::element_size, int(type_length(tw)));
        set_u8(at(f), op_field::type_letter, uint8_t(kind));
        set_u16(at(f), op_field::origin, -1);
        return f;
    }
    // An occurs of 0 counts as one element: an element size of 4 gives 4 bytes for occurs 0 or 1,
    // and 12 for occurs 3.
    int size_of(uint32_t f) { return u16_at(at(f), op_field::element_size) * std::max<int>(1, u16_at(at(f), op_field::occurs)); }

    // An object holding the fields in order; a field's value place is the
    // record of the first object that holds it.
    uint32_t object(const std::string& name, char letter, const std::string& file, std::vector<uint32_t> fields,
                    uint16_t flags = 0)
    {
        uint32_t n = text(name);
        uint32_t fn = text(file);
        uint32_t o = alloc(op_object::size);
        set_u24(at(o), op_object::name, n);
        set_u24(at(o), op_object::file_name, fn);
        set_u16(at(o), op_object::object_number, objects++);
        set_u16(at(o), op_object::flags, flags);
        set_u8(at(o), op_object::file_type, uint8_t(letter));
        set_u8(at(o), op_object::version_char, ' ');
        int size = 0;
        for (uint32_t f : fields)
            size += size_of(f);
        // The record begins at the present end of the data, followed by 8 spare blanks. A first
        // object of 4 bytes lies at 8 and the next record starts at 20. Records start out blank,
        // not zero.
        auto record = uint32_t(data.size());
        data.resize(data.size() + size_t(size) + 8, ' ');
        set_u24(at(o), op_object::record, record);
        set_u16(at(o), op_object::record_size, size);
        int offset = 0;
        uint32_t prev = 0;
        // Offsets are running sums: fields of 4 and 10 bytes get offsets 0 and 4 in a record of
        // 14.
        for (uint32_t f : fields) {
            uint32_t link = alloc(op_obj_field::size);
            set_u24(at(link), op_obj_field::object, o);
            set_u24(at(link), op_obj_field::field, f);
            set_u16(at(link), op_obj_field::offset, offset);
            if (prev)
                set_u24(at(prev), op_obj_field::next_of_object, link);
            else
                set_u24(at(o), op_object::first_field, link);
            prev = link;
            // A field already held elsewhere keeps its value place and only gets this link at the
            // end of its own chain. If A and B share a field, the chain runs from A's link to B's,
            // and the value stays in A's record.
            if (auto it = last_link_of_field.find(f); it != last_link_of_field.end())
                set_u24(at(it->second), op_obj_field::next_of_field, link);
            else {
                set_u24(at(f), op_field::first_link, link);
                set_u24(at(f), op_field::value, record + uint32_t(offset));
            }
            last_link_of_field[f] = link;
            offset += size_of(f);
        }
        if (last_object)
            set_u24(at(last_object), op_object::next, o);
        else
            first_object = o;
        last_object = o;
        return o;
    }

    uint32_t key(uint32_t o, std::vector<uint32_t> fields, bool unique = true, std::vector<bool> descending = {})
    {
        uint32_t k = alloc(op_key::size);
        // Index numbers start at 1 and follow the order of the key() calls: the loop counts the
        // object's present keys and leaves the last of them in prev, so the third key gets number
        // 3.
        int index = 1;
        uint32_t* tail = nullptr;
        uint32_t prev = 0;
        for (uint32_t x = u24_at(at(o), op_object::first_key); x; x = u24_at(at(x), op_key::next)) {
            prev = x;
            ++index;
        }
        (void)tail;
        if (prev)
            set_u24(at(prev), op_key::next, k);
        else
            set_u24(at(o), op_object::first_key, k);
        set_u8(at(k), op_key::index_number, unsigned(index));
        set_u16(at(k), op_key::flags, unique ? op_key::flag_unique : 0);
        uint32_t last_part = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            uint32_t p = alloc(op_key_field::size);
            set_u24(at(p), op_key_field::field, fields[i]);
            // The descending list may be shorter than the fields; parts beyond its end are
            // ascending. {true} with two fields gives 1, then 0.
            set_u16(at(p), op_key_field::descending, i < descending.size() && descending[i] ? 1 : 0);
            if (last_part)
                set_u24(at(last_part), op_key_field::next, p);
            else
                set_u24(at(k), op_key::first_part, p);
            last_part = p;
        }
        return k;
    }

    // A chain of list entries (next, item).
    uint32_t list(std::vector<uint32_t> items, int entry_size = list_entry::size, int kind = -1)
    {
        // An empty list allocates nothing and returns 0, which a reader takes as no list at all.
        uint32_t first = 0, prev = 0;
        for (uint32_t item : items) {
            uint32_t e = alloc(size_t(entry_size));
            set_u24(at(e), list_entry::item, item);
            // The default kind of -1 leaves this member unwritten. A caller that passes a kind
            // must also pass an entry size with room for it, as field_list() does.
            if (kind >= 0)
                set_u16(at(e), field_list_entry::kind, kind);
            if (prev)
                set_u24(at(prev), list_entry::next, e);
            else
                first = e;
            prev = e;
        }
        return first;
    }
    uint32_t field_list(std::vector<uint32_t> fields, int kind = 2) { return list(fields, field_list_entry::size, kind); }

    // The two lists come in differently: fields is the offset of a list already built, while
    // values holds the items themselves, linked here.
    uint32_t key_ref(uint32_t o, uint16_t mode, int keyno = 0, std::vector<uint32_t> values = {}, int parts = 0,
                     uint32_t fields = 0)
    {
        uint32_t r = alloc(key_ref::size);
        set_u24(at(r), key_ref::object, o);
        set_u8(at(r), key_ref::key_parts, unsigned(parts));
        set_u8(at(r), key_ref::index_number, unsigned(keyno));
        set_u16(at(r), key_ref::flags, mode);
        set_u24(at(r), key_ref::fields, fields);
        // at(r) may be evaluated before list() allocates its entries; the pointer holds because
        // alloc() never moves the code area.
        set_u24(at(r), key_ref::values, values.empty() ? 0 : list(values));
        return r;
    }
};

// Constant "expressions": the chain runner pushes the value registered for
// a chain number.
struct constants {
    // One table for the whole process, shared by all tests in it and never emptied, so numbers
    // registered earlier stay valid.
    static std::map<uint32_t, std::pair<double, std::string>>& table()
    {
        static std::map<uint32_t, std::pair<double, std::string>> t;
        return t;
    }
    // Numbers count up from 0x700000 by table size: the first constant is 0x700000, the second
    // 0x700001. The empty text marks the entry as a number for run().
    static uint32_t number(double v)
    {
        uint32_t id = 0x700000 + uint32_t(table().size());
        table()[id] = {v, ""};
        return id;
    }
    static uint32_t text(const std::string& s)
    {
        uint32_t id = 0x700000 + uint32_t(table().size());
        // An empty text is stored as a single NUL character, since run() takes an empty string to
        // mean a number.
        table()[id] = {0, s.empty() ? std::string(1, '\0') : s};
        return id;
    }
    static int run(uint32_t chain)
    {
        // A chain number that was not registered gets a fresh entry here and pushes the number 0.
        auto& [v, s] = table()[chain];
        if (s.empty())
            push_number(v);
        else
            push_text(s.data(), uint16_t(s == std::string(1, '\0') ? 0 : s.size()));
        return 0;
    }
    static void install() { set_chain_runner(run); }
};

}  // namespace quo::test
