// The process environment. Settings reach the system through the environment
// first (see base/settings.h), so every read and write of it goes through
// here; tests set and clear names with the same calls.
#pragma once

#include <string>
#include <vector>

namespace quo::platform {

// The value of name, or nullptr when it is not set.
const char* get_env(const char* name);
// The value of name, or "" when it is not set.
std::string env_or_empty(const char* name);
// Set name to value (replacing any value). Returns 0, or -1 for a bad name.
int set_env(const char* name, const char* value);
// Remove name. Returns 0, or -1 for a bad name.
int unset_env(const char* name);
// Every entry of the environment as NAME=value, in the process's order:
// the environment a started program is given.
std::vector<std::string> environment_entries();

}  // namespace quo::platform
