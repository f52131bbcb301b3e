// The step file of quospl_scripted: a test's user actions as text, one step
// a line, turned into the scripted front end's script. docs/scripted_runs.md
// describes the format for the people who write the files.
#pragma once

#include <istream>
#include <string>

#include "frontend/scripted/scripted_front_end.h"

namespace quo {

// The key code a name stands for: a name of base/textwin/keys.h in any case,
// with '-' for '_' ("page-down"), the keyboard's names (Esc, F1 to F12,
// Shift+Tab), "fkey N" for a function key the window claims, a character in
// single quotes, or a number. Returns false for anything else.
bool key_by_name(const std::string& name, int& code, bool& shift);

// Adds the steps of the text to the script. False, with the line number and
// the reason in error ("line 3: unknown step 'kye'"), at the first line that
// is not a step; the steps before it stay in the script.
bool read_step_file(std::istream& in, scripted_front_end& front, std::string& error);

}  // namespace quo
