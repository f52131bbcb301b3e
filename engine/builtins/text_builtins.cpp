#include "engine/builtins/text_builtins.h"

#include "base/locale.h"
#include "base/patterns.h"
#include "base/pictures.h"
#include "base/verbs.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/number_values.h"
#include "engine/builtins/str_work.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quo {

namespace {

// The longest text a join or a justification makes: the functions' own
// limit, within what a stack entry can describe.
constexpr int joined_limit = std::min(max_joined_text, max_stack_text);

inline bool blank_or_below(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline size_t up_to_nul(std::string_view t) { return quo::up_to_nul(t.data(), t.size()); }

// The one-character text of a picture that cannot show the value.
const char question_text[] = "?";

// A joined text built in buf is copied into the work area as the result.
void give_joined(int i, const char* buf, int length)
{
    char* p = alloc_str_work(unsigned(length));
    if (length) std::memcpy(p, buf, size_t(length));
    give_text(i, p, length, 'A');
}

void fold_case(char from, char to)
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    char* p = alloc_str_work(unsigned(t.size()));
    fold_case_into(p, t.data(), t.size(), from, to);
    give_text(i, p, int(t.size()), stack().kinds[i]);
}

}  // namespace

size_t up_to_nul(const char* t, size_t n)
{
    // A text without a NUL is its length, found eight (or four) bytes at a
    // time with overlapping reads of its head and tail (a byte of 0 gives
    // a top bit in (w - ones) & ~w): the call of memchr costs more for the
    // short texts of expressions. A NUL is then found byte by byte.
    constexpr uint64_t ones = 0x0101010101010101, tops = ones * 0x80;
    if (n < 4) {
    } else if (n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, t, 4);
        std::memcpy(&tail, t + n - 4, 4);
        if (!((((head - uint32_t(ones)) & ~head) | ((tail - uint32_t(ones)) & ~tail)) & uint32_t(tops))) return n;
    } else if (n < 64) {
        uint64_t w, zeros = 0;
        for (size_t k = 0; k + 8 <= n; k += 8) {
            std::memcpy(&w, t + k, 8);
            zeros |= (w - ones) & ~w;
        }
        std::memcpy(&w, t + n - 8, 8);
        zeros |= (w - ones) & ~w;
        if (!(zeros & tops)) return n;
    } else {
        const void* nul = std::memchr(t, 0, n);
        return nul ? size_t(static_cast<const char*>(nul) - t) : n;
    }
    for (size_t k = 0; k < n; ++k)
        if (t[k] == '\0') return k;
    return n;
}

void fold_case_into(char* p, const char* t, size_t n, char from, char to)
{
    // The copy runs forward: after a wrap the work area's start lies at or
    // before a source inside it, so no byte is overwritten before it is read
    // (eight bytes are read before the eight at the same offset are written).
    // The letters of from..from+25 differ from those of to..to+25 in the
    // bit 0x20 alone; eight bytes at a time, a byte whose low seven bits
    // lie in the range and whose top bit is clear gets it flipped. The sums
    // below stay within each byte (at most 0x7F + 0x80 - from).
    constexpr uint64_t ones = 0x0101010101010101, tops = ones * 0x80;
    const uint64_t at_least = ones * uint64_t(0x80 - static_cast<unsigned char>(from));
    const uint64_t past = ones * uint64_t(0x80 - static_cast<unsigned char>(from) - 26);
    size_t k = 0;
    if ((from ^ to) == 0x20) {
        for (; k + 8 <= n; k += 8) {
            uint64_t word;
            std::memcpy(&word, t + k, 8);
            const uint64_t low = word & ~tops;
            const uint64_t in_range = ((low + at_least) ^ (low + past)) & ~word & tops;
            word ^= in_range >> 2;
            std::memcpy(p + k, &word, 8);
        }
    }
    for (; k < n; ++k) {
        const char c = t[k];
        p[k] = (c >= from && c <= char(from + 25)) ? char(c - from + to) : c;
    }
}

// A position as round_to_long gives it: a whole number within its range
// as it is, without the rounding.
inline int32_t position_of(double v)
{
    if (v >= -2147483647.0 && v <= 2147483647.0) {
        const int32_t n = int32_t(v);
        if (double(n) == v) return n;
    }
    return round_to_long(v);
}

int sub_string_window(int length, double start_at, double end_at, int& offset)
{
    int start = position_of(start_at);
    int end = position_of(end_at);
    if (start < 1) start = 1;
    if (end > length) end = length;
    const int n = end < 1 ? 0 : std::max(end - start + 1, 0);
    offset = n ? start - 1 : 0;
    return n;
}

