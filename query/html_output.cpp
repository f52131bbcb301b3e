// The HTML format file, the tag writers and the document's one write.
#include "query/html_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/textwin/screen.h"
#include "platform/files.h"
#include "query/tool_exit.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

// A value of seven characters starting with '#' is judged by its hex digits, and anything else
// must be letters throughout, so "#FFF" fails at its '#' and "red1" at its digit.
bool colour_value(const std::string& v)
{
    if (v.size() == 7 && v[0] == '#')
        return std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// No blank or quote gets through. html_font_start depends on that, because it writes the face
// without quotes and a blank would end the attribute early.
bool face_value(const std::string& v)
{
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ',' || c == '-';
    });
}

// A sign needs at least one digit after it: for "-" alone i is 1, which equals the size, and the
// value is refused.
bool number_value(const std::string& v)
{
    size_t i = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
    return i < v.size() &&
           std::all_of(v.begin() + long(i), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Shows the line without its line end and leaves through tool_exit, so callers close the format
// file before calling it.
[[noreturn]] void unsupported(const char* line)
{
    std::string shown(line);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    show_message_ack("%s--%s", "Unsupported attribute format", shown.c_str());
    tool_exit(-1);
}

void put(html_settings& h, std::string_view text) { h.document.append(text); }

// Font sizes grow while heading levels fall: 0 to 5 give 6 to 1, so the default size 2 becomes H4,
// and sizes above 5 stay at H1.
int heading_number(int size) { return size >= 0 && size <= 5 ? 6 - size : size > 5 ? 1 : size; }

}  // namespace

// Replaces the whole structure, including the file names, the open flags and the document, so
// output_file has to be set after this call.
void html_defaults(html_settings& h, int line_size)
{
    h = html_settings{};
    h.line_size = line_size;
}

int read_html_format(html_settings& h, const char* file)
{
    std::FILE* in = std::fopen(file, "r");
    if (!in)
        return -1;
    h.format_file = file;
    char line[80];
    // The tail of a longer line comes back from the next fgets as a line of its own, and must then
    // hold a key and value itself.
    while (std::fgets(line, 79, in)) {
        // An empty line still holds its newline, so it is not skipped here; it goes on with an
        // empty key and is refused below.
        if (line[0] == '\0')
            continue;
        size_t k = 0;
        while (line[k] && line[k] != '=' && line[k] != '\r' && line[k] != '\n')
            ++k;
        std::string key(line, k);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value;
        // The value stops at a second '=' and keeps its blanks: "table_size= 2" yields " 2", which
        // number_value refuses.
        if (line[k] == '=') {
            size_t v = k + 1;
            while (line[v] && line[v] != '=' && line[v] != '\r' && line[v] != '\n')
                ++v;
            value.assign(line + k + 1, v - k - 1);
        }
        // The closing quote is searched from the right and whatever follows it is dropped; without
        // one the rest of the value stays.
        if (!value.empty() && value[0] == '"') {
            value.erase(0, 1);
            size_t last = value.rfind('"');
            if (last != std::string::npos)
                value.resize(last);
        }
        struct text_key {
            const char* name;
            std::string html_settings::*field;
            bool colour;
        };
        // Pointers to members let one loop fill the settings. The colour flag picks the check a
        // value must pass before it is stored.
        static const text_key texts[] = {
            {"page_color", &html_settings::page_color, true},
            {"heading_font", &html_settings::heading_font, false},
            {"heading_color", &html_settings::heading_color, true},
            {"table_font", &html_settings::table_font, false},
            {"table_color", &html_settings::table_color, true},
            {"table_text_color", &html_settings::table_text_color, true},
            {"footer_font", &html_settings::footer_font, false},
            {"footer_color", &html_settings::footer_color, true},
        };
        struct number_key {
            const char* name;
            int html_settings::*field;
        };
        static const number_key numbers[] = {
            {"heading_size", &html_settings::heading_size},
            {"table_border", &html_settings::table_border},
            {"table_size", &html_settings::table_size},
            {"footer_size", &html_settings::footer_size},
        };
        bool taken = false;
        for (const text_key& t : texts)
            if (key == t.name) {
                if (!(t.colour ? colour_value(value) : face_value(value))) {
                    std::fclose(in);
                    unsupported(line);
                }
                h.*t.field = value.substr(0, 79);
                taken = true;
            }
        for (const number_key& n : numbers)
            if (key == n.name) {
                if (!number_value(value)) {
                    std::fclose(in);
                    unsupported(line);
                }
                h.*n.field = std::atoi(value.c_str());
                taken = true;
            }
        if (!taken) {
            std::fclose(in);
            unsupported(line);
        }
    }
    std::fclose(in);
    return 0;
}

int html_open(html_settings& h, const char* title)
{
    const size_t slash = h.output_file.rfind('/');
    // "out.html" gives ".", "/out.html" gives "/" and "web/out.html" gives "web".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : h.output_file.substr(0, slash);
    struct stat st {};
    // An empty name needs its own test, since its directory comes out as "." and could pass.
    // Nothing is created here; the file is written in html_close.
    if (h.output_file.empty() || ::access(dir.c_str(), W_OK | X_OK) != 0 ||
        (::stat(h.output_file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return -1;
    // An assignment, not an append: opening again starts a new document and forgets the elements
    // left open.
    h.document = "<HTML>\n<HEAD>\n<TITLE>";
    if (title)
        h.document += xml_escaped(title);
    h.document += "</TITLE>\n</HEAD>\n<BODY BGCOLOR=" + h.page_color + ">\n";
    h.font_open = h.pre_open = h.table_open = false;
    h.line.assign(static_cast<size_t>(h.line_size), ' ');
    return 0;
}

int html_close(html_settings& h)
{
    // Also ends the CENTER that the list's table_row opened before the table. html_table_end
    // leaves that to its caller.
    if (h.table_open) {
        put(h, "</TABLE>\n</CENTER>\n");
        h.table_open = false;
    }
    // A FONT element inside the PRE ends before it.
    if (h.font_open)
        html_font_end(h);
    if (h.pre_open)
        html_pre_end(h);
    put(h, "</BODY>\n</HTML>\n");
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return platform::replace_file(h.output_file, h.document, 0666 & ~static_cast<int>(mask));
}

void html_heading_start(html_settings& h, int size) { put(h, "<H" + std::to_string(heading_number(size)) + ">\n"); }
void html_heading_end(html_settings& h, int size) { put(h, "</H" + std::to_string(heading_number(size)) + ">\n"); }
void html_break(html_settings& h) { put(h, "<BR>"); }
void html_paragraph(html_settings& h) { put(h, "<P>\n"); }
void html_center_start(html_settings& h) { put(h, "<CENTER>\n"); }
void html_center_end(html_settings& h) { put(h, "</CENTER>\n"); }

void html_line(html_settings& h, std::string_view text)
{
    put(h, text);
    // The test keeps the unsigned subtraction from wrapping on a longer text. The length counts
    // escaped characters, so "&amp;" takes five.
    if (text.size() < static_cast<size_t>(h.line_size))
        h.document.append(static_cast<size_t>(h.line_size) - text.size(), ' ');
    put(h, "\n");
    html_clear_line(h);
}

// The attributes are written unquoted, so colour and face must be free of blanks. The flag lets
// html_close end the element if the caller does not.
void html_font_start(html_settings& h, const std::string& colour, const std::string& face, int size)
{
    put(h, "<FONT COLOR=" + colour + " FACE=" + face + " SIZE=" + std::to_string(size) + " >\n");
    h.font_open = true;
}

void html_font_end(html_settings& h)
{
    put(h, "</FONT>\n");
    h.font_open = false;
}

void html_pre_start(html_settings& h)
{
    put(h, "<PRE>\n");
    h.pre_open = true;
}

void html_pre_end(html_settings& h)
{
    put(h, "</PRE>\n");
    h.pre_open = false;
}

void html_table_start(html_settings& h, int border, int spacing)
{
    put(h, "<TABLE BORDER= " + std::to_string(border) + " CELLSPACING= " + std::to_string(spacing) +
               " BGCOLOR= " + h.table_color + " >\n");
    h.table_open = true;
}

void html_table_end(html_settings& h)
{
    put(h, "</TABLE>\n");
    h.table_open = false;
}

void html_cell_start(html_settings& h, int width) { put(h, "<TD WIDTH = " + std::to_string(width) + " >"); }
void html_cell_end(html_settings& h) { put(h, "</TD>"); }
void html_row_start(html_settings& h) { put(h, "<TR>\n"); }
void html_row_end(html_settings& h) { put(h, "</TR>\n"); }
void html_bold_start(html_settings& h) { put(h, "<B>"); }
void html_bold_end(html_settings& h) { put(h, "</B>"); }
void html_clear_line(html_settings& h) { h.line.assign(static_cast<size_t>(h.line_size), ' '); }

std::string html_row::text() const
{
    // Sorting pointers leaves the pieces as they were put, so this method can be const and copies
    // no text for the sort.
    std::vector<const std::pair<int, std::string>*> order;
    for (const auto& p : pieces)
        order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string out;
    for (const auto* p : order) {
        // Pieces at 0, 5 and 15, the first 10 characters long and the second 3, start at 0, 10 and
        // 15. The max keeps a negative offset from turning into a huge unsigned size.
        if (out.size() < static_cast<size_t>(std::max(0, p->first)))
            out.append(static_cast<size_t>(p->first) - out.size(), ' ');
        out += p->second;
    }
    return out;
}

}  // namespace quo
