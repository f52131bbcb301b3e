// The layout of a program's national-language text file (.nls): the
// translated texts of its text items, written by the language mapping tool
// beside the operations table and read by the loader and the text item
// fetch. All integers are big-endian (base/bytes.h).
//
//   bytes 0-1   0x87 '!'
//   bytes 2-5   u32 compile stamp of the operations table it belongs to
//   bytes 6-8   u24 offset of the text index
//   bytes 9-10  u16 the table's text item count plus one
//   the index   one u24 per text item number: 0 no text, else the offset of
//               a NUL-terminated text within the file
#pragma once

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quo {

inline constexpr uint8_t nls_magic0 = 0x87;
inline constexpr uint8_t nls_magic1 = '!';

inline constexpr size_t nls_magic_at = 0;
inline constexpr size_t nls_stamp_at = 2;
inline constexpr size_t nls_index_at = 6;
inline constexpr size_t nls_item_count_at = 9;
inline constexpr size_t nls_header_size = 11;
inline constexpr size_t nls_index_entry_size = 3;

inline bool nls_has_magic(const uint8_t* f)
{
    return f[nls_magic_at] == nls_magic0 && f[nls_magic_at + 1] == nls_magic1;
}
inline uint32_t nls_stamp(const uint8_t* f) { return get_ube32(f + nls_stamp_at); }
inline uint32_t nls_index_offset(const uint8_t* f) { return get_be24(f + nls_index_at); }
inline uint16_t nls_item_count(const uint8_t* f) { return get_ube16(f + nls_item_count_at); }
// The index entry of a text item: 0, or the offset of its text.
inline uint32_t nls_text_offset(const uint8_t* f, unsigned item)
{
    return get_be24(f + nls_index_offset(f) + size_t(item) * nls_index_entry_size);
}

// The writer's side.
inline void put_nls_header(uint8_t* f, uint32_t stamp, uint32_t index_offset, uint16_t item_count)
{
    f[nls_magic_at] = nls_magic0;
    f[nls_magic_at + 1] = nls_magic1;
    put_be32(f + nls_stamp_at, static_cast<int32_t>(stamp));
    put_be24(f + nls_index_at, index_offset);
    put_be16(f + nls_item_count_at, item_count);
}
inline void put_nls_text_offset(uint8_t* f, unsigned item, uint32_t text_offset)
{
    put_be24(f + nls_index_offset(f) + size_t(item) * nls_index_entry_size, text_offset);
}

// The text of an item in a file of size bytes, or nullptr when the item has
// none or the file does not hold it whole: a bad file never reads outside
// its bytes.
inline const char* nls_text(const uint8_t* f, size_t size, unsigned item)
{
    if (size < nls_header_size) return nullptr;
    const size_t entry = size_t(nls_index_offset(f)) + size_t(item) * nls_index_entry_size;
    if (entry < nls_header_size || entry + nls_index_entry_size > size) return nullptr;
    const uint32_t at = get_be24(f + entry);
    if (at == 0 || at >= size) return nullptr;
    const void* end = std::memchr(f + at, 0, size - at);
    return end ? reinterpret_cast<const char*>(f + at) : nullptr;
}

}  // namespace quo
