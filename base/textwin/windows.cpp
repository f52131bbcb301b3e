/*
 * Keeps the tree of windows and, in each window, a doubly linked list of screen objects from
 * newest to oldest. Creating a window or an object only makes or reuses a record; open_window and
 * show_screen_obj then hand it to the front end through the gui_ calls, or in batch mode write the
 * text to the batch output. Most calls take a null window as the standard window, which
 * resolve_window makes on demand. A move of an object runs through creation again, so callers must
 * go on with the pointer they get back. Freeing a window takes its children first, then its
 * objects.
 */
#include "base/textwin/windows.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
screen_state the_screen;

bool batch() { return messages_state().batch_mode; }

// The flag bits that must agree for a new text or edit field to reuse an
// object that stands at the same place.
constexpr uint32_t edit_reuse_mask = 0x200 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x1000000 |
                                     0x2000000 | 0x4000000;
// Written as a complement: for texts every bit must agree except these four.
constexpr uint32_t text_reuse_mask = ~(0x1000u | 0x800000u | 0x8000000u | 0x20000000u);

// Types other than text and edit field get all bits, so that a search with flags compares them in
// full.
uint32_t reuse_mask(int type)
{
    if (type == obj_type::edit_field)
        return edit_reuse_mask;
    if (type == obj_type::text)
        return text_reuse_mask;
    return ~0u;
}

// The width an object uses, its percentage applied.
double used_width(double width, int percent) { return percent > 0 ? width * percent / 100.0 : width; }

// Overwrites both links of the object, so it must not be in a list at this point.
void link_as_newest(win_rec* w, screen_obj* o)
{
    o->window = w;
    o->newer = nullptr;
    o->older = w->newest_obj;
    if (w->newest_obj)
        w->newest_obj->newer = o;
    w->newest_obj = o;
    if (!w->oldest_obj)
        w->oldest_obj = o;
}

// The window pointer stays set for the caller's further use. The object must be linked: with both
// links null it would pass for the only member, and both ends of the window's list would be
// cleared.
void unlink_obj(screen_obj* o)
{
    win_rec* w = o->window;
    if (o->newer)
        o->newer->older = o->older;
    else
        w->newest_obj = o->older;
    if (o->older)
        o->older->newer = o->newer;
    else
        w->oldest_obj = o->newer;
    o->newer = o->older = nullptr;
}

// A reused object becomes the newest, just as a new one would, so searches that start at the
// newest end meet it first.
void move_to_head(screen_obj* o)
{
    win_rec* w = o->window;
    if (w->newest_obj == o)
        return;
    unlink_obj(o);
    link_as_newest(w, o);
}

// Rows [row, row + lines) and columns [column, column + width) of two
// rectangles overlap.
bool overlaps(double row1, double lines1, double col1, double width1, double row2, double lines2, double col2,
              double width2)
{
    // Edges that only touch do not overlap: 2 lines from row 3 end at row 5, and an object that
    // starts at row 5 compares as 0, not below 0.
    return compare_cells(row1, row2 + lines2) < 0 && compare_cells(row2, row1 + lines1) < 0 &&
           compare_cells(col1, col2 + width2) < 0 && compare_cells(col2, col1 + width1) < 0;
}

// Column alignment of flag 0x800000: by the right edge or the centre. A
// column that falls below 0 becomes 0; without a percentage the width
// shrinks by the overshoot.
void align_column(uint32_t flags, double used, int percent, double& column, double& width)
{
    // With column 10, a right edge and 4 used cells give column 7, so the last cell is 10;
    // centring 5 cells gives column 8. If both flags are set, the right edge wins.
    if (flags & obj_flag::right_edge)
        column -= used - 1;
    else if (flags & obj_flag::centre)
        column -= std::floor(used / 2);
    if (column < 0) {
        // The column is negative here, so adding it shortens the width. A width of 5 with its
        // right edge at column 2 starts at -2 and becomes 3 cells from column 0, still ending at
        // column 2.
        if (percent <= 0)
            width += column;
        column = 0;
    }
}

win_rec* make_window(win_rec* parent, uint32_t flags, double lines, double columns, double row,
                     double column);

