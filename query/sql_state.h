// The SQL query tool's run: the settings its command line gives, the files
// it owns, the compiled blocks and the state of the record loop. One record,
// with a reset for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "query/sql_query.h"

namespace quo {

struct win_rec;
struct data_program;

struct sql_state {
    // Settings of the command line.
    int output_mode = 0;          // 1 view, 0 spool, -1 external rows on stdout, -2 Lotus rows on stdout
    bool ask_view = true;         // ask "View or Spool? " before the writer starts
    bool batch_submit = true;     // hand the enquiry to the background job tool (with the lock file)
    bool check_only = false;
    bool plan_listing = false;
    bool fixed_names = false;     // "Spreproc" and "Sextract" in the current directory, kept
    bool no_pause = false;
    bool html = false;
    char html_style = 0;          // 'h' or 'H'
    std::string html_file, html_format;
    std::string title_name;
    int param_count = 0;
    char** params = nullptr;
    std::string program_name = "quosql";

    // Files.
    std::string enquiry_arg;      // the enquiry name as given
    std::string enquiry_path;
    std::string preproc_name;
    std::string err_name;
    std::string out_name;         // Lotus or external output file
    std::FILE* out_file = nullptr;
    std::string out_temp;         // the new file the rows go to, renamed over out_name
    std::string spool_name;       // created for the report writer
    bool writer_done = false;

    // The compiled query.
    sql_query* main = nullptr;
    sql_query* current = nullptr;
    int status = 0;               // 0, the first error's line, -1
    sql_output output = sql_output::list;
    std::string workbook;
    bool has_inputs = false;
    int16_t input_count = 0;
    std::vector<std::string> input_answers;  // by INPUT ordinal, for the batch rewrite
    std::vector<char> input_kinds;

    // Compilation context.
    bool in_select_item = false;  // an array field alone may stand for all its occurrences
    bool whole_array_seen = false;
    bool in_having = false;
    bool in_select_list = false;
    bool expr_aggregate = false;  // the expression being compiled holds an aggregate

    // The run.
    win_rec* window = nullptr;
    int window_line = 2;
    data_program* data = nullptr;
    bool objects_open = false;
    int32_t tested = 0;
    bool output_record = false;   // fields evaluate against the block's output record
    bool in_loop = false;
    // A signal taken from the recording handlers, not yet acted on; and the
    // interrupt that ended the record loop.
    int pending_signal = 0;
    int loop_interrupt = 0;
    int dde_system = 0, dde_sheet = 0;
    int excel_row = 0;
};

sql_state& sql();
void reset_sql_state();

// The exit routine: closes and deletes what the run owns and ends the
// process with code (tests install a routine that throws instead of ending).
[[noreturn]] void sql_exit(int code);

// A line of the tool's window (the next line when row is below 0), or the
// message output where there is no window.
void sql_window_line(int row, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The message text of a number.
const char* smsg(int number);

// Parts of the run (Parts of the tool, called by sql_main).
int sql_compile_statement();
void bind_block(sql_query* q);
void ask_inputs(sql_query* q);
sql_field* sql_find_field(sql_query* q, const char* name);
void create_xtr(sql_query* q);
void create_sub_xtr(sql_query* q);
int open_query_objects();
void close_query_objects();
void plan_block(sql_query* q);
void run_query();
void open_output_file();
void open_spreadsheet();
void close_spreadsheet();
void write_output_row(sql_query* q);
void launch_writer();
void submit_batch();
int confirm_change();
void sql_io_error(const char* operation, const sql_object* object, int error, bool show_key);
[[noreturn]] void sql_misc_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void install_sql_evaluator();
// The tool's safe points act on the signals that arrived: SIGINT inside the
// record loop ends the loop (loop_interrupt), any other ends the run with
// "*** Terminated with signal N ***" and the signal's number.
void act_on_signals();
int create_work_file(const char* prefix, char* name, size_t size);

// The rows a block hands to its extraction file (a sub-query's work file)
// are gathered and written a block at a time. A sub-query's rows that never
// filled a block stay in memory, where its operands read them
// (block_row); every other block's rows are in the file once
// finish_block_rows has run. forget_block_rows drops what is gathered (a
// sub-query run again starts anew); keep_block_rows writes it without
// checking, for the exit routine.
void finish_block_rows(sql_query* q);
void forget_block_rows(sql_query* q);
void keep_block_rows(sql_query* q);
// Row n of a finished sub-query into its output buffer; false when it
// cannot be read.
bool block_row(sql_query* q, int32_t n);

}  // namespace quo
