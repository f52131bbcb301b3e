/*
 * Changes the text of painted statements in place. A rewriter scans the statement at a given line
 * and column, collects the spans to replace as a list of edits, and changes the text when the scan
 * is over, since the places noted would no longer hold after a change. The walk over the clauses
 * and the application of edits are shared, and a guard object puts back the clause and expression
 * state that a scan disturbs. Lines and columns count from 0 with a span's end one past its last
 * character, while positions written in the source count from 1.
 */
#include "screenpaint/rewrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/texts.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

bool is_statement(uint32_t code) { return code == tok::end || (code & 0x20000000u); }
bool is_clause(uint32_t code) { return code > tok::defined && code != tok::end && (code & 0x10000000u); }

struct place {
    int line = 0, col = 0;
};

// Where the current token starts and ends.
place token_start() { return {pscan().token_line, pscan().token_col}; }
place token_end() { return {pscan().token_line, pscan().token_end_col}; }

// The end of the last token a reader consumed: the token before a pushed
// back (or sticking) one, else the current one.
place consumed_end()
{
    const scan_state& s = scanner();
    // Two cases hold the current token for the next read: the push-back bit, and a statement word
    // not yet passed by accept_word. In both the token is just a look ahead, so the end sought is
    // that of the token before it.
    const bool held = (s.prev_code & scan_pushed_back) || ((s.prev_code & 0x20000000u) && s.token_code != 0);
    if (held) return {pscan().prev_token_line, pscan().prev_token_end_col};
    return token_end();
}

// The columns from "from" up to but not including "to", replaced by text: equal columns insert, an
// empty text deletes.
struct edit {
    int line, from, to;
    std::string text;
};

// The edits applied from the last to the first, so that each one's columns
// still hold; a line left blank by an edit that removed text goes.
bool apply(std::vector<edit> edits, bool drop_blank = true)
{
    // With edits at columns 4 to 6 and 10 to 12 of one line, the later span goes first, and column
    // 4 still means the same place. Lines go from the bottom up for the same reason, as a line may
    // be removed on the way.
    std::sort(edits.begin(), edits.end(),
              [](const edit& a, const edit& b) { return a.line != b.line ? a.line > b.line : a.from > b.from; });
    // Every line is checked before the first is changed, so a refusal here leaves the source as it
    // was.
    for (const edit& e : edits)
        if (!line_editable(e.line)) return false;
    for (const edit& e : edits) {
        if (!splice_line(e.line, e.from, e.to, e.text)) return false;
        if (drop_blank && e.text.empty() && e.line < line_count() &&
            line_text(e.line).find_first_not_of(" \t") == std::string::npos)
            remove_line(e.line);
    }
    return true;
}

// The state the dialogs read stays as it was around a rewrite.
struct kept_state {
    // Copied when the guard is made and put back by its destructor, so each return path of a
    // rewriter restores it.
    clause_state clauses_copy = clauses();
    expr_analysis_state expr_copy = expr_analysis();
    bool quotes = pscan().keep_quotes;
    ~kept_state()
    {
        clauses() = clauses_copy;
        expr_analysis() = expr_copy;
        pscan().keep_quotes = quotes;
    }
};


// One expression from the scanner (its text not kept).
void skip_expression()
{
    expr_analysis().text[0] = 0;
    analyse_expr(0);
}

// Reads the statement word and its first expression: the statement's word.
uint16_t open_statement(int line, int col)
{
    seek_line(line, col);
    const uint32_t code = read_token();
    const uint16_t n = word_of(code);
    if (code & 0x20000000u) accept_word();
    if (n == VERB_ACCEPT || n == VERB_DISPLAY || n == VERB_OPTION) {
        pscan().keep_quotes = true;
        expr_analysis().text[0] = 0;
        analyse_expr(n == VERB_OPTION ? 0 : 1);
    }
    return n;
}

// Reads the operands of a position clause (the scanner after "@"): their
// places and whether each is one numeric literal.
struct position_operands {
    place row_from, row_to, col_from, col_to;
    bool row_constant = false, col_constant = false;
    int row = 0, col = 0;
};

