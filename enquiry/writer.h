// The enquiry file writer: the enquiry record back into the text of an
// enquiry file, in the one layout the generator writes (comment lines, the
// statement one clause word to a line with its items indented by a tab, and
// for a select the output section). The file is replaced whole: the text is
// composed first, then written beside the old file and renamed over it, so
// that a failed save leaves the old file as it was.
#pragma once

#include <string>

namespace quo {

struct union_text;

struct writer_state {
    // Every line written begins with "//" (the list-to-report conversion
    // keeps the old enquiry so).
    bool comment_mode = false;
    bool at_line_start = true;
    std::string text;  // the file being composed
};
writer_state& writer();

// The record's text.
std::string compose_enquiry();
// The record's text up to its output section.
std::string compose_query_section();
// Writes the record to its path: 0, or -1 after "Can't overwrite '<path>'"
// (acknowledged), the old file kept.
int write_enquiry_file();
// A text into the file being composed (after "//" at a line start in
// comment mode); with newline the line ends.
void write_enq_line(const std::string& text, bool newline);

// The kept tokens of a union as the writer writes them; leading_all keeps a
// leading "all" (the file), else it is left out (a union part checked).
std::string union_tokens_text(const union_text& part, bool leading_all);

// A text in the quote it does not hold: as it stands when it begins with a
// quote, else in double quotes, or single quotes when it holds a double one.
std::string quoted_text(const std::string& text);
// A text that holds both kinds of quote cannot be written quoted; entries
// refuse it.
bool holds_both_quotes(const std::string& text);

// The mode a file is written with: its own when it exists, else the mode a
// new file gets (0666 less the umask).
int file_mode_for(const std::string& path);

// The type word the writer writes for a type letter.
const char* type_word_text(char letter);

}  // namespace quo
