// The window of a unit: made, shared or opened when the unit is entered
// (engine().open_window), freed when it ends (engine().close_window).
#pragma once

namespace quo {

struct activation;

void open_unit_window(activation* a);
void close_unit_window(activation* a);

}  // namespace quo
