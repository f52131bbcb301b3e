/*
 * Evaluates expressions on one process-wide stack: operands are pushed left one first, an
 * operation works on the top entries and leaves its result in the lower slot, and pop_to_field
 * takes the last value off. An entry is spread over three parallel arrays under one index, so its
 * value, type word and kind have to be set together. Text comparisons are sent to the collation,
 * the caseless or the bytewise compare by flags. Too few or too many entries end the run through
 * the hooks.
 */
#include "base/values/stack.h"

#include "base/fatal.h"
#include "base/helpers.h"
#include "base/optable/ops.h"
#include "base/values/storage.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quo {

namespace {
constexpr ops_stack& the_stack = detail::operations_stack;
chain_runner the_runner = nullptr;

// Returns the index of the top entry once at least that many entries are there. With one entry top
// is 0, so need(2) ends in the table error.
inline int need(int entries)
{
    if (the_stack.top + 1 < entries) ops_table_error();
    return the_stack.top;
}

// The new slot still holds whatever an earlier entry left there; the caller has to fill all three
// arrays.
inline int raise_top()
{
    if (the_stack.top + 1 >= ops_stack_size) stack_overflow();
    return ++the_stack.top;
}

// The kind of the operands is lost here: a date of kind 'D' plus 7 becomes a plain number of kind
// 'N'.
inline void set_number(int i, double v)
{
    the_stack.values[i].number = v;
    the_stack.type_words[i] = tw_stack_number;
    the_stack.kinds[i] = 'N';
}

// Text of an entry; a number entry has none.
inline int text_length(int i) { return is_numeric_type(the_stack.type_words[i]) ? 0 : the_stack.type_words[i]; }
}  // namespace

// Clears the default compare flags and the zero-divide hook as well, where empty_stack drops only
// the entries. The chain runner is kept.
void reset_stack() { the_stack = ops_stack(); }

// The index counts from the bottom, so the top entry has index stack_depth() - 1.
ops_stack_entry stack_entry(int index)
{
    return {the_stack.values[index], the_stack.type_words[index], the_stack.kinds[index]};
}

void push_field(const void* data, uint16_t tw, uint16_t kind)
{
    const int i = raise_top();
    if (is_numeric_type(tw)) {
        load_field_number(data, tw, &the_stack.values[i].number);
        the_stack.type_words[i] = tw_stack_number;
    } else {
        the_stack.values[i].text = static_cast<const char*>(data);
        the_stack.type_words[i] = tw;
    }
    the_stack.kinds[i] = kind;
}

// Differs from push_field in the byte order of integers: the bytes 01 00 of a two-byte integer
// without decimals are 1 here and 256 there.
void push_native(const void* data, uint16_t tw, uint16_t kind)
{
    const int i = raise_top();
    if (is_numeric_type(tw)) {
        load_native_number(data, tw, &the_stack.values[i].number);
        the_stack.type_words[i] = tw_stack_number;
    } else {
        the_stack.values[i].text = static_cast<const char*>(data);
        the_stack.type_words[i] = tw;
    }
    the_stack.kinds[i] = kind;
}

void push_value(const void* data, uint16_t tw, uint16_t kind) { push_field(data, tw, kind); }

// For a numeric type word data must point to a double, whatever storage form the word describes.
// It is copied out because the address need not be aligned.
void push_text_or_double(const void* data, uint16_t tw)
{
    if (is_numeric_type(tw)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        push_number(v);
    } else {
        push_text(static_cast<const char*>(data), tw, 'A');
    }
}

void push_number(double value, uint16_t kind)
{
    const int i = raise_top();
    the_stack.values[i].number = value;
    the_stack.type_words[i] = tw_stack_number;
    the_stack.kinds[i] = kind;
}

