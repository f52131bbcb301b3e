// Fields and objects a source defines: field statements, a block's local
// clause and object records, their picture, type and "like" clauses, and
// the lookup of a field's description (the block's local fields, then the
// fields defined in code, then the dictionaries).
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/pictures.h"
#include "base/verbs.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// Parses field definitions from the token stream into the model and the current block, and answers
// lookups of a field's description. The statement parsers read a name, then read_definition
// collects its clauses until a word that belongs to no clause. Results pass through the shared
// clause state: the picture clause leaves its type there and find_field_def its whole answer, so a
// caller that needs the earlier values must save them first. Names are cut to 30 characters both
// when stored and when looked up, so that long names still match. The parsers read one token ahead
// and push it back for whoever comes next.
std::string cut30(const char* text) { return std::string(text, strnlen(text, 30)); }

bool name_token(uint32_t code) { return code == tok::name || code == tok::defined; }


bool valid_name(const char* text)
{
    // classify_name takes a writable buffer, so it works on a copy and the scanner's token stays
    // as it is.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    return classify_name(copy.data()) == 0;
}

// One definition's clauses; false when the definition is to be dropped.
// in_statement: a field statement, whose names with a capital letter make
// the field numeric.
bool read_definition(field_def& f, bool in_statement)
{
    bool occurs_given = false;
    bool any = false;
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = verb_number(code);
        // The end of the text or a word that starts a statement ends the definition. A word that
        // is no clause, such as the next field's name, ends it too, but is pushed back below for
        // the caller.
        if (code == tok::end || (code & 0x20000000u)) break;
        if (!(code & 0x10000000u)) {
            // Accepted only as the first thing after the field's name and only in a field
            // statement. The word is used up here, where otherwise it would be pushed back and
            // read as the next field.
            if (in_statement && code == tok::name && scanner().had_upper && !any && !f.kind && !f.type) {
                f.kind = 'N';
                f.type = 0x4020;
                any = true;
                continue;
            }
            push_back();
            break;
        }
        any = true;
        if (n == VERB_OCCURS) {
            const uint32_t t = read_token();
            int count = 0;
            // The count must fit the 16-bit occurrence number, so 1 to 32767 is taken. A name in
            // its place has no value at this point and counts as 1; anything else drops the
            // definition and the rest of the statement.
            if (t == tok::number && (pscan().token_type & 0x1F) == 0 && pscan().token_value >= 1 &&
                pscan().token_value <= 32767)
                count = int(pscan().token_value);
            else if (name_token(t))
                count = 1;
            if (!count) {
                report_error(41);
                skip_paint_statement();
                return false;
            }
            f.occurs = int16_t(count);
            occurs_given = true;
            // The word "times" after the count is optional.
            if (verb_number(read_token()) != VERB_TIMES) push_back();
        } else if (n == VERB_PIC) {
            parse_pic_clause();
            // A picture that does not compile leaves 0 here, so a field with no other type is
            // dropped at the end.
            f.type = clauses().pic_type;
        } else if (n == VERB_TYPE) {
            parse_type_clause(f);
        } else if (n == VERB_LIKE) {
            const uint32_t t = read_token();
            if (name_token(t)) {
                // The lookup overwrites the shared occurrence count, which is put back afterwards,
                // while the kind and type are copied into the definition.
                const int16_t kept_occurs = clauses().occurs;
                find_field_def(token());
                f.kind = char(clauses().kind);
                f.type = clauses().type;
                f.width_letter = char(clauses().width_letter);
                f.from_dict = clauses().from_dict;
                // A count written in the definition wins in either order: "occurs 5" before the
                // "like" keeps 5 because of this test, and after it simply replaces the copied
                // count.
                if (!occurs_given) f.occurs = clauses().occurs;
                clauses().occurs = kept_occurs;
            } else {
                push_back();
            }
        } else {
            skip_to_next_clause();
        }
    }
    // A name with no clause giving a kind or type defines nothing. An unknown name after "like"
    // does not end up here, since find_field_def then answers with a numeric type.
    if (!f.kind && !f.type) return false;
    if (f.occurs == 0) f.occurs = 1;
    default_field_type(f.kind, f.type);
    return true;
}

