/*
 * Turns menu, tool-bar and accelerator commands into actions of the runtime. A table gives the
 * texts and picture for an id, make builds one shared QAction from it, and a triggered action goes
 * through in_runtime to run. There a command either sends a key to the focused window, puts a key
 * code into the queue, or calls a dialog, the active screen window or the browser view. The
 * enabled method holds the conditions for the commands; update_enabled uses it to grey the
 * actions, and run asks it again before acting.
 */
#include "base/textwin/frontend.h"
#include "frontend/qt/commands.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "frontend/core/user_registry.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/settings_dialogs.h"
#include "platform/process.h"
#include "platform/registry_store.h"

namespace quo {

namespace {
using namespace command_id;

struct command_def {
    int id;
    const char* text;  // the menu text ("\t" before its key) or the tool tip
    // The part before the newline is the status prompt and the part after it the tool tip. Without
    // a newline it is all prompt.
    const char* prompt;
    int picture;  // the image resource of its tool-bar button, 0 none
};

// The texts: the menu's, the status prompt and the tool tip.
const command_def definitions[] = {
    {about, "&About QUOLAN-4GL Runtime", "Display program information, version number and copyright", 168},
    {print_reports, "&Print Reports\t(F5)", "Print reports (F5)\nPrint Reports", 205},
    {status, "&Program/Session Information\t(F9)", "Program and session information (F9)", 0},
    {manuals, "Reference &Manuals", "Open the reference manuals", 0},
    {web_support, "Web &Support", "Open the support web site", 0},
    {home_page, "&Home Page", "Open the product home page", 0},
    {hot_key, "&Hot Key Menu\t(F3)", "Hot key application menu (F3)\nHot Key Menu", 206},
    {shortcut, "&Shortcut Menu\t(F11)", "Shortcut menu (F11)\nShortcut Menu", 204},
    {favourites, "&Favourites Menu\t(F10)", "Favourites menu (F10)\nFavourites", 203},
    {help, "Help", "Help (F1)\nHelp", 168},
    {cancel, "Cancel", "Cancel (ESC)\nCancel", 159},
    {ok_finish, "OK/Finish", "OK/Finish (F4/End)\nOK/Finish", 160},
    {next_item, "Next Item", "Next Item\nNext Item", 153},
    {previous_item, "Previous Item", "Previous Item\nPrevious Item", 152},
    {enter, "Enter", "Enter\nEnter", 155},
    {search, "Search (Not Implemented)", "Search (Not Implemented)", 0},
    {go_start, "Go To Start", "Go To Start\nGo To Start", 156},
    {go_end, "Go To End", "Go To End\nGo To End", 157},
    {export_columns, "&Export Columns", "Export the columns of the data grid\nExport", 158},
    {grid_report, "Data Grid &Report", "Report of the data grid\nData Grid Report", 205},
    {custom_process, "&Custom Process", "Custom process of the data grid", 0},
    {quick_links_admin, "Quick Links &Administration", "Quick Links administration\nQuick Links Administration", 207},
    {quick_links, "&Quick Links", "Quick Links\nQuick Links", 208},
    {calculator, "&Calculator\t(Alt+C)", "Calculator (Alt+C)\nCalculator", 166},
    {copy, "&Copy\tCtrl+C", "Copy the selection\nCopy", 161},
    {cut, "Cu&t\tCtrl+X", "Cut the selection\nCut", 167},
    {paste, "&Paste\tCtrl+V", "Paste the clipboard\nPaste", 158},
    {undo, "&Undo\tCtrl+Z", "Undo the last change", 0},
    {copy_field, "Copy &Field", "Copy the field clicked on next", 0},
    {colour_default, "&Default", "Default colours", 0},
    {colour_data_area, "&Current Data Area (Company)", "Colours of the current data area (company)", 0},
    {colour_restore, "&Restore Data Area Colors to Default", "Restore the data area colours to the default", 0},
    {font_normal, "&Variable Width (Normal)", "The variable-width font", 0},
    {font_fixed, "&Fixed Width", "The fixed-width font", 0},
    {macros, "&Keyboard Macros", "Keyboard macros", 0},
    {general, "&General", "General settings", 0},
    {environment, "&Environment", "Workstation environment", 0},
    {status_bar, "&Status Bar", "Show or hide the status bar", 0},
    {tool_bar, "&Toolbar", "Show or hide the tool bar", 0},
    {exit, "E&xit", "Quit the application", 0},
    {restore_layout, "&Restore Column Size/Position", "", 0},
    {save_as, "&Save As", "", 0},
    {restore_standard, "Restore Standard &View", "", 0},
    {delete_view, "D&elete Current View", "", 0},
    {make_default, "Make Current View The &Default", "", 0},
    {back, "Back\t(Alt+Left Arrow)", "Back\nBack", 154},
    {forward, "Forward\t(Alt+Right Arrow)", "Forward\nForward", 155},
    {stop, "Stop\t(Alt+S)", "Stop\nStop", 159},
    {refresh, "Refresh\t(Alt+R)", "Refresh\nRefresh", 158},
    {home, "Home\t(Alt+Home)", "Home\nHome", 156},
    {show_browser, "Show Browser Window", "Show Browser Window (Hide Application Windows)\nShow Browser Window", 222},
    {show_windows, "Show (Restore) Application Windows", "Show (Restore) Application Windows\nShow Application Windows", 136},
};

// Returns null for an id that has no entry, such as the view commands from view_1 on; make and
// prompt allow for that.
const command_def* definition(int id)
{
    for (const command_def& d : definitions)
        if (d.id == id)
            return &d;
    return nullptr;
}

bool menu_on() { return gui().runtime_menu != nullptr; }
// Any bit in input_mode means that the runtime is waiting for input; the single bits tell which
// kinds it takes.
bool waiting() { return keys().input_mode != 0; }
// Can be null, so its users test the result before they touch the window.
CScreenWnd* active_screen() { return screen_of(screen().active); }
bool screen_shown()
{
    CScreenWnd* s = active_screen();
    return s && s->shown();
}
bool screen_has_grid()
{
    CScreenWnd* s = active_screen();
    return s && s->has_grid;
}
bool screen_named() { return screen().active && !screen().active->screen_name.empty(); }
// The view object stays alive while hidden, so its existence alone isn't enough.
bool browser_shown() { return gui().browser && !gui().browser->hidden && gui().browser->created; }
bool data_area_named() { return gui().main_frame && !gui().main_frame->data_area_name.empty(); }

// A key sent to the window that has the focus, as if typed.
void key_to_focus(int qt_key, const QString& text = QString())
{
    // A key is only of use while the runtime waits for input; at other times the user hears a beep
    // and nothing is sent.
    if (!waiting()) {
        installed_front_end()->message_beep();
        return;
    }
    // The menu or tool bar may have taken the focus, so it is given back before the target is
    // looked up.
    restore_focus();
    if (QWidget* target = QApplication::focusWidget()) {
        // sendEvent handles the event before it returns, so the event can live on the stack;
        // postEvent would need one on the heap. Only the press is sent, with no release.
        QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
}

// A key code put straight into the queue when the wait takes it.
void queue_key(int code, uint32_t bits)
{
    // One matching bit is enough: with choice | field the key goes in during either kind of wait.
    if (keys().input_mode & bits)
        put_key(code, 0);
    else
        installed_front_end()->message_beep();
}

void about_box()
{
    QDialog d(gui().main_frame);
    d.setWindowTitle(QStringLiteral("About QUOLAN-Vy Runtime"));
    auto* layout = new QVBoxLayout(&d);
    auto* icon = new QLabel(&d);
    icon->setPixmap(make_resource_image(128, Qt::white).scaled(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("QUOLAN-4GL Runtime"), &d));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    layout->addWidget(buttons);
    // The hook is called before exec, since exec holds control until the box is closed.
    if (gui().at_wait)
        gui().at_wait("about box");
    d.exec();
}

// An address of the installation (the machine's settings), opened by the
// desktop.
void open_installation_address(const char* name)
{
    platform::reg_value v;
    // A failed read, an empty value or a scheme other than http, https and file ends the command
    // without a message. The check matters because open_document hands the text to the desktop.
    if (platform::read_registry_value(platform::reg_root::local_machine, "Software/QUOLAN/Settings", name, v) != 0 ||
        v.text.empty() || !address_allowed(v.text))
        return;
    platform::open_document(v.text.c_str(), nullptr);
}

// The edit commands act on the field being edited.
void edit_command(CEditField* f, int id)
{
    // A field has either a single line or a text box. In both, paste goes through the field's own
    // paste_clipboard and not the widget's paste; it is the default case because run passes only
    // copy, cut, paste and undo.
    if (QLineEdit* l = f->line()) {
        switch (id) {
        case copy: l->copy(); break;
        case cut: l->cut(); break;
        case undo: l->undo(); break;
        default: f->paste_clipboard(); break;
        }
    } else if (QPlainTextEdit* b = f->text_box()) {
        switch (id) {
        case copy: b->copy(); break;
        case cut: b->cut(); break;
        case undo: b->undo(); break;
        default: f->paste_clipboard(); break;
        }
    }
}

// The colour dialog for the workstation default (mode 1) or the data area
// (0); the scheme stored on OK, the one before put back otherwise.
void change_colours(int mode)
{
    app_schemes& s = schemes();
    // The dialog edits the live colours while it is open, so both outcomes need work afterwards:
    // OK captures and stores them, anything else applies the scheme held before. A Cancel that
    // follows an Apply also arrives as Accepted.
    const bool ok = run_colour_dialog(mode) == QDialog::Accepted;
    if (mode == 1) {
        if (ok) {
            s.default_scheme.capture_colour_scheme();
            // This command is enabled only while the default scheme is in force, so the data area
            // has to follow the new default.
            s.data_area.capture_colour_scheme();
            s.default_scheme.write_colour_scheme(nullptr);
        } else {
            s.default_scheme.apply_colour_scheme();
        }
    } else if (ok) {
        s.data_area.capture_colour_scheme();
        // The data area now has colours of its own. This turns the Default command off and, with a
        // named data area, the Restore command on.
        s.default_in_force = 0;
        if (CMainFrame* f = gui().main_frame; f && !f->data_area_name.empty())
            s.data_area.write_colour_scheme(f->data_area_name.c_str());
    } else {
        s.data_area.apply_colour_scheme();
    }
    // Needed on both paths, because the colours may have changed either way.
    reset_colour_brushes(1);
}

void restore_data_area_colours()
{
    CMainFrame* f = gui().main_frame;
    if (f && !f->data_area_name.empty()) {
        // The question comes up only when there is a named data area, whose stored scheme is about
        // to be deleted. Any answer but OK leaves everything as it was.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("QUOLAN"),
                        QStringLiteral("This will delete the data area (company) colors!"),
                        QMessageBox::Ok | QMessageBox::Cancel, f);
        box.setObjectName(QStringLiteral("MessageBox"));
        if (gui().at_wait)
            gui().at_wait("message box");
        if (box.exec() != QMessageBox::Ok)
            return;
        CColourScheme::delete_colour_scheme(f->data_area_name.c_str());
    }
    app_schemes& s = schemes();
    // Applied before the capture, so that the data area scheme takes over the default colours and
    // not its old ones.
    s.default_scheme.apply_colour_scheme();
    s.data_area.capture_colour_scheme();
    s.default_in_force = 1;
    reset_colour_brushes(1);
}
}  // namespace

app_commands& commands()
{
    // Built on the first call and kept until the program ends, so every caller shares one set of
    // actions.
    static app_commands the_commands;
    return the_commands;
}

// Builds the action for an id once and returns the same one afterwards. Menu and tool bar
// therefore share it, and one change of its enabled state shows in both.
QAction* app_commands::make(int id)
{
    auto it = actions_.find(id);
    if (it != actions_.end())
        return it->second;
    const command_def* d = definition(id);
    // An id with no table entry gets its number as text and no prompt or picture.
    QString text = d ? QString::fromLatin1(d->text) : QString::number(id);
    QString shortcut;
    // For "&Print Reports\t(F5)" the text becomes "&Print Reports" and the key "(F5)". The key
    // goes back behind a tab for the menu, where it is only shown; the real shortcuts are set in
    // build_menus.
    if (const qsizetype tab = text.indexOf('\t'); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
    }
    // Owned by the application object, which must exist by now. Clearing or deleting a menu
    // doesn't delete the action, so the pointers in actions_ stay good.
    auto* a = new QAction(text, qApp);
    a->setData(id);
    if (!shortcut.isEmpty())
        a->setText(text + '\t' + shortcut);
    if (d) {
        const QString prompt = QString::fromLatin1(d->prompt);
        const qsizetype nl = prompt.indexOf('\n');
        // For "Print reports (F5)\nPrint Reports" the status tip is the first line and the tool
        // tip the second. With one line, as for exit, the tool tip is the menu text without its
        // key.
        a->setStatusTip(nl >= 0 ? prompt.left(nl) : prompt);
        a->setToolTip(nl >= 0 ? prompt.mid(nl + 1) : text);
        if (d->picture)
            a->setIcon(QIcon(make_resource_image(d->picture, QColor(0xC0, 0xC0, 0xC0))));
    }
    // The id is captured by value, and the work goes through in_runtime, so run doesn't start
    // directly from the Qt signal.
    QObject::connect(a, &QAction::triggered, a, [this, id] { in_runtime(nullptr, [this, id] { run(id); }); });
    actions_[id] = a;
    return a;
}

// Only looks up: null until make has built the action for this id.
QAction* app_commands::action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QString app_commands::prompt(int id) const
{
    // Read from the table, so it also works for a command whose action hasn't been built.
    const command_def* d = definition(id);
    if (!d)
        return QString();
    const QString p = QString::fromLatin1(d->prompt);
    const qsizetype nl = p.indexOf('\n');
    return nl >= 0 ? p.left(nl) : p;
}

void app_commands::build_menus(QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(make(print_reports));
    QMenu* settings = file->addMenu(QStringLiteral("&Settings"));
    QMenu* colour = settings->addMenu(QStringLiteral("&Color"));
    colour->addAction(make(colour_default));
    colour->addAction(make(colour_data_area));
    colour->addAction(make(colour_restore));
    QMenu* font = settings->addMenu(QStringLiteral("&Font"));
    font->addAction(make(font_normal));
    font->addAction(make(font_fixed));
    settings->addAction(make(macros));
    settings->addAction(make(general));
    settings->addAction(make(environment));
    settings->addAction(make(status_bar));
    settings->addAction(make(tool_bar));
    file->addSeparator();
    file->addAction(make(exit));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    for (int id : {undo, cut, copy, copy_field, paste})
        edit->addAction(make(id));
    view_menu = bar->addMenu(QStringLiteral("&View"));
    // Marks the menu itself with a command id, since the View menu has no action made by make.
    view_menu->menuAction()->setData(view);
    // The entries depend on the active screen window, so the menu is emptied and filled anew each
    // time it opens. Without an active window it stays empty.
    QObject::connect(view_menu, &QMenu::aboutToShow, view_menu, [this] {
        // The active screen window builds its view pop-up when the menu opens.
        view_menu->clear();
        if (CScreenWnd* s = active_screen())
            s->build_view_menu(view_menu);
    });
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    for (int id : {hot_key, shortcut, favourites, calculator})
        tools->addAction(make(id));
    QMenu* grid = tools->addMenu(QStringLiteral("&Data Grid"));
    for (int id : {export_columns, grid_report, custom_process})
        grid->addAction(make(id));
    tools->addAction(make(quick_links_admin));
    tools->addAction(make(quick_links));
    QMenu* help_menu = bar->addMenu(QStringLiteral("&Help"));
    for (int id : {about, status, manuals, web_support, home_page})
        help_menu->addAction(make(id));
    // The accelerators of the main frame.
    const struct {
        int id;
        QKeySequence keys;
    } accelerators[] = {
        {calculator, QKeySequence(Qt::ALT | Qt::Key_C)},     {refresh, QKeySequence(Qt::ALT | Qt::Key_R)},
        {stop, QKeySequence(Qt::ALT | Qt::Key_S)},           {undo, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {cut, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},     {home, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {copy, QKeySequence(Qt::CTRL | Qt::Key_Insert)},     {paste, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {back, QKeySequence(Qt::ALT | Qt::Key_Left)},        {forward, QKeySequence(Qt::ALT | Qt::Key_Right)},
    };
    // make finds the actions the menus above already use and builds those that are only on the
    // tool bar, such as back and stop; build_tool_bar gets the same ones later.
    for (const auto& a : accelerators) {
        make(a.id)->setShortcut(a.keys);
        // Lets the key work whichever window of the application is active, not just the main
        // frame.
        make(a.id)->setShortcutContext(Qt::ApplicationShortcut);
    }
}

void app_commands::build_tool_bar(QToolBar* bar)
{
    // The buttons from left to right; 0 stands for a separator and is never looked up as a
    // command.
    const int layout[] = {cut,      copy,      paste,     0,         help,         calculator,  0,
                          export_columns, grid_report, print_reports, 0,   hot_key,      shortcut,    favourites,
                          0,        go_start,  previous_item, next_item, go_end,     0,           enter,
                          0,        ok_finish, cancel,    0,         quick_links_admin, quick_links, 0,
                          back,     forward,   stop,      refresh,   home,         show_browser, show_windows};
    for (int id : layout) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(make(id));
    }
}

// Answers from the present state each time and stores nothing. Cases without a return of their own
// share the one below them, so a condition added to such a return applies to the whole group.
bool app_commands::enabled(int id) const
{
    switch (id) {
    case status: return waiting();
    case web_support:
    case home_page: return menu_on();
    case search: return false;
    case export_columns:
    case grid_report:
    case custom_process:
    // Three things must hold together: the runtime menu, a data grid and a screen with a name.
    case save_as: return menu_on() && screen_has_grid() && screen_named();
    case quick_links_admin: return screen().active && (screen().active->flags & win_flag::offers_quick_links);
    case quick_links: return screen().active && (screen().active->flags & win_flag::quick_links);
    case copy:
    case cut:
    case paste:
    case copy_field: return screen_shown();
    // Needs a field being edited, while the other edit commands only need a shown screen.
    case undo: return edited_field() != nullptr;
    case calculator: return true;
    case colour_default: return menu_on() && schemes().default_in_force != 0;
    case colour_data_area: return menu_on() && data_area_named();
    case font_normal:
    case font_fixed:
    case environment:
    case macros:
    case general: return menu_on();
    // The counterpart of colour_default: default_in_force is 0 here and non-zero there, so the two
    // are never enabled together.
    case colour_restore: return menu_on() && data_area_named() && schemes().default_in_force == 0;
    case view: return menu_on() && screen_has_grid();
    case restore_layout: {
        CScreenWnd* s = active_screen();
        if (!s || !screen_named() || !s->has_grid)
            return false;
        // Enabled if something is stored for this screen, either the grid's layout or the window's
        // size. Only the success of the reads counts; the text in v isn't used.
        std::string v;
        const std::string key = s->build_screen_key(true);
        return read_user_value(key, "DataGrid", v) || read_user_value(key, "WindowSize", v);
    }
    case restore_standard:
    case delete_view: {
        CScreenWnd* s = active_screen();
        return menu_on() && screen_has_grid() && s && !s->view_name.empty();
    }
    case make_default: return menu_on() && screen_has_grid();
    case back:
    case forward:
    case refresh:
    case stop:
    case home: return browser_shown();
    case show_browser: return gui().browser && gui().visible_screens > 0;
    // Needs browser_mode as well as a shown page; the page alone doesn't mean there are windows to
    // bring back.
    case show_windows: return browser_shown() && gui().browser_mode;
    default:
        // The eight view commands need the runtime menu. Other ids not listed above, such as
        // about, exit or the key commands, are always on; the key commands beep by themselves when
        // no wait takes them.
        if (id >= view_1 && id < view_1 + 8)
            return menu_on();
        return true;
    }
}

void app_commands::update_enabled()
{
    // Covers only the actions built so far, and touches an action only when its state differs.
    for (auto& [id, a] : actions_) {
        const bool on = enabled(id);
        if (a->isEnabled() != on)
            a->setEnabled(on);
    }
}

void app_commands::run(int id)
{
    // Asked again because an action is only as current as the last update_enabled, and the state
    // may have changed since then.
    if (!enabled(id))
        return;
    // Both pointers may be null even for an enabled command, so the cases below test them before
    // use.
    CScreenWnd* s = active_screen();
    QuolanHtmlView* browser = gui().browser;
    switch (id) {
    case about: about_box(); break;
    case print_reports: do_special_key(key::print); break;
    case status: key_to_focus(Qt::Key_F9); break;
    case manuals: gui_open_help("quolan", 0); break;
    case web_support: open_installation_address("SupportAddress"); break;
    case home_page: open_installation_address("HomePage"); break;
    case hot_key:
        // Set before the key is sent, because sendEvent handles the key at once and the flag would
        // come too late afterwards.
        gui().tree_view_asked = true;
        key_to_focus(Qt::Key_F3);
        break;
    case shortcut: key_to_focus(Qt::Key_F11); break;
    case favourites: key_to_focus(Qt::Key_F10); break;
    case help: key_to_focus(Qt::Key_F1); break;
    // Sent with its character as well, so the event carries the same text as a typed Escape.
    case cancel: key_to_focus(Qt::Key_Escape, QStringLiteral("\x1b")); break;
    case ok_finish: key_to_focus(Qt::Key_F4); break;
    case next_item: key_to_focus(Qt::Key_Down); break;
    case previous_item: key_to_focus(Qt::Key_Up); break;
    // No key is sent; the wait is told through event_flags. Only the kinds it takes are flagged: a
    // wait for a choice alone gets just the choice bit, and with neither kind nothing is set.
    case enter: keys().event_flags |= keys().input_mode & (input_mode::choice | input_mode::field); break;
    // Accepted in a choice or a field, whereas the three grid commands below are accepted only in
    // a choice.
    case go_start: queue_key(key::go_start, input_mode::choice | input_mode::field); break;
    case go_end: queue_key(key::go_end, input_mode::choice | input_mode::field); break;
    case export_columns: queue_key(key::export_columns, input_mode::choice); break;
    case grid_report: queue_key(key::grid_report, input_mode::choice); break;
    case custom_process: queue_key(key::custom_process, input_mode::choice); break;
    case quick_links_admin: do_special_key(key::quick_links_admin); break;
    case quick_links: do_special_key(key::quick_links); break;
    // Copies nothing yet; it only sets the mode in which the next click picks the field.
    case copy_field: gui().copy_mode = true; break;
    case copy:
    case cut:
    case paste:
    case undo:
        // Asked for again here, because copy, cut and paste are enabled by a shown screen alone
        // and there may be no edited field.
        if (CEditField* f = edited_field())
            edit_command(f, id);
        break;
    case calculator: run_calculator_dialog(); break;
    case colour_default: change_colours(1); break;
    case colour_data_area: change_colours(0); break;
    case font_normal: run_fonts_dialog(false); break;
    case font_fixed: run_fonts_dialog(true); break;
    case environment: run_environment_dialog(); break;
    case macros: run_macro_dialog(); break;
    case general: run_general_dialog(); break;
    case colour_restore: restore_data_area_colours(); break;
    case restore_layout:
        if (s)
            s->restore_column_layout();
        break;
    case save_as:
        if (s)
            s->save_view_as();
        break;
    case restore_standard:
        // View 0 is the standard view; the numbered views start at 1.
        if (s)
            s->select_screen_view(0);
        break;
    case delete_view:
        if (s)
            s->delete_current_view();
        break;
    case make_default:
        if (s)
            s->make_view_default();
        break;
    case back:
        if (browser)
            browser->go_back();
        break;
    case forward:
        if (browser)
            browser->go_forward();
        break;
    case refresh:
        if (browser)
            browser->refresh_page();
        break;
    case stop:
        if (browser)
            browser->stop_loading();
        break;
    case home:
        // Goes to the address set by show_url, not to the first page in the history, and is
        // recorded as a new visit.
        if (browser && !current_address().empty())
            browser->navigate(current_address());
        break;
    case show_browser: hide_for_browser(); break;
    case show_windows: restore_after_browser(); break;
    case exit:
        // Only asks the window to close, which its close handling can still refuse.
        if (gui().main_frame)
            gui().main_frame->close();
        break;
    case tool_bar:
        if (CMainFrame* f = gui().main_frame)
            f->tool_bar->setVisible(f->tool_bar->isHidden());
        break;
    case status_bar:
        if (CMainFrame* f = gui().main_frame)
            f->status_bar->setVisible(f->status_bar->isHidden());
        break;
    default:
        // The ids map to views 1 to 8: view_1 selects view 1, and view_1 + 7 selects view 8. Any
        // other id that reaches this point does nothing.
        if (id >= view_1 && id < view_1 + 8 && s)
            s->select_screen_view(id - view_1 + 1);
        break;
    }
}

}  // namespace quo
