/*
 * Builds the modal forms through which a user edits a grid column's filter, its conditional
 * highlighting and the name of a saved view. Both dialog classes work the same way: the
 * constructor copies the caller's settings into public members and fills the widgets from them,
 * and on_ok reads the widgets back. Members for comparisons, values and flags change only once
 * values_acceptable has passed what was typed, so a refusal leaves them as they were. Colours take
 * another path, as each swatch is given a pointer to the colour it edits. Comparison codes travel
 * as item data in the combo boxes, with 0 meaning no comparison.
 */
#include "frontend/qt/grid_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/textwin/workstation.h"
#include "frontend/core/grid_settings.h"
#include "frontend/core/value_lists.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/qt_text.h"

namespace quo {

namespace {
// Set in a comparison word when case is to be ignored, so a ticked "match case" box means the bit
// is clear.
constexpr int case_bit = 0x20;

// The code goes in as item data because a row's position in the list need not equal its code.
// Positions come from comparison_index, codes from selected_code.
void fill_comparisons(QComboBox* box)
{
    for (const comparison_entry& e : comparison_list())
        box->addItem(QString::fromLatin1(e.text), e.code);
}

// With no current item the data is an invalid QVariant, which toInt turns into 0, the same as no
// comparison.
int selected_code(const QComboBox* box) { return box->currentData().toInt(); }

QString caption(const char* base, const std::string& title)
{
    if (title.empty())
        return QString::fromLatin1(base);
    return QString::fromLatin1(base) + QStringLiteral(" - ") + to_qt(title);
}

// Help opens the desktop manual at the grid's topic; F1 does the same.
QPushButton* help_button(QDialog* d)
{
    auto* help = new QPushButton(QStringLiteral("&Help"), d);
    help->setObjectName(QStringLiteral("Help"));
    // Keeps Enter from triggering Help when this button has the focus, which QDialog's
    // auto-default buttons would allow.
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, d, [] { gui_open_help("desktop", 4); });
    // The shortcut is a child of the dialog, so it goes when the dialog does and works only while
    // that window is active.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), d);
    QObject::connect(f1, &QShortcut::activated, d, [] { gui_open_help("desktop", 4); });
    return help;
}
}  // namespace

