// The caches that live as long as the application: solid brushes by
// colour, the small images of menus and buttons by kind and background,
// and picture files by name with a use count (the runtime holds pictures
// by their object).
#pragma once

#include <QBrush>
#include <QImage>
#include <QPixmap>
#include <list>
#include <string>

#include "base/textwin/frontend.h"
#include "frontend/core/colour_scheme.h"

class QPainter;

namespace quo {

class cached_picture : public gui_picture {
public:
    QImage image;
    std::string name;
    int uses = 0;
};

class CResourceCache {
public:
    virtual ~CResourceCache();

    const QBrush& brush_cache_get(colorref colour);
    // The image of a kind (the picture index of buttons and menu items) on
    // a background (0: silver); null for a kind without one.
    const QPixmap* get_cached_bitmap(int kind, int resource_id, colorref background);
    gui_picture* load_picture(const char* file_name);
    void release_picture(gui_picture* picture);
    bool picture_size_px(const gui_picture* picture, int& width, int& height) const;
    // Draws a cached picture into the target: fitted keeping its aspect
    // ratio and centred, or stretched.
    void draw_picture(QPainter& painter, const gui_picture* picture, const QRect& target, bool fit, bool stretch);
    void clear();

private:
    struct brush_entry {
        colorref colour;
        QBrush brush;
    };
    struct bitmap_entry {
        int id;
        colorref background;
        QPixmap pixmap;
        bool loaded;
    };
    std::list<brush_entry> brushes_;
    std::list<bitmap_entry> bitmaps_;
    std::list<cached_picture*> pictures_;
};
CResourceCache& resources();

// The resource id of a bitmap kind (0: none).
int bitmap_of_kind(int kind);
// Our own images by resource id, drawn in code: the menu and tool-bar
// symbols, the logo, the window icons.
QPixmap make_resource_image(int id, QColor background);

QColor qcolor(colorref c);

}  // namespace quo
