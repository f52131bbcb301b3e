/*
 * Edits the colours held in colours() and manages the named schemes that store them. The swatches
 * of CColourDlg point straight into that shared structure, so a chosen colour is in it before OK
 * is pressed; after a plain Cancel the caller of run_colour_dialog has to put the old colours
 * back. Apply keeps a copy in applied_copy, and a later Cancel returns to that copy and ends as
 * accepted. The scheme name dialog is built from the general helpers run_name_dialog,
 * add_ok_cancel and run_modal, and choose_color is the chooser behind each swatch.
 */
#include "frontend/qt/colour_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "frontend/core/colour_choice.h"
#include "frontend/core/user_registry.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"

namespace quo {

namespace {
// The swatches of the dialog: an attribute's label and the ids of its
// foreground and background buttons (0: none).
struct swatch_row {
    const char* label;
    int fg_id, bg_id;
    // A pointer to member, which the constructor applies to colours() to find the two colours a
    // row edits.
    colour_pair colour_attributes::*pair;
};
// The rows appear in this order. Prompts/Dim has 0 as its background id, so it gets one swatch and
// its background can't be edited here.
const swatch_row swatch_rows[] = {
    {"&Normal :", 1011, 1013, &colour_attributes::normal},
    {"&Prompts/Dim :", 1015, 0, &colour_attributes::dim},
    {"&Input area :", 1071, 1074, &colour_attributes::datacurr},
    {"Normal &Data :", 1072, 1075, &colour_attributes::datanorm},
    {"&Static Data :", 1073, 1076, &colour_attributes::datastatic},
    {"&Current Row :", 1077, 1078, &colour_attributes::datareview},
    {"Alternate Row:", 1128, 1129, &colour_attributes::dataaltrow},
    {"Bu&tton :", 1063, 1065, &colour_attributes::button},
    {"D&efault Button :", 1064, 1066, &colour_attributes::defbutton},
    {"&Reverse :", 1020, 1021, &colour_attributes::reverse},
    {"&Flashing :", 1023, 1024, &colour_attributes::blink},
};
// The swatches that only a drawing without the theme uses.
constexpr int theme_dependent[] = {1065, 1064, 1066};

// Only red, green and blue are kept; an alpha value is lost.
colorref from_qcolor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// The system's colours for "*Current Windows Scheme", from the palette.
void apply_system_scheme(colour_attributes& a)
{
    const QPalette p = QApplication::palette();
    const colorref window_text = from_qcolor(p.color(QPalette::Text)),
                   window = from_qcolor(p.color(QPalette::Base)),
                   face = from_qcolor(p.color(QPalette::Button)),
                   menu_text = from_qcolor(p.color(QPalette::WindowText)),
                   highlight = from_qcolor(p.color(QPalette::Highlight)),
                   highlight_text = from_qcolor(p.color(QPalette::HighlightedText));
    a.normal = {window_text, face};
    // Only the foreground is set. The background of dim keeps its earlier value, which has no
    // swatch either.
    a.dim.fg = menu_text;
    a.reverse = a.datareview = {highlight_text, highlight};
    // Flashing text takes fixed colours instead of palette ones: white on a green of 128 (0x80 in
    // the middle byte).
    a.blink = {0xFFFFFF, 0x008000};
    a.datacurr = a.datanorm = a.dataaltrow = {window_text, window};
    a.datastatic = a.button = a.defbutton = {menu_text, face};
    // Set without asking whether a theme exists; on_scheme_chosen clears it again when there is
    // none.
    a.button_theme = true;
}
}  // namespace

bool full_colour()
{
    // Without a primary screen the answer is true, so the two extra schemes are offered.
    const QScreen* s = QGuiApplication::primaryScreen();
    return !s || s->depth() >= 15;
}

int run_modal(QDialog& d, const char* kind)
{
    // The hook has to run before exec, which doesn't return until the dialog is closed. At this
    // point the dialog is built but not yet shown.
    if (gui().at_wait)
        gui().at_wait(kind);
    return d.exec();
}

void warning_box(QWidget* owner, const char* title, const char* text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(title), to_qt(text), QMessageBox::Ok,
                    owner ? owner : gui().main_frame);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (gui().at_wait)
        gui().at_wait("message box");
    box.exec();
}

