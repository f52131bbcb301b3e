/*
 * Runs one edit session from command line to rewritten file. The options fill an edit_settings,
 * the file is read whole into an image, and load_edit_text turns that image into the text the
 * window edits. After Save, edit_file_text builds the new contents from the edited text and the
 * original image, which is why the image is kept until the end. The functions here leave through
 * rpaint_exit with a status as soon as something fails, so edit_main installs the exit hooks
 * before anything else runs.
 */
#include "devtools/edit_window.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fatal.h"
#include "base/login.h"
#include "base/settings.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "devtools/tool_exit.h"
#include "platform/files.h"
#include "reportpaint/lifetime/rpaint_exit.h"

namespace quo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The message has to be shown before rpaint_exit, since control does not come back from there.
[[noreturn]] void edit_fail(int status, const char* text)
{
    show_message_ack("%s", text);
    rpaint_exit(status);
}

[[noreturn]] void edit_usage(const char* program)
{
    std::string name = program ? program : "quoed";
    // The name is cut after its last slash of either kind and lowercased, so "/opt/bin/QUOED" is
    // shown as "quoed".
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string text = "Usage:\n" + name +
                             "\t[-h] <heading>\n"
                             "\t[-t tab-width]\n"
                             "\t[-b depth width start_row start_column]\n"
                             "\t[-d double line box attribute]\n"
                             "\t[-l Number of lines for Entry] (Not applicable for quoed)\n"
                             "\t[-r Number of characters to be reserved] [-f] [-v] [-n]\n"
                             "\t<file-name>\n";
    edit_fail(1, text.c_str());
}

// An empty argument gives false because its first character is the NUL, and a minus sign is no
// digit, so negative numbers are refused by the callers too.
bool starts_with_digit(const char* text) { return std::isdigit(static_cast<unsigned char>(text[0])) != 0; }

// The options; the file name comes back.
std::string read_edit_options(int argc, char** argv, edit_settings& s)
{
    // Letters may be grouped behind one dash. They share next, so their values are taken in the
    // order of the letters: "-bh 10 40 2 Title file" gives 10 40 2 to b and Title to h.
    std::string file;
    for (int arg = 1; arg < argc;) {
        const char* a = argv[arg];
        if (a[0] != '-') {
            // The file name must be the last argument; a bare word anywhere earlier ends in the
            // usage text.
            if (arg != argc - 1)
                edit_usage(argv[0]);
            file = a;
            break;
        }
        int next = arg + 1;
        // The value of a letter: the next argument, never the last one
        // (the file name).
        auto value = [&]() -> const char* {
            if (next >= argc - 1)
                edit_usage(argv[0]);
            return argv[next++];
        };
        for (const char* p = a + 1; *p; ++p) {
            switch (*p) {
            case 'h': {
                s.heading = value();
                s.reflow = true;
                if (int(s.heading.size()) > s.width - 2)
                    edit_fail(1, "heading is too long!");
                break;
            }
            case 'b': {
                int values[4] = {0, 0, 0, 0};
                int count = 0;
                // Takes three or four numbers and stops before the last argument, so in "-b 10 40
                // 2 12" the 12 stays the file name and the start column stays 0.
                while (count < 4 && next < argc - 1 && starts_with_digit(argv[next]))
                    values[count++] = std::atoi(argv[next++]);
                if (count < 3)
                    edit_usage(argv[0]);
                // The row limit depends on the depth: with a depth of 10 the start row may be at
                // most 13.
                if (values[0] < 1 || values[0] > 24 || values[1] < 1 || values[1] > 80 ||
                    values[2] > 23 - values[0] || values[3] > 40)
                    edit_fail(1, "Invalid window coordinates");
                s.depth = values[0];
                s.width = values[1];
                // The text is two columns narrower than the window, so a width of 40 wraps at 38.
                s.text_width = values[1] - 2;
                s.start_row = values[2];
                s.start_column = values[3];
                s.box = true;
                s.reflow = true;
                break;
            }
            case 'r': {
                // A value that is no number counts as 0, which passes the check; reflow mode is
                // turned on even then.
                const int r = std::atoi(value());
                if (r < 0 || r > 80)
                    edit_fail(1, "Reserved bytes must be between 0 and 80");
                s.reserved = r;
                s.reflow = true;
                break;
            }
            case 'w': s.reflow = true; break;
            case 'l':
                if (!starts_with_digit(value()))
                    edit_usage(argv[0]);
                s.reflow = true;
                break;
            case 't':
                // The value has to be consumed here. Left in place, the 8 of "-t 8 file" would be
                // taken for a misplaced file name.
                if (!starts_with_digit(value()))
                    edit_usage(argv[0]);
                break;
            case 'd': s.double_line = true; break;
            case 'f': s.wrap = true; break;
            case 'v': s.wrap = false; break;
            case 'n': s.view_only = true; break;
            case 'm': break;
            default: edit_usage(argv[0]);
            }
        }
        // Continues after the values the letters consumed, not merely at the next argument.
        arg = next;
    }
    // Tested after the loop because -h and -d may stand before the -b that sets the box.
    if ((!s.heading.empty() || s.double_line) && !s.box)
        edit_fail(1, "Box not specified! Can't draw line or heading");
    if (file.empty())
        edit_usage(argv[0]);
    return file;
}

