// The development menu's Filing menu (create, copy, delete and rename
// source files with their companions, create a directory) and its Other
// menu (the settings and three functions of the program generator).
#include "devtools/man_state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/dates.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "devtools/man_message_numbers.h"
#include "platform/clock.h"
#include "screens/report_output.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

// Leads the user from a menu item through a dialog to a change on disk or in the settings. The
// parts meet in the state that man() returns: the asking functions leave the typed text in
// m.input, and the dialog reads it there before it asks again. A typed file name becomes a path
// through path_of(), and slot_paths() spreads it over the companion files that the mode's masks
// allow. Refused input sets a message and error_shown and is asked for again, while reload and
// settings_changed tell the caller what has changed. source_tokens() and copy_one_file() stand
// outside the unnamed namespace, so other code can call them too.
const char* text(int number) { return message_text(number); }

bool abandoned(int r) { return r == key::home || r == key::page_up; }

// -1 for a name holding "..", else 1 with an extension and 0 without.
int check_file_name(const std::string& name) { return name.find("..") != std::string::npos ? -1 : name.find('.') != std::string::npos; }

// A name with a slash or backslash in it is used as typed; a bare one is taken from the source
// directory, so with /src/ the name orders becomes /src/orders.
std::string path_of(const std::string& name)
{
    return name.find_first_of("/\\") != std::string::npos ? name : man().source_dir + name;
}

// The paths an operation on name touches: one per extension slot whose
// mask has the operation, or the name alone when it has an extension.
std::vector<std::string> slot_paths(const std::string& path, bool has_extension, int op)
{
    const man_state& m = man();
    std::vector<std::string> paths;
    for (int i = 0; i < slot_count(); ++i) {
        if (!(m.masks[i] & op))
            continue;
        paths.push_back(has_extension ? path : path + m.extensions[i]);
        if (has_extension)
            break;
    }
    return paths;
}

// A dialog that asks for a name: its window (null when none could be had)
// with the prompt on its third line.
win_rec* name_dialog(int lines, int row, int title, int title_column, int prompt)
{
    win_rec* w = man_dialog(lines, row, title, title_column);
    if (w)
        print_at(w, 0, 3, 3, text(prompt));
    return w;
}

// A name that is taken already (what: MAN_FILE or MAN_DIRECTORY) is
// refused with its message.
bool refuse_existing(int what, const std::string& path)
{
    if (!platform::path_exists(path))
        return false;
    set_message_fmt("%s '%s' %s", text(what), path.c_str(), text(MAN_ALREADY_EXISTS));
    man().error_shown = true;
    return true;
}

// Only the part after the last slash counts, extension included, and 14 characters is the limit:
// customer01.spl has 14 and passes, customer001.spl has 15 and is refused.
bool name_too_long(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (path.size() - (slash == std::string::npos ? 0 : slash + 1) < 15)
        return false;
    set_message_fmt("%s", text(MAN_NAME_TOO_LONG));
    man().error_shown = true;
    return true;
}

// A name asked at row and column (the file-name choice as its default when
// asked): -1 when the dialog ends, else 1 when the name has an extension
// and 0 when not, the name in input. A name holding ".." is refused with
// the message refusal.
int ask_name(win_rec* w, int row, int column, int width, bool file_choice, int refusal)
{
    man_state& m = man();
    while (true) {
        const int r = file_choice ? ask_file_name(w, row, column, width) : man_ask_field(w, row, column, width, "");
        if (abandoned(r) || r == 0)
            return -1;
        // The keys that end the dialog were taken out above; the negative codes that remain just
        // ask again.
        if (r < 0)
            continue;
        const int kind = check_file_name(m.input);
        // With refusal 0 a name holding ".." is accepted. std::max then turns the -1 into 0,
        // because callers would take -1 for the end of the dialog.
        if (kind >= 0 || !refusal)
            return std::max(kind, 0);
        set_message_fmt("%s", text(refusal));
        m.error_shown = true;
    }
}

