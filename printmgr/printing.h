// Printing reports on a printer of the printer table: a text spool file
// line by line through the runtime's printer layer (which applies the
// printer's capabilities), with an optional banner page (from page 0), a
// page range and copies; an XML report through the runtime's printing of
// finished spool files. A report that prints is marked printed in its file
// and in its list entry. Every operation puts the print settings' names
// back as they were.
#pragma once

#include <string>

namespace quo {

// What a batch run of print_all_reports or mail_all_reports did.
struct batch_counts {
    int attempted = 0;
    int done = 0;
};

// The batch runs' choice of a report of the list: it opens (else it counts
// as not owned), it is neither printed nor being spooled, and it is
// batched when only batched ones are wanted.
bool batch_report_wanted(const std::string& name, bool batched_only, int& not_owned);
// "n report(s) <verb>", and the reports not owned with their message.
void tell_batch_counts(int done, int verb, int not_owned, int not_owned_message);

// The Print (other false) and Other commands: the count printed.
int print_reports(bool other_printer);
batch_counts print_all_reports(int copies, int from_page, bool batched_only);
int print_unprinted_reports();
// 0, or the first negative result.
int print_report_copies(const std::string& name, const std::string& form, const std::string& printer,
                        const std::string& capability, const std::string& preprinted, int copies, int from, int to);
int print_one_copy(const std::string& name, const std::string& form, const std::string& printer,
                   const std::string& capability, const std::string& preprinted, int from, int to);
// An XML report through the runtime's printing of spool files.
int print_xml_report_file(const std::string& name, const std::string& printer, int from, int to, int copies);
// The Flag command: the count changed.
int toggle_printed_status();

}  // namespace quo
