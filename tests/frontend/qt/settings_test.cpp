// The workstation's settings dialogs through their commands and windows:
// what each stores, what the next start takes from it, and the refusals.
#include "modal_steps.h"
#include "qt_fixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <sys/stat.h>

#include "base/textwin/workstation.h"
#include "frontend/core/calculator.h"
#include "frontend/core/environment_list.h"
#include "frontend/core/key_macros.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/settings_dialogs.h"

using namespace quo;
using test::accept_box;
using test::later;
using test::modal_child;

namespace {
// Works the settings dialogs through their widgets and checks what reaches the registry, the
// running settings and the next start. A dialog holds its caller until it closes, so the steps
// must be given to on_kinds before the dialog is run; at each wait the step listed for that kind
// is handed to later, and it finds its widgets by name through modal_child. Tests that ask about
// the next start call stop and start again over the same registry directory. Message boxes are
// answered through accept_box, and their texts are compared in boxes.
class SettingsDialogs : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        reset_calculator();
        reset_macro_capture();
        start();
    }
    // Steps by the kind of the dialog or box that comes; unknown kinds pass.
    void on_kinds(std::map<std::string, std::function<void()>> steps)
    {
        // Replaces the whole map, so steps of an earlier call are gone. The map is a member
        // because the hook reads it after this method has returned, and a test may change a single
        // kind between two dialogs.
        kind_steps = std::move(steps);
        gui().at_wait = [this](const char* kind) {
            // Looked up anew at every wait, so a step runs again each time its kind comes back.
            auto it = kind_steps.find(kind);
            if (it != kind_steps.end())
                later(it->second);
        };
    }
    std::string user(const char* key, const char* name)
    {
        std::string v;
        return read_user_value_of(key, name, v) ? v : "(none)";
    }
    static bool read_user_value_of(const char* key, const char* name, std::string& v)
    {
        platform::reg_value r;
        if (platform::read_registry_value(platform::reg_root::current_user, key, name, r) != 0)
            return false;
        v = r.text;
        return true;
    }
    static QListWidgetItem* item_named(QListWidget* list, const char* text)
    {
        // Null means the list does not offer the text; the font test uses that as its answer.
        const QList<QListWidgetItem*> found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    win_rec* field_window()
    {
        win_rec* w = new_window(nullptr, 0, 6, 40, 2, 2);
        open_window(w, "Field");
        return w;
    }
    std::map<std::string, std::function<void()>> kind_steps;
    std::vector<std::string> boxes;
};
}  // namespace

TEST_F(SettingsDialogs, TheNormalFontIsStoredAndSetsTheCellsOfTheNextStart)
{
    // Starts as true so that the check below fails if the step never ran.
    bool mono_offered = true;
    on_kinds({{"fonts", [&] {
                   auto* faces = modal_child<QListWidget>("TypeFace");
                   mono_offered = item_named(faces, "Liberation Mono") != nullptr;
                   faces->setCurrentItem(item_named(faces, "Liberation Serif"));
                   auto* sizes = modal_child<QListWidget>("Size");
                   sizes->setCurrentItem(item_named(sizes, "20"));
                   modal_child<QPushButton>("OK")->click();
               }}});
    ASSERT_EQ(run_fonts_dialog(false), QDialog::Accepted);
    EXPECT_FALSE(mono_offered);  // no fixed-pitch face for the normal font
    EXPECT_EQ(user("Software/QUOLAN/Settings", "font_norm"), "Liberation Serif,20,400,1,34,0");
    // Taken after the dialog but before the restart: the height in force now must be the one the
    // stored font gives at the next start.
    const int height_now = metrics().text_height;
    stop();
    start();
    EXPECT_EQ(settings_of_workstation().normal_font.face, "Liberation Serif");
    EXPECT_EQ(metrics().text_height, height_now);
    const QFontMetrics fm(fonts().normal);
    // The cell height is the font's height plus its leading, worked out here from the font itself.
    EXPECT_EQ(metrics().text_height, fm.height() + fm.leading());
    // QFontInfo names the family really in use, where the QFont would only repeat the one asked
    // for, so a substituted face is noticed.
    EXPECT_EQ(QFontInfo(fonts().normal).family(), QStringLiteral("Liberation Serif"));
}

