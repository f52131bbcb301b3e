/*
 * Keeps one report open and turns its file into header fields, lines and pages. Opening runs from
 * open_report through open_spool_file to read_report_header, which parses a text header and stops
 * on the first line of page 1, or hands an XML report to read_report_info. read_spool_line is the
 * base of all reading: it refills the buffer, cuts lines, follows the level and decides where a
 * page begins, while go_to_page and find_page_level reposition it through the page index. File
 * positions pass through the shared global_pos, so a position must be fetched or set right next to
 * the call that uses it. The marking and deleting functions close the read-only handle first and
 * then work by name. The converters at the end need no open report and work on the bytes of a line
 * alone.
 */
#include "printmgr/spool_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/login.h"
#include "data/access/plainfile.h"
#include "printmgr/dialogs.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"

namespace quo {

namespace {

// The functions that read, mark and delete all share this object without a lock, so they are not
// for concurrent use. A second open replaces the first report.
open_report_state g_report;

// Each of the four line codes takes the next byte with it, so scanning code has to treat the pair
// as one unit. A form feed stands alone.
constexpr uint8_t code_attribute = 1;
constexpr uint8_t code_font = 2;
constexpr uint8_t code_literal = 3;
constexpr uint8_t code_level = 4;
constexpr uint8_t form_feed = 12;

open_report_state& R() { return g_report; }

// For calls on the open handle. am_get_pos and am_goto_pos get no buffer here because the position
// travels in global_pos.
int io(int op, uint32_t flags, void* buffer, int length, int index = 0)
{
    return spool_io(op, flags, R().handle, buffer, length, nullptr, index, nullptr, 0);
}

// Name, info, handle and page index are left alone; the open functions and read_report_header look
// after those.
void clear_header()
{
    open_report_state& r = R();
    r.status = report_status::not_printed;
    r.status_letter = ' ';
    r.title.clear();
    r.job_name.clear();
    r.page_length = r.width = r.page_count = 0;
    r.form_type = pm().no_form;
    r.access_list.clear();
    r.access_room = 0;
    r.extended = false;
    r.ff_paging = false;
}

// The pointer is cleared so that go_to_page and start_new_page see that there is no index.
void free_page_index()
{
    free_item_array(R().page_index);
    R().page_index = nullptr;
}

// 'Y' means printed in an XML report alone; in a text report it falls under not printed like an
// unknown letter.
int16_t status_of_letter(char c, bool xml)
{
    switch (c) {
    case 'P': case 'p': return report_status::printed;
    case 'Y': case 'y': return xml ? report_status::printed : report_status::not_printed;
    case 'B': case 'b': return report_status::batched;
    case 'S': case 's': return report_status::spooling;
    default: return report_status::not_printed;
    }
}

// The line last read as text, without its line end.
std::string line_text()
{
    const open_report_state& r = R();
    int n = r.line_length;
    while (n > 0 && (r.line[n - 1] == '\n' || r.line[n - 1] == '\r'))
        --n;
    return std::string(reinterpret_cast<const char*>(r.line), size_t(n));
}

// Moves at past the blanks and digits, so the caller can test what follows: for "66,132" it
// returns 66 and leaves at on the comma. Without a digit, a minus sign included, the result is 0.
// The largest result, 999999999, fits the int32_t the callers store it in.
long leading_number(const std::string& s, size_t& at)
{
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
        ++at;
    // Every digit is read (what follows the number stays in place); the
    // value stops growing past nine digits.
    long v = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
        if (v < 100000000)
            v = v * 10 + (s[at] - '0');
    return v;
}

// The entities of an XML text: the named five and "&#n;" (or "&#xh;").
std::string decode_entities(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // An "&" with no ";" within the next ten characters is ordinary text. This keeps a stray
        // ampersand from swallowing the words up to some later semicolon.
        size_t semi = s.find(';', i);
        if (semi == std::string::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        long code = -1;
        if (name == "amp") code = '&';
        else if (name == "lt") code = '<';
        else if (name == "gt") code = '>';
        else if (name == "quot") code = '"';
        else if (name == "apos") code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            char* end = nullptr;
            code = (name[1] == 'x' || name[1] == 'X') ? std::strtol(name.c_str() + 2, &end, 16)
                                                      : std::strtol(name.c_str() + 1, &end, 10);
            // The number must be used up to its last digit and fit one byte: "&#65;" becomes "A",
            // while "&#300;" and "&#6z;" stay as written.
            if (!end || *end || code < 1 || code > 255)
                code = -1;
        }
        // Just the "&" is copied; the following passes copy the rest of the unknown entity.
        if (code < 0) {
            out += s[i];
            continue;
        }
        out += char(code);
        // The loop's own step then passes the semicolon. Decoded text is not scanned again, so
        // "&amp;lt;" yields "&lt;" and not "<".
        i = semi;
    }
    return out;
}

// Buffer refilled from the position in the global position buffer.
bool refill_at(const line_position& p)
{
    // The position has to be in global_pos before am_goto_pos. If that call fails, the buffer and
    // its position stay as they were.
    open_report_state& r = R();
    global_pos = p.buffer_start;
    if (io(am_goto_pos, 0, nullptr, 0) < 0)
        return false;
    r.buffer_start = p.buffer_start;
    int n = io(am_read, amf::next, r.buffer, reader_buffer_size);
    r.fill = n > 0 ? n : 0;
    // Fewer bytes may come back than the offset expects; the limit keeps at from passing fill.
    r.at = std::min(p.offset, r.fill);
    return true;
}

void start_new_page()
{
    open_report_state& r = R();
    // An entry is added just when the page is met for the first time. With page 2 current and two
    // entries, the start of page 3 goes to index 2; when page 2 is read again, the count is
    // already above r.page and nothing is added twice.
    if (r.page_index && r.page_index->count == r.page)
        append_item(r.page_index, &r.line_start);
    r.new_page_pending = false;
    r.lines_on_page = 1;
    ++r.page;
}

}  // namespace

