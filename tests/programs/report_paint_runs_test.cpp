// Whole sessions of the report painter: quor_pnt_scripted over an enquiry
// file or a 4GL source in a scratch installation with the fixture
// dictionary, the file compared byte for byte afterwards; the programs it
// starts are stand-ins of bin/ that record their arguments.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "painter_runs.h"

namespace quo::testing {
namespace {

const char* const r_enq = "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\ndetail\n\tprint a\n";

TEST_F(ReportPaintRuns, SettingsAreRewritten)
{
    write_bytes("r.enq", r_enq);
    ASSERT_EQ(paint({"r.enq"}, "snap list\nclick Others\nline 0\nkey enter\nkey enter\nline 8\nkey enter\nsnap settings\nclick Accept\nkey home\n"), 0)
        << out << transcript;
    EXPECT_TRUE(shown("SECTIONS IN FILE")) << transcript;
    EXPECT_EQ(read_all(root_ / "r.enq"), "select a from t\nformat is rpt\nmargin 8\nheader\n\tprint 'T'\ndetail\n\tprint a\n")
        << transcript;
    EXPECT_FALSE(leftovers());
}

// The session of the issue on a 4GL source: the painted source is the
// expected one byte for byte, compiles, and its report is the expected one.
TEST_F(ReportPaintRuns, AProcedureIsPainted)
{
    fs::copy_file(paint_dir() / "sales.spl", root_ / "sales.spl");
    ASSERT_EQ(paint({"sales.spl"}, read_all(paint_dir() / "sales.steps")), 0) << out << transcript;
    EXPECT_EQ(read_all(root_ / "sales.spl"), read_all(paint_dir() / "sales.expected.spl"));
    EXPECT_FALSE(leftovers());
    ASSERT_EQ(run({"-ln", "sales.spl"}, out), 0) << out;
    ASSERT_EQ(run_program("quospl", {"-b", "sales"}, out), 0) << out;
    EXPECT_EQ(read_all(root_ / "sales.txt"), read_all(paint_dir() / "sales.expected.txt"));
}

TEST_F(ReportPaintRuns, GroupsAreAddedAndRemoved)
{
    write_bytes("r.enq", r_enq);
    // Add, footer (the fourth kind offered), Home, Home.
    ASSERT_EQ(paint({"r.enq"}, "click Add\nkey down 3\nkey enter\nkey home\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(read_all(root_ / "r.enq").ends_with("\tprint a\nfooter\n")) << read_all(root_ / "r.enq");
    // Remove on the whole report asks, and Yes keeps the query part.
    ASSERT_EQ(paint({"r.enq"}, "key down 3\nclick Remove\nsnap asked\nclick Yes\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("This command group is not empty, remove it ?")) << transcript;
    EXPECT_EQ(read_all(root_ / "r.enq"), "select a from t\nformat is rpt\n");
}

TEST_F(ReportPaintRuns, BadInput)
{
    write_bytes("REPORT.ENQ", r_enq);
    EXPECT_EQ(paint({"REPORT.ENQ"}, ""), 255);
    EXPECT_TRUE(shown("Usage: quor_pnt file[.enq] [.spl]")) << transcript;
    write_bytes("l.enq", "select a from t\nformat is lst\ndetail\n");
    EXPECT_EQ(paint({"l.enq"}, ""), 255);
    EXPECT_TRUE(shown("Format is not RPT")) << transcript;
    write_bytes("e.spl", "procedure p\n\tprint sum(average(x))\nend\n");
    EXPECT_EQ(paint({"e.spl"}, "key enter\nsnap errors\nline n\n"), 0);
    EXPECT_TRUE(shown("Aggregate functions cannot be nested")) << transcript;
    EXPECT_TRUE(shown("Errors found - do you still wish to paint (Y/N)?")) << transcript;
    std::string many = "procedure p\n";
    for (int i = 0; i < 101; ++i) many += "\tprint 'x'\n";
    write_bytes("many.spl", many + "end\n");
    EXPECT_EQ(paint({"many.spl"}, ""), 0);
    EXPECT_TRUE(shown("Too many display lines in report")) << transcript;
    write_bytes("one.spl", "procedure p\n\tprint 'x'\nend\n");
    EXPECT_EQ(paint({"one.spl"}, "key '5'\nkey 'a'\nsnap unknown\nkey home\n"), 0);
    EXPECT_TRUE(shown("Unknown command - enter F2 for help")) << transcript;
    extra_env_.clear();
    EXPECT_EQ(paint({"one.spl"}, ""), 255);
    EXPECT_TRUE(shown("QUODICT environment not set")) << transcript;
}

// F2 on the canvas pages the help file, 22 lines a page (the window's top
// row stays blank), a line as wide as the window whole; a missing file is
// named.
TEST_F(ReportPaintRuns, TheHelpFileIsPaged)
{
    std::string help = std::string(80, 'A') + "\n";
    for (int i = 2; i <= 30; ++i) help += "help line " + std::to_string(i) + "\n";
    write("bin/quor_pnt.hlp", help);
    write_bytes("one.spl", "procedure p\n\tprint 'x'\nend\n");
    ASSERT_EQ(paint({"one.spl"}, "key F2\nsnap first\nkey enter\nkey enter\nkey home\n"), 0) << transcript;
    const size_t first = transcript.find("first ---\n");
    ASSERT_NE(first, std::string::npos) << transcript;
    const size_t next = transcript.find("--- snap", first);
    const std::string page1 = transcript.substr(first, next - first), after = transcript.substr(next);
    EXPECT_NE(page1.find("\n" + std::string(80, 'A') + "\nhelp line 2\n"), std::string::npos) << page1;
    EXPECT_NE(page1.find("\nhelp line 22\n"), std::string::npos) << page1;
    EXPECT_EQ(page1.find("help line 23"), std::string::npos) << page1;
    EXPECT_NE(after.find("---\n\nhelp line 23\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nhelp line 30\n"), std::string::npos) << after;
    fs::remove(root_ / "bin" / "quor_pnt.hlp");
    ASSERT_EQ(paint({"one.spl"}, "key F2\nsnap missing\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("Help file '" + (root_ / "bin" / "quor_pnt.hlp").string() + "' not found")) << transcript;
}

TEST_F(ReportPaintRuns, NothingChangedLeavesTheSourceAlone)
{
    const std::string source = "procedure p\r\n\tprint 'Total:' price\r\n\t// " + std::string(700, 'c') + "\r\nend";
    write_bytes("p.spl", source);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(root_ / "p.spl", old);
    EXPECT_EQ(paint({"p.spl"}, "key 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "p.spl"), source);
    EXPECT_EQ(fs::last_write_time(root_ / "p.spl"), old);
    // One item moved: only its line changes.
    EXPECT_EQ(paint({"p.spl"}, "key right 7\nkey 'T'\nkey right 2\nkey 'T'\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "p.spl"),
              "procedure p\r\n\tprint 'Total:' price in col 10\r\n\t// " + std::string(700, 'c') + "\r\nend");
    EXPECT_FALSE(leftovers());
    // W opens the canvas again at 132 columns; a change made before is
    // still saved by ZZ.
    write_bytes("w.spl", "procedure p\n\tprint 'x'\nend\n");
    EXPECT_EQ(paint({"w.spl"}, "key 'x'\nkey 'W'\nsnap wide\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "w.spl"), "procedure p\n\tskip\nend\n");
}

TEST_F(ReportPaintRuns, AFailedWriteKeepsTheSource)
{
    const std::string source = "procedure p\n\t// " + std::string(250000, 'c') + "\n\tprint 'x'\nend\n";
    write_bytes("p.spl", source);
    write("run.steps", "key down 2\nkey 'i'\nline y\nkey 'Z'\nkey 'Z'\n");
    // The painter under a file-size limit below the source's size (above
    // what the dictionary's database writes): the new file cannot be
    // written whole, and a root run passes every mode check.
    std::vector<std::string> args = {bin_ + "/quor_pnt_scripted", "--snap-end", "--steps", (root_ / "run.steps").string(), "--", "p.spl"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string()};
    env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env_text.push_back(std::string(name) + "=" + value);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(root_.c_str()) != 0) _exit(126);
        rlimit small{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &small);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(root_ / "p.spl"), source);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(root_))
        if (e.path().filename().string().rfind("R1", 0) == 0) kept = true;
    EXPECT_TRUE(kept);
}

TEST_F(ReportPaintRuns, ProgramsItStarts)
{
    write_bytes("r.enq", r_enq);
    fake("quosql");
    ASSERT_EQ(paint({"r.enq"}, "click Check\nkey home\n"), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-c", "r.enq"}));
    ASSERT_EQ(paint({"r.enq"}, "click eXecute\nkey home\n"), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-dn", "r.enq"}));
    write_bytes("two.spl", "procedure a\n\tprint 'x'\nend\nprocedure b\nend\n");
    fake("quocmp");
    fake("quospl");
    ASSERT_EQ(paint({"two.spl"}, "click Compile\nkey home\n"), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-s", "two.spl"}));
    ASSERT_EQ(paint({"two.spl"}, "click eXecute\nkey home\n"), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"two.spl"}));
    // The shell escape: the interpreter alone, in a terminal.
    fs::create_directories(root_ / "term");
    fs::copy_file(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "recorder", root_ / "term" / "x-terminal-emulator");
    extra_env_.push_back("PATH=" + (root_ / "term").string() + ":/usr/bin:/bin");
    extra_env_.push_back("SHELL=/bin/sh");
    ASSERT_EQ(paint({"two.spl"}, "key enter\nkey '!'\nkey home\nkey home\n"), 0) << transcript;
    const std::vector<std::string> args = recorded();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), "/bin/sh");
}

// The editor is EDIT, started in the desktop's terminal emulator: here one
// first on PATH that runs the command it is given.
TEST_F(ReportPaintRuns, TheEditorWorksOnASection)
{
    auto script = [&](const std::string& name, const std::string& body) {
        write_bytes(name, "#!/bin/sh\n" + body);
        fs::permissions(root_ / name, fs::perms(0755));
    };
    script("bin/x-terminal-emulator", "shift\nexec \"$@\"\n");
    script("bin/edit.sh", "printf '\\tprint b\\n' >> \"$1\"\n");
    extra_env_.push_back("EDIT=" + (root_ / "bin/edit.sh").string());
    extra_env_.push_back("PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin");
    write_bytes("r.enq", r_enq);
    // Edit on the header: its lines come back with one more.
    ASSERT_EQ(paint({"r.enq"}, "click Edit\nkey home\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "r.enq"),
              "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\n\tprint b\ndetail\n\tprint a\n");
    // E on the canvas's blank: the whole section in the editor, saved.
    ASSERT_EQ(paint({"r.enq"}, "key down\nkey enter\nkey down 5\nkey 'E'\nsnap edited\nkey 'Z'\nkey 'Z'\nkey home\n"), 0)
        << transcript;
    EXPECT_TRUE(read_all(root_ / "r.enq").ends_with("detail\n\tprint a\n\tprint b\n")) << read_all(root_ / "r.enq");
    EXPECT_FALSE(leftovers());
}

// The field chooser on a 4GL source: Find on the objects list goes to the
// column page of the first object not below the prefix, a name typed in
// full is taken at once, and F2 shows the details of the entry under the
// cursor.
TEST_F(ReportPaintRuns, TheChooserFindsAndDescribes)
{
    std::vector<dict_row> rows{object_row("customer", 1, 34, 'T', "dcust").text("obj_doc", "Our customers"),
                               field_row("custno", 1, 0x20C0, 'N', 4), field_row("custname", 2, 30, 'A', 30),
                               record_row(1, 1, 0), record_row(1, 2, 4)};
    rows[1].text("fld_doc", "Customer number");
    dict_row doc(dict_doc_table);
    doc.number("doc_type", 2).number("doc_id", 1).number("doc_line_no", 1).text("doc_line", "Given when the account opens");
    rows.push_back(doc);
    // Thirteen objects before it: customer stands first on the second
    // column page.
    for (int i = 1; i <= 13; ++i) {
        const std::string name = "a" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        rows.push_back(object_row(name.c_str(), 10 + i, 2, 'T', "x"));
    }
    make_dictionary("dict", rows);
    write_bytes("one.spl", "procedure p\n\tprint 'x'\nend\n");
    const std::string to_objects = "key down\nkey 'f'\nclick Find\n";
    // "cu": the list shows customer under the cursor; Select takes it;
    // F2 on its fields shows the first one's details.
    ASSERT_EQ(paint({"one.spl"}, to_objects + "click Find\nline cu\nsnap found\nclick Select\nkey help\nsnap details\n"
                                 "click Select\nkey end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    const size_t found = transcript.find("found");
    ASSERT_NE(found, std::string::npos) << transcript;
    const std::string page = transcript.substr(found, transcript.find("details") - found);
    EXPECT_NE(page.find("customer"), std::string::npos) << page;
    EXPECT_EQ(page.find("a01"), std::string::npos) << page;
    EXPECT_NE(page.find("a13"), std::string::npos) << page;
    for (const char* text : {"Description :", "Customer number", "Picture :", "Numeric", "Given when the account opens"})
        EXPECT_TRUE(shown(text)) << text << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), "procedure p\n\tprint 'x'\n\tprint custno in col 1\nend\n");
    // The name in full is chosen at once; the answer is offered again.
    ASSERT_EQ(paint({"one.spl"}, "key down\n" + to_objects + "click Find\nline customer\nclick Find\nclick Find\nsnap again\nkey enter\n"
                                 "key down\nclick Select\nkey end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("Object : customer")) << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), "procedure p\n\tprint 'x'\n\tprint custno in col 1\n\tprint custname in col 1\nend\n");
}

// Two texts start in one cell: the first in statement order is shown. g
// brings the other to the top, and it stays there through later edits; c
// retypes the shown one in its own statement (its bold kept), leaving the
// stack as it is.
TEST_F(ReportPaintRuns, StackedItemsKeepTheirOrder)
{
    const std::string source = "procedure p\n\tprint 'AB' in col 5 bold 'XYZ' in col 5\nend\n";
    write_bytes("s.spl", source);
    // g, a text typed on another row, then x on the stack: it takes the
    // first character of XYZ, the item g showed.
    ASSERT_EQ(paint({"s.spl"}, "key right 4\nkey 'g'\nkey down 2\nkey 'i'\nsnap inserting\nline k\nkey up 2\nkey 'x'\n"
                               "key 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("Insert")) << transcript;
    EXPECT_EQ(read_all(root_ / "s.spl"), "procedure p\n\tprint 'AB' in col 5 bold 'YZ' in col 5\n\tskip\n\tprint \"k\" in col 5\nend\n");
    // c on the shown item of a stack: its own literal becomes the text
    // entered; the status line says Change meanwhile.
    write_bytes("s.spl", source);
    ASSERT_EQ(paint({"s.spl"}, "key right 4\nkey 'c'\nsnap changing\nline Q\nsnap changed\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_TRUE(shown("Change")) << transcript;
    EXPECT_EQ(read_all(root_ / "s.spl"), "procedure p\n\tprint 'Q' in col 5 bold 'XYZ' in col 5\nend\n");
}

TEST_F(ReportPaintRuns, AnInterruptEndsTheRun)
{
    write_bytes("r.enq", r_enq);
    EXPECT_EQ(paint({"r.enq"}, "key enter\nkey 'x'\nsignal INT\n"), 2) << transcript;
    EXPECT_EQ(read_all(root_ / "r.enq"), r_enq);
    EXPECT_FALSE(leftovers());
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// Damaged query parts and print items end in diagnostics, never in a run
// that goes on for ever: each run here ends by itself within its limit.
TEST_F(ReportPaintRuns, DamagedEnquiriesAreDiagnostics)
{
    const struct {
        const char* text;
        const char* shown;  // a diagnostic the run shows
        int status;
    } cases[] = {
        // A report word before "format is rpt", and no format at all.
        {"select a from t\nheader\n\tprint 'x'\n", "Format is not RPT", 255},
        // A field named like a report statement.
        {"select region, print, qty from items\nformat is rpt\ndetail\n\tprint region\n",
         "d.enq, line 1: ERROR  Name invalid or reserved word", 0},
        // A damaged format word.
        {"select a from t\nforma is rpt\nheader\n\tprint 'x'\n", "Format is not RPT", 255},
        // A print item whose function call does not close.
        {"select a from t\nformat is rpt\ndetail\n\tprint today( in col 5\n\tprint a\n", "ERROR", 0},
    };
    for (const auto& c : cases) {
        write_bytes("d.enq", c.text);
        write("limited.steps", "key enter\nkey home\n");
        const int status = run_limited("quor_pnt_scripted", {"--steps", "limited.steps", "--", "d.enq"}, 10);
        ASSERT_TRUE(WIFEXITED(status)) << c.text << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(paint({"d.enq"}, "key enter\nkey home\nkey home\n"), c.status) << c.text << transcript;
        EXPECT_TRUE(shown(c.shown)) << c.text << transcript;
        EXPECT_EQ(read_all(root_ / "d.enq"), c.text);
    }
}

// A 4GL source's units as sections: an API unit is one of its own, so the
// procedure before it ends at its "end" without a level out; SKIP 0 is
// reported on its own line; the list stands under the painter's title.
TEST_F(ReportPaintRuns, UnitsAndTheirSkips)
{
    write_bytes("u.spl", "procedure not_api returning x pic x(3)\n\tprint 'no'\nend\n\napi note\n\tprint 'yes'\nend-api\n");
    EXPECT_EQ(paint({"u.spl"}, "snap list\nkey enter\nsnap canvas\nkey home\nkey home\n"), 0) << transcript;
    EXPECT_FALSE(shown("Processing level out")) << transcript;
    EXPECT_TRUE(shown(" P     not_api\n P     note\n")) << transcript;
    // The section list stands under the painter's title.
    write_bytes("two.spl", "procedure a\n\tprint 'x'\nend\nprocedure b\nend\n");
    EXPECT_EQ(paint({"two.spl"}, "key home\n"), 0) << transcript;
    const size_t list = transcript.find("--- snap 1 "), end = transcript.find("--- snap 2 ");
    ASSERT_NE(list, std::string::npos) << transcript;
    EXPECT_NE(transcript.substr(list, end - list).find("SCREENS IN FILE"), std::string::npos) << transcript;
    EXPECT_NE(transcript.substr(list, end - list).find("windows: QUOLAN Report Painter\n"), std::string::npos)
        << transcript;
    write_bytes("s.spl", "procedure p\n\tprint 'a'\n\tskip 0\n\tprint 'b'\nend\n");
    EXPECT_EQ(paint({"s.spl"}, "snap errors\nline n\n"), 0) << transcript;
    EXPECT_TRUE(shown("s.spl, line 3: ERROR  Numeric value invalid or out of range")) << transcript;
}

}  // namespace
}  // namespace quo::testing
