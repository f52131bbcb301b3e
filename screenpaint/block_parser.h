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

// True for the end word of a block body.
bool is_block_end(uint32_t code);
bool is_unit_word(uint32_t code);
// From the block's first line: past its unit word, name and header, to the
// first statement of its body (the current token; the end when none).
uint32_t read_to_body();

}  // namespace quo
