// FIELD MODIFY: how one selected field is shown in the list report (suppress,
// unique, titles, picture, display type, total, subtotal with its breaks)
// and, for an INPUT field, how its value is asked for; a calculation's
// expression through FIELD CALCULATION. Which rows the form offers depends
// on the field's kind.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/writer.h"

namespace quo {

namespace {

// The kinds of a field, by the order of their tests.
enum modify_kinds { refused = 0, input_rpt = 1, expression_only = 2, input = 3, calculation = 4, numeric = 5, other = 6 };

// The order of the tests decides: a digits-only name wins over the report format, and the report
// format over the field's own type. Callers compare the result by range (input to other, input to
// numeric), so the numbering of the kinds matters.
int modify_kind(const enq_field& f)
{
    if (all_digits(f.name))
        return expression_only;
    if (enquiry().report_format) {
        // With a report format a field needs a prompt or an expression. A prompt gives the short
        // input form; an expression without a prompt is open to change only when it has no alias
        // qualifier.
        if (!f.expression && f.prompt.empty())
            return refused;
        if (!f.prompt.empty())
            return input_rpt;
        return f.alias_qualifier.empty() ? expression_only : refused;
    }
    // A computed field with a prompt is an input field, one without is a calculation.
    if (is_computed_field(f))
        return f.prompt.empty() ? calculation : input;
    // strchr also finds the terminating zero, so the second test keeps a field without a type
    // letter from matching.
    if (std::strchr("DTJB", f.type_letter) && f.type_letter)
        return other;
    return (f.type_word & 0x7800) ? numeric : other;
}

int height_of(int kind)
{
    switch (kind) {
    case input_rpt: return 12;
    case input: return 21;
    case calculation: return 18;
    case numeric: return 17;
    default: return 13;
    }
}

// The answers as text, each buffer with room for its terminator. The rows on the screen point
// straight into these buffers, so the form is refilled in place and must outlive the rows.
struct modify_form {
    char suppress[2] = "N", unique[2] = "N", title[100] = "", picture[30] = "", display_type[2] = "",
         total[2] = "N", subtotal[2] = "N", input_type[2] = "", prompt[80] = "", case_letter[2] = "",
         justify[3] = "", expression[2] = "Y";
    win_rec* window = nullptr;
    int break_row = 0;
};
modify_form form;
enq_field* modified = nullptr;  // the element the form stands for

// When this is set, a Y to Subtotal or Mod-Expression is accepted without opening the screen
// behind it.
bool unattended() { return entry().checks_unattended; }

// The titles of a title text: segments up to the next quote, blanks before
// a segment skipped, a leading quote dropped. So an unquoted text is one
// title, and texts each in quotes are a title each.
std::vector<std::string> split_titles(const std::string& in)
{
    // The text "Net" "Amount" in quotes gives two titles, while Net Amount without quotes gives
    // one.
    std::vector<std::string> titles;
    size_t i = 0;
    while (i < in.size()) {
        while (i < in.size() && in[i] == ' ')
            ++i;
        if (i >= in.size())
            break;
        if (in[i] == '"' || in[i] == '\'')
            ++i;
        std::string segment;
        // Either kind of quote ends a segment, whichever kind began it: Cust's name becomes the
        // titles Cust and s name.
        while (i < in.size() && in[i] != '"' && in[i] != '\'')
            segment += in[i++];
        if (i < in.size())
            ++i;
        while (!segment.empty() && segment.back() == ' ')
            segment.pop_back();
        // Empty segments vanish, so a pair of quotes with nothing or blanks between them makes no
        // title.
        if (!segment.empty())
            titles.push_back(segment);
    }
    return titles;
}

// The text as double-quoted segments one after another.
int normalise_titles(char* text)
{
    std::string out;
    for (const std::string& title : split_titles(text))
        out += (out.empty() ? "\"" : " \"") + title + "\"";
    // strncpy leaves no terminator when the text is too long, so one is set by hand. The size is
    // that of form.title, so this check fits no smaller buffer. Quotes added here can push a long
    // text over 99 characters, and its end is then cut.
    std::strncpy(text, out.c_str(), sizeof form.title - 1);
    text[sizeof form.title - 1] = '\0';
    return field_check::redisplay;
}

// Reads the form and not the field, so the checks of case and justify go by the answer now on the
// screen rather than by the stored type.
bool text_input_type() { return form.input_type[0] == 'A' || form.input_type[0] == 'S'; }

int check_type_letter(char* text, bool input)
{
    // A blank is a valid answer and is kept as an empty text, meaning that no letter was given.
    if (!text[0] || text[0] == ' ') {
        text[0] = '\0';
        return field_check::accepted;
    }
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    text[1] = '\0';
    if (!std::strchr("MDASTN", text[0])) {
        enq_message(message_text(ENQ_TYPE_NOT_ALLOWED));
        text[0] = '\0';
        return -1;
    }
    // Changing the input type away from A or S empties the two answers that depend on it, and the
    // group is shown again so that the user sees them go. This works because the input type row
    // edits form.input_type directly.
    if (input && !text_input_type()) {
        form.case_letter[0] = '\0';
        form.justify[0] = '\0';
        return field_check::redisplay;
    }
    return field_check::accepted;
}
int check_display_type(char* text) { return check_type_letter(text, false); }
int check_input_type(char* text) { return check_type_letter(text, true); }

int check_prompt(char* text)
{
    if (holds_both_quotes(text)) {
        enq_message(message_text(ENQ_BOTH_QUOTES));
        return -1;
    }
    return field_check::accepted;
}

// Case and justify belong to an input of type A or S: any other answer is
// refused and emptied.
bool refused_without_text_input(char* text)
{
    if (text_input_type())
        return false;
    if (text[0] && text[0] != ' ')
        enq_message(message_text(ENQ_INPUT_TYPE_NOT_TEXT));
    text[0] = '\0';
    return true;
}

int check_case_letter(char* text)
{
    // The emptied answer counts as accepted, so the user can pass the row when the input type is
    // not a text one.
    if (refused_without_text_input(text))
        return field_check::accepted;
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (c && c != ' ' && c != 'U' && c != 'L') {
        enq_message(message_text(ENQ_ENTER_U_L_SPACE));
        text[0] = '\0';
        return -1;
    }
    // A blank is stored as an empty text, the same as no answer.
    text[0] = c == ' ' ? '\0' : c;
    text[1] = '\0';
    return field_check::accepted;
}

int check_justify_length(char* text)
{
    if (refused_without_text_input(text))
        return field_check::accepted;
    if (!text[0])
        return field_check::accepted;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Anything behind the digits is refused, as is a negative number. A blank alone is refused
    // too, because strtol stops at its first character and leaves end on it.
    if (*end || n < 0) {
        enq_message(message_text(ENQ_INVALID_LENGTH));
        text[0] = '\0';
        return -1;
    }
    text[2] = '\0';
    return field_check::accepted;
}

// Names are added whole or not at all: the first one that would pass the limit ends the line. On
// 80 columns the limit is 76 characters, the leading words included.
std::string break_line(const enq_field& f)
{
    std::string text = "With break on: ";
    const size_t limit = size_t(screen().screen_columns - 4);
    for (const field_ref* r = f.breaks; r; r = r->next) {
        if (!r->field)
            continue;
        const std::string name = r->field->name + (r->field->occurs > 1 ? "[" + std::to_string(r->field->element) + "]" : "");
        if (text.size() + name.size() + 1 > limit)
            break;
        text += name + " ";
    }
    return text;
}

void show_break_line(bool shown)
{
    // break_row stays 0 for the kinds without extra rows, so calls made for them draw nothing.
    if (!form.window || !form.break_row)
        return;
    // An empty text is padded to the full width, which wipes the line shown before.
    put_padded_line(form.window, 0, form.break_row, 19, shown && modified ? break_line(*modified).c_str() : "",
                    screen().screen_columns - 21);
}

// Works on the field at once and not through apply_modify_form, so a later Escape does not bring
// dropped breaks back. The breaks and the subtotal flag are changed together, except when
// unattended, where a Y changes neither.
int check_subtotal_flag(char* text)
{
    enq_field& f = *modified;
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (!c || c == ' ' || c == 'N') {
        f.breaks = nullptr;
        f.flags &= uint16_t(~sel_flag::subtotal);
        show_break_line(false);
        std::strcpy(text, "N");
        return field_check::accepted;
    }
    if (c == 'Y') {
        std::strcpy(text, "Y");
        if (unattended())
            return field_check::accepted;
        edit_field_list(list_mode::subtotal_breaks, &f);
        // The editor reports through the field's breaks: if the user leaves it with an empty list,
        // the Y turns back into N.
        if (f.breaks) {
            f.flags |= sel_flag::subtotal;
            show_break_line(true);
        } else {
            std::strcpy(text, "N");
            f.flags &= uint16_t(~sel_flag::subtotal);
        }
        return field_check::accepted;
    }
    enq_message(message_text(ENQ_ENTER_Y_OR_N));
    // After a wrong answer the text goes back to what the field now has.
    std::strcpy(text, f.breaks ? "Y" : "N");
    return -1;
}

int check_expression_flag(char* text)
{
    enq_field& f = *modified;
    if (!f.expression) {
        enq_message(message_text(ENQ_EXPRESSION_NOT_AVAILABLE));
        std::strcpy(text, "N");
        return -1;
    }
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    // A blank means Y here, unlike the subtotal row, where it means N. As the form is filled with
    // Y, entering this row unchanged opens the calculation.
    if (!c || c == ' ' || c == 'Y') {
        std::strcpy(text, "Y");
        if (!unattended())
            edit_field_calculation(&f);
        return field_check::accepted;
    }
    if (c == 'N') {
        std::strcpy(text, "N");
        return field_check::accepted;
    }
    enq_message(message_text(ENQ_ENTER_Y_OR_N));
    std::strcpy(text, "Y");
    return -1;
}

// The type stored as '1' is shown as M, and letter_stored turns M back into '1'. A blank or zero
// letter shows as an empty text.
std::string letter_shown(char letter) { return letter == '1' ? "M" : letter > ' ' ? std::string(1, letter) : ""; }
char letter_stored(const char* text) { return text[0] == 'M' ? '1' : text[0]; }

void clear_modify_form()
{
    win_rec* w = form.window;
    const int row = form.break_row;
    // Empties the answers but keeps the window and the break row, since the form is loaded several
    // times while its window stays open.
    form = modify_form{};
    form.window = w;
    form.break_row = row;
}

void load_modify_form(int kind, const enq_field& f)
{
    clear_modify_form();
    auto yn = [](char* to, bool on) { std::strcpy(to, on ? "Y" : "N"); };
    yn(form.suppress, f.flags & sel_flag::suppress);
    yn(form.unique, f.flags & sel_flag::unique);
    yn(form.total, f.flags & sel_flag::total);
    yn(form.subtotal, f.flags & sel_flag::subtotal);
    std::string titles;
    // Each title is quoted and the titles are joined with blanks, the form that split_titles takes
    // apart again.
    for (const text_line* t = f.titles; t; t = t->next)
        titles += (titles.empty() ? "" : " ") + quoted_text(t->text);
    // The buffers were just zeroed, so copying at most one byte less than the size leaves a
    // terminator in place.
    std::strncpy(form.title, titles.c_str(), sizeof form.title - 1);
    std::strncpy(form.picture, f.display_pic.c_str(), sizeof form.picture - 1);
    std::strncpy(form.display_type, letter_shown(f.display_type).c_str(), 1);
    if (kind == input || kind == input_rpt) {
        std::strncpy(form.input_type, letter_shown(f.type_letter).c_str(), 1);
        std::strncpy(form.prompt, f.prompt.c_str(), sizeof form.prompt - 1);
        // Depends on form.input_type having been filled a few lines above; case and justify stay
        // empty for other types.
        if (text_input_type()) {
            std::strcpy(form.case_letter, (f.case_flags & case_flag::upper) ? "U" : (f.case_flags & case_flag::lower) ? "L" : "");
            // Clamped to what two digits can show: 150 appears as 99, and a negative value as 0.
            const std::string justify = std::to_string(std::clamp<int>(f.justify, 0, 99));
            std::strncpy(form.justify, justify.c_str(), sizeof form.justify - 1);
        }
    }
}

// Writes back just the answers whose rows the kind offers, so a field never receives a form
// default for a row the user could not see. The conditions must match those of main_rows. The
// subtotal flag is missing here because check_subtotal_flag sets it directly.
void apply_modify_form(int kind, enq_field& f)
{
    if (kind >= input && kind <= other) {
        auto set = [&](uint16_t flag, const char* answer) {
            if (answer[0] == 'Y')
                f.flags |= flag;
            else
                f.flags &= uint16_t(~flag);
        };
        set(sel_flag::suppress, form.suppress);
        set(sel_flag::unique, form.unique);
        // The titles split at their quotes; the nodes are used again.
        const std::vector<std::string> titles = split_titles(form.title);
        // Old nodes are filled again in order and new ones made when they run out. With three old
        // nodes and two titles, the first two are reused and the third falls off the list.
        text_line* reuse = f.titles;
        text_line* head = nullptr;
        text_line** link = &head;
        for (const std::string& t : titles) {
            text_line* node = reuse ? reuse : new_enq_node<text_line>();
            // The next old node is fetched before this one is linked anew; the following turn
            // overwrites node->next through link.
            reuse = reuse ? reuse->next : nullptr;
            node->text = cut_text(t, enq_line_max);
            *link = node;
            link = &node->next;
        }
        *link = nullptr;
        // Without titles head is null, so the list and its flag are cleared together.
        f.titles = head;
        if (head)
            f.flags |= sel_flag::titles_given;
        else
            f.flags &= uint16_t(~sel_flag::titles_given);
        f.display_pic = form.picture;
        f.display_type = form.display_type[0] ? letter_stored(form.display_type) : 0;
    }
    if (kind >= input && kind <= numeric) {
        if (form.total[0] == 'Y')
            f.flags |= sel_flag::total;
        else
            f.flags &= uint16_t(~sel_flag::total);
    }
    if (kind == input || kind == input_rpt) {
        // An empty answer leaves the old type letter, and likewise the old prompt below. The
        // prompt therefore cannot be emptied here, and modify_kind goes on treating the field as
        // an input one.
        if (form.input_type[0])
            f.type_letter = letter_stored(form.input_type);
        if (form.prompt[0])
            f.prompt = form.prompt;
        if (text_input_type()) {
            f.case_flags = form.case_letter[0] == 'U' ? case_flag::upper : form.case_letter[0] == 'L' ? case_flag::lower : 0;
            f.justify = static_cast<int16_t>(std::atoi(form.justify));
        } else {
            // An input that is not text keeps no case or justify from an earlier type.
            f.case_flags = 0;
            f.justify = 0;
        }
    }
}

// The main rows of a kind: (label, width, buffer, check, help).
struct row_spec {
    int label;
    int width;
    char* buffer;
    size_t size;
    // Null for a row whose answer is taken as typed, such as the picture.
    int (*check)(char*);
    int help;
};

// Which rows a kind gets, in screen order. Their number also fixes where the extra rows begin, and
// height_of must leave room for them.
std::vector<row_spec> main_rows(int kind)
{
    const int wide = screen().screen_columns - 20;
    std::vector<row_spec> rows;
    if (kind >= input && kind <= other) {
        rows.push_back({ENQ_SUPPRESS_ROW, 1, form.suppress, sizeof form.suppress, check_yes_no_default_no, ENQ_SUPPRESS_HELP});
        rows.push_back({ENQ_UNIQUE_ROW, 1, form.unique, sizeof form.unique, check_yes_no_default_no, ENQ_UNIQUE_HELP});
        rows.push_back({ENQ_TITLE_ROW, wide, form.title, sizeof form.title, normalise_titles, ENQ_TITLE_HELP});
        rows.push_back({ENQ_PICTURE_ROW, 29, form.picture, sizeof form.picture, nullptr, ENQ_PICTURE_HELP});
        rows.push_back({ENQ_DISPLAY_TYPE_ROW, 1, form.display_type, sizeof form.display_type, check_display_type,
                        ENQ_TYPE_LETTERS_HELP});
    }
    if (kind >= input && kind <= numeric)
        rows.push_back({ENQ_TOTAL_ROW, 1, form.total, sizeof form.total, check_yes_no_default_no, 0});
    if (kind == input || kind == input_rpt) {
        rows.push_back({ENQ_INPUT_TYPE_ROW, 1, form.input_type, sizeof form.input_type, check_input_type,
                        ENQ_TYPE_LETTERS_HELP});
        // Limited to 79 characters, as the buffer holds 80 with the terminator.
        rows.push_back({ENQ_INPUT_PROMPT_ROW, std::min(wide, 79), form.prompt, sizeof form.prompt, check_prompt, 0});
        rows.push_back({ENQ_CASE_ROW, 1, form.case_letter, sizeof form.case_letter, check_case_letter, ENQ_CASE_HELP});
        rows.push_back({ENQ_JUSTIFY_ROW, 2, form.justify, sizeof form.justify, check_justify_length, ENQ_JUSTIFY_HELP});
    }
    return rows;
}

std::vector<group_field> lay_out_modify_form(win_rec* w, const std::vector<row_spec>& rows)
{
    std::vector<group_field> fields;
    int row = 5;
    for (const row_spec& r : rows) {
        print_at(w, 0, row, 2, message_text(r.label));
        group_field g;
        g.row = row++;
        g.column = 17;
        g.text = r.buffer;
        g.buffer_size = r.width + 1;
        // The entry is held to the smaller of the row's width and the buffer's room. On a
        // 132-column screen the title row is 112 wide, but 99 characters can be typed.
        g.entry_length = int(std::min<size_t>(size_t(r.width), r.size - 1));
        g.check = r.check;
        g.help = r.help;
        fields.push_back(g);
    }
    return fields;
}

// The extra rows of kinds 3 to 5 below a box: the break line, Subtotal,
// and for a calculation Mod-Expression.
std::vector<group_field> lay_out_modify_extra(win_rec* w, int kind, int first_row)
{
    std::vector<group_field> fields;
    draw_box(w, 0, first_row, 0, 1, screen().screen_columns);
    int row = first_row + 1;
    // Must be set before show_break_line, which draws nothing while the row is 0.
    form.break_row = row++;
    show_break_line(modified && modified->breaks);
    print_at(w, 0, row, 2, message_text(ENQ_SUBTOTAL_ROW));
    group_field sub;
    sub.row = row++;
    sub.column = 17;
    sub.text = form.subtotal;
    sub.buffer_size = 2;
    sub.check = check_subtotal_flag;
    sub.help = ENQ_SUBTOTAL_SAVED_HELP;
    fields.push_back(sub);
    if (kind == calculation) {
        print_at(w, 0, row, 0, message_text(ENQ_MOD_EXPRESSION_ROW));
        // Copied from the subtotal row, so the column and buffer size are the same; what differs
        // is set below.
        group_field ex = sub;
        ex.row = row;
        ex.text = form.expression;
        ex.check = check_expression_flag;
        ex.help = ENQ_EXPRESSION_SAVED_HELP;
        fields.push_back(ex);
    }
    return fields;
}

std::string field_text(const enq_field& f)
{
    if (all_digits(f.name))
        return "<expression " + f.name + ">";
    std::string text = f.alias_qualifier.empty() ? f.name : f.alias_qualifier + "." + f.name;
    if (f.occurs > 1)
        text += "[" + std::to_string(f.element) + "]";
    return text;
}

// The main form entered and stored, then the extra rows (whose checks act
// at once).
void enter_modify_rows(win_rec* w, int kind, std::vector<group_field>& main, std::vector<group_field>& extra)
{
    // After an accepted form the field is loaded back, so the screen shows what was really stored.
    // After an Escape the same load throws the typed answers away.
    if (run_accept_form(w, main.data(), int(main.size()), w->lines - 1)) {
        apply_modify_form(kind, *modified);
        load_modify_form(kind, *modified);
    } else {
        load_modify_form(kind, *modified);
    }
    show_field_group(w, main.data(), int(main.size()));
    // The extra rows are entered whether or not the main form was accepted.
    if (!extra.empty()) {
        show_field_group(w, extra.data(), int(extra.size()));
        enter_field_group(w, extra.data(), int(extra.size()), 0);
    }
}

}  // namespace

void field_modify(enq_field* field)
{
    if (!field || !(field->flags & sel_flag::selected))
        return;
    const int kind = modify_kind(*field);
    if (kind == refused) {
        // The message follows from the cause: a field with a qualifier is refused for its alias,
        // one without for not being a calculation.
        enq_message(message_text(field->alias_qualifier.empty() ? ENQ_ONLY_CALCULATION_WITH_RPT : ENQ_ALIAS_NOT_WITH_RPT));
        return;
    }
    // There is no form for a bare expression; its calculation is edited directly.
    if (kind == expression_only) {
        edit_field_calculation(field);
        return;
    }
    const int height = height_of(kind);
    // The top row is derived from the height, so that forms of different heights end on the same
    // screen line: a height of 13 starts at row 10, one of 21 at row 2.
    win_rec* w = open_enq_window(height, screen().screen_columns, 23 - height, 0);
    if (!w)
        return;
    // Also puts break_row back to 0, so that a form without extra rows does not draw at the row of
    // the one before.
    form = modify_form{};
    form.window = w;
    // Set before the layout, because the break line and the checks read the field through this
    // pointer.
    modified = field;
    print_at(w, 0, 1, 33, message_text(ENQ_FIELD_MODIFY_TITLE));
    print_at(w, 0, 3, 2, message_text(ENQ_FIELD_LABEL));
    load_modify_form(kind, *field);
    std::vector<row_spec> rows = main_rows(kind);
    std::vector<group_field> main = lay_out_modify_form(w, rows);
    std::vector<group_field> extra;
    if (kind >= input && kind <= numeric)
        extra = lay_out_modify_extra(w, kind, 5 + int(rows.size()));
    // Reads modified at the time of the call, so the same lambda serves as the user steps through
    // an array.
    auto show_field = [&] { put_padded_line(w, 0x40040, 3, 10, field_text(*modified).c_str(), 60); };
    show_field();
    show_field_group(w, main.data(), int(main.size()));
    if (!extra.empty())
        show_field_group(w, extra.data(), int(extra.size()));
    if (field->occurs < 2) {
        enter_modify_rows(w, kind, main, extra);
    } else {
        // An array: the form stands for one element at a time.
        menu_button buttons[3];
        buttons[0] = {int16_t(height - 1), 0, MSG_CORRECT, MSG_HINT_CORRECT, 0, 1};
        buttons[1] = {int16_t(height - 1), 0, ENQ_PREV_FIELD, ENQ_PREV_FIELD_HELP, 0, 2};
        buttons[2] = {int16_t(height - 1), 0, ENQ_NEXT_FIELD, ENQ_NEXT_FIELD_HELP, 0, 3};
        place_buttons(w, buttons, 3, 0);
        enq_field* first = field;
        // The list is linked forward only, so each step back scans from the head for the node
        // before. Opened on element 3, this takes two scans to reach element 1; reaching the head
        // of the list ends it early.
        while (first->element > 1) {
            enq_field* prev = nullptr;
            for (enq_field* f = enquiry().select_list; f && f != first; f = f->next)
                prev = f;
            if (!prev)
                break;
            first = prev;
        }
        modified = first;
        for (;;) {
            // Each turn refills the buffers from the current element, which the rows then show
            // without being laid out again.
            load_modify_form(kind, *modified);
            show_field();
            show_field_group(w, main.data(), int(main.size()));
            show_break_line(modified->breaks != nullptr);
            if (!extra.empty())
                show_field_group(w, extra.data(), int(extra.size()));
            const int chosen = choose_button(w, buttons, 3, 0, 1, 0);
            if (chosen == 0) {
                enter_modify_rows(w, kind, main, extra);
            } else if (chosen == 1 || chosen == 2) {
                // The form is stored in the element being left, before modified moves on.
                apply_modify_form(kind, *modified);
                const int count = first->occurs;
                int element = modified->element + (chosen == 2 ? 1 : -1);
                // Stepping wraps around: with 5 elements, Next on 5 gives 6 and so 1, and Prev on
                // 1 gives 0 and so 5.
                if (element > count)
                    element = 1;
                if (element < 1)
                    element = count;
                // Counts forward from the first element, which relies on the elements of an array
                // standing next to each other and in order in the list.
                enq_field* f = first;
                for (int i = 1; i < element && f->next; ++i)
                    f = f->next;
                modified = f;
            } else if (chosen == key::home || chosen == key::page_down || chosen == key::page_up ||
                       input_not_interactive()) {
                break;
            }
        }
    }
    free_window(w);
    // The field and the window are no longer the form's, so both pointers are cleared;
    // show_break_line then draws nothing.
    modified = nullptr;
    form.window = nullptr;
}

}  // namespace quo
