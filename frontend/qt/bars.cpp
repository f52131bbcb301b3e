/*
 * Builds the main frame's bars and a menu that paints its own items. CGuiMenu::add_item stores the
 * command as the action's data and the menu_item_data as a property of the action; painting and
 * character matching read them back from there. Mouse, keyboard and character choices all end in
 * chosen_, where chosen_command finds the result.
 */
#include "frontend/qt/bars.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "base/textwin/frontend.h"
#include "frontend/core/frame_rules.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"

namespace quo {

CGuiStatusBar::CGuiStatusBar(QWidget* parent) : QStatusBar(parent)
{
    message_ = new QLabel(this);
    module_ = new QLabel(this);
    function_ = new QLabel(this);
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 8;
    module_->setMinimumWidth(wide);
    function_->setMinimumWidth(wide);
    // The stretch of 1 gives the message all the width left over by the two code panes, which sit
    // at the right end as permanent widgets.
    addWidget(message_, 1);
    addPermanentWidget(module_);
    addPermanentWidget(function_);
    // Without single shot the timer would repeat and holding() would stay true for good.
    hold_.setSingleShot(true);
}

void CGuiStatusBar::set_message(const QString& text)
{
    // A temporary message of QStatusBar hides the normal widgets, message_ among them, so it has
    // to go first.
    clearMessage();
    message_->setText(text);
}

// A call during a hold starts the two seconds over. set_message does not look at the hold; callers
// ask holding() themselves.
void CGuiStatusBar::hold_status_text()
{
    hold_.stop();
    hold_.start(2000);
}

void CGuiStatusBar::set_panes(const QString& module, const QString& function)
{
    if (module_->text() != module)
        module_->setText(module);
    if (function_->text() != function)
        function_->setText(function);
}

CGuiToolBar::CGuiToolBar(QWidget* parent) : QToolBar(parent)
{
    // QMainWindow's saveState and restoreState identify a tool bar by its object name.
    setObjectName(QStringLiteral("Toolbar"));
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    setIconSize(QSize(16, 16));
}

namespace {
constexpr const char* item_property = "quo_item";

// An action without the property gives a default menu_item_data, so callers that walk the actions
// test isValid first.
menu_item_data data_of(const QAction* a) { return a->property(item_property).value<menu_item_data>(); }
}  // namespace

CGuiMenu::CGuiMenu(QWidget* parent) : QMenu(parent)
{
    // chosen_ stays 0 as long as no item has been triggered, which is how a menu closed without a
    // choice shows.
    connect(this, &QMenu::triggered, this, [this](QAction* a) { chosen_ = a->data().toInt(); });
}

QAction* CGuiMenu::add_item(int command, const menu_item_data& data, bool enabled)
{
    QAction* a = addAction(data.text);
    a->setData(command);
    a->setProperty(item_property, QVariant::fromValue(data));
    a->setEnabled(enabled);
    // Room as the item measures itself: text plus 32, at least 20 high.
    QSize size;
    measure_menu_item(a, size);
    return a;
}

void CGuiMenu::measure_menu_item(QAction* a, QSize& size) const
{
    const menu_item_data d = data_of(a);
    const QFontMetrics fm(d.string_id ? fonts().normal : fonts().bold);
    size = QSize(fm.horizontalAdvance(d.text) + 32, std::max(fm.height(), 20));
}

void CGuiMenu::draw_menu_item(QPainter& p, QAction* a, const QRect& r, bool selected) const
{
    const menu_item_data d = data_of(a);
    const QPalette& pal = palette();
    const bool grey = !a->isEnabled();
    const QColor bg = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Window);
    QColor fg = selected ? (grey ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::HighlightedText))
                         : pal.color(QPalette::WindowText);
    p.fillRect(r, bg);
    // For an item at left 0, top 0 the picture starts at (1, 2) and is cut to 18 pixels, covering
    // columns 1 to 18; the text starts at column 21. The text keeps that offset without a picture,
    // so all items line up.
    const QPoint origin(r.left() + 1, r.top() + 2);
    if (d.picture_kind || d.picture_id) {
        const QColor menu = pal.color(QPalette::Window);
        if (const QPixmap* pm = resources().get_cached_bitmap(d.picture_kind, d.picture_id,
                                                               rgb(menu.red(), menu.green(), menu.blue())))
            p.drawPixmap(origin, *pm, QRect(0, 0, std::min(18, pm->width()), std::min(18, pm->height())));
    }
    // A string_id of 0 selects the bold font; measure_menu_item follows the same rule, so the two
    // must change together.
    p.setFont(d.string_id ? fonts().normal : fonts().bold);
    QRect text = r.adjusted(origin.x() - r.left() + 20, origin.y() - r.top(), 0, 0);
    // '&' shows its letter underlined; "&&" a single '&'.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    // The engraved look of a disabled item: white text first, then grey text one pixel up and left
    // over it. With the text at (21, 2) the grey copy goes to (20, 1). A selected item skips this
    // and is drawn once, in the disabled colour.
    if (grey && !selected && d.string_id) {
        p.setPen(Qt::white);
        p.drawText(text, flags, d.text);
        text.adjust(text.left() > 0 ? -1 : 0, text.top() > 0 ? -1 : 0, -1, -1);
        p.setPen(pal.color(QPalette::Disabled, QPalette::Text));
        p.drawText(text, flags, d.text);
        return;
    }
    if (grey && !d.string_id)
        fg = pal.color(QPalette::WindowText);  // bold items are never drawn grey
    p.setPen(fg);
    p.drawText(text, flags, d.text);
}