// The place of a window or an object: its cells as given and in whole cells.
template <typename Placed>
void set_place(Placed* p, double lines, double width, double row, double column)
{
    // The real values keep fractions and are what placing and matching use; the byte values are
    // cut to 0 to 255 by whole_cells, so a real row of 2.5 gives row 2.
    p->real_lines = lines;
    p->real_width = width;
    p->real_row = row;
    p->real_column = column;
    p->lines = whole_cells(lines);
    p->width = whole_cells(width);
    p->row = whole_cells(row);
    p->column = whole_cells(column);
}

// Colours of a reused object: a changed non-zero colour is applied through
// a change of the object.
void apply_new_colours(screen_obj* o, uint16_t colour1, uint16_t colour2)
{
    // A colour of 0 means that none is asked for, so 0x4000 is the way to ask for colour 0. It
    // counts as a change only if the stored colour is not 0 already.
    const bool c1 = colour1 && (colour1 == 0x4000 ? o->colour1 != 0 : colour1 != o->colour1);
    const bool c2 = colour2 && (colour2 == 0x4000 ? o->colour2 != 0 : colour2 != o->colour2);
    // Option 0, a place of -1, -1 and a null text make this a change of colours alone, without a
    // move.
    if (c1 || c2)
        change_screen_obj_real(o, 0, 0, -1, -1, c1 ? colour1 : 0, c2 ? colour2 : 0, nullptr);
}
}  // namespace

screen_state& screen() { return the_screen; }
// Only forgets the pointers and frees nothing, so end_screen has to free the windows first.
void reset_screen_state() { the_screen = screen_state{}; }

bool type_has_control(int type)
{
    switch (type) {
    case obj_type::edit_field:
    case obj_type::text:
    case obj_type::button:
    case obj_type::box:
    case obj_type::scroll_region:
    case obj_type::label:
    case obj_type::data_grid:
    case obj_type::grid_column:
    case obj_type::radio_button:
    case obj_type::check_box:
        return true;
    default:
        return false;
    }
}

// Fractions are cut off, not rounded: 3.9 gives 3. The limits come before the cast because
// converting a double outside the range of uint8_t is undefined.
uint8_t whole_cells(double v)
{
    if (v <= 0)
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<uint8_t>(v);
}

// Values less than a millionth of a cell apart count as equal, so that places reached by different
// sums, such as 0.1 + 0.2 and 0.3, still match.
int compare_cells(double a, double b)
{
    const double d = a - b;
    if (d > -1e-6 && d < 1e-6)
        return 0;
    return d < 0 ? -1 : 1;
}

// ---------------------------------------------------------------- windows --

win_rec* new_window(win_rec* parent, uint32_t flags, int lines, int columns, int row, int column)
{
    return new_window_real(parent, flags, lines, columns, row, column);
}

win_rec* new_window_real(win_rec* parent, uint32_t flags, double lines, double columns, double row,
                         double column)
{
    screen_state& s = the_screen;
    // The first window starts the screen. init_screen does not come back here, since
    // new_root_window goes to make_window directly.
    if (s.not_started)
        init_screen();
    if (!s.root)
        return nullptr;
    return make_window(parent, flags, lines, columns, row, column);
}

win_rec* new_root_window()
{
    // The root is made while neither an active window nor a root exists, so the default parent in
    // make_window comes out null and the root has no parent. Its size of 1 by 1 is a start value
    // that set_screen_size can replace.
    return make_window(nullptr, win_flag::root_or_freed, 1, 1, 0, 0);
}

