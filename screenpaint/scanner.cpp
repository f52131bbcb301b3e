/*
 * Turns screen statement source into tokens, taking its text either from the work copy on disk or
 * from the model's lines in memory; open_work_copy and seek_line choose which. The current line
 * and position live in the shared scanner(), while token positions, values and collected names
 * live in a state of this file's own, so the two move together. read_token steps through the
 * lines, and a "#" directive met on the way is handled at once: the names it defines, directly or
 * through included files, change how later words are classified. Parsers above it read one token
 * ahead and push it back when it is not theirs, which is how take_word and skip_paint_statement
 * leave the stopping token for the next read.
 */
#include "screenpaint/block_parser.h"
#include "screenpaint/scanner.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/dates.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/model.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"

namespace quo {

namespace {

paint_scan_state state;

// Both ends count, since a line that filled the buffer has no newline and stops at the terminator.
bool at_line_end(const char* line, int pos)
{
    const char c = line[pos];
    return c == 0 || c == '\n';
}

bool at_comment(const char* line, int pos) { return line[pos] == '/' && line[pos + 1] == '/'; }

// The backslash joins only as the last character before the line end, with CR LF endings allowed
// for; elsewhere it is ordinary text. The tests run left to right, so nothing past the terminator
// is read.
bool at_joining_backslash(const char* line, int pos)
{
    return line[pos] == '\\' && (line[pos + 1] == 0 || line[pos + 1] == '\n' ||
                                 (line[pos + 1] == '\r' && (line[pos + 2] == 0 || line[pos + 2] == '\n')));
}

// An index outside the lines, negative ones included, means end of input: line_state 0, an empty
// line, and line_index one past the last line. A good index gets a newline added, so memory lines
// look like lines read from the file.
void load_memory_line(int index)
{
    scan_state& s = scanner();
    const std::vector<paint_line>& lines = model().lines;
    state.line_index = index;
    if (index < 0 || index >= int(lines.size())) {
        state.line_index = int(lines.size());
        state.line_state = 0;
        s.line[0] = 0;
        s.pos = 0;
        return;
    }
    std::snprintf(s.line, sizeof s.line, "%s\n", lines[size_t(index)].text.c_str());
    s.pos = 0;
    state.line_state = 2;
}

// The next line of the source. An abandoned line (a "//" comment, a
// preprocessor line) in file mode takes the rest of a line longer than the
// reader's buffer with it; such a piece never counts as a line of its own.
void next_line(bool abandon)
{
    scan_state& s = scanner();
    if (state.memory_mode) {
        load_memory_line(state.line_index + 1);
        return;
    }
    // line_cut has to be saved before the read, which replaces it. It says whether the coming
    // piece continues the line before, and so must not raise line_number.
    bool cut = s.line_cut;
    for (;;) {
        const int n = read_src_line();
        if (!cut) ++state.line_number;
        if (n == 0) {
            state.line_state = 0;
            return;
        }
        state.line_state = 2;
        // With a "//" in the first of three pieces, this passes over pieces two and three and
        // returns on the following line, with line_number up by one. Without it the tail of the
        // comment would be scanned as statements.
        if (cut && abandon) {
            cut = s.line_cut;
            continue;
        }
        return;
    }
}

// Skips the rest of a preprocessor line, and the lines it continues onto
// with a trailing backslash.
void skip_directive_rest()
{
    scan_state& s = scanner();
    for (;;) {
        const size_t n = std::strlen(s.line);
        size_t end = n;
        while (end > 0 && (s.line[end - 1] == '\n' || s.line[end - 1] == '\r')) --end;
        const bool continued = end > 0 && s.line[end - 1] == '\\';
        s.pos = int(n);
        // The position is already at the end of the line here, so the next read_token moves to a
        // fresh line.
        if (!continued) return;
        next_line(false);
        if (state.line_state == 0) return;
    }
}

void preprocessor_line()
{
    scan_state& s = scanner();
    const char* p = s.line + 1;
    while (*p == ' ' || *p == '\t') ++p;
    // Zero filled, and at most 15 letters are stored, so the word stays terminated. The 0x20 bit
    // folds capitals, making "#DEFINE" the same as "#define".
    char word[16] = {};
    int n = 0;
    while (n < 15 && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) word[n++] = char(*p++ | 0x20);
    if (!std::strcmp(word, "define"))
        add_define(s.line);
    else if (!std::strcmp(word, "include")) {
        // Set even when skip_includes keeps the file from being opened.
        state.include_seen = true;
        if (!painter().skip_includes) process_include(painter().stem, s.line);
    }
    // Must come after the directive has been used, because it may load continuation lines over
    // s.line.
    skip_directive_rest();
    s.comment_state = 2;
}

// A string literal from the opening quote at the scan position.
void read_string_literal()
{
    scan_state& s = scanner();
    const char quote = s.line[s.pos++];
    state.quote = quote;
    int out = 0;
    // Characters that don't fit are dropped while the scan goes on, so the position still ends up
    // past the closing quote.
    auto put = [&](char c) {
        if (out < scan_token_size - 1) s.token[out++] = c;
    };
    if (state.keep_quotes) put(quote);
    bool closed = false;
    for (;;) {
        const char c = s.line[s.pos];
        if (c == 0 || c == '\n') break;
        ++s.pos;
        if (c == quote) {
            closed = true;
            break;
        }
        // A control character other than tab is reported and left out of the token.
        if (static_cast<unsigned char>(c) < 32 && c != '\t') {
            report_error(69);
            continue;
        }
        put(c);
    }
    if (closed && state.keep_quotes) put(quote);
    s.token[out] = 0;
    s.token_length = out;
    if (!closed)
        report_error(68);
    else if (out == 0)
        report_error(69);
    if (closed && !ends_string_literal(s.line, s.pos)) report_error(69);
    // token_type carries the length of the text without its quotes: 'abc' with keep_quotes makes a
    // five-character token and a token_type of 3.
    state.token_type = uint16_t(state.keep_quotes && closed ? out - 2 : out);
}

// A repeated-character literal (20'-'); a blank between the quotes counts
// only when a blank follows the closing quote.
bool repeated_literal()
{
    scan_state& s = scanner();
    repeat_form form;
    if (!read_repeat_form(true, form)) return false;
    s.pos += form.taken;
    state.quote = form.quote;
    const long count = form.count;
    const char c = form.fill, q = form.quote;
    if (count < 1) return false;
    // Too large a count is reported but still returns true, so the token keeps its text as written
    // and is classed as repeated, not as a name.
    if (count >= 300) {
        report_error(68);
        state.token_type = uint16_t(std::strlen(s.token));
        return true;
    }
    int out = 0;
    if (state.keep_quotes) s.token[out++] = q;
    for (long i = 0; i < count; ++i) s.token[out++] = c;
    if (state.keep_quotes) s.token[out++] = q;
    s.token[out] = 0;
    s.token_length = out;
    // The count without quotes: 20'-' gives 20 here, while the token holds 22 characters under
    // keep_quotes.
    state.token_type = uint16_t(count);
    return true;
}

// The constant words: false, zero and zeros are the number 0, true the
// number 1, yes and no the strings "Y" and "N", space and spaces a blank.
uint32_t constant_word(uint32_t code)
{
    scan_state& s = scanner();
    const uint16_t n = verb_number(code);
    if (n == VERB_FALSE || n == VERB_ZERO || n == VERB_TRUE) {
        state.token_value = n == VERB_TRUE ? 1 : 0;
        state.token_type = 0x4020;
        return tok::number;
    }
    const char* text = n == VERB_YES ? "Y" : n == VERB_NO ? "N" : n == VERB_SPACE ? " " : nullptr;
    // Other words come back with their own code, so read_token can pass every verb with the
    // function bit through here.
    if (!text) return code;
    std::snprintf(s.token, sizeof s.token, "%s", text);
    s.token_length = 1;
    state.token_type = 1;
    return tok::string;
}

}  // namespace

paint_scan_state& pscan() { return state; }
// Also forgets the collected defines and includes, which open_work_copy and seek_line leave in
// place for another pass over the text.
void reset_paint_scan_state() { state = paint_scan_state{}; }

// The masks repeat bits that this file also tests as literals: 0x20000000 in take_word and
// skip_paint_statement, 0x08000000 in read_token. Change them together.
void install_paint_scanner()
{
    scanner().read_token = read_token;
    scanner().report_error = [](int n) { report_error(n); };
    scanner().statement_mask = 0x20000000u;
    scanner().clause_mask = 0x10000000u;
    scanner().function_mask = 0x08000000u;
}

uint32_t read_token()
{
    scan_state& s = scanner();
    if (take_held_token()) return s.token_code;
    // Once the parse is aborted, each fresh read gives the end token, so loops that run until
    // tok::end finish without consuming more source.
    if (parse().aborted) {
        s.token[0] = 0;
        s.token_code = tok::end;
        s.prev_code = tok::end;
        return tok::end;
    }
    s.raw = s.prev_code == scan_raw_request;
    // Has to happen before the token is cleared below, or the previous text is lost.
    std::memcpy(state.prev_token, s.token, sizeof state.prev_token);
    state.prev_token_line = state.token_line;
    s.token[0] = 0;
    s.token_length = 0;
    bool quoted = false;
    bool have = false;
    while (state.line_state != 0 && !have) {
        // The end of the line, a "//" comment, or a backslash that joins
        // the next line.
        if (at_line_end(s.line, s.pos) || at_comment(s.line, s.pos) || at_joining_backslash(s.line, s.pos)) {
            next_line(at_comment(s.line, s.pos));
            continue;
        }
        const char c = s.line[s.pos];
        // Commas and semicolons count as blanks, so "a, b;" gives just the tokens a and b.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';') {
            ++s.pos;
            continue;
        }
        state.prev_token_col = state.token_col;
        state.token_col = s.pos;
        // Zero-based line index in memory mode, but a line number starting at 1 when reading the
        // work copy.
        state.token_line = state.memory_mode ? state.line_index : state.line_number;
        const scan_piece piece = read_scan_piece(state.token_col == 0, preprocessor_line);
        if (piece == scan_piece::quote) {
            quoted = true;
            read_string_literal();
        }
        have = piece != scan_piece::nothing;
    }
    state.prev_token_end_col = state.token_end_col;
    state.token_end_col = s.pos;
    uint32_t code;
    if (!have) {
        s.token[0] = 0;
        s.comment_state = 0;
        code = tok::end;
    } else if (quoted) {
        // The order of these tests decides the class. Quoted text is never looked up, so 'true'
        // stays a string. Defined names come before lower_token, so they match by case and win
        // over a verb of the same spelling.
        code = tok::string;
    } else if (is_defined_name(s.token)) {
        code = tok::defined;
    } else {
        lower_token();
        double value = 0;
        uint16_t type = 0;
        if (const uint32_t verb = find_verb(s.token)) {
            // Words with the function bit may turn into a number or string here; the other verbs
            // keep their code.
            code = (verb & 0x08000000u) ? constant_word(verb) : verb;
        } else if (s.raw) {
            // After a raw request, a word that is neither defined nor a verb stays a name, even if
            // it could be read as a number or date.
            code = tok::name;
        } else if (read_number_literal(s.token, value, type)) {
            state.token_value = value;
            state.token_type = type;
            // Tried after plain numbers, and only with a digit in the token, so a purely
            // alphabetic word is not turned into a day number even if parse_date accepts it.
            code = tok::number;
        } else if (int day = parse_date(s.token); day >= 0 && std::strpbrk(s.token, "0123456789")) {
            state.token_value = day;
            state.token_type = 0x40A0;
            code = tok::number;
        } else if (repeated_literal()) {
            code = tok::repeated;
        } else {
            code = tok::name;
        }
    }
    return end_token_read(code);
}

