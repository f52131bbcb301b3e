// The DDE functions of a whole run on Linux, whose transport opens nothing
// (see program_runs.h).
#include "program_runs.h"

namespace quo::testing {
namespace {

using Dde = ProgramRuns;

TEST_F(Dde, NothingIsOpenedAndABatchRunThatTriesEnds)
{
    compile("quiet", "procedure main returning e pic s9(5) x pic s9 p pic s9 t pic s9\n"
                     "set e = dde_error_status()\n"
                     "set x = dde_execute(1, 'x')\n"
                     "set p = dde_poke(1, 'i', 'd')\n"
                     "set t = dde_terminate(1)\n"
                     "end\n");
    ASSERT_EQ(run_main("quiet"), 0) << out;
    EXPECT_EQ(values, (lines{"0", "0", "0", "1"}));
    compile("tries", "procedure main returning c pic s9(3)\nset c = dde_initiate('Excel', 'Sheet1')\nend\n");
    EXPECT_EQ(run_main("tries"), 255) << out;
    EXPECT_NE(out.find("DDE-INIT() in batched program"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing
