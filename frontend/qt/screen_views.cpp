// Named views of a screen with a data grid: each view is a sub-key of the
// screen's key with its own grid settings and window size; "InitialView"
// names the default one.
#include <QMenu>
#include <QMessageBox>

#include "frontend/core/cell_metrics.h"
#include "frontend/core/user_registry.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/screen_views.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// The hooks all start as null, so the callers below test each one before using it.
grid_view_hooks the_hooks;
// Limits the views a screen may have, the names offered in the menu and the numbers
// select_screen_view accepts.
constexpr int max_views = 8;

bool ask(const char* text)
{
    // Any way of closing the box other than Yes counts as No.
    QMessageBox box(QMessageBox::Question, QStringLiteral("QUOLAN"), QString::fromLatin1(text),
                    QMessageBox::Yes | QMessageBox::No, gui().main_frame);
    box.setObjectName(QStringLiteral("MessageBox"));
    // The hook runs before exec, which does not return until the box is closed.
    if (gui().at_wait)
        gui().at_wait("message box");
    return box.exec() == QMessageBox::Yes;
}

void warn(const char* text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QUOLAN"), QString::fromLatin1(text), QMessageBox::Ok,
                    gui().main_frame);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (gui().at_wait)
        gui().at_wait("message box");
    box.exec();
}
}  // namespace

grid_view_hooks& grid_views() { return the_hooks; }

// Besides filling the menu, this loads view_names_, from which select_screen_view takes the name
// for a number from 1 up.
void CScreenWnd::build_view_menu(QMenu* menu)
{
    using namespace command_id;
    app_commands& c = commands();
    const bool usable = has_grid && window && !window->screen_name.empty();
    auto add = [&](int id, bool on) {
        if (QAction* a = c.action(id)) {
            menu->addAction(a);
            a->setEnabled(on);
        }
    };
    add(save_as, usable);
    add(delete_view, usable && !view_name.empty());
    add(make_default, usable && !view_name.empty());
    add(restore_layout, true);
    if (gui().browser && !gui().browser->hidden) {
        menu->addSeparator();
        for (int id : {back, forward, home, refresh, stop})
            add(id, true);
    }
    if (!has_grid)
        return;
    menu->addSeparator();
    add(restore_standard, usable && !view_name.empty());
    std::string initial;
    read_user_value(build_screen_key(false), "InitialView", initial);
    const std::vector<std::string> names = user_subkeys(build_screen_key(false));
    // Names after the eighth are not listed.
    for (int i = 0; i < max_views && i < static_cast<int>(names.size()); ++i) {
        view_names_[i] = names[static_cast<size_t>(i)];
        QString text = to_qt(view_names_[i]);
        if (view_names_[i] == initial)
            text += QStringLiteral(" (Default)");
        QAction* a = menu->addAction(text);
        // The action carries the number and not the name. It is one more than the index because 0
        // stands for the standard view: the first name, at index 0, is selected as 1.
        QObject::connect(a, &QAction::triggered, a, [this, i] { in_runtime(nullptr, [this, i] { select_screen_view(i + 1); }); });
    }
}

void CScreenWnd::save_view_as()
{
    std::string name = view_name;
    if (!the_hooks.save_view_dialog || !the_hooks.save_view_dialog(name))
        return;
    const std::string previous = view_name;
    // The new name is set before the checks because build_screen_key(true) reads view_name. Each
    // refusal below therefore has to put the previous name back.
    view_name = name;
    if (name.empty())
        return;
    if (name != previous) {
        const std::vector<std::string> views = user_subkeys(build_screen_key(false));
        const bool exists = user_key_exists(build_screen_key(true));
        // The limit applies to new names only: with eight views stored, one of them can still be
        // overwritten, but a ninth is refused.
        if (!exists && static_cast<int>(views.size()) >= max_views) {
            warn("Cannot save new view.\nToo many views defined.");
            view_name = previous;
            return;
        }
        if (exists && !ask("View name already exists.\nOverwrite?")) {
            view_name = previous;
            return;
        }
        rebuild_title();
    }
    view_changed = 0;
    if (has_grid) {
        if (the_hooks.save_grid_settings)
            the_hooks.save_grid_settings(this, build_screen_key(true));
        if (QWidget* o = outer())
            write_user_value(build_screen_key(true), "WindowSize",
                             std::to_string(o->width()) + "/" + std::to_string(o->height()));
    }
}

