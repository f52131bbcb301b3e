// The XML report writer: escapes, the report information, the basic text
// layout and the sections of full reports.
#include "screens/xml_report.h"

#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "base/locale.h"
#include "base/login.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screens/report_output.h"
#include "screens/xml_viewer.h"
#include "screens/xsl_sheets.h"

namespace quo {

namespace {

// Sends markup through the report's character output and stops at the first failure, so part of
// the text may already be out. The result is 0 or -1, which is why callers test it as a plain
// condition.
int put(report_desc& r, std::string_view text)
{
    for (char c : text)
        if (put_report_char(r, static_cast<uint8_t>(c), false) < 0)
            return -1;
    return 0;
}

// A field of the report information, right-aligned into its zeros.
void patch_digits(uint8_t* field, int width, long value)
{
    long limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    // Clamping keeps the number within its places: in four places 12345 becomes 9999. The loop
    // below writes significant digits only, so 123 over 0000 gives 0123 and the leading zeros are
    // those already there.
    value = std::clamp(value, 0L, limit - 1);
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        field[i] = static_cast<uint8_t>('0' | (value % 10));
}

bool name_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The UTF-8 sequence at p, in the multi-byte mode: its code point and
// length, or 0.
int utf8_sequence(const uint8_t* p, size_t avail, uint32_t& code)
{
    if (avail >= 2 && (p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
        code = (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        // The range test refuses overlong forms: C3 A9 gives 233 with length 2, while C0 80 would
        // give 0 and is refused. Four-byte sequences match neither form and return 0.
        return code >= 0x80 ? 2 : 0;
    }
    if (avail >= 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        code = (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return code >= 0x800 ? 3 : 0;
    }
    return 0;
}

// Indexed by the body bits of the report flags, so the order must follow their values. The null
// entry stands for "no body open", which close_xml_body relies on.
const char* const body_names[] = {nullptr, "detail", "page_header", "page_detail"};
const char* body_name(uint32_t flags) { return body_names[(flags & rflag::body_mask) >> 21]; }

// Splits a '\' path into its parts.
std::vector<std::string> path_parts(const std::string& path)
{
    std::vector<std::string> parts;
    size_t p = 0;
    while (p < path.size()) {
        size_t q = path.find('\\', p);
        if (q == std::string::npos)
            q = path.size();
        // Empty parts are skipped, so the leading '\' yields none: \order\lines gives order and
        // lines.
        if (q > p)
            parts.push_back(path.substr(p, q - p));
        p = q + 1;
    }
    return parts;
}

xml_section* make_section(report_desc& r, const std::string& path)
{
    // Returns the section of this path, or makes it together with its missing ancestors: \a\b\c
    // first makes \a, then \a\b. A '\' at position 0 has no parent before it, which ends the
    // recursion.
    if (xml_section* s = find_xml_section(r, path))
        return s;
    auto section = std::make_unique<xml_section>();
    section->path = path;
    size_t cut = path.find_last_of('\\');
    if (cut != std::string::npos && cut > 0) {
        xml_section* parent = make_section(r, path.substr(0, cut));
        section->parent = parent;
        // Hiding passes down when the child is made, from a parent hidden itself or inside a
        // hidden one. A parent hidden later does not change children that already exist.
        if (parent->flags & (xml_section::hidden | xml_section::in_hidden))
            section->flags |= xml_section::in_hidden;
        section->parent_line = static_cast<int16_t>(parent->current_line - 1);
        parent->children.insert(parent->children.begin(), section.get());
    }
    r.flags |= rflag::sheet_changed;
    // The section itself stays where it is when its owner moves into the map, so this pointer and
    // the one in the parent's children remain valid until the sections are cleared.
    xml_section* made = section.get();
    r.sections[path] = std::move(section);
    return made;
}

bool hidden(const xml_section& s) { return s.flags & (xml_section::hidden | xml_section::in_hidden); }

}  // namespace

report_desc::report_desc() = default;
report_desc::report_desc(report_desc&&) noexcept = default;
report_desc& report_desc::operator=(report_desc&&) noexcept = default;
report_desc::~report_desc() = default;

int get_xml_report_mode()
{
    std::string v = platform::env_or_empty("QUOXMLREPORTS").substr(0, 29);
    for (char& c : v)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int mode = xml_mode_view;
    if (v == "no" || v == "false")
        mode = xml_mode_off;
    else if (v == "spool" || v == "spool-only")
        mode = xml_mode_spool;
    else if (v == "view" || v == "view-only")
        mode = xml_mode_view_only;
    // In batch mode a choice with bit 2 set falls back to spooling, whatever the environment asked
    // for.
    if ((mode & 2) && messages_state().batch_mode)
        mode = xml_mode_spool;
    return mode;
}

xml_line& xml_section::line_of(int number)
{
    // The lines stay sorted by number because a missing one is inserted exactly where the search
    // ends; the search depends on that order. Asking for a line therefore creates it and can raise
    // last_line.
    auto it = std::lower_bound(lines.begin(), lines.end(), number,
                               [](const xml_line& l, int n) { return l.number < n; });
    if (it == lines.end() || it->number != number) {
        xml_line l;
        l.number = static_cast<int16_t>(number);
        it = lines.insert(it, std::move(l));
    }
    last_line = std::max<int16_t>(last_line, static_cast<int16_t>(number));
    return *it;
}

const char* xml_section::element() const
{
    size_t cut = path.find_last_of('\\');
    // The last part of the path, \order\lines giving lines. The pointer leads into path itself and
    // is good only while path is unchanged.
    return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

std::string xml_name(std::string_view text, size_t limit)
{
    std::string name;
    for (unsigned char c : text) {
        if (name.size() >= limit)
            break;
        name += name_char(c) ? static_cast<char>(c) : '_';
    }
    // A digit, '-' or '.' may stand inside a name but not begin it, so 2nd item becomes _2nd_item
    // and an empty text becomes _. The added character can exceed the limit, hence the second cut.
    if (name.empty() || !name_start(static_cast<unsigned char>(name[0])))
        name.insert(name.begin(), '_');
    if (name.size() > limit)
        name.resize(limit);
    return name;
}

std::string xml_escape_char(const uint8_t* p, size_t avail, int& extra)
{
    // extra tells how many bytes after the first were used up. The caller must step over them, or
    // the rest of a multi-byte character would be written a second time.
    extra = 0;
    const uint8_t c = *p;
    char buf[16];
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: break;
    }
    if (c >= 0x80 && locale().double_byte == 'M') {
        uint32_t code = 0;
        if (int n = utf8_sequence(p, avail, code)) {
            extra = n - 1;
            std::snprintf(buf, sizeof buf, "&#%u;", code);
            return buf;
        }
    }
    // Line ends and tabs go out as references, since an XML parser would turn a raw carriage
    // return into a line feed. A high byte that formed no sequence becomes the reference of its
    // own value, E9 giving &#233;.
    if (c == '\t' || c == '\n' || c == '\r' || c >= 0x7F) {
        std::snprintf(buf, sizeof buf, "&#%u;", unsigned(c));
        return buf;
    }
    if (c < 0x20) {
        // Control bytes have no character reference in XML 1.0: they are
        // cleaned as the spool stream cleans them.
        return c == 0 ? " " : c == 25 ? "|" : (c == 26 || c == 28) ? "-" : c == 27 ? "*" : "+";
    }
    return std::string(1, static_cast<char>(c));
}

std::string xml_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = p[i];
        // Plain characters take this short way. The exclusions must match the characters
        // xml_escape_char replaces, otherwise markup would get into the text unescaped.
        if (c >= ' ' && c <= '~' && c != '<' && c != '>' && c != '&' && c != '"') {
            out += static_cast<char>(c);
            continue;
        }
        int extra = 0;
        out += xml_escape_char(p + i, text.size() - i, extra);
        i += size_t(extra);
    }
    return out;
}

int put_xml_escaped(report_desc& r, std::string_view text) { return put(r, xml_escaped(text)); }

int write_report_raw(report_desc& r, std::string_view text)
{
    // Goes to the report file directly, not through the character output that put uses.
    if (text.empty())
        return 0;
    return write_report_file(r, text.data(), text.size());
}

int write_xml_prologue(report_desc& r)
{
    // Only the file name of the style sheet is written, so the reference resolves beside the
    // report: a spool name ending in /r12.xml refers to r12.xsl.
    std::string sheet = with_extension(r.spool_name, ".xsl");
    size_t slash = sheet.find_last_of('/');
    sheet = sheet.substr(slash == std::string::npos ? 0 : slash + 1);
    // The zeros and the single S are places to be overwritten once the report is known. Their tags
    // and widths (8 digits for the page count, 4 for the real sizes) must agree with
    // patch_xml_report_info.
    std::string head = "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" + xml_escaped(sheet) +
                       "\" ?>\r\n<report>\r\n<report_info>\r\n<page_count>00000000</page_count>\r\n"
                       "<printed>S</printed>\r\n";
    if (!r.title.empty())
        head += "<title>" + xml_escaped(r.title) + "</title>\r\n";
    if (!r.form_type.empty() && static_cast<unsigned char>(r.form_type[0]) > ' ')
        head += "<form_type>" + xml_escaped(r.form_type) + "</form_type>\r\n";
    head += "<length>" + std::to_string(r.length) + "</length>\r\n<width>" + std::to_string(r.width) +
            "</width>\r\n<real_length>0000</real_length>\r\n<real_width>0000</real_width>\r\n";
    if (r.default_font)
        head += "<def_font_num>" + std::to_string(r.default_font) + "</def_font_num>\r\n";
    head += "<data_dir>" + xml_escaped(report_output().current_dir) + "</data_dir>\r\n<style_sheet_type>" +
            std::string(r.flags & rflag::full_xml ? "full" : "basic") + "</style_sheet_type>\r\n</report_info>\r\n";
    return write_report_raw(r, head);
}

void patch_xml_report_info(report_desc& r)
{
    if (r.handle <= 0)
        return;
    uint8_t head[2048];
    // Only the first 2048 bytes are searched, and positioned reads and writes leave the file
    // offset where the report output has it.
    ssize_t n = ::pread(r.handle, head, sizeof head, 0);
    if (n <= 0)
        return;
    struct field {
        const char* tag;
        int width;
        long value;
    };
    // A report that recorded no deepest or widest line gets its nominal length or width instead.
    const field fields[] = {
        {"<page_count>", 8, r.page_count},
        {"<real_length>", 4, r.deepest_line ? r.deepest_line : r.length},
        {"<real_width>", 4, r.widest_line ? r.widest_line : r.width},
    };
    // The longest field is <page_count> with its digits, 12 + 8 = 20 bytes, so this bound keeps
    // both the comparisons and the patching inside the bytes read.
    for (ssize_t i = 0; i + 20 <= n; ++i) {
        if (head[i] != '<')
            continue;
        const char* at = reinterpret_cast<const char*>(head + i);
        // Stopping here keeps report data with the same tag names from being patched.
        if (std::strncmp(at, "</report_info>", 14) == 0)
            break;
        if (std::strncmp(at, "<printed>", 9) == 0)
            head[i + 9] = messages_state().batch_mode ? 'B' : 'N';
        for (const field& f : fields) {
            size_t len = std::strlen(f.tag);
            if (std::strncmp(at, f.tag, len) == 0)
                patch_digits(head + i + len, f.width, f.value);
        }
    }
    // The same number of bytes goes back to the same place, so nothing after the information
    // moves. A short write marks the report as failed.
    if (::pwrite(r.handle, head, size_t(n), 0) != n)
        r.failed = true;
}

int close_xml_body(report_desc& r)
{
    if (const char* body = body_name(r.flags)) {
        // The bits are cleared even when the end tag can't be written; the name stays usable
        // because it points into the constant table.
        r.flags &= ~rflag::body_mask;
        return put(r, std::string("</") + body + ">\r\n");
    }
    return 0;
}

int write_xml_line(report_desc& r)
{
    report_line& b = r.buffer();
    // Trailing cells are cut only when blank, in the default font and without a link, so
    // underlined blanks at the end of a line survive.
    int used = r.width;
    while (used > 0 && b.text[size_t(used - 1)] == ' ' && b.attr[size_t(used - 1)] == r.default_font &&
           !b.items[size_t(used - 1)])
        --used;
    r.widest_line = std::max<int16_t>(r.widest_line, static_cast<int16_t>(used ? used + r.margin : 0));
    // A line's end tag is not written with the line but here, by the next one, or by end_xml_line.
    // It must come before any page or body change, or the elements would overlap.
    if ((r.flags & rflag::line_open) && put(r, "</line>\r\n"))
        return -1;
    r.flags &= ~rflag::line_open;
    if (r.flags & rflag::page_pending) {
        if (close_xml_body(r))
            return -1;
        if (r.flags & rflag::viewed)
            update_report_viewer(r, false);
        if (put(r, "<page/>\r\n"))
            return -1;
        r.flags &= ~rflag::page_pending;
    }
    const uint32_t now = r.flags & rflag::body_mask;
    uint32_t needed = rflag::body_page_detail;
    // A page that begins without a header gets page_detail and keeps it until the page break. One
    // that begins with a header gets page_header, then detail when the header flag is gone; a
    // header in detail switches back.
    if (now != rflag::body_page_detail) {
        if (r.flags & rflag::header)
            needed = rflag::body_page_header;
        else if (now == rflag::body_page_header || now == rflag::body_detail)
            needed = rflag::body_detail;
    }
    if (needed != now) {
        if (close_xml_body(r))
            return -1;
        r.flags |= needed;
        if (put(r, std::string("<") + body_name(r.flags) + ">\r\n"))
            return -1;
    }
    r.flags |= rflag::line_open;
    if (used == 0) {
        clear_report_line(r);
        return put(r, "<line>&#160;");
    }
    std::string out = "<line>";
    bool text_open = false;
    if (r.margin > 0) {
        // The margin is one no-break space and margin - 1 blanks: 3 gives &#160; and two blanks.
        // The text element is left open here and closed by the first run below.
        out += "<text>&#160;" + std::string(size_t(r.margin - 1), ' ');
        text_open = true;
    }
    for (int i = 0; i < used;) {
        const int16_t a = b.attr[size_t(i)];
        drill_link* link = b.items[size_t(i)];
        int j = i;
        bool blanks = true;
        // A run is the longest stretch of cells with the same attributes and the same link. Each
        // run opens its elements in a fixed order and closes them in reverse, so the markup nests
        // properly.
        while (j < used && b.attr[size_t(j)] == a && b.items[size_t(j)] == link) {
            blanks = blanks && b.text[size_t(j)] == ' ';
            ++j;
        }
        if (text_open)
            out += "</text>";
        text_open = false;
        const int font = a & rattr::font_mask;
        if (a & rattr::underline) out += "<u>";
        if (a & rattr::bold) out += "<b>";
        if (a & rattr::italic) out += "<i>";
        if (a & rattr::subscript) out += "<sub>";
        if (a & rattr::superscript) out += "<sup>";
        if (font) out += "<font" + std::to_string(font) + ">";
        const std::string element = link ? xml_name(link->field_name, 39) : "";
        if (link) out += "<" + element + ">";
        out += "<text>";
        std::string_view run(b.text.data() + i, size_t(j - i));
        // In an all-blank run the first blank becomes a no-break space, so the text element is not
        // mere white space. Removing that blank from the run keeps the width.
        if (blanks) {
            out += "&#160;";
            run.remove_prefix(1);
        }
        out += xml_escaped(run);
        out += "</text>";
        if (link) {
            // Link parts that name another field add an element of that name holding the link's
            // value; literals and the field's own part add nothing here.
            for (const drill_link::part& p : link->parts)
                if (p.kind == drill_link::kind_field) {
                    std::string name = xml_name(p.text, 39);
                    out += "<" + name + ">" + xml_escaped(link->value) + "</" + name + ">";
                }
            out += "</" + element + ">";
        }
        if (font) out += "</font" + std::to_string(font) + ">";
        if (a & rattr::superscript) out += "</sup>";
        if (a & rattr::subscript) out += "</sub>";
        if (a & rattr::italic) out += "</i>";
        if (a & rattr::bold) out += "</b>";
        if (a & rattr::underline) out += "</u>";
        i = j;
    }
    clear_report_line(r);
    return put(r, out);
}

int end_xml_line(report_desc& r)
{
    // With no line open the buffer is written first, so that there is a line to end. With one open
    // only the end tag is added and the buffer is left alone.
    if (!(r.flags & rflag::line_open) && write_xml_line(r))
        return -1;
    r.flags &= ~rflag::line_open;
    return put(r, "</line>\r\n");
}

xml_section* find_xml_section(report_desc& r, const std::string& path)
{
    auto it = r.sections.find(path);
    return it == r.sections.end() ? nullptr : it->second.get();
}

int declare_xml_section(report_desc& r, const std::string& given, int options, int32_t fg, int32_t bg, int32_t extra,
                        const std::string& class_name)
{
    std::string path;
    for (char c : given) {
        // Both slashes are accepted and repeated ones fall together: /order//lines becomes
        // \order\lines. The result is also the path xml_section_newlines works on.
        if (c == '/')
            c = '\\';
        if (c == '\\' && !path.empty() && path.back() == '\\')
            continue;
        path += c;
    }
    if (path.size() > 199)
        path.resize(199);
    r.item_path = path;
    xml_section* s = make_section(r, path);
    if (options & 1)
        s->flags |= xml_section::hidden;
    else if (options & 2)
        s->flags |= xml_section::collapsible;
    // A colour of 0 leaves the earlier one, and the first class name given stays, so a later
    // declaration can add to a section without wiping it.
    if (fg) s->fg = fg;
    if (bg) s->bg = bg;
    if (extra) s->extra = extra;
    if (s->class_name.empty())
        s->class_name = class_name.substr(0, 39);
    // When a deeper section is open below an idle one, the deeper ones are closed: with \a\b\c
    // open, declaring \a\b ends c. The test for '\' after the prefix keeps \a\b from matching
    // \a\bc.
    if (s->state == 0 && !(r.flags & rflag::hold_sections) && r.open_path.size() > path.size() &&
        r.open_path.compare(0, path.size(), path) == 0 && r.open_path[path.size()] == '\\')
        switch_xml_sections(r, path, false);
    return hidden(*s) ? -1 : s->last_line;
}

int switch_xml_sections(report_desc& r, const std::string& path, bool page_break)
{
    std::vector<std::string> open = path_parts(r.open_path), wanted = path_parts(path);
    size_t common = 0;
    // The shared front of both paths stays open. From \a\b to \a\c only b is ended and c begun; an
    // empty path ends everything.
    while (common < open.size() && common < wanted.size() && open[common] == wanted[common])
        ++common;
    std::string out;
    for (size_t i = open.size(); i > common; --i) {
        std::string p;
        for (size_t k = 0; k < i; ++k)
            p += "\\" + open[k];
        if (xml_section* s = find_xml_section(r, p)) {
            s->current_line = 1;
            s->state = 0;
            if (page_break)
                s->page_break_seen = true;
        }
        out += "</" + xml_name(open[i - 1], 199) + ">\r\n";
    }
    std::string p;
    for (size_t k = 0; k < wanted.size(); ++k) {
        p += "\\" + wanted[k];
        if (k < common)
            continue;
        xml_section* s = make_section(r, p);
        // Each opening takes a new number, so a section opened twice carries two different tags.
        s->tag = r.tag_counter++;
        out += "<" + xml_name(wanted[k], 199) + " tag=\"" + std::to_string(s->tag) + "\">\r\n";
    }
    r.open_path = path.substr(0, 199);
    return put(r, out);
}

drill_link& add_drill_link(report_desc& r, const std::string& field, const char* text)
{
    auto made = std::make_unique<drill_link>();
    made->field_name = field.substr(0, 39);
    while (*text == ' ')
        ++text;
    made->text = std::string(text).substr(0, 79);
    bool own = false;
    size_t p = 0;
    const std::string& t = made->text;
    while (p < t.size() && made->parts.size() < 4) {
        size_t q = t.find(' ', p);
        if (q == std::string::npos)
            q = t.size();
        std::string word = t.substr(p, q - p);
        p = q + 1;
        if (word.empty())
            continue;
        drill_link::part part;
        size_t a = word.find('%'), b = a == std::string::npos ? a : word.find('%', a + 1);
        // A word with a name between percent signs is a field, anything else a literal, and %%
        // counts as a literal. For field cust, "run %cust% %item%" gives a literal, the own field
        // and another field.
        if (b != std::string::npos && b > a + 1) {
            part.text = word.substr(a + 1, b - a - 1);
            own = own || part.text == field;
            part.kind = part.text == field ? drill_link::kind_own : drill_link::kind_field;
        } else {
            part.text = word;
            part.kind = drill_link::kind_literal;
        }
        made->parts.push_back(part);
    }
    // A text that never names its own field gets it as the last part, provided fewer than four
    // parts are taken.
    if (!own && made->parts.size() < 4)
        made->parts.push_back({field, drill_link::kind_own});
    r.flags |= rflag::sheet_changed;
    r.drill_links.push_back(std::move(made));
    // The link is allocated on its own, so the reference and the pointers kept to it survive
    // further links being added.
    return *r.drill_links.back();
}

int put_xml_item(report_desc& r, const std::string& path, const std::string& field, std::string_view value,
                 int length, int16_t flags, int column, int32_t fg, int32_t bg, int32_t extra, drill_link* link)
{
    if (r.handle <= 0)
        return -1;
    xml_section* s = make_section(r, path.empty() ? std::string("\\detail") : path);
    // Sections change only while this one is idle. State 0 means no item on the line yet, 1 that
    // one was placed, 2 that data was written.
    if (s->state == 0 && s->path != r.open_path && switch_xml_sections(r, s->path, false))
        return -1;
    if (s->state == 0)
        s->state = 1;
    xml_line& line = s->line_of(s->current_line);
    xml_item* item = nullptr;
    for (xml_item& i : line.items)
        if (i.field_name == field)
            item = &i;
    // Within one line a field has one column. A second column is refused, with a message the first
    // time only.
    if (item && item->column != column) {
        if (!item->warned)
            show_message_fmt("Field '%s' occurs multiple times in XML print line", field.c_str());
        item->warned = true;
        return -1;
    }
    if (item) {
        item->length = std::max<int16_t>(item->length, static_cast<int16_t>(length));
    } else {
        xml_item made;
        made.field_name = field.substr(0, 39);
        std::string element;
        if (field.rfind("expr_", 0) == 0 || field.rfind("text_", 0) == 0) {
            element = "ln" + std::to_string(s->current_line) + "_" + field;
        } else {
            int earlier = 0;
            for (const xml_line& l : s->lines)
                for (const xml_item& i : l.items)
                    earlier += i.field_name == field;
            element = earlier ? field + "_" + std::to_string(earlier) : field;
        }
        std::replace(element.begin(), element.end(), '-', '_');
        made.element = xml_name(element, 39);
        made.column = made.place_column = static_cast<int16_t>(column);
        made.length = static_cast<int16_t>(length);
        made.flags = flags;
        made.fg = fg;
        made.bg = bg;
        made.link = link;
        if (flags & rattr::constant) {
            std::string escaped;
            // Each blank becomes a no-break space, so runs of blanks in a constant keep their
            // width. The text is held in the item, and nothing is written to the report for it.
            for (char c : value)
                escaped += c == ' ' ? std::string("&#160;") : xml_escaped(std::string_view(&c, 1));
            made.constant = escaped.substr(0, 1099);
        }
        line.items.push_back(std::move(made));
        item = &line.items.back();
        r.flags |= rflag::sheet_changed;
    }
    (void)extra;
    if (flags & rattr::constant)
        return 0;
    // When the value is all blanks the search finds nothing, and taking the smaller figure then
    // empties it. An empty value writes no element.
    if (flags & rattr::right_justified)
        value.remove_prefix(std::min(value.size(), value.find_first_not_of(' ')));
    size_t end = value.find_last_not_of(' ');
    value = end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
    if (value.empty())
        return 0;
    std::string out = "<" + item->element + ">" + xml_escaped(value).substr(0, 1040) + "</" + item->element + ">";
    if (link) {
        for (const drill_link::part& p : link->parts) {
            if (p.kind != drill_link::kind_field)
                continue;
            // A link gets its number with the first value written and keeps it. The remainder by
            // 100 fits the two digits of the name, as in xtra_drill_07.
            if (link->drill_number < 0)
                link->drill_number = s->drill_counter++ % 100;
            char name[24];
            std::snprintf(name, sizeof name, "xtra_drill_%02d", link->drill_number);
            out += std::string("<") + name + ">" + xml_escaped(link->value) + "</" + name + ">";
            break;
        }
    }
    s->state = 2;
    return put(r, out);
}

int xml_section_newlines(report_desc& r, int n, bool skip)
{
    xml_section* s = make_section(r, r.item_path.empty() ? std::string("\\detail") : r.item_path);
    // Only a line that had data written needs ending in the file; a line of constants or empty
    // values leaves nothing there.
    if (s->state == 2 && put(r, "\r\n"))
        return -1;
    s->state = 0;
    if (skip) {
        s->current_line = static_cast<int16_t>(n);
        s->line_of(n);
        if (switch_xml_sections(r, "", false))
            return -1;
        std::string out;
        while (r.line < n) {
            out += "<br/>";
            ++r.line;
        }
        if (put(r, out + "\r\n"))
            return -1;
    } else {
        if (!hidden(*s) && r.depth > 0 && r.depth < s->current_line && !(r.flags & rflag::footer))
            misc_error("FATAL: Section '%s' has too many lines for report!", s->path.c_str());
        const int from = s->last_line;
        s->current_line = static_cast<int16_t>(s->current_line + n);
        // Lines of a hidden section do not advance the report's own line.
        if (!hidden(*s))
            r.line = static_cast<int16_t>(r.line + n);
        for (int l = from; l < s->current_line; ++l)
            s->line_of(l);
    }
    r.flags &= ~rflag::hold_sections;
    r.deepest_line = std::max<int16_t>(r.deepest_line, static_cast<int16_t>(r.line - 1));
    return 0;
}

int write_xml_page(report_desc& r, bool soft)
{
    // Closing everything puts the page element at report level, and the true marks each section
    // the page cut through, which finish_xml_sections reports on.
    if (switch_xml_sections(r, "", true))
        return -1;
    return put(r, soft ? "<soft_page/>\r\n" : "<page/>\r\n");
}

void finish_xml_sections(report_desc& r)
{
    switch_xml_sections(r, "", false);
    write_full_style_sheet(r);
    // The sections are closed and the style sheet written for everyone; only the warnings that
    // follow depend on a security level of 9 or more.
    if (login().security_level < 9)
        return;
    for (const auto& [path, s] : r.sections) {
        std::string shown = path;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        // No warning for sections that no page break interrupted, that hold no lines, or for the
        // page footer.
        if (!s->page_break_seen || s->lines.empty() || shown == "/page_footer")
            continue;
        char text[300];
        std::snprintf(text, sizeof text,
                      (s->flags & (xml_section::hidden | xml_section::collapsible))
                          ? "%s: Page break in hidden section"
                          : "%s: Page break in non-empty (parent) section",
                      shown.c_str());
        popup_message("XML Report Warning", text);
    }
}

// The map owns the sections, so pointers to them, including the parent and child links, end here.
void free_xml_sections(report_desc& r) { r.sections.clear(); }

}  // namespace quo
