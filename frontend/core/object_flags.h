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
inline constexpr uint32_t bold = 0x80;
inline constexpr uint32_t blink = 0x100;
inline constexpr uint32_t stretch = 0x100;  // a picture: stretched, not fitted
inline constexpr uint32_t italic = 0x200;
inline constexpr uint32_t checked = 0x800;  // radio buttons and check boxes
inline constexpr uint32_t in_region = 0x2000;
inline constexpr uint32_t centre = 0x4000;
inline constexpr uint32_t min_width = 0x8000;  // narrow fields keep a minimum width; a box: on the cell edge
inline constexpr uint32_t accelerator = 0x10000;
inline constexpr uint32_t right = 0x20000;
inline constexpr uint32_t keep_align = 0x40000;  // a reverse text keeps its alignment
inline constexpr uint32_t excluded = 0x100000;   // a button outside the button menus
inline constexpr uint32_t hidden = 0x400000;
inline constexpr uint32_t align = 0x800000;  // placed by its right end or centre
inline constexpr uint32_t disabled = 0x1000000;  // also read-only
inline constexpr uint32_t fixed = 0x2000000;     // fixed-pitch font
inline constexpr uint32_t password = 0x4000000;
inline constexpr uint32_t current_row = 0x8000000;  // on the current row of its region
}  // namespace of

// Window flags.
namespace wf {
inline constexpr uint32_t frameless = 0x2;
inline constexpr uint32_t scroll_bar = 0x40;  // room for a vertical scroll bar
inline constexpr uint32_t has_grid = 0x80;
inline constexpr uint32_t runtime_pages = 0x100;  // the wheel and the bar give key -29
inline constexpr uint32_t show_on_text = 0x800;
inline constexpr uint32_t menu = 0x1000;
inline constexpr uint32_t refused_key = 0x4000;  // a refused click gives -32, not -26
inline constexpr uint32_t tree_view = 0x8000;
inline constexpr uint32_t store_size = 0x20000;
inline constexpr uint32_t full_size = 0x200000;
inline constexpr uint32_t reload_grids = 0x4000000;
inline constexpr uint32_t hidden = 0x40000000;  // freed, or created hidden and kept hidden
}  // namespace wf

}  // namespace quo
