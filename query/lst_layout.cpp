// quolst's layout and lines: column widths and positions, titles fitted
// onto several lines, the heading lines, page headings, detail lines with
// their suppressed repeats and page breaks, drill-down links, and labels.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/pictures.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/field_format.h"
#include "base/values/storage.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "query/lst_message_numbers.h"
#include "query/lst_state.h"
#include "screens/report_output.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

lst_state& S() { return lst(); }

int title_length(const char* t) { return static_cast<int>(std::strlen(t)); }

// Each non-empty title line moved right to stand in the middle of width.
void centre_titles(lst_field* f, int width)
{
    // With width 10 and a title of 4, shift is 3. The added blanks count as text in a second call
    // and would move it again, so a field is centred once for each time its titles are set.
    for (auto& t : f->titles) {
        const int len = title_length(t);
        if (!len)
            continue;
        const int shift = (width - len) / 2;
        // A title that would not fit its array with the terminator stays at the left. The ranges
        // overlap, hence memmove, and len + 1 takes the terminator along.
        if (shift > 0 && len + shift < lst_title_size) {
            std::memmove(t + shift, t, static_cast<size_t>(len) + 1);
            std::memset(t, ' ', static_cast<size_t>(shift));
        }
    }
}

int longest_title(const lst_field* f)
{
    int w = 0;
    for (const auto& t : f->titles)
        w = std::max(w, title_length(t));
    return w;
}

// The letter a display width is measured by: a display type that shows a
// date, a time or a text counts as such.
char width_letter(const lst_field* f)
{
    const char d = f->display_kind;
    return d == 'D' || d == 'T' || d == 'A' || d == 'S' ? d : f->kind;
}

// Fits a long title onto as few lines as keep it narrow: see the layout's
// rules for moving the last word of a line down to the next one.
void fit_title(lst_field* f, int& sum)
{
    lst_state& s = S();
    // The words of all title lines go into one list. Blanks from centring disappear, and a hyphen
    // separates words without being kept, so "UNIT-PRICE" becomes UNIT and PRICE.
    std::vector<std::string> words;
    for (const auto& t : f->titles) {
        std::string w;
        for (const char* p = t;; ++p) {
            if (*p == ' ' || *p == '-' || *p == '\0') {
                if (!w.empty() && words.size() < 50)
                    words.push_back(w);
                w.clear();
                if (!*p)
                    break;
            } else {
                w += *p;
            }
        }
    }
    if (words.empty())
        return;
    const int available = lst_title_lines - s.title_line_count;
    // Only layouts narrower than 40 are accepted, so the widest line allowed has 39 characters.
    int best = 40;
    std::vector<std::vector<std::string>> best_lines;
    auto width_of = [](const std::vector<std::string>& line) {
        int w = 0;
        for (const std::string& word : line)
            w += static_cast<int>(word.size()) + (w ? 1 : 0);
        return w;
    };
    // Tries one line, then two and so on, and stops at the first layout no wider than the values.
    // Otherwise the narrowest wins, and on a tie the one with fewer lines. "Customer Order Number"
    // is 21 wide on one line, 12 on two and 8 on three.
    for (int k = 1; k <= std::min<int>(available, static_cast<int>(words.size())); ++k) {
        std::vector<std::vector<std::string>> lines(static_cast<size_t>(k));
        lines[0] = words;
        // Words only ever move down, so the passes come to an end. For two lines, "Number" moves
        // first (6 against 21), then "Order" (12 against 14), but "Customer" would make 21 against
        // 8 and stays.
        bool moved = true;
        while (moved) {
            moved = false;
            for (int i = k - 1; i >= 1; --i) {
                auto& above = lines[static_cast<size_t>(i - 1)];
                auto& here = lines[static_cast<size_t>(i)];
                if (above.empty())
                    continue;
                const int word = static_cast<int>(above.back().size());
                const int now = width_of(here);
                const int widened = here.empty() ? word : word + 1 + now;
                const int above_width = width_of(above);
                // A move may not make the lower line wider than the upper one was, so it never
                // widens the pair. An upper line of 40 or more may give up a word regardless, as
                // long as the lower one stays under 40.
                if (widened < 40 && (above_width >= 40 || widened <= above_width)) {
                    here.insert(here.begin(), above.back());
                    above.pop_back();
                    moved = true;
                }
            }
        }
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, width_of(line));
        if (widest < best) {
            best = widest;
            best_lines = lines;
            if (best <= f->display_width)
                break;
        }
    }
    // Reached when a single word has 40 or more characters, or when the list's own title lines
    // leave no heading line free.
    if (best_lines.empty()) {
        comp_error(lmsg(LST_TITLES_UNFIT), f->name);
        lst_exit(-1);
    }
    // Taken before title_width changes, so that sum can be corrected by the difference: a title
    // cut from 21 to 12 over values of 8 lowers sum by 9.
    const int old_width = std::max<int>(f->title_width, f->display_width);
    std::memset(f->titles, 0, sizeof f->titles);
    int used = 0;
    for (size_t i = 0; i < best_lines.size() && i < lst_title_lines; ++i) {
        std::string text;
        for (const std::string& word : best_lines[i])
            text += (text.empty() ? "" : " ") + word;
        std::snprintf(f->titles[i], lst_title_size, "%s", text.c_str());
        ++used;
    }
    f->title_width = static_cast<int16_t>(best);
    sum -= old_width - std::max<int>(f->title_width, f->display_width);
    s.heading_lines = std::max(s.heading_lines, s.title_line_count + used);
    centre_titles(f, f->title_width);
}

