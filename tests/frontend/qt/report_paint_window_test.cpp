// The report painter in a window: quor_pnt's main under the windowed front
// end, its section list shown and left with Home.
#include <QTest>

#include "base/textwin/screen.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "programs/embedded_runs.h"
#include "reportpaint/painter.h"

namespace quo::testing {
namespace {

class ReportPaintWindow : public HostedRun {
protected:
    void SetUp() override
    {
        if (find_sqlite_driver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        HostedRun::SetUp();
        std::vector<dict_row> rows{object_row("customer", 1, 4, 'T', "dcust"), field_row("custno", 1, 0x20C0, 'N', 4),
                                   record_row(1, 1, 0)};
        const std::string location = (root_ / "dict").string() + "/";
        // A database a run before this one in the process opened is let go
        // first, so that the dictionary goes into this test's own.
        reset_rdbms_state();
        reset_odbc_state();
        write_dictionary(location, rows);
        reset_rdbms_state();
        reset_odbc_state();
        setenv("QUODICT", location.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QUODICT");
        if (!root_.empty()) HostedRun::TearDown();
    }
};

TEST_F(ReportPaintWindow, TheSectionListIsShownAndLeft)
{
    const std::string r = "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\ndetail\n\tprint a\n";
    write("r.enq", r);
    bool list_seen = false;
    gui().at_wait = [&list_seen](const char*) {
        win_rec* w = quo::screen().active;
        CScreenWnd* s = w ? screen_of(w) : nullptr;
        if (!s) return;
        for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
            char text[200] = "";
            get_obj_text(o, text, sizeof text);
            if (std::string(text).find("SECTIONS IN FILE") != std::string::npos) list_seen = true;
        }
        QTest::keyClick(s->surface, Qt::Key_Escape);
    };
    EXPECT_EQ(run_hosted({"r.enq"}, report_painter_main), 0);
    EXPECT_TRUE(list_seen);
    EXPECT_EQ(read_all(root_ / "r.enq"), r);
}

}  // namespace
}  // namespace quo::testing
