// The source and the work files around a change. A change of one section
// splits the source by byte offset at the section's range: the bytes
// before and after it are kept exactly as read, the range's lines go to
// the line table (or to the editor), and the new text replaces the source
// through a new file beside it (R1) that is renamed over the source; a
// failure leaves the source whole and names R1, which is kept.
#pragma once

#include <string>

namespace quo::report {

// Reads the source and loads the range's lines: 1, or 0 after its message.
int load_group_lines();
// The loaded lines written back in place of the range: 1 written (or
// nothing changed), 0 after a failure.
int write_back_group();
// Replaces the source by new bytes and parses it again.
int replace_source(const std::string& bytes);
// The source's bytes now and the offset of a line's start (from 1); the
// size for a line past the end.
bool read_source(std::string& bytes);
size_t line_offset(const std::string& bytes, int line);
// The Edit command of the section list.
int edit_section_externally();
// Rebuilds the line table from its text (reload only) or after the editor
// worked on the lines from first to end; the body is parsed again.
int edit_lines_externally(bool reload_only, int first, int end, bool editor);
// Reload only over the whole table.
int rebuild_lines();
// Runs the editor on a file and waits.
int run_rpaint_editor(const std::string& path);

}  // namespace quo
