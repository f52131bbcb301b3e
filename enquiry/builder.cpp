// The expression builder's engine: what follows each step, the tokens and
// their text in the RESULT, Go Back, and the steps that are dialogs.
#include "enquiry/builder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/dates.h"
#include "enquiry/message_numbers.h"
#include "enquiry/wizard_fields.h"

namespace quo {

namespace {

using namespace builder_id;

// One builder run: its chooser and the expression type the builders and
// their dialogs share (a dialog that changes it puts it back).
struct session {
    builder_chooser& ui;
    // Nested builders run with the same session, so the type seen here steers their menus, field
    // lists and literal checks too. With 0 the field chooser offers fields of any type and
    // literal_refusal passes everything.
    char type = 0;
};

// What processing a step left.
enum class outcome { done, back, full, leave };

// Strips blanks and tabs from both ends; a text of nothing else comes back empty.
std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    // The early return is needed because substr throws when its start is npos.
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative char values.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool one_of(int code, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// The word a token appends.
const char* token_word(int code)
{
    // Codes without a word (the start codes, menu headings such as relationship or operation, and
    // the dialogs) give nullptr. process_step then keeps the token in the list but adds nothing to
    // the RESULT for it.
    switch (code) {
    case negation: return "NOT";
    case like: return "LIKE";
    case conjunction: return "AND";
    case between: return "BETWEEN";
    case less: return "<";
    case less_equal: return "<=";
    case greater: return ">";
    case greater_equal: return ">=";
    case equal: return "=";
    case not_equal: return "!=";
    case input: return "INPUT";
    case in: return "IN";
    case abs: case value_abs: return "ABS";
    case substring: case value_substring: return "SUBSTRING";
    case concat: case value_concat: return "CONCAT";
    case right_bracket: return ")";
    case left_bracket: return "(";
    case negative: return "-";
    case divide: return "/";
    case multiply: return "*";
    case plus: return "+";
    case minus: return "-";
    case remainder: return "%";
    default: return nullptr;
    }
}

bool is_alpha(const session& b) { return is_alpha_type(b.type); }

// A Between among the tokens before index with no And after it.
bool between_open(const builder_state& s, int before)
{
    // The nearest And or Between going backwards decides, down to token 1, since slot 0 holds no
    // token. With tokens first_relation, between, literal the literal still needs its And; once
    // conjunction and a second literal follow, the scan meets conjunction first and answers false.
    for (int i = before - 1; i >= 1; --i) {
        if (s.tokens[size_t(i)].code == conjunction)
            return false;
        if (s.tokens[size_t(i)].code == between)
            return true;
    }
    return false;
}

// The text after a token's start, cut from the RESULT; the lines after it go
// with it and its line becomes current again.
std::string cut_token_text(builder_state& s, int index)
{
    builder_token& t = s.tokens[size_t(index)];
    // A negative line marks a token that has no text in the RESULT, such as a menu heading or one
    // already cut.
    if (t.line < 0)
        return "";
    std::string& line = s.result[size_t(t.line)];
    // The offset is clamped to the line's length because substr throws on a start beyond the end.
    // Whatever was appended after this token on its line goes as well, so tokens have to be taken
    // back from the last one towards the first.
    std::string text = line.substr(std::min(t.offset, line.size()));
    line.resize(std::min(t.offset, line.size()));
    for (int i = t.line + 1; i < result_lines; ++i)
        s.result[size_t(i)].clear();
    // Text appended next lands where the cut one began. If the token had opened a new line, that
    // line stays current though empty, and the next text goes there rather than back to the line
    // above.
    s.line = t.line;
    t.line = -1;
    // Trimming drops the blank append_text added, so the text can be handed to a dialog as its
    // starting value.
    return trimmed(text);
}

// A text and one blank into the RESULT as the current token's: false after
// "no more space".
bool append_text(session& b, builder_state& s, const std::string& text, int code)
{
    // A text is not split over two lines. An empty line takes it whatever its length, so a long
    // dialog result may run past result_width; otherwise it moves to the next line when old length
    // plus new text exceeds the width. The closing blank is not counted.
    if (!s.result[size_t(s.line)].empty() && text.size() + s.result[size_t(s.line)].size() > result_width) {
        // On the last line nothing is written and the token is left as it was; the outcome full
        // then makes drive_builder finish with what the RESULT already holds.
        if (s.line + 1 >= result_lines) {
            b.ui.message(ENQ_NO_MORE_SPACE);
            return false;
        }
        ++s.line;
    }
    // The caller has already raised count to this slot. The start must be recorded before the text
    // is added, because cut_token_text later cuts from that offset.
    builder_token& t = s.tokens[size_t(s.count)];
    t.code = code;
    t.line = s.line;
    t.offset = s.result[size_t(s.line)].size();
    s.result[size_t(s.line)] += text + " ";
    b.ui.show_result(s);
    return true;
}

// The token slot a dialog or entry fills: no text, no code; the restore
// text is handed over and forgotten.
std::string clear_token_slot(builder_state& s)
{
    // Resetting the slot also drops the code process_step has just set; append_text writes it
    // again on success. A step the user backs out of therefore leaves a token without text, which
    // is how take_back tells it from a finished value.
    builder_token& t = s.tokens[size_t(s.count)];
    t = builder_token{};
    std::string restore = s.restore;
    // The old text serves one step: left in place, it would turn up as the starting value of a
    // later, unrelated dialog.
    s.restore.clear();
    return restore;
}

void finish_builder_text(session& b, const builder_state& s, std::string& out)
{
    // The lines are joined without a separator, as append_text has ended each with a blank. The
    // expression therefore ends in a blank too.
    out.clear();
    for (const std::string& l : s.result) {
        if (l.empty())
            continue;
        // A too long expression is dropped whole instead of being cut short, and callers read the
        // empty text as no expression.
        if (out.size() + l.size() > builder_output_max) {
            b.ui.message(ENQ_CRITERIA_TOO_LONG);
            out.clear();
            return;
        }
        out += l;
    }
}

// The fields a chooser offers for the expression type: the step offers
// text fields to a text expression, the dialogs only alpha ones.
std::vector<int> offered_fields(const session& b, bool dialog)
{
    // The numbers returned are indexes into wizard_fields().fields. The row that choose_field
    // hands back is used as such an index, not as a position in this shorter list.
    std::vector<int> rows;
    const std::vector<wizard_field>& fields = wizard_fields().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const char t = fields[i].type;
        bool offer = true;
        // The letters need not match exactly: a number, date or time expression is offered every
        // field that is not alpha. An alpha expression also gets fields whose type is 0, that is,
        // not known.
        if (b.type && is_alpha(b))
            offer = t == 0 || (dialog ? is_text_letter(t) : is_alpha_type(t));
        else if (b.type)
            offer = !is_alpha_type(t);
        if (offer)
            rows.push_back(int(i));
    }
    return rows;
}

// A typed number, date or time as the type asks: 0 when it passes, else the
// message that refuses it.
int literal_refusal(char type, const std::string& text)
{
    // Dates and times may be typed as plain whole numbers or in a form parse_date or parse_time
    // accepts. A number must be whole: "-12" passes, "12.5" is refused. Other types are not
    // checked here.
    if (type == 'N' || type == 'n')
        return is_whole_number(text) ? 0 : ENQ_ENTER_NUMERIC;
    if (type == 'T' || type == 't')
        return is_whole_number(text) || parse_time(trimmed(text)) >= 0 ? 0 : ENQ_ENTER_TIME;
    if (type == 'D' || type == 'd')
        return is_whole_number(text) || parse_date(trimmed(text)) >= 0 ? 0 : ENQ_ENTER_DATE;
    return 0;
}

// Declared ahead because the calls are recursive: a builder's step opens a dialog, and the dialog
// runs a builder for its argument.
std::string run_builder(session& b, int start, int title, const std::string& example);

// The Field step: 1 appended, 0 RESULT full, 3 Cancel, -1 back.
int choose_field_step(session& b, builder_state& s, int code)
{
    // With no fields at all the result is 3, the same as Cancel, so the whole builder is left and
    // not just this step.
    if (wizard_fields().fields.empty()) {
        b.ui.message(ENQ_NO_FIELDS_TO_SELECT);
        return 3;
    }
    // The text kept by Go Back is dropped on purpose here, since a field is chosen from a list and
    // has no typed text to start from.
    clear_token_slot(s);
    int row = 0;
    const int chosen = b.ui.choose_field(offered_fields(b, false), false, row);
    if (chosen == 3)
        return 3;
    if (chosen != 1)
        return -1;
    return append_text(b, s, wizard_fields().fields[size_t(row)].name, code) ? 1 : 0;
}

// The literal step: 1 appended, 0 RESULT full, -1 back.
int literal_step(session& b, builder_state& s, int code)
{
    // After Go Back this is the literal entered before, quotes included; quote_literal takes them
    // off again, so they do not pile up.
    std::string initial = clear_token_slot(s);
    for (;;) {
        std::string text;
        if (!b.ui.enter_literal(literal_place::step, nullptr, initial, text))
            return -1;
        if (text == " ")
            text.clear();
        // A refused text becomes the starting value of the next try, so the user corrects it
        // instead of typing it again.
        initial = text;
        std::string value = text;
        // Alpha texts get their quotes here; the other types are appended as typed once
        // literal_refusal lets them pass.
        if (is_alpha(b)) {
            if (!quote_literal(text, value)) {
                b.ui.message(ENQ_BOTH_QUOTES);
                continue;
            }
        } else if (const int refusal = literal_refusal(b.type, text)) {
            b.ui.message(refusal);
            continue;
        }
        // An empty text is a literal the reader and quosql refuse: it is
        // asked for again.
        if (is_empty_literal(value)) {
            b.ui.message(ENQ_ENTER_TEXT);
            continue;
        }
        return append_text(b, s, value, code) ? 1 : 0;
    }
}

// The fields of an INPUT VALUE group as they are kept: the case upper-cased
// and one of blank, L, U; a length of 1 or more, or none.
void check_input_fields(session& b, input_fields& f)
{
    // A wrong case letter or length is reported and blanked, and the caller carries on without it;
    // the user is not sent back to the entry for these two. "u" becomes "U", while lengths "0" and
    // "-3" are blanked.
    f.case_letter = upper(trimmed(f.case_letter));
    if (!f.case_letter.empty() && f.case_letter != "L" && f.case_letter != "U") {
        b.ui.message(ENQ_ENTER_U_L_SPACE);
        f.case_letter.clear();
    }
    f.justify = trimmed(f.justify);
    if (!f.justify.empty() && (!is_whole_number(f.justify) || std::atoi(f.justify.c_str()) < 1)) {
        b.ui.message(ENQ_INVALID_LENGTH);
        f.justify.clear();
    }
}

std::string input_value_dialog(session& b, builder_state& s, bool& back)
{
    const std::string restore = clear_token_slot(s);
    // parse_input_clause looks for its words in capitals while input_clause_text writes most of
    // them in small letters, hence the upper-casing before the old clause is read back.
    input_fields f = restore.empty() ? input_fields{} : parse_input_clause(upper(restore));
    const bool alpha = is_alpha(b);
    for (;;) {
        if (!b.ui.enter_input_fields(f, alpha)) {
            back = true;
            return "";
        }
        if (alpha) {
            check_input_fields(b, f);
        } else {
            // Case and right-justify belong to alpha input, so anything entered there is dropped
            // for the other types.
            f.case_letter.clear();
            f.justify.clear();
        }
        if (trimmed(f.prompt).empty()) {
            b.ui.message(ENQ_ENTER_PROMPT);
            continue;
        }
        std::string prompt, help;
        // The help is optional: a blank one is not quoted, as quote_literal would turn it into a
        // pair of quotes and the clause would then carry an empty help text.
        if (!quote_literal(f.prompt, prompt) || (!trimmed(f.help).empty() && !quote_literal(f.help, help))) {
            b.ui.message(ENQ_BOTH_QUOTES);
            continue;
        }
        // The quoted forms replace the entries once both have passed, so a refusal shows the user
        // the prompt and help as typed.
        f.prompt = prompt;
        f.help = help;
        // The RESULT puts the blank after it.
        std::string clause = input_clause_text(f, b.type);
        // input_clause_text ends its text with a blank and append_text adds its own; without this
        // there would be two. The clause holds at least "prompt is", so there is a character to
        // take off.
        clause.pop_back();
        return clause;
    }
}

// A function dialog: opened, each button but Escape handed to act until it
// says the dialog is done (with its result, or back set); Escape goes back.
template <class Act>
std::string run_dialog(session& b, dialog_view& view, bool& back, Act act)
{
    // A dialog that cannot be opened counts as going back, and is not closed since it never
    // opened. After a successful open, the way out runs through close_dialog whether act finished
    // or Escape was pressed.
    if (!b.ui.open_dialog(view)) {
        back = true;
        return "";
    }
    std::string result;
    for (;;) {
        const int id = b.ui.choose_dialog_button(view);
        if (id < 0) {
            back = true;
            break;
        }
        // act may also end the dialog by setting back through the reference it captured.
        // process_step then ignores the result and takes the step back.
        if (act(id, result))
            break;
    }
    b.ui.close_dialog(view);
    return result;
}

// A field chosen inside a dialog: false when there is none to offer or the
// user went back.
bool choose_dialog_field(session& b, std::string& name)
{
    // The name is left untouched when nothing is chosen, so a caller can keep its earlier value.
    const std::vector<int> offered = offered_fields(b, true);
    if (offered.empty()) {
        b.ui.message(ENQ_NO_FIELDS_TO_SELECT);
        return false;
    }
    int row = 0;
    if (b.ui.choose_field(offered, true, row) != 1)
        return false;
    name = wizard_fields().fields[size_t(row)].name;
    return true;
}

// A literal typed in a dialog, checked as the expression's type (numbers,
// dates and times; a text is taken as typed): false when cancelled.
bool dialog_literal(session& b, dialog_view& view, literal_place place, std::string& text)
{
    // The text serves both as the starting value and as the answer. Callers should read it after
    // true, since a cancelled entry may leave a refused text in it.
    std::string typed = text;
    while (b.ui.enter_literal(place, &view, typed, text)) {
        typed = text;
        if (const int refusal = literal_refusal(b.type, text)) {
            b.ui.message(refusal);
            continue;
        }
        if (is_empty_literal(text)) {
            b.ui.message(ENQ_ENTER_TEXT);
            continue;
        }
        return true;
    }
    return false;
}

std::string run_abs_dialog(session& b, builder_state& s, bool& back)
{
    // The earlier argument is not read back: opened again after Go Back, the dialog starts without
    // one.
    clear_token_slot(s);
    dialog_view view;
    view.kind = dialog_kind::abs;
    return run_dialog(b, view, back, [&](int id, std::string& result) {
        std::string argument;
        if (id == dialog_button::field) {
            // Returning false keeps the dialog open, so backing out of the field list, the literal
            // or the sub-expression leads back to the ABS buttons.
            if (!choose_dialog_field(b, argument))
                return false;
        } else if (id == dialog_button::literal) {
            if (!dialog_literal(b, view, literal_place::abs, argument))
                return false;
        } else if (id == dialog_button::expression) {
            // The argument is built by a builder with its own state but the same session type, so
            // its fields and literals fit the outer expression.
            argument = run_builder(b, start_sub_expression, ENQ_WHERE_WIZARD_TITLE, "ABS  (  Expression  )");
            if (argument.empty())
                return false;
            // An argument over 293 characters gives up the dialog as if the user had gone back. At
            // the limit the brackets and their blanks bring the text to 297.
            if (argument.size() > 293) {
                back = true;
                return true;
            }
        } else {
            return false;
        }
        // The word ABS is not added here: the abs token before this dialog has already put it in
        // the RESULT, giving "ABS ( PRICE )" for a field PRICE.
        result = "( " + argument + " )";
        return true;
    });
}

std::string run_substring_dialog(session& b, builder_state& s, bool& back)
{
    const std::string restore = clear_token_slot(s);
    dialog_view view;
    view.kind = dialog_kind::substring;
    if (!restore.empty())
        view.parts = split_substring_args(restore);
    return run_dialog(b, view, back, [&](int id, std::string& result) {
        if (id == dialog_button::string) {
            // The chooser is limited to the sources listed. Any answer other than these two leaves
            // the string part unchanged.
            const int source = b.ui.choose_part_source(view, 0, {literal, field});
            std::string text;
            if (source == literal) {
                // A text holding both kinds of quote is asked again.
                for (std::string typed = view.parts[0];
                     b.ui.enter_literal(literal_place::string_part, &view, typed, text); typed = text) {
                    std::string quoted;
                    if (!quote_literal(text, quoted)) {
                        b.ui.message(ENQ_BOTH_QUOTES);
                    } else if (is_empty_literal(quoted)) {
                        b.ui.message(ENQ_ENTER_TEXT);
                    } else {
                        view.parts[0] = quoted;
                        break;
                    }
                }
            } else if (source == field && choose_dialog_field(b, text)) {
                // A field name goes in without quotes, which is what tells it from a literal in
                // the finished arguments.
                view.parts[0] = text;
            }
            // The selection moves on to the From part even when no string was chosen; accept
            // checks that the parts are filled.
            view.preselected = 1;
        } else if (id == dialog_button::from || id == dialog_button::to) {
            const int part = id == dialog_button::from ? 1 : 2;
            // The positions are numbers whatever the string is.
            const char type = b.type;
            // The type is switched for the whole span up to its restoring below, because
            // choose_part_source, dialog_literal and the nested builder work on this session. An
            // early return in between would leave the outer text expression numeric.
            b.type = 'N';
            const int source = b.ui.choose_part_source(view, part, {literal, expression});
            std::string text = view.parts[size_t(part)];
            if (source == literal) {
                b.ui.message(ENQ_NUMERIC_OR_EXPRESSION, true);
                if (dialog_literal(b, view, part == 1 ? literal_place::from_part : literal_place::to_part, text))
                    view.parts[size_t(part)] = trimmed(text);
            } else if (source == expression) {
                text = run_builder(b, start_sub_expression, ENQ_WHERE_WIZARD_TITLE,
                                   "SUBSTRING (  String,  Expression,  Expression  ) ");
                // An empty result means the nested builder was left or its text was too long; the
                // earlier position is kept then.
                if (!text.empty())
                    view.parts[size_t(part)] = text;
            }
            b.type = type;
            // From (part 1) preselects 2, and To (part 2) preselects 3, so the selection steps
            // forward through the dialog.
            view.preselected = part + 1;
        } else if (id == dialog_button::accept) {
            if (std::any_of(view.parts.begin(), view.parts.end(),
                            [](const std::string& p) { return trimmed(p).empty(); })) {
                b.ui.message(ENQ_FINISH_ALL_ENTRIES);
                return false;
            }
            // The separators and brackets add 7 characters, so accepted parts of 289 give a result
            // of at most 296. Above the limit the dialog is given up as a step back.
            if (view.parts[0].size() + view.parts[1].size() + view.parts[2].size() > 289) {
                b.ui.message(ENQ_SUBSTRING_TOO_LONG);
                back = true;
                return true;
            }
            result = "( " + view.parts[0] + ", " + view.parts[1] + ", " + view.parts[2] + ")";
            return true;
        }
        return false;
    });
}

// The CONCAT and IN dialogs: a list of items, each made by a builder of its
// own.
std::string list_dialog(session& b, builder_state& s, bool concat, bool& back)
{
    // After Go Back the earlier list is split into items again, so the user goes on editing it.
    // The bracket kind has to match the one accept writes: round for CONCAT, curly for IN.
    const std::string restore = clear_token_slot(s);
    dialog_view view;
    view.kind = concat ? dialog_kind::concat : dialog_kind::in;
    if (!restore.empty())
        view.items = split_list_items(restore, concat ? '(' : '{', concat ? ')' : '}');
    const int add = concat ? dialog_button::string : dialog_button::value;
    return run_dialog(b, view, back, [&](int id, std::string& result) {
        if (id == add) {
            if (view.items.size() >= 399) {
                b.ui.message(ENQ_TOO_MANY_STRINGS);
                return false;
            }
            // The item comes from a nested builder started at its own first menu; an empty one
            // (left, or too long) is not added.
            const std::string item = concat ? run_builder(b, start_concat, ENQ_WHERE_WIZARD_TITLE, "CONCAT  (  STRING,  ...  )")
                                            : run_builder(b, start_in, ENQ_WHERE_WIZARD_TITLE, "IN  (  VALUE,  ...  )");
            if (!item.empty()) {
                view.items.push_back(item);
                view.current = int(view.items.size()) - 1;
            }
        } else if (id == dialog_button::remove) {
            if (!view.items.empty()) {
                // current must point at an existing item here, which is why both adding and
                // removing set it afresh.
                view.items.erase(view.items.begin() + view.current);
                // After a removal the item that moved up becomes current, or the new last one.
                // Removing item 2 of items 0 to 2 gives min(2, 1) = 1; removing the sole item
                // gives 0.
                view.current = std::min(view.current, std::max(0, int(view.items.size()) - 1));
            }
        } else if (id == dialog_button::accept) {
            if (view.items.empty()) {
                b.ui.message(concat ? ENQ_SELECT_STRING : ENQ_SELECT_VALUE);
                return false;
            }
            std::string joined;
            for (size_t i = 0; i < view.items.size(); ++i)
                joined += (i ? ", " : "") + view.items[i];
            // Brackets and blanks add 4, so an accepted list is at most 293 characters long. A
            // longer one is reported and the dialog ends as a step back, with its items lost.
            if (joined.size() > 289) {
                b.ui.message(ENQ_LIST_TOO_LONG);
                back = true;
                return true;
            }
            result = concat ? "( " + joined + " )" : "{ " + joined + " }";
            return true;
        }
        return false;
    });
}

// One step processed: the token at count, of the code.
outcome process_step(session& b, builder_state& s, int code)
{
    // Headings without text are recorded as well, because next_step and take_back work from the
    // codes in the token list, not from the RESULT.
    s.tokens[size_t(s.count)].code = code;
    switch (code) {
    case field:
    case value_field: {
        const int r = choose_field_step(b, s, code);
        return r == 1 ? outcome::done : r == 0 ? outcome::full : r == 3 ? outcome::leave : outcome::back;
    }
    case literal:
    case value_literal: {
        const int r = literal_step(b, s, code);
        return r == 1 ? outcome::done : r == 0 ? outcome::full : outcome::back;
    }
    case input_dialog:
    case abs_dialog:
    case value_abs_dialog:
    case substring_dialog:
    case value_substring_dialog:
    case concat_dialog:
    case value_concat_dialog:
    case in_dialog: {
        bool back = false;
        std::string text;
        if (code == input_dialog)
            text = input_value_dialog(b, s, back);
        else if (code == abs_dialog || code == value_abs_dialog)
            text = run_abs_dialog(b, s, back);
        else if (code == substring_dialog || code == value_substring_dialog)
            text = run_substring_dialog(b, s, back);
        else
            text = list_dialog(b, s, code != in_dialog, back);
        // A dialog that ends with an empty text is treated like Escape, so no token without text
        // is taken for a finished value.
        if (back || text.empty())
            return outcome::back;
        return append_text(b, s, text, code) ? outcome::done : outcome::full;
    }
    default:
        break;
    }
    if (const char* word = token_word(code)) {
        // A word has no entry to refill, so text kept by Go Back must not reach the dialog that
        // follows it.
        s.restore.clear();
        if (!append_text(b, s, word, code))
            return outcome::full;
        // The depth changes after the bracket is in the RESULT, so a refused one does not count.
        // take_back makes the opposite change when it removes a bracket.
        if (code == left_bracket)
            ++s.depth;
        else if (code == right_bracket)
            --s.depth;
    }
    return outcome::done;
}

int menu(session& b, builder_state& s, int number) { return b.ui.choose_item(s, number, step_menu_items(number, b.type)); }

// What follows a step done (a menu's choice where one is needed): a code to
// process, finish, go_back or cancel.
int next_step(session& b, builder_state& s, int code)
{
    // The start code itself takes no slot; the code it leads to becomes token 1 and the user's
    // first choice token 2. take_back relies on this numbering to tell leaving from restarting.
    switch (code) {
    case start_calculation: return first_calculation;
    case start_relation: return first_relation;
    case start_concat: return first_concat;
    case start_sub_expression: return expression;
    case start_in: return first_in;
    case first_relation: return menu(b, s, 1);
    case first_concat: return menu(b, s, 20);
    case first_in: return menu(b, s, 21);
    case first_calculation: return menu(b, s, 22);
    case field:
    case literal:
    case input_dialog:
    case substring_dialog:
    case concat_dialog:
    case abs_dialog:
        // count + 1 includes the value just done in the scan. For "BETWEEN 1" it adds the And
        // without asking; for "BETWEEN 1 AND 5" it finishes.
        return between_open(s, s.count + 1) ? conjunction : finish;
    case in_dialog: return finish;
    case relationship: return menu(b, s, 14);
    case negation: return menu(b, s, 3);
    case like: return menu(b, s, 4);
    case conjunction:
    case between:
        // Each side of a Between counts its own brackets from zero.
        s.depth = 0;
        return menu(b, s, 12);
    case function: return menu(b, s, 18);
    case expression:
        s.depth = 0;
        return menu(b, s, 13);
    case less: case less_equal: case greater: case greater_equal: case equal: case not_equal:
        return menu(b, s, 2);
    case input: return input_dialog;
    case in: return in_dialog;
    case abs: return abs_dialog;
    case substring: return substring_dialog;
    case concat: return concat_dialog;
    case left_bracket: return menu(b, s, 5);
    case operation: return menu(b, s, 15);
    case negative: return menu(b, s, 8);
    case value_function: return menu(b, s, 16);
    case divide: case multiply: case plus: case minus: case remainder:
        return menu(b, s, 9);
    case value_abs: return value_abs_dialog;
    case value_substring: return value_substring_dialog;
    case value_concat: return value_concat_dialog;
    // process_step has already lowered the depth for this bracket. While another is open, menu 7
    // offers a bracket or an operator; with none open, menu 6 offers the end in place of the
    // bracket.
    case right_bracket: return menu(b, s, s.depth > 0 ? 7 : 6);
    case value_field:
    case value_literal:
    case value_substring_dialog:
    case value_concat_dialog:
    case value_abs_dialog:
        // Menu 10 has no end item, so an expression cannot be ended with a bracket open. After "(
        // A + B" the depth is 1 and the choices are ")" or an operator.
        return menu(b, s, s.depth > 0 ? 10 : 11);
    case expression_end:
        // The expression began after a Between: its And follows.
        for (int i = s.count - 1; i >= 1; --i) {
            const int c = s.tokens[size_t(i)].code;
            if (c > 200 || c == expression)
                continue;
            return c == between ? conjunction : finish;
        }
        return finish;
    default: return finish;
    }
}

// Go Back: how the builder goes on.
enum class back_to { leave, restart, redo, resume };

// Works out which token to ask again and sets count and code for it. redo processes that token
// afresh, resume keeps it and asks what follows it, restart begins at the first menu, and leave
// ends the builder.
back_to take_back(builder_state& s, int& code)
{
    int n = s.count;
    builder_token& last = s.tokens[size_t(n)];
    // Go Back right after a finished value reopens that value with its text, and count stays put.
    // A step the user escaped has no text any more, so it falls through to the steps below.
    if (n >= 1 && last.line >= 0 &&
        one_of(last.code, {field, literal, input_dialog, value_field, value_literal, value_substring_dialog,
                       value_concat_dialog, value_abs_dialog})) {
        code = last.code;
        s.restore = cut_token_text(s, n);
        last.code = -1;
        return back_to::redo;
    }
    // From here token n + 2 is the abandoned one and token n + 1 the one to return to. The cut
    // must come before the older token is looked at, as texts are removed from the end.
    n -= 2;
    if (n + 2 >= 1) {
        builder_token& abandoned = s.tokens[size_t(n + 2)];
        s.restore = cut_token_text(s, n + 2);
        if (abandoned.code == right_bracket)
            ++s.depth;
        else if (abandoned.code == left_bracket)
            --s.depth;
        abandoned.code = -1;
    }
    // These words lead straight to their dialog without a menu, so returning to one would reopen
    // the dialog just left. With between, input, input_dialog, an Escape drops INPUT as well and
    // goes back to the menu after BETWEEN.
    while (n > 0 && one_of(s.tokens[size_t(n + 1)].code, {input, in, abs, substring, concat, value_abs, value_substring,
                                                       value_concat})) {
        s.restore = cut_token_text(s, n + 1);
        s.tokens[size_t(n + 1)].code = -1;
        --n;
    }
    // Back from the first menu leaves; back from the second asks the first again.
    if (n < 0)
        return back_to::leave;
    // n = 0 means the token to return to is token 1, the start heading, so the run begins again
    // with a clear RESULT. Backing out of token 1 itself gives -1 above and leaves.
    if (n == 0)
        return back_to::restart;
    builder_token& t = s.tokens[size_t(n + 1)];
    // The bracket is about to be processed again and will be counted then, so its earlier count is
    // taken off first.
    if (t.code == right_bracket)
        ++s.depth;
    else if (t.code == left_bracket)
        --s.depth;
    // A value in arithmetic stays, and the menu after it is asked again. A field or literal on the
    // first side of a Between cannot: next_step would add the And again without a question. Going
    // back from "BETWEEN 1 AND" therefore cuts the 1 and offers it for editing.
    const bool keep = (one_of(t.code, {field, literal}) && !between_open(s, n + 1)) ||
                      one_of(t.code, {value_field, value_literal, value_substring_dialog, value_concat_dialog,
                                  value_abs_dialog});
    if (!keep)
        s.restore = cut_token_text(s, n + 1);
    s.count = n + 1;
    code = t.code;
    return keep ? back_to::resume : back_to::redo;
}

// The builder's steps from its start code: 1 finished (out the expression),
// 0 left without one.
int drive_builder(session& b, builder_state& s, std::string& out)
{
    // Runs until a return: the inner loop does one step a turn, and the outer one starts over when
    // take_back asks for a restart.
    for (;;) {
        // (Re)start: the RESULT cleared, no token.
        for (std::string& l : s.result)
            l.clear();
        s.tokens.fill(builder_token{});
        s.count = 0;
        s.depth = 0;
        s.line = 0;
        s.restore.clear();
        b.ui.show_result(s);
        int code = s.start;
        // Both a menu's Go Back and an escaped step set this flag, and the next turn then calls
        // take_back. If that reopened step is escaped too, the flag is set again and the builder
        // goes back further.
        bool back = false;
        bool restart = false;
        while (!restart) {
            outcome done = outcome::done;
            if (back) {
                back = false;
                int redo = 0;
                const back_to how = take_back(s, redo);
                b.ui.show_result(s);
                if (how == back_to::leave)
                    return 0;
                if (how == back_to::restart) {
                    restart = true;
                    continue;
                }
                code = redo;
                // With resume nothing is processed: done keeps its initial value and the next turn
                // asks next_step about the kept token.
                if (how == back_to::redo)
                    done = process_step(b, s, code);
            } else {
                const int next = next_step(b, s, code);
                if (next == go_back) {
                    back = true;
                    continue;
                }
                if (next == cancel)
                    return 0;
                if (next == finish) {
                    finish_builder_text(b, s, out);
                    return 1;
                }
                // Checked before count is raised, so that it stays a valid index into the token
                // slots.
                if (s.count + 1 > builder_token_room) {
                    b.ui.message(ENQ_NO_MORE_SPACE);
                    done = outcome::full;
                } else {
                    ++s.count;
                    s.tokens[size_t(s.count)] = builder_token{};
                    code = next;
                    done = process_step(b, s, code);
                }
            }
            if (done == outcome::leave)
                return 0;
            // A full RESULT counts as finished: the user has had the message, and what fits is
            // handed over as it stands.
            if (done == outcome::full) {
                finish_builder_text(b, s, out);
                return 1;
            }
            if (done == outcome::back)
                back = true;
        }
    }
}

std::string run_builder(session& b, int start, int title, const std::string& example)
{
    // A state of its own for the run keeps a nested builder's RESULT, tokens and bracket depth
    // apart from those of the builder that opened it.
    builder_state s;
    s.start = start;
    s.title = title;
    s.example = example;
    std::string out;
    if (!b.ui.open_builder(s))
        return out;
    // The return value is not needed, because an expression that was left or too long comes out
    // empty.
    drive_builder(b, s, out);
    b.ui.close_builder(s);
    return out;
}

}  // namespace

std::vector<int> step_menu_items(int number, char type)
{
    // An alpha type takes the arithmetic choices out of the menus and swaps the functions:
    // SUBSTRING and CONCAT in place of ABS. A number without a menu gives an empty list.
    const bool alpha = is_alpha_type(type);
    switch (number) {
    case 1: return {relationship, between, in, like, negation};
    case 2:
    case 12:
        if (alpha)
            return {literal, field, input, function};
        return {literal, field, input, function, expression};
    case 3: return {like, in, between};
    case 4: return {field, literal, input};
    case 5:
    case 13: return {left_bracket, value_field, value_literal, value_function, negative};
    case 6:
    case 11: return {operation, expression_end};
    case 7:
    case 10: return {right_bracket, operation};
    // After a minus sign neither a bracket nor a second sign is offered; after an operator (menu
    // 9) a bracket is, but no sign.
    case 8: return {value_field, value_literal, value_function};
    case 9: return {value_field, value_literal, value_function, left_bracket};
    case 14: return {less, less_equal, greater, greater_equal, not_equal, equal};
    case 15: return {divide, multiply, plus, minus, remainder};
    case 16: return {value_abs};
    case 18:
        if (alpha)
            return {substring, concat};
        return {abs};
    case 20: return {field, function, literal};
    case 21:
        if (alpha)
            return {literal, function, field};
        return {literal, expression, field, function};
    case 22:
        if (alpha)
            return {literal, field, function, input};
        return {literal, expression, field, function, input};
    default: return {};
    }
}

int item_label(int id)
{
    // The value_ codes share the label of their plain counterparts: they differ in what may
    // follow, not in what the user reads. Codes that are not menu items give 0.
    switch (id) {
    case field: case value_field: return ENQ_ITEM_FIELD;
    case relationship: return ENQ_ITEM_RELATIONSHIP;
    case literal: case value_literal: return ENQ_ITEM_LITERAL;
    case negation: return ENQ_ITEM_NOT;
    case like: return ENQ_ITEM_LIKE;
    case conjunction: return ENQ_ITEM_AND;
    case between: return ENQ_ITEM_BETWEEN;
    case function: case value_function: return ENQ_ITEM_FUNCTION;
    case expression: return ENQ_ITEM_EXPRESSION;
    case less: return ENQ_ITEM_LESS;
    case less_equal: return ENQ_ITEM_LESS_EQUAL;
    case greater: return ENQ_ITEM_GREATER;
    case greater_equal: return ENQ_ITEM_GREATER_EQUAL;
    case equal: return ENQ_ITEM_EQUAL;
    case not_equal: return ENQ_ITEM_NOT_EQUAL;
    case input: return ENQ_ITEM_INPUT;
    case in: return ENQ_ITEM_IN;
    case abs: case value_abs: return ENQ_ITEM_ABS;
    case substring: case value_substring: return ENQ_ITEM_SUBSTRING;
    case concat: case value_concat: return ENQ_ITEM_CONCAT;
    case go_back: return ENQ_ITEM_GO_BACK;
    case cancel: return ENQ_ITEM_CANCEL;
    case finish: return ENQ_ITEM_FINISH;
    case right_bracket: return ENQ_ITEM_RIGHT_BRACKET;
    case left_bracket: return ENQ_ITEM_LEFT_BRACKET;
    case operation: return ENQ_ITEM_OPERATOR;
    case negative: return ENQ_ITEM_NEGATIVE;
    case divide: return ENQ_ITEM_DIVIDE;
    case multiply: return ENQ_ITEM_MULTIPLY;
    case plus: return ENQ_ITEM_PLUS;
    case minus: return ENQ_ITEM_MINUS;
    case remainder: return ENQ_ITEM_REMAINDER;
    case expression_end: return ENQ_ITEM_EXPRESSION_END;
    default: return 0;
    }
}

int item_help(int id)
{
    // 0 means the item has no help text of its own.
    switch (id) {
    case relationship: return ENQ_RELATIONSHIP_HELP;
    case function: case value_function: return ENQ_FUNCTION_HELP;
    case expression: return ENQ_EXPRESSION_HELP;
    case input: return ENQ_INPUT_ITEM_HELP;
    case abs: case value_abs: return ENQ_ABS_HELP;
    case substring: case value_substring: return ENQ_SUBSTRING_HELP;
    case concat: case value_concat: return ENQ_CONCAT_HELP;
    case go_back: return ENQ_GO_BACK_HELP;
    case cancel: return ENQ_EXIT_EXPRESSION;
    case expression_end: return ENQ_EXPRESSION_END_HELP;
    default: return 0;
    }
}

int run_calculation_wizard(builder_chooser& ui, std::string& expression, char& type)
{
    expression.clear();
    // The session holds a copy of the type, so a dialog that changes it for a while does not touch
    // the caller's.
    session b{ui, type};
    if (!b.type) {
        b.type = ui.choose_expression_type();
        if (!b.type)
            return 0;
        // The chosen type is handed back before the builder runs, so the caller keeps it even when
        // no expression comes of it.
        type = b.type;
    }
    expression = run_builder(b, start_calculation, ENQ_CALCULATION_WIZARD_TITLE, "Field  =  Expression ");
    return expression.empty() ? 0 : 1;
}

std::string run_relation_builder(builder_chooser& ui, int row)
{
    const std::vector<wizard_field>& fields = wizard_fields().fields;
    // A row outside the field list gives the empty text, the same answer as a builder left without
    // an expression.
    if (row < 0 || row >= int(fields.size()))
        return "";
    session b{ui, fields[size_t(row)].type};
    // The field's name goes into the example line alone; the returned text starts at the relation.
    return run_builder(b, start_relation, ENQ_WHERE_WIZARD_TITLE, "( " + fields[size_t(row)].name + "  relation  Expression ) ");
}

bool quote_literal(const std::string& text, std::string& quoted)
{
    // Trimming works outside the quotes, so blanks inside quotes typed by the user survive. An
    // empty text succeeds with an empty pair of quotes, which is_empty_literal recognises.
    std::string t = trimmed(text);
    if (t.empty()) {
        quoted = "\"\"";
        return true;
    }
    // The user's own quotes are taken off (a closing one without an opening
    // one when it is the only quote of its kind); the inner text decides
    // which go on.
    char own = 0;
    if (t[0] == '"' || t[0] == '\'') {
        own = t[0];
        t.erase(0, 1);
        // A lone quote is empty once its first character is erased, and back() may not be called
        // on an empty string.
        if (!t.empty() && t.back() == own)
            t.pop_back();
    } else if ((t.back() == '"' || t.back() == '\'') && std::count(t.begin(), t.end(), t.back()) == 1) {
        own = t.back();
        t.pop_back();
    }
    const bool doubles = t.find('"') != std::string::npos, singles = t.find('\'') != std::string::npos;
    if (doubles && singles)
        return false;
    // The quote kind must not occur in the text: don't gets double quotes, say "hi" single ones.
    // With no quote inside, the user's own kind is kept, or double quotes if there was none. The
    // function fails when both kinds occur inside, and quoted is then left as it was.
    const char q = doubles ? '\'' : singles ? '"' : own ? own : '"';
    quoted = q + t + q;
    return true;
}

bool is_empty_literal(const std::string& text)
{
    // A quoted blank is not empty: the trimming stops at the quotes.
    const std::string t = trimmed(text);
    return t.empty() || t == "\"\"" || t == "''";
}

bool is_whole_number(const std::string& text)
{
    const std::string t = trimmed(text);
    size_t i = 0;
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
        i = 1;
    // At least one digit must follow the sign, so "+" and an empty text are refused. The number's
    // size is not checked.
    if (i >= t.size())
        return false;
    return std::all_of(t.begin() + long(i), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

input_fields parse_input_clause(const std::string& clause)
{
    input_fields f;
    // The words are searched in capitals, so the clause must have been upper-cased by the caller.
    if (clause.find("UPPERCASE") != std::string::npos)
        f.case_letter = "U";
    else if (clause.find("LOWERCASE") != std::string::npos)
        f.case_letter = "L";
    if (const size_t at = clause.find("RIGHT-JUSTIFY"); at != std::string::npos) {
        // 13 is the length of "RIGHT-JUSTIFY". From "RIGHT-JUSTIFY 12 " the blanks are skipped and
        // "12" is taken; no digits, or a value of 0, leaves the length empty.
        size_t i = at + 13;
        while (i < clause.size() && clause[i] == ' ')
            ++i;
        size_t j = i;
        while (j < clause.size() && std::isdigit(static_cast<unsigned char>(clause[j])))
            ++j;
        if (j > i && std::atoi(clause.substr(i, j - i).c_str()) > 0)
            f.justify = clause.substr(i, j - i);
    }
    // A quoted text after the words, with its quotes; none when unclosed.
    auto quoted_after = [&](const char* words) {
        const size_t at = clause.find(words);
        if (at == std::string::npos)
            return std::string();
        size_t i = at + std::string(words).size();
        while (i < clause.size() && clause[i] == ' ')
            ++i;
        if (i >= clause.size() || (clause[i] != '"' && clause[i] != '\''))
            return std::string();
        // The text ends at the next quote of the kind that opened it, so quotes of the other kind
        // may stand inside.
        const size_t close = clause.find(clause[i], i + 1);
        return close == std::string::npos ? std::string() : clause.substr(i, close - i + 1);
    };
    f.help = quoted_after("HELP IS");
    f.prompt = quoted_after("PROMPT IS");
    return f;
}

std::string input_clause_text(const input_fields& f, char type)
{
    // The prompt and help must come in with their quotes on, as they are written unchanged. Type
    // 'N' with the prompt "Year" and no help gives: NUMERIC prompt is "Year" and a closing blank,
    // which input_value_dialog relies on when it removes one.
    std::string text;
    switch (type) {
    case 'A': case 'a': text = "ALPHA "; break;
    case 'S': case 's': text = "STRING "; break;
    case 'N': case 'n': text = "NUMERIC "; break;
    case 'D': case 'd': text = "DATE "; break;
    case 'T': case 't': text = "TIME "; break;
    default: break;
    }
    if (is_alpha_type(type)) {
        if (f.case_letter == "U")
            text += "uppercase ";
        else if (!f.case_letter.empty())
            text += "lowercase ";
        if (!f.justify.empty())
            text += "right-justify " + f.justify + " ";
    }
    if (!f.help.empty())
        text += "help is " + f.help + " ";
    return text + "prompt is " + f.prompt + " ";
}

namespace {

// Cuts a text at each comma outside brackets and quotes; the parts trimmed.
std::vector<std::string> split_at_commas(const std::string& text)
{
    // Brackets inside quotes are not counted, and a quote is closed by its own kind. "a,b",
    // SUBSTRING ( X, 1, 2) gives two parts. Empty parts are kept, so an empty text gives one empty
    // part.
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '{') {
            ++depth;
        } else if (c == ')' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(trimmed(part));
            part.clear();
            // Skips the append below, so the separating comma does not become part of the next
            // piece.
            continue;
        }
        part += c;
    }
    parts.push_back(trimmed(part));
    return parts;
}

// The text with its first open and last close bracket blanked.
std::string unbracketed(std::string text, char open, char close)
{
    // Without this the outer bracket would hold the depth at 1 and no comma would split. First
    // open and last close are the outer pair of a dialog's text, so brackets nested in the
    // arguments stay.
    if (const size_t a = text.find(open); a != std::string::npos)
        text[a] = ' ';
    if (const size_t z = text.rfind(close); z != std::string::npos)
        text[z] = ' ';
    return text;
}

}  // namespace

std::array<std::string, 3> split_substring_args(const std::string& text)
{
    // Arguments missing from the text stay empty. "( NAME, 1, 5)" gives NAME, 1 and 5, ready for
    // the dialog's three parts.
    std::array<std::string, 3> args;
    const std::vector<std::string> parts = split_at_commas(unbracketed(text, '(', ')'));
    for (size_t i = 0; i < parts.size() && i < 3; ++i)
        args[i] = parts[i];
    // What lies past the second comma is the last argument.
    for (size_t i = 3; i < parts.size(); ++i)
        args[2] += ", " + parts[i];
    return args;
}

std::vector<std::string> split_list_items(const std::string& text, char open, char close)
{
    std::vector<std::string> items;
    // Empty parts are dropped, so a pair of brackets with nothing inside gives an empty list, not
    // one blank item.
    for (const std::string& p : split_at_commas(unbracketed(text, open, close)))
        if (!p.empty())
            items.push_back(p);
    return items;
}

}  // namespace quo
