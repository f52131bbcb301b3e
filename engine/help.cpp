// The help keys: the pending help message, the field's documentation from
// its dictionary (shown in a window, or a manual page it names), and the
// program's manual.
#include "engine/help.h"

#include "base/bytes.h"
#include "base/messages.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "data/access/am.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "engine/code.h"
#include "engine/run_state.h"
#include "platform/env.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace quo {

namespace {

// One state serves every help key. current_item is the field whose documentation is still to be
// shown; last_item and last_text remember what was given, so that rearm_help can offer it again.
help_state the_help;

constexpr int key_help = -5, key_help_ctrl_f1 = -30;
constexpr int wide_screen = 80;
// The documentation records: type, number and line (big-endian), then the
// text; type 7 line 0 names a manual, type 2 lines 1, 2 ... are the text.
constexpr int doc_type_at = 0, doc_number_at = 2, doc_line_at = 4, doc_text_at = 6, doc_text_size = 80;
constexpr int doc_manual_type = 7, doc_text_type = 2;
constexpr int doc_window_lines = 14, doc_window_columns = 80, doc_window_row = 8;
constexpr int doc_page_end = 12;  // the first row past a page: 11 lines from row 1

// Clearing last_item as well keeps rearm_help from bringing back a field whose documentation could
// not be reached.
void forget_items()
{
    the_help.current_item = 0;
    the_help.last_item = 0;
}

// A documentation record of the open dictionaries: its text, or false.
bool read_doc(int type, int number, int line, std::string& text)
{
    std::vector<uint8_t> r(size_t(dict_record_size(dict_doc_table)), 0);
    put_be16(r.data() + doc_type_at, uint16_t(type));
    put_be16(r.data() + doc_number_at, uint16_t(number));
    put_be16(r.data() + doc_line_at, uint16_t(line));
    if (find_dict_doc(-1, r.data(), 1) < 0) return false;
    // A record found under another type, number or line counts as missing. The loop that collects
    // the text lines in show_doc_help relies on this to stop.
    if (get_be16(r.data() + doc_type_at) != type || get_be16(r.data() + doc_number_at) != number ||
        get_be16(r.data() + doc_line_at) != line)
        return false;
    const char* t = reinterpret_cast<const char*>(r.data() + doc_text_at);
    // The text may fill all 80 bytes with no terminator, so its length is bounded here.
    text.assign(t, strnlen(t, doc_text_size));
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return true;
}

// Opens the dictionary at a location for its documentation only; a file
// shortage closes the least used data file and tries again.
bool open_doc_dictionary(const std::string& location)
{
    dictionary_state& s = dictionaries();
    const int mask = s.mask;
    // The mask is narrowed for this open alone and put back below whether or not it succeeds.
    s.mask = dict_mask::doc;
    int r;
    // Each retry first has to close a data file; when none is left to close, the loop ends with r
    // still negative.
    while ((r = open_dictionary(location.c_str(), 1)) < 0 && (iserrno == 24 || iserrno == 104) &&
           close_lru_file(0, 0)) {
    }
    s.mask = mask;
    return r == 0 && s.count > 0 && s.dicts[s.count - 1].open[dict_doc_table];
}

// The text named by a header offset of the current program, "" for none.
std::string header_text(int at)
{
    const uint32_t t = u24_at(rs().code, at);
    return t ? code_text(t) : "";
}

std::string last_component(const std::string& path)
{
    // Trailing separators go first, so "/data/sales/" gives "sales" and not an empty name.
    std::string p = path;
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool same_letters(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The lines of the documentation in a window, 11 a page; false when the
// operator stopped the display.
bool show_doc_window(const std::string& name, const std::vector<std::string>& lines)
{
    win_rec* parent = rs().current_activation ? static_cast<win_rec*>(rs().current_activation->window) : nullptr;
    win_rec* w = new_window(parent, 0, doc_window_lines, doc_window_columns, doc_window_row, 0);
    if (!w || open_window(w, (std::string(message_text(MSG_HELP_FOR_FIELD)) + name).c_str()) != 0) {
        if (w) free_window(w);
        set_message_line("Can't allocate window for help info");
        // A window that cannot be opened does not count as stopped by the operator, so the caller
        // does not rearm the help.
        return true;
    }
    draw_box(w, 0, 0, 0, doc_window_lines, doc_window_columns);
    the_help.window_open = true;
    // HELP answers the OK button here: it reaches the wait as a key.
    const bool handled = entry().field_handles_help;
    entry().field_handles_help = true;
    // Text starts at column 2; in a window 80 wide this leaves 77 characters, columns 2 to 78, and
    // the box's right edge at column 79 is not overwritten.
    const size_t width = size_t(std::min(int(w->width) - 3, 79));
    bool stopped = false;
    int row = 1;
    for (const std::string& line : lines) {
        print_at(w, 0, row, 2, line.substr(0, width).c_str());
        // Rows 1 to 11 take text. The eleventh line moves row to 12, which ends the page and waits
        // for the operator.
        if (++row < doc_page_end) continue;
        const int answer = wait_ok_button(w);
        if (answer < 0) {
            if (answer == key_help) show_context_help();
            stopped = true;
            break;
        }
        clear_window(w);
        draw_box(w, 0, 0, 0, doc_window_lines, doc_window_columns);
        row = 1;
    }
    // The last page has its own wait. Its answer may open the manual but does not mark the display
    // as stopped, since every line has been shown.
    if (!stopped && wait_ok_button(w) == key_help) show_context_help();
    entry().field_handles_help = handled;
    free_window(w);
    the_help.window_open = false;
    return !stopped;
}

}  // namespace

help_state& help() { return the_help; }
void reset_help_state() { the_help = help_state(); }

// Looks for a dictionary by its last path component alone, ignoring case: for "/old/SALES" a
// QUODICT of "/srv/sales" gives "/srv/sales". With no match the bare name is returned, cut to 19
// characters.
std::string find_doc_dictionary(const std::string& location)
{
    const std::string wanted = last_component(location);
    for (const char* var : {"QUODICT", "QUOUSRDICT"}) {
        const std::string value = platform::env_or_empty(var);
        if (!value.empty() && same_letters(last_component(value), wanted)) return value;
    }
    return wanted.substr(0, 19);
}

void rearm_help()
{
    the_help.pending = the_help.last_text;
    the_help.current_item = the_help.last_item;
}

int show_context_help()
{
    const program_ctx* p = rs().current;
    if (!p) return 0;
    if (!p->help_context.empty())
        open_manual(p->help_context.c_str(), p->help_context_number);
    else
        open_manual("quolan", 0);
    return 1;
}

// Returns 1 when a manual or the documentation was given, and 0 to let give_help go on to its next
// source. A help file set in the state comes before the dictionary.
int show_doc_help()
{
    help_state& h = the_help;
    if (!h.current_item || !rs().code) {
        h.last_item = 0;
        return 0;
    }
    if (!h.help_file.empty()) {
        open_manual(h.help_file.c_str(), h.help_topic);
        h.current_item = 0;
        h.found = 1;
        return 1;
    }
    const uint8_t* f = code_at(h.current_item, op_field::size);
    const int16_t dictionary = s16_at(f, op_field::origin);
    const int number = u16_at(f, op_field::dict_id);
    const std::string name = code_text(u24_at(f, op_field::name));
    // A negative origin names no dictionary, so there is nothing to look up.
    if (dictionary < 0) {
        forget_items();
        return 0;
    }
    const int at = dictionary == 0   ? op_table_header::dict_location_0
                   : dictionary == 1 ? op_table_header::dict_location_1
                                     : op_table_header::dict_location_2;
    const std::string location = header_text(at);
    if (location.empty()) {
        forget_items();
        return 0;
    }
    // Noted before the dictionary is opened, so that a display the operator stops can be offered
    // again; the failure path below clears it.
    h.last_item = h.current_item;
    if (!open_doc_dictionary(location)) {
        close_dictionaries();
        const std::string other = find_doc_dictionary(location);
        // When the search gives back the location that has just failed, it is not tried a second
        // time.
        if (other == location || !open_doc_dictionary(other)) {
            close_dictionaries();
            forget_items();
            return 0;
        }
    }

    // A manual page named by the documentation: "topic[,] manual".
    std::string reference;
    if (read_doc(doc_manual_type, number, 0, reference)) {
        // For "12, guide" the digits give topic 12, the comma is skipped and the name starts at
        // "guide"; "12 guide" gives the same. Without digits the topic is 0, and without a name
        // the text lines below are used instead.
        size_t i = reference.find_first_not_of(' ');
        int topic = 0;
        for (; i < reference.size() && std::isdigit(static_cast<unsigned char>(reference[i])); ++i)
            topic = topic * 10 + (reference[i] - '0');
        if (i < reference.size() && reference[i] == ',') ++i;
        const size_t start = reference.find_first_not_of(' ', i);
        if (start != std::string::npos) {
            close_dictionaries();
            open_manual(reference.substr(start).c_str(), topic);
            h.found = 1;
            h.current_item = 0;
            return 1;
        }
    }
    std::vector<std::string> lines;
    // Lines are asked for by number from 1 until one is missing, so a gap in the numbering ends
    // the text. A blank record still counts as a line.
    for (std::string text; read_doc(doc_text_type, number, int(lines.size()) + 1, text);) lines.push_back(text);
    close_dictionaries();
    if (lines.empty()) {
        h.current_item = 0;
        return 0;
    }
    const bool whole = show_doc_window(name, lines);
    h.current_item = 0;
    h.found = 1;
    if (!whole) rearm_help();
    return 1;
}

// Tries the pending message, then the field's documentation, then the program's manual, and gives
// one of them per request, so repeated requests step through the sources. While refusing is set,
// only key -15 gets through.
int give_help(int key)
{
    help_state& h = the_help;
    if (h.refusing && key != -15) return -1;
    if (h.new_request) {
        h.new_request = false;
        h.found = 0;
        if (!h.pending.empty()) h.last_text.clear();
        h.last_item = 0;
        h.noted_activation = rs().current_activation;
    }
    for (;;) {
        if (!h.pending.empty()) {
            set_message_line(h.pending.c_str());
            h.last_text = h.pending;
            h.pending.clear();
            h.found = 1;
            return 0;
        }
        // On a screen narrower than 80 columns only messages are given. Ctrl-F1 leaves out the
        // program's manual.
        if (screen().screen_columns >= wide_screen) {
            if (show_doc_help()) return 0;
            if (key != key_help_ctrl_f1 && show_context_help()) return 0;
        }
        // With every source used up, what was given before is armed again and the loop runs once
        // more, so after the last source the first message returns. Clearing found limits this to
        // one extra round: if that gives nothing either, the operator is told so.
        rearm_help();
        if (!h.found) {
            set_message_line("Sorry, no help found on this topic");
            return 0;
        }
        h.found = 0;
    }
}

int request_help() { return give_help(key_help); }
int request_help_f1() { return give_help(-15); }
int request_help_ctrl_f1() { return give_help(key_help_ctrl_f1); }

// Puts the engine's routines into the window code's hook table, through which that code calls them
// when a help key is pressed.
void register_help()
{
    textwin_hooks& t = textwin_hook_table();
    t.request_help = request_help;
    t.request_help_f1 = request_help_f1;
    t.request_help_ctrl_f1 = request_help_ctrl_f1;
    t.show_status_window = show_status_window;
}

}  // namespace quo
