// Procedure calls, activations and parameters. call_procedure runs one unit:
// it pushes an activation, fills the unit's local fields from the caller's
// arguments (or from the command line for the main unit), runs the unit's
// BEFORE chain and then the unit by its kind, copies the returning values
// back, pops the activation and leaves the unit's exit status in
// child_status.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct activation;
struct call_site;
struct program_ctx;

// flags: the DO flags (do_local, do_next ...). args and returning are
// argument lists in the caller's code area; caller is the caller's program
// when the unit lives in another program (a library), else null.
void call_procedure(uint32_t unit, uint16_t flags, uint32_t modes, uint32_t initial_mode, uint32_t args,
                    uint32_t returning, program_ctx* caller);

// The DO op at offset (args: it has argument and returning lists) run in
// its light form: a PROCEDURE of the running program, called with the fast
// forms on, without DO NEXT, a mode list or INITIAL-MODE, that is not
// exported; the same steps as call_procedure. False when the op is not
// such a call: nothing was done, call_procedure runs it.
bool call_decoded_do(uint32_t offset, bool args);

// Called before anything that needs the running unit's activation (a
// signal acted on, an error's report, a statement through the executor):
// a unit running as a leaf, on kept storage without an activation, gets
// its activation then, from that storage. Nothing otherwise.
void hand_over_leaf();

// A DO decoded into a region's code (engine/fast_forms.h): the op's call
// site when its unit may take a leaf's call without running its body in
// an activation (a PROCEDURE of the running program without a BEFORE
// chain or a window of its own, storage of at most max_size bytes), with
// the DO's flags; null for any other. The unit's statements and the
// site's arguments are the decoder's to judge.
const call_site* inline_call_site(uint32_t offset, bool args, size_t max_size, uint16_t& flags);

// As a decoded call starts: what call_decoded_do tests before it takes a
// leaf's call (the current activation, the fast forms, no field hook, no
// join hook, no debugging); false: the ordinary call is made.
bool inline_call_may_start();

// The verdict of a site's unit on whether it is a leaf, found out now
// when no call of it has found it yet: as a decoded call of it, or one
// whose statements call it, first starts. Its statements decode on
// demand into the forms its first call would give them (the region
// decoder has read and checked each of them already), so the verdict is
// the one that call would find, and the call and those after it count
// as a leaf's or not alike.
void decide_unit_leaf(const call_site& s);

// As a decoded call ends, its unit's statements run on the region's
// storage: the effects a leaf's call makes, in its order (the screens'
// entry, the call counted as count_inline_calls counts it, the body's
// escape state, the child status, the screens' leave); false, nothing
// done, when the screens' entry needs an activation. The returned values
// are the region's to store. Made again for the same caller with nothing
// run outside the region since, it makes nothing anew but its counts:
// the screens' hooks change nothing then (engine_hooks::enter_leaf), and
// the escape state and the child status are those it set.
bool end_inline_call(const call_site& s, uint16_t flags);

// The counts of calls of a decoded call's site ended in the region: the
// calls counted, a leaf's among the leaf calls too, and the use count.
void count_inline_calls(const call_site& s, uint32_t calls);

// As a decoded call ends whose statements called units decoded once into
// the region (its end_inline_call made): the effects of the calls of one
// of those units made within it, calls of them, that the calls' own
// hooks would have made. Their screens' entries and leaves were proved at
// decode to change nothing the decoded call's own do not, and their
// escape state and child status are the decoded call's at its end; what
// is left is counted: the use count, the calls counted, the leaf calls
// (by the unit's verdict, found out as the decoded call began).
void end_unit_calls(const call_site& s, uint32_t calls);

// The current program's main unit, with the debugger's help and prompt
// before it and its prompt after it when the table was compiled for
// debugging.
void call_main_unit();

void load_params(uint32_t unit, activation* a, uint32_t args, program_ctx* caller);
void return_params(uint32_t unit, activation* a, uint32_t returning, program_ctx* caller);
void pop_activation(activation* a);
// The window of a unit with corners, in the activation's window place,
// checked against the screen ("Invalid coordinates for window", "Window
// falls outside screen bounds"); call_procedure runs it before open_window.
void place_unit_window(uint32_t unit, activation* a);

// The DETAIL chain of a PROCEDURE unit: the opcode of the interactive op
// that ended it, 0 at the end of the chain, -1 when escaped.
int run_procedure_body(uint32_t unit);

// The text form of a value: of the expression at offset, or of the value
// already on the stack when offset is 0; the stack is emptied. Numbers in
// their shortest form, dates and times plain, texts cut at control
// characters and trailing blanks.
std::string eval_text(uint32_t offset, int size = 1025);

// A value given as text (a command-line argument, a returned value) stored
// into a field's element by the field's kind: a date or time that does not
// read as one is 0, a number that does not parse is 0.
void store_text_value(const std::string& text, uint8_t* place, uint16_t tw, uint8_t letter);

}  // namespace quo
