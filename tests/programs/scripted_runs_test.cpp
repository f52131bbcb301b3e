// Whole interactive runs: each tests/programs/scripted/<name>.steps is run
// by quospl_scripted over its program, and the transcript it writes must be
// <name>.transcript. Comment lines at the top of a step file say how:
//   # program: file.spl   the source (default <name>.spl), compiled with -ln
//   # compile: -d         more options for quocmp
//   # also: other.spl     another program of the run, compiled the same way
//   # run: -s 5 prog a b  quospl's options, program and parameters (default:
//                         the program); the values of its RETURNING list are
//                         appended to the transcript
//   # status: n           the exit status (default 0)
//   # env: NAME=value     an environment entry; $ROOT is the scratch directory
//   # snap-waits          a snap at every wait
//   # file: path          after the run, the file (or "missing") is appended
//   # stdout              after the run, its standard output is appended
//   # needs: sqlite       skipped without the SQLite ODBC driver
//   # copy: name path mode  before the run, scripted/<name> is copied to
//                         path under the scratch directory, with the octal
//                         mode
//   # link: program path  a program of the build (bin/ or lbin/) linked at
//                         path under the scratch directory (bin/quospl for
//                         the 4GL programs a run starts)
// The scratch directory shows as $ROOT (its last name alone, as in the
// embedded database's table names, as $ROOTNAME), the operator's name as
// $USER.
// With QUO_UPDATE_TRANSCRIPTS set, a test writes the transcript it got in
// place of the expected one.
#include <cctype>
#include <cstdlib>

#include "compiler/scratch_install.h"
#include "data/access/odbc.h"

namespace quo::testing {
namespace {

fs::path scripted_dir() { return fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "scripted"; }

struct scripted_case {
    std::string program;
    std::vector<std::string> compile_options;
    std::vector<std::string> also;
    std::vector<std::string> run_args;
    int status = 0;
    std::vector<std::string> env;
    bool snap_waits = false;
    bool with_stdout = false;
    bool needs_sqlite = false;
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> copies;  // name, path, mode
    std::vector<std::vector<std::string>> links;   // program, path
};

std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

scripted_case case_of(const std::string& name, const std::string& steps)
{
    scripted_case c;
    c.program = name + ".spl";
    std::istringstream in(steps);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) != 0)
            continue;
        const std::string body = line.substr(2);
        const size_t colon = body.find(':');
        const std::string key = body.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : body.substr(colon + 1);
        if (key == "program")
            c.program = words(value).at(0);
        else if (key == "compile")
            c.compile_options = words(value);
        else if (key == "also")
            c.also.push_back(words(value).at(0));
        else if (key == "run")
            c.run_args = words(value);
        else if (key == "status")
            c.status = std::stoi(value);
        else if (key == "env")
            c.env.push_back(words(value).at(0));
        else if (key == "snap-waits")
            c.snap_waits = true;
        else if (key == "stdout")
            c.with_stdout = true;
        else if (key == "needs")
            c.needs_sqlite = words(value).at(0) == "sqlite";
        else if (key == "file")
            c.files.push_back(words(value).at(0));
        else if (key == "copy")
            c.copies.push_back(words(value));
        else if (key == "link")
            c.links.push_back(words(value));
    }
    if (c.run_args.empty())
        c.run_args.push_back(fs::path(c.program).stem().string());
    return c;
}

std::vector<std::string> case_names() { return stems_in(scripted_dir(), ".steps"); }

class ScriptedRun : public ScratchInstall, public ::testing::WithParamInterface<std::string> {};

