// The interpreter's registers and the records everything else hangs off:
// one loaded program (program_ctx), one unit call in progress (activation),
// the engine's command-line settings (engine_options) and the process-wide
// registers (run_state). Each has a reset for tests.
#pragma once

#include "engine/op_cache.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/str_work.h"

namespace quo {

// One mapped file, shared by every program that maps the same path.
struct map_entry {
    map_entry* next = nullptr;
    std::string path;
    const uint8_t* view = nullptr;  // after an unmap, the preferred address of the next map
    size_t size = 0;
    int16_t mapped = 0;
    int16_t use_count = 0;
};

struct activation;
struct data_program;
struct program_ctx;

// A routine link slot of a program (its screen mapping area): the unit a
// call of an external unit resolved to and the library program holding it,
// for an ordinary call and for a call of the next definition (DO NEXT).
struct link_slot {
    uint32_t unit = 0;
    program_ctx* program = nullptr;
    uint32_t next_unit = 0;
    program_ctx* next_program = nullptr;
};

// A library a program's LINK entry (reference, the offset of its
// link_record; 0 for the library of the program's own name) resolved to.
struct library_link {
    uint32_t reference = 0;
    program_ctx* library = nullptr;
};

// One loaded program: the top program of a run, a child program run in the
// same process, or a component library. The fields after "Top program
// only" are used in a top program only.
struct program_ctx {
    program_ctx* next = nullptr;  // next program of the top program's library chain
    program_ctx* top = nullptr;
    std::string path;             // the .op6 found
    std::string name;             // the name as the caller gave it, with ".op6"
    map_entry* op6_map = nullptr;
    map_entry* nls_map = nullptr;
    const uint8_t* code = nullptr;  // op_image: a read-only view or code_copy's bytes
    uint32_t code_size = 0;
    std::vector<uint8_t> code_copy; // the code area when it was read instead of mapped
    op_cache ops;                   // the decoded operations of the code area
    std::vector<uint8_t> data;      // the writable data area
    const uint8_t* nls = nullptr;
    size_t nls_size = 0;
    data_program* object_info = nullptr;  // the data layer's part: one obj_info per object
    std::vector<uint8_t> screen_info;   // 28 bytes per unit; the first word is the use count
    std::vector<link_slot> link_slots;  // one per routine link slot, from header bytes 93-94
    std::vector<library_link> library_links;  // newest first
    std::vector<void*> report_info;     // one report_desc per report number
    uint32_t current_report = 0;        // the report record the last report operation used
    uint32_t current_unnamed_report = 0;  // the unnamed report record last started
    uint32_t compile_stamp = 0;
    int16_t path_index = 0;
    void* debug_state = nullptr;
    // The screens' site customisation: owned here, so that it goes with the
    // program however that ends (a shared pointer to void deletes it as the
    // type it was made with).
    std::shared_ptr<void> customisation;

    std::string help_context;           // set_help_context: the help keys' context, at most 259 characters
    int32_t help_context_number = 0;