// The length serves as the type word, so it must stay clear of the numeric type bits, or the entry
// would be taken for a number.
void push_text(const char* text, uint16_t length, uint16_t kind)
{
    const int i = raise_top();
    the_stack.values[i].text = text;
    the_stack.type_words[i] = length;
    the_stack.kinds[i] = kind;
}

void pop_to_field(void* dest, uint16_t tw, uint16_t kind)
{
    const int i = need(1);
    if (i != 0) ops_table_error();
    const uint16_t etw = the_stack.type_words[0];
    if (is_numeric_type(tw)) {
        // A text popped into a number stores 0: the table converts values
        // before it assigns them, and a mismatch must not read the text.
        store_field_number(is_numeric_type(etw) ? the_stack.values[0].number : 0.0, tw, dest);
    } else {
        // A number popped into a text stores an empty text, which store_text turns into padding
        // alone.
        store_text(dest, tw, kind, is_numeric_type(etw) ? "" : the_stack.values[0].text, is_numeric_type(etw) ? 0 : etw);
    }
    the_stack.top = -1;
}

// With a field of 5, "AB" and a blank become AB and three NULs for kind S; "AB" and a NUL become
// AB and three blanks for other kinds.
void store_text(void* dest, uint16_t tw, uint16_t kind, const char* src, int n)
{
    auto* d = static_cast<char*>(dest);
    if (n > tw) n = tw;
    if (n > 0 && src != d) move_bytes(d, src, size_t(n));
    if (kind == 'S') {
        while (n > 0 && d[n - 1] == ' ') --n;
        std::memset(d + n, 0, size_t(tw - n));
    } else {
        while (n > 0 && d[n - 1] == '\0') --n;
        std::memset(d + n, ' ', size_t(tw - n));
    }
}

// Both operands are read as numbers without a look at their type words, so texts must be converted
// before. The lower entry is the left operand: 7 pushed before 2 subtracts to 5.
#define BINARY_OP(name, expr)                              \
    void name()                                            \
    {                                                      \
        const int i = need(2);                             \
        const double a = the_stack.values[i - 1].number;   \
        const double b = the_stack.values[i].number;       \
        set_number(i - 1, (expr));                         \
        the_stack.top = i - 1;                             \
    }
BINARY_OP(add_top, a + b)
BINARY_OP(subtract_top, a - b)
BINARY_OP(multiply_top, a * b)
#undef BINARY_OP

void divide_top()
{
    const int i = need(2);
    const double a = the_stack.values[i - 1].number;
    const double b = the_stack.values[i].number;
    // The right operand is off the stack before the hook is called, so the hook finds the same
    // depth as after a normal division.
    the_stack.top = i - 1;
    if (b == 0.0) {
        // The left operand stays as the result; the hook may end the run.
        set_number(i - 1, a);
        if (the_stack.zero_divide_hook) the_stack.zero_divide_hook();
        return;
    }
    set_number(i - 1, a / b);
}

// The result takes the sign of the left operand and ignores that of the divisor: -7 mod 3 is -1
// and 7 mod -3 is 1. A divisor of 0 gives back the left operand without calling the zero-divide
// hook.
void modulo_top()
{
    const int i = need(2);
    const double a = the_stack.values[i - 1].number;
    const double b = std::fabs(the_stack.values[i].number);
    double r = b != 0.0 ? std::fmod(a, b) : a;
    // A remainder a hair below the divisor is what a whole multiple lost
    // in binary (2.99999999 mod 3 is 0); the test is on the signed
    // remainder, so a negative one is kept.
    if (b - r > -2e-8 && b - r < 2e-8) r = 0;
    set_number(i - 1, r);
    the_stack.top = i - 1;
}

void negate_top()
{
    const int i = need(1);
    set_number(i, -the_stack.values[i].number);
    // set_number has just written the plain number type, so the sign bit must be added after it.
    the_stack.type_words[i] = tw_stack_number | tw_signed;
}

