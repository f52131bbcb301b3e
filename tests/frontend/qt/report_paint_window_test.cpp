// The report painter in a window: quor_pnt's main under the windowed front
// end, its section list shown and left with Home; a section's canvas shows
// its items on the cell grid, items that start in the same column one over
// the other, whole inside the frame.
#include <QTest>

#include "base/textwin/screen.h"
#include "frame_checks.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "reportpaint/painter.h"

namespace quo::testing {
namespace {

class ReportPaintWindow : public HostedRun {
protected:
    void SetUp() override
    {
        HostedRun::SetUp();
        if (!write_embedded_dictionary({object_row("customer", 1, 4, 'T', "dcust"),
                                        field_row("custno", 1, 0x20C0, 'N', 4), record_row(1, 1, 0)}))
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    }
    // The keys given one at each wait (Escape after them) to the window's
    // surface; the frame at every wait.
    int paint(const std::vector<Qt::Key>& keys)
    {
        size_t waits = 0;
        gui().at_wait = [&](const char*) {
            looks.push_back(look_at_frame());
            if (CScreenWnd* s = screen_of(quo::screen().active))
                QTest::keyClick(s->surface, waits < keys.size() ? keys[waits] : Qt::Key_Escape);
            ++waits;
        };
        return run_hosted({"r.enq"}, report_painter_main);
    }
    std::vector<frame_look> looks;
};

TEST_F(ReportPaintWindow, TheSectionListIsShownAndLeft)
{
    const std::string r = "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\ndetail\n\tprint a\n";
    write("r.enq", r);
    EXPECT_EQ(paint({}), 0);
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(shows(looks.front(), "SECTIONS IN FILE"));
    expect_all_shown(looks.front(), "the section list");
    save_for_docs(looks.front(), "quor_pnt.png");
    EXPECT_EQ(read_all(root_ / "r.enq"), r);
}

TEST_F(ReportPaintWindow, TheCanvasStandsOnTheCellGrid)
{
    // Headings over their columns, and items that start in columns 60, 60,
    // 59 and 58 of one line.
    write("r.enq", "select a from t\nformat is rpt\nheader\n"
                   "\tprint 'Name' in col 3 'Amount' in col 20 'Due date' in col 40\n"
                   "\tprint 'ABCD' in col 60 no_new_line\n\tprint 'WX' in col 60 no_new_line\n"
                   "\tprint 'PQ' in col 59 no_new_line\n\tprint 'MN' in col 58\n");
    // Enter paints the first section; Escape leaves its canvas.
    EXPECT_EQ(paint({Qt::Key_Return}), 0);
    ASSERT_GE(looks.size(), 2u);
    const frame_look& canvas = looks[1];
    EXPECT_TRUE(shows(canvas, "Name"));
    EXPECT_TRUE(shows(canvas, "Due date"));
    // The canvas rows: every character in the cell of its column.
    EXPECT_EQ(grid_misses_in(canvas, 0, 21), "");
    expect_all_shown(canvas, "the report canvas");
}

}  // namespace
}  // namespace quo::testing
