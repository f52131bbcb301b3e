// quorpt's run time: the evaluation of the groups' chains, printing with
// attributes, columns and drill-down links, pages with their headers and
// footers, the aggregates of footer groups and the HTML forms of the lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "base/helpers.h"
#include "base/pictures.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/type_word.h"
#include "base/values/stack.h"
#include "base/values/field_format.h"
#include "base/values/storage.h"
#include "engine/builtins/field_builtins.h"
#include "query/rpt_message_numbers.h"
#include "query/rpt_state.h"
#include "screens/report_output.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

// Runs a compiled report. tool_op carries out the report operations of a chain; print_item formats
// a value into the open text line, the HTML line or the table row. The line functions write that
// line out and, past the page depth, call rpt_new_page, which runs the footer and header chains
// with page_change set so that a long one starts no further page. proc_aggr gathers what
// aggregate_value later pushes. The state is the one shared rpt_state and the evaluator's value
// stack. The hooks must be installed and the output opened before a group's chain prints.
rpt_state& S() { return rpt(); }
html_settings& H() { return rpt().html_out; }
bool table_mode() { return S().html && S().command.html == 'H'; }

// The sets of values that DISTINCT aggregates took in their group.
std::vector<std::unique_ptr<std::set<std::string>>> g_seen;

uint16_t stack_kind(const rpt_field* f) { return writer_stack_kind(f->type, f->kind, "DT"); }

// The place of a (subscripted) field in the current buffer; a subscript
// outside the occurrences stops the report.
uint8_t* field_place(const work_op* op)
{
    const auto* f = static_cast<const rpt_field*>(op->slot.field);
    long index = 0;
    if (op->subscript.chain) {
        // Occurrences count from 1: with a size of 8, subscript 3 gives index 2 and adds 16 to the
        // field's offset. A chain that leaves no number counts as 0 and so stops the report as
        // well.
        const int saved = stack().top;
        work_eval(op->subscript.chain);
        const double v = stack().top > saved && is_numeric_type(stack().type_words[stack().top])
                             ? stack().values[stack().top].number
                             : 0;
        stack().top = saved;
        const long n = round_to_long(v);
        if (n < 1 || n > f->count) {
            char text[512];
            std::snprintf(text, sizeof text, "*** %s ***\n%s      : %s\n%s : %ld", rmsg(RPT_SUBSCRIPT_ERROR),
                          rmsg(RPT_FIELD_NAME), f->name, rmsg(RPT_SUBSCRIPT_VALUE), n);
            show_message_ack("%s", text);
            rpt_exit(-1);
        }
        index = n - 1;
    }
    return rpt_current() + f->offset + index * f->size;
}

void push_field_hook(const work_op* op)
{
    const auto* f = static_cast<const rpt_field*>(op->slot.field);
    push_value(field_place(op), f->type, stack_kind(f));
}

// The place is found before the value's chain runs, so a bad subscript ends the report with
// nothing assigned. A chain that leaves no value leaves the field as it was.
void assign_hook(const work_op* op)
{
    const auto* f = static_cast<const rpt_field*>(op->slot.field);
    uint8_t* place = field_place(op);
    const int saved = stack().top;
    work_eval(op->operand.chain);
    if (stack().top > saved)
        pop_to_field(place, f->type, stack_kind(f));
    stack().top = saved;
}

void push_cell_hook(const work_op* op) { push_text(reinterpret_cast<const char*>(op->operand.cell), 4); }

void aggregate_value(const work_op* op)
{
    const aggr_entry* a = op->operand.aggregate;
    if (a->function == agg_count) {
        push_number(a->taken);
    } else if (!a->has_value) {
        if (is_numeric_type(static_cast<uint16_t>(a->type)) || a->text_length == 0)
            push_number(0);
        else
            push_text("", 0);
    } else if (a->text) {
        push_text(a->text, static_cast<uint16_t>(a->text_length));
    } else if (a->function == agg_average) {
        // The average is made at this point and not stored: proc_aggr keeps the sum in number and
        // the count of values in taken, so 4, 6 and 11 leave 21 and 3 and push 7.
        push_number(a->taken ? a->number / a->taken : 0);
    } else {
        push_number(a->number);
    }
}

