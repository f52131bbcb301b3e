// Accept fields on the canvas: the field dialog that adds or changes one
// (FIELD ADDITION, FIELD MODIFY), deleting one, its status-line text and
// help line, the common frame of the painter's dialogs and the quoting of
// help and option texts.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/messages.h"
#include "base/textwin/keys.h"
#include "base/pictures.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/type_word.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "compiler/language_files.h"
#include "data/dictionary.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/text_helpers.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/texts.h"

namespace quo {

namespace {

// Canvas edits of a field are turned into edits of the program's source lines through two pieces
// of shared state: the dialog's texts in values, and clauses(), which the statement and definition
// lookups fill and some field checks write directly. Adding clears clauses(), lets find_field_def
// fill it, runs the dialog, then inserts an accept statement and gives it its clauses one at a
// time. Modifying and deleting start with find_statement, whose position in parse() tells them
// which statement to rewrite or remove. On the canvas side, paint_map cells hold a kind combined
// with an index into the model's entries, so a run of equal cells is one item.
bool default_taken = false;

std::string yes_no(bool set) { return set ? "Y" : "N"; }

// A yes/no answer into a flag: Y sets, N clears, empty leaves.
void take_flag(const std::string& answer, uint16_t& flags, uint16_t bit)
{
    if (answer == "Y" || answer == "y") flags |= bit;
    if (answer == "N" || answer == "n") flags = uint16_t(flags & ~bit);
}

std::string subscript_of(int subscript)
{
    char text[16];
    subscript_text(subscript, text);
    return text;
}

// The field dialog's values.
struct field_values {
    std::string name, help, attributes, picture, allowed, disallowed, default_value, when, lookup;
    std::string optional, auto_return, blank_zero, blank_decimal, timeout, upper, lower;
};
// Shared by the dialog and its callers: they fill it first, run_dialog writes the typed texts back
// through the pointers in the field table, and the picture help action, which captures nothing,
// reads the name from here. Callers reset it before each use so that no answer is left from the
// previous field.
field_values values;

int field_dialog(bool modify)
{
    // Each entry is row, column, width and message number. Help and WHEN are long texts, so their
    // entries stand on the row below the label, which is why the label rows skip 2 and 9.
    static const dialog_label labels[] = {
        {0, 1, 26, SP_FIELD_NAME_LABEL},   {1, 1, 26, SP_HELP_LABEL},          {3, 1, 26, SP_ATTRIBUTES_LABEL},
        {4, 1, 26, SP_PICTURE_LABEL},      {5, 1, 26, SP_ALLOWED_LABEL},       {6, 1, 26, SP_DISALLOWED_LABEL},
        {7, 1, 26, SP_DEFAULT_VALUE_LABEL}, {8, 1, 26, SP_WHEN_LABEL},         {10, 1, 26, SP_LOOKUP_LABEL},
        {11, 1, 26, SP_OPTIONAL_LABEL},    {12, 1, 26, SP_AUTO_RETURN_LABEL},  {13, 1, 26, SP_BLANK_ZERO_LABEL},
        {14, 1, 26, SP_BLANK_DECIMAL_LABEL}, {15, 1, 26, SP_TIMEOUT_LABEL},    {16, 1, 26, SP_UPPERCASE_LABEL},
        {17, 1, 26, SP_LOWERCASE_LABEL},
    };
    field_values& v = values;
    // Each entry is row, column, buffer size, value, check, help message, action and the
    // shown-only mark. The size includes the closing null, so 28 leaves room for 27 characters.
    // The name is shown only: it identifies the field and its check is not run on acceptance.
    dialog_field fields[] = {
        {0, 28, 28, &v.name, nullptr, 0, nullptr, true},
        {2, 0, 80, &v.help},
        {3, 28, 28, &v.attributes, check_attributes, SP_ATTRIBUTE_HELP, show_attribute_help},
        {4, 28, 28, &v.picture, check_field_picture, 0,
         [](int) {
             // Without a field name there is no type to derive a picture from, so nothing is
             // shown.
             if (values.name.empty()) return 0;
             const clause_state& c = clauses();
             show_help_window(std::string(message_text(SP_ACTUAL_PICTURE)) + ": " + default_picture(c.type, c.kind, false));
             return 0;
         }},
        {5, 28, 28, &v.allowed},
        {6, 28, 28, &v.disallowed},
        {7, 28, 28, &v.default_value},
        {9, 0, 80, &v.when},
        {10, 28, 48, &v.lookup},
        {11, 28, 8, &v.optional, check_yes_no},
        {12, 28, 8, &v.auto_return, check_yes_no},
        {13, 28, 8, &v.blank_zero, check_yes_no},
        {14, 28, 8, &v.blank_decimal, check_yes_no},
        {15, 28, 8, &v.timeout, check_timeout},
        {16, 28, 8, &v.upper, check_yes_no},
        {17, 28, 8, &v.lower, check_yes_no},
    };
    return run_dialog(21, 80, modify ? SP_FIELD_MODIFY : SP_FIELD_ADDITION, labels, int(std::size(labels)), fields,
                      int(std::size(fields)));
}

// The dialog's yes/no answers into the clause state's flags.
void take_case_flags(bool known_numeric, bool modify)
{
    // The first four flags apply to any field. When a field is being added and its type is known
    // to be numeric, the upper and lower case answers are ignored.
    clause_state& c = clauses();
    take_flag(values.optional, c.accept_flags, 0x1);
    take_flag(values.auto_return, c.accept_flags, 0x8);
    take_flag(values.blank_zero, c.accept_flags, 0x10);
    take_flag(values.blank_decimal, c.accept_flags, 0x20);
    if (!modify && known_numeric) return;
    take_flag(values.upper, c.accept_flags, 0x4);
    // The lower case answer counts only while the upper case flag is off, and for a new field only
    // if upper case was answered N outright. Adding with upper "N" and lower "Y" sets 0x2; with
    // upper left empty, the same lower "Y" is not looked at.
    if (!(c.accept_flags & 0x4) && (modify || values.upper == "N" || values.upper == "n")) take_flag(values.lower, c.accept_flags, 0x2);
}

// The width the field shows now, after a picture change.
int16_t field_width()
{
    // An override wins over the computed width. check_field_picture sets it to 1 when the field's
    // default picture does not compile, so such a field still takes one cell.
    const clause_state& c = clauses();
    return c.width_override ? c.width_override : int16_t(fld_disp_width(c.type, char(c.kind), char(c.width_letter)));
}

// The field's run from its start on the cursor row, given a new width and
// placed again.
void replace_field_run(int index)
{
    // The cursor may stand anywhere in the run, so the walk goes left to its first cell before
    // clearing to the right. With cells 10 to 14 holding the code and the cursor at 12, start
    // becomes 10 and n ends as 5.
    canvas_state& cv = canvas();
    accept_entry& a = model().accepts[size_t(index)];
    int start = cv.col;
    const uint16_t code = uint16_t(kind::field | index);
    while (start > 0 && cells().paint_map[cv.row][start - 1] == code) --start;
    int n = 0;
    for (int c = start; c <= cv.last_col && cells().paint_map[cv.row][c] == code; ++c, ++n) cells().paint_map[cv.row][c] = 0;
    // The new width is stored only after the old cells are cleared, since their extent is read
    // from the map and not from the entry.
    a.width = field_width();
    remove_item_at(cv.row, cv.col);
    const block_rec& b = current_block();
    // Copies in the review rows are cleared too, for a detail field inside the review area. Review
    // rows count from 1 and canvas rows from 0, hence the + 1; a step of 0 is taken as 1. With
    // review_row 5, count 3 and step 2 the area is rows 5 to 10.
    if ((a.flags & item_flag::detail) && b.review_count > 1 && b.review_row &&
        cv.row + 1 >= b.review_row && cv.row + 1 <= b.review_row + b.review_count * (b.review_step ? b.review_step : 1) - 1)
        clear_review_copies(cv.row, start, kind::field, index);
    place_item(cv.row + 1, start + 1, kind::field, index);
    cv.redraw = 1;
}

// True when the text analyses as one expression to its end: a built-in
// word that is followed by other words is text, not an expression.
bool whole_expression(const std::string& text)
{
    // Analysis works on the shared clause, expression and line state, so the first two are copied
    // here and put back at the end. The scanner's position is not put back: a caller that goes on
    // reading tokens must seek again.
    const clause_state kept_clauses = clauses();
    const expr_analysis_state kept_analysis = expr_analysis();
    std::vector<paint_line>& lines = model().lines;
    paint_line spare;
    // The added word "accept" is a marker. If the analysis stops right before it, the whole text
    // was one expression; if another token comes first, some of the text was left over.
    spare.text = text + " accept";
    lines.push_back(spare);
    seek_line(int(lines.size()) - 1, 0);
    expr_analysis().text[0] = 0;
    const int16_t kept_reporting = parse().reporting;
    // Reporting is off during the trial, because a text that fails to analyse is an ordinary help
    // text here and not an error to show the user.
    parse().reporting = 0;
    analyse_expr(1);
    const bool whole = read_token() == VERB_CODE_ACCEPT;
    parse().reporting = kept_reporting;
    // The trial line must be gone before returning, or it would remain as the last line of the
    // program's source.
    lines.pop_back();
    clauses() = kept_clauses;
    expr_analysis() = kept_analysis;
    return whole;
}

}  // namespace

void clear_dialog_flags() { default_taken = false; }

namespace {

// The checks of the dialog being run, each through a recorder that keeps
// the text it last passed: on acceptance the fields whose text no check
// passed (End and PgDn take the fields not entered as they stand) are
// checked once more, and a check is not run again on a text it passed (a
// check may act, as the field chooser's defines the new field).
constexpr size_t most_checked_fields = 24;
// The text is kept with the result because a pass holds for that text alone: once the user types
// something else, the record no longer matches and the check runs again.
struct check_record {
    int (*check)(char* text) = nullptr;
    bool passed = false;
    std::string text;
};
std::array<check_record, most_checked_fields> check_records;

template <size_t I>
int recorded_check(char* text)
{
    check_record& r = check_records[I];
    const int result = r.check(text);
    r.passed = result >= 0;
    // Copied after the check has run, since a check may rewrite the text, as check_attributes
    // does. Comparing with the text as first typed would run such a check a second time.
    r.text = text;
    return result;
}

template <size_t... I>
constexpr std::array<int (*)(char*), sizeof...(I)> recorders(std::index_sequence<I...>)
{
    return {&recorded_check<I>...};
}
// Entry i is recorded_check<i>, for i from 0 to 23, so the table can be indexed by the field's
// place in the dialog.
constexpr auto check_recorders = recorders(std::make_index_sequence<most_checked_fields>{});

}  // namespace

int run_dialog(int lines, int width, int title, const dialog_label* labels, int label_count, dialog_field* fields,
               int field_count)
{
    // A dialog that an action of this one opens has records of its own.
    struct kept_records {
        // Saved when the dialog starts and restored by the destructor on every return, so the
        // outer dialog finds its records as it left them when an action or check has run an inner
        // one.
        std::array<check_record, most_checked_fields> saved = check_records;
        ~kept_records() { check_records = saved; }
    } kept;
    clear_dialog_flags();
    std::vector<popup_text_item> items(static_cast<size_t>(label_count));
    for (int i = 0; i < label_count; ++i) {
        items[size_t(i)].row = labels[i].row;
        items[size_t(i)].column = labels[i].col;
        items[size_t(i)].length = labels[i].width;
        items[size_t(i)].flags = 0x20010;
        items[size_t(i)].message = labels[i].message;
    }
    // Both vectors get their full size before the loop, and each buffer is sized once, because
    // group keeps raw pointers into the buffers for as long as the dialog runs.
    std::vector<std::vector<char>> buffers(static_cast<size_t>(field_count));
    std::vector<group_field> group(static_cast<size_t>(field_count));
    static int32_t skipped = 0;
    for (int i = 0; i < field_count; ++i) {
        const dialog_field& f = fields[i];
        std::vector<char>& b = buffers[size_t(i)];
        b.assign(size_t(f.size), 0);
        // A value longer than the buffer is cut to size - 1 characters, and the buffer is closed
        // by a null even then.
        std::snprintf(b.data(), b.size(), "%s", f.value->c_str());
        group_field& g = group[size_t(i)];
        g.row = f.row;
        g.column = f.col;
        g.text = b.data();
        g.buffer_size = f.size;
        // A fresh record means no text has passed yet, so a field the user never enters is still
        // checked on acceptance.
        check_records[size_t(i)] = check_record{f.check};
        g.check = f.check && size_t(i) < most_checked_fields ? check_recorders[size_t(i)] : f.check;
        g.help = f.help;
        g.action = f.action;
        // The entry's state points at a zero that outlives the call, which marks the field as one
        // to display and not to enter.
        if (f.shown_only) g.state = &skipped;
    }
    menu_button buttons[2];
    buttons[0].row = int16_t(lines - 1);
    buttons[0].label = MSG_ACCEPT;
    buttons[0].help = MSG_HINT_ACCEPT;
    buttons[1].row = int16_t(lines - 1);
    buttons[1].label = MSG_CORRECT;
    buttons[1].help = MSG_HINT_CORRECT;
    for (;;) {
        const int result = popup_fields(lines, width, -1, -1, message_text(title), items.data(), label_count,
                                        group.data(), field_count, buttons, 2, 0, nullptr, -1);
        // Accept, PgDn and End go on to the checks; any other result gives up with -1, and the
        // callers' values stay as they were since nothing has been copied back yet.
        if (result != 0 && result != key::page_down && result != key::end) return -1;
        // Accepted: a field whose text its check has not passed is checked,
        // in order, and a refused one brings the dialog back with what was
        // typed.
        bool refused = false;
        for (int i = 0; i < field_count && !refused; ++i) {
            if (!fields[i].check || fields[i].shown_only || size_t(i) >= most_checked_fields) continue;
            const check_record& r = check_records[size_t(i)];
            // The call goes through the recorder, so a text that passes here is not checked again
            // if a later field is refused. Checking stops at the first refusal, so the user gets
            // one message at a time.
            if (!r.passed || r.text != buffers[size_t(i)].data()) refused = group[size_t(i)].check(buffers[size_t(i)].data()) < 0;
        }
        if (refused) continue;
        // Values are written together, after all checks have passed, so a caller sees either the
        // old set or the complete new one.
        for (int i = 0; i < field_count; ++i) *fields[i].value = buffers[size_t(i)].data();
        return 0;
    }
}

std::string quote_text(const std::string& given, int size)
{
    // An empty or blank text comes back as given and gets no quotes, which lets callers go on
    // treating empty as no clause.
    if (given.empty() || size <= 0) return given;
    const size_t first = given.find_first_not_of(' ');
    if (first == std::string::npos) return given;
    std::string text = given.substr(first);
    std::string out;
    if (text[0] == '\'' || text[0] == '"') {
        // A text that opens with a quote ends at its partner, and what follows is dropped: "abc"
        // def becomes "abc". With no partner one is added at the end.
        const size_t close = text.find(text[0], 1);
        out = close == std::string::npos ? text + text[0] : text.substr(0, close + 1);
    } else if (text.back() == '\'' || text.back() == '"') {
        // Only the end is quoted, so the same quote is put in front: Enter name' becomes 'Enter
        // name'.
        const char q = text.back();
        out = q + text.substr(0, text.find(q)) + q;
    } else {
        // The first word, up to a blank or an opening bracket, decides whether the text is tried
        // as an expression at all. Plain wording is quoted without the cost of an analysis. The
        // word is lowered for the lookup alone; the text keeps its case.
        std::string word = text.substr(0, text.find_first_of(" ("));
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        const uint32_t code = find_verb(word.c_str());
        out = (code & 0x08000000u) && whole_expression(text) ? text : "'" + text + "'";
    }
    // Cut to the room there is; a quoted text keeps its closing quote, so
    // that what is written stays one literal.
    const size_t room = size_t(size - 1);
    // One place of size is left for the closing null. With size 80 the room is 79, so a quoted
    // text of 90 characters becomes its first 78 plus the quote.
    if (out.size() > room) {
        const char q = out[0];
        const bool quoted = out.size() >= 2 && (q == '\'' || q == '"') && out.back() == q;
        if (quoted && room >= 2)
            out = out.substr(0, room - 1) + q;
        else
            out.resize(room);
    }
    return out;
}

int check_attributes(char* text)
{
    // Letters may come in either case, repeated and with blanks between; each sets its bit once.
    // An unknown letter stops the check with -1 before the clause state is touched, so the earlier
    // attributes stay.
    uint16_t bits = 0;
    for (char* p = text; *p; ++p) {
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
        switch (*p) {
        case 'b': bits |= attr::bold; break;
        case 'd': bits |= attr::dim; break;
        case 'l': bits |= attr::blink; break;
        case 'u': bits |= attr::underline; break;
        case 'i': bits |= attr::inverse; break;
        case 'f': bits |= attr::foreground; break;
        case 'k': bits |= attr::background; break;
        case ' ': break;
        default:
            show_message_box(message_text(SP_INVALID_ATTRIBUTE));
            return -1;
        }
    }
    // The result goes straight into the clause state, and that is where the add and modify code
    // reads it, not from values.attributes.
    clauses().attributes = bits;
    // The text is rewritten in its normal form, so the buffer passed in must have room for 8
    // bytes: seven letters, one per attribute, and the null.
    std::snprintf(text, 8, "%s", attribute_letters(bits).c_str());
    return 0;
}

int check_field_picture(char* text)
{
    clause_state& c = clauses();
    // The type is kept aside and written back at the end, so the field keeps its own type whatever
    // the picture calls do to the clause state.
    const uint16_t type = c.type;
    std::string work = text;
    if (work.empty()) {
        c.picture.clear();
        // An empty entry stands for the field's default picture. That one is compiled below to get
        // the picture type, while c.picture is left empty.
        work = default_picture(c.type, c.kind, false);
    }
    for (char& ch : work)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    // A picture typed is one the compiler takes for the item: valid, and
    // numeric for a number, a text picture for a text.
    const bool typed = *text != 0;
    if (!work.empty() && compile_picture(work) < 0) {
        if (typed) {
            show_message_box(compile_messages[42].text);
            return -1;
        }
        // A default picture that does not compile is no mistake of the user's, so the check
        // passes: the field gets width 1 and no picture type.
        c.width_override = 1;
        c.pic_type = 0;
    } else {
        c.pic_type = work.empty() ? 0 : pictures().compiled.type;
        // The match is tested only for a picture that was typed and a type that is known; type 0
        // accepts either sort. A text picture on a numeric field is refused here.
        if (typed && type && bool(c.pic_type & tw_numeric) != bool(type & tw_numeric)) {
            show_message_box(compile_messages[46].text);
            return -1;
        }
    }
    c.picture = text;
    c.type = type;
    return 0;
}

int check_timeout(char* text)
{
    const char* p = text;
    while (*p == ' ') ++p;
    // The minus sign is tested by itself because atoi gives 0 for "-0" or "-x", which would pass
    // as not negative. An empty text reads as 0 and is accepted.
    if (*p == '-' || std::atoi(p) < 0) {
        show_message_box(message_text(SP_TIMEOUT_RANGE));
        return -1;
    }
    return 0;
}

void show_help_window(const std::string& text)
{
    // The window is placed below the canvas, but no lower than row 21.
    win_rec* w = new_window(painter().canvas, 0, 3, 80, canvas().last_row + 2 > 21 ? 21 : canvas().last_row + 2, 0);
    if (!w) return;
    open_window(w, nullptr);
    print_at(w, 0, 0, 0, text.c_str());
    screen_obj* button = new_screen_obj(obj_type::button, w, 1, 0, 1, 8, 1, 70);
    if (button) show_screen_obj(button, "ENTER", 0);
    for (;;) {
        ring_bell();
        const int key = wait_key(w);
        // Keys other than these ring the bell again and wait on. The test for input that is not
        // interactive ends the loop when no user is there to press ENTER.
        if (key == 0 || key == key::home || input_not_interactive()) break;
    }
    free_window(w);
}

int show_attribute_help(int) 
{
    show_help_window(message_text(SP_ATTRIBUTE_HELP));
    return 0;
}

void add_field_at_cursor()
{
    paint_model& m = model();
    canvas_state& cv = canvas();
    clause_state& c = clauses();
    // A negative index means there is no slot to be had, and nothing has been changed at that
    // point.
    const int index = take_free_slot(m.accepts);
    if (index < 0) return;
    accept_entry& a = m.accepts[size_t(index)];
    a.name = chooser().chosen_field;
    a.subscript = chooser().chosen_number;
    // The clause state still holds whatever was parsed last. It is emptied before find_field_def,
    // which fills in kind, type and related items, so that no clause of another field ends up in
    // the new statement.
    c.accept_flags = 0;
    c.width_letter = c.kind = 0;
    c.pic_type = 0;
    c.type = 0;
    c.attributes = 0;
    c.width_override = 0;
    parse().found_code = 0;
    c.item_flags = item_flag::detail;
    c.lookup.clear();
    c.allowed.clear();
    c.when.clear();
    c.default_value.clear();
    c.prompt.clear();
    c.timeout.clear();
    c.disallowed.clear();
    c.picture.clear();
    c.help.clear();
    find_field_def(a.name);
    a.kind = c.kind;
    a.type = c.type;
    values = field_values{};
    values.name = a.name + subscript_of(a.subscript);
    // Cancelling returns before any source line is inserted or any cell is painted.
    if (field_dialog(false) != 0) return;
    // Attributes and picture are missing from these copies because their checks have already
    // stored them in the clause state.
    c.help = quote_text(values.help, 80);
    c.allowed = values.allowed;
    c.disallowed = values.disallowed;
    c.default_value = values.default_value;
    c.when = values.when;
    c.lookup = values.lookup;
    c.timeout = values.timeout;
    // A field whose definition is not known may have type bits that mean nothing, so it does not
    // count as numeric and its case answers are used.
    const bool known_numeric = !(c.item_flags & item_flag::unknown) && (c.type & 0x7800);
    take_case_flags(known_numeric, false);
    a.seq = next_seq(m.accepts, item_flag::detail);
    a.width = field_width();
    // The entry stays marked as a free slot while its statement is being written; the mark is
    // taken off once the item is placed on the canvas.
    a.flags = int16_t(c.item_flags | item_flag::free_slot);
    a.picture = c.picture;
    a.pic_type = c.pic_type;
    a.kind = c.kind;
    a.type = c.type;
    a.width_letter = c.width_letter;
    // Moves the scanner to where the detail section ends. If that is the end of the source, the
    // statement is added after the last line, otherwise in front of the line the scanner stopped
    // at.
    position_detail_end();
    const int at = token_code() == tok::end ? line_count() : pscan().token_line;
    const block_rec& b = current_block();
    // The statement's position counts from the block's window, not from the canvas: canvas row 7
    // in a window starting at row 2 is written as 5.
    insert_statement_line(at, "\taccept " + a.name + subscript_of(a.subscript) + " " +
                                  coordinate_text(cv.row - b.window_row, cv.col - b.window_col));
    parse_state& p = parse();
    p.stmt_line = at;
    // Column 1 is the word accept, just after the tab in column 0. The set_clause calls below rely
    // on this same line and column to find the statement.
    p.stmt_col = 1;
    p.found_code = uint16_t(index | kind::field);
    p.section = item_flag::detail;
    auto add = [&](uint32_t clause, const std::string& value) {
        // An empty answer writes no clause. The flag clauses below pass a blank instead, since
        // they have no value but must still be written.
        if (!value.empty()) set_clause(at, 1, clause, value);
    };
    if (c.pic_type) set_clause(at, 1, VERB_CODE_PIC, c.picture);
    if (c.attributes) {
        set_attribute_clauses(at, 1, c.attributes);
        a.attributes = c.attributes;
    }
    add(VERB_CODE_HELP, c.help);
    add(VERB_CODE_ALLOW, c.allowed);
    add(VERB_CODE_TIME_OUT, c.timeout);
    add(VERB_CODE_DISALLOW, c.disallowed);
    if (c.accept_flags & 0x4) set_clause(at, 1, VERB_CODE_UPPER_CASE, " ");
    if (c.accept_flags & 0x2) set_clause(at, 1, VERB_CODE_LOWER_CASE, " ");
    add(VERB_CODE_DEFAULT, c.default_value);
    add(VERB_CODE_LOOK_UP, c.lookup);
    add(VERB_CODE_WHEN, c.when);
    if (c.accept_flags & 0x1) set_clause(at, 1, VERB_CODE_OPTIONAL, " ");
    if (c.accept_flags & 0x8) set_clause(at, 1, VERB_CODE_AUTO_RETURN, " ");
    if (c.accept_flags & 0x10) set_clause(at, 1, VERB_CODE_BLANK_WHEN_ZERO, " ");
    if (c.accept_flags & 0x20) set_clause(at, 1, VERB_CODE_BLANK_DECIMALS_WHEN_ZERO, " ");
    place_item(cv.row + 1, cv.col + 1, kind::field, index);
    a.flags = int16_t(a.flags & ~item_flag::free_slot);
    p.found_code = 0;
    cv.redraw = 1;
    cv.changed = true;
}

int modify_field_at_cursor()
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    // Besides finding the statement, this loads its clauses and its line and column, which the
    // rest of the method uses. The result is -1 if it is not found or the dialog is cancelled.
    if (!find_statement(index, lookup::accept)) return -1;
    clause_state& c = clauses();
    accept_entry& a = model().accepts[size_t(index)];
    // The dialog's checks write attributes and picture into the clause state while it is still
    // open, so a full copy is needed, both to undo them on cancel and to tell afterwards what
    // changed.
    const clause_state kept = c;
    const std::string kept_picture = a.picture;
    values = field_values{};
    values.name = a.name + subscript_of(a.subscript);
    values.picture = c.picture;
    values.attributes = attribute_letters(c.attributes);
    values.help = c.help.substr(0, 80);
    values.allowed = c.allowed;
    values.disallowed = c.disallowed;
    values.default_value = c.default_value;
    values.when = c.when;
    values.lookup = c.lookup;
    values.optional = yes_no(c.accept_flags & 0x1);
    values.auto_return = yes_no(c.accept_flags & 0x8);
    values.blank_zero = yes_no(c.accept_flags & 0x10);
    values.blank_decimal = yes_no(c.accept_flags & 0x20);
    values.timeout = c.timeout;
    values.upper = yes_no(c.accept_flags & 0x4);
    values.lower = yes_no(c.accept_flags & 0x2);
    const field_values shown = values;
    if (field_dialog(true) != 0) {
        c = kept;
        return -1;
    }
    a.pic_type = c.pic_type;
    a.picture = c.picture;
    // A text clause the user did not touch keeps its whole value.
    auto taken = [](const std::string& typed, const std::string& was_shown, const std::string& old) {
        return typed == was_shown ? old : typed;
    };
    c.help = values.help == shown.help ? kept.help : quote_text(values.help, 80);
    c.allowed = taken(values.allowed, shown.allowed, kept.allowed);
    c.disallowed = taken(values.disallowed, shown.disallowed, kept.disallowed);
    c.default_value = taken(values.default_value, shown.default_value, kept.default_value);
    c.when = taken(values.when, shown.when, kept.when);
    c.lookup = taken(values.lookup, shown.lookup, kept.lookup);
    c.timeout = taken(values.timeout, shown.timeout, kept.timeout);
    // Both case answers are used here even for a numeric field, unlike when adding one.
    take_case_flags(false, true);
    const int line = parse().stmt_line, col = parse().stmt_col;
    int result = 1;
    auto rewrite = [&](uint32_t clause, const std::string& now, const std::string& before) {
        // Clauses with no change are not rewritten, so their source text stays as the user laid it
        // out.
        if (now != before) result = set_clause(line, col, clause, now) ? 1 : 0;
    };
    rewrite(VERB_CODE_HELP, c.help, kept.help);
    rewrite(VERB_CODE_ALLOW, c.allowed, kept.allowed);
    rewrite(VERB_CODE_DISALLOW, c.disallowed, kept.disallowed);
    rewrite(VERB_CODE_TIME_OUT, c.timeout, kept.timeout);
    rewrite(VERB_CODE_DEFAULT, c.default_value, kept.default_value);
    rewrite(VERB_CODE_LOOK_UP, c.lookup, kept.lookup);
    rewrite(VERB_CODE_WHEN, c.when, kept.when);
    if (c.attributes != kept.attributes) {
        set_attribute_clauses(line, col, c.attributes);
        a.attributes = c.attributes;
        cv.redraw = 1;
    }
    if (c.picture != kept_picture) {
        set_clause(line, col, VERB_CODE_PIC, c.picture);
        // The picture decides the width, so the field's cells are laid out again, after a.picture
        // and a.pic_type have been updated above.
        replace_field_run(index);
    }
    struct flag_clause {
        uint16_t bit;
        uint32_t code;
    };
    const flag_clause flags[] = {{0x4, VERB_CODE_UPPER_CASE},     {0x2, VERB_CODE_LOWER_CASE},
                                 {0x1, VERB_CODE_OPTIONAL},       {0x8, VERB_CODE_AUTO_RETURN},
                                 {0x10, VERB_CODE_BLANK_WHEN_ZERO}, {0x20, VERB_CODE_BLANK_DECIMALS_WHEN_ZERO}};
    for (const flag_clause& f : flags) {
        const bool now = c.accept_flags & f.bit, before = kept.accept_flags & f.bit;
        // A blank writes the bare clause and an empty text takes it out. Going from optional to
        // not optional passes "" for VERB_CODE_OPTIONAL.
        if (now != before) set_clause(line, col, f.code, now ? " " : "");
    }
    parse().found_code = 0;
    cv.changed = true;
    return result;
}

