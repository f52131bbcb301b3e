// Whole programs compiled by quocmp and run by the engine's main under the
// windowed front end, driven at each wait as a user would: a form-entry
// screen whose fields are typed, one of them a date chosen in the
// calendar and one a password, ended by a click on OK; and a menu whose
// options fill the menu tree.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <csignal>
#include <unistd.h>

#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "engine/engine_main.h"
#include "frontend/core/menu_tree_rules.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/field_button.h"
#include "frontend/qt/menu_tree.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"
#include "hosted_fixture.h"
#include "screens/entries.h"

namespace quo::testing {
namespace {

using step = std::function<void(const std::string& kind)>;
std::deque<step> steps;
std::vector<std::string> kinds_seen;

// The widget that takes the keys of the wait that runs.
QWidget* key_target()
{
    if (CEditField* f = edited_field())
        return f->widget;
    if (QWidget* w = QApplication::focusWidget())
        return w;
    CScreenWnd* s = screen_of(quo::screen().active);
    return s ? s->surface : nullptr;
}

QLineEdit* edited_line()
{
    CEditField* f = edited_field();
    return f ? f->line() : nullptr;
}

// The button of the active window that shows a text.
QWidget* button_named(const char* text)
{
    win_rec* w = quo::screen().active;
    for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer)
        if (o->type == obj_type::button)
            if (CControlLink* l = link_of(o->ctrl); l && l->widget && l->control_text() == text)
                return l->widget;
    return nullptr;
}

class Programs : public HostedRun {
protected:
    void SetUp() override
    {
        HostedRun::SetUp();
        steps.clear();
        kinds_seen.clear();
    }
    // The program under the windowed front end, the steps taken one at each
    // wait; a wait without a step is answered Esc, so that a run that goes
    // another way ends; while the menu tree's go-to is on its way, its own
    // Esc keys are the answer.
    int run_hosted(std::vector<std::string> args)
    {
        gui().at_wait = [](const char* kind) {
            kinds_seen.push_back(kind);
            if (steps.empty() || kinds_seen.size() > 60) {
                if (!tree_goto().node && !tree_goto().queued)
                    put_key(key::escape, 0);
                return;
            }
            step s = std::move(steps.front());
            steps.pop_front();
            s(kind);
        };
        return HostedRun::run_hosted(std::move(args), screens_engine);
    }
    std::vector<std::string> returned()
    {
        std::vector<std::string> lines;
        std::istringstream in(read_all(root_ / "values.txt"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
};

const char* form_program = R"(object people type memory file "people"
    record qty pic 9(4) cname pic x(10) due type date secret pic x(8) end-record
    key qty unique
define n pic 9(2)

procedure main returning names pic x(10) occurs 3 qtys pic 9(4) occurs 3 dues type date occurs 3 secrets pic x(8) occurs 3
open people create
do entry_screen
select qty, cname, due, secret from people
detail
    set n = n + 1
    set names[n] = cname
    set qtys[n] = qty
    set dues[n] = due
    set secrets[n] = secret
end-select
end

screen entry_screen primary people form-entry
accept cname @2,10
accept qty @3,10
accept due @4,10
accept secret @5,10 blank
end
)";
}  // namespace

TEST_F(Programs, AFormEntryScreenTakesTextNumberDateAndPasswordFields)
{
    compile("form", form_program);
    QDate preset;
    bool secret_hidden = false;
    steps = {
        [](const std::string&) { QTest::keyClick(key_target(), Qt::Key_E, Qt::NoModifier); },  // Entry
        [](const std::string& kind) {
            ASSERT_EQ(kind, "field");
            QTest::keyClicks(edited_line(), "Smith");
            QTest::keyClick(edited_line(), Qt::Key_Return);
        },
        [](const std::string&) {
            QTest::keyClicks(edited_line(), "12");
            QTest::keyClick(edited_line(), Qt::Key_Tab);
        },
        [&preset](const std::string&) {
            // The date field: its calendar opens on the date typed, and the
            // date chosen ends the field.
            QTest::keyClicks(edited_line(), "5-mar-04");
            QTest::keyClick(edited_line(), Qt::Key_F2);
            CFieldButton* b = current_field_button();
            ASSERT_NE(b, nullptr);
            ASSERT_NE(b->calendar, nullptr);
            preset = b->calendar->selectedDate();
            b->calendar->date_chosen(QDate(2010, 6, 17));
        },
        [&secret_hidden](const std::string&) {
            secret_hidden = edited_line()->echoMode() == QLineEdit::Password;
            QTest::keyClicks(edited_line(), "pw");
            QWidget* ok = button_named("OK");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
    };
    EXPECT_EQ(run_hosted({"-p", "values.txt", "form"}), 0);
    EXPECT_EQ(preset, QDate(2004, 3, 5));
    EXPECT_TRUE(secret_hidden);
    const std::vector<std::string> v = returned();
    auto has = [&v](const char* text) { return std::find(v.begin(), v.end(), text) != v.end(); };
    EXPECT_TRUE(has("Smith")) << read_all(root_ / "values.txt");
    EXPECT_TRUE(has("12"));
    EXPECT_TRUE(has("17-JUN-2010"));
    EXPECT_TRUE(has("pw"));
}

TEST_F(Programs, CancelOfAFormEntryScreenStoresNothing)
{
    compile("form", form_program);
    steps = {
        [](const std::string&) { QTest::keyClick(key_target(), Qt::Key_E, Qt::NoModifier); },  // Entry
        [](const std::string&) {
            QTest::keyClicks(edited_line(), "Jones");
            QWidget* cancel = button_named("Cancel");
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        },
    };
    EXPECT_EQ(run_hosted({"-p", "values.txt", "form"}), 0);
    const std::string values = read_all(root_ / "values.txt");
    EXPECT_EQ(values.find("Jones"), std::string::npos) << values;
}

}  // namespace quo::testing

namespace quo::testing {
namespace {
// The development menu: its options fill the tree under the root "QUOLAN-Vy";
// Accounts opens a menu of its own window.
const char* menu_program = R"(define pay pic 9(2)
define led pic 9(2)

procedure main returning pays pic 9(2) leds pic 9(2)
do choices
set pays = pay
set leds = led
end

menu choices tree-menu
option "Payroll" @3,10
    set pay = pay + 1
option "Accounts" @4,10
    do accounts
end

menu accounts tree-menu window @2,2 to @8,40
option "Ledger" @3,10
    set led = led + 1
option "Journal" @4,10
end
)";

// The tree's item of the option with that text under item (depth first).
QTreeWidgetItem* item_named(QTreeWidgetItem* item, const char* text)
{
    if (!item)
        return nullptr;
    if (item->text(0) == QLatin1String(text))
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = item_named(item->child(i), text))
            return found;
    return nullptr;
}

// Chooses a node of the tree as a double click on it does.
void choose_in_tree(const char* text)
{
    CQuolanTree* tree = active_tree();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* item = item_named(tree->topLevelItem(0), text);
    ASSERT_NE(item, nullptr) << text;
    tree->activate_node(tree->node_of(item));
}
}  // namespace

TEST_F(Programs, AMenuFillsTheTreeAndItsNodesChooseOptions)
{
    compile("zaqmenu", menu_program);
    QString root;
    int options = -1;
    steps = {
        [&root, &options](const std::string& kind) {
            ASSERT_EQ(kind, "button menu");
            CQuolanTree* tree = active_tree();
            ASSERT_NE(tree, nullptr);
            ASSERT_NE(tree->topLevelItem(0), nullptr);
            root = tree->topLevelItem(0)->text(0);
            tree->expand_current_node();
            options = tree->topLevelItem(0)->childCount();
            choose_in_tree("Accounts");
        },
        // In the Accounts menu, Ledger from the tree; then Payroll, a node
        // of the menu above, which the go-to reaches by Esc.
        [](const std::string&) { choose_in_tree("Ledger"); },
        [](const std::string&) { choose_in_tree("Payroll"); },
        [](const std::string&) {},  // back in the top menu, the tree clicks Payroll
    };
    EXPECT_EQ(run_hosted({"-p", "values.txt", "zaqmenu"}), 0);
    EXPECT_EQ(returned(), (std::vector<std::string>{"1", "1"})) << read_all(root_ / "values.txt");
    EXPECT_EQ(root, QStringLiteral("QUOLAN-Vy"));
    EXPECT_EQ(options, 2);
}

// An option that has opened no menu is a leaf: it shows no expand arrow,
// and one click on it chooses it. The option that opened a menu has its
// arrow from then on.
TEST_F(Programs, OneClickOnALeafOfTheTreeChoosesIt)
{
    compile("zaqmenu", menu_program);
    // Whether the item of an option shows an expand arrow.
    auto arrow = [](const char* text) {
        QTreeWidgetItem* item = item_named(active_tree()->topLevelItem(0), text);
        return item && (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
    };
    // One click on the item of a leaf; an item with an arrow is not
    // clicked (the click would only select it): the menu is left.
    auto click_leaf = [&arrow](const char* text) {
        CQuolanTree* tree = active_tree();
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* item = item_named(tree->topLevelItem(0), text);
        ASSERT_NE(item, nullptr) << text;
        if (arrow(text)) {
            ADD_FAILURE() << text << " shows an expand arrow";
            put_key(key::escape, 0);
            return;
        }
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
    bool opened_arrow = false;
    steps = {
        [&](const std::string&) { click_leaf("Payroll"); },
        [&](const std::string&) { click_leaf("Accounts"); },  // it has opened no menu yet
        [&](const std::string&) { click_leaf("Ledger"); },
        [&](const std::string&) {
            opened_arrow = arrow("Accounts");
            put_key(key::escape, 0);
        },
    };
    EXPECT_EQ(run_hosted({"-p", "values.txt", "zaqmenu"}), 0);
    EXPECT_EQ(returned(), (std::vector<std::string>{"1", "1"})) << read_all(root_ / "values.txt");
    EXPECT_TRUE(opened_arrow);
}

}  // namespace quo::testing

namespace quo::testing {
namespace {
// A maintenance screen's mode bar, then a field, then rounds of the same
// field: 42 waits in all, under the 50 that a run may make without input.
// Escape leaves the procedure of the field, not the main unit.
const char* waiting_program = R"(object regions type memory file "regions"
    record code pic 9(4) end-record
    key code unique
define n pic 9(3)
define k pic 9(3)

procedure main returning reached pic 9
open regions create
set reached = 1
do maint
do ask
set reached = 2
while k < 40
    set k = k + 1
    do ask
end-while
set reached = 3
end

procedure ask
accept n @5,5
end

screen maint primary regions
accept code @2,10
end
)";

// A termination signal sent to the process, as a user's kill does.
void send_sigterm() { ::kill(::getpid(), SIGTERM); }
}  // namespace

// The first termination signal winds the run down: the wait it meets, and
// every wait after it, answers Escape, so the run ends by itself with its
// own status. A second one ends it at once with the signal's number.
struct sigterm_case {
    const char* wait;  // the wait at which the first signal comes
    bool second;       // a second signal once the run winds down
    int status;
    const char* reached;  // the main unit's last stage, or null: it returned nothing
};
void PrintTo(const sigterm_case& c, std::ostream* os) { *os << c.wait << (c.second ? ", twice" : ", once"); }
class Sigterm : public Programs, public ::testing::WithParamInterface<sigterm_case> {};

TEST_P(Sigterm, TheFirstWindsTheRunDownAndTheSecondEndsIt)
{
    const sigterm_case c = GetParam();
    compile("waits", waiting_program);
    // The second signal comes when the wind-down is seen, from the event
    // loop that the waits without input still run.
    QTimer second;
    second.setInterval(0);
    QObject::connect(&second, &QTimer::timeout, [&second] {
        if (messages_state().no_input_mode == 1) {
            second.stop();
            send_sigterm();
        }
    });
    auto at_wait = [&c, &second](const std::string& kind) {
        if (kind != c.wait) {
            put_key(key::escape, 0);  // the mode bar, when the field is the wait
            return;
        }
        send_sigterm();
        if (c.second)
            second.start();
    };
    steps = {at_wait, at_wait};
    EXPECT_EQ(run_hosted({"-p", "values.txt", "waits"}), c.status);
    // The wait that took the signal was the last to reach the user.
    ASSERT_FALSE(kinds_seen.empty());
    EXPECT_EQ(kinds_seen.back(), c.wait);
    EXPECT_EQ(steps.size(), c.wait == std::string("field") ? 0u : 1u);
    if (c.reached)
        EXPECT_EQ(returned(), std::vector<std::string>{c.reached}) << read_all(root_ / "values.txt");
    else
        EXPECT_EQ(read_all(root_ / "values.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Waits, Sigterm,
                         ::testing::Values(sigterm_case{"button menu", false, 0, "3"},
                                           sigterm_case{"field", false, 0, "3"},
                                           sigterm_case{"button menu", true, 15, nullptr},
                                           sigterm_case{"field", true, 15, nullptr}),
                         [](const ::testing::TestParamInfo<sigterm_case>& info) {
                             return std::string(info.param.wait[0] == 'f' ? "field" : "mode_bar") +
                                    (info.param.second ? "_twice" : "_once");
                         });

}  // namespace quo::testing

namespace quo::testing {
namespace {
// A menu with a window of its own opened from a shown window, which has no
// tree: with TREE-MENU (window flag 0x8000), or after the hot-key command,
// it gets a tree of its own rooted at it; without either its options are
// a pop-up menu as before.
std::string own_tree_program(const char* menu_clauses)
{
    return std::string("define n pic 9(2)\ndefine k pic 9(2)\n\n"
                       "procedure main returning runs pic 9(2)\n"
                       "display 'Start' @1,1\naccept k @2,2\ndo choices\nset runs = n\nend\n\n"
                       "menu choices ") +
           menu_clauses +
           " window @4,4 to @9,40 title 'Choices'\n"
           "option \"One\" @2,4\n    set n = n + 1\noption \"Two\" @3,4\n    set n = n + 10\nend\n";
}

struct tree_seen {
    bool own = false;        // the menu's window has a tree of its own
    std::string root;        // that tree's root
    int options = -1;        // its nodes under the root
};
}  // namespace

TEST_F(Programs, AMenuWindowGetsATreeOfItsOwnWhenItAsksOrTheHotKeyDid)
{
    const struct {
        const char* what;
        const char* clauses;
        bool hot_key;
        bool own;
    } cases[] = {
        {"tree-menu", "tree-menu", false, true},
        {"after the hot-key command", "", true, true},
        {"neither", "", false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        compile("owntree", own_tree_program(c.clauses));
        tree_seen seen;
        const bool hot_key = c.hot_key;
        steps = {
            [hot_key](const std::string& kind) {
                ASSERT_EQ(kind, "field");
                gui().tree_view_asked = hot_key;
                QTest::keyClicks(edited_line(), "1");
                QTest::keyClick(edited_line(), Qt::Key_Return);
            },
            [&seen](const std::string& kind) {
                CScreenWnd* sw = screen_of(quo::screen().active);
                ASSERT_NE(sw, nullptr);
                seen.own = sw->own_tree_frame != nullptr;
                if (auto* tree = static_cast<CQuolanTree*>(sw->tree_view); tree && seen.own) {
                    seen.root = tree->root_name;
                    seen.options = tree->topLevelItem(0) ? tree->topLevelItem(0)->childCount() : -1;
                    choose_in_tree("Two");
                } else {
                    // Two, from the pop-up menu of the window's buttons.
                    QTimer::singleShot(0, [] {
                        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                            for (QAction* a : menu->actions())
                                if (a->text().remove(QLatin1Char('&')).trimmed() == QLatin1String("Two"))
                                    a->trigger();
                            menu->close();
                        }
                    });
                }
            },
            // Back in the menu: it is left (a pop-up is closed, which is Esc).
            [](const std::string&) {
                QTimer::singleShot(0, [] {
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                        menu->close();
                });
                put_key(key::escape, 0);
            },
        };
        EXPECT_EQ(run_hosted({"-p", "values.txt", "owntree"}), 0) << c.what;
        EXPECT_EQ(seen.own, c.own) << c.what;
        if (c.own) {
            EXPECT_EQ(seen.root, "Choices") << c.what;
            EXPECT_EQ(seen.options, 2) << c.what;
        }
        EXPECT_EQ(returned(), std::vector<std::string>{"10"}) << c.what << ": " << read_all(root_ / "values.txt");
        TearDown();
    }
    SetUp();
}

}  // namespace quo::testing
