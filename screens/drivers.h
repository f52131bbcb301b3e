// The screen, menu and procedure drivers registered in the engine's hooks:
// the units' windows, MENU and SCREEN units, the screen code's state of an
// activation, and the running screen's select as the SELECT engine and the
// data statements see it.
#pragma once

namespace quo {

void register_screen_drivers();

}  // namespace quo
