// quolst's totals and subtotals: accumulating rows, the break test of each
// subtotal, the subtotal lines printed at a break and at the end, and the
// total lines.
#include <algorithm>
#include <cstring>

#include "base/values/storage.h"
#include "query/lst_message_numbers.h"
#include "base/values/stack.h"
#include "query/lst_state.h"
#include "screens/report_output.h"

namespace quo {

namespace {

lst_state& S() { return lst(); }

// A non-numeric column yields 0, so a caller can add or compare the result without checking the
// type first.
double value_of(const lst_field* f, const uint8_t* row)
{
    double v = 0;
    if (is_numeric_type(f->type))
        load_field_number(row + f->offset, f->type, &v);
    return v;
}

// The titles of a field, each non-empty one followed by a blank, "= ",
// a blank and the value.
void labelled_value_line(const char* lead, lst_field* f, double value, lst_line_kind kind, bool left)
{
    lst_state& s = S();
    lst_clear_line();
    std::string text = lead;
    for (const auto& t : f->titles)
        if (t[0]) {
            const char* p = t;
            while (*p == ' ')
                ++p;
            text += std::string(p) + " ";
        }
    text += "= ";
    text += " ";
    // The value starts right after the text. With no lead and the titles "Net" and "  Pay", the
    // text is "Net Pay =  " and the value goes to column 11 (0-based), whatever column the field
    // has in the detail lines.
    const int at = static_cast<int>(text.size());
    s.line.replace(0, text.size(), text);
    lst_format_value(f, &value, at, true);
    if (s.html && s.command.html == 'H') {
        // The label and value go out as one piece of text, so any cells gathered for this line so
        // far are dropped before the whole trimmed line is put in their place.
        s.row.pieces.clear();
        s.row_cells.clear();
        std::string shown = s.line.substr(0, s.line.find_last_not_of(' ') + 1);
        if (kind == lst_line_kind::subtotal && (f->flags & lstf::set_subtotal))
            s.row.put(0, shown);  // written as plain text in its row
        else
            lst_html_span(shown, left);
    }
    lst_write_line(kind);
}

// Tells whether the current row ends q's group. Without boundary values, a change in one of the
// break fields is enough. With them, the call also moves range_index past the boundaries reached,
// so asking twice about the same row can give true and then false.
bool breaks(lst_subtotal* q)
{
    if (q->value_count == 0) {
        for (const lst_field* f : q->breaks)
            if (lst_field_changed(f))
                return true;
        return false;
    }
    // With boundary values only the first break field counts, so the set must not be empty.
    const lst_field* b = q->breaks[0];
    const uint8_t* row = lst_current() + b->offset;
    bool broke = false;
    // range_index is the number of boundaries already passed, and the loop relies on them
    // ascending. With 10, 20 and 30 and the index at 0, a row of 20 passes two boundaries (equal
    // counts as reached), leaves the index at 2 and reports a single break. A later row of 25
    // stops at 30 and reports none.
    while (q->range_index < q->value_count) {
        int c;
        if (is_numeric_type(b->type))
            c = compare_numbers(value_of(b, lst_current()), q->numbers[static_cast<size_t>(q->range_index)]);
        else
            c = compare_stored_values(row, reinterpret_cast<const uint8_t*>(q->texts[static_cast<size_t>(q->range_index)].data()),
                                      b->type, b->size);
        if (c < 0)
            break;
        broke = true;
        ++q->range_index;
    }
    return broke;
}

// The dash line under the printed subtotals from q on and the line of
// their accumulators; true when they were printed.
bool subtotal_lines(lst_subtotal* q)
{
    lst_state& s = S();
    std::vector<lst_subtotal*> shown;
    for (lst_subtotal* sub = q; sub; sub = sub->next)
        if (!lst_hidden(sub->field) && !(sub->field->flags & lstf::inline_subtotal))
            shown.push_back(sub);
    // This comes before the early return, so the later subtotals restart their ranges even when q
    // has no column to print.
    for (lst_subtotal* sub = q ? q->next : nullptr; sub; sub = sub->next)
        sub->range_index = 0;
    if (shown.empty())
        return false;
    report_desc& r = s.report;
    // Off the screen, a line count at or past the page depth is pulled back before the dashes are
    // written: with a depth of 60, 60 or more becomes 59.
    if (!(s.options & lsto::screen) && r.depth > 0 && r.line >= r.depth)
        r.line = static_cast<int16_t>(r.depth - 1);
    lst_clear_line();
    for (lst_subtotal* sub : shown) {
        const lst_field* f = sub->field;
        const std::string dashes(static_cast<size_t>(f->display_width), '-');
        s.line.replace(static_cast<size_t>(f->column), dashes.size(), dashes);
        if (s.html && s.command.html == 'H')
            lst_html_cell(f->column, dashes, true, true);
    }
    lst_write_line(lst_line_kind::subtotal);
    lst_clear_line();
    for (lst_subtotal* sub : shown)
        lst_format_value(sub->field, &sub->accumulator, sub->field->column, true);
    lst_write_line(lst_line_kind::subtotal);
    return true;
}

// Suppressed columns have no place in the dash and value lines, so each gets a labelled line of
// its own. Those made by set sub_total are left to set_subtotal_lines, which must run their
// calculation first.
bool hidden_subtotal_lines(lst_subtotal* q)
{
    bool printed = false;
    for (lst_subtotal* sub = q; sub; sub = sub->next)
        if (lst_hidden(sub->field) && !(sub->field->flags & lstf::set_subtotal)) {
            labelled_value_line("", sub->field, sub->accumulator, lst_line_kind::subtotal, false);
            printed = true;
        }
    return printed;
}

// Runs each calculation just before its value is printed. In lst_test_breaks this happens before
// the accumulators are cleared, so the chain runs while they still hold the finished group.
bool set_subtotal_lines(lst_subtotal* q)
{
    bool printed = false;
    for (lst_subtotal* sub = q; sub; sub = sub->next)
        if (sub->field->flags & lstf::set_subtotal) {
            if (sub->field->calculation)
                lst_run_oplist(sub->field->calculation);
            labelled_value_line("", sub->field, sub->accumulator, lst_line_kind::subtotal, false);
            printed = true;
        }
    return printed;
}

}  // namespace

// Adds one row to the running totals and subtotals, extracted columns in the first pass and
// calculated ones in the second. Calculated values are read from the row buffer too, so they must
// be stored there beforehand.
void lst_accumulate()
{
    lst_state& s = S();
    const uint8_t* row = lst_value_row();
    for (int calculated = 0; calculated < 2; ++calculated)
        for (lst_field* f = s.fields; f; f = f->next) {
            if (!(f->flags & (lstf::totalled | lstf::subtotalled)))
                continue;
            if (((f->flags & lstf::calculated) != 0) != (calculated != 0))
                continue;
            const double v = value_of(f, row);
            if (f->flags & lstf::totalled)
                f->total += v;
            if ((f->flags & lstf::subtotalled) && f->subtotal)
                f->subtotal->accumulator += v;
        }
}

// Clears the accumulators of from and of every subtotal after it, then places their ranges by the
// current row. Without with_first, from keeps its range_index, which breaks() has just advanced.
void lst_reset_subtotals(lst_subtotal* from, bool with_first)
{
    for (lst_subtotal* sub = from; sub; sub = sub->next) {
        sub->accumulator = 0;
        if (sub->value_count == 0 || (sub == from && !with_first))
            continue;
        const lst_field* b = sub->breaks[0];
        // Counting the boundaries at or below the row's value gives the index directly: with 10,
        // 20 and 30, a value of 20 gives 2, so the next break comes at 30.
        int reached = 0;
        for (int i = 0; i < sub->value_count; ++i) {
            int c;
            if (is_numeric_type(b->type))
                c = compare_numbers(value_of(b, lst_current()), sub->numbers[static_cast<size_t>(i)]);
            else
                c = compare_stored_values(lst_current() + b->offset,
                                          reinterpret_cast<const uint8_t*>(sub->texts[static_cast<size_t>(i)].data()),
                                          b->type, b->size);
            if (c >= 0)
                ++reached;
        }
        sub->range_index = static_cast<int16_t>(reached);
    }
}

// The chain runs from the outermost subtotal to the innermost. The first one that breaks closes
// itself and all after it, and the search ends there: with A, B and C, a break in B prints and
// clears B and C while A goes on adding up.
void lst_test_breaks()
{
    lst_state& s = S();
    for (lst_subtotal* q = s.subtotals; q; q = q->next) {
        if (!breaks(q))
            continue;
        bool printed = subtotal_lines(q);
        // The call stands to the left of || so that it runs even when something has already been
        // printed; the other way round, these lines would be skipped.
        printed = hidden_subtotal_lines(q) || printed;
        printed = set_subtotal_lines(q) || printed;
        lst_reset_subtotals(q, false);
        if (printed)
            lst_put_line(nullptr);
        return;
    }
}

// Closes every group from the head of the chain without a break test, as no further row will
// trigger one. Nothing is cleared afterwards, and an empty chain prints nothing.
void lst_final_subtotals()
{
    lst_state& s = S();
    subtotal_lines(s.subtotals);
    hidden_subtotal_lines(s.subtotals);
    set_subtotal_lines(s.subtotals);
}

void lst_total_lines()
{
    lst_state& s = S();
    if (s.options & (lsto::totals | lsto::subtotals)) {
        std::vector<lst_field*> printed;
        for (lst_field* f = s.fields; f; f = f->next)
            if ((f->flags & lstf::totalled) && !lst_hidden(f))
                printed.push_back(f);
        if (!printed.empty()) {
            report_desc& r = s.report;
            if (!(s.options & lsto::screen) && r.depth > 0 && r.line >= r.depth)
                r.line = static_cast<int16_t>(r.depth - 1);
            lst_clear_line();
            for (lst_field* f : printed) {
                const std::string dashes(static_cast<size_t>(f->display_width), '-');
                s.line.replace(static_cast<size_t>(f->column), dashes.size(), dashes);
                if (s.html && s.command.html == 'H')
                    lst_html_cell(f->column, dashes, true, true);
            }
            lst_write_line(lst_line_kind::total);
            lst_clear_line();
            for (lst_field* f : printed)
                lst_format_value(f, &f->total, f->column, true);
            lst_write_line(lst_line_kind::total);
        }
        if (!(s.options & lsto::subtotals))
            lst_put_line(nullptr);
        // Suppressed totals have no column either, so they follow as labelled lines led by the
        // total message.
        for (lst_field* f = s.fields; f; f = f->next)
            if ((f->flags & lstf::totalled) && lst_hidden(f))
                labelled_value_line(lmsg(LST_TOTAL), f, f->total, lst_line_kind::total, true);
    }
    // Outside the options test, so set total fields are printed even when neither totals nor
    // subtotals were asked for.
    lst_set_total_lines();
}

void lst_set_total_lines()
{
    lst_state& s = S();
    for (lst_field* f = s.fields; f; f = f->next)
        if (f->flags & lstf::set_total) {
            // A field without a calculation chain is still printed, with whatever its total holds.
            if (f->calculation)
                lst_run_oplist(f->calculation);
            labelled_value_line("", f, f->total, lst_line_kind::total, false);
        }
}

}  // namespace quo
