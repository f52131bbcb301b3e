// The enquiry reader: reads an enquiry file into the enquiry record,
// keeping the text of expressions as the user wrote them rather than
// compiling them. Its line input, its tokenizer, the parser of the query
// section (comments, the statement and its clauses, union, "format is"),
// the parser of the list section's clauses, and the expression reader that
// captures conditions and calculations and works out just enough of their
// type to give a calculation a display width.
//
// Errors are reported by the record's message mode: above 0 as numbered
// diagnostics of the compiler's diagnostics service (which print the
// reader's file and line), below 0 as acknowledged messages "text - word",
// 0 not at all; each sets the record's error flag, and the parse goes on at
// the next clause word, so one read reports every error of a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/verbs.h"

namespace quo {

struct text_line;
struct enq_field;
struct field_ref;

// Token classes other than keyword codes.
namespace enq_token {
inline constexpr uint32_t name = 0;
inline constexpr uint32_t text = 1;     // a quoted text, a repeated character, a refused parameter
inline constexpr uint32_t number = 2;   // also dates and times
inline constexpr uint32_t unknown = 5;  // an unknown word read in mode 5
inline constexpr uint32_t comment = 9;
inline constexpr uint32_t end = 0x7FFFFFFF;  // every class bit: meets every stop mask
}  // namespace enq_token

// The stop masks: the words that end a clause of the query section, and the
// words that begin a list clause.
inline constexpr uint32_t query_words = VERB_CLASS_QUERY;
inline constexpr uint32_t list_words = VERB_CLASS_LIST_CLAUSE;

// The longest input line kept; a longer one fails the read.
inline constexpr int enq_line_limit = 257;

struct enq_reader_state {
    int fd = -1;
    char buffer[512] = {};
    int fill = 0, pos = 0;
    std::string line;        // the current line, without its line end
    char line_end = '\n';    // "\n", or "\r" for a line ended by a lone carriage return
    bool have_line = false;
    std::string file_name;   // the enquiry file, or the name a "#" marker gave
    int16_t line_number = 0;
    int line_count = 0;
    size_t scan = 0;         // position in the line
    bool at_end = true;      // no more input
    std::string token, prev_token;
    int16_t token_line = 0;
    bool token_ends_line = false;  // nothing but blanks follows the token on its line
    uint32_t code = enq_token::end;
    // The verb of the table the word is, also when the query section's
    // keyword filter made it a name (0 for anything else).
    uint32_t verb = 0;
    bool pushed = false;     // the token is held for the next read
    bool accepted = true;    // a stop word was taken by its clause
    uint32_t stop_mask = 0;
    double value = 0;
    uint16_t type_word = 0;
    bool keep_quotes = false;
    bool check_mode = false; // a condition check: "//" is the end-of-text marker
};
enq_reader_state& reader();
void reset_reader_state();

// Input. open: 0, or -1 when the file cannot be opened.
int open_enquiry_input(const std::string& name);
void close_enquiry_input();
// The next line (line markers taken and skipped); false at the end.
bool next_input_line(std::string& out);

// The tokenizer: the next token's class (a keyword's code, or enq_token).
// A held token, or a stop word (a class that meets the stop mask) not yet
// taken by its clause, comes again.
uint32_t enquiry_tokenizer();
// The next token read as a value (a picture, a file name): an unknown word
// is class 5, "," and ";" and the brackets belong to it.
uint32_t enquiry_value_token();
// A list clause word met where the list section may begin: the query
// section's filter reads it as a name (a field may be called total), so
// there the token becomes the list clause's keyword again. The code it
// has now.
uint32_t as_list_word(uint32_t code);
// The query tool's keyword filter (query/sql_keywords.h) over a word the
// reader has just read: the filter looks at what follows the word (a
// call's bracket) where the compiler's lexer stands, so the lexer is put
// at the reader's place in its line for the look.
bool query_keyword(uint32_t verb);
// The current token is taken (a stop word included): the next read moves on.
void accept_token_enq();
// The current token is held: the next read gives it again.
void hold_token_enq();
// Reads tokens until one meets the stop mask (or the end of input).
void skip_to_stop();
// The token is a keyword (verb numbers start above the token classes), and
// the keyword of that verb number.
inline bool is_keyword(uint32_t code) { return code >= 16 && code != enq_token::end; }
inline bool is_word(uint32_t code, uint16_t verb) { return is_keyword(code) && verb_number(code) == verb; }

// Reports, by the record's message mode; both set the error flag.
void report_enq_message(const char* text, const char* word);
void report_enq_error(int diagnostic);

// A text read by the reader from a work file of the private directory (the
// text, then a line "//"): read runs with the reader on that file in its
// condition-checking mode, and afterwards the reader's state, the record's
// error line and its allocations are as they were. read's result; -1 when
// the file could not be written, 0 when it could not be opened (each shown
// with the system's error number). The file is removed.
int read_work_text(const std::string& text, const std::function<int()>& read);

// The whole file of the record's path read into the record (which the caller
// has reset): the query section, then the list section or the report lines;
// a select with a union is read twice, its union parts checked between.
// 0 when the file holds nothing but comments, 1 with a statement, -1 when it
// cannot be opened. The record's error flag tells of errors.
int read_enquiry_file();
// The query section alone: 0 nothing but comments, else 1.
int parse_enquiry_query_section();
// The list section: clauses up to the end of input.
uint32_t parse_enquiry_report_section();
// The rest of the input as report lines (report format).
void load_report_lines();

// The expression reader. select 0: a condition ("in" is an operator);
// 1: a select item, title item or subscript. 1 when reading stopped at an
// error. The captured text goes to the capture list.
struct enq_expr_state {
    bool capture = false;
    text_line* captured = nullptr;  // the capture list being filled
    int16_t operands = 0, numbers = 0;
    int16_t operators = 0;
    bool text = false;
    int16_t text_length = 0, int_digits = 0, decimals = 0;
    uint16_t sign = 0;         // 0x400 when a minus or a signed operand was seen
    char type_letter = 'N';
    double last_number = 0;
    int16_t depth = 0;
    bool in_allowed = false;
    bool aggregate = false;
    bool subscripted = false;  // the first name of a select item had a subscript
    // INPUT parts.
    bool input = false;
    std::string prompt, help;
    uint16_t case_flags = 0;
    int16_t justify = 0;
    bool text_input = false;
    char input_type = 0;
};
enq_expr_state& expr_state();
void reset_expression_sizes();
// The reader's current type word of a field typed from the dictionary.
void note_dictionary_type(uint16_t type_word);
int read_expression(int select);
// The rest of an expression whose first name the caller has read.
int read_calc_expression(const std::string& first_name);
// The current token appended to the capture list (capture on).
void capture_current_token();
// The display type of a calculation from the sizes gathered.
void type_calculation(enq_field& field);
// The items of a clause captured into a list of text lines.
text_line* capture_condition();
// A field list of the list section, the first word read already.
field_ref* read_field_list(bool descending_allowed = false);
// 0 without subscript, the subscript when it is one number, -1 otherwise.
int read_element_index(int occurs);

// The size of a type word's display as the title line width counts it.
int item_display_width(const enq_expr_state& sizes);

// A name's type word from the select list or the dictionary (lookup mode 0).
void note_field_type(const std::string& name);

}  // namespace quo
