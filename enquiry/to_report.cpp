/*
 * Turns the enquiry's list layout into the text of a report and can write that text over the
 * enquiry's file. convert_list_to_report first has lay_out_columns settle widths, titles and
 * heading columns in the enquiry record, then appends section after section to one conversion
 * object. The break groups in it are gathered once and walked twice, for the sections before and
 * after each group. The column totals live in the_layout, which reflow_title corrects while
 * place_columns is at work, so the layout steps depend on their order. Titles, widths and flags
 * changed in the record stay changed afterwards.
 */
#include "enquiry/to_report.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "compiler/helpers.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/writer.h"
#include "platform/files.h"

namespace quo {

namespace {

layout_totals the_layout;

constexpr size_t title_words_max = 20;
// One less than reflow_limit, so that a word alone on a line stays under the limit.
constexpr size_t title_word_max = 39;
constexpr int reflow_limit = 40;
constexpr size_t heading_text_max = 799;
// The work field that tells a "new page on" group that a group has begun a
// page already.
constexpr const char* page_started = "page-started";

bool shown(const enq_field& f) { return f.flags & sel_flag::selected; }
bool suppressed(const enq_field& f) { return f.flags & sel_flag::suppress; }
bool begins_with_digit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

// The report width, or 0 when the enquiry has none.
int report_width()
{
    const std::string& w = enquiry().report_width;
    return w.empty() ? 0 : std::atoi(w.c_str());
}

// NAME: the name and, for an element of an array, its subscript.
std::string name_of(const enq_field& f) { return f.name + enq_subscript_text(f.occurs, f.element); }

// What a column prints: its name, or an expression column's lines.
std::string printed(const enq_field& f)
{
    // An expression column has a name that begins with a digit, and prints as its lines joined by
    // blanks: "a +" and "b" give "a + b".
    if (!begins_with_digit(f.name) || !f.expression)
        return name_of(f);
    std::string text;
    for (const text_line* l = f.expression; l; l = l->next)
        text += l->text + " ";
    text.pop_back();
    return text;
}

std::string picture_of(const enq_field& f) { return f.display_pic.empty() ? "" : " pic is " + f.display_pic; }

int title_width(const enq_field& f)
{
    int width = 0;
    for (const text_line* t = f.titles; t; t = t->next)
        width = std::max(width, int(t->text.size()));
    return width;
}

int column_width(const enq_field& f) { return std::max<int>(f.heading_width, f.width); }

// True when the list holds the same fields in the same order and number: a, b matches a, b but
// neither b, a nor a alone. An empty group equals a null list.
bool same_fields(const std::vector<enq_field*>& a, const field_ref* list)
{
    size_t i = 0;
    for (const field_ref* r = list; r; r = r->next, ++i)
        if (i >= a.size() || a[i] != r->field)
            return false;
    return i == a.size();
}

std::vector<enq_field*> fields_of(const field_ref* list)
{
    std::vector<enq_field*> fields;
    for (const field_ref* r = list; r; r = r->next)
        if (r->field)
            fields.push_back(r->field);
    return fields;
}

struct conversion {
    std::string text;
    std::vector<enq_field*> columns;
    std::vector<std::vector<enq_field*>> groups;
    // Set when a printed column has the unique flag. Each column then gets a print of its own, so
    // that an if can be wrapped around a single column.
    bool field_by_field = false;

