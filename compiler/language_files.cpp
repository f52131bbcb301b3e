// The language files: their text form on disk, the memory files they are
// worked on in, the lock that keeps two runs apart, and the program entry,
// text registration and translation storage.
#include "compiler/language_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/type_word.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/access/filedef.h"
#include "data/access/memfile.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

namespace {

// Keeps a table of programs and a table of texts as tab-separated files on disk and as memory
// files during a run. open_lang_files takes the lock and loads both, lang_prog_entry finds or adds
// the current program's number, lang_add_text looks a text up under that number or registers it,
// and close_lang_files writes changed tables back before it gives up the lock. They all work on
// g_lang, which holds handles, change flags and the current program's record. lang_set_translation
// also depends on own_translation as the last lookup left it.
lang_files_state g_lang;

constexpr uint16_t tw_id = make_type_word(tw_integer, 8, 0);  // 4 bytes
constexpr int max_code_length = 3;
constexpr int insert_tries = 10;
constexpr int lock_poll_ms = 50;
constexpr int locked_error = 107;  // "Record or file is locked"
constexpr int bad_file_error = EIO;

const char* const prog_heading = "QUOLAN LANGPROG 1";
const char* const lang_heading = "QUOLAN LANG 1";

// One file of the two: its layout, its memory file and its path.
struct lang_table {
    const char* object;
    table_field_desc* fields;
    int nfields;
    table_key_desc* keys;
    int nkeys;
    int record_size;
    // Filled by definition_of and kept for later loads. table_io passes it on unchecked, so
    // load_table makes sure of it before its first call.
    uint8_t* definition = nullptr;
};

table_field_desc prog_fields[] = {
    {"sp_sys", langprog_record::name_length, 'A', 1, 0, 0},
    {"sp_prog", langprog_record::name_length, 'A', 1, 0, 0},
    {"sp_prog_id", int16_t(tw_id), 'N', 1, 0, 0},
};
// table_io counts these from 1: key 1 finds a program by system and name, key 2 orders the records
// by number so that the highest can be read.
table_key_desc prog_keys[] = {{{{"sp_sys", 0}, {"sp_prog", 0}}, 0}, {{{"sp_prog_id", 0}}, 0}};
table_field_desc text_fields[] = {
    {"lang_prog_id", int16_t(tw_id), 'N', 1, 0, 0},
    {"lang_type", 1, 'A', 1, 0, 0},
    {"lang_local", lang_record::text_length, 'A', 1, 0, 0},
    {"lang_foreign", lang_record::text_length, 'A', 1, 0, 0},
    {"lang_ref", 1, 'A', 1, 0, 0},
};
// The translation and the used mark are outside the key, so a rewrite can change them without
// moving the record.
table_key_desc text_keys[] = {{{{"lang_prog_id", 0}, {"lang_type", 0}, {"lang_local", 0}}, 0}};

// The counts must agree with the arrays above, and the record size with what define_file works
// out, or definition_of returns null.
lang_table prog_table{"LANGPROG", prog_fields, 3, prog_keys, 2, langprog_record::size};
lang_table text_table{"LANG", text_fields, 5, text_keys, 1, lang_record::size};

// The definition of a table, built once; null when it cannot be built or
// its record is not the layout the module reads.
uint8_t* definition_of(lang_table& t)
{
    if (t.definition)
        return t.definition;
    table_obj_desc object{t.object, 'M', ' ', 0};
    uint8_t* def = define_file(nullptr, &object, t.fields, t.nfields, t.keys, t.nkeys);
    if (def && object.reclen != t.record_size) {
        std::free(def);
        def = nullptr;
    }
    t.definition = def;
    return def;
}

int table_io(lang_table& t, int op, uint32_t flags, int handle, void* buffer, int keyno)
{
    // The definition is the op image for the length of this call. The result is held in r so that
    // the pop also runs after a failure and the pushes stay balanced.
    push_op_image(t.definition, t.definition);
    int r = mem_file_io(op, flags, handle, buffer, t.record_size, nullptr, keyno, t.definition, 0);
    pop_op_image();
    return r;
}

// A blank-padded field from a text, cut to its width.
void put_text(uint8_t* field, int width, const std::string& text)
{
    // Blanks go in first, then the text over them: AB in a width of 5 leaves three blanks. Longer
    // text is cut without notice, so callers that care compare the sizes themselves.
    std::memset(field, ' ', size_t(width));
    std::memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}
std::string get_text(const uint8_t* field, int width)
{
    // Trailing blanks count as padding and are removed, which makes an all-blank field the empty
    // string.
    std::string s(reinterpret_cast<const char*>(field), size_t(width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// ---- the files' text form ------------------------------------------------

std::string escape(const std::string& s)
{
    // Tabs separate fields and newlines end records, so both must not appear raw in a field; the
    // backslash is doubled to keep the escapes unambiguous.
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash with nothing after it, like an unknown escape below, makes the whole line
        // invalid.
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        default: return false;
        }
    }
    return true;
}

// The fields of a line, unescaped; false for a line that is not one.
bool split_line(const std::string& line, size_t count, std::vector<std::string>& fields)
{
    fields.clear();
    size_t from = 0;
    while (true) {
        // Splitting comes before unescaping. An escaped tab is a backslash and a t at this stage,
        // so it cannot be taken for a separator.
        size_t tab = line.find('\t', from);
        std::string field;
        if (!unescape(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from), field))
            return false;
        fields.push_back(field);
        if (tab == std::string::npos)
            break;
        from = tab + 1;
    }
    return fields.size() == count;
}

bool parse_id(const std::string& text, uint32_t& id)
{
    // Eight digits at most keep the number at 99999999 or below, which fits the signed 32-bit
    // field and leaves stoul nothing to throw on.
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    id = uint32_t(std::stoul(text));
    return true;
}

// A record of a line of its file; false when the line is not one.
bool parse_record(const lang_table& t, const std::string& line, uint8_t* rec)
{
    std::vector<std::string> f;
    uint32_t id = 0;
    // Number 0 is refused for a program because language records under 0 are the ones shared by
    // all programs.
    if (&t == &prog_table) {
        if (!split_line(line, 3, f) || !parse_id(f[2], id) || id == 0)
            return false;
        put_text(rec + langprog_record::sp_sys, langprog_record::name_length, f[0]);
        put_text(rec + langprog_record::sp_prog, langprog_record::name_length, f[1]);
        put_be32(rec + langprog_record::sp_prog_id, int32_t(id));
        // put_text has cut names that are too long by now; the size test makes the line fail, so
        // the cut record is not used.
        return f[0].size() <= size_t(langprog_record::name_length) && f[1].size() <= size_t(langprog_record::name_length);
    }
    // A line whose empty translation lost its tab (an editor that strips
    // the blanks at the end of a line, often with the last line's end) is
    // read as one with that translation empty.
    if (split_line(line, 4, f))
        f.emplace_back();
    else if (!split_line(line, 5, f))
        return false;
    // Number 0 is valid here, unlike in the program table. The kind must be one character, while
    // the mark may be empty because format_record strips a blank one.
    if (!parse_id(f[0], id) || f[1].size() != 1 || f[2].size() > 1 ||
        f[3].size() > size_t(lang_record::text_length) || f[4].size() > size_t(lang_record::text_length))
        return false;
    put_be32(rec + lang_record::prog_id, int32_t(id));
    rec[lang_record::type] = uint8_t(f[1][0]);
    put_text(rec + lang_record::local, lang_record::text_length, f[3]);
    put_text(rec + lang_record::foreign, lang_record::text_length, f[4]);
    rec[lang_record::ref] = f[2].empty() ? ' ' : uint8_t(f[2][0]);
    return true;
}

std::string format_record(const lang_table& t, const uint8_t* rec)
{
    if (&t == &prog_table)
        return escape(get_text(rec + langprog_record::sp_sys, langprog_record::name_length)) + "\t" +
               escape(get_text(rec + langprog_record::sp_prog, langprog_record::name_length)) + "\t" +
               std::to_string(get_ube32(rec + langprog_record::sp_prog_id)) + "\n";
    // The mark is written third, ahead of the two texts, and parse_record reads the fields in this
    // same order; one cannot change without the other.
    return std::to_string(get_ube32(rec + lang_record::prog_id)) + "\t" +
           escape(std::string(1, char(rec[lang_record::type]))) + "\t" +
           escape(get_text(rec + lang_record::ref, 1)) + "\t" +
           escape(get_text(rec + lang_record::local, lang_record::text_length)) + "\t" +
           escape(get_text(rec + lang_record::foreign, lang_record::text_length)) + "\n";
}

// Loads a file into a new memory file of its layout; a missing file is an
// empty one, written at close. The handle, or -1 with iserrno, or -2 after
// the message (a line that is no record, or no layout).
int load_table(lang_table& t, const std::string& path, bool& changed)
{
    if (!definition_of(t)) {
        hook_message("Internal error defining '%s'", path.c_str());
        return -2;
    }
    std::string text;
    // An absent file is no failure. Any other read error ends the load, so a file that exists but
    // cannot be read is not taken for an empty one.
    bool exists = platform::read_file(path, text) == 0;
    if (!exists && errno != ENOENT) {
        iserrno = errno;
        return -1;
    }
    // The path serves as the memory file's name, and the same path has to be given when it is
    // erased.
    int h = table_io(t, am_open, amf::create, 0, const_cast<char*>(path.c_str()), 0);
    if (h < 0)
        return -1;
    // Counting a missing or empty file as changed makes close_lang_files write it, even if that is
    // just the heading.
    changed = !exists || text.empty();
    if (changed)
        return h;
    const char* heading = &t == &prog_table ? prog_heading : lang_heading;
    std::vector<uint8_t> rec(size_t(t.record_size));
    size_t from = 0;
    bool first = true;
    int number = 0;
    while (from < text.size()) {
        ++number;
        size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? text.size() : end + 1;
        // Accepts files whose lines end in a carriage return and a newline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool ok;
        if (first)
            ok = line == heading;
        else
            ok = parse_record(t, line, rec.data()) && table_io(t, am_write, 0, h, rec.data(), 0) == 0;
        first = false;
        if (!ok) {
            // A file that cannot be read as one is left as it is; the line
            // that stopped it is named.
            table_io(t, am_close, 0, h, nullptr, 0);
            // The handle has not reached g_lang yet, so close_lang_files could not release this
            // memory file.
            table_io(t, am_erase, 0, 0, const_cast<char*>(path.c_str()), 0);
            hook_message("Line %d of '%s' is not a line of a language file", number, path.c_str());
            return -2;
        }
    }
    if (first) {
        table_io(t, am_close, 0, h, nullptr, 0);
        iserrno = bad_file_error;
        return -1;
    }
    return h;
}

// Writes a table's records in key order as a new file renamed over the old.
bool save_table(lang_table& t, int h, const std::string& path)
{
    std::string text = std::string(&t == &prog_table ? prog_heading : lang_heading) + "\n";
    std::vector<uint8_t> rec(size_t(t.record_size), 0);
    // With key 1 the records come out sorted. An empty table fails at the start or at the first
    // read and leaves the heading alone.
    if (table_io(t, am_start, amf::first, h, rec.data(), 1) == 0)
        while (table_io(t, am_read, amf::next, h, rec.data(), 1) == 0)
            text += format_record(t, rec.data());
    // The mask can be read just by setting it, so it is set to 0 and put straight back. A mask of
    // 022 gives the file mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (platform::replace_file(path, text, int(0666 & ~mask)) != 0) {
        hook_message("Can't create '%s' (errno=%d)", path.c_str(), errno);
        return false;
    }
    return true;
}