TEST_P(ScriptedRun, ShowsTheExpectedTranscript)
{
    const std::string name = GetParam();
    const std::string steps = read_all(scripted_dir() / (name + ".steps"));
    const scripted_case c = case_of(name, steps);
    if (c.needs_sqlite && find_sqlite_driver().empty())
        GTEST_SKIP() << "no SQLite ODBC driver";
    for (const std::string& p : c.also)
        write(p, read_all(scripted_dir() / p));
    write(c.program, read_all(scripted_dir() / c.program));
    for (const std::vector<std::string>& copy : c.copies) {
        ASSERT_EQ(copy.size(), 3u) << "# copy: name path mode";
        const fs::path to = root_ / copy[1];
        fs::create_directories(to.parent_path());
        fs::copy_file(scripted_dir() / copy[0], to, fs::copy_options::overwrite_existing);
        fs::permissions(to, static_cast<fs::perms>(std::stoi(copy[2], nullptr, 8)));
    }
    for (const std::vector<std::string>& link : c.links) {
        ASSERT_EQ(link.size(), 2u) << "# link: program path";
        const fs::path to = root_ / link[1];
        fs::create_directories(to.parent_path());
        const fs::path from = fs::exists(fs::path(bin_) / link[0]) ? fs::path(bin_) / link[0]
                                                                    : fs::path(bin_).parent_path() / "lbin" / link[0];
        if (!fs::exists(to)) fs::create_symlink(from, to);
    }
    for (std::string e : c.env) {
        for (size_t at; (at = e.find("$ROOT")) != std::string::npos;)
            e.replace(at, 5, root_.string());
        extra_env_.push_back(e);
    }
    std::string out;
    std::vector<std::string> compile{"-ln"};
    compile.insert(compile.end(), c.compile_options.begin(), c.compile_options.end());
    compile.insert(compile.end(), c.also.begin(), c.also.end());
    compile.push_back(c.program);
    ASSERT_EQ(run(compile, out), 0) << out;

    fs::copy_file(scripted_dir() / (name + ".steps"), root_ / "run.steps");
    std::vector<std::string> args{"--steps", "run.steps", "--transcript", "transcript.txt"};
    if (c.snap_waits)
        args.push_back("--snap-waits");
    args.push_back("--");
    args.insert(args.end(), {"-p", "values.txt"});
    args.insert(args.end(), c.run_args.begin(), c.run_args.end());
    EXPECT_EQ(run_program("quospl_scripted", args, out), c.status) << out;

    std::string got = read_all(root_ / "transcript.txt");
    if (fs::exists(root_ / "values.txt"))
        got += "--- returned ---\n" + read_all(root_ / "values.txt");
    for (const std::string& f : c.files)
        got += "--- file " + f + " ---\n" + (fs::exists(root_ / f) ? read_all(root_ / f) : "missing\n");
    if (c.with_stdout)
        got += "--- stdout ---\n" + out;
    // What differs between machines: the scratch directory and the operator.
    for (size_t at; (at = got.find(root_.string())) != std::string::npos;)
        got.replace(at, root_.string().size(), "$ROOT");
    std::string root_name = root_.filename().string();
    for (int round = 0; round < 2; ++round) {
        for (size_t at; (at = got.find(root_name)) != std::string::npos;)
            got.replace(at, root_name.size(), "$ROOTNAME");
        for (char& ch : root_name)  // database names are lower case
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
    }
    // The operator after "USER: " (the reports) and "USER    : " (the
    // status window), and as a field of menu.log.
    const std::string login = platform::os_user_name().value_or("unknown");
    for (const std::string label : {"USER: ", "USER    : "}) {
        const std::string user = label + login;
        for (size_t at; (at = got.find(user)) != std::string::npos;)
            got.replace(at, user.size(), label + "$USER");
    }
    const std::string logged = "|" + login + "|";
    for (size_t at; (at = got.find(logged)) != std::string::npos;)
        got.replace(at, logged.size(), "|$USER|");
    const fs::path expected = scripted_dir() / (name + ".transcript");
    if (std::getenv("QUO_UPDATE_TRANSCRIPTS")) {
        std::ofstream(expected) << got;
        return;
    }
    EXPECT_EQ(got, read_all(expected)) << "standard output:\n" << out;
}

// The runner's own options: one it cannot use stops it with status 2 and
// its usage on standard error, before any program runs.
using ScriptedRunner = ScratchInstall;
TEST_F(ScriptedRunner, RefusesOptionsItCannotUse)
{
    const std::vector<std::string> cases[] = {
        {"--clock", "abc", "prog"},
        {"--clock", "", "prog"},
        {"--steps", "missing.steps", "prog"},
        {"--bogus", "prog"},
    };
    for (const auto& args : cases) {
        std::string out;
        EXPECT_EQ(run_program("quospl_scripted", args, out), 2) << args[0] << " " << args[1];
        EXPECT_EQ(out.find("--- end status"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripted, ScriptedRun, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace quo::testing