field_def new_definition(const char* name)
{
    field_def f;
    f.name = cut30(name);
    // In memory mode the scanner counts lines from the start of the block, so the block's first
    // line is added to get a line of the source.
    f.line = int16_t(pscan().memory_mode ? current_block().start_line + pscan().token_line : pscan().token_line);
    // 0 marks that no count has been given; read_definition turns it into 1 at the end.
    f.occurs = 0;
    return f;
}

}  // namespace

void parse_object_def()
{
    uint32_t code = read_token();
    if (!name_token(code)) {
        report_error(11);
        skip_paint_statement();
        return;
    }
    object_def obj;
    obj.name = cut30(token());
    obj.line = int16_t(pscan().token_line);
    for (;;) {
        code = read_token();
        // Leaves the loop at the end of the text, at the next statement or at a word that is no
        // clause; the push_back after the loop returns it to the caller.
        if (code == tok::end || (code & 0x20000000u) || !(code & 0x10000000u)) break;
        if (verb_number(code) != VERB_RECORD) {
            skip_to_next_clause();
            continue;
        }
        code = read_token();
        if (verb_number(code) == VERB_IS || verb_number(code) == VERB_ARE) code = read_token();
        if (!name_token(code)) {
            report_error(39);
            continue;
        }
        // The record's fields, one definition each, while names follow.
        while (name_token(code)) {
            if (!valid_name(token())) {
                report_error(39);
                skip_to_next_clause();
            } else {
                field_def f = new_definition(token());
                // Passing false keeps a capital letter from turning the next field's name into a
                // type for this one. A field that is kept goes to two places: the model's list,
                // where find_field_def looks, and the object's own list, which the chooser shows.
                if (read_definition(f, false)) {
                    model().code_fields.push_back(f);
                    obj.fields.push_back(f);
                }
            }
            code = read_token();
        }
        // The word that ended the run of names is given back, so that the outer loop can treat it
        // as the next clause.
        push_back();
    }
    push_back();
    // The object is recorded even when none of its fields could be kept.
    model().objects.push_back(obj);
}

int parse_field_statement(int check)
{
    // One statement may define several fields. With check set, the first good definition's
    // occurrence count, at least 1, is returned and nothing is stored; 0 then means that no good
    // definition was found.
    for (;;) {
        const uint32_t code = read_token();
        if (!name_token(code) || !valid_name(token())) {
            // A new statement here just ends this one without an error, while any other unusable
            // word is reported and the rest of the statement skipped.
            if (code & 0x20000000u) return 0;
            report_error(39);
            skip_paint_statement();
            return 0;
        }
        field_def f = new_definition(token());
        if (read_definition(f, true)) {
            if (check) return f.occurs;
            model().code_fields.push_back(f);
        }
        const uint32_t next = read_token();
        push_back();
        if (next == tok::end || (next & 0x20000000u)) return 0;
    }
}

int parse_local_fields(block_rec& block, int check)
{
    uint32_t code = read_token();
    // The words "define" and "is" or "are" may stand before the first name and are passed over.
    // The comparison with tok::defined keeps codes that are not words away from verb_number.
    if (code > tok::defined && verb_number(code) == VERB_DEFINE) {
        accept_word();
        code = read_token();
    }
    if (code > tok::defined && (verb_number(code) == VERB_IS || verb_number(code) == VERB_ARE)) code = read_token();
    // Gives back the first word after the optional ones, because the loop reads its own name.
    push_back();
    for (;;) {
        code = read_token();
        if (!name_token(code) || !valid_name(token())) {
            // A clause or statement word, or the end of the text, closes the list without an
            // error; other words that are not good names give error 39.
            if (code == tok::end || (code & 0x30000000u)) {
                push_back();
                return 0;
            }
            report_error(39);
            skip_to_next_clause();
            return 0;
        }
        field_def f = new_definition(token());
        if (read_definition(f, true)) {
            // Returns before the block is touched, so a check run adds nothing to its local
            // fields.
            if (check) return f.occurs;
            block.local_fields.push_back(f);
        }
        const uint32_t next = read_token();
        push_back();
        if (!name_token(next)) return 0;
    }
}

