// Checking an operations table before any of it is used. A table comes from
// a file that may be truncated, of another version or not a table at all;
// the header, its offsets and its sizes are checked here so that such a file
// gives the system's format messages instead of a wild read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

enum class op_table_status {
    ok,
    short_file,     // fewer than 95 bytes, or shorter than code size + data size
    bad_format,     // wrong marker bytes, or a code size of 95 or less
    bad_version,    // minor version outside 3..7
    bad_offsets,    // a header offset or count points outside the code area
};

// Checks the header at the start of bytes (file_size bytes long): marker
// bytes and code size first, then the file length, the version and the
// header's offsets and counts.
op_table_status check_op_table(const uint8_t* bytes, size_t file_size);

// True when the len bytes at offset lie inside a code area of code_size bytes.
inline bool code_fits(uint32_t code_size, uint32_t offset, uint32_t len)
{
    return offset != 0 && offset <= code_size && len <= code_size - offset;
}

}  // namespace quo
