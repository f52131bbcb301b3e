/*
 * Turns window sizes and positions counted in character cells into pixels, and picks where a
 * window goes within the client area. The calculations read two shared records, the cell metrics
 * and the system metrics, which must be filled first. compute_standard_size has to run before
 * get_placement_area, which uses the standard width it stores.
 */
#include "frontend/core/cell_metrics.h"

#include <cmath>

namespace quo {

namespace {
cell_metrics the_metrics;
system_metrics the_system;

int leading_number(const std::string& text, size_t& i)
{
    int n = 0;
    // Stops after nine digits so that n cannot overflow an int; further digits stay unread at i.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000000)
        n = n * 10 + (text[i++] - '0');
    return n;
}
}  // namespace

cell_metrics& metrics() { return the_metrics; }
system_metrics& sys_metrics() { return the_system; }
void reset_metrics()
{
    the_metrics = cell_metrics{};
    the_system = system_metrics{};
}

int to_pixels(double cells, double metric)
{
    double p = cells * metric;
    // Halves go up: 2.5 cells of 7 pixels make 17.5, hence 18.
    double whole = std::floor(p);
    if (p - whole >= 0.49999998)
        whole += 1;
    return static_cast<int>(whole);
}

window_pixels window_pixel_size(const win_rec& w, bool use_stored_size)
{
    const cell_metrics& m = the_metrics;
    const system_metrics& s = the_system;
    window_pixels px;
    // A stored size replaces only the inner size; frame and caption are still added below. The
    // scroll bar is added just to a computed width.
    if (use_stored_size && w.pixel_width > 0) {
        px.width = w.pixel_width;
        px.height = w.pixel_height;
    } else {
        const int char_width = (w.flags & win_flag::alt_width) ? m.fixed_char_width : m.cell_width;
        px.width = to_pixels(w.real_width, char_width);
        if (w.flags & win_flag::scroll_bar)
            px.width += s.cx_vscroll;
        px.height = to_pixels(w.real_lines, m.cell_height);
    }
    // Every screen window lies in the main frame's client area, while a
    // window's cells are its place in its parent: a nested window stands
    // where its parents' places and its own add up to, as in text.
    double row = 0, column = 0;
    screen_place(&w, row, column);
    px.left = to_pixels(column, m.cell_width);
    px.top = to_pixels(row, m.cell_height);
    px.width += 4 * s.cx_frame;
    px.height += 4 * s.cy_frame + s.cy_caption;
    return px;
}

void compute_standard_size(const win_rec* std_window)
{
    cell_metrics& m = the_metrics;
    if (std_window) {
        m.standard_width_px = std_window->width * m.cell_width;
        if (std_window->flags & win_flag::scroll_bar)
            m.standard_width_px += the_system.cx_vscroll;
        m.standard_height_px = std_window->lines * m.cell_height;
    } else {
        m.standard_width_px = 80 * m.cell_width;
        m.standard_height_px = 23 * m.text_height + 92;
    }
}

bool parse_stored_size(const std::string& text, int& width, int& height)
{
    // The text must start with a digit, else both outputs stay untouched. "640/480" gives 640 and
    // 480; "640" gives height 0.
    size_t i = 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    width = leading_number(text, i);
    height = 0;
    if (i < text.size() && text[i] == '/') {
        ++i;
        height = leading_number(text, i);
    }
    return true;
}

placement_area get_placement_area(int client_width, int client_height, int tree_width, bool beside_tree)
{
    placement_area a;
    a.right = client_width - 1;
    a.bottom = client_height - 1;
    if (beside_tree && tree_width > 0) {
        a.left = tree_width;
        const int room = the_metrics.standard_width_px + 2 * the_system.cx_frame;
        // When a standard window does not fit beside the tree, the area reaches back over it: with
        // right 999, tree 300 and room 808, left becomes 191. It stops at 0.
        if (a.right - a.left < room)
            a.left = a.right - room < 0 ? 0 : a.right - room;
    }
    return a;
}

void place_by_code(int code, const placement_area& a, int x, int y, int w, int h, int& left, int& top)
{
    const int R = a.right, L = a.left, B = a.bottom;
    // Codes 1 to 9 form a grid read row by row, from top left to bottom right.
    switch (code) {
    case 1: left = 0, top = 0; break;
    case 2: left = (R - L - w) / 2, top = 0; break;
    case 3: left = R - L - w, top = 0; break;
    case 4: left = 0, top = (B - h) / 2; break;
    case 5: left = (R - L - w) / 2, top = (B - h) / 2; break;
    case 6: left = R - L - w, top = (B - h) / 2; break;
    case 7: left = 0, top = B - h; break;
    case 8: left = (R - L - w) / 2, top = B - h; break;
    case 9: left = R - L - w, top = B - h; break;
    default:
        // Centres the window in the space beyond x and y. With L 0, R 999, x 900 and w 200 this
        // gives 850, which passes the right edge, so left becomes 797.
        left = x + (R - L - x - w) / 2 + L;
        if (left + w > R)
            left = R - w - 2;
        top = y + (B - y - h) / 2;
        if (top + h > B)
            top = B - h - 1;
        break;
    }
    // A window larger than the area would get a negative position; this keeps its top left corner
    // in view.
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
}

}  // namespace quo
