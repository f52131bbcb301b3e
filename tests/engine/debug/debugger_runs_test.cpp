// Debugging runs of tables made by the test builder, for what a compiled
// program cannot show (a verb without a name, units of the compiler's own
// whose names start with "~", a list longer than a page) and for the trace
// file's opening. Each run is quospl_scripted in a scratch directory with a
// level-9 operator; the checks read its transcript.
#include "engine/testing/op_builder.h"

#include "base/type_word.h"
#include "base/verbs.h"
#include "compiler/scratch_install.h"

using namespace quo;
using namespace quo::testing;

namespace {

// The snaps of a transcript, by number from 1.
std::vector<std::string> snaps_of(const std::string& transcript)
{
    std::vector<std::string> snaps;
    size_t at = 0;
    while ((at = transcript.find("--- snap ", at)) != std::string::npos) {
        // A snap ends at the next line that begins with "--- ", whatever that line announces, so
        // the output of later steps never gets into it. The newline before that line is cut off
        // too; a snap with no such line after it runs to the end of the transcript.
        const size_t end = transcript.find("\n--- ", at + 1);
        snaps.push_back(transcript.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? transcript.size() : end;
    }
    return snaps;
}

bool shows(const std::string& snap, const std::string& text) { return snap.find(text) != std::string::npos; }

// Each test starts from a debug table with one unit, main, and one numeric field, f. Tests append
// statements to body, and run() links, writes and executes the table and fills transcript.
class DebuggerRun : public ScratchInstall {
protected:
    op_builder b;
    uint32_t main_unit = 0;
    uint32_t f = 0;
    chain body;
    std::string transcript;
    fs::path dir;

    void SetUp() override
    {
        ScratchInstall::SetUp();
        dir = root_;
        fs::create_directories(dir / "tmp");
        // This sends the trace file into the scratch directory, where trace_file() looks for it.
        // It must be set before run() starts the program.
        extra_env_.push_back("TMPDIR=" + (dir / "tmp").string());
        b.flags |= op_table_header::flag_debug;
        main_unit = b.unit("main");
        f = b.field("f", make_type_word(tw_integer, 3, 0, false), 'N');
    }

    // A statement "set f = v".
    void set_statement(double v)
    {
        b.statement(body, VERB_SET);
        b.assign(body, f, b.value(v));
    }

    // Writes the table and runs it with the steps; the exit status.
    int run(const std::string& steps)
    {
        // The chain is linked only here because body grows until the run. A second run() without
        // new statements writes the same program again, which the append test relies on.
        b.set_chain(main_unit, proc_header::detail_chain, body);
        b.write(dir.string(), "prog");
        std::ofstream(dir / "run.steps") << steps;
        // The old transcript goes first, so a run that writes none can't be judged by the text of
        // the run before.
        fs::remove(dir / "transcript.txt");
        std::string out;
        const int status = run_program("quospl_scripted",
                                       {"--steps", "run.steps", "--transcript", "transcript.txt", "--", "prog"}, out);
        transcript = read_all(dir / "transcript.txt");
        return status;
    }
    fs::path trace_file() const { return dir / "tmp" / "prog.log"; }
};

// The help pages are passed with Enter twice.
const std::string after_help = "key Enter\nkey Enter\n";

TEST_F(DebuggerRun, AStatementWhoseVerbHasNoNameListsItsWordIdInHex)
{
    set_statement(1);
    b.statement(body, 0x2000ABCD);
    b.assign(body, f, b.value(2));
    // A built-in call without the verb record of a debug table.
    b.statement(body, VERB_SET);
    chain call;
    const uint32_t op = b.emit(call, op_builtin);
    set_u16(b.at(op), op_args::builtin::function, 66);  // pid, no arguments
    b.assign(body, f, call);
    // Three ;s lines come before the snap, one for each statement, so that the lines main+1 to
    // main+3 are on the screen when it is taken.
    ASSERT_EQ(run(after_help + "line ;s\nline ;s\nline ;s\nsnap\nline ;g\nline ;g\n"), 0) << transcript;
    const std::vector<std::string> snaps = snaps_of(transcript);
    ASSERT_EQ(snaps.size(), 1u) << transcript;
    EXPECT_TRUE(shows(snaps[0], "main+1: set f = 1")) << snaps[0];
    EXPECT_TRUE(shows(snaps[0], "main+2: wordid=2000abcd\n")) << snaps[0];
    // The backslash keeps the last two question marks and the bracket from being read as the
    // trigraph for "[". The text looked for is four question marks followed by "()".
    EXPECT_TRUE(shows(snaps[0], "main+3: set f = ???\?()")) << snaps[0];
}

TEST_F(DebuggerRun, UnitsListedByPrefixNeverIncludeTheCompilersOwn)
{
    set_statement(1);
    b.unit("cust");
    // The name has "cu" right after its tilde, so it would show up if the tilde were skipped when
    // matching the prefix. The listing without a prefix must leave it out as well.
    b.unit("~cu_help");
    // This unit is made after the hidden one, so a listing that stopped at the hidden unit would
    // miss it.
    b.unit("cube");
    ASSERT_EQ(run(after_help + "line ;ls cu\nsnap\nkey Enter\nline ;ls\nsnap\nkey Enter\nline ;g\nline ;g\n"), 0)
        << transcript;
    const std::vector<std::string> snaps = snaps_of(transcript);
    ASSERT_EQ(snaps.size(), 2u) << transcript;
    // The newline and the blank tie the match to a whole name at the start of a line.
    EXPECT_TRUE(shows(snaps[0], "\ncust ") && shows(snaps[0], "\ncube ")) << snaps[0];
    EXPECT_FALSE(shows(snaps[0], "\nmain ")) << snaps[0];
    EXPECT_TRUE(shows(snaps[1], "\nmain ") && shows(snaps[1], "\ncust ")) << snaps[1];
    for (const std::string& s : snaps) EXPECT_FALSE(shows(s, "~cu")) << s;
}

TEST_F(DebuggerRun, AListLongerThanAPageWaitsForOkAndEscapeEndsIt)
{
    // Thirty elements need two pages: 21 on the first and the remaining 9 on the second.
    b.field("row", make_type_word(tw_integer, 3, 0, false), 'N', 30);
    set_statement(1);
    // The first listing is taken through both pages with Enter. The second is left with Esc on its
    // first page, so the snap after it must show no list.
    ASSERT_EQ(run(after_help + "line ;lf row\nsnap page-1\nkey Enter\nsnap page-2\nkey Enter\n"
                               "line ;lf row\nkey Esc\nsnap ended\nline ;g\nline ;g\n"),
              0)
        << transcript;
    const std::vector<std::string> snaps = snaps_of(transcript);
    ASSERT_EQ(snaps.size(), 3u) << transcript;
    // Rows 1 to 21 hold entries; the page goes on after OK with its headings again.
    EXPECT_TRUE(shows(snaps[0], "\nrow[21]") && !shows(snaps[0], "row[22]")) << snaps[0];
    EXPECT_TRUE(shows(snaps[1], "Fields:") && shows(snaps[1], "\nrow[22]") && shows(snaps[1], "\nrow[30]") &&
                !shows(snaps[1], "row[21]"))
        << snaps[1];
    EXPECT_FALSE(shows(snaps[2], "Fields:")) << snaps[2];
}

TEST_F(DebuggerRun, TheTraceFileIsTheUsersAndListsEveryStatement)
{
    set_statement(1);
    set_statement(2);
    ASSERT_EQ(run(after_help + "line ;tf\nline ;g\nline ;g\n"), 0) << transcript;
    ASSERT_TRUE(fs::exists(trace_file()));
    // The mask drops the special bits and keeps the nine permission bits, which must be exactly
    // read and write for the owner.
    EXPECT_EQ(fs::status(trace_file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The whole file can be compared because the run sees a fixed time, the same when the trace
    // starts and when it ends.
    EXPECT_EQ(read_all(trace_file()),
              "*** TRACE ON Fri Mar 15 10:30:00 2024 ***\nmain+1: set f = 1\nmain+2: set f = 2\n"
              "*** TRACE OFF Fri Mar 15 10:30:00 2024 ***\n");
}

TEST_F(DebuggerRun, AppendingKeepsEarlierRunsAndTruncatingDoesNot)
{
    set_statement(1);
    ASSERT_EQ(run(after_help + "line ;tf\nline ;g\nline ;g\n"), 0) << transcript;
    const std::string first = read_all(trace_file());
    ASSERT_EQ(run(after_help + "line ;tfa\nline ;g\nline ;g\n"), 0) << transcript;
    // Both runs execute the same table at the same fixed time, so the appended part equals the
    // first text exactly.
    EXPECT_EQ(read_all(trace_file()), first + first);
    ASSERT_EQ(run(after_help + "line ;tf\nline ;g\nline ;g\n"), 0) << transcript;
    // After two copies in the file, a plain ;tf must bring it back to one.
    EXPECT_EQ(read_all(trace_file()), first);
}

TEST_F(DebuggerRun, ALinkAtTheTraceFilesNameLeavesItsTargetAlone)
{
    set_statement(1);
    std::ofstream(dir / "target.txt") << "keep";
    // The link has to be in place before the run, as the trace file is opened when ;tf is handled.
    fs::create_symlink(dir / "target.txt", trace_file());
    ASSERT_EQ(run(after_help + "line ;tf\nsnap\nline ;g\nline ;g\n"), 0) << transcript;
    const std::vector<std::string> snaps = snaps_of(transcript);
    ASSERT_EQ(snaps.size(), 1u) << transcript;
    // Only the first 20 characters of the directory are compared, so a message cut further along
    // the path still matches.
    EXPECT_TRUE(shows(snaps[0], "Cannot open the trace file '" + dir.string().substr(0, 20))) << snaps[0];
    // Opening the trace through the link and truncating it would have emptied this file.
    EXPECT_EQ(read_all(dir / "target.txt"), "keep");
}

TEST_F(DebuggerRun, ATraceFileOfAnotherUserIsNotUsed)
{
    // Changing a file's owner to another user needs root, so the test is skipped for anyone else.
    if (getuid() != 0) GTEST_SKIP() << "needs to give a file away";
    set_statement(1);
    std::ofstream(trace_file()) << "theirs";
    ASSERT_EQ(::chown(trace_file().c_str(), 65534, 65534), 0);
    ASSERT_EQ(run(after_help + "line ;tf\nsnap\nline ;g\nline ;g\n"), 0) << transcript;
    const std::vector<std::string> snaps = snaps_of(transcript);
    ASSERT_EQ(snaps.size(), 1u) << transcript;
    EXPECT_TRUE(shows(snaps[0], "Cannot open the trace file")) << snaps[0];
    // Permission bits don't hold root back, so the refusal has to come from looking at the owner.
    // The untouched text shows that the file was not truncated before that.
    EXPECT_EQ(read_all(trace_file()), "theirs");
}

}  // namespace
