/*
 * Answers arithmetic, bit, trigonometric, random and colour calls by replacing the arguments on
 * the operations stack with one number. Each routine passes its own fixed argument count to
 * first_arg, ignoring the count it is called with, reads its numbers and writes the result over
 * the first entry. The rules for odd values live mostly in number_values.h; only the random seed
 * outlasts a call.
 */
#include "engine/builtins/calling.h"
#include "engine/builtins/inline_builtins.h"
#include "engine/builtins/number_values.h"
#include "engine/builtins/state.h"

#include <cmath>

namespace quo {

void do_a_and(int)
{
    const int i = first_arg(2);
    give_in_place(i, bits_and(number_arg(i), number_arg(i + 1)));
}

void do_abs(int)
{
    const int i = first_arg(1);
    give_in_place(i, abs_of(number_arg(i)));
}

void do_a_not(int)
{
    const int i = first_arg(1);
    give_in_place(i, bits_not(number_arg(i)));
}

void do_a_or(int)
{
    const int i = first_arg(2);
    give_in_place(i, bits_or(number_arg(i), number_arg(i + 1)));
}

void do_fraction(int)
{
    const int i = first_arg(1);
    give_in_place(i, fraction_of(number_arg(i)));
}

void do_integer(int)
{
    const int i = first_arg(1);
    give_in_place(i, integer_of(number_arg(i)));
}

void do_power_of(int)
{
    const int i = first_arg(2);
    // A negative base with a fractional exponent gives 0, not NaN: -8 to the power 0.5 is 0.
    give_in_place(i, power_of_value(number_arg(i), number_arg(i + 1)));
}

void do_sign_of(int)
{
    const int i = first_arg(1);
    give_number(i, sign_of_value(number_arg(i)), 0x4420);
}

void do_square_root(int)
{
    const int i = first_arg(1);
    give_in_place(i, square_root_of(number_arg(i)));
}

void do_sin(int)
{
    const int i = first_arg(1);
    give_in_place(i, std::sin(number_arg(i)));
}

void do_cos(int)
{
    const int i = first_arg(1);
    give_in_place(i, std::cos(number_arg(i)));
}

void do_tan(int)
{
    const int i = first_arg(1);
    give_in_place(i, std::tan(number_arg(i)));
}

// A linear congruential generator of 15-bit numbers; the same seed gives
// the same sequence on every platform.
void do_random(int)
{
    const int i = first_arg(1);
    builtin_state& st = builtins();
    // An argument of 0 continues the sequence, any other restarts it: a seed of 1 answers 16838.
    if (const int32_t seed = rounded_arg(i)) st.random_seed = uint32_t(seed);
    st.random_seed = st.random_seed * 1103515245u + 12345u;
    give_number(i, (st.random_seed >> 16) & 0x7FFF);
}

// 24-bit red-green-blue (red in the low byte) to the front end's colour
// code: five bits of each colour below bit 0x8000.
void do_rgb_to_color(int)
{
    const int i = first_arg(1);
    const int32_t rgb = rounded_arg(i);
    double code = 0;
    if (rgb >= 0) {
        const int red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
        // Pure red, 255, gives 0x8000 + 31 * 1024 = 0xFC00; a negative argument skips this and
        // gives 0.
        code = 0x8000 + (red / 8) * 1024 + (green / 8) * 32 + blue / 8;
    }
    give_in_place(i, code);
}

}  // namespace quo
