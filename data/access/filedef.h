// Run-time file definitions: the system's own tables (dictionaries, Quick
// Links, the Application Lock table) are described by static tables and
// built into the same records a compiled program holds for a data object
// (op_object with its fields, links and keys), in one growing buffer whose
// links are offsets from its start. file_io then reaches such a file through
// its access method without a compiled program.
#pragma once

#include <cstdint>

#include "data/access/am.h"

namespace quo {

struct table_obj_desc {
    const char* name;
    char type_letter;
    char version;
    int16_t reclen;     // written by define_file
};

struct table_field_desc {
    const char* name;
    int16_t type_word;
    char kind;
    int16_t occurs;
    int16_t offset;     // written: offset in the record
    int32_t def_offset; // written: offset of the field's record in the definition
};

struct table_key_part {
    const char* field;  // null ends the parts
    int16_t descending;
};

struct table_key_desc {
    table_key_part parts[max_key_parts];
    int16_t flags;      // 1 duplicates, 2 database-only, 4 compress
};

// Builds a definition; the buffer belongs to the caller (std::free). Null
// when memory runs out or a key names a field the object lacks.
uint8_t* define_file(const char* file_name, table_obj_desc* object, table_field_desc* fields, int nfields,
                     const table_key_desc* keys, int nkeys);

// The definition buffer being built: zeroed bytes at a multiple of 4 for an
// even request, at the end for an odd one. The offset, or -1.
int def_alloc(int bytes);
// A copy of the text with its terminator; the offset, or -1.
int def_add_string(const char* text);

// The key descriptions of a definition (one per key), allocated; null
// without keys, with more than 16, or when a key field has no link.
key_desc* build_keydesc(const uint8_t* definition);

// One key of an object into out; its links resolve in image. 0; -1 for a
// key of more than 8 parts; -2 when a part's field is not in the object
// (*missing, when given, names the field).
int describe_key(const uint8_t* image, const uint8_t* object, uint32_t key, key_desc& out, uint32_t* missing);

// The key part type of a field: 4 float / 3 double for float storage, 1 and
// 2 for signed big-endian integers of up to 2 and 4 bytes, else 0 (chars).
int key_part_type(uint16_t type_word, int elem_size);

// One access-method call on a run-time definition (types C, D, I, S, T, t).
// A record length below 1 takes the definition's. -1 for other letters,
// iserrno untouched.
int file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
            uint8_t* definition);

}  // namespace quo
