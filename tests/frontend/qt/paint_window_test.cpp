// The screen painter in a window: quopaint's main under the windowed front
// end, painting a block on its canvas and leaving it with ZZ.
#include <QTest>

#include "base/textwin/screen.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "programs/embedded_runs.h"
#include "screenpaint/painter.h"

namespace quo::testing {
namespace {

class PaintWindow : public HostedRun {
protected:
    void SetUp() override
    {
        if (find_sqlite_driver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        HostedRun::SetUp();
        std::vector<dict_row> rows{object_row("customer", 1, 4, 'T', "dcust"), field_row("custno", 1, 0x20C0, 'N', 4),
                                   record_row(1, 1, 0), key_row(1, 1, 0, {1})};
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

TEST_F(PaintWindow, ABlockIsPaintedOnTheCanvasAndLeftAlone)
{
    const std::string one = "screen one\n\taccept custno @3,10\nend_screen\n";
    write("one.spl", one);
    bool canvas_seen = false;
    gui().at_wait = [&canvas_seen](const char*) {
        win_rec* w = quo::screen().active;
        CScreenWnd* s = w ? screen_of(w) : nullptr;
        if (!s || canvas_seen) return;
        // The field stands on the canvas as a control of the painter's window.
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->type == obj_type::edit_field && o->row == 2 && o->column == 9) canvas_seen = true;
        QTest::keyClicks(s->surface, "ZZ");
    };
    EXPECT_EQ(run_hosted({"-S", "one.spl"}, painter_main), 0);
    EXPECT_TRUE(canvas_seen);
    EXPECT_EQ(read_all(root_ / "one.spl"), one);
    EXPECT_FALSE(fs::exists(root_ / "one.pnt"));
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

}  // namespace
}  // namespace quo::testing
