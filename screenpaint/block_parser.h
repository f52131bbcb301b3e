// The two parsers of the painter's model and the statement lookup: the
// whole-program pass over the working copy (blocks, fields and objects
// defined in code, defines), the block parse that fills the item tables
// from the lines of the block being painted, and the lookup that finds the
// statement an item came from so that it can be rewritten.
#pragma once

#include <cstdint>

namespace quo {

// Item kinds of the lookup (the item codes' kind bits).
namespace lookup {
inline constexpr int option = 1024, box = 2048, display = 4096, text = 8192, accept = 0x4000, prompt = 512,
                     confirm = 0x8000;
}

int parse_program();
int parse_block();
int find_statement(int index, int kind);
// After find_statement: the line after the statement's last line.
int extend_statement();

// The end of a block body: the end of its lines, a unit's end word
// (end_screen, end_menu, end_procedure, end_api), or a plain "end" that
// stands at the body's own level (depth 0), as the compiler ends a unit.
bool is_block_end(uint32_t code, int depth = 0);
bool is_unit_word(uint32_t code);

// The nesting of a block body as the compiler reads it: the words that open
// a block of statements of their own (if, while, for, repeat, switch,
// select, extract, record, confirm, validations, before_accept and the
// button's before clauses; in a SCREEN an option too) and the words that
// close one (a plain "end" closes any; in a SCREEN "end_option" closes an
// option, in a MENU it is ignored). "on" opens a key section when a key
// word follows it.
bool opens_nested(uint32_t code);
bool closes_nested(uint32_t code);
bool is_key_section_word(uint32_t code);
// Skips the statement whose first word (read, not taken) is code, a nested
// block whole: after it the body's own level is read on.
void skip_body_statement(uint32_t code);
// From the block's first line: past its unit word, name and header, to the
// first statement of its body (the current token; the end when none).
uint32_t read_to_body();

}  // namespace quo
