// Field groups through the scripted front end: fields entered with ENTER,
// moved between with arrows and clicks, validated by their checks, finished
// with PAGEDOWN or by a check, and escaped.
#include "base/textwin/field_groups.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/textwin/hooks.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::scripted_test;

namespace {
std::vector<std::string> checked;  // "<field>:<text>" for every check run
std::vector<int> actions;

// The name may not stay empty; "done" finishes the group.
int check_name(char* text)
{
    checked.push_back(std::string("name:") + text);
    if (!*text)
        return field_check::mandatory;
    return std::strcmp(text, "done") == 0 ? field_check::finish : field_check::accepted;
}
// The code may not stay empty; "??" keeps the user on it.
int check_code(char* text)
{
    checked.push_back(std::string("code:") + text);
    if (!*text)
        return field_check::mandatory;
    return std::strcmp(text, "??") == 0 ? -1 : field_check::accepted;
}
int record_action(int index)
{
    actions.push_back(index);
    return 0;
}

class FieldGroups : public scripted_test {
protected:
    void SetUp() override
    {
        scripted_test::SetUp();
        checked.clear();
        actions.clear();
        window = get_std_window("form");
        // Name on row 2; code and note side by side on row 3.
        fields[0].row = 2;
        fields[0].column = 10;
        fields[0].text = name;
        fields[0].buffer_size = sizeof name;
        fields[0].check = check_name;
        fields[0].help = MSG_HINT_FIND;
        fields[1].row = 3;
        fields[1].column = 10;
        fields[1].text = code;
        fields[1].buffer_size = sizeof code;
        fields[1].check = check_code;
        fields[2].row = 3;
        fields[2].column = 30;
        fields[2].text = note;
        fields[2].buffer_size = sizeof note;
    }
    int enter(int button_mode = 0) { return enter_field_group(window, fields, 3, button_mode); }
    std::string line(int row) const
    {
        std::string l = fe.window_picture(window)[row];
        l.erase(l.find_last_not_of(' ') + 1);
        return l;
    }
    bool popup_opened() const
    {
        return std::find(fe.log().begin(), fe.log().end(), "open QUOLAN-Vy") != fe.log().end();
    }

    win_rec* window = nullptr;
    char name[11] = "";
    char code[6] = "";
    char note[9] = "";
    group_field fields[3];
};
}  // namespace

TEST_F(FieldGroups, FieldsAreEnteredInTurnAndShowTheirValues)
{
    std::strcpy(note, "old");
    fe.type("Smith  ").key(key::enter).type("AB").key(key::enter).key(key::enter);
    EXPECT_EQ(enter(), 0);  // past the last field
    EXPECT_STREQ(name, "Smith");  // trailing blanks go
    EXPECT_STREQ(code, "AB");
    EXPECT_STREQ(note, "old");  // ENTER keeps a value
    EXPECT_EQ(checked, (std::vector<std::string>{"name:Smith", "code:AB"}));
    EXPECT_EQ(line(2), "          Smith_____");
    EXPECT_EQ(line(3), "          AB___               old_____");
    EXPECT_TRUE(fe.script_done());
}

TEST_F(FieldGroups, EscapeKeepsWhatWasEnteredInTheFieldsLeft)
{
    fe.type("Jones").key(key::enter).type("XY").key(key::home);
    EXPECT_EQ(enter(), key::home);
    EXPECT_STREQ(name, "Jones");
    EXPECT_STREQ(code, "");
    EXPECT_EQ(line(3).substr(0, 15), "          _____");
    fe.key(key::page_up);
    EXPECT_EQ(enter(), key::home);
}

TEST_F(FieldGroups, AMandatoryFieldStopsTheUserWithAMessage)
{
    std::string shown;
    fe.key(key::enter).run([&] { shown = fe.screen_text(); }).key(key::enter);  // OK on the message
    fe.type("Lee").key(key::enter).type("??").key(key::enter).type("C1").key(key::enter).key(key::enter);
    EXPECT_EQ(enter(), 0);
    EXPECT_NE(shown.find("Data Mandatory"), std::string::npos) << shown;
    // A negative answer keeps the user on the field without a word.
    EXPECT_EQ(checked, (std::vector<std::string>{"name:", "name:Lee", "code:??", "code:C1"}));
    EXPECT_STREQ(code, "C1");
}

TEST_F(FieldGroups, FinishingValidatesTheFieldsThatFollow)
{
    // A check answering "finish": the other fields are only validated.
    std::strcpy(code, "K9");
    fe.type("done").key(key::enter);
    EXPECT_EQ(enter(), key::page_down);
    EXPECT_EQ(checked, (std::vector<std::string>{"name:done", "code:K9"}));
    EXPECT_TRUE(fe.script_done());

    // A mandatory field stops the finish, without a message, and entry
    // resumes there.
    checked.clear();
    code[0] = '\0';
    fe.type("done").key(key::enter).type("Q").key(key::enter).key(key::enter);
    EXPECT_EQ(enter(), 0);
    EXPECT_EQ(checked, (std::vector<std::string>{"name:done", "code:", "code:Q"}));
    EXPECT_FALSE(popup_opened());

    // PAGEDOWN after typing, or on an unchanged field, finishes too.
    checked.clear();
    fe.type("Bob").key(key::page_down);
    EXPECT_EQ(enter(), key::page_down);
    EXPECT_STREQ(name, "Bob");
    EXPECT_EQ(checked, (std::vector<std::string>{"name:Bob", "code:Q"}));
    fe.key(key::end);
    EXPECT_EQ(enter(), key::page_down);
}

