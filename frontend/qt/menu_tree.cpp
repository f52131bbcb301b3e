#include "frontend/qt/menu_tree.h"

#include <QMdiSubWindow>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/programs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "frontend/core/key_macros.h"
#include "frontend/core/menu_tree_rules.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"
#include "frontend/qt/tree_document.h"

namespace quo {

namespace {
constexpr int tree_node_role = Qt::UserRole + 1;

CQuolanTree* the_active_tree = nullptr;
CQuolanTree* the_main_tree = nullptr;
int shown_tree_count = 0;

CTreeNode* tree_goto_node() { return static_cast<CTreeNode*>(tree_goto().node); }
CTreeNode* tree_queued_node() { return static_cast<CTreeNode*>(tree_goto().queued); }

// The icons of the image list, by index: the root's tree, a menu's folder
// (open or closed), an option's page.
QIcon tree_icon_image(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 96));
    const int id = tree_icon_resource(index);
    if (index == 0) {
        p.drawLine(4, 3, 4, 13);
        p.drawLine(4, 8, 12, 8);
        p.drawLine(4, 13, 12, 13);
    } else if (tree_icons_of_kind(index).menu_mark || index == 0 || id % 2 == 0) {
        p.setBrush(QColor(248, 216, 96));
        p.drawRect(2, 5, 12, 8);
        p.drawRect(2, 3, 5, 2);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 8, 12);
        p.drawLine(6, 6, 10, 6);
        p.drawLine(6, 9, 10, 9);
    }
    return QIcon(pm);
}

QString tree_text_shown(const std::string& t) { return to_qt(tree_item_text(t)); }

// The node on the level of node in the current path: the first node, from
// the current one up, whose parent is node's parent.
CTreeNode* node_on_level(CQuolanTree* tree, CTreeNode* node)
{
    for (CTreeNode* n = tree ? tree->current : nullptr; n; n = n->parent)
        if (n->parent == node->parent)
            return n;
    return nullptr;
}

void post_option_click(CThemedButton* control)
{
    if (!control || !control->widget)
        return;
    QWidget* target = control->widget;
    QMetaObject::invokeMethod(target, [target] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), target->mapToGlobal(QPointF(1, 1)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), target->mapToGlobal(QPointF(1, 1)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }, Qt::QueuedConnection);
}
}  // namespace

// -------------------------------------------------------------------- nodes --

CTreeNode::CTreeNode(CQuolanTree* t, CThemedButton* c, const std::string& given) : tree(t), control(c), text(given)
{
    if (!c) {
        // The root: named after the menu, current from the start.
        menu_mark = true;
        kind = 0;
        return;
    }
    close_tree_node(0);
    const screen_obj* o = c->object;
    const tree_node_icons icons = tree_icons_of_kind(o ? o->picture_index : 1);
    kind = icons.kind;
    open_icon = icons.open_icon;
    menu_mark = icons.menu_mark;
    parent = tree->current;
    if (parent) {
        CTreeNode** at = &parent->first_child;
        CTreeNode* last = nullptr;
        while (*at) {
            last = *at;
            at = &(*at)->next;
        }
        *at = this;
        previous = last;
    }
    const win_rec* w = o ? o->window : nullptr;
    hidden = text.empty() || (w && (w->flags & wf::no_tree)) ||
             (w && !(w->flags & wf::tree_options) && o && (o->flags & of::tree_hidden));
    if (!hidden && parent && !parent->item)
        parent->give_item();
}

CTreeNode::~CTreeNode()
{
    if (control && control->tree_node == this)
        control->tree_node = nullptr;
    if (tree && tree->current == this)
        tree->current = parent;
    if (previous)
        previous->next = next;
    else if (parent)
        parent->first_child = next;
    if (next)
        next->previous = previous;
    if (parent && !parent->first_child) {
        if (parent->item) {
            tree->changing = true;
            parent->item->setExpanded(false);
            tree->changing = false;
        }
        if (tree_goto_node() == parent)
            close_tree_node(1);
        if (parent->hidden && parent->item) {
            delete parent->item;
            parent->item = nullptr;
        }
        if (!parent->parent && tree) {
            tree->root_name = "QUOLAN";
            if (parent->item)
                parent->item->setText(0, QStringLiteral("QUOLAN"));
        }
    }
    while (first_child) {
        CTreeNode* c = first_child;
        first_child = c->next;
        c->next = nullptr;
        c->previous = nullptr;
        c->parent = nullptr;
        delete c;
    }
    if (item) {
        item->setData(0, tree_node_role, QVariant());
        delete item;
        item = nullptr;
    }
    tree_goto_state& g = tree_goto();
    if (g.queued == this)
        g.queued = nullptr;
    if (g.node == this)
        end_tree_goto(false);
}

