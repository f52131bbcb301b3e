// The one table from Qt's keys to the virtual keys that translate_key
// takes (base/textwin/virtual_keys.h); 0 for a key without one.
#pragma once

class QEvent;
class QKeyEvent;

namespace quo {

int virtual_key_of(int qt_key);
// A key press of Tab or Backtab, which a control keeps for the runtime
// instead of letting it move the focus; null for any other event.
QKeyEvent* kept_tab_key(QEvent* e);

}  // namespace quo