// A directory entry leaves the choice empty, so a directory is not offered where a file name is
// wanted.
void init_filing()
{
    man_state& m = man();
    m.choice = is_directory_entry(m.current) ? std::string() : m.current;
}

void create_file_dialog()
{
    man_state& m = man();
    win_rec* w = name_dialog(5, 18, MAN_FILE_CREATION, 34, MAN_FILE_TO_CREATE);
    if (!w)
        return;
    int kind;
    while ((kind = ask_name(w, 3, 20, 57, false, MAN_FULL_PATH)) >= 0) {
        // The extension is added before the checks, so that the existence test and the length
        // limit see the name the file will really have.
        std::string path = path_of(m.input) + (kind ? "" : m.extensions[0]);
        if (refuse_existing(MAN_FILE, path) || name_too_long(path))
            continue;
        // O_EXCL makes the call fail if a file of this name has appeared since refuse_existing()
        // looked, so its contents are not touched. The umask narrows the 0666.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            show_message_ack("%s '%s' (errno=%d)", text(MAN_CANT_CREATE), path.c_str(), errno);
        else {
            ::close(fd);
            set_message_fmt("%s '%s' %s", text(MAN_FILE), path.c_str(), text(MAN_CREATED));
        }
        // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the whole path is
        // taken. The part before the first dot becomes the current name: /src/orders.spl gives
        // orders.
        std::string last = path.substr(path.find_last_of("/\\") + 1);
        m.current = last.substr(0, last.find('.'));
        m.reload = true;
        break;
    }
    free_window(w);
}

// The first path of the set has to exist, while companions may be missing. After a deletion the
// loop asks for the next name, so several files can go in one visit.
void delete_file_dialog()
{
    man_state& m = man();
    win_rec* w = name_dialog(6, 17, MAN_FILE_DELETION, 34, MAN_FILE_TO_DELETE);
    if (!w)
        return;
    int kind;
    while ((kind = ask_name(w, 3, 20, 0, true, MAN_FULL_PATH_2)) >= 0) {
        const std::string path = path_of(m.input);
        const std::vector<std::string> all = slot_paths(path, kind == 1, 0xff);
        if (all.empty() || !platform::path_exists(all[0])) {
            set_message_fmt("%s '%s' %s", text(MAN_FILE), all.empty() ? path.c_str() : all[0].c_str(),
                            text(MAN_DOES_NOT_EXIST));
            m.error_shown = true;
            continue;
        }
        print_at(w, 0, 4, 5, text(MAN_CONFIRM));
        const int yes = man_ask_yes_no(w, 4, 20, false);
        clear_window_area(w, 4, 3, 1, 24, 0);
        // Up goes back to the name; any other answer but Yes closes the dialog with nothing
        // deleted.
        if (yes == key::up)
            continue;
        if (yes != 1)
            break;
        m.reload = true;
        // The set is worked out again with the remove bit, so a companion whose mask lacks that
        // bit stays on disk.
        for (const std::string& p : slot_paths(path, kind == 1, man_op::remove)) {
            if (!platform::path_exists(p))
                continue;
            if (::unlink(p.c_str()) != 0)
                show_message_ack("%s '%s'", text(MAN_CANT_DELETE), p.c_str());
            else
                set_message_fmt("%s '%s' %s", text(MAN_FILE), p.c_str(), text(MAN_DELETED));
        }
    }
    free_window(w);
}

// An existing directory as the destination: the source's name in it.
std::string append_base_name(std::string destination, const std::string& source)
{
    // Any other destination comes back unchanged. For the directory /tmp and the source
    // /src/orders the result is /tmp/orders; an extension on the source is dropped here, and the
    // caller adds one later.
    if (!platform::is_directory(destination))
        return destination;
    if (destination.back() != '/' && destination.back() != '\\')
        destination += '/';
    std::string last = source.substr(source.find_last_of("/\\") + 1);
    return destination + last.substr(0, last.find('.'));
}

