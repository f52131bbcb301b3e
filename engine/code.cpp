#include "engine/code.h"

namespace quo {

// The last offsets of the code area: the operation must fit by its own length.
const uint8_t* op_near_end(uint32_t offset)
{
    const uint8_t* op = code_at(offset, op_record::min_size);
    const int len = op_length(op[op_record::opcode], rs().debug_table);
    if (len > 0) code_at(offset, uint32_t(len));
    return op;
}

}  // namespace quo
