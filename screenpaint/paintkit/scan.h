// The painters' source scanner pieces: the line buffer and the reader that
// fills it from a file, the word and number readers that cut tokens out of
// it, the push-back protocol, and the skip to the next clause. Each painter
// builds its own token reader on them (the screen painter's reads the
// defines and includes of a 4GL source; the report painter's ignores
// preprocessor lines) and installs it here, with the class masks of the
// language it reads, so that the shared routines read through it.
#pragma once

#include <cstdint>

namespace quo {

inline constexpr int scan_line_size = 512;   // bytes of the line buffer
inline constexpr int scan_token_size = 512;  // 511 characters and the NUL
inline constexpr uint32_t scan_end_of_source = 0x7FFFFFFF;  // every class bit set
// The push-back bit of the previous-token word: the next read returns the
// current token again.
inline constexpr uint32_t scan_pushed_back = 0x80000000u;
// The previous-token word that asks for the next word in raw mode.
inline constexpr uint32_t scan_raw_request = 5;

struct scan_state {
    // The current line, NUL-terminated; in file mode also the read buffer of
    // the file (read_pos to data_end hold the bytes read but not yet used).
    char line[scan_line_size + 1] = {};
    int pos = 0;  // the next character to read in line
    int read_pos = 0;
    int data_end = 0;
    int fd = -1;             // the file the line reader reads
    bool line_cut = false;   // the last line read had no newline within the buffer
    char token[scan_token_size] = {};
    int token_length = 0;
    uint32_t token_code = 0;
    // The code of the token before, the push-back bit (0x80000000) and the
    // raw-mode request (5).
    uint32_t prev_code = 0;
    // 0 outside comments, 1 inside a block comment, 2 the rest of the line
    // is skipped.
    int comment_state = 0;
    bool raw = false;        // the word being read is read in raw mode
    bool had_upper = false;  // the last word read held an upper-case letter
    // The classes of the language read: a word that starts a statement, a
    // clause word, a built-in function.
    uint32_t statement_mask = 0x20000000u;
    uint32_t clause_mask = 0x10000000u;
    uint32_t function_mask = 0x08000000u;
    // The program's token reader and its error report (a numbered
    // diagnostic of the compiler's table).
    uint32_t (*read_token)() = nullptr;
    void (*report_error)(int number) = nullptr;
};
scan_state& scanner();
void reset_scanner();

// Reads the next line of the file scanner().fd through the 512-byte buffer:
// the line goes to the start of the buffer, ending in a NUL where its
// newline stood. The length counting the newline; 0 at the end of the file.
// A line longer than the buffer comes in pieces (line_cut is set for every
// piece but the last).
int read_src_line();

// Reads a word from the scan position into the token text. It ends at the
// end of the line, "//", a blank, tab, carriage return or newline, and,
// unless raw mode is on, at a comma or semicolon; each of ( ) [ ] @ { } is
// a word of its own (in raw mode they belong to the word). "/*" at the start
// of a word is the whole word (the caller opens a block comment); later in a
// word it ends the word. Inside a block comment "*/" is skipped, ends the
// word and raises the comment state. Any other control character is error
// 69 "Invalid character" and is skipped. The letters are kept as written
// (lower_token folds them); had_upper tells whether one was upper case.
void read_word_token();
// Folds the token's ASCII letters to lower case.
void lower_token();

// What a painter's token reader finds at a non-blank scan position.
enum class scan_piece {
    nothing,  // a comment, a directive or an empty word: read on
    quote,    // a string literal starts here: the painter reads it
    word,     // a word is in the token text
};
// Reads the word at the scan position and steps through comments: a block
// comment opened by "/*" and its inside give nothing, as does a line that
// starts with '#' (directive, which the painter supplies, takes the rest
// of it). A quote outside a comment is left for the painter.
scan_piece read_scan_piece(bool at_line_start, void (*directive)());

// True after a closing quote when what follows may end a string literal:
// the end of the line, a blank, tab, carriage return, comma, semicolon,
// "//" or one of ( ) [ ] @ { }.
bool ends_string_literal(const char* line, int pos);

// A repeated-character literal in the token text (a count, a quote, one
// character and the same quote: 20'-'). A blank between the quotes stops
// the word reader after the first quote; then the blank and the closing
// quote stand at the scan position, and with blank_ends the closing quote
// must be followed by a blank, tab or carriage return.
struct repeat_form {
    long count = 0;  // 0 when the count is 0 (no literal)
    char fill = 0;
    char quote = 0;
    int taken = 0;   // characters of the line after the word it takes
};
bool read_repeat_form(bool blank_ends, repeat_form& form);

// Ends a read: the code becomes the current and the previous token's, and
// raw mode ends with the word.
uint32_t end_token_read(uint32_t code);

// A pushed-back token or a statement word not yet accepted is returned
// again: true with the current token code made the previous one.
bool take_held_token();

// 1 when the text is a number (an optional sign, digits with at most one
// point, at least one digit): its value without the point and its type
// word (0x4000, the integer digits shifted left by 5, the decimals, 0x400
// for a minus sign); else 0.
int read_number_literal(const char* text, double& value, uint16_t& type_word);

// Push-back: the next read_token returns the current token again.
inline void push_back() { scanner().prev_code |= scan_pushed_back; }
// The next token through the program's reader.
uint32_t next_token();
// True when the code starts a statement, is a clause word, names a function.
bool is_statement_code(uint32_t code);
bool is_clause_code(uint32_t code);
bool is_function_code(uint32_t code);

// Reads tokens up to the next statement or clause word and pushes it back.
void skip_to_next_clause();

}  // namespace quo
