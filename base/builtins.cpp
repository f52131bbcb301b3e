// Checks of the built-in function table, made once when it compiles: every
// code lies in 1-202, the spellings of one code stand together and agree in
// everything but the word, and no word has two rows.
#include "base/builtins.h"

namespace quo {

namespace {

constexpr bool same_function(const builtin_function& a, const builtin_function& b)
{
    if (a.result_type != b.result_type || a.kind != b.kind) return false;
    for (int k = 0; k < 7; ++k)
        if (a.args[k] != b.args[k]) return false;
    return true;
}

constexpr bool codes_in_range()
{
    for (const builtin_function& f : builtin_functions)
        if (f.code < 1 || f.code > last_builtin_code) return false;
    return true;
}

constexpr bool spellings_together_and_alike()
{
    const size_t n = std::size(builtin_functions);
    for (size_t i = 0; i < n; ++i) {
        bool left_group = false;
        for (size_t j = i + 1; j < n; ++j) {
            const builtin_function& a = builtin_functions[i];
            const builtin_function& b = builtin_functions[j];
            if (a.code != b.code) {
                left_group = true;
                continue;
            }
            if (left_group || !same_function(a, b)) return false;
        }
    }
    return true;
}

constexpr bool words_unique()
{
    for (const builtin_function& a : builtin_functions)
        for (const builtin_function& b : builtin_functions)
            if (&a != &b && std::string_view(a.word) == b.word) return false;
    return true;
}

static_assert(codes_in_range(), "a built-in code outside 1-202");
static_assert(spellings_together_and_alike(), "the spellings of a built-in code are apart or differ");
static_assert(words_unique(), "a built-in word with two rows");

}  // namespace

}  // namespace quo
