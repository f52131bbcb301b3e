// The directory of registered users, from the shared root's lib/quouser:
// each user's login name, the text kept beside it (its description, or the
// word "pager") and the mail host or address, with a selection mark. The
// mail and grant dialogs and the command line's -m look names up in it and
// mark the users chosen; the chooser window lets the operator mark them.
//
// A field of a registration line is the text before the colon that ends
// it: fields 0 (login name), 4 (the kept text) and 7 (the host) are read,
// and text after a line's last colon is no field.
#pragma once

#include <cstdint>
#include <string>

#include "base/item_array.h"

namespace quo {

struct user_entry {
    int16_t kind = 0;       // 0 a user
    int16_t selected = 0;   // 1 marked
    int32_t pager = 0;      // the kept text is exactly "pager"
    std::string name;
    std::string description;  // empty: none
    std::string host;         // empty: none
    item_array* members = nullptr;  // always none for users
};

struct user_directory {
    item_array* users = nullptr;  // user_entry*, sorted by login name
};

constexpr int read_registered_users = 1;
constexpr int report_unreadable = 2;

user_directory* new_user_directory(int flags);
void free_user_directory(user_directory* d);
int user_count(const user_directory* d);
user_entry* user_at(const user_directory* d, int index);
// The first user whose mail address is the text, or (for a text holding
// '@', '!' or '.') whose name, "@" and host are; -1 when none.
int find_user(const user_directory* d, const std::string& text);
// find_user, else the user of that login name: a user whose address is
// elsewhere (a host) is named by the login on command lines and in dialogs.
int find_user_or_login(const user_directory* d, const std::string& text);
std::string address_text(const user_entry& e, int length = 260);
void select_user(user_directory* d, user_entry* e, int value);
void clear_user_selection(user_directory* d);
int count_selected_users(const user_directory* d);
// 1 when users are marked at the end, 0 when none, -1 without a window.
int choose_users(user_directory* d);
int choose_users_at(user_directory* d, int lines, int columns, int row, int column, const char* title);

// The users of one registration file's text (for tests).
void read_user_lines(user_directory* d, const std::string& text);
// A text that is a mail address rather than a login: it holds '@', '!' or '.'.
bool is_mail_address(const std::string& text);

}  // namespace quo
