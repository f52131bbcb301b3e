// The screen and procedure generator and the screen unit writer: the
// SCREEN ADDITION and PROCEDURE ADDITION forms, the layout of the chosen
// fields one a row, and the SCREEN or PROCEDURE units (with continuation
// units for fields that do not fit) appended to the target file.
#include "devtools/gen_state.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "devtools/gen_message_numbers.h"

namespace quo {

namespace {

bool going_back(int r) { return r == key::up || r == key::left; }
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The layout routines first set field_row to 0, which marks a field without a place.
bool placed(const gen_field& f) { return f.field_row > 0; }
// The written flag keeps a field from appearing in two units of the same chain.
bool pending(const gen_field& f) { return !(f.flags & (gen_flag::deselected | gen_flag::written)); }

// Some field is still to be written and has no row: a continuation unit
// follows (never for a review screen, whose overflow is left out).
bool overflows()
{
    const gen_state& g = gen();
    if (g.writing_review)
        return false;
    return std::any_of(g.fields.begin(), g.fields.end(), [](const gen_field& f) { return pending(f) && !placed(f); });
}

// Unit "cust" at sequence 1 is continued by "cust2". write_screen_header() forms the same name
// after the sequence is raised, so the two must change together.
std::string next_unit_name() { return gen().unit_name + std::to_string(gen().sequence + 1); }

std::string first_object() { return gen().objects.empty() ? std::string() : gen().objects[0].name; }

// The prompt as a display text: the trailing " :" and every other trailing
// character that is not a letter or digit dropped.
std::string prompt_text(const gen_field& f)
{
    std::string p = f.prompt;
    // The cast is needed because isalnum() is undefined for negative char values. A prompt without
    // a letter or digit comes out empty.
    while (!p.empty() && !std::isalnum(static_cast<unsigned char>(p.back())))
        p.pop_back();
    return p;
}

// Appends one field's statement with its clauses; an empty answer gives no clause. A display-only
// field ends after its picture and attributes, since the clauses behind them belong to entry.
void field_clauses(std::string& out, const gen_field& f)
{
    const gen_state& g = gen();
    const bool display_only = f.flags & gen_flag::display_only;
    out += std::string(display_only ? "\tdisplay " : "\taccept ") + f.name + index_text(f.index) + " " +
           at_text(f.field_row, f.field_column) + "\n";
    // A review screen gets no separate prompt displays, so the title goes with the field. It is
    // made from the description or name and not from the prompt, which layout_fields() may have
    // cut.
    if (g.writing_review)
        out += "\t\ttitle \"" + (g.use_full_description && !f.description.empty() ? f.description : f.name) +
               index_text(f.index) + "\"\n";
    if (!f.picture.empty())
        out += "\t\tpic " + f.picture + "\n";
    const std::pair<uint32_t, const char*> attributes[] = {{gen_attribute::bold, "bold "},
                                                           {gen_attribute::dim, "dim "},
                                                           {gen_attribute::flash, "flashing "},
                                                           {gen_attribute::underline, "underline "},
                                                           {gen_attribute::inverse, "inverse "}};
    // Tested as a group first, so that a field without attributes does not leave a line of bare
    // tabs.
    if (f.attributes & (gen_attribute::bold | gen_attribute::dim | gen_attribute::flash | gen_attribute::underline |
                        gen_attribute::inverse)) {
        out += "\t\t";
        for (const auto& [bit, word] : attributes)
            if (f.attributes & bit)
                out += word;
        out += "\n";
    }
    if (display_only)
        return;
    // Help text that already starts with a quote is written as typed; other text is put in quotes.
    if (!f.help.empty())
        out += "\t\thelp " + (f.help[0] == '\'' || f.help[0] == '"' ? f.help : quoted(f.help)) + "\n";
    if (!f.allowed_values.empty())
        out += "\t\tallow " + f.allowed_values + "\n";
    if (!f.default_value.empty())
        out += "\t\tdefault " + f.default_value + "\n";
    if (!f.when.empty())
        out += "\t\twhen " + f.when + "\n";
    if (!f.lookup_object.empty())
        out += "\t\tlookup " + f.lookup_object + "\n";
    if (f.options & gen_option::optional)
        out += "\t\toptional\n";
    // Uppercase wins when both options are set, so at most one of the two clauses is written.
    if (f.options & gen_option::uppercase)
        out += "\t\tuppercase\n";
    else if (f.options & gen_option::lowercase)
        out += "\t\tlowercase\n";
}

// The drill program's statement: its first word quoted, the rest as its
// parameters.
std::string drill_statement(const std::string& drill)
{
    // "report a b" gives spl 'report' parameters a b. A name without a blank behind it takes the
    // early return, and a name followed only by blanks gets no parameters.
    const size_t word = drill.find_first_not_of(' ');
    const size_t blank = word == std::string::npos ? std::string::npos : drill.find(' ', word);
    if (blank == std::string::npos)
        return "\t\tspl '" + drill + "'";
    std::string line = "\t\tspl '" + drill.substr(0, blank) + "' ";
    const size_t rest = drill.find_first_not_of(' ', blank);
    if (rest != std::string::npos)
        line += "parameters " + drill.substr(rest);
    return line;
}

}  // namespace

// Places the pending fields one to a row from g.start_row. It runs again for each continuation
// unit, where the written flag leaves only the remaining fields. A field that finds no row keeps
// its coordinates at 0, which overflows() takes as the sign that another unit is needed.
int layout_screen_fields(bool announce)
{
    gen_state& g = gen();
    // In a window the fields start two columns right of its left edge and end at row to_row - 2;
    // on the full screen they start at column 3 and end at row 21.
    const int left = g.windowed ? g.from_column + 2 : 3;
    const int bound = g.windowed ? g.to_row - 1 : 22;
    std::vector<int> next_free(size_t(std::max(bound, 0) + 1), left);
    g.right_edge = 0;
    int row = g.start_row;
    int widest = 0, largest_column = 0;
    bool warned = false;
    std::vector<gen_field*> laid;
    // Lines the fields up behind the longest prompt. From column 3, prompts of 6 and 11 characters
    // put their fields at columns 10 and 15, and both then move to 15. A field that would pass
    // column 80 there stays behind its own prompt.
    auto align = [&] {
        g.right_edge = largest_column + widest;
        for (gen_field* f : laid)
            if (largest_column + f->display_width <= 80)
                f->field_column = largest_column;
    };
    for (gen_field& f : g.fields) {
        if (!pending(f))
            continue;
        f.prompt_row = f.prompt_column = f.field_row = f.field_column = 0;
        while (row < bound && next_free[size_t(row)] > left)
            ++row;
        if (row >= bound) {
            if (announce && !warned) {
                show_message_ack("%s", message_text(GEN_CANT_FIT_ONE));
                warned = true;
            }
            continue;
        }
        f.prompt_row = f.field_row = row;
        f.prompt_column = left;
        f.field_column = left + int(f.prompt.size()) + 1;
        next_free[size_t(row)] = f.field_column + f.display_width;
        widest = std::max(widest, f.display_width);
        largest_column = std::max(largest_column, f.field_column);
        g.right_edge = std::max(g.right_edge, largest_column + f.display_width);
        laid.push_back(&f);
        ++row;
    }
    // The longest prompt is known only after all fields are placed, so the fields are moved after
    // the loop.
    align();
    return 1;
}

// Appends the unit's opening clauses, up to the place where the prompts follow. The layout has to
// be done before, because overflows() and g.right_edge depend on it.
void write_screen_header(std::string& out)
{
    gen_state& g = gen();
    const bool screen = !g.procedure;
    const bool overflow = overflows();
    out += "\n";
    out += (screen ? "screen " : "procedure ") + g.unit_name + (g.sequence > 1 ? std::to_string(g.sequence) : "") + "\n";
    if (screen) {
        std::string allowed = "\tallowed ";
        // A continuation unit lists do-nothing and no access modes, since write_screen_unit() has
        // cleared mode_bits by then.
        if (g.sequence > 1)
            allowed += "do-nothing ";
        const std::pair<int, const char*> modes[] = {{gen_mode::search, "search "},   {gen_mode::entry, "entry "},
                                                     {gen_mode::remove, "remove "},   {gen_mode::correct, "correct "},
                                                     {gen_mode::get_first, "get-first "}};
        for (const auto& [bit, word] : modes)
            if (g.mode_bits & bit)
                allowed += word;
        if (g.go_screen && g.writing_review)
            allowed += "go-screen ";
        if (g.go_drill && !g.drill_program.empty())
            allowed += "go-drill ";
        if (overflow)
            allowed += "do-" + next_unit_name();
        out += allowed + "\n";
        // Only the first unit of a chain and a review screen name the primary object; the same
        // test guards the condition below.
        if ((g.sequence == 1 || g.writing_review) && !g.objects.empty()) {
            out += "\tprimary " + first_object();
            if (g.index_number > 0)
                out += " on index " + std::to_string(g.index_number);
            out += "\n";
        }
        // The number of grid lines follows from the window: start row 3 and last row 22 give 17.
        // Without a window it is 16 whatever the start row.
        if (g.writing_review)
            out += "\tdata-grid occurs " + std::to_string(g.windowed ? g.to_row - g.start_row - 2 : 16) + "\n";
    }
    // The first line carries the keyword and the others are indented under it; an empty first line
    // drops the whole condition.
    if ((g.sequence == 1 || g.writing_review) && !g.condition_lines.empty() && !g.condition_lines[0].empty()) {
        out += "\twhen\t" + g.condition_lines[0] + "\n";
        for (size_t i = 1; i < g.condition_lines.size(); ++i)
            out += "\t\t" + g.condition_lines[i] + "\n";
    }
    if (g.windowed)
        out += "\twindow " + at_text(g.from_row, g.from_column) + " to " + at_text(g.to_row, g.to_column) + "\n";
    if (screen) {
        if (!g.windowed)
            out += "\twindow\n";
        // An empty title does not compile: a screen without a heading has
        // no title clause.
        if (!g.heading.empty())
            out += "\ttitle " + quoted(g.heading) + "\n";
        out += "before\n";
    }
    if (g.audit)
        out += "\taudit " + first_object() + "\n";
    // The frame begins one row above the fields. Start row 3, five fields and a right edge of 40
    // give a box from row 2, column 2 to row 8, column 41; it is held to row 22 and column 79.
    if (g.box && !g.windowed && g.start_row > 0 && !g.writing_review)
        out += "\tbox " + at_text(g.start_row - 1, 2) + " to " +
               at_text(std::min(g.start_row + int(g.fields.size()), 22), std::min(g.right_edge + 1, 79)) + "\n";
}

// Appends one unit to out, then calls itself for the next as long as pending fields have no place.
// The caller must have laid out the fields for the first unit. The message for added is set in the
// first call only, as the inner calls pass a null pointer.
void write_screen_unit(std::string& out, bool announce, std::string* added)
{
    gen_state& g = gen();
    const bool screen = !g.procedure;
    const bool overflow = overflows();
    const std::string next = next_unit_name();
    // The modes that lead to the next unit are declared ahead of the screen that lists them.
    // do-nothing serves all continuation units, so it is declared once, before the first.
    if (overflow && screen) {
        out += "mode do-" + next + " currency\n";
        if (g.sequence == 1)
            out += "mode do-nothing prompt \"Show\"\n\n";
    }
    write_screen_header(out);
    // These displays have to come before the loop that sets the written flag, or pending() would
    // drop them all.
    if (!g.writing_review)
        for (const gen_field& f : g.fields)
            if (placed(f) && pending(f))
                out += "\tdisplay " + quoted(prompt_text(f)) + " " + at_text(f.prompt_row, f.prompt_column) + "\n";
    if (screen)
        out += "detail\n";
    if (g.mode_bits & gen_mode::get_first)
        out += "\tif screenmode = get-first\n\t\tget " + first_object() +
               " first\n\t\trefresh\n\t\tcontinue\n\tendif\n";
    // The two screens of a pair differ only in the last letter of their names: in "cust-r" this
    // branch calls "cust-s", the name generate_screen() gives the normal screen.
    if (g.go_screen && g.writing_review) {
        std::string normal = g.unit_name;
        if (!normal.empty())
            normal.back() = 's';
        out += "\tif screenmode = go-screen\n\t\tdo " + normal + "\n\t\tcontinue\n\tendif\n";
    }
    if (g.go_drill && !g.drill_program.empty())
        out += "\tif screenmode = go-drill\n" + drill_statement(g.drill_program) + "\n\t\tcontinue\n\tendif\n";
    if (overflow && screen)
        out += "\tif screen-mode = do-" + next + "\n\t\tdo " + next + "\n\t\tcontinue\n\tendif\n";
    for (gen_field& f : g.fields)
        if (placed(f) && pending(f)) {
            f.flags |= gen_flag::written;
            field_clauses(out, f);
        }
    out += "\tconfirm\n";
    // The confirm block links the chain: a unit with a successor calls it, and a continuation unit
    // also gets an exit. A unit standing alone has neither.
    if (overflow || g.sequence > 1) {
        out += "\tbefore\n";
        if (screen)
            out += "\t\tif (screen-mode = entry or screen-mode = correct)\n";
        if (overflow)
            out += "\t\t\tdo " + next + " same once\n";
        if (g.sequence > 1)
            out += "\t\t\texit\n";
        if (screen)
            out += "\t\tendif\n";
    }
    if (g.sequence == 1 && screen && overflow)
        out += "\tafter\n\t\tif (screen-mode = entry or screen-mode = correct)\n\t\tendif\n";
    out += "\tend-confirm\n";
    if (announce && added)
        *added = message_text(screen ? GEN_SCREEN_ADDED : GEN_PROCEDURE_ADDED);
    // The order matters. The raised sequence names the new unit, the cleared mode_bits keep the
    // access modes and the get-first branch out of it, and the layout must have placed the
    // remaining fields before the call looks at them.
    if (overflow) {
        ++g.sequence;
        g.mode_bits = 0;
        layout_screen_fields(false);
        write_screen_unit(out, false, nullptr);
    }
}

// Returns 1 with a window of at least 6 rows and 5 columns, both edges counted, or the negative
// key that left the question. Up on the second corner returns to the first; on the first it goes
// back to the caller.
int ask_window_corners(int row, int column)
{
    gen_state& g = gen();
    win_rec* w = get_std_window(nullptr);
    print_at(w, 0, row, 0, message_text(GEN_FROM_CORNER));
    print_at(w, 0, row + 1, 0, message_text(GEN_TO_CORNER));
    // "22,80" gives 22 and 80. Without a comma the second number is 0, as is text that atoi()
    // cannot read, and the range checks refuse it.
    auto read_pair = [&](int& a, int& b) {
        const size_t comma = g.input.find(',');
        a = std::atoi(g.input.substr(0, comma).c_str());
        b = comma == std::string::npos ? 0 : std::atoi(g.input.substr(comma + 1).c_str());
    };
    for (int step = 0; step < 2;) {
        // A refused default must not be taken again without a key being read. With the first
        // corner in row 18, the default "22,80" fails because 22 is below 23, and under
        // take_defaults the loop would not end.
        auto refuse = [&](int message) {
            g.take_defaults = false;
            show_message_fmt("%s", message_text(message));
        };
        if (step == 0) {
            const int r = ask_text(w, row, column, 10, "1,1");
            if (r < 0)
                return r;
            read_pair(g.from_row, g.from_column);
            if (g.from_row < 1 || g.from_row > 21 || g.from_column < 1 || g.from_column > 75) {
                refuse(GEN_CORNER_RANGE);
                continue;
            }
            step = 1;
            continue;
        }
        const int r = ask_text(w, row + 1, column, 10, "22,80");
        if (going_back(r)) {
            step = 0;
            continue;
        }
        if (r < 0)
            return r;
        read_pair(g.to_row, g.to_column);
        if (g.to_row < 1 || g.to_row > 23 || g.to_column < 1 || g.to_column > 80)
            refuse(GEN_CORNER_RANGE);
        else if (g.to_row < g.from_row + 5)
            refuse(GEN_TO_ROW_SMALL);
        else if (g.to_column < g.from_column + 4)
            refuse(GEN_TO_COLUMN_SMALL);
        else
            step = 2;
    }
    return 1;
}

// With choose_first the fields are chosen before the target file and the form, otherwise after
// them. The result is 0 both after writing and when no field was chosen, so it does not tell
// whether a unit was written.
int generate_screen(bool choose_first)
{
    gen_state& g = gen();
    const bool review_form = g.review || g.review_and_normal;
    if (choose_first && (abandoned(choose_object_and_fields(0, 0, 0)) || chosen_field_count() == 0))
        return 0;
    // When the fields are chosen later, the file is asked for only if the target is a directory;
    // otherwise the target already set is used.
    if (choose_first || g.target_is_directory) {
        const int r = ask_target_file();
        if (r != 1)
            return r;
    }
    g.unit_name.clear();
    g.heading.clear();
    g.start_row = 3;
    win_rec* w = get_std_window(nullptr);
    clear_std_window();
    // The form: its rows by kind.
    int mode_row = -1, start_row = 6, description_row = 7, box_row = 8, window_row = 9;
    if (g.procedure) {
        print_at(w, 0x20, 0, 30, message_text(GEN_PROCEDURE_TITLE));
        print_at(w, 0, 3, 0, message_text(GEN_PROCEDURE_NAME));
        start_row = 5, description_row = 6, box_row = 7, window_row = 8;
    } else {
        print_at(w, 0x20, 0, 31, message_text(GEN_SCREEN_TITLE));
        print_at(w, 0, 3, 0, message_text(GEN_SCREEN_NAME));
        mode_row = 5;
        print_at(w, 0, 5, 0, message_text(GEN_ACCESS_MODES));
        if (review_form)
            description_row = box_row = -1, window_row = 7;
    }
    print_at(w, 0, 4, 0, message_text(GEN_SCREEN_HEADING));
    print_at(w, 0, start_row, 0, message_text(GEN_START_ROW));
    if (description_row >= 0) {
        print_at(w, 0, description_row, 0, message_text(GEN_FULL_DESCRIPTION));
        print_at(w, 0, box_row, 0, message_text(GEN_BOX_FIELDS));
    }
    print_at(w, 0, window_row, 0, message_text(g.procedure ? GEN_PROCEDURE_WINDOW : GEN_FULL_SCREEN));

    // These names stand in the order of the questions, because the loop moves with ++step and
    // --step.
    enum { name, heading, modes, start, description, box, window, corners, done };
    for (int step = name; step != done;) {
        int r = 1;
        switch (step) {
        case name: r = ask_unit_name(w, 3, 33, false); break;
        case heading:
            r = ask_text_opt(w, 4, 33, 44, "");
            g.heading = g.input;
            break;
        case modes:
            // Here continue goes straight to the next round of the loop, past the ++step below, so
            // the step set here is asked next.
            if (mode_row < 0) {
                step = start;
                continue;
            }
            r = ask_modes(w, mode_row, 33, false);
            break;
        case start:
            r = ask_text(w, start_row, 33, 2, "3");
            if (r >= 0) {
                const int value = std::atoi(g.input.c_str());
                if (value < 0 || value > 21) {
                    g.take_defaults = false;
                    show_message_fmt("%s", message_text(GEN_ROW_RANGE));
                    continue;
                }
                g.start_row = value;
            }
            break;
        case description:
            if (description_row < 0) {
                step = window;
                continue;
            }
            r = ask_yes_no_entry(w, description_row, 33, false);
            if (r >= 0)
                g.use_full_description = r == 1;
            break;
        case box:
            r = ask_yes_no_entry(w, box_row, 33, false);
            if (r >= 0)
                g.box = r == 1;
            break;
        case window:
            r = ask_yes_no_entry(w, window_row, 33, !g.procedure);
            // The question has opposite senses: yes means a window for a procedure but the full
            // screen for a screen, where no sets g.windowed.
            if (r >= 0)
                g.windowed = g.procedure ? r == 1 : r == 0;
            break;
        case corners:
            if (!g.windowed) {
                step = done;
                continue;
            }
            r = ask_window_corners(window_row + 1, 33);
            break;
        }
        if (abandoned(r))
            return r;
        // In a review form, going back from the window question passes over box and description
        // and lands on the start row. At the first question the step stays at name.
        if (going_back(r)) {
            // Back over the questions this form does not ask.
            do
                --step;
            while (step > name && ((step == modes && mode_row < 0) ||
                                   ((step == description || step == box) && description_row < 0)));
            if (step < name)
                step = name;
            continue;
        }
        ++step;
    }
    // A start row outside the window is moved into it. For a window from row 5 to row 20, start
    // row 3 becomes 6, or 7 when there is a heading.
    if (g.windowed && (g.start_row <= g.from_row || g.start_row >= g.to_row - 1))
        g.start_row = g.from_row + (g.heading.empty() ? 1 : 2);
    // These fields were chosen before the description question was answered, so their prompts are
    // set from the descriptions now.
    if (choose_first && g.use_full_description && !review_form)
        for (gen_field& f : g.fields)
            f.prompt = f.description + index_text(f.index) + " :";
    if (!choose_first && (abandoned(choose_object_and_fields(0, 0, 0)) || chosen_field_count() == 0))
        return 0;

    std::string out, added;
    g.sequence = 1;
    const int first_column = g.windowed ? g.from_column + 2 : 2;
    const int last_column = g.windowed ? g.to_column : 80;
    // The pair shares one name: "cust" becomes "cust-r" for the review screen and then "cust-s"
    // for the normal one. The review screen is written first, and its placement is replaced by the
    // second layout.
    if (g.review_and_normal) {
        g.go_screen = true;
        out += "mode go-screen prompt is \"Screen\"\n";
        g.unit_name += "-r";
        g.start_column = g.start_row;  // the grid's titles stand on the start row
        // No message here: fields left out of the grid still get a place on the normal screen or
        // its continuation units.
        layout_fields(first_column, last_column, false);
        g.writing_review = true;
        write_screen_unit(out, false, nullptr);
        g.writing_review = false;
        // Clears the traces of the review unit. With the written flags left on, the normal screen
        // would skip the fields that stand in the grid, and cut prompts would be shown short.
        for (gen_field& f : g.fields) {
            if (f.flags & gen_flag::prompt_shortened)
                f.prompt = f.full_prompt;
            f.flags &= ~(gen_flag::written | gen_flag::prompt_shortened);
        }
        g.sequence = 1;
        g.unit_name.back() = 's';
        layout_screen_fields(true);
        write_screen_unit(out, true, &added);
    } else if (g.review) {
        g.start_column = g.start_row;
        layout_fields(first_column, last_column, true);
        g.writing_review = true;
        write_screen_unit(out, true, &added);
        g.writing_review = false;
    } else {
        layout_screen_fields(true);
        write_screen_unit(out, true, &added);
    }
    // All units are collected in out and appended in one call, and the message appears only when
    // that has succeeded.
    if (append_to_target(out) && !added.empty())
        show_message_ack("%s '%s'", added.c_str(), g.target_name.c_str());
    close_target_file();
    return 0;
}

}  // namespace quo
