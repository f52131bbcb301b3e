/*
 * Cuts source text into words for the tools' token readers, all working on one shared scanner
 * state. read_src_line brings the next line to the start of the buffer, read_word_token takes one
 * word from it, and read_scan_piece sorts out quotes, directives and block comments. A tool's
 * installed reader gives each token a code; end_token_read records it and take_held_token lets it
 * be read again. The code masks tell statement, clause and function words apart.
 */
#include "screenpaint/paintkit/scan.h"

#include <cstring>
#include <unistd.h>

namespace quo {

namespace {

scan_state state;

// strchr also finds the terminating zero, hence the separate test for c.
bool single_char_token(char c) { return std::strchr("()[]@{}", c) != nullptr && c != 0; }

}  // namespace

scan_state& scanner() { return state; }

void reset_scanner() { state = scan_state{}; }

int read_src_line()
{
    scan_state& s = state;
    // What is still buffered moves to the start.
    const int kept = s.data_end - s.read_pos;
    if (kept > 0 && s.read_pos > 0) std::memmove(s.line, s.line + s.read_pos, size_t(kept));
    s.data_end = kept > 0 ? kept : 0;
    s.read_pos = 0;
    // The file is read only when no complete line is buffered. Reading stops at a newline, a full
    // buffer, the end of the file or an error; what has arrived by then is still handed out.
    if (!std::memchr(s.line, '\n', size_t(s.data_end)) && s.fd >= 0) {
        while (s.data_end < scan_line_size) {
            const ssize_t n = ::read(s.fd, s.line + s.data_end, size_t(scan_line_size - s.data_end));
            if (n <= 0) break;
            s.data_end += int(n);
            if (std::memchr(s.line + s.data_end - n, '\n', size_t(n))) break;
        }
    }
    s.pos = 0;
    if (s.data_end == 0) {
        s.line[0] = 0;
        s.line_cut = false;
        return 0;
    }
    char* newline = static_cast<char*>(std::memchr(s.line, '\n', size_t(s.data_end)));
    if (newline) {
        *newline = 0;
        // The count includes the newline, so an empty line gives 1 and cannot be mistaken for the
        // 0 at the end of the source.
        s.read_pos = int(newline - s.line) + 1;
        s.line_cut = false;
        return s.read_pos;
    }
    // No newline in the whole buffer: this much of the line now, the rest
    // as the next piece.
    s.line[s.data_end] = 0;
    s.read_pos = s.data_end;
    // Set only when the buffer was full; a last line that merely lacks its newline is not a cut
    // one.
    s.line_cut = s.data_end >= scan_line_size;
    return s.data_end;
}

void read_word_token()
{
    scan_state& s = state;
    const char* line = s.line;
    int out = 0;
    s.had_upper = false;
    auto put = [&](char c) {
        // Characters beyond the token's size are dropped while the position still moves on, so a
        // long word is shortened and its rest does not turn up as another token.
        if (out < scan_token_size - 1) s.token[out++] = c;
    };
    for (;;) {
        const char c = line[s.pos];
        if (c == 0 || c == '\n' || c == ' ' || c == '\t' || c == '\r') break;
        if (c == '/' && line[s.pos + 1] == '/') break;
        if (!s.raw && (c == ',' || c == ';')) break;
        if (s.comment_state == 1 && c == '*' && line[s.pos + 1] == '/') {
            s.pos += 2;
            // The state becomes 2, not 0, so that read_scan_piece still discards this closing
            // word; its next call sets 0.
            ++s.comment_state;
            break;
        }
        if (c == '/' && line[s.pos + 1] == '*') {
            // A comment opening or a bracket is a token by itself only at the start of a word.
            // Otherwise it ends the word and stays unread: f(x) comes out as f, (, x and ).
            if (out == 0) {
                put('/');
                put('*');
                s.pos += 2;
            }
            break;
        }
        if (!s.raw && single_char_token(c)) {
            if (out == 0) {
                put(c);
                ++s.pos;
            }
            break;
        }
        // Moving on before the control character test keeps the loop from meeting the same
        // character again.
        ++s.pos;
        if (static_cast<unsigned char>(c) < 32) {
            if (s.report_error) s.report_error(69);
            continue;
        }
        if (c >= 'A' && c <= 'Z') s.had_upper = true;
        put(c);
    }
    s.token[out] = 0;
    s.token_length = out;
}

void lower_token()
{
    for (char* p = state.token; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}

int read_number_literal(const char* text, double& value, uint16_t& type_word)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int digits = 0, decimals = 0, points = 0;
    double v = 0;
    for (; *p; ++p) {
        if (*p == '.') {
            if (++points > 1) return 0;
            continue;
        }
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + (*p - '0');
        if (points)
            ++decimals;
        else
            ++digits;
    }
    // An empty text, a lone sign or a lone point is no number.
    if (digits + decimals == 0) return 0;
    // Digits and decimals have five bits each in the type word, and more than 31 would spill into
    // the neighbouring bits. For "-12.50" the word is 0x4000 + 0x400 + (2 << 5) + 2 = 0x4442.
    if (digits > 31) digits = 31;
    if (decimals > 31) decimals = 31;
    value = negative ? -v : v;
    type_word = uint16_t(0x4000 | digits << 5 | decimals | (negative ? 0x400 : 0));
    return 1;
}

scan_piece read_scan_piece(bool at_line_start, void (*directive)())
{
    scan_state& s = state;
    if (s.comment_state > 1) s.comment_state = 0;
    const char c = s.line[s.pos];
    // The quote is left unread for the caller to take the literal. Inside a comment quotes mean
    // nothing, so an apostrophe there starts no literal.
    if ((c == '\'' || c == '"') && s.comment_state == 0) return scan_piece::quote;
    read_word_token();
    if (s.comment_state == 0 && s.token[0] == '#' && at_line_start) {
        directive();
    } else if (s.comment_state == 0 && !std::strcmp(s.token, "/*")) {
        s.comment_state = 1;
    } else if (s.comment_state == 0 && s.token[0]) {
        return scan_piece::word;
    }
    // Inside a block comment or its closing word, or nothing read.
    s.token[0] = 0;
    // The position may not have moved, since the word reader stops in front of blanks, commas and
    // semicolons; the caller has to step over those.
    return scan_piece::nothing;
}

bool ends_string_literal(const char* line, int pos)
{
    const char c = line[pos];
    return c == 0 || c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';' ||
           (c == '/' && line[pos + 1] == '/') || single_char_token(c);
}

// Recognises a count followed by one quoted character: 10'-' gives count 10 and fill '-'. A quoted
// blank splits the word, so for 5' ' the token is only 5' and the rest is checked in the line. The
// position is not moved; form.taken tells the caller to skip 2 more characters in that case.
bool read_repeat_form(bool blank_ends, repeat_form& form)
{
    const scan_state& s = state;
    const char* w = s.token;
    int k = 0;
    while (w[k] >= '0' && w[k] <= '9') ++k;
    if (k == 0 || (w[k] != '\'' && w[k] != '"')) return false;
    const char q = w[k];
    const char* rest = s.line + s.pos;
    if (w[k + 1] && w[k + 2] == q && w[k + 3] == 0) {
        form.fill = w[k + 1];
        form.taken = 0;
    } else if (w[k + 1] == 0 && rest[0] == ' ' && rest[1] == q &&
               (!blank_ends || rest[2] == ' ' || rest[2] == '\t' || rest[2] == '\r')) {
        form.fill = ' ';
        form.taken = 2;
    } else {
        return false;
    }
    form.quote = q;
    long count = 0;
    // Stopping at 100000 keeps a long row of digits from overflowing; the count never exceeds
    // 999999.
    for (int i = 0; i < k && count < 100000; ++i) count = count * 10 + (w[i] - '0');
    form.count = count;
    return true;
}

uint32_t end_token_read(uint32_t code)
{
    // Raw reading holds for one token only.
    state.raw = false;
    state.token_code = state.prev_code = code;
    return code;
}

bool take_held_token()
{
    scan_state& s = state;
    if (!(s.prev_code & (scan_pushed_back | s.statement_mask))) return false;
    // A pushed-back mark is cleared by this, but a statement word's code carries the statement bit
    // itself, so it stays held and is given again until prev_code is changed elsewhere.
    s.prev_code = s.token_code;
    return true;
}

// Without an installed reader the source counts as ended, which lets loops over tokens stop.
uint32_t next_token() { return state.read_token ? state.read_token() : scan_end_of_source; }

bool is_statement_code(uint32_t code) { return (code & state.statement_mask) != 0; }
bool is_clause_code(uint32_t code) { return (code & state.clause_mask) != 0; }
bool is_function_code(uint32_t code) { return (code & state.function_mask) != 0; }

void skip_to_next_clause()
{
    for (;;) {
        const uint32_t code = next_token();
        if (code == scan_end_of_source || is_statement_code(code) || is_clause_code(code)) break;
    }
    // The stopping token goes back so that the caller reads it as the start of the next clause or
    // statement.
    push_back();
}

}  // namespace quo
