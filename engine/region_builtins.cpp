// The built-ins of the fast forms (engine/region_builtins.h).
#include "engine/region_builtins.h"

#include "base/builtins.h"
#include "base/helpers.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/number_values.h"
#include "engine/builtins/str_work.h"
#include "engine/builtins/text_builtins.h"
#include "engine/fast_forms.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quo {

namespace {

// concat's longest text: the routine's own limit, within what a stack
// entry describes.
constexpr int joined_limit = std::min(max_joined_text, max_stack_text);

// The scan in region_function matches on code alone, so each code stands here once and the order
// of the rows carries no meaning.
struct text_function {
    uint16_t code;
    region_fn fn;
};

// idx is listed only as idx_number. region_function turns it into idx_text when the values after
// the selector are texts.
constexpr text_function text_functions[] = {
    {builtin_code("concat"), region_fn::concat},
    {builtin_code("str"), region_fn::str},
    {builtin_code("sub_string"), region_fn::sub_string},
    {builtin_code("upper_case"), region_fn::upper_case},
    {builtin_code("lower_case"), region_fn::lower_case},
    {builtin_code("string_length"), region_fn::string_length},
    {builtin_code("val"), region_fn::val},
    {builtin_code("pattern"), region_fn::pattern},
    {builtin_code("fstr"), region_fn::fstr},
    {builtin_code("zstr"), region_fn::zstr},
    {builtin_code("idx"), region_fn::idx_number},
};

// The built-ins on numbers alone, each as a routine on its arguments.
template <double (*F)(double)>
double one(const double* v) { return F(v[0]); }
// Reads v[0] and v[1], so a row using it must give 2 as its argument count. run_number fills three
// numbers whatever the count, so the wrappers never read past the array.
template <double (*F)(double, double)>
double two(const double* v) { return F(v[0], v[1]); }
template <double (*F)(double, double, double)>
double three(const double* v) { return F(v[0], v[1], v[2]); }
// std::sin is overloaded; this wrapper gives the table one function of the exact type the template
// takes. The angle is in radians.
double sine(double v) { return std::sin(v); }
double cosine(double v) { return std::cos(v); }
double tangent(double v) { return std::tan(v); }

// Any negative bound means that the result has no bound of its own.
constexpr double none = -1;
constexpr uint8_t itself = number_builtin::itself, zero = number_builtin::zero;
// A row's position is its index, which run_number takes from op.aux. The last two columns are
// promises to the region's whole-number code: hour's 23 says that the result is whole and no
// larger than 23 whatever the argument, while fraction has no such bound but gives 0 for a whole
// argument. A plain 0 in the last column is not_whole. A changed routine needs both columns
// checked again.
const number_builtin number_builtins[] = {
    {builtin_code("abs"), 1, one<abs_of>, none, itself},
    {builtin_code("integer"), 1, one<integer_of>, none, itself},
    {builtin_code("fraction"), 1, one<fraction_of>, none, zero},
    {builtin_code("sign_of"), 1, one<sign_of_value>, 1, 0},
    {builtin_code("square_root"), 1, one<square_root_of>, none, 0},
    {builtin_code("power_of"), 2, two<power_of_value>, none, 0},
    {builtin_code("sin"), 1, one<sine>, none, 0},
    {builtin_code("cos"), 1, one<cosine>, none, 0},
    {builtin_code("tan"), 1, one<tangent>, none, 0},
    {builtin_code("a_and"), 2, two<bits_and>, 2147483648.0, 0},
    {builtin_code("a_or"), 2, two<bits_or>, 2147483648.0, 0},
    {builtin_code("a_not"), 1, one<bits_not>, 2147483648.0, 0},
    {builtin_code("l_shift"), 2, two<shifted_left>, 2147483648.0, 0},
    {builtin_code("r_shift"), 2, two<shifted_right>, 4294967295.0, 0},
    {builtin_code("day"), 1, one<day_part>, 31, 0},
    {builtin_code("month"), 1, one<month_part>, 12, 0},
    {builtin_code("year"), 1, one<year_part>, 65535, 0},
    {builtin_code("dow"), 1, one<weekday_of>, 7, 0},
    {builtin_code("julian"), 3, three<julian_of>, 65535, 0},
    {builtin_code("days_in_month"), 2, two<days_in_month_of>, 31, 0},
    {builtin_code("leap_year"), 1, one<leap_year_of>, 1, 0},
    {builtin_code("add_month"), 3, three<months_added>, 65535, 0},
    {builtin_code("hour"), 1, one<hour_of>, 23, 0},
    {builtin_code("minute"), 1, one<minute_of>, 59, 0},
    {builtin_code("second"), 1, one<second_of>, 59, 0},
};

// Whether the engine's own routine carries out a code with arg_count
// arguments, allowed.
bool own_call(uint16_t code, int arg_count)
{
    const builtin_entry& row = builtin_row(code);
    return builtin_is_own(code) && builtin_allowed(code) && arg_count >= row.min_args && arg_count <= row.max_args;
}

// The bytes of [p, p + n) and [q, q + m) overlap (as addresses).
inline bool overlap(const char* p, size_t n, const char* q, size_t m)
{
    // As unsigned integers the differences wrap, so one compare tests both ends. With p at 100, n
    // 10 and q at 105, b - a is 5, below 10: overlap. With q at 95 and m 3, b - a wraps to a huge
    // number and a - b is 5, not below 3: none.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
    return (b - a < n) | (a - b < m);
}

// The texts of a join copied one after the other to p.
inline void join_into(char* p, const char** text, int first, int count, const int* lengths)
{
    // The step adds lengths[k] before k moves on; the other way round, the offset would grow by
    // the next text's length.
    for (int k = 0, at = 0; k < count; at += lengths[k], ++k) move_bytes(p + at, text[first + k], size_t(lengths[k]));
}

// A join whose new bytes lie over one of its texts: through a buffer.
[[gnu::noinline]] void join_through_buffer(char* p, int total, const char** text, int first, int count, const int* lengths)
{
    // Large enough because concat cuts the total to joined_limit before it calls this.
    char buffer[joined_limit];
    // Every source byte is read before the first byte at p is written, so the overlap cannot spoil
    // a text that is still to be copied.
    join_into(buffer, text, first, count, lengths);
    if (total) std::memcpy(p, buffer, size_t(total));
}

// concat: the texts up to their first NULs, joined up to the limit, in a
// new text of the work area. The routine joins them in a buffer first and
// then takes the area; here they go straight into the area unless its new
// bytes lie over one of them (after a wrap), where the buffer keeps them.
void concat(const region_op& op, const char** text, int* text_size)
{
    const int first = op.a, count = int(op.y);
    int lengths[fast_region::max_texts];
    int total = 0;
    for (int k = 0; k < count; ++k) {
        // Once the limit is reached the remaining texts count as empty. With 10 bytes left, a text
        // of 15 gives 10 and those after it give 0.
        const int n = total < joined_limit
                          ? int(std::min(up_to_nul(text[first + k], size_t(text_size[first + k])), size_t(joined_limit - total)))
                          : 0;
        lengths[k] = n;
        total += n;
    }
    char* p = alloc_str_work(unsigned(total));
    bool over = false;
    // Only the bytes to be copied are tested, not the whole text. An empty text whose address lies
    // inside the new bytes also sets over, which costs the detour through the buffer but gives the
    // same result.
    for (int k = 0; k < count; ++k) over |= overlap(p, size_t(total), text[first + k], size_t(lengths[k]));
    if (over)
        join_through_buffer(p, total, text, first, count, lengths);
    else
        join_into(p, text, first, count, lengths);
    // Set after the last read of the arguments, so op.d may be one of the argument registers.
    text[op.d] = p;
    text_size[op.d] = total;
}

}  // namespace

