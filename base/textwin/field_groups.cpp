#include "base/textwin/field_groups.h"

#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/reading_order.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
// The front end's note that the entry just ended finished the screen: End
// or PAGEDOWN, or a click on the screen's OK button.
constexpr uint16_t end_events = screen_event::finish | screen_event::ok_click;

bool hidden(const group_field& f) { return f.state && *f.state < 0; }
bool enterable(const group_field& f) { return !f.state || *f.state > 0; }
int field_lines(const group_field& f) { return f.lines > 0 ? f.lines : 1; }
int field_width(const group_field& f) { return f.buffer_size - 1; }
int entry_length(const group_field& f) { return f.entry_length > 0 ? f.entry_length : f.buffer_size - 1; }

screen_obj* field_object(win_rec* window, const group_field& f)
{
    return find_screen_obj(window, obj_type::edit_field, 0, f.row, f.column);
}

// After a field was left (or escaped): a one-line field shows its buffer
// again; the buffer of a field of several lines is read back from its
// control, where the user's lines are.
void settle_field(win_rec* window, group_field& f)
{
    screen_obj* o = field_object(window, f);
    if (!o || !f.text)
        return;
    if (field_lines(f) == 1) {
        if (!hidden(f))
            change_screen_obj(o, 0, 0, -1, -1, f.text);
    } else if (f.buffer_size > 0) {
        get_obj_text(o, f.text, f.buffer_size);
    }
}

// Trailing blanks and control characters go from an entered text.
void trim_entered(char* text, int length)
{
    text[length] = '\0';
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ')
        text[--length] = '\0';
}

// Enters one field with the help key handed to its action callback when it
// has one, as a selection of the group.
int accept_field(win_rec* window, group_field& f, int mode)
{
    entry_state& es = entry();
    const bool saved_help = es.field_handles_help;
    const int saved_selecting = es.selecting;
    es.field_handles_help = f.action != nullptr;
    es.selecting = 1;
    if (field_lines(f) == 1)
        if (screen_obj* o = field_object(window, f))
            change_screen_obj(o, 0, 0, -1, -1, f.text);
    const int result = accept_text_ext(window, 0, f.row, f.column, f.text, entry_length(f), mode, field_lines(f),
                                       field_width(f));
    es.field_handles_help = saved_help;
    es.selecting = saved_selecting;
    return result;
}

// Vertical moves: the nearest row on the side moved to, else the farthest
// row on the other side; ties go to the nearest column.
int vertical_move(group_field* fields, int count, int index, int direction)
{
    if (!fields || index < 0 || index >= count)
        return index;
    const int row = fields[index].row;
    const int column = fields[index].column;
    int nearest = -1, wrap = -1;
    auto closer_column = [&](int a, int b) {
        return std::abs(fields[a].column - column) < std::abs(fields[b].column - column);
    };
    for (int i = 0; i < count; ++i) {
        if (!enterable(fields[i]))
            continue;
        const int ahead = (fields[i].row - row) * direction;
        if (ahead > 0) {
            const int best = nearest < 0 ? 0 : (fields[nearest].row - row) * direction;
            if (nearest < 0 || ahead < best || (ahead == best && closer_column(i, nearest)))
                nearest = i;
        } else {
            const int depth = wrap < 0 ? 0 : (fields[i].row - fields[wrap].row) * direction;
            if (wrap < 0 || depth < 0 || (depth == 0 && closer_column(i, wrap)))
                wrap = i;
        }
    }
    if (nearest >= 0)
        return nearest;
    return wrap >= 0 ? wrap : index;
}
}  // namespace

void show_field_group(win_rec* window, group_field* fields, int count)
{
    window = resolve_window(window);
    if (!window || !fields)
        return;
    for (int i = 0; i < count; ++i) {
        group_field& f = fields[i];
        if (screen_obj* o = field_object(window, f)) {
            if (field_lines(f) == 1 && !hidden(f))
                change_screen_obj(o, 0, 0, -1, -1, f.text);
            continue;
        }
        screen_obj* o =
            new_screen_obj(obj_type::edit_field, window, 0, 0, field_lines(f), field_width(f), f.row, f.column);
        if (o && !hidden(f))
            show_screen_obj(o, f.text, 0);
    }
}

