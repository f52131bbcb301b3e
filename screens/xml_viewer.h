// Showing an XML report while it is written, and printing XML reports.
//
// The viewer is one interface, xml_viewer: start (the first page is
// complete, or the report closes), pages (the report has grown; refresh
// when its style sheet changed) and end. The system's viewer turns the
// report into HTML through its style sheet (libxslt, in this process, the
// libraries loaded at the first report turned into HTML) into
// a 0700 directory of the user's runtime directory, replacing the page
// each time, and hands the page once to the desktop's opener. Tests put a
// viewer of their own in its place.
#pragma once

#include <string>

#include "screens/report_desc.h"

namespace quo {

struct xml_viewer {
    int (*start)(const char* report, int pages) = nullptr;
    int (*pages)(const char* report, int pages, int refresh) = nullptr;
    int (*end)(const char* report) = nullptr;
};

// The viewer in use: the system's unless a test installed another.
xml_viewer& report_viewer();
void reset_report_viewer();

int start_report_viewer(report_desc& r);
// Called at each page end of a viewed report; refreshes at most every 10
// seconds unless forced.
int update_report_viewer(report_desc& r, bool force);
int end_report_viewer(report_desc& r);

// An XML report as HTML through its style sheet: 0, or -1 with a message in
// error. A report still being written is read as far as it goes.
int render_report_html(const std::string& report, std::string& html, std::string& error);
// Loads libxml2 and libxslt by the sonames given, as render_report_html
// does with the system's, and resolves every function it calls, then lets
// them go: "" or the message naming what is missing. For tests.
std::string try_xml_libraries(const char* xml_soname, const char* xslt_soname);
// Where the system's viewer writes the page of a report ("" when no
// private directory can be had).
std::string viewer_page_path(const std::string& report);

// Prints an XML report on a printer queue: the report as HTML handed to the
// spooler program (QUOLP, "lp") with the queue, the copies and the pages
// from first to last (0: all). 0, or -1.
int print_xml_report(const std::string& report, int first, int last, const std::string& queue, int copies,
                     const std::string& options);

}  // namespace quo