// Copy (rename false) or rename: both ask for two names.
void copy_or_rename_dialog(bool rename)
{
    man_state& m = man();
    win_rec* w = man_dialog(6, 17, rename ? MAN_FILE_RENAME : MAN_FILE_COPY, 34);
    if (!w)
        return;
    const int column = rename ? 19 : 21;
    print_at(w, 0, 3, rename ? 3 : 6, text(rename ? MAN_OLD_NAME : MAN_FILE_TO_COPY));
    print_at(w, 0, 4, 3, text(rename ? MAN_NEW_NAME : MAN_FILE_TO_COPY_TO));
    const int op = rename ? man_op::rename : man_op::copy;
    bool done = false;
    // The outer loop asks for the source and the inner one for the target. Inside, continue asks
    // for the target again, break goes back to the source name, and done ends the outer loop as
    // well.
    while (!done) {
        clear_window_area(w, 4, column, 1, 80 - column - 2, 0);
        int kind = ask_name(w, 3, column, 0, true, MAN_FULL_PATH_2);
        if (kind < 0)
            break;
        const std::string from = path_of(m.input);
        const bool from_extension = kind == 1;
        // The wide mask serves only to see whether the source exists; which files are handled is
        // decided later with op.
        const std::vector<std::string> sources = slot_paths(from, from_extension, 0xff);
        if (sources.empty() || !platform::path_exists(sources[0])) {
            set_message_fmt("%s '%s' %s", text(MAN_FILE), from.c_str(), text(MAN_NOT_FOUND));
            m.error_shown = true;
            continue;
        }
        while (true) {
            const int r = man_ask_field(w, 4, column, 80 - column - 2, "");
            if (abandoned(r)) {
                done = true;
                break;
            }
            if (r == key::up || r <= 0)
                break;
            // The name is completed before it is checked, so the tests below apply to the final
            // target and not to the directory that was typed.
            const std::string to = append_base_name(path_of(m.input), from);
            kind = check_file_name(to.substr(to.find_last_of("/\\") + 1));
            if (kind < 0) {
                set_message_fmt("%s", text(MAN_FULL_PATH));
                m.error_shown = true;
                continue;
            }
            // An extension on either side limits the work to a single file.
            const bool one = from_extension || kind == 1;
            std::vector<std::string> sources_used = slot_paths(from, one, op);
            std::vector<std::string> targets = slot_paths(to, one, op);
            // slot_paths() got the same flag for both names and so added no extension to either.
            // The pair is built again here: with .spl as first extension, orders to backup.txt
            // means orders.spl to backup.txt.
            if (one) {
                sources_used = {from_extension ? from : from + m.extensions[0]};
                targets = {kind == 1 ? to : to + m.extensions[0]};
            }
            if (targets.empty())
                break;
            if (platform::path_exists(targets[0]) && !platform::is_directory(targets[0])) {
                // The same file under another name is refused by the copy
                // itself, not taken for a file that is there already.
                struct stat a {}, b {};
                // Device and inode together identify a file, however its path is written, so a
                // hard link is recognised too.
                const bool same = ::stat(sources_used[0].c_str(), &a) == 0 && ::stat(targets[0].c_str(), &b) == 0 &&
                                  a.st_dev == b.st_dev && a.st_ino == b.st_ino;
                if (!same) {
                    set_message_fmt("%s '%s' %s", text(MAN_FILE), targets[0].c_str(), text(MAN_ALREADY_EXISTS));
                    m.error_shown = true;
                    continue;
                }
            }
            if (name_too_long(targets[0]))
                continue;
            m.reload = true;
            // Both lists come from the same slots in the same order, so element i of one belongs
            // to element i of the other.
            for (size_t i = 0; i < sources_used.size() && i < targets.size(); ++i) {
                // A missing companion is passed over without a message, as when a program has not
                // been compiled yet.
                if (!platform::path_exists(sources_used[i]))
                    continue;
                if (!rename) {
                    if (!copy_one_file(sources_used[i], targets[i], 1)) {
                        done = true;
                        break;
                    }
                    continue;
                }
                if (::rename(sources_used[i].c_str(), targets[i].c_str()) == 0) {
                    // The message is cut at 79 characters, however long the two paths are.
                    set_message_fmt("%.79s", (std::string(text(MAN_FILE)) + " '" + sources_used[i] + "' " +
                                              text(MAN_RENAMED_TO) + " '" + targets[i] + "'")
                                                 .c_str());
                    continue;
                }
                // Across file systems: a copy, then the old file removed.
                if (errno != EXDEV || !copy_one_file(sources_used[i], targets[i], 0)) {
                    if (errno != EXDEV)
                        show_message_ack("%s '%s'", text(MAN_CANT_REMOVE), sources_used[i].c_str());
                    done = true;
                    break;
                }
                // The new copy is taken away again when the old file cannot be removed, so that a
                // failed rename does not leave two files.
                if (::unlink(sources_used[i].c_str()) != 0) {
                    show_message_ack("%s '%s'", text(MAN_CANT_REMOVE), sources_used[i].c_str());
                    ::unlink(targets[i].c_str());
                    done = true;
                    break;
                }
            }
            break;
        }
    }
    free_window(w);
}

