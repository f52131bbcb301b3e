// XSL and CSS style sheets of XML reports.
#include "screens/xsl_sheets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/settings.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screens/report_output.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

// Opens the template of the document root and leaves it open. The CSS, and a full report's script,
// are written next, and body_part then closes the template, so the pieces must keep this order to
// stay well-formed.
const char* const xsl_start =
    "<?xml version=\"1.0\"?>\r\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
    "<xsl:output method=\"html\"/>\r\n"
    "<xsl:template match=\"/\">\r\n";
const char* const body_part =
    " <body topmargin=\"0\" leftmargin=\"0\" alink=\"blue\" vlink=\"blue\">\r\n"
    "  <xsl:apply-templates/>\r\n"
    " </body>\r\n"
    "</xsl:template>\r\n";

// A sheet is built in memory, each line ending CR LF.
struct sheet {
    std::string text;
    // Appends a fragment as it is, for the constants that already carry their own line ends;
    // line() adds CR LF itself.
    sheet& operator<<(const std::string& s)
    {
        text += s;
        return *this;
    }
    void line(const std::string& s) { text += s + "\r\n"; }
    void templ(const std::string& match, const std::string& content)
    {
        line("<xsl:template match=\"" + match + "\">");
        line(content);
        line("</xsl:template>");
    }
};

// An environment value escaped for use inside the sheet, since a raw < or & would make the sheet
// unreadable as XML. An unset variable gives "", which callers take as the sign to use their
// default.
std::string setting(const char* name) { return xml_escaped(platform::env_or_empty(name)); }

std::string print_size(const report_desc& r)
{
    std::string size = setting("QUOXMLPRINTSIZE");
    // Up to 80 columns print at 10pt and wider reports at 6.7pt. A width of 0 or less also gets
    // 6.7pt. A value in QUOXMLPRINTSIZE overrides both.
    if (size.empty())
        size = r.width >= 1 && r.width <= 80 ? "10pt" : "6.7pt";
    return size;
}

std::string display_size()
{
    std::string size = setting("QUOXMLDISPLAYSIZE");
    return size.empty() ? "10pt" : size;
}

std::string header_fg()
{
    std::string fg = setting("QUOXMLHEADERFG");
    return fg.empty() ? "white" : fg;
}

// The picture names the action offered, not the state: open.gif goes with a closed block and
// close.gif with an open one, as ToggleView swaps them.
std::string image_address(bool open)
{
    return platform::env_or_empty("QUOXMLIMAGES") + (open ? "/images/open.gif" : "/images/close.gif");
}

