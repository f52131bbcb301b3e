// The one reader of reports: it opens a report file through spool_io, reads
// its header (the text spool header, or the <report_info> block of an XML
// report) and then gives its lines one by one, counting pages and keeping
// an index of where each page starts, so that the viewer can go back and
// forth. It also makes the few writes the print manager makes to a report:
// the printed mark, the access list (the grant) and deleting it with its
// companions. One report is open at a time.
//
// Text spool header, one line each (a CR before the LF is dropped):
//   1 the status letter ('P' or 'p' printed, 'B' or 'b' batched, 'S' or 's'
//     being spooled, anything else not printed) and the title
//   2 the page length, optionally "," and the width
//   3 the page count, 4 the form type, 5 the access list (room reserved)
// Lines 3 to 5 are optional: the first line that begins with a form feed
// begins page 1. Line codes after the header: a byte from 0x80 repeats the
// character after it (its low 7 bits times); 0x01 and an attribute byte
// (0x80 + bit 0 underline, bit 1 bold, bit 2 italic; exactly 0x80 all off);
// 0x02 and a font byte; 0x03 and a character taken as it is; 0x04 and a
// level digit; 25, 26 and 28 line drawing; 0x0C a form feed.
//
// Who may open a report: its owner (the file's user id; on a remote file
// server its owner's name), a user its access list names exactly, and an
// operator of security level 9. The file is opened read-only, never through
// a symbolic link; read-write only to mark it or to write its access list.
#pragma once

#include <cstdint>
#include <string>

#include "base/item_array.h"
#include "data/access/am.h"
#include "printmgr/access/spool_access.h"

namespace quo {

namespace report_status {
constexpr int16_t not_printed = 0;
constexpr int16_t printed = 1;
constexpr int16_t batched = 2;
constexpr int16_t spooling = -1;
}  // namespace report_status

constexpr int reader_buffer_size = 1024;
// The longest page a header may give: a report's page length is 16 bits
// wide where the runtime writes it. A damaged header's larger length would
// have every page padded with blank lines to it.
constexpr int32_t max_page_length = 32767;
constexpr int max_spool_line = 500;  // what the viewer and the converters ask for

// The start of a line or a page: the file position of the buffer's start
// and the offset in it.
struct line_position {
    rec_pos buffer_start{};
    int32_t offset = 0;
};

struct open_report_state {
    int handle = -1;
    std::string name;         // as opened (a path in the report directory)
    bool xml = false;
    // Header.
    int16_t status = 0;
    char status_letter = ' '; // the first byte as found (text reports), or <printed>'s letter
    std::string title;        // at most 49 characters
    std::string job_name;     // at most 99
    int32_t page_length = 0;
    int32_t width = 0;
    int32_t page_count = 0;
    std::string form_type;    // at most 49; the no-form text when blank
    std::string access_list;  // at most 80
    int access_room = 0;      // the length of header line 5 as read (0: none)
    bool extended = false;    // the header had a fourth line
    spool_file_info info;
    bool ff_paging = false;   // pages end at form feeds, else are counted
    // Reading.
    uint8_t buffer[reader_buffer_size] = {};
    int fill = 0;
    int at = 0;
    rec_pos buffer_start{};
    line_position line_start;
    int32_t page = 0;         // the page of the line last read
    int32_t lines_on_page = 0;
    int32_t count_length = 0; // page length used for counting pages
    bool new_page_pending = false;
    bool page_broken = false; // the last page change came from the count
    bool header_mode = false;
    int running_level = 0;
    int line_level = 0;       // the level of the line last read
    item_array* page_index = nullptr;  // line_position of page n at n - 1
    // The line last read, with its length.
    uint8_t line[max_spool_line + 12] = {};
    int line_length = 0;
};
open_report_state& open_report_state_of();
void reset_spool_reader();

// Opens a report and reads its header; with the owner check, a report the
// operator may not open is refused like one that cannot be read. The
// handle, or -1 (the messages 11303 and 11304 only with the message flag).
int open_report(const std::string& name, bool messages, bool owner_check);
int open_spool_file(const std::string& name, bool messages, bool for_writing = false);
int close_spool_file();
void rewind_spool_file();
int read_report_header(const std::string& name);
int read_report_info();
// The next line into the reader's line (at most maximum - 1 bytes); its
// length, 0 at the end.
int read_spool_line(int maximum = max_spool_line);
int go_to_page(int page);
int find_page_level(int page);
int write_spool_bytes(const void* bytes, int length);
// 1 done, 0 failed, -1 the operator refused (a report being spooled).
int mark_report_printed(bool printed);
int delete_report_files();

// The operator may see the report now open (owner, access list, level 9).
bool operator_may_open();
// The report now open is the operator's own.
bool operator_is_owner();
// The operator owns the report now open, or has level 9: removing,
// flagging and granting need it.
bool operator_owns_report();
// A name of an access list (names separated by commas or blanks, as the
// grant dialog splits them), compared exactly.
bool name_in_list(const std::string& name, const std::string& list);
// An XML report's access list, from the first 80-character record of its
// ".acl" companion ("" when there is none).
std::string read_access_list(const std::string& report);

// The report's name ends in ".xml" in any case.
bool is_xml_name(const std::string& name);
// A spool line's codes as plain text, or as HTML (attributes as <U>, <B>,
// <I>; '<', '>' and '&' escaped). open_tag keeps an attribute tag open from
// one line to the next ("" none).
std::string line_to_text(const uint8_t* line, int length);
std::string line_to_html(const uint8_t* line, int length, std::string& open_tag);
// '<', '>' and '&' as entities.
std::string html_escaped(const std::string& text);

}  // namespace quo
