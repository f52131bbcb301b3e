// The CALCULATION OR INPUT FIELD dialog: a field of the select list whose
// value is an expression, or one the user of the finished enquiry types in
// when it runs (its type, prompt, case and right-justify length); in an
// update or insert the same dialog gives a target field its new value.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/writer.h"

namespace quo {

namespace {

// The longest expression a calculation keeps (a text line less its end).
constexpr size_t longest_expression = 99;
// The answers to an input's four questions start in this column, so they line up.
constexpr int type_column = 12;

// Gives 0 for an empty string, which lets callers tell "nothing typed" from a letter. The cast
// matters because toupper is undefined for negative char values.
char upper(const std::string& s) { return s.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(s[0]))); }

// What the user has answered so far. Steps 4 and 5 copy it into a field at their very end, so
// leaving earlier drops the answers, while going back with Up finds them still filled in.
struct answers {
    char mode = 'C';
    std::string expression;
    std::string type;  // "M", "D", "A", "S", "T", "N"
    std::string prompt;
    std::string case_letter;  // "U", "L", ""
    std::string justify = "0";
};

// A field stores the type shown as "M" under the letter '1'; step 5 turns it back when storing.
// The letter 0 gives an empty text.
std::string type_shown(char letter) { return letter == '1' ? "M" : letter ? std::string(1, letter) : ""; }

// A prompt marks an input and is tested before the expression. A field with neither passes on its
// type alone and keeps the default mode 'C'.
void load_answers(const enq_field& f, answers& a)
{
    // A blank type letter means that no type was set, so it is shown as empty.
    a.type = type_shown(f.type_letter == ' ' ? 0 : f.type_letter);
    if (!f.prompt.empty()) {
        a.mode = 'I';
        a.prompt = f.prompt;
        // Upper wins if both flags are set.
        a.case_letter = (f.case_flags & case_flag::upper) ? "U" : (f.case_flags & case_flag::lower) ? "L" : "";
        a.justify = std::to_string(f.justify);
    } else if (f.expression) {
        a.mode = 'C';
        a.expression = f.expression->text;
    }
}

// The field the answers are stored in: the given or found one, or a new
// selected one under the name (an expression column when the name is no
// name of its own).
enq_field* target_of(enq_field* field, const std::string& name)
{
    if (field)
        return field;
    if (enq_field* found = find_select_field(name))
        return found;
    enquiry_record& e = enquiry();
    // An empty name or one made of digits is replaced by the next generated number: with
    // generated_names at 3, the name "12" is stored as "4" and the counter stays at 4.
    const std::string stored = name.empty() || all_digits(name) ? std::to_string(++e.generated_names) : name;
    return append_select_field(stored, nullptr, sel_flag::selected, -1);
}

// The name by which an insert's target references the calculation or input
// that feeds it, from the next free "temp-field-N": the prompt's result.
int ask_value_name(win_rec* w, enq_field& field, int label, int column)
{
    // Returns what the prompt returned, so the caller can tell Up from other ways of leaving. A
    // negative result leaves value_name as it was. An empty answer leaves it empty, so the
    // caller's loop asks again.
    print_at(w, 0, 5, 2, message_text(label));
    const int n = prompt_text(w, 5, column, 30, new_temp_field_name());
    if (n >= 0) {
        field.value_name = prompts().scratch;
        // Row 5 is used next for the expression or the type question, so the label and answer are
        // wiped first.
        clear_window_area(w, 5, 0, 1, screen().screen_columns, 1);
    }
    return n;
}

}  // namespace

