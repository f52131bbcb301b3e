// Report output files: opening, the text spool stream, lines, pages and
// closing.
#include "screens/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "engine/terminate.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screens/printers.h"
#include "screens/xml_report.h"
#include "screens/xml_viewer.h"
#include "screens/xsl_sheets.h"

namespace quo {

namespace {

// Takes a report from opening to closing. open_report_output picks the target (window, printer,
// named file or numbered spool), sizes the line buffers and writes the header. Printed text then
// goes from a line buffer through flush_report_line and put_report_char into a small byte stream,
// which flush_report_buffer passes to the file or the printer; window lines skip the stream.
// report_newlines and end_report_page keep the line and page counts that close_report needs when
// it completes the file. g_output is shared by the reports: it holds the window, the starting
// directory and which report owns the viewer and the printer.
report_output_state g_output;

constexpr int stream_size = 512;
// The gap to stream_size leaves room for what put_report_char adds before it can flush: from at
// most 507 bytes, a pending run takes up to three (count, 0x03, character) and a newline one more,
// which makes 511.
constexpr int stream_limit = 508;

long system_write(int fd, const void* data, size_t size) { return long(::write(fd, data, size)); }

// An open that meets too many open files closes one data file and tries
// once more.
int open_retrying(const char* path, int flags, int mode)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs started later. The mode matters only when
    // flags holds O_CREAT.
    int fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && release_file_handle())
        fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, mode);
    return fd;
}

// A space counts as text when it has another attribute or a drill link: an underlined blank must
// still be printed.
bool is_blank(const report_desc& r, const report_line& l, int column)
{
    return l.text[size_t(column)] == ' ' && l.attr[size_t(column)] == r.default_font && !l.items[size_t(column)];
}

// The columns of a line buffer up to its last that is not blank with the
// default attribute.
int used_columns(const report_desc& r, const report_line& l)
{
    // Counts from width, not from the buffer's size, so the two spare columns are left out. With
    // "AB" in the first two columns and the rest blank the result is 2; an empty line gives 0.
    int used = r.width;
    while (used > 0 && is_blank(r, l, used - 1))
        --used;
    return used;
}

void clear_line(report_desc& r, report_line& l)
{
    // The item pointers are just dropped, since the links themselves belong to r.drill_links.
    std::fill(l.text.begin(), l.text.end(), ' ');
    std::fill(l.attr.begin(), l.attr.end(), r.default_font);
    std::fill(l.items.begin(), l.items.end(), nullptr);
}

// The cleaned form of a control byte in a plain file, an XML report or a
// window line.
uint8_t cleaned(uint8_t c)
{
    // Bytes from 128 up pass unchanged. A tab (9) has no case of its own and becomes '+'.
    if (c >= 32 || c == 10 || c == 12 || c == 13)
        return c;
    return c == 0 ? ' ' : c == 25 ? '|' : (c == 26 || c == 28) ? '-' : c == 27 ? '*' : '+';
}

// Does not check for room: the callers must flush in time. The buffer is allocated here because
// opening and closing a report leave it empty.
int store(report_desc& r, uint8_t c)
{
    if (r.stream.empty())
        r.stream.assign(stream_size, 0);
    r.stream[size_t(r.stream_used++)] = c;
    return 0;
}

// Puts the pending run into the stream. Five spaces become 0x85 0x20 and a single 'A' stays 0x41.
// A single byte from 0x80 up still gets a count (0x81 first), or it would read as a count itself;
// a control byte gets 0x03 before it, so three of 0x19 give 0x83 0x03 0x19.
int write_run(report_desc& r)
{
    if (!r.run_count)
        return 0;
    if (r.run_count > 1 || r.run_char >= 0x80)
        store(r, uint8_t(0x80 + r.run_count));
    if (r.run_char < 0x20)
        store(r, 0x03);
    store(r, r.run_char);
    r.run_count = 0;
    return 0;
}

