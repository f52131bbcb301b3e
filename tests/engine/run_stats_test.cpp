// Run statistics of data objects and screens, on tables made with the
// builder: the counters the data layer keeps for the run.
#include "engine_fixture.h"

#include "engine/run_stats.h"
#include "platform/clock.h"

#include <fstream>
#include <sstream>

using namespace quo;
using namespace quo::testing;

namespace {

class RunStatsLines : public EngineTest {
protected:
    std::string stats_of(int level)
    {
        options().run_stats_file = (dir / "stats").string();
        options().run_stats_level = level;
        run_hook = [] { register_run_stats(); };
        run();
        EXPECT_FALSE(ended) << captured();
        write_run_stats();
        std::ifstream f(dir / "stats");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(RunStatsLines, UsedObjectsAndScreensHaveLinesOfTheirOwn)
{
    // Two inserts and a GET FIRST (a get, a read and a position) of one
    // memory file; the other object is never used. The screen named with
    // '~' gets no line.
    const uint32_t code = b.field("code", 6, 'A');
    const uint32_t item = b.object("item", 'M', "items", {code});
    b.key(item, {code});
    const uint32_t other_code = b.field("ocode", 6, 'A');
    b.object("spare", 'M', "spare", {other_code});
    b.open_op(body, item, 0x0010);
    b.assign(body, code, b.text_value("A"));
    b.insert_op(body, item);
    b.assign(body, code, b.text_value("B"));
    b.insert_op(body, item);
    b.get_op(body, item, key_ref::key_first);
    const uint32_t hidden = b.unit("~hidden");
    b.do_op(body, hidden);
    const std::string pid = std::to_string(platform::process_id());

    const std::string text = stats_of(2);
    EXPECT_NE(text.find(pid + "|1|item|1|1|1|2|0|0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("|1|spare|"), std::string::npos) << text;
    EXPECT_NE(text.find(pid + "|2|main|1|1|1|1|2|0|0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("~hidden"), std::string::npos) << text;
    EXPECT_NE(text.find("|E|"), std::string::npos);
    EXPECT_NE(text.find("|0|0|1|1|1|2|0|0|0|\n"), std::string::npos) << "the sums: gets, reads, positions, "
                                                                        "inserts, updates, deletes\n"
                                                                     << text;
}

TEST_F(RunStatsLines, LevelZeroWritesNoObjectLines)
{
    const uint32_t code = b.field("code", 6, 'A');
    const uint32_t item = b.object("item", 'M', "items", {code});
    b.key(item, {code});
    b.open_op(body, item, 0x0010);
    b.insert_op(body, item);
    const std::string text = stats_of(0);
    EXPECT_EQ(text.find("|1|item|"), std::string::npos) << text;
    EXPECT_EQ(text.find("|2|main|"), std::string::npos) << text;
}

}  // namespace
