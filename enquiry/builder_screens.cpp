// The expression builder's screens: the builder window with its example and
// RESULT, the SELECT menus, the field choosers, the literal and INPUT VALUE
// entries, the ABS, SUBSTRING, CONCAT and IN dialogs and the expression type
// question, as the chooser that answers the builder's questions.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "enquiry/builder.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/pick_list.h"
#include "enquiry/screens.h"
#include "enquiry/wizard_fields.h"
#include "enquiry/wizard_screens.h"

namespace quo {

namespace {

// The builder keeps its windows as plain void pointers, so they are turned back into win_rec here.
// The cast is unchecked: it holds because the methods below store in those pointers what
// open_enq_window returned. A null pointer stays null, which the close methods and show_result
// test for.
win_rec* window_of(void* w) { return static_cast<win_rec*>(w); }


// The class declares no fields of its own. An open window is remembered in the builder_state or
// dialog_view the caller passes in, so open and close calls must get the same object. Menus, field
// lists and the type question open their window and free it again within one call.
class screen_chooser : public builder_chooser {
public:
    // Returns false with s.window untouched when the window cannot be opened. The window covers
    // the screen's width and all its lines but the last: on a screen of 25 lines it takes 24.
    bool open_builder(builder_state& s) override
    {
        win_rec* w = open_enq_window(screen().screen_lines - 1, screen().screen_columns, 0, 0);
        if (!w)
            return false;
        s.window = w;
        print_at(w, 0, 1, 27, message_text(s.title));
        print_at(w, 0, 3, 1, message_text(ENQ_EXAMPLE));
        print_at(w, 0, 3, 10, s.example.c_str());
        print_at(w, 0, 5, 57, message_text(ENQ_RESULT));
        // A box 17 lines high and one column wide is a vertical rule, here from row 5 to row 21.
        // It parts the left side, where menus open at column 0, from the result, which starts at
        // column 38.
        draw_box(w, 0, 5, 36, 17, 1);
        return true;
    }

    void show_result(builder_state& s) override
    {
        // Without an open window there is nowhere to draw, so the call does nothing.
        win_rec* w = window_of(s.window);
        if (!w)
            return;
        for (int i = 0; i < result_lines; ++i) {
            const std::string text = " " + s.result[size_t(i)];
            // The width counts the blank put in front, hence the + 1, and padding to it wipes what
            // a longer earlier result left on the line. A text longer than result_width raises the
            // width to its own size and so is not cut.
            put_padded_line(w, 0, 6 + i, 38, text.c_str(), std::max(int(result_width) + 1, int(text.size())));
        }
    }

    void close_builder(builder_state& s) override
    {
        if (win_rec* w = window_of(s.window))
            free_window(w);
        // Clearing the pointer makes a second close harmless and makes a later show_result return
        // at once, instead of using a freed window.
        s.window = nullptr;
    }

    int choose_item(builder_state&, int, const std::vector<int>& items) override
    {
        // The caller's ids are copied because two entries of the chooser's own follow them. Cancel
        // is offered here, so run_menu is told to have it confirmed before it is returned.
        std::vector<int> ids = items;
        ids.push_back(builder_id::go_back);
        ids.push_back(builder_id::cancel);
        return run_menu(5, 0, ids, true);
    }