// A numbered spool file made in the report directory.
int create_spool_file(report_desc& r)
{
    const bool xml = is_xml_report(r);
    const std::string dir = report_directory();
    // The search starts at a number taken from the clock, so that reports made at different times
    // seldom try the same names: a time ending in 234 starts at 23401, giving #P23401 or
    // 23401.xml. From there it goes up by one, wraps after 99999 to 0 and gives up when it is back
    // at the start.
    const int start = int(platform::current_time() % 1000) * 100 + 1;
    int n = start;
    while (true) {
        char leaf[16];
        std::snprintf(leaf, sizeof leaf, xml ? "%05d.xml" : "#P%05d", n);
        std::string name = dir + "/" + leaf;
        if (!platform::path_exists(name)) {
            int fd = open_retrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            const int mode = spool_file_mode();
            // The mode given to open is cut down by the umask, so wider permissions have to be set
            // on the open file.
            if (fd >= 0 && mode != 0600)
                ::fchmod(fd, mode_t(mode));
            if (fd >= 0) {
                r.handle = fd;
                r.spool_name = name.substr(0, max_path);
                g_output.last_spool_name = r.spool_name;
                // An .acl file left by an earlier report with the same number must not apply to
                // this one.
                if (xml)
                    ::unlink(with_extension(name, ".acl").c_str());
                return 0;
            }
            // EEXIST means that another process took the name after the check above, so the next
            // number is tried. Other errors, such as a directory that can't be written, would meet
            // every number and end the search.
            if (errno != EEXIST)
                return -1;
        }
        n = (n + 1) % 100000;
        if (n == start) {
            show_message_ack("*** Too many reports in directory");
            errno = EEXIST;
            return -1;
        }
    }
}

// A FILE report: written to a new file beside the one named and renamed
// over it at the close, so that a report that fails keeps the old file.
int create_plain_file(report_desc& r)
{
    char temp[max_path + 1];
    // The temporary file lies in the target's own directory because rename can't move a file to
    // another file system.
    if (create_temp_file(report_directory_of(r.spool_name).c_str(), temp, sizeof temp, ".tmp", 1) != 0)
        return -1;
    int fd = open_retrying(temp, O_RDWR, 0600);
    if (fd < 0) {
        // unlink may change errno, and the caller needs the reason why the open failed.
        int e = errno;
        ::unlink(temp);
        errno = e;
        return -1;
    }
    r.temp_name = temp;
    r.handle = fd;
    return 0;
}

// Fills in the page count, which isn't known until the report ends. The count is the ten zeros
// after the header's second newline and is written from the right: 12 pages give 0000000012. The
// first byte, 'S' since the opening, is replaced as well. pread and pwrite leave the file position
// alone, but the file must be open for reading too.
void patch_text_header(report_desc& r)
{
    uint8_t head[2048];
    ssize_t n = ::pread(r.handle, head, sizeof head, 0);
    if (n <= 0)
        return;
    int lfs = 0;
    ssize_t at = 0;
    while (at < n && lfs < 2)
        lfs += head[at++] == '\n';
    if (lfs == 2 && n - at >= 10) {
        long count = std::clamp<long>(r.page_count, 0, 9999999999L);
        for (int i = 9; i >= 0 && count > 0; --i, count /= 10)
            head[at + i] = uint8_t('0' | (count % 10));
    }
    head[0] = messages_state().batch_mode ? 'B' : ' ';
    if (::pwrite(r.handle, head, size_t(n), 0) != n)
        r.failed = true;
}

// The page lines of a page-buffered report up to its last one that is not
// blank, each ended by one newline.
int write_page_lines(report_desc& r)
{
    // Blank lines between printed ones keep their place, while those after the last printed line
    // are dropped. r.current has to follow the loop because flush_report_line works on the current
    // buffer.
    int last = -1;
    for (int i = 0; i < int(r.lines.size()); ++i)
        if (used_columns(r, r.lines[size_t(i)]) > 0)
            last = i;
    for (int i = 0; i <= last; ++i) {
        r.current = i;
        if (flush_report_line(r) < 0 || report_newlines(r, 1) < 0)
            return -1;
    }
    r.current = 0;
    r.line = 1;
    return 0;
}

}  // namespace

