/*
 * Splits the lines of a source or section into tokens for the parser and the painter, over the
 * scanner core's shared buffer and the extra state kept here. scan_lines must come first: it sets
 * the table that load_line copies from, one line at a time. rpaint_read_token then skips blanks
 * and comments, gets a piece from the core, and decides whether it is a verb, string, number,
 * repeat literal, date or name. install_rpaint_scanner hooks that reader and the class masks into
 * the core. A few text helpers follow.
 */
#include "reportpaint/scanner.h"

#include <cstring>

#include "base/dates.h"
#include "base/verbs.h"
#include "reportpaint/parser.h"

namespace quo::report {

namespace {

// The one state behind rscan(); callers hold references to it, so its positions change under them
// with each token read.
rpaint_scan_state state;

// An index outside the table ends the input: more_input becomes 0 and the buffer empty, which
// stops the token loop.
void load_line(int index)
{
    scan_state& s = scanner();
    const std::vector<rp_line>* lines = state.source;
    const int count = lines ? int(lines->size()) : 0;
    s.pos = 0;
    if (index < 0 || index >= count) {
        state.line_index = count;
        state.more_input = 0;
        s.line[0] = 0;
        return;
    }
    state.line_index = index;
    state.more_input = 2;
    // The scan buffer sees the first 511 characters of a line; the line
    // itself is kept whole in the table.
    const std::string& text = (*lines)[size_t(index)].text;
    const size_t n = std::min<size_t>(text.size(), scan_line_size - 1);
    std::memcpy(s.line, text.data(), n);
    // The newline is added whether or not the text has one, since the loops here stop at it. A
    // newline inside the text is told apart by having more characters after it.
    s.line[n] = '\n';
    s.line[n + 1] = 0;
}

void report(int n)
{
    if (scanner().report_error) scanner().report_error(n);
}

// A string literal from the quote at the scan position: its inside, the
// length and the quote kept. A string runs to its closing quote (a "//"
// inside it is text).
void read_string()
{
    // The scan position must be on the opening quote. Characters that don't fit in the token are
    // dropped, but the scan still runs to the closing quote. An unclosed string reports 68; one
    // that is empty, holds a control character other than tab or has a wrong ending reports 69.
    // The token is delivered in each case.
    scan_state& s = scanner();
    const char quote = s.line[s.pos++];
    state.quote = quote;
    int out = 0;
    bool closed = false;
    bool bad_char = false;
    for (;;) {
        const char c = s.line[s.pos];
        if (c == 0 || c == '\n') break;
        ++s.pos;
        if (c == quote) {
            closed = true;
            break;
        }
        if (static_cast<unsigned char>(c) < 32 && c != '\t') bad_char = true;
        if (out < scan_token_size - 1) s.token[out++] = c;
    }
    s.token[out] = 0;
    s.token_length = out;
    state.string_length = out;
    if (!closed)
        report(68);
    else if (out == 0 || bad_char || !ends_string_literal(s.line, s.pos))
        report(69);
}

// A repeat literal (40'-'): the token becomes the character repeated.
bool repeat_literal()
{
    scan_state& s = scanner();
    repeat_form form;
    // Nothing has been changed yet when this returns false, so the caller can still try the token
    // as a date or a name.
    if (!read_repeat_form(false, form) || form.count < 1) return false;
    long count = form.count;
    const char c = form.fill;
    s.pos += form.taken;
    state.quote = form.quote;
    // 350'*' is reported and becomes 299 stars; 40'-' becomes 40 dashes.
    if (count >= 300) {
        report(68);
        count = 299;
    }
    for (long i = 0; i < count; ++i) s.token[i] = c;
    s.token[count] = 0;
    s.token_length = int(count);
    state.string_length = int(count);
    return true;
}

// Skips a preprocessor line: up to its newline or "//".
void skip_directive()
{
    scan_state& s = scanner();
    // Stays set when another text is scanned; neither scan_lines nor a seek clears it.
    if (!std::strcmp(s.token, "#include")) state.include_seen = true;
    while (s.line[s.pos] && s.line[s.pos] != '\n' && !(s.line[s.pos] == '/' && s.line[s.pos + 1] == '/')) ++s.pos;
}

}  // namespace

rpaint_scan_state& rscan() { return state; }

// The lambda drops the new count that count_paint_error returns.
void install_rpaint_scanner(bool enquiry)
{
    scan_state& s = scanner();
    s.statement_mask = enquiry ? VERB_CLASS_REPORT_STATEMENT : VERB_CLASS_STATEMENT;
    s.clause_mask = enquiry ? VERB_CLASS_REPORT_CLAUSE : VERB_CLASS_CLAUSE;
    s.function_mask = enquiry ? VERB_CLASS_REPORT_FUNCTION : VERB_CLASS_OPERAND;
    s.read_token = rpaint_read_token;
    s.report_error = [](int n) { count_paint_error(n); };
}

// Keeps a pointer to the table, not a copy, so lines must outlive the scan.
void scan_lines(const std::vector<rp_line>& lines, bool memory_mode)
{
    state.source = &lines;
    state.memory_mode = memory_mode;
    reset_rpaint_scanner();
}

void reset_rpaint_scanner() { seek_scanner(0, 0); }

// The line is a table index from 0 in either mode, whereas token_line counts from 1 in file mode.
// A column past the end is cut to the end of the buffer, so the next token comes from the
// following line.
void seek_scanner(int line, int column)
{
    scan_state& s = scanner();
    load_line(line);
    s.pos = column;
    if (s.pos > int(std::strlen(s.line))) s.pos = int(std::strlen(s.line));
    s.prev_code = 0;
    s.token_code = 0;
    s.comment_state = 0;
    state.raw_next = false;
}

// For the text "a\nb" the first call steps past the inner newline and stays in the same table
// line; the next one loads the line after it.
void rpaint_next_line()
{
    scan_state& s = scanner();
    if (s.line[s.pos] == '\n' && s.line[s.pos + 1] != 0) {
        ++s.pos;
        return;
    }
    load_line(state.line_index + 1);
}

// A token pushed back is returned at once, before the prev_ fields move, so they still describe
// the token before it. raw_next holds for one token: that word is not looked up as a verb.
uint32_t rpaint_read_token()
{
    scan_state& s = scanner();
    if (take_held_token()) return s.token_code;
    s.raw = state.raw_next;
    state.raw_next = false;
    std::memcpy(state.prev_token, s.token, sizeof state.prev_token);
    state.prev_token_line = state.token_line;
    state.prev_token_col = state.token_col;
    state.prev_token_end_col = state.token_end_col;
    s.token[0] = 0;
    s.token_length = 0;
    bool quoted = false, have = false;
    while (state.more_input && !have) {
        const char c = s.line[s.pos];
        if (c == 0 || (c == '\n') || (c == '/' && s.line[s.pos + 1] == '/' && s.comment_state != 1)) {
            if (c == '/') {
                // The rest of the line is a comment (a line with an inner
                // newline goes on after it).
                while (s.line[s.pos] && s.line[s.pos] != '\n') ++s.pos;
            }
            rpaint_next_line();
            continue;
        }
        // Commas and semicolons count as blanks, so "a, b;" gives just a and b.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';') {
            ++s.pos;
            continue;
        }
        // Recorded before the piece is read; when the piece turns out to be nothing, the next
        // round overwrites it.
        state.token_col = s.pos;
        state.token_line = state.memory_mode ? state.line_index : state.line_index + 1;
        const scan_piece piece = read_scan_piece(state.token_col == 0, skip_directive);
        if (piece == scan_piece::quote) {
            quoted = true;
            read_string();
        }
        have = piece != scan_piece::nothing;
    }
    if (s.comment_state > 1) s.comment_state = 0;
    state.token_end_col = s.pos;
    uint32_t code;
    if (!have) {
        s.token[0] = 0;
        s.comment_state = 0;
        code = rtok::end;
    } else if (quoted) {
        code = rtok::string;
    } else {
        // String literals have been dealt with above, so they keep their case.
        lower_token();
        double value = 0;
        uint16_t type = 0;
        const uint32_t verb = s.raw ? 0 : find_verb(s.token);
        if (verb) {
            code = verb;
        } else if (s.raw) {
            code = rtok::repeat;
        } else if (read_number_literal(s.token, value, type)) {
            // The reader gives the digits without the point.
            for (int d = type & 0x1f; d > 0; --d) value /= 10;
            // 12.50 arrives as 1250 with 2 in the low five bits of the type, and two divisions
            // make it 12.5.
            state.token_value = value;
            state.token_type = type;
            code = rtok::number;
        } else if (s.token[0] >= '0' && s.token[0] <= '9' && repeat_literal()) {
            code = rtok::repeat;
        } else if (s.token[0] >= '0' && s.token[0] <= '9' && parse_date(s.token) >= 0) {
            // Day 0 is reported but still returned as a number; a negative result meant no date at
            // all and the token becomes a name.
            const int day = parse_date(s.token);
            if (day == 0) report(45);
            state.token_value = day;
            state.token_type = 0x4080;
            code = rtok::number;
        } else {
            code = rtok::name;
        }
    }
    return end_token_read(code);
}

// The first match or null. An empty word matches at the start, even of an empty text.
const char* find_substring(const char* text, const char* word, int case_sensitive)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        if (case_sensitive ? std::strncmp(p, word, n) == 0 : compare_nocase(p, word, int(n)) == 0) {
            if (std::strlen(p) >= n) return p;
        }
    }
    return n == 0 ? text : nullptr;
}

// Folds case by setting bit 0x20, so A (0x41) meets a (0x61). The end test must come before the
// comparison, as a terminator folded that way would equal a space. A text that ends first sorts
// first.
int compare_nocase(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(a[i]) | 0x20;
        const int y = static_cast<unsigned char>(b[i]) | 0x20;
        if (!a[i] || !b[i]) {
            if (!a[i] && !b[i]) return 0;
            return a[i] ? 1 : -1;
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Counts the steps from blank to non-blank, so "  a  b " gives 2 and an empty text 0.
int count_words(const char* text)
{
    int n = 0;
    bool in = false;
    for (const char* p = text; *p; ++p) {
        const bool blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
        if (!blank && !in) ++n;
        in = !blank;
    }
    return n;
}

}  // namespace quo