void CTreeNode::give_item()
{
    if (item)
        return;
    if (parent && !parent->item)
        parent->give_item();
    insert_item(text, false);
}

void CTreeNode::show_icon(bool opened)
{
    if (item && menu_mark)
        item->setIcon(0, tree_icon_image(opened ? open_icon : kind));
}

void CTreeNode::insert_item(const std::string& given, bool skip_empty)
{
    if (item || !tree)
        return;
    if (parent && parent->item && !parent->menu_mark) {
        parent->menu_mark = true;
        parent->item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    std::string t = given;
    if (t.empty() && control)
        t = control->control_text();
    if (t.empty() && !parent)
        t = tree->root_name;
    const QString shown = tree_text_shown(t);
    if (shown.isEmpty() && skip_empty)
        return;
    if (parent && !parent->item)
        return;
    item = new QTreeWidgetItem();
    item->setText(0, shown);
    item->setData(0, tree_node_role, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    item->setChildIndicatorPolicy(menu_mark ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    item->setIcon(0, tree_icon_image(kind));
    tree->changing = true;
    if (parent)
        parent->item->addChild(item);
    else
        tree->addTopLevelItem(item);
    tree->changing = false;
}

void delete_tree_node(CTreeNode* node) { delete node; }

// --------------------------------------------------------------------- view --

CQuolanTree::CQuolanTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setObjectName(QStringLiteral("QuolanTree"));
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setWindowTitle(QStringLiteral("QUOLAN-Vy"));
    previous_tree = the_active_tree;
    the_active_tree = this;
    if (!the_main_tree)
        the_main_tree = this;
    QObject::connect(this, &QTreeWidget::itemExpanded, this,
                     [this](QTreeWidgetItem* i) { in_runtime(this, [this, i] { on_expanded(i); }); });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this,
                     [this](QTreeWidgetItem* i) { in_runtime(this, [this, i] { on_collapsed(i); }); });
}

CQuolanTree::~CQuolanTree()
{
    CTreeNode* r = root;
    root = nullptr;
    current = nullptr;
    delete r;
    if (the_main_tree == this)
        the_main_tree = nullptr;
    if (the_active_tree == this)
        the_active_tree = previous_tree;
    if (!hidden && shown_tree_count > 0)
        --shown_tree_count;
}

CQuolanTree* active_tree() { return the_active_tree; }

CTreeNode* CQuolanTree::node_of(QTreeWidgetItem* i) const
{
    return i ? reinterpret_cast<CTreeNode*>(i->data(0, tree_node_role).value<quintptr>()) : nullptr;
}

void CQuolanTree::set_tree_root_name(const char* name)
{
    root_name = tree_root_name(name);
    if (root)
        root->text = root_name;
    if (root && root->item)
        root->item->setText(0, tree_text_shown(root_name));
}

CTreeNode* CQuolanTree::make_node(CThemedButton* control, const std::string& text)
{
    if (!root) {
        root = new CTreeNode(this, nullptr, root_name);
        current = root;
        root->insert_item(root_name, false);
    }
    return new CTreeNode(this, control, text);
}

void CQuolanTree::set_current_node(CTreeNode* node)
{
    if (current) {
        if (tree_goto_node() == current && node != current)
            close_tree_node(1);
        if (current->item) {
            QFont f = current->item->font(0);
            f.setBold(false);
            current->item->setFont(0, f);
            if (!current->has_children() && current->open) {
                changing = true;
                current->item->setExpanded(false);
                changing = false;
                current->show_icon(false);
                current->open = false;
            }
        }
    }
    current = node;
    if (node && node->item) {
        QFont f = node->item->font(0);
        f.setBold(true);
        node->item->setFont(0, f);
    }
    if (CMainFrame* frame = gui().main_frame) {
        frame->tree_item_text = node ? tree_item_text(node->text.empty() ? root_name : node->text) : "";
        frame->update_frame_title();
    }
}

void CQuolanTree::select_node(CTreeNode* node)
{
    if (!node)
        return;
    if (node->parent && node->parent != current)
        set_current_node(node->parent);
    if (node->item) {
        changing = true;
        setCurrentItem(node->item);
        changing = false;
    }
}

void CQuolanTree::expand_current_node()
{
    CTreeNode* c = current;
    if (!c || !c->item)
        return;
    changing = true;
    if (c->has_children()) {
        for (CTreeNode* n = c->first_child; n && !n->item; n = n->next)
            if (!n->hidden)
                n->insert_item(n->text, true);
        c->item->setExpanded(true);
        c->show_icon(true);
        c->open = true;
    } else if (!c->open) {
        c->item->setExpanded(true);
        c->show_icon(true);
        c->open = true;
    } else {
        c->item->setExpanded(false);
        c->show_icon(false);
        c->open = false;
    }
    changing = false;
}

void CQuolanTree::activate_node(CTreeNode* node)
{
    if (!node)
        return;
    tree_goto_state& g = tree_goto();
    if (g.node) {
        if (!g.queued) {
            g.queued = node;
            if (CTreeNode* level = node_on_level(this, node))
                g.node = level;
        }
        return;
    }
    if (!node->control)
        return;
    g.queued = nullptr;
    CTreeNode* found = nullptr;
    if (current && current->parent == node->parent && !current->has_children() && !current->open)
        found = current;
    else
        found = node_on_level(this, node);
    if (found)
        start_tree_goto(this, found);
    if (!g.node) {
        win_rec* w = node->control->object ? node->control->object->window : nullptr;
        if (!found && node->parent == current && w != quo::screen().focus) {
            installed_front_end()->message_beep();
            restore_focus();
        } else {
            post_option_click(node->control);
        }
    } else if (g.node != node) {
        g.queued = node;
    }
}

void CQuolanTree::show_tree()
{
    if (!hidden)
        return;
    hidden = 0;
    ++shown_tree_count;
    gui_state& g = gui();
    // The tree's own frame: the main tree's, or a menu window's.
    QWidget* frame = parentWidget() ? parentWidget() : g.tree_frame;
    while (frame && !qobject_cast<QMdiSubWindow*>(frame))
        frame = frame->parentWidget();
    if (frame) {
        frame->showNormal();
        frame->show();
    }
    if (g.main_frame && g.main_frame->background)
        g.main_frame->background->viewport()->update();
    if (win_rec* std = quo::screen().std_window) {
        if (std->width < 80 || std->lines < 23) {
            std->width = std::max<uint8_t>(std->width, 80);
            std->lines = std::max<uint8_t>(std->lines, 23);
            std->real_width = std->width;
            std->real_lines = std->lines;
        }
        std->flags |= 0x40;
        init_font_metrics();
    }
    // A program whose first screen is a menu shows the frame here: its tree
    // is the first thing shown.
    if (g.main_window_hidden)
        show_main_frame();
    else if (g.main_frame)
        g.main_frame->place_main_window(0);
}

bool CQuolanTree::guard()
{
    if (the_active_tree && the_active_tree != this) {
        installed_front_end()->message_beep();
        restore_focus();
        return false;
    }
    if (gui().browser_mode) {
        installed_front_end()->message_beep();
        restore_after_browser();
        return false;
    }
    return true;
}

bool CQuolanTree::chooses(const CTreeNode* n) const
{
    return n && !n->menu_mark && !n->has_children() && !n->open;
}

void CQuolanTree::on_expanded(QTreeWidgetItem* i)
{
    if (changing)
        return;
    CTreeNode* n = node_of(i);
    if (!guard()) {
        changing = true;
        i->setExpanded(false);
        changing = false;
        return;
    }
    if (n && !n->has_children() && !n->open)
        activate_node(n);
}

void CQuolanTree::on_collapsed(QTreeWidgetItem* i)
{
    if (changing)
        return;
    CTreeNode* n = node_of(i);
    bool refuse = !guard();
    if (!refuse && n) {
        if (tree_goto().collapse_guard) {
            tree_goto().collapse_guard = false;
            refuse = n == root;
        } else if (n->has_children() || n->open) {
            start_tree_goto(this, n);
        }
    }
    // A refused collapse opens the item again.
    if (refuse) {
        changing = true;
        i->setExpanded(true);
        changing = false;
    }
}

void CQuolanTree::keyPressEvent(QKeyEvent* e)
{
    note_event_modifiers(e->modifiers());
    const int key = e->key();
    bool done = true;
    in_runtime(this, [&] {
        if (key == Qt::Key_Escape) {
            put_key(key::escape, e->isAutoRepeat() ? 1 : 0);
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CTreeNode* n = node_of(currentItem());
            if (n && !n->has_children() && !n->open)
                activate_node(n);
            return;
        }
        if (!guard())
            return;
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
            translate_key(virtual_key_of(key), key_context::window, e->isAutoRepeat() ? 1 : 0);
            return;
        }
        if (key == Qt::Key_Home) {
            if (!(e->modifiers() & Qt::AltModifier))
                put_key(key::escape, 0);
            return;
        }
        if (key == Qt::Key_Right) {
            CTreeNode* n = node_of(currentItem());
            if (chooses(n)) {
                activate_node(n);
                return;
            }
        }
        done = false;
    });
    if (!done)
        QTreeWidget::keyPressEvent(e);
}

