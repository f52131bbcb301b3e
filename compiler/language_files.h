// The language files: translations of a program's texts, text by text, in
// two files of the directory QUOLANGDIR names. LANGPROG numbers every
// program by system and program name; LANG + language code + "1" holds each
// text of a program (or of all programs, number 0) with its translation.
// The compiler opens them at start when QUOLANGUAGE and QUOLANGDIR are set,
// makes the program's entry at the start of every program and closes them
// at its end; the language mapping tool (quocmpnls) registers every text
// of a table and takes back its translation.
//
// The files are text of this system's own: a first line naming the file's
// kind, then one record a line, its fields separated by tabs (a tab,
// newline or backslash inside a field written as \t, \n, \\) and blank
// padding left out, so that a translator can fill in the translations with
// an editor. At open they are loaded into memory files of the records'
// layouts; at close the files that changed are written back as new files
// renamed over the old ones. A lock file beside them is held from open to
// close: another compiler or mapping tool waits for it at most 30 seconds
// and then goes on without language processing.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// LANGPROG record (24 bytes; key 1 sp_sys + sp_prog, key 2 sp_prog_id).
struct langprog_record {
    static constexpr int size = 24;
    static constexpr int sp_sys = 0;      // A10 blank-padded
    static constexpr int sp_prog = 10;    // A10 blank-padded
    static constexpr int sp_prog_id = 20; // 4-byte big-endian, 1 upwards
    static constexpr int name_length = 10;
};

// Language file record (166 bytes; key 1 lang_prog_id + lang_type + lang_local).
struct lang_record {
    static constexpr int size = 166;
    static constexpr int prog_id = 0;     // 4-byte big-endian; 0 shared by every program
    static constexpr int type = 4;        // A1 text item kind
    static constexpr int local = 5;       // A80 the program's text
    static constexpr int foreign = 85;    // A80 its translation; blanks: none yet
    static constexpr int ref = 165;       // A1 'Y' once a compilation has used it
    static constexpr int text_length = 80;
};

struct lang_files_state {
    int prog_handle = -1;  // memory-file handles of the two files
    int lang_handle = -1;
    int lock_fd = -1;
    bool active = false;
    bool prog_changed = false;
    bool lang_changed = false;
    std::string prog_path;  // QUOLANGDIR/LANGPROG
    std::string lang_path;  // QUOLANGDIR/LANG<code>1
    uint8_t current[langprog_record::size] = {};  // the program's LANGPROG record
    bool own_translation = false;  // the last registration found the program's own translation
    bool translated = false;       // the last registration returned a translation
    char result[lang_record::text_length + 1] = {};
    int lock_wait_ms = 30000;      // how long another run's lock is waited for
};

lang_files_state& lang_files();
// Closes what is open and puts the state back (the wait as at start).
void reset_lang_files();

// 1 the files are open and active; 0 QUOLANGUAGE or QUOLANGDIR is not set;
// -1 after an error (shown).
int open_lang_files();
void close_lang_files();
bool lang_files_open();
// Finds or makes the program's LANGPROG record: the system name (empty:
// the name of the source's directory) and the program's source file name.
void lang_prog_entry(const char* system, const char* source);
// The text to use for a text of a kind: its translation when one exists
// (a text of the module's own), else text itself. A negative length takes
// the text's length.
const char* lang_add_text(const char* text, int length, char kind);
// Stores the translation of a text: 0, or -1 when it is not stored.
int lang_set_translation(const char* local, int local_length, const char* foreign, int foreign_length, char kind);

}  // namespace quo
