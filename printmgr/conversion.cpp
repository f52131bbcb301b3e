/*
 * Turns reports and PCL print files into output files. convert_reports opens the output, then
 * write_one_report picks the way for the open report: XML through an HTML page, other reports line
 * by line as HTML or text. The line writers take their data from the shared reader state,
 * beginning with the line already read, so a report must have been opened first. open_output and
 * close_output bracket the work, and an ordinary file takes its name only at the end.
 * convert_pcl_form uses the same pair around pcl_form_bytes, which filters a whole file in memory.
 */
#include "printmgr/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/file_helpers.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/textwin/screen.h"
#include "platform/files.h"
#include "printmgr/dialogs.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"
#include "screens/xml_viewer.h"

namespace quo {

namespace {

constexpr uint8_t form_feed = 12;
constexpr char escape = 27;

std::string g_output_name;  // the output file of the conversion that runs

int write_all(int fd, const std::string& data)
{
    if (platform::write_fully(fd, data) == 0)
        return 1;
    tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_ERROR_WRITING_TO), g_output_name.c_str(), message_text(PM_ERRNO),
                  errno);
    return -1;
}

// The line last read: it begins with a form feed, and holds nothing else.
bool begins_page(const open_report_state& r) { return r.line_length > 0 && r.line[0] == form_feed; }
bool only_form_feed(const open_report_state& r) { return r.line_length == 1 && r.line[0] == form_feed; }

bool in_tag_mode()
{
    const report_list* l = report_lists().list;
    return l && l->tag_mode && l->tagged_count > 0;
}

// The output file of a conversion. A file (or no file yet) is replaced:
// the conversion writes a new file beside it, renamed over it once every
// report went in, so that a conversion that fails leaves neither an empty
// nor a part file and keeps the file it would have replaced. A device or a
// pipe named is written to directly. A link is never followed.
struct conversion_output {
    std::string name;
    std::string temp;  // the new file; "" when written directly
    int fd = -1;
};

int open_output(conversion_output& out, const std::string& name)
{
    out = conversion_output{name, "", -1};
    struct stat st;
    const bool exists = ::lstat(name.c_str(), &st) == 0;
    if (exists && (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : EISDIR;
        return -1;
    }
    // Renaming a new file over a device or pipe would put an ordinary file in its place, so the
    // data goes straight in. temp stays empty, which is how close_output tells the two cases
    // apart.
    if (exists && !S_ISREG(st.st_mode)) {
        out.fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        return out.fd;
    }
    // A batch run's output is a file the caller made for it (0600); the
    // operator's file keeps its mode, or gets the mode new files get.
    const int mode = pm().batch ? 0600 : file_mode_for(name);
    const size_t slash = name.find_last_of('/');
    // The new file goes into the directory of the final name, because rename works only within one
    // file system. "out.txt" gives ".", "/out.txt" gives "/".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::string temp(dir.size() + 64, '\0');
    if (create_temp_file(dir.c_str(), temp.data(), int(temp.size()), ".tmp", 1) != 0)
        return -1;
    temp.resize(std::strlen(temp.c_str()));
    out.fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    // The mode is set before the rename, so the finished file appears under its name with its
    // final mode. errno is saved because close and unlink may change the reason that the caller
    // prints.
    if (out.fd < 0 || (mode != 0600 && ::fchmod(out.fd, mode_t(mode)) != 0)) {
        const int e = errno;
        if (out.fd >= 0)
            ::close(out.fd);
        ::unlink(temp.c_str());
        out.fd = -1;
        errno = e;
        return -1;
    }
    out.temp = temp;
    return out.fd;
}

// Closes the output; a complete one takes the name, an incomplete one
// goes. 0, or -1 with errno.
int close_output(conversion_output& out, bool complete)
{
    // close stands first in the test so that the descriptor is closed for an incomplete output
    // too. Its result counts, since some file systems report a failed write only then.
    const bool ok = ::close(out.fd) == 0 && complete;
    out.fd = -1;
    if (out.temp.empty())
        return ok ? 0 : -1;
    if (ok && ::rename(out.temp.c_str(), out.name.c_str()) == 0)
        return 0;
    const int e = errno;
    ::unlink(out.temp.c_str());
    errno = e;
    return -1;
}

// The three ways of one report into the output, from the reader's line.
int write_one_report(int fd, bool keep, bool html, bool first_of_several)
{
    const open_report_state& r = open_report_state_of();
    if (r.xml)
        return convert_xml_report(fd, keep, html);
    if (html)
        return write_html_report(fd);
    if (first_of_several && begins_page(r) && keep && write_all(fd, "\f") < 0)
        return -1;
    return write_text_report(fd, keep);
}

// A copy of a file of the (remote) report directory in the private
// directory: "" when it cannot be made.
std::string copy_to_private(const std::string& name)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty())
        return "";
    const size_t slash = name.find_last_of('/');
    // The copy keeps the file's own name without its directory, so a report and its style sheet
    // end up side by side: "/spool/r1.xml" becomes r1.xml in the private directory.
    const std::string target = dir + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
    int h = spool_io(am_open, amf::read_only, -1, const_cast<char*>(name.c_str()), reader_buffer_size, nullptr, 0,
                     nullptr, 0);
    if (h < 0)
        return "";
    std::string data;
    char block[reader_buffer_size];
    for (int n; (n = spool_io(am_read, amf::next, h, block, int(sizeof block), nullptr, 0, nullptr, 0)) > 0;)
        data.append(block, size_t(n));
    spool_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    return platform::replace_file(target, data, 0600) == 0 ? target : "";
}

}  // namespace

