// The two areas a program is built in while it is compiled: the code area
// (header, symbol records, operations and texts; its offsets are the offsets
// of the operations table file) and the data area (initial values of the
// program's data), and the text item table, a numbered index of the texts
// that operations refer to by number. Every byte handed out is zero.
#pragma once

#include <cstdint>

namespace quo {

inline constexpr uint32_t code_area_capacity = 4u * 1024 * 1024;
inline constexpr uint32_t data_area_capacity = 256u * 1024;
inline constexpr uint32_t text_item_capacity = 65535;  // entries 0 .. 65534

struct area_state {
    uint8_t* code = nullptr;  // allocated on the first request of the run
    uint32_t code_break = 0;
    uint8_t* data = nullptr;
    uint32_t data_break = 0;
    uint8_t* text_items = nullptr;  // text_item_capacity entries (text_item_entry)
    uint32_t text_item_count = 0;
    // A smaller limit of the code area and the fatal text past it (the ODBC
    // back end's query image); 0: the capacity.
    uint32_t code_limit = 0;
    const char* code_limit_text = nullptr;
};

area_state& areas();
// Frees the areas (for tests); the next request allocates them again.
void reset_area_state();

// The areas as offsets: alloc_code gives the offset of n zeroed bytes at the
// code break (n = 0 gives the break itself); alloc_data the same in the data
// area, with even sizes aligned to 4 bytes.
uint32_t alloc_code(uint32_t n);
uint32_t alloc_data(uint32_t n);
// Moves a break back to an earlier one.
void setbss(uint32_t brk);
void dsetbss(uint32_t brk);
// Moves both breaks up to a multiple of 8 with zero bytes (the sizes the
// table file records).
void pad_area_breaks();
// Both breaks back to the start and the text item table emptied.
void reset_areas();

inline uint8_t* code_at(uint32_t offset) { return areas().code + offset; }
inline uint8_t* data_at(uint32_t offset) { return areas().data + offset; }
// The NUL-ended text at a code-area offset.
inline const char* area_text(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

uint32_t save_bytes(const void* bytes, uint32_t n);
uint32_t save_string(const char* text);

// Text items, numbered from 1; each names a text in the code area.
int add_text_item(uint32_t text_offset, char kind, int length);
int save_text_item(const char* text, char kind);
// Turns an op 11 pushing a literal text into an op 87 referring to it.
void op_to_text_item(uint32_t op, char kind);

}  // namespace quo