int str_characters(char* out, double value) { return std::min(format_shortest_number(out, value), number_text_size); }

double number_of_text(const char* t, size_t n, bool& valid, uint16_t& type_word)
{
    type_word = tw_stack_number;
    double value = 0;
    // The number is the text up to its first NUL (a kind S field is NUL-filled).
    n = std::min(n, size_t(max_number_text));
    valid = parse_number(std::string_view(t, up_to_nul(t, n)), type_word, value) == 0;
    return valid ? value : 0;
}

int idx_choice(double selector, int values)
{
    if (selector < 1) return 1;
    if (selector > values) return values;
    return round_to_long(selector);
}

void do_idx(int arg_count)
{
    const int i = first_arg(arg_count);
    const int values = arg_count - 1;
    if (values < 1) return;  // a selector alone stays the result
    const int chosen = idx_choice(number_arg(i), values);
    ops_stack& s = stack();
    s.values[i] = s.values[i + chosen];
    s.type_words[i] = s.type_words[i + chosen];
    s.kinds[i] = s.kinds[i + chosen];
    s.top = i;
}

void do_l_shift()
{
    const int i = first_arg(2);
    give_in_place(i, shifted_left(number_arg(i), number_arg(i + 1)));
}

void do_r_shift()
{
    const int i = first_arg(2);
    give_in_place(i, shifted_right(number_arg(i), number_arg(i + 1)));
}

size_t trimmed_length(const char* t, size_t n)
{
    // Eight bytes at a time from the end: a byte is a blank or below when
    // its top bit is clear and its low seven bits are at most 0x20 (0xA0
    // less them keeps its top bit; nothing borrows from the next byte).
    constexpr uint64_t ones = 0x0101010101010101, tops = ones * 0x80;
    if constexpr (std::endian::native == std::endian::little) {
        while (n >= 8) {
            uint64_t word;
            std::memcpy(&word, t + n - 8, 8);
            const uint64_t blank = ((ones * 0xA0) - (word & ~tops)) & ~word & tops;
            const uint64_t kept = ~blank & tops;
            if (kept) return n - 8 + size_t((63 - std::countl_zero(kept)) / 8) + 1;
            n -= 8;
        }
    }
    while (n > 0 && blank_or_below(t[n - 1])) --n;
    return n;
}

void do_string_length()
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    give_number(i, double(trimmed_length(t.data(), t.size())), 0x4080);
}

void do_right_justify()
{
    const int i = first_arg(2);
    const std::string_view t = text_arg(i);
    const int width = std::clamp(rounded_arg(i + 1), 0, joined_limit);
    size_t n = trimmed_length(t.data(), t.size());
    const char* from = t.data();
    if (n > size_t(width)) {
        from += n - size_t(width);
        n = size_t(width);
    }
    char* p = alloc_str_work(unsigned(width));
    // The text first, then the blanks: the source may lie in the work area.
    if (n) std::memmove(p + width - n, from, n);
    std::memset(p, ' ', size_t(width) - n);
    give_text(i, p, width, 'S');
}

void do_left_justify()
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    size_t k = 0;
    while (k < t.size() && blank_or_below(t[k])) ++k;
    give_text(i, t.data() + k, int(t.size() - k), 'S');
}

void do_format_picture()
{
    const int i = first_arg(2);
    char text[max_picture_text + 1];
    copy_text_arg_whole(i + 1, text, sizeof text);
    size_t n = std::strlen(text);
    for (size_t k = 0; k < n; ++k)
        if (text[k] >= 'A' && text[k] <= 'Z') text[k] = char(text[k] - 'A' + 'a');
    while (n > 0 && blank_or_below(text[n - 1])) --n;

    if (compile_picture(std::string_view(text, n)) < 0) return give_text(i, question_text, 1, 'A');
    const picture& pic = pictures().compiled;
    const bool numeric_picture = is_numeric_type(pic.type);
    if (numeric_picture != is_number_arg(i)) return give_text(i, question_text, 1, 'A');
    if (!numeric_picture) {
        const std::string_view value = text_arg(i);
        return give_text(i, value.data(), int(std::min<size_t>(value.size(), pic.type)), 'A');
    }
    char out[max_picture_width + 64];
    const int width = format_picture(out, number_arg(i), pic.type, pic.text, char(stack().kinds[i]));
    give_joined(i, out, std::clamp(width, 0, int(sizeof out)));
}

