// The checks of the print manager's entry fields, run when the operator
// leaves a field: 0 accepted, -1 refused (the message is shown and the
// field stays), 2 accepted and the screen finished. Some fill the fields
// that depend on them: a form's printer, capability, pre-printed form and
// description, a printer's recorded form type, a PCL file's form file.
// "Digits" means only the characters 0 to 9 (an empty text passes);
// "blank" empty or only blanks.
#pragma once

#include <string>

namespace quo {

int check_days(char* text);
int check_form_type_name(char* text);
int check_form_name(char* text);
int check_default_printer(char* text);
int check_review_printer(char* text);
int check_print_printer(char* text);
int check_printer_name(char* text);
int check_formtype_printer(char* text);
int check_system_form_name(char* text);
int check_system_form_printer(char* text);
int check_preprinted_form(char* text);
int check_from_page(char* text);
int check_to_page(char* text);
int check_copies(char* text);
int check_skip(char* text);
int check_hold(char* text);
int check_new_file(char* text);
int check_pc_file(char* text);
int check_mail_users(char* text);
int check_access_users(char* text);
// Y/N fields: upper-cased, empty, "Y" or "N" (its own message; the
// screen painter has a check_yes_no of its own).
int check_y_or_n(char* text);
int check_pc_format(char* text);
int check_sort_by(char* text);
int check_scale(char* text);
int check_pcl_file(char* text);
int check_form_file(char* text);
int check_normal_wide(char* text);
int check_page_length(char* text);
// A field that takes any text (in button mode a field without a check
// could not be left empty).
int accept_any(char* text);

// The form type file lib/formtype as the form-type dialog edits it: its
// records, the one of the printer checked, and that printer's key.
struct formtype_edit {
    std::string data;   // the file's records
    int index = -1;     // the record of the printer
    std::string key;    // the printer's device or system name
};
formtype_edit& formtype();
// The printer's key in lib/formtype: its system name, else its device.
std::string printer_form_key(const std::string& printer);

}  // namespace quo
