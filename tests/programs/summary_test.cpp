// The compilation summary of quocmp -s, and the opcode statistics file that
// -x 99 writes beside it.
#include <gtest/gtest.h>

#include "batch_runs.h"

namespace quo::testing {
namespace {

class Summary : public BatchRuns {};

TEST_F(Summary, TakesThePlaceOfTheListingsLastLine)
{
    write("lib.spl", "procedure add1 export parameters a pic 9 returning r pic 99\nset r = a + 1\nend\n");
    compile_ok("lib.spl");
    write("prog.spl", "link \"lib\"\nprocedure main returning r pic 99\ndo add1 parameters 1 returning r\nend\n");
    std::string out;
    ASSERT_EQ(compile("prog.spl", out, {"-lns"}), 0) << out;
    const char* lines[] = {
        "\n    COMPILATION SUMMARY\n    \n    No errors found\n    Initial screen = \"main\"\n",
        "\n    Elapsed time = 1 seconds\n",
        "\n    Average lines processed per minute = 240.0\n",
        "\n    Operations table version = 6.6 (base version = 6.3)\n    TOTAL:\n",
        "\n    Objects = 0\n    Screens = 2\n    Source Lines = 4\n",
        "\n    SIZES:\n    Operations Table = ",
    };
    for (const char* l : lines)
        EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
    EXPECT_EQ(out.find("\nNo errors found"), std::string::npos) << out;

    // A table of the base version says no more; errors are counted and no
    // sizes are shown.
    write("plain.spl", "procedure main\ndo nowhere\nend\n");
    EXPECT_EQ(compile("plain.spl", out, {"-lns"}), 1);
    EXPECT_NE(out.find("\n    Errors found = 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n    Operations table version = 6.3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("SIZES:"), std::string::npos) << out;
}

TEST_F(Summary, DiagnosticLevel99CountsTheOpcodesOfTheRun)
{
    write("a.spl", "procedure main returning r pic 99\nset r = 1\nend\n");
    write("b.spl", "procedure main returning r pic 99\nset r = 2\nend\n");
    write("quocmp.out", "old contents\n");
    std::string out;
    ASSERT_EQ(run({"-lns", "-x", "99", "a.spl", "b.spl"}, out), 0) << out;
    const std::string counts = read_all(root_ / "quocmp.out");
    // Two assignments of a literal each, one per file, and the fourteen
    // default modes' two text items per file.
    EXPECT_NE(counts.find("op=11, cnt=2\n"), std::string::npos) << counts;
    EXPECT_NE(counts.find("op=14, cnt=2\n"), std::string::npos) << counts;
    EXPECT_NE(counts.find("op=87, cnt=56\n"), std::string::npos) << counts;
    EXPECT_EQ(counts.find("old"), std::string::npos) << counts;
    // Without -s nothing is written.
    fs::remove(root_ / "quocmp.out");
    ASSERT_EQ(run({"-ln", "-x", "99", "a.spl"}, out), 0) << out;
    EXPECT_FALSE(fs::exists(root_ / "quocmp.out"));
}

}  // namespace
}  // namespace quo::testing