void create_directory_dialog()
{
    man_state& m = man();
    win_rec* w = name_dialog(5, 18, MAN_MKDIR_TITLE, 30, MAN_DIRECTORY_NAME);
    if (!w)
        return;
    // The 0 at the end lets ask_name() accept a name holding "..". Its answer is only tested for
    // the end of the dialog, because a directory gets no extension.
    while (ask_name(w, 3, 20, 0, false, 0) >= 0) {
        const std::string path = path_of(m.input);
        if (refuse_existing(MAN_DIRECTORY, path))
            continue;
        // mkdir() makes only the last part of the path, so a missing parent directory ends in the
        // error message.
        if (::mkdir(path.c_str(), 0777) != 0) {
            show_message_ack("%s, errno = %d", text(MAN_CANT_MKDIR), errno);
        } else {
            m.reload = true;
            show_message_ack("%s '%s' %s", text(MAN_DIRECTORY), path.c_str(), text(MAN_CREATED));
        }
        break;
    }
    free_window(w);
}

// A text file listed in a window, 23 lines a page, the OK button between.
void type_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        set_message_fmt("%s '%s'", text(MAN_CANT_OPEN_FILE), path.c_str());
        return;
    }
    win_rec* w = new_window(nullptr, 0, 24, screen().screen_columns, 0, 0);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        std::fclose(f);
        return;
    }
    clear_window(w);
    // fgets() stores at most 79 characters and the null, so a longer line runs on in the next row:
    // 100 characters take two rows, 79 and 21.
    char line[80];
    int row = 0;
    bool ended = false;
    while (!ended && std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        // Text fills rows 0 to 22. The test comes after a line has been read, so a file of exactly
        // 23 lines does not bring up an empty second page.
        if (row == 23) {
            refresh_window(w);
            const int r = wait_ok_button(w);
            if (r == key::home || r == key::page_up)
                ended = true;
            clear_window(w);
            row = 0;
        }
        print_at(w, 0, row++, 0, line);
    }
    // The last page waits here, as does the blank one of an empty file. A user who has already
    // left is not asked to press the button again.
    if (!ended) {
        refresh_window(w);
        wait_ok_button(w);
    }
    free_window(w);
    std::fclose(f);
}

// One line into the report: tabs to the next 8-column stop.
void print_file_line(report_desc& r, const std::string& line)
{
    report_line& l = r.buffer();
    int column = 0;
    for (char c : line) {
        // Characters beyond the report's width are cut off and not carried to another line.
        if (column >= r.width)
            break;
        if (c == '\t') {
            // The body runs before the test, so a tab on a stop still moves on: from column 3 it
            // fills up to 8, and from column 8 up to 16. The width is tested as well, because a
            // tab near the edge would run past it.
            do
                l.text[size_t(column++)] = ' ';
            while (column % 8 != 0 && column < r.width);
        } else {
            l.text[size_t(column++)] = c;
        }
    }
    flush_report_line(r);
    report_newlines(r, 1);
}