// Clips at both ends of the row: with at = -2 the first two characters are dropped. No terminator
// is written, so the rest of the row keeps its contents.
void put_text(char* row, int at, const char* text, int n)
{
    for (int i = 0; i < n && at + i < lst_line_size; ++i)
        if (at + i >= 0)
            row[at + i] = text[i];
}

// The title of the list, centred on heading line 1.
void default_title()
{
    lst_state& s = S();
    const int len = static_cast<int>(s.title.size());
    const int at = std::max(0, (s.report.width - len) / 2);
    put_text(s.heading[0], at, s.title.c_str(), len);
}

// HTML output never gets these links, and neither does a report that has no open output handle
// yet.
bool xml_links() { return !S().html && S().report.handle > 0 && is_xml_report(S().report); }

// The link of a value printed from the row: the field's entry, its value
// filled from the row.
drill_link* value_link(const lst_field* f)
{
    lst_state& s = S();
    drill_link* link = writer_drill_link(s.report, s.links, f->name, f->link_text, s.heading_mark);
    // The link may name a field whose value it carries. That value is formatted with the field's
    // own type and kind, not its display type; if no such field is found the link is returned
    // without one.
    const std::string named = link_value_field(*link);
    if (!named.empty())
        if (const lst_field* v = lst_find_field(named.c_str())) {
            char out[2100];
            const int n = format_field(out, lst_value_row() + v->offset, v->type, v->kind);
            set_link_value(*link, out, n);
        }
    return link;
}

}  // namespace

bool lst_hidden(const lst_field* f) { return (f->flags & lstf::hidden) != 0; }

// Sets widths, then order, folded titles, gaps and positions, and last the heading lines. Each
// step uses the numbers of the one before. It must run before lst_open_output, whose HTML column
// list is built from the final columns.
void lst_layout()
{
    lst_state& s = S();
    const bool no_headings = s.options & lsto::no_headings;
    int sum = 0, n = 0;
    for (lst_field* f = s.fields; f; f = f->next) {
        if (lst_hidden(f))
            continue;
        // A field with a picture keeps the width it already has.
        if (!f->picture_width)
            f->display_width = static_cast<int16_t>(fld_disp_width(f->display_type, width_letter(f), f->display_kind));
        if (!no_headings) {
            f->title_width = static_cast<int16_t>(longest_title(f));
            centre_titles(f, f->title_width);
        } else if (f->flags & lstf::extracted) {
            f->title_width = 0;
        }
        sum += std::max(f->title_width, f->display_width);
        ++n;
    }
    // Each column needs one blank beside it, plus one at the edge. Titles count at their full
    // width here, because they are folded only further down.
    if (sum + n + 1 > lst_line_size) {
        comp_error(lmsg(LST_LINE_TOO_LARGE), "");
        lst_exit(-1);
    }
    // Fields without a place in the order follow in list order, so later loops over order reach
    // every field.
    for (lst_field* f = s.fields; f; f = f->next)
        if (std::find(s.order.begin(), s.order.end(), f) == s.order.end())
            s.order.push_back(f);
    if (no_headings) {
        // With this width r becomes n + 1, so each gap is exactly one blank, and nothing is left
        // over.
        s.report.width = static_cast<int16_t>(sum + n + 1);
    } else {
        for (lst_field* f : s.order)
            if (!lst_hidden(f) && !(f->flags & lstf::titled) && f->display_width < f->title_width)
                fit_title(f, sum);
    }
    // Width 80 and three columns of 62 in all leave 18: g is 4, and the remaining 2 go as one
    // extra blank after each of the first two columns.
    int r = s.report.width - sum;
    int g = r / (n + 1);
    // Too little room for gaps at the edges as well, so only the gaps between columns count. The n
    // > 1 test also prevents a division by zero.
    if (g <= 0 && n > 1)
        g = r / (n - 1);
    if (g <= 0) {
        g = 1;
        comp_warning(lmsg(LST_LINE_TRUNCATED), "");
    }
    r -= (n + 1) * g;
    // The line starts with a gap only if the division left a remainder; otherwise the first column
    // starts at 0.
    int position = no_headings || r <= 0 ? 0 : g;
    for (lst_field* f : s.order) {
        if (lst_hidden(f))
            continue;
        f->column = static_cast<int16_t>(position);
        position += std::max(f->title_width, f->display_width) + g;
        if (r > 0) {
            ++position;
            --r;
        }
    }
    if (no_headings)
        return;
    if (!(s.options & lsto::title_line))
        default_title();
    for (lst_field* f : s.order) {
        if (lst_hidden(f))
            continue;
        // The narrower of title and values is centred under the other. Title 12 over values of 6
        // gives d = 3, and the values move right by 3; title 4 over values of 10 gives -3, and the
        // title moves instead.
        const int d = (f->title_width - f->display_width) / 2;
        const int title_at = f->column + (d > 0 ? 0 : -d);
        f->title_column = static_cast<int16_t>(title_at);
        for (int j = 0; j < lst_title_lines; ++j) {
            const int line = s.title_line_count + j;
            if (line >= lst_title_lines || !f->titles[j][0])
                continue;
            put_text(s.heading[line], title_at, f->titles[j], title_length(f->titles[j]));
        }
        // Done after the title is placed, since title_at starts from the unmoved column. From here
        // on column is where values are printed.
        if (d > 0)
            f->column = static_cast<int16_t>(f->column + d);
    }
}