namespace {
win_rec* make_window(win_rec* parent, uint32_t flags, double lines, double columns, double row, double column)
{
    screen_state& s = the_screen;
    auto* w = new (std::nothrow) win_rec;
    if (!w)
        return nullptr;
    // Without a given parent the window becomes a child of the active window, or of the root if
    // none is active.
    if (!parent)
        parent = s.active ? s.active : s.root;
    w->parent = parent;
    if (parent) {
        // New children go to the head of the parent's list, which is linked in one direction only,
        // through older_sibling.
        w->older_sibling = parent->newest_child;
        parent->newest_child = w;
    }
    w->flags = flags;
    // The size and place passed in are ignored for a full-screen window; as both coordinates
    // become 0, the centring below does not apply to it.
    if (flags & win_flag::full_screen) {
        lines = columns = 255;
        row = column = 0;
    }
    // A centred window is centred on the screen; its place is kept in its
    // parent, so the parent's own place on the screen comes off (a parent
    // that starts below or right of the centre holds it at its own corner).
    if (row < 0 || column < 0) {
        double parent_row, parent_column;
        screen_place(parent, parent_row, parent_column);
        // On a screen of 25 lines, a window of 9 lines belongs at row 8; in a parent at screen row
        // 3 it is stored as row 5. A parent at row 10 would give -2, which is held at 0.
        if (row < 0)
            row = std::max(0.0, std::max(0.0, std::floor((s.screen_lines - lines) / 2)) - parent_row);
        if (column < 0)
            column = std::max(0.0, std::max(0.0, std::floor((s.screen_columns - columns) / 2)) - parent_column);
    }
    set_place(w, std::min(lines, 255.0), std::min(columns, 255.0), row, column);
    return w;
}
}  // namespace

void screen_place(const win_rec* window, double& row, double& column)
{
    row = column = 0;
    // Each place is relative to the parent, so the places are added up the chain. The root's own
    // place is left out, and a null window gives 0, 0.
    for (const win_rec* w = window; w && w != the_screen.root; w = w->parent) {
        row += w->real_row;
        column += w->real_column;
    }
}

// Can still give null, when the screen has no root or the window cannot be allocated, so callers
// test the result. Making the standard window also opens it.
win_rec* resolve_window(win_rec* window)
{
    if (window)
        return window;
    if (the_screen.std_window)
        return the_screen.std_window;
    return get_std_window(nullptr);
}

int open_window(win_rec* window, const char* title)
{
    window = resolve_window(window);
    if (!window)
        return -1;
    if (batch())
        return 0;
    // In the exit-all state every wait gives -1, so a window opened in it could not be used;
    // opening one therefore ends that state.
    if (messages_state().no_input_mode < 0)
        end_exit_all();
    return gui_open_window(window, title, 0);
}

void free_window(win_rec* window)
{
    // A null window means the standard window only if there is one. resolve_window is not used
    // here, as it would create a window just to free it.
    window = window ? window : the_screen.std_window;
    if (!window)
        return;
    screen_state& s = the_screen;
    // The shared pointers go first, so that a call with a null window made during the closing does
    // not resolve to this record.
    if (s.std_window == window)
        s.std_window = nullptr;
    if (s.focus == window)
        s.focus = nullptr;
    if (win_rec* p = window->parent) {
        // The walk holds the address of the link rather than the window before it, so the newest
        // child needs no case of its own.
        for (win_rec** link = &p->newest_child; *link; link = &(*link)->older_sibling)
            if (*link == window) {
                *link = window->older_sibling;
                break;
            }
    }
    // Each child keeps its parent while it goes, so that closing an active
    // child activates this window and closing this one its own parent.
    while (window->newest_child)
        free_window(window->newest_child);
    // Marks the window as going. If the user had closed it, set_window_flags sees both bits
    // together, clears user_closed and ends the exit-all state.
    set_window_flags(window, 0, win_flag::root_or_freed, -1, -1, 0);
    while (window->oldest_obj)
        free_screen_obj(window->oldest_obj, 0);
    // A window the front end holds goes from it also when batch output has
    // been turned on since it was opened.
    if (!batch() || window->screen_wnd)
        gui_close_window(window);
    // Without a front end (batch) nobody else moves the active window off a
    // window that is going away.
    if (s.active == window)
        s.active = window->parent;
    // Tested a second time in case the focus came back to this window while its children, its
    // objects and its front-end window were being closed.
    if (s.focus == window)
        s.focus = nullptr;
    // set_window_flags has cleared a bit that was set earlier, so this applies to one set since
    // then, while the window was being taken down.
    if (window->flags & win_flag::user_closed)
        end_exit_all();
    delete window;
}

