// The pattern language of directory listings and of the pattern built-in.
// Case-sensitive; a pattern is made of these elements:
//
//     c        any other character matches itself
//     \c       the character c itself, whatever it is
//     ?        any one character except a newline
//     [set]    one character of the set; a-z inside is a range (a '-' first
//              or last is itself); \c inside is c itself; ']' ends the set
//     [~set]   one character that is not in the set
//     e*       the element e zero or more times ('*' with no element before
//              it is itself)
//     ^ or ~   at the start: the match begins at the start of the text
//     $        at the end: the match ends at the end of the text or before
//              a newline
//
// A pattern with a set that is never closed matches nothing.
#pragma once

namespace quo {

// The 1-based position in text where the pattern first matches, trying
// each position from the left (only the first one when anchored), 0 when it
// matches nowhere.
int match_pattern(const char* text, const char* pattern);
// 1 when the pattern matches beginning at text, else 0. at_start tells that
// text is the start of the whole text, where the start anchor may match.
int match_pattern_at(const char* text, const char* pattern, int at_start);

}  // namespace quo