// The path of a section as the style sheet names it.
std::string slash_path(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// A custom CSS file copied into the sheet; false when there is none.
bool write_custom_css(sheet& out, const report_desc& r, const char* kind)
{
    // The most specific name wins: the form type, then the title, then the general name passed by
    // the caller ("basic-xml" or "full-xml"). Only the first file found is copied, and the
    // built-in CSS is then left out altogether.
    for (const std::string& name : {r.form_type, r.title, std::string(kind)}) {
        if (name.empty())
            continue;
        std::string path = find_custom_file(r, "custom_css", name, ".css");
        if (path.empty())
            continue;
        std::ifstream in(path);
        std::string comment = path;
        // XML forbids "--" inside a comment, and a path may contain it. The search restarts after
        // each replacement, so longer runs are split too: "---" becomes "- --" and then "- - -".
        for (size_t p; (p = comment.find("--")) != std::string::npos;)
            comment.replace(p, 2, "- -");
        out.line(" <style>");
        out.line("  <!-- Custom CSS file : " + comment + " -->");
        // Each line is cut to 2047 bytes before it is escaped, so the cut can't fall inside an
        // entity and the written line may be longer than that.
        for (std::string l; std::getline(in, l);)
            out.line(xml_escaped(l.substr(0, 2047)));
        out.line(" </style>");
        return true;
    }
    return false;
}

// Returns the rule unfinished, without its last semicolon and closing brace. Callers append
// further declarations, each beginning with ";", and then the "}".
std::string body_rule(const std::string& size, const char* height)
{
    return "   BODY {font-family: \"Courier New\";\r\n         font-size: " + size +
           "; font-weight: 400;\r\n         line-height: " + height + "; white-space: nowrap";
}

void write_basic_css(sheet& out, const report_desc& r)
{
    if (write_custom_css(out, r, "basic-xml"))
        return;
    // Colour 0 means that the report sets none, and the string stays empty. A background counts
    // only together with a foreground: in the rules below it is added only where fg is set.
    const std::string fg = r.fg ? colour_to_css(r.fg) : "";
    const std::string bg = r.bg ? colour_to_css(r.bg) : "";
    out.line(" <style>");
    out.line("  @media print {");
    // The page templates write a CENTER holding an HR. On paper the CENTER starts a new page and
    // the rule is hidden; on screen the rule marks the page end.
    out.line("   CENTER {page-break-before: always}");
    out.line("   HR {display: none}");
    std::string body = body_rule(print_size(r), "1.8em");
    if (!fg.empty())
        body += ";\r\n         color: " + fg + (bg.empty() ? "" : "; background: " + bg);
    out.line(body + "}");
    out.line("   H1 PRE {margin-bottom: -1.2em}");
    // Drops the 8 characters "   BODY " from the body rule, so that H1 gets the same font, size
    // and line height under its own selector. Changing the start of body_rule's text means
    // changing this number.
    std::string h1 = "   H1 " + body_rule(print_size(r), "1.8em").substr(8);
    h1 += fg.empty() ? ";\r\n       color: black; background: white" : ";\r\n       color: " + fg +
                                                                          (bg.empty() ? "" : "; background: " + bg);
    out.line(h1 + "; text-decoration: none}");
    out.line("   A {color: black; text-decoration: none}");
    out.line("   SPAN {color: black; text-decoration: none}");
    out.line("   }");
    out.line("  @media screen {");
    body = body_rule(display_size(), "1.2em");
    // The detail colours of the environment apply only when the report has no colour of its own.
    // write_full_css differs: there they are added after the report's colours.
    if (fg.empty()) {
        if (!setting("QUOXMLDETAILFG").empty())
            body += "; color: " + setting("QUOXMLDETAILFG");
        if (!setting("QUOXMLDETAILBG").empty())
            body += "; background: " + setting("QUOXMLDETAILBG");
    }
    out.line(body + "}");
    out.line("   H1 PRE {margin-bottom: -1.2em}");
    h1 = "   H1 " + body_rule(display_size(), "1.2em").substr(8);
    std::string h1_colour = fg.empty() ? header_fg() : fg;
    if (!fg.empty()) {
        h1 += ";\r\n      color: " + fg + (bg.empty() ? "" : "; background-color: " + bg);
    } else {
        std::string hbg = setting("QUOXMLHEADERBG");
        h1 += ";\r\n       color:" + header_fg() + "; background-color: " + (hbg.empty() ? "#003399" : hbg);
    }
    out.line(h1 + "; text-decoration: none}");
    out.line("   H1 A {color:white; font-weight:bold}");
    out.line("   H1 A:Visited {color:white; font-weight:bold}");
    out.line("   SPAN {color: " + h1_colour + "; text-decoration: none}");
    out.line("   }");
    out.line(" </style>");
}

void write_full_css(sheet& out, const report_desc& r)
{
    if (write_custom_css(out, r, "full-xml"))
        return;
    const std::string fg = r.fg ? colour_to_css(r.fg) : "";
    const std::string bg = r.bg ? colour_to_css(r.bg) : "";
    out.line(" <style>");
    out.line("  @media print {");
    // Every size other than the exact text "10pt" shrinks the images, including one set through
    // QUOXMLPRINTSIZE. The factor matches the step from 10pt to 6.7pt.
    if (print_size(r) != "10pt")
        out.line("   IMG {zoom: 0.67}");
    // write_section_toggle puts its picture inside STRONG, so this rule keeps the open and close
    // pictures off the paper.
    out.line("   STRONG {display: none}");
    out.line("   CENTER {page-break-before: always}");
    out.line("   HR {display: none}");
    std::string body = body_rule(print_size(r), "1.8em");
    if (!fg.empty())
        body += ";\r\n         color: " + fg + (bg.empty() ? "" : "; background: " + bg);
    out.line(body + "}");
    out.line("   A {color: black; text-decoration: none}");
    out.line("  }");
    out.line("  @media screen {");
    body = body_rule(display_size(), "1.2em");
    if (!fg.empty())
        body += "; color: " + fg + (bg.empty() ? "" : "; background: " + bg);
    // These come after the report's own colours in the same rule, and in CSS the later declaration
    // wins, so the environment overrides the report here.
    if (!setting("QUOXMLDETAILFG").empty())
        body += "; color: " + setting("QUOXMLDETAILFG");
    if (!setting("QUOXMLDETAILBG").empty())
        body += "; background: " + setting("QUOXMLDETAILBG");
    out.line(body + "}");
    out.line("  }");
    out.line(" </style>");
}

// The quolan: link of a drill-down: the data directory and five arguments.
std::string drill_arguments(const drill_link& link, bool full)
{
    std::string out = "\"<xsl:value-of select=\"/report/report_info/data_dir\"/>\"";
    size_t n = 0;
    for (const drill_link::part& p : link.parts) {
        if (p.kind == drill_link::kind_end)
            break;
        ++n;
        out += " ";
        if (p.kind == drill_link::kind_literal) {
            out += "\"" + xml_escaped(p.text) + "\"";
        } else if (p.kind == drill_link::kind_own) {
            // A full report holds the value in an element named after the field. In a basic report
            // the template already matches that element, and the printed value is its "text"
            // child.
            out += full ? "\"<xsl:value-of select=\"./" + xml_name(link.field_name, 39) + "\"/>\""
                        : "\"<xsl:value-of select=\"text\"/>\"";
        } else if (full) {
            // In a full report the other field's value is read from an element named by the link's
            // number, not by the part's text: number 7 gives xtra_drill_07, and a negative number
            // counts as 0.
            char name[24];
            std::snprintf(name, sizeof name, "xtra_drill_%02d", link.drill_number < 0 ? 0 : link.drill_number);
            out += std::string("\"<xsl:value-of select=\"") + name + "\"/>\"";
        } else {
            out += "\"<xsl:value-of select=\"" + xml_name(p.text, 39) + "\"/>\"";
        }
    }
    // Missing arguments are filled with empty quoted ones, so that their number stays fixed: a
    // link with two parts gets three "" after them.
    for (; n < 5; ++n)
        out += " \"\"";
    return out;
}

// The mode of a report's style sheet: a spool's own (spool_file_mode), or
// for a FILE report that of a new file, as the report file gets at its close.
int sheet_mode(const report_desc& r)
{
    if (!(r.flags & rflag::plain_file))
        return spool_file_mode();
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the sheet gets mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

// Writes the finished text beside the report, under the report's name with .xsl. On failure the
// user gets a message and the caller -1.
int create_sheet(report_desc& r, const sheet& s)
{
    const std::string path = with_extension(r.spool_name, ".xsl");
    if (platform::replace_file(path, s.text, sheet_mode(r)) != 0) {
        show_message_fmt("Could not create XSL file '%s' (errno=%d)", path.c_str(), errno);
        return -1;
    }
    return 0;
}

// The relative path of a child section from its parent.
std::string relative_path(const xml_section& child) { return xml_name(child.element(), 199); }

// A hidden section counts as collapsible even without that flag, since it needs a toggle to be
// opened.
bool collapsible(const xml_section& s) { return s.flags & (xml_section::hidden | xml_section::collapsible); }

std::vector<const xml_section*> children_at(const xml_section& s, int line, int want_collapsible)
{
    std::vector<const xml_section*> out;
    // The children are stored newest first, so walking them backwards gives the order in which
    // they were added.
    for (auto it = s.children.rbegin(); it != s.children.rend(); ++it)
        if ((*it)->parent_line == line && (want_collapsible < 0 || collapsible(**it) == bool(want_collapsible)))
            out.push_back(*it);
    return out;
}

// Writes one picture that opens and closes all collapsible children of the line together. A
// non-zero result tells the caller that the picture takes up the left edge of the line.
int write_section_toggle(sheet& out, const xml_section& s, int line)
{
    std::vector<const xml_section*> kids = children_at(s, line, 1);
    if (kids.empty())
        return 0;
    // The test joins the children into a union such as "./a|./b", so the picture appears only
    // where the report really holds at least one of them.
    std::string test = " <xsl:if test=\"./" + relative_path(*kids[0]);
    for (size_t i = 1; i < kids.size(); ++i)
        test += "|./" + relative_path(*kids[i]);
    out.line(test + "\">");
    out.line(" <div style=\"left: 0; position: absolute\">");
    // The first child decides for the whole group whether it starts closed; write_child_sections
    // uses the same child for the block's display, so that the two agree.
    out.line("  <strong><img src=\"" + image_address(kids[0]->flags & xml_section::hidden) + "\">");
    out.line("   <xsl:attribute name=\"id\">I<xsl:value-of select=\"@tag\"/></xsl:attribute>");
    out.line("   <xsl:attribute name=\"onclick\">ToggleView(S<xsl:value-of select=\"@tag\"/>,I<xsl:value-of "
             "select=\"@tag\"/>)</xsl:attribute>");
    out.line("  </img></strong>");
    out.line(" </div>");
    out.line(" </xsl:if>");
    return kids[0]->flags & (xml_section::hidden | xml_section::collapsible);
}

void write_child_sections(sheet& out, const xml_section& s, int line, bool want_collapsible)
{
    std::vector<const xml_section*> kids = children_at(s, line, want_collapsible ? 1 : 0);
    if (kids.empty())
        return;
    // The display is written out even when it is "block", because ToggleView compares the inline
    // style with that word. Without it the first click would open an already open block instead of
    // closing it.
    if (want_collapsible)
        out.line(std::string(" <div style=\"DISPLAY: ") + (kids[0]->flags & xml_section::hidden ? "none" : "block") +
                 "\"><xsl:attribute name=\"id\">S<xsl:value-of select=\"@tag\"/></xsl:attribute>");
    // One apply-templates over the union makes the children appear in the order of the report, not
    // grouped by section.
    std::string apply = " <xsl:apply-templates select=\"./" + relative_path(*kids[0]);
    for (size_t i = 1; i < kids.size(); ++i)
        apply += "|./" + relative_path(*kids[i]);
    out.line(apply + "\"/>");
    if (want_collapsible)
        out.line(" </div>");
}

void write_section_template(sheet& out, const xml_section& s, report_desc& r)
{
    const std::string path = slash_path(s.path);
    out.line("<!-- Section: /report" + path + " -->");
    out.line("<xsl:template match=\"/report" + path + "\">");
    bool box = true;
    // Stays empty when a class gives the look or the section has no colour. When set, it is
    // repeated on each link, because the A rules of the CSS would otherwise decide the link's
    // colour.
    std::string link_colour;
    if (!s.class_name.empty()) {
        out.line(" <div class=\"" + xml_escaped(s.class_name) + "\">");
    } else if (s.fg) {
        link_colour = colour_to_css(s.fg);
        out.line(" <div style=\"color:" + link_colour + (s.bg ? ";background:" + colour_to_css(s.bg) : "") + "\">");
    } else if (path == "/page_header") {
        std::string bg = setting("QUOXMLHEADERBG");
        link_colour = header_fg();
        out.line(" <div style=\"color:" + link_colour +
                 (bg.empty() ? std::string("; background-color:#003399") : "; background-color: " + bg) +
                 ";width:" + column_to_ex(r.width) + "\">");
    } else {
        box = false;
    }
    write_section_toggle(out, s, 0);
    write_child_sections(out, s, 0, false);
    write_child_sections(out, s, 0, true);
    for (const xml_line& l : s.lines) {
        const bool toggle = write_section_toggle(out, s, l.number) != 0;
        for (const xml_item& item : l.items) {
            int column = item.place_column;
            // The toggle picture sits at the left edge, so items that would start in column 1 or 2
            // move to column 3.
            if (toggle && column < 3)
                column = 3;
            // The last column the item covers: one at column 10 with length 5 reaches column 14.
            r.widest_line = std::max<int16_t>(r.widest_line, static_cast<int16_t>(column + item.length - 1));
            std::string div = " ";
            if (item.flags & rattr::underline) div += "<u>";
            if (item.flags & rattr::bold) div += "<b>";
            if (item.flags & rattr::italic) div += "<i>";
            if (item.flags & rattr::subscript) div += "<sub>";
            if (item.flags & rattr::superscript) div += "<sup>";
            // Columns count from 1 and the offset from 0, so column 11 is placed at 12.0ex.
            div += "<div style=\"left: " + column_to_ex(column - 1) + "; position: absolute";
            if (item.flags & rattr::right_justified)
                div += "; text-align:right; width: " + column_to_ex(item.length);
            if (item.fg)
                div += ";color:" + colour_to_css(item.fg) + (item.bg ? ";background:" + colour_to_css(item.bg) : "");
            div += "\">";
            if (item.flags & rattr::constant) {
                // The constant was escaped when it was stored; escaping it again would show the
                // entities as text.
                div += item.constant;
            } else {
                if (item.link) {
                    // The href written here is replaced by the xsl:attribute that follows. That
                    // element must come before the link's content, since XSLT adds no attribute
                    // once an element has children.
                    div += "<a href=\"#" + item.element + "\"" +
                           (link_colour.empty() ? "" : " style=\"color:" + link_colour + "\"") +
                           "><xsl:attribute name=\"href\">quolan:" + drill_arguments(*item.link, true) +
                           "</xsl:attribute>\r\n";
                }
                div += "<xsl:value-of select=\"./" + item.element + "\"/>";
                if (item.link)
                    div += "</a>";
            }
            div += "</div>";
            // The tags close in the reverse order of their opening, as XML requires; a new
            // attribute must be added in both places.
            if (item.flags & rattr::superscript) div += "</sup>";
            if (item.flags & rattr::subscript) div += "</sub>";
            if (item.flags & rattr::italic) div += "</i>";
            if (item.flags & rattr::bold) div += "</b>";
            if (item.flags & rattr::underline) div += "</u>";
            out.line(div);
        }
        // The items are placed absolutely and take up no room in the flow, so this break is what
        // moves on to the next line.
        out.line(" <br/>");
        write_child_sections(out, s, l.number, false);
        write_child_sections(out, s, l.number, true);
    }
    if (box)
        out.line(" </div>");
    out.line("</xsl:template>");
}

void copy_custom_xsl(report_desc& r, const std::string& source)
{
    std::string data;
    // With this flag set, write_full_style_sheet returns at once and the viewer does not rewrite
    // the sheet, so the user's copy isn't replaced by a generated one.
    r.flags |= rflag::custom_sheet;
    if (platform::read_file(source, data) != 0) {
        show_message_fmt("Can't open '%s' (errno=%d)", source.c_str(), errno);
        return;
    }
    const std::string target = with_extension(r.spool_name, ".xsl");
    if (platform::replace_file(target, data, sheet_mode(r)) != 0)
        show_message_fmt("Can't create '%s' (errno=%d)", target.c_str(), errno);
}

}  // namespace

uint32_t colour_to_rgb(int32_t colour)
{
    // Five bits per channel become eight by multiplying by 8, with 31 raised to 255 so that full
    // intensity is reached. For example (31 << 10) | (16 << 5) gives ff8000. Bits above the lowest
    // 15 are ignored.
    auto channel = [](int c) { return uint32_t(c == 31 ? 255 : c * 8); };
    return channel((colour >> 10) & 31) << 16 | channel((colour >> 5) & 31) << 8 | channel(colour & 31);
}

std::string colour_to_css(int32_t colour)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(colour_to_rgb(colour)));
    return buf;
}

