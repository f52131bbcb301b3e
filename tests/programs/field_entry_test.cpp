// Field entry where no one can answer: in batch mode a field or a CONFIRM
// question ends the run with its report; with the scripted runner's steps
// used up every wait answers Escape and the 51st ends the run. And the
// compiler's refusals of the field-entry statements, as quocmp reports
// them.
#include <gtest/gtest.h>

#include "batch_runs.h"

namespace quo::testing {
namespace {

class FieldEntryRuns : public BatchRuns {
protected:
    bool said(const std::string& out, const char* text) const { return out.find(text) != std::string::npos; }
};

TEST_F(FieldEntryRuns, BatchModeRefusesToWaitForTheUser)
{
    const std::pair<const char*, const char*> cases[] = {
        {"define a pic x(3)\nprocedure main\naccept a @ 1,1\nend\n", "ACCEPT in batched program"},
        {"procedure main\nconfirm @ 5,5\nend-confirm\nend\n", "CONFIRM in batched program"},
        {"procedure main\nconfirm\nend-confirm\nend\n", "CONFIRM in batched program"},
    };
    for (const auto& [source, message] : cases) {
        write("prog.spl", source);
        compile_ok("prog.spl");
        std::string out;
        std::vector<std::string> values;
        EXPECT_EQ(run_batch("prog", out, values), 255) << source << out;
        EXPECT_TRUE(said(out, "MISCELLANEOUS ERROR")) << out;
        EXPECT_TRUE(said(out, message)) << out;
    }
}

TEST_F(FieldEntryRuns, WaitsWithoutStepsAnswerEscapeAndTheFiftyFirstEndsTheRun)
{
    // The field is left by Escape: the unit ends there, its caller goes on
    // and waits until the run is ended.
    write("prog.spl",
          "define a pic x(3)\ndefine k pic s9(4)\ndefine n pic 9(4)\n"
          "procedure main returning seen pic 9(4) last_key pic s9(4)\n"
          "do ask\nset seen = n\n"
          "repeat\nset k = wait_for_input()\nset n = n + 1\nuntil n > 100\n"
          "set last_key = k\n"
          "end\n"
          "procedure ask\naccept a @ 1,1\nset n = 99\nend\n");
    compile_ok("prog.spl");
    write("empty.steps", "");
    std::string out;
    const int status =
        run_program("quospl_scripted", {"--steps", "empty.steps", "--", "-p", (root_ / "values.txt").string(), "prog"}, out);
    EXPECT_EQ(status, 255) << out;
    EXPECT_TRUE(said(out, "--- end status 255 ---")) << out;
}

TEST_F(FieldEntryRuns, TheCompilerEndsWithTheStatementsErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"define a pic x\nprocedure main\naccept a @ 1,1 timeout 30\nend\n", "TIMEOUT requires ON ERROR"},
        {"define a pic x\nprocedure main\naccept a\nend\n", "Row/Column coordinates are mandatory"},
        {"define k pic 9\nscreen main form-entry\ndetail\nradio-button k @ 1,1 read-only\nend\n",
         "No values specified for RADIO-BUTTON"},
        {"object reg type memory file 'r' record c pic x(3) end-record key c unique\n"
         "procedure main\naccept c @ 1,1 help-screen primary reg showing c @ 20,1\nend\n",
         "HELP-SCREEN OCCURS amount is too small"},
    };
    for (const auto& [source, message] : cases) {
        write("bad.spl", source);
        std::string out;
        EXPECT_EQ(compile("bad.spl", out), 1) << source << out;
        EXPECT_TRUE(said(out, message)) << source << out;
    }
}

}  // namespace
}  // namespace quo::testing