    // Returns 1 for a chosen field, 2 for going back and 3 for cancelling; row is set with 1
    // alone. The numbers in offered are positions in wizard_fields().fields, so that list must be
    // built before this call and stay unchanged during it.
    int choose_field(const std::vector<int>& offered, bool dialog, int& row) override
    {
        const std::vector<wizard_field>& fields = wizard_fields().fields;
        // A failed open counts as going back, so the caller needs no separate error case.
        win_rec* w = dialog ? open_enq_window(20, 38, 3, 35) : open_enq_window(19, 33, 4, 0);
        if (!w)
            return 2;
        draw_box(w, 0, 0, 0, dialog ? 20 : 19, dialog ? 38 : 33);
        pick_list list;
        place_pick_list(list, 2, dialog ? 4 : 1, 15, 30, 1);
        list.name = "FIELDS";
        list.name_column = list.view.column;
        list.marked = true;
        // Names and marks are added in the order of offered, one of each per entry. That keeps a
        // list row and its place in offered the same number, which the lookup after the dialog
        // relies on.
        for (int i : offered) {
            list.items.push_back(fields[size_t(i)].name);
            list.marks.push_back(fields[size_t(i)].selected);
        }
        menu_button buttons[] = {button_at(18, dialog ? 10 : 6, MSG_SELECT, ENQ_CHOOSE_FIELD_HELP, 1),
                                 button_at(-1, 0, ENQ_BACK, ENQ_BACK_HELP, 2),
                                 button_at(-1, 0, MSG_CANCEL, ENQ_CANCEL_EXPRESSION_HELP, 3)};
        // No button has the id 0, so the cursor starts on the first one, Select.
        const int chosen = run_list_dialog(w, list, buttons, 3, 0);
        free_window(w);
        if (chosen == 1 || chosen == key::text_double_click) {
            // Select can be pressed on an empty list, and offered has no entry to look up then, so
            // the answer becomes going back.
            if (list.items.empty())
                return 2;
            // The highlighted row is a place in offered, not yet a field number: with offered
            // holding 4, 7 and 9 and the second row highlighted, current is 1 and row becomes 7.
            row = offered[size_t(list.view.current)];
            return 1;
        }
        // Escape comes back from run_list_dialog as -1 and is folded into going back, together
        // with button 2.
        return chosen == 3 ? 3 : 2;
    }

    // Returns false, leaving text alone, on Escape, when input is not interactive or when no
    // window opens. Otherwise text gets the entry without its trailing blanks, or initial again if
    // another key ended it.
    bool enter_literal(literal_place place, dialog_view* view, const std::string& initial, std::string& text) override
    {
        win_rec* w = nullptr;
        win_rec* own = nullptr;
        int row = 3, column = 1, width = 76;
        // A step or ABS literal gets a small window of its own, as does any place without an open
        // dialog. The other places are typed straight into the dialog's window, which own does not
        // record, so that it survives this call.
        if (place == literal_place::step || place == literal_place::abs || !view || !view->window) {
            own = w = open_enq_window(5, screen().screen_columns, 18, 0);
            if (!w)
                return false;
            print_at(w, 0, 1, 35, message_text(ENQ_INPUT_VALUE_TITLE));
        } else {
            w = window_of(view->window);
            // Rows 5, 6 and 7 at column 10 are those beside the STRING, FROM and TO labels
            // open_dialog prints for SUBSTRING, and where choose_dialog_button later repaints the
            // parts.
            row = place == literal_place::string_part ? 5 : place == literal_place::from_part ? 6 : 7;
            column = 10;
            width = place == literal_place::string_part ? 67 : 10;
        }
        // The buffer is two bytes longer than the width and starts as zeros. strncpy adds no
        // terminator when initial fills the whole width, so the zeros behind it end the string.
        std::vector<char> buffer(size_t(width) + 2, '\0');
        std::strncpy(buffer.data(), initial.c_str(), size_t(width));
        bool taken = false;
        for (;;) {
            const int n = accept_text(w, 0, row, column, buffer.data(), width);
            if (n == key::home || input_not_interactive())
                break;
            // Another key than Escape keeps what the entry started from.
            text = n >= 0 ? right_trimmed(buffer.data()) : initial;
            taken = true;
            break;
        }
        // A window borrowed from the dialog must stay open; close_dialog frees it later.
        if (own)
            free_window(own);
        return taken;
    }

