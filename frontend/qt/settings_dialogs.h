// The workstation's settings dialogs besides the colours: the fonts, the
// desk calculator, the keyboard macros, the machine's environment and the
// General settings. Each acts on the live process-wide values and writes
// the registry on OK or Apply; a registry failure is told in a warning box
// titled "QUOLAN" and the dialog stays open.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <map>
#include <string>
#include <vector>

#include "frontend/core/font_choice.h"

namespace quo {

class CFontsDlg : public QDialog {
public:
    CFontsDlg(font_desc* font, bool fixed);
    void fill_sizes();
    void on_size_chosen();
    bool apply_choice();
    struct family {
        std::string face;
        std::vector<font_size_entry> sizes;
    };
    font_desc* font;
    bool fixed;
    std::vector<family> families;
    QListWidget* faces = nullptr;
    QListWidget* sizes = nullptr;
    QListWidget* styles = nullptr;
    QLineEdit* width = nullptr;
    QLineEdit* height = nullptr;
    uint8_t pitch = 0;
};
// fixed: the fixed-width font, else the normal one. QDialog::Accepted after OK.
int run_fonts_dialog(bool fixed);

class CCalculatorDlg : public QDialog {
public:
    CCalculatorDlg();
    void press(int id, bool shift);
    void show_values();
    QLabel* display = nullptr;
    QLabel* memory = nullptr;
    std::map<int, QPushButton*> buttons;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};
int run_calculator_dialog();

class CMacroDlg : public QDialog {
public:
    CMacroDlg();
    void show_macro();
    QListWidget* keys_list = nullptr;
    QPlainTextEdit* shown = nullptr;
};
int run_macro_dialog();

class CEnvironmentDlg : public QDialog {
public:
    CEnvironmentDlg();
    void fill_list();
    void on_line_chosen();
    void on_edited();
    void on_set();
    void on_delete();
    void on_ok();
    std::vector<std::string> lines;
    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QPlainTextEdit* value = nullptr;
    QPushButton* set_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* ok_button = nullptr;
};
int run_environment_dialog();
int run_general_dialog();

}  // namespace quo
