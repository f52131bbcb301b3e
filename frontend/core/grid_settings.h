// A data grid's user settings: the order and widths of its columns, its
// sort columns, its column filters, its conditional highlights and its
// filter highlighting. They are kept per screen and per named view as
// values of the screen's registry key, loaded whenever a view is chosen,
// and handed to the runtime (base/textwin/grid_handover.h), which sorts,
// filters and highlights its select.
//
//   DataGrid              "12/80 3/120 " column number "/" pixel width, display order
//   SortCols              "12/1 3/0 "    column number "/" direction (1 ascending)
//   FilterOp_n            operator word of column n
//   FilterValues_n        its values as typed
//   HiliteCol_n_m         operator word of highlight rule m (0 to 3)
//   HiliteVal_n_m         its values
//   HiliteColColor_n_m    text colour "/" background colour (decimal colorref)
//   FilterHighlight       "passed", "failed" or "false" ("true" read as "passed")
//   FilterHighlightColor  text colour "/" background colour of marked rows
//
// A column is named by its column number, the start column of its screen
// object. An entry of DataGrid or SortCols is taken only when a character
// other than a digit or "/" closes it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/core/colour_scheme.h"

namespace quo {

struct grid_rule {
    int op = 0;  // -1: reset by a load and not yet handed over
    std::string values;
    colorref fg = 0;
    colorref bg = 0xFFFFFF;
};

// What a grid column keeps of the settings.
struct grid_column_settings {
    static constexpr int rules = 4;
    int start_column = 0;     // the column number
    int32_t object_id = 0;    // the id the runtime knows the column by
    int filter_op = 0;        // -1: reset by a load and not yet handed over
    std::string filter_values;
    grid_rule rule[rules];
    int order = 0;            // where the header places it at a load
    int width = 0;            // pixels
    int object_width = 0;     // the object's own pixel width
    int default_sort = 0;     // the runtime's sort mark: 1, -1 or 0
    // A column that is filtered or has a first highlight rule.
    bool marked() const { return filter_op > 0 || rule[0].op > 0; }
};

// What the grid keeps: its columns (in the grid's list order), its sort
// list, its filter highlighting and the layout text read last.
struct grid_settings {
    static constexpr int max_sort = 5;
    std::vector<grid_column_settings*> columns;
    std::vector<std::pair<grid_column_settings*, int>> sort;  // column, 1 ascending / 0 descending
    int highlight_mode = 0;  // 0 off, 1 rows that passed, 2 rows that failed
    colorref highlight_fg = rgb(255, 0, 0);
    colorref highlight_bg = rgb(255, 255, 255);
    std::string layout;  // the DataGrid text read last; empty none
    grid_column_settings* find(int start_column) const;
};

// The pair new grids start with: the last FilterHighlightColor loaded or
// chosen in the filter dialog; pure red on pure white at first.
struct highlight_colours {
    colorref fg = rgb(255, 0, 0);
    colorref bg = rgb(255, 255, 255);
};
highlight_colours& default_highlight_colours();
void reset_default_highlight_colours();

// The entries of a DataGrid or SortCols text: digits make a number, "/"
// ends the first, any other character ends the second and closes the
// entry.
std::vector<std::pair<int, int>> parse_grid_entries(const std::string& text);
// "a/b " per entry.
std::string grid_entries_text(const std::vector<std::pair<int, int>>& entries);
// "text colour/background colour"; false when the first number is
// missing, second false when the background is.
bool parse_colour_pair(const std::string& text, colorref& fg, colorref& bg);

// A load: every filter and rule that was set becomes -1 with its values
// emptied, the sort list empties, and the key's values are read (when the
// key can be read). The caller then lays the header out by the columns'
// order and widths and hands everything over. False when the key has no
// values (or none may be read).
bool load_grid_values(grid_settings& grid, const std::string& key, bool read_key);
// The columns' order and widths from the layout (entries numbered from 0
// in text order), else their start columns and object widths.
void apply_grid_layout(grid_settings& grid);
// Writes every value of a grid: the layout text (empty: none written),
// SortCols, the filters and rules (deleting those no longer set) and the
// filter highlighting. 0, or the registry's error.
int save_grid_values(const grid_settings& grid, const std::string& key, const std::string& layout);
bool save_grid_layout(const std::string& key, const std::string& layout);

// The filter list handed over for -35: the column's filter (forced even
// when it has none, so that the runtime drops it; a reset one goes as 0)
// and its highlight rules up to the first empty one. True when an entry
// was added.
bool add_column_filters(grid_column_settings& column, bool force);
// The sort list handed over for -34.
void hand_over_sort(const grid_settings& grid);

// The header image of a column: 186 ascending, 187 descending, 188
// filtered or highlighted, 189 and 190 both; 0 none. direction: the
// column's place in the sort (1, -1, 0 none).
int header_image(const grid_column_settings& column, int direction);
// The direction a column shows: from the grid's sort list when it has
// one, else the runtime's mark.
int column_sort_direction(const grid_settings& grid, const grid_column_settings& column);

}  // namespace quo
