// The step file of quospl_scripted: each line becomes the step it names,
// and a line that is not a step is refused with its number.
#include "frontend/scripted/step_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/textwin/grid_handover.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"

using namespace quo;

namespace {

// Puts a scripted front end in the place of the program's own for the length of one test. The key
// queue and the hand-over record are reached through free functions and outlive a test, so they
// are put back before and after, and what one test queues is not seen by the next.
class StepFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_text_windows();
        install_front_end(&fe);
    }
    void TearDown() override
    {
        reset_text_windows();
        // The installed pointer refers to the member fe, which dies with the fixture, so it must
        // be cleared here, before that.
        install_front_end(nullptr);
    }
    // Loads the text and runs every step; the keys it queued.
    std::vector<int> keys_of(const std::string& text)
    {
        std::istringstream in(text);
        std::string error;
        // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in
        // a function that returns one.
        EXPECT_TRUE(read_step_file(in, fe, error)) << error;
        // The condition does the work: each call takes a step, until there is none left.
        while (fe.pump_message_step()) {
        }
        // Equal read and write positions mean an empty queue. It is drained fully, so a second
        // call in the same test returns its own keys only.
        std::vector<int> out;
        while (quo::keys().read != quo::keys().write) out.push_back(get_key());
        return out;
    }
    scripted_front_end fe;
};

TEST_F(StepFile, KeysByTheirNames)
{
    // Names match in any case, with a hyphen or an underscore. A quoted character stands for
    // itself, and a plain number, negative too, is taken as the code: "65" gives 65.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"Enter", key::enter},   {"esc", key::home},         {"Escape", key::home},
        {"page-down", key::page_down}, {"PAGE_UP", key::page_up}, {"F9", key::status},
        {"F2", key::help},       {"fkey 5", key::function_key(5)}, {"'x'", 'x'},
        {"-34", key::grid_sort}, {"65", 65},                 {"backtab", key::backtab},
    };
    for (const auto& c : cases) {
        // Both start with values the call has to change, so a result that was never written shows
        // up.
        int code = 1;
        bool shift = true;
        EXPECT_TRUE(key_by_name(c.name, code, shift)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_FALSE(shift) << c.name;
    }
    int code = 0;
    bool shift = false;
    EXPECT_TRUE(key_by_name("Shift+Tab", code, shift));
    EXPECT_EQ(code, key::tab);
    EXPECT_TRUE(shift);
    // A misspelt name fails, and so does a function key number out of range: 5 is taken above, 25
    // is not.
    EXPECT_FALSE(key_by_name("kye", code, shift));
    EXPECT_FALSE(key_by_name("fkey 25", code, shift));
}

TEST_F(StepFile, StepsQueueWhatTheyName)
{
    // Comments and blank lines are passed over; "line" ends with Enter;
    // "type" keeps the blanks of its text; a key with a count repeats.
    const std::vector<int> got = keys_of("# a comment\n\nkey Down 3\nline ab\ntype  c \nkey Esc\n");
    // In "type  c " the first blank only ends the word "type"; the text is the remaining " c ",
    // hence three keys. "line ab" gives a, b and Enter.
    const std::vector<int> want{key::down, key::down, key::down, 'a', 'b', key::enter, ' ', 'c', ' ', key::home};
    EXPECT_EQ(got, want);
}

TEST_F(StepFile, HandOverFillsTheSortRecordAndQueuesTheSortKey)
{
    // A leftover in a slot the step does not name: two columns fill slots 0 and 1, and slot 3 must
    // come back as 0, or an older sort would leak into the new one.
    grid_handover().sort.column_ids[3] = 99;
    EXPECT_EQ(keys_of("hand-over sort 12 desc 14\n"), std::vector<int>{key::grid_sort});
    const sort_handover& h = grid_handover().sort;
    EXPECT_EQ(h.column_ids[0], 12);
    // "desc" belongs to the column before it, so 12 is descending, while 14 has no word of its own
    // and is ascending.
    EXPECT_EQ(h.ascending[0], 0);
    EXPECT_EQ(h.column_ids[1], 14);
    EXPECT_EQ(h.ascending[1], 1);
    EXPECT_EQ(h.column_ids[2], 0);
    EXPECT_EQ(h.column_ids[3], 0);
}