// A text file into a spool file: a heading with the date, the path and the
// page number on every page, every line numbered.
void print_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        show_message_ack("%s '%s' - %s %d", text(MAN_CANT_OPEN_PRINT), path.c_str(), text(MAN_ERROR_WORD), errno);
        return;
    }
    report_desc r;
    // The flag has to be set before open_report_output() is called, since that call gets the
    // settings through r.
    r.flags = rflag::text;
    if (open_report_output(r, "QUOMAN FILE PRINT") != 0) {
        show_message_ack("%s '%s'", text(MAN_CANT_CREATE_SPOOL), r.spool_name.c_str());
        std::fclose(f);
        return;
    }
    // At most 199 characters are read at a time. A longer line is split, and each piece gets a
    // number of its own.
    char line[200];
    int number = 0, page = 0;
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        // A depth of 0 turns this page break off. The page is ended before the heading test, which
        // then goes by the line position that end_report_page() leaves.
        if (r.depth > 0 && r.line > r.depth)
            end_report_page(r, 0);
        if (r.line <= 2) {
            print_file_line(r, calendar_text(platform::current_time()) + " " + path + " page " + std::to_string(++page));
            print_file_line(r, "");
        }
        char numbered[220];
        // Up to seven digits and one space take 8 columns, exactly one tab stop, so tabs in the
        // text line up as they do in the source. Even a ten-digit number, the space, 199
        // characters and the null need only 211 of the 220 bytes.
        std::snprintf(numbered, sizeof numbered, "%-7d %s", ++number, line);
        print_file_line(r, numbered);
    }
    std::fclose(f);
    // Copied before the report is closed, so the message does not depend on what close_report()
    // leaves in r.
    const std::string name = r.spool_name;
    close_report(r);
    show_message_ack("%s '%s' %s", text(MAN_SPOOL_FILE), name.c_str(), text(MAN_CREATED));
}

// One dialog serves both menu items, and print chooses the title and the function called. After a
// file has been shown or printed the loop asks for another name, until ask_name() gives -1.
void show_file_dialog(bool print)
{
    man_state& m = man();
    win_rec* w = man_dialog(9, 14, print ? MAN_PRINT_TITLE : MAN_SHOW_TITLE, 33);
    if (!w)
        return;
    print_at(w, 0, 3, 2, text(MAN_FILE_NAME));
    int kind;
    while ((kind = ask_name(w, 3, 18, 0, true, MAN_FULL_PATH)) >= 0) {
        const std::string path = path_of(m.input) + (kind ? "" : m.extensions[0]);
        if (!platform::path_exists(path)) {
            set_message_fmt("%s '%s' %s", text(MAN_FILE), path.c_str(), text(MAN_FILE_MISSING));
            m.error_shown = true;
            continue;
        }
        print ? print_file(path) : type_file(path);
    }
    free_window(w);
}

std::string file_time_text(const struct stat& st) { return calendar_text(st.st_mtim.tv_sec); }