// Runs as numbered steps: 1 asks the name, 2 looks it up, 3 asks for C or I, 4 takes the
// calculation and 5 the input. A given field starts at 3, a fixed name at 2, anything else at 1.
// Returns 1 once the answers are stored, and 0 when the dialog is left or refused or its window
// does not open.
int calc_or_input_field(enq_field* field, const std::string& fixed_name, const std::string& initial_name)
{
    enquiry_record& e = enquiry();
    const bool insert = e.statement & stmt_flag::insert;
    win_rec* w = open_enq_window(10, screen().screen_columns, 12, 0);
    if (!w)
        return 0;
    print_at(w, 0, 1, 26, message_text(ENQ_CALC_DIALOG_TITLE));
    print_at(w, 0, 3, 2, message_text(ENQ_FIELD_NAME));
    print_at(w, 0, 4, 2, message_text(ENQ_CALC_OR_INPUT_QUESTION));
    prompts().fast_forward = false;
    answers a;
    std::string name = field ? field->name : !fixed_name.empty() ? fixed_name : initial_name;
    enq_field* found = nullptr;
    int step = 1;
    if (field) {
        // The element number is passed on for a field that occurs more than once; otherwise it is
        // 0.
        print_at(w, 0, 3, 13, shown_field_name(*field, false, field->occurs > 1 ? field->element : 0).c_str());
        load_answers(*field, a);
        step = 3;
    } else if (!fixed_name.empty()) {
        print_at(w, 0, 3, 13, fixed_name.c_str());
        step = 2;
    }
    int result = 0;
    bool done = false;
    // A step either picks the next step or sets done. One that does neither, as after a wrong
    // answer, is simply run again.
    while (!done) {
        // An insert's target is first given the name its value goes by.
        if ((step == 4 || step == 5) && insert && field && field->value_name.empty()) {
            // The letter is drawn here because this question comes before the step that would
            // otherwise draw it.
            put_padded_line(w, 0, 4, 65, step == 4 ? "C" : "I", 1);
            const int n = step == 4 ? ask_value_name(w, *field, ENQ_DUMMY_CALCULATION_NAME, 49)
                                    : ask_value_name(w, *field, ENQ_DUMMY_INPUT_NAME, 43);
            if (n == key::up)
                step = 3;
            else if (n < 0)
                done = true;
            // Back to the top with the step unchanged: once value_name is filled the test above
            // fails and step 4 or 5 itself runs.
            continue;
        }
        switch (step) {
        case 1: {
            const int n = prompt_text(w, 3, 13, 30, name);
            // Up has nothing to go back to here, so it asks the name again, as an empty answer
            // does. Other negative results end the dialog.
            if (n < 0 && n != key::up) {
                done = true;
                break;
            }
            if (n > 0) {
                name = prompts().scratch;
                step = 2;
            }
            break;
        }
        case 2: {
            // found is kept for steps 4 and 5, which hand it to target_of when no field was given.
            // It is looked up afresh whenever the name is asked again.
            found = find_select_field(name);
            if (found && !found->prompt.empty()) {
                load_answers(*found, a);
                step = 5;
            } else if (found && found->expression && !found->expression->text.empty()) {
                load_answers(*found, a);
                step = 4;
            } else if (found) {
                show_message_fmt("%s '%s' %s", message_text(ENQ_FIELD_WORD), name.c_str(),
                                 message_text(ENQ_NOT_CALCULATION_OR_INPUT));
                done = true;
            } else if (insert) {
                // An insert does not gain a field here: a name that is not in its list ends the
                // dialog.
                enq_message(message_text(ENQ_FIELD_NOT_IN_INSERT_OBJECT));
                done = true;
            } else {
                step = 3;
            }
            break;
        }
        case 3: {
            const int n = prompt_text_nav(w, 4, 65, 1, std::string(1, a.mode), 0);
            if (n == key::up) {
                // Up returns to the name only if the user was asked for it. With a given field or
                // a fixed name the same question comes again.
                if (!field && fixed_name.empty())
                    step = 1;
                break;
            }
            if (n == key::home || n == key::page_up) {
                done = true;
                break;
            }
            const char c = upper(prompts().scratch);
            // Down or an empty answer keeps the mode, but for a calculation it also drops the
            // expression, so step 4 offers the wizard. Typing C keeps it: a field holding "A + B"
            // then goes straight to the line where that text can be edited.
            if (n == key::down || !c) {
                if (a.mode != 'I') {
                    a.mode = 'C';
                    a.expression.clear();
                }
                step = a.mode == 'I' ? 5 : 4;
            } else if (c == 'C' || c == 'I') {
                a.mode = c;
                step = c == 'I' ? 5 : 4;
            } else {
                enq_message(message_text(ENQ_ENTER_C_OR_I));
            }
            break;
        }
        case 4: {
            put_padded_line(w, 0, 4, 65, "C", 1);
            print_at(w, 0, 5, 2, message_text(ENQ_FIELD_EQUALS));
            char type_letter = 0;
            // The wizard is offered when there is no expression yet. Escape at the question ends
            // the dialog, 1 starts the wizard and any other answer goes on to typing.
            if (a.expression.empty()) {
                const int wizard = confirm_box(message_text(ENQ_ASK_CALCULATION_WIZARD), 1);
                if (wizard < 0) {
                    done = true;
                    break;
                }
                if (wizard == 1) {
                    // A field given in an update or an insert is a target:
                    // its value comes from the target object's fields.
                    const bool target = field && (e.statement & (stmt_flag::update | stmt_flag::insert));
                    // A wizard that was given up or brought no expression ends the dialog with
                    // nothing stored.
                    if (!calculation_wizard(a.expression, type_letter, target) || a.expression.empty()) {
                        done = true;
                        break;
                    }
                }
            }
            // A type letter can only have come from the wizard, and its expression is then taken
            // without the typing line. With 0 the user types or edits it.
            if (type_letter == 0) {
                // The size passed is one above the longest expression, 99 + 1 = 100, while 67
                // columns of the text are on the screen.
                const int n = prompt_text_wide(w, 5, 10, int(longest_expression) + 1, 67, a.expression);
                if (n == key::up) {
                    step = 3;
                    break;
                }
                if (n < 0) {
                    done = true;
                    break;
                }
                a.expression = prompts().scratch;
            }
            // A longer expression than a line holds is asked for again.
            if (a.expression.size() > longest_expression) {
                // The long text stays in a.expression, so the next pass finds it filled, skips the
                // wizard question and offers it for shortening.
                enq_status(message_text(ENQ_EXPRESSION_TOO_LONG));
                break;
            }
            // Only now, with the expression accepted, may a new field be added to the select list.
            enq_field* t = target_of(field ? field : found, name);
            if (type_letter)
                t->type_letter = type_letter;
            else if (t->type_letter == ' ')
                t->type_letter = 'N';
            if (!t->expression)
                t->expression = new_enq_node<text_line>();
            t->expression->text = a.expression;
            // The expression is a single line, so further lines an earlier one may have had are
            // unlinked.
            t->expression->next = nullptr;
            // A field is an input as long as it has a prompt, so the prompt must be emptied for it
            // to be read as a calculation from now on. Step 5 does the opposite and drops the
            // expression.
            t->prompt.clear();
            if (insert)
                t->flags |= sel_flag::selected;
            result = 1;
            done = true;
            break;
        }
        case 5: {
            put_padded_line(w, 0, 4, 65, "I", 1);
            print_at(w, 0, 5, 2, message_text(ENQ_CALC_TYPE_LABEL));
            print_at(w, 0, 6, 2, message_text(ENQ_CALC_PROMPT_LABEL));
            print_at(w, 0, 6, type_column, a.prompt.c_str());
            const bool text_field = field && (field->type_letter == 'A' || field->type_letter == 'S');
            if (text_field) {
                print_at(w, 0, 7, 2, message_text(ENQ_CALC_CASE_LABEL));
                print_at(w, 0, 8, 2, message_text(ENQ_CALC_JUSTIFY_LABEL));
            }
            // The questions of an input, Up going back one.
            int q = 0;
            // Set when the questions are left before the last. The break statements below end the
            // inner loop alone, so this flag keeps half-given answers from being stored.
            bool left = false;
            while (q < 4 && !left) {
                if (q == 0) {
                    enq_status(message_text(ENQ_TYPE_LETTERS_HELP));
                    const int n = prompt_text(w, 5, type_column, 1, a.type);
                    if (n == key::up) {
                        step = 3;
                        left = true;
                        break;
                    }
                    if (n < 0) {
                        done = left = true;
                        break;
                    }
                    const char c = upper(prompts().scratch);
                    // strchr also finds the terminating zero, so an empty answer, where c is 0,
                    // would pass the first test; the second one refuses it.
                    if (!std::strchr("MDASTN", c) || !c) {
                        enq_message(message_text(ENQ_TYPE_NOT_ALLOWED));
                        continue;
                    }
                    a.type = std::string(1, c);
                    // Case and justification belong to the types A and S. They are reset for the
                    // others so that answers given under an earlier type are not stored.
                    if (c != 'A' && c != 'S') {
                        a.case_letter.clear();
                        a.justify = "0";
                    }
                    ++q;
                } else if (q == 1) {
                    const int n = prompt_text(w, 6, type_column, 68, a.prompt);
                    if (n == key::up) {
                        q = 0;
                        continue;
                    }
                    if (n < 0) {
                        done = left = true;
                        break;
                    }
                    // A prompt is written in the quote it does not hold.
                    if (holds_both_quotes(prompts().scratch)) {
                        enq_message(message_text(ENQ_BOTH_QUOTES));
                        continue;
                    }
                    a.prompt = prompts().scratch;
                    // Types other than A and S have no further questions, and 4 ends the loop.
                    q = a.type == "A" || a.type == "S" ? 2 : 4;
                } else if (q == 2) {
                    enq_status(message_text(ENQ_CASE_HELP));
                    const int n = prompt_text_nav(w, 7, type_column, 1, a.case_letter, 0);
                    if (n == key::up) {
                        q = 1;
                        continue;
                    }
                    if (n == key::home || n == key::page_up) {
                        done = left = true;
                        break;
                    }
                    const char c = upper(prompts().scratch);
                    if (c && c != 'U' && c != 'L') {
                        enq_message(message_text(ENQ_ENTER_U_L_SPACE));
                        continue;
                    }
                    a.case_letter = c ? std::string(1, c) : "";
                    ++q;
                } else {
                    enq_status(message_text(ENQ_CALC_JUSTIFY_HELP));
                    const int n = prompt_text_nav(w, 8, type_column, 2, a.justify, 0);
                    if (n == key::up) {
                        q = 2;
                        continue;
                    }
                    if (n == key::home || n == key::page_up) {
                        done = left = true;
                        break;
                    }
                    const std::string j = prompts().scratch.empty() ? "0" : prompts().scratch;
                    char* end = nullptr;
                    const long length = std::strtol(j.c_str(), &end, 10);
                    // Text left over after the number refuses the answer, as in "5x", and so does
                    // a minus sign, as in "-1". An accepted "07" is kept as "7".
                    if (*end || length < 0) {
                        enq_message(message_text(ENQ_INVALID_LENGTH));
                        continue;
                    }
                    a.justify = std::to_string(length);
                    ++q;
                }
            }
            // The help texts of the questions are removed whether the loop was finished or left.
            clear_message_line();
            if (left)
                break;
            enq_field* t = target_of(field ? field : found, name);
            // The letter M goes back to its stored form '1'. The type cannot be empty here, since
            // the first question does not let go without a letter.
            t->type_letter = a.type == "M" ? '1' : a.type[0];
            t->prompt = cut_text(a.prompt, 68);
            t->expression = nullptr;
            // The field may have been in the list without being selected, and an insert needs it
            // marked to take its value.
            if (insert)
                t->flags |= sel_flag::selected;
            t->case_flags = a.case_letter == "U" ? case_flag::upper : a.case_letter == "L" ? case_flag::lower : 0;
            t->justify = static_cast<int16_t>(std::atoi(a.justify.c_str()));
            result = 1;
            done = true;
            break;
        }
        default:
            done = true;
            break;
        }
    }
    // All steps leave through the end of the loop, so the window is freed in this one place; a
    // return inside a step would leave it open.
    free_window(w);
    return result;
}

}  // namespace quo
