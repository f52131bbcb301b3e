// Pop-up windows: the building blocks, the button row under fixed texts,
// the message with OK and the three questions.
#include "base/textwin/popups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/frontend.h"
#include "base/textwin/popup_window.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
// The fixed texts of the built-in pop-ups.
constexpr int32_t popup_text_flags = 0x4010;
// Their buttons are this wide and stand on the pop-up's last line.
constexpr int popup_button_width = 8;
// The widest pop-up a message or a yes-or-no question makes, without the
// two columns of margin.
constexpr int widest_text = 78;
// A message is cut into lines at the first blank after this many
// characters of a line, and shows at most max_message_lines of them.
constexpr int message_line_cut = 90;
// Lines past this count are dropped, so a message pop-up is at most 7 lines high: 4 of text and 3
// for the blank rows and the button.
constexpr int max_message_lines = 4;
// The text is cut to this many characters before it is split into lines.
constexpr size_t max_message = 511;
// A padded question is built in a buffer of this size.
constexpr size_t question_buffer = 200;

// Null counts as 0 characters, which lets the width sums below take a missing title or text.
int length_of(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// The label is a message number. The column is left for place_buttons, which needs the width of
// the open window.
menu_button button(int label, int row)
{
    menu_button b;
    b.row = static_cast<int16_t>(row);
    b.label = label;
    return b;
}

// Only the pointer is stored, so the text must live until the pop-up is closed. The length stays
// 0, and put_text_items then measures the text unless the caller sets a width first.
popup_text_item text_item(int row, const char* text)
{
    popup_text_item item;
    item.row = row;
    item.column = 1;
    item.flags = popup_text_flags;
    item.text = text;
    return item;
}

// Fills the text with blanks on the right up to width: "Save?" with width 18 gets 13 blanks. Width
// is a minimum; a longer text is cut only by the buffer, after 199 characters.
std::string padded(const char* question, int width)
{
    char line[question_buffer];
    std::snprintf(line, sizeof line, "%-*s", width, question ? question : "");
    return line;
}

// The button row loop of popup_buttons on an open pop-up.
int run_popup_buttons(win_rec* w, menu_button* buttons, int button_count, int width, popup_callback callback,
                      int start)
{
    place_buttons(w, buttons, button_count, width);
    int result;
    do {
        result = choose_button(w, buttons, button_count, start, 1, width);
        // The callback's answer replaces the button, and it runs while the pop-up is still open.
        // An answer of -2 or below offers the buttons again; -1 or above ends the loop.
        if (callback)
            result = callback(w, result);
        if (result >= 0)
            start = result;
    } while (result < -1);
    return result;
}

// popup_buttons, telling whether the pop-up could be made at all.
int ask_buttons(bool& made, int lines, int width, int row, int column, const char* title, popup_text_item* items,
                int item_count, menu_button* buttons, int button_count, int button_w, popup_callback callback,
                int start)
{
    // Both Esc and a window that could not be made give -1; made is what tells them apart, and
    // ask_yes_no_cancel depends on it.
    made = false;
    win_rec* w = open_popup(win_flag::standard, lines, width, row, column, title, items, item_count);
    if (!w)
        return -1;
    made = true;
    const int result = run_popup_buttons(w, buttons, button_count, button_w, callback, start);
    free_window(w);
    return result;
}
}  // namespace

win_rec* open_popup(uint32_t flags, int lines, int width, int row, int column, const char* title,
                    popup_text_item* items, int item_count)
{
    win_rec* w = new_window(screen().focus, flags, lines, width, row, column);
    if (!w) {
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        set_message_fmt("%s", message_text(MSG_CANT_ALLOCATE_WINDOW));
        return nullptr;
    }
    open_window(w, title ? title : "");
    put_text_items(w, items, item_count);
    return w;
}

// The items are written to: a looked-up text and a measured length stay in them for the next call.
// To reuse an item with another text, set its length back to 0, or the old width stays in force.
void put_text_items(win_rec* window, popup_text_item* items, int count)
{
    if (!items)
        return;
    for (int i = 0; i < count; ++i) {
        popup_text_item& item = items[i];
        if (!item.text)
            item.text = message_text(item.message);
        if (item.length <= 0)
            item.length = length_of(item.text);
        print_at_width(window, static_cast<uint32_t>(item.flags), item.row, item.column, item.text, item.length, 0,
                       0, 0);
    }
}

