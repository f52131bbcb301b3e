// The screen painter in a window: quopaint's main under the windowed front
// end, painting a block on its canvas and leaving it with ZZ. The canvas,
// its status and help lines and the F2 help viewer are painted whole in the
// frame, the help on the cell grid; a refused command and a level out in the
// source say so in the status line; a question box carries the painter's
// title.
#include <QTest>

#include "base/textwin/screen.h"
#include "frame_checks.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "screenpaint/painter.h"

namespace quo::testing {
namespace {

class PaintWindow : public HostedRun {
protected:
    void SetUp() override
    {
        HostedRun::SetUp();
        if (!write_embedded_dictionary({object_row("customer", 1, 4, 'T', "dcust"),
                                        field_row("custno", 1, 0x20C0, 'N', 4), record_row(1, 1, 0),
                                        key_row(1, 1, 0, {1})}))
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        // The operator's default mode: the canvas keeps its help line.
        registered(9, "", 4);
        write("one.spl", one);
    }
    // The canvas keys typed one at each wait, ZZ after them; the frame at
    // every wait.
    int paint(const std::vector<QString>& typed, std::vector<std::string> args = {"-S", "one.spl"})
    {
        size_t waits = 0;
        gui().at_wait = [&](const char* kind) {
            looks.push_back(look_at_frame());
            CScreenWnd* s = screen_of(quo::screen().active);
            if (std::string(kind) != "key" || !s) {
                put_key(key::carriage_return, 0);
                return;
            }
            const QString keys = waits < typed.size() ? typed[waits] : QStringLiteral("ZZ");
            ++waits;
            if (keys == QLatin1String("F2"))
                QTest::keyClick(s->surface, Qt::Key_F2);
            else
                QTest::keyClicks(s->surface, keys);
        };
        return run_hosted(std::move(args), painter_main);
    }
    const std::string one = "screen one\n\taccept custno @3,10\nend_screen\n";
    std::vector<frame_look> looks;
};

TEST_F(PaintWindow, ABlockIsPaintedOnTheCanvasAndLeftAlone)
{
    EXPECT_EQ(paint({}), 0);
    ASSERT_FALSE(looks.empty());
    // The field stands on the canvas; the status line (the item's kind,
    // the position, the mode) and the help line below it are whole.
    const frame_look& canvas = looks.front();
    EXPECT_TRUE(shows(canvas, "Blank"));
    EXPECT_TRUE(shows(canvas, "(001:001)"));
    EXPECT_TRUE(shows(canvas, "Command"));
    EXPECT_TRUE(shows(canvas, "n/p move to next/previous non-blank position"));
    expect_all_shown(canvas, "the canvas");
    save_for_docs(canvas, "quopaint.png");
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
    EXPECT_FALSE(fs::exists(root_ / "one.pnt"));
}

// A source of several blocks opens on the block list, whole in the frame.
TEST_F(PaintWindow, TheBlockListIsShownWhole)
{
    write("two.spl", one + "screen two\n\taccept custno @5,10\nend_screen\n");
    gui().at_wait = [this](const char*) {
        looks.push_back(look_at_frame());
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({"-S", "two.spl"}, painter_main), 0);
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(shows(looks.front(), "two"));
    expect_all_shown(looks.front(), "the block list");
}

// W makes the canvas 132 columns wide: the frame grows for it as far as the
// display allows, and the status line's position stays in sight.
TEST_F(PaintWindow, TheWideCanvasKeepsItsPositionInSight)
{
    EXPECT_EQ(paint({"W"}), 0);
    ASSERT_GE(looks.size(), 2u);
    const frame_look& wide = looks[1];
    EXPECT_TRUE(shows(wide, "(001:001)"));
    EXPECT_GT(wide.frame.width(), looks[0].frame.width());
    // On a display of 1280 the 132 columns do not all fit: the client area
    // scrolls to the rest, but the status line's texts are all in it.
    for (const std::string& cut : wide.cut)
        EXPECT_EQ(cut.find("text"), std::string::npos) << cut;
}

TEST_F(PaintWindow, TheHelpViewerShowsWholeLinesOnTheCellGrid)
{
    const std::string line = "SCREENS IN FILE   The blocks of the source, one a line: PgDn for the next page";
    write("bin/quopaint.hlp", line + "\nColumn 1  Column 2  Column 3\n");
    EXPECT_EQ(paint({"F2"}), 0);
    ASSERT_GE(looks.size(), 2u);
    const frame_look& help = looks[1];
    EXPECT_TRUE(shows(help, line.substr(0, 79)));
    EXPECT_EQ(grid_misses_in(help, 0, 22), "");
    expect_all_shown(help, "the help viewer");
}

TEST_F(PaintWindow, ARefusedCommandSaysSoInTheStatusLine)
{
    EXPECT_EQ(paint({"%"}), 0);
    ASSERT_GE(looks.size(), 2u);
    EXPECT_EQ(looks[1].status, "Unknown command - try F2 for help");
}

// A closer with nothing open in a block without errors: its message stands
// in the main frame's status bar when the canvas first waits, the verbose
// help line under the canvas notwithstanding (an operator not in entry
// mode E).
TEST_F(PaintWindow, ALevelOutStandsInTheStatusBar)
{
    write("lib/quouser", platform::os_user_name().value_or("unknown") + ":9:M:tester::::::4:\n");
    write("l.spl", "screen one\n\taccept custno @3,10\n\tend_if\nend_screen\n");
    QString status;
    int waits = 0;
    gui().at_wait = [&](const char*) {
        win_rec* w = quo::screen().active;
        CScreenWnd* s = w ? screen_of(w) : nullptr;
        if (!s) return;
        if (waits++ == 0) status = gui().main_frame->status_bar->message();
        QTest::keyClicks(s->surface, "ZZ");
    };
    EXPECT_EQ(run_hosted({"-S", "l.spl"}, painter_main), 0);
    EXPECT_EQ(status.toStdString(), "Processing level out - line 2");
}

TEST_F(PaintWindow, AQuestionBoxHasThePaintersTitle)
{
    // Started with the source alone, the painter first asks whether include
    // files are to be read.
    EXPECT_EQ(paint({}, {"one.spl"}), 0);
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(shows(looks.front(), "Do you want to skip the processing of include files?"));
    EXPECT_EQ(looks.front().title, "QUOLAN Screen Painter");
}

}  // namespace
}  // namespace quo::testing