void set_window_flags(win_rec* window, int option, uint32_t flags, int row, int column, int extra)
{
    window = resolve_window(window);
    if (!window)
        return;
    // Bit 2 of the option chooses between clearing the given flags and setting them.
    if (option & 2)
        window->flags &= ~flags;
    else
        window->flags |= flags;
    if ((window->flags & win_flag::root_or_freed) && (window->flags & win_flag::user_closed)) {
        // Cleared before the call, so that one closing by the user ends the exit-all state once
        // and not again at the next change of flags.
        window->flags &= ~win_flag::user_closed;
        end_exit_all();
    }
    if (!batch())
        gui_set_window_flags(window, option, flags, row, column, extra);
}

const char* set_screen_name(win_rec* window, const char* program_path, const char* screen_name)
{
    window = resolve_window(window);
    if (!window)
        return nullptr;
    // The first name stays for the life of the window; later calls get it back whatever they pass.
    // The pointer returned belongs to the window record.
    if (!window->screen_name.empty())
        return window->screen_name.c_str();
    const char* path = program_path ? program_path : "";
    // From the end back to the second separator (or a ':' or the start):
    // the program's directory and file name without extension.
    const char* start = path;
    int separators = 0;
    // With "/usr/app/tools/edit.exe" the walk passes the separator before "edit" and stops after
    // the one before "tools". With the screen name "main" the result is "tools/edit/main".
    for (const char* p = path + std::strlen(path); p > path; --p) {
        const char c = p[-1];
        if (c == ':') {
            start = p;
            break;
        }
        if (c == '/' || c == '\\') {
            if (++separators == 2) {
                start = p;
                break;
            }
        }
    }
    std::string name;
    // Backslashes are stored as '/', so both styles of path give the same name.
    for (const char* p = start; *p && *p != '.'; ++p)
        name += *p == '\\' ? '/' : *p;
    name += '/';
    name += screen_name ? screen_name : "";
    window->screen_name = name;
    return window->screen_name.c_str();
}

// ---------------------------------------------------------------- objects --

screen_obj* new_screen_obj(int type, win_rec* window, uint32_t id, uint32_t flags, int lines, int width,
                           int row, int column)
{
    return new_screen_obj_real(type, window, id, flags, lines, width, row, column, 0, 0, 0);
}

screen_obj* new_screen_obj_col(int type, win_rec* window, uint32_t id, uint32_t flags, int lines, int width,
                               int row, int column, int percent, uint16_t colour1, uint16_t colour2)
{
    return new_screen_obj_real(type, window, id, flags, lines, width, row, column, percent, colour1, colour2);
}

