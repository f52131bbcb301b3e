// The colour dialogs: the one colour chooser of the front end (the colour
// dialog, the 4GL's colour picker and the grid's highlight dialogs use
// it), the swatch buttons that show a colour, the Color dialog that edits
// the colour attributes and picks, saves and deletes schemes, and the
// dialog that names a scheme. Everything stored is colorref (0x00BBGGRR);
// the chooser's callers convert at every call.
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <map>
#include <string>

#include "frontend/core/colour_scheme.h"

namespace quo {

// The chooser started from a colour, with the 16 custom colours; true and
// the colour changed on OK.
bool choose_color(QWidget* owner, colorref& colour);

// Draws a colour swatch as the dialogs' owner-drawn buttons show it: a
// push-button frame, the colour outlined in black (no fill and a grey
// outline when disabled), a small down-pointing triangle on the right.
void draw_colour_swatch(QPainter& p, const QRect& r, colorref colour, bool enabled, bool focused, bool pushed);

// A button showing a colour; a click opens the chooser on it.
class CColourSwatch : public QPushButton {
public:
    CColourSwatch(colorref* colour, QWidget* parent);
    colorref* colour;
    void choose();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A modal dialog run as the waits run one: the tests' hook sees it first.
int run_modal(QDialog& dialog, const char* kind);
// The dialogs' OK (the default button; it closes the dialog when ok()
// agrees) and Cancel buttons, added to a row.
void add_ok_cancel(QDialog& dialog, QBoxLayout* row, std::function<bool()> ok);
// A dialog asking for a name: a label, an edit of at most max_length
// characters preset to the name, OK and Cancel. check gives the name to
// take, or "" (after telling the user) to keep the dialog open.
bool run_name_dialog(const char* kind, const char* title, const char* label, const char* edit_name, int max_length,
                     std::string& name, std::function<std::string(QDialog&, const std::string&)> check);
// A warning box owned by a dialog (or the main frame), with an OK button.
void warning_box(QWidget* owner, const char* title, const char* text);

class CColourDlg : public QDialog {
public:
    // mode 1: the workstation default; 0: the current data area.
    explicit CColourDlg(int mode);
    void on_scheme_chosen();
    void on_theme_toggled(bool on);
    void on_save_as();
    void on_delete();
    void on_apply();
    void on_ok();
    void on_cancel();
    void refresh();
    CColourSwatch* swatch(int id) const;

    int mode = 1;
    uint32_t applied = 0;
    std::string scheme_name;
    CColourScheme applied_copy;
    bool theme = true;
    QComboBox* schemes = nullptr;
    QCheckBox* theme_box = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* save_as_button = nullptr;

protected:
    void reject() override { on_cancel(); }

private:
    std::map<int, CColourSwatch*> swatches_;
};

// QDialog::Accepted (also after a Cancel that follows an Apply) or Rejected.
int run_colour_dialog(int mode);
// The name dialog with the name preset; false for Cancel.
bool run_save_scheme_dialog(std::string& name);
// The screen has fewer than 15 bits a pixel: no full-colour chooser and no
// "*Scheme 1" and "*Scheme 2".
bool full_colour();

}  // namespace quo