// With a label of 2 characters, width 8 gives 8, width 0 gives 2 and width -8 gives 8; with a
// label of 11 characters, width -8 gives 11.
int button_width(menu_button& entry, int width)
{
    const int own = length_of(menu_label(entry));
    if (width > 0)
        return width;
    if (width < 0)
        return std::max(own, -width);
    return own;
}

int button_row_width(menu_button* entries, int count, int width)
{
    if (!entries || count <= 0)
        return 0;
    // Starts with the blanks between neighbours: three buttons of 8 take 2 + 24 = 26 columns.
    int total = count - 1;
    for (int i = 0; i < count; ++i)
        total += button_width(entries[i], width);
    return total;
}

void place_buttons(win_rec* window, menu_button* entries, int count, int width)
{
    window = resolve_window(window);
    if (!window || !entries)
        return;
    // In a window 40 wide, two buttons of 8 make a row of 17, so the first stands at (40 - 17) / 2
    // = 11 and the second at 11 + 8 + 1 = 20.
    int column = (window->width - button_row_width(entries, count, width)) / 2;
    for (int i = 0; i < count; ++i) {
        entries[i].column = static_cast<int16_t>(column);
        column += button_width(entries[i], width) + 1;
    }
}

int popup_buttons(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                  int item_count, menu_button* buttons, int button_count, int button_w, popup_callback callback,
                  int start_button)
{
    bool made = false;
    return ask_buttons(made, lines, width, row, column, title, items, item_count, buttons, button_count, button_w,
                       callback, start_button);
}

// The text is split first, because the number of lines fixes the height and the longest line the
// width; only then can the button's row be set and the items built.
int popup_message(const char* title, const char* text)
{
    if (!installed_front_end()) {
        // No front end to show it: the message is not lost.
        std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
        return 0;
    }
    // The text in lines: at each newline, and at the first blank after 90
    // characters of a line; what follows the fourth line is dropped.
    const std::string all(text ? text : "", std::min(std::strlen(text ? text : ""), max_message));
    std::vector<std::string> lines;
    std::string line;
    for (const char c : all) {
        // The newline or blank that ends a line is not kept. A line without a blank after its 90th
        // character grows on until a newline or the end of the text.
        if (c == '\n' || (c == ' ' && static_cast<int>(line.size()) >= message_line_cut)) {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += c;
    }
    // An empty text still gives one empty line, while a newline at the very end adds no further
    // line.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    if (lines.size() > static_cast<size_t>(max_message_lines))
        lines.resize(max_message_lines);

    menu_button ok[] = {button(MSG_OK, 0)};
    int width = 0;
    for (const std::string& l : lines)
        width = std::max(width, static_cast<int>(l.size()));
    // The text counts for at most 78 columns and the OK button for at least 8, plus 2 of margin: a
    // longest line of 30 gives 32, one of 5 gives 10.
    width = std::max(std::min(width, widest_text), button_row_width(ok, 1, popup_button_width)) + 2;
    const int n = static_cast<int>(lines.size());
    // Two lines of text give height 5: texts on rows 1 and 2, row 3 blank, the button on row 4.
    const int height = n + 3;
    ok[0].row = static_cast<int16_t>(height - 1);

    // The items point into the strings of lines, which must not be changed from here until
    // popup_buttons returns.
    std::vector<popup_text_item> items;
    for (int i = 0; i < n; ++i) {
        popup_text_item item = text_item(i + 1, lines[i].c_str());
        // Setting the length keeps put_text_items from measuring, so each line is written at the
        // same width.
        item.length = width - 1;
        items.push_back(item);
    }
    ring_bell();
    return popup_buttons(height, width, -1, -1, title, items.data(), n, ok, 1, popup_button_width, nullptr, 0);
}

void show_message_box(const char* text)
{
    const int title = messages_state().message_box_title;
    popup_message(title > 0 ? message_text(title) : messages_state().product_title.c_str(), text);
}

int ask_yes_no(const char* title, int default_button, const char* question)
{
    menu_button buttons[] = {button(MSG_YES, 3), button(MSG_NO, 3)};
    int width = std::max(length_of(question), button_row_width(buttons, 2, popup_button_width));
    // The 2 taken off the title comes back with the margin, so the title sets the full width: a
    // title of 40 over a question of 20 gives 38 + 2 = 40.
    width = std::min(std::max(width, length_of(title) - 2), widest_text) + 2;
    const std::string line = padded(question, width - 1);
    popup_text_item items[] = {text_item(1, line.c_str())};
    return popup_buttons(4, width, -1, -1, title, items, 1, buttons, 2, popup_button_width, nullptr, default_button);
}

int ask_retry_cancel(const char* title, int default_button, const char* text)
{
    menu_button buttons[] = {button(MSG_RETRY, 3), button(MSG_CANCEL, 3)};
    constexpr int longest_text = 80;
    // The title plays no part in this width. A text of 50 gives 52; a text of 5 gives way to the
    // button row, 17 + 2 = 19.
    const int width =
        std::max(std::min(length_of(text), longest_text), button_row_width(buttons, 2, popup_button_width)) + 2;
    const std::string line = padded(text, width - 1);
    popup_text_item items[] = {text_item(1, line.c_str())};
    return popup_buttons(4, width, -1, -1, title, items, 1, buttons, 2, popup_button_width, nullptr, default_button);
}

// Esc arrives as -1 and passes through the default case unchanged, so it ends up the same as
// Cancel.
int yes_no_cancel_result(int button)
{
    switch (button) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return -1;
    default:
        return button;
    }
}

