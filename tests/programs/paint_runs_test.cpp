// Whole painting sessions: quopaint_scripted over a source in a scratch
// installation with the fixture dictionary, the source compared byte for
// byte afterwards; a painted source compiled with quocmp and run with
// quospl_scripted.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "embedded_runs.h"

namespace quo::testing {
namespace {

fs::path paint_dir() { return fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "paint"; }

class PaintRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty()) return;
        fs::copy_file(fs::path(bin_) / "quopaint.hlp", root_ / "bin" / "quopaint.hlp");
        make_dictionary("dict", customer());
    }

    // customer (id 1, a text file): custno N6 key, custname A30, city A20,
    // and credit, a field of security level 9.
    static std::vector<dict_row> customer()
    {
        dict_row credit = field_row("credit", 4, 0x20E0, 'N', 4);
        credit.number("fld_sec", 9);
        return {object_row("customer", 1, 58, 'T', "dcust"),
                field_row("custno", 1, 0x20C0, 'N', 4),
                field_row("custname", 2, 30, 'A', 30),
                field_row("city", 3, 20, 'A', 20),
                credit,
                record_row(1, 1, 0),
                record_row(1, 2, 4),
                record_row(1, 3, 34),
                record_row(1, 4, 54),
                key_row(1, 1, 0, {1})};
    }

    // Runs the painter over its arguments with the steps: its status; what
    // it showed is in transcript.
    int paint(std::vector<std::string> args, const std::string& steps)
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        std::vector<std::string> all{"--steps", (root_ / "run.steps").string(), "--transcript",
                                     (root_ / "transcript.txt").string(), "--"};
        all.insert(all.end(), args.begin(), args.end());
        const int status = run_program("quopaint_scripted", all, out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    bool shown(const std::string& text) const { return transcript.find(text) != std::string::npos; }

    void copy(const std::string& name, const std::string& as = "")
    {
        fs::copy_file(paint_dir() / name, root_ / (as.empty() ? name : as), fs::copy_options::overwrite_existing);
    }
    void write_bytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    // What the run left behind: a working copy, or the private directory.
    bool leftovers()
    {
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".pnt" || name.rfind("quo", 0) == 0 || name.rfind("P2", 0) == 0) return true;
        }
        return false;
    }

    std::string transcript;
};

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
