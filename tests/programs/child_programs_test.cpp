// Programs that run programs, end to end (see program_runs.h).
#include "program_runs.h"

namespace quo::testing {
namespace {

using ChildPrograms = ProgramRuns;

TEST_F(ChildPrograms, ACallInTheEngineHandsValuesBothWays)
{
    // The child sees 2.50 as 2.5, the date, the text without its blanks and
    // the array's three elements as three parameters; its values come back
    // into a text, a number, a date and a two-element array.
    compile("child", "procedure main returning t pic x(20) n pic 9(3).99 d type date r1 pic x(3) r2 pic x(3)\n"
                     "set t = concat(get_param(1), '|', get_param(2), '|', get_param(3), '|', get_param(6))\n"
                     "set n = param_cnt()\n"
                     "set d = date_to_julian(get_param(2)) + 1\n"
                     "set r1 = 'x'\n"
                     "set r2 = get_param(4)\n"
                     "end\n");
    compile("parent", "procedure main returning t pic x(30) n pic 9(3).99 d type date a1 pic x(3) a2 pic x(3)\n"
                      "    st pic s9(3)\n"
                      "define arr pic x(3) occurs 3\n"
                      "define two pic x(3) occurs 2\n"
                      "set arr[1] = 'p'\n"
                      "set arr[2] = 'q'\n"
                      "set arr[3] = 'r'\n"
                      "call 'child' parameters 2.50, {d '2024-03-15'}, 'ab  ', arr returning t n d two\n"
                      "set a1 = two[1]\n"
                      "set a2 = two[2]\n"
                      "set st = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"2.5|15-MAR-2024|ab|r", "6", "16-MAR-2024", "x", "p", "0"})) << out;
}

TEST_F(ChildPrograms, ANumberTooLargeForEighteenDigitsComesBackAsItWent)
{
    // 999999999999999999 is held as 1E+18, written in E notation: the
    // parent reads that value back, in the engine and from a child engine,
    // rather than 0.
    compile("big", "procedure main returning n pic 9(18) m pic s9(18)\n"
                   "set n = 999999999999999999\n"
                   "set m = -999999999999999999\n"
                   "end\n");
    compile("parent", "procedure main returning n1 pic 9(18) m1 pic s9(18) n2 pic 9(18) m2 pic s9(18)\n"
                      "call 'big' returning n1 m1\n"
                      "call 'big' external returning n2 m2\n"
                      "end\n");
    ASSERT_EQ(run_main("big"), 0) << out;
    const lines child = values;
    ASSERT_EQ(child, (lines{"1.0000000000000000000000E+18", "-1.000000000000000000000E+18"}));
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{child[0], child[1], child[0], child[1]})) << out;
}

TEST_F(ChildPrograms, TheChildStatusFollowsHowTheChildEnded)
{
    // EXIT 3 gives 3; a subscript error ends the child through the fatal
    // path (-2) and its values are not read; a missing program is reported
    // and the CALL fails the same way.
    compile("three", "procedure main returning n pic 9(3)\nset n = 42\nexit 3\nend\n");
    compile("bad", "procedure main returning n pic 9(3)\ndefine a pic 9 occurs 2\ndefine i pic 9\n"
                   "set n = 5\nset i = 3\nset a[i] = 1\nend\n");
    compile("parent", "procedure main returning n pic 9(3) s1 pic s9(3) m pic 9(3) s2 pic s9(3) s3 pic s9(3)\n"
                      "call 'three' returning n\n"
                      "set s1 = exit_status()\n"
                      "set m = 7\n"
                      "call 'bad' parameters 'x', 'y' returning m\n"
                      "set s2 = exit_status()\n"
                      "call 'missing'\n"
                      "set s3 = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"42", "3", "7", "-2", "-2"})) << out;
    EXPECT_NE(out.find("SUBSCRIPTING ERROR"), std::string::npos) << out;
    EXPECT_NE(out.find("PARAMETERS:  1) x  2) y\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Can't find 'missing.op6'"), std::string::npos) << out;
}

// A file error that the child does not handle (the end of a file, a
// duplicate insert) ends the child with its report; the caller goes on.
TEST_F(ChildPrograms, AChildsUnhandledFileErrorEndsOnlyTheChild)
{
    const std::string object = "object t type memory file 't' record k pic 9(4) end-record key k unique\n";
    compile("at_end", object + "procedure main\nopen t create\nget t first\nend\n");
    compile("twice", object + "procedure main\nopen t create\nset k = 1\ninsert t\ninsert t\nend\n");
    compile("parent", "procedure main returning s1 pic s9(3) s2 pic s9(3) later pic x(8)\n"
                      "call 'at_end'\nset s1 = exit_status()\ncall 'twice'\nset s2 = exit_status()\n"
                      "set later = 'went on'\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"-2", "-2", "went on"})) << out;
    for (const char* line : {"I/O OPERATION: GET NEXT", "ERROR STATUS: File error 110 - End/start of file",
                             "I/O OPERATION: INSERT", "ERROR STATUS: File error 100 - Record already exists",
                             "OBJECT NAME: t", "CALLING PROGRAM: parent.op6"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ChildPrograms, TheArgumentLimitCountsEntriesInTheEngineAndValuesInAProcess)
{
    compile("count", "procedure main returning n pic 9(3)\nset n = param_cnt()\nend\n");
    compile("parent", "procedure main returning a pic 9(3) b pic 9(3) s pic s9(3)\n"
                      "define x2 pic x(3) occurs 2\n"
                      "define x5 pic x(3) occurs 5\n"
                      "call 'count' parameters x2, x5 maximum-parameters 3 returning a\n"
                      "call 'count' parameters x2, x5 maximum-parameters 3 external returning b\n"
                      "set s = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"7", "3", "0"})) << out;
    EXPECT_EQ(values_files_left(), 0);
}

TEST_F(ChildPrograms, ANewEngineGetsAFreshValuesFileThatIsGoneAfterwards)
{
    fake("quospl");
    compile("parent", "procedure main returning a pic 9(3) b pic x(5)\n"
                      "call 'kid' parameters 'one two' external returning a b\n"
                      "end\n");
    extra_env_ = {"RECORDER_VALUES=12\\nok\\n"};
    // The parent runs on the engine of the build; its CALL starts bin/quospl
    // with the input time-out and the data area the parent was given.
    ASSERT_EQ(run_main("parent", {}, {"-t", "5", "-d", "acme"}), 0) << out;
    const lines argv = recorded();
    ASSERT_EQ(argv.size(), 9u);
    EXPECT_EQ(argv[0], "-p");
    EXPECT_EQ(fs::path(argv[1]).parent_path(), root_);
    EXPECT_EQ(fs::path(argv[1]).filename().string().substr(0, 3), "Ret");
    EXPECT_EQ(lines(argv.begin() + 2, argv.end()), (lines{"-t", "5", "-b", "-d", "acme", "kid", "one two"}));
    EXPECT_FALSE(fs::exists(argv[1]));
    EXPECT_EQ(values, (lines{"12", "ok"})) << out;

    // Three fields and two lines: the parent ends with the fatal report.
    compile("short", "procedure main returning a pic 9(3) b pic x(5) c pic x(5)\n"
                     "call 'kid' external returning a b c\n"
                     "end\n");
    EXPECT_EQ(run_main("short"), 255) << out;
    EXPECT_NE(out.find("Insufficient number of return values received from child program"), std::string::npos) << out;
    EXPECT_EQ(values_files_left(), 0);
}

// A program or query whose name reads as an option is not found: nothing
// is started, whatever the values passed after it.
TEST_F(ChildPrograms, ANameThatReadsAsAnOptionIsNoProgram)
{
    fake("quospl");
    fake("quosql");
    compile("parent", "procedure main returning s1 pic s9(3) s2 pic s9(3) s3 pic s9(3)\n"
                      "call '-b' parameters 'v5', 'zz' external\nset s1 = exit_status()\n"
                      "call '-p' parameters 'kept.txt', 'v5' leave_files_open\nset s2 = exit_status()\n"
                      "query '-r' parameters 'x'\nset s3 = exit_status()\nend\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"-3", "-3", "-3"})) << out;
    EXPECT_NE(out.find("Can't find '-b'"), std::string::npos) << out;
    EXPECT_NE(out.find("Can't find '-r'"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "recorded.txt"));
    EXPECT_FALSE(fs::exists(root_ / "kept.txt"));
}

TEST_F(ChildPrograms, ANewEngineThatEndsThroughItsFatalPathFailsTheCall)
{
    // The engine's -1 is exit code 255: nothing is read, exit_status is 255.
    compile("bad", "procedure main returning n pic 9(3)\ndefine a pic 9 occurs 2\ndefine i pic 9\n"
                   "set n = 5\nset i = 3\nset a[i] = 1\nend\n");
    compile("parent", "procedure main returning m pic 9(3) s pic s9(3)\n"
                      "set m = 7\n"
                      "call 'bad' external returning m\n"
                      "set s = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"7", "255"})) << out;
    EXPECT_NE(out.find("Error executing 4GL program 'bad'"), std::string::npos) << out;
    EXPECT_EQ(values_files_left(), 0);
}

TEST_F(ChildPrograms, ACommandGetsEachValueAsOneArgumentByteForByte)
{
    fs::copy_file(recorder, root_ / "recorder");
    fs::create_directory(root_ / "sub");
    const std::string command = "command '" + (root_ / "recorder").string() + "'";
    compile("parent", "procedure main returning s1 pic s9(3) d1 pic x(80) d2 pic x(80)\n" + command +
                          " parameters ' a b', concat(\"it's \", '\"x\"'), 'x;rm -rf y', '$HOME'\n"
                          "set s1 = exit_status()\n" +
                          command + " home 'sub'\n"
                          "set d1 = local_dir()\n" +
                          command + " home 'sub' batch\n"
                          "set d2 = local_dir()\n"
                          "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(recorded(), (lines{" a b", "it's \"x\"", "x;rm -rf y", "$HOME"})) << out;
    EXPECT_TRUE(fs::exists(root_ / "sub" / "recorded.txt"));
    ASSERT_EQ(values.size(), 3u) << out;
    EXPECT_EQ(values[0], "0");
    EXPECT_EQ(values[1], root_.string()) << "HOME changes back";
    EXPECT_EQ(values[2], (root_ / "sub").string()) << "BATCH stays";
}

TEST_F(ChildPrograms, TheResultFileIsNamedFromWhereTheRunStarted)
{
    // The starter creates the empty result file; the program changes
    // directory before it ends, and its status still lands there.
    compile("four", "procedure main\ndefine n pic 9\nset n = cd('lib')\nexit 4\nend\n");
    std::ofstream(root_ / "result.txt").close();
    EXPECT_EQ(run_main("four", {}, {"-r", "result.txt"}), 4) << out;
    EXPECT_EQ(read_all(root_ / "result.txt"), "4");
    EXPECT_FALSE(fs::exists(root_ / "lib" / "result.txt"));
}

TEST_F(ChildPrograms, ACommandNamedWithADirectoryIsThatFile)
{
    // ./recorder is the one of the current directory, not one along PATH;
    // sub/recorder does not exist and is not sought anywhere else.
    fs::copy_file(recorder, root_ / "recorder");
    fs::create_directory(root_ / "sub");
    compile("parent", "procedure main returning s1 pic s9(3) s2 pic s9(3)\n"
                      "command './recorder' parameters 'here'\n"
                      "set s1 = exit_status()\n"
                      "command 'sub/recorder'\n"
                      "set s2 = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(recorded(), (lines{"here"})) << out;
    EXPECT_EQ(values, (lines{"0", "-2"})) << out;
    EXPECT_NE(out.find("Can't execute 'sub/recorder'"), std::string::npos) << out;
}

TEST_F(ChildPrograms, TheStatusOfACommandIsItsExitCodeOrItsFailure)
{
    // false exits 1: a success with status 1. A command that cannot be
    // started, and one killed by a signal, fail with their message.
    compile("parent", "procedure main returning s1 pic s9(3) s2 pic s9(3) s3 pic s9(3)\n"
                      "command 'false'\n"
                      "set s1 = exit_status()\n"
                      "command 'no-such-cmd' parameters 'x'\n"
                      "set s2 = exit_status()\n"
                      "command '/bin/sh' parameters '-c', 'kill -9 $$'\n"
                      "set s3 = exit_status()\n"
                      "end\n");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(values, (lines{"1", "-2", "-1"})) << out;
    EXPECT_NE(out.find("Can't execute 'no-such-cmd'"), std::string::npos) << out;
    EXPECT_NE(out.find("'/bin/sh' terminated with signal 9"), std::string::npos) << out;
}

TEST_F(ChildPrograms, AQueryRunsTheQueryToolOfTheInstallation)
{
    const std::string source = "procedure main returning s pic s9(3)\n"
                               "query 'sales' spool no-pause\n"
                               "set s = exit_status()\n"
                               "end\n";
    compile("parent", source);
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_NE(out.find("Can't execute 'sales'"), std::string::npos) << out;
    EXPECT_EQ(values, (lines{"-2"}));

    fake("quosql");
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_EQ(recorded(), (lines{"-rp", "-b", "sales"}));
    EXPECT_EQ(values, (lines{"0"}));

    extra_env_ = {"RECORDER_EXIT=1"};
    ASSERT_EQ(run_main("parent"), 0) << out;
    EXPECT_NE(out.find("Error executing QUERY 'sales'"), std::string::npos) << out;
    EXPECT_EQ(values, (lines{"-2"}));
}

}  // namespace
}  // namespace quo::testing
