/*
 * Works as a small state machine over one shared state. Button presses enter through calc_press,
 * which either edits the number being typed or ends it: finish_and_apply turns the typed digits
 * into the operand and combines that with the result under the waiting or repeated operator. Until
 * then the digits are kept as two whole numbers with counts, so display and backspace work on
 * exactly what was typed. Operators run left to right without precedence: 2 + 3 * 4 = gives 20.
 * Showing a result can itself raise the overflow error.
 */
#include "frontend/core/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/textwin/bridge.h"
#include "base/textwin/windows.h"

namespace quo {

namespace {
calculator_state the_calculator;
constexpr int max_digits = 16;

// Rounds half up from a fraction of 0.49999998, as every rounding of the
// calculator does.
double round_half(double x) { return std::floor(x + 0.50000002); }

const int digit_ids[10] = {calc_button::digit_0, calc_button::digit_1, calc_button::digit_2, calc_button::digit_3,
                           calc_button::digit_4, calc_button::digit_5, calc_button::digit_6, calc_button::digit_7,
                           calc_button::digit_8, calc_button::digit_9};

bool is_operator(int id)
{
    return id == calc_button::divide || id == calc_button::multiply || id == calc_button::subtract ||
           id == calc_button::add;
}

// The typed number ends: it becomes the operand (only while typing), and
// the pending operator, else the repeated one, combines it with the result.
void finish_and_apply()
{
    calculator_state& c = the_calculator;
    if (c.entry_state == 1) {
        // The decimals are held as a whole number and point_count is one more than how many there
        // are: 3.25 has typed_fraction 25 and point_count 3, so two divisions give 0.25.
        double fraction = c.typed_fraction;
        for (int i = 1; i < c.point_count; ++i)
            fraction /= 10;
        c.operand = fraction + c.typed_integer;
        if (c.typed_sign)
            c.operand = -c.operand;
    }
    c.entry_state = 0;
    // With neither operator set the operand simply becomes the result, which press_percent and
    // store_memory rely on. The operand outlives the call, so 2 + 3 = = gives 5 and then 8.
    switch (c.pending_op ? c.pending_op : c.repeat_op) {
    case calc_button::divide:
        if (c.operand == 0)
            c.error = 1;
        else
            c.result = c.result / c.operand;
        break;
    case calc_button::multiply: c.result = c.operand * c.result; break;
    case calc_button::subtract: c.result = c.result - c.operand; break;
    case calc_button::add: c.result = c.operand + c.result; break;
    default: c.result = c.operand; break;
    }
}

// A repeated operation ends before a new one starts from the result.
void end_repeat()
{
    calculator_state& c = the_calculator;
    // After 2 + 3 = a following + would otherwise add 3 once more in finish_and_apply. With the
    // operand set to 5 and the repeat cleared, that call yields 5 again.
    if (c.repeat_op) {
        c.operand = c.result;
        c.repeat_op = 0;
    }
}

void start_number()
{
    calculator_state& c = the_calculator;
    c.entry_state = 1;
    c.typed_integer = c.typed_fraction = 0;
    c.digit_count = c.point_count = c.typed_sign = 0;
}

void type_digit(int d)
{
    calculator_state& c = the_calculator;
    // A number typed after "=" starts a new calculation, so the repeat is dropped; a waiting
    // operator stays.
    if (c.entry_state != 1) {
        start_number();
        c.repeat_op = 0;
    }
    if (d < 0) {  // the point
        if (c.point_count == 0)
            c.point_count = 1;
        return;
    }
    // Digits on both sides of the point share this limit, leading zeros included; further ones are
    // ignored.
    if (c.digit_count >= max_digits)
        return;
    ++c.digit_count;
    if (c.point_count > 0) {
        ++c.point_count;
        c.typed_fraction = c.typed_fraction * 10 + d;
    } else {
        c.typed_integer = c.typed_integer * 10 + d;
    }
}

void press_backspace()
{
    calculator_state& c = the_calculator;
    if (c.entry_state != 1)
        return;
    if (c.point_count > 0) {
        // From 3.25 point_count goes from 3 to 2 and the fraction from 25 to 2. From "3." it goes
        // to 0: only the point is removed, so digit_count stays.
        if (--c.point_count > 0) {
            --c.digit_count;
            c.typed_fraction = std::floor(c.typed_fraction / 10);
        }
        return;
    }
    if (c.digit_count > 0) {
        --c.digit_count;
        c.typed_integer = std::floor(c.typed_integer / 10);
    }
    if (c.digit_count == 0)
        start_number();
}

void press_percent()
{
    calculator_state& c = the_calculator;
    if (!c.pending_op)
        return;
    end_repeat();
    if (c.entry_state == 1) {
        // The typed number becomes the operand; the result is untouched.
        const int16_t pending = c.pending_op;
        const double result = c.result;
        // With both operators cleared finish_and_apply can only copy the typed number, so the
        // waiting operation is not carried out early and a typed 0 raises no division error here.
        c.pending_op = 0;
        c.repeat_op = 0;
        finish_and_apply();
        c.result = result;
        c.pending_op = pending;
    }
    // 200 * 10 % makes the operand 0.1, while 200 + 10 % makes it 20, a tenth of the result; "="
    // then gives 20 and 220.
    if (c.pending_op == calc_button::divide || c.pending_op == calc_button::multiply)
        c.operand = c.operand / 100;
    else
        c.operand = c.operand / 100 * c.result;
    c.entry_state = -1;
}

void store_memory(bool add)
{
    calculator_state& c = the_calculator;
    if (c.error)
        return;
    end_repeat();
    // A waiting operation is completed first, so 2 + 3 followed by a memory key stores or adds 5.
    finish_and_apply();
    c.pending_op = 0;
    c.memory = add ? c.memory + c.result : c.result;
    c.operand = c.result;
}

std::string typed_text()
{
    const calculator_state& c = the_calculator;
    std::string s = c.typed_sign ? "-" : "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", c.typed_integer);
    s += buffer;
    if (c.point_count > 0) {
        s += '.';
        if (c.point_count > 1) {
            // Padding to the number of decimals keeps leading zeros: 1.05 holds typed_fraction 5
            // and point_count 3, which prints as "05".
            std::snprintf(buffer, sizeof buffer, "%0*.0f", c.point_count - 1, c.typed_fraction);
            s += buffer;
        }
    }
    return s;
}
}  // namespace