position_operands read_position()
{
    position_operands p;
    expr_analysis_state& e = expr_analysis();
    for (int k = 0; k < 2; ++k) {
        const uint32_t code = read_token();
        push_back();
        const place from = token_start();
        e.text[0] = 0;
        analyse_expr(1);
        const place to = consumed_end();
        // An operand may be overwritten only when it is one whole number on one line: in "@ 5, n"
        // the row is constant and the column is not, so position_edits refuses the pair.
        const bool constant = code == tok::number && e.term_count == 1 && e.number_count == 1 && e.decimals == 0 &&
                              !e.literal_count && from.line == to.line;
        const int value = int(e.value);
        if (k == 0) {
            p.row_from = from;
            p.row_to = to;
            p.row_constant = constant;
            p.row = value;
        } else {
            p.col_from = from;
            p.col_to = to;
            p.col_constant = constant;
            p.col = value;
        }
    }
    return p;
}

// The edits that write r + 1 and c + 1 over a position's two operands;
// false when one of them is no numeric literal.
bool position_edits(const position_operands& p, int r, int c, std::vector<edit>& edits)
{
    // A negative target leaves the position as it stands and is no failure. Otherwise both
    // operands must be literals before either edit is added; r 4 and c 9 write 5 and 10.
    if (r < 0 || c < 0) return true;
    if (!p.row_constant || !p.col_constant) return false;
    edits.push_back({p.row_from.line, p.row_from.col, p.row_to.col, std::to_string(r + 1)});
    edits.push_back({p.col_from.line, p.col_from.col, p.col_to.col, std::to_string(c + 1)});
    return true;
}

void skip_key_section()
{
    skip_nested_block();
}

// Reads one clause of an accept or display statement, its word just read.
void skip_clause(uint32_t code)
{
    const uint16_t n = word_of(code);
    switch (n) {
    case VERB_LOWER_CASE: case VERB_UPPER_CASE: case VERB_AUTO_RETURN: case VERB_BACKGROUND: case VERB_BLANK:
    case VERB_BLANK_DECIMALS_WHEN_ZERO: case VERB_BLANK_WHEN_ZERO: case VERB_BLINK: case VERB_FOREGROUND:
    case VERB_NO_CLEAR: case VERB_OPTIONAL: case VERB_SHOW_VALUE: case VERB_BOLD: case VERB_DIM: case VERB_INVERSE:
    case VERB_UNDERLINE: case VERB_BELL: case VERB_COL: case VERB_IN:
        return;
    case VERB_ALLOW:
    case VERB_DISALLOW:
        for (;;) {
            skip_expression();
            const uint32_t next = read_token();
            if (word_of(next) == VERB_TO) {
                skip_expression();
                continue;
            }
            push_back();
            if (is_clause(next) || next == tok::end) return;
        }
    case VERB_AT_SIGN:
        parse_coordinates();
        return;
    case VERB_FILL:
        take_word(VERB_WITH);
        if (!take_word(VERB_LEADING)) take_word(VERB_TRAILING);
        return;
    case VERB_HELP: case VERB_TIME_OUT: case VERB_DEFAULT: case VERB_WHEN:
        take_word(VERB_IS);
        skip_expression();
        return;
    case VERB_HELP_SCREEN:
    case VERB_KEY:
    case VERB_LOOK_UP:
        // Runs up to the next statement or clause word. "is" and "in" belong to this clause, so
        // they don't end it even if they carry the clause class.
        for (;;) {
            const uint32_t next = read_token();
            if (is_statement(next) || (is_clause(next) && word_of(next) != VERB_IS && word_of(next) != VERB_IN)) {
                push_back();
                return;
            }
        }
    case VERB_LOG:
    case VERB_SECURITY:
        take_word(VERB_LEVEL);
        take_word(VERB_IS);
        read_token();
        return;
    case VERB_PROMPT:
        take_word(VERB_IS);
        read_token();
        if (take_word(VERB_AT_SIGN)) parse_coordinates();
        return;
    case VERB_ON: {
        const uint32_t next = read_token();
        const uint16_t k = word_of(next);
        if (k == VERB_ERROR || k == VERB_HELP_KEY || k == VERB_LEFT_ARROW || k == VERB_RIGHT_ARROW || k == VERB_UP_ARROW ||
            k == VERB_DOWN_ARROW) {
            skip_key_section();
        } else if (k == VERB_INDEX) {
            read_token();
        } else {
            report_error_text(message_text(SP_UNKNOWN_CLAUSE), token());
            push_back();
        }
        return;
    }
    case VERB_VALIDATION:
    case VERB_BEFORE_ACCEPT:
        skip_nested_block();
        return;
    case VERB_PIC:
        // Raw mode lasts for one word and keeps commas and brackets inside it, so a picture such
        // as zz,zz9 stays whole. If the word read is "is" or "are", raw mode must be asked for
        // once more before the picture.
        raw_next();
        if (word_of(read_token()) == VERB_IS || word_of(token_code()) == VERB_ARE) {
            raw_next();
            read_token();
        }
        return;
    default:
        // A clause the painter does not rewrite: passed over with its value.
        if (code != tok::name && code != tok::defined) skip_to_next_clause();
        return;
    }
}