void clear_item_run(int index, uint16_t k)
{
    canvas_state& cv = canvas();
    win_rec* w = painter().canvas;
    const uint16_t code = uint16_t(k | index);
    // The run is measured from the map as in replace_field_run, from its first cell and not from
    // the cursor.
    int start = cv.col;
    while (start > 0 && cells().paint_map[cv.row][start - 1] == code) --start;
    int n = 0;
    for (int c = start; c <= cv.last_col && cells().paint_map[cv.row][c] == code; ++c, ++n) cells().paint_map[cv.row][c] = 0;
    screen_obj* o = w ? find_screen_obj(w, obj_type::text, 0, cv.row, start) : nullptr;
    // The window area is cleared by the width of the text object where there is one, as that may
    // differ from the number of map cells; otherwise at least one column is cleared.
    if (w) clear_window_area(w, cv.row, start, 1, o ? o->width : std::max(n, 1), 1);
    // Only fields and displays of the detail section are repeated in the review rows, so anything
    // else is finished here.
    if (k != kind::field && k != kind::display) return;
    const int16_t flags = k == kind::field ? model().accepts[size_t(index)].flags : model().displays[size_t(index)].flags;
    if (!(flags & item_flag::detail)) return;
    const block_rec& b = current_block();
    const int count = b.review_count, step = b.review_step ? b.review_step : 1, first = b.review_row;
    cv.redraw = 1;
    if (first && (cv.row + 1 < first || cv.row + 1 > first + count * step - 1)) {
        // Outside the review area the item has no copies, and clearing the run itself was enough,
        // so no redraw is asked for.
        cv.redraw = 0;
        return;
    }
    if (count < 2) return;
    for (int j = 0; j <= count - 2; ++j) {
        // The copies lie one step apart below the item. With the item on row 4, step 2 and count 3
        // they are rows 6 and 8; rows beyond the canvas are not touched, as the map has none.
        const int r = cv.row + step * (j + 1);
        if (r >= canvas_rows) break;
        for (int c = start; c < start + n && c <= cv.last_col; ++c) cells().preview_map[r][c] = 0;
        if (w) clear_window_area(w, r, start, 1, n, 1);
    }
}

