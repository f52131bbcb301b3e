// The list writer quolst end to end and on extraction files of its own.
#include "writer_runs.h"

namespace quo::testing {
namespace {

TEST_F(WriterRuns, AProgramsQueryListsIntoASpool)
{
    write("sales.enq", "select name, qty from items where region = 'S'\nformat is lst\n");
    compile("parent", "procedure main returning s pic s9(3)\nquery 'sales' spool no-pause\nset s = exit_status()\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"0"}));
    EXPECT_EQ(spool(), "x");
}

}  // namespace
}  // namespace quo::testing
