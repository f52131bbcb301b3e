// The lexer: preprocessed 4GL text to tokens. A pull lexer with one token of
// look-behind: callers call get_token, read the code, text, type word and
// value from `lexer_state`, and push a token back by setting bit 31 of the
// previous-token state. Keywords carry their verb code (base/verbs.h), whose
// class bits tell statement words from clause and operand words. Statement
// words stick: one stays the current token until a statement compiler
// accepts it by setting the previous-token state to 0, so every clause loop
// stops at the next statement and error recovery reads on to one.
// The ODBC back end reads SQL text with the same lexer and three of its
// switches on.
#pragma once

#include <cstdint>

namespace quo {

// Token codes other than verb codes.
inline constexpr uint32_t tok_name = 0;
inline constexpr uint32_t tok_alpha = 1;
inline constexpr uint32_t tok_number = 2;
inline constexpr uint32_t tok_date = 3;
inline constexpr uint32_t tok_time = 4;
inline constexpr uint32_t tok_raw = 5;
inline constexpr uint32_t tok_eof = 0x7FFFFFFF;  // every class bit set: ends every statement and block

// Bits of the previous-token state.
inline constexpr uint32_t prev_pushed_back = 0x80000000u;
inline constexpr uint32_t prev_translate = 0x00010000u;
inline constexpr uint32_t prev_raw_mode = tok_raw;  // the value that asks for raw mode

inline constexpr int lex_line_size = 514;   // 513 characters and the NUL
inline constexpr int lex_token_size = 512;  // 511 characters and the NUL
inline constexpr int lex_name_size = 260;   // 259 characters and the NUL

// A line reader returns the next NUL-terminated line, nullptr at the end of
// the input, or lex_nested_end when a nested text is finished.
using line_reader_fn = const char* (*)();
inline const char* const lex_nested_end = reinterpret_cast<const char*>(~uintptr_t(0));

struct lexer_state {
    int source_fd = -1;
    char source_name[lex_name_size] = {};
    char read_buffer[512] = {};
    int read_count = 0;  // unread bytes in the read buffer
    int read_pos = 0;
    char line[lex_line_size] = {};
    bool line_cut = false;  // the line read was longer than the buffer
    // The source is UTF-8: each line is read into the single-byte set, and
    // outside_chars counts the characters of the line that the set lacks.
    bool utf8_source = false;
    int outside_chars = 0;
    int nul_chars = 0;  // NUL bytes taken out of the line read
    const char* scan = nullptr;  // next character to scan; nullptr after the end of input
    line_reader_fn line_reader = nullptr;
    int16_t current_line = 0;
    int16_t token_line = 0;
    int32_t line_count = 0;
    int32_t token_count = 0;
    char token_text[lex_token_size] = {};
    char prev_text[lex_token_size] = {};
    uint32_t token_code = 0;
    uint16_t type_word = 0;
    double value = 0;
    uint32_t prev_state = 0;
    int32_t subst_count = -1;  // -1: substitution not allowed (always so in the compiler)
    const char* const* subst_params = nullptr;
    // A "$n" stays a name without a message: a tool reads past a part of
    // the text whose parameters another program substituted.
    bool parameters_ignored = false;
    // Switches; all off in the compiler.
    bool comma_is_token = false;
    bool split_operators = false;
    bool control_allowed = false;
    bool keep_quotes = false;
    // A tool whose language knows only some of the words (the query tools,
    // the ODBC back end's SQL text) reads every other word as a name: the
    // filter answers whether a word's verb code stays a keyword (a column
    // may then be called NAME). None: every word of the table is one.
    bool (*keyword_filter)(uint32_t code) = nullptr;
    // A statement that is a list of clauses (the query tool's SELECT):
    // skip_statement after an error ends at the next clause word and leaves
    // it to be read, so that the clauses after the error still compile
    // (FROM after an error in the select list).
    bool statement_is_clauses = false;
    // Class masks the error recovery and the expression compiler stop at.
    uint32_t statement_mask = 0x20000000u;
    uint32_t clause_mask = 0x10000000u;
    uint32_t operand_mask = 0x08000000u;
};

lexer_state& lexer();
// Closes an open source and puts every field back to its default.
void reset_lexer_state();

int open_source(const char* name);
void close_source();
uint32_t get_token();
// Pushes the current token back: the next get_token returns it again.
inline void push_back_token() { lexer().prev_state |= prev_pushed_back; }
// Accepts the current statement word.
inline void accept_token() { lexer().prev_state = 0; }
// Asks for the next token in raw mode.
inline void set_raw_mode() { lexer().prev_state = prev_raw_mode; }
// The next token read in raw mode; a raw word leaves the state as after any
// other token, so that the token after it is read normally.
uint32_t get_raw_token();
bool token_pushed_back();
// Takes the next token when it is the word (IS, WITH ...); true when it was.
bool skip_optional(uint32_t word);
// Where a name must stand and the current token is a word of the language
// on the line of the token before it, the word was meant as a name: it
// becomes the current name, so that the statement compiles on rather than
// the word starting a statement or clause of its own (and the errors that
// would follow from that). Error 39 "Name invalid or reserved word" quotes
// it unless quiet (a use of a name whose definition had the error). With
// any_line the word may stand on a line of its own (a caller that knows it
// for a name by what follows it). True when the current token is now a name.
bool reserved_word_as_name(bool quiet = false, bool any_line = false);
// True when the next word on the line after the current token starts a
// field's definition (PIC, PICTURE, TYPE, LIKE): the current token is then
// the name being defined. Reads the line only; the token stays current.
bool definition_follows();
// The next character on the line after the current token that is not a
// blank or tab; NUL at the line's end. Reads the line only.
char next_char_on_line();

int skip_statement();
int skip_to_clause();

void push_source_state();
void pop_source_state();

// The default line reader and the file reader behind it (exposed for tests).
const char* next_source_line();
int read_source_line();

// Literal parsers of the classification (exposed for tests).
bool parse_number_literal(const char* text, double& value, uint16_t& type_word);

// Token class tests against the masks.
bool is_statement_word(uint32_t code);
bool is_clause_word(uint32_t code);
bool is_operand_word(uint32_t code);
bool is_unit_heading(uint32_t code);

}  // namespace quo
