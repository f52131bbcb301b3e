// quopaint, the screen painter: edits the SCREEN, MENU and PROCEDURE blocks
// of one 4GL source on a character canvas. All editing goes to the working
// copy NAME.pnt beside the source; each changed block is merged into it, and
// at the end the working copy replaces the source when it has changed and
// the user agrees. The painter ends through painter_exit, which is also its
// interrupt handler and the exit routine of the library code it links.
#pragma once

#include <string>

namespace quo {

struct win_rec;

struct painter_state {
    std::string program_name;  // argument 0
    std::string source_name;   // the source file, ".spl" appended when missing
    std::string source_dir;    // up to, not including, its last separator
    std::string base_name;     // the file part without ".spl": the translations' program name
    std::string dir_word;      // the last component of the source directory: their system name
    std::string work_name;     // the working copy: the source name with ".pnt"
    std::string stem;          // the working copy's name without ".pnt"
    bool work_copy_made = false;  // this run made the working copy (an exit deletes it)
    bool skip_includes = false;
    bool utf8_source = false;  // the source is valid UTF-8: read and written through ISO-8859-1
    std::string editor;        // the editor's program name
    std::string global_dict;   // QUODICT
    std::string local_dict;    // QUOUSRDICT
    // Temporary files: the block work file (P1) and the undo file (P5) in
    // the private directory, the statement-edit files (P3, P4) named after
    // P1; the new copy (P2) in the temporary directory itself, since a merge
    // that cannot replace the working copy leaves it for the user.
    std::string block_file;
    std::string new_copy;
    std::string undo_file;
    bool keep_new_copy = false;  // a failed merge: the new copy holds the new text
    win_rec* canvas = nullptr;   // the window every screen of the painter draws into
};
painter_state& painter();
void reset_painter_state();

// The program's entry (the steps of its start-up); ends through painter_exit.
int painter_main(int argc, char** argv);
// A Yes/No question of the painter (0 Yes, 1 No, -1 cancelled), titled as
// the painter's window is.
int painter_yes_no(int default_button, int question);
// Frees what the run holds, deletes the working copy and the temporary
// files and ends the run with the status (painter_main returns it).
[[noreturn]] void painter_exit(int status);

// Puts every record of a run back as it is at start (the program's entry
// does it, and the tests around each case).
void reset_painter_run();
// Installs the painter's message table (numbers 19000 to 19243).
void use_painter_messages();

// The names of the statement-edit files: the block work file's with the
// digit after its P replaced.
std::string statement_file(char digit);

}  // namespace quo