int parse_pic_clause()
{
    clause_state& c = clauses();
    // The next word is asked for raw, so that a picture is not split up as ordinary source text.
    // The request is made again below when the first word turns out to be "is" or "are".
    raw_next();
    uint32_t code = read_token();
    if (verb_number(code) == VERB_IS || verb_number(code) == VERB_ARE) {
        raw_next();
        code = read_token();
    }
    // No picture (the end of the text, or the next statement): error 42,
    // as the compiler gives it.
    if (code == tok::end || (code > tok::defined && is_statement_code(code))) {
        report_error(42);
        if (code != tok::end) push_back();
        c.picture.clear();
        c.pic_type = 0;
        return -1;
    }
    // The picture as written: the word's own letters, not the scanner's
    // folded copy.
    const paint_scan_state& ps = pscan();
    const std::string_view line = scanner().line;
    // Both ends are held within the line, because taking a part of it that starts past its end
    // would throw.
    const size_t from = std::min(line.size(), size_t(std::max(0, ps.token_col)));
    const size_t to = std::min(line.size(), size_t(std::max(ps.token_col, ps.token_end_col)));
    std::string written(line.substr(from, to - from));
    // A quoted picture is taken from the token without its quotes, not from the line.
    if (code == tok::string) written = unquoted(token());
    auto lowered = [](std::string t) {
        for (char& ch : t)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        return t;
    };
    // A raw word takes the separator after the picture with it: a comma
    // that ends it belongs to the list when the picture is good without it.
    if (!written.empty() && (written.back() == ',' || written.back() == ';') &&
        compile_picture(lowered(written)) < 0 && compile_picture(lowered(written.substr(0, written.size() - 1))) >= 0)
        written.pop_back();
    // The picture is cut to 49 characters before the compile that counts, so the type always
    // belongs to the text that is kept. The kept text has its own capitals; only the compiled copy
    // is in lower case.
    c.picture = written.substr(0, 49);
    const std::string lower = lowered(c.picture);
    int result = 0;
    // The type is read from the result of this last compile, not from the trial ones above. A bad
    // picture stays in the clause state with type 0 and the caller gets -1, but no error is
    // reported here.
    if (compile_picture(lower) < 0) {
        c.pic_type = 0;
        result = -1;
    } else {
        c.pic_type = pictures().compiled.type;
    }
    // An optional "round" after the picture is used up; any other word goes back to the scanner.
    const uint16_t n = verb_number(read_token());
    if (n != VERB_ROUND) push_back();
    return result;
}

void parse_type_clause(field_def& field)
{
    uint32_t code = read_token();
    if (verb_number(code) == VERB_IS || verb_number(code) == VERB_ARE) code = read_token();
    // The type words the compiler takes, by their verb (so every spelling:
    // date-time, date_time, gmt-date-time), with the kind letter each gives.
    struct word {
        uint16_t verb;
        char kind;
    };
    static const word words[] = {{VERB_ALPHA, 'A'},     {VERB_BOOLEAN, 'B'}, {VERB_DATE, 'D'},    {VERB_FLOAT, 'F'},
                                 {VERB_MONEY, '1'},     {VERB_DECIMAL, 'N'}, {VERB_NUMBER, 'N'},  {VERB_TIME, 'T'},
                                 {VERB_ZONED, 'Z'},     {VERB_DATE_TIME, 'J'}, {VERB_LOCAL_DATE_TIME, 'L'},
                                 {VERB_STRING, 'S'},    {VERB_PACKED, 'P'},  {VERB_BLOB, 'X'},
                                 {VERB_BINARY_LARGE_OBJECT, 'X'},           {VERB_COLOR, 'N'}};
    // Codes that are not words become 0, which the loop refuses to match. Only the kind letter is
    // set from the table; read_definition passes it on to default_field_type with the type
    // afterwards.
    const uint16_t n = code > tok::defined ? verb_number(code) : 0;
    for (const word& x : words)
        if (n && n == x.verb) {
            field.kind = x.kind;
            // A type word that can also start a statement is accepted here, so that it counts as
            // part of the clause.
            if (code & 0x20000000u) accept_word();
            return;
        }
    report_error(43);
    // An unknown plain word is used up with the error, while a clause or statement word is pushed
    // back so that read_definition can go on from it.
    if (!(code & 0x30000000u)) return;
    push_back();
}