void lst_open_output()
{
    lst_state& s = S();
    report_desc& r = s.report;
    const char* title = s.title.c_str();
    if (s.options & lsto::screen) {
        if (!open_writer_window(r, title, s.window))
            lst_fatal("%s", lmsg(LST_NO_WINDOW));
    } else if (s.html) {
        lst_html_open();
    } else {
        r.spool_name = s.output_file;
        if (open_report_output(r, (s.options & lsto::no_headings) ? nullptr : title) != 0)
            lst_fatal("%s '%s'", lmsg(LST_CANT_CREATE), s.output_file.c_str());
    }
    // The buffers are sized by full_length, so the row layout must be settled by now. The max
    // avoids asking for zero bytes.
    for (auto*& b : s.buffers)
        b = static_cast<uint8_t*>(alloc_bss(static_cast<size_t>(std::max(1, s.full_length))));
    // Holds the row handled before the previous one. It exists only in unique-record mode, so
    // other modes must not touch it.
    if (s.options & lsto::unique_record)
        s.handled = static_cast<uint8_t*>(alloc_bss(static_cast<size_t>(std::max(1, s.full_length))));
    s.line.assign(lst_line_size, ' ');
    s.line_links.assign(lst_line_size, nullptr);
    if (s.html)
        lst_html_columns();
}

void lst_clear_line()
{
    lst_state& s = S();
    s.line.assign(lst_line_size, ' ');
    // The links run parallel to the characters of the line; the flag spares clearing them when
    // none was set.
    if (s.links_set) {
        std::fill(s.line_links.begin(), s.line_links.end(), nullptr);
        s.links_set = false;
    }
    s.row.pieces.clear();
    s.row_cells.clear();
}

// A null text prints nothing but still brings out a page heading that is due.
void lst_put_line(const char* text)
{
    lst_state& s = S();
    report_desc& r = s.report;
    if (s.html) {
        if (!s.headings_written)
            lst_page_heading();
        if (text)
            lst_html_line(text, -1, lst_line_kind::detail);
        return;
    }
    // A depth of 0 means no page breaks. lst_detail_line forces a new page by setting line to
    // depth + 1, which this test then catches.
    if (!(s.options & lsto::no_headings) && r.depth > 0 && r.line > r.depth)
        lst_page_heading();
    if (!text)
        return;
    report_line& l = r.buffer();
    const int n = std::min<int>(r.width, static_cast<int>(std::strlen(text)));
    for (int i = 0; i < n; ++i) {
        l.text[static_cast<size_t>(i)] = text[i];
        // Compares addresses, not contents: only the shared line buffer has links that match its
        // characters. Other texts, such as label rows, get none.
        l.items[static_cast<size_t>(i)] = text == s.line.c_str() ? s.line_links[static_cast<size_t>(i)] : nullptr;
    }
    r.flags |= rflag::line_pending;
    flush_report_line(r);
    report_newlines(r, 1);
    if (s.links_set) {
        std::fill(s.line_links.begin(), s.line_links.end(), nullptr);
        s.links_set = false;
    }
}

