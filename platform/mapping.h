// Read-only mappings of whole files. A view is shared with every other
// mapping of the same file, so that programs that load the same table use
// the same pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo::platform {

// Maps the whole of a regular, non-empty file read-only, at hint when that
// space is free (elsewhere otherwise; the hint may be null). 0 with the
// view's address and size, or -1 with errno.
int map_file_read_only(const char* path, const void* hint, const uint8_t** view, size_t* size);
// Gives back a view of map_file_read_only.
void unmap_file_view(const uint8_t* view, size_t size);

}  // namespace quo::platform
