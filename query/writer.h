// What the two report writers share: the list-format writer quolst
// (query/lst_state.h) and the report-format writer quorpt
// (query/rpt_state.h). Their command line, the extraction file's rows in
// order or sorted, the output's title, the drill-down links of XML
// reports, the signals, the diagnostics lines and the built-ins that read
// the writer's own report.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "query/html_output.h"
#include "query/sort_keys.h"
#include "query/xtr_file.h"
#include "screens/report_desc.h"

namespace quo {

struct win_rec;
struct expr_summary;
struct picture;

// What a writer's exit routine throws back to its main.
struct writer_end {
    int code;
};

// quolst|quorpt [-b] [-c] [-h|-H] [-f NAME] ENQFILE XTRFILE [OUTFILE [FORMATFILE]]
// The options are taken only in this order, each once, the letter in
// either case; anything else is the first file name.
struct writer_command {
    bool batch = false;  // -b, and -h or -H
    bool check = false;  // -c
    char html = 0;       // 'h', 'H', or 0
    bool named = false;  // -f given
    std::string name;    // its NAME
    int first = 1;       // the index of ENQFILE
    int count = 0;       // the arguments from ENQFILE on, the program name counted too
};
writer_command read_writer_command(int argc, char** argv);
// The run needs no window: -b, -h or -H, or a command line that only gets
// the usage.
bool writer_batch_run(int argc, char** argv);

// The process's exit status of an exit code: the code up to 254, 254 for a
// later line, 255 for -1 and anything else below 0.
int writer_status(int code);

// The number on top of the value stack (0 when it holds none), the stack
// emptied: an expression's value as a condition or a total.
double pop_writer_number();
// The kind a field's value has on the value stack: a text its own letter
// ('A' when it has none), a number 'N' unless its letter is one of keep.
uint16_t writer_stack_kind(uint16_t type, char kind, const char* keep);

// "<prefix>" and the last part of path (after its last '/' or '\'),
// trailing double quotes removed.
std::string writer_title(const char* prefix, const std::string& path);
// The diagnostics file: NAME (or the enquiry file) with its extension
// replaced by ".err".
std::string writer_err_name(const std::string& path);

// SIGINT and SIGTERM are only recorded (base/alarm.h); the writer acts on
// them at its next row or page wait. The signal taken, 0 when none came.
void catch_writer_signals();
int take_writer_signal();

// "*** TEXT N ***", the end of a run by signal N: printed in batch mode,
// else a message box.
void show_writer_termination(const char* text, int sig);

// A list or report on the screen: a window report in the standard window
// titled, or in a window of its own when the page is wider than the
// screen (own: that window, to be freed at the end), then the report
// output opened. False when no window or output could be had.
bool open_writer_window(report_desc& r, const char* title, win_rec*& own);

// The diagnostics output of the compiler's routines (diag_state::output):
// one line after the other on the writer's window, or the batch output.
void writer_diag_output(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reset_writer_diag_lines();

// line_no and page_no answer from the writer's report (none: 0).
void use_writer_report(report_desc* report);

// One run of a writer's main: the compiler's and the value stack's state
// reset, the work area given back to the mark taken at the process's first
// run (bss_mark_at), the writer's messages and report in force while run
// goes, and run's code (or the code its writer_end carries) as the exit
// status.
int run_writer(std::span<msg_entry> messages, report_desc& report, void*& bss_mark_at, int (*run)(int, char**),
               int argc, char** argv);

// Two values of one field's stored form differ: numbers compared as
// numbers, texts with compare_values.
bool stored_values_differ(const uint8_t* a, const uint8_t* b, uint16_t type_word, int size);
// Orders two stored values the same way: negative, zero or positive.
int compare_stored_values(const uint8_t* a, const uint8_t* b, uint16_t type_word, int size);

// Sorting the extraction file's rows: the keys are fields of the record
// buffer, in order; the supplier reads each record into the buffer, lets
// the writer compute what the keys need (prepare, may be null), and copies
// the keys' bytes one after the other.
struct writer_sort_key {
    int offset = 0;
    int size = 0;
    uint16_t type = 0;
    bool descending = false;
};
struct writer_sort {
    const xtr_reader* reader = nullptr;
    uint8_t* buffer = nullptr;
    std::vector<writer_sort_key> keys;
    uint32_t hint = 0;           // the record-count hint: the supply stops there when positive
    void (*prepare)() = nullptr;
    int32_t failed_record = -1;  // a record that could not be read
    sort_key_columns columns;    // the keys as the comparer takes them
};
// Runs the merge sort (query/record_sort.h); next_sorted gives the order.
void sort_extraction(writer_sort& sort);

// What a writer's state (lst_state, rpt_state) holds of its run beside its
// own: the command line and the files, the output's settings, the
// extraction file and the report.
struct writer_run_state {
    writer_command command;
    std::string program;  // argv[0], the writer's name until then
    std::string enquiry_file, extraction_file, output_file, format_file;
    std::string title;
    bool html = false;
    html_settings html_out;
    xtr_reader xtr;
    bool xtr_open = false;
    report_desc report;
    win_rec* window = nullptr;  // a window of the report's own
    writer_sort sort;
};

// The start of a writer's run (writer_run.cpp): the command line read, the
// HTML settings with lines of html_line (-h; -H takes 2048), the settings,
// the login, the exit routine and the signal act installed, and the
// default format file of the installation.
void start_writer(writer_run_state& s, int argc, char** argv, int html_line, void (*exit)(int), void (*act)());
// The usage: "WORD: PROGRAM FORM" for each of the command's forms.
void show_writer_usage(const writer_run_state& s, const char* word, std::initializer_list<const char*> forms);
// ENQFILE and XTRFILE (at most longest characters each), the signals
// caught, and the diagnostics going to NAME.err (or the enquiry's) and
// ending through exit.
void take_writer_files(writer_run_state& s, char** argv, size_t longest, void (*exit)(int));
// OUTFILE and FORMATFILE of the command line, the format file read for
// HTML: true when the run has no output file and goes to the screen. Five
// files without -h or -H get the usage; a screen run in batch mode gets
// screen_in_batch and ends.
bool take_writer_outputs(writer_run_state& s, char** argv, size_t longest, void (*usage)(), const char* screen_in_batch,
                         void (*exit)(int));
// Opens the extraction file's header. A file that cannot be opened, a
// short header and a wrong magic number end the run through exit with the
// texts of the three; the writer checks the rest of the header.
void open_writer_extraction(writer_run_state& s, const char* const (&texts)[3], void (*exit)(int));
// Sorts the extraction file's rows by the keys in s.sort.keys (the rows
// read into buffer, prepare run on each when given) for next_sorted; a row
// that cannot be read ends the run with read_error.
void sort_writer_rows(writer_run_state& s, uint8_t* buffer, void (*prepare)(), const char* read_error,
                      void (*exit)(int));
// Opens the enquiry for the compiler's lexer (cant_open and the end
// otherwise); its diagnostics name the query tool's NAME, not its copy.
void open_writer_enquiry(writer_run_state& s, const char* cant_open, void (*exit)(int));
// The exit code of the section's diagnostics: 0, the first error's line,
// or -1 for an error on no line.
int writer_error_code();
// Acts on a signal taken (take_writer_signal): the termination shown with
// text and the run ended through exit with the signal's number.
void act_on_writer_signal(const char* text, void (*exit)(int));
// Closes the report and frees its own window.
void close_writer_report(writer_run_state& s);
// Closes what the run opened (the enquiry, the sort, the report and its
// window, the extraction file, the listing), waits for OK after errors on
// the screen, and ends the run with code (writer_end).
[[noreturn]] void end_writer(writer_run_state& s, int code);

// The drill-down link entry of a field on the report, one for each field
// and heading state: found, or made from the field's template.
struct writer_link {
    drill_link* link = nullptr;
    std::string field;
    bool heading = false;
};
drill_link* writer_drill_link(report_desc& r, std::vector<writer_link>& links, const std::string& field,
                              const char* templ, bool heading);
// The name of the field whose value a link carries (its first field part),
// or empty.
std::string link_value_field(const drill_link& link);
// Keeps a formatted value in the link: at most 79 characters, trailing
// blanks cut.
void set_link_value(drill_link& link, const char* text, int length);

// Reads past the enquiry's query section to FORMAT, its IS or ARE and the
// format's name; the query tool substituted the parameters there, and from
// here on one is refused. False when the enquiry has no FORMAT.
bool skip_to_output_section();

// The picture after PIC or PICTURE: an optional IS, then a quoted text or
// the next word as written (9(5).99 needs no quotes). False when the
// statement ends there.
bool read_picture_text(std::string& picture);

// A new name a section makes (a work field, a calculated field), the
// current token: a name by the compiler's rule for names, except that a
// word of the verb table the section reads as a name (its keyword filter
// left it one: tag, or lineno beside line_no) is one too.
bool section_name_valid(uint32_t token, const char* name);

// The section reader's common steps (writer_section.cpp): each writer
// reads its own clauses with them.

// What a section compiles with: the expression compiler's hooks of the
// writer and the lexer's filter of words.
struct section_hooks {
    int (*field_operand)(const char* name) = nullptr;
    uint32_t (*name_argument)(int kind, const char* name) = nullptr;
    uint32_t (*put_aggregate)(uint32_t function_code, uint32_t argument_chain, bool distinct) = nullptr;
    bool (*word_operand)(uint32_t code, int& result) = nullptr;
    bool (*keyword_filter)(uint32_t code) = nullptr;
};
// The report's page as a section starts it (margin 0, 132 columns, 60
// lines), the hooks installed and an expression level opened.
void begin_section(report_desc& report, const section_hooks& hooks);

// A keyword filter's verdict: true when code stays a word of the language.
// Every word does before the section opens (the query section), and so do
// operators and punctuation, the words of classes (the section's clauses
// and functions: an aggregate stays a word, refused as such), a named
// constant and the section's own words; every other word of the verb table
// is a name there (a field may be called name or type).
bool section_keyword(uint32_t code, bool open, uint32_t classes, std::span<const uint32_t> own);

// Reads the section after FORMAT: each clause word taken and handed to
// clause, up to the end of the enquiry. open is false before FORMAT and
// true from there; nothing is read when the enquiry has no FORMAT.
void read_section_clauses(bool& open, void (*clause)(uint32_t word));

// Numbered diagnostic n, the rest of the clause skipped.
void section_fail(int n);
// The word a clause needs next: true when it stands there, else
// diagnostic 0.
bool section_word(uint32_t word);
// The number after a clause word: a whole number from low to high, else
// diagnostic 10.
bool section_whole_number(int& out, double low = -1e300, double high = 1e300);
// The picture after PIC or PICTURE compiled (pictures().compiled), or null
// after diagnostic 42.
const picture* section_picture();
// The kind letter of the word after TYPE: A, D, T, S, N (decimal, number),
// '1' for money; 0 for any other word.
char section_type_kind(uint32_t word);
// The type an expression's value takes: text of its length, or a signed
// number with its decimals and its widest operand's digits and spare more
// (at least 1, at most 18 digits in all); kind its letter (D, T, N or A).
uint16_t section_result_type(const expr_summary& sum, int spare, char& kind);

// A word of a tool's own list of words: true when the verb code is one of
// the words named.
bool word_among(uint32_t code, std::initializer_list<const char*> words);

}  // namespace quo
