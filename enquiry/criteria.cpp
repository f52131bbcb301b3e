/*
 * Converts where lines to a grid of conditions and back, and cuts long conditions into lines for
 * storage and for editing. The functions share one grid and the wizard field list, tied together
 * by index: row i of the cells belongs to field i, so both must grow, shrink or be restored
 * together. The field list has to be filled before the grid is opened, and the grid opened before
 * where lines are loaded. Loading tokenizes the text twice, first to simplify it and then to read
 * the simplified conditions, and a text that does not fit leaves grid and field list as they were.
 * Building writes a condition's closing bracket only once it is known what follows.
 */
#include "enquiry/criteria.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/messages.h"
#include "base/verbs.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"

namespace quo {

namespace {

criteria_grid the_grid;

std::string lower(std::string s)
{
    // tolower takes values of unsigned char, and a plain char may be negative, hence the cast.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names lowered, quoted texts as they are: a literal on the left of a
// condition keeps what it compares.
std::string lower_names(std::string s)
{
    // Holds the quote character that opened the current text, or 0 outside one; the other kind of
    // quote inside it does not end it. Name = "ABC" becomes name = "ABC".
    char quote = 0;
    for (char& c : s) {
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return s;
}

std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A quoted text of the tokenizer quoted again: a longer text in double
// quotes, a single character in single ones; a text holding the quote it
// would get takes the other, so that it reads back as it was.
std::string requoted(const std::string& text)
{
    // O'Neil comes back as "O'Neil" in double quotes; a text with a double quote inside gets
    // single ones.
    if (text.size() >= 2)
        return text.find('"') == std::string::npos ? "\"" + text + "\"" : "'" + text + "'";
    return text == "'" ? "\"'\"" : "'" + text + "'";
}

int code_of_keyword(uint16_t verb)
{
    switch (verb) {
    case VERB_LEFT_PAREN: return where_code::open;
    case VERB_RIGHT_PAREN: return where_code::close;
    case VERB_OR: return where_code::disjunction;
    case VERB_NOT: return where_code::negate;
    case VERB_AND: return where_code::conjunction;
    case VERB_LESS: return where_code::less;
    case VERB_LESS_EQUAL: return where_code::less_equal;
    case VERB_GREATER: return where_code::greater;
    case VERB_GREATER_EQUAL: return where_code::greater_equal;
    case VERB_EQUAL: return where_code::equal;
    case VERB_NOT_EQUAL: return where_code::not_equal;
    case VERB_BETWEEN: return where_code::between;
    case VERB_IN: return where_code::in;
    case VERB_LIKE: return where_code::like;
    // Any other keyword counts as part of an operand and stays in its text.
    default: return where_code::operand;
    }
}

// The bracket that closes the one at open, or npos.
size_t matching_close(const std::vector<where_token>& t, size_t open)
{
    // The token at open must be an opening bracket. For ( a ( b ) ) from 0 the depth runs 1, 2, 1,
    // 0 and the result is 5.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].code == where_code::open)
            ++depth;
        else if (t[i].code == where_code::close && --depth == 0)
            return i;
    }
    return std::string::npos;
}

bool holds_code(const std::vector<where_token>& t, size_t from, size_t to, bool (*test)(int))
{
    for (size_t i = from; i < to; ++i)
        if (test(t[i].code))
            return true;
    return false;
}

// Tokens from..to joined into one operand.
void join_tokens(std::vector<where_token>& t, size_t from, size_t to)
{
    // Both ends are included, and the tokens after to move down, so positions past from that a
    // caller holds are no longer valid. The five tokens of ( a + b ) become one operand "( a + b
    // )".
    std::string text = t[from].text;
    for (size_t i = from + 1; i <= to; ++i)
        text += " " + t[i].text;
    t[from].text = text;
    t[from].code = where_code::operand;
    t.erase(t.begin() + long(from) + 1, t.begin() + long(to) + 1);
}

// A piece of text as further where lines: false when it needs a tenth.
bool write_piece(std::string text, where_lines& lines, int& last)
{
    // last is the index of the last line written, -1 for none. On false the pieces that did fit
    // stay in lines and last points at the final one.
    while (!text.empty()) {
        const size_t n = cut_line_piece(text, where_piece);
        if (last + 1 >= where_line_count)
            return false;
        lines[size_t(++last)] = text.substr(0, n);
        text.erase(0, n);
    }
    return true;
}

bool is_word_character(char c)
{
    // Hyphen and dot belong to names, so the AND in a name such as x-AND is not taken for a
    // keyword.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// Where a piece ends before a keyword that ends at a position from max down
// to 8, the keyword standing as a word of its own outside quotes; npos when
// there is none, or when the last one found begins the text (a piece must
// not be empty).
size_t keyword_break(const std::string& text, size_t max, const std::vector<bool>& quoted)
{
    static const char* const keywords[] = {"AND", "INPUT", "ABS", "CONCAT", "SUBSTRING", "HELP IS", "PROMPT IS"};
    // end is the position of the keyword's last character, tried from the right so that the piece
    // gets as long as possible. The text must not be empty, or size() - 1 would wrap;
    // cut_line_piece calls this only for texts longer than max.
    for (size_t end = std::min(max, text.size() - 1); end >= 8; --end) {
        for (const char* k : keywords) {
            const std::string word = k;
            if (end + 1 < word.size())
                continue;
            const size_t from = end + 1 - word.size();
            const std::string here = text.substr(from, word.size());
            // AND counts in capitals only; the other keywords also match when written wholly in
            // lower case.
            const bool match = here == word || (word != "AND" && here == lower(word));
            if (!match || quoted[from] || (from > 0 && is_word_character(text[from - 1])) ||
                (end + 1 < text.size() && is_word_character(text[end + 1])))
                continue;
            // The keyword starts the next line: with max 70 and AND at positions 66 to 68 the
            // piece is 66 characters long.
            return from == 0 ? std::string::npos : from;
        }
    }
    return std::string::npos;
}

}  // namespace

criteria_grid& criteria() { return the_grid; }

void open_criteria_grid()
{
    the_grid = criteria_grid{};
    // One row of cells for each field now in the list; fields added later need their own row, as
    // place_condition does it.
    the_grid.cells.assign(wizard_fields().fields.size(), {});
    the_grid.width[0] = 25;
    the_grid.start[0] = 1;
}

void close_criteria_grid() { the_grid = criteria_grid{}; }

bool is_relation_code(int code)
{
    // The range test relies on the six comparisons having adjoining codes, 17 to 22.
    return (code >= where_code::less && code <= where_code::not_equal) || code == where_code::between ||
           code == where_code::in || code == where_code::like;
}

int read_where_tokens(const where_lines& lines, std::vector<where_token>& tokens)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    tokens.clear();
    const int read = read_work_text(text, [&] {
        enq_reader_state& r = reader();
        for (;;) {
            const uint32_t t = enquiry_tokenizer();
            accept_token_enq();
            if (t == enq_token::end || t == enq_token::comment)
                return 1;
            // Empty tokens are skipped, but an empty quoted text is a value to compare with and is
            // kept.
            if (r.token.empty() && t != enq_token::text)
                continue;
            where_token w;
            w.text = t == enq_token::text ? requoted(r.token) : r.token;
            w.code = is_keyword(t) ? code_of_keyword(verb_number(t)) : where_code::operand;
            tokens.push_back(std::move(w));
        }
    });
    // The reading itself ends with 1, so any other value is a failure of the work file.
    return read == 1 ? 1 : 0;
}

// Three passes over the tokens: join bracketed operands, join each condition into one token, drop
// the brackets left. ( ( custno > 100 ) AND ( city = "X" ) ) becomes the lines custno > 100 AND,
// and city = "X". A failure can come after lines has been overwritten, so the caller should pass a
// copy.
int simplify_where_tokens(where_lines& lines)
{
    std::vector<where_token> t;
    if (!read_where_tokens(lines, t))
        return 0;
    // Brackets round an operand (no relation inside) make one operand.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].code != where_code::open)
            continue;
        const size_t close = matching_close(t, i);
        if (close == std::string::npos)
            return 0;
        // This also joins the value list of an IN. Otherwise the list's closing bracket would end
        // the condition in the next pass.
        if (!holds_code(t, i + 1, close, is_relation_code))
            join_tokens(t, i, close);
    }
    // Each condition one token: an operand and what follows it up to OR, a
    // closing bracket, or an AND that is not a BETWEEN's.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].code != where_code::operand)
            continue;
        size_t j = i + 1;
        // In x BETWEEN 1 AND 5 AND y = 2 the first AND belongs to the range and clears the flag;
        // the second ends the condition, giving "x BETWEEN 1 AND 5".
        bool between = false;
        for (; j < t.size(); ++j) {
            const int c = t[j].code;
            if (c == where_code::disjunction || c == where_code::close)
                break;
            if (c == where_code::conjunction) {
                if (!between)
                    break;
                between = false;
            } else if (c == where_code::between) {
                between = true;
            }
        }
        // A text that runs out on something other than an operand, such as custno >, has no value
        // to compare with.
        if (j == t.size() && t.back().code != where_code::operand)
            return 0;
        if (j - 1 > i)
            join_tokens(t, i, j - 1);
    }
    // Brackets without an OR inside say nothing; one with an OR is more
    // than a grid can hold.
    for (size_t i = 0; i < t.size();) {
        if (t[i].code != where_code::open) {
            ++i;
            continue;
        }
        const size_t close = matching_close(t, i);
        if (close == std::string::npos)
            return 0;
        if (holds_code(t, i + 1, close, [](int c) { return c == where_code::disjunction; }))
            return 0;
        // The closing bracket goes first, as erasing the opening one would shift its position. i
        // stays where it is, because the next token has moved into its place.
        t.erase(t.begin() + long(close));
        t.erase(t.begin() + long(i));
    }
    lines.fill(std::string());
    size_t line = 0;
    for (const where_token& w : t) {
        if (line >= lines.size())
            return 0;
        lines[line] += w.text + " ";
        // The blank after each token counts towards the limit as well.
        if (lines[line].size() > cell_max)
            return 0;
        if (w.code == where_code::conjunction || w.code == where_code::disjunction)
            ++line;
    }
    return 1;
}

