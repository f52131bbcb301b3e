// A maintenance screen over a memory object and over the embedded SQLite
// database: the mode bar, Entry adding, Correct changing and Remove
// deleting records, Down and Up as Next and Prev, Find by key.
#include "screen_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

class Maintenance : public ScreenRun, public ::testing::WithParamInterface<kind_of_object> {};

INSTANTIATE_TEST_SUITE_P(kinds, Maintenance,
                         ::testing::Values(kind_of_object::memory, kind_of_object::sqlite), kind_name);

TEST_P(Maintenance, EntryAddsCorrectChangesAndRemoveDeletes)
{
    make(GetParam(), {{"10", "Ann"}, {"20", "Bob"}, {"30", "Cy"}});
    if (IsSkipped()) return;
    fe.snap("start");
    // Entry: a new record 25, then Escape leaves the next one.
    fe.type("e").type("25").key(key::enter).type("Zed").key(key::enter).key(key::home);
    // Down to the next record (30) and Correct its name.
    fe.key(key::down).snap("next").type("c").key(key::enter).type("Bobby").key(key::enter);
    // Up (25) and Remove; the mode again (End) has no record.
    fe.key(key::up).snap("prev").type("r").key(key::end).snap("gone").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    ASSERT_EQ(snaps.size(), 4u) << all_snaps();
    EXPECT_TRUE(shows(snaps[0], "Find Entry Correct Remove")) << snaps[0];
    EXPECT_TRUE(shows(snaps[0], "10\n         Ann")) << snaps[0];
    EXPECT_TRUE(shows(snaps[1], "30\n         Cy")) << snaps[1];
    EXPECT_TRUE(shows(snaps[2], "25\n         Zed")) << snaps[2];
    EXPECT_TRUE(shows(snaps[3], "You are not positioned on a current record")) << snaps[3];
    EXPECT_EQ(numbers(got_k), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(texts(got_name), (std::vector<std::string>{"Ann", "Bob", "Bobby"}));
}

TEST_P(Maintenance, FindPositionsOnTheKeyAndSaysWhenNoneIsThere)
{
    make(GetParam(), {{"10", "Ann"}, {"20", "Bob"}, {"30", "Cy"}});
    if (IsSkipped()) return;
    fe.type("f").type("20").key(key::enter).snap("found");
    fe.type("f").type("99").key(key::enter).snap("not found").key(key::enter);
    // A key between two rows: the next row.
    fe.type("f").type("15").key(key::enter).snap("between").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    ASSERT_EQ(snaps.size(), 3u) << all_snaps();
    EXPECT_TRUE(shows(snaps[0], "20\n         Bob")) << snaps[0];
    EXPECT_TRUE(shows(snaps[1], "Record not found with key specified")) << snaps[1];
    EXPECT_TRUE(shows(snaps[2], "20\n         Bob")) << snaps[2];
}

}  // namespace
