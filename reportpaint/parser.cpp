/*
 * Reads the whole source token by token and fills the painter's lists of sections, fields and sort
 * orders and its page settings; the statements inside a section are passed over. parse_report
 * drives the loop: an enquiry first goes through query_part, then each statement goes to
 * enquiry_statement or gl_statement. The routines share one token stream, and one that reads a
 * token it cannot use pushes it back for the next reader. Results go into rpaint() and errors
 * through count_paint_error, which needs reporting switched on. Groups and items are appended, so
 * the caller has to empty them before a parse.
 */
#include "reportpaint/parser.h"

#include <cerrno>
#include <cstring>

#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "platform/files.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"
#include "reportpaint/scanner.h"
#include "screenpaint/paintkit/dict_fields.h"
#include "screenpaint/paintkit/expr_analysis.h"

namespace quo::report {

// While this is set, skip_to_next_statement stops at ON and VALIDATION too, and not only at
// statement words.
bool body_walk = false;
// The text and width of the picture that parse_picture_clause read last; a picture that does not
// compile leaves them empty and 0.
std::string picture_text;
int picture_width = 0;

namespace {

// Holds the source lines for the length of one parse. It is emptied at the end, when the scanner
// is given the lines of the painted section instead.
std::vector<rp_line> parse_lines;

// The end of the source counts as a statement, so that a loop waiting for the next statement also
// stops there.
bool is_statement(uint32_t code) { return code == rtok::end || is_statement_code(code); }

// "is" (or "are") when it follows.
void skip_is()
{
    const uint16_t v = verb_of(rpaint_read_token());
    if (v != VERB_IS && v != VERB_ARE) rpaint_push_back();
}

// A whole number of at least 0 after the setting's word; -1 (error 10, the
// statement skipped) for anything else.
int read_setting_number()
{
    skip_is();
    const uint32_t code = rpaint_read_token();
    const rpaint_scan_state& r = rscan();
    // The low five bits of the type word are the decimals, so 12.5 is refused here; the type word
    // 0x4080 is refused although its decimals are 0.
    if (code != rtok::number || (r.token_type & 0x1f) != 0 || r.token_value < 0 || r.token_type == 0x4080) {
        count_paint_error(10);
        // A statement word is given back before the skip, which would otherwise run past it and
        // lose that whole statement.
        if (is_statement(code)) rpaint_push_back();
        skip_to_next_statement();
        return -1;
    }
    return int(r.token_value);
}

void add_group(const std::string& head, int line, int16_t flags)
{
    command_group g;
    g.head = head.substr(0, 503);
    g.first_line = int16_t(line);
    g.flags = flags;
    rpaint().groups.push_back(g);
}

// Stored names are cut to 30 characters, so the name looked for is cut the same way; without that
// a longer name would never be found. With duplicates the first one wins, and -1 means none.
int find_item(const std::string& name)
{
    const std::vector<select_item>& items = rpaint().items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name.substr(0, 30)) return int(i);
    return -1;
}

// The names of a GROUP BY, ORDER BY or SORT ON list.
void field_list(std::vector<int>& chain, int message)
{
    for (;;) {
        // The list has no closing word: it ends at the first token that is not a name, which is
        // given back as the start of what follows.
        const uint32_t code = rpaint_read_token();
        if (code != rtok::name) {
            rpaint_push_back();
            return;
        }
        const std::string name = rtoken();
        // An unknown name gives a message but does not raise error_count, so the parse can still
        // end as clean.
        const int index = find_item(name);
        if (index >= 0)
            chain.push_back(index);
        else
            show_message_fmt("%s '%s' %s", message_text(message), name.c_str(), message_text(RP_NOT_IN_SELECT));
        const uint16_t v = verb_of(rpaint_read_token());
        if (v != VERB_ASCEND && v != VERB_DESC) rpaint_push_back();
    }
}

// The type word of an analysed expression that gives none.
uint16_t analysed_type()
{
    // A text result has its length as the type word. A number has its digits from bit 5 up and its
    // decimals below: one term with 5 digits, 2 decimals and sign 0 gives 0x40A2. With several
    // terms one more digit is allowed for, and 0x400 is set in place of the sign, which gives
    // 0x44C2.
    const expr_analysis_state& e = expr_analysis();
    if (e.text_length > 0 && (e.kind == 'A' || e.kind == 'S')) return uint16_t(e.text_length);
    if (e.term_count <= 1) return uint16_t((e.digits << 5) + e.decimals + 0x4000 + e.sign);
    return uint16_t(((e.digits + 1) << 5) + e.decimals + 0x4000 + 0x400);
}

void select_list()
{
    const uint16_t v = verb_of(rpaint_read_token());
    if (v != VERB_DISTINCT) rpaint_push_back();
    for (;;) {
        const uint32_t code = rpaint_read_token();
        // The end of the source or a word of the query class closes the list and is given back, so
        // that query_part handles it as its next token.
        if (code == rtok::end || (code & VERB_CLASS_QUERY)) {
            rpaint_push_back();
            return;
        }
        if (code != rtok::name) {
            // A word of the report language (a field named print) is taken
            // with its diagnostic; any other token is read again.
            count_paint_error(39);
            if (is_statement_code(code))
                clear_last_token();
            else
                rpaint_push_back();
            return;
        }
        select_item item;
        item.name = std::string(rtoken()).substr(0, 30);
        field_info info;
        // The result is not tested: a name unknown to both the items and the dictionary is still
        // listed, with the empty values lookup_field leaves.
        lookup_field(item.name, info);
        item.kind = info.kind;
        item.type = info.type;
        item.occurs = info.occurs;
        parse_subscript();
        // A name followed by an equals sign is a computed column, so the type comes from the
        // expression and replaces what the lookup found. The expression text is emptied first,
        // because a subscript before the sign may have left its own there.
        if (rpaint_read_token() == VERB_CODE_EQUAL) {
            expr_analysis().text[0] = 0;
            analyse_expr(1);
            item.kind = expr_analysis().kind;
            item.type = analysed_type();
            item.occurs = 1;
        } else {
            rpaint_push_back();
        }
        rpaint().items.push_back(item);
    }
}

// The query part of an enquiry up to "format is rpt": false when the format
// is another one or there is none. Every token is taken as it is read, so
// that a word of the report language met here (a report part without its
// "format is rpt", a field named like a report statement) is a diagnostic
// and the reading goes on.
bool query_part()
{
    for (;;) {
        const uint32_t code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        if (code == rtok::end) {
            show_message_ack("%s", message_text(RP_FORMAT_NOT_RPT));
            return false;
        }
        clear_last_token();
        if (is_statement_code(code)) {
            count_paint_error(1);
            continue;
        }
        if (v == VERB_SELECT) {
            clear_last_token();
            select_list();
        } else if (v == VERB_GROUP || v == VERB_ORDER) {
            if (verb_of(rpaint_read_token()) != VERB_BY) {
                count_paint_error(1);
                rpaint_push_back();
                continue;
            }
            field_list(v == VERB_GROUP ? rpaint().group_by : rpaint().order_by,
                       v == VERB_GROUP ? RP_GROUP_BY_FIELD : RP_ORDER_BY_FIELD);
        } else if (v == VERB_UNION) {
            // Everything up to ORDER or FORMAT is passed over, so the SELECT lists after a UNION
            // add no items; the fields are those of the first list.
            for (;;) {
                const uint32_t c = rpaint_read_token();
                const uint16_t w = verb_of(c);
                if (c == rtok::end || w == VERB_ORDER || w == VERB_FORMAT) {
                    rpaint_push_back();
                    break;
                }
            }
        } else if (v == VERB_FORMAT) {
            skip_is();
            if (verb_of(rpaint_read_token()) != VERB_RPT) {
                show_message_ack("%s", message_text(RP_FORMAT_NOT_RPT));
                return false;
            }
            rpaint().report_start_line = int16_t(rscan().token_line + 1);
            return true;
        }
    }
}

// Field definitions after "field" or "define".
void field_definitions()
{
    rpaint_state& rp = rpaint();
    // Each turn of the outer loop takes one field name and the inner loop its clauses, in whatever
    // order they come. The inner loop ends at a token that is no clause, often the name of the
    // next field, and gives it back for the outer loop to read.
    for (;;) {
        uint32_t code = rpaint_read_token();
        if (is_statement(code)) {
            rpaint_push_back();
            return;
        }
        if (code != rtok::name) {
            count_paint_error(39);
            skip_to_next_statement();
            return;
        }
        select_item item;
        item.name = std::string(rtoken()).substr(0, 30);
        for (;;) {
            code = rpaint_read_token();
            const uint16_t v = verb_of(code);
            if (v == VERB_OCCURS) {
                code = rpaint_read_token();
                const rpaint_scan_state& r = rscan();
                if (code == rtok::name) {
                    // The value of a named count is not looked up here; the field is recorded with
                    // 2 occurrences.
                    item.occurs = 2;
                } else if (code == rtok::number && (r.token_type & 0x1f) == 0 && r.token_value >= 1 &&
                           r.token_value <= 32767) {
                    item.occurs = int16_t(r.token_value);
                } else {
                    count_paint_error(78);
                    if (is_statement(code)) rpaint_push_back();
                    skip_to_next_statement();
                    return;
                }
                if (verb_of(rpaint_read_token()) != VERB_TIMES) rpaint_push_back();
            } else if (v == VERB_PIC) {
                uint16_t type = 0;
                parse_picture_clause(type);
                item.type = type;
            } else if (v == VERB_TYPE) {
                item.kind = parse_type_clause();
            } else if (v == VERB_LIKE) {
                rpaint_read_token();
                // Only the kind and the type are taken over, not the occurrences. An unknown name
                // sets both to 0, which also wipes what an earlier clause gave.
                field_info info;
                lookup_field(rtoken(), info);
                item.kind = info.kind;
                item.type = info.type;
            } else if (code == rtok::name && scanner().had_upper) {
                // This test has to stand before the one for a plain name, which would end the
                // definition. The type word reads, in the layout of analysed_type, as one digit
                // without decimals.
                item.kind = 'N';
                item.type = 0x4020;
            } else if (is_statement(code) || code == rtok::name || !is_clause_code(code)) {
                // A name for which no clause gave a kind or a type is dropped. In a definition of
                // a type date b, the name b ends the clauses of a, which is stored with kind D,
                // and is then read again as the next field.
                if (item.kind || item.type) {
                    default_field_type(item.kind, item.type);
                    rp.items.push_back(item);
                }
                rpaint_push_back();
                break;
            } else {
                skip_to_next_statement();
                return;
            }
        }
    }
}

// An OBJECT statement: the names of its RECORD clause that are not known
// yet become fields.
void object_statement()
{
    if (rpaint_read_token() != rtok::name) {
        count_paint_error(11);
        rpaint_push_back();
        skip_to_next_statement();
        return;
    }
    // Tokens before RECORD are passed over; a statement met first ends the object without fields
    // and is given back to the main loop.
    for (;;) {
        const uint32_t code = rpaint_read_token();
        if (is_statement(code)) {
            rpaint_push_back();
            return;
        }
        if (verb_of(code) != VERB_RECORD) continue;
        skip_is();
        for (;;) {
            const uint32_t c = rpaint_read_token();
            if (is_statement(c)) {
                if (c != rtok::end) clear_last_token();  // normally end_record, read past
                return;
            }
            if (c != rtok::name) continue;
            field_info info;
            // A name already among the items or in the dictionary is left out, so one repeated
            // within the record is added once.
            if (lookup_field(rtoken(), info)) continue;
            select_item item;
            item.name = std::string(rtoken()).substr(0, 30);
            item.kind = info.kind;
            item.type = info.type;
            rpaint().items.push_back(item);
        }
    }
}

// A negative number means that read_setting_number has already counted the error and skipped the
// statement, so the old value stays. A margin above 178 is taken as 0 without a diagnostic: 178 is
// kept, 179 gives 0.
void setting(uint16_t verb)
{
    const int n = read_setting_number();
    if (n < 0) return;
    rpaint_state& rp = rpaint();
    switch (verb) {
    case VERB_WIDTH: rp.width = int16_t(n); break;
    case VERB_DEPTH: rp.depth = int16_t(n); break;
    case VERB_LENGTH: rp.length = int16_t(n); break;
    default: rp.margin = int16_t(n <= 178 ? n : 0); break;
    }
}

void enquiry_statement(uint32_t code)
{
    const uint16_t v = verb_of(code);
    // The line is noted before another token is read, since reading moves token_line on and a head
    // may run over several lines.
    const int line = rscan().token_line;
    switch (v) {
    case VERB_REPORT: {
        const uint16_t w = verb_of(rpaint_read_token());
        if (w == VERB_HEADER || w == VERB_FOOTER)
            add_group(w == VERB_HEADER ? "report header" : "report footer", line, 0);
        else
            count_paint_error(0);
        clear_last_token();
        break;
    }
    case VERB_HEADER: case VERB_FOOTER: case VERB_DETAIL:
        add_group(rtoken(), line, 0);
        break;
    case VERB_BEFORE: case VERB_AFTER: {
        std::string head = rtoken();
        for (;;) {
            if (rpaint_read_token() != rtok::name) {
                rpaint_push_back();
                break;
            }
            // Names are joined with single blanks, as in before a b. A name that would bring the
            // head to 503 characters or more is left out but still read, so the reading stays in
            // step.
            if (head.size() + 1 + std::strlen(rtoken()) < 503) head += std::string(" ") + rtoken();
        }
        add_group(head, line, 0);
        break;
    }
    case VERB_SORT:
        if (verb_of(rpaint_read_token()) != VERB_ON) rpaint_push_back();
        field_list(rpaint().sort_on, RP_SORT_ON_FIELD);
        break;
    case VERB_DEFAULT: {
        if (verb_of(rpaint_read_token()) != VERB_FONT) {
            rpaint_push_back();
            skip_to_next_statement();
            break;
        }
        // Fonts 0 to 15 are accepted. For -1 nothing is left to do, because the error is counted
        // and the statement skipped by then.
        const int n = read_setting_number();
        if (n > 15) {
            count_paint_error(10);
            skip_to_next_statement();
        } else if (n >= 0) {
            rpaint().default_font = int16_t(n);
        }
        break;
    }
    case VERB_WIDTH: case VERB_DEPTH: case VERB_LENGTH: case VERB_MARGIN:
        setting(v);
        break;
    case VERB_DEFINE:
        field_definitions();
        break;
    default:
        skip_to_next_statement();
        break;
    }
}

void gl_statement(uint32_t code)
{
    const uint16_t v = verb_of(code);
    const int line = rscan().token_line;
    switch (v) {
    case VERB_SCREEN: case VERB_MENU: case VERB_PROC: case VERB_API: {
        const uint32_t c = rpaint_read_token();
        // Any word that does not start a statement is accepted as the unit's name, even one the
        // scanner knows as a verb. Without a name no group is added, and the token is given back
        // so that the next statement is not lost.
        if (c == rtok::name || (c != rtok::end && !is_statement_code(c)))
            add_group(std::string(rtoken()).substr(0, 30), line,
                      v == VERB_SCREEN ? group_flag::screen : v == VERB_MENU ? group_flag::menu : group_flag::procedure);
        else
            rpaint_push_back();
        skip_to_next_statement();
        break;
    }
    case VERB_REPORT: {
        uint32_t c = rpaint_read_token();
        if (verb_of(c) == VERB_FINISH) {
            skip_to_next_statement();
            break;
        }
        if (c != rtok::string) rpaint_push_back();
        // The settings may stand in any order, and other words between them are ignored. When
        // setting meets a bad number it skips to the next statement and gives that back, which
        // ends this loop as well.
        for (;;) {
            c = rpaint_read_token();
            if (is_statement(c)) {
                rpaint_push_back();
                break;
            }
            const uint16_t w = verb_of(c);
            if (w == VERB_WIDTH || w == VERB_DEPTH || w == VERB_LENGTH || w == VERB_MARGIN) setting(w);
        }
        break;
    }
    case VERB_OBJECT:
        object_statement();
        break;
    case VERB_DEFINE:
        field_definitions();
        break;
    default:
        skip_to_next_statement();
        break;
    }
}

}  // namespace

