// QuolanMDIWin: the MDI child frame of a screen window. It gives the screen
// window its caption and border, hands focus, closing, sizing and keys on
// to it, keeps the frame from being sized below the screen's content, and
// gives the focus back to the runtime's current window when the user
// activates a frame the runtime is not waiting in.
#pragma once

#include <QMdiSubWindow>

namespace quo {

class CScreenWnd;

class QuolanMDIWin : public QMdiSubWindow {
public:
    explicit QuolanMDIWin(CScreenWnd* screen);
    CScreenWnd* screen = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
};

// Activates the frame in its MDI area.
void activate_mdi_child(QMdiSubWindow* frame);
// One key event of a window without text editing: translate_key, then the
// character (a key of a context, 0 for a window).
void handle_key_event(QKeyEvent* event, int context);

}  // namespace quo
