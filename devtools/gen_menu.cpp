// The menu generator: the MENU ADDITION forms ask for a menu's name and
// heading, its options and each option's statements, and one MENU unit is
// appended to the target file.
#include "devtools/gen_state.h"

#include <cctype>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "devtools/gen_message_numbers.h"

namespace quo {

namespace {

// Collects a menu's name, heading and options in forms and appends one finished menu unit to the
// target file. generate_menu fills a menu_run by calling add_menu_option until it stops, and that
// in turn calls add_menu_statement for the statements of one option. The text is gathered as
// ready-made source lines, and menu_text turns them into the unit once the number of options is
// known, because the layout depends on it. This limit is the most options that layout is asked to
// place. Prompts report their results through return codes, and typed text arrives in the shared
// state.
constexpr int max_options = 38;

// generate_menu makes a new one each time it starts from the name form. option_forms can run ahead
// of options, because a form whose option was dropped for lack of statements still counts.
struct menu_run {
    std::vector<std::string> lines;  // an option line has no line end; every other line has one
    int options = 0;                 // options added
    int option_forms = 0;            // option forms entered
};

bool going_back(int r) { return r == key::up || r == key::left; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The prompts of a statement form in order: ask(step) asks one and gives
// its result. Up goes back a prompt (from the first it is the form's
// result); an abandon is the form's result; 1 when all were answered.
template <typename Ask>
int run_statement_form(int steps, Ask ask)
{
    // Any result other than an abandon or a step back moves on, including 0, which is how a "no"
    // to a yes-or-no prompt is accepted.
    for (int step = 0; step < steps;) {
        const int r = ask(step);
        if (abandoned(r))
            return r;
        if (going_back(r)) {
            // A left arrow at the first prompt is also reported as key::up, so callers see one
            // code for leaving the form backwards.
            if (step == 0)
                return key::up;
            --step;
            continue;
        }
        ++step;
    }
    return 1;
}

// C, S or E: a command, a 4GL program or an enquiry, with its home
// directory, background flag and parameters.
int add_run_statement(win_rec* w, char letter, std::vector<std::string>& lines)
{
    gen_state& g = gen();
    // Row 9 still shows the list of statement letters from the caller, and it is cleared before
    // this form appears.
    clear_window_area(w, 9, 2, 1, 76, 0);
    print_at(w, 0, 4, 2, message_text(letter == 'C' ? GEN_COMMAND_LABEL : GEN_FILE_NAME_LABEL));
    print_at(w, 0, 5, 2, message_text(GEN_HOME_LABEL));
    print_at(w, 0, 6, 2, message_text(GEN_BACKGROUND_LABEL));
    print_at(w, 0, 7, 2, message_text(GEN_PARAMETERS_LABEL));
    std::string name, home, parameters;
    bool background = false;
    // The answers go into locals and no line is added until the whole form is complete, so leaving
    // halfway adds nothing to the menu.
    const int form = run_statement_form(4, [&](int step) {
        int r = 0;
        switch (step) {
        case 0: r = ask_text(w, 4, 24, 53, ""); name = g.input; break;
        case 1: r = ask_text_opt(w, 5, 24, 53, ""); home = g.input; break;
        case 2: r = ask_yes_no_entry(w, 6, 24, false); background = r == 1; break;
        case 3: r = ask_text_opt(w, 7, 24, 53, ""); parameters = g.input; break;
        }
        return r;
    });
    if (form != 1)
        return form;
    // Any letter other than C or S gives an enquiry, so the caller has to filter the letters. S
    // with the name pay gives the line spl "pay".
    const char* verb = letter == 'C' ? "\t\tcommand " : letter == 'S' ? "\t\tspl " : "\t\tenquiry ";
    lines.push_back(verb + quoted(name) + "\n");
    if (!home.empty())
        lines.push_back("\t\t\thome " + quoted(home) + "\n");
    if (background)
        lines.push_back("\t\t\tbackground\n");
    if (!parameters.empty()) {
        lines.push_back("\t\t\tparameters are\n");
        // The parameters go out as typed, without added quotes, unlike the name and the home
        // directory.
        lines.push_back("\t\t\t" + parameters + "\n");
    }
    return 1;
}

// D: a do statement of a screen, menu or procedure in its modes.
int add_do_statement(win_rec* w, std::vector<std::string>& lines)
{
    gen_state& g = gen();
    print_at(w, 0, 4, 2, message_text(GEN_DO_NAME_LABEL));
    print_at(w, 0, 5, 2, message_text(GEN_DO_MODE_LABEL));
    const int form = run_statement_form(
        2, [&](int step) { return step == 0 ? ask_unit_name(w, 4, 34, true) : ask_modes(w, 5, 34, true); });
    if (form != 1)
        return form;
    // The name and the modes are taken from the shared state after the form, where the two prompts
    // left them, so no other prompt may come in between.
    std::string line = "\t\tdo " + g.unit_name;
    const std::pair<int, const char*> words[] = {{gen_mode::entry, " entry"},
                                                 {gen_mode::correct, " correct"},
                                                 {gen_mode::remove, " remove"},
                                                 {gen_mode::search, " search"},
                                                 {gen_mode::same, " same"}};
    // The words follow the order of the table and not the order of choosing: the entry and search
    // bits with the unit pay give "do pay entry search".
    for (const auto& [bit, word] : words)
        if (g.mode_bits & bit)
            line += word;
    lines.push_back(line + "\n");
    lines.push_back("\t\trefresh\n");
    return 1;
}

// O: up to six lines of free statements; an empty line ends them.
int add_other_statements(win_rec* w, std::vector<std::string>& lines)
{
    gen_state& g = gen();
    // The sixth line is typed on row 9, where the list of statement letters stands, so that row
    // has to be cleared first.
    clear_window_area(w, 9, 2, 1, 76, 0);
    print_at(w, 0, 4, 2, message_text(GEN_OTHER_LABEL));
    std::vector<std::string> typed;
    for (int line = 0; line < 6;) {
        const int r = ask_text_opt(w, 4 + line, 14, 63, "");
        if (abandoned(r))
            return r;
        if (going_back(r)) {
            if (line == 0)
                return key::up;
            --line;
            typed.resize(size_t(line));
            continue;
        }
        if (g.input.empty())
            break;
        // A line is cut to 70 characters before it is kept.
        typed.push_back(g.input.substr(0, 70));
        ++line;
    }
    for (const std::string& t : typed)
        lines.push_back("\t\t" + t + "\n");
    return 1;
}

// Returns 1 when a statement was completed, or the abandon code. Stepping back does not leave this
// function: both at the type prompt and from the first prompt of a statement form it leads to the
// type prompt again.
int add_menu_statement(win_rec* w, int number, std::vector<std::string>& lines)
{
    gen_state& g = gen();
    print_at(w, 0, 1, 74, std::to_string(number).c_str());
    while (true) {
        clear_window_area(w, 4, 1, 6, 78, 0);
        print_at(w, 0, 9, 2, "(D)o, (C)ommand, (S)pl, (E)nquiry, (O)ther");
        int r = ask_text(w, 3, 19, 1, "D");
        if (abandoned(r))
            return r;
        if (r < 0)
            continue;
        const char letter = char(std::toupper(static_cast<unsigned char>(g.input.empty() ? 'D' : g.input[0])));
        switch (letter) {
        case 'C':
        case 'S':
        case 'E': r = add_run_statement(w, letter, lines); break;
        case 'D': r = add_do_statement(w, lines); break;
        case 'O': r = add_other_statements(w, lines); break;
        default:
            g.take_defaults = false;
            show_message_fmt("%s", message_text(GEN_INVALID_STATEMENT));
            // Inside the switch this continues the enclosing while loop, which clears the form
            // area and asks for the type again.
            continue;
        }
        if (going_back(r))
            continue;
        if (abandoned(r))
            return r;
        return 1;
    }
}

// One option: its text, security and help, then its statements. 1 for the
// next option, 0 when no more may be added, or the abandon code.
int add_menu_option(win_rec* w, menu_run& m)
{
    gen_state& g = gen();
    while (true) {
        ++m.option_forms;
        print_at(w, 0, 7, 74, std::to_string(m.option_forms).c_str());
        clear_window_area(w, 8, 13, 4, 65, 0);
        std::string text, security, help;
        for (int step = 0; step < 3;) {
            int r = 0;
            switch (step) {
            case 0: r = ask_text(w, 9, 13, 38, ""); break;
            case 1: r = ask_text_opt(w, 10, 13, 1, ""); break;
            case 2: r = ask_text_opt(w, 11, 13, 64, ""); break;
            }
            if (abandoned(r))
                return r;
            if (going_back(r)) {
                // There is nothing before the first prompt, so going back there just asks for the
                // option text again.
                if (step > 0)
                    --step;
                continue;
            }
            // The security level is one digit from 1 to 9 or left empty; 0 and letters are refused
            // and the same prompt is repeated.
            if (step == 1 && !g.input.empty() && (g.input[0] < '1' || g.input[0] > '9')) {
                g.take_defaults = false;
                show_message_fmt("%s", message_text(GEN_SECURITY_RANGE));
                continue;
            }
            (step == 0 ? text : step == 1 ? security : help) = g.input;
            ++step;
        }
        // This marks where the option's lines begin, so that they can all be removed if it ends up
        // without statements.
        const size_t first_line = m.lines.size();
        // The line is left open because menu_text adds the option's screen position to it, which
        // is known only after the last option.
        m.lines.push_back("\toption " + quoted(text));
        if (!security.empty())
            m.lines.push_back("\t\tsecurity " + security + "\n");
        if (!help.empty())
            m.lines.push_back("\t\thelp " + quoted(help) + "\n");
        m.lines.push_back("\n");

        int statements = 0;
        int r = 0;
        win_rec* sw = gen_popup(11, 12, true);
        if (sw) {
            print_at(sw, 0x20, 1, 30, message_text(GEN_STATEMENT_ADDITION));
            print_at(sw, 0, 1, 57, message_text(GEN_STATEMENT_NUMBER));
            print_at(sw, 0, 3, 2, message_text(GEN_STATEMENT_TYPE));
            // The number shown is that of the statement being asked for. The lines go straight
            // into the menu, and the loop ends when the statement form is abandoned.
            while ((r = add_menu_statement(sw, statements + 1, m.lines)) == 1) {
                ++statements;
                set_message_fmt("%s", message_text(GEN_STATEMENT_ADDED));
            }
            free_window(sw);
        }
        // An option needs at least one statement to be kept, except when the statement window
        // could not be opened; then it is kept as it stands.
        if (statements > 0 || !sw) {
            // The 38th option brings the count to the limit, so it is kept but 0 is returned and
            // no further form is offered.
            if (++m.options < max_options)
                return 1;
            show_message_ack("%s", message_text(GEN_NO_MORE_OPTIONS));
            return 0;
        }
        // Without a statement the option's text, security and help lines are taken out again, and
        // the loop offers a new option form. Only on the very first form does the home key pass
        // through, which lets generate_menu leave altogether.
        m.lines.resize(first_line);
        if (m.option_forms == 1 && r == key::home)
            return key::home;
    }
}

// The options' places on the menu screen and the box around them.
struct menu_layout {
    std::vector<std::string> positions;
    int top = 0, left = 0, bottom = 0, right = 0;
};

// Up to 9 options stand in one column on every second row, up to 18 in two such columns, and more
// in two columns on consecutive rows. For n = 11 the rows run 4, 6 and so on to 14, which puts six
// options at column 3 and five at column 42. For n = 38 the rows run from 3 to 22, with 20 options
// and then 18, and the box ends on row 23.
menu_layout place_menu_options(int n)
{
    menu_layout l;
    int first_row = 4, last_row = 0, step = 2, first_column = 0;
    if (n <= 9) {
        last_row = 2 * n + 3;
        first_column = 20;
        l = {{}, 3, 18, 2 * n + 4, 59};
    } else if (n <= 18) {
        last_row = n + 3;
        first_column = 3;
        l = {{}, 3, 1, n + 4, 79};
    } else {
        first_row = 3;
        last_row = n / 2 + 3;
        step = 1;
        first_column = 3;
        l = {{}, 2, 1, n / 2 + 4, 79};
    }
    // Columns are filled from top to bottom, and both loops stop at n positions, so the last
    // column may be shorter. Position k belongs to the k-th option entered.
    for (int column = first_column; int(l.positions.size()) < n; column += 39)
        for (int row = first_row; row <= last_row && int(l.positions.size()) < n; row += step)
            l.positions.push_back(" " + at_text(row, column) + "\n");
    return l;
}

std::string menu_text(const menu_run& m, const std::string& name, const std::string& heading)
{
    std::string out = "\nmenu " + name + "\n\nbefore\n\tclear\n";
    if (!heading.empty())
        out += "\tdisplay " + quoted(heading) + " " + at_text(1, 40 - int(heading.size()) / 2) + " inverse\n";
    const menu_layout l = place_menu_options(m.options);
    out += "\tdisplay box " + at_text(l.top, l.left) + " to " + at_text(l.bottom, l.right) + "\n";
    out += "detail";
    size_t option = 0;
    for (const std::string& line : m.lines) {
        // An option line is recognised by one tab followed by the letter o. The other lines start
        // with two tabs or are a bare line end, so typed text cannot be mistaken for an option. A
        // new kind of line must keep to this, or it would use up a position meant for an option.
        if (line.size() > 1 && line[1] == 'o') {
            out += "\n" + line;
            if (option < l.positions.size())
                out += l.positions[option++];
        } else {
            out += line;
        }
    }
    out += "\tconfirm auto\n\tconfirmed\n\tend\n";
    return out;
}

}  // namespace

int generate_menu()
{
    gen_state& g = gen();
    // A directory given on the command line leaves no open file, so a file name is asked for
    // before the forms; any result but 1 is passed on to the caller.
    if (g.target_is_directory) {
        const int r = ask_target_file();
        if (r != 1)
            return r;
    }
    win_rec* w = get_std_window(nullptr);
    while (true) {
        menu_run m;
        clear_std_window();
        print_at(w, 0x20, 0, 33, message_text(GEN_MENU_TITLE));
        print_at(w, 0, 3, 2, message_text(GEN_MENU_NAME));
        print_at(w, 0, 4, 2, message_text(GEN_MENU_HEADING));
        std::string name, heading;
        for (int step = 0; step < 2;) {
            const int r = step == 0 ? ask_unit_name(w, 3, 14, true) : ask_text_opt(w, 4, 14, 63, "");
            if (abandoned(r)) {
                close_target_file();
                return 1;
            }
            // Going back from the heading returns to the name, and a 0 from the name prompt
            // repeats it, so the forms below are not reached without a result for the name.
            if (going_back(r) || (step == 0 && r == 0)) {
                step = 0;
                continue;
            }
            if (step == 0)
                name = g.unit_name;
            else
                heading = g.input;
            ++step;
        }
        draw_box(w, 0, 6, 0, 8, 79);
        print_at(w, 0x20, 7, 31, message_text(GEN_OPTION_ADDITION));
        print_at(w, 0, 7, 60, message_text(GEN_OPTION_NUMBER));
        print_at(w, 0, 9, 2, message_text(GEN_OPTION_LABEL));
        print_at(w, 0, 10, 2, message_text(GEN_SECURITY_LABEL));
        print_at(w, 0, 11, 2, message_text(GEN_HELP_LABEL));
        int r = 0;
        while ((r = add_menu_option(w, m)) == 1)
            set_message_fmt("%s", message_text(GEN_OPTION_ADDED));
        // Options already completed are written even if the last form was abandoned; that is the
        // normal way to finish a menu.
        if (m.options > 0) {
            if (append_to_target(menu_text(m, name, heading)))
                show_message_ack("%s '%s'", message_text(GEN_MENU_ADDED), g.target_name.c_str());
            close_target_file();
            return 1;
        }
        // With no option kept, the home key ends the generator. Any other code starts over at the
        // menu name with an empty menu_run.
        if (r == key::home) {
            close_target_file();
            return 1;
        }
        clear_window_area(w, 6, 0, 8, 80, 0);
    }
}

}  // namespace quo