int unlink_accept(int index)
{
    // Must come first: it sets the statement's line, column and section used below. With no
    // statement found nothing is changed and the result is 0.
    if (!find_statement(index, lookup::accept)) return 0;
    parse_state& p = parse();
    p.found_code = 0;
    accept_entry& a = model().accepts[size_t(index)];
    a.flags |= item_flag::free_slot;
    // The statement is removed before the remaining entries of its section are renumbered; a.seq
    // is still valid because freeing the slot sets only a flag.
    delete_statement_at(p.stmt_line, p.stmt_col);
    renumber_after(model().accepts, p.section, a.seq);
    return 1;
}

void delete_accept_at_cursor()
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    // The canvas is erased only when the statement was found and deleted, so picture and source
    // stay in step.
    if (unlink_accept(index)) erase_item_at_cursor(index, kind::field);
}

void show_accept_status(int index)
{
    const canvas_state& cv = canvas();
    const accept_entry& a = model().accepts[size_t(index)];
    std::string text = a.name + subscript_of(a.subscript);
    // Padded or cut to exactly 30, so that a short name wipes out a longer one printed before it.
    text.resize(30, ' ');
    print_at(painter().canvas, 0, cv.last_row + 1, 8, text.c_str());
    if (!cv.translation_mode) return;
    char letter = ' ';
    // The statement is parsed only in translation mode, as has_help and from_dict are needed for
    // the letter alone. H goes before L, and a blank overwrites the letter of the field shown
    // before.
    if (find_statement(index, lookup::accept)) letter = clauses().has_help ? 'H' : clauses().from_dict ? 'L' : ' ';
    const char shown[2] = {letter, 0};
    print_at(painter().canvas, 0, cv.last_row + 1, 56, shown);
}