void file_info_dialog()
{
    man_state& m = man();
    win_rec* w = man_dialog(12, 11, MAN_INFO_TITLE, 28);
    if (!w)
        return;
    while (true) {
        // Printed on every turn, because the clearing at the end of the loop wipes this row too.
        print_at(w, 0, 3, 3, text(MAN_INFO_FILE));
        if (ask_name(w, 3, 10, 0, true, MAN_FULL_PATH) < 0)
            break;
        // A typed extension is dropped, since the source and the object are both named from the
        // stem, with extensions 0 and 1 of the mode.
        std::string name = m.input.substr(0, m.input.find('.'));
        const std::string path = path_of(name);
        const std::string source = path + m.extensions[0];
        if (m.extensions[0] != ".spl") {
            set_message_fmt("%s", text(MAN_INFO_SPL_ONLY));
            m.error_shown = true;
            continue;
        }
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) {
            set_message_fmt("%s '%s' %s", text(MAN_FILE), source.c_str(), text(MAN_NOT_FOUND_2));
            m.error_shown = true;
            continue;
        }
        print_at(w, 0, 4, 3, text(MAN_LAST_MODIFIED));
        print_at(w, 0, 4, 29, text(MAN_SOURCE_SIZE));
        print_at(w, 0, 4, 41, text(MAN_LAST_COMPILED));
        print_at(w, 0, 4, 67, text(MAN_OBJECT_SIZE));
        print_at(w, 0, 5, 3, file_time_text(st).c_str());
        print_at(w, 0, 5, 29, std::to_string(st.st_size).c_str());
        struct stat ot {};
        // Without an object file its two columns stay blank and the dialog goes on.
        if (::stat((path + m.extensions[1]).c_str(), &ot) == 0) {
            // Only whole seconds are compared, so a star means the object is older than the
            // source, and an object made within the same second gets none.
            if (ot.st_mtim.tv_sec < st.st_mtim.tv_sec)
                print_at(w, 0, 5, 40, "*");
            print_at(w, 0, 5, 41, file_time_text(ot).c_str());
            print_at(w, 0, 5, 67, std::to_string(ot.st_size).c_str());
        }
        print_at(w, 0, 7, 23, text(MAN_UNITS_IN_FILE));
        std::string body;
        if (platform::read_file(source, body) != 0) {
            show_message_ack("%s '%s'", text(MAN_CANT_OPEN_SOURCE), source.c_str());
            break;
        }
        const std::vector<std::string> tokens = source_tokens(body);
        int units = 0;
        for (size_t i = 0; i < tokens.size() && units < 6; ++i) {
            std::string lower = tokens[i];
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // The comparison uses a copy in small letters, so SCREEN and Screen count too, while
            // the name printed beside the letter keeps its own spelling.
            const char* letter = lower == "screen" ? "S" : lower == "menu" ? "M" : lower == "procedure" ? "P" : nullptr;
            if (!letter)
                continue;
            // Six units fit, three rows in each of two columns. The fifth has units = 4 and goes
            // to row 8 + 4 % 3 = 9, column 43.
            const int row = 8 + units % 3, column = units < 3 ? 3 : 43;
            print_at(w, 0, row, column, letter);
            // A keyword can be the last token of the file, and then there is no name to print.
            if (i + 1 < tokens.size())
                print_at(w, 0, row, column + 2, tokens[i + 1].substr(0, 30).c_str());
            ++units;
        }
        refresh_window(w);
        wait_ok_button(w);
        clear_window_area(w, 2, 1, 10, 78, 0);
    }
    free_window(w);
}

menu_button item(int row, int column, int label, int help)
{
    menu_button b;
    b.row = int16_t(row);
    b.column = int16_t(column);
    b.label = label;
    b.help = help;
    return b;
}

// The settings dialogs: a new value for one setting, or nothing.
bool ask_setting(int title, int title_column, const std::string& value)
{
    man_state& m = man();
    win_rec* w = man_dialog(5, 18, title, title_column);
    if (!w)
        return false;
    int r;
    do
        r = man_ask_field(w, 3, 3, 74, value);
    while (r == key::up);
    free_window(w);
    return r > 0 && !m.input.empty();
}

}  // namespace

// Blanks, commas and semicolons separate tokens, brackets and @ stand alone, and quoted text is
// one token without its quotes. The line screen main (x, "a b") gives screen, main, (, x, a b and
// ).
std::vector<std::string> source_tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r'; };
    auto alone = [](char c) { return std::strchr("()[]@", c) != nullptr; };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || separator(c)) {
            ++i;
            continue;
        }
        // Comment marks count only where a token would begin, so a//b stays one word. Either mark
        // skips to the end of its line; the newline itself is passed over on the next turn.
        if (text.compare(i, 2, "//") == 0 || text.compare(i, 2, "/*") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        if (c == '\'' || c == '"') {
            // The search also stops at a newline, so an unclosed string cannot swallow the lines
            // after it. The index moves past a closing quote but stays on a newline.
            size_t end = text.find_first_of(std::string(1, c) + "\n", i + 1);
            if (end == std::string::npos)
                end = text.size();
            tokens.push_back(text.substr(i + 1, end - i - 1));
            i = end < text.size() && text[end] == c ? end + 1 : end;
            continue;
        }
        if (alone(c)) {
            tokens.emplace_back(1, c);
            ++i;
            continue;
        }
        // Separators, newlines and single-character tokens were handled above, so the inner loop
        // moves on by at least one character and the outer loop cannot stand still.
        const size_t from = i;
        while (i < text.size() && text[i] != '\n' && !separator(text[i]) && !alone(text[i]))
            ++i;
        tokens.push_back(text.substr(from, i - from));
    }
    return tokens;
}