void CScreenWnd::delete_current_view()
{
    // The test for an empty name matters: without a view name build_screen_key(true) is the
    // screen's own key, and deleting that would take the screen's settings and not just one view.
    if (view_name.empty() || !ask("Confirm?"))
        return;
    delete_user_key(build_screen_key(true));
    std::string initial;
    // The default must not go on naming a view whose key has just been deleted.
    if (read_user_value(build_screen_key(false), "InitialView", initial) && initial == view_name)
        delete_user_value(build_screen_key(false), "InitialView");
    // Cleared first, or select_screen_view would offer to save changes to the deleted view.
    view_changed = 0;
    select_screen_view(0);
}

void CScreenWnd::make_view_default()
{
    if (view_name.empty() && view_changed)
        save_view_as();
    // With no view name this stores an empty InitialView, which select_screen_view(-1) treats as
    // no default.
    write_user_value(build_screen_key(false), "InitialView", view_name);
}

void CScreenWnd::restore_column_layout()
{
    const std::string key = build_screen_key(true);
    if (!user_key_exists(key))
        return;
    delete_user_value(key, "WindowSize");
    delete_user_value(key, "DataGrid");
    // The flag is put aside while the view is loaded again, so that select_screen_view does not
    // ask to save; it is put back at the end.
    const uint32_t changed = view_changed;
    view_changed = 0;
    if (view_name.empty()) {
        select_screen_view(0);
    } else {
        // Selecting the current view does nothing, so its name is moved to the first slot and
        // view_name is cleared; number 1 then counts as a change and loads the view again.
        view_names_[0] = view_name;
        view_name.clear();
        select_screen_view(1);
    }
    view_changed = changed;
}

// Selects the standard view for 0, the stored default for -1, or a listed view for 1 to 8. Returns
// what the grid's load hook returns, and 0 when nothing was loaded.
int CScreenWnd::select_screen_view(int n)
{
    if (n == 0) {
        // The question comes before the name changes, because the old settings are saved under the
        // current view_name.
        if (view_changed)
            ask_save_view_changes();
        view_name.clear();
    } else if (n == -1) {
        std::string initial;
        read_user_value(build_screen_key(false), "InitialView", initial);
        // A view is never loaded, nor deleted, under an empty name.
        if (initial.empty())
            return 0;
        view_name = initial.substr(0, 1024);
    } else if (n >= 1 && n <= max_views) {
        if (view_names_[n - 1] == view_name)
            return 0;
        if (view_changed)
            ask_save_view_changes();
        view_name = view_names_[n - 1];
    } else {
        return 0;
    }
    rebuild_title();
    if (!has_grid || !window)
        return 0;
    int W = window->pixel_width, H = window->pixel_height;
    std::string stored;
    if (read_user_value(build_screen_key(true), "WindowSize", stored)) {
        parse_stored_size(stored.substr(0, 1024), W, H);
        // A stored value without a slash, such as "640", gives the width alone; the height stays
        // the window's own.
        if (stored.find('/') == std::string::npos)
            H = window->pixel_height;
    }
    // A stored size smaller than the window's content in either direction is ignored, and the
    // window is neither moved nor resized.
    if (W >= window->pixel_width && H >= window->pixel_height && outer()) {
        const placement_area a = get_placement_area(true);
        // Centres the window in the area, shifted by its own place. With pixel_left 0, an area
        // from 200 to 1000 and W = 600, x is (800 - 600) / 2 + 200 = 300.
        int x = window->pixel_left + (a.right - a.left - window->pixel_left - W) / 2 + a.left;
        if (x + W > a.right)
            x = a.right - W - 2;
        int y = window->pixel_top + (a.bottom - window->pixel_top - H) / 2;
        if (y + H > a.bottom)
            y = a.bottom - H - 1;
        outer()->move(std::max(0, x), std::max(0, y));
        outer()->resize(W, H);
    }
    return the_hooks.load_grid_settings ? the_hooks.load_grid_settings(this, build_screen_key(true), n == -1) : 0;
}

void CScreenWnd::ask_save_view_changes()
{
    // Cleared before the question, so answering No drops the changes and the same ones are not
    // asked about again.
    view_changed = 0;
    if (view_name.empty() && !(the_hooks.grid_settings_changed && the_hooks.grid_settings_changed(this)))
        return;
    if (!ask("Sort/Filter settings have changed.\nSave settings for view?"))
        return;
    if (view_name.empty()) {
        save_view_as();
        // The settings are stored under the name just given, but that view does not become the
        // current one.
        view_name.clear();
    } else if (the_hooks.save_grid_settings) {
        the_hooks.save_grid_settings(this, build_screen_key(true));
    }
}

}  // namespace quo
