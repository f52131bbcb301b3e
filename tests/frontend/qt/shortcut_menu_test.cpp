// The screen window's shortcut menu: its Copy copies what was right-clicked
// (an edit field's text, a grid cell) to the clipboard while the runtime
// waits; the button menu opens with the title of the button that opened it.
#include "qt_fixture.h"

#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "base/textwin/entry.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/themed_button.h"

using namespace quo;

namespace {

class ShortcutMenu : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
        w = new_window(nullptr, 0, 14, 60, 1, 1);
        open_window(w, "Orders");
        button = new_screen_obj(obj_type::button, w, 90, 0, 1, 10, 12, 2);
        show_screen_obj(button, "Done", 0);
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // At the button's wait: a right click on the widget and, in the menu
    // that opens, its item with that text; what the menu offered.
    std::vector<std::string> right_click_and_choose(QWidget* widget, const QPoint& at, const char* item)
    {
        std::vector<std::string> offered;
        at_waits({[widget, at, item, &offered](const char*) {
            gui().at_wait = [item, &offered](const char* kind) {
                if (std::string(kind) != "shortcut menu")
                    return;
                QTimer::singleShot(0, [item, &offered] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    if (!menu)
                        return;
                    QAction* chosen = nullptr;
                    for (QAction* a : menu->actions()) {
                        if (a->isSeparator())
                            continue;
                        const std::string text = a->text().toStdString();
                        offered.push_back(text + (a->isEnabled() ? "" : " (greyed)"));
                        if (text == item)
                            chosen = a;
                    }
                    if (chosen)
                        chosen->trigger();
                    menu->close();
                });
            };
            // Straight to the widget, as the press under the pointer reaches it.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &press);
            put_key(key::escape, 0);
        }});
        wait_button_key(w, 90);
        return offered;
    }
    win_rec* w = nullptr;
    screen_obj* button = nullptr;
};

}  // namespace

TEST_F(ShortcutMenu, CopyTakesTheTextOfTheFieldOrTheCellRightClicked)
{
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 91, 0, 1, 12, 2, 10);
    show_screen_obj(field, "North", 0);
    const std::vector<std::string> offered = right_click_and_choose(link_of(field->ctrl)->widget, QPoint(4, 4), "Copy");
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "Copy");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "North");

    screen_obj* grid = new_screen_obj(obj_type::data_grid, w, 50, 0, 6, 40, 4, 2);
    show_screen_obj(grid, nullptr, 0);
    screen_obj* column = new_screen_obj(obj_type::grid_column, w, 51, 0, 1, 12, 4, 2);
    column->grid_id = 50;
    show_screen_obj(column, "Region", 0);
    gui_change_obj(column, 0, 0, 1, -1, 0, 0, "East");
    gui_change_obj(column, 0, 0, 2, -1, 0, 0, "West");
    CGridColumn* c = grid_column_of(column->ctrl);
    ASSERT_NE(c, nullptr);
    settle();
    // The second cell: one text line and its rule below the first.
    const QPoint second(4, metrics().text_height + 1 + 2);
    const std::vector<std::string> grid_offered = right_click_and_choose(c->widget, second, "Copy");
    ASSERT_FALSE(grid_offered.empty());
    EXPECT_EQ(grid_offered.front(), "Copy");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "West");
}

TEST_F(ShortcutMenu, TheButtonMenuOpensWithItsOpenersTitle)
{
    set_window_flags(w, 0, win_flag::root_or_freed, -1, -1, 0);  // a hidden window offers its buttons as a menu
    screen_obj* opener = new_screen_obj(obj_type::button, w, 92, 0, 1, 10, 10, 2);
    show_screen_obj(opener, "Accounts", 0);
    CScreenWnd* sw = screen_of(w);
    ASSERT_NE(sw, nullptr);
    sw->title.clear();
    sw->opener_hidden = false;
    sw->origin_title = "Accounts";
    std::string heading;
    at_waits({[&heading](const char* kind) {
        if (std::string(kind) != "button menu")
            return;
        QTimer::singleShot(0, [&heading] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                heading = menu->actions().front()->text().toStdString();
                menu->close();
            }
        });
    }});
    sw->show_button_menu();
    EXPECT_EQ(heading, "Accounts");
    EXPECT_EQ(sw->title, "Accounts");  // the title becomes the window's
    EXPECT_TRUE(sw->origin_title.empty());
}
