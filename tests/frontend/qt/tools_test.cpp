// A tool's run in a window under the windowed front end: the copy utility's
// usage, shown in its window until the user answers; the list writer's
// window, its columns under their headings on the cell grid.
#include <fcntl.h>
#include <unistd.h>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "data/access/am.h"
#include "devtools/copy_utility.h"
#include "frame_checks.h"
#include "frontend/qt/controls.h"
#include "hosted_fixture.h"
#include "query/lst_state.h"
#include "query/xtr_file.h"

namespace quo::testing {
namespace {

// The run changes what the process's other tests take as given: the
// message table and the memory-file method are put back.
class ToolWindows : public HostedRun {
protected:
    void TearDown() override
    {
        use_program_messages(engine_message_table());
        set_am_driver('M', memory_driver);
        HostedRun::TearDown();
    }
    am_driver memory_driver = find_am_driver('M');
};

TEST_F(ToolWindows, TheCopyUtilitysUsageWaitsInItsWindow)
{
    std::vector<std::string> texts;
    std::string title_seen;
    gui().at_wait = [&](const char*) {
        if (texts.empty())
            for (win_rec* w = quo::screen().active; w && texts.empty(); w = w->parent)
                for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                    if (o->type == obj_type::text)
                        if (CControlLink* l = link_of(o->ctrl))
                            texts.push_back(l->control_text());
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({"-x", "-u"}, copy_main), 2);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Usage:");
    EXPECT_EQ(texts[2], "quocopy [-d dict] [-w dir] [-c <n>] [-tspvb] [-u|y|Y|i|x|l] [num-procs] [objects]");
}

// A copy into an object whose file holds data asks first, in its window.
TEST_F(ToolWindows, TheCopyUtilityAsksBeforeItOverwrites)
{
    if (!write_embedded_dictionary({object_row("lines", 4, 8, 'T', "lines.txt"), field_row("text", 1, 8, 'A', 8),
                                    record_row(4, 1, 0)}))
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    write("in.txt", "new\n");
    write("lines.txt", "old\r\n");
    std::vector<frame_look> looks;
    gui().at_wait = [&](const char*) {
        looks.push_back(look_at_frame());
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({"-", "in.txt", "lines"}, copy_main), 2);
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(shows(looks.front(), "WARNING: Data file present for object!"));
    expect_all_shown(looks.front(), "the copy utility's question");
    save_for_docs(looks.front(), "quocopy.png");
    EXPECT_EQ(read_all(root_ / "lines.txt"), "old\r\n");
}

TEST_F(ToolWindows, TheListWritersWindowDrawsItsColumnsOnTheCellGrid)
{
    // The rows the query tool would have extracted: two text columns.
    std::vector<xtr_field_desc> columns(2);
    columns[0].column_name = "name";
    columns[1].column_name = "town";
    for (size_t i = 0; i < columns.size(); ++i) {
        xtr_field_desc& d = columns[i];
        d.type = 12;
        d.size = 12;
        d.letter = d.second = 'A';
        d.record_offset = int16_t(12 * i);
    }
    const int fd = ::open((root_ / "rows.xtr").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write_xtr_header(fd, columns, 24), 0);
    for (const char* row : {"Smith       Leeds       ", "Wimbledon   Ely         "})
        ASSERT_EQ(::write(fd, row, 24), 24);
    ::close(fd);
    write("w.enq", "select name, town from people\nformat is lst\nreport width 60\n");
    std::vector<frame_look> looks;
    gui().at_wait = [&](const char*) {
        looks.push_back(look_at_frame());
        put_key(key::escape, 0);
    };
    // Text reports: the list goes to the writer's window, not to a viewer.
    setenv("QUOXMLREPORTS", "no", 1);
    EXPECT_EQ(run_hosted({"-f", "T", "w.enq", "rows.xtr"}, lst_main), 0);
    unsetenv("QUOXMLREPORTS");
    ASSERT_FALSE(looks.empty());
    const frame_look& list = looks.front();
    EXPECT_TRUE(shows(list, "Wimbledon"));
    EXPECT_EQ(grid_misses_in(list, 0, 20), "");
    expect_all_shown(list, "the list writer's window");
    save_for_docs(list, "quolst.png");
}

}  // namespace
}  // namespace quo::testing
