// Report output: where a report goes and how its lines are written. A text
// report becomes a numbered spool file "#Pnnnnn" in the report directory: a
// header, then the body as a byte stream with attribute codes and repeat
// counts; an XML report becomes "nnnnn.xml" beside its style sheet
// (screens/xml_report.h); a FILE report is a plain file; a report printed
// directly goes to the printer (screens/printer_output.h); a TO-SCREEN
// report is shown in the standard window.
//
// Text spool header (each line ends with LF):
//   "S" and the title ("S" while written; " " or "B" (batch) when finished)
//   page length "," width
//   "0000000000": the page count, ORed into the zeros at close
//   the form type, or an empty line
//   80 blanks
// and then one form feed. Body codes: 0x01 a (attribute change, a = 0x80 +
// 0x01 underline, 0x02 bold, 0x04 italic, 0x08 dim, 0x10 subscript, 0x20
// superscript, 0x40 alternate characters), 0x02 f (font, f = 0x40 + font,
// always followed by an attribute change), 0x03 c (c is a character below
// 0x20), 0x80+n c (c repeated n times; every character from 0x80 has one,
// n = 1 when it stands once), 0x0A line end, 0x0C page end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/report_desc.h"

namespace quo {

struct win_rec;

struct report_output_state {
    int default_depth = -1;             // QUODEFDEPTH read once; -1 not read yet
    std::string current_dir;            // read once and kept
    std::string last_spool_name;        // the last spool file made (the print manager's key offers it)
    report_desc* printer_owner = nullptr;  // the report that owns the printer opened directly
    report_desc* viewer_owner = nullptr;   // the one report shown in the viewer
    win_rec* report_window = nullptr;   // while a TO-SCREEN report runs
    // Every write of a report file goes through here: the system's write,
    // or a test's that fails.
    long (*write)(int fd, const void* data, size_t size) = nullptr;
};
report_output_state& report_output();
void reset_report_output_state();

int open_report_output(report_desc& r, const char* title);
int write_report_header(report_desc& r, const char* title);
int flush_report_line(report_desc& r);
int report_newlines(report_desc& r, int n);
int end_report_page(report_desc& r, int soft);
void close_report(report_desc& r);
int put_attribute_code(report_desc& r, int16_t attribute);
int put_report_char(report_desc& r, uint8_t c, bool repeatable);
int flush_report_buffer(report_desc& r);
int put_report_text(report_desc& r, const char* text);
void clear_report_line(report_desc& r);
int flush_window_report_line(report_desc& r);
// A printer that cannot be had: 0 to spool instead, -1 (errno 2) not.
int confirm_spool_instead();

// Writes all of data to the report's file (through the test hook): 0, or
// -1 with errno; a failure marks the report failed.
int write_report_file(report_desc& r, const void* data, size_t size);
// The report's file is an XML report.
inline bool is_xml_report(const report_desc& r) { return !(r.flags & rflag::text); }
// A name that is its own directory part and last part, '/' joined.
std::string report_directory_of(const std::string& path);
// Where numbered spool files are made: REPORTDIR, else SPOOLDIR, else
// reports/ of the current directory when there is one, else the current
// directory. The print manager looks there too, from its base directory.
std::string report_directory();
std::string report_directory_in(const std::string& base);
// The mode of a new spool file, XML report and style sheet: QUOSPOOLMODE
// (octal, read bits for the group and others only; 0640 shares the reports
// with the group), else 0600. A mode lets the print manager read a report;
// only the owner, an access list naming a user or level 9 lets a user see it.
int spool_file_mode();
// A new numbered spool file in the report directory for a report another
// program writes into it (the query tool's writers): "#Pnnnnn" for a text
// report, "nnnnn.xml" for an XML one, so that the name says what the file
// will hold. Created with the spool files' mode, open in r.handle, its name
// in r.spool_name. 0, or -1 with errno.
int create_numbered_spool_file(report_desc& r, bool xml);
// The name with its extension replaced ("x.xml" -> "x.xsl").
std::string with_extension(const std::string& path, const char* extension);

}  // namespace quo