bool values_acceptable(int op, const std::string& values)
{
    // An empty string from check_value_list means accepted; otherwise the string is the text shown
    // to the user.
    const std::string refusal = check_value_list(op, values);
    if (refusal.empty())
        return true;
    QMessageBox box(QMessageBox::NoIcon, to_qt(values), QString::fromLatin1(refusal.c_str()), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    // The hook is optional, and it has to run before exec, which blocks until the box is closed.
    if (gui().at_wait)
        gui().at_wait("message box");
    box.exec();
    return false;
}

// ------------------------------------------------------------------ filter --

CColumnFilterDlg::CColumnFilterDlg(int o, const std::string& v, const std::string& t, int handling_in)
    : QDialog(gui().main_frame), op(o), values(v), title(t), row_handling(handling_in)
{
    setObjectName(QStringLiteral("ColumnFilter"));
    setWindowTitle(caption("Column Filter", title));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Comparison:"), this), 0, 0);
    comparison = new QComboBox(this);
    comparison->setObjectName(QStringLiteral("Comparison"));
    fill_comparisons(comparison);
    const int index = comparison_index(op);
    // Index 0 is what Remove Filter selects, so a column without a filter opens on entry 1, ready
    // for typing.
    comparison->setCurrentIndex(index ? index : 1);
    top->addWidget(comparison, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Value(s):"), this), 1, 0);
    values_edit = new QLineEdit(this);
    values_edit->setObjectName(QStringLiteral("Values"));
    values_edit->setMaxLength(max_value_text);
    values_edit->setText(to_qt(values.substr(0, max_value_text)));
    top->addWidget(values_edit, 1, 1);
    match_case = new QCheckBox(QStringLiteral("Match case"), this);
    match_case->setObjectName(QStringLiteral("MatchCase"));
    // An op of 0 has the bit clear, so a new filter starts with the box ticked.
    match_case->setChecked(!(op & case_bit));
    top->addWidget(match_case, 2, 1);
    layout->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("When all column filters have been evaluated for a row:"), this);
    auto* group_layout = new QVBoxLayout(group);
    handling = new QButtonGroup(this);
    // The modes double as button ids, so checkedId gives the mode directly. Display order differs
    // from numeric order: 0, 2, 1.
    const struct {
        const char* text;
        int mode;
    } radios[] = {{"Discard rows that fail one or more filter comparisons", 0},
                  {"Highlight rows that fail one or more filter comparisions", 2},
                  {"Highlight rows that pass all filter comparisons", 1}};
    for (const auto& r : radios) {
        auto* b = new QRadioButton(QString::fromLatin1(r.text), group);
        b->setObjectName(QStringLiteral("Handling%1").arg(r.mode));
        handling->addButton(b, r.mode);
        group_layout->addWidget(b);
        if (r.mode == row_handling)
            b->setChecked(true);
    }
    auto* colours_row = new QHBoxLayout;
    // A reference to the shared default pair, not a copy: the swatches point into it, so it must
    // outlive the dialog, and on_ok has no colours to store.
    highlight_colours& pair = default_highlight_colours();
    text_colour = new CColourSwatch(&pair.fg, group);
    text_colour->setObjectName(QStringLiteral("TextColour"));
    background_colour = new CColourSwatch(&pair.bg, group);
    background_colour->setObjectName(QStringLiteral("BackgroundColour"));
    colours_row->addWidget(text_colour);
    colours_row->addWidget(new QLabel(QStringLiteral("on"), group));
    colours_row->addWidget(background_colour);
    group_layout->addLayout(colours_row);
    layout->addWidget(group);
    // idClicked fires only on user clicks, not on setChecked, so the starting state must be set
    // here.
    text_colour->setEnabled(row_handling != 0);
    background_colour->setEnabled(row_handling != 0);
    QObject::connect(handling, &QButtonGroup::idClicked, this, [this](int mode) {
        text_colour->setEnabled(mode != 0);
        background_colour->setEnabled(mode != 0);
    });

    auto* buttons = new QHBoxLayout;
    add_ok_cancel(*this, buttons, [this] { return on_ok(); });
    auto* remove = new QPushButton(QStringLiteral("&Remove Filter"), this);
    remove->setObjectName(QStringLiteral("RemoveFilter"));
    remove->setAutoDefault(false);
    buttons->addWidget(remove);
    buttons->addWidget(help_button(this));
    layout->addLayout(buttons);
    // Only resets the widgets and leaves the dialog open; op and values keep their old contents
    // until on_ok. The cleared text alone is enough to make on_ok store an op of 0.
    QObject::connect(remove, &QPushButton::clicked, this, [this] {
        comparison->setCurrentIndex(0);
        values_edit->clear();
    });
}

bool CColumnFilterDlg::on_ok()
{
    const std::string typed = from_qt(values_edit->text());
    int word = selected_code(comparison);
    // A comparison with nothing to compare against counts as no filter, and skips the value check.
    if (typed.empty())
        word = 0;
    if (word) {
        // The bit goes in before the check, so the values are judged with the word that will be
        // stored. A code of 3 with the box unticked becomes 0x23.
        if (!match_case->isChecked())
            word |= case_bit;
        if (!values_acceptable(word, typed))
            return false;
    }
    op = word;
    values = typed;
    // checkedId is -1 when no button is checked, and this maps it to 0, discard.
    row_handling = handling->checkedId() == 1 ? 1 : handling->checkedId() == 2 ? 2 : 0;
    return true;
}

// --------------------------------------------------------------- highlight --

CHighlightDlg::CHighlightDlg(const int ops[rules], const std::string vals[rules], const colorref fgs[rules],
                             const colorref bgs[rules], bool match, const std::string& t)
    : QDialog(gui().main_frame), match_case(match), title(t)
{
    setObjectName(QStringLiteral("Highlighting"));
    setWindowTitle(caption("Conditional Highlighting", title));
    // Array parameters are plain pointers, so the caller must pass at least four elements in each.
    // The copies in fg and bg are what the swatches point to below.
    for (int i = 0; i < rules; ++i) {
        op[i] = ops[i];
        values[i] = vals[i];
        fg[i] = fgs[i];
        bg[i] = bgs[i];
    }
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Comparison:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Value(s):"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 0, 2);
    for (int i = 0; i < rules; ++i) {
        // Row 0 holds the headings. Rules take rows 1, 3, 5 and 7, leaving 2, 4 and 6 for the
        // "else" labels.
        const int row = 1 + 2 * i;
        comparison[i] = new QComboBox(this);
        comparison[i]->setObjectName(QStringLiteral("Comparison%1").arg(i + 1));
        fill_comparisons(comparison[i]);
        const int index = comparison_index(op[i]);
        // Only the first rule is moved off index 0 when unset; the later ones stay there until the
        // user picks a comparison.
        comparison[i]->setCurrentIndex(i == 0 && index == 0 ? 1 : index);
        values_edit[i] = new QLineEdit(to_qt(values[i].substr(0, max_value_text)), this);
        values_edit[i]->setObjectName(QStringLiteral("Values%1").arg(i + 1));
        values_edit[i]->setMaxLength(max_value_text);
        fg_button[i] = new CColourSwatch(&fg[i], this);
        fg_button[i]->setObjectName(QStringLiteral("TextColour%1").arg(i + 1));
        bg_button[i] = new CColourSwatch(&bg[i], this);
        bg_button[i]->setObjectName(QStringLiteral("BackgroundColour%1").arg(i + 1));
        grid->addWidget(comparison[i], row, 0);
        grid->addWidget(values_edit[i], row, 1);
        auto* colours_row = new QHBoxLayout;
        colours_row->addWidget(fg_button[i]);
        colours_row->addWidget(new QLabel(QStringLiteral("on"), this));
        colours_row->addWidget(bg_button[i]);
        grid->addLayout(colours_row, row, 2);
        if (i + 1 < rules)
            grid->addWidget(new QLabel(QStringLiteral("else"), this), row + 1, 0);
        // Connected only after this rule's widgets are filled. A change signalled earlier would
        // run update_rows while later rules' pointers are still null.
        QObject::connect(comparison[i], &QComboBox::currentIndexChanged, this, [this] { update_rows(); });
        QObject::connect(values_edit[i], &QLineEdit::textChanged, this, [this] { update_rows(); });
    }
    layout->addLayout(grid);
    match_case_box = new QCheckBox(QStringLiteral("Match Case"), this);
    match_case_box->setObjectName(QStringLiteral("MatchCase"));
    match_case_box->setChecked(match_case);
    layout->addWidget(match_case_box);
    auto* buttons = new QHBoxLayout;
    add_ok_cancel(*this, buttons, [this] { return on_ok(); });
    buttons->addWidget(help_button(this));
    layout->addLayout(buttons);
    // Filling the widgets triggered no update, so the enabled states are worked out once here.
    update_rows();
}

// Opens the rules one after another: a rule's comparison unlocks its values, its values unlock its
// colours, and a rule with both unlocks the next rule's comparison.
void CHighlightDlg::update_rows()
{
    for (int i = 0; i < rules; ++i) {
        const bool compared = selected_code(comparison[i]) != 0;
        const bool previous_filled =
            i > 0 && selected_code(comparison[i - 1]) != 0 && !values_edit[i - 1]->text().isEmpty();
        // A rule that already has a comparison stays editable even if the one before it is
        // emptied, so the user can still reset it. With rule 1 cleared and rule 2 set, rule 2
        // remains enabled while an unset rule 3 depends on rule 2 having text.
        comparison[i]->setEnabled(i == 0 || compared || previous_filled);
        values_edit[i]->setEnabled(compared);
        const bool colourable = compared && !values_edit[i]->text().isEmpty();
        fg_button[i]->setEnabled(colourable);
        bg_button[i]->setEnabled(colourable);
    }
}

bool CHighlightDlg::on_ok()
{
    int words[rules];
    std::string typed[rules];
    for (int i = 0; i < rules; ++i) {
        typed[i] = from_qt(values_edit[i]->text());
        // A rule without text is switched off but keeps its slot; later rules don't move up.
        words[i] = typed[i].empty() ? 0 : selected_code(comparison[i]);
    }
    const bool matching = match_case_box->isChecked();
    // Every rule is checked before any is stored, so a refusal at rule 3 leaves rules 1 and 2
    // unchanged too. The case bit is added for the check only: op keeps the bare code, and
    // match_case applies to all four rules.
    for (int i = 0; i < rules; ++i)
        if (words[i] && !values_acceptable(words[i] | (matching ? 0 : case_bit), typed[i]))
            return false;
    for (int i = 0; i < rules; ++i) {
        op[i] = words[i];
        values[i] = typed[i];
    }
    match_case = matching;
    return true;
}

// --------------------------------------------------------------- save view --

bool run_save_view_dialog(std::string& name)
{
    // The callback returns the name to accept, or an empty string to keep the dialog open.
    return run_name_dialog("save view", "Save Screen View", "Save View As:", "ViewName", 40, name,
                           [](QDialog& d, const std::string& typed) {
                               // Either slash refuses the name, so "a/b" brings up the message
                               // while "a b" passes.
                               if (typed.find_first_of("/\\") == std::string::npos)
                                   return typed;  // empty: the dialog stays, silently
                               QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QUOLAN"),
                                               QStringLiteral("Invalid view name"), QMessageBox::Ok, &d);
                               box.setObjectName(QStringLiteral("MessageBox"));
                               if (gui().at_wait)
                                   gui().at_wait("message box");
                               box.exec();
                               // Has the same effect as an empty name, so the user can correct the
                               // text after closing the message.
                               return std::string();
                           });
}

}  // namespace quo