TEST_F(SettingsDialogs, ACtrlF3CaptureIsShownStoredAndPlayedAfterTheNextStart)
{
    on_kinds({{"macros", [] {
                   auto* list = modal_child<QListWidget>("FunctionKey");
                   list->setCurrentItem(item_named(list, "CTRL-F3"));
                   modal_child<QPushButton>("Capture")->click();
               }},
              {"message box", [this] { accept_box(boxes); }}});
    run_macro_dialog();
    // Capture makes the dialog return with the recording still on; the keys typed into the field
    // below are what it records.
    ASSERT_TRUE(macro_capture_running());
    win_rec* w = field_window();
    screen_obj* f = new_screen_obj(obj_type::edit_field, w, 1, 0, 1, 20, 1, 2);
    show_screen_obj(f, "", 0);
    auto* edit = dynamic_cast<QLineEdit*>(link_of(f->ctrl)->widget);
    // Adds one kind and leaves the macro and message box steps in place.
    kind_steps["field"] = [edit] {
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_Return);
    };
    char buffer[32] = {};
    // The result is the length of the accepted text, 2 for "ab".
    EXPECT_EQ(gui_accept_field(f, buffer, 20, 0), 2);
    std::string shown;
    // Takes the place of the Capture step, so the second run of the dialog only reads the recorded
    // macro and stores it with OK.
    kind_steps["macros"] = [&shown] {
        shown = modal_child<QPlainTextEdit>("Macro")->toPlainText().toStdString();
        modal_child<QPushButton>("OK")->click();
    };
    run_macro_dialog();
    EXPECT_EQ(shown, "'a' 'b' ENTER");
    // The stored form lists codes: 97 and 98 for the two letters, and 0 where the dialog shows
    // ENTER.
    EXPECT_EQ(user("Software/QUOLAN/Settings", "macro_cf3"), "97,98,0");
    EXPECT_EQ(boxes.back(), "Keyboard macro capture finished.");

    stop();
    start();
    // stop() has reset the text windows, so the window, the field and its widget are made anew and
    // the old pointers are not used again.
    w = field_window();
    f = new_screen_obj(obj_type::edit_field, w, 1, 0, 1, 20, 1, 2);
    show_screen_obj(f, "", 0);
    edit = dynamic_cast<QLineEdit*>(link_of(f->ctrl)->widget);
    // The new map drops the typing step. Ctrl+F3 is the only key pressed, so both the letters and
    // the Enter that ends the field have to come from the macro.
    on_kinds({{"field", [edit] { QTest::keyClick(edit, Qt::Key_F3, Qt::ControlModifier); }}});
    // Cleared so that the "ab" of the first field cannot satisfy the comparison.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(gui_accept_field(f, buffer, 20, 0), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(SettingsDialogs, GeneralPrecisionIsStoredAndOutOfRangeIsNotTaken)
{
    // read_registry takes root, key and value name in one path, while user() takes the key and the
    // name apart.
    const char* value = "/hkey_current_user/Software/QUOLAN/Settings/calc_prec";
    auto set_precision = [this](const char* text) {
        on_kinds({{"general", [text] {
            modal_child<QLineEdit>("Precision")->setText(QString::fromLatin1(text));
            modal_child<QPushButton>("OK")->click();
        }}});
        run_general_dialog();
    };
    set_precision("7");
    char buffer[16] = {};
    read_registry(value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "7");
    // 150 is refused although OK was pressed: the 7 stays both in the registry and in the running
    // settings.
    set_precision("150");
    read_registry(value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "7");
    EXPECT_EQ(settings_of_workstation().calc_prec, 7);
    // OK stores more than the field that was edited; copy_progs is not touched in this test and is
    // written all the same.
    EXPECT_EQ(user("Software/QUOLAN/Settings", "copy_progs"), "true");
}

