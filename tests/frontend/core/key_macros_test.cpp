/*
 * Checks keyboard macros from capture through storage to playback. A capture collects key codes
 * for one entry of the key list and, when finished, stores them in memory and in the registry.
 * Playback types the first keys straight into the field being edited and puts the rest in the key
 * queue, or queues them all when no field is being edited. The capture, the queue, the play hooks
 * and the installed front end are shared state, so the fixture sets them up and clears them around
 * each test.
 */
#include "frontend/core/key_macros.h"

#include "base/textwin/key_queue.h"
#include "core_fixture.h"
#include "frontend/scripted/scripted_front_end.h"

using namespace quo;

namespace {
// The front end of these tests: the modifiers held are the test's.
class held_keys_front_end : public scripted_front_end {
public:
    bool shift_down() override { return shift; }
    bool ctrl_down() override { return ctrl; }
    bool shift = false, ctrl = false;
};

// Stands outside the fixture because the typing hook is a free function and has no fixture object
// to write to.
std::string typed;
void type_into_field(int ch) { typed += static_cast<char>(ch); }

class Macros : public test::core_test {
protected:
    void SetUp() override
    {
        test::core_test::SetUp();
        reset_macro_capture();
        reset_key_queue();
        // The earlier front end is kept so that TearDown can put it back; fe is a member and must
        // not stay installed after the test object is gone.
        previous = install_front_end(&fe);
        typed.clear();
        macro_playing().type_character = type_into_field;
    }
    void TearDown() override
    {
        macro_playing() = macro_play_hooks{};
        install_front_end(previous);
        reset_macro_capture();
        reset_key_queue();
        test::core_test::TearDown();
    }
    // The list entry of a key with its modifier.
    static int entry_of(const char* text)
    {
        // Gives -1 for a text that is not in the list, so callers check the result before they use
        // it as an index.
        const auto& list = macro_key_list();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<int> queued()
    {
        std::vector<int> out;
        // Reading empties the queue: read moves round the ring until it meets write. A second call
        // therefore returns only what was queued since the first.
        for (key_queue& q = keys(); q.read != q.write; q.read = (q.read + 1) % key_queue::size)
            out.push_back(q.slots[static_cast<size_t>(q.read)]);
        return out;
    }
    held_keys_front_end fe;
    front_end* previous = nullptr;
};
}  // namespace

TEST_F(Macros, ACaptureOfCtrlF3IsStoredShownAndReadAtTheNextStart)
{
    ASSERT_EQ(macro_key_list().size(), 36u);
    const int entry = entry_of("CTRL-F3");
    ASSERT_GE(entry, 0);
    start_macro_capture(entry);
    EXPECT_TRUE(macro_capture_running());
    for (int k : {int('a'), int('b'), 0})
        record_macro_key(k);
    EXPECT_EQ(finish_macro_capture(), entry);
    EXPECT_FALSE(macro_capture_running());
    // The key codes are stored as decimal numbers with commas, and ENTER is code 0. In the value
    // name, c stands for CTRL and f3 for key 0x72.
    EXPECT_EQ(get("Software/QUOLAN/Settings", "macro_cf3"), "97,98,0");
    const key_macro* m = find_key_macro(0x72, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(describe_macro_keys(m->keys), "'a' 'b' ENTER");
    EXPECT_EQ(fe.message_boxes, 2);  // how to finish, then finished

    // The next start reads it back.
    reset_workstation_settings();
    load_registry_settings();
    m = find_key_macro(0x72, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->keys, (std::vector<int16_t>{97, 98, 0}));

    // Capturing nothing deletes it.
    start_macro_capture(entry);
    finish_macro_capture();
    EXPECT_EQ(find_key_macro(0x72, 2), nullptr);
    EXPECT_EQ(get("Software/QUOLAN/Settings", "macro_cf3"), "(none)");
}

TEST_F(Macros, MouseKeysCancelACaptureAndTheCaptureStopsAt200)
{
    start_macro_capture(0);
    record_macro_key('x');
    record_macro_key(key::control_click);
    EXPECT_FALSE(macro_capture_running());
    EXPECT_EQ(fe.log().back(), "message_box QUOLAN: Keyboard Macro Capture Cancelled!");
    start_macro_capture(0);
    for (int i = 0; i < 250; ++i)
        record_macro_key('a' + i % 26);
    // The last 50 of the 250 keys are not kept.
    EXPECT_EQ(macro_capture().keys.size(), 200u);
    // A long macro is stored whole: 200 codes need more than 515 characters.
    std::vector<int16_t> many(200, key::page_down);
    ASSERT_TRUE(store_key_macro(0x70, 1, many));
    // Each code is the two characters "-4" and all but the last have a comma: 200 x 3 - 1 = 599.
    // The description has eight letters and a blank for each key, less the last blank: 1799.
    EXPECT_EQ(get("Software/QUOLAN/Settings", "macro_sf1").size(), 200 * 3 - 1u);
    EXPECT_EQ(describe_macro_keys(many).size(), 200 * 9 - 1u);
}

TEST_F(Macros, DescriptionsNameTheKeys)
{
    EXPECT_EQ(describe_macro_keys({-1, -2, -4, -6, -7, -8, -9, -10, -11, -12, -14, -18, -25, -27, -33, -42}),
              "HOME PAGEUP PAGEDOWN HOTKEY UP DOWN RIGHT LEFT PRINT PRINTSCR STATUS MAIL BACKTAB EXITALL MENU FAV");
    // Several codes share the name HELP. A code with no name is shown as its number, as 127 and
    // -99 are.
    EXPECT_EQ(describe_macro_keys({-5, -15, -30, 8, 126, 127, -99}), "HELP HELP HELP BS '~' 127 -99");
    EXPECT_EQ(macro_value_name(0x7B, 3), "macro_csf12");
}

TEST_F(Macros, PlayingTypesIntoTheFieldAndQueuesTheRest)
{
    ASSERT_TRUE(store_key_macro(0x72, 2, {'a', 'b', 0, 'c'}));
    // Without a modifier, or a key without a macro, nothing is played.
    EXPECT_EQ(play_macro(0x72), 0);
    fe.shift = true;
    EXPECT_EQ(play_macro(0x74), 0);
    fe.shift = false;
    fe.ctrl = true;
    keys().input_mode = input_mode::field_edit;
    EXPECT_EQ(play_macro(0x72), 1);
    // The typing ends with ENTER, which reaches the field as a carriage return; the 'c' after it
    // has to wait in the queue.
    EXPECT_EQ(typed, "ab\r");
    EXPECT_EQ(queued(), (std::vector<int>{'c'}));
    // Outside a field everything is queued, and the wait is woken.
    ASSERT_TRUE(store_key_macro(0x73, 2, {-8, 'x'}));
    keys().input_mode = input_mode::window_wait;
    keys().event_flags = 0;
    EXPECT_EQ(play_macro(0x73), 1);
    EXPECT_EQ(keys().event_flags, key_event::other_key);
    EXPECT_EQ(queued(), (std::vector<int>{-8, 'x'}));
    // During a capture a macro key only rings the bell.
    start_macro_capture(1);
    const int beeps = fe.beeps;
    EXPECT_EQ(play_macro(0x72), 1);
    // The result is still 1, so the key counts as handled although nothing was played. The queue
    // was emptied by the check above, so anything in it now would come from this call.
    EXPECT_EQ(fe.beeps, beeps + 1);
    EXPECT_TRUE(queued().empty());
}
