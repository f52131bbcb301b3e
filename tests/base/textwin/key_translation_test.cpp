#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/virtual_keys.h"
#include "frontend/null/null_front_end.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::textwin_test;

namespace {
// A keyboard whose modifiers the test holds, and which counts the tools
// that the special keys start.
class keyboard : public null_front_end {
public:
    bool shift = false, ctrl = false, still_down = true;
    int f6_runs = 0, print_runs = 0, beeps = 0;
    uint32_t mode_during_tool = 0;
    bool shift_down() override { return shift; }
    bool ctrl_down() override { return ctrl; }
    bool key_still_down(int) override { return still_down; }
    void run_f6_tool() override { ++f6_runs; }
    void run_print_manager() override
    {
        ++print_runs;
        // A tool that waits changes the input mode; translate_key puts it back.
        keys().input_mode = input_mode::push_button;
        keys().event_flags = key_event::abort;
    }
    void message_beep() override { ++beeps; }
};

class KeyTranslation : public textwin_test {
protected:
    void SetUp() override
    {
        textwin_test::SetUp();
        install_front_end(&kb);
        init_screen();
    }
    void TearDown() override
    {
        key_translation() = key_translation_hooks{};
        textwin_test::TearDown();
    }
    std::vector<int> queued() { return test::drain_keys(); }
    keyboard kb;
};
}  // namespace

TEST_F(KeyTranslation, EachContextKeepsItsOwnKeys)
{
    struct row {
        int vk, context;
        bool shift;
        int result;
        std::vector<int> codes;
    };
    using namespace key_context;
    const row table[] = {
        {vk::home, window, false, 1, {key::home}},
        {vk::cancel, multi_line, false, 1, {key::home}},
        {vk::clear, single_line, false, 1, {key::go_start}},
        {vk::go_end, multi_line, false, 1, {key::go_end}},
        {vk::next, window, false, 1, {key::page_down}},
        {vk::next, multi_line, false, 0, {}},
        {vk::end, window, false, 1, {key::end}},
        {vk::end, single_line, false, 0, {}},
        {vk::end, arrows_leave, false, 1, {key::end}},
        {vk::left, window, false, 1, {key::left}},
        {vk::left, single_line, false, 0, {}},
        {vk::left, arrows_leave, false, 1, {key::left}},
        {vk::left, arrows_leave, true, 0, {}},  // Shift+Left selects in the field
        {vk::right, arrows_leave, false, 1, {key::right}},
        // Up and Down are queued and also left to the edit control.
        {vk::up, single_line, false, 0, {key::up}},
        {vk::down, arrows_leave, false, 0, {key::down}},
        {vk::down, window, false, 1, {key::down}},
        {vk::up, multi_line, false, 0, {}},
        {vk::insert, window, false, 1, {key::insert}},
        {vk::insert, single_line, false, 0, {}},
        {vk::del, window, false, 1, {key::del}},
        {vk::del, window, true, 1, {key::shift_delete}},
        {vk::del, single_line, false, 0, {}},
        {vk::function(4), single_line, false, 1, {key::end}},
        {'A', window, false, 0, {}},
        {'7', window, false, 0, {}},
        {vk::tab, window, false, 0, {}},  // Tab comes as a character
    };
    for (const row& r : table) {
        reset_key_queue();
        kb.shift = r.shift;
        EXPECT_EQ(translate_key(r.vk, r.context, 0), r.result) << r.vk << " in " << r.context;
        EXPECT_EQ(queued(), r.codes) << r.vk << " in " << r.context;
    }
}

TEST_F(KeyTranslation, AFunctionKeyClaimedByTheWindowReachesTheProgram)
{
    screen().active = get_std_window(nullptr);
    screen().active->fkey_mask = 1u << 4;  // F5
    EXPECT_EQ(translate_key(vk::function(5), key_context::single_line, 0), 1);
    EXPECT_EQ(queued(), std::vector<int>{key::function_key(5)});
    EXPECT_EQ(kb.print_runs, 0);
    // In a field wait it is a negative key, not a character to refuse.
    keys().input_mode = input_mode::field_edit;
    EXPECT_EQ(translate_key(vk::function(5), key_context::window, 0), 1);
    EXPECT_EQ(queued(), std::vector<int>{static_cast<key_code>(0x8005)});
    EXPECT_EQ(kb.beeps, 0);
    // Shift+F5 is never claimed: it is the print key.
    keys().input_mode = 0;
    kb.shift = true;
    EXPECT_EQ(translate_key(vk::function(5), key_context::window, 0), 0);
    EXPECT_EQ(kb.print_runs, 1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(KeyTranslation, SpecialKeysActFirstAndLeaveTheWaitAsItWas)
{
    keys().input_mode = input_mode::window_wait;
    keys().event_flags = 0;
    // F5 runs the print manager in do_special_key; nothing is queued and the
    // mode its wait changed is put back.
    EXPECT_EQ(translate_key(vk::function(5), key_context::window, 0), 0);
    EXPECT_EQ(kb.print_runs, 1);
    EXPECT_EQ(keys().input_mode, input_mode::window_wait);
    EXPECT_EQ(keys().event_flags, 0u);
    // An auto-repeated special key does not act again.
    EXPECT_EQ(translate_key(vk::function(5), key_context::window, 1), 0);
    EXPECT_EQ(kb.print_runs, 1);
    // F8 enters the exit-all state: HOME is queued.
    EXPECT_EQ(translate_key(vk::function(8), key_context::window, 0), 1);
    EXPECT_EQ(queued(), std::vector<int>{key::home});
    EXPECT_EQ(messages_state().no_input_mode, -1);
}

TEST_F(KeyTranslation, RepeatsF6AndMacros)
{
    // F6 starts its tool once per press and queues nothing.
    EXPECT_EQ(translate_key(vk::function(6), key_context::window, 0), 0);
    EXPECT_EQ(translate_key(vk::function(6), key_context::window, 1), 0);
    EXPECT_EQ(kb.f6_runs, 1);
    // A repeat whose key was let go meanwhile is not queued.
    kb.still_down = false;
    EXPECT_EQ(translate_key(vk::next, key_context::window, 1), 1);
    EXPECT_TRUE(queued().empty());
    kb.still_down = true;
    EXPECT_EQ(translate_key(vk::next, key_context::window, 1), 1);
    EXPECT_TRUE(queued().empty());  // while the runtime computes, repeats are dropped
    keys().input_mode = input_mode::window_wait;
    EXPECT_EQ(translate_key(vk::next, key_context::window, 1), 1);
    EXPECT_EQ(queued(), std::vector<int>{key::page_down});
    keys().input_mode = 0;
    // A function key with a macro plays it instead.
    key_translation().play_macro = [](int vk) { return vk == vk::function(3) ? 1 : 0; };
    EXPECT_EQ(translate_key(vk::function(3), key_context::window, 0), 0);
    EXPECT_EQ(translate_key(vk::function(4), key_context::window, 0), 1);
    EXPECT_EQ(queued(), std::vector<int>{key::end});
}
