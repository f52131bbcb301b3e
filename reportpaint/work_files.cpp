/*
 * Moves one section of the report source between the file and a line table, and puts changed text
 * back between the bytes around it. load_group_lines fills the shared painter state with the
 * source bytes, the range's offsets and the lines, and sets loaded; write_back_group needs that
 * flag and clears it, so a write-back needs a load before it. Section edits and write-backs both
 * end in replace_source, which swaps in a new file and parses it again. edit_lines_externally
 * changes the line table alone and leaves the source file as it is.
 */
#include "reportpaint/work_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/messages.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"

namespace quo::report {

namespace {

// "a.q" gives ".", "/a.q" gives "/" and "/x/a.q" gives "/x". The root needs its own case, as
// cutting at slash 0 would leave an empty name.
std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

void remove_or_report(const std::string& path)
{
    if (path.empty()) return;
    // A file that is already gone counts as removed, so ENOENT brings no message.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        show_message_fmt("%s '%s' %s %d", message_text(RP_CANT_REMOVE), path.c_str(), message_text(RP_DASH_ERROR),
                         errno);
}

// A new file in the private directory holding bytes: its name, or "".
std::string private_file(const char* prefix, const std::string& bytes)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty()) return std::string();
    char name[4096];
    if (create_temp_file(dir.c_str(), name, sizeof name, "", 1, prefix) != 0) return std::string();
    // There is no O_CREAT: the open relies on create_temp_file having made the file, and
    // O_NOFOLLOW makes it fail if the name has become a symbolic link.
    const int fd = ::open(name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = fd >= 0 && platform::write_fully(fd, bytes) == 0;
    if (fd >= 0 && ::close(fd) != 0) return std::string();
    if (!ok) {
        ::unlink(name);
        return std::string();
    }
    return name;
}

}  // namespace

bool read_source(std::string& bytes)
{
    if (platform::read_file(rpaint().source_path, bytes) == 0) return true;
    show_message_ack("%s '%s' (errno=%d)", message_text(RP_CANT_OPEN), rpaint().source_path.c_str(), errno);
    return false;
}

size_t line_offset(const std::string& bytes, int line)
{
    size_t at = 0;
    for (int l = 1; l < line; ++l) {
        const size_t nl = bytes.find('\n', at);
        if (nl == std::string::npos) return bytes.size();
        at = nl + 1;
    }
    return at;
}

int load_group_lines()
{
    rpaint_state& rp = rpaint();
    // loaded stays false on every failure below, so that write_back_group refuses to work with
    // stale offsets.
    rp.loaded = false;
    if (!read_source(rp.source_bytes)) return 0;
    const int first = range_first_line();
    const int end = range_end_line();
    // The source must hold the range's first line.
    size_t at = 0;
    int line = 1;
    for (; line < first && at < rp.source_bytes.size(); ++line) {
        const size_t nl = rp.source_bytes.find('\n', at);
        at = nl == std::string::npos ? rp.source_bytes.size() : nl + 1;
    }
    if (line < first) {
        show_message_ack("%s", message_text(RP_ERROR_LOADING_TEXT));
        return 0;
    }
    rp.range_from = at;
    // The end line is exclusive: the range stops where that line starts. An end not above the
    // first line means that the range runs to the end of the source.
    rp.range_to = end > first ? line_offset(rp.source_bytes, end) : rp.source_bytes.size();
    if (rp.range_to < rp.range_from) rp.range_to = rp.source_bytes.size();
    rp.utf8_source = platform::is_multibyte_utf8(rp.source_bytes);
    rp.lines = split_rp_lines(rp.source_bytes.substr(rp.range_from, rp.range_to - rp.range_from), rp.utf8_source);
    // A table of exactly max_group_lines is refused too.
    if (int(rp.lines.size()) >= max_group_lines) {
        rp.lines.clear();
        show_message_ack("%s", message_text(RP_TOO_MANY_LINES));
        return 0;
    }
    rp.loaded = true;
    return 1;
}

