// The field entry loop: from an accept op of a chain it takes the user
// through the accept ops (ACCEPT, CHECK-BOX, RADIO-BUTTON) that follow,
// passing over fields that cannot be entered, running BEFORE-ACCEPT and
// VALIDATIONS, entering each through accept_field, and choosing the next
// field from the key that ended an entry or from a screen event that
// arrived meanwhile. It returns to its driver at the first op that is no
// accept op. Beside it the moves between fields and options by direction
// and by click, and the pending events shared with the text windows
// (base/textwin input_events).
//
// A screen runner calls enter_fields for every accept op its chain hands
// back; the engine's procedure body and field chains reach it through the
// engine's enter_fields hook.
#pragma once

#include <cstdint>

namespace quo {

// The op to go on at (0: the chain's end), or -1 when the user escaped
// (escape_flag set). entry_mode: 0 free movement, 2 ENTRY, 4 ENTRY with
// CORRECT. entered is set when a value was stored or a look-up or ON-key
// chain ran; moving_back passes fields that cannot be entered on to their
// previous field; clicked: the first field was chosen by a click.
int64_t enter_fields(uint32_t unit, uint32_t op, int entry_mode, bool* entered, bool moving_back = false,
                     bool clicked = false);

// The accept op a pending event of the current field leads to, or 0.
uint32_t resolve_pending_move(bool& clicked);
// 1 when the field's ON-key list has an entry for the key.
bool has_key_action(uint32_t op, int key);
// The key that ended a changed check box or radio group as a pending
// event: 1 (stored), -1 for Escape or Cancel, or the key unchanged.
int post_pending_key(int key);

// The item to move to from op in the chain: kind 25 accept ops, 35
// OPTIONs; op itself when there is none.
uint32_t move_right(uint32_t chain, uint32_t op, int kind);
uint32_t move_left(uint32_t chain, uint32_t op, int kind);
uint32_t move_up(uint32_t chain, uint32_t op, int kind);
uint32_t move_down(uint32_t chain, uint32_t op, int kind);
// The accept op (kind 25) or OPTION (35) of the chain that was clicked.
uint32_t find_clicked_item(uint32_t unit, uint32_t chain, uint32_t fallback, int kind);

}  // namespace quo