// The bytes as read, and the permission bits that run_edit hands to replace_file for the new
// contents.
struct loaded_file {
    std::string image;
    int mode = 0644;
};

loaded_file load_file(const std::string& name)
{
    loaded_file f;
    // Opened for writing as well, although it is only read here: a file the user may not write is
    // refused before any editing, in view-only runs too. A missing file is not created.
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        show_message_ack("Can't open file (%s)", name.c_str());
        rpaint_exit(1);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        show_message_ack("Can't get status of (%s)", name.c_str());
        rpaint_exit(1);
    }
    // Checked on the raw size before memory is taken; a file of exactly edit_text_capacity bytes
    // is still accepted.
    if (st.st_size > off_t(edit_text_capacity)) {
        ::close(fd);
        edit_fail(1, "File too large");
    }
    f.mode = int(st.st_mode & 07777);
    f.image.resize(size_t(st.st_size));
    size_t got = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the image is full.
    // An interrupted read is repeated; an error or an early end leaves got short, which is
    // reported after the close.
    while (got < f.image.size()) {
        const ssize_t n = ::read(fd, f.image.data() + got, f.image.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != f.image.size())
        edit_fail(1, "Error reading file");
    return f;
}

// The edit window: 1 when the text was saved (text holds it), else 0.
int edit_in_window(std::string& text, const edit_settings& s)
{
    // The window needs one row more than the text, for the buttons. On a 24-line screen a depth of
    // 23 or more becomes 22, so that the window takes 23 rows.
    int depth = s.depth;
    if (depth >= screen().screen_lines - 1)
        depth = screen().screen_lines - 2;
    const int columns = s.wrap ? s.text_width + 1 : s.width;
    const uint32_t flags = s.wrap ? 0x240 : 0x80;
    set_screen_size(depth + 1, columns);
    win_rec* w = new_window(nullptr, flags, depth + 1, columns, 0, 0);
    if (!w || open_window(w, s.heading.empty() ? "QUOLAN Edit Window" : s.heading.c_str()) < 0) {
        if (w)
            free_window(w);
        show_message_ack("%s", "Can't create edit window");
        return 0;
    }
    // The buttons on the last row: Save (1) and Cancel (2), Cancel alone
    // when only viewing.
    menu_button buttons[2];
    int count = 0;
    // Centres a strip of 16 columns. With 81 columns first is 32, so Save stands at 32 and Cancel
    // at 41, or Cancel alone at 36 when viewing.
    const int first = (columns - 16) / 2;
    if (!s.view_only) {
        buttons[count].row = int16_t(depth);
        buttons[count].column = int16_t(first);
        buttons[count].label_text = "&Save";
        buttons[count].help_text = "Save your changes";
        buttons[count].id = 1;
        ++count;
    }
    buttons[count].row = int16_t(depth);
    buttons[count].column = int16_t(first + (s.view_only ? 4 : 9));
    buttons[count].label_text = "&Cancel";
    buttons[count].help_text = "Discard your changes";
    buttons[count].id = 2;
    ++count;
    // An index outside the buttons, such as a click that hit none of them, counts as Cancel.
    auto value_of = [&](int index) { return index >= 0 && index < count ? buttons[index].id : 2; };
    menu_place_and_draw(w, buttons, count, -1, 1, 7);

    // Zero filled and one byte longer than the text can be, so the copied text is terminated
    // without a further step.
    std::vector<char> buffer(std::max(edit_text_capacity, text.size()) + 1, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    uint32_t edit_flags = 0;
    if (s.wrap)
        edit_flags |= 0x2000000;
    if (s.view_only)
        edit_flags |= 0x1000000;
    const int text_columns = s.wrap ? s.text_width : s.width;
    int mode = 0;
    int code = 0;
    // Negative codes other than Home and a click send the user back into the text, which stays in
    // buffer between the rounds.
    do {
        entry().pending_help = "Press the HOME key to finish (or Save/Cancel)";
        code = accept_text_ext(w, edit_flags, 0, 0, buffer.data(), int(edit_text_capacity), mode, depth,
                               text_columns);
        mode = 0x2;  // the text is on show already
    } while (code < 0 && code != key::home && code != key::control_click);

    // Cancel is the default, so an entry that ends in some other way, or Home in a view-only run,
    // saves nothing.
    int chosen = 2;
    if (code == key::control_click) {
        chosen = value_of(find_clicked_item(buttons, count, -1, 0));
    } else if (code == key::home && !s.view_only && messages_state().no_input_mode == 0) {
        for (;;) {
            const int r = choose_button(w, buttons, count, 0, 1, 7);
            if (r >= 0) {
                chosen = value_of(r);
                break;
            }
            if (r == key::home) {  // Escape again: as Cancel
                chosen = 2;
                break;
            }
            ring_bell();
        }
    }
    int saved = 0;
    if (chosen == 1 && !s.view_only) {
        // The list runs from the newest object to older ones, so the edit field made last is the
        // one found.
        screen_obj* field = nullptr;
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            if (o->type == obj_type::edit_field) {
                field = o;
                break;
            }
        if (!field) {
            show_message_ack("%s", "Can't find edit field");
        } else {
            std::vector<char> back(edit_text_capacity + 1, '\0');
            const int n = get_obj_text(field, back.data(), int(back.size()));
            // A front end that keeps no text of its own leaves it in the
            // buffer the entry worked on.
            text = n > 0 ? std::string(back.data(), size_t(std::min<int>(n, int(edit_text_capacity))))
                         : std::string(buffer.data());
            saved = 1;
        }
    }
    // Must come after the text has been fetched, because the field belongs to this window.
    free_window(w);
    return saved;
}

// Nothing is written before Save: cancelling, a window that cannot be made and view-only runs all
// end with status 2 and leave the file untouched.
[[noreturn]] void run_edit(int argc, char** argv)
{
    register_text_windows();
    init_screen();
    init_settings();
    register_login();
    edit_settings s;
    const std::string name = read_edit_options(argc, argv, s);
    const loaded_file file = load_file(name);
    std::string text = load_edit_text(file.image, s);
    if (text.size() > edit_text_capacity)
        edit_fail(1, "File too large");
    if (!edit_in_window(text, s) || s.view_only)
        rpaint_exit(2);
    const std::string out = edit_file_text(text, file.image, s);
    if (platform::replace_file(name, out, file.mode) != 0) {
        // Copied at once, since the calls that show a message may change errno.
        const int e = errno;
        if (e == EFBIG || e == ENOSPC || e == EIO || e == EDQUOT)
            edit_fail(3, "Error writing file");
        show_message_ack("Can't open/create file (errno=%d)", e);
        rpaint_exit(3);
    }
    rpaint_exit(0);
}

// The length of the first word at text[from]: up to a blank, tab, CR or LF.
size_t word_length(const std::string& text, size_t from)
{
    size_t n = 0;
    while (from + n < text.size() && !is_blank(text[from + n]))
        ++n;
    return n;
}

// Where the line that starts at from begins after its reserved area.
size_t skip_reserved(const std::string& image, size_t from, int reserved)
{
    // Stops at the line feed, so a line shorter than the reserved area does not eat into the next
    // one: for "abc" and a line feed with 8 reserved, the result is the position of the line feed.
    for (int i = 0; i < reserved && from < image.size() && image[from] != '\n'; ++i)
        ++from;
    return from;
}

std::string trimmed(std::string_view text)
{
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r'))
        --n;
    return std::string(text.substr(0, n));
}

// One reflowed line of the text from pos: its characters, and pos moved to
// where the next line begins.
std::string next_reflowed_line(const std::string& text, size_t& pos, int width)
{
    std::string line;
    // Needed because positions differ: a tab becomes several blanks and a CR none, yet a cut in
    // line must be turned back into a position in text.
    std::vector<size_t> from;  // the text position of every character of line
    size_t i = pos;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++i;
            break;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\t') {
            // Tab stops lie every 4 columns and a tab gives at least one blank: after "ab" it adds
            // two, after "abcd" four. Filling ends early once the width is reached.
            do {
                line += ' ';
                from.push_back(i);
            } while (line.size() % 4 != 0 && int(line.size()) < width);
        } else {
            line += c;
            from.push_back(i);
        }
        ++i;
        // Acts only at one character past the width, so a line that fits exactly is kept whole.
        // With width 10, "hello world" overflows at the "d", is cut to "hello", and the next line
        // starts at "world".
        if (int(line.size()) > width) {
            // Cut before the last run of blanks; the next line starts at the
            // following word. A line without a blank is cut at the width.
            size_t b = line.find_last_of(' ', size_t(width));
            // Blanks that only indent the line are no place to cut: that would leave an empty line
            // and lose the indent.
            if (b == std::string::npos || line.find_first_not_of(' ') > b) {
                i = from[size_t(width)];
                line.resize(size_t(width));
            } else {
                size_t run = b;
                while (run > 0 && line[run - 1] == ' ')
                    --run;
                i = from[b] + 1;
                line.resize(run);
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
                    ++i;
                // A line feed right after the skipped blanks ends this same line; left in place it
                // would come out as an extra empty line.
                if (i < text.size() && text[i] == '\n')
                    ++i;
            }
            break;
        }
    }
    pos = i;
    return line;
}

}  // namespace

