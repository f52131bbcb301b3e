// One accept field as the screen code works with it: an ACCEPT (op 25), a
// CHECK-BOX (op 83) or one button of a RADIO-BUTTON (op 84), with the
// compiled block, the site's customisation and the activation's window
// offsets merged into one flat record. get_acc builds it each time a field
// is shown, entered, moved to or checked; it owns no code-area record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/optable/optable.h"

namespace quo {

struct item_custom;

struct acc_field {
    double row = 0;               // in the window's coordinates (screen row + offset)
    double column = 0;
    uint32_t flags = 0;           // entry flags, with the run-time changes
    uint32_t attributes = 0;      // the display attribute word
    uint16_t type_word = 0;       // of the entry
    uint16_t width = 0;           // display width
    std::string picture;          // expanded; empty: none
    bool has_picture = false;
    std::string help;             // the help line (texts asked for only)
    bool has_help = false;
    int16_t fg = 0, bg = 0;
    int16_t scale = 0;
    uint32_t op = 0;              // the accept-kind op
    uint8_t opcode = 0;
    uint32_t block_offset = 0;    // op bytes 4-6: also the id of the field's screen object
    // The accept_block, or the check box's or radio button's values at the
    // accept_block places, so that every reader finds them at one place.
    uint8_t block[accept_block::size] = {};
    const item_custom* custom = nullptr;  // never null: a shared empty entry without one
    uint32_t check_box = 0;       // the check_box_block (check boxes)
    uint32_t radio_group = 0;     // the radio_block (radio buttons)
    uint32_t radio_value = 0;     // the button's radio_value

    uint32_t field() const { return u24_at(block, accept_block::field); }
    uint32_t subscript() const { return u24_at(block, accept_block::subscript); }
    uint32_t object() const { return u24_at(block, accept_block::object); }
    uint32_t at(int place) const { return u24_at(block, place); }
    bool is_check_box() const { return opcode == op_check_box; }
    bool is_radio() const { return opcode == op_radio_button; }
};

bool is_accept_op(unsigned opcode);

// The ops 84 of a RADIO-BUTTON statement, in order, from its radio_block.
std::vector<uint32_t> radio_group_ops(uint32_t group);

// Builds acc from an accept-kind op; with_texts resolves the help line and
// the picture (expressions evaluated). Any other op is the internal error.
acc_field& get_acc(uint32_t op, acc_field& acc, bool with_texts);

}  // namespace quo
