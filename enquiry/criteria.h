// The criteria grid of the WHERE CONDITIONS WIZARD, without its screen: a
// row for every field of the wizard field list and nine columns of
// alternatives. The cells of one column are joined by AND, the columns by OR;
// a cell holds one or more conditions on its field ("> 100", "BETWEEN 1 AND
// 5") separated by the marker "[AND]".
//
// Where lines become a grid by simplifying them to one condition a line
// (simplify_where_tokens), reading each condition as left operand, relation,
// value and connector (next_where_element) and placing it in its row
// (place_condition); the grid becomes where lines again by
// build_where_from_criteria, pieces of at most 70 characters a line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "enquiry/wizard_fields.h"

namespace quo {

inline constexpr int criteria_columns = 9;
inline constexpr size_t cell_max = 299;       // characters a cell holds
inline constexpr size_t cell_total_max = 288; // below it a cell takes one more condition
inline constexpr size_t where_piece = 70;     // the longest piece of a where line the grid writes
inline constexpr const char* and_marker = "[AND]";

struct criteria_grid {
    std::vector<std::array<std::string, criteria_columns + 1>> cells;  // per field row; column 0 unused
    std::array<int, criteria_columns + 1> width{};  // width[0] the name column's
    std::array<int, criteria_columns + 1> start{};  // screen column of each grid column
    int current = 1, first = 1, last = 4;           // criteria columns
    int load_column = 1;
    bool changed = false;
};
criteria_grid& criteria();
// A grid of empty cells for every row of the field list.
void open_criteria_grid();
void close_criteria_grid();

// Token codes of the where lines.
namespace where_code {
inline constexpr int open = 5, close = 6, negate = 7, like = 9, conjunction = 10, between = 11, operand = 13,
                     less = 17, less_equal = 18, greater = 19, greater_equal = 20, equal = 21, not_equal = 22,
                     in = 24, disjunction = 25, end = 115;
}
// A relation keyword: < <= > >= = != BETWEEN IN LIKE.
bool is_relation_code(int code);

struct where_token {
    std::string text;
    int code = where_code::operand;
};
// The tokens of the lines by the enquiry tokenizer; quoted texts quoted
// again. 1, or 0 when the work file failed (shown).
int read_where_tokens(const where_lines& lines, std::vector<where_token>& tokens);

// The lines rewritten one condition a line, each line ending with its
// connector ("custno > 100 AND "): 1, or 0 when the text cannot be a grid
// (ORs inside brackets, brackets that do not match, a condition without a
// relation, more than nine conditions, a line over 299 characters).
int simplify_where_tokens(where_lines& lines);

// The element reader over the tokens of simplified lines.
struct where_element_reader {
    const std::vector<where_token>* tokens = nullptr;
    size_t position = 0;
    where_token pending;
    bool has_pending = false;
    bool negated = false;
    bool in_between = false;
};
// The next element: an operand's text (code operand, or end at the end of
// the text), or a relation or connector read ahead, with its code.
int next_where_element(where_element_reader& reader, std::string& text);

// One condition into the grid: in the row of its field (lower case compared)
// in the load column, or a new row; after OR the load column moves on.
void place_condition(const std::string& left, const std::string& relation, const std::string& value, int connector);

// The lines into the grid: 1, or 0 after "too complex" (or a work-file
// failure); the lines are left as they were.
int load_criteria_grid(const where_lines& lines);

// The grid written as nine lines.
void build_where_from_criteria(where_lines& lines);

// The length of the first piece of text to put on a line of at most max
// characters: before a keyword, or after a blank or bracket or operator, or
// max - 2 characters; never 0 for a text that is not empty, and never inside
// a quoted text when another break exists.
size_t cut_line_piece(const std::string& text, size_t max);

// The grid's columns: where each stands and which are visible.
int cell_display_length(const std::string& cell);
void layout_criteria_columns();
// What a cell shows in its column.
std::string cell_shown_text(const std::string& cell, int width);

// The conditions of a cell, and a cell made of conditions.
std::vector<std::string> split_cell_parts(const std::string& cell);
std::string join_cell_parts(const std::vector<std::string>& parts);
// A condition added to a filled cell: false after "Total Criterias is too
// long" (the cell as it was).
bool add_cell_condition(std::string& cell, const std::string& condition);

// A condition as the lines of the INPUT VALUE dialog (at most 70 characters
// each); false after "Too many criterias." (more than nine lines).
bool split_criteria_text(const std::string& text, std::vector<std::string>& lines);
// The edited lines as one condition: false after "The criteria is too
// long." (the text left alone).
bool join_criteria_lines(const std::vector<std::string>& lines, std::string& text);

}  // namespace quo
