// Reports turned into files for use outside the system: the current or
// the tagged reports into one text or HTML file (option -t does the same
// for one report, for the runtime's printing through a spooler command and
// its mail attachments), and an HP PCL print file into a pre-printed form
// file that the printer layer sends ahead of a report.
//
// An XML report is turned into HTML through its style sheet in this
// process (screens/xml_viewer.h); into text by the html2text program
// ("-nobs -width <report width>"), with its temporary files in the tools'
// private directory, removed afterwards.
#pragma once

#include <string>

namespace quo {

// 1 done, -1 failed or left.
int convert_reports();
int write_text_report(int fd, bool keep_form_feeds);
int write_html_report(int fd);
int convert_xml_report(int fd, bool keep_form_feeds, bool html);
int convert_pcl_form();
// The PCL filter on a whole file's bytes, the page set-up appended.
std::string pcl_form_bytes(const std::string& pcl, bool wide);
int say_option_not_available();
int say_option_unavailable();

// A new temporary file (mode 0600) of the tools' private directory, its
// name ending in the suffix: its path, or "" with errno.
std::string private_temp_file(const char* suffix);

// The report now open as a local file: itself here, a copy (with its style
// sheet) in the private directory when the report directory is remote.
std::string local_report_path();

}  // namespace quo