// The statement's clauses, one at a time: visit gets each clause word at
// its place and returns true when it read the clause itself.
template <typename Visit>
place walk_clauses(Visit visit)
{
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = word_of(code);
        // The upper-case and lower-case words pass even when their code lacks the clause bit.
        // Whatever ends the walk is pushed back, so the caller's next read_token gives it again
        // and consumed_end gives the end of the last clause.
        if (is_statement(code) || (!is_clause(code) && n != VERB_UPPER_CASE && n != VERB_LOWER_CASE)) {
            push_back();
            break;
        }
        // False from visit means that the clause is still unread; skip_clause must then take its
        // values, or the loop would see them as the end of the statement.
        if (!visit(code)) skip_clause(code);
    }
    return consumed_end();
}

bool fail_update()
{
    paint_message("%s", message_text(SP_ERROR_UPDATING));
    return false;
}

// Where a statement that starts at (line, col) ends: the end of its last
// token (the scanner stands on the next statement).
place statement_end(int line, int col)
{
    seek_line(line, col);
    const uint32_t first = read_token();
    // A statement that opens a block (a confirm, a SCREEN's option) runs
    // through its end word.
    if (opens_nested(first)) {
        skip_nested_block();
        return token_end();
    }
    // The clauses that hold blocks of their own (a key section,
    // validations, before_accept) go with the statement whole.
    parse_state& p = parse();
    const bool kept = p.in_body;
    p.in_body = true;
    skip_paint_statement();
    // Each pass takes one nested block and what follows it, until a token comes that opens none;
    // that token is pushed back, so consumed_end gives the statement's last token.
    for (;;) {
        const uint32_t code = read_token();
        if (word_of(code) == VERB_ON) {
            if (is_key_section_word(read_token())) skip_nested_block();
        } else if (code != tok::end && !is_statement(code) && opens_nested(code)) {
            skip_nested_block();
        } else {
            push_back();
            break;
        }
        skip_paint_statement();
    }
    p.in_body = kept;
    return consumed_end();
}

}  // namespace

// Quotes a text for the source and changes to the other quote when the wanted one occurs inside:
// don't, with a single quote asked for, comes out in double quotes. A text with both sorts gives
// an empty string, which can't be mistaken for an empty text, as that gives two quotes.
std::string quoted_literal(const std::string& text, char quote)
{
    const bool single = text.find('\'') != std::string::npos, dbl = text.find('"') != std::string::npos;
    if (single && dbl) return std::string();
    if (quote == '\'' && single) quote = '"';
    if (quote == '"' && dbl) quote = '\'';
    return std::string(1, quote) + text + quote;
}

// The attribute words as the source spells them, blink as flash. Each word but inverse brings a
// blank behind it, so the result may end in one, which set_attribute_clauses trims.
std::string attribute_names(uint16_t bits)
{
    std::string out;
    if (bits & attr::bold) out += "bold ";
    if (bits & attr::dim) out += "dim ";
    if (bits & attr::blink) out += "flash ";
    if (bits & attr::underline) out += "underlined ";
    if (bits & attr::background) out += "background ";
    if (bits & attr::foreground) out += "foreground ";
    if (bits & attr::inverse) out += "inverse";
    if (out.size() > 48) out.resize(48);
    return out;
}

