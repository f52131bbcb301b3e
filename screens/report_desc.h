// One started report: report_desc, made by the REPORT statement and freed
// by REPORT FINISH or when its program is unloaded. The report statements
// (screens/report_statements.h) fill its line buffers; the report output
// (screens/report_output.h) decides where the report goes and writes it:
// a numbered spool file in the report directory (text or XML), a named
// file, a printer opened directly, or the report window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quo {

struct printer_entry;
struct xml_section;

// Flags of a report. The low bits come from the REPORT statement (the
// record's flags without FILE and DIRECT, which are set again when their
// text is not empty).
namespace rflag {
inline constexpr uint32_t text = 0x00000001;          // NO-XML: a text spool even when XML reports are on
inline constexpr uint32_t never_viewed = 0x00000002;  // SPOOL-ONLY
inline constexpr uint32_t sheet_changed = 0x00000004; // the XML style sheet must be written again
inline constexpr uint32_t viewed = 0x00000008;        // shown in the viewer while it is written
inline constexpr uint32_t line_open = 0x00000010;     // an XML <line> element is open
inline constexpr uint32_t hold_sections = 0x00000020; // section changes of a full XML report are held back
inline constexpr uint32_t page_pending = 0x00000040;  // a page break is pending in a basic XML report
inline constexpr uint32_t full_xml = 0x00000080;      // sections and drill-down
inline constexpr uint32_t page_buffered = 0x00000200; // FULL-PAGE: the page is kept and written at its end
inline constexpr uint32_t window = 0x00000400;        // TO-SCREEN: a window report
inline constexpr uint32_t plain_file = 0x00000800;    // FILE: no spool header, no attribute codes
inline constexpr uint32_t direct = 0x00001000;        // printed directly on the printer named
inline constexpr uint32_t page_empty = 0x00002000;    // nothing written since the output was opened
inline constexpr uint32_t line_pending = 0x00004000;  // the line buffer holds text not yet written
inline constexpr uint32_t footer = 0x00008000;        // a page header or footer unit is running
inline constexpr uint32_t custom_sheet = 0x00080000;  // a custom XSL style sheet was copied
inline constexpr uint32_t header = 0x00100000;        // the page header unit is running
inline constexpr uint32_t body_mask = 0x00600000;     // the basic XML body element now open
inline constexpr uint32_t body_page_header = 0x00400000;
inline constexpr uint32_t body_detail = 0x00200000;
inline constexpr uint32_t body_page_detail = 0x00600000;
// The files of a viewed report are removed after viewing (view-only
// mode). Kept apart from the window report's bit, which the REPORT
// statement gives to TO-SCREEN.
inline constexpr uint32_t remove_after_view = 0x00800000;
// The flags open_report_output keeps.
inline constexpr uint32_t kept_at_open = text | never_viewed | viewed | full_xml | page_buffered | window |
                                         plain_file | direct | custom_sheet | remove_after_view;
}  // namespace rflag

// Attribute of a column: bits 0-3 the font (0 the default font), then the
// print attributes.
namespace rattr {
inline constexpr int16_t font_mask = 0x000F;
inline constexpr int16_t subscript = 0x0010;
inline constexpr int16_t superscript = 0x0020;
inline constexpr int16_t dim = 0x0040;
inline constexpr int16_t alternate = 0x0080;  // line-drawing characters
inline constexpr int16_t italic = 0x0100;
inline constexpr int16_t bold = 0x0200;
inline constexpr int16_t underline = 0x0400;
// XML item flags beside the attributes.
inline constexpr int16_t right_justified = 0x0800;
inline constexpr int16_t centred = 0x1000;
inline constexpr int16_t constant = 0x2000;
}  // namespace rattr

// The drill-back link of a printed field: the field's DRILL-BACK text split
// into up to four parts, and the value of the field it names.
struct drill_link {
    // Kinds of a part: another field's value, a literal word, the printed
    // field's own text.
    static constexpr int16_t kind_end = 0, kind_field = 1, kind_literal = 10, kind_own = 11;
    struct part {
        std::string text;
        int16_t kind = kind_end;
    };
    std::string field_name;   // the printed field (at most 39 characters); the element name
    std::string text;         // the DRILL-BACK text (at most 79), leading blanks removed
    std::vector<part> parts;  // at most 4
    std::string value;        // the named field's value (at most 79), trailing blanks removed
    uint32_t value_field = 0; // op_field of the last field part, 0 none
    bool span = false;
    int drill_number = -1;    // two digits, given by its section on first use
};

// One line of a report's buffers: width + 2 columns.
struct report_line {
    std::vector<char> text;
    std::vector<int16_t> attr;
    std::vector<drill_link*> items;
};

struct report_desc {
    int handle = 0;              // 0 not opened, > 0 an open file, -1 window or printer output
    // The file was closed while another report was current; handle keeps
    // its number only to mark the report as opened, and the file is opened
    // again by its name when the report is used next.
    bool file_closed = false;
    std::string spool_name;      // full path of the output file (at most 259)
    std::string temp_name;       // a FILE report is written here and renamed over spool_name at close
    bool failed = false;         // a write failed: the old file is kept
    std::string form_type;       // at most 29
    std::string title;           // at most 59
    std::string item_path;       // XML section path of the item being printed (at most 199)
    std::string open_path;       // XML section path whose elements are open
    std::string printer_name;    // at most 259
    int16_t margin = 0, width = 0, depth = 0, length = 0;
    int16_t default_font = 0;
    int16_t page = 1, line = 1;
    uint32_t flags = 0;
    int16_t attribute = 0;       // attribute last put in the spool stream
    std::vector<report_line> lines;  // one, or one per page line when page-buffered
    int current = 0;             // the line buffer in use
    printer_entry* printer_copy = nullptr;
    uint8_t run_count = 0, run_char = 0;
    std::vector<uint8_t> stream; // 512-byte output buffer, allocated on first use
    int stream_used = 0;
    int16_t widest_line = 0, deepest_line = 0;
    int16_t page_count = 1;
    uint32_t viewer_time = 0;    // last viewer update, 0 while not viewing
    float pitch = 0, point = 0;
    int16_t refill = 0;          // > 0: reset the line's attributes before the next item; -1 after a line move
    std::vector<std::unique_ptr<drill_link>> drill_links;  // newest last
    int32_t fg = 0, bg = 0;      // 15-bit colours, 0 none
    // Full XML reports: the sections by path ('\' separators) and the tag
    // counter of section elements.
    std::map<std::string, std::unique_ptr<xml_section>> sections;
    uint32_t tag_counter = 0;

    report_line& buffer() { return lines[size_t(current)]; }

    // Made and ended where the sections are known (screens/xml_report.cpp).
    report_desc();
    report_desc(report_desc&&) noexcept;
    report_desc& operator=(report_desc&&) noexcept;
    ~report_desc();
};

}  // namespace quo
