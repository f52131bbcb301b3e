/*
 * Calculates sizes, positions, titles and accelerator letters for the main frame, its background
 * and its pop-up menus. The functions work from their arguments, and default_main_size also from
 * the shared cell and system metrics. No state is kept here, so they can be called in any order.
 */
#include "frontend/core/frame_rules.h"

#include <cctype>

#include "frontend/core/cell_metrics.h"

namespace quo {

// 1024/768 gives 1024 and 768; 800 alone gives width 800 and height 0. With more than one '/', the
// last two numbers count: 1/2/3 gives 2 and 3.
void parse_main_window_size(const std::string& text, int& width, int& height)
{
    int first = 0, current = 0;
    bool second = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Stops the growth at nine digits, which fit an int.
            if (current < 100000000)
                current = current * 10 + (c - '0');
        } else if (c == '/') {
            first = current;
            current = 0;
            second = true;
        }
    }
    width = second ? first : current;
    height = second ? current : 0;
}

void default_main_size(const frame_parts& p, int& width, int& height)
{
    const cell_metrics& m = metrics();
    const system_metrics& s = sys_metrics();
    height = s.cy_caption + m.standard_height_px + 5 * s.cy_frame + p.tool_bar_height + p.status_bar_height + 2;
    width = 5 * s.cx_frame + m.standard_width_px;
    if (p.tool_bar_width > width)
        width = p.tool_bar_width;
    width += 2 * s.cx_frame;
    if (p.tree_shown)
        width += m.standard_width_px / 4;
}

void keep_on_screen(int& left, int& top, int& width, int& height, int sw, int sh, int task_left, int task_top)
{
    // Moves before it shrinks: on a screen 1000 wide, left 900 and width 300 become 700 and 300,
    // while width 1200 becomes left 0 and width 1000.
    if (left + width > sw) {
        left = sw - width;
        if (left < 0) {
            left = 0;
            width = sw;
        }
    }
    if (top + height > sh) {
        top = sh - height;
        if (top < 0) {
            top = 0;
            height = sh;
        }
    }
    // A bar that starts at the left edge with a top above 0 lies along the bottom. The height is
    // kept, and the check of top below has the last word.
    if (task_left <= 0 && task_top > 0 && top + height > task_top)
        top = task_top - height;
    if (top < 0)
        top = 0;
}

std::string frame_title(const std::string& d, const std::string& t, bool beta)
{
    const std::string s = beta ? " (Beta Release)" : "";
    if (!d.empty() && !t.empty() && d != t)
        return d + s + " - " + t;
    if (!d.empty())
        return d + s;
    return t;
}

bool is_web_address(const std::string& text)
{
    // A colon at index 1 is taken as a drive letter, as in C:/a.bmp; one elsewhere, or a second
    // one, makes the text an address.
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon != 1)
        return true;
    if (colon == 1 && text.find(':', 2) != std::string::npos)
        return true;
    const size_t slash = text.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos)
        return true;
    std::string ext = last.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext.compare(0, 2, "ht") == 0 || ext.compare(0, 3, "asp") == 0 || ext.compare(0, 3, "jsp") == 0)
        return true;
    return last.find('.') != dot;
}

bool lay_out_background(int W, int H, int T, int lw, int lh, int pw, int ph, background_layout& out)
{
    out = background_layout{};
    // A picture that does not fit is dropped, and the logo is then centred alone.
    if ((W - T - pw) / 2 < 0 || H - lh - ph < 0)
        pw = ph = 0;
    const int a = (W - T - lw) / 2;
    if (a < 0)
        return false;
    out.logo_left = W - lw - a;
    // Three equal gaps: H 600 with a logo 100 and a picture 200 high gives a logo top of 100 and a
    // picture top of 300.
    out.logo_top = pw == 0 ? (H - lh) / 2 : (H - lh - ph) / 3;
    if (out.logo_top < 0)
        out.logo_top = 0;
    if (pw > 0) {
        const int b = (W - T - pw) / 2;
        if (b >= 0) {
            out.picture_left = W - pw - b;
            out.picture_top = lh + 2 * out.logo_top;
            out.picture_width = pw;
            out.picture_height = ph;
        }
    }
    return true;
}

char menu_accelerator(const std::string& text)
{
    // "Save && &Quit" gives q, as the pair is skipped whole. An '&' at the very end has no letter
    // and is not looked at.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return text.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
}

int match_menu_accelerator(int character, const std::vector<menu_item_text>& items)
{
    const char c = static_cast<char>(std::tolower(character & 255));
    // Empty texts are passed over because their accelerator 0 would match character 0. Of two
    // items with the same letter the first wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].enabled && !items[i].text.empty() && menu_accelerator(items[i].text) == c)
            return static_cast<int>(i);
    return -1;
}

}  // namespace quo