// Settles size and place first, then looks for an object to reuse, and makes a record only if
// there is none. The result may thus be an older object with its text still in place, and the
// record belongs to the window. Nothing new appears until show_screen_obj is called.
screen_obj* new_screen_obj_real(int type, win_rec* window, uint32_t id, uint32_t flags, double lines,
                                double width, double row, double column, int percent, uint16_t colour1,
                                uint16_t colour2)
{
    window = resolve_window(window);
    if (!window)
        return nullptr;
    if (lines <= 0)
        lines = 1;
    width = std::min(width, 255.0);
    row = std::min(row, 255.0);
    column = std::min(column, 255.0);
    // A negative row or column centres the object in its window: one line in a window of 20 lines
    // goes to row 9.
    if (row < 0)
        row = std::max(0.0, std::floor((window->real_lines - lines) / 2));
    if (column < 0)
        column = std::max(0.0, std::floor((window->real_width - width) / 2));
    double used = used_width(width, percent);
    if (flags & obj_flag::align) {
        align_column(flags, used, percent, column, width);
        // Worked out again because the alignment may have shortened the width. The flag is then
        // dropped, since the column now is the left edge and must not be shifted a second time.
        used = used_width(width, percent);
        flags &= ~obj_flag::align;
    }
    // A full percentage is stored as none, so that both forms match as the same place. This comes
    // after the alignment, which shortens the width only when no percentage is given.
    if (percent == 100)
        percent = 0;

    if (type == obj_type::text || type == obj_type::edit_field) {
        const uint32_t mask = reuse_mask(type);
        for (screen_obj* o = window->newest_obj; o;) {
            // Taken now, because the object may be deleted before the loop moves on.
            screen_obj* next = o->older;
            const bool same_place = compare_cells(o->real_row, row) == 0 &&
                                    compare_cells(o->real_column, column) == 0 &&
                                    compare_cells(o->real_lines, lines) == 0 &&
                                    compare_cells(o->real_width, width) == 0 && o->percent == percent;
            const bool same_kind = o->type == type && (o->flags & mask) == (flags & mask);
            // A text put exactly on an edit field gives back the field itself, so the text is then
            // shown in the field.
            const bool text_on_field = type == obj_type::text && o->type == obj_type::edit_field;
            if (same_place && (same_kind || text_on_field)) {
                move_to_head(o);
                // The field takes over the edit attributes of the new request; its other flags
                // stay as they were.
                if (o->type == obj_type::edit_field && type == obj_type::edit_field)
                    o->flags = (o->flags & ~obj_flag::edit_attributes) | (flags & obj_flag::edit_attributes);
                apply_new_colours(o, colour1, colour2);
                return o;
            }
            // A new edit field removes the texts and edit fields it overlaps, a new text only
            // other texts. Objects of other types stay.
            if ((o->type == type || o->type == obj_type::text) &&
                overlaps(o->real_row, o->real_lines, o->real_column, used_width(o->real_width, o->percent), row,
                         lines, column, used))
                free_screen_obj(o, 0);
            o = next;
        }
    } else if (screen_obj* o = find_screen_obj_real(window, type, id, row, column, lines, width, 0)) {
        // The object found by its id may stand elsewhere, as find_screen_obj_real falls back on
        // the id; it is reused where it stands. One with another percentage is freed and made
        // anew.
        if (o->percent == percent) {
            apply_new_colours(o, colour1, colour2);
            move_to_head(o);
            return o;
        }
        free_screen_obj(o, 0);
    }

    auto* o = new (std::nothrow) screen_obj;
    if (!o)
        return nullptr;
    o->type = static_cast<uint8_t>(type);
    o->id = id;
    o->flags = flags;
    o->percent = static_cast<int16_t>(percent);
    // 0x4000 is only a request for colour 0 and is not stored as such.
    o->colour1 = colour1 == 0x4000 ? 0 : colour1;
    o->colour2 = colour2 == 0x4000 ? 0 : colour2;
    set_place(o, lines, width, row, column);
    link_as_newest(window, o);
    return o;
}

screen_obj* show_screen_obj(screen_obj* object, const char* text, int focus)
{
    if (!object)
        return nullptr;
    if (batch())
        batch_write(object, text);
    else
        gui_show_obj(object, text, 0, focus);
    return object;
}

screen_obj* change_screen_obj(screen_obj* object, int option, uint32_t flags, int row, int column,
                              const char* text)
{
    return change_screen_obj_real(object, option, flags, row, column, 0, 0, text);
}

screen_obj* change_obj_colours(screen_obj* object, int option, uint32_t flags, int row, int column,
                               uint16_t colour1, uint16_t colour2, const char* text)
{
    return change_screen_obj_real(object, option, flags, row, column, colour1, colour2, text);
}

