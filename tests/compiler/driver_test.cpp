// quocmp from its command line: the option rules in process, and whole
// runs of the compiler binary over small programs in a scratch install.
#include "base/optable/check.h"
#include "base/optable/optable.h"
#include "compile_fixture.h"
#include "compiler/driver.h"
#include "compiler/scratch_install.h"

namespace quo::testing {
namespace {

// Checks the command line from two sides. Option parsing and file naming are called in process,
// while the other tests run the built programs in a scratch install and compare exit status,
// output and files. In the runs shown, 255 stands for a refusal before any source is compiled, 1
// for a run in which some file failed and 0 for success. Runs within one test share the directory,
// so files from an earlier run are part of what the next one is checked against.
TEST(CompilerOptions, ParsingRules)
{
    struct opt_case {
        std::vector<std::string> args;
        int result;
    };
    // Options that need a value take the following arguments, and grouped letters take theirs in
    // turn: "-pg sys dict" gives p "sys" and g "dict". A line is also refused when no source
    // remains, as when -x uses up "a.spl", or when -n meets a named dictionary.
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
        // argv holds pointers into the strings of the case, which outlive the call.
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
    // The group "-liwdt" leaves window mode off and sets the four switches checked next.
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
    // An excess directory is not a parsing failure: the result is still 0, and the flag alone
    // tells the caller that one was dropped.
    ASSERT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), many), 0);
    EXPECT_EQ(many.include_dirs.size(), 10u);
    // A directory given as a separate argument is stored joined to its option.
    EXPECT_EQ(many.include_dirs[0], "-Idir0");
    EXPECT_TRUE(many.too_many_includes);

    // QUOCMPINC is one more directory after the options, under the same limit.
    ::setenv("QUOCMPINC", "envinc", 1);
    // Removes four strings, two options with their directories, so 11 - 2 = 9 remain and the
    // environment's directory becomes the tenth.
    inc.erase(inc.begin() + 1, inc.begin() + 5);  // nine -I left
    // argv is filled anew after each change to inc, because erasing or inserting moves strings and
    // leaves the old pointers stale.
    argv.clear();
    for (std::string& a : inc)
        argv.push_back(a.data());
    compiler_options nine;
    ASSERT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), nine), 0);
    EXPECT_EQ(nine.include_dirs.size(), 10u);
    EXPECT_EQ(nine.include_dirs.back(), "-Ienvinc");
    EXPECT_FALSE(nine.too_many_includes);
    // With ten directories on the command line the one from the environment is the eleventh, so it
    // is the one dropped and the flag is set.
    inc.insert(inc.begin() + 1, {"-I", "one_more"});
    argv.clear();
    for (std::string& a : inc)
        argv.push_back(a.data());
    compiler_options ten;
    ASSERT_EQ(parse_compiler_options(static_cast<int>(argv.size()), argv.data(), ten), 0);
    EXPECT_EQ(ten.include_dirs.size(), 10u);
    EXPECT_TRUE(ten.too_many_includes);
    ::unsetenv("QUOCMPINC");
}

TEST(CompilerOptions, FileNames)
{
    // An extension is added when missing and replaced when different. In "a.b/prog" the dot
    // belongs to the directory, so it does not count as one.
    EXPECT_EQ(source_file_name("prog"), "prog.spl");
    EXPECT_EQ(source_file_name("src/prog.txt"), "src/prog.spl");
    EXPECT_EQ(source_file_name("a.b/prog"), "a.b/prog.spl");
    EXPECT_EQ(output_file_name("src/a.spl", "", ".op6"), "src/a.op6");
    // An output directory replaces the source's own directory, and works with or without a
    // trailing slash.
    EXPECT_EQ(output_file_name("src/a.spl", "out", ".op6"), "out/a.op6");
    EXPECT_EQ(output_file_name("src/a.spl", "out/", ".err"), "out/a.err");
}

using QuocmpRun = ScratchInstall;

// One procedure and one field: the unit count, field count and data size checked below depend on
// exactly this text.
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
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.rfind("Usage: quocmp", 0), 0u);
}