void drop_table(lang_table& t, int& h, const std::string& path)
{
    // A negative handle means nothing is loaded, and the handle is set to -1 below, so a second
    // call does nothing.
    if (h < 0)
        return;
    table_io(t, am_close, 0, h, nullptr, 0);
    table_io(t, am_erase, 0, 0, const_cast<char*>(path.c_str()), 0);
    h = -1;
}

// The lock file of the directory, held from open to close. A lock another
// run holds is waited for as long as the state allows.
bool take_lock(const std::string& dir)
{
    std::string path = dir + "/LANG.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    // The monotonic clock keeps the waiting time right when the system time is changed during the
    // wait.
    long long until = platform::monotonic_ms() + g_lang.lock_wait_ms;
    // The request does not block, so the deadline can be checked between tries. With no waiting
    // time allowed, the lock is still tried once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return false;
        }
        if (platform::monotonic_ms() >= until) {
            ::close(fd);
            // Set again because the calls since flock may have changed errno.
            errno = EWOULDBLOCK;
            return false;
        }
        struct timespec pause{0, lock_poll_ms * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    // The lock belongs to this open descriptor, so it lasts until close_lang_files closes it. The
    // lock file itself stays in the directory.
    g_lang.lock_fd = fd;
    return true;
}

bool has_letter(const std::string& s)
{
    // ASCII letters alone count, so rulers and numbers such as ---- or 123 are neither translated
    // nor registered.
    for (char c : s)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

// A text as the language file keys it: without its trailing blanks, and a
// display label's blanks before its colon removed (moved then says so).
std::string normalised(const std::string& text, char kind, bool& moved)
{
    size_t end = text.find_last_not_of(' ');
    std::string body = end == std::string::npos ? "" : text.substr(0, end + 1);
    moved = false;
    // Applies to a label that ends in its colon with a blank before it: "Name   :" becomes "Name:"
    // and moved is set. A label with blanks after the colon keeps the ones before it.
    if (kind == 'D' && body.size() == text.size() && body.size() >= 2 && body.back() == ':' &&
        body[body.size() - 2] == ' ') {
        size_t word = body.find_last_not_of(' ', body.size() - 2);
        body = (word == std::string::npos ? "" : body.substr(0, word + 1)) + ":";
        moved = true;
    }
    return body;
}

std::string text_of(const char* text, int length)
{
    // A negative length stands for text that ends in a null character.
    return std::string(text, length < 0 ? std::strlen(text) : size_t(length));
}

// A language record keyed by a program number, a kind and a text.
std::vector<uint8_t> lang_key(uint32_t prog_id, char kind, const std::string& local)
{
    // Filling with blanks leaves the translation empty and the mark unset, so the key can also be
    // written as a new record.
    std::vector<uint8_t> r(size_t(lang_record::size), ' ');
    put_be32(r.data() + lang_record::prog_id, int32_t(prog_id));
    r[lang_record::type] = uint8_t(kind);
    put_text(r.data() + lang_record::local, lang_record::text_length, local);
    return r;
}

uint32_t current_prog_id() { return get_ube32(g_lang.current + langprog_record::sp_prog_id); }

// The buffer is the key on the way in and the record on the way out. lang_set_translation writes
// the same buffer as a new record after a failed read, so that read has to leave the key intact.
bool read_entry(std::vector<uint8_t>& rec) { return table_io(text_table, am_read, 0, g_lang.lang_handle, rec.data(), 1) == 0; }

// Reads an entry and marks it used by this compilation.
bool read_and_mark(std::vector<uint8_t>& rec)
{
    if (!read_entry(rec))
        return false;
    // Entries already marked are left alone, so a run that finds nothing new does not cause the
    // file to be written.
    if (rec[lang_record::ref] != 'Y') {
        rec[lang_record::ref] = 'Y';
        if (table_io(text_table, am_rewrite, 0, g_lang.lang_handle, rec.data(), 1) == 0)
            g_lang.lang_changed = true;
    }
    return true;
}

bool has_translation(const std::vector<uint8_t>& rec)
{
    return !get_text(rec.data() + lang_record::foreign, lang_record::text_length).empty();
}

// The last component of a directory path, at most 10 characters.
std::string system_of(const std::string& dir)
{
    std::string d = dir;
    // Trailing separators go first, otherwise the last component of /srv/app/ would be empty
    // instead of app.
    while (!d.empty() && (d.back() == '/' || d.back() == '\\'))
        d.pop_back();
    size_t cut = d.find_last_of("/\\");
    return (cut == std::string::npos ? d : d.substr(cut + 1)).substr(0, langprog_record::name_length);
}

}  // namespace