// Answers 1 for a finished copy and 0 after a message that tells why not. With how set to 1 the
// success is announced as well. The whole file passes through memory.
int copy_one_file(const std::string& from, const std::string& to, int how)
{
    struct stat a {}, b {};
    // The source has to be looked up first: the call fills a, whose mode is needed below, even
    // when the target does not exist. With the two calls swapped, a new target would stop the test
    // early and a would stay zero.
    if (from == to || (::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                       a.st_ino == b.st_ino)) {
        set_message_fmt("%s", text(MAN_SAME_FILE));
        return 0;
    }
    std::string data;
    if (platform::read_file(from, data) != 0) {
        show_message_ack("%s '%s'", text(MAN_CANT_OPEN), from.c_str());
        return 0;
    }
    // Only the nine permission bits are passed on: a regular file's mode 0100644 gives 0644.
    if (platform::replace_file(to, data, int(a.st_mode & 0777)) != 0) {
        show_message_ack("%s '%s'", text(MAN_CANT_CREATE_COPY), to.c_str());
        return 0;
    }
    if (how == 1)
        set_message_fmt("%s '%s' %s", text(MAN_FILE), to.c_str(), text(MAN_COPY_CREATED));
    return 1;
}

void filing_menu()
{
    man_state& m = man();
    init_filing();
    win_rec* w = man_window(9, 14);
    if (!w)
        return;
    // The position in this array is the number the switch below works with: MAN_MKDIR_ITEM is the
    // tenth entry and so case 9. Adding or moving an entry means renumbering the cases.
    menu_button items[] = {
        item(1, 3, MAN_CREATE_ITEM, MAN_CREATE_HELP),    item(2, 3, MAN_COPY_ITEM, MAN_COPY_HELP),
        item(3, 3, MAN_DELETE_ITEM, MAN_DELETE_HELP),    item(4, 3, MAN_RENAME_ITEM, MAN_RENAME_HELP),
        item(5, 3, MAN_INFO_ITEM, MAN_INFO_HELP),        item(6, 3, MAN_SEARCH_ITEM, MAN_SEARCH_HELP),
        item(7, 3, MAN_TYPE_ITEM, MAN_TYPE_HELP),        item(1, 43, MAN_PRINT_ITEM, MAN_PRINT_HELP),
        item(2, 43, MAN_SHOW_DIR_ITEM, MAN_SHOW_DIR_HELP), item(3, 43, MAN_MKDIR_ITEM, MAN_MKDIR_HELP),
        item(4, 43, MAN_RELEASE_ITEM, MAN_RELEASE_HELP), item(5, 43, MAN_FORCE_ITEM, MAN_FORCE_HELP),
        item(6, 43, MAN_MARKED_ITEM, MAN_MARKED_HELP),   item(7, 43, MAN_QA_ITEM, MAN_QA_HELP),
    };
    int current = 0;
    bool first = true;
    while (true) {
        const int r = choose_menu_item(w, items, int(std::size(items)), current, first ? 1 : 0, 0);
        first = false;
        if (r < 0)
            break;
        // Kept for the next turn, so the menu comes back on the item used last.
        current = r;
        switch (r) {
        case 0: create_file_dialog(); break;
        case 1: copy_or_rename_dialog(false); break;
        case 2: delete_file_dialog(); break;
        case 3: copy_or_rename_dialog(true); break;
        case 4: file_info_dialog(); break;
        case 6: show_file_dialog(false); break;
        case 7: show_file_dialog(true); break;
        case 9: create_directory_dialog(); break;
        case 10:
        case 11:
        case 12:
        case 13: set_message_fmt("%s", text(MAN_NOT_AVAILABLE)); break;
        default: set_message_fmt("%s", text(MAN_FUNCTION_NOT_AVAILABLE)); break;
        }
        // Cleared after every choice, so a value left by one dialog does not reach the next.
        m.take_defaults = false;
    }
    clear_message_line();
    free_window(w);
}