// Compares the value on top of the stack with one case; a single equal entry is enough. Numbers
// must be exactly equal as doubles. A number met by a text switch counts as text of length 0, and
// text met by a numeric switch counts as 0.
bool switch_matches(const rpt_switch& sw, const rpt_switch::choice& c)
{
    ops_stack& st = stack();
    if (st.top < 0)
        return false;
    if (sw.numeric) {
        const double v = is_numeric_type(st.type_words[st.top]) ? st.values[st.top].number : 0;
        return std::find(c.numbers.begin(), c.numbers.end(), v) != c.numbers.end();
    }
    const char* text = st.values[st.top].text;
    const int length = is_numeric_type(st.type_words[st.top]) ? 0 : st.type_words[st.top];
    for (const std::string& t : c.texts) {
        const int n = static_cast<int>(t.size());
        const int r = sw.ascii || collation().state == 0 ? compare_text(text, length, t.c_str(), n)
                                                         : collate_compare(text, length, t.c_str(), n);
        if (r == 0)
            return true;
    }
    return false;
}

// Cases are tried in order and the first match wins, so a value listed twice runs the earlier
// body. The stack goes back before the body runs, since the value is not needed once hit is set.
void run_switch(const rpt_switch& sw)
{
    const int saved = stack().top;
    work_eval(sw.value);
    const rpt_switch::choice* hit = nullptr;
    for (const rpt_switch::choice& c : sw.cases)
        if (switch_matches(sw, c)) {
            hit = &c;
            break;
        }
    stack().top = saved;
    rpt_run_chain(hit ? hit->body : sw.otherwise);
}

void print_item(const rpt_print_item& item);
void rpt_skip_to(int n);
void rpt_need(int n);

// The returned operation is the one the evaluator goes on from. A false if gives the label that
// if_statement put at the next branch or at the end; the others give themselves back when their
// work is done.
const work_op* tool_op(const work_op* op)
{
    switch (op->opcode) {
    case wop_if:
        work_eval(op->operand.chain);
        return pop_writer_number() != 0 ? op : op->slot.target;
    case wop_while:
        // The condition is evaluated anew before each pass and popped again, so the stack does not
        // grow with the passes. The signal check sits inside the loop so that a body that prints
        // nothing still reacts to a signal.
        while (true) {
            rpt_act_on_signal();
            work_eval(op->operand.chain);
            if (pop_writer_number() == 0)
                break;
            rpt_run_chain(op->subscript.chain);
        }
        return op;
    case wop_label: return op;
    case wop_switch: run_switch(*static_cast<const rpt_switch*>(op->slot.field)); return op;
    case wop_need: rpt_need(op->ordinal); return op;
    case wop_skip: rpt_newlines(op->ordinal); return op;
    case wop_skip_to: rpt_skip_to(op->ordinal); return op;
    // Bit 2 leaves out the header and bit 1 the footer, as page_statement sets them: "page no
    // header" arrives as 2 and gives rpt_new_page(true, false).
    case wop_page: rpt_new_page((op->type & 2) != 0, (op->type & 1) != 0); return op;
    case wop_print: print_item(*static_cast<const rpt_print_item*>(op->slot.field)); return op;
    default: ops_table_error();
    }
}

// The stack value's text points to a cell that in turn holds the field's address, hence the two
// steps. The data address is that of the first occurrence in the current record; no subscript is
// applied.
void rpt_field_access(int index, field_info_registers& r)
{
    auto* const* cell = reinterpret_cast<void* const*>(stack().values[index].text);
    const auto* f = static_cast<const rpt_field*>(*cell);
    r.type_word = f->type;
    r.element_size = static_cast<uint32_t>(f->size);
    r.kind = f->second_kind ? f->second_kind : f->kind;
    r.occurs = static_cast<uint32_t>(f->count);
    r.data = rpt_current() + f->offset;
}

// ---- pages ------------------------------------------------------------------

bool has_depth() { return S().report.depth > 0; }

// Writes the text of the open line without moving to the next one, which end_line does besides. In
// HTML the two are alike, as rpt_html_line ends the line.
void write_pending()
{
    rpt_state& s = S();
    if (s.html) {
        rpt_html_line();
        return;
    }
    if (s.report.flags & rflag::line_pending)
        flush_report_line(s.report);
}

