// What the print manager learns at start-up about printers, report
// directories and the operator's preferences, and the choosers of a
// printer and of a report directory.
//
// Printers: the names of QUOPRINTERS (separated by blanks, control
// characters, ':' and ','), else the first name of each entry of
// lib/printers, lower-cased, each taken when the printer table reads it (a
// name of 16 characters or more is refused outside batch mode). The
// capability file lib/printcap gives each entry's first three names.
//
// Report directories: the one of option -h; else the runtime's report
// directory (REPORTDIR, SPOOLDIR, reports/ of the base directory, the base
// directory), then those of ALTREPORTDIRS (separated by blanks, control
// characters, ';' and ',').
//
// The operator's defaults are settings keys: "Printer" in section
// "Global", shared by every program; "List Sort", "List Filter", "Print
// Option First", "Confirm Reprint", "Default Scale", "Form Id" and "Form
// Name" in the section of the program's own name.
#pragma once

#include <string>

namespace quo {

void load_printers();
void load_printer_capabilities();
void read_operator_defaults();
void load_report_directories();
int printer_count();
const char* printer_at(int index);
bool is_known_printer(const std::string& name);

// 1 chosen (into pm().chosen_dir), -1 left.
int pick_report_directory();
// 0 chosen (into the print request's printer), -1 left.
int choose_printer();
int choose_printer_sorted();
// The action of the printer fields of the review screen and print dialog.
int choose_printer_for_form(int field);
// The action of the user-names field of the mail and grant dialogs.
int choose_mail_users(int field);
// The address text after the user chooser: the addresses it held, then the
// login names of the chosen users while the text stays under 50
// characters, "..." for the first that does not fit.
std::string build_address_text(const std::string& text);

}  // namespace quo