std::string local_report_path()
{
    const open_report_state& r = open_report_state_of();
    if (!spool_access().remote)
        return r.name[0] == '/' ? r.name : platform::current_dir() + "/" + r.name;
    // The last four characters give way to the sheet's ending, so r1.xml leads to r1.xsl. The
    // report's own copy alone decides the result.
    const std::string sheet = r.name.substr(0, r.name.size() - 4) + ".xsl";
    copy_to_private(sheet);
    return copy_to_private(r.name);
}

namespace {

// Every line from the reader's current one to the end: a line that begins
// a page (the first aside) preceded by the page break's text, then the
// line's own text and a line feed (a last line that is only a form feed
// gives its break alone). Written in blocks; 1, or -1 after a write error.
template <typename Convert>
int write_report_lines(int fd, std::string& out, const std::string& page_break, Convert convert)
{
    open_report_state& r = open_report_state_of();
    bool first = true;
    while (r.line_length > 0) {
        if (begins_page(r) && !first)
            out += page_break;
        first = false;
        if (!only_form_feed(r) || r.line[r.line_length - 1] == '\n')
            out += convert(r) + "\n";
        // Text is written and cleared once 64 KB have gathered. What remains after the last line
        // stays in out, and the caller writes it after adding its closing text.
        if (out.size() >= 65536) {
            if (write_all(fd, out) < 0)
                return -1;
            out.clear();
        }
        if (read_spool_line() <= 0)
            break;
    }
    return 1;
}

}  // namespace

// Without form feeds a page break becomes one line feed, which shows as an empty line. A report
// that gives no text succeeds without a write.
int write_text_report(int fd, bool keep)
{
    std::string out;
    if (write_report_lines(fd, out, keep ? "\f" : "\n",
                           [](const open_report_state& r) { return line_to_text(r.line, r.line_length); }) < 0)
        return -1;
    return out.empty() ? 1 : write_all(fd, out);
}

int write_html_report(int fd)
{
    const open_report_state& report = open_report_state_of();
    std::string out = "<HTML>\n<HEAD><TITLE>" + html_escaped(report.title) + "</TITLE></HEAD>\n<BODY><PRE>\n";
    // Holds the tag that line_to_html left open, so that it carries over from line to line. One
    // still open after the last line is closed before PRE ends.
    std::string open_tag;
    if (write_report_lines(fd, out, "<BR>\n<BR>\n<BR>\n", [&open_tag](const open_report_state& r) {
            return line_to_html(r.line, r.line_length, open_tag);
        }) < 0)
        return -1;
    if (!open_tag.empty())
        out += "</" + open_tag + ">\n";
    out += "</PRE></BODY>\n</HTML>\n";
    return write_all(fd, out);
}