report_output_state& report_output() { return g_output; }
void reset_report_output_state() { g_output = report_output_state{}; }

std::string report_directory() { return report_directory_in(g_output.current_dir); }

// Makes just the file, without line buffers or header. The text flag is set first because
// create_spool_file takes the kind of name from the report, not from the argument.
int create_numbered_spool_file(report_desc& r, bool xml)
{
    if (g_output.current_dir.empty())
        g_output.current_dir = platform::current_dir();
    r.flags = xml ? (r.flags & ~rflag::text) : (r.flags | rflag::text);
    return create_spool_file(r);
}

// QUOSPOOLMODE is read as one to four octal digits; other values give 0600. The masks then limit
// it: 0666 becomes 0644, 640 stays 0640 and 0 becomes 0600.
int spool_file_mode()
{
    const std::string v = platform::env_or_empty("QUOSPOOLMODE");
    if (v.empty() || v.find_first_not_of("01234567") != std::string::npos || v.size() > 4)
        return 0600;
    // Read by the group or others at most: no one but the owner writes a
    // report, and the owner always reads and writes it.
    return (int(std::strtol(v.c_str(), nullptr, 8)) & 0644) | 0600;
}

// REPORTDIR goes before SPOOLDIR, and a value set there is used without a look whether the
// directory exists. Without either, base/reports is used if it is a directory, else base itself.
std::string report_directory_in(const std::string& base)
{
    for (const char* name : {"REPORTDIR", "SPOOLDIR"}) {
        std::string dir = platform::env_or_empty(name);
        if (!dir.empty())
            return dir;
    }
    if (platform::is_directory(base + "/reports"))
        return base + "/reports";
    return base;
}

// "out/a.txt" gives "out" and "/a.txt" gives "/". A bare name gives the starting directory, or "."
// while that isn't known yet.
std::string report_directory_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return g_output.current_dir.empty() ? "." : g_output.current_dir;
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string with_extension(const std::string& path, const char* extension)
{
    // A dot counts only after the last slash: "/x/00012.xml" with ".xsl" gives "/x/00012.xsl", but
    // "/x.d/rep" gives "/x.d/rep.xsl".
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                               : path;
    return base + extension;
}

// Writes all the bytes, going on after a short write or an interrupted call. An error sets
// r.failed, which stays set, so that close_report doesn't rename an incomplete file over the old
// one. A report without an open file gets EBADF and isn't marked as failed.
int write_report_file(report_desc& r, const void* data, size_t size)
{
    if (r.handle <= 0 || r.file_closed) {
        errno = EBADF;
        return -1;
    }
    auto write = g_output.write ? g_output.write : system_write;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        long n = write(r.handle, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk; trying again
            // could loop forever.
            if (n == 0)
                errno = ENOSPC;
            r.failed = true;
            return -1;
        }
        p += n;
        size -= size_t(n);
    }
    return 0;
}

// Returns 0 to go on with a spool file and -1 when the user declines. In batch mode nobody can
// answer, so it goes on after a message.
int confirm_spool_instead()
{
    if (messages_state().batch_mode) {
        show_message_fmt("Spooling instead!");
        return 0;
    }
    if (ask_yes_no("Spool Confirmation", 0, "Spool instead?") == 0)
        return 0;
    errno = ENOENT;
    return -1;
}

