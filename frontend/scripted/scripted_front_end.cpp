/*
 * Plays the part of the display and the user for the text-window runtime: windows and controls are
 * plain objects that hold text, and input comes from a script. The builder calls append steps to
 * script_, and nothing happens until a wait takes them, through pump_message_step, edit_text or
 * control_wait. A step mostly fills in the shared event or handover data first and then queues a
 * key, which the runtime reads from its own key queue. The wait number in that queue tells a
 * running wait that another one has started inside it. Pictures of the screen are composed on
 * demand from the runtime's window and object lists plus the texts held here.
 */
#include "frontend/scripted/scripted_front_end.h"

#include <algorithm>
#include <cstring>

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/windows.h"
#include "base/textwin/workstation.h"
#include "frontend/core/special_key_tools.h"

namespace quo {

// The screen side of a win_rec. Closing it clears created but keeps the object and its title, so
// create_screen_window can open it again and title_of still answers for a closed window.
class scripted_front_end::window_of : public screen_window {
public:
    window_of(scripted_front_end* o, win_rec* w) : owner(o), window(w) {}
    // Can be called repeatedly: the close is noted once for each time the window was opened,
    // because created is cleared here and set again by create_screen_window.
    void destroy_window() override
    {
        if (created)
            owner->note("close " + title);
        created = false;
    }
    scripted_front_end* owner;
    win_rec* window;
    std::string title;
    bool created = false;
};

// The state of one control. For a grid column, text is the heading and cells holds the column's
// rows; for a data grid, marked and current_row describe rows while the cell texts stay with its
// columns.
class scripted_front_end::control_of : public control {
public:
    explicit control_of(screen_obj* o) : object(o) {}
    // Null for a data grid until attach_grid_object binds it, so code that follows this pointer
    // has to test it first.
    screen_obj* object;
    std::string text;
    // Row r is at index r - 1. The vector grows on demand, so a row past its end counts as an
    // empty cell.
    std::vector<std::string> cells;  // grid columns: row 1 first
    // Kept sorted and without duplicates by update_data_grid; snap_text prints the rows in this
    // order.
    std::vector<int> marked;         // data grids: the rows marked by the filters
    int sort_direction = 0;
    int current_row = 0;
    int scroll = 0;
    // Until mark_created sets this, update_any and update_grid_column refuse their update and
    // return 0.
    bool created = false;
};

namespace {
class scripted_picture : public gui_picture {
public:
    explicit scripted_picture(std::string n) : name(std::move(n)) {}
    std::string name;
};

// The keys that a keyboard's translation hands to the runtime's special-key
// handler before they are queued.
bool is_special(int code)
{
    switch (code) {
    case key::help:
    case key::hotkey:
    case key::print:
    case key::print_screen:
    case key::status:
    case key::help_f1:
    case key::mail:
    case key::exit_all:
    case key::help_ctrl_f1:
    case key::customise:
    case key::menu:
    case key::favourites:
    case key::quick_links:
    case key::quick_links_admin:
        return true;
    default:
        return false;
    }
}

// A label as shown: '&' marks the accelerator and is not drawn; "&&" is one '&'.
std::string shown_label(const std::string& label)
{
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // A '&' before a blank or at the end of the label is an ordinary character. So "&Save"
        // gives "Save", "A && B" gives "A & B", and "A & B" stays as it is.
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] != ' ') {
            ++i;
            out += label[i];
            continue;
        }
        out += label[i];
    }
    return out;
}

// Writes at most width characters and clips at the canvas edges cell by cell, so a text that
// starts left of column 0 still shows its visible part. A text shorter than width leaves the cells
// after it as they were.
void put_text(std::vector<std::string>& canvas, int row, int column, const std::string& text, int width)
{
    if (row < 0 || row >= static_cast<int>(canvas.size()))
        return;
    std::string& line = canvas[row];
    for (int i = 0; i < width && i < static_cast<int>(text.size()); ++i) {
        const int c = column + i;
        if (c >= 0 && c < static_cast<int>(line.size()))
            line[c] = text[i];
    }
}

void store_place(screen_obj* o, double row, double column)
{
    // A negative row or column means that the place is not to change, so the object keeps both its
    // old coordinates.
    if (!o || row < 0 || column < 0)
        return;
    o->real_row = row;
    o->real_column = column;
    // The byte fields lose the fraction and stop at 255, while the real_ fields keep the value
    // given: row 2.75 is stored as 2 and 2.75, row 300 as 255 and 300.
    o->row = static_cast<uint8_t>(std::min(row, 255.0));
    o->column = static_cast<uint8_t>(std::min(column, 255.0));
}

// Every window above the root, parents first, children oldest first.
void collect_windows(win_rec* w, std::vector<win_rec*>& out)
{
    // The runtime links children from newest to oldest, so they are gathered first and walked
    // backwards. Callers paint in the resulting order, which puts a child after its parent. The
    // window passed in is not part of the result.
    std::vector<win_rec*> children;
    for (win_rec* c = w->newest_child; c; c = c->older_sibling)
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        out.push_back(*it);
        collect_windows(*it, out);
    }
}

// The active window, then every window from the root.
std::vector<win_rec*> active_first_windows()
{
    std::vector<win_rec*> windows;
    // The active window turns up a second time when the tree under the root is walked. The
    // searches stop at the first hit, so this just gives it priority.
    if (screen().active)
        windows.push_back(screen().active);
    if (screen().root)
        collect_windows(screen().root, windows);
    return windows;
}

// When two windows hold the same id, the object in the active window wins; within a window the
// newest object does.
screen_obj* find_object(uint32_t id)
{
    for (win_rec* w : active_first_windows())
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            if (o->id == id)
                return o;
    return nullptr;
}

// A button's label as shown, or another object's text.
std::string shown_text_of(const scripted_front_end& fe, const screen_obj* o)
{
    const std::string text = fe.text_of(o);
    return o->type == obj_type::button || o->type == obj_type::radio_button || o->type == obj_type::check_box
               ? shown_label(text)
               : text;
}

// A label without the blanks that pad it to the width of its neighbours.
std::string without_blanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Finds what a user could point at: an object with a control that is neither hidden nor disabled.
// Trailing blanks are cut from the object's text but not from label, and a button's label is
// compared without its accelerator mark, so "&Save  " is found as "Save".
screen_obj* find_labelled(const scripted_front_end& fe, const std::string& label)
{
    std::vector<win_rec*> windows = active_first_windows();
    // Newest windows first after the active one: a pop-up covers its parent.
    if (windows.size() > 1)
        std::reverse(windows.begin() + 1, windows.end());
    for (win_rec* w : windows)
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            if (o->ctrl && !(o->flags & (obj_flag::hidden | obj_flag::disabled)) &&
                without_blanks(shown_text_of(fe, o)) == label)
                return o;
    return nullptr;
}