bool choose_color(QWidget* owner, colorref& colour)
{
    std::array<colorref, 16>& custom = custom_colours();
    // QColorDialog holds its custom colours for the whole application, so they are loaded from the
    // program's own list before the dialog is built and copied back after it closes.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, qcolor(custom[static_cast<size_t>(i)]));
    QColorDialog d(qcolor(colour), owner ? owner : gui().main_frame);
    d.setObjectName(QStringLiteral("ColourChooser"));
    d.setOption(QColorDialog::DontUseNativeDialog);
    const int result = run_modal(d, "colour dialog");
    // Copied back before the result is looked at, so custom colours the user has mixed survive a
    // Cancel. Only the chosen colour depends on OK.
    for (int i = 0; i < 16; ++i)
        custom[static_cast<size_t>(i)] = from_qcolor(QColorDialog::customColor(i));
    if (result != QDialog::Accepted)
        return false;
    colour = from_qcolor(d.currentColor());
    return true;
}

// The frame fills r, the colour field leaves a square of the button's height free on the right,
// and the triangle goes into that square. For a button of 64 by 22 at the origin the field runs
// from (4, 4) to (41, 17), and the triangle has the corners (45, 8), (55, 8) and (50, 13).
void draw_colour_swatch(QPainter& p, const QRect& r, colorref colour, bool enabled, bool focused, bool pushed)
{
    QStyleOptionButton opt;
    opt.rect = r;
    opt.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) |
                (pushed ? QStyle::State_Sunken : QStyle::State_Raised);
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p);
    const int h = r.height();
    const QRect swatch = r.adjusted(4, 4, -h, -4);
    if (enabled)
        p.fillRect(swatch, qcolor(colour));
    p.setPen(enabled ? Qt::black : QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // One less each way, because drawRect with a one-pixel pen covers one pixel more than the
    // rectangle's width and height; the outline then lies on the edge of the filled field.
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    // The drop-down mark in the square left free on the right.
    int th = h / 4;
    // Keeps the mark small on taller buttons: a height of 22 gives 5, and a height of 24 gives 6,
    // which becomes 4.
    if (th > 5)
        th -= 2;
    const int tip_x = r.right() - (h / 2 + 2), top = r.top() + (h - th) / 2;
    QPolygon tri({QPoint(tip_x - th, top), QPoint(tip_x + th, top), QPoint(tip_x, top + th)});
    p.setBrush(enabled ? Qt::black : QColor(0x80, 0x80, 0x80));
    p.drawPolygon(tri);
    if (focused) {
        QPen dotted(Qt::black);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(3, 3, -6, -4));
    }
}

// The button doesn't own the colour, which has to outlive it. With a null pointer it ignores
// clicks and paints colour 0.
CColourSwatch::CColourSwatch(colorref* c, QWidget* parent) : QPushButton(parent), colour(c)
{
    setMinimumSize(64, 22);
    QObject::connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void CColourSwatch::choose()
{
    if (!colour)
        return;
    // The chooser works on a copy, and the shared colour changes only when choose_color returns
    // true.
    colorref c = *colour;
    if (choose_color(window(), c)) {
        *colour = c;
        if (QWidget* top = window())
            top->update();
        update();
    }
}

void CColourSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw_colour_swatch(p, rect(), colour ? *colour : 0, isEnabled(), hasFocus(), isDown());
}

// ------------------------------------------------------------ colour dialog --

