// Entering fields in a window: the results of an entry, the keys that end
// it, a paste of several fields, clicks on buttons while a field is
// edited, and the date calendar.
#include "qt_fixture.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "frontend/core/field_rules.h"
#include "frontend/core/key_macros.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/field_button.h"
#include "frontend/qt/themed_button.h"

using namespace quo;

namespace {
// On an edit field the bit 0x100000 does something else than on a button: the look-up test passes
// it to field() and gets a field button beside the text.
constexpr uint32_t chosen_by_click = 0x100000, date_field = 0x200000, password = 0x4000000;

// Gives each test a fresh open window and helpers that place objects in it. Buttons take ten
// columns from column 2 and fields begin at column 12, so a field and a button can sit side by
// side without overlapping.
class FieldEntry : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
        w = new_window(nullptr, 0, 10, 50, 2, 4);
        ASSERT_NE(w, nullptr);
        open_window(w, "Entry");
        settle();
    }
    screen_obj* field(uint32_t id, int row, const char* text, uint32_t flags = 0, int width = 20)
    {
        screen_obj* o = new_screen_obj(obj_type::edit_field, w, id, flags, 1, width, row, 12);
        show_screen_obj(o, text, 0);
        return o;
    }
    screen_obj* button(uint32_t id, int row, const char* text, uint32_t flags = chosen_by_click)
    {
        screen_obj* o = new_screen_obj(obj_type::button, w, id, flags, 1, 10, row, 2);
        show_screen_obj(o, text, 0);
        return o;
    }
    // Gives null for a field of several lines, whose widget is a QPlainTextEdit; such a field is
    // reached through widget_of and a cast of its own.
    static QLineEdit* line_of(screen_obj* o) { return dynamic_cast<QLineEdit*>(link_of(o->ctrl)->widget); }
    static QWidget* widget_of(screen_obj* o) { return link_of(o->ctrl)->widget; }
    // One entry: the result, and the text it gave when it gave one.
    int enter(screen_obj* o, int mode, std::string* given = nullptr, int length = 20)
    {
        // The buffer must stay larger than any length a test passes; the largest here is 20.
        char buffer[64] = {};
        const int n = gui_accept_field(o, buffer, length, mode);
        // A positive result is read as a count of characters, 0 as an unchanged text. Tests that
        // expect a key as the result therefore pass no string for the text.
        if (given)
            *given = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
        return n;
    }
    win_rec* w = nullptr;
};
}  // namespace