void lst_write_line(lst_line_kind kind)
{
    lst_state& s = S();
    if (s.html) {
        if (!s.headings_written)
            lst_page_heading();
        lst_html_line(s.line, -1, kind);
        return;
    }
    // The buffer's own address has to be passed, as lst_put_line recognises the line by it and
    // attaches the links.
    lst_put_line(s.line.c_str());
}

void lst_page_heading()
{
    lst_state& s = S();
    report_desc& r = s.report;
    if (s.options & lsto::no_headings) {
        // Marked as written even though nothing is printed, so that the HTML path does not ask
        // again at each line.
        s.headings_written = true;
        return;
    }
    if (s.html) {
        s.headings_written = true;
        lst_title_calculations();
        // The index tells lst_html_line whether it has one of the list's title lines or a line of
        // column titles.
        for (int i = 0; i < s.heading_lines; ++i)
            lst_html_line(std::string(s.heading[i], static_cast<size_t>(std::min<int>(r.width, lst_line_size))), i,
                          lst_line_kind::heading);
        return;
    }
    // A page with nothing on it yet is used as it is; ending it would put out an empty page.
    if (r.flags & rflag::page_empty)
        r.line = 1;
    else {
        end_report_page(r, 0);
        lst_act_on_signal();
    }
    ++s.page;
    // Stays set until the heading is out, so that links made by the title calculations are marked
    // as belonging to it.
    s.heading_mark = true;
    r.flags |= rflag::header;
    const std::string page = lmsg(LST_PAGE);
    // The page text is written afresh each time, which wipes the old digits. The number is then
    // laid over it from the right: at width 80, page 12 puts '2' in column 78 and '1' in 77.
    const int start = std::max(0, r.width - static_cast<int>(page.size()));
    put_text(s.heading[0], start, page.c_str(), static_cast<int>(page.size()));
    int at = r.width - 2;
    for (int p = s.page; p > 0 && at >= 0; p /= 10, --at)
        s.heading[0][at] = static_cast<char>('0' + p % 10);
    // Fills calculated values into the heading lines, so it must come before they are copied out.
    lst_title_calculations();
    for (int i = 0; i < s.heading_lines; ++i) {
        report_line& l = r.buffer();
        for (int c = 0; c < r.width && c < lst_line_size; ++c)
            l.text[static_cast<size_t>(c)] = s.heading[i][c];
        r.flags |= rflag::line_pending;
        flush_report_line(r);
        report_newlines(r, 1);
    }
    flush_report_line(r);
    report_newlines(r, 1);
    s.heading_mark = false;
    r.flags &= ~rflag::header;
}

bool lst_field_changed(const lst_field* f)
{
    return stored_values_differ(lst_current() + f->offset, lst_previous() + f->offset, f->type, f->size);
}

namespace {

// Whether a field of a set changed between the row a line prints and the
// row before it: the current and previous rows, or in unique-record mode
// (where the line prints the previous row) that row and the one handled
// before it.
bool set_changed(const lst_field_set& set)
{
    lst_state& s = S();
    const bool unique = s.options & lsto::unique_record;
    for (const lst_field* f : set) {
        const uint8_t* now = unique ? lst_previous() : lst_current();
        const uint8_t* before = unique ? s.handled : lst_previous();
        if (stored_values_differ(now + f->offset, before + f->offset, f->type, f->size))
            return true;
    }
    return false;
}

// Compares the current with the previous row in either mode, unlike set_changed, to tell whether
// the row read next continues the same group.
bool rows_differ(const lst_field_set& set)
{
    for (const lst_field* f : set)
        if (lst_field_changed(f))
            return true;
    return false;
}

}  // namespace

