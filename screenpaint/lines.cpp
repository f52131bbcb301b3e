#include "screenpaint/lines.h"

#include "base/messages.h"
#include "compiler/diagnostics.h"
#include "platform/charset.h"
#include "screenpaint/canvas.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"

namespace quo {

namespace {

paint_line make_line(std::string_view bytes, bool utf8)
{
    paint_line line;
    line.original.assign(bytes);
    size_t end = bytes.size();
    if (end && bytes[end - 1] == '\n') {
        --end;
        if (end && bytes[end - 1] == '\r') --end;
    }
    line.ending.assign(bytes.substr(end));
    const std::string_view content = bytes.substr(0, end);
    if (utf8) {
        int outside = 0;
        line.text = platform::utf8_to_latin1(content, &outside);
        line.lossy = outside > 0;
    } else {
        line.text.assign(content);
    }
    line.changed = false;
    return line;
}

void mark_changed(paint_line& line) { line.changed = true; }

}  // namespace

std::vector<size_t> line_offsets(std::string_view bytes)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') starts.push_back(i + 1);
    if (starts.back() != bytes.size()) starts.push_back(bytes.size());
    return starts;
}

std::vector<paint_line> split_lines(std::string_view bytes, bool utf8)
{
    std::vector<paint_line> lines;
    size_t from = 0;
    while (from < bytes.size()) {
        size_t nl = bytes.find('\n', from);
        const size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        lines.push_back(make_line(bytes.substr(from, end - from), utf8));
        from = end;
    }
    return lines;
}

std::string join_lines(const std::vector<paint_line>& lines, bool utf8)
{
    std::string out;
    for (const paint_line& line : lines) {
        if (!line.changed) {
            out += line.original;
            continue;
        }
        out += utf8 ? platform::latin1_to_utf8(line.text) : line.text;
        out += line.ending;
    }
    return out;
}

int line_count() { return int(model().lines.size()); }

std::string& line_text(int index) { return model().lines[size_t(index)].text; }

bool line_editable(int index)
{
    if (index < 0 || index >= line_count()) return true;
    if (!model().lines[size_t(index)].lossy) return true;
    paint_message("%s", compile_messages[69].text);
    return false;
}

bool set_line_text(int index, const std::string& text)
{
    if (index < 0 || index >= line_count()) return false;
    if (!line_editable(index)) return false;
    paint_line& line = model().lines[size_t(index)];
    if (line.text == text) return true;
    line.text = text;
    mark_changed(line);
    return true;
}

bool splice_line(int index, int from, int to, const std::string& text)
{
    if (index < 0 || index >= line_count()) return false;
    std::string whole = line_text(index);
    if (from > int(whole.size())) from = int(whole.size());
    if (to > int(whole.size())) to = int(whole.size());
    if (to < from) to = from;
    whole = whole.substr(0, size_t(from)) + text + whole.substr(size_t(to));
    const size_t nl = whole.find('\n');
    if (nl == std::string::npos) return set_line_text(index, whole);
    if (!set_line_text(index, whole.substr(0, nl))) return false;
    // The rest goes on lines of its own; a blank rest adds none.
    std::string rest = whole.substr(nl + 1);
    int at = index + 1;
    for (;;) {
        const size_t next = rest.find('\n');
        const std::string part = rest.substr(0, next);
        if (next == std::string::npos) {
            if (part.find_first_not_of(" \t") != std::string::npos) insert_line(at, part);
            break;
        }
        insert_line(at++, part);
        rest = rest.substr(next + 1);
    }
    return true;
}

void insert_line(int index, const std::string& text)
{
    std::vector<paint_line>& lines = model().lines;
    if (index < 0) index = 0;
    if (index > int(lines.size())) index = int(lines.size());
    paint_line line;
    line.text = text;
    line.changed = true;
    if (index > 0) {
        paint_line& before = lines[size_t(index - 1)];
        if (before.ending.empty()) {
            // The line before ended the text without a newline: it takes
            // the ending of the line before it, and the new last line none.
            std::string ending = "\n";
            if (index > 1 && !lines[size_t(index - 2)].ending.empty()) ending = lines[size_t(index - 2)].ending;
            before.ending = ending;
            before.changed = true;
            line.ending = "";
        } else {
            line.ending = before.ending;
        }
    } else if (!lines.empty()) {
        line.ending = lines[0].ending.empty() ? "\n" : lines[0].ending;
    }
    lines.insert(lines.begin() + index, line);
    shift_block_lines(model().current, 1, 1);
}

void remove_line(int index)
{
    std::vector<paint_line>& lines = model().lines;
    if (index < 0 || index >= int(lines.size())) return;
    // The last line of a text without a final newline: the line before it
    // becomes the last, without one.
    if (index == int(lines.size()) - 1 && lines[size_t(index)].ending.empty() && index > 0) {
        lines[size_t(index - 1)].ending = "";
        lines[size_t(index - 1)].changed = true;
    }
    lines.erase(lines.begin() + index);
    shift_block_lines(model().current, 1, -1);
}

int shift_block_lines(int block, int n, int how)
{
    std::vector<block_rec>& blocks = model().blocks;
    if (block < 0 || block + 1 >= int(blocks.size())) return 0;
    int amount = how == 1 ? n : how == -1 ? -n : n - blocks[size_t(block + 1)].start_line;
    for (size_t i = size_t(block + 1); i < blocks.size(); ++i) blocks[i].start_line = int16_t(blocks[i].start_line + amount);
    canvas().block_lines_shifted = true;
    return 1;
}

}  // namespace quo
