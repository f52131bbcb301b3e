// The main frame and the screen windows' stored settings across two starts
// of the front end, the data area's colours, the title, and the tool bar's
// commands in and out of the runtime's waits.
#include "qt_fixture.h"

#include <QAction>
#include <QMdiArea>
#include <QPaintEvent>

#include "frontend/core/user_registry.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/tree_document.h"

using namespace quo;

namespace {
class Frame : public test::qt_test {
protected:
    std::string stored(const std::string& key, const std::string& name)
    {
        std::string v;
        return read_user_value(key, name, v) ? v : "(none)";
    }
    void show_tree()
    {
        gui().tree_frame->show();
        app().show_main_window();
    }
};

// Counts the paints of a widget.
class paint_counter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}  // namespace

TEST_F(Frame, TheStoredMainWindowSizeIsTakenWhenBothAreAtLeast100)
{
    write_user_value(screen_settings_key, "MainWindowSize", "1024/700");
    start();
    show_tree();
    EXPECT_EQ(gui().main_frame->size(), QSize(1024, 700));
    // A resize by the user is stored for the next start.
    gui().main_frame->resize(900, 650);
    test::qt_test::settle();
    EXPECT_EQ(stored(screen_settings_key, "MainWindowSize"), "900/650");
    stop();

    write_user_value(screen_settings_key, "MainWindowSize", "90/700");
    start();
    show_tree();
    EXPECT_NE(gui().main_frame->width(), 90);
    EXPECT_GE(gui().main_frame->width(), metrics().standard_width_px);
}

TEST_F(Frame, AResizedScreenStoresItsSizeAndUsesItNextTime)
{
    start();
    win_rec* w = new_window(nullptr, win_flag::scroll_bar, 10, 40, 1, 1);
    w->screen_name = "stock/list";
    w->flags |= 0x20000;  // store the size on resize
    open_window(w, "Stock");
    CScreenWnd* s = screen_of(w);
    const QSize computed(w->pixel_width, w->pixel_height);
    s->mdi_frame->resize(computed.width() + 100, computed.height() + 40);
    test::qt_test::settle();
    const std::string key = std::string(screen_settings_key) + "/stock/list";
    EXPECT_EQ(stored(key, "WindowSize"),
              std::to_string(computed.width() + 100) + "/" + std::to_string(computed.height() + 40));
    stop();

    // The next start opens it at the stored size.
    start();
    win_rec* again = new_window(nullptr, win_flag::scroll_bar, 10, 40, 1, 1);
    again->screen_name = "stock/list";
    again->flags |= 0x20000;
    open_window(again, "Stock");
    CScreenWnd* s2 = screen_of(again);
    EXPECT_EQ(s2->extra_width, 100);
    EXPECT_EQ(s2->mdi_frame->size(), QSize(computed.width() + 100, computed.height() + 40));
    // Back to the computed size: the value goes.
    s2->mdi_frame->resize(computed);
    test::qt_test::settle();
    EXPECT_EQ(stored(key, "WindowSize"), "(none)");
}

TEST_F(Frame, ADataAreaWithASchemeSwitchesColoursAndRepaintsOnce)
{
    CColourScheme company;
    company.values.normal = {0x000000, 0x00FFFF};
    company.write_colour_scheme("Company1");
    start();
    win_rec* w = new_window(nullptr, 0, 5, 30, 1, 1);
    open_window(w, "Orders");
    print_at(w, 0, 1, 1, "Total");
    CScreenWnd* s = screen_of(w);
    test::qt_test::settle();
    paint_counter counter;
    s->surface->installEventFilter(&counter);
    gui().main_frame->set_data_area("Company1", 0);
    test::qt_test::settle();
    EXPECT_EQ(colours().normal.bg, 0x00FFFFu);
    EXPECT_EQ(schemes().default_in_force, 0);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(gui().main_frame->windowTitle(), QStringLiteral("Company1"));
    gui().main_frame->tree_item_text = "Orders";
    gui().main_frame->update_frame_title();
    EXPECT_EQ(gui().main_frame->windowTitle(), QStringLiteral("Company1 - Orders"));
    // A data area without a scheme: the default colours again.
    counter.paints = 0;
    gui().main_frame->set_data_area("Company2", 0);
    test::qt_test::settle();
    EXPECT_EQ(colours().normal.bg, 0xC0C0C0u);
    EXPECT_EQ(schemes().default_in_force, 1);
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(Frame, ToolBarCancelAndGoToStartFollowTheWait)
{
    start();
    win_rec* w = new_window(nullptr, 0, 5, 30, 1, 1);
    open_window(w, "Orders");
    QAction* cancel = commands().action(command_id::cancel);
    QAction* go_start = commands().action(command_id::go_start);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(go_start, nullptr);
    // While the program computes: a beep, nothing queued.
    const int beeps = gui().beeps;
    cancel->trigger();
    EXPECT_EQ(gui().beeps, beeps + 1);
    test::qt_test::settle();
    EXPECT_EQ(keys().read, keys().write);
    // Go To Start beeps in a window wait and queues -36 in a field edit.
    at_waits({[go_start, cancel](const char*) {
        go_start->trigger();
        cancel->trigger();
    }});
    keys().input_mode = input_mode::field_edit;
    go_start->trigger();
    keys().input_mode = 0;
    EXPECT_EQ(keys().read != keys().write ? keys().slots[keys().read] : 0, key::go_start);
    EXPECT_EQ(get_key(), key::go_start);
    const int before = gui().beeps;
    // In a window wait Go To Start beeps, and Cancel ends the wait with Esc.
    EXPECT_EQ(wait_key(w), key::home);
    EXPECT_EQ(gui().beeps, before + 1);
}