lang_files_state& lang_files() { return g_lang; }

void reset_lang_files()
{
    // Must come before the state is wiped: it still needs the handles to save the tables and the
    // descriptor to release the lock.
    close_lang_files();
    g_lang = lang_files_state{};
}

bool lang_files_open() { return g_lang.prog_handle >= 0 && g_lang.lang_handle >= 0; }

int open_lang_files()
{
    // A lock still held from an earlier open would conflict with the new one even within this
    // process, because flock treats separately opened descriptors as rivals.
    close_lang_files();
    std::string dir = platform::env_or_empty("QUOLANGDIR");
    std::string code = platform::env_or_empty("QUOLANGUAGE");
    if (dir.empty() || code.empty())
        return 0;
    // The code becomes part of a file name, so it must consist of letters: FR leads to the file
    // LANGFR1.
    bool letters = code.size() <= size_t(max_code_length);
    for (char c : code)
        letters = letters && std::isalpha(static_cast<unsigned char>(c));
    if (!letters) {
        hook_message("Invalid foreign language code in QUOLANGUAGE");
        return -1;
    }
    g_lang.prog_path = dir + "/LANGPROG";
    g_lang.lang_path = dir + "/LANG" + code + "1";
    if (!take_lock(dir)) {
        hook_message("Can't open/create '%s' (iserrno=%d)", g_lang.prog_path.c_str(), locked_error);
        return -1;
    }
    // The members are references, so the loop below stores handles and change flags directly in
    // g_lang.
    struct {
        lang_table& table;
        int& handle;
        bool& changed;
        const std::string& path;
    } files[] = {{prog_table, g_lang.prog_handle, g_lang.prog_changed, g_lang.prog_path},
                 {text_table, g_lang.lang_handle, g_lang.lang_changed, g_lang.lang_path}};
    for (auto& f : files) {
        iserrno = 0;
        int h = load_table(f.table, f.path, f.changed);
        if (h < 0) {
            // For -2 load_table has already given its own message.
            if (h == -1)
                hook_message("Can't open/create '%s' (iserrno=%d)", f.path.c_str(), iserrno);
            // Nothing is written back after a failure: the files stay as they are.
            g_lang.prog_changed = g_lang.lang_changed = false;
            // Drops the first table if the second one failed, and releases the lock.
            close_lang_files();
            return -1;
        }
        f.handle = h;
    }
    g_lang.active = true;
    return 1;
}