    // Changes f only when the form is accepted; a failed open or a refused form returns false with
    // f as it was. Case and justification are asked for alpha values alone.
    bool enter_input_fields(input_fields& f, bool alpha) override
    {
        // Both sizes end on the same screen line: 14 + 9 and 16 + 7 are both 23.
        win_rec* w = open_enq_window(alpha ? 9 : 7, screen().screen_columns, alpha ? 14 : 16, 0);
        if (!w)
            return false;
        print_at(w, 0, 1, 30, message_text(ENQ_INPUT_VALUE_TITLE));
        print_at(w, 0, 3, 0, message_text(ENQ_CALC_PROMPT_LABEL));
        print_at(w, 0, 4, 0, message_text(ENQ_HELP_IS_LABEL));
        if (alpha) {
            print_at(w, 0, 5, 0, message_text(ENQ_CALC_CASE_LABEL));
            print_at(w, 0, 6, 0, message_text(ENQ_CALC_JUSTIFY_LABEL));
        }
        // The arrays start as zeros and strncpy copies fewer characters than they hold, so each
        // stays terminated even when the value is cut.
        char prompt[69] = {}, help[69] = {}, case_letter[3] = {}, justify[4] = {};
        std::strncpy(prompt, f.prompt.c_str(), 67);
        std::strncpy(help, f.help.c_str(), 67);
        std::strncpy(case_letter, f.case_letter.c_str(), 1);
        std::strncpy(justify, f.justify.c_str(), 2);
        group_field fields[4];
        char* texts[4] = {prompt, help, case_letter, justify};
        const int sizes[4] = {68, 68, 2, 3};
        const int helps[4] = {0, ENQ_ENTER_HELP_MESSAGE, ENQ_CASE_HELP, ENQ_JUSTIFY_HELP};
        // All four entries are filled in although a form that is not alpha runs with the first
        // two. Rows 3 to 6 match the labels printed above.
        for (int i = 0; i < 4; ++i) {
            fields[i].row = 3 + i;
            fields[i].column = 10;
            fields[i].text = texts[i];
            fields[i].buffer_size = sizes[i];
            fields[i].help = helps[i];
        }
        const bool accepted = run_accept_form(w, fields, alpha ? 4 : 2, w->lines - 1);
        free_window(w);
        if (!accepted)
            return false;
        f.prompt = right_trimmed(prompt);
        f.help = right_trimmed(help);
        // Without alpha these two were not on the form, so what was copied in at the start is
        // copied back.
        f.case_letter = right_trimmed(case_letter);
        f.justify = right_trimmed(justify);
        return true;
    }

    // Sets view.window on success alone; on failure it returns false and the view is unchanged.
    // The texts leave gaps on row 3 for the buttons choose_dialog_button adds: in ABS the bracket
    // stands at column 20, the field button at 22 and the first "or" at 29. Moving a text means
    // checking the button columns too.
    bool open_dialog(dialog_view& view) override
    {
        // Each dialog's window (lines, row) and its fixed texts.
        struct placed {
            int row, column;
            const char* text;
        };
        static const placed abs_texts[] = {{1, 37, "ABS"}, {3, 16, "ABS"}, {3, 20, "("},
                                           {3, 29, "or"},  {3, 47, "or"},  {3, 63, ")"}};
        static const placed substring_texts[] = {{1, 34, "SUBSTRING"}, {3, 16, "SUBSTRING"}, {3, 26, "("},
                                                 {3, 37, ","},         {3, 46, ","},         {3, 57, ")"},
                                                 {5, 1, " STRING:"},   {6, 1, "   FROM:"},   {7, 1, "     TO:"}};
        static const placed concat_texts[] = {{1, 34, "CONCAT"}, {3, 20, "CONCAT"}, {3, 28, "("},
                                              {3, 38, ","},      {3, 40, " ... "},  {3, 45, ")"}};
        static const placed in_texts[] = {{1, 38, "IN"}, {3, 26, "IN"}, {3, 30, "{"},
                                          {3, 40, ","},  {3, 43, "..."}, {3, 48, "}"}};
        struct layout {
            int lines, row;
            const placed* texts;
            size_t count;
        };
        // A kind that is not one of the three tested gets the IN layout. Lines and start row add
        // up to 23 in each layout, so the dialogs end on the same screen line.
        const layout l = view.kind == dialog_kind::abs         ? layout{5, 18, abs_texts, std::size(abs_texts)}
                         : view.kind == dialog_kind::substring ? layout{9, 14, substring_texts, std::size(substring_texts)}
                         : view.kind == dialog_kind::concat    ? layout{10, 13, concat_texts, std::size(concat_texts)}
                                                               : layout{10, 13, in_texts, std::size(in_texts)};
        win_rec* w = open_enq_window(l.lines, screen().screen_columns, l.row, 0);
        if (!w)
            return false;
        for (size_t i = 0; i < l.count; ++i)
            print_at(w, 0, l.texts[i].row, l.texts[i].column, l.texts[i].text);
        view.window = w;
        return true;
    }