const number_builtin* number_builtin_of(uint16_t code, int arg_count)
{
    // The first row with the code decides: a wrong argument count or a replaced routine gives null
    // without looking further.
    for (const number_builtin& b : number_builtins)
        if (b.code == code) return b.args == arg_count && own_call(code, arg_count) ? &b : nullptr;
    return nullptr;
}

// b must be an element of the table itself, not a copy, since the index is the distance from its
// start; day's row gives 14.
uint32_t number_builtin_index(const number_builtin& b) { return uint32_t(&b - number_builtins); }
const number_builtin& number_builtin_at(uint32_t index) { return number_builtins[index]; }

bool region_function(uint16_t code, int arg_count, bool texts_after_first, region_fn& fn)
{
    // fn says only that it is a number built-in. Which one has to be carried separately, as the
    // index in op.aux.
    if (number_builtin_of(code, arg_count)) {
        fn = region_fn::number;
        return true;
    }
    for (const text_function& f : text_functions) {
        // From here every refusal leaves fn untouched. The upper limit on arguments also keeps
        // concat's lengths array within its size.
        if (f.code != code) continue;
        // idx chooses among two values or more, of one kind.
        if (!own_call(code, arg_count) || arg_count < (f.fn == region_fn::idx_number ? 2 : 1) ||
            arg_count > fast_region::max_texts)
            return false;
        fn = f.fn == region_fn::idx_number && texts_after_first ? region_fn::idx_text : f.fn;
        return true;
    }
    return false;
}