std::string private_temp_file(const char* suffix)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty())
        return "";
    std::string name(dir.size() + 64, '\0');
    if (create_temp_file(dir.c_str(), name.data(), int(name.size()), suffix, 1) != 0)
        return "";
    name.resize(std::strlen(name.c_str()));
    return name;
}

namespace {

// The HTML page as text, by html2text at the width: 0, or -1 after the
// message saying why.
int html_to_text(const std::string& page, int width, std::string& text)
{
    const std::string html_file = private_temp_file(".tmphtm");
    const std::string text_file = html_file.empty() ? "" : private_temp_file(".tmptxt");
    if (text_file.empty()) {
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_CREATE_FILE), private_temp_dir().c_str(),
                      message_text(PM_ERRNO), errno);
        if (!html_file.empty())
            ::unlink(html_file.c_str());
        return -1;
    }
    const std::string width_text = std::to_string(width);
    const char* argv[] = {"html2text", "-nobs", "-width", width_text.c_str(), "-o", text_file.c_str(),
                          html_file.c_str(), nullptr};
    // Each step runs only if the one before it succeeded, and the failing one shows its own
    // message. rc becomes 0 only once the text was read back, and both files are removed in either
    // case.
    int rc = -1;
    if (platform::replace_file(html_file, page, 0600) != 0) {
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_ERROR_WRITING_TO), html_file.c_str(), message_text(PM_ERRNO),
                      errno);
    } else if (const int status = run_and_wait(argv[0], argv, nullptr); status < 0) {
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_RUN), argv[0], message_text(PM_ERRNO), errno);
    } else if (status != 0) {
        // A program ended by a signal has no exit status, so 128 plus the signal number is shown:
        // signal 9 gives 137.
        tell_user_fmt("'%s' %s %d", argv[0], message_text(PM_ENDED_WITH_STATUS),
                      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    } else if (platform::read_file(text_file, text) != 0) {
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_OPEN_THE_FILE), text_file.c_str(),
                      message_text(PM_ERRNO), errno);
    } else {
        rc = 0;
    }
    ::unlink(html_file.c_str());
    ::unlink(text_file.c_str());
    return rc;
}

}  // namespace

int convert_xml_report(int fd, bool keep, bool html)
{
    const open_report_state& r = open_report_state_of();
    const int width = r.width > 0 ? r.width : 80;
    const std::string report = local_report_path();
    // The copies of a file server's report go with the conversion.
    auto remove_copies = [&] {
        // Without the remote flag, report is the original file itself, so this test keeps the
        // conversion from deleting it and its style sheet.
        if (spool_access().remote && !report.empty()) {
            ::unlink(report.c_str());
            ::unlink((report.substr(0, report.size() - 4) + ".xsl").c_str());
        }
    };
    std::string page, error;
    if (report.empty()) {
        tell_user_fmt("%s '%s'", message_text(PM_CANT_OPEN_THE_FILE), r.name.c_str());
        return -1;
    }
    if (render_report_html(report, page, error) != 0) {
        tell_user(error.c_str());
        remove_copies();
        return -1;
    }
    remove_copies();
    std::string result;
    if (html)
        result = page;
    else if (html_to_text(page, width, result) != 0)
        return -1;
    if (!keep) {
        std::string cleaned;
        bool line_start = true;
        // A form feed at the start of a line becomes a line feed: "a", line feed, form feed, "b"
        // ends up with an empty line before "b". A form feed after other text in a line stays.
        for (char c : result) {
            cleaned += (line_start && c == '\f') ? '\n' : c;
            line_start = c == '\n';
        }
        result.swap(cleaned);
    }
    return write_all(fd, result);
}

