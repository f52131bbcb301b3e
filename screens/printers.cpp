// The printer table, the capability file, parameterised capability strings
// and the form type of each printer.
#include "screens/printers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/login.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "platform/files.h"

namespace quo {

namespace {

// Holds the one printer entry in use together with what read_printer_entry derives from it. Both
// capability tables point straight into its process_entry, so every table-driven read or clear
// changes this object.
printer_table_state g_printers;

// Each message of the printer files is shown and acknowledged.
void printer_message(const char* format, const char* a, const char* b = "", int c = 0)
{
    // The arguments always go in as two strings and then a number, so a format must use them in
    // that order and may leave off the later ones. Text beyond 599 characters is cut.
    char text[600];
    std::snprintf(text, sizeof text, format, a, b, c);
    // The finished text goes through "%s" so that a percent sign in a printer name or path isn't
    // taken as a conversion.
    show_message_ack("%s", text);
}

// Copies onto the malloc heap because the entry's texts are released with std::free. The result is
// null when memory runs out, which readers of the entry then see as a capability that isn't set.
char* dup_text(const std::string& s)
{
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Shorthand for the shared entry; it returns a reference, so writes through it change the global
// state.
printer_entry& P() { return g_printers.process_entry; }

// The 25 names of lib/printers.
const std::vector<capability>& printers_table()
{
    // Kind 's' marks an owned char* and 'n' and 'b' an int16_t, and set_capability casts the
    // address by that letter alone, so the kind must agree with the field's type. Several
    // spellings share one field, as "dev" and "device" do. Here "form" fills overlay, while the
    // same word in lib/printcap fills form.
    static std::vector<capability> table;
    table = {
        {"type", 's', &P().type},           {"form", 's', &P().overlay},          {"sysname", 's', &P().sysname},
        {"dev", 's', &P().dev},             {"device", 's', &P().dev},            {"lock", 's', &P().lock},
        {"lpr", 's', &P().lpr},             {"list", 's', &P().list},             {"kill", 's', &P().kill},
        {"security", 'n', &P().security},   {"def_length", 'n', &P().def_length}, {"def-length", 'n', &P().def_length},
        {"no_ff", 'b', &P().no_ff},         {"no-ff", 'b', &P().no_ff},           {"no_format", 'b', &P().no_format},
        {"no-format", 'b', &P().no_format}, {"no-form-type", 'b', &P().no_form_type},
        {"no_form_type", 'b', &P().no_form_type}, {"leave", 'b', &P().leave},     {"sheet_feed", 'b', &P().sheet_feed},
        {"sheet-feed", 'b', &P().sheet_feed}, {"quoclient", 'b', &P().quoclient}, {"xmlspool", 's', &P().xmlspool},
        {"xml-spool", 's', &P().xmlspool},  {"xml_spool", 's', &P().xmlspool},
    };
    return table;
}

// The 44 names of lib/printcap.
const std::vector<capability>& printcap_table()
{
    // These fields are distinct from those of printers_table, so reading a printcap entry leaves
    // what lib/printers supplied in place, and the reverse.
    static std::vector<capability> table;
    printer_entry& e = P();
    table = {
        {"is1", 's', &e.is1},       {"rs1", 's', &e.rs1},       {"form", 's', &e.form},         {"ff", 's', &e.ff},
        {"lf", 's', &e.lf},         {"nl", 's', &e.lf},         {"sgr", 's', &e.sgr},           {"sgr0", 's', &e.sgr0},
        {"acs", 's', &e.acs},       {"und", 's', &e.und},       {"und0", 's', &e.und0},         {"bold", 's', &e.bold},
        {"bold0", 's', &e.bold0},   {"dim", 's', &e.dim},       {"dim0", 's', &e.dim0},         {"italic", 's', &e.italic},
        {"italic0", 's', &e.italic0}, {"sub", 's', &e.sub},     {"sub0", 's', &e.sub0},         {"super", 's', &e.super},
        {"super0", 's', &e.super0}, {"altchar", 's', &e.altchar}, {"altchar0", 's', &e.altchar0},
        {"pitch", 's', &e.pitch},   {"point", 's', &e.point},   {"home", 's', &e.home},
        {"sheet_feed", 'b', &e.cap_sheet_feed}, {"sheet-feed", 'b', &e.cap_sheet_feed},
    };
    static const char* const fonts[16] = {"font0", "font1", "font2",  "font3",  "font4",  "font5",  "font6",  "font7",
                                          "font8", "font9", "font10", "font11", "font12", "font13", "font14", "font15"};
    for (int i = 0; i < 16; ++i)
        table.push_back({fonts[i], 's', &e.font[i]});
    return table;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// signed char holds for bytes above 127.
std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether an entry's names field holds the name (case ignored, blanks and
// tabs after a name allowed).
bool names_match(const std::string& names, const std::string& wanted)
{
    // Walks the '|' separated names. With "laser|LP1 |hp" and the wanted name "lp1", the second
    // piece "LP1 " loses its blank, is lowered and matches. Blanks before a name are not removed,
    // so they would prevent a match.
    size_t p = 0;
    while (p <= names.size()) {
        size_t q = names.find('|', p);
        if (q == std::string::npos)
            q = names.size();
        std::string n = names.substr(p, q - p);
        while (!n.empty() && (n.back() == ' ' || n.back() == '\t'))
            n.pop_back();
        if (lowered(n) == lowered(wanted))
            return true;
        p = q + 1;
    }
    return false;
}

// The backslash escapes of lib/printcap's unquoted texts.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash that is the last character has nothing to escape and is kept as it stands.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (std::tolower(static_cast<unsigned char>(e))) {
        case 'b': out += '\b'; continue;
        case 'e': out += '\x1b'; continue;
        case 'f': out += '\f'; continue;
        case 'l':
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 's': out += ' '; continue;
        case 't': out += '\t'; continue;
        default: break;
        }
        if (e >= '0' && e <= '7') {
            // Reads up to three octal digits, the first being the one already in e. "\054" gives
            // 0, then 5, then 5*8+4 = 44, a comma; "\1012" gives 'A' followed by a plain '2'. The
            // octal form is a way to get a comma into an unquoted value, since the text is split
            // at commas before escapes are resolved.
            int v = 0, n = 0;
            while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                v = v * 8 + (text[i] - '0');
                ++i;
                ++n;
            }
            // The digit loop has stepped past the last digit, and the for loop will step again, so
            // go back one to avoid losing the next character.
            --i;
            // Zero becomes 0x80 because the text ends up as a C string, which a zero byte would
            // cut short.
            out += static_cast<char>(v == 0 ? 0x80 : v);
            continue;
        }
        // Any other escaped character stands for itself, so a doubled backslash yields one.
        out += e;
    }
    return out;
}