void close_lang_files()
{
    // Both tables are saved before either is dropped, as dropping erases the memory files. The
    // lock goes last, so another run cannot load files that are still being replaced.
    if (g_lang.prog_handle >= 0 && g_lang.prog_changed)
        save_table(prog_table, g_lang.prog_handle, g_lang.prog_path);
    if (g_lang.lang_handle >= 0 && g_lang.lang_changed)
        save_table(text_table, g_lang.lang_handle, g_lang.lang_path);
    drop_table(prog_table, g_lang.prog_handle, g_lang.prog_path);
    drop_table(text_table, g_lang.lang_handle, g_lang.lang_path);
    g_lang.prog_changed = g_lang.lang_changed = false;
    if (g_lang.lock_fd >= 0) {
        ::close(g_lang.lock_fd);
        g_lang.lock_fd = -1;
    }
    g_lang.active = false;
}

void lang_prog_entry(const char* system, const char* source)
{
    if (!lang_files_open())
        return;
    // Switched on again for each program, because a failed insert for an earlier one switches it
    // off.
    g_lang.active = true;
    std::string name = source;
    size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    // The name ends at its first dot, so inv01.a.b becomes inv01.
    std::string prog = base.substr(0, base.find('.')).substr(0, langprog_record::name_length);
    std::string sys;
    if (system && *system)
        sys = std::string(system).substr(0, std::strcspn(system, "/\\")).substr(0, langprog_record::name_length);
    else
        sys = system_of(cut == std::string::npos ? platform::current_dir() : name.substr(0, cut));

    uint8_t* rec = g_lang.current;
    put_text(rec + langprog_record::sp_sys, langprog_record::name_length, sys);
    put_text(rec + langprog_record::sp_prog, langprog_record::name_length, prog);
    put_be32(rec + langprog_record::sp_prog_id, 0);
    // On success the record read has replaced the 0 with the program's stored number, which
    // current_prog_id uses from then on.
    if (table_io(prog_table, am_read, 0, g_lang.prog_handle, rec, 1) == 0)
        return;
    // A new program takes the number after the highest in use.
    uint8_t last[langprog_record::size] = {};
    uint32_t id = 0;
    if (table_io(prog_table, am_read, amf::last, g_lang.prog_handle, last, 2) == 0)
        id = get_ube32(last + langprog_record::sp_prog_id);
    // In an empty table the read above fails, id stays 0 and the first program gets 1. A refused
    // write moves on to the next number, for ten tries at most.
    for (int tries = 0; tries < insert_tries; ++tries) {
        put_be32(rec + langprog_record::sp_prog_id, int32_t(++id));
        if (table_io(prog_table, am_write, 0, g_lang.prog_handle, rec, 0) == 0) {
            g_lang.prog_changed = true;
            return;
        }
    }
    hook_message("Can't insert new system/program entry for language conversion");
    // Texts are passed through unchanged from here on, instead of being filed under a number that
    // no program entry has.
    g_lang.active = false;
}