std::string load_edit_text(const std::string& image, const edit_settings& s)
{
    std::string text;
    text.reserve(image.size());
    if (!s.reflow) {
        for (char c : image)
            if (c != '\0' && c != '\r')
                text += c;
        return text;
    }
    // The first line's reserved area is skipped here, those of later lines as their preceding line
    // feed is handled.
    size_t i = skip_reserved(image, 0, s.reserved);
    int line_length = 0;  // the characters of the file's current line copied
    while (i < image.size()) {
        const char c = image[i];
        if (c != '\n') {
            if (c != '\0' && c != '\r') {
                text += c;
                ++line_length;
            }
            ++i;
            continue;
        }
        // Trailing blanks go before the line is measured. The one removed may be the blank that
        // joined the previous line, which line_length never counted, hence the test against zero.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
            if (line_length > 0)
                --line_length;
        }
        i = skip_reserved(image, i + 1, s.reserved);
        // The room for another word after a blank. With width 10 and "hello", left is 4: a next
        // line starting with "world" is joined, one starting with "foo" would have fitted and so
        // keeps its line feed. Lines of fewer than two characters are not joined to what follows.
        const int left = s.text_width - line_length - 1;
        // A line joined to the one before it: a wrap made when the text was
        // written.
        text += line_length > 1 && i < image.size() && int(word_length(image, i)) >= left ? ' ' : '\n';
        line_length = 0;
    }
    return text;
}

