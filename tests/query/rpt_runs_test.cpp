// The report writer quorpt end to end and on extraction files of its own.
#include "writer_runs.h"

namespace quo::testing {
namespace {

TEST_F(WriterRuns, AProgramsQueryReportsIntoASpool)
{
    write("sales.enq", "select name, qty, region from items\nformat is rpt\n"
                       "sort region\n"
                       "after region\n print 'total', sum(qty) in col 20\n"
                       "detail\n print name, qty in col 20\n"
                       "report footer\n print 'all', sum(qty) in col 20, count(distinct region)\n");
    std::cerr << run_program("quosql", {"-b", "sales"}, out) << out << read_all(root_ / "sales.err") << "\n";
    compile("parent", "procedure main returning s pic s9(3)\nquery 'sales' spool no-pause\nset s = exit_status()\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"0"}));
    EXPECT_EQ(spool(), "x");
}

}  // namespace
}  // namespace quo::testing