void end_line()
{
    rpt_state& s = S();
    if (s.html) {
        rpt_html_line();
        return;
    }
    flush_report_line(s.report);
    report_newlines(s.report, 1);
}

void rpt_skip_to(int n)
{
    rpt_state& s = S();
    write_pending();
    if (!s.page_change && !s.html) {
        if (has_depth() && s.report.depth < n) {
            rpt_new_page(false, false);
            return;
        }
        if (n < s.report.line)
            rpt_new_page(false, false);
        while (s.report.line < n)
            report_newlines(s.report, 1);
    }
    s.column = 1;
}

void rpt_need(int n)
{
    rpt_state& s = S();
    if (!s.html && has_depth() && s.report.line + n - 1 > s.report.depth)
        rpt_new_page(false, false);
}

// ---- printing ---------------------------------------------------------------

int html_column_index(int column)
{
    const std::vector<int>& c = S().html_columns;
    auto it = std::lower_bound(c.begin(), c.end(), column);
    return it != c.end() && *it == column ? static_cast<int>(it - c.begin()) + 1 : 0;
}

html_row g_row;                 // -H: the cells of the line being built
std::vector<int> g_row_cells;   // their column numbers

// The fixed widths in the formats give the markup one length as long as the font and color names
// fit and the size has one digit: 69 characters before a title's value and 16 after it, 85
// together, and 81 and 16, 97 together, for other cells. print_item and rpt_html_line use these
// sums to place cells, so a change of markup must be carried over there. LEFT has a leading blank
// to be as long as RIGHT.
std::string cell_text(bool title, const char* align, const std::string& value)
{
    html_settings& h = H();
    char head[512];
    if (title) {
        std::snprintf(head, sizeof head, "<TD><FONT FACE=%29s COLOR=%7s SIZE=%1d><B>", h.table_font.c_str(),
                      h.table_text_color.c_str(), h.table_size);
        return head + xml_escaped(value) + "</B></FONT></TD>";
    }
    std::snprintf(head, sizeof head, "<TD><P ALIGN=%5s><FONT FACE=%29s COLOR=%7s SIZE=%1d>", align,
                  h.table_font.c_str(), h.table_text_color.c_str(), h.table_size);
    return head + xml_escaped(value) + "</FONT></P></TD>";
}

bool title_form() { return S().report_header_running || S().first_groups_running; }

