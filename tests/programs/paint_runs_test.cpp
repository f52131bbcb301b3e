// Whole painting sessions: quopaint_scripted over a source in a scratch
// installation with the fixture dictionary, the source compared byte for
// byte afterwards; a painted source compiled with quocmp and run with
// quospl_scripted.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "painter_runs.h"

namespace quo::testing {
namespace {

// The session of the issue: in custedit the field custno moves, a text is
// typed with its right coordinate, custname gets bold and a help line,
// city comes from the dictionary and a box goes round; in main an option
// is added. The source is then the expected one byte for byte, compiles,
// and runs with the fields where they were painted.
TEST_F(PaintRuns, AScreenAndAMenuArePainted)
{
    copy("cust.spl");
    ASSERT_EQ(paint({"-S", "cust.spl"}, read_all(paint_dir() / "cust.steps")), 0) << out << transcript;
    EXPECT_TRUE(shown("(008:031) Transfering")) << transcript;
    EXPECT_EQ(read_all(root_ / "cust.spl"), read_all(paint_dir() / "cust.expected.spl"));
    EXPECT_FALSE(leftovers());
    ASSERT_EQ(run({"-l", "cust.spl"}, out), 0) << out;
    write("dcust", "");
    write("show.steps", "key enter\nkey 'E'\nline 12\nline Smith\nsnap fields\n");
    run_program("quospl_scripted", {"--steps", (root_ / "show.steps").string(), "--", "cust"}, out);
    const std::string expected = "|        Quit            Name:         Smith_________________________ |\n"
                                 "|                                                                     |\n"
                                 "|                                      ____________________           |\n"
                                 "|                                 12                                  |\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST_F(PaintRuns, NothingChangedLeavesTheSourceAlone)
{
    const std::string one = "screen one\n\taccept custno @3,10\nend_screen\n";
    write_bytes("one.spl", one);
    EXPECT_EQ(paint({"-S", "one.spl"}, "key 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
    EXPECT_FALSE(leftovers());
    // Two blocks: a paint without a change, then the list left.
    write_bytes("two.spl", "menu m\n\toption 'a' @2,2\nend_menu\nscreen s\n\taccept custno @3,10\nend_screen\n");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(root_ / "two.spl", old);
    EXPECT_EQ(paint({"-S", "two.spl"}, "key enter\nkey 'Z'\nkey 'Z'\nkey home\n"), 0) << transcript;
    EXPECT_EQ(fs::last_write_time(root_ / "two.spl"), old);
    EXPECT_FALSE(shown("Save changes?"));
    EXPECT_FALSE(leftovers());
}

// Moving one field rewrites its line alone: line endings, tabs, a comment
// longer than the reader's buffer, a last line without a newline, UTF-8,
// defines and an include all stay as they were.
TEST_F(PaintRuns, OnlyTheMovedFieldsLineChanges)
{
    write_bytes("defs.inc", "#define WIDTH 10\n");
    const std::string before = "// caf\xc3\xa9 cr\xc3\xa8me\r\n"
                               "#define HEIGHT 4\r\n"
                               "#include \"defs.inc\"\r\n"
                               "// " + std::string(600, '=') + "\r\n"
                               "screen s\r\n"
                               "\tdisplay \"Stra\xc3\x9f" "e:\" @2,1\r\n"
                               "\taccept  custno\t@3,10\t// the key\r\n"
                               "end_screen";
    write_bytes("round.spl", before);
    // From (003:010) one row down: the field's start, t, down, t; ZZ.
    EXPECT_EQ(paint({"-I", "round.spl"}, "key down 2\nkey right 9\nkey 't'\nkey down\nkey 't'\nkey 'Z'\nkey 'Z'\n"), 0)
        << transcript;
    std::string after = before;
    after.replace(after.find("@3,10"), 5, "@4,10");
    EXPECT_EQ(read_all(root_ / "round.spl"), after);
}

TEST_F(PaintRuns, ALinkedSourceStaysALinkAndKeepsItsMode)
{
    fs::create_directories(root_ / "real");
    write_bytes("real/target.spl", "screen s\n\taccept custno @3,10\nend_screen\n");
    fs::permissions(root_ / "real/target.spl", fs::perms(0640));
    fs::create_symlink("real/target.spl", root_ / "link.spl");
    EXPECT_EQ(paint({"-S", "link.spl"}, "key down 2\nkey right 9\nkey 't'\nkey down\nkey 't'\nkey 'Z'\nkey 'Z'\n"), 0)
        << transcript;
    EXPECT_TRUE(fs::is_symlink(root_ / "link.spl"));
    EXPECT_EQ(read_all(root_ / "real/target.spl"), "screen s\n\taccept custno @4,10\nend_screen\n");
    EXPECT_EQ(fs::status(root_ / "real/target.spl").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_FALSE(leftovers());
}

TEST_F(PaintRuns, CommandLineAndStartUpRefusals)
{
    write_bytes("p.spl", "screen s\nend_screen\n");
    EXPECT_EQ(paint({"-s", "p.spl"}, "snap first\nkey enter\nsnap second\nkey enter\n"), 255);
    EXPECT_TRUE(shown("Usage: quopaint [-I] file.spl, I-including include file processing")) << transcript;
    EXPECT_TRUE(shown("Usage: quopaint [-S] file.spl, S-skiping include file processing")) << transcript;
    EXPECT_EQ(paint({"-S", "missing"}, "snap\nkey enter\n"), 255);
    EXPECT_TRUE(shown("The file doesn't exist")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "missing.pnt"));
    // A working copy left by a crash is kept and named.
    write_bytes("p.pnt", "the edits of a crash\n");
    EXPECT_EQ(paint({"-S", "p"}, "snap\nkey enter\n"), 255);
    EXPECT_TRUE(shown("Can't create new file - 'p.pnt' contains new file")) << transcript;
    EXPECT_EQ(read_all(root_ / "p.pnt"), "the edits of a crash\n");
    fs::remove(root_ / "p.pnt");
    extra_env_.clear();
    EXPECT_EQ(paint({"-S", "p.spl"}, "snap\nkey enter\n"), 255);
    EXPECT_TRUE(shown("QUODICT environment not set")) << transcript;
    EXPECT_FALSE(leftovers());
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// A damaged source: the whole-program pass warns, the block parse lists
// each error with its line, and painting it needs a Yes.
TEST_F(PaintRuns, ErrorsAreListedAndPaintingThemIsAsked)
{
    write_bytes("bad.spl", "screen a\n"
                           "\taccept custno\n"
                           "\taccept city @3,10\n"
                           "\tdisplay 'open @4,4\n"
                           "\tend_if\n"
                           "end_screen\n"
                           "screen b\n\taccept custno @2,2\nend_screen\n");
    const std::string before = read_all(root_ / "bad.spl");
    EXPECT_EQ(paint({"-S", "bad.spl"}, "snap pass\nkey enter\nkey enter\nsnap parse\nkey 'N'\nsnap list\nkey home\n"), 0)
        << transcript;
    EXPECT_TRUE(shown("Warning: Errors found in code")) << transcript;
    EXPECT_TRUE(shown("bad.pnt, line 2: ERROR  Row/Column coordinates are mandatory - 'custno'")) << transcript;
    EXPECT_TRUE(shown("bad.pnt, line 4: ERROR  Invalid alpha literal string - 'open @4,4'")) << transcript;
    EXPECT_TRUE(shown("Errors found - do you still wish to paint (Y/N)?")) << transcript;
    EXPECT_TRUE(shown("Processing level out - line 4")) << transcript;
    EXPECT_EQ(read_all(root_ / "bad.spl"), before);
    EXPECT_FALSE(leftovers());
}

TEST_F(PaintRuns, BlocksThatCannotBePainted)
{
    write_bytes("long.spl", "screen a\n\t// " + std::string(296, 'x') + "\nend_screen\nscreen b\nend_screen\n");
    EXPECT_EQ(paint({"-S", "long.spl"}, "key enter\nsnap refused\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("status: Line is too long")) << transcript;
    write_bytes("none.spl", "field x pic 9\n");
    EXPECT_EQ(paint({"-S", "none.spl"}, "snap\nkey enter\n"), 0) << transcript;
    EXPECT_TRUE(shown("No screens found in file")) << transcript;
    // Forty-one errors in one block end its parse: it is not painted, and
    // the other block still is.
    std::string many = "screen a\n";
    for (int i = 0; i < 41; ++i) many += "\taccept f" + std::to_string(i) + "\n";
    many += "end_screen\nscreen b\n\taccept custno @2,2\nend_screen\n";
    write_bytes("many.spl", many);
    EXPECT_EQ(paint({"-S", "many.spl"},
                    "key enter\nsnap limit\nkey enter\nkey down\nkey enter\nsnap other\nkey home\nkey home\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("Error limit exceeded - aborting , NOT save changes")) << transcript;
    EXPECT_TRUE(shown("(001:001)")) << transcript;
    EXPECT_FALSE(leftovers());
}

// Counts go only before x, SPACE, o and O; x moves the row's later
// positions left; a swap of a text and a field on one row keeps the pair's
// extent.
TEST_F(PaintRuns, CountsColumnsAndSwaps)
{
    write_bytes("cols.spl", "screen s\n\tdisplay 'Code' @2,3\n\taccept custno @2,10\n\taccept city @4,40\nend_screen\n");
    EXPECT_EQ(paint({"-S", "cols.spl"}, "type 3R\nsnap r\ntype 5j\nsnap j\ntype 99999x\nsnap big\n"
                                        "key down 3\nkey right 30\ntype 12x\n"
                                        "key up 2\nkey left 27\nkey 's'\nkey right 7\nkey 's'\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    size_t unknown = 0;
    for (size_t at = transcript.find("status: Unknown command - try F2 for help"); at != std::string::npos;
         at = transcript.find("status: Unknown command - try F2 for help", at + 1))
        ++unknown;
    EXPECT_EQ(unknown, 3u) << transcript;
    EXPECT_EQ(read_all(root_ / "cols.spl"),
              "screen s\n\tdisplay 'Code' @2,12\n\taccept custno @2,3\n\taccept city @4,28\nend_screen\n");
}

TEST_F(PaintRuns, AnInterruptEndsThePainterWithoutSaving)
{
    const std::string one = "screen one\n\taccept custno @3,10\nend_screen\n";
    write_bytes("one.spl", one);
    EXPECT_EQ(paint({"-S", "one.spl"}, "key down 2\nkey right 9\nkey 't'\nkey down\nkey 't'\nsignal INT\nkey 'Z'\n"), 2)
        << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
    EXPECT_FALSE(leftovers());
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// The editor is EDIT, started in the desktop's terminal emulator: here one
// first on PATH that runs the command it is given.
class PaintEdits : public PaintRuns {
protected:
    void SetUp() override
    {
        PaintRuns::SetUp();
        if (root_.empty()) return;
        script("bin/x-terminal-emulator", "shift\nexec \"$@\"\n");
        write_bytes("one.spl", one);
    }
    void script(const std::string& name, const std::string& body)
    {
        write_bytes(name, "#!/bin/sh\n" + body);
        fs::permissions(root_ / name, fs::perms(0755));
    }
    void set_env(const std::string& name, const std::string& value)
    {
        extra_env_.erase(std::remove_if(extra_env_.begin(), extra_env_.end(),
                                        [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
                         extra_env_.end());
        extra_env_.push_back(name + "=" + value);
    }
    void editor(const std::string& body)
    {
        script("bin/edit.sh", body);
        set_env("EDIT", (root_ / "bin/edit.sh").string());
        set_env("PATH", (root_ / "bin").string() + ":/usr/bin:/bin");
    }
    const std::string one = "screen one\n\taccept custno @3,10\nend_screen\n";
};

TEST_F(PaintEdits, TheBlockIsReadAgainFromTheEditedLines)
{
    editor("sed -i 's/^end_screen/\\tdisplay \"Added\" @6,6\\nend_screen/' \"$1\"\n");
    EXPECT_EQ(paint({"-S", "one.spl"}, "key 'E'\nsnap edited\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_TRUE(shown("     Added")) << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), "screen one\n\taccept custno @3,10\n\tdisplay \"Added\" @6,6\nend_screen\n");
    EXPECT_FALSE(leftovers());
}

TEST_F(PaintEdits, TheSameBytesWrittenAgainAreNoChange)
{
    editor("cat \"$1\" > \"$1.copy\"\ncat \"$1.copy\" > \"$1\"\nrm \"$1.copy\"\n");
    EXPECT_EQ(paint({"-S", "one.spl"}, "key down 2\nkey right 9\nkey 'E'\nkey home\nsnap after\n"), 0) << transcript;
    EXPECT_FALSE(shown("Save changes")) << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
    // EDIT names one program, blanks and all.
    set_env("EDIT", (root_ / "bin/edit.sh").string() + " -x");
    EXPECT_EQ(paint({"-S", "one.spl"}, "key 'E'\nsnap refused\nkey enter\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("Can't execute '" + (root_ / "bin/edit.sh").string() + " -x'")) << transcript;
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
}

// A merge that cannot replace the working copy (here a directory stands in
// its place, which rename refuses even to root) keeps the new copy, with
// the whole new text, and names it.
TEST_F(PaintEdits, AFailedMergeKeepsAndNamesTheNewCopy)
{
    write_bytes("two.spl", "menu m\n\toption 'a' @2,2\nend_menu\n" + one);
    editor("echo '\t// edited' >> \"$1\"\nrm -f two.pnt\nmkdir -p two.pnt/kept\n");
    EXPECT_EQ(paint({"-S", "two.spl"}, "key 'E'\nsnap failed\nkey enter\n"), 255) << transcript;
    EXPECT_TRUE(shown("contains new file")) << transcript;
    std::string kept;
    for (const auto& e : fs::directory_iterator(root_))
        if (e.path().filename().string().rfind("P2", 0) == 0) kept = e.path().string();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(shown("Can't create new file - '" + kept + "' contains new file")) << transcript;
    EXPECT_EQ(read_all(kept), "menu m\n\toption 'a' @2,2\nend_menu\n\t// edited\n" + one);
    EXPECT_EQ(read_all(root_ / "two.spl"), "menu m\n\toption 'a' @2,2\nend_menu\n" + one);
}

TEST_F(PaintRuns, ABlockIsSpooledWithItsTabsAsBlanks)
{
    fs::create_directories(root_ / "reports");
    extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
    write_bytes("two.spl", "menu m\n\toption 'a' @2,2\nend_menu\nscreen s\n\taccept custno @3,10\nend_screen\n");
    EXPECT_EQ(paint({"-S", "two.spl"}, "key 'S'\nsnap spooled\nkey enter\nkey home\n"), 0) << transcript;
    std::string spool;
    for (const auto& e : fs::directory_iterator(root_ / "reports")) spool = e.path().string();
    ASSERT_FALSE(spool.empty());
    EXPECT_TRUE(shown("Spool file '" + spool + "' created")) << transcript;
    EXPECT_EQ(spool_body(read_all(spool)), "menu m\n        option 'a' @2,2\nend_menu\n");
}

// With QUOLANGUAGE, translation mode shows the texts translated; y stores a
// text's translation, which the language mapping tool then writes.
TEST_F(PaintRuns, ATranslationTypedOnTheCanvasReachesTheMessageFile)
{
    fs::create_symlink(fs::path(bin_) / "quocmpnls", root_ / "bin" / "quocmpnls");
    fs::create_directories(root_ / "lang");
    extra_env_.push_back("QUOLANGDIR=" + (root_ / "lang").string());
    extra_env_.push_back("QUOLANGUAGE=fr");
    write_bytes("words.spl", "screen words\n\tdisplay 'Name:' @3,2\nend_screen\n");
    ASSERT_EQ(run({"-ln", "words.spl"}, out), 0) << out;
    EXPECT_EQ(paint({"-S", "words.spl"}, "key 'v'\nkey down 2\nkey right 1\nkey 'y'\nsnap dialog\nline Nom :\nkey enter\n"
                                         "key 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("Language translation")) << transcript;
    EXPECT_NE(read_all(root_ / "lang" / "LANGfr1").find("\n0\tD\tY\tName:\tNom :\n"), std::string::npos)
        << read_all(root_ / "lang" / "LANGfr1");
    ASSERT_EQ(run_program("quocmpnls", {"-v", "words.spl"}, out), 0) << out;
    EXPECT_NE(out.find("'Nom :'"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// Lines opened and deleted, undone, a rectangle moved, the wide canvas and
// the help file.
TEST_F(PaintRuns, LinesRectanglesWideModeAndHelp)
{
    write_bytes("rows.spl", "screen s\n\tdisplay 'A' @2,5\n\tdisplay 'B' @4,5\n\taccept custno @6,10\nend_screen\n");
    const std::string steps = "key down\nkey 'O'\nsnap opened\nkey 'U'\n"  // a line opened and undone
                              "key down 2\nkey 'R'\nsnap confirm\nclick Yes\n"  // the row of B deleted
                              "key up 3\nkey 'T'\nkey down\nkey right 20\nkey 'T'\nkey down 10\nkey right 30\nkey 'T'\n"
                              "key 'W'\nsnap wide\nkey 'W'\n"
                              "key F2\nsnap help\nkey enter\nkey enter\nkey enter\n"
                              "key 'Z'\nkey 'Z'\n";
    EXPECT_EQ(paint({"-S", "rows.spl"}, steps), 0) << transcript;
    EXPECT_TRUE(shown("opened ---\n\n\n    A\n\n    B\n")) << transcript;
    EXPECT_TRUE(shown("Confirm?")) << transcript;
    // The position field at column 78 of the wide canvas, the mode word at 88.
    EXPECT_TRUE(shown("\n  Blank" + std::string(71, ' ') + "(011:031) Command\n")) << transcript;
    EXPECT_TRUE(shown("QUOLAN Screen Painter                                          Commands")) << transcript;
    EXPECT_EQ(read_all(root_ / "rows.spl"), "screen s\n\tdisplay 'A' @12,35\n\taccept custno @5,10\nend_screen\n");
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// Ending a changed paint with Home asks whether to save: S sorts the detail
// section's statements of one kind by their positions.
TEST_F(PaintRuns, TheSaveQuestionSortsTheDetailSection)
{
    const std::string source = "screen s\n\tdetail\n\taccept city @5,40\n\t// the key\n\taccept custno @3,10\n"
                               "\taccept custname @4,12\nend_screen\n";
    const std::string touch = "key down 2\nkey right 9\nkey 't'\nkey 't'\nkey home\n";
    write_bytes("sort.spl", source);
    EXPECT_EQ(paint({"-S", "sort.spl"}, touch + "snap question\nline S\nline A\nline R\n"), 0) << transcript;
    EXPECT_TRUE(shown("Save changes (Y/N/S) (Y)?")) << transcript;
    // A statement's text runs to the next one's: the comment goes with city.
    EXPECT_EQ(read_all(root_ / "sort.spl"), "screen s\n\tdetail\n\taccept custno @3,10\n"
                                             "\taccept custname @4,12\n\taccept city @5,40\n\t// the key\nend_screen\n");
    // By column: columns within three of each other go by their rows.
    write_bytes("sort.spl", source);
    EXPECT_EQ(paint({"-S", "sort.spl"}, touch + "line S\nline A\nline C\n"), 0) << transcript;
    // A statement's text runs to the next one's: the comment goes with city.
    EXPECT_EQ(read_all(root_ / "sort.spl"), "screen s\n\tdetail\n\taccept custno @3,10\n"
                                             "\taccept custname @4,12\n\taccept city @5,40\n\t// the key\nend_screen\n");
    // N drops the change.
    write_bytes("sort.spl", source);
    EXPECT_EQ(paint({"-S", "sort.spl"}, touch + "line N\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "sort.spl"), source);
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// C on a block without a confirm statement writes one at the end of the
// detail section, with the default prompt at row 23; C again rewrites it.
// Statements before any section word are the detail section already: no
// "detail" line is added there (the compiler refuses a second one), and
// the source still compiles.
TEST_F(PaintRuns, TheConfirmPromptIsWrittenAndRewritten)
{
    write_bytes("conf.spl", "screen s\n\taccept custno @3,10\nend_screen\n");
    EXPECT_EQ(paint({"-S", "conf.spl"}, "key 'C'\nsnap dialog\nkey end\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_TRUE(shown("PAINT CONFIRM")) << transcript;
    EXPECT_EQ(read_all(root_ / "conf.spl"), "screen s\n\taccept custno @3,10\n\tconfirm\n\t\t@23,62\n"
                                             "\t\tprompt \"Confirm (Y/N)?\"\n\tend_confirm\nend_screen\n");
    write("dcust", "");
    EXPECT_EQ(run({"-l", "conf.spl"}, out), 0) << out;
    EXPECT_EQ(paint({"-S", "conf.spl"}, "key 'C'\nline OK?\nline 20\nline 5\nline Y\nkey end\nkey 'Z'\nkey 'Z'\n"), 0)
        << transcript;
    // Auto answers without asking: the compiler takes no position, prompt
    // or default beside it, so those go; without auto they come back.
    EXPECT_EQ(read_all(root_ / "conf.spl"), "screen s\n\taccept custno @3,10\n\tconfirm\n\t\tauto\n\tend_confirm\n"
                                             "end_screen\n");
    EXPECT_EQ(run({"-l", "conf.spl"}, out), 0) << out;
    EXPECT_EQ(paint({"-S", "conf.spl"}, "key 'C'\nkey enter\nkey enter\nkey enter\nline N\nkey end\nkey 'Z'\nkey 'Z'\n"), 0)
        << transcript;
    EXPECT_EQ(read_all(root_ / "conf.spl"), "screen s\n\taccept custno @3,10\n\tconfirm\n"
                                             "\t\tprompt \"Confirm (Y/N)?\"\n\t\t@23,62\n\tend_confirm\nend_screen\n");
    EXPECT_EQ(run({"-l", "conf.spl"}, out), 0) << out;
    // A block with only a before section gets its detail line.
    write_bytes("conf.spl", "screen s\n\tbefore\n\tdisplay 'x' @2,2\nend_screen\n");
    EXPECT_EQ(paint({"-S", "conf.spl"}, "key 'C'\nkey end\nkey 'Z'\nkey 'Z'\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "conf.spl"), "screen s\n\tbefore\n\tdisplay 'x' @2,2\n\tdetail\n\tconfirm\n"
                                             "\t\t@23,62\n\t\tprompt \"Confirm (Y/N)?\"\n\tend_confirm\nend_screen\n");
    EXPECT_EQ(run({"-l", "conf.spl"}, out), 0) << out;
    // A menu's option goes after the options that stand before any section
    // word.
    write_bytes("menu.spl", "menu m\n\toption 'Edit' @3,10\n\t\texit\nend_menu\n");
    EXPECT_EQ(paint({"-S", "menu.spl"}, "key down 4\nkey right 9\nkey 'm'\nline Quit\nkey enter\nkey enter\nkey enter\n"
                                        "key enter\nline exit\nkey end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_EQ(read_all(root_ / "menu.spl"),
              "menu m\n\toption 'Edit' @3,10\n\t\texit\n\toption 'Quit' @5,10\n\t\texit\nend_menu\n");
    EXPECT_EQ(run({"-ln", "menu.spl"}, out), 0) << out;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// Blocks are chosen by their place in the list: of two of one name the
// second is painted when it is the one chosen, in source order or sorted.
TEST_F(PaintRuns, ABlockIsChosenByItsPlaceNotItsName)
{
    write_bytes("same.spl", "screen s\n\taccept custno @3,10\nend_screen\nscreen s\n\taccept city @3,10\nend_screen\n");
    const std::string move = "key enter\nkey down 2\nkey right 9\nkey 't'\nkey down\nkey 't'\nkey 'Z'\nkey 'Z'\n";
    EXPECT_EQ(paint({"-S", "same.spl"}, "key down\n" + move + "key home\nkey enter\n"), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "same.spl"),
              "screen s\n\taccept custno @3,10\nend_screen\nscreen s\n\taccept city @4,10\nend_screen\n");
    // Display marks the one block it showed; one whose parse reported
    // errors shows them with the question and is not marked.
    write_bytes("same.spl", "screen s\n\taccept custno\nend_screen\nscreen s\n\taccept city @3,10\nend_screen\n");
    EXPECT_EQ(paint({"-S", "same.spl"}, "key down\nkey 'D'\nsnap one\nkey up\nkey 'D'\nsnap errors\nkey 'N'\n"
                                        "snap two\nkey home\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("--- snap 1 one ---\n SCREENS IN FILE - same\n\nS s\n* s\n")) << transcript;
    EXPECT_TRUE(shown("same.pnt, line 2: ERROR  Row/Column coordinates are mandatory - 'custno'")) << transcript;
    EXPECT_TRUE(shown("--- snap 3 two ---\n SCREENS IN FILE - same\n\nS s\n* s\n")) << transcript;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// A name typed in the field chooser that nothing defines is created: a
// local field in the block's header, a global one after the leading field
// statements; either way the source still compiles.
TEST_F(PaintRuns, AFieldTypedInTheChooserIsDefined)
{
    write("dcust", "");
    const std::string source = "field n type numeric\nscreen s\n\tprimary customer\n\tdetail\n\taccept custno @3,10\n"
                               "end_screen\n";
    write_bytes("made.spl", source);
    const std::string to_chooser = "key down 5\nkey right 9\nkey 'f'\nkey 'O'\n";
    EXPECT_EQ(paint({"-S", "made.spl"}, to_chooser + "line sub\nsnap create\nkey enter\nkey 'Y'\nline pic x(4)\n"
                                                     "key enter\nkey end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_TRUE(shown("Field unknown - create (Y/N)?")) << transcript;
    EXPECT_EQ(read_all(root_ / "made.spl"), "field n type numeric\nscreen s\n\tlocal field sub pic x(4)\n\tprimary customer\n"
                                             "\tdetail\n\taccept custno @3,10\n\taccept sub @6,10 pic x(4)\nend_screen\n");
    EXPECT_EQ(run({"-l", "made.spl"}, out), 0) << out;
    write_bytes("made.spl", source);
    EXPECT_EQ(paint({"-S", "made.spl"}, to_chooser + "line amount\nkey enter\nkey enter\nline pic 9(5)\nkey enter\n"
                                                     "key end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_EQ(read_all(root_ / "made.spl"), "field n type numeric\nfield amount pic 9(5)\nscreen s\n\tprimary customer\n"
                                             "\tdetail\n\taccept custno @3,10\n\taccept amount @6,10\nend_screen\n");
    EXPECT_EQ(run({"-l", "made.spl"}, out), 0) << out;
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

// Clauses and dialogs that made sources the compiler refuses, or ended
// the painter: a picture missing at the end of the text is diagnostic 42
// and the working copy goes; a changed option text is quoted as a new
// one is; a field list marks a field of one occurrence with [].
TEST_F(PaintRuns, ClausesAndDialogsKeepTheSourceCompiling)
{
    write_bytes("p.spl", "screen s\n\taccept custno @3,10\nend_screen\ndefine x pic");
    EXPECT_EQ(paint({"-S", "p.spl"}, "snap pass\nkey enter\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("p.pnt, line 4: ERROR  Invalid PICTURE string")) << transcript;
    EXPECT_FALSE(leftovers());
    write("dcust", "");
    write_bytes("m.spl", "menu m\n\toption 'Quit' @3,10\n\t\texit\nend_menu\n");
    EXPECT_EQ(paint({"-S", "m.spl"}, "key down 2\nkey right 9\nkey 'm'\nsnap modify\nline Exit\nkey end\nkey 'Z'\nkey 'Z'\n"),
              0)
        << transcript;
    EXPECT_EQ(read_all(root_ / "m.spl"), "menu m\n\toption 'Exit' @3,10\n\t\texit\nend_menu\n") << transcript;
    EXPECT_EQ(run({"-ln", "m.spl"}, out), 0) << out;
    write_bytes("f.spl", "screen s\n\tprimary customer\n\taccept custno @3,10\nend_screen\n");
    EXPECT_EQ(paint({"-S", "f.spl"}, "key down 5\nkey 'f'\nsnap fields\nkey home\nkey home\n"), 0) << transcript;
    EXPECT_TRUE(shown("custno[]")) << transcript;
    EXPECT_TRUE(shown("city[]")) << transcript;
}

}  // namespace
}  // namespace quo::testing
