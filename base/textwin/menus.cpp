// Labels, placing and drawing of menu entries, and the movement helpers of
// the selection loops.
#include "base/textwin/menus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/reading_order.h"

namespace quo {

namespace {
// The running place of automatic placing starts here whatever the window's
// size; windows with fewer rows give their entries rows of their own.
constexpr int first_auto_row = 21;
// Automatic entries start each row here, so none of them covers column 0.
constexpr int first_auto_column = 1;

// A '&' at p marks the next character (as opposed to "&&", "& " or a
// trailing '&').
bool marks(const char* p) { return p[0] == '&' && p[1] != '\0' && p[1] != '&' && p[1] != ' '; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The accelerator a label marks, or 0.
char marked_accelerator(const char* label)
{
    // The first mark wins. In "R&&D &x" the "&&" is stepped over whole, so its second '&' is not
    // taken as a mark on the 'D', and the result is 'X'.
    for (const char* p = label; *p; ++p) {
        if (p[0] == '&' && p[1] == '&') {
            ++p;
            continue;
        }
        if (marks(p))
            return upper(p[1]);
    }
    return 0;
}

// The text a button shows: the label itself when it marks its accelerator,
// else a copy with '&' put before the given accelerator's first occurrence,
// or before the first character (upper-cased) when there is none.
std::string shown_text(const menu_button& e)
{
    const char* label = e.label_text ? e.label_text : "";
    if (marked_accelerator(label))
        return label;
    // "Save as" with the accelerator 'A' becomes "S&ave as": the match ignores the label's case
    // and the letter keeps its own. Without an accelerator "save" becomes "&Save".
    std::string out;
    bool marked = false;
    for (const char* p = label; *p; ++p) {
        if (p[0] == '&' && p[1] == '&') {
            out += "&&";
            ++p;
            continue;
        }
        if (!marked && !e.accelerator) {
            out += '&';
            out += upper(*p);
            marked = true;
            continue;
        }
        if (!marked && e.accelerator && upper(*p) == e.accelerator) {
            out += '&';
            marked = true;
        }
        out += *p;
    }
    return out;
}

// For a label 14 columns wide, width 10 gives 10, while -10 and 0 give 14; for one 6 wide, -10
// gives 10.
int button_columns(const char* text, int width)
{
    const int own = label_width(text);
    if (width > 0)
        return width;
    if (width < 0)
        return std::max(own, -width);
    return own;
}
}  // namespace

int label_width(const char* label)
{
    if (!label)
        return 0;
    int n = 0;
    for (const char* p = label; *p; ++p) {
        if (p[0] == '&' && p[1] == '&') {
            ++n;
            ++p;
        } else if (!marks(p)) {
            ++n;
        }
    }
    return n;
}

// The pointer is kept in the entry, so a later change of entry.label has no effect until
// label_text is set back to null.
const char* menu_label(menu_button& entry)
{
    if (!entry.label_text)
        entry.label_text = message_text(entry.label);
    return entry.label_text;
}

// A level equal to the operator's is enough. The login is read on each call, so a changed level
// counts from the next one on.
bool menu_permitted(const menu_button& entry) { return entry.level <= login().security_level; }

// Positions and accelerators are stored in the entries, so a second call finds the rows set and
// leaves the entries where they are.
void menu_place_and_draw(win_rec* window, menu_button* entries, int count, int current, int button_row,
                         int width)
{
    window = resolve_window(window);
    if (!window || !entries)
        return;
    int row = first_auto_row;
    int column = first_auto_column;
    for (int i = 0; i < count; ++i) {
        menu_button& e = entries[i];
        const char* label = menu_label(e);
        const int shown_width = label_width(label);
        if (e.row < 0) {
            // In a window at column 0 with width 80, a label 10 wide still fits at column 69 (69 +
            // 10 = 79); at column 70 the sum reaches 80 and the entry goes to the next row.
            if (column + shown_width >= window->column + window->width) {
                ++row;
                column = first_auto_column;
            }
            e.row = static_cast<int16_t>(row);
            e.column = static_cast<int16_t>(column);
        } else {
            // An entry with a place of its own moves the running place: after one at row 5, column
            // 10 with a label 4 wide, the next automatic entry is tried at row 5, column 15.
            column = e.column;
        }
        if (const char a = marked_accelerator(label))
            e.accelerator = a;
        // An entry above the operator's level still takes up its room, so the places of the others
        // do not depend on the level.
        if (menu_permitted(e))
            draw_menu_item(window, entries, i, i == current ? 1 : 0, button_row, width);
        column += shown_width + 1;
        row = e.row;
    }
}

screen_obj* draw_menu_item(win_rec* window, menu_button* entries, int index, int state, int button_row, int width)
{
    window = resolve_window(window);
    if (!window || !entries || index < 0)
        return nullptr;
    menu_button& e = entries[index];
    uint32_t flags = button_row ? menu_flag::button_row : 0;
    if (state == 1)
        flags |= menu_flag::highlighted;
    else if (state == -1)
        flags |= menu_flag::chosen;
    menu_label(e);
    const std::string text = shown_text(e);
    // Once given, the id stays with the entry: the next draw finds the object by it, and
    // find_clicked_item matches a click with it.
    if (e.id == 0)
        e.id = static_cast<int16_t>(index + 1);
    const uint32_t id = static_cast<uint16_t>(e.id);

    screen_obj* o = find_screen_obj(window, obj_type::button, id, -1, -1);
    if (!o) {
        o = new_screen_obj(obj_type::button, window, id, flags, 1, button_columns(text.c_str(), width), e.row,
                           e.column);
        return show_screen_obj(o, text.c_str(), 0);
    }
    // Only the change of state is sent.
    const uint32_t was = o->flags & menu_flag::chosen;
    // The mask 0x1800 includes the highlighted bit 0x1000, so now is 0 for plain, 0x1000 for
    // highlighted and 0x1800 for chosen.
    const uint32_t now = flags & menu_flag::chosen;
    int option = 1;
    uint32_t change = 0;
    if (was != now) {
        // Option bit 2 takes flags off instead of setting them. Going plain takes off the whole
        // mask; going from chosen back to highlighted, in the last branch, takes off
        // obj_flag::chosen alone.
        if (now == 0) {
            option |= 2;
            change = menu_flag::chosen;
        } else if (was == 0) {
            change = now;
        } else if (now == menu_flag::chosen) {
            change = menu_flag::chosen;
        } else {
            option |= 2;
            change = obj_flag::chosen;
        }
    }
    return change_screen_obj(o, option, change, e.row, e.column, text.c_str());
}

// ------------------------------------------------------------ movement --

int menu_next_item(menu_button* entries, int count, int index)
{
    if (!entries || index < 0 || index >= count)
        return index;
    // The step passes over entries that menu_permitted refuses, so the selection cannot land on
    // one that was not drawn.
    return reading_order_step(entries, count, index, 1, menu_permitted);
}

int menu_prev_item(menu_button* entries, int count, int index)
{
    if (!entries || index < 0 || index >= count)
        return index;
    return reading_order_step(entries, count, index, -1, menu_permitted);
}

namespace {
// Vertical moves within the current entry's column: the nearest entry on
// the side moved to, else the farthest one on the other side (wrapping),
// which may be the current entry itself.
int vertical_move(menu_button* entries, int count, int index, int direction)
{
    if (!entries || index < 0 || index >= count)
        return index;
    const int row = entries[index].row;
    const int column = entries[index].column;
    int nearest = -1, wrap = -1;
    for (int i = 0; i < count; ++i) {
        const menu_button& e = entries[i];
        if (!menu_permitted(e) || e.column != column)
            continue;
        const int ahead = (e.row - row) * direction;
        if (ahead > 0) {
            if (nearest < 0 || ahead < (entries[nearest].row - row) * direction)
                nearest = i;
        } else if (wrap < 0 || (e.row - entries[wrap].row) * direction < 0) {
            // With entries in rows 3, 5 and 8, a move down from row 8 finds none ahead and keeps
            // row 3; a move up from row 3 keeps row 8.
            wrap = i;
        }
    }
    if (nearest >= 0)
        return nearest;
    return wrap >= 0 ? wrap : index;
}
}  // namespace

int menu_item_down(menu_button* entries, int count, int index) { return vertical_move(entries, count, index, 1); }
int menu_item_up(menu_button* entries, int count, int index) { return vertical_move(entries, count, index, -1); }

int find_menu_letter(menu_button* entries, int count, int index, int letter, int& found)
{
    found = 0;
    if (!entries || count <= 0) {
        ring_bell();
        return index;
    }
    // Codes outside a byte stay as they are, since std::toupper takes only unsigned char values
    // and EOF.
    const int wanted = letter >= 0 && letter < 256 ? std::toupper(letter) : letter;
    int first = -1;
    // A negative index starts from the last entry, so that the first step lands on entry 0. The
    // last step comes back to the starting entry, so that one can be found too.
    const int from = index < 0 ? count - 1 : index % count;
    for (int step = 1; step <= count; ++step) {
        const int i = (from + step) % count;
        menu_button& e = entries[i];
        if (!menu_permitted(e))
            continue;
        int own = static_cast<unsigned char>(e.accelerator);
        if (!own) {
            const char* p = menu_label(e);
            while (*p == ' ')
                ++p;
            own = std::toupper(static_cast<unsigned char>(*p));
        }
        if (own == 0 || own != wanted)
            continue;
        // A second match shows that the letter is not unique: with accelerators S, P and S
        // searched from index 0, 's' meets entry 2, then entry 0, and gives 2 with found still 0.
        if (first >= 0)
            return first;
        first = i;
    }
    if (first >= 0) {
        found = 1;
        return first;
    }
    ring_bell();
    return index;
}

int find_clicked_item(menu_button* entries, int count, int index, int fall_back)
{
    const uint32_t clicked = events().clicked_control;
    // 0 stands for no click, so an entry not yet drawn, whose id may still be 0, cannot match.
    if (entries && clicked != 0)
        for (int i = 0; i < count; ++i)
            if (menu_permitted(entries[i]) && static_cast<uint16_t>(entries[i].id) == clicked)
                return i;
    return fall_back ? index : -1;
}

}  // namespace quo
