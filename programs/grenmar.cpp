// grenmar: the spreadsheet export of a data grid (Export Columns). The
// runtime starts it with the grid's export file and the export's name:
//
//     grenmar <export file> <export name>
//
// It writes <export name>.csv in the working directory (RFC 4180: UTF-8,
// comma-separated, CR LF line ends, the headings first, a field holding a
// comma, a quote, CR or LF in quotes with its quotes doubled), through a new
// file renamed over the old one, and opens it with the desktop's opener
// when a display is there. Numeric columns are written as their numbers,
// without the blanks that align them on the screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

struct cell {
    int key = 0;
    std::string attributes;
    std::string text;  // unescaped, ISO-8859-1
};

// The text of a cell element: the entities and character references of the
// export file back to their characters.
std::string unescaped(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        if (semi == std::string::npos) {
            out += s[i];
            continue;
        }
        const std::string name = s.substr(i + 1, semi - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') out += char(std::atoi(name.c_str() + 1) & 0xFF);
        else out += s.substr(i, semi - i + 1);
        i = semi;
    }
    return out;
}

// "<col_N attrs>text</col_N>": false for any other line.
bool read_cell(const std::string& line, cell& out)
{
    if (line.rfind("<col_", 0) != 0) return false;
    const size_t end_tag = line.rfind("</col_");
    const size_t close = line.find('>');
    if (end_tag == std::string::npos || close == std::string::npos || close > end_tag) return false;
    size_t digits = 5;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    out.key = std::atoi(line.c_str() + 5);
    out.attributes = line.substr(digits, close - digits);
    out.text = unescaped(line.substr(close + 1, end_tag - close - 1));
    return true;
}

std::string csv_field(const std::string& utf8)
{
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string q = "\"";
    for (char c : utf8) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string trimmed(const std::string& s)
{
    const size_t from = s.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "grenmar: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return fail("usage: grenmar <export file> <export name>");
    const std::string name = argv[2];
    if (name.empty() || name.find('/') != std::string::npos) return fail("the export name is not a file name");
    std::string input;
    if (quo::platform::read_file(argv[1], input) != 0) return fail(std::string("cannot read ") + argv[1]);

    // The heading row gives the columns in order; each later row its values.
    std::vector<cell> headings;
    std::vector<std::map<int, std::string>> rows;
    int row_number = -1;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "<row>") {
            ++row_number;
            if (row_number > 0) rows.emplace_back();
            continue;
        }
        cell c;
        if (row_number < 0 || !read_cell(line, c)) continue;
        if (row_number == 0)
            headings.push_back(c);
        else
            rows.back()[c.key] = c.text;
    }

    std::string csv;
    for (size_t i = 0; i < headings.size(); ++i)
        csv += (i ? "," : "") + csv_field(quo::platform::latin1_to_utf8(headings[i].text));
    csv += "\r\n";
    for (const auto& r : rows) {
        for (size_t i = 0; i < headings.size(); ++i) {
            const auto it = r.find(headings[i].key);
            std::string v = it == r.end() ? "" : it->second;
            if (headings[i].attributes.find("type=\"numeric\"") != std::string::npos) v = trimmed(v);
            csv += (i ? "," : "") + csv_field(quo::platform::latin1_to_utf8(v));
        }
        csv += "\r\n";
    }

    // A new file renamed over the old one: a reader sees one or the other.
    const std::string target = name + ".csv";
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create " + target);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = quo::platform::write_fully(fd, csv) == 0 && ::fchmod(fd, 0666 & ~mask) == 0;
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot write " + target);
    }
    if (!quo::platform::env_or_empty("DISPLAY").empty() || !quo::platform::env_or_empty("WAYLAND_DISPLAY").empty())
        quo::platform::open_document(target.c_str(), nullptr);
    return 0;
}
