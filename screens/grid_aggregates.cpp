// The aggregates window of a data grid column.
#include "screens/grid_aggregates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "base/values/storage.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "platform/clock.h"
#include "screens/grid_filters.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// Longer texts are compared by their first 99 characters, so two that differ only after that count
// as equal.
constexpr int max_text_compared = 99;
constexpr int max_text_shown = 34;

// Numeric columns of these four kinds still get a minimum and a maximum, but no total or average.
bool summable(uint16_t tw, char kind)
{
    return is_numeric_type(tw) && kind != 'D' && kind != 'T' && kind != 'J' && kind != 'L';
}

// The text needs no closing zero, as n gives its length; n must not be negative. A text of blanks
// gives an empty string.
std::string trimmed_right(const char* text, int n)
{
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, size_t(n));
}

// Strips the padding on both sides, so "   12.50 " becomes "12.50". A result of blanks becomes
// empty, which the window leaves out.
std::string formatted(double value, uint16_t tw, char kind)
{
    char buf[128];
    const int n = format_value(buf, value, tw, kind);
    std::string s(buf, size_t(n));
    const size_t from = s.find_first_not_of(' ');
    return from == std::string::npos ? "" : trimmed_right(s.c_str() + from, int(s.size() - from));
}

// Orders by the collating sequence, not by byte values.
int compare_texts(const std::string& a, const std::string& b)
{
    return collate_compare(a.data(), int(a.size()), b.data(), int(b.size()));
}

}  // namespace

