#include "platform/env.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quo::platform {

namespace {
bool good_name(const char* name) { return name && *name && !std::strchr(name, '='); }
}  // namespace

const char* get_env(const char* name) { return good_name(name) ? std::getenv(name) : nullptr; }

std::string env_or_empty(const char* name)
{
    const char* v = get_env(name);
    return v ? v : "";
}

int set_env(const char* name, const char* value)
{
    if (!good_name(name)) return -1;
    return setenv(name, value ? value : "", 1) == 0 ? 0 : -1;
}

int unset_env(const char* name)
{
    if (!good_name(name)) return -1;
    return unsetenv(name) == 0 ? 0 : -1;
}

std::vector<std::string> environment_entries()
{
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
}

}  // namespace quo::platform
