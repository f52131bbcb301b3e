#include "base/textwin/key_queue.h"

#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::textwin_test;

namespace {
class KeyQueue : public textwin_test {};

}  // namespace

TEST_F(KeyQueue, NinetyNineKeysFitAndTheHundredthIsDropped)
{
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(put_key('a', 0), 1) << i;
    EXPECT_EQ(put_key('b', 0), 0);
    const std::vector<int> queued = test::drain_keys();
    EXPECT_EQ(queued.size(), 99u);
    EXPECT_EQ(queued.back(), 'a');
    // The ring wraps: after emptying, another 99 fit again.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(put_key(-7, 0), 1);
    EXPECT_EQ(put_key(-8, 0), 0);
}

TEST_F(KeyQueue, TypeAheadKeepsCarriageReturnUntilItIsTaken)
{
    // No wait open: Esc is stored as HOME, CR as itself, a repeated key is
    // dropped without a beep.
    EXPECT_EQ(put_key(27, 0), 1);
    EXPECT_EQ(put_key(13, 0), 1);
    EXPECT_EQ(put_key(-4, 1), 0);
    EXPECT_EQ(put_key(-4, 0), 1);
    EXPECT_EQ(keys().slots[0], key::home);
    EXPECT_EQ(keys().slots[1], 13);

    EXPECT_EQ(get_key(), key::home);
    EXPECT_EQ(keys().event_flags, key_event::other_key);
    EXPECT_EQ(get_key(), key::enter);
    EXPECT_EQ(get_key(), key::page_down);
    // Empty and no front end to wait on: the wait ends with -1.
    EXPECT_EQ(get_key(), key::home);
}

TEST_F(KeyQueue, AnOpenWaitChoosesWhichCharactersItTakes)
{
    struct step {
        uint32_t mode;
        int key;
        int queued;  // 1, or 0 dropped
        int stored;
        uint32_t events;
    };
    const step cases[] = {
        {input_mode::field_edit, 'x', 0, 0, 0},  // the edit control takes characters itself
        {input_mode::window_wait, 'x', 1, 'x', key_event::character},
        {input_mode::button_menu, 8, 1, 8, key_event::character},
        {input_mode::field_edit, 8, 0, 0, 0},
        {input_mode::window_wait, 10, 1, key::enter, key_event::other_key},
        {input_mode::field_edit, 27, 1, key::home, key_event::other_key},
        {input_mode::field_edit, 9, 1, 9, key_event::other_key},
        {input_mode::window_wait, -7, 1, -7, key_event::other_key},
        {input_mode::button_menu, 5, 0, 0, 0},  // a control character below blank
    };
    for (const step& c : cases) {
        reset_key_queue();
        keys().input_mode = c.mode;
        EXPECT_EQ(put_key(c.key, 0), c.queued) << c.key;
        EXPECT_EQ(keys().event_flags, c.events) << c.key;
        if (c.queued) {
            EXPECT_EQ(keys().slots[0], c.stored) << c.key;
        }
    }
}

TEST_F(KeyQueue, ADroppedKeyStillWakesTheWait)
{
    keys().input_mode = input_mode::window_wait;
    for (int i = 0; i < 99; ++i)
        put_key(-8, 0);
    keys().event_flags = 0;
    EXPECT_EQ(put_key(-7, 0), 0);
    EXPECT_EQ(keys().event_flags, key_event::other_key);
}

TEST_F(KeyQueue, ExitAllIsHandedToTheSpecialKeysFirst)
{
    EXPECT_EQ(put_key(key::exit_all, 0), 1);
    EXPECT_EQ(keys().slots[0], key::home);
    EXPECT_EQ(messages_state().no_input_mode, -1);
    EXPECT_TRUE(messages_state().quiet_mode);
}

TEST_F(KeyQueue, FunctionKeysAreNegativeCodes)
{
    EXPECT_EQ(key::function_key(5), static_cast<key_code>(0x8005));
    EXPECT_LT(key::function_key(5), 0);
    EXPECT_TRUE(key::is_function_key(key::function_key(1)));
    EXPECT_TRUE(key::is_function_key(key::function_key(24)));
    EXPECT_FALSE(key::is_function_key(key::function_key(25)));
    EXPECT_FALSE(key::is_function_key(-48));
    // Queued in a field, a claimed function key counts as a negative key.
    keys().input_mode = input_mode::field_edit;
    EXPECT_EQ(put_key(key::function_key(5), 0), 1);
    EXPECT_EQ(keys().event_flags, key_event::other_key);
}
