// The built-in functions of reports: line_no (46), page_no (63),
// report_is_xml (188), and the mail functions (screens/mail.h).
#pragma once

namespace quo {

void register_report_builtins();

}  // namespace quo