// An operand ends where a relation or connector is met; that token is kept in pending and given
// out by the next call. custno > 100 yields custno, then >, then 100 with the code end.
int next_where_element(where_element_reader& r, std::string& text)
{
    text.clear();
    if (r.has_pending) {
        r.has_pending = false;
        text = r.pending.text;
        // A NOT is moved to the relation, wherever it stood before it: NOT custno > 100 gives
        // custno, NOT >, 100.
        if (is_relation_code(r.pending.code) && r.negated) {
            text = "NOT " + text;
            r.negated = false;
        }
        return r.pending.code;
    }
    const std::vector<where_token>& t = *r.tokens;
    for (; r.position < t.size(); ++r.position) {
        const where_token& w = t[r.position];
        if (is_relation_code(w.code) ||
            ((w.code == where_code::conjunction && !r.in_between) || w.code == where_code::disjunction)) {
            if (w.code == where_code::between)
                r.in_between = true;
            r.pending = w;
            r.has_pending = true;
            // Returning skips the loop's own step, so the position is moved past the pending token
            // here.
            ++r.position;
            return where_code::operand;
        }
        if (w.code == where_code::negate) {
            // Two NOTs before the same relation cancel out.
            r.negated = !r.negated;
            continue;
        }
        // The AND of a BETWEEN falls through to the text, so the value reads "1 AND 5"; the next
        // AND is a connector again.
        if (w.code == where_code::conjunction)
            r.in_between = false;
        text += (text.empty() ? "" : " ") + w.text;
    }
    return where_code::end;
}