TEST_F(FieldGroups, ArrowsAndClicksMoveBetweenFields)
{
    std::strcpy(name, "Ann");
    std::strcpy(code, "C");
    // DOWN from the name goes to the code below it (the nearer column),
    // RIGHT to the note, UP back to the name.
    fe.key(key::down).key(key::right).key(key::up).type("Bea").key(key::enter);
    fe.key(key::enter).type("n1").key(key::enter);
    EXPECT_EQ(enter(), 0);
    EXPECT_STREQ(name, "Bea");
    EXPECT_STREQ(note, "n1");
    EXPECT_EQ(checked, (std::vector<std::string>{"name:Bea", "code:C"}));

    // A click on a cell of the note field enters it; its help is not posted.
    checked.clear();
    std::string help_seen = "unset";
    fe.click_cell(3, 32).run([&] { help_seen = fe.status_text; }).type("n2").key(key::enter);
    EXPECT_EQ(enter(), 0);
    EXPECT_STREQ(note, "n2");
    EXPECT_EQ(help_seen, "");
    EXPECT_TRUE(checked.empty());
}

TEST_F(FieldGroups, AFieldCarriesItsHelpText)
{
    fe.key(key::home);
    EXPECT_EQ(enter(), key::home);
    const screen_obj* o = find_screen_obj(window, obj_type::edit_field, 0, 2, 10);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->help_text, nullptr);
    EXPECT_STREQ(o->help_text, "Find a record");
}

TEST_F(FieldGroups, SkippedFieldsAreShownAndHiddenOnesNever)
{
    int32_t skipped = 0, hidden = -1;
    std::strcpy(code, "SK");
    std::strcpy(note, "secret");
    std::strcpy(name, "Ann");
    fields[1].state = &skipped;
    fields[2].state = &hidden;
    fe.key(key::enter);
    EXPECT_EQ(enter(), 0);
    // The skipped code shows its value; where the hidden note stands the
    // screen shows nothing at all, not even an empty field.
    EXPECT_EQ(line(3), "          SK___");
    EXPECT_EQ(checked, (std::vector<std::string>{"name:Ann"}));
    // The hidden field's object exists all the same, without a control.
    const screen_obj* o = find_screen_obj(window, obj_type::edit_field, 0, 3, 30);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ctrl, nullptr);
}

TEST_F(FieldGroups, InButtonModeOnlyBackwardMovesLeaveAField)
{
    std::strcpy(name, "Ann");
    std::strcpy(code, "C");
    fe.beeps = 0;
    // UP on the first field and DOWN anywhere ring the bell; BACKTAB goes
    // back. The note has no check: it is mandatory.
    fe.key(key::up).key(key::enter).key(key::down).shift_key(key::tab).key(key::enter).key(key::enter);
    std::string shown;
    fe.key(key::enter).run([&] { shown = fe.screen_text(); }).key(key::enter).type("n").key(key::enter);
    EXPECT_EQ(enter(1), 0);
    EXPECT_EQ(fe.beeps, 3);  // the message of the empty note rings too
    EXPECT_EQ(checked, (std::vector<std::string>{"name:Ann", "name:Ann", "code:C"}));
    EXPECT_NE(shown.find("Data mandatory"), std::string::npos) << shown;
    EXPECT_STREQ(note, "n");
}

TEST_F(FieldGroups, TheHelpKeyRunsTheFieldsAction)
{
    fields[0].action = record_action;
    fe.key(key::help).type("Zed").key(key::enter).key(key::home);
    EXPECT_EQ(enter(), key::home);
    EXPECT_EQ(actions, (std::vector<int>{0}));
    EXPECT_STREQ(name, "Zed");
    // Without an action the key only rings the bell.
    textwin_hook_table().request_help = [] { return -1; };
    fe.beeps = 0;
    fe.key(key::enter).key(key::text_double_click).key(key::home);
    EXPECT_EQ(enter(), key::home);
    EXPECT_EQ(fe.beeps, 1);
}

TEST_F(FieldGroups, MovementFollowsRowsAndColumns)
{
    // Reading order: name (2,10), code (3,10), note (3,30).
    EXPECT_EQ(field_next(fields, 3, 0), 1);
    EXPECT_EQ(field_next(fields, 3, 2), 0);
    EXPECT_EQ(field_prev(fields, 3, 0), 2);
    EXPECT_EQ(field_prev(fields, 3, 2), 1);
    EXPECT_EQ(field_down(fields, 3, 0), 1);
    EXPECT_EQ(field_down(fields, 3, 2), 0);  // from the bottom row: the top, nearest column
    EXPECT_EQ(field_up(fields, 3, 2), 0);
    EXPECT_EQ(field_up(fields, 3, 0), 1);  // from the top: the bottom row, nearest column
    int32_t skipped = 0;
    fields[1].state = &skipped;
    EXPECT_EQ(field_down(fields, 3, 0), 2);
    EXPECT_EQ(field_next(fields, 3, 0), 1);  // reading order ignores the states
}
