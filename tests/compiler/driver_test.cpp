// quocmp from its command line: the option rules in process, and whole
// runs of the compiler binary over small programs in a scratch install.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/optable/check.h"
#include "base/optable/optable.h"
#include "compile_fixture.h"
#include "compiler/driver.h"
#include "platform/user.h"

extern char** environ;

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(CompilerOptions, ParsingRules)
{
    struct opt_case {
        std::vector<std::string> args;
        int result;
    };
    const opt_case cases[] = {
        {{"-l", "a.spl"}, 0},
        {{"-liw", "a.spl"}, 0},
        {{"-W", "a.spl"}, -1},          // upper-case W is no option
        {{"-I"}, -1},                   // -I needs its directory
        {{"-x", "a.spl"}, -1},          // -x takes the only file as its number
        {{"-n", "-g", "d", "a.spl"}, -1},
        {{"-p"}, -1},
        {{"-l"}, -1},
        {{"-pg", "sys", "dict", "a.spl", "b.spl"}, 0},
    };
    for (const opt_case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("quocmp")};
        for (const std::string& a : c.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        compiler_options opt;
        EXPECT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), opt), c.result) << c.args[0];
    }
    std::vector<std::string> args{"quocmp", "-pg", "sys", "dict", "-liwdt", "a.spl", "b.spl"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    compiler_options opt;
    ASSERT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), opt), 0);
    EXPECT_EQ(opt.system_name, "sys");
    EXPECT_EQ(opt.global_dict, "dict");
    EXPECT_FALSE(opt.window_mode);
    EXPECT_TRUE(opt.info_off && opt.warnings_off && opt.debug && opt.test_compile);
    EXPECT_EQ(opt.sources, (std::vector<std::string>{"a.spl", "b.spl"}));

    // Ten include directories are kept, the eleventh is dropped and noted.
    std::vector<std::string> inc{"quocmp"};
    for (int i = 0; i < 11; ++i) {
        inc.push_back("-I");
        inc.push_back("dir" + std::to_string(i));
    }
    inc.push_back("a.spl");
    argv.clear();
    for (std::string& a : inc)
        argv.push_back(a.data());
    compiler_options many;
    ASSERT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), many), 0);
    EXPECT_EQ(many.include_dirs.size(), 10u);
    EXPECT_EQ(many.include_dirs[0], "-Idir0");
    EXPECT_TRUE(many.too_many_includes);
}

TEST(CompilerOptions, FileNames)
{
    EXPECT_EQ(source_file_name("prog"), "prog.spl");
    EXPECT_EQ(source_file_name("src/prog.txt"), "src/prog.spl");
    EXPECT_EQ(source_file_name("a.b/prog"), "a.b/prog.spl");
    EXPECT_EQ(output_file_name("src/a.spl", "", ".op6"), "src/a.op6");
    EXPECT_EQ(output_file_name("src/a.spl", "out", ".op6"), "out/a.op6");
    EXPECT_EQ(output_file_name("src/a.spl", "out/", ".err"), "out/a.err");
}

