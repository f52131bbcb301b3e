// The system's character set, ISO-8859-1 (one byte, one character), and
// UTF-8, which mail and other outside texts use.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quo::platform {

// Every byte of an ISO-8859-1 text as its UTF-8 character.
std::string latin1_to_utf8(std::string_view text);
// A UTF-8 text in ISO-8859-1: a character outside it becomes '?', and a
// byte that starts no valid sequence stands for itself.
std::string utf8_to_latin1(std::string_view text);
// The same, counting the characters outside ISO-8859-1 in *outside.
std::string utf8_to_latin1(std::string_view text, int* outside);

// True when the text is valid UTF-8 and holds a character beyond ASCII:
// a text that is read as UTF-8 rather than as single bytes.
bool is_multibyte_utf8(std::string_view text);

// Whether what is written to fd reaches a terminal whose locale speaks
// UTF-8 (LC_ALL, else LC_CTYPE, else LANG names it).
bool terminal_speaks_utf8(int fd);
// Writes a text of the system to a stream: as UTF-8 when the stream is
// such a terminal, else byte for byte.
void write_text(std::FILE* stream, std::string_view text);

}  // namespace quo::platform
