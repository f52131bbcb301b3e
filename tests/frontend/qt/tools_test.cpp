// A tool's run in a window under the windowed front end: the copy utility's
// usage, shown in its window until the user answers.
#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "data/access/am.h"
#include "devtools/copy_utility.h"
#include "frontend/qt/controls.h"
#include "hosted_fixture.h"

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

}  // namespace
}  // namespace quo::testing
