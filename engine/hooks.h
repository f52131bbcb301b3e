// The points where the engine hands work to the areas built beside it: the
// SELECT and EXTRACT loops, the screens, menus and reports, child programs,
// component libraries and the debugger. Each area registers its routines at
// start; the defaults do what a run without that area can, so that
// procedures, expressions, calls and record statements work on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct activation;
struct program_ctx;

struct engine_hooks {
    // The SELECT engine (the record statements call the data layer
    // directly, engine/data_statements.h).
    // The EXTRACT (op 49) and SELECT (op 75) loops: the loop's result (0
    // when it ran to its end, else what a section returned). Unset, a loop
    // ends the run as a statement not implemented (engine/unbuilt.h).
    int (*data_loop)(uint32_t op) = nullptr;
    // Pushes the value of a SELECT field (op 76) or of an aggregate (op 24);
    // the default pushes 0.
    void (*push_select_value)(uint32_t op) = nullptr;
    // The element of a field and the copy of it into the other records that
    // hold the field, for an area that keeps fields elsewhere; unset, the
    // engine's own (engine/fields.h) serve.
    uint8_t* (*field_address)(uint32_t field, uint32_t object, uint32_t subscript) = nullptr;
    void (*join_field)(uint32_t field, uint32_t object) = nullptr;

    // Screens, menus and reports.
    // Display, report, message and screen-state operations (ops 26-32, 34,
    // 36-40, 59, 73, 74, 77, 79): returns the op after which
    // execution continues (the op itself normally). The default does nothing.
    uint32_t (*screen_statement)(uint32_t op) = nullptr;
    // The text of a MESSAGE or ABORT message chain, at most size - 1 bytes.
    void (*build_message_text)(uint32_t chain, char* text, int size) = nullptr;
    // An accept op met in a procedure body: enters the fields from there and
    // returns the op to go on from (0 the chain's end) or -1 when escaped.
    // The default passes over the field.
    int64_t (*enter_fields)(uint32_t unit, uint32_t op, int entry_mode) = nullptr;
    // A CONFIRM op met in a procedure body (same results).
    int64_t (*run_confirm)(uint32_t unit, uint32_t op) = nullptr;
    // A unit's window and its drivers. open_window gives the activation its
    // window (the default none); run_screen and run_menu run a SCREEN or
    // MENU unit (the defaults run its DETAIL chain like a procedure body).
    void (*open_window)(activation*) = nullptr;
    // The screen customisation's size for a unit's window: lines and
    // columns above 0 replace the ones its corners give (before the window
    // is checked against the screen).
    void (*custom_window_size)(activation*, double* lines, double* columns) = nullptr;
    // The site customisation of a program whose table has just been read
    // (the program is current).
    void (*load_customisation)(program_ctx*) = nullptr;
    // A unit's customisation: stage 0 when its activation is made (its
    // group is found), 1 once its window is open, 2 when it ends (the
    // screen_load and screen_exit triggers).
    void (*custom_unit)(activation*, int stage) = nullptr;
    void (*close_window)(activation*) = nullptr;
    int (*run_screen)(uint32_t unit) = nullptr;
    // The unit's screen modes, set up once its window is open: the DO's
    // call flags, its mode list and its INITIAL-MODE entry (0 none).
    void (*init_screen_modes)(uint32_t unit, uint16_t flags, uint32_t modes, uint32_t initial_mode) = nullptr;
    // With the fast forms: whether the calls of a unit of the current
    // program may leave its screen entry to the first use of its screen
    // state (asked once per unit), and that entry made so for a call
    // without a mode list or INITIAL-MODE, in place of custom_unit's first
    // two stages, open_window and init_screen_modes; false when this call
    // needs the whole entry (then nothing was done). entry_deferrable
    // gives the window flags the deferred entry shares the caller's window
    // with (0: not deferrable); the plan keeps them for defer_unit_entry,
    // with whether the unit's allowed-mode list has entries (unit_modes).
    uint32_t (*entry_deferrable)(uint32_t unit) = nullptr;
    bool (*defer_unit_entry)(activation*, uint16_t flags, uint32_t window_flags, bool unit_modes) = nullptr;
    // A call of a leaf unit (its body fast assignments only) that makes no
    // activation: enter_leaf does to the caller's window and its callers
    // what the deferred entry does, false (nothing done) when the call
    // needs an activation's entry; leave_leaf does in the caller what
    // close_window does for a deferred unit. Made again for the same
    // caller, program and flags with nothing else run since, each changes
    // nothing and enter_leaf answers the same: a region leaves both out
    // for such a repeated call (engine/fast_region_calls.cpp).
    bool (*enter_leaf)(activation* caller, const program_ctx* program, uint16_t flags, uint32_t window_flags) = nullptr;
    void (*leave_leaf)(const activation* caller) = nullptr;
    // A chain that may hold accept ops, run as the screens do (mode 2:
    // fields entered; 0: as the current screen mode says).
    int32_t (*run_field_chain)(uint32_t unit, uint32_t start, int mode) = nullptr;
    int (*run_menu)(uint32_t unit) = nullptr;
    void (*free_screen_state)(activation*) = nullptr;
    // Ends the screen at the end of a run (end_screen); stop_input is what
    // an area does besides when a first termination signal has made input
    // non-interactive and quiet.
    void (*end_screen)() = nullptr;
    void (*stop_input)() = nullptr;
    // Frees what a program owns in the screens (reports, customisation) and
    // in the SELECT engine (its selects) when it is unloaded.
    void (*unload_screens)(program_ctx*) = nullptr;
    // The file a report writes to (report -1: the current one): its name,
    // with *to_file set when it writes to a file of its own rather than a
    // spool file; null when there is no such report.
    const char* (*report_output_name)(int report, bool* to_file) = nullptr;
    // Forgets the last spool file made, whose name a local change of
    // directory leaves pointing elsewhere.
    void (*forget_last_spool)() = nullptr;
    void (*unload_data)(program_ctx*) = nullptr;
    // The question whether to compile a program (or rebuild its .nls file),
    // under a heading; true for Yes. Without it nothing is compiled.
    bool (*ask_compile)(const char* heading, const char* name) = nullptr;

