/*
 * Pages a text file through a full-screen window, keeping one row counter that starts again
 * whenever a page is full. The window and the file are released on every way out once they are
 * open.
 */
#include "screenpaint/paintkit/help_viewer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"

namespace quo {

bool show_help_file(const std::string& path, const help_pages& pages)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        show_message_fmt("%s '%s' %s", pages.help_file_text, path.c_str(), pages.not_found_text);
        return false;
    }
    win_rec* w = new_window(nullptr, 0, 24, 80, 0, 0);
    if (!w) {
        std::fclose(f);
        return false;
    }
    open_window(w, nullptr);
    clear_window(w);
    // One byte more than the width leaves room for the terminating zero, so fgets hands over a
    // longer line in pieces, each printed on its own row.
    std::vector<char> line(size_t(pages.width) + 1);
    int row = pages.first_row;
    bool stopped = false;
    while (std::fgets(line.data(), int(line.size()), f)) {
        const size_t n = std::strlen(line.data());
        if (n && line[n - 1] == '\n') line[n - 1] = 0;
        // Tested before printing, not after, so a file that exactly fills a page waits only once,
        // at the end.
        if (row > pages.last_row) {
            if (pages.continue_text) {
                messages_state().msg_state = 1;
                messages_state().message_copy = pages.continue_text;
            }
            if (wait_ok_button(w) < 0) {
                stopped = true;
                break;
            }
            clear_window(w);
            row = pages.first_row;
        }
        print_at(w, obj_flag::fixed_pitch, row++, 0, line.data());
    }
    if (!stopped) wait_ok_button(w);
    free_window(w);
    std::fclose(f);
    return true;
}

}  // namespace quo
