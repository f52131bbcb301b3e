// The copy utility (quocopy): moves the records of data objects between
// data files of other layouts or types, between an object and a flat
// delimited file, from an old version of an object to its new version,
// from relational tables into unload files and back, and from one data
// area (directory) to another.
//
// It reaches data only through the data layer, on run-time definitions of
// the dictionary's objects (compiler/object_defs.h): one for each side of a
// copy, the fields of the two joined by name (by dictionary id in update
// runs), every record read from the source moved field by field, with
// conversion, into the destination's record and inserted.
//
// The parts: copy_main.cpp the start, the options, the message page, the
// single file copy and the exit; copy_defs.cpp the definitions and the
// join; copy_records.cpp the record copy; copy_runs.cpp the runs over the
// dictionary and the child copies.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace quo {

struct win_rec;

// What the command line asks for.
struct copy_settings {
    std::string dictionary;      // -d, else QUODICT
    std::string work_dir;        // -w, ending in '/': put before every destination file name
    std::string log_override;    // -f: the log goes to this file (a child copy); empty: none
    int32_t commit_every = 100;  // -c: records per transaction into a relational table; 0 none
    int16_t update = 0;          // -u -y -i -l (1), -Y (2): fields matched by dictionary id
    int16_t load = 0;            // -i (1, ".dat" files), -l (2, unload files)
    bool unload = false;         // -x
    int16_t area_copy = 0;       // -z (1 relational objects), -Z (2 every object)
    bool flat_p = false;         // -p -l -x: flat files in format P, else E with '|'
    bool no_index_source = false;  // -I
    bool reverse = false;        // -r
    bool fast_path = true;       // -s clears it: deferred indexes and the insert-select
    bool truncate = false;       // -t -x -z -Z: an existing destination is emptied
    bool merge = false;          // -m: records are added to an existing destination
    bool verbose = false;        // -v
    int16_t answer_mode = 0;     // 0 ask and wait; 1 yes while the object has no errors; 2 always yes
    bool batch = false;          // -b -f
};

// One destination field and the source field it takes its value from
// (0: none), in the destination's record order.
struct field_join {
    uint32_t dest_field = 0;
    uint32_t dest_link = 0;
    uint32_t source_field = 0;
    uint32_t source_link = 0;
};

inline constexpr int max_child_copies = 8;

// The run.
struct copy_run {
    int error_level = 0;         // 0, 1 (the run finishes) or 2 (fatal): raises the exit status
    bool object_errors = false;  // the current object met an error
    bool object_fatal = false;   // the current object met a fatal error
    int line = 2;                // the message page's line counter
    std::FILE* log = nullptr;
    bool screen_up = false;
    win_rec* window = nullptr;
    // Child copies: their process ids by slot (0 free) and their log files.
    int children[max_child_copies] = {};
    std::string child_logs[max_child_copies];
    int child_count = 0;         // slots in use by the run (0 or 1: no children)
    // The two sides: their definitions (op_object offsets of the definition
    // program, 0 none), names, and the flat file name of whichever is flat.
    uint32_t source = 0;
    uint32_t dest = 0;
    std::string source_name, dest_name, flat_name;
    bool source_flat = false, dest_flat = false;
    std::vector<field_join> joins;
    // The record copy.
    bool deferred_indexes = false;
    long copied = 0;             // records written by the last copy
    long duplicates = 0;         // records refused as duplicates
    long illegal = 0;            // records refused for a value the other side cannot hold
    long changed = 0;            // records written to a flat file whose texts lost control characters
    int commits = 0;             // transactions committed by the last copy
    long long last_progress_ms = 0;
    bool progress_last = false;  // the last line written was a progress line
    // The command line and the run's start.
    int argc = 0;
    char** argv = nullptr;
    int first_operand = 0;       // index of the first argument after the options
    std::string current_dir;     // the working directory, '/' separators, no trailing '/'
    std::time_t started = 0;
    int pending_signal = 0;      // an interrupt or termination taken at a wait, not acted on yet
};

copy_settings& copy_options();
copy_run& copy_state();
void reset_copy_state();

// copy_main.cpp
int copy_main(int argc, char** argv);
// The command line asks for a batch run (-b or -f): no window is needed.
bool copy_batch_requested(int argc, char** argv);
// One line on the message page, and in the log when one is open.
void copy_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same on the screen only; nothing with a log override.
void copy_progress_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void copy_exit(int status);
// "Internal error: Unexpected I/O subroutine call (code)", status 2.
[[noreturn]] void copy_error_exit(int code);
[[noreturn]] void copy_usage();
// A recorded interrupt or termination signal ends the run here: children
// waited for and collected, "Aborted by signal n", status 2.
void check_copy_signal();
// Raises the error level to at least level.
void raise_error_level(int level);
// The date and time as Www Mmm dd hh:mm:ss yyyy.
std::string copy_time_text();
// Waits for OK unless nothing may wait.
void copy_wait_ok();

// copy_defs.cpp
// side 0 source, 1 destination, -1 probe of an old version (taking the
// source's place).
uint32_t define_object(const char* name, int side);
void define_flat_file();
void join_copy_fields();
uint32_t find_object_field(uint32_t object, const char* name);
// The file name a definition opens, for the messages; for relational
// objects the table name.
std::string object_file_name_of(uint32_t object);
// A definition's file-type letter.
char object_kind(uint32_t object);

// copy_records.cpp
int open_copy_source();
int open_copy_destination(bool deferred_indexes);
int copy_records();
void remove_old_version();
void report_key_values(bool duplicate);

// copy_runs.cpp
[[noreturn]] void copy_dictionary_objects(const std::vector<std::string>& names);
void copy_data_area(const std::string& source, const std::string& dest);
void rotate_copy_logs(const std::string& directory);
void wait_child_copies(bool all);

}  // namespace quo
