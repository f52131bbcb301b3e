// Blocks nested as deep as the compiler allows, and one deeper: a source of
// 30,000 IFs one inside the other compiles; the 30,001st ends the compile
// with its message instead of spending the compiler's stack.
#include "compiler/program.h"
#include "compiler/scratch_install.h"

#include <sstream>

namespace quo::testing {
namespace {

class Nesting : public ScratchInstall {};

std::string nested_ifs(int n)
{
    std::ostringstream s;
    s << "procedure main returning r pic 9(4)\ndefine i pic 9(4)\nset i = 1\n";
    for (int k = 0; k < n; ++k) s << "if i = 1\n";
    s << "set r = 7\n";
    for (int k = 0; k < n; ++k) s << "end-if\n";
    s << "end\n";
    return s.str();
}

TEST_F(Nesting, IfsNestUpToTheLimitAndNoDeeper)
{
    std::string out;
    write("deep.spl", nested_ifs(max_conditional_depth));
    EXPECT_EQ(run({"-ln", "deep.spl"}, out), 0) << out.substr(0, 400);
    EXPECT_TRUE(fs::exists(root_ / "deep.op6"));
    write("deeper.spl", nested_ifs(max_conditional_depth + 1));
    EXPECT_EQ(run({"-ln", "deeper.spl"}, out), 1) << out.substr(0, 400);
    EXPECT_NE(out.find("\"deeper.spl\", line 30004: FATAL  Operations nested too deeply - 'if'"), std::string::npos)
        << out.substr(0, 400);
    EXPECT_FALSE(fs::exists(root_ / "deeper.op6"));
}

}  // namespace
}  // namespace quo::testing
