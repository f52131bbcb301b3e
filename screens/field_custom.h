// What field entry, CONFIRM and the option buttons take of the site's
// customisation (screens/customisation.h): an entry field's changes in the
// form the display code reads (item_custom), the triggers of a field and of
// the current mode, a CONFIRM's entry and a menu option's place.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct acc_field;
struct item_custom;

// The customisation of an accept op's field (25, 83, 84), null without one.
const item_custom* field_custom_of(uint32_t accept_op);

// The field's trigger at a point (custom_flag::on_help, after_accept,
// before_accept): text is handed to it (in at least the field's width) and
// comes back without trailing blanks, replaced by the line a 4GL trigger
// gave back. 0 go on, -1 refused.
int field_trigger(const acc_field& acc, uint32_t point, std::string& text);
// True when the field has an on_help trigger.
bool has_help_trigger(const acc_field& acc);
// The field's on_help trigger on its current value: text comes back as the
// trigger leaves it, and a line a 4GL trigger gives back is stored in the
// field, as a look-up's choice is, so that an empty entry keeps it.
void run_help_trigger(acc_field& acc, std::string& text);
// The trigger of the current mode at a point (before_confirm, confirmed,
// not_confirmed): 0 go on, -1 refused; 0 without a mode or customisation.
int mode_trigger(uint32_t point);

// The customisation's CONFIRM entry (by the current mode's name; for a menu
// the entry without a name): whether it suppresses the question, its
// default answer ('Y', 'N' or 0), question text and place (0 none). False
// without one.
struct confirm_custom {
    bool suppress = false;
    char answer = 0;
    std::string text;
    uint32_t row = 0, column = 0;
};
bool find_confirm_custom(bool for_menu, confirm_custom& out);

// The value of a field the customisation names (find_field_by_name) as
// text: through picture (an expanded picture of the field's numeric-ness,
// with its type word) when one is given, else by the field's type word and
// kind. False for a field without storage (out empty).
struct named_field;
bool named_field_text(const named_field& nf, const std::string& picture, uint16_t picture_type, std::string& out);

// The screen place of an OPTION's button before the activation's offsets:
// the customisation's coordinates, else the compiled ones.
void option_position(uint32_t option_block, double& row, double& column);

}  // namespace quo