TEST_F(QuocmpRun, CleanProgramWritesTheTable)
{
    write("prog.spl", clean_program);
    std::string out;
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 0);
    EXPECT_EQ(out, "\nprog.spl:\nNo errors found\n");
    std::string table = read_all(root_ / "prog.op6");
    ASSERT_GE(table.size(), op_table_header::size);
    // h points into table's own storage, so table must stay unchanged while h is used; the second
    // compile is therefore read into another string.
    const auto* h = reinterpret_cast<const uint8_t*>(table.data());
    EXPECT_EQ(std::string(table, op_table_header::magic, 4), "\r\n\xff\n");
    EXPECT_EQ(u16_at(h, op_table_header::version), 3);
    // Without dictionaries (-n) the table counts as an official release.
    EXPECT_EQ(u16_at(h, op_table_header::flags), 0xC006);
    uint32_t code = u32_at(h, op_table_header::code_size);
    uint32_t data = u32_at(h, op_table_header::data_size);
    EXPECT_EQ(code % 8, 0u);
    EXPECT_EQ(data, 8u);  // two reserved bytes and n, rounded up
    // The header is counted in the code size, which is why code and data alone add up to the whole
    // file.
    EXPECT_EQ(table.size(), code + data);
    EXPECT_EQ(u16_at(h, op_table_header::unit_count), 1);
    EXPECT_EQ(u16_at(h, op_table_header::field_count), 1);
    EXPECT_EQ(u16_at(h, op_table_header::text_item_count), 29);  // 14 modes' names and helps, and entry 0
    EXPECT_NE(u24_at(h, op_table_header::main_unit), 0u);
    // The string is built from a C pointer, so it stops at the first zero byte inside the table.
    std::string what(table.c_str() + u24_at(h, op_table_header::what_string));
    EXPECT_EQ(what.rfind("@(#) prog.spl compiled on ", 0), 0u);
    EXPECT_EQ(check_op_table(h, table.size()), op_table_status::ok);
    EXPECT_FALSE(fs::exists(root_ / "prog.err"));
    EXPECT_FALSE(fs::exists(root_ / "prog.tmp"));

    // A second compile differs only in the time and the date of the what-string.
    write("prog.tmp", "left over");
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 0);
    EXPECT_FALSE(fs::exists(root_ / "prog.tmp"));
    std::string again = read_all(root_ / "prog.op6");
    ASSERT_EQ(again.size(), table.size());
    size_t what_at = u24_at(h, op_table_header::what_string);
    size_t what_end = what_at + what.size();
    // The first four bytes and the what-string are left out; every other byte must repeat, so a
    // stray uninitialised byte in the output could show up here.
    for (size_t i = 4; i < table.size(); ++i) {
        if (i < what_at || i >= what_end) {
            ASSERT_EQ(again[i], table[i]) << "byte " << i;
        }
    }

    // With dictionaries the environment must name them.
    EXPECT_NE(run({"-l", "prog.spl"}, out), 0);
    EXPECT_NE(out.find("Dictionary (QUODICT) environments not set"), std::string::npos) << out;
}

TEST_F(QuocmpRun, ATableThatCannotTakeItsPlaceIsReported)
{
    // A directory where the table belongs: the new table is not put in its
    // place and no temporary file is left.
    write("prog.spl", clean_program);
    // The inner directory keeps the target from being empty, so it cannot simply be replaced by a
    // file.
    fs::create_directories(root_ / "prog.op6" / "inside");
    std::string out;
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 1);
    EXPECT_NE(out.find("quocmp: can't link 'prog.tmp' to 'prog.op6' (errno="), std::string::npos) << out;
    // Failing to place the table counts as an error of the compile, although the source itself is
    // clean.
    EXPECT_NE(out.find("*** Errors found = 1"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "prog.tmp"));
    EXPECT_TRUE(fs::is_directory(root_ / "prog.op6" / "inside"));
}

TEST_F(QuocmpRun, OnlyAnOperatorWithTheRightCompiles)
{
    // Security level 7 without the compile flag is refused; level 8 compiles.
    write("prog.spl", clean_program);
    std::string user = platform::os_user_name().value_or("unknown");
    std::string out;
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the compiler starts. Opening it again below replaces the whole entry.
    std::ofstream(root_ / "lib" / "quouser") << user << ":7:E:tester::::::0:\n";
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 255);
    // The refusal is the entire output: not even the heading with the source's name is printed.
    EXPECT_EQ(out, "Sorry, you do not have permission to compile\n");
    EXPECT_FALSE(fs::exists(root_ / "prog.op6"));
    std::ofstream(root_ / "lib" / "quouser") << user << ":8:E:tester::::::0:\n";
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 0) << out;
    EXPECT_TRUE(fs::exists(root_ / "prog.op6"));
}

TEST_F(QuocmpRun, TestCompileWritesNothing)
{
    write("prog.spl", clean_program);
    std::string out;
    EXPECT_EQ(run({"-lnt", "prog.spl"}, out), 0);
    EXPECT_EQ(out, "\nprog.spl:\nNo errors found - test compile only\n");
    EXPECT_FALSE(fs::exists(root_ / "prog.op6"));
}

