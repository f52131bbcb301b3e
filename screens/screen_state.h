// The screen code's own state: what one activation of a SCREEN, MENU or
// PROCEDURE unit keeps while its drivers run (screen_act, hung on the
// activation and freed with it), and the process-wide state of field entry
// that the drivers, the field entry and CONFIRM share (field_entry_state).
// The events that arrive while a field or button waits are the key queue's
// (events(), base/textwin/key_queue.h); the activation's flag word is
// activation::flags with the act_* bits of engine/run_state.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/select.h"
#include "engine/run_state.h"
#include "screens/filter_node.h"

namespace quo {

struct activation;

// One screen mode of an activation's mode list.
struct mode_entry {
    mode_entry* next = nullptr;
    uint32_t record = 0;          // the mode_record (a customised mode: the "~-custom" record)
    double button_row = 0;        // the button's place in screen cells; row 0: no button
    double button_column = 0;
    std::string name;             // the mode's word (a customised mode: its entry's name)
    std::string label;            // a customised label (has_label), else the record's PROMPT text
    std::string help;             // a customised help line (has_help), else the record's HELP text
    bool has_label = false;
    bool has_help = false;
    uint32_t button_id = 0;       // the record's offset; customised modes "~-custom" plus their index
    int16_t customised = 0;       // 1 for a mode the customisation added
    uint16_t flags = 0;           // the record's flags (mode_flag::), CURRENCY added by customisation
};

// mode_record flags.
namespace mode_flag {
inline constexpr uint16_t currency = 0x0001;
inline constexpr uint16_t entry = 0x0002;
inline constexpr uint16_t correct = 0x0004;
inline constexpr uint16_t remove = 0x0008;
inline constexpr uint16_t find = 0x0010;
inline constexpr uint16_t next = 0x0020;
inline constexpr uint16_t prev = 0x0040;
inline constexpr uint16_t next_scr = 0x0080;
inline constexpr uint16_t prev_scr = 0x0100;
inline constexpr uint16_t always_show = 0x0200;
inline constexpr uint16_t lock = 0x0400;
inline constexpr uint16_t show = 0x1000;
inline constexpr uint16_t once = 0x2000;
inline constexpr uint16_t process = 0x4000;
inline constexpr uint16_t duplicate = 0x8000;
}  // namespace mode_flag

struct screen_act {
    // The mode list (built when the unit is entered) and the mode in use.
    std::vector<std::unique_ptr<mode_entry>> mode_block;  // every entry of the list
    // Entries of an earlier list kept for the next one (a state reused for
    // another activation); not part of the list.
    std::vector<std::unique_ptr<mode_entry>> spare_modes;
    mode_entry* modes = nullptr;
    mode_entry* current_mode = nullptr;
    uint32_t current_accept = 0;  // the accept op being entered, 0 none
    int16_t scroll_row = -1;      // the current review row, -1 none
    int16_t option_width = 0;     // a menu's option width (negative: a flag for the option display)
    int32_t first_line_base = 0;  // added to a review row's window line
    int32_t help_context = 0;     // the help-context word, saved around a find
    // The sort columns the data grid handed over (empty: the select's own order).
    std::vector<sort_column> sort_keys;
    // The data grid's column filters and highlight rules, and the filters of
    // the screen's customisation.
    filter_list column_filters;
    filter_list custom_filters;
    bool owns_window = false;     // the unit's window is its own (freed when it ends)
    uint32_t initial_mode = 0;    // the mode_record the screen runs first (INITIAL-MODE), 0 none
    bool searching = false;       // a field's look-up screen runs (the built-in search_mode)
    bool prompts_shown = false;   // the DETAIL chain's prompts stand on the window
    bool window_lent = false;     // a unit it called drew in this unit's window
};

// The bits of activation::deferred_entry. With the fast forms a PROCEDURE
// that shares its caller's window is entered without its state
// (enter_unit_deferred, screens/unit_windows.h): it is made, with the mode
// list the entry would have built, when it is first asked for. Nothing
// reads or changes a state before it is made, so the state made then is
// the one the entry would have made.
namespace deferred {
inline constexpr uint16_t pending = 0x0001;      // the state is still to be made
inline constexpr uint16_t modes = 0x0002;        // its mode list has modes: the unit's own list
inline constexpr uint16_t window_lent = 0x0004;  // a unit it called drew in its window
}  // namespace deferred

// The activation's screen state, made on first use; null for a null activation.
screen_act* screen_of(activation* a);
// The state when the activation has one (a deferred one is made now), else null.
screen_act* find_screen_of(const activation* a);
// The state when it has been made (a deferred one is not made), else null.
inline screen_act* made_screen_of(const activation* a)
{
    return a ? static_cast<screen_act*>(a->screen_state) : nullptr;
}
// Tells a caller whose window a unit draws in (screen_act::window_lent)
// without making a deferred state; true when it had been told already.
inline bool lend_window(activation* a)
{
    if (a->deferred_entry) {
        const bool told = a->deferred_entry & deferred::window_lent;
        a->deferred_entry |= deferred::window_lent;
        return told;
    }
    screen_act* st = made_screen_of(a);
    if (!st) return false;
    const bool told = st->window_lent;
    st->window_lent = true;
    return told;
}
// The current activation's (made on first use), null without one.
screen_act* current_screen();
// Frees an activation's state (the engine's free_screen_state). With the
// engine's fast forms on the state is put back to its defaults and kept for
// the next activation (its mode entries' storage with it).
void free_screen_act(activation* a);
// A mode entry for the list being built: a spare one when there is one.
std::unique_ptr<mode_entry> new_mode_entry(screen_act& st, mode_entry from);

// The activation's current mode and its flags (none: null, 0), and
// whether it has a mode list at all (which does not make a deferred state).
const mode_entry* current_mode(const activation* a);
uint16_t current_mode_flags(const activation* a);
inline bool has_screen_modes(const activation* a)
{
    if (a && a->deferred_entry) return (a->deferred_entry & deferred::modes) != 0;
    const screen_act* st = made_screen_of(a);
    return st && st->modes;
}

// Sets the activation's mode list and current mode aside while a display
// pass shows values rather than an entry state, and puts them back.
class modes_set_aside {
public:
    explicit modes_set_aside(activation* a);
    ~modes_set_aside();
    modes_set_aside(const modes_set_aside&) = delete;
    modes_set_aside& operator=(const modes_set_aside&) = delete;

private:
    screen_act* st_;
    mode_entry* modes_ = nullptr;
    mode_entry* current_ = nullptr;
};

// Field entry shared by the drivers, the field entry loop and CONFIRM.
struct field_entry_state {
    // 1 the field must be entered again ("Re-entry of field is mandatory"),
    // -1 an empty entry takes the field's current value, -2 the current
    // value is taken without waiting; 0 none.
    int16_t reenter_state = 0;
    // The field being entered has a HELP-SCREEN, an ON HELP-KEY entry or a
    // customised help trigger.
    int help_available = 0;
    // A field entry or an option wait is in progress.
    uint8_t in_entry = 0;
    // The last click as a cell of the window (0-based), made from the key
    // queue's absolute click place by click_cell.
    int click_row = 0;
    int click_col = 0;
    // The field being entered, its help text and the new-request mark for
    // the help keys are the help state (help(), engine/help.h).
};
field_entry_state& field_entry();
void reset_field_entry();

struct win_rec;
// The place of the last click or focus move (events()) as a cell of the
// window: 0-based row and column; also kept in field_entry().
void click_cell(const win_rec* window, int& row, int& column);
// Forgets the cell of the last click.
void clear_click_cell();

}  // namespace quo
