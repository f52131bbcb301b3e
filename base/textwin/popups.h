// Pop-up windows opened over the current screen for one message or question.
#pragma once

namespace quo {

// A message with an OK button, titled; waits for the user. The button's
// index (0), or -1 for Esc or failure.
int popup_message(const char* title, const char* text);

}  // namespace quo