bool field_is_acceptable(const std::string& name)
{
    // The lookup leaves its result in clauses(), so calling this overwrites the clause state of
    // any statement parsed earlier.
    find_field_def(name);
    return clauses().kind != 'X' && clauses().kind != 'J';
}

void help_from_documentation(const std::string& name)
{
    dict_field_info info;
    if (!dict_field(name, info)) {
        paint_message("%s '%s'", message_text(SP_CANT_ACCESS_FIELD), name.c_str());
        return;
    }
    // The column offsets are looked up once, on the first call that gets this far, and reused
    // afterwards.
    static const int c_type = dict_column_offset(dict_doc_table, "doc_type");
    static const int c_id = dict_column_offset(dict_doc_table, "doc_id");
    static const int c_no = dict_column_offset(dict_doc_table, "doc_line_no");
    static const int c_line = dict_column_offset(dict_doc_table, "doc_line");
    for (int n = 1; n <= 6; ++n) {
        std::vector<uint8_t> rec(size_t(dict_record_size(dict_doc_table)) + 8, 0);
        // Type, field id and line number form the key of one documentation line. Lines are read in
        // order from 1 to 6, and the first missing one ends the search.
        put_be16(rec.data() + c_type, 3);
        put_be16(rec.data() + c_id, info.id);
        put_be16(rec.data() + c_no, int16_t(n));
        if (find_dict_doc(-1, rec.data(), 1) < 0) break;
        std::string line(reinterpret_cast<const char*>(rec.data() + c_line), 80);
        line.resize(std::min<size_t>(strnlen(line.c_str(), 80), 78));
        const size_t first = line.find_first_not_of(' ');
        // A blank line is skipped and does not end the search.
        if (first == std::string::npos) continue;
        const size_t blank = line.find(' ', first);
        std::string word = line.substr(first, blank - first);
        for (char& ch : word)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        // Only the start of the first word is compared, in either case, so "HELP: Enter the name"
        // gives "Enter the name". A line with that word alone gives an empty help. If no line
        // matches, clauses().help stays as it was.
        if (word.rfind("help", 0) == 0) {
            clauses().help = blank == std::string::npos ? std::string() : line.substr(blank + 1, 79);
            return;
        }
    }
}