// Gives the running number of errors, or 0 when reporting is off, in which case nothing is shown
// or counted. The window is cleared once, before the first error of a parse, so that the later
// ones stand below it.
int count_paint_error(int n)
{
    rpaint_state& rp = rpaint();
    if (rp.reporting == 0) return 0;
    if (!rp.cleared_for_errors) {
        clear_std_window();
        rp.cleared_for_errors = true;
    }
    lexer().current_line = int16_t(rscan().memory_mode ? range_first_line() + rscan().token_line : rscan().token_line);
    std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", rp.source_path.c_str());
    error_by_number(n);
    return ++rp.error_count;
}

// The stopping word is given back, so the next read returns it. If a statement word is next
// already, nothing is skipped; a caller that has just read one must push it back first.
void skip_to_next_statement()
{
    for (;;) {
        const uint32_t code = rpaint_read_token();
        if (code == rtok::end || is_statement_code(code)) break;
        const uint16_t v = verb_of(code);
        if (body_walk && (v == VERB_ON || v == VERB_VALIDATION)) break;
    }
    rpaint_push_back();
}

int lookup_field(const std::string& given, field_info& out)
{
    // Fields of the source hide dictionary fields of the same name, and in_code tells the caller
    // which of the two answered. For an unknown name the result is 0 and out holds the empty
    // values, not what the caller had in it.
    const std::string name = given.substr(0, 30);
    const int index = find_item(name);
    out = field_info{};
    if (index >= 0) {
        const select_item& item = rpaint().items[size_t(index)];
        out.kind = item.kind;
        out.type = item.type;
        out.occurs = item.occurs;
        out.in_code = true;
        return 1;
    }
    dict_field_info info;
    if (dict_field(name, info)) {
        out.kind = info.letter;
        out.type = info.type;
        out.occurs = info.occurs;
        return 1;
    }
    return 0;
}