open_report_state& open_report_state_of() { return g_report; }

// The state is rebuilt in place, so references obtained from open_report_state_of stay usable. The
// index must be freed first, since the state holds it by a plain pointer.
void reset_spool_reader()
{
    if (g_report.handle >= 0)
        close_spool_file();
    free_page_index();
    g_report.~open_report_state();
    new (&g_report) open_report_state();
}

bool is_xml_name(const std::string& name)
{
    // The length test keeps the subtraction below from wrapping. It also lets code that handles an
    // XML report cut four characters off its name.
    if (name.size() < 4)
        return false;
    std::string ext = lower_text(name.substr(name.size() - 4));
    return ext == ".xml";
}

// May be called with nothing open, and then returns 0. The name and header fields survive the
// close, but the page index does not.
int close_spool_file()
{
    open_report_state& r = R();
    int rc = 0;
    if (r.handle >= 0)
        rc = io(am_close, 0, nullptr, 0);
    r.handle = -1;
    free_page_index();
    return rc;
}

// An empty buffer forces the next line to be read from the file. The position is fetched after the
// move to the start, so buffer_start matches what that read will deliver. The page index is kept.
void rewind_spool_file()
{
    open_report_state& r = R();
    io(am_start, amf::first, nullptr, 0);
    r.fill = r.at = 0;
    r.page = 0;
    io(am_get_pos, 0, nullptr, 0);
    r.buffer_start = global_pos;
    r.line_start = {global_pos, 0};
}

