/*
 * Shows the progress and messages of a compilation in a text window. A single window is shared by
 * all functions: opening it creates the frame, each new program clears the text area and puts its
 * name beside the title, and printed text then runs down the lines below, scrolling at the bottom.
 * The cursor of the window is the only record of where the next text goes. While no window is
 * open, printing and starting a program do nothing, so callers need not test for it.
 */
#include "compiler/compiler_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "compiler/version.h"

namespace quo {

namespace {

win_rec* the_window = nullptr;

constexpr int max_columns = 100;
constexpr int name_row = 0;
constexpr int first_diagnostic_row = 4;
constexpr uint32_t window_flags = 0x800;

// The product, release and version of the build: the text after "@(#) ".
std::string version_title()
{
    const char* text = compiler_version_text;
    // Text without the marker is used whole.
    if (const char* at = std::strstr(text, "@(#) "))
        text = at + 5;
    while (*text == ' ')
        ++text;
    return std::string(text) + " Compiler";
}

int title_end() { return static_cast<int>(version_title().size()) + 2; }

// The last line above the OK button's line that diagnostics may use.
int last_text_row() { return std::max(first_diagnostic_row, the_window->lines - 2); }

// Moves the cursor to the next diagnostic line, scrolling the lines below
// the rule up when it would pass the last one.
void next_line()
{
    int row = the_window->cursor_row + 1;
    if (row < first_diagnostic_row)
        row = first_diagnostic_row;
    if (row > last_text_row()) {
        scroll_window_lines(the_window, first_diagnostic_row, last_text_row(), 1);
        row = last_text_row();
    }
    set_window_cursor(the_window, row, 0);
}

}  // namespace

bool open_compiler_window()
{
    if (the_window)
        return true;
    screen_state& s = screen();
    if (s.not_started)
        init_screen();
    const int columns = std::min(max_columns, s.screen_columns);
    the_window = new_window(s.root, window_flags, s.screen_lines - 1, columns, 0, 0);
    if (!the_window)
        return false;
    open_window(the_window, "QUOCMP");
    print_at(the_window, 0, 0, 0, version_title().c_str());
    draw_box(the_window, 0, 1, 0, 1, columns);
    // One row above the text area, so that the first text moves down to its first line.
    set_window_cursor(the_window, first_diagnostic_row - 1, 0);
    return true;
}

bool compiler_window_open() { return the_window != nullptr; }

void start_window_file(const std::string& name)
{
    if (!the_window)
        return;
    clear_window_area(the_window, 3, 0, the_window->lines - 3, the_window->width, 0);
    // Only the part after the title is cleared, which removes a longer name of the program before.
    clear_window_area(the_window, name_row, title_end(), 1, the_window->width - title_end(), 0);
    print_at(the_window, 0, name_row, title_end(), ("Program : " + name).c_str());
    set_window_cursor(the_window, first_diagnostic_row - 1, 0);
}

void window_print(const char* format, ...)
{
    if (!the_window)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Each line of the text on a diagnostic line of its own.
    const char* p = text;
    while (*p) {
        if (*p == '\n') {
            next_line();
            ++p;
            continue;
        }
        const char* end = std::strchr(p, '\n');
        const std::string piece(p, end ? size_t(end - p) : std::strlen(p));
        // Happens for the first text after a start. Later text without a line break continues
        // where the last one ended.
        if (the_window->cursor_row < first_diagnostic_row)
            next_line();
        print_at(the_window, 0, -1, -1, piece.c_str());
        p += piece.size();
    }
    refresh_window(the_window);
}

int wait_compiler_ok() { return the_window ? wait_ok_button(the_window) : -1; }

void close_compiler_window()
{
    if (!the_window)
        return;
    free_window(the_window);
    the_window = nullptr;
    end_screen();
}

}  // namespace quo