void open_work_copy()
{
    scan_state& s = scanner();
    close_work_copy();
    s.fd = ::open(painter().work_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        show_message_fmt("%s '%s'", message_text(SP_CANT_OPEN), painter().work_name.c_str());
        painter_exit(-1);
    }
    s.read_pos = s.data_end = 0;
    s.line[0] = 0;
    s.pos = 0;
    s.line_cut = false;
    s.comment_state = 0;
    state.memory_mode = false;
    state.line_state = 2;
    state.line_number = 0;
    state.token_line = 0;
    s.token_code = s.prev_code = 0;
}

void close_work_copy()
{
    scan_state& s = scanner();
    if (s.fd >= 0) ::close(s.fd);
    // Marks the descriptor as closed, so a second call, such as the one open_work_copy starts
    // with, does nothing.
    s.fd = -1;
}

void seek_line(int index, int col)
{
    scan_state& s = scanner();
    state.memory_mode = true;
    s.comment_state = 0;
    load_memory_line(index);
    if (state.line_state) {
        const int n = int(std::strlen(s.line));
        // A column past the end lands on the line's terminator, and the next read goes on to the
        // following line; token_col still keeps the column asked for.
        s.pos = col < n ? col : n;
    }
    state.token_col = col;
    state.token_line = state.line_index;
    s.token_code = s.prev_code = 0;
}