void print_item(const rpt_print_item& item)
{
    rpt_state& s = S();
    rpt_act_on_signal();
    const int saved = stack().top;
    work_eval(item.value);
    ops_stack& st = stack();
    char out[2100];
    int n = 0;
    bool numeric = false;
    if (st.top > saved) {
        const ops_value v = st.values[st.top];
        const uint16_t tw = st.type_words[st.top];
        if (is_numeric_type(tw)) {
            numeric = true;
            // The value on the stack decides between number and text, not the item's type. Where
            // they disagree, a number is shown with a general integer type and text with its own
            // length, cut at 256 characters.
            const uint16_t type = is_numeric_type(item.type) ? item.type : make_type_word(tw_integer, 18, 0, true);
            n = item.picture ? format_number(out, v.number, type, item.picture)
                             : format_value(out, v.number, type, item.kind ? item.kind : 'N');
        } else {
            const uint16_t length = static_cast<uint16_t>(std::min<int>(tw, 256));
            n = format_value(out, std::string_view(v.text, length), is_numeric_type(item.type) ? length : item.type,
                             item.kind && item.kind != 'N' ? item.kind : 'A');
        }
    }
    // The formatted copy in out replaces the stack value, so the top can go back before the
    // column's chain runs. The clamp also keeps a negative length out of the string built next.
    st.top = saved;
    n = std::clamp(n, 0, 2000);
    const std::string value(out, static_cast<size_t>(n));

    int column = s.column;
    // A fixed column wins over a computed one, and with neither the text follows the item before
    // it. A computed column is known only now, so it is brought into range instead of refused: 0
    // becomes 1, and so does a value that is no number.
    if (item.column) {
        column = item.column;
    } else if (item.column_chain) {
        const int keep = stack().top;
        work_eval(item.column_chain);
        const double c = stack().top > keep && is_numeric_type(stack().type_words[stack().top])
                             ? stack().values[stack().top].number
                             : 1;
        stack().top = keep;
        column = static_cast<int>(std::clamp<long>(round_to_long(c), 1, rpt_most_columns));
    }
    column = std::clamp(column, 1, rpt_most_columns);

    if (s.html) {
        html_settings& h = H();
        if (table_mode() && !s.html_heading) {
            const int k = html_column_index(column);
            // Text at a table column becomes a cell. In a page header, text at another column
            // turns the line into a heading, which is then built in h.line below; elsewhere such
            // text goes into the row without a cell.
            if (k) {
                const bool title = title_form();
                // The print column is shifted by the markup of the cells up to this one, less the
                // 16 characters that close it: a title in the second column, at 20, goes to 20 +
                // 170 - 16 = 174.
                const int at = title ? column + k * 85 - 16 : column + k * 97 - 16;
                g_row.put(std::max(0, at), cell_text(title, numeric ? "RIGHT" : " LEFT", value));
                g_row_cells.push_back(k);
            } else if (s.page_header_running) {
                s.html_heading = true;
            } else {
                g_row.put(column - 1, xml_escaped(value));
            }
        }
        if (!table_mode() || s.html_heading) {
            if (h.line.size() < static_cast<size_t>(h.line_size))
                h.line.resize(static_cast<size_t>(h.line_size), ' ');
            for (int i = 0; i < n && column - 1 + i < h.line_size; ++i)
                h.line[static_cast<size_t>(column - 1 + i)] = out[i];
        }
        s.html_pending = true;
    } else {
        report_desc& r = s.report;
        report_line& l = r.buffer();
        const int limit = std::min<int>(r.width, static_cast<int>(l.text.size()));
        // first and last bound the value without its outer blanks: "  42 " has n = 5, first = 2
        // and last = 3. A value of blanks ends with last - first + 1 = 0, an empty link value.
        int first = 0, last = n - 1;
        while (first < n && out[first] == ' ')
            ++first;
        while (last >= first && out[last] == ' ')
            --last;
        drill_link* link = nullptr;
        const work_op* v = item.value;
        // A link is made when the item is one plain field with a link text and the report is an
        // open XML report; an expression over the same field gets none.
        if (v && !v->next && v->opcode == wop_field && is_xml_report(r) && r.handle > 0) {
            const auto* f = static_cast<const rpt_field*>(v->slot.field);
            if (f->link_text[0]) {
                link = writer_drill_link(r, s.links, f->name, f->link_text, s.page_header_running);
                // The link may name another field as its value, whose current content is then
                // formatted for it. If none is named or found, the printed text without its outer
                // blanks is taken.
                const std::string named = link_value_field(*link);
                if (const rpt_field* g = named.empty() ? nullptr : rpt_find_field(named.c_str(), true)) {
                    char shown[2100];
                    const int m = format_field(shown, rpt_current() + g->offset, g->type,
                                               g->second_kind ? g->second_kind : g->kind);
                    set_link_value(*link, shown, m);
                } else {
                    set_link_value(*link, out + std::max(0, first), last - first + 1);
                }
            }
        }
        const bool attributes = !l.attr.empty() && (item.flags & (rpti::font_mask | rpti::sub_script |
                                                                  rpti::super_script | rpti::italic | rpti::dim |
                                                                  rpti::bold | rpti::underline));
        // Text past the report's width or the line buffer is cut, not wrapped. Outer blanks are
        // printed but carry no link, and an underline stops at the last character that is not
        // blank.
        for (int i = 0; i < n; ++i) {
            const int at = column - 1 + i;
            if (at >= limit)
                break;
            l.text[static_cast<size_t>(at)] = out[i];
            if (static_cast<size_t>(at) < l.items.size())
                l.items[static_cast<size_t>(at)] = i >= first && i <= last ? link : nullptr;
            if (attributes && static_cast<size_t>(at) < l.attr.size()) {
                int16_t a = static_cast<int16_t>((item.flags & rpti::font_mask) ? (item.flags & rpti::font_mask)
                                                                                 : s.default_font);
                if (item.flags & rpti::bold) a |= rattr::bold;
                if (item.flags & rpti::italic) a |= rattr::italic;
                if ((item.flags & rpti::underline) && i <= last) a |= rattr::underline;
                if (item.flags & rpti::dim) a |= rattr::dim;
                if (item.flags & rpti::sub_script) a |= rattr::subscript;
                if (item.flags & rpti::super_script) a |= rattr::superscript;
                l.attr[static_cast<size_t>(at)] = a;
            }
        }
        r.flags |= rflag::line_pending;
    }
    // The next item starts one blank further on: "ABC" at column 10 leaves the column at 14. The
    // column survives the end of the print statement if that did not end the line.
    if (!(item.flags & rpti::line_end)) {
        s.column = column + n + 1;
        return;
    }
    if (s.html)
        rpt_html_line();
    else
        rpt_newlines(1);
    s.column = 1;
}

}  // namespace

