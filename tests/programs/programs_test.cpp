// One 4GL program per feature, compiled by quocmp and run by quospl in
// batch mode. Each program states what its run must give in comment lines
// at its top:
//   // status: n      the engine's exit status
//   // returns: text  the next value of the main unit's RETURNING list
//   // compiler: text a text the compiler's output must hold (a warning)
//   // compile status: n  the compiler's exit status; a program that does
//                      not compile (n not 0) is not run
//   // output: text   a line the run's output must hold (a fatal report)
// The values come back through the return-values file of option -p.
#include "compiler/scratch_install.h"

namespace quo::testing {
namespace {

struct expectation {
    int status = 0;
    int compile_status = 0;
    std::vector<std::string> values;
    std::vector<std::string> compiler;
    std::vector<std::string> output;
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
        else if (line.rfind("// compiler: ", 0) == 0)
            e.compiler.push_back(line.substr(13));
        else if (line.rfind("// compile status: ", 0) == 0)
            e.compile_status = std::stoi(line.substr(19));
        else if (line.rfind("// output: ", 0) == 0)
            e.output.push_back(line.substr(11));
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
    const expectation want = expected_of(text);
    ASSERT_EQ(run({"-ln", name + ".spl"}, out), want.compile_status) << out;
    for (const std::string& t : want.compiler)
        EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
    if (want.compile_status != 0)
        return;
    fs::remove(root_ / "values.txt");
    EXPECT_EQ(run_program("quospl", {"-b", "-p", "values.txt", name}, out), want.status) << out;
    for (const std::string& t : want.output)
        EXPECT_NE(("\n" + out + "\n").find("\n" + t + "\n"), std::string::npos) << t << "\n" << out;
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