// Takes one choice and returns, where filing_menu() keeps asking. The menu's window is freed
// before the switch, so the setting dialogs open without it.
void other_menu()
{
    man_state& m = man();
    win_rec* w = man_window(7, 16);
    if (!w)
        return;
    // As in filing_menu(), the order of the entries fixes the case numbers below.
    menu_button items[] = {
        item(1, 3, MAN_DATA_DIR_ITEM, MAN_DATA_DIR_HELP),       item(2, 3, MAN_GLOBAL_DICT_ITEM, MAN_GLOBAL_DICT_HELP),
        item(3, 3, MAN_LOCAL_DICT_ITEM, MAN_LOCAL_DICT_HELP),   item(4, 3, MAN_PATH_LIST_ITEM, MAN_PATH_LIST_HELP),
        item(5, 3, MAN_EDITOR_ITEM, MAN_EDITOR_HELP),           item(1, 43, MAN_PASSWORD_ITEM, MAN_PASSWORD_HELP),
        item(2, 43, MAN_INTEGRITY_ITEM, MAN_INTEGRITY_HELP),    item(3, 43, MAN_CONVERSION_ITEM, MAN_CONVERSION_HELP),
        item(4, 43, MAN_OBJECT_FILES_ITEM, MAN_OBJECT_FILES_HELP),
    };
    const int r = choose_menu_item(w, items, int(std::size(items)), 0, 1, 0);
    free_window(w);
    switch (r) {
    case 0:
        while (ask_setting(MAN_DATA_DIR_TITLE, 32, m.data_dir)) {
            // The chdir comes first because it is the test: when it fails, nothing has changed yet
            // and the question comes again with the old directory. After it has worked, CWD,
            // m.data_dir and the base directory are all set from the same input and have to stay
            // in step.
            if (::chdir(m.input.c_str()) != 0) {
                set_message_fmt("%s '%s'", text(MAN_CANT_CHANGE_DIR), m.input.c_str());
                m.error_shown = true;
                continue;
            }
            platform::set_env("CWD", m.input.c_str());
            m.data_dir = m.input;
            set_base_dir(m.data_dir.c_str());
            m.settings_changed = true;
            break;
        }
        break;
    case 1:
        if (ask_setting(MAN_GLOBAL_DICT_ITEM, 31, m.global_dict)) {
            // The environment is changed along with the state, since programs inherit their
            // settings from it.
            platform::set_env("QUODICT", m.input.c_str());
            m.global_dict = m.input;
            m.settings_changed = true;
        }
        break;
    case 2:
        if (ask_setting(MAN_LOCAL_DICT_ITEM, 31, m.local_dict)) {
            platform::set_env("QUOUSRDICT", m.input.c_str());
            m.local_dict = m.input;
            m.settings_changed = true;
        }
        break;
    case 3:
        if (ask_setting(MAN_PATH_LIST_ITEM, 31, m.path_list)) {
            platform::set_env("QUOPATH", m.input.c_str());
            m.path_list = m.input.substr(0, 299);
            m.settings_changed = true;
        }
        break;
    case 4:
        if (ask_setting(MAN_EDITOR_TITLE, 36, m.editor)) {
            platform::set_env("EDIT", m.input.c_str());
            m.editor = m.input;
        }
        break;
    case 6:
        if (run_generator("-i"))
            m.redraw = 1;
        break;
    case 7:
        if (run_generator_on_file("-c"))
            m.redraw = 1;
        break;
    case 8:
        if (run_generator("-o"))
            m.redraw = 1;
        break;
    default: break;
    }
    // Skipped when a redraw has been requested.
    if (m.redraw == 0)
        clear_message_line();
}

}  // namespace quo
