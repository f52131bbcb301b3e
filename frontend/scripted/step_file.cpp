/*
 * Reads user actions from text, a line at a time, and queues the matching calls on a scripted
 * front end. read_step_file picks the step by the first word of a line and hands the remainder to
 * helpers: key_by_name for keys, add_pointer_step for clicks and focus, first_word and
 * comparison_by_name for the hand-over forms. key_by_name and comparison_by_name return false for
 * a word they do not know, and read_step_file turns that into a message with the line number.
 * Names are compared after lowered has folded them, so the tables must hold small letters and
 * underscores.
 */
#include "frontend/scripted/step_file.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "base/textwin/keys.h"
#include "platform/signals.h"

namespace quo {

namespace {

// Several names may share one code (home, esc and escape do), but a name belongs in the table
// once: the search stops at the first match.
struct named_key {
    const char* name;
    int code;
};

// The names of keys.h, then what a keyboard calls its keys. F-keys are the
// codes the front end's translation gives them.
constexpr named_key key_names[] = {
    {"enter", key::enter},
    {"insert", key::insert},
    {"del", key::del},
    {"delete", key::del},
    {"shift_delete", key::shift_delete},
    {"backspace", key::backspace},
    {"tab", key::tab},
    {"line_feed", key::line_feed},
    {"carriage_return", key::carriage_return},
    {"blank", key::blank},
    {"space", key::blank},
    {"home", key::home},
    {"esc", key::home},
    {"escape", key::home},
    {"page_up", key::page_up},
    {"pgup", key::page_up},
    {"end", key::end},
    {"page_down", key::page_down},
    {"pgdn", key::page_down},
    {"help", key::help},
    {"hotkey", key::hotkey},
    {"up", key::up},
    {"down", key::down},
    {"right", key::right},
    {"left", key::left},
    {"print", key::print},
    {"print_screen", key::print_screen},
    {"status", key::status},
    {"help_f1", key::help_f1},
    {"find", key::find},
    {"mail", key::mail},
    {"focus_moved", key::focus_moved},
    {"cell_click", key::cell_click},
    {"timeout", key::timeout},
    {"text_double_click", key::text_double_click},
    {"backtab", key::backtab},
    {"control_click", key::control_click},
    {"exit_all", key::exit_all},
    {"wheel_paging", key::wheel_paging},
    {"help_ctrl_f1", key::help_ctrl_f1},
    {"customise", key::customise},
    {"refused_click", key::refused_click},
    {"menu", key::menu},
    {"grid_sort", key::grid_sort},
    {"grid_filter", key::grid_filter},
    {"go_start", key::go_start},
    {"go_end", key::go_end},
    {"export_columns", key::export_columns},
    {"region_click", key::region_click},
    {"region_double_click", key::region_double_click},
    {"favourites", key::favourites},
    {"aggregates", key::aggregates},
    {"quick_links", key::quick_links},
    {"quick_links_admin", key::quick_links_admin},
    {"grid_report", key::grid_report},
    {"custom_process", key::custom_process},
    {"f1", key::help_f1},
    {"f2", key::help},
    {"f3", key::hotkey},
    {"f4", key::end},
    {"f5", key::print},
    {"f6", key::print_screen},
    {"f7", key::customise},
    {"f8", key::exit_all},
    {"f9", key::status},
    {"f10", key::favourites},
    {"f11", key::menu},
    {"f12", key::mail},
};

// Folds a word to the spelling of the tables: "Page-Down" becomes "page_down". The cast is needed
// because tolower is undefined for the negative values a plain char can hold.
std::string lowered(std::string s)
{
    for (char& c : s)
        c = c == '-' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Accepts decimal text that strtol reads to its end: "12" and "-3" pass, "3x" does not. Without
// the empty check "" would pass as 0. value is overwritten even when the answer is false, and a
// number too large for long comes back as the limit of long, so ranges are for the caller to test.
bool whole_number(const std::string& s, long& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

std::vector<std::string> words_of(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while ((i = s.find_first_not_of(" \t", i)) != std::string::npos) {
        const size_t e = s.find_first_of(" \t", i);
        out.push_back(s.substr(i, e == std::string::npos ? std::string::npos : e - i));
        // After the last word e is npos, and a search from npos finds nothing, which ends the
        // loop.
        i = e;
    }
    return out;
}

// The first word of a text (a quoted one may hold blanks, its quotes are
// taken off) and what follows it, blanks before it cut.
std::string first_word(const std::string& s, std::string& rest)
{
    // t is a copy, so s and rest may be the same string; the hand-over steps use this to eat their
    // way through after.
    const std::string t = trimmed(s);
    std::string word;
    size_t end;
    if (!t.empty() && (t[0] == '"' || t[0] == '\'')) {
        // With "Order no" desc the closing quote is at 9, so the word is the 8 characters from 1
        // and rest becomes desc. Without a closing quote the word runs to the end of the text.
        end = t.find(t[0], 1);
        word = t.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? t.size() : end + 1;
    } else {
        end = std::min(t.find_first_of(" \t"), t.size());
        word = t.substr(0, end);
    }
    rest = trimmed(t.substr(end));
    return word;
}

// The comparisons of a grid filter by name, and the operator words they are.
struct named_comparison {
    const char* name;
    int op;
};
// The codes stay below 0x20, which leaves that bit free for the nocase_ prefix.
constexpr named_comparison comparisons[] = {
    {"equal", 1},          {"less", 2},          {"greater", 3},          {"in", 4},
    {"between", 5},        {"like", 6},          {"contains", 7},         {"not_equal", 17},
    {"greater_or_equal", 18}, {"less_or_equal", 19}, {"not_in", 20},      {"not_between", 21},
    {"not_like", 22},      {"not_contains", 23},  {"none", 0},
};

// A number is taken as the code itself, without a look at the table. "nocase-like" folds to
// "nocase_like", loses its seven-character prefix, matches 6 and gives 6 | 0x20 = 38.
bool comparison_by_name(const std::string& word, int& op)
{
    long n = 0;
    if (whole_number(word, n)) {
        op = int(n);
        return true;
    }
    std::string l = lowered(word);
    int no_case = 0;
    if (l.rfind("nocase_", 0) == 0) {
        no_case = 0x20;
        l = l.substr(7);
    }
    for (const named_comparison& c : comparisons)
        if (l == c.name) {
            op = c.op | no_case;
            return true;
        }
    return false;
}

// A click or focus target: a number is an object id, anything else a label
// (quotes around it are taken off).
void add_pointer_step(scripted_front_end& front, const std::string& target, bool focus)
{
    long id = 0;
    // Tested while the quotes are still on, so that a label made of digits can be named: 12 is an
    // object id, "12" in quotes is a label.
    if (whole_number(target, id)) {
        focus ? front.focus_to(uint32_t(id)) : front.click(uint32_t(id));
        return;
    }
    std::string label = target;
    // Quotes come off as a matching pair; the size test keeps a lone quote character from counting
    // as both ends.
    if (label.size() >= 2 && (label.front() == '"' || label.front() == '\'') && label.back() == label.front())
        label = label.substr(1, label.size() - 2);
    focus ? front.focus_label(label) : front.click_label(label);
}

}  // namespace

// Tries a quoted character, then a number, then an optional shift+ before fkey or a table name.
// shift is cleared first, so a call after a failed one starts afresh; code is left alone on
// failure.
bool key_by_name(const std::string& name, int& code, bool& shift)
{
    shift = false;
    std::string n = trimmed(name);
    // Comes before the folding, so 'A' keeps its case, and before the number test, so '5' is the
    // character's code 53 and not 5.
    if (n.size() == 3 && n.front() == '\'' && n.back() == '\'') {
        code = static_cast<unsigned char>(n[1]);
        return true;
    }
    long value = 0;
    // Signed and unsigned 16-bit spellings are both taken: 65535 and -1 each give -1. A number
    // outside the range falls through to the names and matches none.
    if (whole_number(n, value) && value >= -32768 && value <= 65535) {
        code = int(int16_t(value));
        return true;
    }
    std::string l = lowered(n);
    // "Shift+Tab" sets shift and leaves "tab". "shift-delete" has no plus sign, so it is looked up
    // whole as the key shift_delete.
    if (l.rfind("shift+", 0) == 0) {
        shift = true;
        l = l.substr(6);
    }
    if (l.rfind("fkey", 0) == 0) {
        const std::string digits = trimmed(l.substr(4));
        if (whole_number(digits, value) && value >= 1 && value <= 24) {
            code = key::function_key(int(value));
            return true;
        }
        // A word that starts with fkey is settled here: a number that is missing or outside 1 to
        // 24 is refused.
        return false;
    }
    for (const named_key& k : key_names)
        if (l == k.name) {
            code = k.code;
            return true;
        }
    return false;
}

bool read_step_file(std::istream& in, scripted_front_end& front, std::string& error)
{
    std::string raw;
    // Blank lines and # lines are skipped but still counted, so number agrees with the line in the
    // file.
    for (int number = 1; std::getline(in, raw); ++number) {
        // type and line take their text from raw, so a carriage return left here would be typed
        // with it.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find_first_of(" \t");
        const std::string word = lowered(line.substr(0, space));
        // The text of type and line runs from the one blank after the word
        // to the end of the line as written, blanks included.
        const size_t lead = raw.find_first_not_of(" \t");
        const size_t word_end = raw.find_first_of(" \t", lead);
        // One blank separates, further ones belong to the text: "type", two blanks and "ab" types
        // a blank and "ab".
        const std::string text = word_end == std::string::npos ? std::string() : raw.substr(word_end + 1);
        const std::string rest = space == std::string::npos ? std::string() : trimmed(line.substr(space));
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (word == "key") {
            // The key, or the key and how many times ("key Down 3").
            int code = 0;
            bool shift = false;
            long times = 1;
            // The whole rest is tried before a count is split off, so "fkey 3" is function key 3.
            // "fkey 3 2" fails as a whole, is cut at its last blank and gives that key twice.
            if (!key_by_name(rest, code, shift)) {
                const size_t last = rest.find_last_of(" \t");
                if (last == std::string::npos || !whole_number(rest.substr(last + 1), times) || times < 1 ||
                    !key_by_name(rest.substr(0, last), code, shift))
                    return fail("unknown key '" + rest + "'");
            }
            for (long i = 0; i < times; ++i)
                shift ? front.shift_key(code) : front.key(code);
        } else if (word == "type") {
            front.type(text);
        } else if (word == "line") {
            front.type(text).key(key::enter);
        } else if (word == "click" || word == "focus") {
            if (rest.empty())
                return fail(word + " without an object");
            // rest goes in whole, so a label with blanks works without quotes.
            add_pointer_step(front, rest, word == "focus");
        } else if (word == "cell") {
            const std::vector<std::string> place = words_of(rest);
            long row = 0, column = 0;
            if (place.size() != 2 || !whole_number(place[0], row) || !whole_number(place[1], column))
                return fail("cell wants a row and a column");
            front.click_cell(int(row), int(column));
        } else if (word == "hand_over") {
            std::string after;
            const std::string what = lowered(first_word(rest, after));
            if (what == "sort") {
                // Columns by object id or heading, "asc" or "desc" after each
                // (asc when left out).
                std::vector<std::pair<std::string, bool>> columns;
                // "Name desc City" gives (Name, false) and (City, true): a word that is no
                // direction stays in after and becomes the next column. With nothing after sort
                // the list is passed on empty.
                while (!after.empty()) {
                    const std::string column = first_word(after, after);
                    bool ascending = true;
                    std::string next_rest;
                    const std::string next = lowered(first_word(after, next_rest));
                    if (next == "asc" || next == "desc") {
                        ascending = next == "asc";
                        after = next_rest;
                    }
                    columns.emplace_back(column, ascending);
                }
                if (columns.size() > 5)
                    return fail("hand-over takes at most five sort columns");
                front.hand_over_sort_by(columns);
            } else if (what == "filter" || what == "highlight") {
                // A column, a comparison and the values as typed.
                const std::string column = first_word(after, after);
                std::string values;
                // What follows the comparison lands in values with its quotes and inner blanks
                // kept; it may be empty.
                const std::string comparison = first_word(after, values);
                int op = 0;
                if (column.empty() || !comparison_by_name(comparison, op))
                    return fail("hand-over " + what + " wants a column, a comparison and values");
                front.hand_over_filter(column, op, values, what == "highlight" ? 1 : 0);
            } else if (what == "marking") {
                long mode = 0;
                // An empty text is no number, so a missing mode is refused here too.
                if (!whole_number(after, mode) || mode < 0 || mode > 2)
                    return fail("hand-over marking wants 0, 1 or 2");
                front.hand_over_marking(int(mode));
            } else if (what == "aggregate") {
                const std::string column = first_word(after, after);
                if (column.empty())
                    return fail("hand-over aggregate wants a column");
                front.hand_over_aggregate(column);
            } else {
                return fail("hand-over wants sort, filter, highlight, marking or aggregate");
            }
        } else if (word == "timer") {
            front.fire_timer();
        } else if (word == "signal") {
            // A signal that arrives while the program waits, acted on as the
            // wait's message loop acts on a real one.
            const std::string name = lowered(rest);
            // 0 stands for a name that is neither of the two.
            const int sig = name == "int" ? SIGINT : name == "term" ? SIGTERM : 0;
            if (!sig)
                return fail("signal wants INT or TERM");
            // sig is captured by value because the local is gone after this pass of the loop,
            // while the step stays in the script.
            front.run([sig] { platform::record_signal(sig); });
        } else if (word == "snap") {
            front.snap(rest);
        } else {
            return fail("unknown step '" + word + "'");
        }
    }
    return true;
}

}  // namespace quo