// Equality within the tolerance does not carry over: 0 equals 1.5e-8 and that equals 3e-8, yet 0
// is less than 3e-8.
int compare_numbers(double a, double b)
{
    const double d = a - b;
    if (d < -2e-8) return -1;
    if (d > 2e-8) return 1;
    return 0;
}

// The left side decides the kind of comparison. A text on the right of a number counts as 0, a
// number on the right of a text as an empty text.
int compare_values(const ops_value& a, uint16_t tw_a, const ops_value& b, uint16_t tw_b)
{
    if (is_numeric_type(tw_a)) return compare_numbers(a.number, is_numeric_type(tw_b) ? b.number : 0.0);
    const int blen = is_numeric_type(tw_b) ? 0 : tw_b;
    return collate_compare(a.text, tw_a, blen ? b.text : "", blen);
}

// A NUL ends a text early, and a longer text is greater only if its rest has a byte above the
// blank: "AB" equals "AB  " but is less than "AB!".
int compare_text(const char* a, int alen, const char* b, int blen)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    // Eight bytes at a time over the common part. In a word that differs
    // the first differing byte decides at once when no NUL stands before
    // it (the bytes before it are equal, so a's say so) and neither of the
    // two is a NUL; any other word is finished byte by byte below.
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (alen >= 8 && blen >= 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, pa, 8);
        std::memcpy(&wb, pb, 8);
        // Marks the high bit of NUL bytes. A borrow can also mark a byte after a NUL, which does
        // no harm, since only the first mark counts.
        const uint64_t nuls = (wa - ones) & ~wa & highs;
        if (wa != wb) {
            if constexpr (std::endian::native == std::endian::little) {
                const int at = __builtin_ctzll(wa ^ wb) / 8;
                // Masks the bytes before the differing one. ABCDEFGH and ABCXEFGH differ at 3, so
                // the mask is 0xFFFFFF and the result 68 - 88 = -20. At 0 the shift would be by 64
                // bits, which is undefined.
                const uint64_t before = at ? ~0ull >> (64 - 8 * at) : 0;
                if ((nuls & before) == 0 && pa[at] != 0 && pb[at] != 0) return int(pa[at]) - int(pb[at]);
            }
            break;
        }
        if (nuls != 0) break;
        pa += 8, pb += 8, alen -= 8, blen -= 8;
    }
    while (alen > 0 && blen > 0 && *pa == *pb && *pa != 0) ++pa, ++pb, --alen, --blen;
    if (alen > 0 && *pa == 0) alen = 0;
    if (blen > 0 && *pb == 0) blen = 0;
    if (alen > 0 && blen > 0) return int(*pa) - int(*pb);
    for (; alen > 0 && *pa; ++pa, --alen)
        if (*pa > ' ') return 1;
    for (; blen > 0 && *pb; ++pb, --blen)
        if (*pb > ' ') return -1;
    return 0;
}

namespace {
inline uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }
}  // namespace

// Letters are compared as capitals, which also moves them against other characters: "a" is less
// than "_" here but greater in compare_text.
int compare_text_nocase(const char* a, int alen, const char* b, int blen)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    while (alen > 0 && blen > 0 && upper(*pa) == upper(*pb) && *pa != 0) ++pa, ++pb, --alen, --blen;
    if (alen > 0 && *pa == 0) alen = 0;
    if (blen > 0 && *pb == 0) blen = 0;
    if (alen > 0 && blen > 0) return int(upper(*pa)) - int(upper(*pb));
    for (; alen > 0 && *pa; ++pa, --alen)
        if (*pa > ' ') return 1;
    for (; blen > 0 && *pb; ++pb, --blen)
        if (*pb > ' ') return -1;
    return 0;
}

