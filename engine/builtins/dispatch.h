// The built-in function dispatcher. Every built-in function of the language
// is compiled into opcode 13, which names the function by its built-in code
// (1 to 202) and says how many arguments were pushed. The executor calls
// call_builtin_function with both; the function takes its arguments from
// the operations stack and leaves exactly one result entry there (see
// engine/builtins/calling.h).
//
// Dispatch is one table indexed by the code. Each row names the function
// (its first word), the area that carries it out, the argument counts it
// takes and the routine; the name and the counts are those of the built-in
// rows the compiler reads too (base/builtins.h). Areas built above the engine (the data
// layer, the screens and reports, mail, DDE, database logins, the
// environment and file functions) put their routines into their rows at
// start with set_builtin_handler; until then a call of such a code ends the
// run as an unknown function does.
#pragma once

#include <bitset>
#include <cstdint>

#include "base/builtins.h"

namespace quo {

// Carries out one function; arg_count is the number of arguments pushed.
using builtin_handler = void (*)(int arg_count);

// Who carries out a code.
enum class builtin_area : uint8_t {
    none,         // no run-time function: the code is unknown
    dispatcher,   // the dispatcher's own short functions
    text,         // texts and numbers as numbers (text_builtins.h)
    dates,        // dates and times (date_builtins.h)
    field_info,   // field information
    environment,  // environment, parameters, directories, files and the system
    data,         // data objects and the database
    db_logins,    // database logins and grants
    reports,      // report positions
    screens,      // screen modes and input waits
    mail,
    dde,
    help,         // help contexts
    quick_links,
};

struct builtin_entry {
    const char* name = nullptr;  // the first word of the function; nullptr: no such code
    builtin_area area = builtin_area::none;
    uint8_t min_args = 0;
    uint8_t max_args = 0;
    builtin_handler handler = nullptr;  // nullptr: not carried out (the unknown-function report)
};

// Carries out built-in code `number` on the operations stack. A code
// without a routine ends the run with "Function unknown - code = %d"; an
// argument count the function cannot take, or fewer entries on the stack
// than arguments, is the operations-table error.
void call_builtin_function(int number, int arg_count);

// The row of a code (a row with no name outside 1-202).
const builtin_entry& builtin_row(int code);
// True when a code's routine is the one the table starts with (no area
// has put another in its place).
bool builtin_is_own(int code);

// Puts an area's routine into the row of a code (nullptr takes it out
// again). Codes outside 1-202 are ignored.
void set_builtin_handler(int code, builtin_handler handler);
// Every row back to what the engine itself carries out (for tests).
void reset_builtin_handlers();

// Only the codes of the set are carried out; any other is reported as an
// unknown function (the ODBC back end's queries). Null: every code.
void set_builtin_allow_list(const std::bitset<last_builtin_code + 1>* codes);
// Whether a code is within the allow list in force (every code without one).
bool builtin_allowed(int code);

// The report for a code that has no function; ends the run.
[[noreturn]] void unknown_builtin(int code);

}  // namespace quo