// Also used to take up a report again: an open file returns at once, one closed meanwhile is
// opened at its end, and a report with its own printer entry just has that selected. In these
// cases lines and counts stay as they are. Bytes in the stream and a pending run are dropped on
// entry, so they must have been flushed before.
int open_report_output(report_desc& r, const char* title)
{
    r.stream.clear();
    r.stream_used = 0;
    r.run_count = 0;
    if (g_output.current_dir.empty())
        g_output.current_dir = platform::current_dir();
    const int mode = get_xml_report_mode();

    // Text or XML is settled at the opening. A report whose file was opened before keeps its
    // choice, even if the XML mode has changed since.
    if (r.handle <= 0) {
        if (mode == xml_mode_off || (r.flags & rflag::text)) {
            r.flags |= rflag::text;
            r.flags &= ~(rflag::viewed | rflag::full_xml);
        } else {
            if (g_output.report_window || (r.flags & rflag::window)) {
                // An XML report is shown in the viewer instead of the window, so the window is
                // given up here.
                g_output.report_window = nullptr;
                r.flags |= rflag::viewed;
            } else if ((mode & 2) && !(r.flags & (rflag::direct | rflag::never_viewed))) {
                r.flags |= rflag::viewed;
            }
            if (messages_state().batch_mode)
                r.flags &= ~rflag::viewed;
            if (r.flags & rflag::viewed) {
                // One report at a time owns the viewer; a second one opened meanwhile is written
                // without being shown.
                if (g_output.viewer_owner && g_output.viewer_owner != &r)
                    r.flags &= ~rflag::viewed;
                else
                    g_output.viewer_owner = &r;
            }
            if ((r.flags & rflag::viewed) && mode == xml_mode_view_only)
                r.flags |= rflag::remove_after_view;
            r.viewer_time = 0;
        }
    }
    if (title)
        r.title = std::string(title).substr(0, 59);
    win_rec* window = (r.flags & rflag::text) ? g_output.report_window : nullptr;
    if (r.length <= 0)
        r.length = window ? int16_t(std::max(0, window->lines - 1)) : 0;
    if (r.depth == 0) {
        // A negative default_depth means that QUODEFDEPTH hasn't been read yet. Values up to 10,
        // or none, give 60.
        if (g_output.default_depth < 0) {
            std::string v = platform::env_or_empty("QUODEFDEPTH");
            int d = v.empty() ? 0 : std::atoi(v.c_str());
            g_output.default_depth = d <= 10 ? 60 : d;
        }
        // Six lines of the page are left free: length 66 gives depth 60. A page of six lines or
        // fewer is used in full, so the depth doesn't fall to 0.
        r.depth = r.length > 0 ? int16_t(r.length - 6 > 0 ? r.length - 6 : r.length) : int16_t(g_output.default_depth);
    }
    if (r.width <= 0)
        r.width = window ? window->width : 132;

    // The target.
    bool numbered = false;
    if (window) {
        ack_message();
        r.handle = -1;
        window->cursor_row = 0;
        window->cursor_column = 0;
        clear_window(window);
        refresh_window(window);
        title = nullptr;
    } else if ((r.flags & rflag::text) && (r.flags & rflag::direct)) {
        if (r.printer_copy) {
            g_output.printer_owner = &r;
            return select_printer(r.printer_copy);
        }
        if (open_printer_default(r.printer_name.c_str(), r.length, r.width, nullptr, 0, 0, 0, r.form_type.c_str()) ==
            0) {
            // The report gets its own copy of the printer entry, which later calls select again,
            // so that it doesn't depend on the entry shared by the process.
            r.printer_copy = copy_printer_entry();
            if (r.printer_copy)
                r.printer_copy->title = r.title.empty() ? "QUOLAN report" : r.title;
            r.handle = -1;
            g_output.printer_owner = &r;
        } else if (confirm_spool_instead() < 0) {
            return -1;
        } else {
            // Without this, the direct flag would still mark the report as bound for the printer.
            r.flags &= ~rflag::direct;
            numbered = true;
        }
    } else if (!r.spool_name.empty()) {
        if (r.handle > 0) {
            if (!r.file_closed)
                return 0;
            // Open before, closed while another report was current.
            const std::string& name = r.temp_name.empty() ? r.spool_name : r.temp_name;
            int fd = open_retrying(name.c_str(), O_RDWR, 0600);
            if (fd < 0)
                return -1;
            ::lseek(fd, 0, SEEK_END);
            // The text of a FILE report is still under its temporary name until the close, hence
            // the choice of name above. Writing goes on at the end of what is there.
            r.handle = fd;
            r.file_closed = false;
            return 0;
        }
        if (create_plain_file(r) != 0)
            return -1;
    } else {
        numbered = true;
    }
    if (numbered) {
        // Of the numbered reports, only an XML one can still be direct here. Its file is printed
        // by close_report, which needs a printer name, so without one the flag is dropped.
        if (r.flags & rflag::direct) {
            if (r.printer_name.empty()) {
                r.printer_name = r.spool_name;
                r.spool_name.clear();
            }
            if (r.printer_name.empty())
                r.flags &= ~rflag::direct;
        }
        if (create_spool_file(r) != 0)
            return -1;
    }

    // Buffers: one line, or one per page line for a page-buffered report.
    const size_t wanted = (r.flags & rflag::page_buffered) ? size_t(std::max<int16_t>(1, r.length)) : 1;
    // Buffers of the right size are kept and just cleared below; a change of width or page length
    // makes them anew.
    if (r.lines.size() != wanted || r.lines[0].text.size() != size_t(r.width + 2)) {
        r.lines.assign(wanted, report_line{});
        for (report_line& l : r.lines) {
            l.text.assign(size_t(r.width + 2), ' ');
            l.attr.assign(size_t(r.width + 2), r.default_font);
            l.items.assign(size_t(r.width + 2), nullptr);
        }
    }
    r.current = 0;
    r.page = 1;
    r.line = 1;
    r.page_count = 1;
    r.attribute = 0;
    for (report_line& l : r.lines)
        clear_line(r, l);

    // Header.
    if (is_xml_report(r)) {
        r.title = title ? std::string(title).substr(0, 59) : r.title;
        r.widest_line = r.deepest_line = 0;
        if (!(r.flags & rflag::full_xml) && write_basic_style_sheet(r) != 0)
            return -1;
        if (write_xml_prologue(r) != 0)
            return -1;
        if (r.flags & rflag::full_xml)
            declare_xml_section(r, "/detail", 0, 0, 0, 0, "");
        if (!r.form_type.empty())
            use_custom_xsl(r, r.form_type);
        // The form type is tried first; the title is used only if that brought no custom style
        // sheet.
        if (!(r.flags & rflag::custom_sheet) && !r.title.empty())
            use_custom_xsl(r, r.title);
    } else if (!(r.flags & (rflag::plain_file | rflag::direct)) && !window) {
        if (write_report_header(r, title) != 0)
            return -1;
    }
    // Flags about the state of a line or page don't survive the opening. page_empty makes the
    // first page break before any output do nothing.
    r.flags = (r.flags & rflag::kept_at_open) | rflag::page_empty;
    if (r.default_font)
        put_attribute_code(r, r.default_font);
    return 0;
}

