// The print manager in a window: its review under the windowed front end
// shows the list of the reports, and Escape there ends it with 0; Show
// draws the report's lines on the cell grid, its columns under their
// headings; an XML report is shown in the program's own window, which
// stays until the user closes it.
#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frame_checks.h"
#include "frontend/qt/screen_wnd.h"
#include <QTextBrowser>

#include "frontend/qt/report_view.h"
#include "hosted_fixture.h"
#include "printmgr/print_manager.h"
#include "printmgr/forms.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/settings_file.h"
#include "printmgr/spool_reader.h"
#include "screens/report_output.h"

namespace quo::testing {
namespace {

// The print manager's state goes with each run: a process runs it once.
class PrintManagerWindow : public HostedRun {
protected:
    void TearDown() override
    {
        reset_spool_reader();
        reset_report_lists();
        reset_forms_state();
        reset_settings_cache();
        reset_review_state();
        reset_pm_state();
        reset_messages();
        HostedRun::TearDown();
    }
};

// The texts of a window's text objects, one after another.
std::string window_texts(win_rec* w)
{
    std::string out;
    for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer) {
        char text[256];
        if (o->type == obj_type::text && get_obj_text(o, text, sizeof text) > 0)
            out += std::string(text) + "\n";
    }
    return out;
}

TEST_F(PrintManagerWindow, ShowsTheListAndEndsOnEscape)
{
    fs::create_directories(root_ / "reports");
    const std::string header = "20,80\n0000000001\n\n" + std::string(80, ' ') + "\n\f";
    write("reports/#P00001", "BFirst report\n" + header + "one\n");
    write("reports/#P00002", " Second report\n" + header + "two\n");
    write("lib/printers", "laser,dev=/dev/null,\n");
    write("lib/printcap", "dumb,\n");
    std::string title, texts;
    int waits = 0;
    gui().at_wait = [&](const char*) {
        if (waits++ == 0) {
            if (CScreenWnd* s = screen_of(quo::screen().active))
                title = s->title;
            texts = window_texts(quo::screen().active);
        }
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({}, print_manager_main), 0);
    EXPECT_EQ(title, "Report Manager");
    EXPECT_NE(texts.find("#P00001"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Second report"), std::string::npos) << texts;
}

TEST_F(PrintManagerWindow, ShowDrawsTheReportOnTheCellGrid)
{
    fs::create_directories(root_ / "reports");
    const std::string header = "20,80\n0000000001\n\n" + std::string(80, ' ') + "\n\f";
    write("reports/#P00001", "BSales\n" + header +
                                 "Name        Amount  Due date\n----------  ------  ----------\n"
                                 "one          12.00  01/02/2026\nwith ii      345.00  28/02/2026\n");
    write("lib/printers", "laser,dev=/dev/null,\n");
    write("lib/printcap", "dumb,\n");
    std::vector<frame_look> looks;
    gui().at_wait = [&](const char*) {
        looks.push_back(look_at_frame());
        put_key(looks.size() == 1 ? 's' : key::escape, 0);  // Show, then back and out
    };
    EXPECT_EQ(run_hosted({}, print_manager_main), 0);
    ASSERT_GE(looks.size(), 2u);
    expect_all_shown(looks.front(), "the review");
    save_for_docs(looks.front(), "quoprint.png");
    const frame_look& shown = looks[1];
    EXPECT_TRUE(shows(shown, "Due date"));
    EXPECT_EQ(grid_misses_in(shown, 1, 21), "");
    expect_all_shown(shown, "the report shown");
}

TEST_F(PrintManagerWindow, AnXmlReportIsShownInTheProgramsOwnWindow)
{
    // An XML report as a program writes it, kept in the report directory.
    fs::create_directories(root_ / "reports");
    setenv("REPORTDIR", (root_ / "reports").c_str(), 1);
    setenv("QUOXMLREPORTS", "spool", 1);
    reset_report_output_state();
    report_output().current_dir = root_.string();
    report_desc r;
    r.length = 20;
    r.width = 80;
    ASSERT_EQ(open_report_output(r, "Sales"), 0);
    report_line& l = r.buffer();
    const std::string text = "Smith paid 12.00";
    for (size_t i = 0; i < text.size(); ++i) {
        l.text[i] = text[i];
        l.attr[i] = r.default_font;
    }
    r.flags |= rflag::line_pending;
    ASSERT_EQ(flush_report_line(r), 0);
    ASSERT_EQ(report_newlines(r, 1), 0);
    const std::string report = r.spool_name;
    close_report(r);
    reset_report_output_state();
    unsetenv("QUOXMLREPORTS");
    unsetenv("REPORTDIR");
    write("lib/printers", "laser,dev=/dev/null,\n");
    write("lib/printcap", "dumb,\n");
    std::string shown;
    gui().at_wait = [&](const char* kind) {
        if (std::string(kind) != "report view") {
            put_key(key::escape, 0);
            return;
        }
        // The view waits at the end of the run: its page read, then closed.
        QTimer::singleShot(0, [&shown] {
            if (CReportView* view = gui().report_view) {
                shown = view->page->toPlainText().toStdString();
                view->reject();
            }
        });
    };
    EXPECT_EQ(run_hosted({"-v", report}, print_manager_main), 0);
    EXPECT_NE(shown.find(text), std::string::npos) << shown;
}

}  // namespace
}  // namespace quo::testing
