/*
 * Looks up the login name of a user id in the account database, with an override that os_user_name
 * checks first; user_name_of ignores the override.
 */
#include "platform/user.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace quo::platform {

namespace {
enum class fixed_kind { real, name, none };
fixed_kind fixed = fixed_kind::real;
std::string fixed_name;
}  // namespace

std::optional<std::string> user_name_of(unsigned uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    // An id without an account gives 0 with a null result, so both are checked.
    if (getpwuid_r(uid_t(uid), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

std::optional<std::string> os_user_name()
{
    if (fixed == fixed_kind::name) return fixed_name;
    if (fixed == fixed_kind::none) return std::nullopt;
    return user_name_of(unsigned(getuid()));
}

void set_fixed_user_name(const std::string& name)
{
    fixed = fixed_kind::name;
    fixed_name = name;
}

void set_no_user_name() { fixed = fixed_kind::none; }

void reset_user_name()
{
    fixed = fixed_kind::real;
    fixed_name.clear();
}

}  // namespace quo::platform
