// Growable texts and the text comparisons of the API server's
// configuration reader and request parser.
//
// A text_buf owns its zero-ended allocation. Every function takes null
// pointers and then does nothing useful: 0, -1 or null as each says.
// Results: 0 done, -1 a null record or a refused argument, -2 out of memory.
// Characters above 127 are compared and lower-cased as bytes.
#pragma once

#include <cstdint>
#include <memory>

namespace quo {

struct text_buf {
    char* text = nullptr;   // owned, zero-ended; null when empty and unallocated
    int32_t length = 0;     // characters
    int32_t capacity = 0;   // bytes of the allocation
};

// A new text_buf with a zeroed allocation of capacity bytes; null for a
// capacity below 1 or when memory runs out.
text_buf* text_buf_new(int32_t capacity);
// buf holds a copy of text. The capacity is raised to the text's length
// plus 1 when smaller; an allocation that is missing or too small is
// replaced by a zeroed one of that capacity. A capacity of 0 with no text
// frees the text and empties buf.
int text_buf_assign(int32_t capacity, text_buf* buf, const char* text);
// text_buf_assign with buf's own capacity.
int text_buf_set(text_buf* buf, const char* text);
// A new text_buf with a copy of buf's text and at least its capacity; null
// when buf has no capacity.
text_buf* text_buf_copy(const text_buf* buf);
// Appends c (0 is refused with -1); a full allocation is replaced by one of
// exactly length + 2 bytes.
int text_buf_append_char(text_buf* buf, char c);
// buf takes the allocated text as its own (its old text is freed).
int text_buf_adopt(text_buf* buf, char* text);
// buf's text for the caller to own; buf is left empty.
char* text_buf_detach(text_buf* buf);
// Frees the text and leaves buf empty.
void text_buf_clear(text_buf* buf);
// Frees the text and the record.
void text_buf_free(text_buf* buf);
// A new text_buf with count characters of text from index start (cut to
// what the text holds); null when text is null or empty or start lies
// outside it.
text_buf* text_buf_substring(const char* text, int32_t start, int32_t count);
// Turns A-Z into a-z over buf's length.
void text_lower(text_buf* buf);

// 0 when the texts are equal once A-Z are turned into a-z, else -1 or 1 by
// the first differing byte (unsigned). Also 0 when a is null or empty, or
// b is null.
int compare_nocase(const char* a, const char* b);
// 1 when text is longer than 2 characters, starts with open and ends with close.
int has_delimiters(const char* text, char open, char close);
// A new text_buf with the characters between the delimiters; null when
// has_delimiters is 0.
text_buf* strip_delimiters(const char* text, char open, char close);

// A text_buf that frees itself.
struct text_buf_deleter {
    void operator()(text_buf* b) const { text_buf_free(b); }
};
using text_buf_ptr = std::unique_ptr<text_buf, text_buf_deleter>;

// A new allocated copy of text (null for null text or out of memory), for
// the records that own plain text pointers.
char* copy_text(const char* text);

}  // namespace quo