// Returns 0 for a match and -1 otherwise. Trailing blanks of the text are ignored, those of the
// pattern are not: "AB  " matches the pattern "AB", but "AB" does not match "AB ".
int like_match(const char* text, const char* pattern, int tlen, int plen, bool nocase)
{
    int t = 0, p = 0;
    int back_t = -1, back_p = -1;
    for (;;) {
        if (t >= tlen || p >= plen) {
            while (t < tlen && uint8_t(text[t]) <= ' ') ++t;
            while (p < plen && pattern[p] == '%') ++p;
            if (t >= tlen && p >= plen) return 0;
            if (back_p < 0 || back_t >= tlen) return -1;
            // Only the last '%' is retried, each time one character further on. For ABCBD and %BD
            // the rest BD is tried at A, B, C and then the second B, where it fits.
            t = ++back_t;
            p = back_p;
            continue;
        }
        if (pattern[p] == '%') {
            if (p == plen - 1) return 0;
            back_p = ++p;
            back_t = t;
            continue;
        }
        uint8_t tc = text[t] ? uint8_t(text[t]) : uint8_t(' ');
        uint8_t pc = uint8_t(pattern[p]);
        if (nocase) tc = upper(tc), pc = upper(pc);
        if (pc == '_' || tc == pc) {
            ++t, ++p;
            continue;
        }
        if (back_p < 0) return -1;
        t = ++back_t;
        p = back_p;
    }
}

int compare_texts(int flags, const char* a, int alen, const char* b, int blen)
{
    int f = flags;
    if (!(f & (cmp_collate | cmp_ascii))) f |= the_stack.default_compare_flags;
    if (!blen) b = "";
    // State -1 means not loaded yet and goes to collate_compare, which loads the table; with state
    // 0 the flags for case still decide.
    if ((f & cmp_collate) && collation().state != 0) return collate_compare(a, alen, b, blen);
    if (f & cmp_nocase) return compare_text_nocase(a, alen, b, blen);
    return compare_text(a, alen, b, blen);
}

int compare_top(int flags)
{
    const int i = need(2);
    const int left = i - 1;
    int outcome;
    if (flags & cmp_like) {
        outcome = like_match(the_stack.values[left].text, the_stack.values[i].text, text_length(left), text_length(i),
                             (flags & cmp_nocase) != 0) == 0
                      ? 0
                      : -1;
    } else if (is_numeric_type(the_stack.type_words[left])) {
        outcome = compare_values(the_stack.values[left], the_stack.type_words[left], the_stack.values[i],
                                 the_stack.type_words[i]);
    } else {
        outcome = compare_texts(flags, the_stack.values[left].text, text_length(left), the_stack.values[i].text,
                                text_length(i));
    }
    // The flags name the accepted outcomes, so "less or equal" has two bits set. A failed LIKE
    // counts as less.
    const int bit = outcome < 0 ? cmp_less : outcome == 0 ? cmp_equal : cmp_greater;
    const int truth = (flags & bit) ? 1 : 0;
    the_stack.top = left;
    // The first compare of an IN list or BETWEEN keeps its left operand for
    // the next one: the truth that does not decide the whole is returned
    // without storing anything.
    if (flags & cmp_keep_left) {
        // In 5 IN (3, 5) the false 5 = 3 keeps the 5 for the next compare; in 5 BETWEEN 1 AND 9
        // the true first half does.
        if ((flags & cmp_parent_or) ? truth == 0 : truth == 1) return truth;
    }
    if (flags & cmp_value) {
        set_number(left, truth);
    } else {
        // A truth that is not a value inside a larger expression ends it: it goes to the bottom
        // slot and the entries above are dropped.
        set_number(0, truth);
        the_stack.top = 0;
    }
    return truth;
}

void ops_table_error()
{
    hook_message("Internal error in operations table - aborting");
    hook_terminate(-1);
}

void stack_overflow()
{
    hook_message("Internal operations stack overflow - aborting");
    hook_terminate(-1);
}

void set_chain_runner(chain_runner runner) { the_runner = runner; }
// Until a runner is registered a chain yields 0.
int run_chain(uint32_t chain) { return the_runner ? the_runner(chain) : 0; }

}  // namespace quo
