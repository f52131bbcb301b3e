// The operator: the login name (the operating system's name of the real
// user id, lower-cased) and the operator's line of the user registration
// file lib/quouser in the shared root, which gives the security level that
// menus, screens and built-in functions compare against, the entry mode, a
// description, a class letter and the user flags.
//
// lib/quouser holds one line per operator, fields separated by ':':
//   0 login name, 1 security level 0-9, 2 mode letter ('E' entry mode),
//   3 description, which is also the operator's default task (the program
//   the engine runs when none is named), 4 a text kept beside the login
//   name, 5 a number, 6 class letter, 7 and 8 not read, 9 user flags
//   (decimal), 10 not read.
// Missing trailing fields are empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quo {

// Field numbers of a registration line.
enum user_reg_field : int {
    REG_LOGIN = 0,
    REG_LEVEL = 1,
    REG_MODE = 2,
    REG_DESCRIPTION = 3,
    REG_DEFAULT_TASK = REG_DESCRIPTION,
    REG_KEPT_TEXT = 4,
    REG_NUMBER = 5,
    REG_CLASS = 6,
    REG_FLAGS = 9,
    REG_FIELD_COUNT = 11,
};

// One operator's line of the registration file.
struct user_reg {
    std::array<std::string, REG_FIELD_COUNT> fields;
};

// Login names are compared, and kept, on their first 63 characters.
inline constexpr size_t login_name_max = 63;
inline constexpr size_t description_max = 40;

// The registered operator.
struct login_state {
    std::string login_name;    // empty until registered
    std::string kept_text;     // field 4 of the line
    int16_t security_level = 0;
    std::string description;   // at most 40 characters: also the default task
    char class_letter = ' ';   // 'A' to 'Z', else a blank
    bool entry_mode = false;   // mode letter 'E' outside batch mode (hooks().batch_mode)
    uint16_t user_flags = 0;
    std::string os_name;       // work text of get_login_name before registration
};

login_state& login();
// Forget the operator (for tests).
void reset_login();

// Registers the operator. An operator without a line gets the message
// "<message 5022> - <name>" and the program ends with status -1
// (hook_message and hook_terminate, base/fatal.h).
void register_login();
// Finds the line of a login name: 0 with its fields in reg, or -1. A file
// that cannot be opened is reported by message.
int read_user_reg(const std::string& name, user_reg& reg);
// Takes a line's fields into the operator's state.
void apply_user_reg(const user_reg& reg);
// The login name; before registration the operating system's user name
// ("unknown" when it cannot be had or is 64 characters or more), lower-cased.
const char* get_login_name();
// The installation's privileged login, which the compiler lets compile and
// the development menu gives every right: the setting QUOCMPLOGIN, so that
// an installation can name its own ("" for none), else "jqv".
const char* privileged_login();

// True when the operator's mail file exists and is not empty.
bool has_mail();

}  // namespace quo