int parse_subscript()
{
    if (rpaint_read_token() != VERB_CODE_LEFT_BRACKET) {
        rpaint_push_back();
        return 0;
    }
    analyse_expr(1);
    // A missing closing bracket counts as error 0 but the subscript still counts as found; the
    // token in its place is given back.
    if (rpaint_read_token() != VERB_CODE_RIGHT_BRACKET) {
        count_paint_error(0);
        rpaint_push_back();
    }
    return 1;
}

// The result is -1 without a subscript, the value for a single whole number and 0 for anything
// else: [3] gives 3, [i + 1] gives 0. The analysis works in one shared record, so the caller's is
// saved before and put back after.
int eval_subscript()
{
    const expr_analysis_state saved = expr_analysis();
    const int found = parse_subscript();
    const expr_analysis_state& e = expr_analysis();
    int result = -1;
    if (found) result = e.term_count == 1 && e.number_count == 1 && e.decimals == 0 && e.literal_count == 0 ? int(e.value) : 0;
    // Copied before the restore below, which overwrites the buffer it stands in.
    std::string text = e.text;
    expr_analysis() = saved;
    // The subscript's text stays in the expression text.
    std::snprintf(expr_analysis().text, expr_text_size, "%s", text.c_str());
    expr_analysis().text_len = int16_t(text.size());
    return result;
}