// Writes past the stream buffer, so it must run before anything is put there. Title "Stock",
// length 66 and width 132 give the lines "SStock", "66,132", ten zeros, the form type, 80 blanks,
// then a form feed. patch_text_header finds the page count by this order.
int write_report_header(report_desc& r, const char* title)
{
    if (title)
        r.title = std::string(title).substr(0, 59);
    r.widest_line = r.deepest_line = 0;
    // Control characters would break the header's lines.
    auto blanked = [](std::string s) {
        for (char& c : s)
            if (static_cast<unsigned char>(c) < ' ')
                c = ' ';
        return s;
    };
    std::string first = "S" + blanked(r.title) + "\n";
    // A form type that starts with a blank or a control character counts as none, but its line
    // stays in the header, empty.
    std::string form = r.form_type.empty() || static_cast<unsigned char>(r.form_type[0]) <= ' '
                           ? std::string()
                           : blanked(r.form_type);
    std::string rest = std::to_string(std::max<int16_t>(0, r.length)) + "," + std::to_string(r.width) +
                       "\n0000000000\n" + form + "\n" + std::string(80, ' ') + "\n\f";
    if (write_report_file(r, first.data(), first.size()) != 0)
        return -1;
    return write_report_file(r, rest.data(), rest.size());
}

void clear_report_line(report_desc& r)
{
    clear_line(r, r.buffer());
    // page_empty goes too: the page now counts as used, and the next page break is a real one.
    r.flags &= ~(rflag::page_empty | rflag::line_pending);
}