std::string edit_file_text(const std::string& text, const std::string& image, const edit_settings& s)
{
    std::string out;
    if (!s.reflow) {
        for (char c : text)
            if (c != '\r')
                out += c;
        // An empty text is written as a single line feed in plain mode, whereas reflow mode writes
        // nothing for it.
        if (out.empty() || out.back() != '\n')
            out += '\n';
        return out;
    }
    // The lines of the file as loaded, for their reserved areas.
    std::vector<std::string_view> old_lines;
    // The views point into image and hold no copy. A last line without a line feed counts, and a
    // final line feed adds no empty line.
    for (size_t from = 0; from < image.size();) {
        size_t end = image.find('\n', from);
        if (end == std::string::npos)
            end = image.size();
        old_lines.emplace_back(image.data() + from, end - from);
        from = end + 1;
    }
    const size_t r = size_t(s.reserved);
    // Matching goes forward only, starting after the last line matched, so equal lines receive
    // their areas in file order. A line that is not found gets blanks and leaves search where it
    // is.
    size_t search = 0;
    for (size_t pos = 0; pos < text.size();) {
        const std::string line = next_reflowed_line(text, pos, s.text_width);
        std::string area(r, ' ');
        if (r > 0) {
            const std::string wanted = trimmed(line);
            for (size_t k = search; k < old_lines.size(); ++k) {
                const std::string_view old = old_lines[k];
                const std::string old_text = trimmed(old.size() > r ? old.substr(r) : std::string_view());
                if (old_text != wanted)
                    continue;
                for (size_t c = 0; c < r && c < old.size(); ++c)
                    area[c] = old[c];
                // An empty line found further down does not move search. Otherwise a blank line
                // inserted at the top would match one far below, and the lines between would lose
                // their reserved areas.
                if (!(old_text.empty() && k != search))
                    search = k + 1;
                break;
            }
        }
        out += area;
        out += line;
        out += '\n';
    }
    return out;
}

int edit_main(int argc, char** argv)
{
    // Both hooks must be in place before run_edit, as even a wrong option leaves through
    // rpaint_exit. The end_run hook throws tool_exit with the status, so the stack is unwound on
    // the way out.
    hooks().terminate = [](int status) { rpaint_exit(status); };
    rpaint_exit_hooks().end_run = [](int status) { throw tool_exit{status}; };
    return run_tool([&] { run_edit(argc, argv); });
}

}  // namespace quo