void install_rpt_evaluator()
{
    eval_hooks& h = evaluator_hooks();
    h.push_field = push_field_hook;
    h.assign = assign_hook;
    h.push_aggregate = aggregate_value;
    h.push_cell = push_cell_hook;
    h.tool_op = tool_op;
    set_field_access_hook(rpt_field_access);
    // The aggregates' seen pointers refer to these sets without owning them, so the clearing has
    // to come before the first row is taken.
    g_seen.clear();
}

// A group without statements has a null chain and does nothing. Values a chain leaves behind are
// dropped, so groups run row after row do not fill the stack.
void rpt_run_chain(const work_op* chain)
{
    if (!chain)
        return;
    const int saved = stack().top;
    work_eval(chain);
    stack().top = saved;
}

// Compares the fields' places in the current and the previous record, with all occurrences of a
// field as one key. An empty set has no break.
bool rpt_break_of(const std::vector<rpt_field*>& set)
{
    for (const rpt_field* f : set)
        if (compare_keys(rpt_current() + f->offset, rpt_previous() + f->offset, f->size * f->count, f->type) != 0)
            return true;
    return false;
}

// ---- aggregates -------------------------------------------------------------

void proc_aggr(aggr_entry* a)
{
    const int saved = stack().top;
    if (a->argument)
        work_eval(a->argument);
    ops_stack& st = stack();
    const bool got = st.top > saved;
    const bool number = got && is_numeric_type(st.type_words[st.top]);
    if (a->distinct && got) {
        // The values a group took: a value counts once however its rows lie.
        if (!a->seen) {
            g_seen.push_back(std::make_unique<std::set<std::string>>());
            a->seen = g_seen.back().get();
        }
        // The key is the number's bytes or the text without trailing blanks, with a letter in
        // front that keeps the two kinds apart: "AB  " and "AB" both become "AAB" and count once.
        std::string key = number ? std::string(reinterpret_cast<const char*>(&st.values[st.top].number), sizeof(double))
                                 : std::string(st.values[st.top].text, st.type_words[st.top]);
        while (!number && !key.empty() && key.back() == ' ')
            key.pop_back();
        key.insert(0, number ? "N" : "A");
        if (!static_cast<std::set<std::string>*>(a->seen)->insert(key).second) {
            st.top = saved;
            return;
        }
    }
    // A count needs no value: without an argument it rises with each call, and DISTINCT, which
    // works on a value, has then nothing to hold back.
    if (a->function == agg_count) {
        ++a->taken;
        st.top = saved;
        return;
    }
    if (a->function != agg_sum && a->function != agg_average && a->function != agg_max && a->function != agg_min)
        rpt_fatal("%s", rmsg(RPT_PROC_AGGR));
    // A row that gives no value leaves taken alone, so it does not pull an average down.
    if (!got) {
        st.top = saved;
        return;
    }
    if (number) {
        const double v = st.values[st.top].number;
        // The first value is taken as it is, not compared with the 0 that an emptied aggregate
        // holds; otherwise the maximum of -5 and -3 would come out as 0.
        if (!a->has_value)
            a->number = v;
        else if (a->function == agg_sum || a->function == agg_average)
            a->number += v;
        else if (a->function == agg_max ? a->number < v : a->number > v)
            a->number = v;
    } else {
        const char* text = st.values[st.top].text;
        const int length = st.type_words[st.top];
        const int c = a->has_value ? compare_text(a->text, a->text_length, text, length) : 0;
        if (!a->has_value || (a->function == agg_max ? c < 0 : c > 0)) {
            if (!a->text || a->text_length < length)
                a->text = static_cast<char*>(alloc_bss(static_cast<size_t>(std::max(1, length))));
            std::memcpy(a->text, text, static_cast<size_t>(length));
            a->text_length = static_cast<int16_t>(length);
        }
    }
    a->has_value = true;
    ++a->taken;
    st.top = saved;
}

