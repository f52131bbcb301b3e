#include "reportpaint/groups.h"

#include <cstring>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"
#include "reportpaint/work_files.h"

namespace quo::report {

const char* const group_kinds[7] = {"report header", "header", "before", "after", "detail", "footer", "report footer"};

namespace {

bool is_break_kind(const std::string& kind) { return kind == "before" || kind == "after"; }

// The ending a new line takes: the one of the line before it; a last line
// without one gets the file's own first.
void insert_rp_line(std::vector<rp_line>& lines, size_t index, const std::string& text)
{
    rp_line line;
    line.text = text;
    const std::string usual = !lines.empty() && lines[0].ending == "\r\n" ? "\r\n" : "\n";
    if (index > 0 && lines[index - 1].ending.empty()) {
        lines[index - 1].ending = usual;
        line.ending = index == lines.size() ? "" : usual;
    } else {
        line.ending = index > 0 ? lines[index - 1].ending : usual;
    }
    lines.insert(lines.begin() + long(index), line);
}

}  // namespace

std::vector<std::string> offered_kinds()
{
    std::vector<std::string> kinds;
    for (const char* kind : group_kinds) {
        bool exists = false;
        if (!is_break_kind(kind))
            for (const command_group& g : rpaint().groups)
                if (section_order(g.head) == section_order(kind) &&
                    count_words(g.head.c_str()) == count_words(kind))
                    exists = true;
        if (!exists) kinds.push_back(kind);
    }
    return kinds;
}

bool break_candidates(std::vector<int>& items)
{
    const rpaint_state& rp = rpaint();
    items = !rp.sort_on.empty() ? rp.sort_on : !rp.group_by.empty() ? rp.group_by : rp.order_by;
    if (!items.empty()) return true;
    for (size_t i = 0; i < rp.items.size(); ++i) items.push_back(int(i));
    return false;
}

int add_command_group(const std::string& kind, const std::vector<std::string>& names)
{
    rpaint_state& rp = rpaint();
    std::string head = kind;
    size_t named = 0;
    if (is_break_kind(kind))
        for (const std::string& name : names) {
            if (head.size() + 1 + name.size() >= 503) break;
            head += " " + name;
            ++named;
        }
    for (const command_group& g : rp.groups)
        if (g.head.size() == head.size() && compare_nocase(g.head.c_str(), head.c_str(), 503) == 0) {
            set_message_line(message_text(RP_GROUP_EXISTS));
            return 0;
        }
    std::string bytes;
    if (!read_source(bytes)) return 0;
    std::vector<rp_line> lines = split_rp_lines(bytes);
    const int order = section_order(kind);
    auto fields_of = [](const command_group& g) { return size_t(count_words(g.head.c_str()) - 1); };
    bool placed = false;
    for (const command_group& g : rp.groups) {
        const int other = section_order(g.head);
        if (order < other || (order == other && is_break_kind(kind) && named < fields_of(g))) {
            insert_rp_line(lines, size_t(std::max(0, g.first_line - 1)), head);
            placed = true;
            break;
        }
    }
    if (!placed) {
        bool append = true;
        if (!rp.groups.empty()) {
            const command_group& last = rp.groups.back();
            const int other = section_order(last.head);
            // A break group after one of the same kind names more fields.
            append = order > other || (order == other && is_break_kind(kind) && named > fields_of(last));
        }
        if (append) insert_rp_line(lines, lines.size(), head);
    }
    return replace_source(join_rp_lines(lines));
}

int current_range_lines()
{
    rpaint_state& rp = rpaint();
    if (!load_group_lines()) return 0;
    rp.loaded = false;
    return int(rp.lines.size());
}

int remove_current_range()
{
    rpaint_state& rp = rpaint();
    std::string bytes;
    if (!read_source(bytes)) return 0;
    size_t from = 0, to = bytes.size();
    if (rp.whole_report) {
        from = line_offset(bytes, rp.enquiry_mode ? rp.report_start_line : 1);
    } else {
        from = line_offset(bytes, range_first_line());
        const int end = range_end_line();
        if (end > 0) to = line_offset(bytes, end);
    }
    if (from > to) return 0;
    return replace_source(bytes.substr(0, from) + bytes.substr(to));
}

int rewrite_settings()
{
    rpaint_state& rp = rpaint();
    std::string bytes;
    if (!read_source(bytes)) return 0;
    std::vector<rp_line> lines = split_rp_lines(bytes);
    const int start = rp.report_start_line;
    const int end = rp.groups.empty() ? int(lines.size()) + 1 : rp.groups.front().first_line;
    if (end - 1 > int(lines.size())) {
        show_message_ack("%s", message_text(RP_ERROR_LOADING_TEXT));
        return 0;
    }
    struct setting {
        const char* word;
        int value;
        bool set;
        const char* format;
        bool written = false;
    } settings[] = {
        {"width", rp.width, rp.width != 0, "width %d"},
        {"depth", rp.depth, rp.depth != 0, "depth %d"},
        {"length", rp.length, rp.length != 0, "length %d"},
        {"margin", rp.margin, rp.margin != 0, "margin %d"},
        {"default font", rp.default_font, rp.default_font != -1, "default font is %d"},
    };
    auto text_of = [](const setting& s) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, s.format, s.value);
        return std::string(buffer);
    };
    std::vector<rp_line> out(lines.begin(), lines.begin() + std::max(0, start - 1));
    for (int l = start; l < end; ++l) {
        const rp_line& line = lines[size_t(l - 1)];
        setting* hit = nullptr;
        for (setting& s : settings)
            if (find_substring(line.text.c_str(), s.word, 0)) {
                hit = &s;
                break;
            }
        if (!hit) {
            out.push_back(line);
            continue;
        }
        if (hit->set && !hit->written) {
            rp_line replaced = line;
            replaced.text = text_of(*hit);
            out.push_back(replaced);
            hit->written = true;
        }
    }
    for (setting& s : settings)
        if (s.set && !s.written) insert_rp_line(out, out.size(), text_of(s));
    out.insert(out.end(), lines.begin() + std::max(0, end - 1), lines.end());
    return replace_source(join_rp_lines(out));
}

}  // namespace quo
