// The lexer: line reading, scanning and classification of tokens.
#include "compiler/lexer.h"

#include "platform/charset.h"
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/dates.h"
#include "base/helpers.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/words.h"

namespace quo {

namespace {

// One scanner state serves the whole process, and the functions below work on it directly.
// Scanning a second source in the middle of a first therefore has to go through push_source_state
// and pop_source_state.
lexer_state g_lexer;

// The one save area of push_source_state.
struct saved_source {
    // Holds one level only: a second push before the pop overwrites the first. scan is saved as a
    // pointer and not as text, so the buffer it points into must stay unchanged until the pop.
    char source_name[lex_name_size];
    char token_text[lex_token_size];
    const char* scan;
    int16_t current_line;
    uint32_t token_code;
    uint32_t prev_state;
} g_saved;

const char empty_line[] = "";

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Characters that are tokens of their own (and end a word before them).
bool is_single_char_token(char c, const lexer_state& lex)
{
    // strchr also finds the terminating NUL of its string, so without the first test the end of a
    // line would count as a bracket.
    return (c != '\0' && std::strchr("()[]@{}", c)) || (c == ',' && lex.comma_is_token);
}

// Cuts a text that is too long and always terminates it. size must be at least 1, since size - 1
// is unsigned.
void copy_text(char* to, const char* from, size_t size)
{
    size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Appends one character to the token text; a text longer than the buffer is cut.
struct token_writer {
    char* text;
    size_t n = 0;
    explicit token_writer(char* t) : text(t) { text[0] = '\0'; }
    void put(char c)
    {
        // Characters past the limit are dropped without a report, but the scanner still moves over
        // them, so the tail of an overlong word does not come back as a second token.
        if (n < lex_token_size - 1) {
            text[n++] = c;
            text[n] = '\0';
        }
    }
};

// Operator classes while operator characters split words.
int operator_class(char c)
{
    if (c && std::strchr("=<>!", c))
        return 1;
    if (c && std::strchr("-+/*%", c))
        return 2;
    return 0;
}

// Collects one word from lex.scan into the token text and leaves scan on the character that ended
// it. p is a reference to lex.scan, so each step forward is seen by the next call. The text can
// stay empty, for instance for a word of backquotes; get_token then goes on to the next word.
void scan_word(bool raw)
{
    lexer_state& lex = g_lexer;
    token_writer out(lex.token_text);
    bool lower = true;
    bool has_quote = false;
    int op_class = 0;
    const char*& p = lex.scan;
    while (true) {
        char c = *p;
        if (is_line_end(c) || c == ' ' || c == '\t')
            break;
        if (!raw && (c == ';' || (c == ',' && !lex.comma_is_token)))
            break;
        // A bracket met inside a word ends it and is left unread, to become the next token: "a(b"
        // gives "a", "(" and "b". Raw mode takes these characters as part of the word.
        if (!raw && is_single_char_token(c, lex)) {
            if (out.n == 0) {
                out.put(c);
                ++p;
            }
            break;
        }
        if (lex.split_operators) {
            int cls = operator_class(c);
            // An operator at the start of a word begins a run. The run goes on while the class of
            // the next character is not higher than the first one's: "<=" and "-=" are single
            // tokens, while "=-5" gives "=", "-" and "5", because "-" has class 2 and "=" class 1.
            if (out.n == 0 && cls) {
                op_class = cls;
                out.put(c);
                ++p;
                continue;
            }
            if (op_class) {
                if (!cls || cls > op_class)
                    break;
                out.put(c);
                ++p;
                continue;
            }
            // After a quote, operator characters no longer split the word, so that 5'*' reaches
            // parse_repeat_literal in one piece.
            if (cls && !has_quote)
                break;
        }
        ++p;
        if (static_cast<unsigned char>(c) < 0x20) {
            if (!lex.control_allowed) {
                error_by_number(69);
                continue;
            }
        }
        if (c == '`')
            continue;
        // From the first quote on, letters keep their case: 3'A' must repeat a capital A, although
        // words are otherwise folded to lower case.
        if (c == '\'' || c == '"') {
            has_quote = true;
            lower = false;
        } else if (lower && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        out.put(c);
    }
}

// Reads a string that starts at scan with either quote character and must end with the same one on
// the same line. A doubled quote is no escape: 'it''s' is reported and gives two strings, "it" and
// "s".
void scan_quoted()
{
    lexer_state& lex = g_lexer;
    token_writer out(lex.token_text);
    const char*& p = lex.scan;
    char quote = *p++;
    if (lex.keep_quotes)
        out.put(quote);
    // Counts the characters between the quotes, since the token text is not empty for '' when the
    // quotes are kept.
    size_t stored = 0;
    while (!is_line_end(*p) && *p != quote) {
        char c = *p++;
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            error_by_number(69);
            continue;
        }
        out.put(c);
        ++stored;
    }
    // The line ended before the closing quote. The error is reported and the text read so far
    // still becomes the token.
    if (*p != quote) {
        error_by_number(68);
    } else {
        ++p;
        if (lex.keep_quotes)
            out.put(quote);
        if (stored == 0)
            error_by_number(69);
        // A closing quote must be followed by a separator, a bracket or the line end. Anything
        // else is reported but left unread, so it starts the next token.
        char next = *p;
        bool fine = is_line_end(next) || next == ' ' || next == '\t' || next == ';' ||
                    (next == ',' && !lex.comma_is_token) || std::strchr("()[]@{}", next) != nullptr;
        if (!fine)
            error_by_number(69);
    }
    // For a string the type word is its stored length, with the quotes counted when they are kept.
    lex.type_word = static_cast<uint16_t>(std::strlen(lex.token_text));
}

// n'c' (digits, a quote, one character, the same quote): n copies of c.
bool parse_repeat_literal()
{
    lexer_state& lex = g_lexer;
    char* t = lex.token_text;
    size_t digits = 0;
    while (t[digits] >= '0' && t[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    char q = t[digits];
    if (q != '\'' && q != '"')
        return false;
    char c;
    // For 5'*' there is one digit, then the quote, the star and the closing quote at the end of
    // the text; the token becomes "*****" with type word 5.
    if (t[digits + 1] && t[digits + 2] == q && t[digits + 3] == '\0') {
        c = t[digits + 1];
    } else if (t[digits + 1] == '\0' && lex.scan && lex.scan[0] == ' ' && lex.scan[1] == q &&
               (lex.scan[2] == ' ' || lex.scan[2] == '\t' || is_line_end(lex.scan[2]))) {
        // The word stopped at the blank that is the repeated character.
        c = ' ';
        // scan_word stops at blanks, so 3' ' arrives here as 3' with scan on the blank. Stepping
        // over the blank and the closing quote keeps that quote from opening a new string.
        lex.scan += 2;
    } else {
        return false;
    }
    long n = std::strtol(t, nullptr, 10);
    if (n < 1)
        return false;
    // The copies and the terminating NUL must fit the token buffer. A larger count is reported and
    // the literal's own text stays as the token, still taken as a string.
    if (n >= lex_token_size) {
        error_by_number(68);
        lex.type_word = static_cast<uint16_t>(std::strlen(t));
        return true;
    }
    std::memset(t, c, static_cast<size_t>(n));
    t[n] = '\0';
    lex.type_word = static_cast<uint16_t>(n);
    return true;
}

// $n: parameter n of the substitution vector.
bool substitute_parameter()
{
    lexer_state& lex = g_lexer;
    const char* t = lex.token_text;
    if (t[0] != '$' || lex.parameters_ignored)
        return false;
    for (const char* d = t + 1; *d; ++d)
        if (*d < '0' || *d > '9')
            return false;
    // A negative subst_count means that parameters are not allowed here. In both error cases the
    // "$n" text stays and true is returned, so get_token delivers it as a string and not as a
    // name.
    long n = std::strtol(t + 1, nullptr, 10);
    if (lex.subst_count < 0) {
        comp_error("Parameter substitution not allowed", lex.token_text);
        lex.type_word = 0;
    } else if (n > lex.subst_count) {
        comp_error("Parameter number invalid or not in range", lex.token_text);
        lex.type_word = 0;
    } else {
        copy_text(lex.token_text, lex.subst_params[n], lex_token_size);
        lex.type_word = static_cast<uint16_t>(std::strlen(lex.token_text));
    }
    return true;
}

// Records the token and makes it the previous state, which also ends raw mode. A statement word
// gets the pushed-back bit, so get_token returns it again until prev_state is changed; this lets a
// statement's parser run into the next statement word without losing it.
uint32_t finish_token(uint32_t code)
{
    lexer_state& lex = g_lexer;
    lex.token_code = code;
    lex.prev_state = code;
    if (code & lex.statement_mask)
        lex.prev_state |= prev_pushed_back;  // statement words stick
    return code;
}

// Called after the translate word: the next token must be a string. The prev_translate bit marks
// it, and get_token keeps that bit when the string is pushed back and read again. Any other token
// is reported and returned with its own code.
uint32_t read_translated_string()
{
    uint32_t code = get_token();
    if (code == tok_alpha) {
        g_lexer.prev_state = tok_alpha | prev_translate;
        return tok_alpha;
    }
    error_by_number(8);
    return code;
}

}  // namespace

lexer_state& lexer() { return g_lexer; }

void reset_lexer_state()
{
    // The descriptor has to be closed before the fresh state overwrites it, or it would stay open
    // with no one knowing its number.
    if (g_lexer.source_fd >= 0)
        ::close(g_lexer.source_fd);
    g_lexer = lexer_state{};
}

bool token_pushed_back() { return (g_lexer.prev_state & prev_pushed_back) != 0; }

bool is_statement_word(uint32_t code) { return (code & g_lexer.statement_mask) != 0; }
bool is_clause_word(uint32_t code) { return (code & g_lexer.clause_mask) != 0; }
bool is_operand_word(uint32_t code) { return (code & g_lexer.operand_mask) != 0; }
bool is_unit_heading(uint32_t code) { return (code & VERB_CLASS_UNIT) != 0; }

// Closes the source open before, even when the new one cannot be opened. No line is read yet: scan
// is put on an empty line, so the first get_token asks the line reader for one.
int open_source(const char* name)
{
    lexer_state& lex = g_lexer;
    close_source();
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    lex.source_fd = fd;
    // A source that is valid UTF-8 (with characters beyond ASCII) is read
    // as UTF-8; any other is single bytes as they stand.
    std::string whole;
    lex.utf8_source = platform::read_file(name, whole) == 0 && platform::is_multibyte_utf8(whole);
    lex.outside_chars = 0;
    lex.prev_state = 0;
    lex.current_line = 0;
    lex.token_line = 0;
    lex.line_count = 0;
    lex.token_count = 0;
    lex.read_count = 0;
    lex.read_pos = 0;
    lex.line[0] = '\0';
    lex.scan = lex.line;
    lex.token_code = 0;
    lex.token_text[0] = '\0';
    lex.prev_text[0] = '\0';
    copy_text(lex.source_name, name, lex_name_size);
    lex.line_reader = next_source_line;
    return 0;
}

void close_source()
{
    if (g_lexer.source_fd >= 0)
        ::close(g_lexer.source_fd);
    g_lexer.source_fd = -1;
}

// Puts the next line, with its newline if it fits, into lex.line and returns its length; 0 means
// the end of input or a failed read. A last line without a newline is returned like the others.
int read_source_line()
{
    lexer_state& lex = g_lexer;
    // A UTF-8 character takes up to four bytes of a line.
    const size_t room = lex.utf8_source ? 4 * (lex_line_size - 1) : lex_line_size - 1;
    std::string raw;
    bool cut = false;
    while (true) {
        if (lex.read_pos >= lex.read_count) {
            ssize_t got = lex.source_fd >= 0 ? ::read(lex.source_fd, lex.read_buffer, sizeof lex.read_buffer) : 0;
            if (got <= 0)
                break;
            lex.read_count = static_cast<int>(got);
            lex.read_pos = 0;
        }
        char c = lex.read_buffer[lex.read_pos++];
        // Bytes beyond the room are still read up to the newline, so that the next call starts at
        // a true line start.
        if (raw.size() < room)
            raw += c;
        else
            cut = true;
        if (c == '\n')
            break;
    }
    if (lex.utf8_source) {
        int outside = 0;
        raw = platform::utf8_to_latin1(raw, &outside);
        lex.outside_chars += outside;
    }
    // A NUL byte would end the line where it stands and drop the rest
    // unseen: it is taken out and reported, as other bad characters are.
    const size_t read = raw.size();
    const size_t nuls = static_cast<size_t>(std::count(raw.begin(), raw.end(), '\0'));
    if (nuls) {
        raw.erase(std::remove(raw.begin(), raw.end(), '\0'), raw.end());
        lex.nul_chars += static_cast<int>(nuls);
    }
    // The room for UTF-8 allows four bytes a character, so a long line of plain ASCII passes the
    // first limit and has to be cut here after conversion.
    if (raw.size() > size_t(lex_line_size - 1)) {
        raw.resize(lex_line_size - 1);
        cut = true;
    }
    std::memcpy(lex.line, raw.data(), raw.size());
    lex.line[raw.size()] = '\0';
    if (cut)
        lex.line_cut = true;
    // The length from before the NUL bytes were taken out: a line of nothing but NUL bytes must
    // not look like the end of input.
    return static_cast<int>(read);
}

// The default line reader of get_token: returns the next text line or null at the end. Any line
// with # in its first column is taken as a line marker and not passed on.
const char* next_source_line()
{
    lexer_state& lex = g_lexer;
    ++lex.current_line;
    while (true) {
        if (read_source_line() == 0)
            return nullptr;
        if (lex.line[0] != '#')
            break;
        // A line marker: # number name; the next line has that number.
        const char* p = lex.line + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        int line = 0;
        while (*p >= '0' && *p <= '9')
            line = line * 10 + (*p++ - '0');
        lex.current_line = static_cast<int16_t>(line);
        while (*p == ' ' || *p == '\t')
            ++p;
        size_t n = std::strcspn(p, "\n\r");
        if (n > lex_name_size - 1)
            n = lex_name_size - 1;
        std::memcpy(lex.source_name, p, n);
        lex.source_name[n] = '\0';
        lex.line_cut = false;
    }
    ++lex.line_count;
    // However many bad characters a line holds, it gets one error. The counts are cleared so that
    // the next line starts at zero.
    if (lex.outside_chars > 0 || lex.nul_chars > 0) {
        // A character of the UTF-8 source that the single-byte set lacks,
        // or a NUL byte.
        lex.outside_chars = 0;
        lex.nul_chars = 0;
        error_by_number_ctx(69, "");
    }
    if (lex.line_cut) {
        // The rest of the line was read and dropped: say so rather than
        // compile a line that is not what the source holds.
        lex.line_cut = false;
        comp_error("Source line longer than 512 characters", "");
    }
    return lex.line;
}

// Reads an optionally signed decimal number and packs its shape into the type word: integer digits
// from bit 5 up, decimals in the low five bits. "12.50" has 2 integer digits and 1 decimal, as the
// trailing zero does not count: 0x4000 + 0x40 + 1 = 0x4041. False means no number, with nothing
// reported, so that get_token can try dates and other forms.
bool parse_number_literal(const char* text, double& value, uint16_t& type_word)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (!*p)
        return false;
    for (const char* q = p; *q; ++q)
        if (!(*q >= '0' && *q <= '9') && *q != '.')
            return false;
    double v = 0;
    int dots = 0;
    int digits = 0;
    int int_digits = 0;
    int decimals = 0;  // all digits after the point
    int last_nonzero_decimal = 0;
    bool leading = true;
    for (; *p; ++p) {
        if (*p == '.') {
            ++dots;
            continue;
        }
        int d = *p - '0';
        ++digits;
        v = v * 10 + d;
        // Leading zeros are not counted as integer digits: "007" has one.
        if (dots == 0) {
            if (d != 0)
                leading = false;
            if (!leading)
                ++int_digits;
        } else {
            ++decimals;
            if (d != 0)
                last_nonzero_decimal = decimals;
        }
    }
    if (digits == 0)
        return false;
    // Further points are reported but the number is still used, with all digits after the first
    // point as decimals: "1.2.3" gives 1.23.
    if (dots > 1)
        error_by_number(10);
    v /= power_of_ten(decimals);
    // With one point at most the digits are read again by from_chars, which
    // rounds once: the sum above loses the last digits of numbers past 2^53.
    if (dots <= 1)
        std::from_chars(p - digits - dots, p, v);
    value = negative ? -v : v;
    int dec = last_nonzero_decimal;
    // A zero such as "0" or "0.00" would have no digits at all, so it is given one integer digit.
    if (int_digits == 0 && dec == 0)
        int_digits = 1;
    // Each count has five bits in the type word. A larger one would spill into the neighbouring
    // bits, so it is reported and held at 31.
    if (int_digits > 31 || dec > 31) {
        error_by_number(10);
        int_digits = int_digits > 31 ? 31 : int_digits;
        dec = dec > 31 ? 31 : dec;
    }
    type_word = static_cast<uint16_t>(0x4000 | (negative ? 0x0400 : 0) | (int_digits << 5) | dec);
    return true;
}

uint32_t get_token()
{
    lexer_state& lex = g_lexer;
    // A pushed-back or sticking token, and the end of input, come again.
    if ((lex.prev_state & prev_pushed_back) || (lex.prev_state & lex.statement_mask) || !lex.scan) {
        // prev_translate survives the repeat. The pushed-back bit is set again for statement words
        // only, so any other pushed-back token comes back just once.
        lex.prev_state = lex.token_code | (lex.prev_state & prev_translate);
        if (lex.token_code & lex.statement_mask)
            lex.prev_state |= prev_pushed_back;
        return lex.token_code;
    }
    bool raw = lex.prev_state == prev_raw_mode;
    std::memcpy(lex.prev_text, lex.token_text, sizeof lex.prev_text);
    // This is the line where scanning starts, before any new line is read. If the token turns out
    // to be on a later line, token_line and current_line differ, and reserved_word_as_name relies
    // on that.
    lex.token_line = lex.current_line;
    ++lex.token_count;
    lex.token_text[0] = '\0';
    bool quoted = false;
    bool end_of_input = false;
    while (true) {
        char c = *lex.scan;
        if (is_line_end(c)) {
            const char* next = lex.line_reader ? lex.line_reader() : nullptr;
            if (!next) {
                end_of_input = true;
                break;
            }
            // The end of nested text is known by the address of this marker. The outer position is
            // restored and the token that was current at the push is delivered again.
            if (next == lex_nested_end) {
                pop_source_state();
                return lex.token_code;
            }
            lex.scan = next;
            continue;
        }
        if (c == ' ' || c == '\t' || c == ';' || (c == ',' && !lex.comma_is_token)) {
            ++lex.scan;
            continue;
        }
        if (c == '\'' || c == '"') {
            scan_quoted();
            quoted = true;
            break;
        }
        scan_word(raw);
        // The slashes must start a word: without operator splitting, "a//b" is one ordinary word.
        if (lex.token_text[0] == '/' && lex.token_text[1] == '/') {
            // A comment: the rest of the line is dropped.
            lex.token_text[0] = '\0';
            lex.scan += std::strlen(lex.scan);
        }
        if (lex.token_text[0])
            break;
    }
    if (end_of_input) {
        // A null scan makes each later call return the end token again without asking the line
        // reader.
        lex.scan = nullptr;
        lex.current_line = 0;
        copy_text(lex.token_text, "[EOF]", lex_token_size);
        return finish_token(tok_eof);
    }
    // Strings leave before the word lookup, so a quoted verb stays a text.
    if (quoted)
        return finish_token(tok_alpha);
    // The order of the readings matters: verbs come first, even in raw mode, and what nothing else
    // accepts is a name. A verb refused by keyword_filter goes on through the other readings.
    uint32_t code = find_verb(lex.token_text);
    if (code && lex.keyword_filter && !lex.keyword_filter(code))
        code = 0;
    if (code) {
        finish_token(code);
        if (code == words().translate)
            return read_translated_string();
        return code;
    }
    if (raw)
        return finish_token(tok_raw);
    if (parse_number_literal(lex.token_text, lex.value, lex.type_word))
        return finish_token(tok_number);
    int day = parse_date(lex.token_text);
    // Only a negative result means no date; 0 is a valid day, as 0 is a valid time below.
    if (day >= 0) {
        lex.value = day;
        lex.type_word = 0x4080;
        return finish_token(tok_date);
    }
    int secs = parse_time(lex.token_text);
    if (secs >= 0) {
        lex.value = secs;
        lex.type_word = 0x4100;
        return finish_token(tok_time);
    }
    if (parse_repeat_literal())
        return finish_token(tok_alpha);
    // A parameter that reads as a number is one; any other is a text.
    if (substitute_parameter())
        return finish_token(parse_number_literal(lex.token_text, lex.value, lex.type_word) ? tok_number : tok_alpha);
    return finish_token(tok_name);
}

uint32_t get_raw_token()
{
    set_raw_mode();
    uint32_t code = get_token();
    if (code == tok_raw)
        g_lexer.prev_state = 0;
    return code;
}

// Skips to the next statement word. It needs no push-back, because finish_token makes statement
// words stick.
int skip_statement()
{
    if (g_lexer.statement_is_clauses)
        return skip_to_clause();
    while (!is_statement_word(get_token())) {
    }
    return -1;
}

int skip_to_clause()
{
    uint32_t code;
    do
        code = get_token();
    while (!(code & (g_lexer.statement_mask | g_lexer.clause_mask)));
    // Clause words do not stick, so the word found is pushed back for the caller to read.
    push_back_token();
    return -1;
}

bool skip_optional(uint32_t word)
{
    if (get_token() == word)
        return true;
    push_back_token();
    return false;
}

// Turns the keyword just read into a name. Unless any_line is set, the keyword must stand on the
// line where the token before it ended. The test relies on the codes up to tok_raw not being word
// codes; brackets and operators fail the letter test.
bool reserved_word_as_name(bool quiet, bool any_line)
{
    lexer_state& lex = g_lexer;
    const uint32_t code = lex.token_code;
    if (code <= tok_raw || code == tok_eof || (!any_line && lex.token_line != lex.current_line))
        return false;
    const auto first = static_cast<unsigned char>(lex.token_text[0]);
    if (!std::isalpha(first) && first != '_')
        return false;
    lex.token_code = tok_name;
    // Replacing the state also drops the pushed-back bit, so a statement word taken as a name no
    // longer sticks.
    lex.prev_state = tok_name;
    if (!quiet)
        error_by_number_ctx(39, lex.token_text);
    return true;
}

namespace {
// Looks ahead without moving scan, and no further than the current line. The result is null after
// the end of input.
const char* after_blanks()
{
    const char* p = g_lexer.scan;
    while (p && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}
}  // namespace

char next_char_on_line()
{
    const char* p = after_blanks();
    return p && !is_line_end(*p) ? *p : '\0';
}

bool definition_follows()
{
    const char* p = after_blanks();
    if (!p)
        return false;
    std::string word;
    // Eight letters are enough to tell "picture" from a longer word. The test after the loop
    // refuses a word that goes on, such as "picture-size".
    while (word.size() < 8 && std::isalpha(static_cast<unsigned char>(*p)))
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
    if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_')
        return false;
    return word == "pic" || word == "picture" || word == "type" || word == "like";
}

void push_source_state()
{
    lexer_state& lex = g_lexer;
    std::memcpy(g_saved.source_name, lex.source_name, sizeof g_saved.source_name);
    std::memcpy(g_saved.token_text, lex.token_text, sizeof g_saved.token_text);
    g_saved.scan = lex.scan;
    g_saved.current_line = lex.current_line;
    g_saved.token_code = lex.token_code;
    g_saved.prev_state = lex.prev_state;
    // With an empty line and no previous state, the next get_token goes straight to the line
    // reader and does not repeat a pushed-back token.
    lex.scan = empty_line;
    lex.prev_state = 0;
}

// Brings back the position and token of the last push. The line reader is not part of the saved
// state, so it stays as it is.
void pop_source_state()
{
    lexer_state& lex = g_lexer;
    std::memcpy(lex.source_name, g_saved.source_name, sizeof lex.source_name);
    std::memcpy(lex.token_text, g_saved.token_text, sizeof lex.token_text);
    std::memcpy(lex.prev_text, g_saved.token_text, sizeof lex.prev_text);
    lex.current_line = g_saved.current_line;
    lex.token_line = g_saved.current_line;
    lex.token_code = g_saved.token_code;
    lex.prev_state = g_saved.prev_state;
    lex.scan = g_saved.scan;
}

}  // namespace quo
