/*
 * Chooses the colours of edit fields, buttons and labels, and holds small rules for text,
 * pictures, the wheel and view titles. screen_ctl_colour is the entry for colours: it picks the
 * chooser for the kind of control, then applies the swap for a pressed copy and keeps text from
 * vanishing into its background. The choosers read the shared colour scheme, and the button one
 * may also change it. Each gives a text colour, a background and a fill, which can differ from the
 * background.
 */
#include "frontend/core/screen_rules.h"

#include "frontend/core/control_geometry.h"
#include "frontend/core/object_flags.h"

#include <cstdlib>

namespace quo {

namespace {
bool odd_row(const screen_obj* o) { return (o->row & 1) != 0; }

ctl_colours edit_colours(const screen_obj* o)
{
    const colour_attributes& a = colours();
    const uint32_t f = o->flags;
    const bool c1 = explicit_colour(o->colour1), c2 = explicit_colour(o->colour2);
    const bool highlighted = f & of::current_row;
    const win_rec* w = o->window;
    ctl_colours r;
    bool brush = true;
    // The first case that fits wins, so the order is the priority. The field being edited comes
    // before its own colours, and those give way on the current row, where reverse and blink still
    // come before the review colours.
    if (w && w->current_obj == o && o->lines <= 1 && !(f & of::disabled)) {
        r = {a.datacurr.fg, a.datacurr.bg, a.datacurr.bg};
    } else if (c1 && !highlighted) {
        r.fg = color_from_555(o->colour1);
        r.bg = c2 ? color_from_555(o->colour2) : a.datanorm.bg;
        brush = c2;
        r.fill = r.bg;
    } else if (f & of::reverse) {
        r = {a.reverse.fg, a.reverse.bg, a.reverse.bg};
    } else if (f & of::blink) {
        r = {a.blink.fg, a.blink.bg, a.blink.bg};
    } else if (highlighted) {
        r = {a.datareview.fg, a.datareview.bg, 0};
        brush = false;
    } else if (c2) {
        r = {a.datanorm.fg, color_from_555(o->colour2), color_from_555(o->colour2)};
    } else if (stands_in_region(o) && odd_row(o)) {
        r = {a.dataaltrow.fg, a.dataaltrow.bg, a.dataaltrow.bg};
    } else if ((f & of::disabled) && !stands_in_region(o)) {
        r = {a.datastatic.fg, a.datastatic.bg, a.datastatic.bg};
    } else {
        r = {a.datanorm.fg, a.datanorm.bg, 0};
        brush = false;
    }
    // Cases without a brush of their own take the fill from the scheme here, which is why a 0 was
    // good enough above.
    if (!brush)
        r.fill = highlighted ? a.datareview.bg : a.datanorm.bg;
    return r;
}

ctl_colours button_colours(bool pushed_or_focused)
{
    colour_attributes& a = colours();
    if (pushed_or_focused) {
        // The correction is written into the shared scheme, so it lasts for later calls.
        if (a.button.bg == a.button.fg)
            a.button.fg = ~a.button.bg & 0xFFFFFF;
        return {a.button.fg, a.button.bg, a.button.bg};
    }
    // Taken before the background may be changed below, so the fill keeps the scheme's earlier
    // colour.
    const colorref brush = a.defbutton.bg;
    if (a.defbutton.bg == a.defbutton.fg)
        a.defbutton.bg = ~a.defbutton.fg & 0xFFFFFF;
    return {a.defbutton.fg, a.defbutton.bg, brush};
}

ctl_colours label_colours(const screen_obj* o, bool has_window)
{
    const colour_attributes& a = colours();
    const win_rec* w = o ? o->window : nullptr;
    const bool box_title = o && o->type == obj_type::box;
    // A box title is treated as a plain prompt: the box's own border, reverse and current-row bits
    // play no part. Without an object no bit is set, and the last case applies.
    const uint32_t f = !o ? 0 : box_title ? of::prompt : o->flags;
    const bool c1 = o && explicit_colour(o->colour1), c2 = o && explicit_colour(o->colour2);
    const bool highlighted = f & of::current_row;
    const bool window_bg = w && explicit_colour(w->colour2);
    const colorref W = window_background(w);
    ctl_colours r;
    bool brush = true;
    if (c1 && !highlighted) {
        r.fg = color_from_555(o->colour1);
        // A box's second colour is not used for its title, which stands on the window's
        // background.
        const bool own = c2 && !box_title;
        r.bg = own ? color_from_555(o->colour2) : W;
        brush = own && has_window;
        r.fill = r.bg;
    } else if (f & of::reverse) {
        r = {a.reverse.fg, a.reverse.bg, a.reverse.bg};
    } else if (f & of::blink) {
        r = {a.blink.fg, a.blink.bg, a.blink.bg};
    } else if (highlighted) {
        r = {a.datareview.fg, a.datareview.bg, a.datareview.bg};
    } else if (o && o->type != obj_type::box && stands_in_region(o)) {
        const bool odd = odd_row(o);
        // An explicit second colour replaces the striping: such a label on an odd row gets the
        // static text colour, not the alternate one.
        r.fg = odd && !c2 ? a.dataaltrow.fg : a.datastatic.fg;
        r.bg = c2 ? color_from_555(o->colour2) : odd ? a.dataaltrow.bg : a.datanorm.bg;
        r.fill = r.bg;
    } else if (f & of::boxed) {
        const bool plain_border = (f & 0x1) && !(f & (0x2 | 0x4));
        r.fg = a.datastatic.fg;
        r.bg = plain_border ? a.datanorm.bg : a.datastatic.bg;
        r.fill = r.bg;
    } else if (f & of::prompt) {
        r.fg = w && explicit_colour(w->colour1) ? color_from_555(w->colour1) : a.dim.fg;
        r.bg = window_bg && !box_title ? color_from_555(w->colour2) : a.normal.bg;
        brush = window_bg && has_window;
        r.fill = r.bg;
    } else {
        r = {a.normal.fg, W, W};
        brush = window_bg && has_window;
    }
    // Without a brush the window's background is the fill, whatever background the text was given.
    if (!brush)
        r.fill = W;
    return r;
}
}  // namespace

colorref window_background(const win_rec* w)
{
    if (w && explicit_colour(w->colour2))
        return color_from_555(w->colour2);
    return colours().normal.bg;
}

ctl_colours screen_ctl_colour(const screen_obj* o, ctl_kind kind, const ctl_context& c)
{
    ctl_colours r;
    switch (kind) {
    case ctl_kind::edit: r = o ? edit_colours(o) : label_colours(nullptr, c.has_window); break;
    case ctl_kind::button: r = button_colours(c.pushed_or_focused); break;
    case ctl_kind::label: r = label_colours(o, c.has_window); break;
    }
    // The swap leaves the fill alone. It comes before the test for equal colours, so that test
    // sees the final pair.
    if (c.pressed_copy)
        std::swap(r.fg, r.bg);
    if (r.fg == r.bg)
        r.fg = ~r.bg & 0xFFFFFF;
    return r;
}

std::string adjust_text(const screen_obj* o, const std::string& text)
{
    if (o->lines >= 2)
        return text;
    const uint32_t f = o->flags;
    auto trim_end = [](std::string s) {
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
            s.pop_back();
        return s;
    };
    // Right-aligned text loses its leading blanks; text of blanks alone becomes empty.
    if (f & of::right) {
        std::string s = text.substr(std::min(text.find_first_not_of(' '), text.size()));
        if ((f & of::prompt) && !(f & of::reverse)) {
            if (!s.empty() && s.back() == ':') {
                // Blanks before a final colon are cut so that the colon follows the word: in "Name
                // :" i goes from 6 to 4, two characters are erased, and "Name:" remains.
                size_t i = s.size() - 1;
                while (i > 0 && s[i - 1] == ' ')
                    --i;
                s.erase(i, s.size() - 1 - i);
            }
            return s;
        }
        if (!s.empty() && s.back() == ' ')
            return trim_end(s);
        return s;
    }
    if ((f & of::centre) && !text.empty() && text.back() == ' ')
        return trim_end(text);
    return text;
}

pixel_rect fit_picture(int nw, int nh, const pixel_rect& t, bool stretch)
{
    pixel_rect r = t;
    if (stretch || nw <= 0 || nh <= 0 || t.width <= 0 || t.height <= 0 || (t.width == nw && t.height == nh))
        return r;
    const int ratio = nw * 100 / nh;
    // Whole-number division gives 0 for a picture over a hundred times taller than wide, and the
    // ratio is a divisor below.
    if (ratio <= 0)
        return r;
    // A 200 by 100 picture has ratio 200. In a 100 by 100 target, 100 is below 200, so the height
    // becomes 100 * 100 / 200 = 50 and the top moves down by 25.
    if (t.width * 100 / t.height < ratio)
        r.height = t.width * 100 / ratio;
    else
        r.width = t.height * ratio / 100;
    r.left = t.left + (t.width - r.width) / 2;
    r.top = t.top + (t.height - r.height) / 2;
    return r;
}

int wheel_key_count(int delta)
{
    const int size = std::abs(delta);
    if (size == 0)
        return 0;
    // Rounded up, so the smallest turn still gives a key: 1 and 120 give 1, 121 gives 2, and
    // anything above 360 gives 4.
    const int n = (size + 119) / 120;
    return n > 4 ? 4 : n;
}

std::string view_title(const std::string& view, const std::string& title)
{
    if (view.empty())
        return title;
    std::string shown = view;
    // Just the first '&' is removed; "&Open" is shown as "[Open] - " before the title.
    const size_t amp = shown.find('&');
    if (amp != std::string::npos)
        shown.erase(amp, 1);
    return "[" + shown + "] - " + title;
}

}  // namespace quo