std::string attribute_letters(uint16_t bits)
{
    std::string out;
    if (bits & attr::bold) out += 'B';
    if (bits & attr::dim) out += 'D';
    if (bits & attr::blink) out += 'L';
    if (bits & attr::underline) out += 'U';
    if (bits & attr::inverse) out += 'I';
    if (bits & attr::background) out += 'K';
    if (bits & attr::foreground) out += 'F';
    return out;
}

// Deletes from (l1, c1) up to (l2, c2), the end column not included. It works on the text alone,
// without the scanner, and changes nothing when a line of the range may not be edited.
void delete_text_range(int l1, int c1, int l2, int c2)
{
    if (l1 >= line_count()) return;
    if (l1 == l2) {
        std::string& t = line_text(l1);
        int end = std::min<int>(c2, int(t.size()));
        while (end > c1 && t[size_t(end - 1)] == '\t') --end;
        if (!line_editable(l1)) return;
        splice_line(l1, c1, end, "");
        if (line_text(l1).find_first_not_of(" \t") == std::string::npos && c1 < int(t.size() + 1)) {
            // A line whose statements all went is removed.
            if (line_text(l1).empty() || line_text(l1).find_first_not_of(" \t") == std::string::npos) remove_line(l1);
        }
        return;
    }
    for (int l = l1; l <= std::min(l2, line_count() - 1); ++l)
        if (!line_editable(l)) return;
    // The last line is blanked up to c2 and not cut, so what follows keeps its column; tabs stay
    // as tabs. With c2 2, "ab" before a tab becomes two blanks before that tab.
    if (l2 < line_count()) {
        std::string t = line_text(l2);
        for (int i = 0; i < c2 && i < int(t.size()); ++i)
            if (t[size_t(i)] != ' ' && t[size_t(i)] != '\t') t[size_t(i)] = ' ';
        set_line_text(l2, t);
    }
    int removed_from = l1 + 1;
    const std::string first = line_text(l1);
    if (first.substr(0, size_t(std::min<int>(c1, int(first.size())))).find_first_not_of(" \t") != std::string::npos)
        set_line_text(l1, first.substr(0, size_t(c1)));
    else
        removed_from = l1;
    const int to = std::min(l2, line_count());
    for (int l = to - 1; l >= removed_from; --l) remove_line(l);
}

// Deletes a statement whole, clauses and nested blocks included. Over several lines each line gets
// its own edit and apply removes those left blank, so text before the statement and after its end
// survives.
bool delete_statement_at(int line, int col)
{
    kept_state kept;
    const place end = statement_end(line, col);
    if (end.line < line) return false;
    std::vector<edit> edits;
    if (end.line == line) {
        edits.push_back({line, col, end.col, ""});
    } else {
        edits.push_back({line, col, int(line_text(line).size()), ""});
        edits.push_back({end.line, 0, end.col, ""});
        for (int l = end.line - 1; l > line; --l) edits.push_back({l, 0, int(line_text(l).size()), ""});
    }
    return apply(edits);
}

// Writes a new text over an item and keeps the form the item has in the source: a display literal
// stays a literal, a repeated character gets a new count, a name is replaced by the text as it is.
// Other tokens of a display give false and no change.
bool replace_item_text(int line, int col, const std::string& text)
{
    kept_state kept;
    seek_line(line, col);
    pscan().keep_quotes = true;
    uint32_t code = read_token();
    const uint16_t n = word_of(code);
    // The position is the statement's word, or (for a later item of a
    // display) the item itself.
    if (n == VERB_OPTION || n == VERB_DISPLAY) {
        accept_word();
        code = read_token();
    }
    const place from = token_start();
    const char* buf = scanner().line;
    // An option's text is written as given, with no quotes added. When the old one isn't a
    // literal, it is taken to run to the first blank, tab or line end.
    if (n == VERB_OPTION) {
        int end = pscan().token_end_col;
        if (code != tok::string) {
            end = from.col;
            while (buf[end] && buf[end] != ' ' && buf[end] != '\t' && buf[end] != '\n') ++end;
        }
        return apply({{from.line, from.col, end, text}}, false);
    }
    if (code == tok::string) {
        const char quote = buf[from.col];
        const int end = pscan().token_end_col;
        const bool closed = end - 1 > from.col && buf[end - 1] == quote;
        const std::string literal = quoted_literal(text, quote);
        if (literal.empty()) {
            paint_message("%s", compile_messages[68].text);
            return false;
        }
        return apply({{from.line, from.col, closed ? end : end, literal}}, false);
    }
    if (code == tok::repeated) {
        // Just the count changes, to the length of the new text: 20'-' with a text of 35
        // characters becomes 35'-'.
        int digits = from.col;
        while (buf[digits] >= '0' && buf[digits] <= '9') ++digits;
        return apply({{from.line, from.col, digits, std::to_string(text.size())}}, false);
    }
    if (code == tok::name || code == tok::defined) return apply({{from.line, from.col, pscan().token_end_col, text}}, false);
    return false;
}

