#include "base/textwin/error_window.h"

#include "base/fatal.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"

#include <string>

namespace quo {

namespace {

// The window lives from a report's start to the end of its trace back.
win_rec* error_win = nullptr;

// Print flags of the report's texts.
constexpr uint32_t prompt_text = 0x20;
constexpr uint32_t question_text = 0x20000;

// The most answers asked for before the acknowledgement gives up.
constexpr int acknowledge_tries = 11;

// In batch mode the report goes to the batch output, as without a window.
bool in_batch() { return messages_state().batch_mode; }

// Under the root, as wide as the screen and one line less than it is
// high: created on first use, cleared for each report.
void open_error_window()
{
    if (in_batch()) {
        batch_end_line();
        return;
    }
    screen_state& s = screen();
    if (s.not_started)
        init_screen();
    if (!error_win) {
        error_win = new_window(s.root, win_flag::standard, s.screen_lines - 1, s.screen_columns, 0, 0);
        if (!error_win)
            return;
        open_window(error_win, "");
    }
    clear_window(error_win);
    set_window_cursor(error_win, 0, 0);
}

void write_error_line(const char* text)
{
    if (in_batch())
        write_report_output(text);
    else if (error_win)
        print_at(error_win, 0, -1, -1, text);
}

bool error_window_full() { return !in_batch() && (!error_win || error_win->cursor_row >= error_win->lines - 1); }

void write_error_at(int row, int column, const char* text)
{
    if (error_win)
        print_at(error_win, 0, row, column, text);
}

// One character at the last line; Y or y acknowledges. Anything else rings
// the bell and asks again, eleven times at most.
void acknowledge_error()
{
    if (!error_win || input_not_interactive())
        return;
    const int last = error_win->lines - 1;
    print_at(error_win, prompt_text, last, 53, "Enter Y to acknowledge:");
    for (int tries = 0; tries < acknowledge_tries; ++tries) {
        char answer[2] = "";
        entry().pending_help = "You must enter 'Y' to acknowledge the error";
        accept_text(error_win, 0, last, 77, answer, 1);
        if (answer[0] == 'Y' || answer[0] == 'y')
            return;
        if (input_not_interactive())
            return;
        ring_bell();
    }
}

void close_error_window()
{
    if (!error_win)
        return;
    clear_window(error_win);
    free_window(error_win);
    error_win = nullptr;
}

// The interrupt's question in a window of its own over the screen: true
// for Y. A screen narrower than the question aborts without asking.
bool ask_abort_program()
{
    screen_state& s = screen();
    if (s.not_started)
        init_screen();
    if (s.screen_columns < 50)
        return true;
    win_rec* w = new_window(s.root, win_flag::standard, 3, 50, s.screen_lines - 5, 14);
    if (!w)
        return true;
    clear_message_line();
    open_window(w, "");
    ring_bell();
    const char* question = "Really abort program [Y/N] ?";
    print_at(w, question_text, 1, 2, question);
    char answer[2] = "N";
    entry().pending_help = "Enter Y to ABORT program, N to CONTINUE";
    const int ended = accept_text(w, 0, 1, 2 + static_cast<int>(std::char_traits<char>::length(question)) + 1,
                                  answer, 1);
    free_window(w);
    const bool abort = ended >= 0 && (answer[0] == 'Y' || answer[0] == 'y');
    if (!abort)
        update_screen();
    return abort;
}

}  // namespace

void reset_error_window() { error_win = nullptr; }

void register_error_window()
{
    error_window_hooks& h = hooks().window;
    h.open = open_error_window;
    h.write_line = write_error_line;
    h.at_last_line = error_window_full;
    h.write_at = write_error_at;
    h.acknowledge = acknowledge_error;
    h.ask_abort = ask_abort_program;
    h.close = close_error_window;
}

}  // namespace quo