int calc_button::digit_id(int n) { return n >= 0 && n <= 9 ? digit_ids[n] : 0; }

int calc_button::digit_of(int id)
{
    for (int n = 0; n < 10; ++n)
        if (digit_ids[n] == id)
            return n;
    return -1;
}

calculator_state& calculator() { return the_calculator; }
void reset_calculator() { the_calculator = calculator_state{}; }

void calc_open()
{
    calculator_state& c = the_calculator;
    c.entry_state = 0;
    c.pending_op = c.repeat_op = 0;
}

void calc_press(int id, bool shift)
{
    using namespace calc_button;
    calculator_state& c = the_calculator;
    // Must come before the digit lookup, or Shift with 8 or 5 would type the digit.
    if (shift) {
        if (id == equals)
            id = add;
        else if (id == digit_8)
            id = multiply;
        else if (id == digit_5)
            id = calc_button::percent;
    }
    if (const int d = digit_of(id); d >= 0) {
        type_digit(d);
        return;
    }
    if (is_operator(id)) {
        end_repeat();
        finish_and_apply();
        c.pending_op = static_cast<int16_t>(id);
        return;
    }
    switch (id) {
    case point: type_digit(-1); break;
    case equals:
        finish_and_apply();
        // The operator moves to the repeat only when one was waiting, so further presses of "="
        // keep the earlier one.
        if (c.pending_op) {
            c.repeat_op = c.pending_op;
            c.pending_op = 0;
        }
        break;
    case calc_button::percent: press_percent(); break;
    case sign:
        if (c.entry_state == 1)
            c.typed_sign = !c.typed_sign;
        else if (c.entry_state == -1)
            c.operand = -c.operand;
        else
            c.result = -c.result;
        break;
    case calc_button::backspace: press_backspace(); break;
    case clear: {
        // The whole state is replaced, memory included.
        const calculator_state fresh;
        c = fresh;
        break;
    }
    case clear_entry:
        // The result and a waiting operator stay, so 2 + 5, clear entry, 3 = gives 5.
        start_number();
        c.error = 0;
        c.operand = 0;
        break;
    case memory_clear: c.memory = 0; break;
    case memory_recall:
        // With an operator waiting, the result is its left operand and must be kept; the memory
        // then serves as the right one.
        if (!c.pending_op)
            c.result = c.memory;
        c.operand = c.memory;
        c.repeat_op = 0;
        c.entry_state = -1;
        break;
    case memory_store: store_memory(false); break;
    case memory_add: store_memory(true); break;
    case send:
    case exit: c.operand = c.result; break;
    default: break;
    }
}