// Replaces the first expression after the statement's word. If it spreads over several lines, the
// new text goes on the first of them and the remains go from the lines below; what follows the
// expression's end stays.
bool replace_expression(int line, int col, const std::string& text)
{
    kept_state kept;
    seek_line(line, col);
    read_token();
    accept_word();
    read_token();
    const place from = token_start();
    push_back();
    expr_analysis().text[0] = 0;
    analyse_expr(1);
    const place end = consumed_end();
    if (end.line != from.line) {
        std::vector<edit> edits{{from.line, from.col, int(line_text(from.line).size()), text}};
        for (int l = end.line; l > from.line; --l)
            edits.push_back({l, 0, l == end.line ? end.col : int(line_text(l).size()), ""});
        return apply(edits);
    }
    return apply({{from.line, from.col, end.col, text}}, false);
}

// Takes the first item off a display that has more: display "a" bold "b" becomes display "b". The
// cut runs up to the start of the next item, so the item's clauses go with it. With no further
// item, or for another verb, the statement goes whole.
bool delete_statement_item(int line, int col)
{
    kept_state kept;
    seek_line(line, col);
    const uint32_t word = read_token();
    accept_word();
    const bool display = word_of(word) == VERB_DISPLAY;
    const uint32_t first = read_token();
    push_back();
    const place first_start = token_start();
    (void)first;
    expr_analysis().text[0] = 0;
    pscan().keep_quotes = true;
    analyse_expr(1);
    walk_clauses([](uint32_t) { return false; });
    const uint32_t next = read_token();
    if (display && !is_statement(next) && !is_clause(next)) {
        const place item = token_start();
        if (item.line == first_start.line) return apply({{first_start.line, first_start.col, item.col, ""}}, false);
        std::vector<edit> edits{{first_start.line, first_start.col, int(line_text(first_start.line).size()), ""}};
        edits.push_back({item.line, 0, item.col, ""});
        return apply(edits);
    }
    return delete_statement_at(line, col);
}

// Makes the statement's attributes match bits. The first attribute word found is replaced by all
// the names and the later ones are deleted, so with dim and inverse wanted "bold dim" becomes "dim
// inverse"; bits of 0 delete them all.
bool set_attribute_clauses(int line, int col, uint16_t bits)
{
    kept_state kept;
    std::string text = attribute_names(bits);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    open_statement(line, col);
    std::vector<edit> edits;
    bool found = false;
    // Where new names go if the statement has none: behind the first expression, or behind the
    // position clause once one is met.
    place after_position = consumed_end();
    const place last = walk_clauses([&](uint32_t code) {
        if (attribute_bit(code) || word_of(code) == VERB_BLINK) {
            const place s = token_start(), e = token_end();
            if (!found && !text.empty()) {
                edits.push_back({s.line, s.col, e.col, text});
                found = true;
            } else {
                found = true;
                // The word and the blanks before it.
                int from = s.col;
                const std::string& t = line_text(s.line);
                while (from > 0 && t[size_t(from - 1)] == ' ') --from;
                edits.push_back({s.line, from, e.col, ""});
            }
            return true;
        }
        if (word_of(code) == VERB_AT_SIGN) {
            parse_coordinates();
            after_position = consumed_end();
            return true;
        }
        return false;
    });
    if (!found && !text.empty()) {
        const place at = after_position.line >= 0 ? after_position : last;
        edits.push_back({at.line, at.col, at.col, " " + text});
    }
    return apply(edits);
}

