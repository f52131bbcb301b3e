/*
 * Drives the calculator through button presses and compares the text on its display. A key string
 * becomes button ids in press, which collects the display after each press, while last starts from
 * a reset and keeps only the final display. The calculator's state is shared between calls, so a
 * sequence that must not inherit operands or memory needs reset_calculator first. The formatting
 * of values is also tested directly, with the error it reports.
 */
#include "frontend/core/calculator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quo;

namespace {
// Presses the buttons a key string names: digits, . + - * / = %, 'n' +/-,
// 'b' backspace, 'c' C, 'e' CE, and M C/R/S/+ as "mc" "mr" "ms" "m+";
// each press gives the display it shows.
std::vector<std::string> press(const std::string& keys, int precision = 6)
{
    using namespace calc_button;
    std::vector<std::string> shown;
    for (size_t i = 0; i < keys.size(); ++i) {
        const char k = keys[i];
        int id = 0;
        if (k >= '0' && k <= '9')
            id = digit_id(k - '0');
        else if (k == 'm' && i + 1 < keys.size()) {
            // Memory keys take two characters but make one press, so "5ms" gives two displays; a
            // second letter other than c, r or s counts as M+.
            const char n = keys[++i];
            id = n == 'c' ? memory_clear : n == 'r' ? memory_recall : n == 's' ? memory_store : memory_add;
        } else if (k == ' ')
            continue;
        else
            switch (k) {
            case '.': id = point; break;
            case '+': id = add; break;
            case '-': id = subtract; break;
            case '*': id = multiply; break;
            case '/': id = divide; break;
            case '=': id = equals; break;
            case '%': id = calc_button::percent; break;
            case 'n': id = sign; break;
            case 'b': id = calc_button::backspace; break;
            case 'c': id = clear; break;
            case 'e': id = clear_entry; break;
            }
        calc_press(id, false);
        shown.push_back(calc_display(precision));
    }
    return shown;
}

// The keys must hold at least one press, because back() on an empty vector is undefined.
std::string last(const std::string& keys, int precision = 6)
{
    reset_calculator();
    return press(keys, precision).back();
}
}  // namespace

TEST(Calculator, ButtonSequences)
{
    // Operators run left to right, so 10-4*2 is 12, and a second "=" repeats the last step: 2+3==
    // goes 5, then 8. Percent depends on the pending operator: after 200+ the 10 becomes 20, after
    // 50* it becomes 0.1. A seventeenth digit typed in is ignored.
    const struct {
        const char* keys;
        int precision;
        const char* shown;
    } table[] = {
        {"2+3=", 6, "5"},         {"2+3==", 6, "8"},        {"200+10%", 6, "20"},   {"200+10%=", 6, "220"},
        {"1/0=", 6, "ERROR"},     {"1/0=c", 6, "0"},        {"2/3=", 2, "0.66"},    {"2/3=", 0, "0"},
        {"2/3=", 6, "0.666667"},  {"10/4=", 6, "2.5"},      {"10-4*2=", 6, "12"},   {"1.05", 6, "1.05"},
        {"123.", 6, "123."},      {"12n", 6, "-12"},        {"12=n", 6, "-12"},     {"1.2bb", 6, "1"},
        {"7b", 6, "0"},           {"50*10%", 6, "0.1"},     {"50*10%=", 6, "5"},    {"5ms e mr", 6, "5"},   {"4ms 1m+ mr", 6, "5"},
        {"9+e3=", 6, "12"},       {"12345678901234567", 6, "1234567890123456"},
        {"9999999999999999*10=", 6, "OVERFLOW"},
    };
    for (const auto& row : table)
        EXPECT_EQ(last(row.keys, row.precision), row.shown) << row.keys << " at precision " << row.precision;
}

TEST(Calculator, TheShownStepsAndWhatOpeningKeeps)
{
    reset_calculator();
    // The second "2" is the display after "+", which leaves the first operand showing until a new
    // digit comes.
    EXPECT_EQ(press("2+3=="), (std::vector<std::string>{"2", "2", "3", "5", "8"}));
    // The values survive closing (EXIT takes the result as the operand); the
    // operators do not.
    calc_press(calc_button::exit, false);
    calc_open();
    EXPECT_EQ(calc_display(6), "8");
    // There is no reset before this, as the kept 8 has to serve as the left operand.
    EXPECT_EQ(press("+1="), (std::vector<std::string>{"8", "1", "9"}));
    // Shift turns "=" into "+", "8" into "*" and "5" into "%".
    reset_calculator();
    press("6");
    calc_press(calc_button::digit_8, true);
    press("7=");
    EXPECT_EQ(calc_display(6), "42");
    reset_calculator();
    press("3");
    calc_press(calc_button::equals, true);
    press("4=");
    EXPECT_EQ(calc_display(6), "7");
}

TEST(Calculator, FormattingCutsDecimalsAndKeepsSixteenDigits)
{
    int32_t error = 0;
    EXPECT_EQ(format_calc_value(0.125, 2, error), "0.12");  // dropped, not rounded
    EXPECT_EQ(format_calc_value(2.999999999, 6, error), "3");
    EXPECT_EQ(format_calc_value(-1.5, 6, error), "-1.5");
    EXPECT_EQ(format_calc_value(1234567890123.25, 6, error), "1234567890123.25");
    EXPECT_EQ(format_calc_value(123456789012345.25, 6, error), "123456789012345.2");  // digits left: 1
    EXPECT_EQ(error, 0);
    // 1e17 needs eighteen digits before the point, over the limit of sixteen, so only the error is
    // checked and the text is ignored.
    format_calc_value(1e17, 6, error);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(calc_memory_display(6), "0");
}
