// The workstation's desk calculator: doubles, up to 16 integer digits, and
// as many decimals as the calc_prec setting allows. The buttons act on one
// process-wide state, which survives closing the dialog. The dialog only
// presses buttons and shows the two texts below.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// The calculator's buttons by their control ids.
namespace calc_button {
inline constexpr int digit_0 = 1041, digit_1 = 1038, digit_2 = 1039, digit_3 = 1040, digit_4 = 1037,
                     digit_5 = 1036, digit_6 = 1035, digit_7 = 1032, digit_8 = 1033, digit_9 = 1034;
inline constexpr int point = 1043, sign = 1042, divide = 1044, multiply = 1045, subtract = 1046, add = 1047,
                     equals = 1050, percent = 1059, clear = 1051, clear_entry = 1053, backspace = 1060,
                     memory_clear = 1055, memory_recall = 1056, memory_store = 1057, memory_add = 1058,
                     send = 1048, exit = 1049;
// The id of digit n (0 to 9); the digit of an id, -1 for another button.
int digit_id(int n);
int digit_of(int id);
}  // namespace calc_button

struct calculator_state {
    double result = 0;   // the accumulator
    double operand = 0;  // the last operand; shown after MR and %
    double memory = 0;
    int32_t entry_state = 0;  // 1 typing a number, 0 showing the result, -1 the operand
    int32_t error = 0;        // 1 division by zero, -1 too many digits
    int16_t pending_op = 0;   // the operator button waiting for its right operand
    int16_t repeat_op = 0;    // the operator that "=" repeats
    double typed_integer = 0;   // the digits typed before the point, as a number
    double typed_fraction = 0;  // those typed after it
    int32_t digit_count = 0;    // at most 16
    int32_t point_count = 0;    // 0 no point, 1 a point, n+1 after n decimals
    int32_t typed_sign = 0;
};
calculator_state& calculator();
void reset_calculator();

// The dialog opens: the typing state and both operators are cleared; the
// values stay from the last use.
void calc_open();
// A button pressed (shift: the Shift key held, so that "=" acts as "+",
// "8" as "*" and "5" as "%"). SEND and EXIT only take the result into the
// operand here; the dialog does the rest.
void calc_press(int id, bool shift);
// What the display and the memory display show.
std::string calc_display(int precision);
std::string calc_memory_display(int precision);
// A value as the calculator shows it: at most 16 integer digits and
// min(the digits left, precision, 6) decimals cut (not rounded), no
// trailing zeros. Too many integer digits set error to -1.
std::string format_calc_value(double value, int precision, int32_t& error);
// SEND: the display becomes the text of the field being edited (the current
// input window's current object, when it is an input field) and the result
// the operand. False, and nothing done, while an error is shown: the dialog
// stays open.
bool calc_send(int precision);

}  // namespace quo
