// The screens' entries in the engine's hooks.
#include "screens/entries.h"

#include "base/optable/ops.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "screens/customisation.h"
#include "screens/drivers.h"
#include "screens/report_statements.h"
#include "screens/screen_runtime.h"

namespace quo {

namespace {

screen_entry_table g_entries;

}  // namespace

screen_entry_table& screen_entries() { return g_entries; }
void reset_screen_entries() { g_entries = screen_entry_table{}; }

bool is_report_op(unsigned opcode)
{
    switch (opcode) {
    case op_print_line:
    case op_report_section:
    case op_report:
    case op_page:
    case op_skip:
    case op_need:
    case op_report_finish:
    case op_report_setting: return true;
    default: return false;
    }
}

uint32_t run_screen_statement(uint32_t op)
{
    const unsigned opcode = opcode_at(op);
    if (is_report_op(opcode))
        return g_entries.report_statement ? g_entries.report_statement(op) : op;
    return g_entries.display_statement ? g_entries.display_statement(op) : op;
}

void unload_screens(program_ctx* program)
{
    if (g_entries.unload_reports)
        g_entries.unload_reports(program);
    if (g_entries.unload_custom)
        g_entries.unload_custom(program);
}

void register_screen_entries()
{
    engine().screen_statement = run_screen_statement;
    engine().unload_screens = unload_screens;
}

void register_screens()
{
    register_screen_entries();
    register_reports();
    register_screen_drivers();
    register_field_entry();
    register_customisation();
}

}  // namespace quo