int open_spool_file(const std::string& name, bool messages, bool for_writing)
{
    close_spool_file();
    open_report_state& r = R();
    r.name = name;
    r.handle = spool_io(am_open, for_writing ? 0 : amf::read_only, -1, const_cast<char*>(name.c_str()),
                        reader_buffer_size, nullptr, 0, nullptr, 0);
    // The header is cleared so that the previous report's title and status do not show under the
    // new name. The existence test picks the message: a file that is there but cannot be opened is
    // reported as a matter of privileges.
    if (r.handle < 0) {
        r.handle = -1;
        clear_header();
        const bool exists = spool_io(am_exists, 0, -1, const_cast<char*>(name.c_str()), 0, nullptr, 0, nullptr, 0) == 0;
        if (messages)
            tell_user_fmt("%s '%s'", message_text(exists ? PM_INSUFFICIENT_PRIVILEGES : PM_CANT_OPEN_THE_FILE),
                          name.c_str());
        return -1;
    }
    if (read_report_header(name) != 0) {
        close_spool_file();
        if (messages)
            tell_user_fmt("%s '%s'", message_text(PM_NOT_A_REPORT), name.c_str());
        return -1;
    }
    return r.handle;
}

int open_report(const std::string& name, bool messages, bool owner_check)
{
    open_report_state& r = R();
    r.info = spool_file_info{};
    if (open_spool_file(name, messages) < 0)
        return -1;
    if (io(am_info, 0, &r.info, 0, -1) != 0)
        r.info = spool_file_info{};
    // An XML report carries no access list in its own header. The companion must be read before
    // the check below, which looks in r.access_list.
    if (r.xml)
        r.access_list = read_access_list(name);
    // The check needs the file still open, because operator_is_owner asks the handle for the
    // owner.
    if (owner_check && !operator_may_open()) {
        close_spool_file();
        if (messages)
            tell_user_fmt("%s '%s'", message_text(PM_INSUFFICIENT_PRIVILEGES), name.c_str());
        return -1;
    }
    return r.handle;
}

// The report's owner is the operator: the file's user id here, the owner's
// name on a remote file server (which was told the login name).
bool operator_is_owner()
{
    const open_report_state& r = R();
    if (spool_access().remote) {
        const std::string& me = login().login_name;
        // An empty login name matches nobody. A name that fills the field is refused too, since it
        // could not be told from a longer owner name cut to fit.
        return !me.empty() && me.size() < sizeof r.info.owner_name - 1 && me == r.info.owner_name;
    }
    struct stat st;
    // Asking the open handle, not the path, gives the owner of the very file being read, even if
    // the path has since come to name another.
    return r.handle >= 0 && ::fstat(r.handle, &st) == 0 && st.st_uid == ::getuid();
}

bool operator_owns_report() { return login().security_level >= 9 || operator_is_owner(); }

bool operator_may_open()
{
    return operator_owns_report() || name_in_list(login().login_name, R().access_list);
}

bool name_in_list(const std::string& name, const std::string& list)
{
    // Without a login name no list grants anything.
    if (name.empty())
        return false;
    // Names are separated by commas, blanks or tabs, as the grant dialog
    // splits them.
    const char* separators = ", \t";
    // Each name is compared over its whole length, so "ann" does not match "anna". For "ann, bob"
    // the names lie at 0 to 3 and 5 to 8; the list's size stands in as the end of the last one.
    for (size_t from = list.find_first_not_of(separators); from != std::string::npos;) {
        const size_t end = std::min(list.find_first_of(separators, from), list.size());
        if (list.compare(from, end - from, name) == 0)
            return true;
        from = list.find_first_not_of(separators, end);
    }
    return false;
}

