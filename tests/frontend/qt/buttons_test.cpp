// Buttons in a window: their ids, their five looks, the button menu, and
// the menu tree that the options of menus fill.
#include "qt_fixture.h"
#include "reference_images.h"

#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include "base/textwin/workstation.h"
#include "frontend/core/menu_tree_rules.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/menu_tree.h"
#include "frontend/qt/themed_button.h"
#include "frontend/qt/tree_document.h"

using namespace quo;

namespace {
// Opens windows with buttons in them and reaches through a screen object to its control and its
// widget.
class Buttons : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
    }
    void TearDown() override
    {
        // The go-to's state lives outside the windows, so one left half done would carry over into
        // the next test.
        reset_tree_goto();
        test::qt_test::TearDown();
    }
    win_rec* window(uint32_t flags = 0)
    {
        win_rec* w = new_window(nullptr, flags, 8, 40, 2, 2);
        open_window(w, "Buttons");
        return w;
    }
    // Id 0 asks for a generated id. The button is shown at once, since the helpers below need its
    // control.
    static screen_obj* button(win_rec* w, uint32_t id, int row, const char* text, uint32_t flags = 0, int lines = 1)
    {
        screen_obj* o = new_screen_obj(obj_type::button, w, id, flags, lines, 14, row, 2);
        show_screen_obj(o, text, 0);
        return o;
    }
    // Gives null when the object's control is of another class, so tests check it before use.
    static CThemedButton* control_of(screen_obj* o) { return dynamic_cast<CThemedButton*>(link_of(o->ctrl)); }
    static QWidget* widget_of(screen_obj* o) { return link_of(o->ctrl)->widget; }
    // Repaints and lets pending events run before the grab, so that the image shows the state just
    // set. The fixed format makes the images comparable pixel by pixel.
    QImage look(screen_obj* o)
    {
        widget_of(o)->update();
        settle();
        return widget_of(o)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};
}  // namespace

TEST_F(Buttons, GeneratedIdsStartAt100001)
{
    win_rec* w = window();
    screen_obj* first = button(w, 0, 1, "First");
    screen_obj* second = button(w, 0, 2, "Second");
    EXPECT_EQ(first->id, 100001u);
    EXPECT_EQ(second->id, 100002u);
    // An id given by the caller is kept as it is.
    EXPECT_EQ(button(w, 55, 3, "Own")->id, 55u);
}

TEST_F(Buttons, TheFiveStatesAndALineBreakLookAsTheirReferences)
{
    // Set before the window and its button are made, so that all the pictures are taken with the
    // theme off.
    colours().button_theme = false;
    win_rec* w = window();
    screen_obj* b = button(w, 7, 1, "&Orders");
    CThemedButton* c = control_of(b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->visual_state(), button_state::normal);
    test::expect_like_reference(look(b), "button_normal");
    c->on_mouse_move();
    EXPECT_EQ(c->visual_state(), button_state::hot);
    test::expect_like_reference(look(b), "button_hot");
    // The hover has to end before the next state is tried. That state comes from the window's
    // current object, not from a flag of the button.
    end_button_hover();
    w->current_obj = b;
    EXPECT_EQ(c->visual_state(), button_state::default_choice);
    test::expect_like_reference(look(b), "button_default");
    // The button is still the current object here, so pressed wins over the default choice.
    b->flags |= of::pressed;
    EXPECT_EQ(c->visual_state(), button_state::pressed);
    test::expect_like_reference(look(b), "button_pressed");
    // An assignment, not an or: it takes the pressed mark away as well.
    b->flags = of::disabled;
    w->current_obj = nullptr;
    EXPECT_EQ(c->visual_state(), button_state::disabled);
    test::expect_like_reference(look(b), "button_disabled");
    // Two words joined by a line-break mark, centred: two lines.
    screen_obj* two = button(w, 8, 4, "Print<BR>labels", of::centre, 3);
    test::expect_like_reference(look(two), "button_two_lines");
    // The colours of the default choice are the default button's.
    w->current_obj = two;
    const button_look l = look_of_button(control_of(two));
    EXPECT_EQ(l.fg, colours().defbutton.fg);
    EXPECT_EQ(l.bg, colours().defbutton.bg);
}

TEST_F(Buttons, TheButtonMenuChoosesByClickAndADismissedPopUpIsEsc)
{
    win_rec* w = window();
    screen_obj* a = button(w, 21, 1, "Alpha");
    screen_obj* b = button(w, 22, 2, "Beta");
    // Queued before the call below, which doesn't return until a button is chosen; the click is
    // made from inside its wait.
    at_waits({[b](const char* kind) {
        EXPECT_STREQ(kind, "button menu");
        QTest::mouseClick(widget_of(b), Qt::LeftButton);
    }});
    // The menu is entered with Alpha's id, but the click on Beta decides the result.
    EXPECT_EQ(gui_choose_button(w, 21), key::control_click);
    EXPECT_EQ(events().clicked_control, 22u);
    // The button that wasn't chosen must not keep a mark from the menu.
    EXPECT_EQ(a->flags & of::button_marks, 0u);

    // A hidden menu window outside the tree offers its buttons as a pop-up.
    win_rec* m = new_window(nullptr, wf::menu | wf::hidden, 6, 30, 1, 1);
    open_window(m, "Menu");
    button(m, 31, 1, "One");
    button(m, 32, 2, "Two");
    CScreenWnd* sw = screen_of(m);
    ASSERT_TRUE(sw->hidden);
    // A hidden menu window is tied to the tree when it opens; cutting that tie is what leads to
    // the pop-up.
    sw->tree_view = nullptr;
    at_waits({[](const char* kind) {
        if (std::string(kind) != "button menu")
            return;
        // The close is left to the event loop, because the pop-up isn't on the screen yet when the
        // wait is announced.
        QTimer::singleShot(0, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                menu->close();
        });
    }});
    EXPECT_EQ(gui_choose_button(m, 0), key::home);
}