// The capabilities of an entry's text, ',' separated, quotes kept whole.
std::vector<std::string> split_capabilities(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A quote opens a quoted value only when nothing but blanks lies between it and the first
        // '=' of the item. An apostrophe later in a value is therefore an ordinary character and
        // doesn't hide the commas after it.
        if ((c == '"' || c == '\'') && (cur.find('=') != std::string::npos) &&
            cur.find_first_not_of(" \t", cur.find('=') + 1) == std::string::npos) {
            // A quoted value up to the same quote; a doubled quote is one.
            cur += c;
            for (++i; i < text.size(); ++i) {
                if (text[i] == c) {
                    if (i + 1 < text.size() && text[i + 1] == c) {
                        // The pair stays doubled here because set_capability needs it to tell a
                        // literal quote from the closing one, and reduces it to one there.
                        cur += std::string(2, c);
                        ++i;
                        continue;
                    }
                    cur += c;
                    break;
                }
                cur += text[i];
            }
            continue;
        }
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // A blank tail, as left by a trailing comma, is dropped. Empty items between commas are passed
    // on, and set_capability ignores them.
    if (cur.find_first_not_of(" \t") != std::string::npos)
        out.push_back(cur);
    return out;
}

// One capability into its descriptor.
void set_capability(const std::string& item, const capability* table, int count, const char* title, bool escapes)
{
    size_t start = item.find_first_not_of(" \t");
    if (start == std::string::npos)
        return;
    // The name ends at '=', '#' or a blank, and blanks may stand before the sign: "def_length #
    // 66" gives the name "def_length", the sign '#' and the value "66".
    size_t end = item.find_first_of("=# \t", start);
    std::string name = item.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t mark = end == std::string::npos ? std::string::npos : item.find_first_not_of(" \t", end);
    char sign = mark == std::string::npos ? 0 : item[mark];
    const capability* found = nullptr;
    for (int i = 0; i < count; ++i)
        if (name == table[i].name)
            found = &table[i];
    // A name without a sign passes this test, as flags are written that way. The name is compared
    // with case respected, and a bad item is reported and skipped while the caller goes on with
    // the rest of the entry.
    if (!found || (sign && sign != '=' && sign != '#')) {
        printer_message("%s: Unknown capability '%s'", title, name.c_str());
        return;
    }
    std::string value = sign ? item.substr(mark + 1) : "";
    size_t v = value.find_first_not_of(" \t");
    value = v == std::string::npos ? "" : value.substr(v);
    auto invalid = [&] { printer_message("%s: Invalid capability definition for '%s'", title, name.c_str()); };
    if (found->kind == 's') {
        // An unquoted empty value is refused, but a pair of quotes with nothing between them
        // passes and stores an empty text, which differs from the null of a capability that isn't
        // given.
        if (sign != '=' || value.empty())
            return invalid();
        std::string text;
        // Quoted text is taken literally, without backslash escapes, and whatever follows the
        // closing quote is ignored.
        if (value[0] == '"' || value[0] == '\'') {
            char q = value[0];
            for (size_t i = 1; i < value.size(); ++i) {
                if (value[i] == q) {
                    if (i + 1 < value.size() && value[i + 1] == q) {
                        text += q;
                        ++i;
                        continue;
                    }
                    break;
                }
                text += value[i];
            }
        } else {
            // Trailing blanks are cut before the escapes are resolved, so a value that must end in
            // a blank can be written with "\s".
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
            text = escapes ? unescape(value) : value;
        }
        char** place = static_cast<char**>(found->place);
        // The place holds either null or a malloc'd text, so freeing it first lets a capability
        // given twice end with the last value and no leak.
        std::free(*place);
        *place = dup_text(text);
    } else if (found->kind == 'n') {
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // Digits only, so no negative number gets in. The result is capped to fit the int16_t
        // field: 40000 is stored as 32767.
        if (sign != '#' || value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return invalid();
        *static_cast<int16_t*>(found->place) = static_cast<int16_t>(std::min(32767L, std::atol(value.c_str())));
    } else {
        // A flag is set by its bare name. It can't be switched off by a value; leaving it out
        // keeps the 0 that clear_capabilities stored.
        if (sign)
            return invalid();
        *static_cast<int16_t*>(found->place) = 1;
    }
}

// Releases the texts of both tables, each field once although some have several names. A new text
// field must be added here too, or reset_printer_state will leak it. Nulling the pointers makes a
// second call harmless.
void free_entry_texts(printer_entry& e)
{
    for (char** p : {&e.is1, &e.rs1, &e.form, &e.ff, &e.lf, &e.sgr, &e.sgr0, &e.acs, &e.und, &e.und0, &e.bold,
                     &e.bold0, &e.dim, &e.dim0, &e.italic, &e.italic0, &e.altchar, &e.altchar0, &e.sub, &e.sub0,
                     &e.super, &e.super0, &e.pitch, &e.point, &e.home, &e.type, &e.overlay, &e.sysname, &e.dev,
                     &e.lock, &e.lpr, &e.list, &e.kill, &e.xmlspool}) {
        std::free(*p);
        *p = nullptr;
    }
    for (char*& f : e.font) {
        std::free(f);
        f = nullptr;
    }
}

// One step of the capability language's conditional: from p, skips to the
// %e of this level (when else_stops) or past its %;.
const char* skip_conditional(const char* p, bool else_stops)
{
    // Counts the conditionals opened inside the skipped part. In "a%?%p1%tb%;c%;d" the inner %?
    // raises depth to 1, the first %; brings it back to 0, and the second one ends the skip at
    // "d".
    int depth = 0;
    while (*p) {
        if (*p++ != '%' || !*p)
            continue;
        // Takes both characters of each % pair, so in "%%e" the second percent sign can't be
        // mistaken for the start of an else.
        char c = *p++;
        if (c == '?')
            ++depth;
        else if (c == ';') {
            if (depth-- == 0)
                return p;
        } else if (c == 'e' && depth == 0 && else_stops)
            return p;
    }
    // An unclosed conditional ends at the terminating zero, where expand_capability's loop stops
    // as well.
    return p;
}

}  // namespace