// Sets, changes or removes one clause, touching just the first of its kind. An empty value removes
// it, and is a success when the clause isn't there; for the words that take no value, a non-empty
// one asks for the word to be present. If the clause is not found, a new one is added behind the
// position or at the statement's end.
bool set_clause(int line, int col, uint32_t clause, const std::string& value)
{
    kept_state kept;
    const uint16_t wanted = word_of(clause);
    open_statement(line, col);
    place after_position{-1, 0};
    bool found = false;
    std::vector<edit> edits;
    auto quoted = [](const std::string& v) { return !v.empty() && (v[0] == '\'' || v[0] == '"'); };
    const place last = walk_clauses([&](uint32_t code) {
        const uint16_t n = word_of(code);
        if (n == VERB_AT_SIGN) {
            parse_coordinates();
            after_position = consumed_end();
            return true;
        }
        if (n != wanted || found) return false;
        found = true;
        const place word = token_start();
        place value_from{}, value_to{};
        bool has_value = true;
        bool value_quoted = false;
        switch (n) {
        case VERB_OPTIONAL: case VERB_BLANK_WHEN_ZERO: case VERB_BLANK_DECIMALS_WHEN_ZERO: case VERB_UPPER_CASE:
        case VERB_LOWER_CASE: case VERB_AUTO_RETURN:
            has_value = false;
            break;
        case VERB_PIC:
            take_word(VERB_IS);
            raw_next();
            read_token();
            value_from = token_start();
            value_to = token_end();
            break;
        case VERB_SECURITY:
            take_word(VERB_LEVEL);
            take_word(VERB_IS);
            read_token();
            value_from = token_start();
            value_to = token_end();
            break;
        case VERB_LOOK_UP:
            skip_clause(code);
            value_from = word;
            value_to = consumed_end();
            break;
        case VERB_ALLOW:
        case VERB_DISALLOW: {
            read_token();
            value_from = token_start();
            push_back();
            skip_clause(code);
            value_to = consumed_end();
            break;
        }
        default: {
            if (n == VERB_DEFAULT || n == VERB_WHEN || n == VERB_HELP) take_word(VERB_IS);
            const uint32_t t = read_token();
            value_from = token_start();
            // Remembered so that an unquoted new text gets quotes where a literal stood, while an
            // expression is replaced by the value as it is.
            value_quoted = t == tok::string;
            push_back();
            skip_expression();
            value_to = consumed_end();
            break;
        }
        }
        const place clause_end = has_value ? value_to : token_end();
        if (value.empty()) {
            // The clause goes, with the blanks before it.
            int from = word.col;
            const std::string& t = line_text(word.line);
            while (from > 0 && (t[size_t(from - 1)] == ' ' || t[size_t(from - 1)] == '\t')) --from;
            // A word with just blanks before it keeps its indent, and so does a clause that runs
            // on to another line.
            if (from == 0 || clause_end.line != word.line) from = word.col;
            if (clause_end.line == word.line) {
                edits.push_back({word.line, from, clause_end.col, ""});
            } else {
                edits.push_back({word.line, from, int(t.size()), ""});
                edits.push_back({clause_end.line, 0, clause_end.col, ""});
            }
            return true;
        }
        if (!has_value) return true;
        std::string text = value;
        if (n == VERB_LOOK_UP) {
            text = std::string(verb_name(clause)) + " " + value;
        } else if ((n == VERB_VALUE || n == VERB_LOG || n == VERB_HELP) && value_quoted && !quoted(value)) {
            const char q = scanner().line[0] ? '\'' : '\'';
            (void)q;
            const std::string& t = line_text(value_from.line);
            const char quote = value_from.col < int(t.size()) ? t[size_t(value_from.col)] : '\'';
            text = quoted_literal(value, quote);
            if (text.empty()) {
                paint_message("%s", compile_messages[68].text);
                return true;
            }
        }
        if (value_from.line == value_to.line) {
            edits.push_back({value_from.line, n == VERB_LOOK_UP ? word.col : value_from.col, value_to.col, text});
        } else {
            edits.push_back({value_from.line, value_from.col, int(line_text(value_from.line).size()), text});
            for (int l = value_to.line; l > value_from.line; --l)
                edits.push_back({l, 0, l == value_to.line ? value_to.col : int(line_text(l).size()), ""});
        }
        return true;
    });
    if (found) return apply(edits);
    if (value.empty()) return true;
    // A new clause: its word and value.
    std::string text = verb_name(clause) ? verb_name(clause) : "";
    const bool bare = wanted == VERB_OPTIONAL || wanted == VERB_BLANK_WHEN_ZERO || wanted == VERB_BLANK_DECIMALS_WHEN_ZERO ||
                      wanted == VERB_UPPER_CASE || wanted == VERB_LOWER_CASE || wanted == VERB_AUTO_RETURN;
    if (!bare) {
        if ((wanted == VERB_HELP || wanted == VERB_VALUE || wanted == VERB_LOG) && !quoted(value)) {
            const std::string literal = quoted_literal(value, '"');
            if (literal.empty()) {
                paint_message("%s", compile_messages[68].text);
                return false;
            }
            text += " " + literal;
        } else {
            text += " " + value;
        }
    }
    if (wanted == VERB_PIC && after_position.line >= 0)
        return apply({{after_position.line, after_position.col, after_position.col, " " + text}}, false);
    // After the statement's last token: on its line when the next statement
    // follows on that line, else on a line of its own.
    read_token();
    const place next = token_start();
    if (token_code() != tok::end && next.line == last.line) {
        const std::string rest = line_text(last.line).substr(size_t(std::min<int>(next.col, int(line_text(last.line).size()))));
        return apply({{last.line, last.col, int(line_text(last.line).size()), " " + text + "\n" + rest}}, false);
    }
    insert_line(last.line + 1, "\t\t" + text);
    return true;
}