// Returns the caller's own pointer when there is no translation, otherwise the buffer in g_lang,
// which the next translated text overwrites. The program's own entry takes precedence over the
// shared one.
const char* lang_add_text(const char* text, int length, char kind)
{
    std::string given = text_of(text, length);
    g_lang.translated = false;
    if (!g_lang.active || given.size() > size_t(lang_record::text_length) || !has_letter(given))
        return text;
    bool moved = false;
    std::string local = normalised(given, kind, moved);
    // has_letter has made sure of a character that is not blank, so the search cannot fail. A
    // five-letter word with two blanks after it gives 7 - 4 - 1 = 2.
    size_t trailing = given.size() - given.find_last_not_of(' ') - 1;

    std::vector<uint8_t> own = lang_key(current_prog_id(), kind, local);
    bool own_found = read_and_mark(own);
    bool own_translated = own_found && has_translation(own);
    std::vector<uint8_t> shared = lang_key(0, kind, local);
    bool shared_found = false, shared_translated = false;
    if (!own_translated) {
        shared_found = read_and_mark(shared);
        shared_translated = shared_found && has_translation(shared);
    }
    // Left for lang_set_translation, which decides by it whether to change the program's own entry
    // or the shared one.
    g_lang.own_translation = own_translated;
    if (!own_translated && !shared_translated) {
        // An untranslated shared entry is enough to hold the text, so no second one is made for
        // the program.
        if (!own_found && !shared_found) {
            std::vector<uint8_t> entry = lang_key(current_prog_id(), kind, local);
            entry[lang_record::ref] = 'Y';
            if (table_io(text_table, am_write, 0, g_lang.lang_handle, entry.data(), 0) == 0)
                g_lang.lang_changed = true;
            else
                hook_message("Error inserting into language file (err=%d)", iserrno);
        }
        return text;
    }

    std::string result = get_text((own_translated ? own : shared).data() + lang_record::foreign, lang_record::text_length);
    // A label's colon goes back to the column it has in the program's text.
    if (moved && !result.empty() && result.back() == ':') {
        std::string word = result.substr(0, result.size() - 1);
        size_t end = word.find_last_not_of(' ');
        word = end == std::string::npos ? "" : word.substr(0, end + 1);
        // Example: "Name   :" has 8 characters and its translation "Nom:" has 4. Four blanks go
        // between Nom and the colon, which lands in column 8 again. A longer translation stays as
        // it is.
        if (word.size() + 1 < given.size())
            result = word + std::string(given.size() - word.size() - 1, ' ') + ":";
    }
    result += std::string(trailing, ' ');
    // The restored blanks may push the text past the field width, so it is cut before it is copied
    // to the result buffer.
    result.resize(std::min(result.size(), size_t(lang_record::text_length)));
    // A shared translation replaces the program's own untranslated entry.
    if (!own_translated && own_found) {
        std::vector<uint8_t> again = lang_key(current_prog_id(), kind, local);
        if (read_entry(again) && table_io(text_table, am_delete, 0, g_lang.lang_handle, again.data(), 1) == 0)
            g_lang.lang_changed = true;
    }
    std::memcpy(g_lang.result, result.data(), result.size());
    g_lang.result[result.size()] = '\0';
    g_lang.translated = true;
    return g_lang.result;
}

