// The verb table: the vocabulary of the language. Every keyword, clause
// word, built-in function name, named constant, operator and punctuation
// mark, each with its 32-bit verb code. The compiler's lexer and the tools
// look words up in it; the engine and the debugger turn a code back into its
// word.
//
// A verb code holds the verb number in its low 16 bits (shared by the
// spellings of one verb: color and colour are both 700) and class bits in
// its high 16 bits, which tell each reader what the word does in its
// language (docs/verbs.md). Compare words by their number (verb_number) and
// test classes with the VERB_CLASS_ bits; the named constants of both come
// from base/verb_codes.h, which the build generates from base/verbs.def.
#pragma once

#include "base/verb_codes.h"
#include "base/verbs_compare.h"

#include <cstddef>
#include <cstdint>

namespace quo {

struct verb_entry {
    const char* name;  // lower case as the table holds it; an operator is its own characters
    uint32_t code;     // class bits above, verb number below
};

// The table, in ascending order of compare_verb, ended by a sentinel entry
// whose name is the single character 0x7F and whose code is 0.
// verb_table_size counts the sentinel too.
extern const verb_entry verb_table[];
extern const size_t verb_table_size;

inline uint16_t verb_number(uint32_t code)
{
    return static_cast<uint16_t>(code & 0xFFFF);
}

// The code of a word, 0 when it is no word of the language. The word is
// looked up as written apart from the rules of compare_verb; the lexers
// lower-case it first.
uint32_t find_verb(const char* word);

// The word of a verb: the first entry whose number is that of the code (the
// first spelling of the verb); nullptr when there is none.
const char* verb_name(uint32_t code);

// The first word of a sentinel-ended table that is not greater than the one
// before it; nullptr when the table is in order. Without an argument, the
// verb table itself.
const char* check_verb_order(const verb_entry* table);
const char* check_verb_order();

}  // namespace quo