void rewind_lines() { seek_line(0, 0); }

// Both words are optional, since take_word pushes back what doesn't match. Taking "select" here
// keeps it from being read as the start of a new statement.
void take_union_select()
{
    take_word(VERB_ALL);
    take_word(VERB_SELECT);
}

// Consumes the next token only if it is the given word; otherwise it is held, and the next
// read_token returns it again. A matching word with the statement bit must also be accepted.
bool take_word(uint16_t verb)
{
    const uint32_t code = read_token();
    if (word_of(code) == verb) {
        if (code & 0x20000000u) accept_word();
        return true;
    }
    push_back();
    return false;
}

// Call it with the statement's first word just read. It reads until a word that starts another
// statement, or the end, and pushes that token back so the caller's next read gets it.
void skip_paint_statement()
{
    accept_word();
    for (;;) {
        uint32_t code = read_token();
        if (code == tok::end) break;
        const uint16_t n = verb_number(code);
        if (n == VERB_TYPE || n == VERB_LOCAL) {
            // "type string" and "local field": the second word is no statement.
            code = read_token();
            if (code & 0x20000000u) {
                if (code == tok::end) break;
                accept_word();
            }
            continue;
        }
        if (n == VERB_UNION) {
            take_union_select();
            continue;
        }
        if (code & 0x20000000u) break;
        // In a body, a clause that opens a block of statements of its own
        // (validations, before_accept, a key section) stops the skip too.
        if (parse().in_body && (n == VERB_ON || opens_nested(code))) break;
    }
    push_back();
}