    // Returns the id of the button taken, or -1 on Escape or when input is not interactive. The
    // buttons are built again on each call, and the SUBSTRING parts or the list are redrawn from
    // the view, so a value changed between two calls shows up on the next.
    int choose_dialog_button(dialog_view& view) override
    {
        win_rec* w = window_of(view.window);
        switch (view.kind) {
        case dialog_kind::abs: {
            menu_button buttons[] = {button_at(3, 22, ENQ_FIELD_BUTTON, 0, dialog_button::field),
                                     button_at(3, 32, ENQ_LITERAL_BUTTON, 0, dialog_button::literal),
                                     button_at(3, 50, ENQ_EXPRESSION_BUTTON, 0, dialog_button::expression)};
            return button_choice(w, buttons, 3, 0);
        }
        case dialog_kind::substring: {
            for (int i = 0; i < 3; ++i)
                put_padded_line(w, 0, 5 + i, 10, view.parts[size_t(i)].c_str(), 67);
            menu_button buttons[] = {button_at(3, 30, ENQ_STRING_BUTTON, 0, dialog_button::string),
                                     button_at(3, 41, ENQ_FROM_BUTTON, 0, dialog_button::from),
                                     button_at(3, 51, ENQ_TO_BUTTON, 0, dialog_button::to),
                                     button_at(3, 70, MSG_ACCEPT, 0, dialog_button::accept)};
            return button_choice(w, buttons, 4, view.preselected);
        }
        case dialog_kind::concat:
        case dialog_kind::in: {
            const bool concat = view.kind == dialog_kind::concat;
            pick_list list;
            place_pick_list(list, 5, 1, 4, 77, 1);
            list.items = view.items;
            list.view.current = view.current;
            // The list shows four rows, so starting three above the current one keeps it in sight
            // as the last: with current 6 the rows 3 to 6 show, with current 2 the list starts at
            // 0.
            list.view.top = std::max(0, view.current - 3);
            const int add = concat ? dialog_button::string : dialog_button::value;
            menu_button buttons[] = {
                button_at(3, concat ? 30 : 33, concat ? ENQ_STRING_BUTTON : ENQ_VALUE_BUTTON, 0, add),
                button_at(3, 63, ENQ_DELETE, 0, dialog_button::remove),
                button_at(3, 70, MSG_ACCEPT, 0, dialog_button::accept)};
            const int chosen = run_list_dialog(w, list, buttons, 3, add);
            // The highlighted row goes back into the view even after Escape, so the next call
            // opens at the same place and the caller knows which row a button refers to.
            view.current = list.view.current;
            // A double click on a row is answered as the add button, so callers see button ids and
            // -1 but no key code.
            return chosen == key::text_double_click ? add : chosen;
        }
        }
        return -1;
    }

    void close_dialog(dialog_view& view) override
    {
        if (win_rec* w = window_of(view.window))
            free_window(w);
        view.window = nullptr;
    }

    // The menu moves to the right with the part asked for. It has Go Back but no Cancel, so
    // nothing needs confirming.
    int choose_part_source(dialog_view&, int part, const std::vector<int>& items) override
    {
        std::vector<int> ids = items;
        ids.push_back(builder_id::go_back);
        return run_menu(14, part == 0 ? 37 : part == 1 ? 46 : 54, ids, false);
    }

    // Returns 'A', 'N', 'T' or 'D', or 0 when the question is left or its window does not open.
    char choose_expression_type() override
    {
        const std::string text = message_text(ENQ_CHOOSE_EXPRESSION_TYPE);
        const int width = int(text.size()) + 4;
        // The window is centred: on 80 columns a text of 30 characters gives a width of 34 and
        // column 23. The lower limit of 0 covers a text wider than the screen.
        win_rec* w = open_enq_window(5, width, 9, std::max(0, (screen().screen_columns - width) / 2));
        if (!w)
            return 0;
        print_at(w, 0, 1, 2, text.c_str());
        menu_button buttons[] = {button_at(3, 2, ENQ_ALPHA_BUTTON, 0, 25), button_at(3, 9, ENQ_NUMERIC_BUTTON, 0, 28),
                                 button_at(3, 18, ENQ_TIME_BUTTON, 0, 27), button_at(3, 24, ENQ_DATE_BUTTON, 0, 24)};
        char type = 0;
        for (;;) {
            const int chosen = choose_button(w, buttons, 4, 0, 1, 0);
            if (chosen >= 0 && chosen < 4) {
                // choose_button returns the button's position, not its id, so the letters must
                // stand in the order of the buttons: position 2 is the time button and gives 'T'.
                type = "ANTD"[chosen];
                break;
            }
            if (chosen == key::home || input_not_interactive())
                break;
        }
        free_window(w);
        return type;
    }