CColourDlg::CColourDlg(int m) : QDialog(gui().main_frame), mode(m)
{
    setObjectName(QStringLiteral("ColourDialog"));
    CMainFrame* frame = gui().main_frame;
    // Mode 0 with no data area name falls back to "Default", the name that mode 1 uses.
    scheme_name = mode == 0 && frame && !frame->data_area_name.empty() ? frame->data_area_name : "Default";
    setWindowTitle(QStringLiteral("Color - ") + to_qt(scheme_name));
    theme = theme_available();
    // A reference to the live colours, not a copy. The swatches below keep pointers into it, so it
    // must stay in place as long as the dialog exists.
    colour_attributes& a = colours();
    if (!theme)
        a.button_theme = false;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const swatch_row& s : swatch_rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(s.label), this), row, 0);
        // For the Reverse row this yields the address of a.reverse.fg under id 1020, and below
        // that of a.reverse.bg under 1021.
        auto* fg = new CColourSwatch(&(a.*s.pair).fg, this);
        fg->setObjectName(QStringLiteral("Swatch%1").arg(s.fg_id));
        swatches_[s.fg_id] = fg;
        grid->addWidget(fg, row, 1);
        if (s.bg_id) {
            grid->addWidget(new QLabel(QStringLiteral("on"), this), row, 2);
            auto* bg = new CColourSwatch(&(a.*s.pair).bg, this);
            bg->setObjectName(QStringLiteral("Swatch%1").arg(s.bg_id));
            swatches_[s.bg_id] = bg;
            grid->addWidget(bg, row, 3);
        }
        ++row;
    }
    layout->addLayout(grid);
    auto* group = new QGroupBox(QStringLiteral("Color Schemes"), this);
    auto* group_layout = new QHBoxLayout(group);
    schemes = new QComboBox(group);
    schemes->setObjectName(QStringLiteral("Schemes"));
    save_as_button = new QPushButton(QStringLiteral("Save As"), group);
    save_as_button->setObjectName(QStringLiteral("SaveAs"));
    delete_button = new QPushButton(QStringLiteral("Delete"), group);
    delete_button->setObjectName(QStringLiteral("Delete"));
    group_layout->addWidget(schemes, 1);
    group_layout->addWidget(save_as_button);
    group_layout->addWidget(delete_button);
    layout->addWidget(group);
    theme_box = new QCheckBox(QStringLiteral("XP Button Theme"), this);
    theme_box->setObjectName(QStringLiteral("ButtonTheme"));
    layout->addWidget(theme_box);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("Apply"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The schemes: those stored, each once, then the predefined ones.
    for (const std::string& name : user_subkeys("Software/QUOLAN/Color")) {
        // Cut to 99 characters, the limit the name dialog sets as well. Two stored names that
        // agree that far show as one entry.
        const QString n = to_qt(name.substr(0, 99));
        if (schemes->findText(n, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            schemes->addItem(n);
    }
    schemes->addItem(QString::fromLatin1(default_scheme_name));
    schemes->addItem(QString::fromLatin1(windows_scheme_name));
    if (full_colour()) {
        schemes->addItem(QString::fromLatin1(scheme1_name));
        schemes->addItem(QString::fromLatin1(scheme2_name));
    }
    int at = schemes->findText(to_qt(scheme_name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The current scheme may be missing from the list, for instance a data area with no stored
    // colours; it is added so that the box can show it.
    if (at < 0) {
        schemes->addItem(to_qt(scheme_name));
        at = schemes->count() - 1;
    }
    schemes->setCurrentIndex(at);
    theme_box->setChecked(a.button_theme);
    theme_box->setEnabled(theme);
    // Stays off until on_scheme_chosen meets a name that scheme_deletable accepts.
    delete_button->setEnabled(false);
    applied = 0;
    refresh();

    // The handlers are connected after the widgets are filled, so the setup triggers none of them.
    // activated comes only from a choice by the user, so the setCurrentIndex in on_save_as doesn't
    // load a scheme.
    QObject::connect(schemes, &QComboBox::activated, this, [this] { on_scheme_chosen(); });
    QObject::connect(theme_box, &QCheckBox::toggled, this, [this](bool on) { on_theme_toggled(on); });
    QObject::connect(save_as_button, &QPushButton::clicked, this, [this] { on_save_as(); });
    QObject::connect(delete_button, &QPushButton::clicked, this, [this] { on_delete(); });
    QObject::connect(apply, &QPushButton::clicked, this, [this] { on_apply(); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { on_ok(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { on_cancel(); });
}

CColourSwatch* CColourDlg::swatch(int id) const
{
    // Looked up with find, because operator[] would add an empty entry for an unknown id, and
    // refresh calls through each pointer in the map.
    auto it = swatches_.find(id);
    return it == swatches_.end() ? nullptr : it->second;
}

void CColourDlg::refresh()
{
    const bool theme_on = colours().button_theme;
    {
        // Without the blocker setChecked would emit toggled and run on_theme_toggled in the middle
        // of the refresh.
        const QSignalBlocker quiet(theme_box);
        theme_box->setChecked(theme_on);
    }
    for (int id : theme_dependent)
        if (CColourSwatch* s = swatch(id))
            s->setEnabled(!theme_on);
    update();
    for (auto& [id, s] : swatches_)
        s->update();
}

// Changes the live colours at once, without waiting for OK. The name is tried as the system
// scheme, then as one of the fixed schemes, and only then read from the store, where "Default" is
// asked for with a null name.
void CColourDlg::on_scheme_chosen()
{
    const std::string name = from_qt(schemes->currentText());
    delete_button->setEnabled(scheme_deletable(name, scheme_name));
    save_as_button->setEnabled(true);
    colour_attributes& a = colours();
    if (name == windows_scheme_name) {
        apply_system_scheme(a);
    } else if (!apply_fixed_scheme(name, a)) {
        CColourScheme stored;
        stored.read_colour_scheme(name == "Default" ? nullptr : name.c_str());
    }
    // A scheme may ask for themed buttons; without a theme the flag has to go before refresh,
    // which would otherwise tick the box and disable the button swatches.
    if (!theme)
        a.button_theme = false;
    refresh();
}

void CColourDlg::on_theme_toggled(bool on)
{
    colours().button_theme = on;
    for (int id : theme_dependent)
        if (CColourSwatch* s = swatch(id))
            s->setEnabled(!on);
}

void CColourDlg::on_save_as()
{
    std::string name = proposed_scheme_name(from_qt(schemes->currentText()));
    if (!run_save_scheme_dialog(name))
        return;
    // The user is told and the whole action ends here; the name dialog doesn't come back.
    if (predefined_scheme(name)) {
        warning_box(this, "Scheme Save AS", "Can't overwrite predefined color schemes!");
        return;
    }
    // The search respects case, so "Blue" and "blue" are two entries. A name already in the list
    // is reused, and its scheme is written again without a question.
    int at = schemes->findText(to_qt(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0) {
        schemes->addItem(to_qt(name));
        at = schemes->count() - 1;
    }
    schemes->setCurrentIndex(at);
    const CColourScheme current;
    current.write_colour_scheme(name.c_str());
}

void CColourDlg::on_delete()
{
    // Read before removeItem, which makes another entry current. The colours on show stay as they
    // are, since that change doesn't emit activated.
    const std::string name = from_qt(schemes->currentText());
    schemes->removeItem(schemes->currentIndex());
    CColourScheme::delete_colour_scheme(name.c_str());
    delete_button->setEnabled(false);
}

void CColourDlg::on_apply()
{
    // Remembers the colours as they are now, so that on_cancel can drop what is edited after this
    // point.
    applied_copy.capture_colour_scheme();
    applied = 1;
    reset_colour_brushes(1);
}

void CColourDlg::on_ok()
{
    // The edits are already in the live colours, so only the brushes need renewing; storing is up
    // to the caller, which sees Accepted.
    reset_colour_brushes(1);
    accept();
}

void CColourDlg::on_cancel()
{
    // The header routes reject here, so Escape and the window's close button take this path too.
    // The base class is named on purpose: a plain reject() would call this function again without
    // end.
    if (!applied) {
        QDialog::reject();
        return;
    }
    // The colours of the last Apply stay, and are the ones stored.
    applied_copy.apply_colour_scheme();
    reset_colour_brushes(1);
    // Accepted, not rejected: the caller then captures the colours just put back and doesn't
    // return to those from before the dialog.
    accept();
}

int run_colour_dialog(int mode)
{
    CColourDlg d(mode);
    return run_modal(d, "colour settings");
}

void add_ok_cancel(QDialog& d, QBoxLayout* row, std::function<bool()> ok_check)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), &d);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &d);
    cancel->setObjectName(QStringLiteral("Cancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    // ok_check is captured by value because the connection outlives this call, while the dialog
    // can be held by reference, as it owns the button. An empty ok_check means that OK always
    // closes.
    QObject::connect(ok, &QPushButton::clicked, &d, [&d, ok_check] {
        if (!ok_check || ok_check())
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
}

bool run_name_dialog(const char* kind, const char* title, const char* label, const char* edit_name, int max_length,
                     std::string& name, std::function<std::string(QDialog&, const std::string&)> check)
{
    // An open modal dialog becomes the owner, so the name dialog stays above it; otherwise the
    // main frame does.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : gui().main_frame;
    QDialog d(owner);
    d.setWindowTitle(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QString::fromLatin1(label), &d));
    auto* edit = new QLineEdit(to_qt(name), &d);
    edit->setObjectName(QString::fromLatin1(edit_name));
    edit->setMaxLength(max_length);
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    std::string chosen;
    // Capturing by reference works because run_modal below returns before these locals go. An
    // empty result leaves the dialog open, so chosen isn't empty once the dialog has been
    // accepted.
    add_ok_cancel(d, buttons, [&] {
        chosen = check(d, from_qt(edit->text()));
        return !chosen.empty();
    });
    layout->addLayout(buttons);
    if (run_modal(d, kind) != QDialog::Accepted)
        return false;
    // The caller's name changes only here, so after a Cancel it still holds the preset.
    name = chosen;
    return true;
}

bool run_save_scheme_dialog(std::string& name)
{
    return run_name_dialog("scheme name", "Save Scheme As", "Save current color scheme as:", "SchemeName", 99, name,
                           [](QDialog& d, const std::string& typed) {
                               // The checked form of the name is what gets returned, which may
                               // differ from the typed text.
                               const std::string n = checked_scheme_name(typed);
                               if (n.empty())
                                   warning_box(&d, "Scheme Save As", "Scheme name not valid");
                               return n;
                           });
}

}  // namespace quo
