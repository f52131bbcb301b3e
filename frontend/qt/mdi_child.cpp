#include "frontend/qt/mdi_child.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>

#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

void activate_mdi_child(QMdiSubWindow* frame)
{
    if (frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
}

void handle_key_event(QKeyEvent* event, int context)
{
    note_event_modifiers(event->modifiers());
    const int repeat = event->isAutoRepeat() ? 1 : 0;
    const int key = virtual_key_of(event->key());
    if (key && translate_key(key, context, repeat)) {
        event->accept();
        return;
    }
    // What a key press types: one character of the system's set.
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() > 0 && text[0].unicode() < 256) {
        put_key(text[0].unicode(), repeat);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backtab) {
        put_key(key::tab, repeat);  // Shift is held: the queue makes it BACKTAB
        event->accept();
    }
}

QuolanMDIWin::QuolanMDIWin(CScreenWnd* s) : screen(s)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setOption(QMdiSubWindow::RubberBandResize, false);
}

void QuolanMDIWin::closeEvent(QCloseEvent* event)
{
    if (!screen || !screen->window) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // Closing the frame is a request to the program.
    event->ignore();
    in_runtime(this, [this] {
        if (screen)
            screen->on_close_request();
    });
}

void QuolanMDIWin::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (screen && screen->window && widget()) {
        const QSize client = widget()->size();
        const int kind = isMinimized() ? 1 : 0;
        in_runtime(this, [this, kind, client] {
            if (screen)
                screen->screen_frame_resized(kind, client.width(), client.height());
        });
    }
}

void QuolanMDIWin::keyPressEvent(QKeyEvent* event)
{
    in_runtime(this, [event] { handle_key_event(event, key_context::window); });
}

void QuolanMDIWin::focusInEvent(QFocusEvent* event)
{
    QMdiSubWindow::focusInEvent(event);
    if (screen)
        in_runtime(this, [this] {
            if (screen)
                screen->on_focus();
        });
}

void QuolanMDIWin::paintEvent(QPaintEvent* event)
{
    // The frame's own background is the window's: its explicit colour,
    // else the scheme's window background.
    {
        QPainter p(this);
        p.fillRect(rect(), qcolor(window_background(screen ? screen->window : nullptr)));
    }
    QMdiSubWindow::paintEvent(event);
}

void QuolanMDIWin::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && screen && screen->window) {
        const QSize client = widget() ? widget()->size() : QSize();
        const int kind = isMinimized() ? 1 : 0;
        in_runtime(this, [this, kind, client] {
            if (screen)
                screen->screen_frame_resized(kind, client.width(), client.height());
        });
    }
}

}  // namespace quo
