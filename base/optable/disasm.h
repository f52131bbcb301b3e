// Listing of an operations table by name: its header, its units with their
// BEFORE, AFTER and DETAIL chains, and every operation with its operands,
// nested chains indented under the operation that owns them. Used by tests
// to show what a table holds, by developers, and by the debugger's listing.
// A malformed table is listed as far as it can be read; nothing outside the
// code area is touched.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// One chain from its first operation, each line indented by depth levels.
std::string disassemble_chain(const uint8_t* code, uint32_t code_size, uint32_t chain, int depth = 0);

// The whole table: header fields, then each unit and its chains.
std::string disassemble_table(const uint8_t* code, uint32_t code_size);

}  // namespace quo