// Readies a list for its next group. The sets of DISTINCT are emptied but kept, so seen stays
// valid and proc_aggr fills the same set again.
void empty_aggregates(aggr_entry* list)
{
    for (aggr_entry* a = list; a; a = a->next) {
        a->taken = 0;
        a->has_value = false;
        a->number = 0;
        a->text_length = 0;
        if (a->seen)
            static_cast<std::set<std::string>*>(a->seen)->clear();
    }
}

// ---- pages ------------------------------------------------------------------

void rpt_newlines(int n)
{
    rpt_state& s = S();
    if (s.html) {
        write_pending();
        // Writing the pending line already ended it, so n - 1 empty lines remain.
        for (int i = 1; i < n; ++i)
            html_line(H(), "");
        s.column = 1;
        return;
    }
    write_pending();
    for (int i = 0; i < n; ++i) {
        report_newlines(s.report, 1);
        if (has_depth() && s.report.line > s.report.depth && !s.page_change) {
            rpt_new_page(false, false);
            break;
        }
    }
    s.column = 1;
}

void rpt_new_page(bool no_header, bool no_footer)
{
    rpt_state& s = S();
    if (s.html) {
        // No page breaks in an HTML file: the headers and footers only.
        write_pending();
        s.page_change = true;
        if (!no_footer && !s.first_page)
            rpt_page_footer();
        if (!no_header)
            rpt_page_header();
        s.page_change = false;
        s.first_page = false;
        s.column = 1;
        return;
    }
    if (s.report.flags & rflag::line_pending)
        end_line();
    s.page_change = true;
    // The first page change has no page before it to close, so no footer is printed. The footer
    // must come before end_report_page and the header after it, and a line either leaves open is
    // ended so that it stays on its own page.
    if (!no_footer && !s.first_page)
        rpt_page_footer();
    if (s.report.flags & rflag::line_pending)
        end_line();
    rpt_act_on_signal();
    end_report_page(s.report, 0);
    rpt_act_on_signal();
    if (!no_header)
        rpt_page_header();
    if (s.report.flags & rflag::line_pending)
        end_line();
    s.page_change = false;
    s.first_page = false;
    s.column = 1;
}

void rpt_page_header()
{
    rpt_state& s = S();
    if (!s.page_header)
        return;
    s.options |= rpto::page_group;
    s.report.flags |= rflag::header;
    s.page_header_running = true;
    s.html_heading = false;
    rpt_run_chain(s.page_header);
    s.report.flags &= ~rflag::header;
    s.page_header_running = false;
    s.options &= static_cast<uint16_t>(~rpto::page_group);
}

// The aggregates are emptied after the footer has printed them, and also when there is no footer
// chain, so the next page starts from nothing.
void rpt_page_footer()
{
    rpt_state& s = S();
    if (s.page_footer) {
        s.report.flags |= rflag::footer;
        rpt_run_chain(s.page_footer);
        s.report.flags &= ~rflag::footer;
    }
    empty_aggregates(s.page_footer_aggregates);
}