std::string column_to_ex(int columns)
{
    // A column is 1.2ex wide. Counting in whole tenths avoids rounding and a locale's decimal
    // comma: 7 columns are 84 tenths, "8.4ex".
    const int tenths = 12 * columns;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "ex";
}

std::string find_custom_file(const report_desc& r, const char* folder, const std::string& name, const char* extension)
{
    // A name that would reach outside the folder is not looked up.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        return "";
    const std::string leaf = std::string(folder) + "/" + name + extension;
    // The order is the precedence: the current directory, the report's own directory, the shared
    // root and last the directory in ZAQ. The first regular file found wins.
    std::vector<std::string> places = {report_output().current_dir, report_directory_of(r.spool_name),
                                       found_roots().shared_root};
    const std::string zaq = platform::env_or_empty("ZAQ");
    if (!zaq.empty())
        places.push_back(zaq);
    for (std::string place : places) {
        // An unset place is skipped; back() below needs a non-empty string, and a bare "/" would
        // search the root directory.
        if (place.empty())
            continue;
        if (place.back() != '/')
            place += '/';
        if (platform::is_regular_file(place + leaf))
            return place + leaf;
    }
    return "";
}

void use_custom_xsl(report_desc& r, const std::string& name)
{
    std::string found = find_custom_file(r, "custom_xsl", name, ".xsl");
    if (!found.empty())
        copy_custom_xsl(r, found);
}

