// The mode bar and the mode loop's keys: one mode shows no bar, a letter
// two modes share only moves, Down without a NEXT mode rings the bell,
// ENTRY-ONCE stops after one record while ENTRY goes on.
#include "screen_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

class ModeBar : public ScreenRun {};

TEST_F(ModeBar, OneModeShowsNoBarAndDownWithoutNextRingsTheBell)
{
    modes_wanted = {{"correct", "Correct", 0x4005}};
    make(kind_of_object::memory, {{"10", "Ann"}, {"20", "Bob"}});
    fe.snap("one mode").key(key::down).snap("down").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_FALSE(shows(snaps[0], "Correct")) << snaps[0];
    EXPECT_EQ(fe.beeps, 1);
    EXPECT_TRUE(shows(snaps[1], "10\n         Ann")) << snaps[1];
}

TEST_F(ModeBar, ASharedLetterMovesAndAUniqueOneRuns)
{
    // Correct and Copy share C; Entry's E runs at once.
    modes_wanted = {{"correct", "Correct", 0x4005}, {"copy", "Copy", 0xC005}, {"entry", "Entry", 0x6002}};
    make(kind_of_object::memory, {{"10", "Ann"}});
    // C moves to Correct without running it, C again to Copy; E runs
    // ENTRY-ONCE: one record (30 Cy), then the bar again.
    fe.type("c").type("c").type("e").type("30").key(key::enter).type("Cy").key(key::enter).snap("after once");
    fe.key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    EXPECT_EQ(numbers(got_k), (std::vector<double>{10, 30}));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(snaps[0], "Correct Copy Entry")) << snaps[0];
}

}  // namespace
