// The list's lines as HTML: preformatted (-h), every line in a PRE, or a
// table (-H), each value a cell at a fixed offset of its column. The
// headings are written once, at the first line; there are no page numbers
// and no page breaks.
#include <algorithm>
#include <cstdio>

#include "query/lst_message_numbers.h"
#include "query/lst_state.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

lst_state& S() { return lst(); }
html_settings& H() { return lst().html_out; }

bool table_mode() { return S().command.html == 'H'; }

// k, the column's number in the list of value columns (from 1); 0 none.
int column_number(int column)
{
    const std::vector<int>& c = S().html_columns;
    auto it = std::lower_bound(c.begin(), c.end(), column);
    return it != c.end() && *it == column ? static_cast<int>(it - c.begin()) + 1 : 0;
}

std::string format_cell(const char* format, const char* align, const std::string& text)
{
    html_settings& h = H();
    char head[512];
    std::snprintf(head, sizeof head, format, align, h.table_font.c_str(), h.table_text_color.c_str(), h.table_size);
    return head + xml_escaped(text);
}

// The opening and closing of a data cell: 84 and 20 characters with the
// default settings, in the plain and the bold form.
std::string data_cell(const std::string& value, bool numeric, bool bold)
{
    const char* align = numeric ? "RIGHT" : " LEFT";
    if (bold)
        return format_cell("<TD><P ALIGN=%5s><FONT FACE=%29s COLOR=%7s SIZE=%1d><B>", align, value) +
               "</B></FONT></P></TD>";
    return format_cell("<TD><P ALIGN=%5s><FONT FACE=%29s COLOR=%7s SIZE=%1d   >", align, value) +
           "    </FONT></P></TD>";
}

std::string empty_cell() { return data_cell(" ", true, true); }

std::string title_cell(const std::string& title)
{
    html_settings& h = H();
    char head[512];
    std::snprintf(head, sizeof head, "<TD><FONT FACE=%29s COLOR=%7s SIZE=%1d><B>", h.table_font.c_str(),
                  h.table_text_color.c_str(), h.table_size);
    return head + xml_escaped(title) + "</B></FONT></TD>";
}

// A preformatted line: the text up to the line size, blank-filled, escaped.
void pre_line(const std::string& text, bool heading)
{
    html_settings& h = H();
    if (!h.pre_open)
        html_pre_start(h);
    if (!h.font_open)
        html_font_start(h, h.heading_color, h.heading_font, h.heading_size);
    std::string line = text.substr(0, static_cast<size_t>(h.line_size));
    line.resize(static_cast<size_t>(h.line_size), ' ');
    html_line(h, xml_escaped(line));
    if (heading)
        html_break(h);
}

void table_row(const std::string& text)
{
    html_settings& h = H();
    if (!h.table_open) {
        html_center_start(h);
        html_table_start(h, 1, 1);
    }
    html_row_start(h);
    html_line(h, text);
    html_row_end(h);
}

std::string trimmed(const std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void lst_html_columns()
{
    lst_state& s = S();
    s.html_columns.clear();
    for (lst_field* f = s.fields; f; f = f->next)
        if (!lst_hidden(f))
            s.html_columns.push_back(f->column);
    std::sort(s.html_columns.begin(), s.html_columns.end());
    s.html_columns.erase(std::unique(s.html_columns.begin(), s.html_columns.end()), s.html_columns.end());
}

void lst_html_open()
{
    lst_state& s = S();
    if (html_open(s.html_out, s.title.c_str()) != 0)
        lst_fatal("%s '%s'", lmsg(LST_CANT_CREATE), s.output_file.c_str());
}

void lst_html_close()
{
    lst_state& s = S();
    if (html_close(s.html_out) != 0)
        lst_fatal("%s '%s'", lmsg(LST_CANT_CREATE), s.output_file.c_str());
}

void lst_html_cell(int column, const std::string& value, bool numeric, bool bold)
{
    lst_state& s = S();
    const int k = column_number(column);
    if (!k)
        return;
    s.row.put(column + (k - 1) * 104, data_cell(value, numeric, bold));
    s.row_cells.push_back(k);
}

void lst_html_span(const std::string& text, bool left)
{
    lst_state& s = S();
    int fields = 0;
    for (lst_field* f = s.fields; f; f = f->next)
        ++fields;
    html_settings& h = H();
    char head[512];
    std::snprintf(head, sizeof head, "<TD COLSPAN=%d><P ALIGN=%5s><FONT FACE=%29s COLOR=%7s SIZE=%1d><B>", fields,
                  left ? "LEFT " : " RIGHT", h.table_font.c_str(), h.table_text_color.c_str(), h.table_size);
    s.row.put(0, head + xml_escaped(text) + "</B></FONT></P></TD>");
}

void lst_html_line(const std::string& text, int heading_line, lst_line_kind kind)
{
    lst_state& s = S();
    html_settings& h = H();
    if (!table_mode()) {
        pre_line(text, heading_line >= 0);
        return;
    }
    if (heading_line >= 0 && heading_line < s.title_line_count) {
        html_center_start(h);
        html_font_start(h, h.heading_color, h.heading_font, h.heading_size);
        html_heading_start(h, h.heading_size);
        html_line(h, xml_escaped(trimmed(text)));
        html_heading_end(h, h.heading_size);
        html_font_end(h);
        html_center_end(h);
        return;
    }
    if (heading_line >= 0) {
        // A line of column titles: a title cell for each column that has one.
        const int j = heading_line - s.title_line_count;
        html_row row;
        for (lst_field* f : s.order) {
            if (lst_hidden(f) || j >= lst_title_lines || !f->titles[j][0])
                continue;
            const int k = column_number(f->column);
            if (k)
                row.put(f->title_column + (k - 1) * 85, title_cell(f->titles[j]));
        }
        if (!row.empty())
            table_row(row.text());
        return;
    }
    (void)kind;
    // A row of cells: every column without a cell on it gets an empty one.
    // A row of one spanning cell, or of plain text, stands alone.
    if (!s.row_cells.empty() || s.row.empty())
        for (size_t i = 0; i < s.html_columns.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            if (std::find(s.row_cells.begin(), s.row_cells.end(), k) == s.row_cells.end())
                s.row.put(s.html_columns[i] + (k - 1) * 104, empty_cell());
        }
    table_row(s.row.text());
    s.row.pieces.clear();
    s.row_cells.clear();
}

}  // namespace quo