// Gives out the live state rather than a copy, so text pointers taken from the entry go stale once
// another entry is read or the state is reset.
printer_table_state& printers() { return g_printers; }

// The texts and the owned buffer must go before the assignment, which overwrites the only pointers
// to them. The buffer is freed only when buffer_owned says it belongs to the entry.
void reset_printer_state()
{
    free_entry_texts(g_printers.process_entry);
    if (g_printers.process_entry.buffer_owned)
        std::free(g_printers.process_entry.buffer);
    g_printers = printer_table_state{};
}

// Brings every field of a table to "not given". Without free_texts the pointers are dropped but
// not released, which suits only texts that are owned elsewhere.
void clear_capabilities(const capability* table, int count, bool free_texts)
{
    for (int i = 0; i < count; ++i) {
        if (table[i].kind == 's') {
            // Where two names share a field, the second visit finds the null left by the first, so
            // the text isn't freed twice.
            char** p = static_cast<char**>(table[i].place);
            if (free_texts)
                std::free(*p);
            *p = nullptr;
        } else {
            *static_cast<int16_t*>(table[i].place) = 0;
        }
    }
}

// Finds the first entry whose names include the given one, joins its lines and stores each
// capability through the table. Returns -1 if the file can't be opened or has no such entry. Bad
// items are reported but still give 0. The file name is appended directly to the shared root,
// which must therefore end in a separator.
int read_capability_entry(const char* name, const char* file, const capability* table, int count, const char* title)
{
    const std::string path = found_roots().shared_root + file;
    std::ifstream in(path);
    if (!in) {
        printer_message("%s: can't open file '%s' (errno=%d)", title, path.c_str(), errno);
        return -1;
    }
    // Clearing comes after the open, so a file that can't be opened leaves the former values in
    // place. A missing entry, by contrast, leaves the fields cleared.
    clear_capabilities(table, count, true);
    // Escapes apply to lib/printcap only. In lib/printers backslashes stay as written, so a
    // sysname can begin with two of them, which read_printer_entry looks for.
    const bool escapes = std::strstr(file, "printcap") != nullptr;
    std::string line, body;
    bool found = false;
    while (std::getline(in, line)) {
        if (line.size() > 511)
            line.resize(511);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!found) {
            // An entry starts with a letter or digit in the first column; comments, blank lines
            // and the indented lines of other entries are passed over.
            if (line.empty() || !std::isalnum(static_cast<unsigned char>(line[0])))
                continue;
            size_t comma = line.find(',');
            if (!names_match(line.substr(0, comma), name))
                continue;
            found = true;
            body = comma == std::string::npos ? "" : line.substr(comma + 1);
            continue;
        }
        if (!line.empty() && line[0] == '#')
            continue;
        // Indented lines continue the entry, and the first empty or unindented line ends it. Lines
        // starting with '#' in between have already been skipped.
        if (line.empty() || (line[0] != ' ' && line[0] != '\t'))
            break;
        // The added comma closes the last item of the previous line, so a line needs no trailing
        // comma and an unquoted value can't run on to the next line.
        body += "," + line;
    }
    if (!found) {
        printer_message("%s: Can't find entry for '%s'", title, name);
        return -1;
    }
    for (const std::string& item : split_capabilities(body))
        set_capability(item, table, count, title, escapes);
    return 0;
}

