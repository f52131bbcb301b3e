// What field entry and display call of the parts of the screens built
// beside them: the screen and procedure drivers (the OK and Cancel
// buttons, the record of a pass, the states of form-entry fields), menus
// and their options, screen modes and the review area's rows, and the
// site's customisation with its triggers. Each part puts its routines into
// this table when it registers; until then each entry does what a screen
// without that part does (listed beside it), so that procedures and plain
// screens run on their own.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct acc_field;
struct activation;
struct screen_obj;

struct screen_part_table {
    // Screen and procedure execution.
    // Greys or enables the fields with SHOW-VALUE and a WHEN, and the
    // options with a WHEN (form-entry screens): nothing.
    void (*refresh_field_states)(uint32_t unit);
    // Checks every field of a form-entry screen: the first that fails (or
    // another interactive op), 0 when all pass: 0.
    uint32_t (*check_all_fields)(uint32_t unit);
    // Waits on the OK and Cancel buttons: 0 OK, -1 Cancel, or the accept op
    // the user went to (moved set when a click chose it): 0.
    int64_t (*wait_ok_cancel)(bool ok_first, bool& moved);
    // Creates (0), disables (1) or enables (-1) the OK and Cancel buttons;
    // 1 when disabling changed one: 0.
    int (*show_ok_cancel)(int how);
    // Writes the record of a pass; 1 on success: 1.
    int (*write_pass_record)(uint32_t unit, uint16_t mode_flags);
    // Releases (re-reads or unlocks) the record of a pass: nothing.
    void (*release_pass_record)(uint32_t unit, uint16_t mode_flags, bool redisplay);

    // Menus and options.
    // The OPTION a function key or a click on a control chooses, run: the
    // op execution goes on at, 0 when no option took it: 0.
    uint32_t (*run_option_by_key)(uint32_t unit, int key);
    // Runs a chosen menu option after its CONFIRM: the op to go on at, 0,
    // or -1 when escaped: 0.
    int64_t (*run_option)(uint32_t unit, uint32_t option_op);
    // Takes the pressed look off the option buttons: nothing.
    void (*reset_option_buttons)();
    // The screen position of an OPTION's button (before the activation's
    // offsets), its customisation applied: its compiled position.
    void (*option_position)(uint32_t option_block, double& row, double& column);
    // 1 when an OPTION may be chosen (security level, WHEN, customisation):
    // by its security level and WHEN.
    int (*option_allowed)(uint32_t option_block);

    // Screen modes and the review area.
    void (*layout_mode_buttons)(uint32_t unit);     // nothing
    void (*mark_review_row)(uint32_t unit);         // nothing
    void (*clear_review_rows)(uint32_t unit);       // nothing
    void (*refresh_review)(activation* a);          // nothing
    void (*resync_select)(activation* a);           // nothing
    // 1 or -1 when the field is a sort key of the screen's select: 0.
    int (*sort_direction)(uint32_t unit, uint32_t block);
    // A sort key of the screen's object was entered: the review area is
    // sorted again after the pass: nothing.
    void (*mark_resort)(uint32_t object);
    // True when the field belongs to the screen's select: false.
    bool (*is_select_field)(uint32_t field);
    void (*clear_column_marks)();                   // nothing
    void (*mark_column_span)(double column, int width);  // nothing
    void (*save_column_marks)(screen_obj* region);  // nothing

    // Customisation.
    // The overlay of added texts, fields and boxes (phase -2 column spans,
    // -1 clear, 0 values, 1 prompts): nothing.
    void (*custom_display)(int phase);
    // A trigger of the unit at a point (0x2000 not confirmed, 0x4000
    // written, 0x8000 before confirm) for a mode; below 0 refused: 0.
    int (*run_trigger)(uint32_t point, const char* mode_name);
    // A field's trigger at a point (0x100 help, 0x10000 validation, 0x20000
    // default); text in and out; below 0 refused: 0.
    int (*run_field_trigger)(acc_field& acc, uint32_t point, std::string& text);
    // True when the field has a help trigger: false.
    bool (*has_help_trigger)(const acc_field& acc);
    // The confirm entry of the current mode: its question suppressed, a
    // default answer ('Y', 'N' or 0), a question text and a position: none.
    bool (*confirm_custom)(bool& suppress, char& answer, std::string& text, uint32_t& row, uint32_t& column);
};

screen_part_table& screen_parts();
// Every entry back to its default (for tests).
void reset_screen_parts();

}  // namespace quo