TEST_F(StepFile, FilterMarkingAndAggregateHandOversQueueTheirKeys)
{
    // Columns by object id here (by heading once a grid shows them).
    EXPECT_EQ(keys_of("hand-over filter 30 between 100, 200\nhand-over highlight 31 nocase-equal 'a b'\n"
                      "hand-over marking 2\nhand-over aggregate 30\n"),
              (std::vector<int>{key::grid_filter, key::grid_filter, key::grid_filter, key::aggregates}));
    // A reference to the shared record, not a copy, so the checks after the second script below
    // see what that script left.
    const grid_handover_state& h = grid_handover();
    EXPECT_EQ(h.highlight_mode, 2);
    EXPECT_EQ(h.aggregate_column, 30);
    // The last filter step before the marking left one entry: the rule.
    EXPECT_EQ(h.filters.count(), 0);  // the marking's hand-over has none
    keys_of("hand-over highlight 31 nocase-equal 'a b'\n");
    ASSERT_EQ(h.filters.count(), 1);
    // An entry is raw bytes: each field is read at its offset with the width named in the template
    // argument, and the two must agree.
    const uint8_t* e = h.filters.entry(0);
    EXPECT_EQ(filter_handover::field<int32_t>(e, filter_handover::column_id), 31);
    EXPECT_EQ(filter_handover::field<int16_t>(e, filter_handover::kind), 1);
    EXPECT_EQ(filter_handover::field<int16_t>(e, filter_handover::op), 0x21);
    // The value is kept as written, quotes included.
    EXPECT_EQ(h.filters.text, "'a b'");
}

TEST_F(StepFile, SnapsGoToTheSinkWithTheirLabelAndTheStatusLine)
{
    std::vector<std::string> snaps;
    fe.on_snap = [&](const std::string& text) { snaps.push_back(text); };
    fe.status_text = "Working";
    keys_of("snap first\nsnap\n");
    ASSERT_EQ(snaps.size(), 2u);
    // rfind from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(snaps[0].rfind("--- snap 1 first ---\n", 0), 0u) << snaps[0];
    // The number goes on counting without a label, and the header then has no gap where the label
    // would be.
    EXPECT_EQ(snaps[1].rfind("--- snap 2 ---\n", 0), 0u) << snaps[1];
    EXPECT_NE(snaps[0].find("\nstatus: Working\n"), std::string::npos) << snaps[0];
}

TEST_F(StepFile, TheLastStepTakenEndsTheScript)
{
    // A count and not a flag, so that an end reported twice would fail too.
    int ended = 0;
    fe.on_script_end = [&] { ++ended; };
    keys_of("key Enter\nkey Down\n");
    EXPECT_EQ(ended, 1);
}

TEST_F(StepFile, ALineThatIsNoStepIsRefusedWithItsNumber)
{
    // Messages are compared whole. In the first case the good line before the bad one makes the
    // number 2; the last case names six columns, one more than is taken.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"key Enter\nkye Enter\n", "line 2: unknown step 'kye'"},
        {"key Nowhere\n", "line 1: unknown key 'Nowhere'"},
        {"cell 3\n", "line 1: cell wants a row and a column"},
        {"click\n", "line 1: click without an object"},
        {"hand-over filter 3\n", "line 1: hand-over filter wants a column, a comparison and values"},
        {"hand-over filter Credit about 3\n", "line 1: hand-over filter wants a column, a comparison and values"},
        {"hand-over marking 3\n", "line 1: hand-over marking wants 0, 1 or 2"},
        {"hand-over colour 3\n", "line 1: hand-over wants sort, filter, highlight, marking or aggregate"},
        {"hand-over sort 1 2 3 4 5 6\n", "line 1: hand-over takes at most five sort columns"},
    };
    for (const auto& c : cases) {
        // A new front end for each text, so no steps are carried over; it needs no installing,
        // since the steps are only read and not run.
        scripted_front_end other;
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(read_step_file(in, other, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
