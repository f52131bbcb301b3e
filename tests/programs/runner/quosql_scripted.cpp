// quosql_scripted: quosql's main over the scripted front end, for whole
// interactive runs of the SQL query tool driven by a step file
// (docs/scripted_runs.md).
#include "frontend/scripted/scripted_runner.h"
#include "query/sql_main.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quosql_scripted", "[quosql options] enquiry [parameters]",
                                             quo::sql_main};
    return quo::run_scripted_tool(argc, argv, runner);
}
