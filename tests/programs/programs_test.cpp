// One 4GL program per feature, compiled by quocmp and run by quospl in
// batch mode. Each program states what its run must give in comment lines
// at its top:
//   // status: n      the engine's exit status
//   // returns: text  the next value of the main unit's RETURNING list
// The values come back through the return-values file of option -p.
#include "compiler/scratch_install.h"

namespace quo::testing {
namespace {

struct expectation {
    int status = 0;
    std::vector<std::string> values;
};

expectation expected_of(const std::string& text)
{
    expectation e;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("// status: ", 0) == 0)
            e.status = std::stoi(line.substr(11));
        else if (line.rfind("// returns: ", 0) == 0)
            e.values.push_back(line.substr(12));
    }
    return e;
}

std::vector<std::string> program_names() { return stems_in(fs::path(QUO_SOURCE_DIR) / "tests" / "programs", ".spl"); }

class ProgramRun : public ScratchInstall, public ::testing::WithParamInterface<std::string> {};

TEST_P(ProgramRun, GivesTheStatedResults)
{
    const std::string name = GetParam();
    const std::string text = read_all(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / (name + ".spl"));
    write(name + ".spl", text);
    std::string out;
    ASSERT_EQ(run({"-ln", name + ".spl"}, out), 0) << out;
    fs::remove(root_ / "values.txt");
    expectation want = expected_of(text);
    EXPECT_EQ(run_program("quospl", {"-b", "-p", "values.txt", name}, out), want.status) << out;
    std::vector<std::string> got;
    std::istringstream values(read_all(root_ / "values.txt"));
    for (std::string line; std::getline(values, line);)
        got.push_back(line);
    EXPECT_EQ(got, want.values) << out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramRun, ::testing::ValuesIn(program_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace quo::testing