bool lst_format_value(lst_field* f, const double* value, int column, bool bold)
{
    lst_state& s = S();
    const uint8_t* row = lst_value_row();
    // A value passed in, such as a subtotal, is a number even when the field itself holds text.
    const bool numeric = value || is_numeric_type(f->type);
    const char kind = f->display_kind ? f->display_kind : f->kind;
    char out[2100];
    int n = 0;
    if (numeric) {
        double v = 0;
        if (value)
            v = *value;
        else
            load_field_number(row + f->offset, f->type, &v);
        // A field without a numeric display type shows such a number as an integer of 18 digits.
        const uint16_t tw = is_numeric_type(f->display_type) ? f->display_type : make_type_word(tw_integer, 18, 0, true);
        n = f->picture ? format_picture(out, v, tw, f->picture, kind) : format_value(out, v, tw, kind);
    } else {
        n = format_value(out, std::string_view(reinterpret_cast<const char*>(row + f->offset), static_cast<size_t>(f->size)),
                         f->display_type, kind);
    }
    // Keeps a negative or oversized length from the formatter from reaching the loops and the
    // string below.
    n = std::clamp(n, 0, static_cast<int>(sizeof out));
    for (int i = 0; i < n && column + i < lst_line_size; ++i)
        s.line[static_cast<size_t>(column + i)] = out[i];
    if (s.html && s.command.html == 'H')
        lst_html_cell(column, std::string(out, static_cast<size_t>(n)), numeric, bold);
    // Calculated values carry no link, only those from the row. The link covers the text without
    // its outer blanks: for "   42 " that is positions 3 and 4. An all-blank value leaves first
    // beyond last and sets none.
    if (!value && f->link_text[0] && xml_links()) {
        drill_link* link = value_link(f);
        int first = 0, last = n - 1;
        while (first < n && out[first] == ' ')
            ++first;
        while (last >= first && out[last] == ' ')
            --last;
        for (int i = first; i <= last && column + i < lst_line_size; ++i)
            s.line_links[static_cast<size_t>(column + i)] = link;
        s.links_set = true;
    }
    return numeric;
}

void lst_detail_line()
{
    lst_state& s = S();
    lst_clear_line();
    const bool unique = s.options & lsto::unique_record;
    if (!s.first_row) {
        // Only the line count is changed here; the page turns at the next printed line, so the
        // break also survives a row that is dropped below.
        for (const lst_field_set& set : s.page_sets)
            if (set_changed(set) && s.report.depth > 0)
                s.report.line = static_cast<int16_t>(s.report.depth + 1);
        for (const lst_field_set& set : s.unique_sets) {
            const bool changed = set_changed(set);
            for (lst_field* f : set)
                f->flags = changed ? (f->flags & ~lstf::repeat_blank) : (f->flags | lstf::repeat_blank);
        }
        // While rows with equal keys follow, the previous one is dropped, so the last of a run is
        // printed: with keys A, A, B, the second A comes out when B is current. Once last_read is
        // not positive there is nothing to compare and the row stays.
        if (unique && s.last_read > 0 && !rows_differ(s.unique_record_set))
            s.row_dropped = true;
    }
    // Copied before the drop test, so that dropped rows count as handled too in the next
    // comparison.
    if (unique)
        std::memcpy(s.handled, lst_previous(), static_cast<size_t>(s.full_length));
    if (s.row_dropped) {
        s.row_dropped = false;
        s.first_row = false;
        return;
    }
    s.first_row = false;
    if (s.options & lsto::labels) {
        lst_put_label(false);
        return;
    }
    for (lst_field* f = s.fields; f; f = f->next) {
        if (lst_hidden(f) || (f->flags & lstf::repeat_blank))
            continue;
        if ((f->flags & lstf::inline_subtotal) && f->subtotal)
            lst_format_value(f, &f->subtotal->accumulator, f->column, true);
        else
            lst_format_value(f, nullptr, f->column, false);
        if (s.options & lsto::no_headings) {
            // Without headings the layout leaves a blank after each column, and the bar goes
            // there.
            const int bar = f->column + f->display_width;
            if (bar < lst_line_size)
                s.line[static_cast<size_t>(bar)] = '|';
        }
    }
    lst_write_line();
}

// Collects labels side by side and prints a full row only when the next label arrives. With three
// across, the fourth call prints the first three and starts a new row, so a last call with final
// set is needed to print what remains.
void lst_put_label(bool final)
{
    lst_state& s = S();
    const int lines = std::min(s.title_line_count, lst_title_lines);
    if (s.label_slot >= s.labels_across || (final && s.label_slot > 0)) {
        for (int i = 0; i < lines; ++i)
            lst_put_line(s.labels[i]);
        s.label_slot = 0;
    }
    if (final)
        return;
    // The label text is built in the heading lines, so they must be calculated for this row before
    // being copied.
    lst_title_calculations();
    const int at = s.label_slot * s.label_width;
    for (int i = 0; i < lines; ++i) {
        std::memcpy(s.labels[i] + at, s.heading[i], static_cast<size_t>(s.label_width));
        // The next label overwrites this terminator. After the last one it ends the row there, so
        // that older labels further right are not printed again.
        s.labels[i][at + s.label_width] = '\0';
    }
    ++s.label_slot;
}

}  // namespace quo
