// The one table from Qt's keys to the virtual keys that translate_key
// takes (base/textwin/virtual_keys.h); 0 for a key without one.
#pragma once

namespace quo {

int virtual_key_of(int qt_key);

}  // namespace quo
