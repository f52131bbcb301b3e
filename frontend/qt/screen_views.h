// What the named views ask of the data grid and of the save-view dialog,
// which come with the data grid: until then a grid has no settings to load
// or store and Save As is cancelled.
#pragma once

#include <string>

namespace quo {

class CScreenWnd;

struct grid_view_hooks {
    // Loads the grid's settings of a key; 1 when they changed the grid.
    // quiet: the initial view as the screen opens, which the runtime reads
    // by itself (no keys are put).
    int (*load_grid_settings)(CScreenWnd* screen, const std::string& key, bool quiet) = nullptr;
    void (*save_grid_settings)(CScreenWnd* screen, const std::string& key) = nullptr;
    // A column sorted or filtered, or settings changed.
    bool (*grid_settings_changed)(CScreenWnd* screen) = nullptr;
    // The save-view dialog with the name filled in; false for Cancel.
    bool (*save_view_dialog)(std::string& name) = nullptr;
};
grid_view_hooks& grid_views();

}  // namespace quo