bool region_argument_is_text(region_fn fn, int k)
{
    switch (fn) {
    case region_fn::str:
    case region_fn::fstr:
    case region_fn::zstr:
    case region_fn::idx_number:
    case region_fn::number: return false;
    case region_fn::sub_string: return k == 0;
    case region_fn::idx_text: return k > 0;
    default: return true;
    }
}

bool region_result_is_text(region_fn fn)
{
    switch (fn) {
    case region_fn::string_length:
    case region_fn::val:
    case region_fn::pattern:
    case region_fn::idx_number:
    case region_fn::number: return false;
    default: return true;
    }
}

bool region_allocates(region_fn fn)
{
    // The two exceptions point into text that already exists, so their results hold only as long
    // as those bytes do.
    return region_result_is_text(fn) && fn != region_fn::sub_string && fn != region_fn::idx_text;
}

namespace {

void run_concat(const region_op& op, const char** text, int* text_size, double*) { concat(op, text, text_size); }

void run_str(const region_op& op, const char** text, int* text_size, double* r)
{
    char out[64];
    const int n = str_characters(out, r[op.a]);
    // Takes number_text_size bytes however short the number is. Asking for n instead would shift
    // where later texts land and where the area wraps.
    char* p = alloc_str_work(number_text_size);
    move_bytes(p, out, size_t(n));
    text[op.d] = p;
    text_size[op.d] = n;
}

void run_sub_string(const region_op& op, const char** text, int* text_size, double* r)
{
    int offset;
    // The window is worked out from the old length before either register is written, so op.d may
    // equal op.a. No bytes are copied.
    const int n = sub_string_window(text_size[op.a], r[op.b], r[op.x], offset);
    text[op.d] = text[op.a] + offset;
    text_size[op.d] = n;
}

template <char from, char to>
void run_fold_case(const region_op& op, const char** text, int* text_size, double*)
{
    // The whole length is folded, without the stop at a NUL that concat makes.
    const int n = text_size[op.a];
    char* p = alloc_str_work(unsigned(n));
    fold_case_into(p, text[op.a], size_t(n), from, to);
    text[op.d] = p;
    text_size[op.d] = n;
}

void run_string_length(const region_op& op, const char** text, int* text_size, double* r)
{
    r[op.d] = double(trimmed_length(text[op.a], size_t(text_size[op.a])));
}

void run_val(const region_op& op, const char** text, int* text_size, double* r)
{
    // The call needs places for the validity flag and the type word, but both are dropped: a
    // number register holds just the double.
    bool valid;
    uint16_t tw;
    r[op.d] = number_of_text(text[op.a], size_t(text_size[op.a]), valid, tw);
}

void run_pattern(const region_op& op, const char** text, int* text_size, double* r)
{
    r[op.d] = pattern_position(text[op.a], size_t(text_size[op.a]), text[op.b], size_t(text_size[op.b]));
}

template <char fill>
void run_fstr(const region_op& op, const char** text, int* text_size, double* r)
{
    char out[64];
    const int n = fstr_characters(out, r[op.a], r[op.b], r[op.x], fill);
    char* p = alloc_str_work(number_text_size);
    move_bytes(p, out, size_t(n));
    text[op.d] = p;
    text_size[op.d] = n;
}

// idx: the value chosen is the text or the number itself.
void run_idx_text(const region_op& op, const char** text, int* text_size, double* r)
{
    // op.y counts the selector too, so there are op.y - 1 values, and the choice counts from 1.
    // With op.b 5, op.y 4 and choice 2, k is 5 + 2 - 1 = 6, the second of registers 5 to 7.
    const int k = op.b + idx_choice(r[op.a], int(op.y) - 1) - 1;
    text[op.d] = text[k];
    text_size[op.d] = text_size[k];
}

void run_idx_number(const region_op& op, const char**, int*, double* r)
{
    r[op.d] = r[op.b + idx_choice(r[op.a], int(op.y) - 1) - 1];
}

void run_number(const region_op& op, const char**, int*, double* r)
{
    // All three registers are read even for a built-in of one argument, so op.b and op.x must be
    // valid register indexes in every such op.
    const double v[3] = {r[op.a], r[op.b], r[op.x]};
    r[op.d] = number_builtins[op.aux].run(v);
}

}  // namespace

// In the order of region_fn.
const region_routine region_routines[] = {
    run_concat, run_str, run_sub_string, run_fold_case<'a', 'A'>, run_fold_case<'A', 'a'>, run_string_length, run_val,
    run_pattern, run_fstr<' '>, run_fstr<'0'>, run_idx_text, run_idx_number, run_number,
};
static_assert(std::size(region_routines) == size_t(region_fn::number) + 1);

}  // namespace quo