// A scratch installation with the preprocessor and the operator registered.
class QuocmpRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quocmp_runXXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "lib");
        const char* bin = std::getenv("QUO_TEST_BIN");
        bin_ = bin ? bin : QUO_BINARY_DIR "/bin";
        fs::create_symlink(fs::path(bin_) / "quopp", root_ / "bin" / "quopp");
        std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":9:E:tester::::::4:\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

    // Runs quocmp in the scratch directory; its standard output in out.
    int run(std::vector<std::string> args, std::string& out)
    {
        args.insert(args.begin(), bin_ + "/quocmp");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text{"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string()};
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        fs::path out_file = root_ / "stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string cwd = fs::current_path();
        fs::current_path(root_);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        fs::current_path(cwd);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        out = read_all(out_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string bin_;
    fs::path root_;
};

const char* const clean_program =
    "procedure main\n"
    "define n pic 9(5)\n"
    "set n = 1 + 2\n"
    "exit n\n"
    "end\n";

TEST_F(QuocmpRun, UsageLines)
{
    std::string out;
    EXPECT_EQ(run({"-l"}, out), 255);
    EXPECT_EQ(out,
              "Usage: quocmp [-dsnclwi] [-p sys] [-g dict] [-u dict]\n"
              "              [-o dir] file.spl ...\n");
    EXPECT_EQ(run({"-W", "a.spl"}, out), 255);
    EXPECT_EQ(out.rfind("Usage: quocmp", 0), 0u);
}

TEST_F(QuocmpRun, CleanProgramWritesTheTable)
{
    write("prog.spl", clean_program);
    std::string out;
    EXPECT_EQ(run({"-l", "prog.spl"}, out), 0);
    EXPECT_EQ(out, "\nprog.spl:\nNo errors found\n");
    std::string table = read_all(root_ / "prog.op6");
    ASSERT_GE(table.size(), op_table_header::size);
    const auto* h = reinterpret_cast<const uint8_t*>(table.data());
    EXPECT_EQ(std::string(table, op_table_header::magic, 4), "\r\n\xff\n");
    EXPECT_EQ(u16_at(h, op_table_header::version), 3);
    EXPECT_EQ(u16_at(h, op_table_header::flags), 0x4006);
    uint32_t code = u32_at(h, op_table_header::code_size);
    uint32_t data = u32_at(h, op_table_header::data_size);
    EXPECT_EQ(code % 8, 0u);
    EXPECT_EQ(data, 8u);  // two reserved bytes and n, rounded up
    EXPECT_EQ(table.size(), code + data);
    EXPECT_EQ(u16_at(h, op_table_header::unit_count), 1);
    EXPECT_EQ(u16_at(h, op_table_header::field_count), 1);
    EXPECT_EQ(u16_at(h, op_table_header::text_item_count), 29);  // 14 modes' names and helps, and entry 0
    EXPECT_NE(u24_at(h, op_table_header::main_unit), 0u);
    std::string what(table.c_str() + u24_at(h, op_table_header::what_string));
    EXPECT_EQ(what.rfind("@(#) prog.spl compiled on ", 0), 0u);
    EXPECT_EQ(check_op_table(h, table.size()), op_table_status::ok);
    EXPECT_FALSE(fs::exists(root_ / "prog.err"));
    EXPECT_FALSE(fs::exists(root_ / "prog.tmp"));

    // Without dictionaries the table counts as an official release.
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 0);
    table = read_all(root_ / "prog.op6");
    EXPECT_EQ(u16_at(table.data(), op_table_header::flags), 0xC006);
}

TEST_F(QuocmpRun, TestCompileWritesNothing)
{
    write("prog.spl", clean_program);
    std::string out;
    EXPECT_EQ(run({"-lt", "prog.spl"}, out), 0);
    EXPECT_EQ(out, "\nprog.spl:\nNo errors found - test compile only\n");
    EXPECT_FALSE(fs::exists(root_ / "prog.op6"));
}

TEST_F(QuocmpRun, ErrorsAreListedAndNoTableWritten)
{
    write("prog.spl", clean_program);
    std::string out;
    ASSERT_EQ(run({"-l", "prog.spl"}, out), 0);
    std::string old_table = read_all(root_ / "prog.op6");
    write("prog.spl",
          "procedure main\n"
          "define n pic 9(5)\n"
          "set n = 'text'\n"
          "set m = 1\n"
          "break\n"
          "end\n");
    EXPECT_EQ(run({"-l", "prog.spl"}, out), 1);
    const std::string lines =
        "\n\"prog.spl\", line 3: ERROR  Mixed numeric and alpha operands in expression - 'text'"
        "\n\"prog.spl\", line 4: ERROR  Field not defined - 'm'"
        "\n\"prog.spl\", line 5: ERROR  Not in a looping section of code - 'break'";
    EXPECT_EQ(out, "\nprog.spl:" + lines + "\n*** Errors found = 3\n*** First error at line 3\n");
    EXPECT_EQ(read_all(root_ / "prog.err"), lines + "\n");
    // The old table is left as it was.
    EXPECT_EQ(read_all(root_ / "prog.op6"), old_table);
}

TEST_F(QuocmpRun, FortyFirstErrorEndsTheCompile)
{
    std::string text = "procedure main\n";
    for (int i = 0; i < 45; ++i)
        text += "break\n";
    text += "end\n";
    write("prog.spl", text);
    std::string out;
    EXPECT_EQ(run({"-l", "prog.spl"}, out), 1);
    size_t errors = 0;
    for (size_t p = out.find("ERROR "); p != std::string::npos; p = out.find("ERROR ", p + 1))
        ++errors;
    EXPECT_EQ(errors, 41u);
    EXPECT_NE(out.find("line 42: ERROR  Not in a looping section of code - 'break'\nError limit exceeded - aborting"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("*** Errors found = 41"), std::string::npos);
}

TEST_F(QuocmpRun, PreprocessorIncludesAndOutputDirectory)
{
    fs::create_directories(root_ / "inc");
    fs::create_directories(root_ / "out");
    write("inc/fields.h", "define n pic 9(5)\n");
    write("prog.spl",
          "#include \"fields.h\"\n"
          "procedure main\n"
          "#if QUOLAN_RELEASE >= 60\n"
          "set n = 1\n"
          "#endif\n"
          "set m = 2\n"
          "end\n");
    std::string out;
    EXPECT_EQ(run({"-l", "-I", "inc", "-o", "out", "prog.spl"}, out), 1);
    // Line numbers are those of the source file after the include.
    EXPECT_NE(out.find("\"prog.spl\", line 6: ERROR  Field not defined - 'm'"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(root_ / "out" / "prog.err"));

    write("prog.spl", "#include \"missing.h\"\nprocedure main\nend\n");
    EXPECT_EQ(run({"-l", "prog.spl"}, out), 1);
    EXPECT_NE(out.find("Errors during preprocessing"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing
