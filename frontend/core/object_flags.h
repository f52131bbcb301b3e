// The bits of screen objects' and windows' flag words as the front end
// reads them (the text-window library names the few it sets itself in
// base/textwin/windows.h). Several bits have a second meaning for one kind
// of object; both names are given.
#pragma once

#include <cstdint>

namespace quo {

// Screen object flags.
namespace of {
inline constexpr uint32_t border = 0x1;
inline constexpr uint32_t edge = 0x2;   // 3-D edge
inline constexpr uint32_t frame = 0x4;  // the second edge style
inline constexpr uint32_t boxed = border | edge | frame;
inline constexpr uint32_t no_adjacent = 0x8;  // no neighbours, no sunken edge
inline constexpr uint32_t no_lines = 0x8;     // a scrolled region: no horizontal lines
inline constexpr uint32_t prompt = 0x10;         // coloured dim
inline constexpr uint32_t on_background = 0x10;  // a picture laid on the window's background
inline constexpr uint32_t reverse = 0x20;
inline constexpr uint32_t underline = 0x40;
inline constexpr uint32_t flat = 0x40;  // a button: no frame, its own colours
inline constexpr uint32_t bold = 0x80;
inline constexpr uint32_t blink = 0x100;
inline constexpr uint32_t stretch = 0x100;  // a picture: stretched, not fitted
inline constexpr uint32_t italic = 0x200;
inline constexpr uint32_t focus_mark = 0x400;  // a button holds the keyboard focus mark
inline constexpr uint32_t checked = 0x800;  // radio buttons and check boxes
inline constexpr uint32_t pressed = 0x800;  // a button: pressed, or chosen
inline constexpr uint32_t selected = 0x1000;  // a button: the window's default choice
inline constexpr uint32_t button_marks = focus_mark | pressed | selected;  // one button of a window keeps them
inline constexpr uint32_t in_region = 0x2000;
inline constexpr uint32_t unclickable = 0x2000;  // an input field: not entered by a click
inline constexpr uint32_t centre = 0x4000;
inline constexpr uint32_t min_width = 0x8000;  // narrow fields keep a minimum width; a box: on the cell edge
inline constexpr uint32_t tree_hidden = 0x8000;  // a menu option: no item in the menu tree
inline constexpr uint32_t accelerator = 0x10000;
inline constexpr uint32_t right = 0x20000;
inline constexpr uint32_t keep_align = 0x40000;  // a reverse text keeps its alignment
inline constexpr uint32_t excluded = 0x100000;   // a button outside the button menus
inline constexpr uint32_t click_outside = 0x100000;  // a button: chosen by a click outside a button menu
inline constexpr uint32_t field_button = 0x100000;   // an input field: a button at its right edge
inline constexpr uint32_t date = 0x200000;           // an input field: a date, with its calendar
inline constexpr uint32_t icon = 0x200000;           // a button: an icon of its picture index
inline constexpr uint32_t hidden = 0x400000;
inline constexpr uint32_t align = 0x800000;  // placed by its right end or centre
inline constexpr uint32_t disabled = 0x1000000;  // also read-only
inline constexpr uint32_t fixed = 0x2000000;     // fixed-pitch font
inline constexpr uint32_t password = 0x4000000;
inline constexpr uint32_t current_row = 0x8000000;  // on the current row of its region
inline constexpr uint32_t may_take_focus = 0x8000000;  // an input field may take the input from an unclickable one
inline constexpr uint32_t arrows_leave = 0x10000000;   // an input field: horizontal arrows go to the runtime
}  // namespace of

// Window flags.
namespace wf {
inline constexpr uint32_t frameless = 0x2;
inline constexpr uint32_t scroll_bar = 0x40;  // room for a vertical scroll bar
inline constexpr uint32_t has_grid = 0x80;
inline constexpr uint32_t runtime_pages = 0x100;  // the wheel and the bar give key -29
inline constexpr uint32_t button_row = 0x400;  // buttons show no default choice
inline constexpr uint32_t show_on_text = 0x800;
inline constexpr uint32_t no_tree = 0x800;  // the standard window: its options get no tree nodes
inline constexpr uint32_t menu = 0x1000;
inline constexpr uint32_t tree_options = 0x1000;  // its options hidden from the tree get nodes all the same
inline constexpr uint32_t refused_key = 0x4000;  // a refused click gives -32, not -26
inline constexpr uint32_t tree_view = 0x8000;
inline constexpr uint32_t store_size = 0x20000;
inline constexpr uint32_t keeps_text = 0x40000;  // a field left by a click or an arrow keeps its text
inline constexpr uint32_t full_size = 0x200000;
inline constexpr uint32_t reload_grids = 0x4000000;
inline constexpr uint32_t hidden = 0x40000000;  // freed, or created hidden and kept hidden
}  // namespace wf

}  // namespace quo
