#include "frontend/qt/tree_document.h"

#include <QCloseEvent>

#include "base/textwin/screen.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"

namespace quo {

CTreeFrame::CTreeFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    setObjectName(QStringLiteral("TreeFrame"));
    view = new CQuolanTree(this);
    setWidget(view);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

bool CTreeFrame::tree_shown() const { return !isHidden(); }

void CTreeFrame::closeEvent(QCloseEvent* event)
{
    // The tree hides itself; only the application ends it.
    event->ignore();
    hide();
}

CTreeFrame* CQuolanDoc::on_new_document()
{
    CMainFrame* frame = gui().main_frame;
    if (!frame)
        return nullptr;
    auto* tree = new CTreeFrame(nullptr);
    frame->background->addSubWindow(tree);
    tree->setWindowTitle(to_qt(messages_state().product_title));
    // The first document is the main tree's; later ones are menu windows'
    // trees of their own, of the main tree's size.
    if (!gui().tree_frame) {
        gui().tree_frame = tree;
        gui().tree_view = tree->view;
    } else {
        tree->setGeometry(gui().tree_frame->geometry());
        tree->hide();
    }
    return tree;
}

int tree_pane_width()
{
    const CTreeFrame* t = gui().tree_frame;
    return t && t->tree_shown() ? t->geometry().right() + 1 : 0;
}

}  // namespace quo
