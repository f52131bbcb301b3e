/*
 * Looks a numbered text up in two places in turn. The loaded .nls image comes first, and its index
 * entry, its text offset and the ending NUL must all lie inside the image. If one of these checks
 * fails, the lookup drops to the code area's own table, which gives "" from its count upwards.
 */
#include "engine/text_items.h"

#include "base/nls_file.h"
#include "engine/code.h"

#include <cstring>

namespace quo {

const char* get_text_item(int number, int* length)
{
    *length = 0;
    const program_ctx* p = rs().current;
    if (!p || number <= 0) return "";
    if (p->nls && p->nls_size >= nls_header_size) {
        const uint64_t entry = uint64_t(nls_index_offset(p->nls)) + uint64_t(number) * nls_index_entry_size;
        if (entry + nls_index_entry_size <= p->nls_size) {
            const uint32_t text = get_be24(p->nls + entry);
            if (text != 0 && text < p->nls_size) {
                const auto* t = reinterpret_cast<const char*>(p->nls + text);
                const void* end = std::memchr(t, 0, p->nls_size - text);
                if (end) {
                    *length = int(static_cast<const char*>(end) - t);
                    return t;
                }
            }
        }
    }
    const uint8_t* h = rs().code;
    const int count = u16_at(h, op_table_header::text_item_count);
    if (number >= count) return "";
    const uint8_t* item =
        code_at(u24_at(h, op_table_header::text_items) + uint32_t(number) * text_item_entry::size, text_item_entry::size);
    const char* text = code_text(u24_at(item, text_item_entry::text));
    // The entry's length is kept only when the text holds that many
    // characters: a text never reaches past its NUL (nor the code area).
    const int whole = int(std::strlen(text));
    const int len = item[text_item_entry::length];
    *length = len && len < whole ? len : whole;
    return text;
}

}  // namespace quo