// Fills in the place and id of a click. Callers do this before they queue or return the key, so
// the data is there when the key is acted on. An object at row 3, column 10 of a window at row 2,
// column 5 gives 5 and 15.
void set_click_target(screen_obj* o)
{
    input_events& ev = events();
    ev.clicked_row = o->row + (o->window ? o->window->row : 0);
    ev.clicked_column = o->column + (o->window ? o->window->column : 0);
    ev.clicked_control = o->id;
}
}  // namespace

scripted_front_end::scripted_front_end() = default;
scripted_front_end::~scripted_front_end() = default;

// ------------------------------------------------------------------ script --

scripted_front_end& scripted_front_end::key(int code)
{
    script_.push_back(step(step::press, code));
    return *this;
}

scripted_front_end& scripted_front_end::keys(std::initializer_list<int> codes)
{
    for (int c : codes)
        key(c);
    return *this;
}

scripted_front_end& scripted_front_end::shift_key(int code)
{
    step s(step::press, code);
    s.shift = true;
    script_.push_back(s);
    return *this;
}

// The whole text is one step. A field entry takes it straight into its edit buffer; elsewhere
// run_step turns it into one key press per character.
scripted_front_end& scripted_front_end::type(const std::string& text)
{
    step s(step::typing);
    s.text = text;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::click(uint32_t id)
{
    // Leaving s.text empty is what makes target_of look the object up by id.
    step s(step::click);
    s.id = id;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::click_cell(int row, int column)
{
    step s(step::cell);
    s.row = row;
    s.column = column;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::focus_to(uint32_t id)
{
    step s(step::focus);
    s.id = id;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::fire_timer()
{
    script_.push_back(step(step::timer));
    return *this;
}

// The function runs inside whatever wait takes the step. If it starts a wait of its own, edit_text
// and control_wait notice the changed wait number and end as interrupted.
scripted_front_end& scripted_front_end::run(std::function<void()> action)
{
    step s(step::action);
    s.fn = std::move(action);
    script_.push_back(s);
    return *this;
}

// The label is looked up when the step runs, so the object need not exist while the script is
// being written. An empty label would be taken as a click by id.
scripted_front_end& scripted_front_end::click_label(const std::string& label)
{
    step s(step::click);
    s.text = label;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::focus_label(const std::string& label)
{
    step s(step::focus);
    s.text = label;
    script_.push_back(s);
    return *this;
}

// Column ids are given directly here; with s.labels left empty, run_step uses the numbers in
// s.columns.
scripted_front_end& scripted_front_end::hand_over_sort(const std::vector<std::pair<int32_t, bool>>& columns)
{
    step s(step::hand_over);
    s.columns = columns;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::hand_over_sort_by(const std::vector<std::pair<std::string, bool>>& columns)
{
    step s(step::hand_over);
    // labels and columns run in parallel. The 0 is a placeholder id that run_step replaces by
    // looking up the reference when the step runs, when the grid's columns are on the screen.
    for (const auto& [reference, ascending] : columns) {
        s.columns.emplace_back(0, ascending);
        s.labels.push_back(reference);
    }
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::hand_over_filter(const std::string& column, int op, const std::string& values,
                                                         int kind)
{
    // The step's general fields are reused: code carries the operator, text the values, and row
    // the kind. run_step unpacks them in the same way, so the two places must change together.
    step s(step::grid_filter, op);
    s.labels.push_back(column);
    s.text = values;
    s.row = kind;
    script_.push_back(s);
    return *this;
}

scripted_front_end& scripted_front_end::hand_over_marking(int mode)
{
    script_.push_back(step(step::grid_marking, mode));
    return *this;
}

scripted_front_end& scripted_front_end::hand_over_aggregate(const std::string& column)
{
    step s(step::grid_aggregate);
    s.labels.push_back(column);
    script_.push_back(s);
    return *this;
}

// Turns a column reference into an object id: a string of digits is taken as the id itself without
// a search, anything else is compared with the column headings. "42" gives 42 even if some heading
// reads "42"; an unknown heading gives 0.
int32_t scripted_front_end::grid_column_id(const std::string& reference) const
{
    if (!reference.empty() && reference.find_first_not_of("0123456789") == std::string::npos)
        return int32_t(std::stol(reference));
    for (win_rec* w : active_first_windows())
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            if (o->type == obj_type::grid_column && o->ctrl && without_blanks(text_of(o)) == reference)
                return int32_t(o->id);
    return 0;
}

scripted_front_end& scripted_front_end::snap(const std::string& label)
{
    step s(step::snap);
    s.text = label;
    script_.push_back(s);
    return *this;
}

// The object a click or focus step names: by its id, or by its label.
screen_obj* scripted_front_end::target_of(const step& s) const
{
    return s.text.empty() ? find_object(s.id) : find_labelled(*this, s.text);
}

scripted_front_end::step scripted_front_end::take_step()
{
    // The step is moved out before the callback runs, as the callback may append to script_.
    // on_script_end is therefore called before the last step has been carried out, and steps it
    // adds keep the current wait going.
    step s = std::move(script_.front());
    script_.pop_front();
    if (script_.empty() && on_script_end)
        on_script_end();
    return s;
}

void scripted_front_end::wait_begins()
{
    // Takes one snap per wait, however often the message loop calls this. The wait number
    // identifies the wait; wait_snapped_any_ covers the first one, whose number could happen to
    // equal the initial wait_snapped_.
    const uint32_t number = quo::keys().wait_number;
    if (!snap_at_waits || (wait_snapped_any_ && wait_snapped_ == number))
        return;
    wait_snapped_ = number;
    wait_snapped_any_ = true;
    if (on_snap)
        on_snap(snap_text("wait"));
}

// Builds the text of one snap: a numbered heading, the screen, open window titles, marked grid
// rows, the status line and new message boxes. It changes state, since it advances the snap
// counter and uses up the boxes, so calling it twice gives two different texts.
std::string scripted_front_end::snap_text(const std::string& label)
{
    // The first automatic snap is headed "--- snap 1 wait ---"; without a label the extra blank is
    // left out as well.
    std::string out = "--- snap " + std::to_string(++snaps_) + (label.empty() ? "" : " " + label) + " ---\n";
    out += screen_text();
    std::vector<win_rec*> windows;
    if (screen().root)
        collect_windows(screen().root, windows);
    std::string titles;
    // A closed window keeps its title, so is_open has to be asked too.
    for (win_rec* w : windows)
        if (is_open(w) && !title_of(w).empty())
            titles += (titles.empty() ? "" : " | ") + title_of(w);
    out += "windows: " + titles + "\n";
    // The rows of data grids that the filters mark, while the grid marks
    // rows.
    for (win_rec* w : grid_handover().highlight_mode ? windows : std::vector<win_rec*>())
        for (const screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->type == obj_type::data_grid && o->ctrl) {
                const auto& marked = static_cast<const control_of*>(o->ctrl)->marked;
                if (marked.empty())
                    continue;
                std::string rows;
                for (int r : marked)
                    rows += (rows.empty() ? "" : " ") + std::to_string(r);
                out += "marked rows: " + rows + "\n";
            }
    out += "status: " + status_text + "\n";
    return out + unsnapped_boxes();
}

std::string scripted_front_end::unsnapped_boxes()
{
    // Must match the start of the line that message_box notes. "message_box Save: Done" comes out
    // as "box: Save: Done".
    static const std::string box = "message_box ";
    std::string out;
    // boxes_snapped_ is an index into log_ that moves past boxes and other lines alike, so a box
    // is reported in the first snap after it appeared and not again.
    for (; boxes_snapped_ < log_.size(); ++boxes_snapped_)
        if (log_[boxes_snapped_].compare(0, box.size(), box) == 0)
            out += "box: " + log_[boxes_snapped_].substr(box.size()) + "\n";
    return out;
}

// Sends one key on the path a keyboard would use. Special keys go to do_special_key first, and the
// queue gets what that returns, or nothing when it is 0.
void scripted_front_end::press(int code, bool shift)
{
    if (is_special(code)) {
        // As the keyboard translation does: the action runs first, and the
        // wait's mode and events are what they were before it.
        const uint32_t mode = quo::keys().input_mode, events = quo::keys().event_flags;
        const int queued = do_special_key(code);
        quo::keys().input_mode = mode;
        quo::keys().event_flags = events;
        // The event flag is raised after the restore, which would otherwise wipe it out.
        if (queued != 0 && put_key(queued, 0))
            quo::keys().event_flags |= key_event::other_key;
        return;
    }
    // shift_ is up just while put_key runs, so the next key does not inherit it.
    shift_ = shift;
    put_key(code, 0);
    shift_ = false;
}

// Carries out one step as a message of the loop. Data that belongs to a key is stored before
// put_key, so that whoever takes the key finds it complete. A click or focus step whose target is
// not found does nothing.
void scripted_front_end::run_step(step& s)
{
    switch (s.kind) {
    case step::press:
        press(s.code, s.shift);
        break;
    case step::typing:
        for (unsigned char c : s.text)
            press(c, false);
        break;
    case step::click:
        if (screen_obj* o = target_of(s)) {
            set_click_target(o);
            put_key(key::control_click, 0);
        }
        break;
    case step::cell:
        events().clicked_row = s.row;
        events().clicked_column = s.column;
        // A cell click names a place on the screen and no object, so the id of an earlier click
        // must not linger.
        events().clicked_control = 0;
        put_key(key::cell_click, 0);
        break;
    case step::focus:
        if (screen_obj* o = target_of(s)) {
            set_click_target(o);
            put_key(key::focus_moved, 0);
        }
        break;
    case step::timer:
        // Timer steps do nothing unless a timer is set. The interval is cleared before the handler
        // runs, so that a handler which sets the timer again is not undone.
        if (main_timer_ms > 0) {
            main_timer_ms = 0;
            handle_main_timer();
        }
        break;
    case step::action:
        s.fn();
        break;
    case step::snap:
        if (on_snap)
            on_snap(snap_text(s.text));
        break;
    case step::hand_over: {
        sort_handover& h = grid_handover().sort;
        // Starts from a fresh handover so that columns of an earlier, longer sort do not remain.
        // The loop stops one short of slots, which leaves the last slot in its fresh state;
        // further columns are dropped.
        h = sort_handover{};
        for (size_t i = 0; i < s.columns.size() && i + 1 < sort_handover::slots; ++i) {
            h.column_ids[i] = i < s.labels.size() ? grid_column_id(s.labels[i]) : s.columns[i].first;
            h.ascending[i] = s.columns[i].second ? 1 : 0;
        }
        put_key(key::grid_sort, 0);
        break;
    }
    case step::grid_filter:
        // The list is emptied first, so a step stands for one complete filter. The kind, carried
        // in s.row, also decides whether colours are passed: with kind 0 both are 0.
        reset_filter_list();
        add_filter_entry(grid_column_id(s.labels.at(0)), int16_t(s.code), s.text, int16_t(s.row),
                         s.row ? 0x0000FF : 0, s.row ? 0xFFFFFF : 0);
        put_key(key::grid_filter, 0);
        break;
    case step::grid_marking:
        // A new marking starts the grids' marks afresh.
        reset_filter_list();
        grid_handover().highlight_mode = uint8_t(s.code);
        // The active window can be visited twice here, which does no harm as clearing twice gives
        // the same result.
        for (win_rec* w : active_first_windows())
            for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::data_grid && o->ctrl)
                    static_cast<control_of*>(o->ctrl)->marked.clear();
        put_key(key::grid_filter, 0);
        break;
    case step::grid_aggregate: {
        grid_handover().aggregate_column = grid_column_id(s.labels.at(0));
        put_key(key::aggregates, 0);
        break;
    }
    }
}

// One turn of the message loop. The pending duties come first, then the snap, so the snap shows
// the screen as it stands before the next step. Returns 0 when the script has run out and 1 after
// a step.
int scripted_front_end::pump_message_step()
{
    run_pump_duties();
    wait_begins();
    if (script_.empty())
        return 0;
    step s = take_step();
    run_step(s);
    return 1;
}

// Does the duties but takes no step, so polling for messages does not use up the script.
int scripted_front_end::pump_pending()
{
    run_pump_duties();
    return 1;
}

// ----------------------------------------------------------------- pictures --

std::vector<std::string> scripted_front_end::window_picture(const win_rec* w) const
{
    std::vector<std::string> canvas(w ? w->lines : 0, std::string(w ? w->width : 0, ' '));
    if (!w)
        return canvas;
    // Boxes are the window's own painting, under every control; the
    // controls follow, newer ones over older.
    std::vector<const screen_obj*> order;
    for (const screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::box)
            order.push_back(o);
    for (const screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type != obj_type::box)
            order.push_back(o);
    for (const screen_obj* o : order) {
        // An object that was never shown (a hidden field) has no control
        // and nothing on the screen.
        if (!o->ctrl)
            continue;
        // A hidden object shows nothing, buttons too: the mode bar hidden
        // during an entry leaves its line to the OK and Cancel buttons.
        if (o->flags & obj_flag::hidden)
            continue;
        const int width = o->width;
        const std::string text = text_of(o);
        switch (o->type) {
        case obj_type::edit_field: {
            // The cells the text leaves empty, trailing blanks included.
            std::string shown = without_blanks(text.substr(0, std::min<size_t>(text.size(), width)));
            shown.resize(width, '_');
            put_text(canvas, o->row, o->column, shown, width);
            break;
        }
        case obj_type::text:
            put_text(canvas, o->row, o->column, text, width);
            break;
        case obj_type::button:
            put_text(canvas, o->row, o->column, shown_label(text), width);
            break;
        case obj_type::radio_button:
        case obj_type::check_box: {
            const bool checked = o->flags & obj_flag::chosen;
            std::string mark = o->type == obj_type::radio_button ? (checked ? "(*) " : "( ) ")
                                                                 : (checked ? "[x] " : "[ ] ");
            // The control is as wide as its mark and label.
            const std::string shown = mark + shown_label(text);
            put_text(canvas, o->row, o->column, shown, static_cast<int>(shown.size()));
            break;
        }
        case obj_type::grid_column: {
            // The heading on the grid's first line, the cells under it.
            const screen_obj* grid = nullptr;
            // A column is tied to its grid by grid_id. Without a matching grid the heading goes to
            // the column's own row and no cells are drawn.
            for (const screen_obj* g = w->oldest_obj; g && !grid; g = g->newer)
                if (g->type == obj_type::data_grid && static_cast<int32_t>(g->id) == o->grid_id)
                    grid = g;
            const int top = grid ? grid->row : o->row;
            // The heading takes the grid's first line, so a grid of 10 lines shows rows 1 to 9.
            const int rows = grid ? grid->lines - 1 : 0;
            put_text(canvas, top, o->column, text, width);
            const auto* c = static_cast<const control_of*>(o->ctrl);
            for (int r = 1; r <= rows && r <= static_cast<int>(c->cells.size()); ++r)
                put_text(canvas, top + r, o->column, c->cells[r - 1], width);
            break;
        }
        case obj_type::data_grid: {
            // The current row is marked at the grid's left edge.
            const int row = static_cast<const control_of*>(o->ctrl)->current_row;
            if (row >= 1 && row < o->lines)
                put_text(canvas, o->row + row, o->column, ">", 1);
            break;
        }
        case obj_type::box: {
            const int lines = o->lines;
            // Two corners need two columns; a narrower box would make width - 2 negative in the
            // strings below.
            if (width < 2)
                break;
            std::string edge = "+" + std::string(width - 2, '-') + "+";
            if (!text.empty())
                for (size_t i = 0; i < text.size() && i + 2 < static_cast<size_t>(width); ++i)
                    edge[i + 1] = text[i];
            put_text(canvas, o->row, o->column, edge, width);
            for (int r = 1; r + 1 < lines; ++r) {
                put_text(canvas, o->row + r, o->column, "|", 1);
                put_text(canvas, o->row + r, o->column + width - 1, "|", 1);
            }
            if (lines > 1)
                put_text(canvas, o->row + lines - 1, o->column, "+" + std::string(width - 2, '-') + "+", width);
            break;
        }
        default:
            break;
        }
    }
    return canvas;
}

std::string scripted_front_end::picture_text(const win_rec* window) const
{
    std::string out;
    const std::vector<std::string> lines = window_picture(window);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased. The same holds for the trailing newlines below.
        line.erase(line.find_last_not_of(' ') + 1);
        if (i)
            out += '\n';
        out += line;
    }
    out.erase(out.find_last_not_of('\n') + 1);
    return out;
}

std::string scripted_front_end::screen_text() const
{
    std::vector<win_rec*> windows;
    if (screen().root)
        collect_windows(screen().root, windows);
    // The screen's width, or more where a window is wider (a painter's
    // canvas of 132 columns).
    int width = screen().screen_columns;
    // Window columns are relative to the parent, so the offsets are added up to the root: a window
    // at column 10 that is 132 wide needs a canvas of 142.
    for (const win_rec* w : windows) {
        int column = 0;
        for (const win_rec* p = w; p && p != screen().root; p = p->parent)
            column += p->column;
        width = std::max(width, column + w->width);
    }
    std::vector<std::string> canvas(screen().screen_lines, std::string(size_t(width), ' '));
    // The branches under the root in the order they came to the front.
    auto stamp = [this](const win_rec* w) -> uint64_t {
        while (w && w->parent && w->parent != screen().root)
            w = w->parent;
        const auto it = raised_.find(w);
        return it == raised_.end() ? 0 : it->second;
    };
    // The sort has to be stable: windows of a branch compare equal and must keep the order of
    // collect_windows, parents before children, or a parent would paint over its child.
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const win_rec* a, const win_rec* b) { return stamp(a) < stamp(b); });
    for (win_rec* w : windows) {
        int row = 0, column = 0;
        for (const win_rec* p = w; p && p != screen().root; p = p->parent) {
            row += p->row;
            column += p->column;
        }
        // A window covers what lies under it.
        const std::vector<std::string> pic = window_picture(w);
        // The picture's full width is written, blanks included, which is what hides the windows
        // beneath.
        for (size_t r = 0; r < pic.size(); ++r)
            put_text(canvas, row + static_cast<int>(r), column, pic[r], static_cast<int>(pic[r].size()));
    }
    std::string out;
    for (std::string& line : canvas) {
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    }
    // Empty lines at the bottom are dropped but one newline stays, so an empty screen gives "\n".
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
        out.pop_back();
    return out;
}

std::string scripted_front_end::text_of(const screen_obj* object) const
{
    if (!object || !object->ctrl)
        return std::string();
    // While an object is being edited its text is the buffer, so that snaps and label searches see
    // what has been typed so far; the control's own text follows when the entry ends.
    if (editing_ && editing_->object == object)
        return edit_buffer_;
    return static_cast<const control_of*>(object->ctrl)->text;
}

std::string scripted_front_end::cell_of(const screen_obj* column, int row) const
{
    if (!column || !column->ctrl || row < 1)
        return std::string();
    const auto* c = static_cast<const control_of*>(column->ctrl);
    return row <= static_cast<int>(c->cells.size()) ? c->cells[row - 1] : std::string();
}

// The cast relies on screen_wnd having come from new_screen_window, as it does in is_open.
std::string scripted_front_end::title_of(const win_rec* window) const
{
    if (!window || !window->screen_wnd)
        return std::string();
    return static_cast<const window_of*>(window->screen_wnd)->title;
}

bool scripted_front_end::is_open(const win_rec* window) const
{
    return window && window->screen_wnd && static_cast<const window_of*>(window->screen_wnd)->created;
}

// --------------------------------------------------------- frame and boxes --

void scripted_front_end::hide_main_window_once()
{
    if (!main_window_hidden_) {
        main_window_hidden_ = true;
        note("hide_main_window");
    }
}
void scripted_front_end::post_raise_child() { note("raise_child"); }

void scripted_front_end::get_client_size(int& width, int& height)
{
    width = 800;
    height = 600;
}

// The frame calls from here on draw nothing but note their arguments. Unlike set_status_text and
// message_box, those that build a string from a pointer need it to be non-null.
void scripted_front_end::set_data_area(const char* name, int number)
{
    note("data_area " + std::string(name) + " " + std::to_string(number));
}
void scripted_front_end::set_frame_function(const char* text) { note("function " + std::string(text)); }
void scripted_front_end::set_frame_module(const char* text) { note("module " + std::string(text)); }
void scripted_front_end::set_frame_text3(const char* text) { note("text3 " + std::string(text)); }
void scripted_front_end::set_background(const char* name, int which)
{
    note("background " + std::string(name) + " " + std::to_string(which));
}
void scripted_front_end::set_tree_root_name(const char* name) { note("tree_root " + std::string(name)); }
void scripted_front_end::set_title(const char* title) { note("title " + std::string(title)); }
void scripted_front_end::show_tool_bar(int flag) { note("tool_bar " + std::to_string(flag)); }
void scripted_front_end::show_status_bar(int flag) { note("status_bar " + std::to_string(flag)); }

void scripted_front_end::set_status_text(screen_window*, const char* text, int style)
{
    status_text = text ? text : "";
    if (style)
        note("status_style " + std::to_string(style));
}

// The two menus are mere tokens: the addresses of two different members, which are compared but
// not dereferenced here. put_frame_menu takes any other pointer than this one as the menu being
// off.
frame_menu* scripted_front_end::current_frame_menu() { return reinterpret_cast<frame_menu*>(&menu_marker_); }
frame_menu* scripted_front_end::make_empty_menu() { return reinterpret_cast<frame_menu*>(&beeps); }
void scripted_front_end::put_frame_menu(frame_menu* menu)
{
    note(menu == current_frame_menu() ? "menu_bar on" : "menu_bar off");
}
void scripted_front_end::set_frame_styles(bool with_menu) { note(with_menu ? "styles menu" : "styles plain"); }

// Returns at once, so no step is needed to dismiss a box. The noted line begins with the prefix
// that unsnapped_boxes looks for.
void scripted_front_end::message_box(const char* title, const char* text)
{
    ++message_boxes;
    note("message_box " + std::string(title ? title : "") + ": " + std::string(text ? text : ""));
}

void scripted_front_end::show_progress_window(int code)
{
    note("progress " + std::to_string(code));
    if (on_progress)
        on_progress(code);
}
void scripted_front_end::close_progress_window() {}

int scripted_front_end::choose_color(uint32_t& rgb)
{
    // A negative colour_answer stands for a cancelled dialog: rgb is left alone and 0 is returned.
    if (colour_answer < 0)
        return 0;
    rgb = static_cast<uint32_t>(colour_answer);
    return 1;
}

// The caller owns the picture and gives it back through release_picture. The count per file name
// goes up here and down there, so 0 means that the uses are balanced.
gui_picture* scripted_front_end::load_picture(const char* file_name)
{
    ++picture_uses_[file_name];
    return new scripted_picture(file_name);
}

void scripted_front_end::release_picture(gui_picture* pic)
{
    auto* p = static_cast<scripted_picture*>(pic);
    // The count goes down before the delete because the name belongs to the picture.
    --picture_uses_[p->name];
    delete p;
}

// ------------------------------------------------------------ screen windows --

screen_window* scripted_front_end::new_screen_window(win_rec* window) { return new window_of(this, window); }

int scripted_front_end::create_screen_window(screen_window* sw, const char* title, int)
{
    auto* w = static_cast<window_of*>(sw);
    w->title = title ? title : "";
    // Creating a window that is already open changes its title and raises it without a second
    // "open" line.
    if (!w->created)
        note("open " + w->title);
    w->created = true;
    raise(w->window);
    return 1;
}

// Stamps the topmost window of the branch, directly under the root, with a rising number.
// screen_text sorts by the same ancestor, so the two loops must agree.
void scripted_front_end::raise(const win_rec* window)
{
    while (window && window->parent && window->parent != screen().root)
        window = window->parent;
    if (window)
        raised_[window] = ++raise_count_;
}

int scripted_front_end::update_screen_window(screen_window* sw, int option, uint32_t flags, int, int, int)
{
    auto* w = static_cast<window_of*>(sw);
    // With bit 2 of option clear, a window flagged root_or_freed is closed; other updates leave
    // nothing to do, since pictures are made afresh from the win_rec.
    if (!(option & 2) && (flags & win_flag::root_or_freed))
        w->destroy_window();
    return 1;
}

void scripted_front_end::activate_screen_window(screen_window* sw, int)
{
    win_rec* w = static_cast<window_of*>(sw)->window;
    screen().active = w;
    screen().focus = w;
    raise(w);
}

int scripted_front_end::select_screen_view(screen_window*, int n)
{
    note("view " + std::to_string(n));
    return 0;
}

void scripted_front_end::set_caret_pos(screen_window*, int row, int column)
{
    note("caret " + std::to_string(row) + "," + std::to_string(column));
}

void scripted_front_end::run_command_menu()
{
    note("run_command_menu");
    // The qualifier matters: without it the method would call itself.
    quo::run_command_menu();
}

void scripted_front_end::set_current_row(win_rec*, screen_obj*, int row) { marked_row = row; }
void scripted_front_end::set_region_scroll_pos(win_rec*, screen_obj*, int percent) { scroll_percent = percent; }

// ------------------------------------------------------------------ controls --

control* scripted_front_end::new_control(screen_obj* object)
{
    // Object types without a control get null, which is why searches and pictures test o->ctrl.
    if (!type_has_control(object->type))
        return nullptr;
    // A data grid is bound to its object afterwards (attach_grid_object).
    return new control_of(object->type == obj_type::data_grid ? nullptr : object);
}

// Copies the text with a terminator, so length must be at least 1. With length 5, "Customer" is
// copied as "Cust" and the result is 4; for a box the result is 8. A field being edited gives its
// buffer.
int scripted_front_end::get_control_text(control* c, char* buffer, int length)
{
    const auto* ctl = static_cast<control_of*>(c);
    const std::string& text = editing_ == ctl ? edit_buffer_ : ctl->text;
    const int n = std::min(static_cast<int>(text.size()), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    // A box gives its title's full length.
    return ctl->object && ctl->object->type == obj_type::box ? static_cast<int>(text.size()) : n;
}

int scripted_front_end::update_any(control* c, int, uint32_t, double row, double column, const char* text)
{
    auto* ctl = static_cast<control_of*>(c);
    if (!ctl->created)
        return 0;
    // A null text keeps the old one, while an empty string clears it. The place is likewise kept
    // when negative.
    if (text)
        ctl->text = text;
    store_place(ctl->object, row, column);
    return 1;
}

int scripted_front_end::mark_created(control* c, const char* text, int focus)
{
    auto* ctl = static_cast<control_of*>(c);
    if (text)
        ctl->text = text;
    ctl->created = true;
    // A control created with the focus becomes its window's current object, which run_button_menu
    // later uses as its starting button.
    if (focus && ctl->object && ctl->object->window)
        ctl->object->window->current_obj = ctl->object;
    return 1;
}

int scripted_front_end::create_edit_field(control* c, const char* text, int, int focus, int)
{
    return mark_created(c, text, focus);
}

int scripted_front_end::update_box(control* c, const char* title, uint16_t, uint16_t)
{
    auto* ctl = static_cast<control_of*>(c);
    // An empty title keeps the old one here, unlike the texts that go through update_any.
    if (title && *title)
        ctl->text = title;
    return 1;
}

void scripted_front_end::set_scroll_ctrl_pos(control* c, int percent)
{
    static_cast<control_of*>(c)->scroll = percent;
    scroll_percent = percent;
}

int scripted_front_end::attach_grid_object(control* grid, screen_obj* object)
{
    auto* ctl = static_cast<control_of*>(grid);
    // A grid is bound once: binding the same object again succeeds, a different one is refused
    // with 0.
    if (ctl->object && ctl->object != object)
        return 0;
    ctl->object = object;
    return 1;
}

void scripted_front_end::set_grid_current_row(control* grid, int row)
{
    static_cast<control_of*>(grid)->current_row = row;
    marked_row = row;
}

namespace {

// The screen objects of a data grid's columns.
std::vector<screen_obj*> grid_columns(const screen_obj* grid)
{
    std::vector<screen_obj*> out;
    if (grid && grid->window)
        for (screen_obj* o = grid->window->oldest_obj; o; o = o->newer)
            if (o->type == obj_type::grid_column && o->grid_id == static_cast<int32_t>(grid->id) && o->ctrl)
                out.push_back(o);
    return out;
}

}  // namespace

void scripted_front_end::shift_grid_rows(control* grid, int first, int last, int delete_row)
{
    note("shift_grid_rows " + std::to_string(first) + " " + std::to_string(last) + " " +
         std::to_string(delete_row));
    if (first < 1 || last < first)
        return;
    // Deleting takes row first out and frees row last; inserting frees row
    // first and drops row last.
    for (screen_obj* o : grid_columns(static_cast<control_of*>(grid)->object)) {
        std::vector<std::string>& cells = static_cast<control_of*>(o->ctrl)->cells;
        // Grows short columns to row last, so that both positions exist. One erase and one insert
        // keep the size, and rows below last do not move.
        cells.resize(std::max(cells.size(), static_cast<size_t>(last)));
        // With rows A B C D, first 2 and last 4, deleting gives A C D and an empty row; inserting
        // gives A, an empty row, B C.
        if (delete_row) {
            cells.erase(cells.begin() + (first - 1));
            cells.insert(cells.begin() + (last - 1), std::string());
        } else {
            cells.erase(cells.begin() + (last - 1));
            cells.insert(cells.begin() + (first - 1), std::string());
        }
    }
}

void scripted_front_end::clear_grid_rows(control* grid, int first, int last)
{
    note("clear_grid_rows " + std::to_string(first) + " " + std::to_string(last));
    for (screen_obj* o : grid_columns(static_cast<control_of*>(grid)->object)) {
        std::vector<std::string>& cells = static_cast<control_of*>(o->ctrl)->cells;
        // The cells are emptied but not removed, so the rows below keep their numbers. Columns
        // shorter than last need no change there.
        for (int r = std::max(first, 1); r <= last && r <= static_cast<int>(cells.size()); ++r)
            cells[static_cast<size_t>(r - 1)].clear();
    }
    auto& marked = static_cast<control_of*>(grid)->marked;
    marked.erase(std::remove_if(marked.begin(), marked.end(), [&](int r) { return r >= first && r <= last; }),
                 marked.end());
}

int scripted_front_end::update_data_grid(control* grid, int option, uint32_t flags, double row, double column)
{
    // A row marked (option 0) or unmarked (2) by the filters.
    if (flags == 0x20 && row >= 1 && (option == 0 || option == 2)) {
        auto& marked = static_cast<control_of*>(grid)->marked;
        const int r = static_cast<int>(row);
        // The row is taken out in both cases before it is added again, so marking it twice leaves
        // one entry: {2, 5} stays {2, 5} when row 5 is marked, and becomes {5} when row 2 is
        // unmarked.
        marked.erase(std::remove(marked.begin(), marked.end(), r), marked.end());
        if (option == 0) {
            marked.push_back(r);
            std::sort(marked.begin(), marked.end());
        }
        return 1;
    }
    return update_any(grid, option, flags, row, column, nullptr);
}

void scripted_front_end::set_grid_scroll_pos(control* grid, int percent)
{
    static_cast<control_of*>(grid)->scroll = percent;
    scroll_percent = percent;
}

int scripted_front_end::update_grid_column(control* c, int option, uint32_t flags, double row, double column,
                                           uint16_t, uint16_t, const char* text)
{
    auto* ctl = static_cast<control_of*>(c);
    if (!ctl->created)
        return 0;
    // A row of the grid (from 1) with a text fills that cell.
    if (row >= 1 && text) {
        const size_t r = static_cast<size_t>(row);
        // Rows skipped on the way are created empty.
        if (ctl->cells.size() < r)
            ctl->cells.resize(r);
        ctl->cells[r - 1] = text;
        return 1;
    }
    return update_any(c, option, flags, row, column, text);
}

void scripted_front_end::set_sort_direction(control* c, int direction)
{
    static_cast<control_of*>(c)->sort_direction = direction;
}

// Reports the direction stored last by set_sort_direction, so that call has to come first.
void scripted_front_end::update_header_bitmap(control* c)
{
    note("sort_mark " + std::to_string(static_cast<control_of*>(c)->sort_direction));
}

// --------------------------------------------------------------------- waits --

int scripted_front_end::accept_edit_field(control* c, char* buffer, int length, int mode)
{
    auto* ctl = static_cast<control_of*>(c);
    return edit_text(ctl, ctl->text, buffer, length, mode);
}

int scripted_front_end::edit_grid_cell(control* c, int row, char* buffer, int length, int mode)
{
    auto* ctl = static_cast<control_of*>(c);
    if (row < 1)
        return key::home;
    const std::string initial = cell_of(ctl->object, row);
    const int result = edit_text(ctl, initial, buffer, length, mode);
    if (result > 0) {
        if (ctl->cells.size() < static_cast<size_t>(row))
            ctl->cells.resize(row);
        ctl->cells[row - 1].assign(buffer, result);
    }
    return result;
}

// A field entry as the edit control runs it: typing edits the text (a
// first keystroke replaces the text shown, unless mode 0x10 keeps it
// unselected); ENTER, Tab and CR end the entry; a click or a negative key
// ends it with that key; every other step runs as a message of the loop.
int scripted_front_end::edit_text(control_of* ctl, std::string initial, char* buffer, int length, int mode)
{
    screen_obj* object = ctl->object;
    win_rec* window = object ? object->window : nullptr;
    if (!window || !window->screen_wnd)
        return key::home;
    key_queue& q = quo::keys();
    // A control that takes the input activates its window.
    screen().active = window;
    raise(window);
    window->current_obj = object;
    q.input_mode = input_mode::field_edit;
    q.event_flags = 0;
    // The editing state is complete before wait_begins below, because its snap reads the field
    // through text_of.
    editing_ = ctl;
    edit_buffer_ = initial;
    edit_selected_ = !initial.empty() && !(mode & 0x10);
    // A wait started by a step raises the number again, and the loop sees that this entry is no
    // longer the current wait.
    const uint32_t my_wait = ++q.wait_number;
    wait_begins();

    // Has to run on the ways out of the loop: as long as editing_ is set, text_of answers from the
    // buffer.
    auto finish = [&] {
        q.input_mode = 0;
        q.event_flags = 0;
        editing_ = nullptr;
        window->current_obj = nullptr;
    };
    auto type_char = [&](char ch) {
        // The selected text goes with the first character. Characters beyond length are dropped
        // silently.
        if (edit_selected_)
            edit_buffer_.clear();
        edit_selected_ = false;
        if (static_cast<int>(edit_buffer_.size()) < length)
            edit_buffer_ += ch;
    };

    int ending = 0;
    bool have_key = false;
    screen_obj* target = nullptr;
    for (;;) {
        // The queue comes before the script, so a key queued by one step ends the entry before the
        // next step is taken.
        if (q.read != q.write) {
            ending = get_key();
            // A character queued before the entry began is typed into it,
            // as the edit control takes it once it has the focus.
            if (ending >= key::blank && ending < 256) {
                type_char(static_cast<char>(ending));
                continue;
            }
            have_key = true;
            break;
        }
        // With no input left the entry cannot end by itself; the text is put back and HOME is
        // returned so that the caller does not wait for ever.
        if (script_.empty()) {
            ctl->text = initial;
            finish();
            return key::home;
        }
        // A reference into the script, so what is needed from the step is read before drop_step is
        // called.
        step& s = script_.front();
        if (s.kind == step::typing) {
            for (char ch : s.text)
                type_char(ch);
            drop_step();
            continue;
        }
        // Shift with Tab is left to run_step at the end of the loop, which queues it with shift_
        // set; negative codes go the same way and come back through the queue.
        if (s.kind == step::press && s.code >= 0 && !(s.code == key::tab && s.shift)) {
            const int code = s.code;
            drop_step();
            // Leaves have_key false, which marks an ordinary end of the entry in the code below.
            if (code == key::enter || code == key::tab || code == key::line_feed || code == key::carriage_return)
                break;
            if (code == key::backspace) {
                if (edit_selected_)
                    edit_buffer_.clear();
                else if (!edit_buffer_.empty())
                    edit_buffer_.pop_back();
                edit_selected_ = false;
            } else if (code == key::escape) {
                // Queued rather than handled here, so it is taken from the queue on the next turn.
                put_key(code, 0);
            } else if (code >= key::blank) {
                type_char(static_cast<char>(code));
            }
            continue;
        }
        if (s.kind == step::click || s.kind == step::focus) {
            target = target_of(s);
            drop_step();
            // A click on the field itself, or on something not found, does not end the entry.
            if (!target || target == object)
                continue;
            set_click_target(target);
            ending = target->type == obj_type::button ? key::control_click : key::cell_click;
            have_key = true;
            break;
        }
        // Moved out of the script before it runs, since an action may append steps.
        step t = take_step();
        run_step(t);
        // What a real wait's message loop does after each message: a
        // recorded signal is acted on (its question is a wait of its own).
        run_pump_duties();
        if (q.wait_number != my_wait) {
            ctl->text = initial;
            finish();
            return key::interrupted;
        }
    }
    finish();

    const bool single = object->lines <= 1;
    const bool keeps_text = window->flags & 0x40000;
    // Leaving by a click drops the entry and returns the key alone, unless the window keeps texts
    // or the target is the OK button; then the text is read below.
    if (target && !keeps_text && !(ending == key::control_click && target->id == 0x7f000001)) {
        if (single)
            ctl->text = initial;
        return ending;
    }
    if (have_key && !target) {
        // These keys take the text as ENTER does. The left, up, right and backtab keys do so just
        // in a window that keeps texts; otherwise they leave the field with its old text.
        const bool reads = ending == key::page_down || ending == key::end || ending == key::down ||
                           key::is_function_key(ending) ||
                           (keeps_text && (ending == key::left || ending == key::right || ending == key::up ||
                                           ending == key::backtab));
        if (!reads) {
            if (single && (ending == key::home || ending == key::page_up || ending == key::left ||
                           ending == key::right || ending == key::up || ending == key::backtab))
                ctl->text = initial;
            return ending;
        }
    }
    std::string text = edit_buffer_.substr(0, std::max(length, 0));
    // The blank also makes the length 1, which tells a cleared field from an unchanged one.
    if (text.empty() && !initial.empty())
        text = " ";  // a cleared field is one blank
    int n = static_cast<int>(text.size());
    // Mode 0x1 asks for the text even when nothing was changed.
    if (!(mode & 0x1) && text == initial)
        n = 0;
    ctl->text = text;
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    // With mode 0x20 DOWN on an unchanged field ends it as ENTER does.
    if (!have_key || ((mode & 0x20) && ending == key::down && n == 0))
        return n;
    // An unchanged field has no length to report, so the key itself can be the result. After a
    // change the result is the length, and the key has to travel through ev.pending.
    if (n == 0)
        return ending;
    // The key that ended a changed entry is acted on by the runtime's next
    // wait.
    static const struct {
        int key;
        uint16_t event;
    } exit_events[] = {
        {key::page_down, screen_event::finish}, {key::end, screen_event::finish},
        {key::down, screen_event::down},        {key::up, screen_event::up},
        {key::left, screen_event::left},        {key::right, screen_event::right},
        {key::backtab, screen_event::backtab},  {key::cell_click, screen_event::cell_click},
    };
    input_events& ev = events();
    for (const auto& e : exit_events)
        if (e.key == ending)
            ev.pending |= e.event;
    if (ending == key::control_click) {
        if (target && target->id == 0x7f000002)
            return key::home;  // the screen's Cancel drops the change
        ev.pending |= target && target->id == 0x7f000001 ? screen_event::ok_click : screen_event::control_click;
    } else if (key::is_function_key(ending)) {
        // The event bit says that a key is stored, and stored_key says which one; both are needed.
        ev.pending |= screen_event::stored_key;
        ev.stored_key = static_cast<key_code>(ending);
    }
    return n;
}

// The button the menu starts on: the one asked for by id; else the
// window's current object when it is a button (shown with the focus);
// else, with an id asked for, the last highlighted button, without one the
// first; else the first button that has a control. The highlight is the
// runtime's to draw: this front end leaves the buttons' flags alone.
int scripted_front_end::run_button_menu(win_rec* window, uint32_t button_id)
{
    if (!window || !window->screen_wnd)
        return key::home;
    screen_obj* by_id = nullptr;
    screen_obj* highlighted = nullptr;
    screen_obj* first_shown = nullptr;
    for (screen_obj* o = window->oldest_obj; o; o = o->newer) {
        if (o->type != obj_type::button)
            continue;
        if (button_id && o->id == button_id && !by_id)
            by_id = o;
        // Once a button is asked for, later highlighted buttons replace earlier ones; without an
        // id the first one is kept.
        if ((o->flags & obj_flag::highlighted) && (button_id || !highlighted))
            highlighted = o;
        if (o->ctrl && !first_shown)
            first_shown = o;
    }
    screen_obj* focused = window->current_obj && window->current_obj->type == obj_type::button
                              ? window->current_obj
                              : nullptr;
    screen_obj* current = by_id ? by_id : focused ? focused : highlighted ? highlighted : first_shown;
    if (!current)
        return gui_wait_key(window);
    screen().active = window;
    raise(window);
    window->current_obj = current;
    // A key that is already waiting is returned at once, without starting a new wait or taking a
    // snap.
    if (quo::keys().read != quo::keys().write)
        return get_key();
    return control_wait(input_mode::button_menu, [this, window](const step& s) {
        screen_obj* target = target_of(s);
        if (!target)
            return 0;
        set_click_target(target);
        // Stays set after the return, so the next menu on this window starts from the object last
        // pointed at if that is a button.
        window->current_obj = target;
        return s.kind == step::focus ? int(key::focus_moved) : int(key::control_click);
    });
}

int scripted_front_end::accept_push_button(control* c)
{
    auto* ctl = static_cast<control_of*>(c);
    screen_obj* object = ctl->object;
    win_rec* window = object ? object->window : nullptr;
    if (!window || !window->screen_wnd)
        return key::home;
    screen().active = window;
    raise(window);
    window->current_obj = object;
    const int result = control_wait(input_mode::push_button, [this, object](const step& s) {
        // Focus steps are passed over here; a click elsewhere ends the wait, as control_click on a
        // button and as cell_click on other objects.
        screen_obj* target = s.kind == step::click ? target_of(s) : nullptr;
        if (!target)
            return 0;
        set_click_target(target);
        return target == object || target->type == obj_type::button ? int(key::control_click)
                                                                     : int(key::cell_click);
    });
    window->current_obj = nullptr;
    return result;
}

// The loop of a wait on a control: a queued key ends it, the script's steps
// run as messages, and a click or focus step is answered by the control
// (the key it gives, or 0 to pass over the step).
int scripted_front_end::control_wait(uint32_t mode, const std::function<int(const step&)>& on_pointer)
{
    key_queue& q = quo::keys();
    q.input_mode = mode;
    q.event_flags = 0;
    const uint32_t my_wait = ++q.wait_number;
    wait_begins();
    // The result when the script ends before a key arrives.
    int result = key::home;
    for (;;) {
        if (q.read != q.write) {
            result = get_key();
            break;
        }
        if (script_.empty())
            break;
        step s = take_step();
        if (s.kind == step::click || s.kind == step::focus) {
            if (const int k = on_pointer(s)) {
                result = k;
                break;
            }
            continue;
        }
        run_step(s);
        run_pump_duties();
        // The step started another wait, which has taken over the queue's mode; this one gives up
        // and reports it.
        if (q.wait_number != my_wait) {
            result = key::interrupted;
            break;
        }
    }
    q.input_mode = 0;
    q.event_flags = 0;
    return result;
}

}  // namespace quo