// Writes a new place into the statement's first position clause. row and column count from 0 on
// the canvas, and the source counts from 1 within the window: row 7 with window_row 2 is written
// as 6. A statement without a position, or with operands that aren't numeric literals, is refused
// with a message.
bool move_statement(int line, int col, int row, int column)
{
    kept_state kept;
    const block_rec& b = current_block();
    open_statement(line, col);
    bool done = false, refused = false;
    std::vector<edit> edits;
    walk_clauses([&](uint32_t code) {
        if (word_of(code) != VERB_AT_SIGN || done) return false;
        done = true;
        const position_operands p = read_position();
        if (!position_edits(p, row - b.window_row, column - b.window_col, edits)) refused = true;
        return true;
    });
    if (!done || refused) return fail_update();
    return apply(edits, false);
}

// The statement may be written as display box or as box alone, and its positions may be missing;
// the scan takes whichever of these parts it finds.
bool delete_box_statement(int line, int col)
{
    kept_state kept;
    seek_line(line, col);
    if (word_of(read_token()) == VERB_DISPLAY) {
        accept_word();
        read_token();
    }
    accept_word();
    if (take_word(VERB_AT_SIGN)) {
        parse_coordinates();
        if (take_word(VERB_TO) && take_word(VERB_AT_SIGN)) parse_coordinates();
    }
    const place end = consumed_end();
    std::vector<edit> edits;
    if (end.line == line) {
        edits.push_back({line, col, end.col, ""});
    } else {
        edits.push_back({line, col, int(line_text(line).size()), ""});
        for (int l = end.line; l > line; --l) edits.push_back({l, 0, l == end.line ? end.col : int(line_text(l).size()), ""});
    }
    return apply(edits);
}

