// The data grid's dialogs: a column's filter (a comparison, its values and
// what happens to rows that fail), its conditional highlighting (up to four
// rules, each a comparison, values and two colours), and the name of a
// screen view to save. Value texts keep at most 79 characters, as the
// runtime's filter does.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <string>

#include "frontend/core/colour_scheme.h"

namespace quo {

class CColourSwatch;

class CColumnFilterDlg : public QDialog {
public:
    CColumnFilterDlg(int op, const std::string& values, const std::string& title, int row_handling);
    bool on_ok();
    int op;
    std::string values;
    std::string title;
    int row_handling;
    QComboBox* comparison = nullptr;
    QLineEdit* values_edit = nullptr;
    QCheckBox* match_case = nullptr;
    QButtonGroup* handling = nullptr;
    CColourSwatch* text_colour = nullptr;
    CColourSwatch* background_colour = nullptr;
};

class CHighlightDlg : public QDialog {
public:
    static constexpr int rules = 4;
    CHighlightDlg(const int ops[rules], const std::string values[rules], const colorref fg[rules],
                  const colorref bg[rules], bool match_case, const std::string& title);
    void update_rows();
    bool on_ok();
    int op[rules];
    std::string values[rules];
    colorref fg[rules];
    colorref bg[rules];
    bool match_case;
    std::string title;
    QComboBox* comparison[rules] = {};
    QLineEdit* values_edit[rules] = {};
    CColourSwatch* fg_button[rules] = {};
    CColourSwatch* bg_button[rules] = {};
    QCheckBox* match_case_box = nullptr;
};

// The dialogs' check of a value list, with the message box of a refusal
// (captioned with the values); false when refused.
bool values_acceptable(int op, const std::string& values);
// The save-view dialog with the name preset; false for Cancel.
bool run_save_view_dialog(std::string& name);

}  // namespace quo
