/*
 * Hands out brushes, small images and picture files from three lists, adding an entry at the front
 * on its first request. Brushes and bitmaps are found by value and stay until clear; pictures are
 * found by file name and counted. List nodes do not move when others are added, so a pointer or
 * reference handed out stays valid until its own entry is removed.
 */
#include "frontend/qt/resource_cache.h"

#include <QImageReader>
#include <QPainter>

#include "frontend/core/screen_rules.h"
#include "frontend/qt/qt_text.h"

namespace quo {

namespace {
struct kind_bitmap {
    int kind, id;
};
// Kinds without a row, such as 19 to 21, have no image, and bitmap_of_kind gives 0 for them.
constexpr kind_bitmap kind_table[] = {
    {1, 155},  {2, 157},  {3, 154},  {4, 152},  {5, 156},  {6, 158},  {7, 153},
    {8, 167},  {9, 166},  {10, 168}, {11, 207}, {12, 206}, {13, 160}, {14, 159},
    {15, 203}, {16, 205}, {17, 204}, {18, 208}, {22, 222},
};
}  // namespace

QColor qcolor(colorref c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

int bitmap_of_kind(int kind)
{
    for (const kind_bitmap& k : kind_table)
        if (k.kind == kind)
            return k.id;
    return 0;
}

CResourceCache& resources()
{
    static CResourceCache cache;
    return cache;
}

CResourceCache::~CResourceCache() { clear(); }

void CResourceCache::clear()
{
    brushes_.clear();
    bitmaps_.clear();
    for (cached_picture* p : pictures_)
        delete p;
    pictures_.clear();
}

const QBrush& CResourceCache::brush_cache_get(colorref colour)
{
    for (const brush_entry& e : brushes_)
        if (e.colour == colour)
            return e.brush;
    brushes_.push_front({colour, QBrush(qcolor(colour))});
    return brushes_.front().brush;
}

const QPixmap* CResourceCache::get_cached_bitmap(int kind, int id, colorref background)
{
    // Since 0 is replaced here, a black background cannot be asked for, and 0 and silver share one
    // entry.
    if (background == 0)
        background = 0xC0C0C0;
    // An id that is given wins over the kind: kind 3 with id 0 becomes 154, while kind 3 with id
    // 160 stays 160.
    if (id == 0)
        id = bitmap_of_kind(kind);
    if (id == 0)
        return nullptr;
    for (const bitmap_entry& e : bitmaps_)
        if (e.id == id && e.background == background)
            return e.loaded ? &e.pixmap : nullptr;
    QPixmap pixmap = make_resource_image(id, qcolor(background));
    // An image that came out null is stored as well, so later requests return null without drawing
    // it again.
    bitmaps_.push_front({id, background, pixmap, !pixmap.isNull()});
    return bitmaps_.front().loaded ? &bitmaps_.front().pixmap : nullptr;
}

gui_picture* CResourceCache::load_picture(const char* file_name)
{
    if (!file_name || !*file_name)
        return nullptr;
    // Names are compared as given, so two spellings of one path are two pictures.
    for (cached_picture* p : pictures_)
        if (p->name == file_name) {
            ++p->uses;
            return p;
        }
    QImageReader reader(to_qt(file_name));
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    auto* p = new cached_picture;
    p->image = std::move(image);
    p->name = file_name;
    p->uses = 1;
    pictures_.push_front(p);
    return p;
}

void CResourceCache::release_picture(gui_picture* picture)
{
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
        if (*it == picture) {
            // After two loads the first release leaves uses at 1 and the second deletes the
            // picture. The erase makes the iterator invalid, so the loop must end here. A picture
            // that is not in the list is ignored.
            if (--(*it)->uses <= 0) {
                delete *it;
                pictures_.erase(it);
            }
            return;
        }
}

bool CResourceCache::picture_size_px(const gui_picture* picture, int& width, int& height) const
{
    // Compares addresses only and reads nothing through the pointer, so null or a picture no
    // longer in the list gives false and a size of 0 by 0.
    for (const cached_picture* p : pictures_)
        if (p == picture) {
            width = p->image.width();
            height = p->image.height();
            return true;
        }
    width = height = 0;
    return false;
}

void CResourceCache::draw_picture(QPainter& painter, const gui_picture* picture, const QRect& target, bool fit,
                                  bool stretch)
{
    int w = 0, h = 0;
    // Also establishes that the pointer is one of the cache's own entries, which the cast below
    // depends on.
    if (!picture_size_px(picture, w, h))
        return;
    const auto* p = static_cast<const cached_picture*>(picture);
    pixel_rect place{target.left(), target.top(), target.width(), target.height()};
    if (fit)
        place = fit_picture(w, h, place, stretch);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(place.left, place.top, place.width, place.height), p->image);
}

}  // namespace quo