namespace {

// A help text's line: the text between its quotes, cut to 80.
std::string help_line_of(const std::string& help)
{
    std::string line = help;
    if (!line.empty() && (line[0] == '\'' || line[0] == '"')) {
        const size_t last = line.rfind(line[0]);
        // Text after the closing quote is dropped: 'Name' x gives Name. When the opening quote is
        // the only one, last is 0 and just that quote is removed.
        line = last > 0 ? line.substr(1, last - 1) : line.substr(1);
    }
    return line.substr(0, 80);
}

}  // namespace

int field_help_line(std::string& line, std::string& translation)
{
    const canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    // The result is 0 without a statement, -1 without a language file and 1 when done. The strings
    // are emptied after this test, so on 0 the caller's texts are untouched.
    if (!find_statement(index, lookup::accept)) return 0;
    line.clear();
    translation.clear();
    // The field's documentation is asked only when the statement has no help of its own, and it
    // fills the same clauses().help that is read next.
    if (clauses().help.empty()) help_from_documentation(model().accepts[size_t(index)].name);
    line = help_line_of(clauses().help);
    if (open_lang_files() <= 0) {
        show_message_box(message_text(SP_NO_LANGUAGE_FILE));
        close_lang_files();
        return -1;
    }
    lang_prog_entry(painter().dir_word.c_str(), painter().source_name.c_str());
    const std::string answer = lang_add_text(line.c_str(), -1, 'H');
    // Without a translation of its own the text's answer is not passed on, and the empty
    // translation tells the caller so.
    if (lang_files().own_translation) translation = answer;
    close_lang_files();
    return 1;
}

}  // namespace quo
