/*
 * Turns an object's cell position and size into the pixel rectangle of its control, and picks a
 * smaller font when a short text does not fit. compute_control_geometry first finds which
 * neighbours touch the object, then makes the rectangle relative to its scroll region, adjusts it
 * by type and aligns it last. The results and the touch bits are kept in the object, and later
 * calls depend on them. A region must therefore be laid out before the objects in it, and an
 * object before its text is fitted.
 */
#include "frontend/core/object_flags.h"
#include "frontend/core/control_geometry.h"

#include <algorithm>

#include "base/textwin/bridge.h"
#include "frontend/core/cell_metrics.h"

namespace quo {

namespace {
// While this is null size_of fails, and buttons and labels are sized from their cells.
picture_size_fn picture_size = nullptr;

bool size_of(const gui_picture* p, int& w, int& h)
{
    w = h = 0;
    // True promises that both sizes are above zero, so callers may divide by them.
    return p && picture_size && picture_size(p, w, h) && w > 0 && h > 0;
}


bool field_like(int type)
{
    return type == obj_type::edit_field || type == obj_type::text || type == 8 || type == obj_type::check_box;
}

// A type whose percentage field holds its current row, not a font size.
bool percent_is_row(int type)
{
    return type == obj_type::scroll_region || type == obj_type::data_grid || type == obj_type::grid_column;
}

// The object's left edge in cells: aligned objects stand by their right
// end or centre.
int left_cell(const screen_obj* o)
{
    // With column 20 and width 5, a right-aligned object starts at cell 16 and a centred one at
    // 18. Right wins when both flags are set.
    int c = o->column;
    if (o->flags & of::align) {
        if (o->flags & of::right)
            c -= o->width - 1;
        else if (o->flags & of::centre)
            c -= o->width / 2;
    }
    return c;
}

bool holds(const screen_obj* region, int column, int row)
{
    // The far edges are excluded: a region at column 10, 5 wide, holds columns 10 to 14. Only the
    // object's own row and column are tested, not its whole extent.
    return column >= region->column && column < region->column + region->width && row >= region->row &&
           row < region->row + region->lines;
}
}  // namespace

void set_picture_size_source(picture_size_fn fn) { picture_size = fn; }

screen_obj* holding_region(const screen_obj* o)
{
    if (!o || !o->window)
        return nullptr;
    // Searched from the newest object back, so where regions overlap the newest one wins.
    for (screen_obj* r = o->window->newest_obj; r; r = r->older)
        if (r != o && r->type == obj_type::scroll_region && holds(r, o->column, o->row))
            return r;
    return nullptr;
}

bool stands_in_region(const screen_obj* o)
{
    if (o->flags & of::in_region)
        return true;
    switch (o->type) {
    case obj_type::text:
    case obj_type::edit_field:
    case obj_type::button:
    case obj_type::label:
    case obj_type::radio_button:
    case obj_type::check_box:
    case 8:
        break;
    default:
        return false;
    }
    // A region on the screen gives its window room for its scroll bar (or
    // the window holds a grid): a window without either has none to search.
    if (!o->window || !(o->window->flags & (wf::scroll_bar | wf::has_grid)))
        return false;
    // A region without a control or a computed width has no pixel place to measure from, so the
    // object is treated as standing in the window.
    const screen_obj* r = holding_region(o);
    return r && r->ctrl && r->pixel_width > 0;
}

void compute_control_geometry(screen_obj* o)
{
    // The replace bit means that a neighbour's search has just set this object's touch bits. They
    // are kept and the search is skipped, for this one pass.
    if (!(o->layout_bits & layout_bit::replace))
        mark_adjacent_fields(o);
    o->layout_bits &= ~layout_bit::replace;

    const cell_metrics& m = metrics();
    const system_metrics& s = sys_metrics();
    uint32_t f = o->flags;
    int cw = m.cell_width, ch = m.cell_height, th = m.text_height;
    if (f & of::fixed) {
        // A fixed-pitch text stands on the cell grid, one character a cell
        // (the front end draws it so); other objects take the font's width.
        if (o->type != obj_type::text)
            cw = m.fixed_char_width;
        th = m.fixed_line_height;
    }
    const int p = o->percent;
    // Only objects of a single line are scaled. At 80 percent a cell of 8 x 20 with 16-pixel text
    // becomes 6 x 16 with 12-pixel text, by integer division.
    if (!percent_is_row(o->type) && p != 0 && p != 100 && o->lines < 2) {
        cw = p * cw / 100;
        ch = p * m.cell_height / 100;
        th = p * th / 100;
    }
    // The position uses the unscaled cell, so an object in a smaller font still starts on the
    // window's grid; only its size follows the scaled values.
    int left = to_pixels(o->real_column, m.cell_width);
    int top = to_pixels(o->real_row, m.cell_height);
    int width = to_pixels(o->real_width, cw);
    int height = to_pixels(o->real_lines, ch);

    bool on_separator = false;
    const bool in_region = stands_in_region(o);
    if (in_region) {
        if (screen_obj* r = holding_region(o)) {
            // From here the place is relative to the region's control, which is why the region's
            // own pixels must already be computed.
            left -= r->pixel_left + 4;
            top -= r->pixel_top + 3;
            if (r->columns) {
                // e is the first column past the object. The first start at or beyond it decides,
                // so the starts must ascend: an object at column 10, 5 wide, ends on a separator
                // if a column starts at 15, but not if the next start is 16.
                const int e = o->column + o->width;
                const std::vector<uint8_t>& starts = r->columns->starts;
                for (size_t i = 1; i < starts.size(); ++i)
                    if (starts[i] >= e) {
                        on_separator = starts[i] == e;
                        break;
                    }
                // Columns that stick out past the region are cut off. A field at column 18, 6
                // wide, in a region ending before column 22 has k = 2 and loses two cells.
                const int k = o->column + o->width - (r->column + r->width);
                if (k > 0 && k < o->width)
                    width -= k * m.cell_width;
            }
        }
    }

    int16_t& bits = o->layout_bits;
    int min_width = 0;
    // A narrow object with a free right side gets one spare cell: width 3 gives 4 x 8 = 32 pixels,
    // or 31 in a region. Setting the right touch bit stops the branches below from widening it
    // again.
    if (!(bits & layout_bit::right_touch) && !on_separator && o->real_width < 5 && (f & of::min_width)) {
        min_width = (o->width + 1) * m.cell_width - (in_region ? 1 : 0);
        bits |= layout_bit::right_touch;
    }

    const int type = o->type;
    // The default edge goes into the local copy of the flags only; the object's own flags stay as
    // they were. fit_control_font makes the same assumption for edit fields.
    if ((type == obj_type::edit_field || type == 8 || type == obj_type::check_box) &&
        !(f & (of::border | of::edge | of::frame | of::no_adjacent)) && !in_region)
        f |= of::edge;
    const bool text_item = type == obj_type::text;
    // Read after the minimum width step, which may have set the right bit.
    const bool left_n = bits & layout_bit::left_touch, right_n = bits & layout_bit::right_touch;

    if (field_like(type) && in_region) {
        top += 2;
        height -= 1;
        if (!on_separator) {
            if (o->width == 1 && (type == obj_type::edit_field || !right_n))
                width = 2 * cw - 1;
            else if (min_width)
                width = min_width;
        } else if (m.max_char_width != m.cell_width) {
            width -= 1;
        }
    } else if (field_like(type) && !(f & (of::border | of::edge | of::frame))) {
        // One pixel is taken from the left while the right edge stays in place, which leaves a gap
        // to the touching neighbour.
        if (left_n) {
            width -= 1;
            left += 1;
        }
        if (!right_n)
            min_width = min_width == 0 ? 2 * cw - 1 : (left_n ? min_width - 1 : min_width);
        min_width = std::max(min_width, 16);
        width = std::max(width, min_width);
        // Height counts text lines here, not cells. With 16-pixel text in a 20-pixel cell, moving
        // down by 2 centres a single line.
        if (th > m.text_height) {
            height = o->lines * th;
        } else {
            top += 2;
            height = o->lines * m.text_height;
        }
    } else if (field_like(type) && ((f & of::border) || (text_item && (f & of::edge))) && !(f & of::frame)) {
        if (!(f & of::edge)) {
            height -= 2;
            top += 1;
        }
        if (!(text_item && (f & (of::edge | of::frame)) && right_n))
            width += 1;
        if (min_width == 0)
            min_width = std::min(3 * cw / 2, m.max_char_width + 4);
        min_width = std::max(min_width, 16);
        // With the right side free the field grows 3 pixels that way. If only the left is free it
        // grows to the left instead, unless that would make the position negative. Between two
        // neighbours it does not grow.
        if (!right_n) {
            width = std::max(width + 3, min_width);
        } else if (!left_n && left > 2) {
            left -= 3;
            width = std::max(width + 3, min_width);
        }
    } else if (field_like(type)) {  // a 3-D edge (not a text item) or the second edge style
        if ((f & of::frame) && top > 0) {
            height += 1;
            top -= 1;
        }
        if (o->lines < 2)
            width += 4;
        if (type == obj_type::edit_field && !right_n)
            width += 2;
        min_width = std::max(min_width, 16);
        width = std::max(width, min_width);
        // Cuts the height to whole text lines plus 4: five cells of 20 give 100, (100 - 4) / 17 is
        // 5 lines, so the height becomes 89. One line is the least.
        if (o->lines >= 2 && m.text_height < m.cell_height) {
            const int n = std::max((height - 4) / (m.text_height + 1), 1);
            height = (m.text_height + 1) * n + 4;
        }
        if (o->lines >= 2 && type == obj_type::edit_field && (f & of::fixed)) {
            if (o->window && o->width < o->window->width)
                width += cw;
            width += s.cx_vscroll;
        }
    } else if (type == obj_type::button) {
        int pw = 0, ph = 0;
        const gui_picture* first = o->pictures ? o->pictures->pictures[0] : nullptr;
        if (!size_of(first, pw, ph)) {
            width += 6;
        } else if (o->real_width < 2 && o->real_lines < 2) {
            // A button under two cells each way takes the picture's size, with 4 pixels more when
            // there is no second picture.
            const int extra = o->pictures->pictures[1] ? 0 : 4;
            width = pw + extra;
            height = ph + extra;
        } else if (!(f & of::stretch) && height > 0) {
            // Keeps the picture's proportions by shrinking one side, with ratios in hundredths. A
            // 40 x 20 picture has r = 200; a 100 x 80 button has q = 125, so its height drops to
            // 50.
            const int r = pw * 100 / ph, q = width * 100 / height;
            if (q < r)
                height = width * 100 / r;
            else if (q > r)
                width = height * r / 100;
        }
    } else if (type == obj_type::box) {
        // The frame runs through the middle of its outer cells: 10 cells of 8 start 4 pixels in
        // and measure 80 - 6 = 74. A box one cell wide or high becomes a 2-pixel line.
        if (!(f & of::min_width)) {
            left += m.cell_width / 2;
            top += m.cell_height / 2;
            width = o->real_width > 1 ? width - (m.cell_width - 2) : 2;
            height = o->real_lines > 1 ? height - (m.cell_height - 2) : 2;
        }
    } else if (type == obj_type::scroll_region) {
        if (top > 0)
            top -= 1;
        left += 1;
        height += 1;
        // The scroll bar is added outside the region's cells, so it covers none of its columns.
        width += s.cx_vscroll;
    } else if (type == obj_type::label) {
        int pw = 0, ph = 0;
        if (size_of(o->picture, pw, ph)) {
            const int margin = (f & (of::edge | of::frame)) ? 4 : (f & of::border) ? 2 : 0;
            // A dimension of at most one cell takes the picture's size. If the label is larger
            // than that and the picture does not fit, the cell size stands.
            if ((o->real_width <= 1 && o->real_lines <= 1) || (width >= pw && height >= ph)) {
                if (o->real_width <= 1)
                    width = pw + margin;
                if (o->real_lines <= 1)
                    height = ph + margin;
                const win_rec* w = o->window;
                // Cuts the label at the window's edge once the window's size is known: at left 600
                // in a 640-pixel window, a width of 100 becomes 40. A label that starts beyond the
                // edge gets 0.
                if (w && w->pixel_width > 0 && left + width > w->pixel_width)
                    width = std::max(0, w->pixel_width - left);
                if (w && w->pixel_height > 0 && top + height > w->pixel_height)
                    height = std::max(0, w->pixel_height - top);
            }
        }
    } else if (type == obj_type::grid_column) {
        // Narrow columns get extra room that shrinks as they widen: with 8-pixel cells 8, 4, 2 and
        // 2 pixels for widths 1 to 4.
        if (o->width >= 1 && o->width <= 4)
            width += cw / o->width;
    }
    // Must come last, as it needs the final width. Right-aligned at pixel 160 with width 40, the
    // object moves to 128 and ends at 168, the end of its anchor cell.
    if (o->flags & of::align) {
        if (o->flags & of::right)
            left -= width - m.cell_width;
        else if (o->flags & of::centre)
            left -= width / 2;
    }
    o->pixel_left = static_cast<int16_t>(left);
    o->pixel_top = static_cast<int16_t>(top);
    o->pixel_width = static_cast<int16_t>(width);
    o->pixel_height = static_cast<int16_t>(height);
}

void mark_adjacent_fields(screen_obj* o)
{
    win_rec* w = o->window;
    const int c = left_cell(o);
    // Its own marks are cleared and found afresh, so a neighbour that has moved away leaves none
    // behind.
    o->layout_bits &= ~(layout_bit::left_touch | layout_bit::right_touch | layout_bit::replace);
    if (!w)
        return;
    for (screen_obj* f = w->oldest_obj; f; f = f->newer) {
        if (f == o || (f->type != obj_type::edit_field && f->type != obj_type::text) || (f->flags & of::no_adjacent))
            continue;
        // Both halves of the overlap test use the field's line count.
        if (!(f->row + f->lines > o->row && o->row + f->lines > f->row))
            continue;
        const int e = left_cell(f);
        if (e + f->width == c) {
            // A neighbour is marked for a new layout only when this touch is news to it; one that
            // already had the bit is left alone.
            if (!(f->layout_bits & layout_bit::right_touch)) {
                f->layout_bits |= layout_bit::right_touch | layout_bit::replace;
                w->flags |= replace_objects_flag;
            }
            o->layout_bits |= layout_bit::left_touch;
        }
        if (e == c + o->width) {
            if (!(f->layout_bits & layout_bit::left_touch)) {
                f->layout_bits |= layout_bit::left_touch | layout_bit::replace;
                w->flags |= replace_objects_flag;
            }
            o->layout_bits |= layout_bit::right_touch;
        }
    }
    if (w->flags & replace_objects_flag) {
        // Cleared before the loop, so a search started from within the calls below begins with no
        // request pending.
        w->flags &= ~replace_objects_flag;
        for (screen_obj* f = w->oldest_obj; f; f = f->newer)
            if ((f->layout_bits & layout_bit::replace) && f->ctrl) {
                gui_change_obj(f, 0, 0, f->real_row, f->real_column, 0, 0, nullptr);
                // Cleared after the call, so that a layout made during it still sees the bit.
                // Neighbours without a control keep theirs until they are first laid out.
                f->layout_bits &= ~layout_bit::replace;
            }
    }
}

bool move_control(screen_obj* o, double row, double column)
{
    if (row < 0 || column < 0)
        return false;
    const int old_left = o->pixel_left, old_top = o->pixel_top, old_width = o->pixel_width,
              old_height = o->pixel_height;
    // Compared before real_column is overwritten; afterwards the two would always be equal.
    const bool same_column = compare_cells(column, o->real_column) == 0;
    o->real_row = row;
    o->real_column = column;
    // The whole cells must follow the real ones before the layout, because the region and
    // neighbour searches use them.
    o->row = whole_cells(row);
    o->column = whole_cells(column);
    compute_control_geometry(o);
    // A move up or down within a region keeps the old left edge and width, so the control does not
    // jump sideways.
    if (stands_in_region(o) && same_column && o->pixel_left != old_left) {
        o->pixel_left = static_cast<int16_t>(old_left);
        o->pixel_width = static_cast<int16_t>(old_width);
    }
    return o->pixel_left != old_left || o->pixel_top != old_top || o->pixel_width != old_width ||
           o->pixel_height != old_height;
}

font_key font_key_of(const screen_obj* o)
{
    font_key k;
    // For types that keep a row in this field, the row must not be taken for a font size.
    k.percent = percent_is_row(o->type) || o->percent == 0 ? 100 : o->percent;
    k.style = o->flags & font_style_bits;
    return k;
}

void fit_control_font(screen_obj* o, const std::string& text, font_fitter& fitter)
{
    const uint32_t f = o->flags;
    const bool in_region = stands_in_region(o);
    const bool boxed_text =
        o->type == obj_type::text && ((f & (of::border | of::edge | of::frame)) || in_region) && o->real_width <= 20;
    if (!(o->type == obj_type::edit_field || boxed_text) || o->lines > 1 || (o->percent != 0 && o->percent != 100))
        return;
    int room = o->pixel_width;
    const uint32_t edges = o->type == obj_type::edit_field && !(f & (of::border | of::edge | of::frame)) ? of::edge : f;
    if (!in_region)
        room -= (edges & (of::edge | of::frame)) ? 4 : (edges & of::border) ? 2 : 0;
    size_t from = 0, to = text.size();
    // For blank text find_first_not_of gives npos, which min turns into the text's length, so the
    // test below returns. Right-aligned text keeps its trailing blanks, since they take up room.
    if (f & (of::right | of::centre))
        from = std::min(text.find_first_not_of(' '), text.size());
    if (!(f & of::right))
        while (to > from && text[to - 1] == ' ')
            --to;
    if (to <= from)
        return;
    const std::string shown = text.substr(from, to - from);
    int width = 0, height = 0;
    fitter.measure_normal(shown, width, height);
    // Text with a lower-case letter is never shrunk, however wide it is.
    const bool lower_case = std::any_of(shown.begin(), shown.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (width <= room || lower_case) {
        // Goes back to the normal font only if an earlier text had shrunk it.
        if (o->layout_bits & layout_bit::shrunk) {
            o->layout_bits &= ~layout_bit::shrunk;
            o->percent = 100;
            fitter.select_font(o);
        }
        return;
    }
    o->layout_bits |= layout_bit::shrunk;
    const int normal_height = height;
    int best = 0, best_width = 0, last = 0;
    for (int pct = 95; pct >= 70; pct -= 5) {
        o->percent = static_cast<int16_t>(pct);
        fitter.select_font(o);
        last = pct;
        int w = 0, h = 0;
        fitter.measure(o, shown, w, h);
        // A size counts only if it keeps three quarters of the normal height (12 of 16 pixels),
        // and it replaces an earlier one only when the text gets no wider. The first that fits
        // ends the search.
        if ((best == 0 || w <= best_width) && h * 100 >= normal_height * 75) {
            best = pct;
            best_width = w;
            if (w <= room)
                break;
        }
    }
    // The font selected now is the last one tried, so an earlier best size has to be selected
    // again.
    if (best && best != last) {
        o->percent = static_cast<int16_t>(best);
        fitter.select_font(o);
    }
    // The percentage returns to 100 while the smaller font stays selected. Left at 85, say, it
    // would scale the next layout and make the next fit return at once; the shrunk bit remembers
    // the state instead.
    o->percent = 100;
}

}  // namespace quo