// Compares the first 64 characters, matching the cut in add_define, so longer names that agree
// that far count as the same name.
bool is_defined_name(const char* text)
{
    for (const std::string& d : state.defines)
        if (!std::strncmp(d.c_str(), text, 64)) return true;
    return false;
}

namespace {

// What follows a directive's word and the blanks after it.
const char* after_directive(const char* line)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '#') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace

void add_define(const char* line)
{
    const char* p = after_directive(line);
    const char* start = p;
    // Only the name is kept and its value is ignored. Stopping at "(" makes "#define MAX(a,b) a"
    // define MAX.
    while (*p && *p != '\n' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '(' && !(p[0] == '/' && p[1] == '/'))
        ++p;
    if (p == start) return;
    std::string name(start, size_t(p - start));
    if (name.size() > 64) name.resize(64);
    if (!is_defined_name(name.c_str())) state.defines.push_back(name);
}

namespace {

// The include name of a directive line: after the word and blanks, an
// optional quote, then up to the end, "//", a blank, tab, CR or quote.
std::string include_name(const char* line)
{
    const char* p = after_directive(line);
    if (*p == '"' || *p == '\'' || *p == '<') ++p;
    const char* start = p;
    while (*p && *p != '\n' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '"' && *p != '\'' && *p != '>' &&
           !(p[0] == '/' && p[1] == '/'))
        ++p;
    return std::string(start, size_t(p - start)).substr(0, 256);
}

bool listed(const std::string& name)
{
    for (const std::string& i : state.includes)
        if (!std::strncmp(i.c_str(), name.c_str(), 256)) return true;
    return false;
}

}  // namespace

// Follows an include only to collect names; its other text is not scanned. Relative names start
// from the directory of the including file: "common/defs.h" in "forms/order" is opened as
// "forms/common/defs.h", whose own includes then start from "forms/common/".
void process_include(const std::string& path, const char* line)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = include_name(line);
    if (name.empty() || listed(name)) return;
    std::string full = name[0] == '/' ? name : dir + name;
    std::vector<char> buffer(full.begin(), full.end());
    // normalise_path edits the text in place, so it needs a writable, terminated copy.
    buffer.push_back(0);
    normalise_path(buffer.data());
    full = buffer.data();
    // Checked again because different spellings can normalise to one path.
    if (listed(full)) return;
    // Recorded before the file is opened and read, so files that include each other don't recurse
    // forever, and a file that can't be opened is not tried again under the same path.
    state.includes.push_back(full.substr(0, 256));
    std::FILE* f = std::fopen(full.c_str(), "r");
    if (!f) {
        report_error_text(message_text(SP_CANT_OPEN_INCLUDE), name.c_str());
        return;
    }
    char text[2048];
    while (std::fgets(text, sizeof text, f)) {
        // Only a "#" in the first column counts here.
        if (text[0] != '#') continue;
        const char* p = text + 1;
        while (*p == ' ' || *p == '\t') ++p;
        char word[16] = {};
        int n = 0;
        while (n < 15 && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) word[n++] = char(*p++ | 0x20);
        if (!std::strcmp(word, "define"))
            add_define(text);
        else if (!std::strcmp(word, "include"))
            process_include(full, text);
    }
    std::fclose(f);
}

}  // namespace quo
