// The print manager's process-wide records: what the start-up learns (the
// report base directory, the program's name, the page length, the mode
// flags), the print settings every report operation reads and the dialogs
// write, and the texts of the prompts. One record, pm(), with a reset for
// the tests; the lists of printers, forms, report directories and users
// hang on it.
//
// Exit statuses: 0 done, -1 (255) an error that stops the mode, -2 (254)
// after the usage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/item_array.h"

namespace quo {

constexpr int pm_exit_ok = 0;
constexpr int pm_exit_error = -1;
constexpr int pm_exit_usage = -2;

// The print settings: filled by the review screen, the form-type lookup and
// the print dialog; every print operation saves the five names on entry and
// puts them back on exit. Buffers of the dialogs' field sizes.
struct print_request {
    char form[30] = "";
    char printer[16] = "";
    char capability[30] = "";
    char preprinted[55] = "";
    char description[30] = "";
    char from_page[10] = "";
    char to_page[10] = "";
    char copies[10] = "";
    char page_length[10] = "";
};

// The five names of the print settings, saved around an operation.
struct saved_print_names {
    std::string form, printer, capability, preprinted, description;
};
saved_print_names save_print_names();
void restore_print_names(const saved_print_names& saved);

// The operator's defaults, read from the settings file ("Global" holds the
// printer, the program's own section the rest), each of its field size.
struct operator_defaults {
    char printer[16] = "";
    char list_sort[10] = "U";
    char list_filter[10] = "Y";
    char print_first[10] = "Y";
    char confirm_reprint[10] = "N";
    char scale[10] = "80";
};

// The mail and grant dialogs' texts.
struct mail_settings {
    char users[50] = "";
    char subject[50] = "";
    char text[5][50] = {};
    char registered[10] = "N";  // 'Y' asks for delivery receipts
};

// The conversion dialogs' texts, and the output file in effect: the
// dialog's file, or the path -t names, kept whole whatever its length.
struct conversion_settings {
    char file[50] = "";
    std::string output;
    char remove_ff[10] = "Y";
    char html[10] = "N";
    char pcl_file[50] = "";
    char form_file[50] = "";
    char normal_wide[10] = "N";
};

// The texts of the smaller prompts.
struct prompt_texts {
    char days[10] = "";
    char skip[10] = "";
    char goto_page[10] = "";
    char hold[10] = "";
    char find[40] = "";
    char level[10] = "99";      // the viewer's level limit
};

struct user_directory;

struct pm_state {
    // Start-up.
    std::string base_dir;          // the report base directory
    std::string program_name;      // argument 0 after its last '/' or '\'
    int page_length = 70;          // QUOLENGTH, else 70
    char page_length_text[10] = "70";
    bool wide_screen = false;      // the screen shows 132 columns
    std::string no_form;           // "<none>"

    // Mode flags.
    bool batch = false;            // messages to standard error, no screen
    bool quiet = false;            // no messages at all (-q)
    bool all_users = false;        // -d -a
    bool restricted = false;       // -r
    bool html = false;             // -t -h
    bool single_report = false;    // the review starts on one named report
    bool xml_report = false;       // the named report is an XML report
    bool no_printers_needed = false;  // -t and the usage: no printer needed

    // Selection of the report list.
    // The spool name pattern as entered (the review's field shows its first
    // 9 characters; a report named on the command line stands whole).
    char pattern[260] = "?*";
    char owner[15] = "";           // the owner filter as entered

    // Lists built at start-up.
    item_array* printers = nullptr;      // char* names, lower case
    item_array* capabilities = nullptr;  // printcap_names*
    item_array* report_dirs = nullptr;   // char* paths
    std::string remote_dir;        // -h host:directory
    std::string chosen_dir;        // the report directory in effect
    std::string shown_dir;         // as the review shows it (remote: host:path)
    bool dir_chosen = false;

    operator_defaults defaults;
    print_request request;

    // Mail: the address text of a command line's -m (addresses separated
    // by blanks) and the user directory of its users.
    std::string addresses;
    user_directory* users = nullptr;

    // Viewer scale, from the defaults and the scale dialog.
    char scale[10] = "80";

    mail_settings mail;
    conversion_settings convert;
    prompt_texts prompts;
    // The last printer and form a field check accepted, which a refused
    // field gets back.
    std::string last_printer, last_form;

    // Window flags of the review: its list screen, a report's detail window.
    bool list_window = false;
    bool detail_window = false;
    int signal_exit = 0;  // the signal that ended the review

    // A test's seam: how long a batch run waits for the forms lock (seconds).
    int forms_lock_wait = 30;
};

pm_state& pm();
// Frees the lists and puts every field back (for tests).
void reset_pm_state();

// The capability file's names of one entry.
struct printcap_names {
    std::string name, alias, long_alias;
};

// Item-array helpers for the lists of texts: append a copy, the text at an
// index, and freeing every text with the array.
int append_text(item_array* list, const std::string& text);
const char* text_at(const item_array* list, int index);
void free_text_list(item_array*& list);
void free_capability_list(item_array*& list);

// A time in the 24-character calendar form ("Fri Mar 15 10:30:00 2024").
std::string calendar_time(long seconds);

// Small text helpers of the print manager.
std::string lower_text(std::string s);
bool is_blank_text(const char* s);
bool all_digits(const char* s);
void copy_text(char* buffer, size_t size, const std::string& text);
template <size_t N>
void copy_text(char (&buffer)[N], const std::string& text)
{
    copy_text(buffer, N, text);
}

// Replaces a file every operator of the site shares (lib/forms,
// lib/formtype) by writing a new one and renaming it, with the mode of
// the file it replaces, so that a file the site shares for writing stays
// shared; a new file gets 0644. 0, or -1 with errno.
int replace_shared_file(const std::string& path, std::string_view data);

}  // namespace quo
