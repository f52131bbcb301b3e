// line_no, page_no and report_is_xml: read the report_desc of the report
// given (its record, which the compiler passes as a number), or of the
// program's current report when it is left out.
#include "screens/report_builtins.h"

#include "base/builtins.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "screens/mail.h"
#include "screens/report_desc.h"
#include "screens/report_statements.h"
#include "screens/xml_report.h"

namespace quo {

namespace {

report_desc* report_arg(int argc)
{
    return find_report_desc(argc ? uint32_t(rounded_arg(first_arg(argc))) : 0);
}

void do_line_no(int argc)
{
    report_desc* r = report_arg(argc);
    result_number(argc, r ? r->line : 0);
}

void do_page_no(int argc)
{
    report_desc* r = report_arg(argc);
    result_number(argc, r ? r->page : 0);
}

void do_report_is_xml(int argc)
{
    report_desc* r = report_arg(argc);
    result_number(argc, r && get_xml_report_mode() != xml_mode_off && !(r->flags & rflag::text) ? 1 : 0);
}

}  // namespace

void register_report_builtins()
{
    set_builtin_handler(builtin_code("line_no"), do_line_no);
    set_builtin_handler(builtin_code("page_no"), do_page_no);
    set_builtin_handler(builtin_code("report_is_xml"), do_report_is_xml);
    register_mail_builtins();
}

}  // namespace quo