// In a text spool a repeatable character is held back in run_char and reaches the stream with the
// next different or unrepeatable one. Two spaces, 'A' and a newline become 0x82 0x20, 0x41, 0x0A.
// Plain files and XML get each byte at once, cleaned and without counts.
int put_report_char(report_desc& r, uint8_t c, bool repeatable)
{
    if (is_xml_report(r) || (r.flags & rflag::plain_file)) {
        store(r, cleaned(c));
        if (c == 10 || c == 12 || r.stream_used >= stream_limit)
            return flush_report_buffer(r);
        return 0;
    }
    // The run stops at 127, since its count is written as 0x80 plus the number and 0xFF is the
    // largest byte.
    if (repeatable && r.run_count && r.run_char == c && r.run_count <= 126) {
        ++r.run_count;
        return 0;
    }
    write_run(r);
    // A newline or form feed skips this flush because it empties the buffer itself after it is
    // stored.
    if (c != 10 && c != 12 && r.stream_used >= stream_limit && flush_report_buffer(r) < 0)
        return -1;
    if (repeatable) {
        r.run_char = c;
        r.run_count = 1;
        return 0;
    }
    store(r, c);
    if (c == 10 || c == 12)
        return flush_report_buffer(r);
    return 0;
}

int put_report_text(report_desc& r, const char* text)
{
    for (; *text; ++text)
        if (put_report_char(r, static_cast<uint8_t>(*text), false) < 0)
            return -1;
    return 0;
}

int flush_report_buffer(report_desc& r)
{
    if (r.stream_used == 0)
        return 0;
    const int n = r.stream_used;
    // Reset before the write, so that a failed write doesn't leave a full buffer for the next
    // character. A run still pending is not part of what is written.
    r.stream_used = 0;
    if ((r.flags & rflag::text) && (r.flags & rflag::direct) && r.printer_copy) {
        int rc = printer_put_line(r.stream.data(), n);
        // The printer's -2, the wanted pages are done, is no error: the report runs on to its end.
        return rc == -1 ? -1 : 0;
    }
    return write_report_file(r, r.stream.data(), size_t(n));
}

int put_attribute_code(report_desc& r, int16_t attribute)
{
    if (is_xml_report(r) || (r.flags & rflag::plain_file))
        return 0;
    // The font is sent only when it changes, the attribute byte on each call. Going from font 0 to
    // bold underlined font 2 gives 0x02 0x42 0x01 0x83. The codes are put as unrepeatable, which
    // also writes out a pending run before them.
    if ((attribute & rattr::font_mask) != (r.attribute & rattr::font_mask)) {
        put_report_char(r, 0x02, false);
        put_report_char(r, uint8_t(0x40 + (attribute & rattr::font_mask)), false);
    }
    uint8_t code = 0x80;
    if (attribute & rattr::underline) code |= 0x01;
    if (attribute & rattr::bold) code |= 0x02;
    if (attribute & rattr::italic) code |= 0x04;
    if (attribute & rattr::dim) code |= 0x08;
    if (attribute & rattr::subscript) code |= 0x10;
    if (attribute & rattr::superscript) code |= 0x20;
    if (attribute & rattr::alternate) code |= 0x40;
    put_report_char(r, 0x01, false);
    put_report_char(r, code, false);
    r.attribute = attribute;
    return 0;
}

// Writes the current line buffer without ending the line; report_newlines does that. A full XML
// report has no use for line buffers here and gets -1.
int flush_report_line(report_desc& r)
{
    if (is_xml_report(r))
        return (r.flags & rflag::full_xml) ? -1 : write_xml_line(r);
    if (g_output.report_window && r.handle == -1 && !r.printer_copy)
        return flush_window_report_line(r);
    report_line& l = r.buffer();
    for (int i = 0; i < r.margin; ++i)
        put_report_char(r, ' ', true);
    const int used = used_columns(r, l);
    for (int i = 0; i < used; ++i) {
        const int16_t a = l.attr[size_t(i)];
        if (a != r.attribute)
            put_attribute_code(r, a);
        // Line-drawing characters are written one by one, without a repeat count.
        if (put_report_char(r, static_cast<uint8_t>(l.text[size_t(i)]), !(a & rattr::alternate)) < 0)
            return -1;
    }
    clear_line(r, l);
    // The line ends in the default attribute, so that underlining, for example, doesn't run on
    // into the next margin.
    if (r.attribute != r.default_font)
        put_attribute_code(r, r.default_font);
    r.flags &= ~(rflag::page_empty | rflag::line_pending);
    // Results ignored above, such as those of the attribute codes, still show here because a
    // failed file write stays noted in r.failed.
    return r.failed ? -1 : 0;
}