void rpt_html_line()
{
    rpt_state& s = S();
    html_settings& h = H();
    // With nothing printed no line is written, so a lone skip after a finished line adds nothing
    // to the HTML file.
    if (!s.html_pending) {
        s.column = 1;
        return;
    }
    if (h.line.size() < static_cast<size_t>(h.line_size))
        h.line.resize(static_cast<size_t>(h.line_size), ' ');
    auto trimmed = [](const std::string& t) {
        const size_t end = t.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : t.substr(0, end + 1);
    };
    if (!table_mode()) {
        if (!h.pre_open)
            html_pre_start(h);
        if (!h.font_open) {
            if (s.html_heading)
                html_font_start(h, h.heading_color, h.heading_font, h.heading_size);
            else
                html_font_start(h, h.table_text_color, h.table_font, h.table_size);
        }
        html_line(h, xml_escaped(h.line.substr(0, static_cast<size_t>(h.line_size))));
        if (s.html_heading)
            html_font_end(h);
        if (s.first_groups_running)
            html_break(h);
    } else if (!s.html_heading) {
        if (!h.table_open) {
            html_center_start(h);
            html_table_start(h, 1, 1);
        }
        html_row_start(h);
        const bool title = title_form();
        // A table row needs a cell in each column, or later cells would move to the left; columns
        // that no item filled get a blank one at the place print_item would have used.
        for (size_t i = 0; i < s.html_columns.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            if (std::find(g_row_cells.begin(), g_row_cells.end(), k) == g_row_cells.end()) {
                const int at = title ? s.html_columns[i] + k * 85 - 16 : s.html_columns[i] + k * 97 - 16;
                g_row.put(std::max(0, at), cell_text(title, " LEFT", " "));
            }
        }
        html_line(h, g_row.text());
        html_row_end(h);
    } else {
        html_center_start(h);
        html_font_start(h, h.heading_color, h.heading_font, h.heading_size);
        html_heading_start(h, h.heading_size);
        html_line(h, xml_escaped(trimmed(h.line)));
        html_heading_end(h, h.heading_size);
        html_font_end(h);
        html_center_end(h);
    }
    g_row.pieces.clear();
    g_row_cells.clear();
    // A page heading lasts for one line; while the report header runs, the flag stays for the
    // lines that follow.
    if (s.html_heading && !s.report_header_running)
        s.html_heading = false;
    html_clear_line(h);
    s.html_pending = false;
    s.column = 1;
}

void rpt_open_output()
{
    rpt_state& s = S();
    report_desc& r = s.report;
    s.title = writer_title("QUOLAN SQL/RPT - ", s.enquiry_file);
    const char* title = s.title.c_str();
    // This must be done before the first print, because html_column_index searches the list by
    // halves and numbers the cells by their place in it. A column used in several groups counts
    // once.
    std::sort(s.html_columns.begin(), s.html_columns.end());
    s.html_columns.erase(std::unique(s.html_columns.begin(), s.html_columns.end()), s.html_columns.end());
    if (s.options & rpto::screen) {
        if (!open_writer_window(r, title, s.window))
            rpt_fatal("%s", rmsg(RPT_NO_WINDOW));
    } else if (s.html) {
        if (html_open(s.html_out, title) != 0)
            rpt_fatal("%s '%s'", rmsg(RPT_CANT_CREATE_HTML), s.output_file.c_str());
        // A report header that prints supplies its own title; otherwise the title is written as
        // the heading.
        if (!s.report_header_prints) {
            html_settings& h = H();
            html_center_start(h);
            html_font_start(h, h.heading_color, h.heading_font, h.heading_size);
            html_heading_start(h, h.heading_size);
            html_line(h, xml_escaped(s.title));
            html_heading_end(h, h.heading_size);
            html_font_end(h);
            html_center_end(h);
        }
    } else {
        r.spool_name = s.output_file;
        if (open_report_output(r, title) != 0)
            rpt_fatal("%s '%s'", rmsg(RPT_CANT_CREATE), s.output_file.c_str());
    }
    s.column = 1;
}

// A last line left open by "no new line" is still in its buffer and has to be written before the
// output closes.
void rpt_close_output()
{
    rpt_state& s = S();
    if (s.html) {
        if (s.html_pending)
            rpt_html_line();
        if (html_close(s.html_out) != 0)
            rpt_fatal("%s '%s'", rmsg(RPT_CANT_CREATE_HTML), s.output_file.c_str());
        return;
    }
    if (s.report.flags & rflag::line_pending)
        end_line();
    close_writer_report(s);
}

}  // namespace quo
