// Rewriting statement text in the block's lines: the callers find the
// statement (find_statement), then change its literal, expression, clauses,
// attribute words or positions, or delete an item or the statement, at the
// token columns the scanner records; the rest of the line and the author's
// layout stay. Positions written in statements are window-relative and
// 1-based; a position written as an expression is never rewritten.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

void delete_text_range(int l1, int c1, int l2, int c2);
bool replace_item_text(int line, int col, const std::string& text);
bool replace_expression(int line, int col, const std::string& text);
bool delete_statement_item(int line, int col);
bool set_attribute_clauses(int line, int col, uint16_t bits);
bool set_clause(int line, int col, uint32_t code, const std::string& text);
bool move_statement(int line, int col, int row, int column);
bool delete_box_statement(int line, int col);
bool move_box(int line, int col, int index);
bool shift_block_items(int r1, int c1, int r2, int c2, int dr, int dc);
// Deletes a statement from its start to its last token (lines left blank go).
bool delete_statement_at(int line, int col);

// The attribute words ("bold dim ..."), and letters ("BD..."), of a set.
std::string attribute_names(uint16_t bits);
std::string attribute_letters(uint16_t bits);
// A literal in quotes: the quote given unless the text holds it (then the
// other one); "" when it holds both.
std::string quoted_literal(const std::string& text, char quote);

}  // namespace quo
