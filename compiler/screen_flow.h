// The statements that shape the flow of a SCREEN or MENU unit: CONFIRM
// (op 60 and its confirm_block, with the BEFORE, CONFIRMED, NOT-CONFIRMED
// and AFTER blocks), OPTION (op 35 and its option_block; on a screen with
// its own statements), RE-ENTER (op 59: back to an ACCEPT) and
// BACK-TO-DETAIL (op 71).
#pragma once

#include <cstdint>

namespace quo {

void compile_confirm();
// One block of a CONFIRM, opened by its verb; its chain.
uint32_t compile_confirm_block(uint32_t verb);
void compile_option();
void compile_re_enter();
void compile_back_to_detail();

}  // namespace quo