int parse_picture_clause(uint16_t& type)
{
    // The picture is read raw: "is" or "are" may stand before it.
    rscan().raw_next = true;
    rpaint_read_token();
    if (!std::strcmp(rtoken(), "is") || !std::strcmp(rtoken(), "are")) {
        // The raw setting is made again for the second read, because the first went to the leading
        // word and the picture itself must be raw too.
        rscan().raw_next = true;
        rpaint_read_token();
    }
    picture_text = rtoken();
    const int r = compile_picture(picture_text);
    if (r < 0) {
        count_paint_error(42);
        type = 0;
        picture_text.clear();
        picture_width = 0;
        return -1;
    }
    // The compiled picture lies in a shared record, so its type and width are copied at once. A
    // text picture 12 wide ends with type 12, since none of the bits in 0x7800 is set.
    type = pictures().compiled.type;
    picture_width = pictures().compiled.width;
    // A text picture gives the text's length.
    if (!(type & 0x7800)) type = uint16_t(picture_width);
    if (verb_of(rpaint_read_token()) != VERB_ROUND) rpaint_push_back();
    return 0;
}

char parse_type_clause()
{
    skip_is();
    const uint16_t v = verb_of(rpaint_read_token());
    switch (v) {
    case VERB_ALPHA: return 'A';
    case VERB_BOOLEAN: return 'B';
    case VERB_DATE: return 'D';
    case VERB_FLOAT: return 'F';
    case VERB_MONEY: return '1';
    case VERB_NUMBER: case VERB_DECIMAL: return 'N';
    case VERB_TIME: return 'T';
    case VERB_ZONED: return 'Z';
    case VERB_STRING: return 'S';
    default:
        // The word is not given back. The kind 0 lets field_definitions read on, and the field is
        // dropped unless another clause gives it a type.
        count_paint_error(43);
        return 0;
    }
}