    // Top program only.
    program_ctx* caller = nullptr;      // set for a child program run in the same process
    program_ctx* chain_head = nullptr;  // the library chain; the top program itself at start
    program_ctx* running_library = nullptr;
    activation* current_activation = nullptr;
    std::string current_dir;
    std::vector<std::string> argv;      // entry 0 the program name, then its parameters
    std::vector<std::string> returned_values;
    bool returned_list = false;         // the returned-values list was made
    std::string data_area_name;         // at most 59 characters
    std::string function_code;          // set_function_code: at most 9 characters
    std::string module_code;            // set_module_code: at most 9 characters
    // Run statistics: set when the start line was written, with the time
    // the program started (local seconds since 1970).
    bool run_stats = false;
    int32_t run_stats_start = 0;
    // set_env: each name the program set, with the value the process had
    // before (none: unset), put back when its programs are freed.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
    // start_dir_search: the listing's directory and pattern while one is open.
    bool dir_search = false;
    std::string search_dir;
    std::string search_pattern;
};

// One unit call in progress, kept in call_procedure's frame.
struct activation {
    activation* previous = nullptr;
    uint32_t unit = 0;                  // its proc_header
    // With the fast forms, a unit that shares its caller's window may have
    // its screen state made on first use instead of at entry: the screen
    // code's bits for that (0: none) and the DO's flags it is made with.
    uint16_t deferred_entry = 0;
    uint16_t deferred_flags = 0;
    program_ctx* program = nullptr;
    void* entry_state[2] = {};          // the screen code's field-entry state
    void* window = nullptr;             // win_rec
    void* select = nullptr;             // select of a scrolled screen
    void* custom_group = nullptr;
    void* screen_state = nullptr;       // the screen code's own state, freed with the activation
    std::vector<uint8_t> locals;        // local field storage
    int32_t counters[2] = {};
    int32_t row_offset = 0;
    int32_t col_offset = 0;
    uint32_t flags = 0;                 // act_* below
    int16_t exit_status = 0;            // set by EXIT
    int16_t trace = 0;
    // The unit's own window as its corners place it, checked against the
    // screen before open_window: top row and left column from 0, lines
    // and columns (lines 0: the unit has no corners).
    double window_top = 0, window_left = 0, window_lines = 0, window_columns = 0;
};

// The activation's flag word (activation::flags); the screen code's bits
// are named here too, so that every area reads one list.
inline constexpr uint32_t act_finish = 0x0001;      // the remaining fields take their defaults; cleared by op 59
inline constexpr uint32_t act_row_pass = 0x0002;    // a row pass; also inside a body, a menu's option loop
                                                    // or a scrolled screen
inline constexpr uint32_t act_refresh = 0x0004;     // the running screen must run its select again
inline constexpr uint32_t act_page_fill = 0x0008;   // a page of the review area is being filled
inline constexpr uint32_t act_may_change = 0x0010;  // an allowed mode may change data
inline constexpr uint32_t act_find_requested = 0x0020;
inline constexpr uint32_t act_own_window = 0x0040;
inline constexpr uint32_t act_ok_cancel = 0x0080;   // the screen shows OK and Cancel (its list is kept)
inline constexpr uint32_t act_ok_pressed = 0x0100;  // the next CONFIRM counts as confirmed
inline constexpr uint32_t act_clicked = 0x0200;     // the current field was reached by a click
inline constexpr uint32_t act_has_find = 0x0400;    // the mode list has a FIND mode (sort marks wanted)
inline constexpr uint32_t act_option_run = 0x0800;  // an OPTION was run by function key or click
inline constexpr uint32_t act_reselect = 0x1000;    // a re-select of the screen is requested
inline constexpr uint32_t act_output_suppressed = 0x2000;  // nothing drawn, no highlights, no filter timing
inline constexpr uint32_t act_filter_marks = 0x4000;   // column filters mark rows instead of dropping them
inline constexpr uint32_t act_filter_passes = 0x8000;  // marked rows are those that pass
inline constexpr uint32_t act_row_marked = 0x10000;    // the current row is to be highlighted
inline constexpr uint32_t act_inherited = 0x2040;   // taken over by a unit that shares the window

// The engine's settings from its command line and environment.
struct engine_options {
    std::string own_name;
    bool batch_mode = false;            // -b
    int16_t no_index_check = 0;         // -c
    std::string data_area_name;         // -d
    char group_code = 0;                // -g
    std::string params_file;            // -p: the return-values file (absolute)
    std::string result_file;            // -r: the result file (absolute)
    int16_t lower_level = -1;           // -s
    int16_t input_timeout = 0;          // -t, minutes
    bool key_logging = false;           // -l
    std::string run_stats_file;         // QUORUNSTATS or QUOCPUSTATS
    int32_t run_stats_level = 0;
    std::string language;               // QUOLANGUAGE
    // The API server (quoapi) knows option -a; -v and -x are taken by both
    // programs and used only by the server.
    bool api_server = false;
    std::string api_dataset;            // -a: the data set ("" the plain one)
    bool verbose = false;               // -v: start-up messages on standard error
    int32_t close_hook_switch = 0;      // -x: non-zero keeps the close-request hook out
};

inline constexpr int str_work_size = 8000;

// The interpreter's process-wide registers.
struct run_state {
    const uint8_t* code = nullptr;      // code area of the current program
    uint32_t code_size = 0;
    op_slot* op_slots = nullptr;        // the current program's decoded operations (ops.slots)
    uint32_t op_slot_mask = 0;
    op_cache* ops = nullptr;            // the current program's cache
    bool fast_forms = true;             // off: the reference path (engine/fast_forms.h)
    uint8_t* data = nullptr;            // data area of the current program
    uint32_t data_size = 0;
    program_ctx* current = nullptr;
    program_ctx* top = nullptr;
    activation* current_activation = nullptr;
    bool debug_table = false;           // the current table carries debug information
    bool error_lists = false;           // the current table's I/O ops carry ON ERROR lists
    char str_work[str_work_size];
    int str_work_used = 0;
    int16_t subscript = 0;              // current subscript: zero-based element last computed
    int16_t subscript_check_off = 0;    // set while fields are shown: a bad subscript gives element 1
    const char* io_op = nullptr;        // operation named by the fatal I/O report
    int16_t child_status = 0;           // status of the last unit or child program
    uint32_t last_statement = 0;        // the last op 81 reached
    int16_t escape_flag = 0;            // the user left a unit by Escape (set by the screens)
    int16_t last_escape = 0;            // escape_flag as a body or pass ended
    int16_t escape_propagation = 0;     // a DO returned from an escaped unit and asked to pass it on
    int16_t exit_request = 0;           // the screen code asks the caller's body to end
    int16_t unit_ended_exit_all = 0;    // 1 once a unit or child returned to a STOP-EXIT-ALL unit
                                        // ended the exit-all state
    // A program that runs only some opcodes (the ODBC back end's queries):
    // an operation outside the set is refused when it is first decoded.
    // Null: every opcode.
    const std::bitset<256>* allowed_ops = nullptr;
    int depth = 0;                      // nesting of execute_ops
    const char* stack_floor = nullptr;  // execute_ops nests no deeper (found on first use)
};

// The registers are one record of static storage, reached inline: the
// executor reads them for every operation.
namespace detail {
inline run_state run_registers;
}  // namespace detail
inline run_state& rs() { return detail::run_registers; }
engine_options& options();
void reset_run_state();
void reset_options();

// Makes a program current: the registers take its code, data, decoded
// operations and the top program's current activation, and the data layer
// takes its objects (set_current_data).
void set_current_program(program_ctx* program);
// A new top program of a run (its own top, chain head and running
// library), made current.
program_ctx* start_top_program();
// Gives a program a new code area (null: none), forgetting the operations
// decoded from the old one.
void set_program_code(program_ctx* program, const uint8_t* code, uint32_t code_size);


}  // namespace quo
