// CHECK-BOX (op 83 with its check_box_block) and RADIO-BUTTON (one op 84
// per value, each with its radio_value, all sharing one radio_block).
#pragma once

#include <cstdint>

namespace quo {

void compile_check_box();
void compile_radio_button();

// A statement block into a chain of its own, its first op stored at
// target_at of the record at target_block (message 41 when set already);
// with set_head the accept chain's head is head while it is compiled.
uint32_t compile_sub_block(uint32_t head, bool set_head, uint32_t open_word, uint32_t end_word, uint32_t target_block,
                           int target_at);

}  // namespace quo
