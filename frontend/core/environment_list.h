// The machine's environment variables as the Environment dialog edits
// them: name=value lines, kept sorted as the dialog's list shows them,
// read from and stored under Software\QUOLAN\Environment of the local
// machine. Storing replaces the key's values in one rewrite of the store,
// so that a failure leaves the old environment whole.
#pragma once

#include <string>
#include <vector>

namespace quo {

inline constexpr const char* environment_key = "SOFTWARE/QUOLAN/Environment";

// The key's values as lines (names up to 49 characters, values up to 299,
// every type listed); false when the key does not exist.
bool load_environment_lines(std::vector<std::string>& lines);
// The line of a name (ASCII letters compared without regard to case), -1
// when none.
int find_environment_line(const std::vector<std::string>& lines, const std::string& name);
// Set: the line of the name is replaced by name=value, in sorted place.
void set_environment_line(std::vector<std::string>& lines, const std::string& name, const std::string& value);
void remove_environment_line(std::vector<std::string>& lines, const std::string& name);
// Writes the lines as the key's values: "" on success, else the warning
// to show ("Can't create SOFTWARE registry sub key" ...).
std::string store_environment_lines(const std::vector<std::string>& lines);

// The General dialog's precision: the edit's text when it is 0 to 99,
// else the old value.
int general_precision(const std::string& text, int old_precision);
// The three General values written to Software\QUOLAN\Settings; false when
// the key cannot be written.
bool store_general_settings(bool copy_progs, bool vscroll, int precision);

}  // namespace quo
