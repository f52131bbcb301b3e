/*
 * Turns font descriptions into Qt fonts, measures the cell sizes from them and keeps scaled or
 * styled variants in a table that each object refers to by index. Entry 0 is the normal font and
 * must exist before any lookup, so the lookups build the fonts themselves when the table is empty.
 * Clearing the table drops the variants and marks the base fonts as stale, but these are made
 * again only when init_font_metrics next runs. Text on the cell grid is placed by the measured
 * cell width.
 */
#include "frontend/qt/fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/qt/qt_text.h"

namespace quo {

namespace {
text_fonts the_fonts;
std::vector<font_entry> table;

// The character width as the cell metrics count it: a fixed-pitch font's
// average width, else the width of 'M' less one.
int char_width_of(const QFont& font)
{
    const QFontMetrics fm(font);
    if (QFontInfo(font).fixedPitch())
        return std::max(1, fm.averageCharWidth());
    const int m = fm.horizontalAdvance(QLatin1Char('M')) - 1;
    return m > 0 ? m : std::max(1, (fm.averageCharWidth() + fm.maxWidth()) / 2);
}
}  // namespace

QFont font_from_desc(const font_desc& d)
{
    QFont f(to_qt(d.face));
    const bool fixed = (d.pitch_and_family & 0x3) == 1 || (d.pitch_and_family & 0x30) == 0x30;
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    f.setFixedPitch(fixed);
    // A negative height is the characters' height, a positive one the whole
    // cell's, leading included.
    const int wanted = std::abs(d.height ? d.height : 12);
    f.setPixelSize(wanted);
    if (d.height > 0) {
        // The first size is a trial that is measured and scaled back: 16 wanted and 20 measured
        // gives 16 * 16 / 20 = 12.8, so 13 pixels.
        const int got = QFontMetrics(f).height();
        if (got > 0 && got != wanted)
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(wanted) * wanted / got))));
    }
    f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight ? d.weight : 400, 100, 900)));
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    if (d.width > 0) {
        // The stretch is a percentage of the natural width: 6 wanted against an average of 8 gives
        // 75.
        const int average = QFontMetrics(f).averageCharWidth();
        if (average > 0)
            f.setStretch(std::clamp(d.width * 100 / average, 1, 4000));
    }
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

text_fonts& fonts() { return the_fonts; }

void init_font_metrics()
{
    const workstation_settings& s = settings_of_workstation();
    text_fonts& f = the_fonts;
    if (!f.made) {
        f.normal = font_from_desc(s.normal_font);
        f.fixed = font_from_desc(s.fixed_font);
        f.made = true;
    }
    f.bold = f.normal;
    f.bold.setWeight(QFont::Bold);
    // Only entry 0 is renewed. Variants made from older descriptions stay until clear_font_table
    // drops them.
    if (table.empty())
        table.push_back({f.normal, true, {}});
    else
        table[0].font = f.normal;

    cell_metrics& m = metrics();
    const QFontMetrics fixed(f.fixed), normal(f.normal);
    m.fixed_char_width = char_width_of(f.fixed);
    m.fixed_line_height = fixed.height() + fixed.leading();
    m.cell_width = char_width_of(f.normal);
    m.text_height = normal.height() + normal.leading();
    m.max_char_width = normal.maxWidth();
    m.cell_height = m.text_height + 4;
    compute_standard_size(screen().std_window);
}

const QFont& select_font_for(screen_obj* o)
{
    if (table.empty())
        init_font_metrics();
    // A percent of 0 means unscaled, except for these types, which keep it: a grid's percent, for
    // one, is its current row counted from 1.
    if (o->percent == 0 && o->type != obj_type::scroll_region && o->type != obj_type::data_grid &&
        o->type != obj_type::grid_column)
        o->percent = 100;
    const font_key key = font_key_of(o);
    if (key == font_key{}) {
        o->font_index = 0;
        return table[0].font;
    }
    // Looks for a made entry with the same key and on the way notes the first free one; entry 0 is
    // never reused.
    size_t free_slot = table.size();
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i].made && table[i].key == key) {
            o->font_index = static_cast<int16_t>(i);
            return table[i].font;
        }
        if (!table[i].made && free_slot == table.size())
            free_slot = i;
    }
    if (free_slot == table.size()) {
        // Growing can move the entries, so a font reference returned earlier must not be held
        // across another call.
        table.resize(table.size() + 10);
        // font_index has 16 bits; beyond its range the object gets the normal font.
        if (free_slot >= 32767) {
            o->font_index = 0;
            return table[0].font;
        }
    }
    font_desc d = (key.style & 0x2000000) ? settings_of_workstation().fixed_font : settings_of_workstation().normal_font;
    // The sign survives the scaling, so the height keeps its meaning: -13 at 150 percent becomes
    // -19.
    d.height = d.height * key.percent / 100;
    d.width = d.width * key.percent / 100;
    if (key.style & 0x80)
        d.weight = 700;
    d.italic = key.style & 0x200;
    d.underline = key.style & 0x40;
    font_entry& e = table[free_slot];
    e.font = font_from_desc(d);
    e.made = true;
    e.key = key;
    o->font_index = static_cast<int16_t>(free_slot);
    return e.font;
}

const QFont& font_of(const screen_obj* o)
{
    if (table.empty())
        init_font_metrics();
    // A negative index turns into a huge one here and, like the index of a dropped entry, ends at
    // the normal font.
    const size_t i = o ? static_cast<size_t>(o->font_index) : 0;
    return i < table.size() && table[i].made ? table[i].font : table[0].font;
}

void clear_font_table()
{
    if (table.size() > 1)
        table.resize(1);
    the_fonts.made = false;
}

void draw_cell_text(QPainter& p, const QRect& rect, const QString& text, int align)
{
    const int cw = std::max(1, metrics().cell_width);
    const int cells = rect.width() / cw;
    const int length = static_cast<int>(text.size());
    int first = 0;
    if (align & Qt::AlignRight)
        first = cells - length;
    else if (align & Qt::AlignHCenter)
        first = (cells - length) / 2;
    // A text longer than the rectangle starts at its left edge and loses its end. With 12 cells, 5
    // characters aligned right start in cell 7, while 15 characters start in cell 0 and the last
    // three are not drawn.
    first = std::max(0, first);
    const QFontMetrics fm(p.font());
    for (int i = 0; i < length && first + i < cells; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' '))
            continue;
        const int x = rect.left() + (first + i) * cw + (cw - fm.horizontalAdvance(c)) / 2;
        p.drawText(QRect(x, rect.top(), std::max(cw, fm.horizontalAdvance(c)), rect.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString(c));
    }
}

}  // namespace quo
