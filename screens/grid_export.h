// Data grid export: the rows of a data grid written as an XML file, which
// the spreadsheet export (lbin/grenmar: Export Columns), a report program of
// the installation (Data Grid Report) or a command line of the screen's
// customisation (Custom Process) is then started on.
//
// The screen's own statements fill the file: they are run once for the
// headings and once per row of the select with the screen's output
// suppressed, and every value that would go to a grid column goes to
// write_grid_cell instead. The file (CR LF lines, one element a line):
//
//     <datagrid>
//     <row>
//     <col_N type="numeric" name="credit">Credit</col_N>     one heading a column
//     </row>
//     <row>
//     <col_N>150.00</col_N>                                   one value a column
//     </row>
//     </datagrid>
//
// N is the column's 0-based place in the screen window. It lies in the
// temporary directory, private to the operator (mode 0600), and is removed
// once the program started on it has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The grid keys of the Data Grid menu.
namespace grid_key {
inline constexpr int export_columns = -38;
inline constexpr int report = -47;
inline constexpr int custom_process = -48;
}  // namespace grid_key

// The export in progress (one at a time).
struct grid_export_state {
    int fd = -1;
    std::string file_name;
    struct column {
        int key = 0;
        bool written = false;   // has its value in the row being written
    };
    std::vector<column> columns;
    bool active = false;
    int write_error = 0;        // errno of the first write that failed, 0 none
    std::string pending;        // lines not yet written to the file
};
grid_export_state& grid_export();
void reset_grid_export();

// The export of the current activation's grid for a key (-38, -47, -48);
// words: a custom process's argument words (null none). 0 done, -1 refused
// or failed.
int export_data_grid(int key, const std::vector<std::string>* words);

// One cell: a heading (kind its value's kind letter) or a value (kind 0) of
// the column with that key; field_name for the column of an accept field.
void write_grid_cell(int key, const std::string& text, char kind, bool right_justified, const char* field_name);
// The heading of a grid column (its key the column in the window) for the
// ACCEPT or DISPLAY op that makes it: its kind letter, right-justified for
// a text aligned right (or an ACCEPT JUSTIFY-filled with blanks), and the
// field's name for an ACCEPT.
void write_grid_heading(uint32_t op, int key, const std::string& title, char kind);
// Clears the columns' written marks before a row.
void start_grid_row();

// The file, and a line of it (written in blocks; every block's write is
// checked, and the first failure is kept for finish_export). -1 once a
// write has failed.
int create_export_file();
int write_export_line(const std::string& line);
// Closes the file and, when run is set, starts the program for the key on
// it (the custom process's words, when there are some); the file is then
// removed.
void finish_export(bool run, int key, const std::vector<std::string>* words);

// The text of a cell: control characters but TAB as blanks, '"', '&', '<'
// and '>' as entities, a byte from 0x80 as its character reference; at most
// 1023 characters taken, trailing blanks cut; the result holds at most 1123
// characters and never a reference cut in two.
std::string xml_escape(const std::string& text);

// The name the spreadsheet export is given: the last two elements of the
// program's path without its extension, "_" and the unit's name, with '-',
// '/' and '\' as '_' ("acct/cust.op6" and "cust-list": acct_cust_cust_list).
std::string export_name(const std::string& program_path, const std::string& unit_name);

}  // namespace quo
