// The smaller operations: removing the current, the tagged or many reports
// at once; choosing the report directory (local, or host:path on a remote
// file server); a printer's queue and cancelling its job with the commands
// of the printer table; recording which form type a printer holds
// (lib/formtype); saving the operator's defaults and default forms.
//
// Removing needs the report's ownership or level 9; -d removes only the
// operator's own reports, -d -a (level 9) anyone's.
#pragma once

#include <string>
#include <vector>

namespace quo {

// The count removed, -1 when refused or failed.
int remove_reports(bool ask);
// 0, -1 when a dialog was left.
int purge_reports();
// 1 in effect, 0 failed, -1 left.
int choose_report_directory(bool ask);
int show_print_queue();
int cancel_print_job();
// A command template split into words: "$0" the device or system name,
// "$1" nothing, "$$" one "$"; at most 19 words in 512 bytes.
std::vector<std::string> build_command_args(const std::string& command, const std::string& device);
int choose_printer_for_queue();
int set_printer_form_type();
void save_personal_forms();
void save_default_forms();
int save_user_defaults();

}  // namespace quo