int write_basic_style_sheet(report_desc& r)
{
    // Cleared as the sheet is built from the present state, so the viewer rewrites it only after a
    // further change.
    r.flags &= ~rflag::sheet_changed;
    sheet s;
    s << xsl_start;
    write_basic_css(s, r);
    s << body_part;
    // This also keeps the values of report_info off the page, which XSLT's built-in rules would
    // print as text. It has the same priority as the /report/... templates below, and among equals
    // libxslt takes the last one, so it must stay before them.
    s.line("<xsl:template match=\"/report/*\">");
    s.line(" <!-- Suppress all undefined sections -->");
    s.line("</xsl:template>");
    s.templ("/report/page_header", " <h1><pre><xsl:apply-templates/></pre></h1>");
    s.templ("/report/detail", " <pre><xsl:apply-templates/></pre>");
    s.templ("/report/page_detail", " <pre><xsl:apply-templates/></pre>");
    s.templ("/report/page", " <center><hr/></center>");
    s.templ("line", " <xsl:apply-templates/>");
    for (const char* tag : {"i", "sub", "sup", "u", "b"})
        s.templ(tag, std::string("\t<") + tag + "><xsl:apply-templates/></" + tag + ">");
    s.templ("text", "\t<xsl:apply-templates/>");
    // Each printed field with a drill-down gets a template for its element. Only the "text" child
    // is shown, so other values kept in the element for the link's arguments stay invisible.
    for (const auto& link : r.drill_links) {
        const std::string element = xml_name(link->field_name, 39);
        s.line("<xsl:template match=\"" + element + "\">");
        s.line("\t<a href=\"#" + element + "\"><xsl:attribute name=\"href\">quolan:" + drill_arguments(*link, false) +
               "</xsl:attribute>");
        // The span brings in the SPAN rule of the CSS, which on screen gives the link the
        // heading's text colour.
        s.line(link->span ? "\t\t<span><xsl:apply-templates select=\"text\"/></span>"
                          : "\t\t<xsl:apply-templates select=\"text\"/>");
        s.line("\t</a>");
        s.line("</xsl:template>");
    }
    s.line("</xsl:stylesheet>");
    return create_sheet(r, s);
}

