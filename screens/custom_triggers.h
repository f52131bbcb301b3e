// Triggers of a screen's customisation: outside programs, documents, 4GL
// programs and data grid exports run at points of a screen's life (its
// start and end, before and after a field's entry, help, options, modes,
// CONFIRM, display), and the launch of the customisation tool by F7.
//
// Everything is started from an argument vector, never through a shell. A
// 4GL trigger that hands a field's value gets a new private return file for
// each run, removed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct custom_screen;
struct custom_entry;
struct activation;

// The trigger of a group at a point (custom_flag::screen_load ...): for the
// unit's start and end the first one; otherwise the first with the tag
// (not 0), else with the name, else with the compiled text. A trigger
// without a command counts as none.
custom_entry* find_trigger(const custom_screen* group, uint32_t point, const std::string& name,
                           const std::string& orig_text, int tag);

// Runs the trigger of a point, when there is one. field_text (length bytes,
// or none) is the field's text handed to the trigger and, for a 4GL
// trigger, replaced by the first line it gives back. 0 go on, -1 stop the
// action the trigger is attached to.
int run_trigger(const custom_screen* group, uint32_t point, const std::string& name, const std::string& orig_text,
                int tag, char* field_text, int length);
// The trigger of an accept op's field (by its name and TAG).
int run_field_trigger(const custom_screen* group, uint32_t accept_op, uint32_t point, char* field_text, int length);
// The trigger of a menu option (by its field's name or its literal text).
int run_option_trigger(const custom_screen* group, uint32_t option_block, uint32_t point);

// The argument vector of a trigger: a 4GL trigger runs bin/quospl (-b in
// batch mode, -p and the return file when a field text is passed); the
// words of the run text follow, a word without quotes naming a field whose
// value is passed; then the field text, and "-params" with the engine's own
// parameters. 0, or -1 after the message.
int build_trigger_command(std::vector<std::string>& words, const std::string& run_text, const char* field_text,
                          int length, uint32_t flags, const std::string& return_file);

// The program the desktop opens documents of an extension with, found once
// per extension (from the document's type); "" and message 10086 (once)
// when there is none.
std::string document_open_command(const std::string& extension, const std::string& document);
// The words of a document trigger: the desktop's opener and the document.
int build_document_command(const std::string& extension, std::vector<std::string>& words);

// The F7 key: starts the customisation tool on the running program.
void launch_customiser();

// The wait status of a trigger as its result: the exit code of a program
// that ended by itself, 1 (stop) for one that a signal ended.
int trigger_status(int wait_status);

// Registers the unit hook of the procedure call and the F7 key.
void register_custom_triggers();
// Forgets the per-extension cache (tests).
void reset_custom_triggers();

}  // namespace quo
