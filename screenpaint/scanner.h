// The painter's source scanner: one token at a time from the working copy's
// file (the whole-program pass) or from the lines of the block being painted
// (every other use), over the painting kit's scanner core. Tokens are verb
// codes, names, string and numeric literals, repeated-character literals and
// the names the source #defines; blanks, separators, comments and
// preprocessor lines are skipped, and the defines of the source and of its
// include files are recorded on the way. The columns it records let the
// rewriting routines cut and splice the line text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screenpaint/paintkit/scan.h"

namespace quo {

// Token codes besides verb codes.
namespace tok {
inline constexpr uint32_t name = 0, string = 1, number = 2, repeated = 8, defined = 16;
inline constexpr uint32_t end = scan_end_of_source;
}  // namespace tok

struct paint_scan_state {
    bool memory_mode = true;
    int line_index = 0;   // memory mode: the line of the block's lines
    int line_number = 0;  // file mode: lines read so far, from 1
    int line_state = 0;   // 2 while a line is present, 0 at the end of the source
    char prev_token[scan_token_size] = {};
    int token_line = 0;   // the line the current token stands on
    int token_col = 0, prev_token_col = 0;
    int token_end_col = 0, prev_token_end_col = 0;
    int prev_token_line = 0;
    uint16_t token_type = 0;
    double token_value = 0;
    char quote = 0;          // the quote of the last string literal
    bool keep_quotes = false;
    std::vector<std::string> includes;
    // The source names an include file (read or not): fields it defines
    // may lie there, out of the painter's sight.
    bool include_seen = false;
    std::vector<std::string> defines;
};
paint_scan_state& pscan();
void reset_paint_scan_state();

// Installs the painter's reader in the scanner core.
void install_paint_scanner();

uint32_t read_token();
// The current token's text and code.
inline const char* token() { return scanner().token; }
inline uint32_t token_code() { return scanner().token_code; }
// Reads on normally from here (the current statement word is accepted).
inline void accept_word() { scanner().prev_code = 0; }
// The next read takes a word in raw mode.
inline void raw_next() { scanner().prev_code = scan_raw_request; }

// (Re)opens the working copy for the file-mode reader; ends the painter
// with "Can't open" when it cannot.
void open_work_copy();
void close_work_copy();
// Memory mode at line 0, column 0 / at line index, column col.
void rewind_lines();
void seek_line(int index, int col);

// Reads up to the next statement word (inside a block body also "on",
// "validation", "validations") and pushes it back.
void skip_paint_statement();

bool is_defined_name(const char* text);
void add_define(const char* line);
void process_include(const std::string& path, const char* line);

// The verb number of a word's code; 0 for names, literals and the end.
inline uint16_t word_of(uint32_t code) { return code > tok::defined && code != tok::end ? uint16_t(code & 0xFFFF) : 0; }
// Takes the next token when it is the verb (accepting a statement word),
// else pushes it back.
bool take_word(uint16_t verb);
// After "union": an "all" and the member's "select" are taken, so that the
// select of a union member goes on the statement instead of starting one.
void take_union_select();

}  // namespace quo
