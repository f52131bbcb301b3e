// What the program generator's source generators share: position texts,
// the mode-letter and unit-name prompts, and the one write that appends a
// generated unit to the target file.
#include "devtools/gen_state.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "compiler/helpers.h"
#include "devtools/gen_message_numbers.h"
#include "platform/signals.h"

namespace quo {

// Builds the position without padding or spaces, so row 3 and column 12 give "@3,12".
std::string at_text(int row, int column) { return "@" + std::to_string(row) + "," + std::to_string(column); }

// Letters may come in either case and any order, and blanks are skipped: "ec" gives entry +
// correct = 1 + 4 = 5, and the default "ERCS " gives 15. An all-blank answer is accepted with no
// bits set.
int ask_modes(win_rec* window, int row, int column, bool menu)
{
    gen_state& g = gen();
    // The legend: the menu generator's in its statement window, the screen
    // generator's on the main window's row 22.
    const int legend_row = menu ? 9 : 22;
    const int legend_column = menu ? 4 : 0;
    auto clear_legend = [&] {
        clear_window_area(window, legend_row, legend_column, 1, menu ? 52 : 80, 0);
    };
    while (true) {
        if (!g.take_defaults)
            print_at(window, 0, legend_row, legend_column, message_text(menu ? GEN_MENU_MODES : GEN_SCREEN_MODES));
        const int r = ask_text(window, row, column, 5, "ERCS ");
        if (r < 0) {
            clear_legend();
            return r;
        }
        // Bits gather in a local, so g.mode_bits keeps its old value when the answer is refused or
        // the prompt is left.
        int bits = 0;
        bool valid = true;
        for (char c : g.input) {
            switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'E': bits |= gen_mode::entry; break;
            case 'R': bits |= gen_mode::remove; break;
            case 'C': bits |= gen_mode::correct; break;
            case 'S': bits |= gen_mode::search; break;
            case 'M':
                if (menu) {
                    bits |= gen_mode::same;
                    break;
                }
                valid = false;
                break;
            case ' ': break;
            default: valid = false;
            }
        }
        if (!valid) {
            // Once default-taking is off, the next pass prints the legend along with the repeated
            // question.
            g.take_defaults = false;
            show_message_fmt("%s", message_text(GEN_INVALID_MODE));
            continue;
        }
        g.mode_bits = bits;
        clear_legend();
        return 1;
    }
}

int ask_unit_name(win_rec* window, int row, int column, bool back_allowed)
{
    gen_state& g = gen();
    while (true) {
        const int r = ask_text(window, row, column, 30, "");
        if (r == key::up && !back_allowed)
            continue;
        if (r < 0)
            return r;
        // classify_name gets a writable copy, so g.input stays as typed whatever happens to the
        // buffer.
        std::string name = g.input;
        if (classify_name(name.data()) != 0) {
            show_message_fmt("%s", message_text(GEN_INVALID_UNIT_NAME));
            continue;
        }
        // Assigning through c_str() takes the text up to the first NUL, not the string's recorded
        // length.
        g.unit_name = name.c_str();
        return 1;
    }
}

// The old end of the file is noted first, since it is the length to cut back to on failure. A
// closed target (handle -1) starts with EBADF, which skips the writing and the cut and goes
// straight to the message.
bool append_to_target(const std::string& text)
{
    gen_state& g = gen();
    const int fd = g.target_handle;
    const off_t start = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    int error = fd < 0 ? EBADF : 0;
    // A write past the file-size limit fails with EFBIG instead of ending
    // the process.
    platform::saved_signal saved;
    platform::ignore_signal(SIGXFSZ, saved);
    // A write may take only part of the text: of 100 bytes with 60 taken, the next pass offers the
    // remaining 40. An interrupted write is simply repeated.
    for (size_t done = 0; !error && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so EIO stands in for it; otherwise the loop could
        // spin without progress.
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    // EINVAL means the descriptor is of a kind that can't be synced, which doesn't count as a
    // failed append.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error && start >= 0 && ::ftruncate(fd, start) != 0) {
        // Nothing more can be done for the file: the error is told below.
    }
    platform::restore_signal(SIGXFSZ, saved);
    if (!error)
        return true;
    show_message_ack("%s '%s' (errno=%d: %s)", message_text(GEN_CANT_WRITE), g.target_name.c_str(), error,
                     std::strerror(error));
    return false;
}

void close_target_file()
{
    gen_state& g = gen();
    if (g.target_handle >= 0)
        ::close(g.target_handle);
    // With the handle back at -1 a second call does nothing, and a later append is refused instead
    // of reaching a reused descriptor number.
    g.target_handle = -1;
}

}  // namespace quo
