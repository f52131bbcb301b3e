// Blocks as the compiler reads them: every word that ends a unit for the
// compiler ends the block for the painter, whatever nests inside it, so
// that what the painter adds lands inside the block and the painted source
// still compiles; and every sample source of the repository painted and
// compiled again.
#include "painter_runs.h"

namespace quo::testing {
namespace {

// Painting a text at row 12, column 40 of the canvas: i, the text, Enter.
const std::string add_text = "key down 11\nkey right 39\nkey 'i'\nline Added\nkey enter\n";
// A box from row 15, column 5 to row 17, column 20.
const std::string add_box = "key down 14\nkey right 4\nkey 'B'\nkey down 2\nkey right 15\nkey 'B'\n";
// The dictionary's city chosen on a blank at row 19, column 30.
const std::string add_field = "key down 18\nkey right 29\nkey 'f'\nkey down 2\nkey enter\nkey enter\nkey end\n";
// A menu option Quit at row 20, column 10 that exits.
const std::string add_option =
    "key down 19\nkey right 9\nkey 'm'\nline Quit\nkey enter\nkey enter\nkey enter\nkey enter\nline exit\nkey end\n";
const std::string save = "key 'Z'\nkey 'Z'\n";

using PaintBlocks = PaintRuns;

// Each end word the compiler takes for a unit, after bodies whose nested
// blocks close with a plain "end" too: the painted statements stand before
// the block's end and the source compiles.
TEST_F(PaintBlocks, EveryEndWordEndsTheBlock)
{
    const std::string nested = "\tif custno = 1\n\t\tdisplay 'one' @1,1\n\tend\n"
                               "\taccept custname @5,10\n\t\tvalidations\n\t\t\tif custname = spaces\n\t\t\t\tre-enter custname\n"
                               "\t\t\tend\n\t\tend\n"
                               "\taccept city @6,10 before_accept\n\t\tset counter = 1\n\tend\n";
    struct {
        std::string source;
        std::vector<std::string> adds;  // each painted in a session of its own
        const char* painted;            // a text the painted block holds before its end
    } cases[] = {
        {"screen s\n\tprimary customer\n\taccept custno @3,10\nend\n", {add_text}, "display \"Added\""},
        {"screen s\n\tprimary customer\n\taccept custno @3,10\nend-screen\n", {add_text}, "display \"Added\""},
        {"screen s\n\tprimary customer\n\taccept custno @3,10\nend_screen\n", {add_text}, "display \"Added\""},
        {"screen s\n\tprimary customer\n" + nested + "end\n", {add_text, add_box, add_field}, "accept city"},
        {"screen s form-entry\n\tprimary customer\n\tdetail\n\taccept custno @3,10\n\toption 'Count' @5,40\n"
         "\t\tset counter = counter + 1\n\tend\n\tconfirm\n\t\tset counter = 0\n\tend\nend\n",
         {add_text, add_box}, "box @15,5"},
        {"menu m\n\toption 'Edit' @3,10\n\t\tif counter = 0\n\t\t\texit\n\t\tend\nend\n", {add_text, add_option},
         "option 'Quit'"},
        {"menu m\n\toption 'Edit' @3,10\n\t\texit\nend-menu\n", {add_option}, "option 'Quit'"},
        {"procedure p\n\tdisplay 'x' @2,2\n\tfor counter = 1 to 2\n\t\tdisplay counter @3,3\n\tend\nend\n", {add_text},
         "display \"Added\""},
        {"procedure p\n\tdisplay 'x' @2,2\nend-procedure\n", {add_text}, "display \"Added\""},
    };
    for (const auto& c : cases) {
        // A field statement and a unit after the block: the block ends
        // before them.
        const std::string source = "field counter type numeric\n" + c.source + "\n// the next unit\nprocedure tail\nend\n";
        write_bytes("b.spl", source);
        for (const std::string& add : c.adds) {
            ASSERT_EQ(paint({"-S", "b.spl"}, "key enter\n" + add + save + "key home\nline Y\n"), 0) << c.source << transcript;
            EXPECT_FALSE(shown("Processing level out")) << c.source << transcript;
            EXPECT_FALSE(shown("ERROR")) << c.source << transcript;
        }
        const std::string painted = read_all(root_ / "b.spl");
        const size_t at = painted.find(c.painted), tail = painted.find("// the next unit");
        ASSERT_NE(at, std::string::npos) << painted << transcript;
        // The new statement stands before the block's own end word.
        EXPECT_LT(at, painted.rfind("\nend", tail)) << painted;
        EXPECT_EQ(compile("b.spl"), 0) << painted << out;
        EXPECT_FALSE(leftovers());
    }
}

// Every sample source that compiles here gets a text painted into each of
// its blocks; it compiles again, and no parse flagged it.
TEST_F(PaintBlocks, EverySampleSourcePaintedStillCompiles)
{
    int painted = 0;
    std::vector<std::string> refused;
    for (const auto& [name, text] : sample_sources()) {
        write_bytes("s.spl", text);
        if (compile("s.spl") != 0) continue;  // it needs what this installation lacks
        const int blocks = count_blocks(text);
        if (blocks == 0) continue;
        for (int b = 0; b < blocks; ++b) {
            const std::string down = b ? "key down " + std::to_string(b) + "\n" : "";
            const std::string choose = blocks == 1 ? "" : down + "key enter\n";
            const std::string leave = blocks == 1 ? "" : "key home\nline Y\n";
            ASSERT_EQ(paint({"-S", "s.spl"}, choose + add_text + save + leave), 0) << name << transcript;
            if (shown("ERROR") || shown("Processing level out") || shown("Errors found"))
                refused.push_back(name + " block " + std::to_string(b + 1) + ":\n" + transcript);
        }
        EXPECT_NE(read_all(root_ / "s.spl"), text) << name;
        EXPECT_EQ(compile("s.spl"), 0) << name << "\n" << read_all(root_ / "s.spl") << out;
        EXPECT_FALSE(leftovers()) << name;
        ++painted;
    }
    EXPECT_EQ(refused, std::vector<std::string>{});
    // Most of them compile here: the test paints them, not a few.
    EXPECT_GT(painted, 80);
}

// A closer with nothing open is told on the canvas: its message stands on
// the status line at the canvas's first wait, with the help line of the
// verbose mode below the canvas too (an operator not in entry mode E).
TEST_F(PaintBlocks, ALevelOutIsSeenOnTheCanvas)
{
    const std::string user = platform::os_user_name().value_or("unknown");
    write_bytes("l.spl", "screen s\n\taccept custno @3,10\n\tend_if\nend_screen\n");
    for (const char* mode : {"E", "M"}) {
        write("lib/quouser", user + ":9:" + mode + ":tester::::::4:\n");
        EXPECT_EQ(paint({"-S", "l.spl"}, "snap canvas\nkey home\n"), 0) << transcript;
        const size_t canvas = transcript.find("--- snap 1 canvas ---");
        ASSERT_NE(canvas, std::string::npos) << transcript;
        EXPECT_NE(transcript.find("status: Processing level out - line 2", canvas), std::string::npos)
            << mode << transcript;
    }
}

}  // namespace
}  // namespace quo::testing