void place_condition(const std::string& left, const std::string& relation, const std::string& value, int connector)
{
    criteria_grid& g = the_grid;
    std::vector<wizard_field>& fields = wizard_fields().fields;
    const std::string name = lower_names(left);
    size_t row = 0;
    while (row < fields.size() && lower_names(fields[row].name) != name)
        ++row;
    if (row < fields.size()) {
        std::string& cell = g.cells[row][size_t(g.load_column)];
        // The 6 stands for the five characters of the marker and the blank between relation and
        // value. Two conditions on one field give a cell like "> 100[AND]< 200".
        if (relation.size() + value.size() + 6 < where_line_buffer - cell.size()) {
            if (!cell.empty())
                cell += and_marker;
            cell += relation + " " + value;
        }
    } else if (int(fields.size()) < wizard_field_max) {
        wizard_field f;
        f.name = name;
        f.selected = true;
        // Field and cell row are added together to keep the two lists in step.
        fields.push_back(f);
        g.cells.emplace_back();
        g.cells.back()[size_t(g.load_column)] = cut_text(relation + " " + value, cell_max - 1);
    }
    // From a fresh grid nine conditions have at most eight ORs between them, which takes the
    // column from 1 to 9.
    if (connector == where_code::disjunction && g.load_column < criteria_columns)
        ++g.load_column;
}

