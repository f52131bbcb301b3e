// The main frame's rules that need no window: its stored size, where it is
// placed, its title, which texts are web addresses, where the logo and the
// background picture stand, and how a pop-up menu's accelerator letters
// choose its items.
#pragma once

#include <string>
#include <vector>

namespace quo {

// "MainWindowSize": digits build a number, '/' moves it to the first and
// starts the second, anything else is passed over.
void parse_main_window_size(const std::string& text, int& width, int& height);

// The main frame's default outer size: the standard window (80 x 23 cells)
// with the frame, caption and bars around it; a quarter of the standard
// width more while the menu tree is shown.
struct frame_parts {
    int tool_bar_width = 0, tool_bar_height = 0, status_bar_height = 0;
    bool tree_shown = false;
};
void default_main_size(const frame_parts& parts, int& width, int& height);

// Keeps a frame of w x h at left, top on the screen, and above a task bar
// along the bottom (its top, 0 when there is none).
void keep_on_screen(int& left, int& top, int& width, int& height, int screen_width, int screen_height,
                    int task_bar_left, int task_bar_top);

// The title from the data area's name, the tree item's text and the beta
// flag: "D (Beta Release) - T", "D" when they are equal or T is empty, "T"
// without a data area.
std::string frame_title(const std::string& data_area, const std::string& tree_item, bool beta);

// A background text that names a web page rather than a picture file.
bool is_web_address(const std::string& text);

// Where the logo and the picture stand in the background (client W x H,
// the tree taking T on the left, logo L, picture P; P is 0 x 0 when there
// is none). False when the logo does not fit (nothing is drawn); the
// picture's width comes back 0 when it is not drawn.
struct background_layout {
    int logo_left = 0, logo_top = 0;
    int picture_left = 0, picture_top = 0, picture_width = 0, picture_height = 0;
};
bool lay_out_background(int W, int H, int T, int logo_w, int logo_h, int pic_w, int pic_h, background_layout& out);

// A pop-up menu item as accelerator matching sees it.
struct menu_item_text {
    std::string text;
    bool enabled = true;
};
// The accelerator of an item: the letter after its first single '&' ("&&"
// is a literal '&'), else its first character; lower case; 0 for an empty
// text.
char menu_accelerator(const std::string& text);
// The first enabled item with a text whose accelerator is the character,
// or -1.
int match_menu_accelerator(int character, const std::vector<menu_item_text>& items);

}  // namespace quo
