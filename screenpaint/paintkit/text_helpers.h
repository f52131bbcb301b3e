// Small text helpers of the painters' statement writers and lists.
#pragma once

namespace quo {

// n as decimal text into out; its length.
int uint_to_text(unsigned n, char* out);
// "[n]" for an occurrence above 0, "[]" for 0, nothing for a negative one;
// the length written (out ends in a NUL).
int subscript_text(int occurrence, char* out);
// "(n)" for a positive number at p, which moves past it (a NUL follows).
void put_paren_number(int n, char*& p);

}  // namespace quo