int write_full_style_sheet(report_desc& r)
{
    if (r.flags & rflag::custom_sheet)
        return 0;
    r.flags &= ~rflag::sheet_changed;
    sheet s;
    s << xsl_start;
    write_full_css(s, r);
    s.line(" <!-- Script to open/close drill down blocks -->");
    // The script stands unescaped in an XML document, so it must not contain < or &.
    s.line(" <script>");
    s.line("  function ToggleView (row_id, image_id)");
    s.line("   {");
    s.line("   if (row_id.style.display == \"block\")");
    s.line("    { row_id.style.display = \"none\"; image_id.src = \"" + image_address(true) + "\"; }");
    s.line("   else");
    s.line("    { row_id.style.display = \"block\"; image_id.src = \"" + image_address(false) + "\"; }");
    s.line("   }");
    s.line(" </script>");
    s << body_part;
    s.line("<!-- Suppress all undefined sections -->");
    // Must come before the page, break and section templates, which have the same priority and win
    // only by standing later in the sheet.
    s.line("<xsl:template match=\"/report/*\">");
    s.line("</xsl:template>");
    s.line("<!-- Process a page break -->");
    s.templ("/report/page", " <CENTER><HR/></CENTER>");
    s.line("<!-- Process a soft (auto generated) page break -->");
    s.templ("/report/soft_page", " <CENTER><HR/></CENTER>");
    s.line("<!-- Process a soft line break (skip to) -->");
    s.templ("/report/br", " <br/>");
    for (const auto& [path, section] : r.sections)
        write_section_template(s, *section, r);
    s.line("</xsl:stylesheet>");
    return create_sheet(r, s);
}

}  // namespace quo