TEST_F(FieldEntry, AnUnchangedTextAnEmptiedOneAndEsc)
{
    screen_obj* f = field(1, 1, "abc");
    QLineEdit* edit = line_of(f);
    ASSERT_NE(edit, nullptr);
    // The steps are set before the first entry because gui_accept_field does not return until
    // something ends its wait. Each step serves one wait, in order, so the four steps here match
    // the four calls of enter below.
    at_waits({[edit](const char* kind) {
                  EXPECT_STREQ(kind, "field");
                  EXPECT_TRUE(edit->hasSelectedText());  // the text is selected at the start
                  QTest::keyClick(edit, Qt::Key_Return);
              },
              [edit](const char*) { QTest::keyClick(edit, Qt::Key_Return); },
              [edit](const char*) {
                  // One Backspace empties the whole field, since its text is selected when the
                  // entry starts.
                  QTest::keyClick(edit, Qt::Key_Backspace);
                  QTest::keyClick(edit, Qt::Key_Tab);
              },
              [edit](const char*) {
                  QTest::keyClicks(edit, "xyz");
                  QTest::keyClick(edit, Qt::Key_Escape);
              }});
    std::string text;
    EXPECT_EQ(enter(f, 0), 0);
    // The text is just as unchanged as in the entry before, but mode 0x1 asks for it anyway: the
    // result is 3, the length of "abc", instead of 0.
    EXPECT_EQ(enter(f, 0x1, &text), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(enter(f, 0, &text), 1);  // a cleared field is one blank
    EXPECT_EQ(text, " ");
    // The entry before emptied the field, so "abc" is put back to give Escape a text to restore
    // once "xyz" has been typed over it.
    gui_change_obj(f, 0, 0, -1, -1, 0, 0, "abc");
    EXPECT_EQ(enter(f, 0), key::home);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(keys().input_mode, 0u);
}

TEST_F(FieldEntry, DownLeavesItsKeyForTheNextWaitAndTheLengthIsTheCallers)
{
    screen_obj* f = field(1, 1, "abc");
    QLineEdit* edit = line_of(f);
    at_waits({[edit](const char*) {
                  // End drops the selection, so the typing is added to "abc" and does not replace
                  // it. That makes "abcdefgh", eight characters, of which the caller's length of 6
                  // leaves "abcdef".
                  QTest::keyClick(edit, Qt::Key_End);
                  QTest::keyClicks(edit, "defgh");
                  QTest::keyClick(edit, Qt::Key_Down);
              },
              [edit](const char*) { QTest::keyClick(edit, Qt::Key_Down); }});
    std::string text;
    reset_input_events();
    EXPECT_EQ(enter(f, 0x10, &text, 6), 6);  // never more than the length
    EXPECT_EQ(text, "abcdef");
    EXPECT_EQ(events().pending, screen_event::down);
    EXPECT_EQ(keys().read, keys().write);  // the key went to the runtime once
    // Unchanged, Down ends a field of vertical navigation as Enter does.
    EXPECT_EQ(enter(f, 0x20), 0);
}

TEST_F(FieldEntry, APasteOfThreeWordsFillsThreeFields)
{
    screen_obj* f1 = field(1, 1, "");
    screen_obj* f2 = field(2, 2, "");
    screen_obj* f3 = field(3, 3, "");
    QApplication::clipboard()->setText(QStringLiteral("w1\tw2\nw3"));
    // Two steps serve three entries: the second field takes its word from the pending paste and
    // never waits. A tab and a line break both part the words, and "w3", with nothing after it,
    // stays in its field until Enter.
    at_waits({[f1](const char*) {
                  auto* e = dynamic_cast<CEditField*>(link_of(f1->ctrl));
                  e->paste_clipboard();
              },
              [f3](const char*) { QTest::keyClick(line_of(f3), Qt::Key_Return); }});
    std::string a, b, c;
    EXPECT_EQ(enter(f1, 0, &a), 2);
    EXPECT_TRUE(gui().paste_pending);
    EXPECT_EQ(enter(f2, 0, &b), 2);
    EXPECT_EQ(enter(f3, 0, &c, 20), 2);  // the last word, then the wait for Enter
    EXPECT_EQ(a + b + c, "w1w2w3");
    EXPECT_FALSE(gui().paste_pending);
}

TEST_F(FieldEntry, ClicksOnButtonsWhileAFieldIsEdited)
{
    screen_obj* f = field(1, 1, "abc");
    screen_obj* ok = button(ok_button_id, 6, "OK");
    screen_obj* other = button(77, 7, "Other");
    QLineEdit* edit = line_of(f);
    at_waits({[edit, ok](const char*) {
                  QTest::keyClick(edit, Qt::Key_End);
                  QTest::keyClicks(edit, "de");
                  QTest::mouseClick(widget_of(ok), Qt::LeftButton);
              },
              [edit, other](const char*) {
                  QTest::keyClick(edit, Qt::Key_End);
                  QTest::keyClicks(edit, "x");
                  QTest::mouseClick(widget_of(other), Qt::LeftButton);
              }});
    reset_input_events();
    std::string text;
    // A click on OK accepts the field like a key that ends it: "abc" and "de" give 5 characters,
    // and the click itself is left in the events for the caller.
    EXPECT_EQ(enter(f, 0x10, &text), 5);
    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(events().pending, screen_event::ok_click);
    EXPECT_EQ(events().clicked_control, ok_button_id);
    // A click on another button returns control_click in place of a text, and the field goes back
    // to "abcde", which the entry before had stored.
    EXPECT_EQ(enter(f, 0x10), key::control_click);
    EXPECT_EQ(events().clicked_control, 77u);
    // The row is counted on the screen, not in the window: the button's row 7 plus the window's
    // row 2 gives 9.
    EXPECT_EQ(events().clicked_row, 7 + 2);
    EXPECT_EQ(edit->text(), QStringLiteral("abcde"));  // the typing is dropped
}

TEST_F(FieldEntry, TheCalendarOfADateField)
{
    screen_obj* f = field(1, 1, "5-mar-04", date_field);
    QLineEdit* edit = line_of(f);
    QCalendarWidget* shown = nullptr;
    at_waits({[&](const char*) {
        // The button has to be fetched inside the wait, as it exists only while the field is being
        // entered.
        CFieldButton* b = current_field_button();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry().left(), f->pixel_left + f->pixel_width + 1);
        QTest::keyClick(edit, Qt::Key_F2);  // F2 opens it as a click does
        ASSERT_NE(b->calendar, nullptr);
        shown = b->calendar;
        EXPECT_EQ(shown->selectedDate(), QDate(2004, 3, 5));
        // Choosing a date ends the entry with no further key. The two-digit year of the old text
        // was read as 2004, while the new text is written with four digits and a capital month, 11
        // characters in all.
        b->calendar->date_chosen(QDate(2010, 6, 17));
    }});
    std::string text;
    EXPECT_EQ(enter(f, 0, &text), 11);
    EXPECT_EQ(text, "17-JUN-2010");
    EXPECT_EQ(current_field_button(), nullptr);  // it lives for one entry
}

