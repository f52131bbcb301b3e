// The menu tree: a tree view in the tree frame that mirrors the menus the
// program has shown. Its root is named after the running menu, each option
// of a menu is a node under the option that opened that menu, and the node
// of the menu on screen is the current node. Choosing a node makes the
// program go there: an option of the menu on screen is clicked; a node
// higher up is reached by Esc keys put one per wait (the go-to) until the
// program is back at that level, and then its option is clicked.
#pragma once

#include <QTreeWidget>
#include <string>

namespace quo {

class CThemedButton;
class CQuolanTree;

class CTreeNode {
public:
    // The root (no control) or the node of a menu option.
    CTreeNode(CQuolanTree* tree, CThemedButton* control, const std::string& text);
    virtual ~CTreeNode();

    void insert_item(const std::string& text, bool skip_empty);
    void give_item();  // an item for this node and, first, its ancestors
    bool has_children() const { return first_child != nullptr; }
    void show_icon(bool opened);

    CQuolanTree* tree;
    bool menu_mark = false;
    int kind = 1;
    int open_icon = 0;
    bool hidden = false;
    bool open = false;
    CTreeNode* first_child = nullptr;
    CTreeNode* parent = nullptr;
    CTreeNode* previous = nullptr;
    CTreeNode* next = nullptr;
    QTreeWidgetItem* item = nullptr;
    CThemedButton* control = nullptr;
    std::string text;
};

class CQuolanTree : public QTreeWidget {
public:
    explicit CQuolanTree(QWidget* parent);
    ~CQuolanTree() override;

    void set_tree_root_name(const char* name);
    // The node of a menu option shown by a button (null: none is made).
    CTreeNode* make_node(CThemedButton* control, const std::string& text);
    void set_current_node(CTreeNode* node);
    // The button menu's focused option: the tree's selection follows it,
    // and its menu becomes the current node.
    void select_node(CTreeNode* node);
    void expand_current_node();
    void activate_node(CTreeNode* node);
    void show_tree();
    // Refused actions beep; false when refused.
    bool guard();
    CTreeNode* node_of(QTreeWidgetItem* item) const;

    CQuolanTree* previous_tree = nullptr;
    int hidden = 1;
    std::string root_name = "QUOLAN-Vy";
    CTreeNode* root = nullptr;
    CTreeNode* current = nullptr;
    bool changing = false;  // the tree's own expansions make no requests

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void on_expanded(QTreeWidgetItem* item);
    void on_collapsed(QTreeWidgetItem* item);
    bool chooses(const CTreeNode* node) const;
};

// The tree the program's menus go to (the last one set up), or null.
CQuolanTree* active_tree();
// A node and its children destroyed (by its button).
void delete_tree_node(CTreeNode* node);
// The waits' turn: focus, the queued choice, the opening of the current
// node, one Esc of a go-to.
void tree_wait_tick(CQuolanTree* tree, int refocus);
// One Esc of a pending go-to when the focused control has no node: 1 when
// one was put.
int tree_goto_step();
void start_tree_goto(CQuolanTree* tree, CTreeNode* node);
void close_tree_node(int keep_queue);

}  // namespace quo
