#include "reportpaint/model.h"

#include <cstring>
#include <new>

#include "platform/charset.h"
#include "screenpaint/paintkit/interrupt.h"

namespace quo::report {

namespace {
rpaint_state the_state;
canvas_state* the_canvas = nullptr;
}  // namespace

rpaint_state& rpaint() { return the_state; }
void reset_rpaint_state() { the_state = rpaint_state{}; }

canvas_state& canvas()
{
    if (!the_canvas) the_canvas = new canvas_state;
    return *the_canvas;
}

void reset_canvas_items()
{
    canvas_state& c = canvas();
    c.texts.clear();
    c.exprs.clear();
    c.skips.clear();
    for (auto& row : c.occupants)
        for (item_queue& q : row) queue_init(q);
    for (auto& row : c.cells)
        for (uint16_t& cell : row) cell = 0;
}

void reset_canvas_view()
{
    reset_canvas_items();
    canvas_state& c = canvas();
    std::memset(c.background, 0, sizeof c.background);
    c.row = c.col = c.top = c.offset = 0;
    c.visible = c.screen_width = 80;
    c.margin = 0;
    c.heads.clear();
    c.redraw = 0;
    c.transfer = c.swap = c.error = c.m_option = c.changed = false;
}

std::vector<rp_line> split_rp_lines(const std::string& bytes, bool utf8)
{
    std::vector<rp_line> lines;
    size_t from = 0;
    while (from < bytes.size()) {
        const size_t nl = bytes.find('\n', from);
        const size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
        size_t text_end = end;
        if (text_end > from && bytes[text_end - 1] == '\n') {
            --text_end;
            if (text_end > from && bytes[text_end - 1] == '\r') --text_end;
        }
        rp_line line;
        const std::string content = bytes.substr(from, text_end - from);
        if (utf8) {
            int outside = 0;
            line.text = platform::utf8_to_latin1(content, &outside);
            line.lossy = outside > 0;
        } else {
            line.text = content;
        }
        line.ending = bytes.substr(text_end, end - text_end);
        line.original = bytes.substr(from, end - from);
        line.read_text = line.text;
        lines.push_back(std::move(line));
        from = end;
    }
    return lines;
}

std::string join_rp_lines(const std::vector<rp_line>& lines, size_t from, size_t to, bool utf8)
{
    std::string out;
    if (to > lines.size()) to = lines.size();
    for (size_t i = from; i < to; ++i) {
        const rp_line& l = lines[i];
        if (l.unchanged() && l.original.size() >= l.ending.size() &&
            l.original.compare(l.original.size() - l.ending.size(), l.ending.size(), l.ending) == 0) {
            out += l.original;
            continue;
        }
        const std::string text = utf8 ? platform::latin1_to_utf8(l.text) : l.text;
        // A newline put inside a line by an edit takes the line's own ending.
        if (l.ending == "\r\n" && text.find('\n') != std::string::npos) {
            for (char c : text) {
                if (c == '\n') out += '\r';
                out += c;
            }
        } else {
            out += text;
        }
        out += l.ending;
    }
    return out;
}

int changed_lossy_line(const std::vector<rp_line>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].lossy && lines[i].text != lines[i].read_text) return int(i);
    return -1;
}

int range_first_line()
{
    const rpaint_state& rp = rpaint();
    if (rp.whole_report || rp.current < 0 || rp.current >= int(rp.groups.size())) return 1;
    return rp.groups[size_t(rp.current)].first_line;
}

int range_end_line()
{
    const rpaint_state& rp = rpaint();
    if (rp.whole_report || rp.current < 0) return 0;
    const size_t next = size_t(rp.current + (rp.repeat_factor > 0 ? rp.repeat_factor : 1));
    if (next >= rp.groups.size()) return 0;
    return rp.groups[next].first_line;
}

void list_append(item_queue& q, uint16_t ref)
{
    cell_entry* e = new (std::nothrow) cell_entry;
    if (!e) paint_fatal("Memory is full");
    e->code = int16_t(ref);
    if (q.tail)
        q.tail->next = e;
    else
        q.head = e;
    q.tail = e;
    ++q.count;
}

void list_add_unique(item_queue& q, uint16_t ref)
{
    for (const cell_entry* e = q.head; e; e = e->next)
        if (uint16_t(e->code) == ref) return;
    list_append(q, ref);
}

}  // namespace quo
