// The enquiry generator quoenq: its main, the settings it keeps for the
// whole run, the load of an enquiry, the help key and the exit routine.
//
// Started with an enquiry file it opens that enquiry on its main screen;
// without one it shows the directory screen of the query directory and
// comes back there after each enquiry. Every end of the program goes
// through enq_exit, which closes what the program holds, removes its work
// files and ends the run; while the directory screen is in use an error
// ends only the enquiry and the program goes on at the directory screen.
// Both are C++ exceptions (the one non-local return of a terminating
// program), caught by the directory loop and by enquiry_generator_main.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct win_rec;

// Exit statuses of the program's own.
inline constexpr int enq_status_error = -6;          // usage, load errors (250 as a process sees it)
inline constexpr int enq_status_out_of_memory = -7;  // always ends the program (249)

struct generator_state {
    std::string program_name;  // argv[0]'s last part, in the usage and fatal messages
    std::string editor;        // the editor's program
    std::string editor_params; // words separated by blanks, each one argument
    std::string sql_tool;      // <root>bin/quosql
    std::string query_dir;     // where enquiry files are listed and made
    std::string data_dir;      // the working directory
    std::string display_path;  // the enquiry path without ".enq"
    std::string clause_file;   // the clause editors' work file (in the private directory)
    std::string union_file;    // the union check's work file
    bool add_mode = false;     // -a
    bool in_directory = false; // the directory screen is the return point of errors
    bool screen_initialised = false;
    bool loaded_once = false;
    bool browser_active = false;  // the object browser runs: the help key shows nothing
    win_rec* main_window = nullptr;
    int16_t screen_state = 0;     // main screen: 4 rebuild, 2 redraw columns, 1 redraw fields
    int16_t security_level = 0;
    // The diagnostics lines written since the last load (the main window
    // shows them), and the row the next one takes.
    int diag_row = 2;
};
generator_state& generator();
// Back to the start (tests).
void reset_generator_state();

// Installs the program's own message table (the main does it first).
void use_enquiry_messages();

// The program's main, as the front end calls it.
int enquiry_generator_main(int argc, char** argv);

// The exit routine: also the interrupt's handler and the diagnostics'
// abort routine. Never returns.
[[noreturn]] void enq_exit(int status);

// The usage line, acknowledged, then the exit with status -6.
[[noreturn]] void enq_usage();

// Reads the enquiry again (after writing it when write_first is set): the
// query parser's result. The record's error flag tells whether it failed.
int reload_enquiry(bool write_first);

// Loads the enquiry of the record's path for the main screen (start-up and
// the directory screen's choices); false when the new enquiry was left.
bool load_enquiry();

// The help key's hook: -1 while the object browser runs (the key is passed
// on), else the help file shown and 0.
int show_enq_help();

// Starts an argument vector without waiting; -1 (acknowledged) when it
// cannot be started.
int start_tool(const char* const* argv);

// The statement word of the record: "SELECT", "INSERT", "UPDATE", "DELETE".
const char* statement_word();

// The enquiry's file identity (nanosecond modification time, size and a hash
// of its bytes), so that an outside edit is seen even within one second.
struct file_identity {
    bool exists = false;
    long long mtime_ns = 0;
    long long size = 0;
    uint64_t hash = 0;
    bool operator==(const file_identity&) const = default;
};
// False when the file cannot be examined.
bool read_file_identity(const std::string& path, file_identity& out);

// The editor's argument vector for a file: the program, each word of the
// parameters, the file; run in the desktop's terminal and waited for.
int run_enquiry_editor(const std::string& path);

}  // namespace quo