TEST_F(FieldEntry, AFieldButtonOfALookUpIsTheHelpKey)
{
    screen_obj* f = field(1, 1, "x", 0x100000);
    at_waits({[](const char*) { current_field_button()->click(); }});
    EXPECT_EQ(enter(f, 0), key::help);
}

TEST_F(FieldEntry, NothingTypedIntoAPasswordFieldIsCaptured)
{
    screen_obj* secret = field(1, 1, "", password);
    screen_obj* plain = field(2, 2, "");
    ASSERT_EQ(line_of(secret)->echoMode(), QLineEdit::Password);
    // The capture is on before both entries and the password comes first, so captured letters of
    // it would stand ahead of 'o' and 'k' in the list.
    macro_capture().target = 1;  // capturing for SHIFT-F1
    at_waits({[secret](const char*) {
                  QTest::keyClicks(line_of(secret), "pw");
                  QTest::keyClick(line_of(secret), Qt::Key_Return);
              },
              [plain](const char*) {
                  QTest::keyClicks(line_of(plain), "ok");
                  QTest::keyClick(line_of(plain), Qt::Key_Return);
              }});
    enter(secret, 0);
    enter(plain, 0);
    EXPECT_EQ(macro_capture().keys, (std::vector<int16_t>{'o', 'k', 0}));
    reset_macro_capture();
}

TEST_F(FieldEntry, AWaitEnteredInsideAFieldsWaitEndsItInterrupted)
{
    screen_obj* outer = field(1, 1, "abc");
    screen_obj* inner = field(2, 2, "def");
    // 99 is a result the inner entry should not give, so the 0 checked below shows that it ran and
    // ended unchanged.
    int inner_result = 99;
    // The outer wait runs this step, which starts a second entry; that entry's own wait takes the
    // next step. When the inner one returns, the outer one ends without any key of its own and
    // keeps its text.
    at_waits({[&](const char*) { inner_result = enter(inner, 0); },  // a dialog's wait, say
              [inner](const char*) { QTest::keyClick(line_of(inner), Qt::Key_Return); }});
    EXPECT_EQ(enter(outer, 0), key::interrupted);
    EXPECT_EQ(inner_result, 0);
    EXPECT_EQ(line_of(outer)->text(), QStringLiteral("abc"));
}

TEST_F(FieldEntry, AFieldOfSeveralLinesKeepsEnterAndTab)
{
    // A height of 3 lines is what makes this field a QPlainTextEdit.
    screen_obj* notes = new_screen_obj(obj_type::edit_field, w, 5, 0, 3, 20, 4, 12);
    show_screen_obj(notes, "", 0);
    screen_obj* ok = button(ok_button_id, 8, "OK");
    auto* box = dynamic_cast<QPlainTextEdit*>(widget_of(notes));
    ASSERT_NE(box, nullptr);
    at_waits({[box, ok](const char*) {
        QTest::keyClicks(box, "a");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "b");
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::keyClicks(box, "c");
        // Enter and Tab go into the text here, so the click on OK is what ends the entry. The line
        // break and the tab count as one character each, which makes 5 with the three letters.
        QTest::mouseClick(widget_of(ok), Qt::LeftButton);
    }});
    reset_input_events();
    std::string text;
    const int n = enter(notes, 0, &text);
    EXPECT_EQ(text, "a\nb\tc");
    EXPECT_EQ(n, 5);
    EXPECT_EQ(events().pending, screen_event::ok_click);
}
