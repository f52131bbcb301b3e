// The development tools in a window of the windowed front end: the text
// edit window writes what was typed and saved; the development menu lists
// its source directory, and its refusals and notes reach the status line;
// the table tool's last message is acknowledged in a box before its window
// closes; the program generator's usage waits in its window. Each main
// screen is painted whole inside the frame.
#include <QPlainTextEdit>
#include <QTest>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "devtools/edit_window.h"
#include "devtools/gen_state.h"
#include "devtools/man_state.h"
#include "devtools/object_tool.h"
#include "frame_checks.h"
#include "frontend/qt/controls.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

class DevtoolsWindows : public HostedRun {
protected:
    void TearDown() override
    {
        use_program_messages(engine_message_table());
        HostedRun::TearDown();
    }
    // The text box of the edit window's field.
    static QPlainTextEdit* edit_box()
    {
        for (win_rec* w = quo::screen().active; w; w = w->parent)
            for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::edit_field)
                    if (CControlLink* l = link_of(o->ctrl))
                        return dynamic_cast<QPlainTextEdit*>(l->widget);
        return nullptr;
    }
    // A dictionary naming customer, a text file.
    bool with_dictionary()
    {
        return write_embedded_dictionary({object_row("customer", 1, 4, 'T', "dcust"),
                                          field_row("custno", 1, 0x20C0, 'N', 4), record_row(1, 1, 0),
                                          key_row(1, 1, 0, {1})});
    }
    // The keys given one at each wait, Escape after them; the frame as it
    // was at every wait, the texts of the message boxes answered.
    int run_with_keys(const std::vector<int>& keys, std::vector<std::string> args, int (*main)(int, char**))
    {
        looks.clear();
        boxes.clear();
        size_t waits = 0;
        gui().at_wait = [&](const char* kind) {
            if (std::string(kind) != "message box")
                looks.push_back(look_at_frame());
            press_at(kind, waits < keys.size() ? keys[waits] : key::escape, &boxes);
            ++waits;
        };
        return run_hosted(std::move(args), main);
    }
    std::vector<frame_look> looks;
    std::vector<std::string> boxes;
};

TEST_F(DevtoolsWindows, ATextTypedAndSavedIsWritten)
{
    write("note.txt", "");
    int waits = 0;
    frame_look edit;
    gui().at_wait = [&](const char*) {
        switch (++waits) {
        case 1:  // the edit field: a line typed, then Escape
            edit = look_at_frame();
            if (QPlainTextEdit* box = edit_box()) {
                QTest::keyClicks(box, "typed here");
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                put_key(key::escape, 0);
            }
            break;
        case 2:  // the button row: Enter on Save, the first button
            put_key(key::carriage_return, 0);
            break;
        default:
            put_key(key::escape, 0);
        }
    };
    EXPECT_EQ(run_hosted({"note.txt"}, edit_main), 0);
    EXPECT_EQ(read_all(root_ / "note.txt"), "typed here\n");
    expect_all_shown(edit, "the edit window");
    save_for_docs(edit, "quoed.png");
}

TEST_F(DevtoolsWindows, TheDevelopmentMenuListsItsDirectoryUntilEscape)
{
    registered(9, "", 4);
    fs::create_directories(root_ / "src");
    write("src/prog.spl", "x\n");
    EXPECT_EQ(run_with_keys({}, {"-s", (root_ / "src").string()}, man_main), 0);
    ASSERT_FALSE(looks.empty());
    const frame_look& first = looks.front();
    EXPECT_TRUE(shows(first, "prog"));
    EXPECT_EQ(first.status, "Choose a file with the arrow keys or the mouse, then a command");
    expect_all_shown(first, "the development menu");
    save_for_docs(first, "quoman.png");
}

// What a command says on the message line stays in the status line until
// the next key: a refusal for missing rights, and where a background
// job's output goes.
TEST_F(DevtoolsWindows, TheDevelopmentMenusMessagesReachTheStatusLine)
{
    fs::create_directories(root_ / "src");
    write("src/prog.spl", "x\n");
    write("src/query.enq", "select a from t\n");
    // The background job tool's stand-in: started, nothing more.
    write("bin/quobatch", "#!/bin/sh\nexit 0\n");
    fs::permissions(root_ / "bin" / "quobatch", fs::perms(0755));
    const struct {
        int flags;       // the operator's rights
        const char* file;  // the name the cursor is put on
        int command;     // the command's key
        const char* said;
    } cases[] = {
        {0, "query", 'e', "Sorry, you do not have permission to develop 4GL applications"},  // Edit, mode E
        {4, "prog", 't', "Output will be in mail"},                                            // Tcomp
    };
    for (const auto& c : cases) {
        registered(9, "", c.flags);
        // Down from [..] to the file, then the command.
        EXPECT_EQ(run_with_keys({key::down, c.command}, {"-s", (root_ / "src").string()}, man_main), 0) << c.said;
        ASSERT_GE(looks.size(), 3u) << c.said;
        EXPECT_EQ(looks[2].status, c.said);
    }
}

TEST_F(DevtoolsWindows, TheTableToolsLastMessageIsAcknowledgedBeforeItsWindowCloses)
{
    if (!with_dictionary())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    registered(9, "", 4);
    const std::string file = (root_ / "dcust").string();
    // (C)reate, then Yes in the confirm box.
    EXPECT_EQ(run_with_keys({'C', key::carriage_return}, {"-o", "customer"}, object_main), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(boxes, std::vector<std::string>{"File '" + file + "' created"});
    ASSERT_FALSE(looks.empty());
    expect_all_shown(looks.front(), "the table tool");
    save_for_docs(looks.front(), "quoobject.png");
    // (D)elete, then Yes.
    EXPECT_EQ(run_with_keys({'D', key::carriage_return}, {"-o", "customer"}, object_main), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(boxes, std::vector<std::string>{"File '" + file + "' deleted"});
}

TEST_F(DevtoolsWindows, TheProgramGeneratorsUsageWaitsInItsWindow)
{
    // A dictionary named, not opened: the usage comes first.
    setenv("QUODICT", (root_ / "dict").string().c_str(), 1);
    dictionary_written_ = true;
    EXPECT_EQ(run_with_keys({}, {}, gen_main), -1);
    ASSERT_EQ(looks.size(), 1u);
    const frame_look& usage = looks.front();
    EXPECT_TRUE(shows(usage, "QUOGEN USAGE"));
    EXPECT_TRUE(shows(usage, "- Query by form"));
    expect_all_shown(usage, "the program generator's usage");
}

TEST_F(DevtoolsWindows, TheProgramGeneratorsChooserShowsTheDictionary)
{
    if (!with_dictionary())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    EXPECT_EQ(run_with_keys({}, {"-v"}, gen_main), 0);
    ASSERT_FALSE(looks.empty());
    const frame_look& chooser = looks.front();
    EXPECT_TRUE(shows(chooser, "customer"));
    expect_all_shown(chooser, "the program generator's chooser");
    save_for_docs(chooser, "quogen.png");
}

}  // namespace
}  // namespace quo::testing
