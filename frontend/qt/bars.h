// The main frame's status bar and tool bar, and the pop-up menu that draws
// its items itself (the screen window's shortcut menu, the button menu, the
// data grid's column menus).
#pragma once

#include <QLabel>
#include <QMetaType>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <string>

namespace quo {

// A message put in the message pane is held there for two seconds: the
// prompts of commands and tool tips do not replace it meanwhile.
class CGuiStatusBar : public QStatusBar {
public:
    explicit CGuiStatusBar(QWidget* parent);
    void set_message(const QString& text);
    QString message() const { return message_->text(); }
    void hold_status_text();
    bool holding() const { return hold_.isActive(); }
    // Panes 103 and 104: the module and function codes.
    void set_panes(const QString& module, const QString& function);
    QLabel* pane(int i) { return i == 0 ? message_ : i == 1 ? module_ : function_; }

private:
    QLabel* message_;
    QLabel* module_;
    QLabel* function_;
    QTimer hold_;
};

class CGuiToolBar : public QToolBar {
public:
    explicit CGuiToolBar(QWidget* parent);
};

// One item of a CGuiMenu: its text (a window's text, else its own, else the
// text of a string id), its picture, and the command it gives.
struct menu_item_data {
    QString text;
    int picture_kind = 0;
    int string_id = 0;
    int picture_id = 0;
};

class CGuiMenu : public QMenu {
public:
    explicit CGuiMenu(QWidget* parent = nullptr);
    QAction* add_item(int command, const menu_item_data& data, bool enabled = true);
    // The command of the item chosen by a character, or 0.
    int match_menu_accelerator(int character);
    int chosen_command() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void measure_menu_item(QAction* action, QSize& size) const;
    void draw_menu_item(QPainter& p, QAction* action, const QRect& rect, bool selected) const;
    int chosen_ = 0;
};

}  // namespace quo

Q_DECLARE_METATYPE(quo::menu_item_data)