int flush_window_report_line(report_desc& r)
{
    win_rec* w = g_output.report_window;
    if (!w)
        return 0;
    // On the window's last row the user confirms first, then the window is cleared and starts
    // again at the top. The row itself is advanced by report_newlines.
    if (w->cursor_row + 1 >= w->lines) {
        wait_ok_button(w);
        w->cursor_row = 0;
        w->cursor_column = 0;
        clear_window(w);
        refresh_window(w);
    }
    report_line& l = r.buffer();
    std::string text;
    // Stops one short of width, so the last column isn't shown. Attributes are not carried over to
    // the window.
    for (int i = 0; i + 1 < r.width; ++i)
        text += static_cast<char>(cleaned(static_cast<uint8_t>(l.text[size_t(i)])));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (!text.empty())
        print_text_real(w, obj_flag::fixed_pitch, w->cursor_row, 0, text.c_str(), double(text.size()), 0, 0, 0);
    refresh_window(w);
    clear_report_line(r);
    return 0;
}

int report_newlines(report_desc& r, int n)
{
    for (int i = 0; i < n; ++i) {
        if (r.flags & rflag::full_xml) {
            // Full XML sections do their own line counting, so the counts below are skipped.
            if (xml_section_newlines(r, 1, false) < 0)
                return -1;
            continue;
        }
        if (is_xml_report(r)) {
            if (end_xml_line(r) < 0)
                return -1;
        } else if (g_output.report_window && r.handle == -1 && !r.printer_copy) {
            win_rec* w = g_output.report_window;
            ++w->cursor_row;
            w->cursor_column = 0;
        } else if (put_report_char(r, '\n', false) < 0) {
            return -1;
        }
        r.deepest_line = std::max(r.deepest_line, r.line);
        ++r.line;
    }
    r.flags &= ~rflag::page_empty;
    return r.failed ? -1 : 0;
}

int end_report_page(report_desc& r, int soft)
{
    if (r.flags & rflag::page_empty) {
        r.flags &= ~rflag::page_empty;
        return 0;
    }
    // Set before the buffered lines are written, because report_newlines counts from it.
    r.line = 1;
    if ((r.flags & rflag::page_buffered) && write_page_lines(r) < 0)
        return -1;
    ++r.page;
    ++r.page_count;
    if (r.flags & rflag::full_xml) {
        if (write_xml_page(r, soft != 0) < 0)
            return -1;
        if (r.flags & rflag::viewed)
            update_report_viewer(r, false);
    } else if (is_xml_report(r)) {
        if ((r.flags & rflag::page_pending) && write_xml_line(r) < 0)
            return -1;
        // A basic XML report holds the break back until more is written, so a break at the very
        // end makes no empty page; close_report then takes it back from the counts.
        r.flags |= rflag::page_pending;
    } else if (g_output.report_window && r.handle == -1 && !r.printer_copy) {
        win_rec* w = g_output.report_window;
        wait_ok_button(w);
        w->cursor_row = 0;
        w->cursor_column = 0;
        clear_window(w);
        refresh_window(w);
    } else if (put_report_char(r, '\f', false) < 0) {
        return -1;
    }
    return r.failed ? -1 : 0;
}

