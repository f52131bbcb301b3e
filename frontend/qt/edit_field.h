// CEditField: the control of an input field (screen object type 1). The
// runtime shows and moves it through the bridge and edits a field with
// accept_edit_field: while it runs the control owns the keyboard; plain
// typing and caret movement are the platform edit's, the keys that end or
// steer the field become key codes in the key queue, and the result is the
// length of a changed text, 0 for an unchanged one, or the ending key. A
// clipboard text of several fields (tab or line-feed separated) goes on
// into the next fields and buttons.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "frontend/qt/controls.h"

namespace quo {

class CFieldButton;

class CEditField : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CEditField() override;

    int create_edit_field(const char* text, int force, int focus);
    int update_edit_field(int option, uint32_t changed, double row, double column, uint16_t colour1,
                          uint16_t colour2, const char* text);
    int accept_edit_field(char* buffer, int length, int mode);
    std::string control_text() const override;
    void set_text(const std::string& text);

    // The window-message side, called by the widget.
    bool on_key_down(QKeyEvent* event);
    // A character as the platform's WM_CHAR gives it: the keys that end or
    // leave the field act here; true when the edit itself must apply it.
    bool on_char(int ch, QKeyEvent* native);
    // A character fed by the front end (paste, type-ahead, the calendar, a
    // macro): handled as a typed one, then applied.
    void type_character(int ch);
    bool on_focus_in();
    bool on_wheel(int delta);
    void on_right_button(const QPoint& global);
    void on_middle_button();
    bool on_left_button();
    void paste_clipboard();
    void select_all();
    // The selection, or the whole text when nothing is selected, to the clipboard.
    void copy_to_clipboard();
    void deselect();

    bool multi_line() const { return object && object->lines > 1; }
    QLineEdit* line() const;
    QPlainTextEdit* text_box() const;
    // Where the control is made: the link's parent, or (an in-cell edit of
    // a grid column) the given one.
    QWidget* parent_override = nullptr;
    uint8_t vertical_navigation = 0;
    bool in_entry = false;

private:
    void apply_style();
    int field_mode() const;
    void insert_text(const QString& text);
    std::string text_;  // the text while there is no widget
};

// The field being edited (for the wheel and the calculator), or null.
CEditField* edited_field();
// Types a character into the widget with the focus, as a keyboard macro
// plays it (a carriage return ends a one-line field).
void type_into_focus(int ch);

}  // namespace quo