void CQuolanTree::mousePressEvent(QMouseEvent* e)
{
    bool done = false;
    const QPoint at = e->position().toPoint();
    in_runtime(this, [&] {
        if (gui().browser_mode) {
            installed_front_end()->message_beep();
            restore_after_browser();
            done = true;
            return;
        }
        QTreeWidgetItem* i = itemAt(at);
        CTreeNode* n = node_of(i);
        if (e->button() == Qt::LeftButton && i && visualItemRect(i).contains(at) && chooses(n)) {
            changing = true;
            setCurrentItem(i);
            changing = false;
            activate_node(n);
            done = true;
        }
    });
    if (!done)
        QTreeWidget::mousePressEvent(e);
}

void CQuolanTree::focusInEvent(QFocusEvent* e)
{
    if (outside_program_running()) {
        raise_child_window(0);
        return;
    }
    QTreeWidget::focusInEvent(e);
}

// ------------------------------------------------------------------- go-to --

void start_tree_goto(CQuolanTree* tree, CTreeNode* node)
{
    if (!begin_tree_goto(node))
        return;
    tree_wait_tick(tree, 0);
}

void tree_wait_tick(CQuolanTree* tree, int refocus)
{
    gui_state& g = gui();
    if (!tree || !g.tree_frame)
        return;
    if (!refocus) {
        if (child_start_settled())
            g.tree_frame->setFocus(Qt::OtherFocusReason);
        if (tree->hidden)
            tree->show_tree();
        else if (g.tree_frame->isMinimized())
            g.tree_frame->showNormal();
        the_active_tree = tree;
        gui_status_text("", 0, 0);
    } else {
        restore_focus();
    }
    cancel_macro_capture();
    const key_queue& q = keys();
    if (!tree_goto_node()) {
        if (tree_queued_node() && (q.input_mode & input_mode::choice)) {
            CTreeNode* n = tree_queued_node();
            tree_goto().queued = nullptr;
            tree->activate_node(n);
        } else if (q.input_mode != 0) {
            tree->expand_current_node();
        }
        return;
    }
    if ((q.input_mode & input_mode::key_wait) && q.event_flags == 0 && tree_goto_wants_escape())
        put_key(key::escape, 0);
    else
        close_tree_node(1);
}

int tree_goto_step()
{
    if (!tree_goto_node())
        return 0;
    if (tree_goto_wants_escape()) {
        put_key(key::escape, 0);
        return 1;
    }
    close_tree_node(0);
    return 0;
}

void close_tree_node(int keep_queue)
{
    CTreeNode* n = tree_goto_node();
    end_tree_goto(keep_queue != 0);
    if (n && n->tree && n->tree->current != n && n->has_children() && n->item) {
        n->tree->changing = true;
        n->item->setExpanded(true);
        n->tree->changing = false;
    }
    restore_focus();
}

}  // namespace quo
