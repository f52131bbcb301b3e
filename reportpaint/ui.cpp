/*
 * Asks the user two things on text windows: whether to paint in spite of errors, answered on row
 * 22 of the standard window, and which line is meant, answered in a window that pages through the
 * line table.
 */
#include "reportpaint/ui.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "reportpaint/body.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"

namespace quo::report {

int ask_paint_with_errors()
{
    win_rec* w = screen().std_window;
    print_at(w, 0, 22, 0, message_text(RP_PAINT_WITH_ERRORS));
    char answer[4] = "N";
    // An empty or abandoned entry counts as no, since n must be above 0.
    const int n = accept_text(w, 0, 22, 49, answer, 1);
    clear_window_area(w, 22, 0, 1, 80, 1);
    return n > 0 && (answer[0] == 'y' || answer[0] == 'Y') ? 1 : 0;
}

}  // namespace quo

namespace quo::report {

// Returns a line number counted from 1, or -1 without a choice. A number past the end is cut to
// the last line: 99 with 40 lines gives 40.
int prompt_line_number()
{
    const std::vector<rp_line>& lines = rpaint().lines;
    win_rec* w = new_window(nullptr, 0, 12, 80, 11, 0);
    if (!w) {
        canvas_message("%s", message_text(RP_CANT_DEFINE_WINDOW));
        return -1;
    }
    open_window(w, nullptr);
    int result = -1;
    size_t next = 0;
    for (;;) {
        clear_window(w);
        // next carries over between pages, so 25 lines show as 1-9, 10-18 and 19-25.
        for (int row = 0; row < 9 && next < lines.size(); ++row, ++next) {
            std::string text = lines[next].text;
            for (char& ch : text)
                if (ch == '\t' || ch == '\n') ch = ' ';
            print_at_fmt(w, 0, row, 2, "%d", int(next + 1));
            print_at(w, 0, row, 6, text.substr(0, 70).c_str());
        }
        print_at(w, 0x20010, 10, 1, message_text(RP_LINE_NUMBER_PROMPT));
        char answer[8] = "";
        const int n = accept_text(w, 0, 10, 67, answer, 4);
        if (n < 0) break;
        if (n > 0) {
            const int number = std::atoi(answer);
            if (number > 0) {
                result = std::min(number, int(lines.size()));
                break;
            }
        }
        // An empty answer or 0 moves to the next page; after the last one the prompt ends without
        // a choice.
        if (next >= lines.size()) break;
    }
    free_window(w);
    if (result < 0) canvas().redraw = 2;
    return result;
}

}  // namespace quo
