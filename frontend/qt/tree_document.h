// The document of the menu tree: the only document template of the
// application pairs it with the tree's frame (an MDI child on the left of
// the main frame's client area) and view. The document holds nothing; it
// makes the frame and view, and gives the main frame the menu bar the
// runtime last put on it. There is no embedding: the factory only makes
// the tree frame.
#pragma once

#include <QMdiSubWindow>

#include "frontend/qt/menu_tree.h"

namespace quo {

class CTreeFrame : public QMdiSubWindow {
public:
    explicit CTreeFrame(QWidget* parent);
    CQuolanTree* view = nullptr;
    bool tree_shown() const;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class CQuolanDoc {
public:
    // The new document's frame and view in the main frame's client area,
    // titled with the product title; null when they cannot be made.
    static CTreeFrame* on_new_document();
};

// The tree pane's width when it is shown, else 0.
int tree_pane_width();

}  // namespace quo
