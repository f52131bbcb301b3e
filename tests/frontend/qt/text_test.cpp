// Texts cross into Qt and back, and through the clipboard, byte for byte.
#include "qt_fixture.h"

#include <QClipboard>

#include "frontend/qt/fonts.h"
#include "frontend/qt/qt_text.h"

using namespace quo;

namespace {
// Checks that text survives the trip from byte strings to QString and back, and that copying a
// control fills the clipboard. The copying tests open a window, print an object into it and then
// compare the clipboard with what was printed.
std::string every_byte()
{
    // Byte 0 is left out, so the character for byte b sits at index b - 1.
    std::string all;
    for (int b = 1; b <= 255; ++b)
        all += char(b);
    return all;
}
class Texts : public test::qt_test {};
}  // namespace

TEST_F(Texts, EveryByteComesBackFromQt)
{
    const std::string all = every_byte();
    const QString shown = to_qt(all);
    EXPECT_EQ(shown.size(), 255);
    EXPECT_EQ(shown.at(0xE9 - 1), QChar(0xE9));  // e-acute is the character it stands for
    EXPECT_EQ(from_qt(shown), all);
}

TEST_F(Texts, ACopiedTextGoesThroughTheClipboardWhole)
{
    start();
    win_rec* w = new_window(nullptr, 0, 4, 40, 1, 1);
    open_window(w, "Copy");
    std::string text;
    for (int b = 0xA0; b <= 0xFF; ++b)
        text += char(b);
    // The text holds 96 characters, 0xA0 to 0xFF; the object gets the first 30, 0xA0 to 0xBD.
    screen_obj* o = print_at(w, 0, 1, 1, text.substr(0, 30).c_str());
    ASSERT_NE(o, nullptr);
    copy_control_text(o, true);
    EXPECT_EQ(gui().pressed, o->ctrl);
    end_copy_highlight();
    EXPECT_EQ(gui().pressed, nullptr);
    EXPECT_EQ(from_qt(QApplication::clipboard()->text()), text.substr(0, 30));
}

TEST_F(Texts, TheDefaultFontsResolveToLiberation)
{
    set_default_fonts(1280);
    const workstation_settings& s = settings_of_workstation();
    EXPECT_EQ(QFontInfo(font_from_desc(s.normal_font)).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(font_from_desc(s.fixed_font)).family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(QFontInfo(font_from_desc(s.fixed_font)).fixedPitch());
}

TEST_F(Texts, APasswordFieldIsNeverCopied)
{
    start();
    win_rec* w = new_window(nullptr, 0, 4, 40, 1, 1);
    open_window(w, "Copy");
    // The marker text shows whether the copy below touched the clipboard: it must still be there
    // afterwards.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    screen_obj* secret = print_at(w, 0x1 | 0x4000000, 1, 1, "hidden");
    copy_control_text(secret, true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}
