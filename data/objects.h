// Data objects at run time. Every data object a program declares is an
// op_object in its code area; at run time it has one obj_info, indexed by
// the object number the op_object carries. This layer opens an object's
// file through its access method (with its run-time name, create and
// truncate modes, temporary files and the too-many-files retry), closes it
// (remembering its position so that a later open comes back to it), names
// its file, chooses its access method and builds its key descriptions.
//
// The engine gives each loaded program a data_program (new_data_program at
// load) and makes it current with set_current_data whenever it makes the
// program current; objects are named by their op_object's offset in the
// current program's code area.
#pragma once

#include "data/access/read_terms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/rdbms_applock.h"

namespace quo {

struct scroll_log;
struct audit_entry;
struct mem_file_set;
struct select_rec;

// obj_info flags.
namespace objf {
constexpr uint32_t exclusive = 0x1;
constexpr uint32_t read_only = 0x2;
constexpr uint32_t local_only = 0x4;
constexpr uint32_t temporary = 0x8;
constexpr uint32_t mode_bits = 0xF;
constexpr uint32_t inserted_mark = 0x100;   // screen marks: a record inserted, deleted, updated,
constexpr uint32_t deleted_mark = 0x200;    // read backward or forward since the screen code looked
constexpr uint32_t updated_mark = 0x400;
constexpr uint32_t backward_mark = 0x800;
constexpr uint32_t forward_mark = 0x1000;
constexpr uint32_t any_mark = 0x1F00;
constexpr uint32_t at_start = 0x4000;       // no current record: start of file, or never positioned
constexpr uint32_t at_end = 0x8000;         // no current record: end of file, or position lost
constexpr uint32_t no_current = 0xC000;
constexpr uint32_t extract_after = 0x10000; // EXTRACT runs its AFTER groups
constexpr uint32_t reopened = 0x20000;
constexpr uint32_t in_transaction = 0x40000;
constexpr uint32_t log_reversed = 0x80000;
constexpr uint32_t insert_unfetched = 0x100000;
constexpr uint32_t updated = 0x200000;
constexpr uint32_t rdbms_held = 0x400000;
constexpr uint32_t log_rebuild = 0x800000;
constexpr uint32_t opened = 0x2000000;
constexpr uint32_t keep_open_flags = 0x4000000;
constexpr uint32_t name_as_is = 0x8000000;
constexpr uint32_t server_bits = 0x70000000;
constexpr uint32_t own_mode = 0x4000F;      // passed again by every implicit open
// Kept for the screens' FOR UPDATE selects (data/select.h).
constexpr uint32_t held_by_select = 0x10;   // a FOR UPDATE screen select holds the object's position
constexpr uint32_t reread_needed = 0x20;    // the record must be re-read before it is shown again
constexpr uint32_t own_log_restarted = 0x40;
}  // namespace objf

// Lock flags.
constexpr int16_t record_locked = 1, app_locked = 2, exclusive_open = 4;

// Open modes (OPEN statement).
namespace openm {
constexpr uint32_t exclusive = 0x0001, read_only = 0x0002, local_only = 0x0004, temporary = 0x0008,
                   create_missing = 0x0010, create = 0x0020, private_perm = 0x0080, index_at_close = 0x0100,
                   big_fetch = 0x0200, transaction = 0x40000;
}

struct obj_info {
    int16_t current_key = 1;
    int16_t lookup_key = 0;
    int16_t handle = -1;
    int16_t lookup_handle = -1;
    int16_t audit = 0;
    void* positioned_by = nullptr;
    std::vector<uint8_t> saved_image;   // SAVE's copy of the record (empty: none)
    std::vector<std::vector<uint8_t>> pushed_images;  // PUSH's copies, newest last
    std::string runtime_name;           // empty: the definition's name
    bool has_runtime_name = false;
    std::vector<uint32_t> list_fields;  // the field list of the last positioning; {0}: whole record
    std::vector<uint16_t> list_marks;
    scroll_log* log = nullptr;
    uint32_t last_use = 0;
    uint32_t flags = 0;
    int32_t counters[6] = {};           // reads, inserts, updates, deletes, starts, GETs
    key_desc* keys = nullptr;
    int nkeys = 0;
    rec_pos saved_pos{};
    char type_letter = 0;
    int16_t lock_flags = 0;
    int16_t quick_links_state = 0;
    void* quick_links[2] = {};
    std::unique_ptr<app_lock_state> app_lock;  // its application locks (DB2), from the first one on
};

enum counter_kind { count_reads, count_inserts, count_updates, count_deletes, count_starts, count_gets };

// The data layer's part of one loaded program.
struct data_program {
    data_program* next = nullptr;       // every loaded program, in load order
    const uint8_t* code = nullptr;
    uint8_t* data = nullptr;
    std::vector<obj_info> objects;      // by object number
    std::vector<uint32_t> object_offsets; // the op_object of each object number (0 none)
    mem_file_set* mem_files = nullptr;
    scroll_log* logs = nullptr;
    select_rec* selects = nullptr;      // the program's selects, newest first (data/select.h)
    audit_entry* audits = nullptr;
    std::string audit_file;
    int16_t lock_wait_mode = 0;         // 0 ask after 10 seconds, 1 do not wait, 2 wait without asking
};

// Where the op_object records of a data_program come from. The flag word
// of a compiled object carries the compiler's marks (0x0002 NO-ROWID or a
// record attached without its whole layout, 0x0010 whole record, 0x0020
// NO-FIELD-JOINS, 0x0040 NO-ROWID), never an open mode: its open mode comes
// from its OPEN statements. Records built at run time (file definitions,
// sort files) carry their open mode in the low four bits of the flag word.
enum class object_source { compiled, run_time };

// Makes the program's objects; first_object is its first op_object (0:
// none). The record buffers' sizes raise the global work record's size.
data_program* new_data_program(const uint8_t* code, uint8_t* data, uint32_t first_object,
                               object_source source = object_source::compiled);
// Takes in objects added to the program's chain since it was made (an object
// number already taken by the same op_object is kept as it is); for the
// tools, whose run-time definitions grow while they work.
void add_program_objects(data_program* program, uint32_t first_object,
                         object_source source = object_source::compiled);
// Closes and frees everything the program owns.
void free_data_program(data_program* program);
// Makes a program current: its code and data become the image the access
// methods resolve against, and its memory files the current set.
void set_current_data(data_program* program);
data_program* current_data();
// The program that was current when the run's programs are walked (the
// entry program).
void set_entry_data(data_program* program);
data_program* entry_data();
data_program* first_data_program();

// Hooks into the engine.
struct data_engine_hooks {
    // The name of the statement being executed ("GET", "INSERT", ...), null when none.
    const char* (*statement_name)() = nullptr;
    // Option -c: no index check at open.
    bool (*no_index_check)() = nullptr;
    // The value place of a screen's parameter field (its activation frame).
    uint8_t* (*param_frame)() = nullptr;
    // The same counter of the current screen, when run statistics are collected.
    void (*count_screen)(int kind) = nullptr;
    // CLOSE ALL and termination close the Quick Links table.
    void (*close_quick_links)() = nullptr;
};
data_engine_hooks& data_hooks();

// The I/O error report of a failed statement: by default the fatal report
// (base/fatal.h report_io_error); a test may install one that returns.
using io_error_fn = void (*)(const char* operation, uint32_t object, int status, bool with_key);
io_error_fn set_io_error_hook(io_error_fn fn);
void report_object_error(const char* operation, uint32_t object, int status, bool with_key);

// Accessors.
// A text of the current code area ("" for offset 0).
const char* op_text(uint32_t text);
const uint8_t* object_rec(uint32_t object);
obj_info& info_of(uint32_t object);
const char* object_name(uint32_t object);
uint8_t* object_record(uint32_t object);  // the record buffer in the data area
int object_reclen(uint32_t object);
bool object_open(uint32_t object);

// The driver of the object, chosen by its type letter (fatal for a letter
// without a method), and a call through it with the object's definition.
am_driver file_type_check(uint32_t object, obj_info& info);
int call_driver(uint32_t object, int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno,
                intptr_t extra = 0);

int open_object(uint32_t object, uint32_t name_expr, uint32_t mode, intptr_t extra, int return_failure, int link);
int open_object_quiet(uint32_t object, uint32_t name_expr, uint32_t mode, intptr_t extra, int return_failure);
int open_object_file(uint32_t object, intptr_t extra, uint32_t mode, int check, int link);
int create_object_file(uint32_t object, uint32_t mode);
int close_object(uint32_t object, int remember);
int close_lru_file(int level, int database);
int erase_object_file(uint32_t object);
const char* get_object_path(uint32_t object);
std::string object_file_name(uint32_t object, bool* refused = nullptr);
void set_rdbms_held(obj_info& info);
int get_object_info(uint32_t object, void* buffer, int extra);
// Hands a reader's terms to the relational method for the reads of an open
// object of type I or D on this machine (data/access/read_terms.h); the SQL
// sent goes to sent. -1 for any other object, which is read as before.
int send_read_terms(uint32_t object, const read_term& where, std::string* sent);
void build_key_descs(uint32_t object);
uint32_t am_mode_flags(uint32_t mode);
uint32_t am_object_flags(uint32_t object);
// Opens a closed object with its own mode bits for a record operation.
int open_for_operation(uint32_t object);

// The process-wide buffers: the global work record (also the key buffer)
// and the field-list buffer, as large as the largest record loaded.
uint8_t* work_record();
uint8_t* field_list_buffer();

// Count of a finished operation.
void count_operation(uint32_t object, counter_kind kind);

// Registers the data layer's routines with the layers below it: the file
// handle freeing of the access methods, and the transaction, closing and
// I/O error details of the fatal reports.
void register_data_hooks();

// Back to the start (tests).
void reset_data_state();

}  // namespace quo