int convert_reports()
{
    pm_state& p = pm();
    conversion_settings& c = p.convert;
    report_list* l = report_lists().list;
    const bool tags = in_tag_mode();
    report_entry* current = l ? report_at(l->current) : nullptr;
    // Without tags the report is opened before a file name is asked for, so a failure ends the
    // call first. The branch without tags below relies on current being set.
    if (!tags && (!current || open_report(current->name, true, true) < 0))
        return -1;
    conversion_output out;
    for (;;) {
        // An operator whose file cannot be opened is asked again, with the answers set back to Y
        // and N. A batch run has its output name set beforehand and gives up at the first failure.
        if (!p.batch) {
            c.file[0] = 0;
            copy_text(c.remove_ff, "Y");
            copy_text(c.html, "N");
            if (ask_text_file() == -1 || !c.file[0])
                return -1;
            c.output = c.file;
        }
        if (open_output(out, c.output) >= 0)
            break;
        tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_CREATE_FILE), c.output.c_str(), message_text(PM_ERRNO),
                      errno);
        if (p.batch)
            return -1;
    }
    g_output_name = c.output;
    const bool keep = c.remove_ff[0] != 'Y';
    const bool html = c.html[0] == 'Y';
    int result = 1;
    if (tags) {
        bool first = true;
        for (report_entry* e = l->first_tagged; e; e = e->next_tagged) {
            // A report that cannot be opened or is still spooling is passed over. first is cleared
            // only further down, so a skipped report does not count and no page break comes ahead
            // of the first one written.
            if (open_report(e->name, false, true) < 0 || open_report_state_of().status == report_status::spooling)
                continue;
            progress_fmt("%s %s - %s", message_text(PM_NOW_CONVERTING), e->name.c_str(),
                         open_report_state_of().title.c_str());
            if (write_one_report(out.fd, keep, html, !first) < 0)
                tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_SEND_REPORT), e->name.c_str(),
                              message_text(PM_ERRNO), errno);
            first = false;
        }
    } else {
        // The question comes after the output was opened, so leaving here must close it as
        // incomplete: a new file is removed and the old one stays. A batch run converts without
        // asking.
        if (open_report_state_of().status == report_status::spooling && !p.batch && ask_spool_warning(2) != 0) {
            close_output(out, false);
            return -1;
        }
        progress_fmt("%s %s - %s", message_text(PM_NOW_CONVERTING), current->name.c_str(),
                     open_report_state_of().title.c_str());
        if (write_one_report(out.fd, keep, html, false) < 0) {
            tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_CANT_SEND_REPORT), current->name.c_str(),
                          message_text(PM_ERRNO), errno);
            result = -1;
        }
    }
    if (close_output(out, result == 1) != 0) {
        if (result == 1)
            tell_user_fmt("%s '%s' (%s=%d)", message_text(PM_ERROR_WRITING_TO), c.output.c_str(),
                          message_text(PM_ERRNO), errno);
        return -1;
    }
    tell_user_fmt("%s '%s' %s", message_text(html ? PM_HTML_FILE : PM_TEXT_FILE), c.output.c_str(),
                  message_text(PM_CREATED));
    return result;
}