// True with rows at 0 means that no row counted; the texts then stay empty. False means no usable
// select or column, or a cancelled scan, and out may then be partly filled.
bool compute_column_aggregates(int32_t column_id, column_aggregates& out)
{
    out = column_aggregates{};
    activation* a = rs().current_activation;
    select_rec* s = a ? static_cast<select_rec*>(a->select) : nullptr;
    if (!s) return false;
    grid_column column;
    if (!find_grid_column(a->unit, column_id, nullptr, column) || !select_reads_field(s, column.field)) {
        show_message_ack("%s", message_text(MSG_CANNOT_SORT_FIELD));
        return false;
    }
    const std::string title = grid_column_title(column);
    out.title = title.empty() ? message_text(MSG_AGGREGATES_FOR)
                              : std::string(message_text(MSG_AGGREGATES_FOR)) + " " + title;

    // The value comes from the select buffer when the select has an item of
    // the field, else from the field once the row is loaded.
    const sel_item* item = nullptr;
    // Takes the first item of the field that has a place in the row buffer.
    for (const sel_item* i = s->items; i && !item; i = i->next)
        if (i->field == column.field && i->node && i->buf_offset >= 0) item = i;
    const uint8_t* f = checked_field(column.field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    const bool numeric = is_numeric_type(tw);
    // For a text field the type word is its length; numbers do not use the width.
    const int width = numeric ? 0 : std::min<int>(tw, max_text_compared);
    const screen_act* st = find_screen_of(a);
    const bool filtered = st && (!st->column_filters.empty() || !st->custom_filters.empty());

    const std::time_t start = platform::current_time();
    open_select(s, 0, 0, 1);
    // Held in an optional so that the scan can be ended by reset() before the message line is
    // cleared, not at the return.
    std::optional<long_scan> scan(std::in_place);
    scan->take_interrupt();
    // Clears an earlier request, which would otherwise stop this scan at its first row.
    set_cancel_requested(false);
    bool progress = false, cancelled = false;
    double minimum = 0, maximum = 0, total = 0;
    std::string smallest, largest;
    for (int n = 1; fetch_select(s, seld::next) == 0; ++n) {
        // n counts fetched rows, including those the filters drop, so messages are handled even
        // when few rows match.
        if (n % rows_per_pump == 0) pump_messages();
        if (poll_cancel()) {
            cancelled = true;
            break;
        }
        if (!progress && platform::current_time() - start > 2) {
            show_progress(2);
            progress = true;
        }
        const bool loaded = filtered || !item;
        // Filters test the fields' current values, so they need the row loaded; without them a
        // buffered column is read straight from the buffer and the load is saved.
        if (loaded) load_sel_row(s);
        if (filtered && check_row_filters(s) != 0) continue;
        const uint8_t* place = item ? s->buffer + item->buf_offset : field_address(column.field, 0, 0);
        // The buffered item has its own type word, which may differ from the field's, so the
        // number is read by the type of the place it comes from.
        const uint16_t value_tw = item ? item->type_word : tw;
        ++out.rows;
        if (numeric) {
            double v = 0;
            load_field_number(place, value_tw, &v);
            // The first counted row sets both ends, so no starting value can distort them. Values
            // 5, 3, 9 give minimum 3, maximum 9 and total 17.
            if (out.rows == 1) {
                minimum = maximum = v;
            } else if (v < minimum) {
                minimum = v;
            } else if (v > maximum) {
                maximum = v;
            }
            if (summable(tw, kind)) total += v;
        } else {
            std::string v(reinterpret_cast<const char*>(place), size_t(width));
            if (out.rows == 1) {
                smallest = largest = v;
            } else if (compare_texts(v, smallest) < 0) {
                smallest = v;
            } else if (compare_texts(v, largest) > 0) {
                largest = v;
            }
        }
    }
    scan.reset();
    if (progress) {
        clear_message_line();
        show_progress(0);
    }
    set_cancel_requested(false);
    if (cancelled) return false;
    // Also keeps the average below from dividing by 0.
    if (out.rows == 0) return true;
    if (numeric && summable(tw, kind)) {
        const int d = type_decimals(tw);
        // Keeps the column's decimals d in the low bits and puts 18 - d above them, so large
        // totals get the room of 18 digits. With d = 2 this is 0x4400 | 16 << 5 | 2 = 0x4602.
        const uint16_t shown = uint16_t(0x4400 | (18 - d) << 5 | d);
        out.minimum = formatted(minimum, shown, 'N');
        out.maximum = formatted(maximum, shown, 'N');
        out.total = formatted(total, shown, 'N');
        out.average = formatted(total / double(out.rows), shown, 'N');
    } else if (numeric) {
        // Shown in the column's own type and kind; total and average stay empty.
        out.minimum = formatted(minimum, tw, kind);
        out.maximum = formatted(maximum, tw, kind);
    } else {
        auto shown = [](const std::string& v) {
            std::string t = trimmed_right(v.data(), int(v.size()));
            // A zero byte would end the text early when it is printed through c_str(), so it
            // becomes a blank.
            for (char& c : t)
                if (c == 0) c = ' ';
            return t.substr(0, max_text_shown);
        };
        out.minimum = shown(smallest);
        out.maximum = shown(largest);
    }
    return true;
}

// Opens no window when the computation gives false: the user has cancelled, or has already seen
// the message.
void show_column_aggregates()
{
    activation* a = rs().current_activation;
    if (!a || !a->select) return;
    column_aggregates agg;
    if (!compute_column_aggregates(grid_handover().aggregate_column, agg)) return;
    win_rec* w = new_window(static_cast<win_rec*>(a->window), 0x808, 7, 50, 5, 1);
    if (!w) {
        show_message_ack("Can't allocate window");
        return;
    }
    open_window(w, agg.title.c_str());
    const int labels[] = {MSG_AGGREGATE_ROWS, MSG_AGGREGATE_MINIMUM, MSG_AGGREGATE_MAXIMUM, MSG_AGGREGATE_TOTAL,
                          MSG_AGGREGATE_AVERAGE};
    for (int line = 1; line <= 5; ++line) {
        const std::string label = message_text(labels[line - 1]);
        print_at(w, 0x820010, line, 13, label.c_str());  // aligned on its right edge
    }
    char rows[32];
    std::snprintf(rows, sizeof rows, "%8u", agg.rows);
    print_at(w, 0x20002, 1, 15, rows);
    const std::string* values[] = {&agg.minimum, &agg.maximum, &agg.total, &agg.average};
    // An empty value leaves its line with the label alone, as for the total of a text column.
    for (int line = 2; line <= 5; ++line)
        if (!values[line - 2]->empty()) print_at(w, 2, line, 15, values[line - 2]->c_str());
    wait_ok_button(w);
    free_window(w);
}

}  // namespace quo