int load_criteria_grid(const where_lines& original)
{
    // No condition at all is a valid, empty grid.
    if (std::all_of(original.begin(), original.end(), [](const std::string& l) { return l.empty(); }))
        return 1;
    // Simplifying overwrites its argument, so it works on a copy and the caller's lines survive.
    where_lines lines = original;
    if (!simplify_where_tokens(lines) || check_where_lines(lines) < 0) {
        enq_message(message_text(ENQ_TOO_COMPLEX));
        return 0;
    }
    std::vector<where_token> tokens;
    if (!read_where_tokens(lines, tokens))
        return 0;
    // Placed only when the whole text reads as a grid.
    const criteria_grid grid_before = the_grid;
    // Placing a condition can add a field as well as a cell row, so both lists are saved and both
    // put back; restoring one alone would break their pairing.
    const std::vector<wizard_field> fields_before = wizard_fields().fields;
    where_element_reader r;
    r.tokens = &tokens;
    auto too_complex = [&] {
        the_grid = grid_before;
        wizard_fields().fields = fields_before;
        enq_message(message_text(ENQ_TOO_COMPLEX));
        return 0;
    };
    for (;;) {
        std::string left, relation, value, connector;
        if (next_where_element(r, left) != where_code::operand)
            return too_complex();
        if (!is_relation_code(next_where_element(r, relation)))
            return too_complex();
        const int ended = next_where_element(r, value);
        // The value that ends the text has no connector after it, and 0 leaves the load column
        // alone.
        if (ended == where_code::end) {
            place_condition(left, relation, value, 0);
            return 1;
        }
        if (ended != where_code::operand)
            return too_complex();
        const int c = next_where_element(r, connector);
        if (c != where_code::conjunction && c != where_code::disjunction)
            return too_complex();
        place_condition(left, relation, value, c);
    }
}

// With custno "> 100" and city = "X" in column 1 and custno "< 5" in column 2 the lines are: ( (
// custno > 100 ) AND, then ( city = "X" ) ) OR, then ( custno < 5 ). Until the next condition or
// the end is reached, the last line lacks the closing bracket of its condition.
void build_where_from_criteria(where_lines& lines)
{
    criteria_grid& g = the_grid;
    const std::vector<wizard_field>& fields = wizard_fields().fields;
    lines.fill(std::string());
    int last = -1;
    bool open = true, or_pending = false;
    auto too_many = [&] {
        enq_message(message_text(ENQ_TOO_MANY_CRITERIAS));
        if (last >= 0)
            lines[size_t(last)] += " )";
    };
    for (int column = 0; column <= criteria_columns; ++column) {
        int filled = 0;
        bool marked = false;
        for (const auto& row : g.cells) {
            const std::string& cell = row[size_t(column)];
            filled += !cell.empty();
            marked = marked || cell.find(and_marker) != std::string::npos;
        }
        // A column with more than one condition, in several rows or in one marked cell, gets a
        // pair of brackets round the whole group.
        const bool several = filled > 1 || marked;
        bool written = false;
        for (size_t row = 0; row < g.cells.size(); ++row) {
            const std::string& cell = g.cells[row][size_t(column)];
            if (cell.empty())
                continue;
            // Tested before the connector is written, so that the last line does not end in an AND
            // or OR with nothing behind it.
            if (last + 1 >= where_line_count)
                return too_many();
            // AND must be tested first: or_pending is already set by the unused column 0 and stays
            // set through the first filled column, as there was no line to take the OR.
            if (written) {
                lines[size_t(last)] += " ) AND";
            } else if (or_pending && last >= 0) {
                lines[size_t(last)] += " ) OR";
                or_pending = false;
            }
            const std::string name = row < fields.size() ? fields[row].name : std::string();
            std::string text = open && several ? "( ( " : "( ";
            if (open && several)
                open = false;
            text += name + " ";
            bool first = true;
            for (const std::string& part : split_cell_parts(cell)) {
                // Each further part repeats the field name: custno with "> 100[AND]< 200" gives (
                // ( custno > 100 ) AND, then ( custno < 200 ) ).
                if (!first) {
                    if (!write_piece(text, lines, last))
                        return too_many();
                    lines[size_t(last)] += " ) AND";
                    text = "( " + name + " ";
                }
                text += part;
                first = false;
            }
            if (!write_piece(text, lines, last))
                return too_many();
            written = true;
        }
        or_pending = true;
        if (!open && several) {
            // This closes the group; the bracket of its last condition comes with the OR or at the
            // end. With " ) OR" added too, a piece of 70 characters grows to 77.
            lines[size_t(last)] += " )";
            open = true;
        }
    }
    if (last >= 0)
        lines[size_t(last)] += " )";
}

// A keyword is preferred even to a later blank, so a piece can be far shorter than max: a long
// text starting a = 1 AND, with no keyword further on within reach, is cut after 6 characters.
size_t cut_line_piece(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text.size();
    // Which characters stand inside a quoted text.
    std::vector<bool> quoted(text.size(), false);
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // The quotes themselves are marked too, so no break falls on them.
            quoted[i] = true;
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            quoted[i] = true;
        }
    }
    if (const size_t before = keyword_break(text, max, quoted); before != std::string::npos)
        return before;
    // After a blank, a bracket or an operator.
    for (size_t i = max; i-- > 0;) {
        if (!quoted[i] && std::strchr(" ()+*/", text[i]))
            return i + 1;
    }
    // Reached when the first max characters offer no break, as in a long quoted text; max must be
    // over 2 for the piece not to be empty.
    return max - 2;
}