// Loads a printer from lib/printers, checks the user's level and works out how output is to be
// sent. The name is lowered in the caller's own buffer, which must be writable. After a return of
// -1 the entry may already hold the new printer's values, while kind, sysname, list and kill in
// the state are still the former ones.
int read_printer_entry(char* name)
{
    printer_entry& e = P();
    if (!g_printers.current) {
        // Descriptor 0 is a valid one, so "not open" has to be -1. This is done just while no
        // current entry is set, so that later reads leave the descriptors alone.
        e.forms_fd = e.output_fd = -1;
        g_printers.current = &e;
    }
    for (char* p = name; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    const std::vector<capability>& table = printers_table();
    if (read_capability_entry(name, "lib/printers", table.data(), int(table.size()), "PRINTERS") != 0)
        return -1;
    // Levels above 9 count as 9, so a user at level 9 can reach a printer whatever number its
    // entry gives.
    e.security = std::min<int16_t>(e.security, 9);
    if (login().security_level < e.security) {
        char text[400];
        std::snprintf(text, sizeof text, "Sorry, level %d security required for printer '%s'", e.security, name);
        show_message_ack("%s", text);
        return -1;
    }
    // A printer with its own lpr text needs no system name; the empty text lets it pass the device
    // check below.
    if (e.lpr && !e.sysname)
        e.sysname = dup_text("");
    if (!e.quoclient && !e.xmlspool && !e.dev && !e.sysname) {
        printer_message("PRINTERS: no device or system name for '%s'", name);
        return -1;
    }
    const bool slave = e.dev && (std::strcmp(e.dev, "slave") == 0 || std::strcmp(e.dev, "quoclient") == 0);
    // The length test has to come first: strchr also finds the terminating zero, so a
    // one-character sysname "/" would otherwise count as starting with two separators.
    const bool share = e.sysname && std::strlen(e.sysname) >= 2 && std::strchr("/\\", e.sysname[0]) &&
                       std::strchr("/\\", e.sysname[1]);
    // The device "slave" or "quoclient" gives 1 whatever else is set. The quoclient flag or a
    // share name gives 2 unless xmlspool is given, and the rest get 0. So dev=quoclient leads to 1
    // but the bare flag quoclient to 2.
    g_printers.kind = slave ? 1 : ((e.quoclient || share) && !e.xmlspool) ? 2 : 0;
    g_printers.sysname = e.sysname ? e.sysname : "";
    g_printers.list = e.list ? e.list : "";
    g_printers.kill = e.kill ? e.kill : "";
    return 0;
}

// Loads the control texts of a printer type into the shared entry, beside the fields from
// lib/printers. The type must not be null, since it is turned into a std::string for the
// comparison.
int read_printcap_entry(const char* type)
{
    const std::vector<capability>& table = printcap_table();
    if (read_capability_entry(type, "lib/printcap", table.data(), int(table.size()), "PRINTCAP") != 0)
        return -1;
    printer_entry& e = P();
    e.no_fonts = 1;
    for (int i = 0; i < 15; ++i)
        if (e.font[i])
            e.no_fonts = 0;
    return 0;
}

// Runs a capability text as a small stack program. With the parameters 4 and 9, "[%i%p1%d;%p2%dH"
// gives "[5;10H": %i adds one to the first two, %p pushes and %d pops and prints. A null text
// gives an empty result, and a given buffer must have a size of at least 1 for the terminator.
const char* expand_capability(char* buffer, int size, const char* text, const int* params, int count)
{
    // Serves callers that pass no buffer. The next such call overwrites it, so its result must be
    // used or copied first.
    static char own[50];
    if (!buffer) {
        buffer = own;
        size = sizeof own;
    }
    // Parameters that aren't supplied read as 0, and those past the ninth are ignored.
    int p[9] = {};
    for (int i = 0; i < count && i < 9; ++i)
        p[i] = params[i];
    // The %P and %g variables start at 0 on each call and carry nothing over to the next.
    int vars[26] = {};
    std::vector<int> stack;
    auto pop = [&] {
        // An empty stack yields 0, so a malformed text still runs to its end.
        if (stack.empty())
            return 0;
        int v = stack.back();
        stack.pop_back();
        return v;
    };
    int n = 0;
    auto emit = [&](char c) {
        // Keeps the last byte for the terminator; output that doesn't fit is dropped without
        // notice.
        if (n < size - 1)
            buffer[n++] = c;
    };
    auto emit_number = [&](int v, int digits) {
        char num[24];
        std::snprintf(num, sizeof num, "%0*d", digits, v);
        for (char* c = num; *c; ++c)
            emit(*c);
    };
    const char* s = text ? text : "";
    while (*s) {
        if (*s != '%') {
            emit(*s++);
            continue;
        }
        char c = *++s;
        if (!c)
            break;
        ++s;
        switch (c) {
        case '%': emit('%'); break;
        case 'c': {
            int v = pop();
            // As in unescape, a zero byte would end the string early and is sent as 0x80.
            emit(static_cast<char>(v == 0 ? 0x80 : v));
            break;
        }
        case 'd': emit_number(pop(), 1); break;
        case '0':
        case '2':
        case '3': {
            char width = c;
            // "%02d" and "%2d" do the same: both pad with zeros, so 7 prints as "07", while 123
            // keeps its three digits.
            if (c == '0' && (*s == '2' || *s == '3'))
                width = *s++;
            if (*s == 'd' && width != '0') {
                ++s;
                emit_number(pop(), width - '0');
            } else {
                emit(c);
            }
            break;
        }
        case 'p':
            if (*s >= '1' && *s <= '9')
                stack.push_back(p[*s++ - '1']);
            break;
        case 'P':
            if (*s >= 'a' && *s <= 'z')
                vars[*s++ - 'a'] = pop();
            break;
        case 'g':
            if (*s >= 'a' && *s <= 'z')
                stack.push_back(vars[*s++ - 'a']);
            break;
        case '\'':
            if (*s) {
                stack.push_back(static_cast<unsigned char>(*s++));
                if (*s == '\'')
                    ++s;
            }
            break;
        case '{': {
            int v = 0;
            while (*s >= '0' && *s <= '9')
                v = v * 10 + (*s++ - '0');
            if (*s == '}')
                ++s;
            stack.push_back(v);
            break;
        }
        case '+': case '-': case '*': case '/': case 'm': case '&': case '|': case '^': case '=': case '<': case '>': {
            // The right operand was pushed last and so comes off first: with 10 and 3, "%p1%p2%-"
            // gives 7.
            int b = pop(), a = pop(), r = 0;
            switch (c) {
            case '+': r = a + b; break;
            case '-': r = a - b; break;
            case '*': r = a * b; break;
            case '/': r = b ? a / b : 0; break;  // a zero divisor gives 0
            case 'm': r = b ? a % b : 0; break;
            case '&': r = a & b; break;
            case '|': r = a | b; break;
            case '^': r = a ^ b; break;
            case '=': r = a == b; break;
            case '<': r = a < b; break;
            default: r = a > b; break;
            }
            stack.push_back(r);
            break;
        }
        case '!': stack.push_back(!pop()); break;
        case '~': stack.push_back(~pop()); break;
        case 'i':
            ++p[0];
            ++p[1];
            break;
        case '?': break;
        // In "%?%p1%{8}%>%tA%eB%;" a first parameter of 10 leaves 1 on the stack and A is printed.
        // With 5 the skip lands just after %e and B is printed.
        case 't':
            if (!pop())
                s = skip_conditional(s, true);
            break;
        // Control gets here only by running off the end of a true branch, since a false %t lands
        // behind the %e. The else part is therefore skipped to past its %;, including any further
        // tests chained in it.
        case 'e': s = skip_conditional(s, false); break;
        case ';': break;
        default: emit(c); break;
        }
    }
    buffer[n] = '\0';
    return buffer;
}

// Compares the form type last recorded for a key in lib/formtype with the one now needed and
// records the new one. Returns 0 to go ahead and -1 when the question is declined or the file
// can't be written. If the file doesn't exist or can't be read, the check is off and the answer is
// 0.
int check_form_type(const char* key, const char* form_type)
{
    const std::string needed = form_type && *form_type ? form_type : "<none>";
    const std::string path = found_roots().shared_root + "lib/formtype";
    std::string data;
    if (!platform::is_regular_file(path) || platform::read_file(path, data) != 0)
        return 0;
    // A record is 30 bytes of key followed by 50 of form type, without a line end. Longer values
    // are cut and shorter ones filled with zero bytes, so whole fields can be compared byte by
    // byte.
    constexpr size_t record = 80, key_size = 30, form_size = 50;
    auto padded = [](const std::string& s, size_t n) {
        std::string out = s.substr(0, n);
        out.resize(n, '\0');
        return out;
    };
    const std::string want_key = padded(key ? key : "", key_size);
    const std::string want_form = padded(needed, form_size);
    size_t at = std::string::npos;
    // The search doesn't stop at a match, so of several records with the same key the last one
    // counts.
    for (size_t i = 0; i + record <= data.size(); i += record)
        if (data.compare(i, key_size, want_key) == 0)
            at = i;
    if (at != std::string::npos) {
        if (data.compare(at + key_size, form_size, want_form) == 0)
            return 0;
        const screen_state& sc = screen();
        // The question needs a user and a screen of at least 80 by 24. In batch mode or on a
        // smaller screen the new form type is recorded without asking.
        if (!messages_state().batch_mode && sc.screen_columns >= 80 && sc.screen_lines >= 24) {
            // A form type that fills all 50 bytes has no terminating zero, hence the bounded
            // length.
            std::string current(data.c_str() + at + key_size, strnlen(data.c_str() + at + key_size, form_size));
            std::string question = std::string(message_text(MSG_PRINTER_FORM_TYPE)) + current.substr(0, 24) + "\n" +
                                   message_text(MSG_FORM_TYPE_MISMATCH) + "\n" + message_text(MSG_STATIONERY_QUESTION);
            if (ask_yes_no("QUOLAN", 0, question.c_str()) != 0)
                return -1;
        }
        data.replace(at + key_size, form_size, want_form);
    } else {
        // An incomplete record at the end is cut off first, so that the new one starts on a
        // multiple of 80 where the search will find it.
        data.resize(data.size() - data.size() % record);
        data += want_key + want_form;
    }
    if (platform::replace_file(path, data, 0644) != 0) {
        char text[400];
        std::snprintf(text, sizeof text, "Error %d writing to '%s'", errno, path.c_str());
        show_message_ack("%s", text);
        return -1;
    }
    return 0;
}

}  // namespace quo
