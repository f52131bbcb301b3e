#include "base/helpers.h"

#include "base/locale.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quo {

namespace {

constexpr std::array<double, 9> small_powers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

struct text_work {
    char digits[32];
};
text_work work;

}  // namespace

int32_t round_to_long(double value)
{
    const double m = std::fabs(value);
    if (!(m <= 2147483647.0)) return 0;  // also NaN
    const auto r = static_cast<int32_t>(round_magnitude(m));
    return value < 0 ? -r : r;
}

uint32_t round_to_ulong(double value)
{
    const double m = std::fabs(value);
    if (!(m <= 4294967295.0)) return 0;
    return static_cast<uint32_t>(round_magnitude(m));
}

double power_of_ten(int n)
{
    long long e = n < 0 ? -static_cast<long long>(n) : n;
    if (e < static_cast<long long>(small_powers.size())) return small_powers[e];
    double v = small_powers.back();
    for (e -= static_cast<long long>(small_powers.size()) - 1; e > 0 && !std::isinf(v); --e) v *= 10;
    return v;
}

long decimal_value(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int d = text[i] - '0';
        if (v > (LONG_MAX - d) / 10) return negative ? LONG_MIN : LONG_MAX;
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

int mem_compare(const void* a, const void* b, size_t n)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return int(x[i]) - int(y[i]);
    return 0;
}

int str_ncompare(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return int(x) - int(y);
        if (x == 0) break;
    }
    return 0;
}

void mem_copy(const void* source, void* target, size_t n)
{
    if (n) std::memmove(target, source, n);
}

void str_append_n(char* buffer, const char* text, size_t size)
{
    size_t len = strnlen(buffer, size);
    while (len < size && *text) buffer[len++] = *text++;
    if (len < size) buffer[len] = 0;
}

void mem_zero(void* p, size_t n)
{
    if (n) std::memset(p, 0, n);
}

void mem_fill(void* p, int value, size_t n)
{
    if (n) std::memset(p, value, n);
}

void trim_trailing(char* text)
{
    size_t len = std::strlen(text);
    while (len > 0 && is_blank_or_control(text[len - 1])) --len;
    text[len] = 0;
}

std::string_view trim_trailing(std::string_view text)
{
    while (!text.empty() && is_blank_or_control(text.back())) text.remove_suffix(1);
    return text;
}

const char* ulong_text(unsigned long value)
{
    std::snprintf(work.digits, sizeof work.digits, "%lu", value);
    return work.digits;
}

const char* ulong_text_width(unsigned long value, int width)
{
    if (width > int(sizeof work.digits) - 1) width = int(sizeof work.digits) - 1;
    std::snprintf(work.digits, sizeof work.digits, "%*lu", width < 0 ? 0 : width, value);
    return work.digits;
}

void right_justify(char* text, int width)
{
    const size_t len = std::strlen(text);
    if (width <= 0 || len >= static_cast<size_t>(width)) return;
    std::memmove(text + (width - len), text, len + 1);
}

void* alloc_zeroed(size_t n) { return std::calloc(n ? n : 1, 1); }

void* mem_dup(const void* p, size_t n)
{
    void* copy = std::malloc(n ? n : 1);
    if (copy && n) std::memcpy(copy, p, n);
    return copy;
}

char* str_dup(const char* text) { return static_cast<char*>(mem_dup(text, std::strlen(text) + 1)); }

namespace {

bool fold_text(char* text, char from, char to)
{
    const bool double_byte = locale().double_byte == 'D';
    bool changed = false;
    for (char* p = text; *p; ++p) {
        if (double_byte && (static_cast<unsigned char>(*p) & 0x80)) {
            if (!*++p) break;  // the second byte of the pair stays as it is
            continue;
        }
        if (*p >= from && *p <= from + 25) {
            *p = char(*p - from + to);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

bool lower_text(char* text) { return fold_text(text, 'A', 'a'); }

bool upper_text(char* text) { return fold_text(text, 'a', 'A'); }

}  // namespace quo
