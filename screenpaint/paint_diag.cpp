/*
 * Sends parse errors to the canvas window and short notes to the message line. The report
 * functions first pass through count_error, which decides whether the error is shown, prepares the
 * window for the first one and sets the source position; comp_error then prints through the
 * installed canvas_output, and the caller raises the count. The row lives in the diagnostics state
 * and the column here, so successive pieces of output continue one another.
 */
#include "screenpaint/paint_diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "screenpaint/canvas.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/model.h"
#include "screenpaint/painter.h"
#include "screenpaint/scanner.h"

namespace quo {

namespace {

constexpr int first_diag_row = 3;
int diag_column = 1;

// The diagnostics output: text into the canvas window from row 3, a
// newline moving to the next row (and back to row 3 at the bottom).
void canvas_output(const char* format, ...)
{
    // Longer output is cut at 599 characters.
    char buffer[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    win_rec* w = painter().canvas;
    diag_state& d = diag();
    const char* p = buffer;
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        const std::string part(p, nl ? size_t(nl - p) : std::strlen(p));
        if (!part.empty() && w) {
            print_at(w, 0, d.message_row, diag_column, part.c_str());
            diag_column += int(part.size());
        }
        if (!nl) break;
        p = nl + 1;
        diag_column = 1;
        // Past the last row the area is cleared and output starts again at the top: rows 3 to 21
        // make 19 rows.
        if (++d.message_row > d.last_row) {
            if (w) clear_window_area(w, first_diag_row, 0, d.last_row - first_diag_row + 1, w->width, 1);
            d.message_row = first_diag_row;
        }
    }
}

// The source line of the current token, as the working copy counts it.
int token_source_line()
{
    const paint_scan_state& s = pscan();
    if (!s.memory_mode) return s.token_line;
    return current_block().start_line + s.token_line;
}

// Returns true when the caller may print, and the caller must then raise error_count itself. A
// line below 0 means the current token's line.
bool count_error(int line = -1)
{
    parse_state& p = parse();
    if (p.reporting == 0 || p.aborted) return false;
    if (p.error_count == 0) {
        win_rec* w = painter().canvas;
        if (w) {
            clear_window(w);
            set_window_cursor(w, first_diag_row, 1);
        }
        canvas().redraw = 1;
        // One row above the first, so that the first newline moves output onto row 3.
        diag().message_row = first_diag_row - 1;
        diag().error_count = 0;
        diag_column = 1;
    }
    // Setting aborted makes later calls return at the first test, so the box appears once in a
    // parse.
    if (p.error_count >= 40) {
        show_message_box(message_text(SP_ERROR_LIMIT));
        p.aborted = true;
        return false;
    }
    lexer().current_line = int16_t(line >= 0 ? (pscan().memory_mode ? current_block().start_line + line : line)
                                             : token_source_line());
    std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", painter().work_name.c_str());
    return true;
}

}  // namespace

// Must run after reset_diag_state, as reset_painter_run does, so that the reset cannot undo these
// settings.
void install_paint_diagnostics()
{
    diag_state& d = diag();
    d.output = canvas_output;
    d.exit_routine = [](int status) { painter_exit(status); };
    d.first_row = first_diag_row;
    d.last_row = 21;
    d.message_row = first_diag_row;
}

void report_error(int n)
{
    if (!count_error()) return;
    // A number outside the table gives an empty text, but the error is still printed and counted.
    const char* text = n >= 0 && n < compile_message_count ? compile_messages[n].text : "";
    comp_error(text, token());
    ++parse().error_count;
}

void report_error_at(int n, int line, const char* context)
{
    if (!count_error(line)) return;
    const char* text = n >= 0 && n < compile_message_count ? compile_messages[n].text : "";
    comp_error(text, context ? context : "");
    ++parse().error_count;
}

void report_error_text(const char* text, const char* name)
{
    if (!count_error()) return;
    comp_error(text, name ? name : "");
    ++parse().error_count;
}

void paint_message(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    clear_message_line();
    set_message_line(buffer);
}

}  // namespace quo