std::string format_calc_value(double value, int precision, int32_t& error)
{
    std::string out(value < 0 ? 1 : 0, '-');
    const double v = value < 0 ? -value : value;
    double whole = std::floor(v);
    const double fraction = v - whole;
    long long sixths = 0;
    if (fraction >= 0.99999999) {
        whole += 1;
    } else {
        sixths = static_cast<long long>(round_half(fraction * 1e6));
        // Rounding to millionths can reach a full unit, as 0.9999996 does, and must carry into the
        // integer part.
        if (sixths >= 1000000) {
            whole += 1;
            sixths = 0;
        }
    }
    // The integer digits from the right, at most 16.
    std::string digits;
    double rest = whole;
    do {
        const double tenth = rest / 10;
        double next = std::floor(tenth);
        // Takes the last digit from the remainder of a tenth: 1234 gives 123.4, hence digit 4 and
        // 123 left. Rounding absorbs the inexact fraction, and a rounded 10 carries into the next
        // digit.
        int d = static_cast<int>(round_half((tenth - next) * 10));
        if (d >= 10) {
            d -= 10;
            next += 1;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + d));
        rest = next;
    } while (rest > 0 && digits.size() < max_digits);
    if (rest > 0)
        error = -1;
    out += digits;
    // Decimals get only the places the integer digits leave free; a negative precision counts as
    // 0. The six-digit text is then cut, so 0.129 at precision 2 shows 0.12.
    const int decimals = std::min({static_cast<int>(max_digits - digits.size()), std::max(precision, 0), 6});
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%06lld", sixths);
    std::string shown(buffer, static_cast<size_t>(decimals));
    while (!shown.empty() && shown.back() == '0')
        shown.pop_back();
    if (!shown.empty())
        out += "." + shown;
    return out;
}

std::string calc_display(int precision)
{
    calculator_state& c = the_calculator;
    // A typed number is shown even while an error stands; once it is ended the error shows again,
    // until a clear key resets it.
    if (c.entry_state == 1)
        return typed_text();
    if (c.error == 0) {
        const std::string text = format_calc_value(c.entry_state == -1 ? c.operand : c.result, precision, c.error);
        if (c.error == 0)
            return text;
    }
    return c.error == 1 ? "ERROR" : "OVERFLOW";
}

std::string calc_memory_display(int precision)
{
    // A local error keeps a memory value that is too long from putting the calculator itself into
    // error.
    int32_t error = 0;
    const std::string text = format_calc_value(the_calculator.memory, precision, error);
    return error ? "OVERFLOW" : text;
}

bool calc_send(int precision)
{
    calculator_state& c = the_calculator;
    if (c.error)
        return false;
    const std::string text = calc_display(precision);
    // Without a focused edit field no text is placed, but the call still succeeds.
    if (win_rec* w = screen().focus; w && w->current_obj && w->current_obj->type == obj_type::edit_field)
        gui_change_obj(w->current_obj, 0, 0, -1, -1, 0, 0, text.c_str());
    c.operand = c.result;
    return true;
}

}  // namespace quo