// Bit 1 of the option asks for a move, bit 2 clears the flags instead of setting them. After a
// move the old pointer is no longer valid, and the result is null if the new object could not be
// made.
screen_obj* change_screen_obj_real(screen_obj* object, int option, uint32_t flags, double row, double column,
                                   uint16_t colour1, uint16_t colour2, const char* text)
{
    if (!object)
        return nullptr;
    // A move needs both coordinates and a place that differs from the present one; otherwise the
    // object is changed where it is and its pointer stays good.
    if ((option & 1) &&
        (row < 0 || column < 0 ||
         (compare_cells(row, object->real_row) == 0 && compare_cells(column, object->real_column) == 0)))
        option &= ~1;

    if (option & 1) {
        // A move makes the object anew at the new place, where the rules of
        // creation reuse or free what stands there. The object at the old
        // place goes away; its text comes along unless a new one is given.
        std::string old_text;
        if (!text && object->ctrl && !batch()) {
            char buf[1024];
            const int n = gui_get_obj_text(object, buf, sizeof buf - 1);
            // The length is held to the buffer in case the front end reports a longer text, so at
            // most 1023 characters come along.
            old_text.assign(buf, n > 0 ? std::min<int>(n, sizeof buf - 1) : 0);
            text = old_text.c_str();
        }
        win_rec* w = object->window;
        const uint32_t new_flags = (option & 2) ? object->flags & ~flags : object->flags | flags;
        // Taken off the list first, so that creation neither reuses nor frees it.
        unlink_obj(object);
        screen_obj* moved = new_screen_obj_real(object->type, w, object->id, new_flags, object->real_lines,
                                                object->real_width, row, column, object->percent,
                                                colour1 ? colour1 : object->colour1,
                                                colour2 ? colour2 : object->colour2);
        // free_screen_obj unlinks its object, and doing that to one already off the list would
        // clear both ends of the list. So the old object goes back on just for this.
        link_as_newest(w, object);
        free_screen_obj(object, 0);
        if (!moved)
            return nullptr;
        show_screen_obj(moved, text, 0);
        return moved;
    }

    const bool keep_place = row < 0 && column < 0;
    if (!keep_place) {
        // With one coordinate given, the other is filled in from the object. The place goes to the
        // front end only; the record keeps its own.
        if (row < 0)
            row = object->real_row;
        if (column < 0)
            column = object->real_column;
    }
    if (flags & obj_flag::align) {
        double width = object->real_width;
        // The percentage of 1 only keeps align_column from shortening the width, which is a local
        // copy here; just the column is used afterwards.
        if (column >= 0)
            align_column(flags, used_width(object->real_width, object->percent), 1, column, width);
        flags &= ~obj_flag::align;
    }
    if (option & 2)
        object->flags &= ~flags;
    else if (flags)
        object->flags |= flags;
    // A changed colour is stored and passed on; an unchanged one goes as 0.
    auto settle = [object](uint16_t asked, uint16_t& stored) -> uint16_t {
        if (!asked)
            return 0;
        const uint16_t value = asked == 0x4000 ? 0 : asked;
        // With 7 stored, asking for 7 passes on 0, while asking for 0x4000 stores 0 and passes on
        // 0x4000, so the front end can tell a reset from no change. Grid columns pass the colour
        // on even if it is unchanged.
        if (value != stored || object->type == obj_type::grid_column) {
            stored = value;
            return asked;
        }
        return 0;
    };
    colour1 = settle(colour1, object->colour1);
    colour2 = settle(colour2, object->colour2);
    if (batch()) {
        if (text)
            batch_write(object, text);
    } else {
        gui_change_obj(object, option, flags, keep_place ? -1 : row, keep_place ? -1 : column, colour1, colour2,
                       text);
    }
    return object;
}

int free_screen_obj(screen_obj* object, int how)
{
    if (!object)
        return 0;
    win_rec* w = object->window;
    unlink_obj(object);
    // The window must not keep a pointer to a deleted object.
    if (w && w->current_obj == object)
        w->current_obj = nullptr;
    // The control goes first, while the pictures, columns and help text it may use still exist.
    if (!batch())
        gui_destroy_obj(object, how);
    object->ctrl = nullptr;
    if (object->pictures) {
        for (gui_picture*& p : object->pictures->pictures)
            if (p) {
                gui_release_picture(p);
                p = nullptr;
            }
        delete object->pictures;
    }
    delete object->columns;
    // A picture whose control did not give its use back (one never shown).
    if (object->picture)
        gui_release_picture(object->picture);
    // Only a copy made by set_obj_help_text is deleted; a text passed without copying stays the
    // caller's.
    if (object->flags & obj_flag::owned_help)
        delete[] object->help_text;
    delete object;
    return 1;
}