    void line(const std::string& l) { text += l + "\n"; }
};

void field_definitions(conversion& c)
{
    std::string last_total, last_subtotal, last_unique;
    for (const enq_field* f = enquiry().select_list; f; f = f->next) {
        if (!shown(*f))
            continue;
        const std::string key = cut_text(f->name, enq_name_max);
        if ((f->flags & sel_flag::total) && key != last_total) {
            c.line("field total-" + f->name + " like " + f->name);
            last_total = key;
        }
        if ((f->flags & sel_flag::subtotal) && key != last_subtotal) {
            c.line("field sub-tot-" + f->name + " like " + f->name);
            last_subtotal = key;
        }
        if ((f->flags & sel_flag::unique) && key != last_unique) {
            c.line("field new-" + f->name + " pic 9" + (f->occurs > 1 ? " occurs " + std::to_string(f->occurs) : ""));
            last_unique = key;
        }
    }
    if (enquiry().new_page)
        c.line("field " + std::string(page_started) + " pic 9");
}

// One title statement: the first literal is printed centred, what follows
// it after; the first title line also prints the date, time and page where
// they fit.
void write_title_line(conversion& c, const std::string& items, int line, int width, int literal)
{
    // The 7 below is the length of the tab, "print" and the blank put in front here, so 7 +
    // literal is where the first literal ends in the statement.
    std::string statement = "\tprint " + items;
    // The captured literal keeps the blank after it: the literal ends before.
    size_t at = std::min(statement.size(), size_t(7 + literal));
    if (at > 7 && statement[at - 1] == ' ')
        --at;
    const std::string rest = statement.substr(at);
    statement.resize(at);
    statement += " in col ";
    const int w = report_width();
    // The middle is half the report width, or 66 when the enquiry has none. A title 20 wide goes
    // to column 30 in an 80 column report; one as wide as the report starts at 1.
    const int column = w ? (width / 2 < w / 2 ? w / 2 - width / 2 : 1) : 66 - width / 2;
    statement += std::to_string(column) + " " + rest;
    while (!statement.empty() && statement.back() == ' ')
        statement.pop_back();
    c.line(statement);
    if (line != 1)
        return;
    char buffer[256];
    if (w) {
        // Date, time and page number sit at fixed distances from the right edge; the date is
        // dropped first, then the time. With width 80 and a title 20 wide at column 30, end is 50:
        // 85 is not below 80 but 72 is, so the time and the page are printed.
        const int end = column + width;
        if (end + 35 < w)
            std::snprintf(buffer, sizeof buffer,
                          "\t\ttoday () in col %d\n \t\ttod() in col %d\n \t\t\"Pageno.\" in col %d\n \t\tpageno() in col %d",
                          w - 35, w - 22, w - 12, w - 4);
        else if (end + 22 < w)
            std::snprintf(buffer, sizeof buffer, "\t\ttod() in col %d\n \t\t\"Pageno.\" in col %d\n \t\tpageno() in col %d",
                          w - 22, w - 12, w - 4);
        else
            std::snprintf(buffer, sizeof buffer, "\t\t\"Pageno.\" in col %d\n \t\tpageno() in col %d", w - 12, w - 4);
        c.line(buffer);
        return;
    }
    const int end = 66 + width / 2;
    std::string more;
    if (end < 95)
        more += "\t\ttoday () in col 95\n";
    if (end < 108)
        more += "\t\ttod() in col 108\n";
    more += "\t\t\"Pageno.\" in col 118\n\t\tpageno() in col 126";
    c.line(more);
}

void title_statements(conversion& c)
{
    const enquiry_record& e = enquiry();
    if (!e.line_items) {
        const int w = report_width();
        char buffer[256];
        if (w) {
            // Gives the same places as write_title_line: width 80 puts the four items at 45, 58,
            // 68 and 76. Below 41 they start in column 1 instead.
            const int k = w < 41 ? 1 : w - 35;
            std::snprintf(buffer, sizeof buffer,
                          "\tprint today() in col %d\n\t\ttod() in col %d\n\t\t\"Pageno.\" in col %d\n\t\tpageno() in col %d",
                          k, k + 13, k + 23, k + 31);
            c.line(buffer);
        } else {
            c.line("\tprint today() in col 95\n\t\ttod() in col 108\n\t\t\"Pageno.\" in col 118\n\t\tpageno() in col 126");
        }
        return;
    }
    for (const text_line* l = e.line_items; l;) {
        std::string items;
        const text_line* last = l;
        const int number = l->line;
        // Items with one line number form a single print statement. The inner loop is what moves l
        // on, and the last item's width and first_item count for the whole line.
        for (; l && l->line == number; l = l->next) {
            items += l->text;
            last = l;
        }
        write_title_line(c, items, number, last->width, last->first_item);
    }
}

void column_headings(conversion& c)
{
    // Pass i prints title line i of each column that has one, so titles of 1 and 3 lines give
    // three print statements.
    for (int i = 0;; ++i) {
        std::string text = "\tprint\n";
        bool further = false;
        for (enq_field* f : c.columns) {
            const text_line* t = f->titles;
            for (int k = 0; t && k < i; ++k)
                t = t->next;
            if (!t)
                continue;
            if (t->next)
                further = true;
            const std::string item = "\t\t" + quoted_text(t->text) + " in col " + std::to_string(f->heading_column) + "\n";
            if (text.size() + item.size() > heading_text_max) {
                clear_message_line();
                enq_status(message_text(ENQ_TOO_MANY_FIELDS));
                break;
            }
            text += item;
        }
        c.text += text;
        if (!further)
            break;
    }
}

void add_group(conversion& c, const std::vector<enq_field*>& group)
{
    // Two sources can name the same break, such as a unique field and a subtotal on it. One entry
    // per list of fields gives one before and one after section.
    if (group.empty() || std::find(c.groups.begin(), c.groups.end(), group) != c.groups.end())
        return;
    c.groups.push_back(group);
}

// Gathers the groups in select-list order, then those of new_page and unique_record. Both section
// writers walk this list, so it must be complete before either runs.
void break_groups(conversion& c)
{
    const enquiry_record& e = enquiry();
    for (enq_field* f = e.select_list; f; f = f->next) {
        if (!shown(*f))
            continue;
        if ((f->flags & sel_flag::unique) && !suppressed(*f))
            add_group(c, {f});
        if (f->flags & sel_flag::subtotal)
            add_group(c, fields_of(f->breaks));
    }
    if (e.new_page)
        add_group(c, fields_of(e.new_page));
    if (e.unique_record)
        add_group(c, fields_of(e.unique_record));
}

std::string group_names(const std::vector<enq_field*>& group)
{
    std::string names;
    for (const enq_field* f : group)
        names += " " + name_of(*f);
    return names;
}

void before_sections(conversion& c)
{
    const enquiry_record& e = enquiry();
    for (const std::vector<enq_field*>& group : c.groups) {
        c.line("before" + group_names(group));
        for (enq_field* f = e.select_list; f; f = f->next) {
            if (!shown(*f))
                continue;
            // new- is 1 from the start of a group until its first detail row is done, so a unique
            // value appears once per group.
            if ((f->flags & sel_flag::unique) && group.size() == 1 && group[0] == f)
                c.line("\tset new-" + name_of(*f) + " = 1");
            if ((f->flags & sel_flag::subtotal) && same_fields(group, f->breaks))
                c.line("\tset sub-tot-" + name_of(*f) + " = 0");
        }
        // A new page for every group but the first: the first page, which
        // quorpt begins with its header, holds the first group's rows.
        if (e.new_page && same_fields(group, e.new_page))
            c.line("\tif (" + std::string(page_started) + ")\n\t\tpage\n\tendif\n\tset " + page_started + " = 1");
    }
}

void detail_prints(conversion& c)
{
    // Without field_by_field, one print is followed by a line for each column. With it, each
    // column is its own statement ended by "no newline", and the closing skip ends the row.
    if (!c.field_by_field)
        c.line("\tprint");
    for (const enq_field* f : c.columns) {
        const bool unique = f->flags & sel_flag::unique;
        std::string text;
        if (unique)
            text = "\tif (new-" + name_of(*f) + ")\n\t";
        text += c.field_by_field ? "\tprint " : "\t\t";
        // The column then shows the group's sum in place of the field itself; lay_out_columns sets
        // the flag.
        if (f->flags & sel_flag::subtotal_on_unique)
            text += "sub-tot-";
        text += printed(*f) + " in col " + std::to_string(f->heading_column) + picture_of(*f);
        if (c.field_by_field)
            text += " no newline";
        if (unique)
            text += "\n\tendif";
        c.line(text);
    }
    if (c.field_by_field)
        c.line("\tskip");
}

void detail_section(conversion& c)
{
    const enquiry_record& e = enquiry();
    c.line("\ndetail");
    // With unique_record the row is printed once per group by after_sections, and the detail
    // section just adds up.
    if (!e.unique_record)
        detail_prints(c);
    for (const enq_field* f = e.select_list; f; f = f->next) {
        if (!shown(*f))
            continue;
        if (f->flags & sel_flag::total)
            c.line("\tset total-" + name_of(*f) + " += " + name_of(*f));
        if (f->flags & sel_flag::subtotal)
            c.line("\tset sub-tot-" + name_of(*f) + " += " + name_of(*f));
        // Must follow detail_prints, whose if statements test new-; cleared earlier, the value
        // would not show on any row.
        if (f->flags & sel_flag::unique)
            c.line("\tset new-" + name_of(*f) + " = 0");
    }
}

// The sums of a group or of the whole report: under each column a line of
// hyphens and the sum, or a line of its own for a suppressed field.
struct sum_texts {
    // underline and value start as the 6 characters of a tab and "print", so a size above 7 in
    // write shows that a column was added.
    std::string underline = "\tprint", value = "\tprint", single;

