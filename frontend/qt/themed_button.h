// CThemedButton: the control of a button (screen object type 3): the
// options of a running menu and the buttons 4GL programs show, with or
// without pictures. It paints itself in five states (normal, hot, pressed,
// disabled, default) with the scheme's colours, optional pictures per
// state and word-wrapped text; "themed" buttons get the style's push-button
// face. run_button_menu is the runtime's wait for a choice among a
// window's buttons: arrows and letters, clicks, and type-ahead.
#pragma once

#include <QWidget>
#include <string>

#include "frontend/qt/controls.h"

namespace quo {

class CTreeNode;

// The visual states, numbered as the platform's push-button theme states.
namespace button_state {
inline constexpr int normal = 1, hot = 2, pressed = 3, disabled = 4, default_choice = 5;
}

class CThemedButton : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CThemedButton() override;

    int create_themed_button(const char* text, int force, int focus);
    int update_themed_button(int option, uint32_t changed, double row, double column, uint16_t colour1,
                             uint16_t colour2, const char* text);
    std::string control_text() const override { return text; }

    int visual_state() const;
    void paint_themed_button(QPainter& p);
    bool on_focus_in();
    void on_press(const QPoint& at);
    void on_release();
    void on_mouse_move();
    void end_hover();

    std::string text;
    CTreeNode* tree_node = nullptr;
    uint32_t last_state = 0;
};

// A button's state and colours decided as its painting decides them
// (exposed for the tests' reference images).
struct button_look {
    int state = button_state::normal;
    colorref fg = 0, bg = 0;
    bool themed = false;
};
button_look look_of_button(const CThemedButton* button);

// The style draws push-button faces: the colour dialog's "XP Button Theme".
bool theme_available();
// The hovered button of the process goes back to its own look.
void end_button_hover();
// The runtime's wait for a choice among the window's buttons (button_id: the
// one to start on, 0 none): a key code, or -26 with the click target for a
// button chosen by a click, -19 when the keys moved to another object.
int run_button_menu(win_rec* window, uint32_t button_id);

}  // namespace quo