int parse_report()
{
    rpaint_state& rp = rpaint();
    std::string bytes;
    if (platform::read_file(rp.source_path, bytes) != 0) {
        show_message_fmt("%s '%s' (errno=%d)", message_text(RP_CANT_OPEN), rp.source_path.c_str(), errno);
        rpaint_quit(-1);
    }
    parse_lines = split_rp_lines(bytes);
    scan_lines(parse_lines, false);
    // What an earlier parse left is cleared before the first token is read, so a setting removed
    // from the source falls back to its start value instead of keeping the old one.
    rp.error_count = 0;
    rp.cleared_for_errors = false;
    rp.group_by.clear();
    rp.order_by.clear();
    rp.sort_on.clear();
    rp.width = rp.depth = rp.length = rp.margin = 0;
    rp.default_font = -1;
    rp.report_start_line = 1;
    // query_part has already told the user why when it gives false, so the run ends here without a
    // further message.
    if (rp.enquiry_mode && !query_part()) rpaint_quit(-1);
    for (;;) {
        const uint32_t code = rpaint_read_token();
        if (code == rtok::end) break;
        // The token is taken before the statement routine runs; the routine gets its code as the
        // argument and reads on from the word after it.
        clear_last_token();
        if (rp.enquiry_mode)
            enquiry_statement(code);
        else
            gl_statement(code);
    }
    parse_lines.clear();
    scan_lines(rp.lines, true);
    if (rp.error_count == 0) return 1;
    show_message_ack("%s", message_text(RP_ERRORS_IN_CODE));
    return 0;
}

// Gives the place of a section in the order of a report, from 0 for the report header to 6 for the
// report footer. Only the length of each kind is compared, so before a b matches before and gives
// 2; a head that starts with none of them gives -1.
int section_order(const std::string& head)
{
    static const char* const kinds[] = {"report header", "header", "before", "detail", "after", "footer",
                                        "report footer"};
    for (int i = 0; i < 7; ++i)
        if (compare_nocase(head.c_str(), kinds[i], int(std::strlen(kinds[i]))) == 0) return i;
    return -1;
}

}  // namespace quo
