// The text built-ins of a register region (engine/region_texts.h).
#include "engine/region_texts.h"

#include "base/builtins.h"
#include "base/helpers.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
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

struct text_function {
    uint16_t code;
    region_text_fn fn;
};

constexpr text_function text_functions[] = {
    {builtin_code("concat"), region_text_fn::concat},
    {builtin_code("str"), region_text_fn::str},
    {builtin_code("sub_string"), region_text_fn::sub_string},
    {builtin_code("upper_case"), region_text_fn::upper_case},
    {builtin_code("lower_case"), region_text_fn::lower_case},
    {builtin_code("string_length"), region_text_fn::string_length},
    {builtin_code("val"), region_text_fn::val},
};

// The bytes of [p, p + n) and [q, q + m) overlap (as addresses).
inline bool overlap(const char* p, size_t n, const char* q, size_t m)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(q);
    return (b - a < n) | (a - b < m);
}

// The texts of a join copied one after the other to p.
inline void join_into(char* p, const char** text, int first, int count, const int* lengths)
{
    for (int k = 0, at = 0; k < count; at += lengths[k], ++k) move_bytes(p + at, text[first + k], size_t(lengths[k]));
}

// A join whose new bytes lie over one of its texts: through a buffer.
[[gnu::noinline]] void join_through_buffer(char* p, int total, const char** text, int first, int count, const int* lengths)
{
    char buffer[joined_limit];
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
        const int n = total < joined_limit
                          ? int(std::min(up_to_nul(text[first + k], size_t(text_size[first + k])), size_t(joined_limit - total)))
                          : 0;
        lengths[k] = n;
        total += n;
    }
    char* p = alloc_str_work(unsigned(total));
    bool over = false;
    for (int k = 0; k < count; ++k) over |= overlap(p, size_t(total), text[first + k], size_t(lengths[k]));
    if (over)
        join_through_buffer(p, total, text, first, count, lengths);
    else
        join_into(p, text, first, count, lengths);
    text[op.d] = p;
    text_size[op.d] = total;
}

}  // namespace

bool region_text_function(uint16_t code, int arg_count, region_text_fn& fn)
{
    for (const text_function& f : text_functions) {
        if (f.code != code) continue;
        const builtin_entry& row = builtin_row(code);
        if (!builtin_is_own(code) || !builtin_allowed(code) || arg_count < row.min_args || arg_count > row.max_args ||
            arg_count < 1 || arg_count > fast_region::max_texts)
            return false;
        fn = f.fn;
        return true;
    }
    return false;
}

bool region_text_argument(region_text_fn fn, int k)
{
    switch (fn) {
    case region_text_fn::str: return false;
    case region_text_fn::sub_string: return k == 0;
    default: return true;
    }
}

bool region_text_result(region_text_fn fn) { return fn != region_text_fn::string_length && fn != region_text_fn::val; }

bool region_text_allocates(region_text_fn fn) { return region_text_result(fn) && fn != region_text_fn::sub_string; }

namespace {

void run_concat(const region_op& op, const char** text, int* text_size, double*) { concat(op, text, text_size); }

void run_str(const region_op& op, const char** text, int* text_size, double* r)
{
    char out[64];
    const int n = str_characters(out, r[op.a]);
    char* p = alloc_str_work(number_text_size);
    move_bytes(p, out, size_t(n));
    text[op.d] = p;
    text_size[op.d] = n;
}

void run_sub_string(const region_op& op, const char** text, int* text_size, double* r)
{
    int offset;
    const int n = sub_string_window(text_size[op.a], r[op.b], r[op.x], offset);
    text[op.d] = text[op.a] + offset;
    text_size[op.d] = n;
}

template <char from, char to>
void run_fold_case(const region_op& op, const char** text, int* text_size, double*)
{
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
    bool valid;
    uint16_t tw;
    r[op.d] = number_of_text(text[op.a], size_t(text_size[op.a]), valid, tw);
}

}  // namespace

// In the order of region_text_fn.
const region_text_routine region_text_routines[] = {
    run_concat, run_str, run_sub_string, run_fold_case<'a', 'A'>, run_fold_case<'A', 'a'>, run_string_length, run_val,
};
static_assert(std::size(region_text_routines) == size_t(region_text_fn::val) + 1);

}  // namespace quo
