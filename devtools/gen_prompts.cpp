// The program generator's prompts: the mandatory and optional one-line
// answers with the take-defaults rule of End and PgDn, the yes/no prompt,
// the target source file, the drill program and index questions of
// browsing, the FIELD ADDITION dialogs, and the layout of the chosen fields.
#include "devtools/gen_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/type_word.h"
#include "compiler/helpers.h"
#include "devtools/gen_message_numbers.h"
#include "platform/files.h"

namespace quo {

namespace {

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One line of text entered at row and column in width: its length, or the
// negative key that ended the entry (End as -3 and PgDn as -4).
int enter_line(win_rec* window, int row, int column, int width, std::string& text)
{
    // The extra byte keeps the buffer terminated when the text fills the whole width. A starting
    // text longer than width is cut to it.
    std::vector<char> buffer(size_t(width) + 1, '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), size_t(width)));
    const int r = accept_text_ext(window, 0, row, column, buffer.data(), width, 0x8, 1, width);
    text = buffer.data();
    return r;
}

// The answer shown as the field's text after it was taken.
void show_answer(win_rec* window, int row, int column, int width, const std::string& text)
{
    if (screen_obj* o = new_screen_obj(obj_type::edit_field, window, 0, 0, 1, width, row, column))
        show_screen_obj(o, text.c_str(), 0);
}

bool is_end_key(int r) { return r == key::end || r == key::page_down; }

// The text behind the last separator.
std::string last_component(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The labels of the FIELD ADDITION dialog, rows 3 to 13.
const int field_labels[] = {GEN_LABEL_PICTURE, GEN_LABEL_ATTRIBUTES, GEN_LABEL_PROMPT,   GEN_LABEL_HELP,
                            GEN_LABEL_ALLOWED, GEN_LABEL_DEFAULT,    GEN_LABEL_WHEN,     GEN_LABEL_LOOKUP,
                            GEN_LABEL_OPTIONAL, GEN_LABEL_UPPERCASE, GEN_LABEL_LOWERCASE};

// The dialog's window with its title and the field's name.
win_rec* field_dialog_window(int lines, int row, int title_row, const gen_field& field)
{
    win_rec* w = gen_popup(lines, row, true);
    if (!w)
        return nullptr;
    print_at(w, 0x20, title_row, 32, message_text(GEN_FIELD_ADDITION));
    // The name and index get 31 characters from column 47, so a long field name ends at column 77
    // instead of running on.
    const std::string name = " - " + field.name + index_text(field.index);
    print_at(w, 0, title_row, 47, name.substr(0, 31).c_str());
    return w;
}

// The prompt offered in the dialog: a field named QTY with no index text gives "QTY :" when
// descriptions are not used. prompt_text() drops the " :" again when the unit is written.
std::string default_prompt(const gen_field& field)
{
    return (gen().use_full_description ? field.description : field.name) + index_text(field.index) + " :";
}

}  // namespace

bool has_dir_separator(const std::string& text) { return text.find_first_of("/\\") != std::string::npos; }
bool has_dot(const std::string& text) { return text.find('.') != std::string::npos; }

// Asks for an answer that may not stay empty. Returns the length of g.input or a negative key:
// Home and PgUp as they are, Up and Left both as key::up, and Help only while g.help_passes is
// set. End, PgDn or an empty entry takes the default text; where there is none, the question is
// asked again.
int ask_text(win_rec* window, int row, int column, int width, const std::string& default_text)
{
    gen_state& g = gen();
    // Without this, an empty default would hang the loop below: it would get r = 0 without reading
    // a key and go round for good. After an error the user also gets the question back.
    if (g.take_defaults && (default_text.empty() || g.error))
        g.take_defaults = false;
    // A width of 0 takes the room up to column 77: from column 34 that is 43 characters.
    const int w = width ? width : 77 - column;
    while (true) {
        g.input.clear();
        int r = 0;
        if (!g.take_defaults) {
            // Only a question with a given width shows its default for editing; the others start
            // blank and take the default when nothing is typed.
            if (width)
                g.input = default_text;
            r = enter_line(window, row, column, w, g.input);
        }
        if (r == key::home || r == key::page_up) {
            g.error = false;
            return g.last_result = r;
        }
        if (r == key::up || r == key::left) {
            g.error = false;
            return g.last_result = key::up;
        }
        // r is also 0 when the entry was skipped under take_defaults, so skipped and empty entries
        // share this branch. End and PgDn drop what was typed and let the following questions take
        // their defaults as well.
        if ((is_end_key(r) || r == 0) && !default_text.empty()) {
            if (is_end_key(r))
                g.take_defaults = true;
            g.input = default_text;
        } else if (r == key::help && g.help_passes) {
            return g.last_result = key::help;
        } else if (r <= 0) {
            continue;
        }
        show_answer(window, row, column, w, g.input);
        g.error = false;
        return g.last_result = int(g.input.size());
    }
}

// Asks for an answer that may be empty, and returns 0 for that. The default is shown for editing
// and an emptied entry brings it back, so 0 comes out only where the default itself is empty.
// Unlike ask_text() it neither reads nor clears g.error, and Help just asks again.
int ask_text_opt(win_rec* window, int row, int column, int width, const std::string& default_text)
{
    gen_state& g = gen();
    const int w = width ? width : 77 - column;
    while (true) {
        g.input = default_text;
        int r = 0;
        if (!g.take_defaults)
            r = enter_line(window, row, column, w, g.input);
        if (r == key::home || r == key::page_up)
            return g.last_result = r;
        if (r == key::up || r == key::left)
            return g.last_result = key::up;
        if (is_end_key(r) || (r == 0 && g.input.empty())) {
            if (is_end_key(r))
                g.take_defaults = true;
            g.input = default_text;
        } else if (r < 0) {
            continue;
        }
        show_answer(window, row, column, w, g.input);
        return g.last_result = int(g.input.size());
    }
}

// Returns 1 for yes, 0 for no, or a negative key, so callers must compare with 1 or test below 0
// rather than use the result as a bool. g.input and g.last_result stay as they were.
int ask_yes_no_entry(win_rec* window, int row, int column, bool default_yes)
{
    gen_state& g = gen();
    int answer = default_yes ? 1 : 0;
    while (!g.take_defaults) {
        std::string text = default_yes ? "Y" : "N";
        const int r = enter_line(window, row, column, 1, text);
        if (r == key::home || r == key::page_up)
            return r;
        if (r == key::up || r == key::left)
            return key::up;
        // The default is still in answer here, so it is taken whatever letter was typed, and so it
        // is for an emptied field below.
        if (is_end_key(r)) {
            g.take_defaults = true;
            break;
        }
        if (r < 0)
            continue;
        if (text.empty())
            break;
        if (text[0] == 'y' || text[0] == 'Y') {
            answer = 1;
            break;
        }
        if (text[0] == 'n' || text[0] == 'N') {
            answer = 0;
            break;
        }
        show_message_fmt("%s", message_text(GEN_Y_OR_N));
    }
    show_answer(window, row, column, 1, answer ? "Y" : "N");
    return answer;
}

// Returns 1 with the file open, its name in g.target_name and its descriptor in g.target_handle,
// or 0 after a cancel or without a window, with both left as they were. A refused name is asked
// for again in the same window.
int ask_target_file()
{
    gen_state& g = gen();
    win_rec* w = gen_popup(6, 17, false);
    if (!w)
        return 0;
    int title, question, title_column, answer_column;
    if (g.screen || g.review || g.review_and_normal) {
        title = GEN_SCREEN_ADDITION, question = GEN_ASK_SCREEN_FILE, title_column = 31, answer_column = 34;
    } else if (g.procedure || g.copy) {
        title = GEN_PROCEDURE_ADDITION, question = GEN_ASK_PROCEDURE_FILE, title_column = 30, answer_column = 37;
    } else {
        title = GEN_MENU_ADDITION, question = GEN_ASK_MENU_FILE, title_column = 32, answer_column = 32;
    }
    print_at(w, 0x20, 1, title_column, message_text(title));
    print_at(w, 0, 3, 2, message_text(question));
    // A take-defaults left on by an earlier dialog must not choose the file by itself.
    g.take_defaults = false;
    while (true) {
        // With a directory as target there is no file name to offer, so one must be typed;
        // otherwise the current target is the default.
        const int r = g.target_is_directory ? ask_text(w, 3, answer_column, 0, "")
                                            : ask_text_opt(w, 3, answer_column, 0, g.target_name);
        if (r == key::up)
            continue;
        if (r < 0) {
            free_window(w);
            return 0;
        }
        const std::string answer = g.input;
        // The parts are simply joined, so a target directory must end in its separator: "src/" and
        // "cust" give "src/cust", then "src/cust.spl". An answer with a separator is a path of its
        // own. The dot is looked for in the answer alone, so one in the directory name does not
        // count.
        std::string file = g.target_is_directory && !has_dir_separator(answer) ? g.target_name + answer : answer;
        if (!has_dot(answer))
            file += ".spl";
        if (!ends_with(file, ".spl")) {
            show_message_fmt("%s %s", message_text(GEN_EXTENSION_MUST_BE), ".spl");
            continue;
        }
        int fd;
        if (!platform::path_exists(file)) {
            // The 14 characters include the extension, which leaves ten before ".spl". The limit
            // holds only for files still to be created.
            if (last_component(file).size() > 14) {
                show_message_fmt("%s", message_text(GEN_NAME_TOO_LONG));
                g.error = true;
                continue;
            }
            print_at(w, 0, 4, 2, message_text(GEN_CREATE_FILE));
            const int yes = ask_yes_no_entry(w, 4, 38, false);
            clear_window_area(w, 4, 0, 1, 80, 0);
            if (yes != 1)
                continue;
            // O_EXCL makes the open fail if the file has appeared since the test above, so it is
            // not taken for the new one the user agreed to.
            fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                show_message_fmt("%s %s", message_text(GEN_CANT_CREATE), file.c_str());
                continue;
            }
        } else {
            // An existing file is opened without truncation and positioned at its end, so the new
            // units follow what it holds.
            fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                show_message_fmt("%s %s", message_text(GEN_CANT_OPEN), file.c_str());
                continue;
            }
            ::lseek(fd, 0, SEEK_END);
        }
        g.target_name = file;
        g.target_handle = fd;
        free_window(w);
        return 1;
    }
}

// Returns 1 with the answer in g.drill_program, or the negative key with the old program kept. A
// window that cannot be opened counts as Home.
int ask_drill_program()
{
    gen_state& g = gen();
    win_rec* w = gen_popup(5, 18, true);
    if (!w)
        return key::home;
    print_at(w, 0, 2, 2, message_text(GEN_DRILL_PROGRAM));
    const int r = ask_text_opt(w, 2, 16, 61, g.drill_program);
    free_window(w);
    if (r < 0)
        return r;
    // An answer of nothing but blanks is stored as no program, and write_screen_unit() then leaves
    // out the go-drill branch.
    g.drill_program = g.input.find_first_not_of(' ') == std::string::npos ? "" : g.input;
    return 1;
}

// Returns a number from 1 to key_count, or the negative key that left the question. The entry is
// one character wide, so 9 is the highest that can be typed; a letter becomes 0 in atoi() and is
// refused like a number above key_count.
int ask_index_number(const std::string& object, int key_count)
{
    gen_state& g = gen();
    win_rec* w = gen_popup(5, 18, true);
    if (!w)
        return key::home;
    print_at(w, 0, 2, 2, message_text(GEN_INDEX_NUMBER));
    // Lets ask_text() hand Help back instead of asking again. The loop is left by break, not
    // return, so that the flag is reset below; left on, it would send Help to questions that do
    // not expect it.
    g.help_passes = true;
    int result;
    while (true) {
        const int r = ask_text(w, 2, 24, 1, "1");
        if (r == key::help) {
            show_keys_window(object);
            continue;
        }
        if (r < 0) {
            result = r;
            break;
        }
        const int n = std::atoi(g.input.c_str());
        if (n >= 1 && n <= key_count) {
            result = n;
            break;
        }
        show_message_fmt("%s", message_text(GEN_INDEX_INVALID));
    }
    g.help_passes = false;
    free_window(w);
    return result;
}

// Builds the picture that matches a type word, shown as a hint in the picture question. Signed
// with 5 digits and 2 decimals gives "S9(5)V9(2)". A non-numeric type word is itself the length,
// so 20 gives "X(20)"; 0 gives an empty text.
std::string default_picture_text(uint16_t type_word)
{
    std::string text;
    if (is_numeric_type(type_word)) {
        if (type_word & tw_signed)
            text += "S";
        if (const int digits = type_digits(type_word))
            text += "9(" + std::to_string(digits) + ")";
        if (const int decimals = type_decimals(type_word))
            text += "V9(" + std::to_string(decimals) + ")";
        if (type_word & 0x2000)
            text += " COMP";
    } else if (type_word) {
        text = "X(" + std::to_string(type_word) + ")";
    }
    return text;
}

// Returns 0 when the picture compiles and is numeric exactly when the field is, otherwise -1 after
// a message. The kind is read from pictures().compiled, so the compile step has to come first.
int check_field_picture(const std::string& picture, uint16_t type_word)
{
    if (compile_picture(picture) < 0) {
        show_message_fmt("%s", message_text(GEN_INVALID_PICTURE));
        return -1;
    }
    const bool numeric_picture = is_numeric_type(pictures().compiled.type);
    if (numeric_picture && !is_numeric_type(type_word)) {
        show_message_fmt("%s", message_text(GEN_NUMERIC_FOR_ALPHA));
        return -1;
    }
    if (!numeric_picture && is_numeric_type(type_word)) {
        show_message_fmt("%s", message_text(GEN_ALPHA_FOR_NUMERIC));
        return -1;
    }
    return 0;
}

// Returns 1, or -1 for a cancel whichever key it was. As the dialog's first question it stays put
// on Up. An empty answer skips the check and empties the picture, so no pic clause is written.
int ask_field_picture(win_rec* window, int row, int column, gen_field& field)
{
    gen_state& g = gen();
    if (!g.take_defaults)
        set_message_fmt("%s %s", message_text(GEN_ACTUAL_PICTURE), default_picture_text(field.type_word).c_str());
    while (true) {
        const int r = ask_text_opt(window, row, column, 50, "");
        if (r == key::up)
            continue;
        if (r < 0)
            return -1;
        if (r > 0 && check_field_picture(g.input, field.type_word) < 0)
            continue;
        field.picture = g.input;
        return 1;
    }
}

// Turns letters into bits, in either case: "bu" gives bold and underline, and a repeated letter
// changes nothing. The field is changed only when all letters are valid, and an empty answer
// clears its attributes.
int ask_field_attributes(win_rec* window, int row, int column, gen_field& field)
{
    gen_state& g = gen();
    if (!g.take_defaults)
        set_message_fmt("%s", message_text(GEN_ATTRIBUTE_LETTERS));
    while (true) {
        const int r = ask_text_opt(window, row, column, 5, "");
        if (r < 0)
            return r;
        uint32_t bits = 0;
        bool valid = true;
        for (char c : g.input) {
            switch (c) {
            case 'b': case 'B': bits |= gen_attribute::bold; break;
            case 'd': case 'D': bits |= gen_attribute::dim; break;
            case 'f': case 'F': bits |= gen_attribute::flash; break;
            case 'u': case 'U': bits |= gen_attribute::underline; break;
            case 'i': case 'I': bits |= gen_attribute::inverse; break;
            default: valid = false;
            }
        }
        if (!valid) {
            show_message_fmt("%s", message_text(GEN_INVALID_ATTRIBUTE));
            continue;
        }
        field.attributes = bits;
        return 1;
    }
}

namespace {

// The FIELD ADDITION dialog: the full one (picture, attributes, prompt,
// help, allowed values, default, when, lookup object, optional, uppercase,
// lowercase), or the short one of a display-only field (the first three).
// Up goes back a question; Home or PgUp cancels, and the field is given its
// answers before the dialog back.
int field_dialog(gen_field& field, bool full)
{
    gen_state& g = gen();
    // The layout routines work with this width. It is set before the copy for cancelling is made,
    // so it stays after a cancel.
    field.display_width = fld_disp_width(field.type_word, field.type, 0);
    win_rec* w = full ? field_dialog_window(16, 7, 1, field) : field_dialog_window(8, 15, 2, field);
    if (!w)
        return key::home;
    const int first_row = full ? 3 : 4;
    const int steps = full ? 11 : 3;
    for (int i = 0; i < steps; ++i)
        print_at(w, 0, first_row + i, 2, message_text(field_labels[i]));
    const gen_field kept = field;
    // End or PgDn in one field's dialog must not answer the whole dialog of the next.
    g.take_defaults = false;
    int step = 0;
    bool optional = false, upper = false, lower = false;
    // These follow the label order for steps 3 to 7 and are indexed by step - 3, so labels,
    // pointers and step limits have to change together.
    std::string* texts[] = {&field.help, &field.allowed_values, &field.default_value, &field.when,
                            &field.lookup_object};
    while (step < steps) {
        const int row = first_row + step;
        int r;
        if (step == 0) {
            r = ask_field_picture(w, row, 19, field);
        } else if (step == 1) {
            r = ask_field_attributes(w, row, 19, field);
        } else if (step == 2) {
            r = ask_text_opt(w, row, 19, 58, default_prompt(field));
            if (r >= 0)
                field.prompt = g.input;
        } else if (step <= 7) {
            r = ask_text_opt(w, row, 19, 0, "");
            // An empty answer leaves what the field already had.
            if (r > 0)
                *texts[step - 3] = g.input;
        } else {
            r = ask_yes_no_entry(w, row, 19, false);
            (step == 8 ? optional : step == 9 ? upper : lower) = r == 1;
        }
        // key::up is negative too, so it has to be caught before the test that cancels the dialog.
        if (r == key::up) {
            step = std::max(0, step - 1);
            continue;
        }
        if (r < 0) {
            field = kept;
            free_window(w);
            return r;
        }
        ++step;
        if (step == 10 && upper)
            step = 11;  // lowercase is asked only without uppercase
    }
    if (full) {
        field.options = (optional ? gen_option::optional : 0) | (upper ? gen_option::uppercase : 0) |
                        (lower ? gen_option::lowercase : 0);
        field.flags &= ~gen_flag::display_only;
    } else {
        field.flags |= gen_flag::display_only;
    }
    free_window(w);
    return 1;
}

}  // namespace

int edit_field_details(gen_field& field) { return field_dialog(field, true); }
int edit_field_details_short(gen_field& field) { return field_dialog(field, false); }

// Places the fields of a data grid. The walk goes across the line, whatever the parameter names
// say: generate_screen() passes the first and last column, and row is the next free column, while
// g.start_column holds the screen row of the titles. A deselected field gets 0 in all four
// coordinates.
void layout_fields(int first_row, int last_row, bool warn)
{
    gen_state& g = gen();
    bool warned = false;
    // The first pass keeps the prompts whole and is enough when all fields fit. Otherwise the
    // second starts over, cuts prompts wider than their field unless g.review is set, and takes
    // the places from fields that still do not fit.
    for (int pass = 1; pass <= 2; ++pass) {
        // Counts list entries, deselected ones included; the first ten are placed even beyond
        // last_row.
        int countdown = 10;
        int row = first_row;
        bool again = false;
        for (gen_field& f : g.fields) {
            f.prompt_row = f.prompt_column = f.field_row = f.field_column = 0;
            if (!(f.flags & gen_flag::deselected)) {
                int placed_row = 0;
                if (row <= last_row || countdown > 0) {
                    // A review screen's data grid: the fields stand side by
                    // side, the titles on the start row and the columns on
                    // the row below it, two places apart.
                    placed_row = row;
                    f.prompt_column = f.field_column = row;
                    f.prompt_row = g.start_column;
                    f.field_row = g.start_column + 1;
                    // At least 4 characters are kept: a 10-character prompt is cut to 6 over a
                    // field of width 6, but to 4 over one of width 2.
                    if (pass == 2 && !g.review && int(f.prompt.size()) > f.display_width) {
                        // The rest of a long prompt stays behind the cut; the
                        // screen unit writer puts the whole prompt back.
                        f.full_prompt = f.prompt;
                        f.prompt = f.prompt.substr(0, size_t(std::max(4, f.display_width)));
                        f.flags |= gen_flag::prompt_shortened;
                    }
                    row += 2;
                }
                // row already points past the field just placed. With a last column of 80, a field
                // at 78 moves it to 80 and fits; one at 80 moves it to 82 and, after the first ten
                // entries, does not.
                if (row > last_row && countdown <= 0) {
                    if (pass == 1) {
                        again = true;
                        break;
                    }
                    // A field in the very first place is kept whatever the room, and the message
                    // comes once however many fields are left out.
                    if (placed_row != first_row) {
                        f.prompt_row = f.prompt_column = f.field_row = f.field_column = 0;
                        if (warn && !warned) {
                            show_message_ack("%s", message_text(GEN_CANT_FIT));
                            warned = true;
                        }
                    }
                }
            }
            --countdown;
        }
        if (!again)
            return;
    }
}

}  // namespace quo