// Writes a box's corners, as the model holds them, back into its statement. They count from 1, so
// the 1 taken off here is what position_edits adds again: top 5 is written as 5.
bool move_box(int line, int col, int index)
{
    kept_state kept;
    if (index < 0 || index >= int(model().boxes.size())) return fail_update();
    const box_entry& box = model().boxes[size_t(index)];
    seek_line(line, col);
    uint32_t code = read_token();
    if (word_of(code) == VERB_DISPLAY) {
        accept_word();
        code = read_token();
    }
    if (word_of(code) != VERB_BOX) return fail_update();
    accept_word();
    // Both corners collect in one list and nothing is applied until the second is read, so a
    // refusal halfway leaves the source unchanged.
    std::vector<edit> edits;
    if (take_word(VERB_AT_SIGN)) {
        if (!position_edits(read_position(), box.top - 1, box.left - 1, edits)) return fail_update();
        if (!take_word(VERB_TO) || !take_word(VERB_AT_SIGN)) return fail_update();
        if (!position_edits(read_position(), box.bottom - 1, box.right - 1, edits)) return fail_update();
        return apply(edits, false);
    }
    // A box without positions frames the block's window: its window clause
    // takes the box's corners.
    rewind_lines();
    for (;;) {
        code = read_token();
        if (code == tok::end || word_of(code) == VERB_WINDOW) break;
        // Without this a statement word would be returned again by each read and the search would
        // never end.
        if (code & 0x20000000u) accept_word();
    }
    if (code == tok::end || !take_word(VERB_AT_SIGN)) return fail_update();
    if (!position_edits(read_position(), box.top - 1, box.left - 1, edits)) return fail_update();
    if (!take_word(VERB_TO) || !take_word(VERB_AT_SIGN)) return fail_update();
    if (!position_edits(read_position(), box.bottom - 1, box.right - 1, edits)) return fail_update();
    block_rec& b = current_block();
    b.window_top = box.top;
    b.window_left = box.left;
    b.window_bottom = box.bottom;
    b.window_right = box.right;
    return apply(edits, false);
}

// Moves the literal positions inside a canvas rectangle by dr rows and dc columns, through the
// whole block's source, and then reloads the block.
bool shift_block_items(int r1, int c1, int r2, int c2, int dr, int dc)
{
    {
        // The braces around this part end the guard's life before reload_block_lines, so the old
        // state isn't put back over what the reload sets.
        kept_state kept;
        block_rec& b = current_block();
        // The rectangle as the statements write positions.
        const int top = r1 - b.window_row + 1, bottom = r2 - b.window_row + 1;
        const int left = c1 - b.window_col + 1, right = c2 - b.window_col + 1;
        // The window clause places the window on the screen: its corners
        // are screen positions, not relative to the origin it gives.
        auto inside = [&](int r, int c) { return r >= r1 + 1 && r <= r2 + 1 && c >= c1 + 1 && c <= c2 + 1; };
        std::vector<edit> edits;
        rewind_lines();
        // The two words before each "@" are remembered because "relative to @" gives the window's
        // origin, which doesn't move with the items.
        uint16_t before_last = 0, last = 0;
        bool window_clause = false;
        for (;;) {
            const uint32_t code = read_token();
            if (code == tok::end) break;
            const uint16_t n = word_of(code);
            // A window clause lasts from its word to "relative" or the next statement word;
            // positions in between are compared as screen positions.
            if (n == VERB_RELATIVE || ((code & 0x20000000u) && n != VERB_WINDOW)) window_clause = false;
            if (n == VERB_WINDOW) window_clause = true;
            if (n == VERB_AT_SIGN && !(before_last == VERB_RELATIVE && last == VERB_TO)) {
                const position_operands p = read_position();
                const bool in = window_clause ? inside(p.row, p.col)
                                              : p.row >= top && p.row <= bottom && p.col >= left && p.col <= right;
                // A position that isn't two literals, lies outside, or would come below 1 stays as
                // it is, and the scan goes on. Row 5 with dr 2 passes 6 on, and position_edits
                // writes 7.
                if (p.row_constant && p.col_constant && in && p.row + dr >= 1 && p.col + dc >= 1)
                    position_edits(p, p.row + dr - 1, p.col + dc - 1, edits);
            }
            if (code & 0x20000000u) accept_word();
            before_last = last;
            last = n;
        }
        // The corners in the block record move by the same test as those in the clause, each on
        // its own, so a rectangle over just one corner resizes the window.
        if (b.window_top > 0) {
            if (inside(b.window_top, b.window_left)) {
                b.window_top = int16_t(b.window_top + dr);
                b.window_left = int16_t(b.window_left + dc);
            }
            if (inside(b.window_bottom, b.window_right)) {
                b.window_bottom = int16_t(b.window_bottom + dr);
                b.window_right = int16_t(b.window_right + dc);
            }
        }
        if (!apply(edits, false)) return false;
    }
    reload_block_lines(1);
    canvas().changed = true;
    leave_translation_view();
    return true;
}

}  // namespace quo