int replace_source(const std::string& bytes)
{
    rpaint_state& rp = rpaint();
    std::string current;
    // Equal bytes leave the file unwritten, but the source is still parsed again, as it is after a
    // real change.
    if (platform::read_file(rp.source_path, current) == 0 && current == bytes) {
        reparse_source();
        return 1;
    }
    // The new file stands beside the file the source name leads to, so that
    // a symbolic link stays one and the rename stays on one file system.
    char resolved[PATH_MAX];
    const std::string target = ::realpath(rp.source_path.c_str(), resolved) ? std::string(resolved) : rp.source_path;
    struct stat st {};
    // The rename puts another file in the source's place, so the new one must carry the old
    // permission bits; 0644 serves when they can't be read.
    const int mode = ::stat(target.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
    char name[4096];
    rp.r1_path.clear();
    if (create_temp_file(directory_of(target).c_str(), name, sizeof name, "", 1, "R1") != 0) {
        show_message_ack("%s '%s' %s %d", message_text(RP_CANT_CREATE), (directory_of(target) + "/R1").c_str(),
                         message_text(RP_DASH_ERROR), errno);
        return 0;
    }
    rp.r1_path = name;
    const int fd = ::open(name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    // Writing, syncing and setting the mode all come before the rename, so the source's name never
    // leads to a half-written file. The first failure stops the chain.
    bool ok = fd >= 0 && platform::write_fully(fd, bytes) == 0 && ::fsync(fd) == 0 && ::fchmod(fd, mode_t(mode)) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && ::rename(name, target.c_str()) == 0) {
        // After the rename R1 no longer exists under its own name, so its path is forgotten.
        rp.r1_path.clear();
        reparse_source();
        return 1;
    }
    // The source is untouched; R1 is kept and named.
    show_message_ack("%s '%s' %s", message_text(RP_CANT_CREATE_NEW_FILE), rp.r1_path.c_str(),
                     message_text(RP_CONTAINS_NEW_FILE));
    return 0;
}

int write_back_group()
{
    rpaint_state& rp = rpaint();
    if (!rp.loaded) return 0;
    // A line of characters outside the system's set would lose them.
    if (const int lossy = changed_lossy_line(rp.lines); lossy >= 0) {
        show_message_ack("%s - line %d", compile_messages[69].text, range_first_line() + lossy);
        rp.loaded = false;
        return 0;
    }
    const std::string bytes = rp.source_bytes.substr(0, rp.range_from) + join_rp_lines(rp.lines, 0, size_t(-1), rp.utf8_source) +
                              rp.source_bytes.substr(rp.range_to);
    // The offsets fit the old bytes only, so a further write-back needs a new load, whether or not
    // this one succeeds.
    rp.loaded = false;
    return replace_source(bytes);
}

int run_rpaint_editor(const std::string& path)
{
    // The editor as every tool starts it: EDIT taken whole as one program,
    // else the installation's quowp, in a terminal of its own.
    const int status = run_editor(path.c_str());
    if (status < 0) ack_message();
    return status;
}

int edit_section_externally()
{
    rpaint_state& rp = rpaint();
    rp.redraw = 1;
    // The whole report is edited in the source file itself, with no work file and no splicing.
    if (rp.whole_report) {
        run_rpaint_editor(rp.source_path);
        reparse_source();
        return 1;
    }
    const int factor = rp.repeat_factor;
    // The factor is 1 only while the range is loaded, and is put back before the result is tested,
    // so a failed load leaves it unchanged.
    rp.repeat_factor = 1;
    const int loaded = load_group_lines();
    rp.repeat_factor = factor;
    if (!loaded) return -1;
    const std::string section = rp.source_bytes.substr(rp.range_from, rp.range_to - rp.range_from);
    const std::string r2 = private_file("R2", section);
    if (r2.empty()) {
        show_message_ack("%s", message_text(RP_CANT_CREATE_WORK_FILE));
        return -1;
    }
    run_rpaint_editor(r2);
    std::string edited;
    if (platform::read_file(r2, edited) != 0) {
        show_message_ack("%s", message_text(RP_CANT_REOPEN_WORK_FILE));
        remove_or_report(r2);
        return 0;
    }
    remove_or_report(r2);
    // The table holds the text from before the editor ran; clearing loaded keeps write_back_group
    // from putting it over the edited section.
    rp.loaded = false;
    replace_source(rp.source_bytes.substr(0, rp.range_from) + edited + rp.source_bytes.substr(rp.range_to));
    return 1;
}

int edit_lines_externally(bool reload_only, int first, int end, bool editor)
{
    rpaint_state& rp = rpaint();
    std::vector<rp_line>& lines = rp.lines;
    if (!reload_only) {
        // Both bounds are clamped to the table: with 10 lines, first 12 and end 5 both become 10,
        // an empty range, and the new lines go in at the end.
        first = std::max(0, std::min(first, int(lines.size())));
        end = std::max(first, std::min(end, int(lines.size())));
        const int room = max_group_lines - int(lines.size());
        if (room <= 20) show_message_ack("%s '%d' %s", message_text(RP_WARNING_ONLY), room, message_text(RP_LINES_CAN_BE_ADDED));
        const std::string range = join_rp_lines(lines, size_t(first), size_t(end), rp.utf8_source);
        if (editor) {
            const std::string three = private_file("R2", range);
            if (three.empty()) {
                show_message_ack("%s", message_text(RP_CANT_REOPEN_TEMP_FILE));
                return 0;
            }
            run_rpaint_editor(three);
            std::string edited;
            const int read = platform::read_file(three, edited);
            remove_or_report(three);
            if (read != 0) {
                show_message_ack("%s", message_text(RP_CANT_REOPEN_TEMP_FILE));
                return 0;
            }
            std::vector<rp_line> replaced = split_rp_lines(edited, rp.utf8_source);
            // The end bound is exclusive, and the edited lines go in where the old ones began, so
            // their number may differ.
            lines.erase(lines.begin() + first, lines.begin() + end);
            lines.insert(lines.begin() + first, replaced.begin(), replaced.end());
            canvas().redraw = 2;
        }
    }
    // Every line again from its text: a newline an update put inside a line
    // makes two lines of it.
    std::vector<rp_line> rebuilt;
    for (const rp_line& l : lines) {
        if (l.text.find('\n') == std::string::npos) {
            rebuilt.push_back(l);
            continue;
        }
        size_t from = 0;
        for (;;) {
            const size_t nl = l.text.find('\n', from);
            rp_line part;
            part.text = l.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            if (nl == std::string::npos) {
                part.ending = l.ending;
                rebuilt.push_back(part);
                break;
            }
            // "a\nb" ending in "\r\n" becomes two lines with that ending. If the line had no
            // ending, "a" gets "\n" and "b" stays without one, so the parts don't run together
            // when joined.
            part.ending = l.ending.empty() ? "\n" : l.ending;
            rebuilt.push_back(part);
            from = nl + 1;
        }
    }
    lines.swap(rebuilt);
    const int16_t reporting = rp.reporting;
    // The value 2 holds for this parse only; the caller's setting comes back below.
    rp.reporting = 2;
    parse_group_body();
    restore_shown_heads();
    rp.reporting = reporting;
    // The maximum keeps the 2 that an editor change has set above.
    canvas().redraw = std::max(canvas().redraw, 1);
    return 1;
}

int rebuild_lines() { return edit_lines_externally(true, 0, 0, false); }

}  // namespace quo
