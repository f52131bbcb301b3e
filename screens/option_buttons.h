// The objects of a running unit that are not fields: the option buttons of
// a menu or of a screen with OPTIONs (the mode bar's buttons too), pictures
// (DISPLAY BITMAP), MESSAGE and ABORT, the ACKNOWLEDGE window and
// BOX-CHARACTER. Nothing is shown while the activation's output is
// suppressed.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct screen_obj;

void display_menu_options(uint32_t unit);
// One option; disabled: greyed (shown only when its text is not blank);
// state 1 current, -1 pressed, 0 plain.
void display_menu_option(uint32_t option_block, bool disabled, int width_sign, const std::string& help,
                         int state = 0);

// What a button looks like (show_option_button).
struct option_button {
    double row = 0, column = 0, lines = 1, width = 0;
    std::string label;
    int mark = 0;            // 1 current, -1 current shown marked, 99 disabled
    int kind = 0;            // mode buttons: 1 or 2; options 0
    uint32_t id = 0;
    int percent = 0;
    int picture_number = 0;
    int style_character = 0;
    uint16_t fg = 0, bg = 0;
    std::string help;
    uint16_t styles = 0;     // the option's flag word
    bool screen_unit = false;
    bool mode_button = false;
};
screen_obj* show_option_button(const option_button& b);

// DISPLAY BITMAP (op 79).
screen_obj* display_picture(uint32_t first, uint32_t second, uint32_t file_name, bool background, bool no_aspect,
                            bool absolute);
// MESSAGE: in a box (box) or on the message line.
void run_message(uint32_t first_part, bool box);
// The text of a MESSAGE, ABORT or ACKNOWLEDGE chain, at most size - 1.
void build_message_text(uint32_t first_part, char* buffer, int size);
// ACKNOWLEDGE: the last ACKNOWLEDGE op of the run it consumed.
uint32_t run_acknowledge(uint32_t op);
// BOX-CHARACTER: a character terminal's hook; nothing here.
void set_row_hook(double row);
// The file of an option's picture: the name found along QUOPATH, else the
// name itself.
std::string find_option_picture(uint32_t file_name);

}  // namespace quo
