// The interactive debugger of 4GL programs. A program compiled with debug
// information (quocmp -d) marks every statement with an op 81 and sets the
// header flag 0x0001; the engine then starts it at the debugger's prompt: a
// small window at the foot of the screen with four lines of messages and a
// command line, where the developer steps through statements, sets
// breakpoints and watch fields, shows and sets fields, lists units, fields
// and objects, gets a back trace and writes a trace file.
//
// The debugger reaches the screen only through the text-window library, so
// that every debugging run can be driven by the scripted front end. It is
// entered only by an operator of security level 9, never in batch mode or
// while input is not interactive: otherwise a program compiled with -d runs
// as if it had been compiled without.
//
// The code is in four files: the command loop and its windows
// (command_loop.cpp), breakpoints and watch fields (watches.cpp), the
// statement listing and the field values (listing.cpp), the list windows
// and the trace file (info_windows.cpp).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace quo {

struct activation;
struct program_ctx;
struct win_rec;

// Mode bits.
namespace debug_mode {
inline constexpr int16_t step = 0x0001;   // stop at the next statement
inline constexpr int16_t visit = 0x0002;  // look at every statement: trace file open or watch fields set
}  // namespace debug_mode

struct breakpoint {
    uint32_t unit = 0;       // its proc_header
    uint32_t statement = 0;  // its op 81
    bool temporary = false;  // removed when the executor reaches it
};

// A field watched for a change, or for a value compared with it.
struct watch_field {
    uint32_t unit = 0;               // the unit of a local field; 0 for a global one
    activation* frame = nullptr;     // the activation whose storage a local field lies in
    uint32_t field = 0;              // its op_field
    bool temporary = false;          // removed when it fires at a resume
    int16_t subscript = 0;           // 0 for a field without occurrences, else the element from 1
    std::vector<uint8_t> value;      // one element in the field's own storage form
    uint16_t op = 0;                 // verb number of the comparison; 0 a change watch
};

// One program's debugging state, made on the debugger's first entry for it
// and freed when the program is unloaded (program_ctx::debug_state).
struct debug_env {
    std::list<breakpoint> breakpoints;
    std::list<watch_field> watches;
    std::string last_listed;      // the listing line when execution last resumed
    std::string watch_statement;  // the listing line after which a watch last fired
    int trace_fd = -1;            // the trace file, -1 when closed
    // The debugger registers of this program while another one runs in
    // the same engine.
    int16_t saved_mode = 0;
    uint32_t saved_current = 0;
    uint32_t saved_unit = 0;
    int16_t saved_number = 0;
    // The first statement of every unit, sorted: a unit's statement list
    // ends before the first statement of any other unit.
    std::vector<uint32_t> unit_starts;
    bool unit_starts_known = false;
};

// The debugger's registers, one set per process. Its prompt flag is the
// help keys' refusing state (engine/help.h): while the command loop reads
// commands every help key but F1 reaches the command line.
struct debug_registers {
    uint32_t current = 0;        // the op 81 shown or browsed (0 none)
    int16_t number = 0;          // its place in the browsed unit's statement list, from 1
    uint32_t browsed_unit = 0;   // proc_header whose statements are browsed (0 none)
    uint32_t entered_at = 0;     // the op 81 the debugger was entered at (".")
    int16_t step_count = 0;      // statements still to run before stopping
    int16_t mode = 0;            // debug_mode bits
    win_rec* window = nullptr;   // the debug window
    std::string last_command;    // the text after the last ";" command, at most 79 characters
    std::string listing;         // the line list_statement builds
};
debug_registers& debugger();
void reset_debugger();

// Puts the debugger into the engine's hooks (statement mark, command loop,
// help, fatal report, unloading, activations, in-process calls).
void register_debugger();

// --- Command loop (command_loop.cpp) -----------------------------------------

// The gate: an operator of level 9, not batch mode, interactive input.
bool debugging_allowed();
// Runs the command loop at a statement (its op 81, 0 none), first
// executing the command text when one is given; returns when execution is
// to go on. The executor's entries (from_executor) pass the statement by
// while only tracing or watching; at_breakpoint: it entered because of a
// breakpoint, which stops all the same.
void debug_command_loop(uint32_t statement, const char* command, bool from_executor = false,
                        bool at_breakpoint = false);
