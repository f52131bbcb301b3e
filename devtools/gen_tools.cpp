// The program generator's launches of other tools for chosen objects: the
// file integrity check, the copy between an object and a flat file (and the
// conversion procedure of a flat file), the table tool; and run_in_window,
// through which it starts every tool.
#include "devtools/gen_state.h"

#include <cstdio>
#include <unistd.h>

#include "base/messages.h"
#include "base/programs.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "devtools/gen_message_numbers.h"
#include "platform/files.h"
#include "screenpaint/paintkit/dict_choice.h"

namespace quo {

namespace {

win_rec* std_win() { return get_std_window("quogen"); }

// One character at row and column: the character, 0 for an empty answer,
// or the negative key.
int ask_letter(win_rec* w, int row, int column)
{
    // Room for one character and its terminator; an empty answer leaves the terminator in front,
    // which is returned as 0.
    char answer[2] = "";
    const int r = accept_text(w, 0, row, column, answer, 1);
    if (r < 0)
        return r;
    return answer[0];
}

// The chooser in multi-object mode; false when it was left without a
// chosen object.
bool choose_objects(int required, chooser_position start = {})
{
    gen_state& g = gen();
    g.multi_object = true;
    g.required_count = required;
    const int r = choose_object_and_fields(start.row, start.column, start.first_entry);
    g.multi_object = false;
    g.required_count = 0;
    return !abandoned(r) && chosen_object_count() > 0;
}

// The pointer leads into gen().objects and holds only until that list changes. It is null when
// every entry is deselected, which callers rule out by checking the chosen count first.
const gen_object* first_chosen_object()
{
    for (const gen_object& o : gen().objects)
        if (!(o.flags & gen_flag::deselected))
            return &o;
    return nullptr;
}

// The copy utility between one chosen object and the flat file.
void copy_flat_file(bool to_flat)
{
    gen_state& g = gen();
    win_rec* w = std_win();
    while (true) {
        print_at(w, 0, 11, 0, message_text(GEN_FLAT_NAME));
        const int r = ask_text(w, 11, 20, 0, g.flat_name);
        if (r < 0) {
            clear_window_area(w, 11, 0, 1, 80, 0);
            return;
        }
        const bool exists = platform::path_exists(g.input);
        // The two directions need opposite things: copying out refuses a name that already exists,
        // copying in refuses one that doesn't.
        if (to_flat && exists) {
            show_message_fmt("%s %s %s", message_text(GEN_FILE), g.input.c_str(), message_text(GEN_ALREADY_EXISTS));
            continue;
        }
        if (!to_flat && !exists) {
            show_message_fmt("%s %s %s", message_text(GEN_FILE), g.input.c_str(), message_text(GEN_NOT_FOUND));
            continue;
        }
        g.flat_name = g.input;
        break;
    }
    if (!choose_objects(1))
        return;
    const gen_object* o = first_chosen_object();
    g.tool_arguments = {g.install_root + "bin/quocopy"};
    if (g.local_dictionary_in_use)
        g.tool_arguments.insert(g.tool_arguments.end(), {"-d", g.local_dictionary});
    // The source goes before the destination, with "-" ahead of the flat name: object stock and
    // file out.txt give "stock - out.txt" one way and "- out.txt stock" the other.
    if (to_flat) {
        g.tool_arguments.insert(g.tool_arguments.end(), {o->name, "-", g.flat_name});
    } else {
        g.tool_arguments.insert(g.tool_arguments.end(), {"-", g.flat_name, o->name});
        // copy_and_convert reads this flag on its next pass and then offers to delete the flat
        // file.
        g.ask_remove_flat = true;
    }
    clear_std_window();
    run_in_window(false, true);
}

// The conversion procedure of a flat file's fields.
void generate_flat_conversion()
{
    gen_state& g = gen();
    if (ask_target_file() != 1)
        return;
    show_message_ack("%s", message_text(GEN_SELECT_FLAT_FIELDS));
    // The chooser's inputs are shared state, so all three are set here: plain field choice, no
    // field dialogs and no object limit.
    g.field_dialogs = false;
    g.required_count = 0;
    g.multi_object = false;
    const int r = choose_object_and_fields(0, 0, 0);
    if (!abandoned(r) && chosen_field_count() > 0)
        generate_conversion();
}

}  // namespace

// Runs the program in g.tool_arguments, which the caller fills beforehand with the program first.
// A full-screen window is open for the length of the call. The result is 0 for success and -1 for
// a window or tool failure.
int run_in_window(bool wait, bool interactive)
{
    gen_state& g = gen();
    win_rec* w = new_window(nullptr, 0, screen().screen_lines, screen().screen_columns, 0, 0);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        set_message_fmt("%s", message_text(GEN_NO_WINDOW));
        return -1;
    }
    // The array borrows the strings' own storage, so g.tool_arguments must not change until the
    // command call returns. The null pointer marks the end of the list.
    std::vector<const char*> argv;
    for (const std::string& a : g.tool_arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int status;
    // wait is tested first, so interactive matters only when wait is false.
    if (wait)
        status = run_command(argv.data());
    else if (interactive)
        status = run_screen_command(argv.data());
    else
        status = start_command(argv.data());
    free_window(w);
    // A tool that could not start, ended with a status or was ended by a
    // signal has failed.
    return status != 0 ? -1 : 0;
}

// Goes through the chosen objects one at a time. Several tools can be run on the same object,
// because only N moves on to the next one; Home or PgUp ends the whole pass.
void check_integrity()
{
    gen_state& g = gen();
    if (!choose_objects(0))
        return;
    win_rec* w = std_win();
    clear_std_window();
    print_at(w, 0x20, 0, 30, message_text(GEN_INTEGRITY_TITLE));
    print_at(w, 0, 3, 0, message_text(GEN_OBJECT));
    const int options[] = {GEN_CHECK, GEN_REBUILD, GEN_STATISTICS, GEN_NEXT_OBJECT};
    for (int i = 0; i < 4; ++i)
        print_at(w, 0, 5 + i, 0, message_text(options[i]));
    print_at(w, 0, 10, 0, message_text(GEN_ENTER_OPTION));
    // The loop walks a copy, so changes to g.objects while tools run can't disturb it.
    const std::vector<gen_object> chosen = g.objects;
    for (const gen_object& o : chosen) {
        if (o.flags & gen_flag::deselected)
            continue;
        // Clears columns 9 to 79, so a short name leaves no tail of a longer one before it.
        clear_window_area(w, 3, 9, 1, 71, 0);
        print_at(w, 0, 3, 9, o.name.c_str());
        while (true) {
            const int c = ask_letter(w, 10, 22);
            if (c == key::home || c == key::page_up)
                return;
            // An empty answer or any other negative key asks again without a message.
            if (c <= 0)
                continue;
            if (c == 'N' || c == 'n')
                break;
            // Check and rebuild run the same program and differ only in -n or -y. The tools here
            // get the object's expanded file name, not its dictionary name.
            if (c == 'C' || c == 'c' || c == 'R' || c == 'r')
                g.tool_arguments = {"quocheck", (c == 'C' || c == 'c') ? "-n" : "-y", o.file_name};
            else if (c == 'S' || c == 's')
                g.tool_arguments = {g.install_root + "bin/quostat", o.file_name};
            else {
                show_message_fmt("%s", message_text(GEN_INVALID_OPTION));
                continue;
            }
            run_in_window(true, false);
        }
    }
}

// Each pass of the outer loop redraws the whole menu, since the actions use the same screen; the
// inner loop repeats only the letter question. Home or PgUp at that question is the way out.
void copy_and_convert()
{
    gen_state& g = gen();
    while (true) {
        win_rec* w = std_win();
        clear_std_window();
        print_at(w, 0x20, 0, 29, message_text(GEN_COPY_TITLE));
        print_at(w, 0, 3, 0, message_text(GEN_OBJECT_TO_FLAT));
        print_at(w, 0, 4, 0, message_text(GEN_FLAT_TO_OBJECT));
        print_at(w, 0, 5, 0, message_text(GEN_CONVERSION));
        print_at(w, 0, 9, 0, message_text(GEN_ENTER_COPY_OPTION));
        if (g.ask_remove_flat) {
            print_at(w, 0, 11, 0, message_text(GEN_REMOVE_FLAT));
            // No is the default, and unlink is reached only after an explicit yes.
            if (ask_yes_no_entry(w, 11, 24, false) == 1 && ::unlink(g.flat_name.c_str()) != 0)
                show_message_ack("%s %s", message_text(GEN_CANT_REMOVE), g.flat_name.c_str());
            clear_window_area(w, 11, 0, 1, 80, 0);
        }
        // Cleared whatever the answer was, so one copy from a flat file leads to one offer.
        g.ask_remove_flat = false;
        g.take_defaults = false;
        bool again = true;
        while (again) {
            // Assumes the letter will be handled; only an empty or invalid answer turns the repeat
            // back on. After an action the inner loop ends and the menu is drawn afresh.
            again = false;
            const int c = ask_letter(w, 9, 22);
            if (c == key::home || c == key::page_up)
                return;
            if (c <= 0) {
                again = true;
            } else if (c == 'O' || c == 'o' || c == 'F' || c == 'f') {
                copy_flat_file(c == 'O' || c == 'o');
            } else if (c == 'G' || c == 'g') {
                generate_flat_conversion();
            } else {
                show_message_fmt("%s", message_text(GEN_INVALID_OPTION));
                again = true;
            }
        }
    }
}

// Alternates between choosing one object and running the table tool on it, until the chooser is
// left without a choice.
void maintain_object_files()
{
    gen_state& g = gen();
    chooser_position at;
    while (true) {
        const bool chosen = choose_objects(1, at);
        // The chooser's cursor is kept before the tool runs, so the next pass reopens the list at
        // the same place instead of at the top.
        at = g.position;
        if (!chosen || chosen_object_count() != 1)
            return;
        // The count test above guarantees an object here, so the pointer can be followed without a
        // null check.
        g.tool_arguments = {g.install_root + "bin/quoobject", "-o", first_chosen_object()->name, "-d",
                            dict_choice().location};
        run_in_window(false, true);
    }
}

}  // namespace quo