// Without copy only the pointer is kept, so the caller's text must last as long as the object uses
// it.
void set_obj_help_text(screen_obj* object, const char* text, int copy)
{
    if (!object)
        return;
    // This test has to precede the delete below: handing the object its own copy would otherwise
    // free the text before it is read.
    if (text == object->help_text)
        return;
    if (text && object->help_text && std::strcmp(text, object->help_text) == 0)
        return;
    if (object->flags & obj_flag::owned_help) {
        delete[] object->help_text;
        object->help_text = nullptr;
        object->flags &= ~obj_flag::owned_help;
    }
    if (copy && text) {
        char* dup = new (std::nothrow) char[std::strlen(text) + 1];
        if (!dup)
            return;
        std::strcpy(dup, text);
        object->help_text = dup;
        object->flags |= obj_flag::owned_help;
        return;
    }
    object->help_text = text;
}

// Zero for type, id, flags, lines or width matches anything, and so does a negative row or column
// for the place. The search runs from the newest object to the oldest.
screen_obj* find_screen_obj_real(win_rec* window, int type, uint32_t id, double row, double column,
                                 double lines, double width, uint32_t flags)
{
    window = resolve_window(window);
    if (!window)
        return nullptr;
    if (flags & obj_flag::align) {
        double used = width;
        // Shifts the column as creation does, so that a search with the column passed at creation
        // finds the left edge that was stored.
        align_column(flags, used, 0, column, width);
        flags &= ~obj_flag::align;
    }
    const uint32_t mask = reuse_mask(type);
    flags &= mask;
    screen_obj* remembered = nullptr;
    for (screen_obj* o = window->newest_obj; o; o = o->older) {
        if ((id && o->id != id) || (type && o->type != type))
            continue;
        // Keeps the newest object with the right id as a fallback. If id 12 stands at row 3 and is
        // asked for at row 5, the one at row 3 is returned when no other fits.
        if (id && !remembered && (!(o->flags & obj_flag::cuttable) || o->type == obj_type::grid_column))
            remembered = o;
        if (flags && (o->flags & mask) != flags)
            continue;
        if ((lines && o->real_lines != lines) || (width && o->real_width != width))
            continue;
        if (row >= 0 && column >= 0 && (o->real_row != row || o->real_column != column))
            continue;
        return o;
    }
    return remembered;
}

screen_obj* find_screen_obj(win_rec* window, int type, uint32_t id, int row, int column)
{
    return find_screen_obj_real(window, type, id, row, column, 0, 0, 0);
}

screen_obj* find_screen_obj_size(win_rec* window, int type, uint32_t id, int row, int column, int lines,
                                 int width, uint32_t flags)
{
    return find_screen_obj_real(window, type, id, row, column, lines, width, flags);
}

screen_obj* find_grid_column(win_rec* window, int32_t grid_id, int column)
{
    window = resolve_window(window);
    if (!window)
        return nullptr;
    // Runs from the oldest object, so if several columns match, the one longest in the list is
    // returned.
    for (screen_obj* o = window->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::grid_column && o->grid_id == grid_id && o->column == column)
            return o;
    return nullptr;
}

void mark_column_sort(screen_obj* column, int direction)
{
    if (column && direction != 0 && !batch())
        gui_set_sort_mark(column, direction);
}

void load_initial_view(win_rec* window)
{
    screen_code().view_state[0] = screen_code().view_state[1] = 0;
    if (!batch())
        gui_load_view(resolve_window(window));
}

void get_view_name(win_rec* window, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    std::string name = batch() ? std::string() : gui_view_name(resolve_window(window));
    // A name too long for the buffer is cut to leave room for the closing zero; in batch mode the
    // result is an empty string.
    const size_t n = std::min(name.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

int get_obj_text(screen_obj* object, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    buffer[0] = '\0';
    // The test relies on the numeric order of the types from edit_field to button.
    if (!object || batch() || object->type < obj_type::edit_field || object->type > obj_type::button)
        return 0;
    const int n = gui_get_obj_text(object, buffer, length);
    // The count is returned as the front end gave it, but the closing zero stays inside the
    // buffer: with length 10, a count of 25 puts it at index 9 and a count of -1 at index 0.
    buffer[std::min(std::max(n, 0), length - 1)] = '\0';
    return n;
}

}  // namespace quo