TEST_F(QuocmpRun, ErrorsAreListedAndNoTableWritten)
{
    write("prog.spl", clean_program);
    std::string out;
    // A good compile comes first so that there is a table which the failing one could damage.
    ASSERT_EQ(run({"-ln", "prog.spl"}, out), 0);
    std::string old_table = read_all(root_ / "prog.op6");
    write("prog.spl",
          "procedure main\n"
          "define n pic 9(5)\n"
          "set n = 'text'\n"
          "set m = 1\n"
          "break\n"
          "end\n");
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 1);
    // Every message begins with its own newline, which lets the same text be compared with both
    // the screen output and the listing.
    const std::string lines =
        "\n\"prog.spl\", line 3: ERROR  Mixed numeric and alpha operands in expression - 'text'"
        "\n\"prog.spl\", line 4: ERROR  Field not defined - 'm'"
        "\n\"prog.spl\", line 5: ERROR  Not in a looping section of code - 'break'";
    EXPECT_EQ(out, "\nprog.spl:" + lines + "\n*** Errors found = 3\n*** First error at line 3\n");
    // The listing holds the messages alone, without the file heading or the closing summary.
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
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 1);
    size_t errors = 0;
    // The search is for capitals followed by a space, so the "Error limit" and "Errors found"
    // lines are not counted.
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
    EXPECT_EQ(run({"-ln", "-I", "inc", "-o", "out", "prog.spl"}, out), 1);
    // Line numbers are those of the source file after the include.
    EXPECT_NE(out.find("\"prog.spl\", line 6: ERROR  Field not defined - 'm'"), std::string::npos) << out;
    // The -o directory receives the listing as well as the table.
    EXPECT_TRUE(fs::exists(root_ / "out" / "prog.err"));

    write("prog.spl", "#include \"missing.h\"\nprocedure main\nend\n");
    EXPECT_EQ(run({"-ln", "prog.spl"}, out), 1);
    EXPECT_NE(out.find("Errors during preprocessing"), std::string::npos) << out;
}

TEST_F(QuocmpRun, EachFileIsCompiledAfterAnotherFails)
{
    // The unimplemented function is fatal for this file only; the two names after it must still be
    // tried.
    write("a.spl", "procedure main\ndefine n pic 9\nset n = attach(1)\nend\n");
    write("b.spl", clean_program);
    std::string out;
    // One failure is enough for status 1, even though the last file compiles.
    EXPECT_EQ(run({"-ln", "a.spl", "missing.spl", "b.spl"}, out), 1);
    EXPECT_NE(out.find("\na.spl:\n\"a.spl\", line 3: FATAL  Function not implemented - 'attach'\n*** Errors found = 1"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nmissing.spl:\nERROR  Can't open source file - 'missing.spl'"), std::string::npos) << out;
    EXPECT_NE(out.find("\nb.spl:\nNo errors found"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "a.op6"));
    EXPECT_TRUE(fs::exists(root_ / "b.op6"));
    // Each file's messages go to its own listing only.
    EXPECT_EQ(read_all(root_ / "a.err"), "\n\"a.spl\", line 3: FATAL  Function not implemented - 'attach'\n");
    EXPECT_EQ(read_all(root_ / "missing.err"), "\nERROR  Can't open source file - 'missing.spl'\n");
    EXPECT_FALSE(fs::exists(root_ / "b.err"));
    // Removed so that finding it after the next run proves that run wrote it.
    fs::remove(root_ / "missing.err");
    // The order is now reversed: a message from a later file must not create a listing for the
    // clean one before it.
    EXPECT_EQ(run({"-ln", "b.spl", "missing.spl"}, out), 1);
    EXPECT_FALSE(fs::exists(root_ / "b.err"));
    EXPECT_TRUE(fs::exists(root_ / "missing.err"));
}

TEST_F(QuocmpRun, PreprocessorKeepsOnlyFileLineMarkers)
{
    write("inc.h", "define n pic 9\n");
    write("p.spl", "#include \"inc.h\"\nprocedure main\n#ifdef QUOLAN_RELEASE_6\nset n = 1\n#endif\nend\n");
    std::string out;
    // For quopp, -o names the file for error messages; the preprocessed text goes to the last
    // argument.
    EXPECT_EQ(run_program("quopp", {"-DQUOLAN_RELEASE_6", "-oerrors.txt", "p.spl", "p.out"}, out), 0) << out;
    std::string text = read_all(root_ / "p.out");
    EXPECT_EQ(text.find("<"), std::string::npos) << text;  // no <built-in> or <command-line>
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '#') {
            // A flag would follow the closing quote, as in a marker ending with a digit, so the
            // last character is enough to tell.
            EXPECT_EQ(line.back(), '"') << line;  // no flags after the file name
        }
    }
    EXPECT_NE(text.find("set n = 1"), std::string::npos);
    EXPECT_NE(text.find("# 2 \"p.spl\"\nprocedure main"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(root_ / "errors.txt"));  // nothing was said

    write("bad.spl", "#include \"nothere.h\"\n");
    // A missing include gives a non-zero status, and its text goes to the named file, which a run
    // without messages does not leave behind.
    EXPECT_NE(run_program("quopp", {"-oerrors.txt", "bad.spl", "bad.out"}, out), 0);
    EXPECT_NE(read_all(root_ / "errors.txt").find("nothere.h"), std::string::npos);
}

}  // namespace
}  // namespace quo::testing
