// The screen window's rules that need no window: the colours of each
// control (what the platform asks for before it paints one), the text of a
// static control, how a picture fits a rectangle, the keys the wheel gives,
// and the title of a screen with a named view.
#pragma once

#include <cstdint>
#include <string>

#include "base/textwin/windows.h"
#include "frontend/core/colour_scheme.h"

namespace quo {

enum class ctl_kind { edit, button, label };

// What the colour decision knows of the control beside its object.
struct ctl_context {
    bool has_window = true;     // the control has a platform window of its own
    bool pressed_copy = false;  // the control shown pressed by a text copy
    bool pushed_or_focused = false;  // a button's state
};

// Foreground and background to draw with, and the colour to fill the
// control's background with. Equal colours draw the text in the
// complement of the background.
struct ctl_colours {
    colorref fg = 0, bg = 0, fill = 0;
};
ctl_colours screen_ctl_colour(const screen_obj* object, ctl_kind kind, const ctl_context& context);
// The window background: the window's explicit background, else normal's.
colorref window_background(const win_rec* window);

// The text a static control shows: right-aligned prompts lose the blanks
// before their colon, right-aligned and centred texts their trailing
// blanks; texts of several lines are kept.
std::string adjust_text(const screen_obj* object, const std::string& text);

// Where a picture of natural size nw x nh is drawn in a target rectangle:
// stretched to it, or fitted keeping its aspect ratio and centred.
struct pixel_rect {
    int left = 0, top = 0, width = 0, height = 0;
};
pixel_rect fit_picture(int natural_width, int natural_height, const pixel_rect& target, bool stretch);

// How many keys a wheel turn gives: one per started 120 units, at most 4.
int wheel_key_count(int delta);

// "[view] - title" (the view's first '&' removed), or the title alone.
std::string view_title(const std::string& view_name, const std::string& title);

}  // namespace quo
