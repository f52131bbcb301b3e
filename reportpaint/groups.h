// The report part's own statements: adding and removing command groups of
// an enquiry, and the settings (width, depth, length, margin, default font)
// that stand before the first group. Each change rewrites the source and
// parses it again.
#pragma once

#include <string>
#include <vector>

namespace quo::report {

// The section kinds in the order the Add dialog offers them.
extern const char* const group_kinds[7];
// The kinds the Add dialog offers now: those that exist already are left
// out, except before and after.
std::vector<std::string> offered_kinds();
// The break-field candidates: the SORT ON fields, else GROUP BY, else
// ORDER BY, else every field (false: none of the lists exists).
bool break_candidates(std::vector<int>& items);
// Writes the head of a new group at the place the section order asks for:
// 1 added, 0 when it exists already or the source cannot be rewritten.
int add_command_group(const std::string& kind, const std::vector<std::string>& names);
// Removes the current group's lines (for the whole report, the report part
// after "format is rpt"): 1 removed.
int remove_current_range();
// The number of lines of the current range (0 when it cannot be read).
int current_range_lines();
// Rewrites the settings statements from the settings in rpaint().
int rewrite_settings();

}  // namespace quo