// Filters with a small state machine: an escape sequence gathers in seq until its kind is clear,
// then it is written or dropped. Resets, single-digit paper source choices and form feeds outside
// sequences go, and the page set-up is added at the end.
std::string pcl_form_bytes(const std::string& in, bool wide)
{
    std::string out;
    std::string seq;  // the sequence being collected
    enum { none, esc, group, amp_l, amp_l_digit, letter_p } state = none;
    int resets = 0;
    size_t i = 0;
    auto flush = [&](char c) {
        out += seq;
        out += c;
        seq.clear();
        state = none;
    };
    while (i < in.size()) {
        const char c = in[i++];
        switch (state) {
        case none:
            if (c == escape || c == 'P') {
                seq.assign(1, c);
                state = c == escape ? esc : letter_p;
            } else if (c != '\f') {
                out += c;
            }
            continue;
        case letter_p:
            if (c == '\f') {
                out += 'P';
                seq.clear();
                state = none;
            } else if (c == escape || c == 'P') {
                out += seq;
                seq.assign(1, c);
                state = c == escape ? esc : letter_p;
            } else {
                flush(c);
            }
            continue;
        case esc:
            if (c == 'E') {
                seq.clear();
                state = none;
                // ESC E resets the printer and is dropped. The second one also ends the filter by
                // moving i to the end, so the bytes after it are ignored.
                if (++resets == 2)
                    i = in.size();
            } else if (c == '&' || c == '*' || c == '(' || c == ')') {
                seq += c;
                state = group;
            } else {
                flush(c);
            }
            continue;
        case group:
            if (seq[1] != '&' && (c == 's' || c == 'b')) {
                // A data transfer: the count's digits, the byte that ends
                // them, and for "W" that many bytes as they are.
                out += seq;
                out += c;
                seq.clear();
                state = none;
                long count = 0;
                while (i < in.size() && in[i] >= '0' && in[i] <= '9') {
                    count = count * 10 + (in[i] - '0');
                    out += in[i++];
                }
                if (i < in.size()) {
                    const char end = in[i++];
                    out += end;
                    if (end == 'W') {
                        // Raw data may contain bytes that look like escapes or form feeds, so it
                        // is copied by count and not filtered: ESC*b3W takes the next 3 bytes as
                        // they are. A count beyond the end of the input is cut to what is left.
                        const size_t n = std::min(size_t(count), in.size() - i);
                        out.append(in, i, n);
                        i += n;
                    }
                }
            } else if (seq[1] == '&' && c == 'l') {
                seq += c;
                state = amp_l;
            } else {
                flush(c);
            }
            continue;
        case amp_l:
            if (c >= '0' && c <= '9') {
                seq += c;
                state = amp_l_digit;
            } else {
                flush(c);
            }
            continue;
        case amp_l_digit:
            // The sequence goes only when a capital H follows the digit: ESC&l1H disappears, while
            // ESC&l1O is written out by flush.
            if (c == 'H') {
                // The paper source: dropped.
                seq.clear();
                state = none;
            } else {
                flush(c);
            }
            continue;
        }
    }
    // Input that ends inside a sequence still gives the bytes gathered so far.
    out += seq;
    const std::string e(1, escape);
    // Puts the cursor back to the origin and sets margins and fixed spacing, so the report sent
    // after the form does not start where the form's last command left off. Wide means 16.66
    // characters per inch at 8.5 points, otherwise the height is 12 points; both get six lines per
    // inch.
    out += e + "*p0X" + e + "*p0Y" + e + "&l1E" + e + "&a1R" + e + "&a1C" + e + "(s0P";
    out += wide ? e + "(s16.66H" + e + "(s8.5V" : e + "(s12V";
    out += e + "&k2G" + e + "&l6D";
    return out;
}

int convert_pcl_form()
{
    conversion_settings& c = pm().convert;
    if (ask_pcl_form_file() == -1)
        return -1;
    // With equal names the finished form would be renamed over its own source.
    if (std::strcmp(c.pcl_file, c.form_file) == 0)
        return -1;
    set_message_fmt("%s %s", message_text(PM_NOW_CONVERTING), c.pcl_file);
    std::string pcl;
    // The input is read in full before the output is opened, so an unreadable print file leaves an
    // existing form file untouched.
    if (platform::read_file(c.pcl_file, pcl) != 0)
        return -1;
    conversion_output out;
    if (open_output(out, c.form_file) < 0)
        return -1;
    const bool ok = platform::write_fully(out.fd, pcl_form_bytes(pcl, c.normal_wide[0] == 'W')) == 0;
    if (close_output(out, ok) != 0)
        return -1;
    tell_user_fmt("%s '%s' %s", message_text(PM_FORM_FILE_WORD), c.form_file, message_text(PM_CREATED));
    return 1;
}

// Returns 0 after setting a message, while say_option_unavailable uses tell_user and returns -1,
// so a caller that tests for a negative result sees only the other one as a failure.
int say_option_not_available()
{
    set_message_fmt("%s", message_text(PM_OPTION_NOT_AVAILABLE));
    return 0;
}

int say_option_unavailable()
{
    tell_user(message_text(PM_OPTION_UNAVAILABLE));
    return -1;
}

}  // namespace quo