int enter_field_group(win_rec* window, group_field* fields, int count, int button_mode)
{
    window = resolve_window(window);
    if (!window || !fields || count <= 0)
        return 0;
    show_field_group(window, fields, count);
    bool finished = false;
    int current = 0;
    int helped = -1;     // the field whose help was posted last
    bool by_mouse = false;  // the current field was reached by the mouse

    // Leaves the current field for another; one that may not be entered is
    // passed over in array order when the loop comes to it.
    auto go_to = [&](int next) {
        settle_field(window, fields[current]);
        current = next;
    };

    while (current < count) {
        group_field& f = fields[current];
        if (!enterable(f)) {
            ++current;
            continue;
        }
        int mode = 2;  // the text is shown already
        if (button_mode && !f.check) {
            mode = 4;  // shown again, and mandatory
            finished = false;
        }
        // Once the group is finished the fields that follow are only
        // validated, so that a mandatory one stops the finish.
        const bool skipped = finished;
        if (!finished) {
            if (!by_mouse && current != helped) {
                if (!f.help_text && f.help > 0)
                    f.help_text = message_text(f.help);
                if (f.help_text && *f.help_text)
                    entry().pending_help = f.help_text;
                helped = current;
            }
            by_mouse = false;
            const int result = accept_field(window, f, mode);
            if (result > 0) {
                trim_entered(f.text, result);
                if (events().pending & end_events)
                    finished = true;
            } else if (result == 0) {
                // ENTER: validated below.
            } else if (result == key::home || result == key::page_up) {
                settle_field(window, f);
                return key::home;
            } else if (button_mode && current > 0 &&
                       (result == key::backtab || result == key::left || result == key::up)) {
                int back = current - 1;
                while (back >= 0 && !enterable(fields[back]))
                    --back;
                if (back < 0)
                    ring_bell();
                else
                    go_to(back);
                continue;
            } else if (result == key::end || result == key::page_down) {
                finished = true;
            } else if (!button_mode && result == key::up) {
                go_to(field_up(fields, count, current));
                continue;
            } else if (!button_mode && result == key::down) {
                go_to(field_down(fields, count, current));
                continue;
            } else if (!button_mode && (result == key::left || result == key::backtab)) {
                go_to(field_prev(fields, count, current));
                continue;
            } else if (!button_mode && result == key::right) {
                go_to(field_next(fields, count, current));
                continue;
            } else if ((result == key::help || result == key::text_double_click) && f.action) {
                const int answer = f.action(current);
                show_field_group(window, fields, count);
                if (answer == 0 || answer == -1)
                    continue;
            } else if (result == key::focus_moved || result == key::cell_click) {
                by_mouse = true;
                if (button_mode)
                    continue;
                const int clicked = field_at_click(window, fields, count, current);
                if (clicked != current)
                    go_to(clicked);
                continue;
            } else {
                ring_bell();
                continue;
            }
        }

        entry().checks_unattended = skipped;
        const int answer = f.check ? f.check(f.text) : field_check::accepted;
        entry().checks_unattended = false;
        if (answer == field_check::mandatory) {
            if (!finished)
                show_message_text(message_text(MSG_GROUP_DATA_MANDATORY));
            finished = false;
            continue;
        }
        if (answer < 0) {
            finished = false;
            continue;
        }
        if (answer == field_check::redisplay)
            show_field_group(window, fields, count);
        if (answer == field_check::finish)
            finished = true;
        go_to(current + 1);
    }
    return finished ? key::page_down : 0;
}

// ------------------------------------------------------------ movement --

int field_next(group_field* fields, int count, int index)
{
    if (!fields || count <= 0 || index < 0 || index >= count)
        return index;
    return reading_order_step(fields, count, index, 1, [](const group_field&) { return true; });
}

int field_prev(group_field* fields, int count, int index)
{
    if (!fields || count <= 0 || index < 0 || index >= count)
        return index;
    return reading_order_step(fields, count, index, -1, [](const group_field&) { return true; });
}

int field_down(group_field* fields, int count, int index) { return vertical_move(fields, count, index, 1); }
int field_up(group_field* fields, int count, int index) { return vertical_move(fields, count, index, -1); }

int field_at_click(win_rec* window, group_field* fields, int count, int index)
{
    window = resolve_window(window);
    if (!window || !fields)
        return index;
    const int row = events().clicked_row - window->row;
    const int column = events().clicked_column - window->column;
    for (int i = 0; i < count; ++i) {
        const group_field& f = fields[i];
        if (row >= f.row && row <= f.row + field_lines(f) - 1 && column >= f.column &&
            column <= f.column + f.buffer_size - 1)
            return i;
    }
    return index;
}

}  // namespace quo