int lang_set_translation(const char* local_text, int local_length, const char* foreign_text, int foreign_length,
                         char kind)
{
    std::string given = text_of(local_text, local_length);
    std::string foreign = text_of(foreign_text, foreign_length);
    if (!g_lang.active || given.size() > size_t(lang_record::text_length) ||
        foreign.size() > size_t(lang_record::text_length) || !has_letter(given))
        return -1;
    bool moved = false;
    // The same normalising as in lang_add_text, so that the key built here meets the entry
    // registered there; moved is not used.
    std::string local = normalised(given, kind, moved);
    std::vector<uint8_t> rec = lang_key(current_prog_id(), kind, local);
    bool found = read_entry(rec);
    // own_translation describes the text last looked up by lang_add_text, so that call has to come
    // first and for the same text.
    if (!g_lang.own_translation) {
        // A translation for a text without one of its own is shared by
        // every program.
        if (found && table_io(text_table, am_delete, 0, g_lang.lang_handle, rec.data(), 1) == 0)
            g_lang.lang_changed = true;
        // Whether the shared entry exists decides between the rewrite and the write below.
        rec = lang_key(0, kind, local);
        found = read_entry(rec);
    }
    put_text(rec.data() + lang_record::foreign, lang_record::text_length, foreign);
    rec[lang_record::ref] = 'Y';
    if (found) {
        if (table_io(text_table, am_rewrite, 0, g_lang.lang_handle, rec.data(), 1) != 0) {
            hook_message("Error updating language file (err=%d)", iserrno);
            return -1;
        }
    } else if (table_io(text_table, am_write, 0, g_lang.lang_handle, rec.data(), 0) != 0) {
        hook_message("Error inserting into language file (err=%d)", iserrno);
        return -1;
    }
    g_lang.lang_changed = true;
    return 0;
}

}  // namespace quo