int find_field_def(const std::string& given)
{
    clause_state& c = clauses();
    const std::string name = given.substr(0, 30);
    // Reset first, since only the block's own fields set it. The answer for all sources goes to
    // the clause state, and the return value tells only whether the name was found.
    c.found_locally = false;
    // Shared by local fields and fields defined in code, so found_in_code is true for both and
    // found_locally tells them apart. Flags are only added to item_flags, never cleared here.
    auto take = [&](const field_def& f) {
        c.kind = f.kind;
        c.width_letter = f.width_letter;
        c.type = f.type;
        c.from_dict = f.from_dict;
        c.field_line = f.line;
        c.occurs = f.occurs;
        c.found_in_code = true;
        c.item_flags |= item_flag::in_code;
    };
    for (const field_def& f : current_block().local_fields)
        if (f.name == name) {
            take(f);
            c.found_locally = true;
            return 1;
        }
    for (const field_def& f : model().code_fields)
        if (f.name == name) {
            take(f);
            return 1;
        }
    dict_field_info info;
    if (dict_field(name, info)) {
        c.kind = info.letter;
        c.type = info.type;
        c.width_letter = info.letter;
        c.occurs = info.occurs;
        c.found_in_code = false;
        c.from_dict = 1;
        return 1;
    }
    // An unknown name still gets a usable description, numeric with one occurrence, and a flag
    // that marks it as unknown.
    c.kind = 'N';
    c.type = 0x4020;
    c.item_flags |= item_flag::unknown;
    c.width_letter = 0;
    c.from_dict = 0;
    c.field_line = 0;
    c.found_in_code = false;
    c.occurs = 1;
    return 0;
}

int parse_subscript()
{
    if (read_token() != VERB_CODE_LEFT_BRACKET) {
        push_back();
        // The result is -1 without a subscript, the number itself for a constant one, and 0 for
        // one that is not constant or lacks its closing bracket.
        return -1;
    }
    clause_state& c = clauses();
    // Analysing the subscript may look up other fields and overwrite the description of the field
    // it belongs to, so that description is saved here and put back afterwards.
    const uint16_t type = c.type;
    const int16_t kind = c.kind, width_letter = c.width_letter, from_dict = c.from_dict, occurs = c.occurs;
    expr_analysis_state& e = expr_analysis();
    // Saved before the bracket is added, so that the outer expression's counts and value come back
    // untouched by the subscript.
    const expr_analysis_state kept = e;
    append_expr_text("[");
    analyse_expr(1);
    const bool constant = e.term_count == 1 && e.number_count == 1 && !e.literal_count && e.decimals == 0;
    const double value = e.value;
    std::string text = e.text;
    // The value and text are taken out before this restore. The longer text is then put back
    // alone: an outer text "a" followed by a subscript 3 continues as "a[3", and the closing
    // bracket is added below.
    e = kept;
    std::snprintf(e.text, sizeof e.text, "%s", text.c_str());
    e.text_len = int16_t(text.size());
    c.type = type;
    c.kind = kind;
    c.width_letter = width_letter;
    c.from_dict = from_dict;
    c.occurs = occurs;
    if (read_token() != VERB_CODE_RIGHT_BRACKET) {
        push_back();
        report_error(74);
        return 0;
    }
    append_expr_text("]");
    return constant ? int(value) : 0;
}

void skip_parenthesised()
{
    // Without an opening parenthesis nothing is skipped and the word is given back.
    if (read_token() != VERB_CODE_LEFT_PAREN) {
        push_back();
        return;
    }
    int depth = 1;
    // Counts nested pairs, so "(a (b) c)" goes 1, 2, 1, 0 and ends at the outer one. The end of
    // the text or a new statement stops an unclosed group.
    while (depth > 0) {
        const uint32_t code = read_token();
        if (code == tok::end || (code & 0x20000000u)) break;
        if (code == VERB_CODE_LEFT_PAREN) ++depth;
        if (code == VERB_CODE_RIGHT_PAREN) --depth;
    }
    // After a closed group one more word is read just to be pushed back; after an unclosed one the
    // word that stopped the loop is pushed back. In both cases the caller next reads the first
    // word not skipped.
    if (depth == 0) read_token();
    push_back();
}

}  // namespace quo
