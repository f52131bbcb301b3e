/*
 * Translates Qt's keys for the runtime. kept_tab_key picks out the Tab presses that a widget's
 * event() has to catch before Qt moves the focus, and virtual_key_of turns a Qt key number into a
 * virtual key, by offset for letters, digits and function keys and by a switch for the rest.
 * Neither keeps any state.
 */
#include "frontend/qt/qt_keys.h"

#include <QKeyEvent>
#include <Qt>

#include "base/textwin/virtual_keys.h"

namespace quo {

QKeyEvent* kept_tab_key(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return nullptr;
    auto* k = static_cast<QKeyEvent*>(e);
    return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ? k : nullptr;
}

int virtual_key_of(int k)
{
    // The offsets need both sides to number a run without gaps: Qt::Key_C is two past Key_A and
    // gives vk::letter_a + 2.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return vk::letter_a + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return vk::digit_0 + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return vk::f1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Cancel: return vk::cancel;
    case Qt::Key_Backspace: return vk::back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab. Both become the same virtual key, so only the modifiers
    // still tell them apart.
    case Qt::Key_Backtab: return vk::tab;
    case Qt::Key_Clear: return vk::clear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::enter;
    case Qt::Key_Escape: return vk::escape;
    case Qt::Key_Space: return vk::space;
    case Qt::Key_PageUp: return vk::prior;
    case Qt::Key_PageDown: return vk::next;
    case Qt::Key_End: return vk::end;
    case Qt::Key_Home: return vk::home;
    case Qt::Key_Left: return vk::left;
    case Qt::Key_Up: return vk::up;
    case Qt::Key_Right: return vk::right;
    case Qt::Key_Down: return vk::down;
    case Qt::Key_Print: return vk::print;
    case Qt::Key_Execute: return vk::execute;
    case Qt::Key_Insert: return vk::insert;
    case Qt::Key_Delete: return vk::del;
    case Qt::Key_Help: return vk::help;
    default: return 0;
    }
}

}  // namespace quo