// The order matters: remaining lines first, then the closing elements, then the stream, and only
// then the counts in the header, the closing of the file and its rename or printing.
void close_report(report_desc& r)
{
    const bool window = g_output.report_window && r.handle == -1 && !r.printer_copy;
    if (r.handle == 0 && !r.printer_copy && !window)
        return;
    // A line that was printed without its end is written all the same.
    if ((r.flags & rflag::line_pending) && !(r.flags & rflag::page_buffered)) {
        if (flush_report_line(r) == 0)
            report_newlines(r, 1);
    }
    if (r.flags & rflag::page_buffered)
        write_page_lines(r);
    const bool xml = is_xml_report(r);
    if (xml) {
        if (r.flags & rflag::full_xml) {
            finish_xml_sections(r);
        } else {
            if (r.flags & rflag::line_open)
                end_xml_line(r);
            close_xml_body(r);
            if (r.flags & rflag::page_pending) {
                r.flags &= ~rflag::page_pending;
                // No text followed the last page break, so the page it counted doesn't exist. This
                // must come before the counts are written into the file.
                --r.page;
                --r.page_count;
            }
        }
        put_report_text(r, "</report>\r\n");
        // The basic style sheet was written at the opening and is written again if the report has
        // changed it since. A custom sheet is left alone.
        if (!(r.flags & rflag::full_xml) && (r.flags & rflag::sheet_changed) && !(r.flags & rflag::custom_sheet))
            write_basic_style_sheet(r);
    }
    if (g_output.printer_owner == &r)
        g_output.printer_owner = nullptr;
    flush_report_buffer(r);
    r.stream.clear();
    r.stream_used = 0;
    if (xml) {
        patch_xml_report_info(r);
        if (r.flags & rflag::viewed)
            end_report_viewer(r);
        if (g_output.viewer_owner == &r)
            g_output.viewer_owner = nullptr;
        free_xml_sections(r);
    }
    r.lines.clear();
    if (window)
        return;
    if (!xml && (r.flags & rflag::direct) && r.printer_copy) {
        if (r.handle > 0 && !r.file_closed)
            ::close(r.handle);
        r.handle = -1;
        // close_printer takes no printer, so this report's own entry has to be in use before it is
        // called.
        select_printer(r.printer_copy);
        close_printer(1);
        free_printer_copy(r.printer_copy);
        r.printer_copy = nullptr;
        r.drill_links.clear();
        return;
    }
    if (r.handle > 0) {
        if (!r.file_closed) {
            if (!xml && !(r.flags & rflag::plain_file))
                patch_text_header(r);
            // A delayed write error may first show at the close, and it too must keep the old file
            // from being replaced.
            if (::close(r.handle) != 0)
                r.failed = true;
        }
        r.handle = -1;
        r.file_closed = false;
        if (!r.temp_name.empty()) {
            if (r.failed) {
                ::unlink(r.temp_name.c_str());
            } else {
                // A FILE report is the user's own file: a new file's
                // permissions, as the user's other files get. Any other
                // named output is a spool (the one a report writer fills for
                // the query tool): the spools' mode, 0600 or QUOSPOOLMODE.
                if (r.flags & rflag::plain_file) {
                    // The umask can be read only by setting it, so it is set to 0 and put back at
                    // once. A umask of 022 gives the file 0644.
                    mode_t mask = ::umask(0);
                    ::umask(mask);
                    ::chmod(r.temp_name.c_str(), 0666 & ~mask);
                } else {
                    ::chmod(r.temp_name.c_str(), mode_t(spool_file_mode()));
                }
                // rename replaces the old file in one step, so a reader finds the old or the new
                // report whole. If it fails, the old file stays and the new one is removed.
                if (::rename(r.temp_name.c_str(), r.spool_name.c_str()) != 0)
                    ::unlink(r.temp_name.c_str());
            }
            r.temp_name.clear();
        }
    }
    r.drill_links.clear();
    if (xml && (r.flags & rflag::direct) && !r.printer_name.empty() && !r.spool_name.empty()) {
        // Printed only now that the file is complete and closed. After success the report and its
        // side files are removed; if printing fails, they stay and spool_name still tells where.
        if (print_spool_file(r.spool_name.c_str(), r.printer_name.c_str(), 0, 0, 1) == 0) {
            ::unlink(r.spool_name.c_str());
            ::unlink(with_extension(r.spool_name, ".xsl").c_str());
            ::unlink(with_extension(r.spool_name, ".acl").c_str());
            r.spool_name.clear();
        }
    }
}

}  // namespace quo
