// make demo: scripts/demo.sh runs the sample application of
// tests/programs/demo through the tools in a scratch installation. What it
// shows, step by step, is held against tests/programs/demo/demo.out, with
// the installation's path written $ROOT and spool numbers nnnnn
// (QUO_UPDATE_TRANSCRIPTS set writes the file anew), so that a tool whose
// output changes, or a step that stops working, fails here and not on a
// new user's machine.
#include <regex>

#include "program_runs.h"

namespace quo::testing {
namespace {

const fs::path top = QUO_SOURCE_DIR;
const fs::path app = top / "tests" / "programs" / "demo";

class Demo : public ScratchInstall {
protected:
    void SetUp() override
    {
        ScratchInstall::SetUp();
        extra_env_ = {"HOME=" + root_.string()};
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                extra_env_.push_back(std::string(name) + "=" + value);
    }
    // Runs the demo into root/demo; its standard output and error in out.
    int run_demo()
    {
        bin_ = "/bin";
        const pid_t pid = start_program("bash", {(top / "scripts" / "demo.sh").string(), QUO_BINARY_DIR,
                                                 (root_ / "demo").string()},
                                        "demo.txt", "demo.err");
        const int status = wait_program(pid, "demo.txt", out);
        out += read_all(root_ / "demo.err");
        return status;
    }
    std::string out;
};

TEST_F(Demo, EveryStepShowsWhatItMade)
{
    ASSERT_EQ(run_demo(), 0) << out;
    std::string shown = std::regex_replace(out, std::regex((root_ / "demo").string()), "$$ROOT");
    shown = std::regex_replace(shown, std::regex("#P[0-9]{5}"), "#Pnnnnn");
    const fs::path golden = app / "demo.out";
    if (std::getenv("QUO_UPDATE_TRANSCRIPTS"))
        std::ofstream(golden, std::ios::binary) << shown;
    EXPECT_EQ(shown, read_all(golden));

    // The XML report is a well-formed document with its style sheet.
    const fs::path work = root_ / "demo" / "work";
    const std::string doc = read_all(work / "orders.xml");
    EXPECT_NE(doc.find("<line><text>  Order   1005 CS/91</text></line>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Grand total            2386.50</text>"), std::string::npos) << doc;
    const std::string lint = "xmllint --noout '" + (work / "orders.xml").string() + "' '" +
                             (work / "orders.xsl").string() + "' > '" + (root_ / "lint.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(lint.c_str()), 0) << read_all(root_ / "lint.txt");
}

// make demo builds only the programs the demo runs: each one demo.sh starts
// from its installation's bin/ must be among them, or make demo on a fresh
// machine would stop where the full build of the tests never does.
TEST_F(Demo, MakeDemoBuildsEveryProgramItRuns)
{
    const std::string makefile = read_all(top / "Makefile");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(makefile, line, std::regex("DEMO_PROGRAMS = ([^\n]*)")));
    const std::string built = " " + line[1].str() + " ";
    const std::string script = read_all(top / "scripts" / "demo.sh");
    const std::regex started("\\$root/bin/(quo[a-z_]*)");
    int programs = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), started); it != std::sregex_iterator(); ++it) {
        ++programs;
        EXPECT_NE(built.find(" " + (*it)[1].str() + " "), std::string::npos) << (*it)[1].str();
    }
    EXPECT_GT(programs, 0);
}

}  // namespace
}  // namespace quo::testing
