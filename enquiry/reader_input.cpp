// The reader's line input, its tokenizer and its error reports.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/dates.h"
#include "base/messages.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "query/sql_keywords.h"

namespace quo {

namespace {

enq_reader_state the_reader;

// Diagnostics of the compiler's numbered table.
constexpr int diag_invalid_alpha = 68;
constexpr int diag_invalid_character = 69;
constexpr int diag_invalid_date = 45;
constexpr int diag_invalid_time = 100;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One raw line of the file into out, without its line end (a carriage
// return before the newline is dropped); false at the end of the file.
bool read_raw_line(std::string& out)
{
    enq_reader_state& r = the_reader;
    out.clear();
    if (r.fd < 0)
        return false;
    bool any = false;
    for (;;) {
        if (r.pos >= r.fill) {
            const ssize_t n = ::read(r.fd, r.buffer, sizeof r.buffer);
            if (n <= 0) {
                r.fill = r.pos = 0;
                break;
            }
            r.fill = int(n);
            r.pos = 0;
        }
        const char c = r.buffer[r.pos++];
        any = true;
        if (c == '\n')
            break;
        out += c;
    }
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return any;
}

// A line marker: "#", an optional line number, then the file name.
void take_line_marker(const std::string& line)
{
    enq_reader_state& r = the_reader;
    size_t i = 1;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        int n = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            n = n * 10 + (line[i++] - '0');
        // The line after the marker has that number; next_input_line has
        // counted it already.
        r.line_number = static_cast<int16_t>(n);
    }
    while (i < line.size() && is_blank(line[i]))
        ++i;
    std::string name = line.substr(i);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (!name.empty())
        r.file_name = name;
}

// Points the compiler's diagnostics at the reader's file and line.
void point_diagnostics()
{
    lexer_state& lex = lexer();
    std::strncpy(lex.source_name, the_reader.file_name.c_str(), lex_name_size - 1);
    lex.source_name[lex_name_size - 1] = '\0';
    lex.current_line = the_reader.token_line;
    lex.token_line = the_reader.token_line;
    lex.prev_text[0] = '\0';
}

void set_error_flag()
{
    enquiry_record& e = enquiry();
    if (e.error_line == 0)
        e.error_line = the_reader.token_line > 0 ? the_reader.token_line : -1;
}

// The next line into the reader, or the end of input.
bool advance_line()
{
    enq_reader_state& r = the_reader;
    if (!next_input_line(r.line)) {
        // The end of input belongs to the last line read.
        --r.line_number;
        r.have_line = false;
        r.at_end = true;
        r.line.clear();
        r.scan = 0;
        return false;
    }
    r.have_line = true;
    r.scan = 0;
    return true;
}

bool word_end(char c, bool value)
{
    if (c == ' ' || c == '\t' || c == '\0')
        return true;
    if (value)
        return false;
    return c == ',' || c == ';' || std::strchr("()@[]{}", c) != nullptr;
}

// A quoted text from the quote at the scan position.
void scan_quoted()
{
    enq_reader_state& r = the_reader;
    const std::string& l = r.line;
    const char quote = l[r.scan++];
    std::string text;
    bool closed = false;
    while (r.scan < l.size()) {
        const char c = l[r.scan++];
        if (c == quote) {
            closed = true;
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t' || (u >= 32 && u <= 127))
            text += c;
        else
            report_enq_error(diag_invalid_character);
    }
    r.token = r.keep_quotes ? std::string(1, quote) + text + (closed ? std::string(1, quote) : "") : text;
    r.type_word = static_cast<uint16_t>(text.size());
    if (!closed) {
        report_enq_error(diag_invalid_alpha);
        return;
    }
    if (text.empty())
        report_enq_error(diag_invalid_character);
    if (r.scan < l.size()) {
        const char next = l[r.scan];
        if (!is_blank(next) && !std::strchr("(),;@[]{}", next))
            report_enq_error(diag_invalid_character);
    }
}

// A word from the scan position: letters lower-cased (a value's kept as
// written), grave accents dropped.
void scan_word(bool value)
{
    enq_reader_state& r = the_reader;
    const std::string& l = r.line;
    std::string word;
    if (!value && std::strchr("()@[]{}", l[r.scan])) {
        word = l[r.scan++];
    } else {
        while (r.scan < l.size() && !word_end(l[r.scan], value)) {
            char c = l[r.scan++];
            if (c == '`')
                continue;
            if (static_cast<unsigned char>(c) < 32) {
                report_enq_error(diag_invalid_character);
                continue;
            }
            if (!value && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            word += c;
        }
    }
    r.token = word;
}

// A number: an optional sign, digits and at most one point.
bool scan_number(const std::string& w, double& value, uint16_t& type_word)
{
    size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-'))
        negative = w[i++] == '-';
    int digits = 0, int_digits = 0, decimals = 0, dots = 0;
    bool leading = true;
    for (size_t k = i; k < w.size(); ++k) {
        const char c = w[k];
        if (c == '.') {
            if (++dots > 1)
                return false;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        ++digits;
        if (dots == 0) {
            if (c != '0')
                leading = false;
            if (!leading)
                ++int_digits;
        } else {
            ++decimals;
        }
    }
    if (digits == 0)
        return false;
    value = std::strtod(w.c_str(), nullptr);
    if (int_digits == 0)
        int_digits = 1;
    int_digits = std::min(int_digits, 31);
    decimals = std::min(decimals, 31);
    type_word = static_cast<uint16_t>(0x4000 + 32 * int_digits + decimals + (negative ? 0x400 : 0));
    return true;
}

// A count followed by one quoted character, as 80"-": its count, or 0.
int repeat_literal(const std::string& w)
{
    size_t i = 0;
    int count = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) {
        count = std::min(count * 10 + (w[i] - '0'), 100000);
        ++i;
    }
    if (i == 0 || i + 3 != w.size())
        return 0;
    const char q = w[i];
    if ((q != '"' && q != '\'') || w[i + 2] != q || static_cast<unsigned char>(w[i + 1]) < 32)
        return 0;
    if (count < 1 || count > 255) {
        report_enq_error(diag_invalid_alpha);
        return count < 1 ? 0 : 255;
    }
    return count;
}

bool parameter_word(const std::string& w)
{
    if (w.empty() || w[0] != '$')
        return false;
    for (size_t i = 1; i < w.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(w[i])))
            return false;
    return true;
}

}  // namespace

bool query_keyword(uint32_t verb)
{
    lexer_state& lex = lexer();
    const char* kept = lex.scan;
    lex.scan = the_reader.line.c_str() + std::min(the_reader.scan, the_reader.line.size());
    const bool keyword = sql_keyword(verb);
    lex.scan = kept;
    return keyword;
}

namespace {

// Reads the next token; value: mode 5.
uint32_t read_token(bool value)
{
    enq_reader_state& r = the_reader;
    if (r.pushed || r.code == enq_token::end || ((r.code & r.stop_mask) && !r.accepted)) {
        r.pushed = false;
        return r.code;
    }
    r.prev_token = r.token;
    r.accepted = false;
    r.value = 0;
    r.type_word = 0;
    r.verb = 0;
    for (;;) {
        if (!r.have_line || r.scan >= r.line.size()) {
            if (!advance_line()) {
                r.token = "[EOF]";
                r.token_line = r.line_number;
                r.code = enq_token::end;
                r.token_ends_line = true;
                return r.code;
            }
            continue;
        }
        const char c = r.line[r.scan];
        if (is_blank(c) || (!value && (c == ',' || c == ';'))) {
            ++r.scan;
            continue;
        }
        break;
    }
    r.token_line = r.line_number;
    r.code = enq_token::name;
    uint32_t code = enq_token::name;
    const char c = r.line[r.scan];
    if (c == '/' && r.scan + 1 < r.line.size() && r.line[r.scan + 1] == '/') {
        // A comment: the rest of the line as written, after the "//" and,
        // when the "//" stands alone, the blanks after it.
        size_t from = r.scan + 2;
        if (from >= r.line.size() || is_blank(r.line[from]))
            while (from < r.line.size() && is_blank(r.line[from]))
                ++from;
        r.token = r.line.substr(from);
        r.scan = r.line.size();
        code = enq_token::comment;
    } else if (c == '"' || c == '\'') {
        scan_quoted();
        code = enq_token::text;
    } else {
        scan_word(value);
        const std::string& w = r.token;
        double number = 0;
        uint16_t type_word = 0;
        // In the query section a word of the verb table that is no word of
        // the query language is a name, as quosql reads it.
        const uint32_t verb = find_verb(w.c_str());
        r.verb = verb;
        if (verb && (r.stop_mask != query_words || query_keyword(verb))) {
            code = verb;
        } else if (value) {
            code = enq_token::unknown;
        } else if (scan_number(w, number, type_word)) {
            r.value = number;
            r.type_word = type_word;
            code = enq_token::number;
        } else if (const int day = parse_date(w); day != date_malformed) {
            if (day < 0)
                report_enq_error(diag_invalid_date);
            r.value = day < 0 ? 0 : day;
            r.type_word = 0x40A0;
            code = enq_token::number;
        } else if (const int secs = parse_time(w); secs != date_malformed) {
            if (secs < 0)
                report_enq_error(diag_invalid_time);
            r.value = secs < 0 ? 0 : secs;
            r.type_word = 0x4100;
            code = enq_token::number;
        } else if (const int count = repeat_literal(w)) {
            r.type_word = static_cast<uint16_t>(count);
            code = enq_token::text;
        } else if (parameter_word(w)) {
            report_enq_message(message_text(ENQ_PARAMETER_NOT_ALLOWED), w.c_str());
            code = enq_token::text;
        }
    }
    r.code = code;
    size_t rest = r.scan;
    while (rest < r.line.size() && is_blank(r.line[rest]))
        ++rest;
    r.token_ends_line = rest >= r.line.size();
    return code;
}

}  // namespace

// The report with its own text, whatever the current token is.
void report_as_written(const char* text, const char* word);

enq_reader_state& reader() { return the_reader; }

void reset_reader_state()
{
    close_enquiry_input();
    the_reader = enq_reader_state{};
}

int open_enquiry_input(const std::string& name)
{
    close_enquiry_input();
    enq_reader_state& r = the_reader;
    r.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    r.fill = r.pos = 0;
    r.line.clear();
    r.have_line = false;
    r.line_number = 0;
    r.line_count = 0;
    r.scan = 0;
    r.file_name = name;
    r.token.clear();
    r.prev_token.clear();
    r.code = enq_token::name;
    r.pushed = false;
    r.accepted = true;
    r.at_end = r.fd < 0;
    return r.fd < 0 ? -1 : 0;
}

void close_enquiry_input()
{
    enq_reader_state& r = the_reader;
    if (r.fd >= 0)
        ::close(r.fd);
    r.fd = -1;
    r.have_line = false;
    r.at_end = true;
}

bool next_input_line(std::string& out)
{
    enq_reader_state& r = the_reader;
    ++r.line_number;
    ++r.line_count;
    for (;;) {
        if (!read_raw_line(out))
            return false;
        if (!out.empty() && out[0] == '#') {
            take_line_marker(out);
            continue;
        }
        if (int(out.size()) > enq_line_limit) {
            // Nothing is cut: a longer line fails the read, named.
            const int16_t saved = r.token_line;
            r.token_line = r.line_number;
            report_as_written(message_text(ENQ_LINE_TOO_LONG), out.substr(0, 20).c_str());
            r.token_line = saved;
        }
        return true;
    }
}

uint32_t as_list_word(uint32_t code)
{
    enq_reader_state& r = the_reader;
    if (code == enq_token::name && (r.verb & list_words))
        r.code = r.verb;
    return r.code;
}

uint32_t enquiry_tokenizer() { return read_token(false); }
uint32_t enquiry_value_token() { return read_token(true); }

void accept_token_enq()
{
    the_reader.accepted = true;
    the_reader.pushed = false;
}

void hold_token_enq() { the_reader.pushed = true; }

void skip_to_stop()
{
    enq_reader_state& r = the_reader;
    for (;;) {
        const uint32_t t = enquiry_tokenizer();
        if (t == enq_token::end || (t & r.stop_mask))
            return;
    }
}

// The current token is a comment, and not the end marker of a condition
// being checked.
bool at_comment()
{
    return the_reader.code == enq_token::comment && !(the_reader.check_mode && the_reader.token.empty());
}

void report_enq_message(const char* text, const char* word)
{
    if (at_comment())
        text = message_text(ENQ_COMMENTS_ONLY_AT_START);
    report_as_written(text, word);
}

void report_as_written(const char* text, const char* word)
{
    enquiry_record& e = enquiry();
    if (e.message_mode > 0) {
        point_diagnostics();
        comp_error(text, word ? word : "");
    } else if (e.message_mode < 0) {
        show_message_fmt("%s - %s", text, word ? word : "");
    }
    set_error_flag();
}

void report_enq_error(int diagnostic)
{
    enquiry_record& e = enquiry();
    if (at_comment()) {
        report_as_written(message_text(ENQ_COMMENTS_ONLY_AT_START), the_reader.token.c_str());
        return;
    }
    if (e.message_mode > 0) {
        point_diagnostics();
        error_by_number_ctx(diagnostic, the_reader.token.c_str());
    }
    set_error_flag();
}

}  // namespace quo
