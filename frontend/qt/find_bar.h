// The find bar: with the workstation setting quolan_vscroll, a data grid
// or a scrolled region carries a column of up to seven small buttons at its
// right edge instead of a scroll bar: find, go to start, previous page,
// previous item, next item, next page, go to end. Each click becomes a key
// for the runtime, whose screen-mode loop does the moving.
#pragma once

#include <QPushButton>
#include <array>

#include "base/textwin/windows.h"

namespace quo {

class CFindButton : public QPushButton {
public:
    CFindButton(int command, screen_obj* object, QWidget* parent);
    void set_active(bool on);
    int command;
    screen_obj* object;
    int top = 0;
    bool active = true;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CFindBar : public QWidget {
public:
    explicit CFindBar(QWidget* parent);
    // The bar over a rectangle of its parent; width 0 (a scrolled
    // region's) has no find, go to start or go to end button.
    bool create(screen_obj* object, int left, int top, int width, int height);
    void resize_bar(int width, int height);
    void set_scroll_pos(int percent);
    void on_click(CFindButton* button);
    CFindButton* button(int command) const;

    static constexpr int find = 32861, go_start = 32825, previous_page = 32863, previous_item = 32777,
                         next_item = 32776, next_page = 32865, go_end = 32826;
    std::array<CFindButton*, 7> buttons{};
    int bar_height = 0;
    int content_width = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The tool tip of a find button's command.
const char* find_button_tip(int command);

}  // namespace quo