int ask_yes_no_cancel(const char* title, int default_button, const char* question, int cancel, int corner)
{
    constexpr int longest_question = 80;
    constexpr int longest_title = 70;
    // With Cancel the question is on row 1, the note on row 3 and the buttons on row 5; without it
    // the note is left out and the buttons move up to row 3.
    const int lines = cancel ? 6 : 4;
    const int button_row = lines - 1;
    menu_button buttons[] = {button(MSG_YES, button_row), button(MSG_NO, button_row),
                             button(MSG_CANCEL, button_row)};
    // The arrays are always built in full; this count and item_count hide the Cancel button and
    // its note.
    const int button_count = cancel ? 3 : 2;
    const char* cancel_note = message_text(MSG_CANCEL_RETURNS);

    int width = std::max(std::min(length_of(question), longest_question),
                         button_row_width(buttons, button_count, popup_button_width)) +
                4;
    width = std::max(width, std::min(length_of(title), longest_title));
    if (cancel)
        width = std::max(width, length_of(cancel_note) + 2);
    int row = -1, column = -1;
    if (corner) {
        // The corner of the screen, as a place in the focus window.
        double focus_row, focus_column;
        screen_place(screen().focus, focus_row, focus_column);
        // On a screen of 25 lines with the focus window at row 5, a pop-up of 6 lines gets row 25
        // - 6 - 5 = 14. The floor of 0 matters because -1 would ask for centring.
        row = std::max(0, screen().screen_lines - lines - static_cast<int>(focus_row));
        column = std::max(0, screen().screen_columns - width - static_cast<int>(focus_column));
    }
    const std::string line = padded(question, width - 1);
    popup_text_item items[] = {text_item(1, line.c_str()), text_item(3, cancel_note)};
    const int item_count = cancel ? 2 : 1;

    int result;
    // Without this flag the loop below would take a window that cannot be made for Esc and never
    // end.
    bool made = false;
    if (cancel) {
        result = ask_buttons(made, lines, width, row, column, title, items, item_count, buttons, button_count,
                             popup_button_width, nullptr, default_button);
    } else {
        // Esc does not answer this question: it is asked again, out of the
        // exit-all state, for as long as a pop-up can be shown for it.
        do {
            end_exit_all();
            result = ask_buttons(made, lines, width, row, column, title, items, item_count, buttons,
                                 button_count, popup_button_width, nullptr, default_button);
        } while (result == -1 && made);
    }
    return yes_no_cancel_result(result);
}

}  // namespace quo
