// The calling rule of the built-in functions, as the routines that carry
// them out use it.
//
// The executor has pushed the n arguments left to right, so the last one is
// on top. A routine with arguments pops n - 1 of them and writes its result
// over the entry of the first (the deepest); one without arguments pushes a
// new entry. Either way the stack holds exactly one entry more than before
// the arguments were evaluated.
//
// A result written over an argument keeps that argument's type word and
// kind letter ("in place") unless the function names others. Numbers used
// as integers go through round_to_long.
#pragma once

#include "base/helpers.h"
#include "base/values/stack.h"
#include "base/values/storage.h"

#include <cstdint>
#include <string_view>

namespace quo {

// The longest text an entry can describe: a text's type word is its length,
// and a length reaching the lowest numeric bit would read as a number.
inline constexpr int max_stack_text = (tw_numeric & -tw_numeric) - 1;

// Index of the first of n arguments.
inline int first_arg(int n) { return stack().top - n + 1; }

// An argument as a number; a text entry counts as 0 (the table converts
// arguments before the call, and a mismatch must not read pointer bits).
inline double number_arg(int i)
{
    const ops_stack& s = stack();
    return is_numeric_type(s.type_words[i]) ? s.values[i].number : 0.0;
}
inline int32_t rounded_arg(int i) { return round_to_long(number_arg(i)); }

// An argument as a text, its bytes up to its length; a number entry counts
// as the empty text.
inline std::string_view text_arg(int i)
{
    const ops_stack& s = stack();
    const uint16_t tw = s.type_words[i];
    if (is_numeric_type(tw) || tw == 0 || !s.values[i].text) return {};
    return {s.values[i].text, tw};
}
inline bool is_number_arg(int i) { return is_numeric_type(stack().type_words[i]); }

// Results over the first argument at i: the entries above it are dropped.
// A number written over a text entry (a table that passes a text where a
// number belongs) makes the entry a number, so that no text is read at the
// number's bits.
inline void give_in_place(int i, double value)
{
    ops_stack& s = stack();
    s.values[i].number = value;
    if (!is_numeric_type(s.type_words[i])) {
        s.type_words[i] = tw_stack_number;
        s.kinds[i] = 'N';
    }
    s.top = i;
}
inline void give_number(int i, double value, uint16_t tw = tw_stack_number, uint16_t kind = 'N')
{
    ops_stack& s = stack();
    s.values[i].number = value;
    s.type_words[i] = tw;
    s.kinds[i] = kind;
    s.top = i;
}
inline void give_text(int i, const char* text, int length, uint16_t kind)
{
    ops_stack& s = stack();
    s.values[i].text = text;
    s.type_words[i] = uint16_t(length);
    s.kinds[i] = kind;
    s.top = i;
}

// Results of a call with argc arguments where argc may be 0 (functions
// without arguments, and those whose only argument may be left out).
inline void result_number(int argc, double value, uint16_t tw = tw_stack_number, uint16_t kind = 'N')
{
    if (argc == 0) {
        push_number(value, kind);
        stack().type_words[stack().top] = tw;
    } else {
        give_number(first_arg(argc), value, tw, kind);
    }
}
inline void result_text(int argc, const char* text, int length, uint16_t kind = 'A')
{
    if (argc == 0)
        push_text(text, uint16_t(length), kind);
    else
        give_text(first_arg(argc), text, length, kind);
}

// A text argument as a NUL-terminated copy in buf of size bytes: at most
// size - 1 characters, up to a NUL, trailing blanks cut.
const char* copy_text_arg(int i, char* buf, int size);
// The same without cutting the trailing blanks.
const char* copy_text_arg_whole(int i, char* buf, int size);

}  // namespace quo
