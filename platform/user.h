// The operating system's name of the operator running the program: the
// account of the real user id. USER and LOGNAME are never consulted, since
// anyone can set them.
#pragma once

#include <optional>
#include <string>

namespace quo::platform {

// The login name of the real user id, or nullopt when it has none.
std::optional<std::string> os_user_name();
// The login name of an account by its user id (the owner of a file), or
// nullopt when the id has no account.
std::optional<std::string> user_name_of(unsigned uid);
// For tests: fix the answer to a name, or to "no name"; reset_user_name
// returns to the real one.
void set_fixed_user_name(const std::string& name);
void set_no_user_name();
void reset_user_name();

}  // namespace quo::platform
