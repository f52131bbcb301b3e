// Pieces shared by the picture formatter and the default layouts of values.
#pragma once

#include <cstdint>

namespace quo::format_parts {

// Writes the n lowest digits of the whole number x (not negative) with
// leading zeros; returns what is left above them, 0 when it fit.
double put_digits(double x, int n, char* out);
// Writes the integer digits and then the decimals of magnitude (not
// negative), int_digits + decimals digits with leading zeros. The fraction
// is scaled and rounded (the system's rule) apart from the whole part, so
// that every whole number a double holds keeps all its digits: scaling the
// whole value first would lose digits past 2^53. Returns what is left above
// the integer digits, 0 when it fit.
double put_scaled_digits(double magnitude, int int_digits, int decimals, char* out);
// Two digits of v (0-99).
void put_two_digits(char* out, int v);
// The month's name in three positions: the default names' first three
// letters in capitals, the settings' names up to three characters as they
// are. Returns how many it wrote; a short name writes fewer and the caller
// puts the missing blanks after its whole output.
int put_month_name(char* out, int month);

}  // namespace quo::format_parts