int cell_display_length(const std::string& cell)
{
    const size_t marker = cell.find(and_marker);
    // For "> 100[AND]< 200" the marker is at 5 and the length 8, the size of the "> 100[.." that
    // cell_shown_text makes.
    return marker == std::string::npos ? int(cell.size()) : int(marker) + 3;
}

void layout_criteria_columns()
{
    criteria_grid& g = the_grid;
    for (int i = 1; i <= criteria_columns; ++i) {
        int width = 10;
        for (const auto& row : g.cells)
            width = std::max(width, cell_display_length(row[size_t(i)]));
        g.width[size_t(i)] = width;
    }
    // The first column is placed without a test of its width, so at least one is visible. With
    // widths of 10 the columns start at 28, 40, 52 and 64; a fifth at 76 would pass the edge, so 1
    // to 4 show.
    g.start[size_t(g.first)] = g.start[0] + g.width[0] + 2;
    g.last = g.first;
    for (int i = g.first + 1; i <= criteria_columns; ++i) {
        g.start[size_t(i)] = g.start[size_t(i - 1)] + g.width[size_t(i - 1)] + 2;
        if (g.start[size_t(i)] + g.width[size_t(i)] + 2 >= 77)
            break;
        g.last = i;
    }
    // A current column out of view is shown alone; the next call starts from it and adds those to
    // its right that fit.
    if (g.current < g.first || g.current > g.last) {
        g.first = g.last = g.current;
        g.start[size_t(g.current)] = g.start[0] + g.width[0] + 2;
    }
}

std::string cell_shown_text(const std::string& cell, int width)
{
    if (int(cell.size()) <= width)
        return cell;
    // Relies on a width from layout_criteria_columns: a cell without a marker then fits and is
    // returned whole above, and only cells with several conditions are shortened.
    return cell.substr(0, size_t(std::max(0, cell_display_length(cell) - 2))) + "..";
}

std::vector<std::string> split_cell_parts(const std::string& cell)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = cell.find(and_marker, from);
        // An empty cell gives one empty part, so the result has at least one entry.
        parts.push_back(cell.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + std::string(and_marker).size();
    }
    return parts;
}

std::string join_cell_parts(const std::vector<std::string>& parts)
{
    std::string cell;
    for (const std::string& p : parts) {
        // Empty parts are left out, so a condition is removed by emptying its part: "> 1", "", "<
        // 5" gives "> 1[AND]< 5".
        if (p.empty())
            continue;
        if (!cell.empty())
            cell += and_marker;
        cell += p;
    }
    return cell;
}

bool add_cell_condition(std::string& cell, const std::string& condition)
{
    // The marker is not counted here, but the sum is at most 287, and with its five characters the
    // cell reaches 292, within cell_max. The cell must already hold a condition, as the marker is
    // put in front without a test.
    if (cell.size() + condition.size() >= cell_total_max) {
        enq_message(message_text(ENQ_TOTAL_CRITERIAS_TOO_LONG));
        return false;
    }
    cell += and_marker + condition;
    return true;
}

bool split_criteria_text(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    std::string rest = text;
    while (!rest.empty()) {
        // On false lines holds the first nine pieces, not the whole text.
        if (lines.size() >= size_t(where_line_count)) {
            enq_message(message_text(ENQ_TOO_MANY_CRITERIAS));
            return false;
        }
        const size_t n = cut_line_piece(rest, where_piece);
        lines.push_back(rest.substr(0, n));
        rest.erase(0, n);
    }
    return true;
}

bool join_criteria_lines(const std::vector<std::string>& lines, std::string& text)
{
    size_t total = 0;
    for (const std::string& l : lines)
        total += l.size();
    std::string joined;
    // Each line is trimmed and followed by one blank, so blank lines vanish and the result ends in
    // a blank.
    for (const std::string& l : lines)
        if (const std::string t = trimmed(l); !t.empty())
            joined += t + " ";
    // Both the typed length and the joined one must fit: trimming can shorten the text, and the
    // added blanks can lengthen it.
    if (total > cell_max || joined.size() > cell_max) {
        enq_message(message_text(ENQ_CRITERIA_TEXT_TOO_LONG));
        return false;
    }
    text = joined;
    return true;
}

}  // namespace quo
