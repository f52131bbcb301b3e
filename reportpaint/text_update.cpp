/*
 * Turns one canvas edit into a change of the statement text in rpaint().lines. A rewrite scans the
 * statement again from the given line and column, notes where the tokens concerned begin and end,
 * and splices text over or beside them through apply, insert_text or delete_text_range. Items with
 * clauses go through scan_item, which runs the expression parser and then walks the clauses behind
 * it. The scanner and the line table are shared state, so positions taken from a scan hold just
 * until the text changes; a further edit needs a fresh scan.
 */
#include "reportpaint/text_update.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "reportpaint/body.h"
#include "reportpaint/expr.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"

namespace quo::report {

namespace {

struct tok_pos {
    // Columns count from 0 and end is one past the token, as the splices use it; -1 marks a
    // position that was not found.
    int line = -1, col = -1, end = -1;
    bool set() const { return line >= 0; }
};

tok_pos here()
{
    const rpaint_scan_state& r = rscan();
    return tok_pos{r.token_line, r.token_col, r.token_end_col};
}

// What a rescan of one print item finds.
struct item_scan {
    uint32_t first_code = 0;
    bool at_print = false;
    tok_pos print_word, start, last;
    tok_pos pic_word, pic_text;
    std::vector<tok_pos> attr_words;  // bold, underline
    tok_pos col_word, col_number;
    // The mark is where the item's trailing words begin, such as "no new line". A new clause is
    // put in front of it, and a deletion can stop there.
    bool mark_met = false;
    tok_pos mark;
    uint32_t next_code = 0;
    tok_pos next;
};

// Returns 0 so that a rewrite can refuse with "return fail()"; the callers here do so before they
// touch the text.
int fail()
{
    canvas().error = true;
    canvas_message("%s", message_text(RP_ERROR_UPDATING));
    return 0;
}

// Keeps the first position met, so a run of trailing words is marked at its start.
void set_mark(item_scan& s)
{
    if (s.mark_met) return;
    s.mark_met = true;
    s.mark = here();
}

// Rescans the item at a position: the expression and its clauses.
item_scan scan_item(int line, int column)
{
    item_scan s;
    seek_scanner(line, column);
    scan_lines(rpaint().lines, true);
    // The position is set again after scan_lines, so that reading begins at the item wherever that
    // call leaves the scanner.
    seek_scanner(line, column);
    // Held at 0 while the item is read and put back before the return; an early return added in
    // between would leave it at 0.
    const int16_t reporting = rpaint().reporting;
    rpaint().reporting = 0;
    uint32_t code = rpaint_read_token();
    s.first_code = code;
    if (verb_of(code) == VERB_PRINT) {
        s.at_print = true;
        s.print_word = here();
        clear_last_token();
        code = rpaint_read_token();
    }
    s.start = here();
    // The token was read just to learn where it stands; pushed back, it is the first one the
    // expression parser gets.
    rpaint_push_back();
    rp_expr().gather = false;
    expr_analysis().text[0] = 0;
    analyse_expr(1);
    // Reading one token too many and pushing it back makes prev_token_* describe the last token of
    // the expression. The reference r below stays live, so the clauses can use the same trick.
    rpaint_read_token();
    rpaint_push_back();
    const rpaint_scan_state& r = rscan();
    s.last = tok_pos{r.prev_token_line, r.prev_token_col, r.prev_token_end_col};
    for (;;) {
        code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        if (code == rtok::end) break;
        if (v == VERB_NO) {
            set_mark(s);
            s.last = here();
            if (verb_of(rpaint_read_token()) == VERB_NEW_LINE)
                s.last = here();
            else
                rpaint_push_back();
        } else if (code == VERB_CODE_AT_SIGN) {
            // Two expressions follow the sign, and the item then reaches to the last token of the
            // second.
            analyse_expr(1);
            analyse_expr(1);
            rpaint_read_token();
            rpaint_push_back();
            s.last = tok_pos{r.prev_token_line, r.prev_token_col, r.prev_token_end_col};
        } else if (v == VERB_BLINK || v == VERB_DIM || v == VERB_INVERSE ||
                   v == VERB_NO_NEW_LINE || v == VERB_BELL || v == VERB_ITALIC || v == VERB_SUB_SCRIPT ||
                   v == VERB_SUPER_SCRIPT) {
            // Without m_option these words set the mark; with it they merely extend the item, and
            // the mark is left to the word "no".
            if (!canvas().m_option) set_mark(s);
            s.last = here();
        } else if (v == VERB_BOLD || v == VERB_UNDERLINE) {
            if (!canvas().m_option) set_mark(s);
            s.attr_words.push_back(here());
            s.last = here();
        } else if (v == VERB_FONT) {
            s.last = here();
            if (rpaint_read_token() == rtok::number)
                s.last = here();
            else
                rpaint_push_back();
        } else if (v == VERB_COL || v == VERB_IN) {
            s.col_word = here();
            s.last = here();
            if (v == VERB_IN) {
                if (verb_of(rpaint_read_token()) == VERB_COL) {
                    s.last = here();
                } else {
                    rpaint_push_back();
                }
            }
            // A plain number is remembered so that rewrite_column can overwrite it. For another
            // expression just its end is noted, and col_number stays unset.
            if (rpaint_read_token() == rtok::number) {
                s.col_number = here();
                s.last = here();
            } else {
                rpaint_push_back();
                analyse_expr(1);
                rpaint_read_token();
                rpaint_push_back();
                s.last = tok_pos{r.prev_token_line, r.prev_token_col, r.prev_token_end_col};
            }
        } else if (v == VERB_PIC) {
            s.pic_word = here();
            // raw_next has to be set again before the second read too. A leading "is" or "are" is
            // stepped over, so pic_text covers the picture alone.
            rscan().raw_next = true;
            rpaint_read_token();
            if (!std::strcmp(rtoken(), "is") || !std::strcmp(rtoken(), "are")) {
                rscan().raw_next = true;
                rpaint_read_token();
            }
            s.pic_text = here();
            s.last = here();
            if (verb_of(rpaint_read_token()) == VERB_ROUND)
                s.last = here();
            else
                rpaint_push_back();
        } else {
            break;
        }
    }
    // The token that ended the loop belongs to whatever follows the item. At the end of the text
    // its position becomes the line count and column 0, which is not a line to index.
    s.next_code = rtoken_code();
    s.next = here();
    if (s.next_code == rtok::end) s.next = tok_pos{int(rpaint().lines.size()), 0, 0};
    rpaint().reporting = reporting;
    return s;
}

std::string& text_at(int line) { return rpaint().lines[size_t(line)].text; }

// Replaces the columns from "from" up to but not including "to"; equal values make it an
// insertion.
struct edit {
    int line, from, to;
    std::string text;
};

// Applies same-line edits from the right so that earlier columns hold.
void apply(std::vector<edit> edits)
{
    // Edits on one line must not overlap, and two with the same start have no fixed order. To
    // change "a bold underline" to underline alone, columns 6 to 16 are removed first, so 2 to 6
    // still cover "bold" and the result is "a underline".
    std::sort(edits.begin(), edits.end(), [](const edit& a, const edit& b) {
        return a.line != b.line ? a.line > b.line : a.from > b.from;
    });
    for (const edit& e : edits) {
        std::string& t = text_at(e.line);
        // Columns past the end are cut back to it, so an insertion there appends. The line index
        // is not checked.
        const size_t from = std::min<size_t>(size_t(e.from), t.size());
        const size_t to = std::min<size_t>(size_t(std::max(e.to, e.from)), t.size());
        t.replace(from, to - from, e.text);
    }
}

// The blank before a column is taken with a removed word.
int with_blank_before(int line, int col)
{
    const std::string& t = text_at(line);
    // At most one space is taken; a tab stays.
    if (col > 0 && col <= int(t.size()) && (t[size_t(col - 1)] == ' ')) return col - 1;
    return col;
}

bool blank_text(const std::string& t) { return t.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

// For "print a in col 5 b" scanned from column 0, the start is column 6 and the next token is at
// column 17.
void item_extent(int line, int column, int& start_line, int& start_col, int& next_line, int& next_col)
{
    const item_scan s = scan_item(line, column);
    start_line = s.start.line;
    start_col = s.start.col;
    next_line = s.next.line;
    next_col = s.next.col;
}

void next_statement_at(int line, int column, int& next_line, int& next_col)
{
    scan_lines(rpaint().lines, true);
    seek_scanner(line, column);
    const int16_t reporting = rpaint().reporting;
    rpaint().reporting = 0;
    // The statement's first token is consumed before the skip; the token read after the skip gives
    // the result.
    rpaint_read_token();
    clear_last_token();
    skip_to_next_statement();
    const uint32_t code = rpaint_read_token();
    rpaint().reporting = reporting;
    if (code == rtok::end) {
        next_line = int(rpaint().lines.size());
        next_col = 0;
    } else {
        next_line = rscan().token_line;
        next_col = rscan().token_col;
    }
}

void insert_text(int line, int column, const std::string& text) { apply({{line, column, column, text}}); }

// The literal keeps its quote character unless the new text contains it; then the other kind is
// used, so it's written over 'abc' becomes "it's". Text with both kinds is refused before anything
// changes.
int rewrite_text_literal(int line, int column, const std::string& text)
{
    scan_lines(rpaint().lines, true);
    seek_scanner(line, column);
    uint32_t code = rpaint_read_token();
    if (verb_of(code) == VERB_PRINT) {
        clear_last_token();
        code = rpaint_read_token();
    }
    const tok_pos p = here();
    if (code == rtok::string) {
        std::string t = text_at(p.line);
        char quote = rscan().quote;
        const char other = quote == '\'' ? '"' : '\'';
        const bool has_quote = text.find(quote) != std::string::npos;
        if (has_quote && text.find(other) != std::string::npos) {
            canvas().error = true;
            canvas_message("%s", compile_messages[68].text);
            return 0;
        }
        if (has_quote) quote = other;
        apply({{p.line, p.col, p.end, std::string(1, quote) + text + quote}});
        return 1;
    }
    // Just the digits at the start of the token change. They become the length of the new text, so
    // a text of 12 characters writes 12 and its characters are not used.
    if (code == rtok::repeat) {
        const std::string& t = text_at(p.line);
        int k = p.col;
        while (k < int(t.size()) && t[size_t(k)] >= '0' && t[size_t(k)] <= '9') ++k;
        apply({{p.line, p.col, k, std::to_string(text.size())}});
        return 1;
    }
    return 1;
}

// With relative set, n is added to the count in the text, and a missing number counts as 1: n = 1
// turns a bare "skip" into "skip 2". On "skip 2", n = -2 gives 0, which is refused with the text
// unchanged.
int rewrite_skip_count(int line, int column, int n, bool relative)
{
    scan_lines(rpaint().lines, true);
    seek_scanner(line, column);
    if (verb_of(rpaint_read_token()) != VERB_SKIP) return fail();
    const tok_pos skip_word = here();
    clear_last_token();
    uint32_t code = rpaint_read_token();
    if (verb_of(code) == VERB_TO) {
        code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        if (v == VERB_LINE || v == VERB_ROW) code = rpaint_read_token();
    }
    int present = 1;
    tok_pos number;
    if (code == rtok::number) {
        present = int(rscan().token_value);
        number = here();
    }
    const int count = relative ? present + n : n;
    if (count <= 0) return fail();
    if (number.set())
        apply({{number.line, number.col, number.end, std::to_string(count)}});
    else
        apply({{skip_word.line, skip_word.end, skip_word.end, " " + std::to_string(count)}});
    return 1;
}

int replace_expression(int line, int column, const std::string& text)
{
    const item_scan s = scan_item(line, column);
    if (!s.start.set()) return fail();
    // The expression runs from the item's start to the last token before
    // its clauses.
    scan_lines(rpaint().lines, true);
    // The last token scan_item reports may belong to a clause, so the expression is parsed once
    // more to find its own end.
    seek_scanner(s.start.line, s.start.col);
    expr_analysis().text[0] = 0;
    const int16_t reporting = rpaint().reporting;
    rpaint().reporting = 0;
    analyse_expr(1);
    rpaint_read_token();
    rpaint_push_back();
    rpaint().reporting = reporting;
    const rpaint_scan_state& r = rscan();
    const int end_line = r.prev_token_line, end_col = r.prev_token_end_col;
    if (end_line == s.start.line) {
        apply({{s.start.line, s.start.col, end_col, text}});
    } else {
        // The insertion touches the start line alone, so the end position on a later line still
        // holds for the deletion, which begins behind the new text and its blank.
        insert_text(s.start.line, s.start.col, text + " ");
        delete_text_range(s.start.line, s.start.col + int(text.size()) + 1, end_line, end_col);
    }
    return 1;
}

int delete_print_item(int line, int column)
{
    scan_lines(rpaint().lines, true);
    seek_scanner(line, column);
    if (verb_of(rpaint_read_token()) == VERB_SKIP) {
        const tok_pos skip_word = here();
        clear_last_token();
        skip_to_next_statement();
        // One token past the statement makes prev_token_* its last token. If that lies on an
        // earlier line than the skip word, the range falls back to the word itself.
        rpaint_read_token();
        const rpaint_scan_state& r = rscan();
        int end_line = r.prev_token_line, end_col = r.prev_token_end_col;
        if (end_line < skip_word.line) {
            end_line = skip_word.line;
            end_col = skip_word.end;
        }
        delete_text_range(skip_word.line, skip_word.col, end_line, end_col);
        return 1;
    }
    const item_scan s = scan_item(line, column);
    const bool next_is_item = s.next_code != rtok::end && !is_clause_code(s.next_code);
    // PRINT must survive for the item that follows. In "print a in col 5 b" columns 5 to 17 go,
    // which leaves "printb", and the inserted blank makes it "print b".
    if (s.at_print && next_is_item) {
        delete_text_range(s.print_word.line, s.print_word.end, s.next.line, s.next.col);
        if (s.next.line == s.print_word.line) insert_text(s.print_word.line, s.print_word.end, " ");
    } else if (s.at_print) {
        // No further item needs the PRINT, so the word, the item and its clauses go together.
        delete_text_range(line, column, s.last.line, s.last.end);
    } else if (s.mark_met) {
        // Stops at the mark so that the trailing words stay with the statement: taking b out of
        // "print a b no new line" leaves "print a no new line".
        delete_text_range(line, column, s.mark.line, s.mark.col);
    } else {
        delete_text_range(line, column, s.last.line, s.last.end);
    }
    return 1;
}

// The argument is the complete new set of words, not an addition. It takes the place of the first
// attribute word, and the others are removed with the blank before them; an empty string removes
// them all.
int rewrite_attributes(int line, int column, const std::string& words)
{
    const item_scan s = scan_item(line, column);
    std::vector<edit> edits;
    if (!s.attr_words.empty()) {
        const tok_pos& first = s.attr_words[0];
        if (words.empty())
            edits.push_back({first.line, with_blank_before(first.line, first.col), first.end, ""});
        else
            edits.push_back({first.line, first.col, first.end, words});
        for (size_t i = 1; i < s.attr_words.size(); ++i) {
            const tok_pos& w = s.attr_words[i];
            edits.push_back({w.line, with_blank_before(w.line, w.col), w.end, ""});
        }
    } else if (!words.empty()) {
        if (s.mark_met)
            edits.push_back({s.mark.line, s.mark.col, s.mark.col, words + " "});
        else
            edits.push_back({s.last.line, s.last.end, s.last.end, " " + words});
    }
    apply(edits);
    return 1;
}

// For a picture already present just its text is replaced, so "pic is" stays as written, while
// empty text takes out the clause. A new clause goes in front of the mark: if bold set it, "print
// a bold" becomes "print a pic ### bold".
int rewrite_picture(int line, int column, const std::string& text)
{
    const item_scan s = scan_item(line, column);
    if (s.pic_word.set()) {
        if (text.empty())
            apply({{s.pic_word.line, with_blank_before(s.pic_word.line, s.pic_word.col), s.pic_text.end, ""}});
        else
            apply({{s.pic_text.line, s.pic_text.col, s.pic_text.end, text}});
    } else if (!text.empty()) {
        if (s.mark_met)
            apply({{s.mark.line, s.mark.col, s.mark.col, "pic " + text + " "}});
        else
            apply({{s.last.line, s.last.end, s.last.end, " pic " + text}});
    }
    return 1;
}

// The number written counts from 1 at the margin: margin 3 and canvas column 12 give 12 - 3 + 1 =
// 10. A position left of the margin changes nothing and still returns 1.
int rewrite_column(int line, int column, int canvas_column)
{
    const int margin = rpaint().margin;
    if (canvas_column < margin) return 1;
    const std::string n = std::to_string(canvas_column - margin + 1);
    const item_scan s = scan_item(line, column);
    if (s.col_number.set()) {
        apply({{s.col_number.line, s.col_number.col, s.col_number.end, n}});
        return 1;
    }
    // A column given by an expression is refused rather than overwritten with a fixed number.
    if (s.col_word.set()) return fail();
    apply({{s.last.line, s.last.end, s.last.end, " in col " + n}});
    return 1;
}

// The end column is exclusive. Whole lines can disappear here, so line indexes behind the range
// must be found again afterwards. A start outside the table does nothing, and an end past the last
// line is cut back to the end of the text.
void delete_text_range(int from_line, int from_col, int to_line, int to_col)
{
    std::vector<rp_line>& lines = rpaint().lines;
    if (from_line < 0 || from_line >= int(lines.size())) return;
    if (to_line >= int(lines.size())) {
        to_line = int(lines.size()) - 1;
        to_col = int(lines[size_t(to_line)].text.size());
    }
    if (from_line == to_line) {
        std::string& t = lines[size_t(from_line)].text;
        // Noted before the erase, so that a line which was blank already is not removed.
        const bool had_text = !blank_text(t);
        int to = std::min(to_col, int(t.size()));
        // Tabs and line ends just before the end stay.
        while (to > from_col && (t[size_t(to - 1)] == '\t' || t[size_t(to - 1)] == '\n')) --to;
        if (to > from_col) t.erase(size_t(from_col), size_t(to - from_col));
        // Closes the gap left behind: taking columns 2 to 4 out of "a bb c" leaves two blanks, one
        // of which goes, giving "a c". At the end of the line the blanks before the gap are
        // dropped.
        while (!t.empty() && from_col > 0 && from_col <= int(t.size()) && t[size_t(from_col - 1)] == ' ' &&
               (size_t(from_col) == t.size() || t[size_t(from_col)] == ' ')) {
            t.erase(size_t(from_col - 1), 1);
            --from_col;
        }
        // A line the deletion left without anything visible goes.
        if (had_text && blank_text(t)) lines.erase(lines.begin() + from_line);
        return;
    }
    std::string& first = lines[size_t(from_line)].text;
    first.erase(std::min<size_t>(size_t(from_col), first.size()));
    while (!first.empty() && static_cast<unsigned char>(first.back()) <= ' ') first.pop_back();
    const bool first_empty = blank_text(first);
    for (int l = from_line + 1; l < to_line; ++l) lines[size_t(l)].text.clear();
    std::string& last = lines[size_t(to_line)].text;
    // Visible characters are overwritten with blanks, not erased, so the text behind them keeps
    // its columns.
    for (int k = 0; k < to_col && k < int(last.size()); ++k)
        if (static_cast<unsigned char>(last[size_t(k)]) > ' ') last[size_t(k)] = ' ';
    const bool last_empty = blank_text(last);
    // Lines left empty go.
    for (int l = to_line; l >= from_line; --l) {
        // Runs from the bottom up so that the indexes still to be visited hold. Inner lines were
        // cleared above and go in any case.
        const bool empty = l == from_line ? first_empty : l == to_line ? last_empty : true;
        if (empty) lines.erase(lines.begin() + l);
    }
}

}  // namespace quo
