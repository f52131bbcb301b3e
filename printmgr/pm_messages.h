// The print manager's messages: its own message numbers (11000 to 11454,
// printmgr/messages.txt), the shared ones, and tell_user, the one routine
// through which its operations speak to the operator: nothing with -q,
// standard error in batch mode, else a pop-up titled "Report Manager".
#pragma once

#include "base/message_numbers.h"
#include "base/messages.h"
#include "printmgr/pm_message_numbers.h"

namespace quo {

void tell_user(const char* text);
void tell_user_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A progress line: standard error in batch mode (unless quiet), else the
// message line.
void progress_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the print manager's message table.
void use_print_manager_messages();

}  // namespace quo
