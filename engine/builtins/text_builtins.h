// The built-in functions on texts and on numbers as numbers: case, length,
// justification, joining and cutting of texts, numbers to texts and back
// with and without a picture, character codes, bit shifts, pattern matching,
// the verb-table lookup and the selector idx. Each is called by the
// dispatcher with its arguments on the operations stack and leaves its
// result in the entry of the first argument.
//
// A text result is either a new text in the string work area or a window
// onto the argument's own bytes (a moved pointer and a shorter length).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

// Limits that are part of the functions' behaviour.
inline constexpr int max_joined_text = 8000;   // concat, str_concat, right_justify
inline constexpr int max_picture_text = 299;   // format_picture's picture
inline constexpr int max_number_text = 99;     // num, valid_number
inline constexpr int max_pattern_text = 1023;  // pattern: the text and the pattern
inline constexpr int max_reserved_word = 79;   // reserved
inline constexpr int number_text_size = 30;    // str, fstr, zstr

// The length of a text without its trailing blanks and control bytes
// (string_length, right_justify): a padding of blanks goes eight bytes at
// a time.
size_t trimmed_length(const char* t, size_t n);

// The pieces of the routines below that the register regions
// (engine/region_texts.cpp) carry out too, so that both give the same.
// The characters of a text up to its first NUL.
size_t up_to_nul(const char* t, size_t n);
// A text's bytes with the letters from..from+25 turned into to..to+25
// (upper_case, lower_case), copied forward into p.
void fold_case_into(char* p, const char* t, size_t n, char from, char to);
// sub_string's window of a text of length characters from start to end
// (rounded): its length, the first character at offset.
int sub_string_window(int length, double start, double end, int& offset);
// str's characters of a number, at most number_text_size, into out (of
// at least 64 bytes): their count.
int str_characters(char* out, double value);
// num's value of a text: the number it holds up to its first NUL (within
// max_number_text characters), 0 when it holds none; valid set, and the
// number's type word.
double number_of_text(const char* t, size_t n, bool& valid, uint16_t& type_word);
// fstr's characters (fill ' ') and zstr's (fill '0') of a value with the
// digits and decimals asked for, at most number_text_size, into out (of
// at least 64 bytes): their count.
int fstr_characters(char* out, double value, double digits, double decimals, char fill);
// pattern's position of a pattern in a text, each up to its first NUL
// within max_pattern_text characters (the text ends with a newline).
int pattern_position(const char* t, size_t n, const char* p, size_t m);
// idx's choice (1 to values) by a selector.
int idx_choice(double selector, int values);

void do_idx(int arg_count);
void do_l_shift();
void do_r_shift();
void do_string_length();
void do_right_justify();
void do_left_justify();
void do_format_picture();
// valid_flag 0 for num (the value), 1 for valid_number (1 or 0).
void do_num(int valid_flag);
void do_str();
// fill ' ' for fstr, '0' for zstr.
void do_fstr(char fill);
void do_ascii_num();
void do_ascii_char();
void do_concat(int arg_count);
void do_str_concat(int arg_count);
void do_sub_string();
void do_lower_case();
void do_upper_case();
void do_pattern();
void do_reserved();

}  // namespace quo
