// A cursor over a private copy of a text, with a mark for cutting parts
// out: the configuration reader's and check-compatible's parser.
//
// The position is -1 before the first character, the text's length past
// its end, else the index of the current character. Moves that start a
// search begin with the character after the position, so a scan reads
// "skip blanks, mark, find the delimiter, extract".
#pragma once

#include "services/api/text_buf.h"

#include <cstdint>

namespace quo {

struct text_scanner {
    text_buf text;          // the copy scanned
    int32_t position = -1;
    int32_t mark = 0;
};

// Null for a null text or when memory runs out.
text_scanner* scanner_new(const char* text);
void scanner_free(text_scanner* s);

// The character at the position; 0 outside the text (a position before
// the start is set to -1, one past the end to the length).
char scanner_peek(text_scanner* s);
// One forward, and that character; 0 at the end (the position then the length).
char scanner_next(text_scanner* s);
// One back, and that character; 0 before the start or on a 0 (the
// position then -1).
char scanner_back(text_scanner* s);
// One forward, then over blanks and tabs.
void scanner_skip_blanks(text_scanner* s);
int scanner_at_end(const text_scanner* s);
int scanner_in_text(const text_scanner* s);
void scanner_to_end(text_scanner* s);
// The mark set to the position (or to index) when that is on a character:
// the old mark, or -1 when nothing was done.
int32_t scanner_mark(text_scanner* s);
int32_t scanner_set_mark(text_scanner* s, int32_t index);
// A new text_buf of the characters from the smaller to the larger of mark
// and position, both included; null when the mark is negative or the
// position is not on a character.
text_buf* scanner_extract(const text_scanner* s);
// Forward from the next character to the next c: 1 with the position on
// it, else 0 with the position at the end.
int scanner_find(text_scanner* s, char c);
// From an opening character at the position, forward to the closing one
// that balances it (nested pairs counted): 1 on it, 0 at the end. 1 at once
// when the position is already on close.
int scanner_find_close(text_scanner* s, char close);
// From the quote q at the position (else 0) to the quote that closes it:
// while the next character after blanks and tabs is q again, the quote
// after that one. 1 with the position on the last q; 0 at the end when a q
// is missing. The mark is kept except in that last case.
int scanner_find_quoted(text_scanner* s, char q);

struct scanner_deleter {
    void operator()(text_scanner* s) const { scanner_free(s); }
};
using scanner_ptr = std::unique_ptr<text_scanner, scanner_deleter>;

}  // namespace quo
