// The system's character set, ISO-8859-1 (one byte, one character), and
// UTF-8, which mail and other outside texts use.
#pragma once

#include <string>
#include <string_view>

namespace quo::platform {

// Every byte of an ISO-8859-1 text as its UTF-8 character.
std::string latin1_to_utf8(std::string_view text);
// A UTF-8 text in ISO-8859-1: a character outside it becomes '?', and a
// byte that starts no valid sequence stands for itself.
std::string utf8_to_latin1(std::string_view text);

}  // namespace quo::platform
