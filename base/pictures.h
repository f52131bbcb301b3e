// Pictures: the display formats of fields (the PICTURE clause of screens and
// reports, and the format argument of the formatting built-ins), the default
// layout of values shown without one, and the reading of typed numbers.
//
// A picture text is written in small letters; a repeat count "(n)" after
// 9 z * $ - s , b % / : blank and x stands for n copies. compile_picture
// checks it and expands it into one character per position:
//
//   9 z *      digit; z blanks and * stars a leading zero
//   $          currency sign; a run of them floats (bytes 0x9C and 0xA3 count as '$')
//   -          sign position (also written s); a run of them floats
//   ( )        shown for a negative value; '(' only as the first character
//   c d        CR / DR for a negative value (two positions each)
//   .          decimal point (also written v); t: one that is blanked with
//              the decimals after it when they are all zero
//   , b        grouping separator once a digit has shown; blank
//   % / : ' '  inserted as they are
//   D M m Y y  day, month, month name (3), two- and four-digit year (dd mm mmm yy yyyy)
//   H h I S P  hour (24 or 12-hour clock), minutes, seconds, AM/PM (hh, mm after
//              a time element, ss, am or pm)
//   x          a text position; it expands to nothing
//
// In a picture with a date or time element the blank, ',', '/', ':', 'b',
// '-' and '.' are plain inserted characters.
#pragma once

#include "base/type_word.h"

#include <cstdint>
#include <string_view>

namespace quo {

constexpr int picture_capacity = 49;    // expanded characters a picture may have
constexpr int max_picture_width = 196;  // display width of any but a text picture (yyyy is four wide)
constexpr int max_number_digits = 62;   // integer digits and decimals of any type word

// Type words of date and of time (or date-time) pictures.
constexpr uint16_t date_picture_type = 0x2080;
constexpr uint16_t time_picture_type = 0x2100;

// A compiled picture.
struct picture {
    char text[picture_capacity + 1] = {};  // the expanded picture, NUL-terminated
    uint16_t width = 0;                    // display width
    uint16_t type = 0;                     // type word of the values it shows
    bool dr = false;                       // written with dr: DR is the negative form
};

// The formatter's state.
struct picture_state {
    picture compiled;       // the last compile_picture; callers copy what they keep
    double work_value = 0;  // the value picture_digits takes apart
    // Set by a caller (or by the formatter) when a value cannot be shown:
    // the next formatting shows '?' in every position and clears it.
    bool overflow = false;
    // '.' as the decimal point whatever the locale, for text-file records;
    // cleared by every format_value.
    bool fixed_point = false;
};

picture_state& pictures();
void reset_picture_state();

// Checks and expands a picture into pictures().compiled: -1 for a bad
// picture, 0 for a plain one (digits only, or text only), 1 for one that
// needs format_picture.
int compile_picture(std::string_view text);

// Formats value through an expanded picture; writes its display width of
// characters to out (no terminator) and returns that width. A value too
// large for the picture is shown as a plain number of the same width;
// one that cannot be shown at all as '?' in every position.
int format_picture(char* out, double value, uint16_t type_word, std::string_view expanded, char kind);
// format_picture with kind 'N'.
int format_number(char* out, double value, uint16_t type_word, std::string_view expanded);
// The date and time part of format_picture. Kinds D (a day number), T
// (seconds since midnight), J (GMT seconds since 1970, shown in local time)
// and L (local seconds); any other kind is chosen by the picture and value.
int format_date_picture(char* out, double value, std::string_view expanded, char kind);

// The digits of pictures().work_value for type_word: its integer digits and
// decimals with leading zeros and a terminator (out holds
// max_number_digits + 1). 0 for a positive value, 1 for a negative one, -1
// when it does not fit (or the overflow flag is set), -2 for a negative
// value of an unsigned type while a division by zero is fatal (the strict
// setting); otherwise such a value shows its magnitude.
int picture_digits(uint16_t type_word, char* digits);

// The default layout of a value without a picture, by kind: D "DD-MMM-YYYY"
// (11), J and L the date, a blank and "HH:MM:SS" (20), T "HH:MM:SS" (8),
// any other a number right-aligned in its type's digits, with the sign
// position of a signed type and the currency sign for kind '1' (E notation
// when too large). Returns the width written (no terminator).
int format_value(char* out, double value, uint16_t type_word, char kind);
// A text (kinds A and S) in the type's length: NUL shows as a blank, other
// control characters as '?', blanks fill the rest.
int format_value(char* out, std::string_view text, uint16_t type_word, char kind);
// A number in its shortest text (str and the values a program returns):
// format_value of kind N with 18 integer digits and 8 decimals, signed,
// without the leading blanks, the trailing zero decimals and a point left at
// the end; a value in E notation keeps its exponent whole, and a negative
// value that rounds to zero is "0". Returns the length (at most 28).
int format_shortest_number(char* out, double value);

// Reads a typed number: 0 with its value and type word (integer digits,
// decimals, 0x4000 and 0x400 when negative), or -1 for text that is not a
// number. A currency sign and a sign may lead; a trailing '-', CR (DR after
// a picture written with dr) may follow; grouping separators are skipped.
int parse_number(std::string_view text, uint16_t& type_word, double& value);
// Reads a number in the E notation that format_value gives a number too
// large for its digits ([-]d[.ddd]E+n, blanks around it): true with its
// value. The values a program returns and the arguments it is given come
// back through it, so that such a number is read as it was written.
bool parse_e_notation(std::string_view text, double& value);

}  // namespace quo