TEST_F(Buttons, AClickDuringAKeyWaitIsACellClick)
{
    win_rec* w = window();
    screen_obj* b = button(w, 41, 3, "Plain");
    at_waits({[b](const char*) { QTest::mouseClick(widget_of(b), Qt::LeftButton); }});
    // The same click as in the button menu, but during a plain key wait it reports a place and no
    // control. The place is the button's row 3 and column 2 plus the window's 2 and 2.
    EXPECT_EQ(wait_key(w), key::cell_click);
    EXPECT_EQ(events().clicked_control, 0u);
    EXPECT_EQ(events().clicked_row, 3 + 2);
    EXPECT_EQ(events().clicked_column, 2 + 2);
}

TEST_F(Buttons, MenuOptionsFillTheTreeAndAGoToGoesBackUp)
{
    CQuolanTree* tree = gui().tree_view;
    ASSERT_NE(tree, nullptr);
    tree->set_tree_root_name("zaqmenu");
    // The root menu: options A and B; A opens a menu of A1 and A2.
    win_rec* top = new_window(nullptr, wf::menu | wf::hidden, 6, 30, 1, 1);
    open_window(top, "Top");
    ASSERT_EQ(screen_of(top)->tree_view, tree);
    screen_obj* a = button(top, 1, 1, "&Accounts");
    screen_obj* b = button(top, 2, 2, "&Billing");
    ASSERT_NE(tree->topLevelItem(0), nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("QUOLAN-Vy"));
    tree->expand_current_node();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    // The ampersand that marks the shortcut letter doesn't reach the tree.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Accounts"));
    // A is chosen: its menu's options go under it.
    change_screen_obj(a, 0, of::pressed, -1, -1, nullptr);
    // The pressed option's node becomes the current one, and the options of the next menu are hung
    // under the current node. The submenu must therefore be opened after this.
    ASSERT_EQ(tree->current, control_of(a)->tree_node);
    win_rec* sub = new_window(nullptr, wf::menu | wf::hidden, 6, 30, 1, 1);
    open_window(sub, "Accounts");
    screen_of(sub)->tree_view = tree;
    screen_obj* a1 = button(sub, 11, 1, "Ledger");
    button(sub, 12, 2, "Journal");
    EXPECT_EQ(control_of(a1)->tree_node->parent, control_of(a)->tree_node);

    // Choosing B from two menus deep puts Esc until the top menu is back,
    // then clicks B.
    keys().input_mode = input_mode::button_menu;
    keys().event_flags = 0;
    // B belongs to the top menu while the program waits in the submenu, so it can't be clicked
    // yet. The go-to records A's node as the place where the Escs end, and B as the node to choose
    // from there.
    tree->activate_node(control_of(b)->tree_node);
    EXPECT_EQ(tree_goto().node, control_of(a)->tree_node);
    EXPECT_EQ(tree_goto().queued, control_of(b)->tree_node);
    EXPECT_EQ(get_key(), key::home);  // the first Esc
    free_window(sub);                 // the program leaves the Accounts menu
    // Arriving at the awaited node ends the run of Escs; B stays queued for the next menu wait.
    tree->select_node(control_of(a)->tree_node);
    EXPECT_EQ(tree_goto().node, nullptr);
    keys().input_mode = 0;
    // This step does nothing at the wait, so the click on B can only come from the queued node.
    at_waits({[](const char*) {}});
    gui_choose_button(top, 0);  // its wait chooses the queued node: B is clicked
    EXPECT_EQ(events().clicked_control, 2u);
}

TEST_F(Buttons, TheFirstCollapseOfTheRootIsRefusedALaterOneGoesBackToTheRoot)
{
    CQuolanTree* tree = gui().tree_view;
    ASSERT_NE(tree, nullptr);
    win_rec* top = new_window(nullptr, wf::menu | wf::hidden, 6, 30, 1, 1);
    open_window(top, "Top");
    screen_obj* a = button(top, 1, 1, "Accounts");
    button(top, 2, 2, "Billing");
    tree->expand_current_node();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Collapsing a closed node would change nothing, and the test would prove nothing.
    ASSERT_TRUE(root->isExpanded());
    root->setExpanded(false);
    EXPECT_TRUE(root->isExpanded());  // opened again
    // The guard is used up by this one refusal, which also starts no go-to.
    EXPECT_FALSE(tree_goto().collapse_guard);
    EXPECT_EQ(tree_goto().node, nullptr);
    // Two menus deep, a collapse of the root sends the program back to it.
    change_screen_obj(a, 0, of::pressed, -1, -1, nullptr);
    win_rec* sub = new_window(nullptr, wf::menu | wf::hidden, 6, 30, 1, 1);
    open_window(sub, "Accounts");
    screen_of(sub)->tree_view = tree;
    button(sub, 11, 1, "Ledger");
    keys().input_mode = input_mode::button_menu;
    keys().event_flags = 0;
    // With the guard gone the collapse counts as a choice of the root, so the go-to aims at the
    // root itself and starts sending Escs.
    root->setExpanded(false);
    EXPECT_EQ(tree_goto().node, tree->root);
    EXPECT_EQ(get_key(), key::home);  // the go-to's first Esc
    keys().input_mode = 0;
}
