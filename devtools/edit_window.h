// The text edit window (quoed): one text file edited in a window of the
// front end and written back when the user saves.
//
//   quoed [-h heading] [-b depth width start_row [start_column]] [-r count]
//         [-w] [-l lines] [-t tab] [-d] [-f] [-v] [-n] [-m] file
//
// Plain mode keeps the file's lines as they are. Reflow mode (-h, -b, -r,
// -w, -l) treats the text as paragraphs wrapped at the text width: lines
// that were wrapped when the file was written are joined when it is read,
// and the first R characters of every line (-r) stay out of the editor and
// are put back when the file is written. Exit status: 0 saved, 1 a wrong
// command line or a file that cannot be loaded, 2 ended without saving, 3
// the file could not be written.
#pragma once

#include <string>

namespace quo {

// The largest text the edit field holds.
inline constexpr size_t edit_text_capacity = 55000;

struct edit_settings {
    int depth = 20;
    int width = 80;
    int text_width = 80;
    int reserved = 0;       // R: characters kept out of the editor at every line's start
    std::string heading;    // empty: the title "QUOLAN Edit Window"
    bool reflow = false;
    bool wrap = true;
    bool view_only = false;
    bool box = false;
    bool double_line = false;
    int start_row = 0, start_column = 0;  // checked and kept, without further effect
};

// The file's bytes as the edit field shows them: NUL and CR bytes dropped,
// lines ended by LF; in reflow mode the reserved areas left out and the
// lines that were wrapped joined again.
std::string load_edit_text(const std::string& image, const edit_settings& settings);
// What is written for the edited text: in plain mode the text without CR,
// ended by a line feed; in reflow mode the lines wrapped at the text width,
// each given the reserved area of the line of image that holds the same
// text (blanks for a new line).
std::string edit_file_text(const std::string& text, const std::string& image, const edit_settings& settings);

int edit_main(int argc, char** argv);

}  // namespace quo
