// The message line, message boxes, acknowledgement and the OK button.
#include "base/textwin/screen.h"

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/key_queue.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
class Messages : public test::scripted_test {};
}  // namespace

TEST_F(Messages, AMessageLineIsAcknowledgedOnlyWhenItMustBe)
{
    get_std_window("main");
    set_message_line("first");
    EXPECT_EQ(fe.status_text, "first");
    EXPECT_EQ(messages_state().msg_state, -1);
    EXPECT_EQ(messages_state().message_copy, "first");
    set_message_line("second");  // the first just goes
    EXPECT_EQ(fe.message_boxes, 0);
    messages_state().msg_state = 1;  // the caller wants it seen
    set_message_line("third");
    EXPECT_EQ(fe.message_boxes, 1);
    const std::vector<std::string>& log = fe.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "message_box QUOLAN-Vy: second"), log.end());
    EXPECT_EQ(fe.status_text, "third");
    clear_message_line();
    EXPECT_EQ(fe.status_text, "");
    EXPECT_EQ(messages_state().msg_state, 0);
    EXPECT_EQ(messages_state().message_copy, "");
    // The copy keeps 99 characters.
    set_message_line(std::string(150, 'x').c_str());
    EXPECT_EQ(messages_state().message_copy.size(), 99u);
}

TEST_F(Messages, NotInteractiveMessagesGoToTheLineAndAreNeverAcknowledged)
{
    messages_state().no_input_mode = 1;
    show_message_fmt("Record %d not found", 12);
    EXPECT_EQ(fe.status_text, "Record 12 not found");
    EXPECT_EQ(fe.message_boxes, 0);
    EXPECT_EQ(messages_state().msg_state, 0);
    messages_state().msg_state = 1;
    EXPECT_EQ(ack_message(), -1);
    EXPECT_EQ(messages_state().msg_state, 0);
    // Interactive, the message opens a pop-up with OK.
    messages_state().no_input_mode = 0;
    std::string shown;
    fe.run([&] { shown = fe.screen_text(); }).key(key::enter);
    show_message_ack("%s", "Saved");
    EXPECT_NE(shown.find("Saved"), std::string::npos) << shown;
    EXPECT_TRUE(fe.script_done());
}

TEST_F(Messages, TheStatusPaneKeepsAMessageWhenAsked)
{
    get_std_window("main");
    gui_status_text("Error in field", 1, 0);
    gui_status_text("help for the field", 0, 1);
    EXPECT_EQ(fe.status_text, "Error in field");
    gui_status_text("help for the field", 0, 0);
    EXPECT_EQ(fe.status_text, "help for the field");
    // The pane is restyled only when the style changes.
    fe.clear_log();
    gui_status_text("again", 0, 0);
    EXPECT_TRUE(fe.log().empty());
}

TEST_F(Messages, TheOkButtonStandsAtTheBottomRightAndWaits)
{
    win_rec* w = new_window(nullptr, 0, 6, 30, 2, 2);
    open_window(w, "done");
    screen_obj* screen_ok = new_screen_obj(obj_type::button, w, 0x7f000001, 0, 1, 6, 0, 0);
    show_screen_obj(screen_ok, "OK", 0);
    uint32_t flags_while_waiting = 0;
    uint32_t waiting_on = 0;
    std::string bottom;
    fe.run([&] {
        flags_while_waiting = screen_ok->flags;
        waiting_on = w->current_obj ? w->current_obj->id : 0;
        bottom = fe.window_picture(w)[5];
    });
    fe.key(key::up).key(key::enter);  // other keys leave the button waiting
    EXPECT_EQ(wait_ok_button(w), 0);
    EXPECT_TRUE(flags_while_waiting & obj_flag::disabled);
    EXPECT_EQ(waiting_on, 0x7f000003u);  // the button shown with the focus, not the screen's own
    EXPECT_FALSE(screen_ok->flags & obj_flag::disabled);
    // Eight columns wide, its right end one column before the window's.
    EXPECT_EQ(bottom, std::string(21, ' ') + "OK       ");
    // The button is gone afterwards.
    EXPECT_EQ(find_screen_obj(w, obj_type::button, 0x7f000003, -1, -1), nullptr);

    fe.key(key::home);
    EXPECT_EQ(wait_ok_button(w), -1);
    textwin_hook_table().request_help = [] { return -1; };  // help hands the key on
    fe.key(key::help);
    EXPECT_EQ(wait_ok_button(w), -5);
}

TEST_F(Messages, ANarrowWindowGetsAMessageBoxInsteadOfAButton)
{
    win_rec* w = new_window(nullptr, 0, 3, 3, 0, 0);
    open_window(w, "narrow");
    std::string shown;
    fe.run([&] { shown = fe.screen_text(); }).key(key::enter);
    EXPECT_EQ(wait_ok_button(w), 0);
    EXPECT_NE(shown.find("Press OK to continue"), std::string::npos) << shown;
    EXPECT_EQ(fe.log().back(), "close QUOLAN-Vy");
    messages_state().batch_mode = true;
    EXPECT_EQ(wait_ok_button(w), -1);
}

TEST_F(Messages, TheProductTitleNamesTheMessageBoxes)
{
    set_product_title("Stock Control");
    EXPECT_EQ(fe.log().back(), "title Stock Control");
    fe.clear_log();
    set_product_title("Stock Control");  // unchanged: nothing
    EXPECT_TRUE(fe.log().empty());
    set_product_title(std::string(40, 'T').c_str());
    EXPECT_EQ(messages_state().product_title, std::string(29, 'T'));
    set_product_title("");
    EXPECT_EQ(messages_state().product_title, "QUOLAN-Vy");
}