    void add(const enq_field& f, const std::string& sum)
    {
        const std::string name = name_of(f);
        // A suppressed field has no column, so its sum gets a line of its own, such as print
        // "amount = " total-amount.
        if (suppressed(f)) {
            single += "\tprint \"" + name + " = \" " + sum + name + picture_of(f) + "\n";
            return;
        }
        const std::string column = std::to_string(f.heading_column);
        underline += "\n\t\t\"" + std::string(size_t(std::max<int>(f.width, 0)), '-') + "\" in col " + column;
        value += "\n\t\t" + sum + name + " in col " + column + picture_of(f);
    }
    // Written: whether anything was.
    bool write(conversion& c, bool single_newline)
    {
        bool any = false;
        if (underline.size() > 7) {
            c.line(underline);
            any = true;
        }
        if (value.size() > 7) {
            c.line(value);
            any = true;
        }
        if (!single.empty()) {
            c.text += single;
            if (single_newline)
                c.text += "\n";
            any = true;
        }
        return any;
    }
};

void after_sections(conversion& c)
{
    const enquiry_record& e = enquiry();
    for (const std::vector<enq_field*>& group : c.groups) {
        c.line("after" + group_names(group));
        // Written ahead of the sums so that the group's row stands above them; by now the sub-tot-
        // fields hold the whole group.
        if (e.unique_record && same_fields(group, e.unique_record))
            detail_prints(c);
        sum_texts sums;
        for (const enq_field* f = e.select_list; f; f = f->next)
            if (shown(*f) && (f->flags & sel_flag::subtotal) && !(f->flags & sel_flag::subtotal_on_unique) &&
                same_fields(group, f->breaks))
                sums.add(*f, "sub-tot-");
        if (sums.write(c, false))
            c.line("\tskip");
    }
}

void report_footer(conversion& c)
{
    c.line("report footer");
    sum_texts sums;
    for (const enq_field* f = enquiry().select_list; f; f = f->next)
        if (shown(*f) && (f->flags & sel_flag::total))
            sums.add(*f, "total-");
    sums.write(c, true);
}

}  // namespace

layout_totals& layout() { return the_layout; }

std::vector<enq_field*> print_list()
{
    std::vector<enq_field*> columns;
    for (enq_field* f = enquiry().select_list; f; f = f->next)
        if (shown(*f) && !suppressed(*f))
            columns.push_back(f);
    return columns;
}

// A line beginning with a quote loses its first and last characters; a lone quote becomes empty.
// heading_width is then taken anew as the longest line, which centre_titles and the layout totals
// build on.
void unquote_titles(enq_field& f)
{
    for (text_line* t = f.titles; t; t = t->next)
        if (!t->text.empty() && (t->text[0] == '"' || t->text[0] == '\'')) {
            t->text.erase(0, 1);
            if (!t->text.empty())
                t->text.pop_back();
        }
    f.heading_width = int16_t(title_width(f));
}

void centre_titles(enq_field& f)
{
    for (text_line* t = f.titles; t; t = t->next) {
        // Half the difference, rounded down, goes in front: with heading_width 10 a line of 5
        // letters gets 2 blanks. A line as long as heading_width gets none.
        const int gap = (f.heading_width - int(t->text.size())) / 2;
        if (gap > 0)
            t->text.insert(0, size_t(gap), ' ');
    }
}

std::vector<std::string> split_title_words(const enq_field& f, std::vector<std::string>* beyond)
{
    std::vector<std::string> words;
    for (const text_line* t = f.titles; t; t = t->next) {
        std::string word;
        // Runs one past the end, where c is 0, so the last word is closed like the others. Blanks
        // and hyphens separate words and are dropped: "gross-amount due" gives three words.
        for (size_t i = 0; i <= t->text.size(); ++i) {
            const unsigned char c = i < t->text.size() ? static_cast<unsigned char>(t->text[i]) : 0;
            if (c >= '!' && c != '-') {
                word += char(c);
                continue;
            }
            if (word.empty())
                continue;
            if (words.size() < title_words_max)
                words.push_back(cut_text(word, title_word_max));
            else if (beyond)
                beyond->push_back(word);
            word.clear();
        }
    }
    return words;
}

// Breaks the title over more lines until its longest line is no wider than the field's data,
// trying 1 line, then 2, up to one per word. For "total gross amount" the longest lines are 18, 11
// and 6, so a data width of 8 takes three lines and one of 12 takes two. If none is narrow enough,
// the narrowest division under reflow_limit is used.
void reflow_title(enq_field& f)
{
    std::vector<std::string> beyond;
    const std::vector<std::string> words = split_title_words(f, &beyond);
    const int n = int(words.size());
    if (n == 0)
        return;
    const int display = f.width;
    // A line is a run of words [first, end); its length -1 when empty.
    auto length = [&](int first, int end) {
        if (first >= end)
            return -1;
        int total = end - first - 1;
        for (int i = first; i < end; ++i)
            total += int(words[size_t(i)].size());
        return total;
    };
    int best = reflow_limit;
    std::vector<int> best_starts;
    for (int k = 1; k <= n; ++k) {
        // starts[j]: where line j begins; line j ends where line j + 1 begins.
        std::vector<int> starts(size_t(k) + 1, n);
        starts[0] = 0;
        for (bool moved = true; moved;) {
            moved = false;
            for (int j = k - 1; j >= 1; --j) {
                const int before = length(starts[size_t(j - 1)], starts[size_t(j)]);
                if (starts[size_t(j)] <= starts[size_t(j - 1)])
                    continue;
                const int word = int(words[size_t(starts[size_t(j)] - 1)].size());
                const int now = length(starts[size_t(j)], starts[size_t(j + 1)]);
                const int longer = now < 0 ? word : word + 1 + now;
                if (longer < reflow_limit && (before >= reflow_limit || before >= longer)) {
                    --starts[size_t(j)];
                    moved = true;
                }
            }
        }
        int longest = 0;
        for (int j = 0; j < k; ++j)
            longest = std::max(longest, length(starts[size_t(j)], starts[size_t(j + 1)]));
        if (longest < best) {
            best = longest;
            best_starts = starts;
            if (best <= display)
                break;
        }
    }
    if (best_starts.empty())
        return;
    const int lines = int(best_starts.size()) - 1;
    text_line* t = f.titles;
    text_line* previous = nullptr;
    for (int j = 0; j < lines; ++j) {
        std::string text;
        for (int i = best_starts[size_t(j)]; i < best_starts[size_t(j + 1)]; ++i)
            text += (text.empty() ? "" : " ") + words[size_t(i)];
        if (j == lines - 1)
            for (const std::string& w : beyond)
                text += " " + w;
        if (!t) {
            t = new_enq_node<text_line>();
            t->line = int16_t(j + 1);
            if (previous)
                previous->next = t;
            else
                f.titles = t;
        }
        t->text = text;
        previous = t;
        t = t->next;
    }
    const int old = f.heading_width;
    // The column was counted with its old heading width, since reflow_wide_titles passes on just
    // the columns whose heading is wider than the data. From 18 to 6 with a data width of 8, the
    // total drops by 10.
    the_layout.width += std::max(display, best) - old;
    f.heading_width = int16_t(best);
}

void reflow_wide_titles(const std::vector<enq_field*>& columns)
{
    for (enq_field* f : columns) {
        if (suppressed(*f) || (f->flags & sel_flag::titles_given) || f->width >= f->heading_width)
            continue;
        reflow_title(*f);
        centre_titles(*f);
    }
}

void place_columns(const std::vector<enq_field*>& columns)
{
    // Comes first, as it narrows the_layout.width, from which the free space is worked out.
    reflow_wide_titles(columns);
    const int w = report_width();
    int space = (w ? w : 132) - the_layout.width;
    const int n = the_layout.columns;
    // The free space is shared over n + 1 gaps, both edges included; if that gives nothing, over
    // the gaps between columns, with 1 as the least. Width 80 with columns of 20, 20 and 22 leaves
    // 18: gap 4 and 2 left over, so the first two gaps grow by one and the columns start at 4, 29
    // and 54.
    int gap = space / (n + 1);
    if (gap <= 0 && n > 1)
        gap = space / (n - 1);
    if (gap <= 0)
        gap = 1;
    space -= (n + 1) * gap;
    int column = space <= 0 ? 1 : gap;
    for (enq_field* f : columns) {
        f->heading_column = int16_t(column);
        column += column_width(*f) + gap;
        if (space > 0) {
            ++column;
            --space;
        }
    }
}

void lay_out_columns()
{
    enquiry_record& e = enquiry();
    the_layout = layout_totals{};
    const std::vector<enq_field*> columns = print_list();
    for (enq_field* f = e.select_list; f; f = f->next) {
        if (!shown(*f))
            continue;
        const uint16_t size = f->display_pic_type ? f->display_pic_type : f->type_word;
        f->width = int16_t(std::max(1, fld_disp_width(size, f->type_letter, f->display_type ? f->display_type : ' ')));
        if (suppressed(*f))
            continue;
        // A column without a title is headed by its name; an expression column, named by a number,
        // gets no heading of its own.
        if (!f->titles && !begins_with_digit(f->name)) {
            f->titles = new_enq_node<text_line>();
            f->titles->text = f->name;
            f->titles->line = 1;
        }
        unquote_titles(*f);
        centre_titles(*f);
        the_layout.width += column_width(*f);
        ++the_layout.columns;
    }
    place_columns(columns);
    // When a subtotal breaks on the same fields as unique_record, each printed row already stands
    // for its group, so the sum can take the field's place in that row.
    if (e.unique_record)
        for (enq_field* f = e.select_list; f; f = f->next)
            if (shown(*f) && (f->flags & sel_flag::subtotal) && same_fields(fields_of(e.unique_record), f->breaks))
                f->flags |= sel_flag::subtotal_on_unique;
}

std::string convert_list_to_report()
{
    conversion c;
    writer().comment_mode = false;
    c.text = compose_query_section();
    c.line("format is rpt");
    lay_out_columns();
    c.columns = print_list();
    for (const enq_field* f : c.columns)
        c.field_by_field = c.field_by_field || (f->flags & sel_flag::unique);
    field_definitions(c);
    c.line("report header");
    for (const enq_field* f = enquiry().select_list; f; f = f->next)
        if (shown(*f) && (f->flags & sel_flag::total))
            c.line("\tset total-" + name_of(*f) + " = 0");
    c.line("header");
    title_statements(c);
    c.line("\tskip 1");
    column_headings(c);
    c.line("\tskip 1");
    break_groups(c);
    before_sections(c);
    detail_section(c);
    after_sections(c);
    report_footer(c);
    return c.text;
}

bool write_converted_enquiry()
{
    enquiry_record& e = enquiry();
    writer_state& w = writer();
    w.comment_mode = true;
    // The enquiry as it stands is kept in front as a comment, and is composed before the
    // conversion alters titles and widths in the record.
    std::string text = compose_enquiry();
    w.comment_mode = false;
    text += convert_list_to_report();
    if (platform::replace_file(e.path, text, file_mode_for(e.path)) != 0) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_OVERWRITE), e.path.c_str());
        return false;
    }
    return true;
}

}  // namespace quo
