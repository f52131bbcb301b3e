// The application's commands: the main frame's menu bar, its tool bar and
// its accelerators give command ids; each acts by a key sent to the focused
// window, a key code queued, or a settings dialog, and is enabled by its
// own condition (brought up to date in the idle duties).
#pragma once

#include <QAction>
#include <map>

class QMenuBar;
class QToolBar;
class QMenu;

namespace quo {

namespace command_id {
inline constexpr int about = 57664, print_reports = 102, status = 32771, manuals = 32850, web_support = 32851,
                     home_page = 32852, hot_key = 32772, shortcut = 32789, favourites = 32849, help = 32782,
                     cancel = 32773, ok_finish = 32774, next_item = 32776, previous_item = 32777, enter = 32778,
                     search = 32781, go_start = 32825, go_end = 32826, export_columns = 32808,
                     grid_report = 32870, custom_process = 32871, quick_links_admin = 32862, quick_links = 32864,
                     calculator = 32842, copy = 57634, cut = 57635, paste = 57637, undo = 57643,
                     copy_field = 32853, colour_default = 32837, colour_data_area = 32846,
                     colour_restore = 32848, font_normal = 32839, font_fixed = 32840, environment = 32841,
                     macros = 32843, general = 32845, view = 32816, restore_layout = 32790, save_as = 32795,
                     restore_standard = 32796, delete_view = 32797, make_default = 32799, view_1 = 32817,
                     back = 32855, forward = 32858, refresh = 32856, stop = 32857, home = 32854,
                     show_browser = 32859, show_windows = 32860, exit = 57665, tool_bar = 59392,
                     status_bar = 59393;
}  // namespace command_id

class app_commands {
public:
    void build_menus(QMenuBar* bar);
    void build_tool_bar(QToolBar* bar);
    void update_enabled();
    QAction* action(int id) const;
    bool enabled(int id) const;
    void run(int id);
    // The status prompt of a command (its string before the newline).
    QString prompt(int id) const;
    QMenu* view_menu = nullptr;

private:
    QAction* make(int id);
    std::map<int, QAction*> actions_;
};
app_commands& commands();

}  // namespace quo
