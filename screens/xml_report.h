// The XML report writer. An XML report ("nnnnn.xml" in the report
// directory, beside its style sheet "nnnnn.xsl") starts with the report
// information, which is patched in place at the end:
//
//   <?xml version="1.0"?>
//   <?xml-stylesheet type="text/xsl" href="nnnnn.xsl" ?>
//   <report>
//   <report_info> page_count (8 digits), printed (S while written, N or B
//   at the end), title, form_type, length, width, real_length and
//   real_width (4 digits), def_font_num, data_dir, style_sheet_type
//   </report_info>
//
// A basic report then holds the text layout: <page_header>, <detail> and
// <page_detail> bodies of <line> elements with runs of <text> inside
// attribute tags, and <page/> between pages. A full report (FULL-XML) holds
// sections: one element per section path, items named after their fields,
// <br/>, <page/> and <soft_page/>; its style sheet places every item at its
// column and opens and closes sub-sections.
//
// Every line ends with CR LF. Texts are escaped by one routine: & < > "
// become entities; a byte from 0x80 is one ISO-8859-1 character written as
// its character reference; TAB, LF and CR too; other control bytes are
// cleaned as the spool stream cleans them, so that the document stays
// well-formed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/report_desc.h"

namespace quo {

// The modes of QUOXMLREPORTS.
inline constexpr int xml_mode_off = 0;        // "no", "false": text spools only
inline constexpr int xml_mode_spool = 1;      // "spool", "spool-only"
inline constexpr int xml_mode_view_only = 2;  // "view", "view-only": viewed, files removed after
inline constexpr int xml_mode_view = 3;       // anything else: spooled and viewed
int get_xml_report_mode();

// One printed item of a line of a full report's section.
struct xml_item {
    std::string field_name;   // at most 39 characters
    std::string element;      // at most 39 characters
    int16_t column = 0;       // compared when the field is printed again
    int16_t place_column = 0; // where the style sheet places it
    int16_t length = 0;
    bool warned = false;
    int16_t flags = 0;        // rattr bits
    int32_t fg = 0, bg = 0;
    drill_link* link = nullptr;
    std::string constant;     // a STATIC text, escaped
};

struct xml_line {
    int16_t number = 0;
    std::vector<xml_item> items;
};

struct xml_section {
    static constexpr int16_t hidden = 1, collapsible = 2, in_hidden = 4;
    xml_section* parent = nullptr;
    std::vector<xml_section*> children;  // newest first
    std::string path;                    // '\' separators, at most 199 characters
    std::string class_name;              // at most 39
    int16_t flags = 0;
    int16_t current_line = 1;
    int16_t state = 0;                   // 0 not entered on this page, 1 entered, 2 an item on the current line
    int16_t last_line = 1;
    int16_t parent_line = 0;
    bool page_break_seen = false;
    int32_t fg = 0, bg = 0, extra = 0;
    int drill_counter = 0;
    uint32_t tag = 0;                    // the tag of its element now open
    std::vector<xml_line> lines;         // ascending

    xml_line& line_of(int number);
    const char* element() const;         // the last part of the path
};

// A new drill-down link of a printed field, kept by the report: the
// template (leading blanks skipped, at most 79 characters) split at blanks
// into at most four parts. A part between percent signs names a field: the
// printed field's own value, or another field's (its name the part's text);
// any other part is a literal word. The printed field's own part is added
// when the template lacks it and has room.
drill_link& add_drill_link(report_desc& r, const std::string& field, const char* text);

// An XML name made of a text: characters that may not stand in a name
// become '_', and a name that cannot start as it does gets a '_' before it.
std::string xml_name(std::string_view text, size_t limit);

// The escape of the character at p (avail bytes from p); extra receives the
// further bytes it used (UTF-8 sequences in the multi-byte mode).
std::string xml_escape_char(const uint8_t* p, size_t avail, int& extra);
std::string xml_escaped(std::string_view text);
int put_xml_escaped(report_desc& r, std::string_view text);

// The document's start and the report information, written to the file.
int write_xml_prologue(report_desc& r);
void patch_xml_report_info(report_desc& r);
int write_report_raw(report_desc& r, std::string_view text);

// Basic reports.
int write_xml_line(report_desc& r);
int end_xml_line(report_desc& r);
int close_xml_body(report_desc& r);

// Full reports.
int declare_xml_section(report_desc& r, const std::string& path, int options, int32_t fg, int32_t bg, int32_t extra,
                        const std::string& class_name);
int put_xml_item(report_desc& r, const std::string& path, const std::string& field, std::string_view value,
                 int length, int16_t flags, int column, int32_t fg, int32_t bg, int32_t extra, drill_link* link);
int xml_section_newlines(report_desc& r, int n, bool skip);
int write_xml_page(report_desc& r, bool soft);
int switch_xml_sections(report_desc& r, const std::string& path, bool page_break);
void finish_xml_sections(report_desc& r);
void free_xml_sections(report_desc& r);
xml_section* find_xml_section(report_desc& r, const std::string& path);

}  // namespace quo
