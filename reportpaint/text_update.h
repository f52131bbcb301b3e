// Statement text updates: a canvas edit changes the statement's text in the
// line table in place, keeping the rest of the statement as the user wrote
// it. Each routine takes the position of the item (line index and column,
// normally the one find_statement found; the word PRINT for a statement's
// first item), rescans the statement there and splices new text in. The
// canvas is rebuilt from the text afterwards (rebuild_lines).
#pragma once

#include <string>

namespace quo::report {

// 1 done, 0 when the text does not have the expected shape (the canvas's
// error flag is then set and " Warning: Error updating text" shown).
int rewrite_text_literal(int line, int column, const std::string& text);
int rewrite_skip_count(int line, int column, int n, bool relative);
int replace_expression(int line, int column, const std::string& text);
int delete_print_item(int line, int column);
int rewrite_attributes(int line, int column, const std::string& words);
int rewrite_picture(int line, int column, const std::string& text);
int rewrite_column(int line, int column, int canvas_column);
void delete_text_range(int from_line, int from_col, int to_line, int to_col);
// Where the item at a position starts (after the word PRINT) and where the
// token after its clauses stands (the line count at the end of the text).
void item_extent(int line, int column, int& start_line, int& start_col, int& next_line, int& next_col);
// The position of the statement after the one at a position.
void next_statement_at(int line, int column, int& next_line, int& next_col);
// Inserts text at a position of the line table.
void insert_text(int line, int column, const std::string& text);

}  // namespace quo
