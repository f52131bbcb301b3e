// Code area, data area and text item table.
#include "compiler/areas.h"

#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "base/optable/optable.h"
#include "compiler/diagnostics.h"

namespace quo {

namespace {

// Hands out space in two fixed-size areas by moving a break upward, and numbers texts through a
// separate table. Each area is taken on its first request and never moves or grows, so callers
// keep offsets and turn them into pointers with code_at or data_at. Requests that do not fit end
// in comp_fatal. Bytes are zeroed when handed out, not when a break moves back, which lets the
// blocks be reused.
area_state g_areas;

// Blocks are taken once and reused by every program; each request is
// zeroed when it is handed out.
uint8_t* take_block(uint32_t size, const char* failure)
{
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!block)
        comp_fatal(failure, "");
    return block;
}

}  // namespace

area_state& areas() { return g_areas; }

// Pointers from code_at or data_at dangle after this. Unlike reset_areas, it also clears
// code_limit and its text.
void reset_area_state()
{
    std::free(g_areas.code);
    std::free(g_areas.data);
    std::free(g_areas.text_items);
    g_areas = area_state{};
}

uint32_t alloc_code(uint32_t n)
{
    if (!g_areas.code)
        g_areas.code = take_block(code_area_capacity, "Can't malloc procedure header space");
    // The first test keeps the unsigned subtraction from wrapping when the limit was set below the
    // current break.
    if (g_areas.code_limit && (g_areas.code_break > g_areas.code_limit || n > g_areas.code_limit - g_areas.code_break))
        comp_fatal(g_areas.code_limit_text ? g_areas.code_limit_text : "Exceeded maximum operations table limit", "");
    if (n > code_area_capacity - g_areas.code_break)
        comp_fatal("Exceeded maximum operations table limit", "");
    uint32_t at = g_areas.code_break;
    std::memset(g_areas.code + at, 0, n);
    g_areas.code_break += n;
    return at;
}

uint32_t alloc_data(uint32_t n)
{
    if (!g_areas.data)
        g_areas.data = take_block(data_area_capacity, "Can't malloc data table space");
    // Even sizes start on a 4-byte boundary; odd sizes at the break.
    uint32_t at = g_areas.data_break;
    // With the break at 5, a request for 8 bytes starts at 8 (5 to 6, then 6 to 8), while one for
    // 3 bytes starts at 5.
    if (n % 2 == 0) {
        if (at % 2)
            ++at;
        if (at % 4 == 2)
            at += 2;
    }
    if (at > data_area_capacity || n > data_area_capacity - at)
        comp_fatal("Can't allocate sufficient data space", "");
    // Clearing from the old break rather than from at also zeroes the alignment gap.
    std::memset(g_areas.data + g_areas.data_break, 0, at + n - g_areas.data_break);
    g_areas.data_break = at + n;
    return at;
}

void setbss(uint32_t brk)
{
    if (brk > g_areas.code_break)
        comp_fatal("setbss - new break more than old break", "");
    g_areas.code_break = brk;
}

void dsetbss(uint32_t brk)
{
    if (brk > g_areas.data_break)
        comp_fatal("dsetbss - new break more than old break", "");
    g_areas.data_break = brk;
}

void pad_area_breaks()
{
    // A break of 13 requests 3 bytes and ends at 16; a multiple of 8 requests none.
    alloc_code(((g_areas.code_break + 7) & ~7u) - g_areas.code_break);
    // Zero counts as even, so this aligns the break to 4, and it makes sure the data block exists
    // before the memset below.
    alloc_data(0);
    uint32_t end = (g_areas.data_break + 7) & ~7u;
    if (end > data_area_capacity)
        comp_fatal("Can't allocate sufficient data space", "");
    std::memset(g_areas.data + g_areas.data_break, 0, end - g_areas.data_break);
    g_areas.data_break = end;
}

void reset_areas()
{
    if (g_areas.code)
        setbss(0);
    if (g_areas.data)
        dsetbss(0);
    g_areas.text_item_count = 0;
}

uint32_t save_bytes(const void* bytes, uint32_t n)
{
    uint32_t at = alloc_code(n);
    std::memcpy(code_at(at), bytes, n);
    return at;
}

uint32_t save_string(const char* text) { return save_bytes(text, static_cast<uint32_t>(std::strlen(text)) + 1); }

int add_text_item(uint32_t text_offset, char kind, int length)
{
    if (!g_areas.text_items)
        g_areas.text_items = take_block(text_item_capacity * text_item_entry::size, "Can't malloc text item table");
    // Numbers start at 1 and stop at 65534, so entry 0 stays unused and a number fits the 16-bit
    // operand of op 87.
    if (g_areas.text_item_count + 1 >= text_item_capacity)
        comp_fatal("Too many entries in text item table", "");
    if (length <= 0)
        length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(code_at(text_offset))));
    uint32_t n = ++g_areas.text_item_count;
    uint8_t* entry = g_areas.text_items + n * text_item_entry::size;
    entry[text_item_entry::kind] = static_cast<uint8_t>(kind);
    // The entry has one byte for the length, so a text of 300 bytes is recorded as 0;
    // op_to_text_item keeps the 16-bit length in the op.
    entry[text_item_entry::length] = length < 256 ? static_cast<uint8_t>(length) : 0;
    set_u24(entry, text_item_entry::text, text_offset);
    return static_cast<int>(n);
}

int save_text_item(const char* text, char kind) { return add_text_item(save_string(text), kind, 0); }

// Rewrites the record in place and leaves the text where it is. Length and text offset must be
// read before the operands are cleared, because both forms share the same bytes.
void op_to_text_item(uint32_t op, char kind)
{
    uint8_t* rec = code_at(op);
    int length = u16_at(rec, op_args::push_literal::type_word);
    int item = add_text_item(u24_at(rec, op_args::push_literal::value), kind, length);
    std::memset(rec + op_record::operands, 0, op_length(op_push_text_item, false) - op_record::operands);
    set_u16(rec, op_args::text_item::item, item);
    set_u16(rec, op_args::text_item::length, length);
    rec[op_record::opcode] = op_push_text_item;
}

}  // namespace quo
