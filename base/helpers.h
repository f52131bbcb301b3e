// Small byte, text and number helpers used across the runtime library.
// Big-endian fields of stored formats are in base/bytes.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quo {

// The n bytes (a word's size to twice that) as two words that may
// overlap, both read before either is written.
template <class word>
inline void move_head_and_tail(char* d, const char* s, size_t n)
{
    word head, tail;
    std::memcpy(&head, s, sizeof head);
    std::memcpy(&tail, s + n - sizeof tail, sizeof tail);
    std::memcpy(d, &head, sizeof head);
    std::memcpy(d + n - sizeof tail, &tail, sizeof tail);
}

// memmove of n bytes, with the short texts of expressions (under 16
// bytes) moved inline: every byte is read before any is written.
inline void move_bytes(void* to, const void* from, size_t n)
{
    auto* d = static_cast<char*>(to);
    const auto* s = static_cast<const char*>(from);
    if (n >= 16)
        std::memmove(d, s, n);
    else if (n >= 8)
        move_head_and_tail<uint64_t>(d, s, n);
    else if (n >= 4)
        move_head_and_tail<uint32_t>(d, s, n);
    else if (n >= 2)
        move_head_and_tail<uint16_t>(d, s, n);
    else if (n == 1)
        *d = *s;
}

// The system's rounding of a magnitude (not negative): a fraction of
// 0.49999998 or more counts as a half and rounds up (so values that lost a
// little in binary still do), anything less is cut off. Works at any size;
// stored integers, pictures and the helpers below all round through it.
inline double round_magnitude(double magnitude)
{
    const double whole = std::floor(magnitude);
    return magnitude - whole >= 0.49999998 ? whole + 1 : whole;
}
// The value rounded half away from zero by that rule. A magnitude above
// 2147483647 gives 0.
int32_t round_to_long(double value);
// The magnitude rounded the same way; above 4294967295 gives 0.
uint32_t round_to_ulong(double value);
// 10 to the power abs(n).
double power_of_ten(int n);

// The decimal value of a text as atoi reads it: leading blanks, an optional
// sign, digits up to the first other character; 0 when there are none. The
// value saturates instead of overflowing.
long decimal_value(std::string_view text);

// Compare n bytes as unsigned values: the first difference, 0 when equal.
int mem_compare(const void* a, const void* b, size_t n);
// Compare at most n characters, stopping after the end of a: the first
// difference (as unsigned bytes), 0 when equal.
int str_ncompare(const char* a, const char* b, size_t n);
// Copy n bytes; the source comes first.
void mem_copy(const void* source, void* target, size_t n);
// Append text to a buffer of size bytes in all. When the size is reached the
// buffer is left without a terminator: callers terminate it themselves.
void str_append_n(char* buffer, const char* text, size_t size);
void mem_zero(void* p, size_t n);
void mem_fill(void* p, int value, size_t n);

// True for a blank or a control character (the bytes 0-32 and 127).
inline bool is_blank_or_control(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 127;
}
// Cut blanks and control characters at the end of text, in place.
void trim_trailing(char* text);
// The same for a view: the view without them at its end.
std::string_view trim_trailing(std::string_view text);

// Decimal text of an unsigned number, in a work buffer that the next call
// overwrites.
const char* ulong_text(unsigned long value);
// The same, right-aligned with blanks in width characters.
const char* ulong_text_width(unsigned long value, int width);
// Move text right in place so that it ends at column width (the buffer holds
// at least width + 1 bytes); the front keeps what was there.
void right_justify(char* text, int width);

// n zeroed bytes (free with std::free), nullptr when out of memory.
void* alloc_zeroed(size_t n);
// A newly allocated copy of n bytes / of a text (free with std::free).
void* mem_dup(const void* p, size_t n);
char* str_dup(const char* text);

// Fold ASCII letters in place. In double-byte mode (locale().double_byte is
// 'D') a byte with the high bit set and the byte after it are left alone.
// True when something changed.
bool lower_text(char* text);
bool upper_text(char* text);

}  // namespace quo
