// Printer output: opening a printer of the printer table, decoding the
// spool stream into the printer's capability strings, pages, closing and
// handing the output to the spooler, and printing finished spool files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screens/printers.h"
#include "screens/xml_viewer.h"

namespace quo {

namespace {

// Used when the caller hands in no buffer. put_byte writes out at buffer_size - 8, so 504 bytes
// gather before a write.
constexpr int default_buffer_size = 512;

// A reference to the table's pointer, so assigning through it switches printers. The output
// routines below take no entry and work on this one, which must not be null when they run.
printer_entry*& current() { return printers().current; }

// Allocated with malloc because free_texts releases these fields with std::free. Null stays null,
// which keeps a capability the printer lacks distinct from an empty one.
char* dup_text(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

// Every text field of an entry, for copying and freeing.
std::vector<char**> text_fields(printer_entry& e)
{
    // free_texts and copy_printer_entry both rely on this list. An owned text field left out of it
    // would leak when an entry is cleared, and would be shared between an entry and its copy.
    std::vector<char**> out = {&e.is1,    &e.rs1,     &e.form,  &e.ff,      &e.lf,       &e.sgr,    &e.sgr0,
                               &e.acs,    &e.und,     &e.und0,  &e.bold,    &e.bold0,    &e.dim,    &e.dim0,
                               &e.italic, &e.italic0, &e.altchar, &e.altchar0, &e.sub,   &e.sub0,   &e.super,
                               &e.super0, &e.pitch,   &e.point, &e.home,    &e.type,     &e.overlay, &e.sysname,
                               &e.dev,    &e.lock,    &e.lpr,   &e.list,    &e.kill,     &e.xmlspool};
    for (char*& f : e.font)
        out.push_back(&f);
    return out;
}

void free_texts(printer_entry& e)
{
    for (char** p : text_fields(e)) {
        std::free(*p);
        *p = nullptr;
    }
}

// The process entry, cleared and made current (closing the output of a
// report's copy that was current).
printer_entry& fresh_process_entry()
{
    printer_entry*& cur = current();
    // Only a copy's descriptor is closed here. Its output_name stays, so select_printer can open
    // the same file again and append to it.
    if (cur && cur != &printers().process_entry && cur->output_fd >= 0) {
        ::close(cur->output_fd);
        cur->output_fd = -1;
    }
    printer_entry& e = printers().process_entry;
    // The buffer and the texts must go before the entry is overwritten, since the assignment would
    // lose their pointers. A buffer that belongs to the caller is left alone.
    if (e.buffer_owned)
        std::free(e.buffer);
    free_texts(e);
    e = printer_entry{};
    cur = &e;
    return e;
}

void set_line_defaults()
{
    char* slots = printers().line_chars;
    // The slots are indexed by the ASCII letter of a line-drawing character. Letters without a
    // better match print as '+', and open_process_entry later overrides slots from the printer's
    // acs string.
    std::memset(slots, '+', 128);
    slots['x'] = '|';
    slots['q'] = '-';
    slots['a'] = '*';
    slots['~'] = '.';
}

// The printer character of a spool line-drawing code.
char line_char(uint8_t code)
{
    static const char letters[] = "lkmjwvtunxq";
    const char* slots = printers().line_chars;
    // Codes 16 to 26 pick a letter, and the letter picks the slot. Code 25 gives letters[9], which
    // is 'x' and prints '|' by default; code 26 gives 'q' and prints '-'.
    if (code >= 16 && code <= 26)
        return slots[static_cast<unsigned char>(letters[code - 16])];
    if (code == 28)
        return slots['q'];
    return '+';
}

int write_out(printer_entry& e)
{
    if (e.used <= 0)
        return 0;
    // While pages are being skipped the buffered bytes are dropped here, so decoding runs as usual
    // and keeps its state, but nothing reaches the output.
    if (e.skip_pages > 0) {
        e.used = 0;
        return 0;
    }
    int n = e.used;
    // Emptied before writing, so after a failed write the rest of the buffer is lost and not sent
    // a second time.
    e.used = 0;
    const uint8_t* p = e.buffer;
    while (n > 0) {
        ssize_t w = ::write(e.output_fd, p, size_t(n));
        // An interrupted write is repeated, and a short one goes on from the first unwritten byte.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= int(w);
    }
    return 0;
}

// A count of 0 stores nothing and writes out what is buffered; put_byte(0, 0) is how the other
// routines flush.
int put_byte(uint8_t c, int count)
{
    printer_entry& e = *current();
    for (int i = 0; i < count; ++i) {
        e.buffer[e.used++] = c;
        if (e.used >= e.buffer_size - 8 && write_out(e) < 0)
            return -1;
    }
    if (count <= 0)
        return write_out(e);
    return 0;
}

// A null text counts as success, so a capability the printer lacks can be passed without a test.
int put_text(const char* text, int times = 1)
{
    if (!text)
        return 0;
    for (int t = 0; t < times; ++t)
        for (const char* p = text; *p; ++p)
            if (put_byte(static_cast<uint8_t>(*p), 1) < 0)
                return -1;
    return 0;
}

// Parameters of sgr and of the fonts: font, underline, 0, italic, dim,
// bold, superscript, subscript, alternate characters.
void attribute_params(int a, int* p)
{
    // For a = 0x0602 the result is 2, 1, 0, 0, 0, 1, 0, 0, 0: font 2, underlined and bold. The
    // order is fixed by the parameter numbers that the capability strings refer to.
    const int values[9] = {a & 0xF,        (a & 0x0400) != 0, 0, (a & 0x0100) != 0, (a & 0x0040) != 0,
                           (a & 0x0200) != 0, (a & 0x0020) != 0, (a & 0x0010) != 0, (a & 0x0080) != 0};
    std::memcpy(p, values, sizeof values);
}

int expand_put(const char* cap, const int* params, int count)
{
    if (!cap)
        return 0;
    char buf[512];
    return put_text(expand_capability(buf, sizeof buf, cap, params, count));
}

// Brings the printer from printer_attribute to a, sending strings for the bits that differ. It
// returns the bold and underline bits being turned on for which the printer has no string, so that
// printer_put_line can imitate them by overprinting.
int set_attributes(int a)
{
    printer_entry& e = *current();
    int params[9];
    attribute_params(a, params);
    int emulation = 0;
    if (e.sgr0) {
        const int zero[9] = {};
        expand_put(e.sgr0, zero, 9);
    }
    // A font without a string falls back to the next lower one that has one: font 3 tries 3, 2, 1,
    // then 0.
    if ((a & 0xF) != (e.printer_attribute & 0xF) || !e.sgr) {
        for (int f = a & 0xF; f >= 0; --f)
            if (e.font[f]) {
                expand_put(e.font[f], params, 9);
                break;
            }
    }
    struct change {
        int bit;
        char* on;
        char* off;
        int emulate;
    };
    // The last column is the bit to report when the string is missing. Where it is 0 there is no
    // imitation, and the text prints without that attribute.
    const change changes[] = {{0x0400, e.und, e.und0, 0x0400},   {0x0200, e.bold, e.bold0, 0x0200},
                              {0x0040, e.dim, e.dim0, 0},       {0x0100, e.italic, e.italic0, 0},
                              {0x0010, e.sub, e.sub0, 0},       {0x0020, e.super, e.super0, 0},
                              {0x0080, e.altchar, e.altchar0, 0}};
    // Comparing with printer_attribute means a caller can force every string out by first storing
    // the inverse of the wanted value there.
    for (const change& c : changes) {
        const bool was = e.printer_attribute & c.bit, now = a & c.bit;
        if (was == now)
            continue;
        if (now && !c.on && !e.sgr && c.emulate)
            emulation |= c.emulate;
        put_text(now ? c.on : c.off);
    }
    // sgr takes the whole state at once, so it goes last with all nine parameters and settles what
    // the single strings did.
    if (e.sgr)
        expand_put(e.sgr, params, 9);
    e.printer_attribute = a;
    return emulation;
}

int send_form_overlay()
{
    printer_entry& e = *current();
    if (!e.overlay)
        return 0;
    const int saved = e.printer_attribute;
    if (saved)
        set_attributes(0);
    // The forms file is opened once and stays open; each page reads it again from its start. A
    // file that can't be opened is reported once, not for each page, and doesn't stop the
    // printing.
    if (e.forms_fd < 0) {
        e.forms_fd = ::open(e.overlay, O_RDONLY | O_CLOEXEC);
        if (e.forms_fd < 0) {
            if (!e.forms_warned)
                show_message_fmt("PRINTERS: can't open forms file '%s' (errno=%d)", e.overlay, errno);
            e.forms_warned = true;
            return 0;
        }
        e.forms_warned = false;
    }
    ::lseek(e.forms_fd, 0, SEEK_SET);
    write_out(e);
    char block[2048];
    for (ssize_t n; (n = ::read(e.forms_fd, block, sizeof block)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            put_byte(static_cast<uint8_t>(block[i]), 1);
    // The forms file may have changed the printer's state, so the inverse is stored to make every
    // bit count as changed and set_attributes sends them all.
    e.printer_attribute = ~saved;
    set_attributes(saved);
    return put_text(e.home);
}

int end_page()
{
    printer_entry& e = *current();
    // Without a form string, sheet feeding or an unset length, the page is filled with line feeds:
    // with length 66 after 60 lines, six are sent. Otherwise a form feed ends the page, but not
    // when the lines have filled it exactly, unless sheets are fed.
    if (e.form || e.page_length <= 0 || e.sheet_feed) {
        if (e.line_count != e.page_length || e.sheet_feed)
            put_text(e.ff ? e.ff : "\f");
    } else {
        while (e.line_count < e.page_length) {
            put_text(e.lf ? e.lf : "\r\n");
            ++e.line_count;
        }
    }
    e.line_count = 0;
    return put_byte(0, 0);
}

// A page counted for the pages to skip and to print: -2 when the pages to
// print are done.
int count_page()
{
    printer_entry& e = *current();
    if (e.skip_pages > 0) {
        // With skip_pages at 2 the first page end leaves 1 and the second reaches 0. The skipped
        // page's rest is then discarded, and the attributes are sent again because the strings
        // sent while skipping were dropped.
        if (--e.skip_pages == 0) {
            e.used = 0;
            const int a = e.printer_attribute;
            e.printer_attribute = ~a;
            set_attributes(a);
        }
        // The caller sends no form feed for a skipped page, so printing starts at the top of the
        // first wanted one.
        return 0;
    }
    // Zero at the start means no limit. With 2, the first page end returns 1 and the second stores
    // -1, which makes later calls of printer_put_line return -2 at once.
    if (e.pages_to_print > 0 && --e.pages_to_print == 0) {
        e.pages_to_print = -1;
        return -2;
    }
    return 1;
}

int line_feed()
{
    printer_entry& e = *current();
    if (put_text(e.lf ? e.lf : "\r\n") < 0)
        return -1;
    if (!e.sysname && !e.dev && put_byte(0, 0) < 0)
        return -1;
    ++e.line_count;
    // A negative length counts pages by lines and sends no form feed: with -66, the 66th line feed
    // counts a page and starts again at 0.
    if (e.page_length < 0 && e.line_count >= -e.page_length) {
        e.line_count = 0;
        if (count_page() == -2)
            return -2;
    }
    return 0;
}

// The attribute is kept; only a half-read code sequence is forgotten.
void reset_decoder(printer_entry& e)
{
    e.repeat = 0;
    e.expect_font = e.expect_attribute = e.literal_next = e.expect_option = 0;
}

// Decodes the spool stream into the printer's strings. pass 0 prints;
// 0x200 and 0x400 are the bold and underline emulation passes. The
// emulation bits collected (decoding stops at the line end), 0, -1 or -2;
// line feeds of a line end left for the caller in feeds.
int decode(const uint8_t* bytes, int length, int pass, int& feeds)
{
    // The pending count and the expect flags live in the entry, not in local variables, so a code
    // sequence may be split between two calls.
    printer_entry& e = *current();
    int emulation = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (e.expect_font) {
            e.expect_font = 0;
            // Only noted here. The strings go out with a following attribute byte, whose
            // comparison with printer_attribute includes the font bits.
            e.attribute = (e.attribute & ~0xF) | (b & 0xF);
            continue;
        }
        if (e.expect_attribute) {
            e.expect_attribute = 0;
            // The byte replaces all attributes and keeps the font. With font 2, the byte 0x03
            // gives 0x0602, underline and bold.
            int a = e.attribute & 0xF;
            if (b & 0x01) a |= 0x0400;
            if (b & 0x02) a |= 0x0200;
            if (b & 0x04) a |= 0x0100;
            if (b & 0x08) a |= 0x0040;
            if (b & 0x10) a |= 0x0010;
            if (b & 0x20) a |= 0x0020;
            if (b & 0x40) a |= 0x0080;
            e.attribute = a;
            // The emulation passes leave the printer's attributes alone; they only track which
            // characters have them.
            if (pass == 0 && a != e.printer_attribute)
                emulation |= set_attributes(a);
            continue;
        }
        if (e.expect_option) {
            e.expect_option = 0;
            e.option_byte = b;
            continue;
        }
        // A byte of 0x80 or more is data when a count or a literal mark comes before it. So 0x83
        // 0xC4 prints the byte 0xC4 three times, and 0x85 'A' prints five A's.
        if (e.repeat || b < 0x80 || e.literal_next) {
            const int count = e.repeat ? e.repeat : 1;
            const bool literal = e.literal_next;
            e.literal_next = 0;
            if (b > 31 || literal) {
                // An emulation pass puts one character in each column, a space where the attribute
                // is off, so that the overprinted ones land on their originals.
                for (int n = 0; n < count; ++n) {
                    uint8_t out = b;
                    if (pass == 0x200)
                        out = (e.attribute & 0x0200) ? b : ' ';
                    else if (pass == 0x400)
                        out = (e.attribute & 0x0400) ? '_' : ' ';
                    if (put_byte(out, 1) < 0)
                        return -1;
                }
            } else if (b == 0) {
                e.attribute = 0;
                if (pass == 0 && e.printer_attribute != 0)
                    emulation |= set_attributes(0);
            } else if (b == 1) {
                e.expect_attribute = 1;
            } else if (b == 2) {
                e.expect_font = 1;
            } else if (b == 4) {
                e.expect_option = 1;
            } else if (b == 3) {
                e.literal_next = 1;
                continue;  // the pending count stays for the literal
            } else if (b == 9) {
                for (int n = 0; n < count; ++n)
                    put_byte('\t', 1);
            } else if (b == 10) {
                // The line feeds are held back when the line must be overprinted, since the
                // printer has to stay on it. Bytes after this line end are not decoded, so a call
                // should hold a single line.
                e.repeat = 0;
                if (pass != 0 || emulation) {
                    feeds = count;
                    return emulation;
                }
                for (int n = 0; n < count; ++n) {
                    int rc = line_feed();
                    if (rc < 0)
                        return rc;
                }
            } else if (b == 12) {
                // Pages are counted in pass 0 alone; counting them in the emulation passes too
                // would count a page end twice.
                if (pass == 0) {
                    for (int n = 0; n < count; ++n) {
                        int rc = count_page();
                        if (rc == -2)
                            return -2;
                        if (rc == 1) {
                            end_page();
                            send_form_overlay();
                        }
                        e.line_count = 0;
                    }
                }
            } else if (b != 13) {
                // Other control codes are line-drawing characters. An emulation pass puts spaces
                // for them to keep the columns.
                for (int n = 0; n < count; ++n)
                    put_byte(pass ? ' ' : static_cast<uint8_t>(line_char(b)), 1);
            }
            e.repeat = 0;
            continue;
        }
        // The low seven bits repeat the next byte: 0x85 stores 5. 0x80 stores 0, which counts as
        // no repeat.
        e.repeat = b & 0x7F;
    }
    return emulation;
}

std::string setting_or(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset.
    std::string v = platform::env_or_empty(name);
    return v.empty() ? fallback : v;
}

int run_spooler(int copies)
{
    printer_entry& e = *current();
    std::vector<std::string> words;
    const std::string count = std::to_string(copies < 1 ? 1 : copies);
    if (e.lpr) {
        // The template is split into words first, so that a name put into
        // it stays one argument.
        std::string word;
        for (const char* p = e.lpr;; ++p) {
            // Any byte up to the space ends a word, and there is no quoting in the template.
            if (!*p || static_cast<unsigned char>(*p) <= ' ') {
                if (!word.empty() && words.size() < 20)
                    words.push_back(word);
                word.clear();
                if (!*p)
                    break;
                continue;
            }
            word += *p;
        }
        for (std::string& w : words) {
            std::string out;
            for (size_t i = 0; i < w.size(); ++i) {
                // With the word "$0" and the queue "Laser 1", the argument is the single word
                // "Laser 1". "$1" is the output file, "$2" the copies and "$$" a dollar sign; any
                // other pair stays as written.
                if (w[i] == '$' && i + 1 < w.size()) {
                    char c = w[i + 1];
                    if (c == '0') { out += e.sysname ? e.sysname : ""; ++i; continue; }
                    if (c == '1') { out += e.output_name; ++i; continue; }
                    if (c == '2') { out += count; ++i; continue; }
                    if (c == '$') { out += '$'; ++i; continue; }
                }
                out += w[i];
            }
            w = out;
        }
    } else {
        // The setting replaces the program name alone, as one argument, so options can't be added
        // through it.
        words = {setting_or("QUOLP", "lp"), "-d", e.sysname ? e.sysname : "", "-o", "raw", "-n", count, "-t",
                 e.title.empty() ? "QUOLAN report" : e.title, e.output_name};
    }
    auto remove_temp = [&] {
        if (!e.output_name.empty())
            ::unlink(e.output_name.c_str());
    };
    if (words.empty()) {
        show_message_ack("Empty printer spooler command line - can't print");
        remove_temp();
        return -1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    int status = run_and_wait(argv[0], argv.data(), nullptr);
    // A negative status means the spooler did not run, and the output is removed, unlike after a
    // spooler that ran and failed.
    if (status < 0) {
        show_message_ack("Can't run line printer spooler '%s'", argv[0]);
        remove_temp();
        return -1;
    }
    if (status != 0) {
        // The output stays, so that it can be printed again.
        show_message_ack("Error printing file (status %d) - %s", status >> 8, e.output_name.c_str());
        return -1;
    }
    if (!e.leave)
        remove_temp();
    return 0;
}

void free_buffer(printer_entry& e)
{
    // A caller's buffer is only forgotten, not freed. Clearing both fields makes a second call
    // harmless.
    if (e.buffer_owned)
        std::free(e.buffer);
    e.buffer = nullptr;
    e.buffer_owned = 0;
}

}  // namespace

// Returns 1 to try the lock again and 0 to give up. The first five calls wait two seconds each;
// the sixth asks the user, or gives up in batch mode. The count restarts there, so a yes brings
// five more waits.
int ask_printer_in_use(const char* name)
{
    printer_table_state& s = printers();
    printer_entry& e = *current();
    if (!s.in_use_shown) {
        char text[600];
        std::snprintf(text, sizeof text, "PRINTER %s (%s) IS IN USE", name, e.dev ? e.dev : "");
        set_message_line(text);
        s.in_use_shown = true;
    }
    if (++s.in_use_calls <= 5) {
        if (s.wait_seconds)
            s.wait_seconds(2);
        else
            sleep_seconds(2);
        return 1;
    }
    s.in_use_calls = 0;
    if (messages_state().batch_mode)
        return 0;
    return ask_yes_no("QUOLAN", 0, "RETRY (Y/N)?") == 0 ? 1 : 0;
}

// Returns -1 in every case, so that a caller can return its result directly as the failure.
int abort_printer(bool show_error)
{
    printer_entry* e = current();
    if (!e)
        return -1;
    // Shown before anything is closed, because a later call could change errno.
    if (show_error)
        show_message_ack("Error writing to print file/device '%s' (errno=%d)", e->output_name.c_str(), errno);
    if (e->output_fd >= 0) {
        ::close(e->output_fd);
        e->output_fd = -1;
        // Only a spool file is deleted. Without sysname, output_name is the path of the device
        // itself.
        if (e->sysname && !e->output_name.empty())
            ::unlink(e->output_name.c_str());
    }
    if (e->forms_fd >= 0) {
        ::close(e->forms_fd);
        e->forms_fd = -1;
    }
    if (!e->sysname && e->dev && e->lock)
        ::unlink(e->lock);
    return -1;
}

namespace {

int open_process_entry(const char* given, int length, int width, uint8_t* buffer, int size, int skip, int print,
                       const char* form_type, const char* type, const char* overlay, int extra)
{
    // The defaults come first because the acs string, known only after the printer's entries are
    // read, overrides some of them.
    set_line_defaults();
    printer_entry& e = fresh_process_entry();
    e.output_fd = e.forms_fd = -1;
    if (buffer) {
        e.buffer = buffer;
        e.buffer_size = size;
    } else {
        e.buffer = static_cast<uint8_t*>(std::malloc(default_buffer_size));
        if (!e.buffer) {
            show_message_ack("printcap: can't allocate memory (errno=%d)", errno);
            return -1;
        }
        e.buffer_size = default_buffer_size;
        e.buffer_owned = 1;
    }
    char name[max_path + 1];
    std::snprintf(name, sizeof name, "%s", given ? given : "");
    for (char* p = name; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    std::string printer_type;
    if (std::strcmp(name, "quoclient") == 0) {
        printer_type = type ? type : platform::env_or_empty("QUOSLAVE");
        if (!printer_type.empty() && read_printcap_entry(printer_type.c_str()) != 0)
            return -1;
    } else {
        if (read_printer_entry(name) != 0)
            return -1;
        // The printer entry has to be read before the capabilities, since it may supply the type.
        // The caller's type wins over the entry's, and "dumb" is the last choice.
        printer_type = type ? type : e.type ? e.type : "dumb";
        for (char& c : printer_type)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (read_printcap_entry(printer_type.c_str()) != 0)
            return -1;
        // These two names are not paths to open. With dev cleared and no sysname, the open below
        // ends with the message that slave printing is not supported.
        if (e.dev && (std::strcmp(e.dev, "slave") == 0 || std::strcmp(e.dev, "quoclient") == 0)) {
            std::free(e.dev);
            e.dev = nullptr;
        }
    }
    auto fail = [](const char* format, const char* arg) {
        show_message_ack(format, arg, errno);
        return abort_printer(false);
    };
    // With sysname the output gathers in a temporary file, which close_printer hands to the
    // spooler. Without it the bytes go straight to the device, under its lock file if one is
    // named.
    if (e.sysname) {
        if (!e.no_form_type && check_form_type(e.sysname, form_type) != 0)
            return abort_printer(false);
        char temp[max_path + 1];
        if (create_temp_file(nullptr, temp, sizeof temp, ".prn", 1) != 0) {
            show_message_ack("Can't get temp. spool name (errno=%d)", errno);
            return abort_printer(false);
        }
        e.output_name = temp;
        // There is no O_CREAT, so the file must already exist from create_temp_file; O_NOFOLLOW
        // refuses a symbolic link in its place.
        e.output_fd = ::open(temp, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (e.output_fd < 0)
            return fail("Can't create '%s' (errno=%d)", temp);
    } else {
        if (!e.dev) {
            show_message_ack("SLAVE printing is not supported");
            return abort_printer(false);
        }
        if (!e.no_form_type && check_form_type(e.dev, form_type) != 0)
            return abort_printer(false);
        if (e.lock) {
            // Testing for the lock and taking it are one step.
            while (platform::create_exclusive(e.lock, 0600) != 0) {
                if (errno != EEXIST)
                    return fail("Can't create printer lock file '%s' (errno=%d)", e.lock);
                if (!ask_printer_in_use(name)) {
                    clear_message_line();
                    printers().in_use_shown = false;
                    // Returns without abort_printer, which would delete the lock file that the
                    // other user still holds.
                    return -1;
                }
            }
            printers().in_use_shown = false;
            printers().in_use_calls = 0;
        }
        e.output_fd = ::open(e.dev, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (e.output_fd < 0)
            return fail("Can't open printer device '%s' (errno=%d)", e.dev);
        e.output_name = e.dev;
    }
    // acs is read in pairs, a letter and its printer character: "x!" makes vertical lines print as
    // '!'. Only letters from 'A' to 127 are taken, which stays within the 128 slots, and an odd
    // last character is ignored.
    if (e.acs)
        for (const char* p = e.acs; p[0] && p[1]; p += 2)
            if (static_cast<unsigned char>(p[0]) >= 'A' && static_cast<unsigned char>(p[0]) < 128)
                printers().line_chars[static_cast<unsigned char>(p[0])] = p[1];
    const int one[1] = {1};
    if (e.is1 && expand_put(e.is1, one, 1) < 0)
        return abort_printer(true);
    if (length < 1 && e.def_length > 0)
        length = e.def_length;
    if (e.form && length > 0) {
        const int params[5] = {length, width, 0, 0, 1};
        if (expand_put(e.form, params, 5) < 0)
            return abort_printer(true);
    }
    // Pretends that every attribute and another font are on, so that set_attributes(0) sends all
    // the off strings and font 0 and the printer starts in a known state.
    e.printer_attribute = 0x7FF;
    set_attributes(0);
    reset_decoder(e);
    e.attribute = 0;
    e.extra = extra;
    e.page_length = length;
    e.line_count = 0;
    e.skip_pages = static_cast<int16_t>(skip);
    e.pages_to_print = static_cast<int16_t>(print);
    if (e.cap_sheet_feed)
        e.sheet_feed = 1;
    // Duplicated because free_texts will free the field; the caller keeps its own string.
    if (overlay) {
        std::free(e.overlay);
        e.overlay = dup_text(overlay);
    }
    // This covers the first page. For later ones decode sends the overlay after each form feed.
    if (e.overlay) {
        write_out(e);
        send_form_overlay();
    }
    return 0;
}

}  // namespace

// A printer that cannot be opened keeps no output buffer: nothing closes it.
int open_printer(const char* given, int length, int width, uint8_t* buffer, int size, int skip, int print,
                 const char* form_type, const char* type, const char* overlay, int extra)
{
    const int rc = open_process_entry(given, length, width, buffer, size, skip, print, form_type, type, overlay, extra);
    if (rc < 0)
        free_buffer(printers().process_entry);
    return rc;
}

int open_printer_default(const char* name, int length, int width, uint8_t* buffer, int size, int skip, int print,
                         const char* form_type)
{
    return open_printer(name, length, width, buffer, size, skip, print, form_type, nullptr, nullptr, -1);
}

int printer_put_line(const uint8_t* bytes, int length)
{
    printer_entry* e = current();
    if (!e)
        return -1;
    if (e->pages_to_print == -1)
        return -2;
    // An empty line flushes the buffer and drops an unfinished code sequence.
    if (length <= 0) {
        reset_decoder(*e);
        return put_byte(0, 0);
    }
    // The emulation passes decode the same bytes again and must start from the same decoder state.
    // Only the decoder fields are taken back from this copy; the buffer position and page counts
    // have to move on.
    const printer_entry saved = *e;
    int feeds = 0;
    int bits = decode(bytes, length, 0, feeds);
    // -2 means the wanted pages are done and leaves the printer open for closing; only -1, a
    // failed write, aborts it.
    if (bits < 0)
        return bits == -1 ? (abort_printer(true), -1) : -2;
    auto restore = [&] {
        e->attribute = saved.attribute;
        e->repeat = saved.repeat;
        e->expect_font = saved.expect_font;
        e->expect_attribute = saved.expect_attribute;
        e->literal_next = saved.literal_next;
        e->expect_option = saved.expect_option;
    };
    int ignored = 0;
    // A carriage return without a line feed goes back over the line. Two bold passes after the
    // normal one strike each bold character three times.
    if (bits & 0x0200) {
        for (int pass = 0; pass < 2; ++pass) {
            restore();
            put_byte('\r', 1);
            decode(bytes, length, 0x200, ignored);
        }
    }
    if (bits & 0x0400) {
        restore();
        put_byte('\r', 1);
        decode(bytes, length, 0x400, ignored);
    }
    // The feeds that decode held back are sent only now, when the line is complete, and they still
    // count lines and pages.
    for (int n = 0; n < feeds; ++n) {
        int rc = line_feed();
        if (rc < 0)
            return rc;
    }
    return 0;
}

printer_entry* copy_printer_entry()
{
    printer_entry* cur = current();
    if (!cur)
        return nullptr;
    // The member copy still points to the original's texts, so each one is duplicated before
    // either entry can free it.
    printer_entry* copy = new printer_entry(*cur);
    for (char** p : text_fields(*copy))
        *p = dup_text(*p);
    // The buffer and the open files go with the copy.
    cur->buffer = nullptr;
    // If the process entry kept these, the next open would free the buffer that the copy is still
    // filling.
    cur->buffer_owned = 0;
    cur->output_fd = cur->forms_fd = -1;
    current() = copy;
    return copy;
}

void free_printer_copy(printer_entry* copy)
{
    if (!copy)
        return;
    // Leaves no current printer, so that printer_put_line and close_printer return -1 until
    // another is opened or selected.
    if (current() == copy)
        current() = nullptr;
    free_buffer(*copy);
    free_texts(*copy);
    if (copy->output_fd >= 0)
        ::close(copy->output_fd);
    if (copy->forms_fd >= 0)
        ::close(copy->forms_fd);
    delete copy;
}

// Switches output between copies, which must not be null. The entry left behind has its file
// closed, but bytes waiting in its buffer stay there and are written once it is selected again.
int select_printer(printer_entry* copy)
{
    printer_entry*& cur = current();
    if (cur && cur != copy && cur != &printers().process_entry && cur->output_fd >= 0) {
        ::close(cur->output_fd);
        cur->output_fd = -1;
    }
    cur = copy;
    if (copy->output_fd < 0) {
        // Append mode continues after what the copy wrote before its file was closed.
        copy->output_fd = ::open(copy->output_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (copy->output_fd < 0) {
            show_message_ack("Can't create '%s' (errno=%d)", copy->output_name.c_str(), errno);
            return abort_printer(false);
        }
    }
    return 0;
}

int close_printer(int copies)
{
    printer_entry* e = current();
    if (!e)
        return -1;
    if (!e->no_ff && e->line_count > 0)
        end_page();
    // The attributes and the reset string must be buffered before the flush, and the flush must
    // come before the buffer is freed. A failed flush is remembered in rc while the rest of the
    // closing goes on.
    set_attributes(0);
    const int reset[4] = {0, 0, 0, 1};
    expand_put(e->rs1, reset, 4);
    int rc = put_byte(0, 0);
    free_buffer(*e);
    if (e->output_fd >= 0) {
        // A write error can show up only at the close, so its failure counts as well.
        if (::close(e->output_fd) != 0)
            rc = -1;
        e->output_fd = -1;
    }
    if (e->forms_fd >= 0) {
        ::close(e->forms_fd);
        e->forms_fd = -1;
    }
    // The spooler reads the file by name, so it runs after the flush and the close. A device's
    // lock is likewise removed only once the device is closed.
    if (e->sysname) {
        if (run_spooler(copies) != 0)
            rc = -1;
    } else if (e->dev && e->lock) {
        ::unlink(e->lock);
    }
    return rc;
}

// Takes one of three ways: the entry's xmlspool goes to its own program, an .xml file without an
// lpr template to the report printer, and anything else is converted to a temporary file and
// spooled. third is the number of copies.
int print_spool_file(const char* file, const char* printer, int first, int second, int third)
{
    printer_entry& e = fresh_process_entry();
    e.output_fd = e.forms_fd = -1;
    char name[max_path + 1];
    std::snprintf(name, sizeof name, "%s", printer ? printer : "");
    if (*name && read_printer_entry(name) != 0)
        return -1;
    const std::string path = file ? file : "";
    if (e.xmlspool) {
        std::vector<std::string> args{found_roots().install_bin + "quoxmlspool"};
        if (e.sysname && *e.sysname)
            args.insert(args.end(), {"-P", e.sysname});
        if (third > 0)
            args.insert(args.end(), {"-c", std::to_string(third)});
        if (first > 0)
            args.insert(args.end(), {"-f", std::to_string(first)});
        if (second > 0)
            args.insert(args.end(), {"-t", std::to_string(second)});
        args.push_back(e.xmlspool);
        args.push_back(path);
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        int status = run_screen_command(argv.data());
        if (status != 0) {
            show_message_ack("Error printing file (status %d) - %s", status < 0 ? status : status >> 8, path.c_str());
            return -1;
        }
        return 0;
    }
    // The match is case-sensitive and needs a name before the extension, so ".xml" alone doesn't
    // count. It also guarantees that path[0] exists below.
    const bool xml = path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0;
    if (!e.lpr && xml) {
        if (!e.sysname || !*e.sysname) {
            show_message_ack("No Windows printer queue name (sysname) defined - can't print");
            return -1;
        }
        std::string full = path[0] == '/' ? path : platform::current_dir() + "/" + path;
        return print_xml_report(full, first, second, e.sysname, third, "");
    }
    if (!e.sysname) {
        show_message_ack("No Windows printer queue name (sysname) defined - can't print");
        return -1;
    }
    // The print manager turns the spool file into the printer's form.
    char temp[max_path + 1];
    if (create_temp_file(nullptr, temp, sizeof temp, ".prn", 1) != 0) {
        show_message_ack("Can't get temp. spool name (errno=%d)", errno);
        return abort_printer(false);
    }
    e.output_name = temp;
    const std::string program = found_roots().install_bin + "quoprint";
    const char* argv[] = {program.c_str(), "-t", "-q", path.c_str(), temp, nullptr};
    const int status = run_screen_command(argv);
    if (status != 0) {
        // A conversion that failed prints nothing.
        if (status > 0)
            show_message_ack("Error printing file (status %d) - %s", status >> 8, path.c_str());
        ::unlink(temp);
        // Cleared so that no later cleanup acts on the name of a file already deleted.
        e.output_name.clear();
        return -1;
    }
    // From here the spooler routine owns the temporary file: it removes it after printing unless
    // leave is set, and keeps it when the spooler reports an error.
    return run_spooler(third);
}

}  // namespace quo
