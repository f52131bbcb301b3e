// Messages by number. Every text the runtime library shows a user is asked
// for by number: message_text gives the default text built into the program
// or its translation into the language named by QUOLANGUAGE.
//
// Numbers 1 to 9999 are shared by every program; numbers from 10000 belong
// to the program (the engine's own table unless a program installs another).
// The numbers, their constants (base/message_numbers.h) and the default
// texts are generated from base/messages.txt.
//
// Translations live in the shared root's nls/<QUOLANGUAGE>/ directory, one
// file per thousand numbers: message 24 in 0999.txt, 5022 in 5999.txt, 10017
// in 10999.txt. A line that carries a message holds blanks or tabs, the
// number, anything up to a double quote, and the text in double quotes (\"
// a quote, \\ a backslash, any other backslash as it stands). A line whose
// first character that is not a blank or a tab is not a digit is a comment.
#pragma once

#include "base/message_numbers.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quo {

struct msg_entry {
    int32_t number;
    const char* default_text;  // never null
    // Null until the entry is first asked for; afterwards a translation read
    // from a translation file, or default_text. Once set it never changes.
    const char* translated;
};

// The built-in tables.
std::span<msg_entry> shared_message_table();
std::span<msg_entry> engine_message_table();
// Install a program's own table of numbers from 10000 (in ascending order
// of number) in place of the engine's.
void use_program_messages(std::span<msg_entry> table);

// The text of a message, never null; it stays valid to the end of the
// process and is never changed. 0 and below: "". A number that stands in
// neither table: "<number>: No Text!", a new copy on each call (a work
// buffer only when no memory is left).
const char* message_text(int number);

// Fill the translation of one number from its translation file.
void load_msg_text(int number);
// Read the translation file of a number into a table: from the number's own
// line to the end of the file, filling every entry of the table that has no
// translation yet; an entry without a usable line gets its default text.
void read_lang_msgs(int number, std::span<msg_entry> table);

// The message number at the start of a translation line, or -1.
int parse_msg_number(const char* line);
// The quoted text of a translation line, or nullopt when the line has no
// opening or no closing quote.
std::optional<std::string> parse_msg_quoted(const char* line);

// Forget the language, every translation and any installed program table
// (for tests).
void reset_messages();

}  // namespace quo