    // Programs.
    // The returned values of a unit that the API server called (no calling
    // unit or program in this process): the text of each element of its
    // RETURNING fields in order, for the server's reply. Unset, they go to
    // the return-values file.
    void (*return_to_server)(uint32_t unit, const std::vector<std::string>& values) = nullptr;
    // CALL, COMMAND and QUERY (ops 62-64): 1 when the run succeeded
    // (unset: a statement not implemented).
    int (*run_program)(uint32_t op) = nullptr;
    // A unit of a component library (kind 0, or a call with DO NEXT).
    void (*call_external)(uint32_t unit, uint16_t flags, uint32_t args, uint32_t returning,
                          program_ctx* caller) = nullptr;
    // Around a child program run in this process: what the reports, mail
    // and the debugger set aside of each program of the caller's chain
    // before the child starts (an open report file, the mail being built,
    // the debugger's state), and take back once it has ended. Each area
    // that registers keeps the routine it found and calls it too.
    void (*suspend_for_child)(program_ctx*) = nullptr;
    void (*resume_after_child)(program_ctx*) = nullptr;
    // The database-lock notice of a new working directory: false when the
    // directory's database refuses access. Unset: access is allowed.
    bool (*db_lock_notice)() = nullptr;
    // The debugger (engine/debug). The statement mark (op 81) of a program
    // that has a debugging environment; the command loop at a statement (0
    // none) with a first command (null none): at the start of a program and
    // after its main unit when the table asks for it, and from the status
    // window; its help pages before the first prompt; the environment
    // freed when a program is unloaded; the watch fields bound to an
    // activation that ends.
    void (*statement_mark)(uint32_t op) = nullptr;
    void (*debug_loop)(uint32_t statement, const char* command) = nullptr;
    void (*debug_help)() = nullptr;
    void (*reset_debug_env)(program_ctx*) = nullptr;
    void (*drop_local_watches)(activation*) = nullptr;
    // The text of a menu OPTION op (the debugger's listing), at most size - 1
    // bytes; the screens fill it.
    void (*option_text)(uint32_t op, char* text, int size) = nullptr;
    void (*write_run_stats)() = nullptr;
    // What the status window tells of the screen code's state: the
    // activation's user sort and filters (screen_note bits) and the name of
    // the program's customisation file ("" none).
    int (*screen_notes)(const activation*) = nullptr;
    std::string (*customisation_file)(const program_ctx*) = nullptr;
};

namespace screen_note {
inline constexpr int user_sort = 0x1;  // the data grid handed over a sort order
inline constexpr int filtered = 0x2;   // column or customisation filters hold
}  // namespace screen_note

// The hooks are one record of static storage, reached inline from the
// executor's operations.
namespace detail {
inline engine_hooks engine_hook_table;
}  // namespace detail
inline engine_hooks& engine() { return detail::engine_hook_table; }
void reset_engine_hooks();

// Puts an area's routine into a hook that several areas share: the routine
// found there is kept in other, for the area's routine to call too. A
// routine already in place is left as it is.
using program_hook = void (*)(program_ctx*);
inline void chain_program_hook(program_hook& slot, program_hook mine, program_hook& other)
{
    if (slot == mine)
        return;
    other = slot;
    slot = mine;
}

}  // namespace quo
