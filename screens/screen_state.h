// What the screen code keeps beside the engine's records: per activation
// its screen modes, the accept op being entered, the current review row
// and the width of its option buttons (screen_activation, held by the
// activation's screen_state and freed with it); process-wide the state of
// field entry that the drivers, the entry loop, CONFIRM and the entry of
// one field share (field_entry_state). The events a wait receives from the
// front end are base/textwin's input_events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct activation;
struct win_rec;

// One mode of an activation's list, built when the unit is entered.
struct screen_mode {
    uint32_t record = 0;      // its mode_record
    std::string name;
    std::string label;        // a customised label; empty: the record's PROMPT
    std::string help;         // a customised help line; empty: the record's HELP
    double button_row = 0;    // 0: no button
    double button_column = 0;
    uint32_t button_id = 0;
    int16_t customised = 0;
    uint16_t flags = 0;       // the record's flags word
};

struct screen_activation {
    std::vector<screen_mode> modes;
    int current_mode = -1;     // index into modes, -1 none
    uint32_t current_accept = 0;
    int16_t scroll_row = 0;    // the review row shown or entered, from 0
    int16_t option_width = 0;  // the option buttons' width once computed
    bool searching = false;    // a field's look-up screen runs
    bool prompts_shown = false;  // the DETAIL chain's prompts stand on the window
};

// The activation's screen state, made on first use (null activation: none).
screen_activation* screen_of(activation* a);
// Frees it (the engine's free_screen_state).
void free_screen_activation(activation* a);

// The activation's modes. The engine reads the activation's entry_state
// words as "has a mode list" and "has a current mode"; these keep them in
// step with the list.
void set_screen_modes(activation* a, std::vector<screen_mode> modes, int current);
void set_current_mode(activation* a, int index);
const screen_mode* current_mode(activation* a);
bool has_screen_modes(activation* a);
// The current mode's flags word, 0 without one.
uint16_t current_mode_flags(activation* a);

// The activation's modes as the unit allows them, in order, the first
// current: what a unit has until the screen modes build its list when it is
// entered (call_procedure's init_screen_modes).
void stand_in_screen_modes(activation* a);

// Sets the activation's mode list and current mode aside while a display
// pass shows values rather than an entry state, and puts them back.
class modes_set_aside {
public:
    explicit modes_set_aside(activation* a);
    ~modes_set_aside();
    modes_set_aside(const modes_set_aside&) = delete;
    modes_set_aside& operator=(const modes_set_aside&) = delete;

private:
    activation* a_;
    void* words_[2] = {};
};

// The state of field entry shared by its parts.
struct field_entry_state {
    // 1 the field must be entered again; -1 an empty entry takes the
    // field's value; -2 the value is taken without waiting; 0 none.
    int16_t reenter_state = 0;
    // The field has a look-up: a HELP-SCREEN, an ON HELP-KEY, a help trigger.
    int help_available = 0;
    bool in_entry = false;          // a field entry or an option wait runs
    uint32_t current_field = 0;     // the op_field being entered, 0 outside an entry
    bool help_restart = false;      // the help keys start their search afresh
};
field_entry_state& field_entry();
void reset_field_entry_state();

// The cell of a window the last click fell in, from 0 (the front end keeps
// the absolute place); the row and column set to -1 are "no cell".
void click_cell(const win_rec* window, int& row, int& column);
void clear_click_cell();

}  // namespace quo
