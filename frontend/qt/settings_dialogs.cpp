/*
 * Builds the settings dialogs in code and runs each one modally from a function that keeps the
 * dialog on its stack. Constructors fill their widgets first and connect signals afterwards, so
 * the first refresh is called by hand where one is needed. Fonts and General write straight into
 * the shared workstation settings, and the calculator reads its precision from there. The
 * calculator and macro dialogs are thin faces over state held elsewhere, which is why a macro
 * capture can outlive the dialog that started it. The environment dialog edits its own copy of the
 * lines and stores them only on OK.
 */
#include "frontend/qt/settings_dialogs.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/textwin/screen.h"
#include "frontend/core/calculator.h"
#include "frontend/core/environment_list.h"
#include "frontend/core/key_macros.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"

namespace quo {

namespace {
// Auto-default is switched off so that a focused button does not take over Enter; it stays with
// the one button the dialog marks by setDefault. The dialog is the parent and deletes the button.
// An ampersand in the text marks the Alt shortcut.
QPushButton* dialog_button(QDialog* d, const char* text, const char* name)
{
    auto* b = new QPushButton(QString::fromLatin1(text), d);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The row has no parent when it is returned, so the caller must hand it to a layout with
// addLayout, which takes ownership.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// These weights are kept as item data in the style list and are passed on unchanged when the
// choice is stored.
constexpr int style_regular = 400, style_bold = 700;
}  // namespace

// -------------------------------------------------------------------- fonts --

CFontsDlg::CFontsDlg(font_desc* f, bool fixed_font) : QDialog(gui().main_frame), font(f), fixed(fixed_font)
{
    setObjectName(QStringLiteral("FontsDialog"));
    setWindowTitle(QStringLiteral("Fonts"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Type Face:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Style:"), this), 0, 2);
    faces = new QListWidget(this);
    faces->setObjectName(QStringLiteral("TypeFace"));
    // Sorting means that a row number says nothing about the place in families, hence the index
    // kept in each item below.
    faces->setSortingEnabled(true);
    sizes = new QListWidget(this);
    sizes->setObjectName(QStringLiteral("Size"));
    styles = new QListWidget(this);
    styles->setObjectName(QStringLiteral("Style"));
    grid->addWidget(faces, 1, 0);
    grid->addWidget(sizes, 1, 1);
    grid->addWidget(styles, 1, 2);
    auto* edits = new QHBoxLayout;
    edits->addWidget(new QLabel(QStringLiteral("Width:"), this));
    width = new QLineEdit(this);
    width->setObjectName(QStringLiteral("Width"));
    edits->addWidget(width);
    edits->addWidget(new QLabel(QStringLiteral("Height:"), this));
    height = new QLineEdit(this);
    height->setObjectName(QStringLiteral("Height"));
    edits->addWidget(height);
    grid->addLayout(edits, 2, 0, 1, 3);
    QPushButton* ok = dialog_button(this, "OK", "OK");
    ok->setDefault(true);
    QPushButton* cancel = dialog_button(this, "Cancel", "Cancel");
    QPushButton* apply = dialog_button(this, "Apply", "Apply");
    grid->addLayout(button_row({ok, cancel, apply}), 3, 0, 1, 3);

    // The families the font may take, each with its sizes.
    for (const QString& name : QFontDatabase::families()) {
        const bool family_fixed = QFontDatabase::isFixedPitch(name);
        // The filter depends on which of the two fonts is being edited and on whether the family
        // itself has a fixed pitch.
        if (!family_offered(fixed, family_fixed))
            continue;
        const uint8_t family_pitch = family_fixed ? fixed_pitch_family : variable_pitch_family;
        family fam{from_qt(name), {}};
        // The limit counts the bytes of the converted name, not its characters: 31 still passes,
        // 32 is left out.
        if (fam.face.size() > 31)
            continue;
        // A scalable family has no sizes of its own to list, so they are worked out from the
        // current font. Any other family gets its entries from the point sizes that the font
        // database reports.
        if (QFontDatabase::isScalable(name)) {
            fam.sizes = scalable_font_sizes(*font, family_pitch);
        } else {
            for (int size : QFontDatabase::pointSizes(name))
                add_raster_font_size(fam.sizes, size, 0, family_pitch, *font, fam.face == font->face);
        }
        // A family without sizes is dropped, so a listed face has at least one size to choose.
        if (!fam.sizes.empty())
            families.push_back(std::move(fam));
    }
    for (size_t i = 0; i < families.size(); ++i) {
        auto* item = new QListWidgetItem(to_qt(families[i].face));
        // The data is the index into families. With families holding Verdana at 0 and Arial at 1,
        // the sorted list shows Arial in row 0 with data 1, and fill_sizes still finds the right
        // entry.
        item->setData(Qt::UserRole, static_cast<int>(i));
        faces->addItem(item);
    }
    // The present face may be missing here, because it is not installed or was filtered out above;
    // then the first row is taken. With no faces at all nothing is current, and apply_choice will
    // refuse.
    QList<QListWidgetItem*> current = faces->findItems(to_qt(font->face), Qt::MatchExactly);
    if (!current.isEmpty())
        faces->setCurrentItem(current.front());
    else if (faces->count() > 0)
        faces->setCurrentRow(0);
    // No signal is connected yet, so the sizes for the chosen face are filled by hand.
    fill_sizes();
    for (const auto& [text, weight] : {std::pair{"Regular", style_regular}, std::pair{"Bold", style_bold}}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text));
        item->setData(Qt::UserRole, weight);
        styles->addItem(item);
    }
    // Only two styles are offered, so a weight in between is shown as the lower one: 600 selects
    // Regular, 700 and above select Bold.
    styles->setCurrentRow(font->weight >= style_bold ? 1 : 0);

    QObject::connect(faces, &QListWidget::currentRowChanged, this, [this] { fill_sizes(); });
    QObject::connect(sizes, &QListWidget::currentRowChanged, this, [this] { on_size_chosen(); });
    // OK closes the dialog only when apply_choice returns true; without a current face it stays
    // open.
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        if (apply_choice())
            accept();
    });
    QObject::connect(apply, &QPushButton::clicked, this, [this] { apply_choice(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the size list for the current face and marks the size that current_size_index picks for
// the font being edited. This runs on each change of face, so widths and heights typed by hand are
// overwritten.
void CFontsDlg::fill_sizes()
{
    // Clearing and refilling would otherwise call on_size_chosen for passing states of the list.
    // It is called once at the end instead.
    const QSignalBlocker quiet(sizes);
    sizes->clear();
    const QListWidgetItem* face = faces->currentItem();
    if (!face)
        return;
    const family& fam = families[static_cast<size_t>(face->data(Qt::UserRole).toInt())];
    for (const font_size_entry& s : fam.sizes) {
        auto* item = new QListWidgetItem(to_qt(font_size_text(s)));
        // One number carries the whole size: pitch in the top 8 bits, width in the next 8, height
        // in the low 16. Pitch 1, width 8 and height 16 give 0x01080010. on_size_chosen must
        // unpack the same layout.
        item->setData(Qt::UserRole, static_cast<uint>(s.pitch) << 24 | static_cast<uint>(s.width & 0xFF) << 16 |
                                        static_cast<uint>(s.height & 0xFFFF));
        sizes->addItem(item);
    }
    sizes->setCurrentRow(current_size_index(fam.sizes, *font));
    on_size_chosen();
}

// Copies the chosen size into the two edit fields, which the user may still change. The pitch has
// no field on screen, so it is remembered in the member for apply_choice.
void CFontsDlg::on_size_chosen()
{
    const QListWidgetItem* item = sizes->currentItem();
    if (!item)
        return;
    // Undoes the packing of fill_sizes: 0x01080010 gives width 8, height 16 and pitch 1.
    const uint data = item->data(Qt::UserRole).toUInt();
    width->setText(QString::number((data >> 16) & 0xFF));
    height->setText(QString::number(data & 0xFFFF));
    pitch = static_cast<uint8_t>(data >> 24);
}

// Takes width and height from the edit fields rather than from the size list, so typed values win.
// Text that is not a number reads as 0. The result is false only when no face is current.
bool CFontsDlg::apply_choice()
{
    const QListWidgetItem* face = faces->currentItem();
    if (!face)
        return false;
    // This is only a warning; the choice is stored all the same.
    if (fixed && !is_fixed_pitch(pitch))
        warning_box(this, "QUOLAN", "WARNING: This is not a fixed width font!\nCharacter alignment problems may occur.");
    const int weight = styles->currentItem() ? styles->currentItem()->data(Qt::UserRole).toInt() : style_regular;
    if (!store_font_choice(*font, fixed, from_qt(face->text()), height->text().toInt(), width->text().toInt(),
                           weight, pitch))
        warning_box(this, "QUOLAN", "Can't create registry sub key");
    // The fonts are made anew and every window takes them.
    fonts().made = false;
    // The table of old fonts is emptied and the metrics are set up before the windows are rebuilt,
    // so the rebuild must stay last.
    clear_font_table();
    init_font_metrics();
    // There may be no root window yet, and then there is nothing to rebuild.
    if (win_rec* root = quo::screen().root)
        rebuild_window_fonts(root);
    return true;
}

int run_fonts_dialog(bool fixed)
{
    // The dialog gets a pointer into the live settings, not a copy, so what is applied there needs
    // no copying back.
    workstation_settings& s = settings_of_workstation();
    CFontsDlg d(fixed ? &s.fixed_font : &s.normal_font, fixed);
    return run_modal(d, "fonts");
}

// --------------------------------------------------------------- calculator --

CCalculatorDlg::CCalculatorDlg() : QDialog(gui().main_frame)
{
    using namespace calc_button;
    setObjectName(QStringLiteral("CalculatorDialog"));
    setWindowTitle(QStringLiteral("Calculator"));
    auto* grid = new QGridLayout(this);
    display = new QLabel(this);
    display->setObjectName(QStringLiteral("Display"));
    display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A label does not fill its own background by default. Filling uses the Window colour of the
    // palette, which is why that role is set to white.
    display->setAutoFillBackground(true);
    QPalette p = display->palette();
    p.setColor(QPalette::Window, Qt::white);
    display->setPalette(p);
    memory = new QLabel(this);
    memory->setObjectName(QStringLiteral("Memory"));
    memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memory->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(display, 0, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Memory"), this), 1, 0);
    grid->addWidget(memory, 1, 1, 1, 4);
    // Each entry gives the button's id, caption, grid row and grid column. Rows 0 and 1 are taken
    // by the display and the memory line, so the buttons start at row 2.
    const struct {
        int id;
        const char* text;
        int row, column;
    } layout[] = {
        {digit_7, "&7", 2, 0},     {digit_8, "&8", 2, 1},  {digit_9, "&9", 2, 2},  {divide, "&/", 2, 3},
        {clear, "&C", 2, 4},       {digit_4, "&4", 3, 0},  {digit_5, "&5", 3, 1},  {digit_6, "&6", 3, 2},
        {multiply, "&*", 3, 3},    {clear_entry, "C&E", 3, 4}, {digit_1, "&1", 4, 0}, {digit_2, "&2", 4, 1},
        {digit_3, "&3", 4, 2},     {subtract, "&-", 4, 3}, {backspace, "&BS", 4, 4}, {digit_0, "&0", 5, 0},
        {sign, "+/-", 5, 1},       {point, "&.", 5, 2},    {add, "&+", 5, 3},      {percent, "&%", 5, 4},
        {memory_clear, "MC", 6, 0}, {memory_recall, "M&R", 6, 1}, {memory_store, "MS", 6, 2},
        {memory_add, "&M+", 6, 3}, {equals, "&=", 6, 4},   {send, "&SEND", 7, 0},  {exit, "E&XIT", 7, 3},
    };
    for (const auto& b : layout) {
        auto* button = dialog_button(this, b.text, "");
        // The object name is made from the id and replaces the empty one given to dialog_button.
        button->setObjectName(QStringLiteral("Calc%1").arg(b.id));
        // The two wide buttons of the last row cover columns 0 to 1 and 3 to 4, leaving column 2
        // empty.
        const int span = b.id == send || b.id == exit ? 2 : 1;
        grid->addWidget(button, b.row, b.column, 1, span);
        buttons[b.id] = button;
        // The handler keeps its own copy of the id, because the table is gone once the constructor
        // returns.
        const int id = b.id;
        QObject::connect(button, &QPushButton::clicked, this, [this, id] {
            in_runtime(this, [this, id] {
                // Shift is read at the moment of the click, since the clicked signal does not
                // carry it.
                press(id, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
            });
        });
    }
    buttons[equals]->setDefault(true);
    // The calculator must be opened before its values are shown for the first time.
    calc_open();
    show_values();
}

// The precision is read afresh on each call, so the display follows the current setting.
void CCalculatorDlg::show_values()
{
    const int precision = settings_of_workstation().calc_prec;
    display->setText(to_qt(calc_display(precision)));
    memory->setText(to_qt(calc_memory_display(precision)));
}

// Common path for clicks and keys. Send and exit can close the dialog and return early; other
// buttons change the calculator and then refresh both displays.
void CCalculatorDlg::press(int id, bool shift)
{
    const int precision = settings_of_workstation().calc_prec;
    if (id == calc_button::send) {
        // Send does not go through calc_press. When calc_send reports failure the dialog stays
        // open and the display is left as it was.
        if (calc_send(precision))
            accept();
        return;
    }
    // Exit is also passed to the calculator before the dialog closes, just as reject does.
    calc_press(id, shift);
    if (id == calc_button::exit) {
        accept();
        return;
    }
    // Enter always means "=".
    buttons[calc_button::equals]->setDefault(true);
    show_values();
}

// Translates a key into a button id and presses that button. An id of 0 means no match, so a
// button with that id could not be reached from here. Unmatched keys go to QDialog, which turns
// Escape into reject. The sign, memory clear and memory store buttons have no key in this table.
void CCalculatorDlg::keyPressEvent(QKeyEvent* e)
{
    using namespace calc_button;
    const QString t = e->text();
    int id = 0;
    // Both Enter keys are caught here and mean equals, even while another button has the focus.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        id = equals;
    else if (e->key() == Qt::Key_Backspace)
        id = backspace;
    else if (t.size() == 1) {
        // Lower case lets 'C' and 'c' reach the same case. Characters outside Latin-1 become 0 in
        // toLatin1 and end in the default branch.
        const QChar c = t[0].toLower();
        if (c.isDigit())
            id = digit_id(c.digitValue());
        else
            switch (c.toLatin1()) {
            case '.':
            // A comma counts as the decimal point too, for keyboards that type one there.
            case ',': id = point; break;
            case '+': id = add; break;
            case '-': id = subtract; break;
            case '*': id = multiply; break;
            case '/': id = divide; break;
            case '=': id = equals; break;
            case '%': id = percent; break;
            case 'c': id = clear; break;
            case 'e': id = clear_entry; break;
            case 'b': id = backspace; break;
            case 'r': id = memory_recall; break;
            case 'm': id = memory_add; break;
            case 's': id = send; break;
            case 'x': id = exit; break;
            default: break;
            }
    }
    if (!id) {
        QDialog::keyPressEvent(e);
        return;
    }
    // Shift is passed as not held, because typing a character such as '*' may itself need it. Only
    // button clicks report the real state.
    in_runtime(this, [this, id] { press(id, false); });
}

// Escape and closing the window come through here, and the calculator is told of the exit as if
// its button had been pressed. That button itself closes through accept, so the exit is not sent
// twice.
void CCalculatorDlg::reject()
{
    calc_press(calc_button::exit, false);
    QDialog::reject();
}

int run_calculator_dialog()
{
    CCalculatorDlg d;
    return run_modal(d, "calculator");
}

// ------------------------------------------------------------------- macros --

CMacroDlg::CMacroDlg() : QDialog(gui().main_frame)
{
    setObjectName(QStringLiteral("MacroDialog"));
    setWindowTitle(QStringLiteral("Keyboard Macros"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Function Key:"), this));
    keys_list = new QListWidget(this);
    keys_list->setObjectName(QStringLiteral("FunctionKey"));
    // The rows keep the order of this list, and the other methods use the row number as an index
    // into it. The widget must therefore stay unsorted.
    const std::vector<macro_key>& list = macro_key_list();
    for (const macro_key& k : list) {
        auto* item = new QListWidgetItem(to_qt(k.text));
        item->setData(Qt::UserRole, k.modifier << 8 | k.vk);
        keys_list->addItem(item);
    }
    layout->addWidget(keys_list);
    QPushButton* capture = dialog_button(this, "&Capture keyboard macro for highlighted function key", "Capture");
    QPushButton* remove = dialog_button(this, "&Delete keyboard macro for highlighted function key", "Delete");
    layout->addWidget(capture);
    layout->addWidget(remove);
    layout->addWidget(new QLabel(QStringLiteral("Keyboard Macro:"), this));
    shown = new QPlainTextEdit(this);
    shown->setObjectName(QStringLiteral("Macro"));
    shown->setReadOnly(true);
    layout->addWidget(shown);
    QPushButton* ok = dialog_button(this, "&OK", "OK");
    ok->setDefault(true);
    layout->addWidget(ok);

    // Opening ends a capture that runs: its keys become the macro.
    const int captured = finish_macro_capture();
    keys_list->setCurrentRow(captured >= 0 ? captured : 0);
    // Called by hand because the row signal is connected only below.
    show_macro();

    QObject::connect(keys_list, &QListWidget::currentRowChanged, this, [this] { show_macro(); });
    // Capturing starts and the dialog closes at once, so that the following keys go to the
    // program. Opening the dialog again ends the capture.
    QObject::connect(capture, &QPushButton::clicked, this, [this] {
        start_macro_capture(keys_list->currentRow());
        accept();
    });
    QObject::connect(remove, &QPushButton::clicked, this, [this] {
        // With no current row the index is -1, which is raised to 0 and so means the first key.
        const macro_key& k = macro_key_list()[static_cast<size_t>(std::max(0, keys_list->currentRow()))];
        if (!find_key_macro(k.vk, k.modifier))
            return;
        shown->clear();
        delete_key_macro(k.vk, k.modifier);
    });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Looks the macro up anew by key and modifier each time. A key without a macro gives a null
// pointer and an empty text.
void CMacroDlg::show_macro()
{
    const int row = keys_list->currentRow();
    if (row < 0)
        return;
    const macro_key& k = macro_key_list()[static_cast<size_t>(row)];
    const key_macro* m = find_key_macro(k.vk, k.modifier);
    shown->setPlainText(m ? to_qt(describe_macro_keys(m->keys)) : QString());
}

int run_macro_dialog()
{
    CMacroDlg d;
    return run_modal(d, "macros");
}

// -------------------------------------------------------------- environment --

CEnvironmentDlg::CEnvironmentDlg() : QDialog(gui().main_frame)
{
    setObjectName(QStringLiteral("EnvironmentDialog"));
    setWindowTitle(QStringLiteral("QUOLAN Workstation Global Environments"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("QUOLAN Workstation Global Environment Variables:"), this));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("Variables"));
    layout->addWidget(list);
    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("Name :"), this), 0, 0);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("Name"));
    name->setMaxLength(351);
    edits->addWidget(name, 0, 1);
    edits->addWidget(new QLabel(QStringLiteral("Value :"), this), 1, 0);
    // Unlike the name field, this editor has no length limit of its own; on_set cuts the value.
    value = new QPlainTextEdit(this);
    value->setObjectName(QStringLiteral("Value"));
    edits->addWidget(value, 1, 1);
    layout->addLayout(edits);
    set_button = dialog_button(this, "&Set", "Set");
    set_button->setDefault(true);
    delete_button = dialog_button(this, "&Delete", "Delete");
    ok_button = dialog_button(this, "OK", "OK");
    QPushButton* cancel = dialog_button(this, "Cancel", "Cancel");
    layout->addLayout(button_row({set_button, delete_button, ok_button, cancel}));

    if (load_environment_lines(lines)) {
        ok_button->setEnabled(false);
        set_button->setEnabled(false);
        delete_button->setEnabled(false);
    }
    fill_list();
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this] { on_line_chosen(); });
    QObject::connect(name, &QLineEdit::textChanged, this, [this] { on_edited(); });
    QObject::connect(value, &QPlainTextEdit::textChanged, this, [this] { on_edited(); });
    QObject::connect(set_button, &QPushButton::clicked, this, [this] { on_set(); });
    QObject::connect(delete_button, &QPushButton::clicked, this, [this] { on_delete(); });
    QObject::connect(ok_button, &QPushButton::clicked, this, [this] { on_ok(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Row numbers match indexes into lines, so the list must be refilled after each change to them.
// Signals are held back while it is cleared, and the name and value fields keep their text.
void CEnvironmentDlg::fill_list()
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& l : lines)
        list->addItem(to_qt(l));
}

// Splits the line at its first '=', so "OPTS=a=b" gives the name OPTS and the value "a=b". A line
// without '=' is taken as a name with an empty value.
void CEnvironmentDlg::on_line_chosen()
{
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(lines.size()))
        return;
    const std::string& line = lines[static_cast<size_t>(row)];
    const size_t eq = line.find('=');
    {
        // Without the blockers these two calls would run on_edited, with one field new and the
        // other still old.
        const QSignalBlocker a(name), b(value);
        name->setText(to_qt(line.substr(0, eq)));
        value->setPlainText(eq == std::string::npos ? QString() : to_qt(line.substr(eq + 1)));
    }
    // The fields now repeat what the line holds, so there is nothing to set until one of them is
    // edited.
    set_button->setEnabled(false);
    // The name is empty when the line starts with '='.
    delete_button->setEnabled(!name->text().isEmpty());
}

// Set needs both a name and a value, while Delete needs only the name. An empty value therefore
// cannot be entered through Set.
void CEnvironmentDlg::on_edited()
{
    const bool named = !name->text().isEmpty();
    set_button->setEnabled(named && !value->toPlainText().isEmpty());
    delete_button->setEnabled(named);
}

// Changes only the dialog's copy of the lines; Cancel still drops it. Name and value are each cut
// to 351 bytes after conversion, which may be fewer characters.
void CEnvironmentDlg::on_set()
{
    ok_button->setEnabled(true);
    set_environment_line(lines, from_qt(name->text()).substr(0, 351),
                         from_qt(value->toPlainText()).substr(0, 351));
    fill_list();
}

// Removes by the name in the edit field, not by the selected row, so a typed name works as well.
void CEnvironmentDlg::on_delete()
{
    ok_button->setEnabled(true);
    remove_environment_line(lines, from_qt(name->text()).substr(0, 351));
    fill_list();
}

// An empty string from the store means success. Any other result is the message to show, and the
// dialog stays open with its lines intact.
void CEnvironmentDlg::on_ok()
{
    const std::string failure = store_environment_lines(lines);
    if (!failure.empty()) {
        warning_box(this, "QUOLAN", failure.c_str());
        return;
    }
    warning_box(this, "QUOLAN",
                "NOTE: The changes made will not affect the current program.\nYou should exit and restart all "
                "currently running QUOLAN programs.");
    accept();
}

int run_environment_dialog()
{
    CEnvironmentDlg d;
    return run_modal(d, "environment");
}

// ------------------------------------------------------------------ general --

int run_general_dialog()
{
    // This is a reference to the live settings, which the OK handler changes in place.
    workstation_settings& s = settings_of_workstation();
    QDialog d(gui().main_frame);
    d.setObjectName(QStringLiteral("GeneralDialog"));
    d.setWindowTitle(QStringLiteral("General"));
    auto* layout = new QVBoxLayout(&d);
    auto* copy = new QCheckBox(QStringLiteral("Copy &server applications to local PC"), &d);
    copy->setObjectName(QStringLiteral("CopyProgs"));
    copy->setChecked(s.copy_progs != 0);
    auto* navigation = new QCheckBox(QStringLiteral("&Use Vy navigation control in data grid"), &d);
    navigation->setObjectName(QStringLiteral("Navigation"));
    navigation->setChecked(s.quolan_vscroll != 0);
    layout->addWidget(copy);
    layout->addWidget(navigation);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("&Calculator precision:"), &d));
    auto* precision = new QLineEdit(QString::number(s.calc_prec), &d);
    precision->setObjectName(QStringLiteral("Precision"));
    precision->setMaxLength(99);
    row->addWidget(precision);
    layout->addLayout(row);
    QPushButton* ok = dialog_button(&d, "OK", "OK");
    ok->setDefault(true);
    QPushButton* cancel = dialog_button(&d, "Cancel", "Cancel");
    layout->addLayout(button_row({ok, cancel}));
    // The handler captures local variables by reference, so the dialog must be finished before
    // this function returns. The live settings change first and the registry follows; a failed
    // write leaves the dialog open for another try.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        s.copy_progs = copy->isChecked() ? 1 : 0;
        s.quolan_vscroll = navigation->isChecked() ? 1 : 0;
        s.calc_prec = static_cast<int16_t>(general_precision(from_qt(precision->text()), s.calc_prec));
        if (!store_general_settings(s.copy_progs != 0, s.quolan_vscroll != 0, s.calc_prec)) {
            warning_box(&d, "QUOLAN", "Can't create/open settings registry key");
            return;
        }
        d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return run_modal(d, "general");
}

}  // namespace quo