void do_num(int valid_flag)
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    uint16_t tw;
    bool valid;
    const double value = number_of_text(t.data(), t.size(), valid, tw);
    if (valid_flag)
        give_number(i, valid ? 1 : 0);
    else if (valid)
        give_number(i, value, tw);
    else
        give_number(i, 0);
}

void do_str()
{
    const int i = first_arg(1);
    char out[64];
    const int n = str_characters(out, number_arg(i));
    char* p = alloc_str_work(number_text_size);
    std::memcpy(p, out, size_t(n));
    give_text(i, p, n, 'A');
}

int fstr_characters(char* out, double value, double digits, double decimals, char fill)
{
    int places = round_to_long(decimals);
    const int width = std::clamp(round_to_long(digits), 0, 18);
    if (places < 0) places = 0;
    if (width + places > 18) places = 18 - width;
    const bool negative = value < 0;
    if (negative) value = -value;
    const uint16_t tw = uint16_t(tw_stack_number + width * 32 + places);
    int n = std::min(format_value(out, value, tw, 'N'), number_text_size - 1);
    if (negative) out[n++] = '-';
    if (fill == '0')
        for (int k = 0; k < n && out[k] == ' '; ++k) out[k] = '0';
    return n;
}

void do_fstr(char fill)
{
    const int i = first_arg(3);
    char out[64];
    const int n = fstr_characters(out, number_arg(i), number_arg(i + 1), number_arg(i + 2), fill);
    char* p = alloc_str_work(number_text_size);
    std::memcpy(p, out, size_t(n));
    give_text(i, p, n, 'A');
}

void do_ascii_num()
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    give_number(i, t.empty() ? 0 : static_cast<unsigned char>(t[0]), 0x4020);
}

void do_ascii_char()
{
    const int i = first_arg(1);
    char* p = alloc_str_work(1);
    *p = char(uint32_t(rounded_arg(i)) & 0xFF);
    give_text(i, p, 1, 'A');
}

void do_concat(int arg_count)
{
    const int i = first_arg(arg_count);
    char buf[joined_limit];
    int total = 0;
    for (int k = 0; k < arg_count && total < joined_limit; ++k) {
        const std::string_view t = text_arg(i + k);
        const size_t n = std::min(up_to_nul(t), size_t(joined_limit - total));
        if (n) std::memcpy(buf + total, t.data(), n);
        total += int(n);
    }
    give_joined(i, buf, total);
}

void do_str_concat(int arg_count)
{
    const int i = first_arg(arg_count);
    char buf[joined_limit];
    int total = 0;
    for (int k = 0; k < arg_count && total < joined_limit; ++k) {
        std::string_view t = text_arg(i + k);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
        const size_t n = std::min(up_to_nul(t), size_t(joined_limit - total));
        if (n) std::memcpy(buf + total, t.data(), n);
        total += int(n);
    }
    give_joined(i, buf, total);
}

void do_sub_string()
{
    const int i = first_arg(3);
    const std::string_view t = text_arg(i);
    int offset;
    const int n = sub_string_window(int(t.size()), number_arg(i + 1), number_arg(i + 2), offset);
    give_text(i, t.data() + offset, n, 'A');
}

void do_lower_case() { fold_case('A', 'a'); }
void do_upper_case() { fold_case('a', 'A'); }

int pattern_position(const char* t, size_t n, const char* p, size_t m)
{
    char text[max_pattern_text + 2];
    n = up_to_nul(t, std::min(n, size_t(max_pattern_text)));
    if (n) std::memcpy(text, t, n);
    text[n] = '\n';
    text[n + 1] = '\0';
    char pattern[max_pattern_text + 1];
    m = std::min(m, size_t(max_pattern_text));
    if (m) std::memcpy(pattern, p, m);
    pattern[m] = '\0';
    return match_pattern(text, pattern);
}

void do_pattern()
{
    const int i = first_arg(2);
    const std::string_view t = text_arg(i), p = text_arg(i + 1);
    give_number(i, pattern_position(t.data(), t.size(), p.data(), p.size()), 0x4080);
}

void do_reserved()
{
    const int i = first_arg(1);
    const std::string_view t = text_arg(i);
    char word[max_reserved_word + 1];
    const size_t m = std::min(t.size(), size_t(max_reserved_word));
    if (m) std::memcpy(word, t.data(), m);
    word[m] = '\0';
    size_t n = std::strlen(word);
    while (n > 0 && word[n - 1] == ' ') --n;
    word[n] = '\0';
    lower_text(word);
    give_number(i, double(find_verb(word)), 0x4080);
}

}  // namespace quo