TEST_F(SettingsDialogs, CancelAfterApplyStoresTheAppliedColours)
{
    const colorref applied = rgb(0x11, 0x22, 0x33), later_colour = rgb(0x44, 0x55, 0x66);
    // Tells the two visits to the colour chooser apart: it holds the colour to pick and, by its
    // value, which visit this is.
    colorref next = applied;
    on_kinds({{"colour settings", [] {
                   modal_child<QPushButton>("Swatch1013")->click();  // normal background
               }},
              {"colour dialog", [&next] {
                   // The chooser is fetched as the active modal widget, since it lies on top of
                   // the settings dialog that opened it.
                   auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                   d->setCurrentColor(QColor(red_of(next), green_of(next), blue_of(next)));
                   d->accept();
                   // First visit: pick the applied colour, press Apply, then open the chooser
                   // again. next must change before the second click, because the step that click
                   // leads to reads it.
                   if (next == applied) {
                       later([&next, later_colour] {
                           modal_child<QPushButton>("Apply")->click();
                           next = later_colour;
                           modal_child<QPushButton>("Swatch1013")->click();
                       });
                   } else {
                       // Second visit: the later colour is accepted in the chooser, then the
                       // settings dialog is cancelled.
                       later([] { modal_child<QPushButton>("Cancel")->click(); });
                   }
               }}});
    commands().run(command_id::colour_default);
    // Cancel drops only what came after Apply, so 0x11, 0x22, 0x33 stays and the later colour is
    // gone.
    EXPECT_EQ(colours().normal.bg, applied);
    const std::string stored = user("Software/QUOLAN/Color", "normal");
    // The background is the part after the slash. Without a slash, npos + 1 wraps to 0 and the
    // whole text is parsed.
    EXPECT_EQ(parse_colour(stored.substr(stored.find('/') + 1).c_str()), applied);
}

TEST_F(SettingsDialogs, PredefinedSchemesCannotBeSavedOver)
{
    on_kinds({{"colour settings", [] { modal_child<QPushButton>("SaveAs")->click(); }},
              {"scheme name", [] {
                   modal_child<QLineEdit>("SchemeName")->setText(QStringLiteral("*Scheme 1"));
                   modal_child<QPushButton>("OK")->click();
               }},
              {"message box", [this] {
                   accept_box(boxes);
                   // The refusal leaves a dialog open, so Cancel is needed for run_colour_dialog
                   // to return.
                   later([] { modal_child<QPushButton>("Cancel")->click(); });
               }}});
    run_colour_dialog(1);
    // Comparing the whole list also proves that no second box came up.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't overwrite predefined color schemes!"}));
    EXPECT_FALSE(platform::registry_key_exists(platform::reg_root::current_user, "Software/QUOLAN/Color/*Scheme 1"));
}

