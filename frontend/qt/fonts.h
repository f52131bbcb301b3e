// The two text fonts and the cell metrics every control uses, and the font
// table that serves scaled and styled fonts to the controls.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <vector>

#include "frontend/core/control_geometry.h"
#include "frontend/core/workstation_settings.h"

namespace quo {

QFont font_from_desc(const font_desc& desc);

// The normal, bold and fixed fonts made from the settings' descriptions.
struct text_fonts {
    QFont normal, bold, fixed;
    bool made = false;
};
text_fonts& fonts();

// Makes the fonts (once; the bold one anew) and measures the cell metrics.
// with_std_window: the standard window's size is counted in.
void init_font_metrics();

// The font table: entry 0 the normal font at 100 percent.
struct font_entry {
    QFont font;
    bool made = false;
    font_key key;
};
// The font of an object (its font index is set); the normal font when the
// table cannot serve.
const QFont& select_font_for(screen_obj* object);
const QFont& font_of(const screen_obj* object);
// Every entry but the first is dropped (after a font change).
void clear_font_table();

// A fixed-pitch text on the cell grid: one character a cell of the cell
// width from the rectangle's left edge, each centred in its cell, so that
// the columns of a report, a canvas or a help file line up with the
// screen's columns whatever the fixed font's own advance. align: the
// Qt::AlignLeft, AlignRight or AlignHCenter of the text in the rectangle.
void draw_cell_text(QPainter& p, const QRect& rect, const QString& text, int align);

}  // namespace quo
