// The writers' HTML output (options -h and -H of quolst and quorpt): the
// settings of the HTML format file (html_format1.ini in the lib directory,
// or a file named on the command line), and the small writers that append
// one tag each to the document. The document is kept in memory and written
// at html_close by one replace of the output file, so that a run that fails
// keeps the file that was there.
//
// Format file: KEY=VALUE lines, read 78 characters at a time; keys are
// compared in lower case; a value in double quotes loses them. A colour is
// "#" and six hex digits, or a colour's name in letters; a face is letters,
// digits, commas and hyphens; a size or border is a whole number. Anything
// else (an unknown key, an empty line, a value of another form) ends the
// program with "Unsupported attribute format" and the line, so that no
// value can carry markup into the document.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quo {

inline constexpr const char* html_default_face = "Verdana,Helvetica,Arial";

struct html_settings {
    std::string output_file;   // the HTML file (OUTFILE)
    std::string format_file;   // the format file read
    int line_size = 256;       // -h: 256 (list) or 512 (report); -H: 2048
    bool font_open = false;
    bool pre_open = false;
    bool table_open = false;
    std::string page_color = "#FFFFFF";
    std::string line;          // the current HTML line
    std::string heading_color = "#000000";
    std::string heading_font = html_default_face;
    int heading_size = 2;
    int table_border = 0;      // read, not used: tables have border 1
    std::string table_color = "#00FFFF";
    std::string table_font = html_default_face;
    int table_size = 0;
    std::string table_text_color = "#000000";
    std::string footer_color = "#000000";  // read, not used
    std::string footer_font = html_default_face;
    int footer_size = 0;
    std::string document;      // what the tag writers wrote so far
};

// The defaults, both names empty, and the line size.
void html_defaults(html_settings& h, int line_size);
// Reads the format file: 0, or -1 when it cannot be opened (the defaults
// stay). A line it cannot take ends the program through the tool's exit
// routine with -1, after "Unsupported attribute format" and the line.
int read_html_format(html_settings& h, const char* file);

// Starts the document with its head; 0, or -1 when the output file cannot
// be made (its directory is not writable, or it names a directory).
int html_open(html_settings& h, const char* title);
// Ends what is open and the document, and writes it over the output file:
// 0, or -1 with errno (the old file is kept).
int html_close(html_settings& h);

void html_heading_start(html_settings& h, int size);
void html_heading_end(html_settings& h, int size);
void html_break(html_settings& h);
void html_paragraph(html_settings& h);
void html_center_start(html_settings& h);
void html_center_end(html_settings& h);
// Writes text padded with blanks to the line size (a longer text whole) and
// a newline, then blanks the line buffer.
void html_line(html_settings& h, std::string_view text);
void html_font_start(html_settings& h, const std::string& colour, const std::string& face, int size);
void html_font_end(html_settings& h);
void html_pre_start(html_settings& h);
void html_pre_end(html_settings& h);
void html_table_start(html_settings& h, int border, int spacing);
void html_table_end(html_settings& h);
void html_cell_start(html_settings& h, int width);
void html_cell_end(html_settings& h);
void html_row_start(html_settings& h);
void html_row_end(html_settings& h);
void html_bold_start(html_settings& h);
void html_bold_end(html_settings& h);
void html_clear_line(html_settings& h);

// A table row laid out as pieces at offsets in the line: each piece stands
// at its offset, or right after the piece before it when that one reaches
// past the offset, so that an escaped value pushes later cells right and no
// cell is ever cut or overwritten inside its tags.
struct html_row {
    std::vector<std::pair<int, std::string>> pieces;
    void put(int offset, std::string text) { pieces.emplace_back(offset, std::move(text)); }
    bool empty() const { return pieces.empty(); }
    // The pieces in offset order (those at one offset in the order put).
    std::string text() const;
};

}  // namespace quo