TEST_F(SettingsDialogs, TheEnvironmentDialogSetsByNameAndAReadOnlyStoreIsLeftWhole)
{
    // Puts the local machine's store into the test's own directory, where the entry below is
    // seeded and the file can later be made read-only.
    platform::set_registry_install_root(dir.path());
    ASSERT_EQ(platform::write_registry_value(platform::reg_root::local_machine, environment_key,
                                             {"PATH", platform::reg_type::string, "/bin", 0}),
              0);
    on_kinds({{"environment", [] {
                   modal_child<QLineEdit>("Name")->setText(QStringLiteral("path"));
                   modal_child<QPlainTextEdit>("Value")->setPlainText(QStringLiteral("/usr/bin"));
                   modal_child<QPushButton>("Set")->click();
                   // Names match without regard to case: "path" replaces the seeded PATH instead
                   // of adding a second line, and the new spelling is the one kept.
                   EXPECT_EQ(modal_child<QListWidget>("Variables")->count(), 1);
                   modal_child<QPushButton>("OK")->click();
               }},
              {"message box", [this] { accept_box(boxes); }}});
    run_environment_dialog();
    std::vector<std::string> lines;
    ASSERT_TRUE(load_environment_lines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"path=/usr/bin"}));
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(boxes[0].rfind("NOTE: The changes made will not affect the current program.", 0), 0u);

    // A store the user may not write: the warning, the dialog stays open,
    // the file is as it was.
    const std::string file = platform::registry_file(platform::reg_root::local_machine);
    // Taking away the write permission makes the store refuse the change while it can still be
    // read back below.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    boxes.clear();
    on_kinds({{"environment", [] {
                   modal_child<QLineEdit>("Name")->setText(QStringLiteral("QUOPATH"));
                   modal_child<QPlainTextEdit>("Value")->setPlainText(QStringLiteral("/apps"));
                   modal_child<QPushButton>("Set")->click();
                   modal_child<QPushButton>("OK")->click();
               }},
              {"message box", [this] {
                   accept_box(boxes);
                   later([] { modal_child<QPushButton>("Cancel")->click(); });
               }}});
    EXPECT_EQ(run_environment_dialog(), QDialog::Rejected);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't create QUOLAN Environment registry sub key"}));
    ASSERT_TRUE(load_environment_lines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"path=/usr/bin"}));
    chmod(file.c_str(), 0644);
    platform::set_registry_install_root("");
}

TEST_F(SettingsDialogs, TheCalculatorSendsItsNumberIntoTheField)
{
    win_rec* w = field_window();
    screen_obj* f = new_screen_obj(obj_type::edit_field, w, 1, 0, 1, 20, 1, 2);
    show_screen_obj(f, "", 0);
    std::string shown;
    on_kinds({{"calculator", [&shown] {
                   // 2 + 3 = gives 5, and the second equals repeats the last addition, 5 + 3 = 8.
                   for (int id : {calc_button::digit_2, calc_button::add, calc_button::digit_3, calc_button::equals,
                                  calc_button::equals})
                       modal_child<QPushButton>(("Calc" + std::to_string(id)).c_str())->click();
                   shown = modal_child<QLabel>("Display")->text().toStdString();
                   modal_child<QPushButton>(("Calc" + std::to_string(calc_button::send)).c_str())->click();
               }}});
    // The field's wait opens the calculator; SEND puts 8 into the field,
    // which Enter then ends.
    auto* edit = dynamic_cast<QLineEdit*>(link_of(f->ctrl)->widget);
    // The calculator runs nested inside the field's wait. run_calculator_dialog returns once SEND
    // has closed it, and only then does Enter go to the field.
    kind_steps["field"] = [edit] {
        run_calculator_dialog();
        QTest::keyClick(edit, Qt::Key_Return);
    };
    char buffer[32] = {};
    // One character was accepted, the "8" sent by the calculator.
    EXPECT_EQ(gui_accept_field(f, buffer, 20, 0), 1);
    EXPECT_EQ(shown, "8");
    EXPECT_STREQ(buffer, "8");
}

TEST_F(SettingsDialogs, TheChooserSpeaksRgbWithTheRuntime)
{
    QColor started;
    on_kinds({{"colour dialog", [&started] {
        auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        started = d->currentColor();
        d->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        d->accept();
    }}});
    // Red is the high byte in both directions: 0x123456 opens the chooser at red 0x12, green 0x34,
    // blue 0x56. All the bytes differ, so a swapped order would show.
    uint32_t value = 0x123456;
    // Returns 1 for an accepted choice and writes the colour back into value.
    ASSERT_EQ(installed_front_end()->choose_color(value), 1);
    EXPECT_EQ(started, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(value, 0xABCDEFu);
}
