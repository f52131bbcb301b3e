// The block's lines: reading them from the working copy's bytes, writing
// them back, and the edits the rewriting routines make. An edited line is
// written in the source's encoding with its own ending; a line that is not
// touched goes back as the bytes it was read from. Lines added to the block
// take the ending of the line before them, and every line added or removed
// moves the start lines of the blocks that follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screenpaint/model.h"

namespace quo {

// The lines of a text of the source's bytes (the last line may lack an
// ending; an empty text has no line).
std::vector<paint_line> split_lines(std::string_view bytes, bool utf8);
// The bytes of lines.
std::string join_lines(const std::vector<paint_line>& lines, bool utf8);
// The byte offset of the start of each line of a text, and one more for
// its end.
std::vector<size_t> line_offsets(std::string_view bytes);

int line_count();
std::string& line_text(int index);
// Replaces a line's text; false (with "Invalid character" on the message
// line) when the line holds characters outside the system's set, which an
// edit would lose.
bool set_line_text(int index, const std::string& text);
// Replaces columns from to to of a line by text; a newline in text starts a
// line of its own after it.
bool splice_line(int index, int from, int to, const std::string& text);
// A new line at index (the lines from there move down); its ending is that
// of the line before.
void insert_line(int index, const std::string& text);
void remove_line(int index);
// True when the line may be edited.
bool line_editable(int index);

// Moves the start lines of every block after block: how 1 adds n, -1
// subtracts n, 0 moves them all so that the next one starts at line n.
// 0 when no block follows.
int shift_block_lines(int block, int n, int how);

}  // namespace quo