void CGuiMenu::paintEvent(QPaintEvent* event)
{
    // The base class paints the frame, the separators and any action without item data; the items
    // drawn afterwards fill their rectangles over what it painted.
    QMenu::paintEvent(event);
    QPainter p(this);
    for (QAction* a : actions()) {
        if (a->isSeparator() || !a->property(item_property).isValid())
            continue;
        draw_menu_item(p, a, actionGeometry(a), a == activeAction());
    }
}

int CGuiMenu::match_menu_accelerator(int character)
{
    // The two lists grow together, so the index found in items also selects the action. Separators
    // are in neither, so the index is not a position in actions().
    std::vector<menu_item_text> items;
    std::vector<QAction*> owner_drawn;
    for (QAction* a : actions()) {
        if (a->isSeparator() || !a->property(item_property).isValid())
            continue;
        items.push_back({from_qt(data_of(a).text), a->isEnabled()});
        owner_drawn.push_back(a);
    }
    // The qualifier is needed: the plain name would find this member instead of the free function.
    const int i = quo::match_menu_accelerator(character, items);
    return i < 0 ? 0 : owner_drawn[static_cast<size_t>(i)]->data().toInt();
}

void CGuiMenu::keyPressEvent(QKeyEvent* event)
{
    front_end* fe = installed_front_end();
    // Recorded as character code 27 before the menu closes; chosen_ is not changed.
    if (event->key() == Qt::Key_Escape) {
        if (fe)
            fe->record_macro_key(27);
        close();
        return;
    }
    const QString text = event->text();
    // Characters from 32 to 255 are dealt with here and never reach QMenu. Enter, whose text is
    // character 13, and the arrow keys go on to the base class.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 256) {
        const int command = match_menu_accelerator(text[0].unicode());
        if (command) {
            // Recorded only for a match, and before the trigger, so the key comes ahead of
            // anything the command itself records.
            if (fe)
                fe->record_macro_key(text[0].unicode());
            for (QAction* a : actions())
                if (a->data().toInt() == command) {
                    // Set before trigger(), so that code run by the action already sees the
                    // choice.
                    chosen_ = command;
                    a->trigger();
                    close();
                    return;
                }
        }
        return;  // no match: the character is ignored
    }
    QMenu::keyPressEvent(event);
}

}  // namespace quo