// The executor's op 81.
void debug_statement_mark(uint32_t op);
void debug_help();
void open_debug_window();
void debug_message(const std::string& text);
void debug_show_text(const std::string& text);
void save_debug_state();
void restore_debug_state();
// The environment of the current program (null before the first entry).
debug_env* current_debug_env();
void reset_debug_env(program_ctx* program);

// --- Breakpoints and watch fields (watches.cpp) ------------------------------

int is_breakpoint(uint32_t unit, uint32_t statement, bool remove);
int set_breakpoint(bool temporary);
int clear_breakpoint();
void clear_all_breakpoints();
int set_watch(const std::string& text, bool temporary);
// 1 when found and removed; 0 after a message.
int clear_watch(const std::string& text);
int find_watch(const std::string& text);
void clear_all_watches();
// The watch fields that fire at the debugger's entry (the count), and the
// refresh at a resume.
int count_fired_watches();
void refresh_watches();
// Drops the local watch fields bound to an activation that ends.
void drop_local_watches(activation* a);
// A watch field's element: its stored bytes (null when its frame is gone).
const uint8_t* watched_element(const watch_field& w);
// The operator word of a watch field's comparison ("" for a change watch).
const char* watch_operator_word(uint16_t op);

// --- Statement listing and field values (listing.cpp) ------------------------

// Moves the current statement (start: from there to the first op 81 along
// the next links; number 0 keeps it, else that statement of the browsed
// unit) and builds the listing line. False for "At end of procedure".
bool list_statement(uint32_t start, int number);
// The listing line of a statement of the browsed unit without moving to it.
std::string listing_line(uint32_t statement);
// The infix text of an expression chain, at most 255 characters.
std::string list_expression(uint32_t chain);
// The browsing commands: "." "", "^", "+n", "-n", a unit, a field, a number.
void debug_browse(const std::string& text);
void debug_name_cmd(const std::string& text);
// A unit's statements: the first (0 none), the one with a number (0 when
// the list is shorter), the count, the next one (0 at the end).
uint32_t first_statement(uint32_t unit);
uint32_t next_statement(uint32_t unit, uint32_t statement);
int statement_number(uint32_t unit, uint32_t statement);
uint32_t statement_at(uint32_t unit, int number);
// A field by name on 30 characters: the local fields of the unit first
// (when one is given), then the global fields. 0 none; local says which.
uint32_t find_field_by_name(uint32_t unit, const std::string& name, bool& local);
// The text of a field's element for the lists (format_field; texts at most
// 59 characters).
std::string field_value_text(uint32_t field, const uint8_t* element);
// The nearest activation that runs the unit (null when none does).
activation* activation_of(uint32_t unit);
// The element of a field: in an activation's storage for a local field,
// else in the data area (null when it has no storage or lies outside).
uint8_t* element_of(uint32_t field, int element, activation* frame);
const char* unit_name(uint32_t unit);
const char* field_name(uint32_t field);

// Reading what the developer typed (listing.cpp).
std::string lowered(std::string text);
size_t skip_blanks(const std::string& text, size_t at);
// A subscript at text[at] == '[': blanks, digits, blanks, ']'. The element
// from 1 with at moved past the ']', or 0 after "Invalid subscript value"
// or "Subscript out of range".
int read_subscript(const std::string& text, size_t& at, int occurs);
// Pushes a typed value for a field of the type word: a number for a
// numeric field, else the text (between its quotes when it has them). The
// holder keeps the text until it is popped. False after a message.
bool push_typed_value(const std::string& text, uint16_t type_word, std::string& holder);

// --- Information windows and trace file (info_windows.cpp) -------------------

void debug_info_window(const std::string& option);
void debug_trace_cmd(const std::string& text);
void trace_off();
// Writes the closing line and closes a program's trace file, if open.
void close_trace_file(debug_env& env);
// Writes a line and a newline to the trace file when it is open.
void trace_line(const std::string& line);

}  // namespace quo