// The name must end in a four-character extension, which is_xml_name has made sure of for reports
// flagged as XML. A companion that cannot be opened or read gives "", which leaves access to the
// owner and level 9.
std::string read_access_list(const std::string& report)
{
    std::string acl = report.substr(0, report.size() - 4) + ".acl";
    char record[81] = {};
    // The top four bits carry the server slot plus one, so that 0 can mean local: slot 0 gives
    // 0x10000000, slot 2 gives 0x30000000. The same flags go with the read and the close.
    const uint32_t flags = amf::read_only | (spool_access().remote ? uint32_t(spool_access().server_slot + 1) << 28 : 0);
    int fd = text_file_io(am_open, flags, 0, acl.data(), 80, nullptr, 0, nullptr, 0);
    if (fd < 0)
        return "";
    std::string out;
    // Success is 0 for this read, unlike the report reads, which return a byte count.
    if (text_file_io(am_read, amf::next | flags, fd, record, 80, nullptr, 0, nullptr, 0) == 0) {
        out.assign(record, strnlen(record, 80));
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    text_file_io(am_close, flags, fd, nullptr, 80, nullptr, 0, nullptr, 0);
    return out;
}

// Returns -1 when either of the first two text lines is missing or the first is empty. The reading
// state is reset before the first line is read, because read_spool_line already consults the
// paging fields.
int read_report_header(const std::string& name)
{
    open_report_state& r = R();
    clear_header();
    free_page_index();
    r.page_index = new_item_array(15, int32_t(sizeof(line_position)), 10);
    rewind_spool_file();
    // In header mode lines are not counted towards a page. A line beginning with a form feed still
    // starts page 1 and enters it in the index.
    r.header_mode = true;
    r.lines_on_page = 0;
    r.page_broken = false;
    r.new_page_pending = false;
    r.xml = false;
    r.running_level = 0;
    r.line_length = 0;
    if (is_xml_name(name)) {
        r.xml = true;
        r.header_mode = false;
        return read_report_info();
    }
    if (read_spool_line() <= 0)
        return -1;
    std::string first = line_text();
    if (first.empty())
        return -1;
    r.status_letter = first[0];
    r.status = status_of_letter(first[0], false);
    // Both fields are cuts of the same text after the status letter; the job name just keeps more
    // of it.
    r.title = first.substr(1, 49);
    r.job_name = first.substr(1, 99);
    if (read_spool_line() <= 0)
        return -1;
    std::string second = line_text();
    size_t at = 0;
    r.page_length = int32_t(std::min<long>(leading_number(second, at), max_page_length));
    if (at < second.size() && second[at] == ',') {
        ++at;
        r.width = int32_t(leading_number(second, at));
    }
    // Lines 3 to 5, while the file goes on and no page has begun.
    for (int n = 3; n <= 5; ++n) {
        // The line with the form feed has been consumed here, but page 1 is indexed by then, and
        // go_to_page(1) below returns to its start.
        if (read_spool_line() <= 0 || r.line[0] == form_feed)
            break;
        std::string text = line_text();
        if (n == 3) {
            size_t p = 0;
            r.page_count = int32_t(leading_number(text, p));
        } else if (n == 4) {
            r.extended = true;
            std::string form = text.substr(0, 49);
            r.form_type = is_blank_text(form.c_str()) ? pm().no_form : form;
        } else {
            // The room is measured before the blanks are trimmed, so it tells how many characters
            // the line occupies in the file and not how long the list is.
            r.access_room = int(text.size());
            r.access_list = text.substr(0, 80);
            while (!r.access_list.empty() && r.access_list.back() == ' ')
                r.access_list.pop_back();
        }
    }
    // A form feed as the last line read settles the paging. Otherwise, after a header of four
    // lines or more, the next byte is looked at without consuming it, with a refill if the header
    // ended exactly at the buffer's end.
    if (r.line_length > 0 && r.line[0] == form_feed) {
        r.ff_paging = true;
    } else if (r.extended) {
        if (r.at >= r.fill) {
            io(am_get_pos, 0, nullptr, 0);
            r.buffer_start = global_pos;
            int n = io(am_read, amf::next, r.buffer, reader_buffer_size);
            r.fill = n > 0 ? n : 0;
            r.at = 0;
        }
        r.ff_paging = r.at < r.fill && r.buffer[r.at] == form_feed;
    }
    // A report paged by form feeds passes its page length on to the print request and the print
    // manager's own settings.
    if (r.ff_paging && r.page_length > 0) {
        const int length = std::min<int>(r.page_length, max_page_length);
        std::snprintf(pm().request.page_length, sizeof pm().request.page_length, "%d", length);
        pm().page_length = length;
        std::snprintf(pm().page_length_text, sizeof pm().page_length_text, "%d", length);
    }
    // A header without a length falls back on the print manager's page length for counting.
    r.count_length = r.page_length > 0 ? r.page_length : pm().page_length;
    r.header_mode = false;
    // No form feed will announce page 1 in a counted report, so the next line read has to begin
    // it.
    if (!r.ff_paging)
        r.new_page_pending = true;
    // The result is not used: a report with a header and no lines still opens.
    go_to_page(1);
    return 0;
}

// Reads at most 20 lines and stops early at the first tag that ends the block or begins the body.
// A file that ends sooner gives -1.
int read_report_info()
{
    open_report_state& r = R();
    for (int n = 0; n < 20; ++n) {
        if (read_spool_line() <= 0)
            return -1;
        std::string line = line_text();
        // Each "<" of the line is tried, so several fields may share one line. A value has to lie
        // on the line of its tag.
        for (size_t lt = line.find('<'); lt != std::string::npos; lt = line.find('<', lt + 1)) {
            auto tag = [&](const char* t) { return line.compare(lt, std::strlen(t), t) == 0; };
            auto text_after = [&](const char* t, size_t n) {
                size_t from = lt + std::strlen(t);
                size_t end = line.find('<', from);
                // Entities are decoded before the cut, so "&amp;" counts as one character of the
                // limit and is never cut in half.
                return decode_entities(line.substr(from, end == std::string::npos ? std::string::npos : end - from))
                    .substr(0, n);
            };
            auto number_after = [&](const char* t) {
                size_t at = lt + std::strlen(t);
                return int32_t(leading_number(line, at));
            };
            if (tag("<detail>") || tag("<page_header>") || tag("</report_info>"))
                return 0;
            if (tag("<title>"))
                r.title = text_after("<title>", 49);
            else if (tag("<length>"))
                r.page_length = std::min<int32_t>(number_after("<length>"), max_page_length);
            else if (tag("<width>"))
                r.width = number_after("<width>");
            else if (tag("<page_count>"))
                r.page_count = number_after("<page_count>");
            else if (tag("<form_type>")) {
                std::string form = text_after("<form_type>", 49);
                r.form_type = is_blank_text(form.c_str()) ? pm().no_form : form;
            } else if (tag("<printed>") && lt + 9 < line.size()) {
                char c = line[lt + 9];
                r.status_letter = c;
                // The letter is kept whatever it is, but an unknown one such as "N" leaves the
                // status at the not printed set by clear_header.
                if (std::strchr("YyPpBbSs", c))
                    r.status = status_of_letter(c, true);
            }
        }
    }
    return 0;
}

// Stores the line with its line feed and its codes, but without carriage returns. A line longer
// than maximum - 1 bytes comes back in pieces over several calls. After a successful read the page
// fields describe the line returned; at the end of the file they stay untouched.
int read_spool_line(int maximum)
{
    open_report_state& r = R();
    if (maximum > max_spool_line + 1)
        maximum = max_spool_line + 1;
    int len = 0;
    bool literal = false, argument = false, level_argument = false;
    bool has_level = false;
    while (true) {
        if (r.at >= r.fill) {
            if (r.handle < 0)
                break;
            // The position must be taken before the read moves it; the index entries are built
            // from it.
            io(am_get_pos, 0, nullptr, 0);
            r.buffer_start = global_pos;
            int n = io(am_read, amf::next, r.buffer, reader_buffer_size);
            r.fill = n > 0 ? n : 0;
            r.at = 0;
            if (r.fill == 0)
                break;
        }
        const uint8_t c = r.buffer[r.at];
        // A byte that belongs to a code is data: a CR, LF or form feed after 0x03, for example, is
        // stored and neither dropped nor taken as an end.
        if (!literal && !argument) {
            if (c == '\r') {
                ++r.at;
                continue;
            }
            // The form feed is left in the buffer, so it becomes the first byte of the next line,
            // where the page test below looks for it.
            if (c == form_feed && len > 0)
                break;
        }
        // Taken at the first byte stored, after any refill, so the position belongs to the buffer
        // that holds the line's beginning.
        if (len == 0)
            r.line_start = {r.buffer_start, r.at};
        ++r.at;
        r.line[len++] = c;
        if (literal) {
            literal = false;
        } else if (argument) {
            argument = false;
            // A byte other than a digit after the level code is stored but leaves the level as it
            // was.
            if (level_argument && c >= '0' && c <= '9') {
                r.line_level = c - '0';
                r.running_level = r.line_level;
                has_level = true;
            }
            level_argument = false;
        } else if (c == code_attribute || c == code_font) {
            argument = true;
        } else if (c == code_level) {
            argument = level_argument = true;
        } else if (c == code_literal) {
            literal = true;
        } else if (c == '\n') {
            break;
        }
        if (len >= maximum - 1)
            break;
    }
    r.line_length = len;
    r.line[len] = 0;
    if (len == 0)
        return 0;
    // A level stays in force until another code changes it, so a line without one inherits it.
    if (!has_level)
        r.line_level = r.running_level;
    if (!r.header_mode)
        ++r.lines_on_page;
    if (r.line[0] == form_feed || (!r.ff_paging && r.new_page_pending)) {
        start_new_page();
    } else if (!r.ff_paging && !r.header_mode && r.lines_on_page > r.count_length && r.count_length > 0) {
        start_new_page();
        r.page_broken = true;
    }
    return len;
}

// Returns 1 with the first line of the page in r.line, or 0 when the file ends before it. Numbers
// below 1 mean page 1.
int go_to_page(int n)
{
    open_report_state& r = R();
    if (n < 1)
        n = 1;
    if (n == 1) {
        r.new_page_pending = true;
        r.running_level = 1;
    }
    // Level 0 stands for unknown. It is worked out by reading from page 1, and level 1 is assumed
    // if that does not reach the page.
    if (r.running_level == 0 && !find_page_level(n))
        r.running_level = 1;
    // Counted after the level search, since that may have added pages to the index.
    const int indexed = r.page_index ? r.page_index->count : 0;
    if (n > indexed) {
        // Forward from the last page met, reading until page n begins.
        if (indexed > 0) {
            // The last known page is read again from its start, so the page number is set one
            // lower. With three pages indexed and n = 5, r.page starts at 2, the first line makes
            // it 3, and reading on adds pages 4 and 5.
            refill_at(*static_cast<line_position*>(item_at(r.page_index, indexed - 1)));
            r.page = indexed - 1;
            r.new_page_pending = !r.ff_paging;
        }
        while (r.page < n)
            if (read_spool_line() <= 0)
                return 0;
        return 1;
    }
    refill_at(*static_cast<line_position*>(item_at(r.page_index, n - 1)));
    r.page = n - 1;
    // In a counted report the flag makes the next line begin the page; with form feeds the page's
    // first byte does it.
    r.new_page_pending = !r.ff_paging;
    return read_spool_line() > 0 ? 1 : 0;
}

// Finds the level in force where a page begins by reading from page 1 up to it. The result stays
// in running_level, which is therefore not put back; the return value tells whether the page was
// reached.
int find_page_level(int page)
{
    open_report_state& r = R();
    if (!r.page_index || r.page_index->count == 0)
        return 0;
    // Where the reader stands, put back afterwards.
    const line_position here{r.buffer_start, r.at};
    const int saved_page = r.page, saved_lines = r.lines_on_page, saved_length = r.line_length;
    const int saved_level = r.line_level;
    const bool saved_pending = r.new_page_pending;
    uint8_t saved_line[sizeof r.line];
    std::memcpy(saved_line, r.line, sizeof saved_line);
    r.running_level = 1;
    refill_at(*static_cast<line_position*>(item_at(r.page_index, 0)));
    r.page = 0;
    r.new_page_pending = !r.ff_paging;
    int reached = 0;
    int level = 1;
    while (read_spool_line() > 0) {
        if (r.page >= page) {
            reached = 1;
            break;
        }
        // Noted after the page test, so the line that begins the wanted page does not count: for
        // page 3 this is the level after the last line of page 2.
        level = r.running_level;
    }
    // This refills the buffer from the file, so the saved line and counters are copied back
    // separately.
    refill_at(here);
    std::memcpy(r.line, saved_line, sizeof saved_line);
    r.line_length = saved_length;
    r.line_level = saved_level;
    r.page = saved_page;
    r.lines_on_page = saved_lines;
    r.new_page_pending = saved_pending;
    r.running_level = level;
    return reached;
}

// Writes at the file's current position, so the report has to be open for writing and positioned
// by the caller.
int write_spool_bytes(const void* bytes, int length) { return io(am_write, 0, const_cast<void*>(bytes), length); }

int mark_report_printed(bool printed)
{
    open_report_state& r = R();
    // Nothing has been closed or changed yet when the operator refuses, so the report stays open
    // as it was.
    if (r.status == report_status::spooling && ask_spool_warning(1) != 0)
        return -1;
    const std::string name = r.name;
    // A batched report flagged printed keeps its batch mark ('p'); taking
    // the flag off gives it back ('B').
    const char old_letter = r.status_letter;
    char letter;
    // Marking turns 'B' into 'p' and unmarking turns 'p' into 'B'. Other text reports switch
    // between 'P' and a blank, XML reports between 'Y' and 'N'.
    if (printed)
        letter = (old_letter == 'B' || old_letter == 'b') ? 'p' : (r.xml ? 'Y' : 'P');
    else
        letter = old_letter == 'p' ? 'B' : (r.xml ? 'N' : ' ');
    // The report was opened read-only, so it has to be opened again for the write.
    close_spool_file();
    r.handle = spool_io(am_open, 0, -1, const_cast<char*>(name.c_str()), reader_buffer_size, nullptr, 0, nullptr, 0);
    if (r.handle < 0) {
        r.handle = -1;
        if (!r.xml)
            tell_user_fmt("%s '%s'", message_text(PM_CANT_REOPEN_PRINT_FILE), name.c_str());
        return 0;
    }
    bool ok = true;
    if (r.xml) {
        char head[1000];
        int n = io(am_read, amf::next, head, int(sizeof head));
        if (n > 0) {
            // One letter is replaced by one letter and the block goes back at its old length, so
            // nothing after it shifts. The bound keeps the letter's place, nine bytes after the
            // tag's start, inside the bytes read.
            for (int i = 0; i + 9 < n; ++i)
                if (std::memcmp(head + i, "<printed>", 9) == 0)
                    head[i + 9] = letter;
            // The read has moved the position; without this the block would land after itself.
            io(am_start, amf::first, nullptr, 0);
            ok = io(am_write, 0, head, n) == 0;
        }
    } else {
        // In a text report the status letter is the file's first byte, and a fresh open stands
        // there.
        ok = io(am_write, 0, &letter, 1) == 0;
        if (!ok)
            tell_user_fmt("%s '%s'", message_text(PM_CANT_WRITE_PRINT_FILE), name.c_str());
    }
    close_spool_file();
    if (!ok)
        return 0;
    // Opening again renews the header fields, so r.status agrees with the letter just written. The
    // access checks were for the caller to make.
    open_report(name, false, false);
    return 1;
}

int delete_report_files()
{
    open_report_state& r = R();
    const std::string name = r.name;
    const bool xml = r.xml;
    // Rounded up: 1 byte and 1024 bytes count as 1, 1025 bytes as 2. Size and ownership must be
    // taken before the close, as the ownership test may need the open handle.
    const long kilobytes = (long(r.info.size) + 1023) / 1024;
    const bool own = operator_is_owner();
    close_spool_file();
    int rc = spool_io(am_erase, 0, -1, const_cast<char*>(name.c_str()), 0, nullptr, 0, nullptr, 0);
    // If the report itself cannot be erased, its companions and the counters stay as they are, but
    // it is closed all the same.
    if (rc != 0)
        return rc;
    if (xml) {
        const std::string stem = name.substr(0, name.size() - 4);
        for (const char* ext : {".xsl", ".acl"}) {
            std::string companion = stem + ext;
            // The result is ignored because a report need not have either companion.
            spool_io(am_erase, 0, -1, companion.data(), 0, nullptr, 0, nullptr, 0);
        }
    }
    // The totals are adjusted here by the one report removed. Counters that would fall below zero
    // are set back to zero.
    scan_counters& c = report_scan();
    --c.files_seen;
    c.total_kb -= kilobytes;
    if (own) {
        --c.own_count;
        c.own_kb -= kilobytes;
    }
    if (c.files_seen < 0)
        c = scan_counters{};
    if (c.own_count < 0)
        c.own_count = c.own_kb = 0;
    return 0;
}

// ---- line codes ------------------------------------------------------------

namespace {

// A control character as plain text; 0 drops it.
char control_text(uint8_t c)
{
    // Line ends, form feeds and zero bytes have no text. Any control character not listed, a tab
    // included, shows as "+".
    switch (c) {
    case 0: case 10: case 12: case 13: return 0;
    case 25: return '|';
    case 26: case 28: return '-';
    default: return '+';
    }
}

// The one interpreter of line codes, shared by both converters. put receives a character and how
// often to write it, attribute the byte after 0x01; font and level codes are skipped with their
// arguments.
template <typename Put, typename Attribute>
void walk_line(const uint8_t* line, int length, Put put, Attribute attribute)
{
    int repeat = 1;
    for (int i = 0; i < length; ++i) {
        uint8_t c = line[i];
        if (c >= 0x80) {
            // The count waits for the next character and then falls back to 1: 0x85 followed by
            // "-" gives five dashes. A second count replaces the first.
            repeat = c & 0x7F;
            continue;
        }
        if (c == code_attribute || c == code_font || c == code_level) {
            if (i + 1 < length) {
                if (c == code_attribute)
                    attribute(line[i + 1]);
                // The argument must be skipped with its code, since an attribute byte such as 0x81
                // would otherwise be taken for a repeat count.
                ++i;
            }
            repeat = 1;
            continue;
        }
        if (c == code_literal) {
            if (i + 1 >= length)
                break;
            // A byte from 0x80 can be text only by this route. A waiting count applies here too,
            // so 0x83 0x03 "A" gives "AAA".
            c = line[++i];
            char t = c < 32 ? control_text(c) : char(c);
            if (t)
                put(t, repeat);
            repeat = 1;
            continue;
        }
        if (c < 32) {
            char t = control_text(c);
            if (t)
                put(t, repeat);
        } else {
            put(char(c), repeat);
        }
        repeat = 1;
    }
}

}  // namespace

std::string line_to_text(const uint8_t* line, int length)
{
    std::string out;
    walk_line(
        line, length, [&](char c, int n) { out.append(size_t(n), c); }, [](uint8_t) {});
    return out;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Quotes stay
// as they are.
std::string html_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// At most one tag is open at a time, so tags do not overlap. One still open at the end of the line
// stays in open_tag without its closing tag in the output, and the next call carries on from it.
std::string line_to_html(const uint8_t* line, int length, std::string& open_tag)
{
    std::string out;
    walk_line(
        line, length,
        [&](char c, int n) {
            for (int k = 0; k < n; ++k)
                out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        },
        [&](uint8_t a) {
            // Exactly 0x80 closes; any other closes an open tag and opens
            // the tag of its lowest bit of underline, bold and italic.
            if (!open_tag.empty()) {
                out += "</" + open_tag + ">";
                open_tag.clear();
            }
            if (a == 0x80)
                return;
            // One tag is chosen even if several bits are set: 0x83, underline and bold, gives
            // "<U>". A byte with none of the three bits just closes what was open.
            const char* tag = (a & 1) ? "U" : (a & 2) ? "B" : (a & 4) ? "I" : nullptr;
            if (tag) {
                out += std::string("<") + tag + ">";
                open_tag = tag;
            }
        });
    return out;
}

}  // namespace quo
