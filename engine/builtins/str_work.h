// The string work area: one process-wide buffer of str_work_size bytes in
// run_state, from which the built-in functions take the bytes of the texts
// they make (cases, joins, formatting, copies of names). A text result on
// the operations stack points into it, so an expression that joins the
// upper-cased form of one text with another allocates nothing and frees
// nothing.
//
// The position only moves forward, and goes back to the start when a
// request would pass the end. A text made earlier in the same statement is
// therefore overwritten once the area wraps: results are consumed
// (assigned, displayed or compared) before that many further bytes are
// taken. The screen and menu drivers reset the area between statements;
// nothing resets it while an expression is being evaluated.
#pragma once

namespace quo {

// n bytes of the area (n is at most str_work_size; a larger request is
// served with the whole area).
char* alloc_str_work(unsigned n);
// Back to the start of the area.
void reset_str_work();

}  // namespace quo
