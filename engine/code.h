// Checked access to the current program's code and data areas. Every
// offset the engine follows comes from a file; one that leads outside its
// area is the operations-table error, never a wild read.
#pragma once

#include "base/optable/check.h"
#include "base/optable/optable.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "engine/run_state.h"

#include <cstring>

namespace quo {

// The len bytes of a record at a code-area offset.
inline const uint8_t* code_at(uint32_t offset, uint32_t len)
{
    if (!code_fits(rs().code_size, offset, len)) ops_table_error();
    return rs().code + offset;
}

// The operation at an offset, checked for its whole length. An operation
// that starts at least max_op_length bytes before the end of the code area
// fits whatever its opcode, so for all but the last few offsets the check
// is one comparison.
const uint8_t* op_near_end(uint32_t offset);
inline const uint8_t* op_at(uint32_t offset)
{
    const run_state& r = rs();
    if (offset != 0 && r.code_size >= max_op_length && offset <= r.code_size - max_op_length) return r.code + offset;
    return op_near_end(offset);
}

inline unsigned opcode_at(uint32_t offset) { return code_at(offset, op_record::min_size)[op_record::opcode]; }

// The operation at an offset, decoded (engine/op_cache.h): its slot of the
// current program's cache, or, the first time, the operation read, checked
// and put there. The slot may be taken by the operations of a chain run
// afterwards: copy what is needed of it first.
const op_slot& decode_op(uint32_t offset);
// The slot of an offset in the current program's cache: its low bits, so
// that the operations of any stretch of code as long as the cache has slots
// never share one.
inline uint32_t op_slot_of(uint32_t offset) { return offset & rs().op_slot_mask; }
inline const op_slot& decoded_op(uint32_t offset)
{
    const run_state& r = rs();
    if (r.op_slots) {
        const op_slot& s = r.op_slots[op_slot_of(offset)];
        if (s.offset == offset) return s;
    }
    return decode_op(offset);
}

// A NUL-ended text of the code area ("" for offset 0).
inline const char* code_text(uint32_t offset)
{
    if (offset == 0) return "";
    const uint8_t* p = code_at(offset, 1);
    if (!std::memchr(p, 0, rs().code_size - offset)) ops_table_error();
    return reinterpret_cast<const char*>(p);
}

// The len bytes at a data-area offset.
inline uint8_t* data_at(uint32_t offset, uint32_t len)
{
    if (offset > rs().data_size || len > rs().data_size - offset) ops_table_error();
    return rs().data + offset;
}

}  // namespace quo