    void message(int number, bool on_line) override
    {
        if (on_line)
            enq_status(message_text(number));
        else
            enq_message(message_text(number));
    }

private:
    // A SELECT menu at a place of the screen: the id chosen, go_back for Go
    // Back or Escape, cancel once leaving is confirmed.
    int run_menu(int row, int column, const std::vector<int>& ids, bool confirm_cancel)
    {
        const int count = int(ids.size());
        win_rec* w = open_enq_window(count + 4, 30, row, column);
        // A menu that cannot be opened answers as if the user had gone back.
        if (!w)
            return builder_id::go_back;
        draw_box(w, 0, 0, 0, count + 4, 30);
        print_at(w, 0, 1, 12, message_text(ENQ_SELECT_MENU));
        std::vector<menu_button> items;
        // The items keep the order of ids, so the position choose_menu_item returns can be looked
        // up in ids directly.
        for (int i = 0; i < count; ++i)
            items.push_back(button_at(3 + i, 2, item_label(ids[size_t(i)]), item_help(ids[size_t(i)]), ids[size_t(i)]));
        int result = builder_id::go_back;
        for (int start = 0;;) {
            const int chosen = choose_menu_item(w, items.data(), count, start, 1, 26);
            if (chosen < 0 || input_not_interactive())
                break;
            // If leaving is not confirmed, the menu is shown again with the cursor on the entry
            // just chosen.
            start = chosen;
            const int id = ids[size_t(chosen)];
            if (id == builder_id::cancel && confirm_cancel && confirm_box(message_text(ENQ_EXIT_EXPRESSION), 0) != 1)
                continue;
            result = id;
            break;
        }
        free_window(w);
        return result;
    }

    // A dialog's button row: the id chosen, or -1 on Escape.
    static int button_choice(win_rec* w, menu_button* buttons, int count, int start)
    {
        for (;;) {
            const int chosen = choose_button(w, buttons, count, start, 1, 0);
            // Results inside the range are button positions; anything else is a key. Escape ends
            // the row and other keys ask again.
            if (chosen >= 0 && chosen < count)
                return buttons[chosen].id;
            if (chosen == key::home || input_not_interactive())
                return -1;
        }
    }
};

}  // namespace

// Runs a list and a button row as one dialog: keys that are not for the buttons go to the list.
// Returns a button's id, -1 on Escape, or key::text_double_click for a double click on a row,
// which callers must handle apart from the ids. The row meant is left in list.view.current.
// first_button is an id, and one that matches no button starts at the first.
int run_list_dialog(win_rec* w, pick_list& list, menu_button* buttons, int count, int first_button)
{
    bool force = true;
    int start = 0;
    for (int i = 0; i < count; ++i)
        if (buttons[i].id == first_button)
            start = i;
    for (;;) {
        // The first pass forces a full draw; later passes leave it to draw_pick_list what to
        // refresh after a move or a click.
        draw_pick_list(w, list, force);
        force = false;
        const int chosen = choose_button(w, buttons, count, start, 1, 0);
        if (chosen >= 0 && chosen < count)
            return buttons[chosen].id;
        if (chosen == key::home || input_not_interactive())
            return -1;
        // End stands for the first button and is tested before the list gets the key, so it cannot
        // move the list. Callers should therefore put their main action first.
        if (chosen == key::end)
            return buttons[0].id;
        if (move_pick_list(list, chosen))
            continue;
        if (chosen == key::cell_click || chosen == key::text_double_click) {
            // A single click moves the highlight at most and the loop goes on; a double click ends
            // the dialog if it hit the list.
            if (click_pick_list(w, list) && chosen == key::text_double_click)
                return key::text_double_click;
        }
    }
}

builder_chooser& screen_builder_chooser()
{
    // One object, made on the first call, serves all callers, since the windows are kept by the
    // builder's own structures.
    static screen_chooser chooser;
    return chooser;
}

// The field list is built before the run because choose_field reads it, and the names are freed
// after it, so no pointer to them may be kept beyond this call. With target set the list holds the
// target object's fields. The wizard's result is passed on unchanged; calc_or_input_field takes 0
// as given up.
int calculation_wizard(std::string& expression, char& type_letter, bool target)
{
    if (target)
        build_target_fields();
    else
        build_wizard_fields();
    const int result = run_calculation_wizard(screen_builder_chooser(), expression, type_letter);
    free_field_names();
    return result;
}

}  // namespace quo
