// What a user sees of a tool in the main frame, checked on a grab of the
// frame rather than on the controls' texts: every text of the active window
// shows ink in its cells, no control reaches past the frame's client area,
// and the status line holds the message of the moment. A test takes a look
// at a wait and checks it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/control_geometry.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/gui_app.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/screen_wnd.h"

namespace quo::testing {

struct frame_look {
    QImage picture;                    // the main frame as grabbed
    std::string status;                // the status line's message
    std::string title;                 // the active window's title
    std::vector<std::string> blank;    // texts whose cells show no ink
    std::vector<std::string> cut;      // objects that reach past the client area
    std::vector<std::string> unreachable;  // ... and past what its scroll bars reach
    std::vector<std::string> off_grid;  // fixed-pitch texts whose characters miss their cells
    // Every text the window draws, fixed-pitch or not, whose characters
    // miss their cells: the row and the text.
    std::vector<std::pair<int, std::string>> grid_misses;
    std::vector<std::string> texts;    // every text of the active window, in order
    int region_rows = 0;               // texts inside a scrolled region that were checked
    std::vector<int> current_rows;     // each scrolled region's current row (0: none)
    QSize frame, client;
    bool scrolls = false;              // the client area has scroll range
};

namespace frame_checks {

inline std::string trimmed(std::string t)
{
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// Ink: pixels of a rectangle that stand out from its commonest colour, in
// more than one column (a separator line alone is not taken for a text).
inline bool has_ink(const QImage& picture, const QRect& rect)
{
    const QRect r = rect.intersected(picture.rect());
    if (r.width() < 2 || r.height() < 2)
        return false;
    // The ground: the commonest of the first colours met (a text's cells
    // hold few).
    QRgb colours[16];
    int counts[16] = {};
    int kinds = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            int k = 0;
            while (k < kinds && colours[k] != line[x])
                ++k;
            if (k == kinds && kinds < 16)
                colours[kinds++] = line[x];
            if (k < kinds)
                ++counts[k];
        }
    }
    const QRgb ground = colours[std::max_element(counts, counts + kinds) - counts];
    int first_x = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            const int d = std::max({std::abs(qRed(p) - qRed(ground)), std::abs(qGreen(p) - qGreen(ground)),
                                    std::abs(qBlue(p) - qBlue(ground))});
            if (d <= 48)
                continue;
            if (first_x >= 0 && x != first_x)
                return true;
            first_x = x;
        }
    }
    return false;
}

inline std::string name_of(const screen_obj* o, const std::string& text)
{
    return "'" + text + "' at " + std::to_string(o->row) + "," + std::to_string(o->column);
}

}  // namespace frame_checks

// The frame as it stands now, with the active window's objects checked.
inline frame_look look_at_frame()
{
    using namespace frame_checks;
    frame_look look;
    CMainFrame* f = gui().main_frame;
    if (!f)
        return look;
    // The layouts still pending are done first: the user sees the frame
    // once they are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    look.picture = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
    look.status = f->status_bar->isVisible() ? f->status_bar->message().toStdString() : "(no status bar)";
    look.frame = f->size();
    QWidget* viewport = f->background->viewport();
    look.client = viewport->size();
    look.scrolls = f->background->horizontalScrollBar()->maximum() + f->background->verticalScrollBar()->maximum() > 0;
    const QRect client(viewport->mapTo(f, QPoint(0, 0)), viewport->size());
    win_rec* w = quo::screen().active;
    CScreenWnd* sw = w ? screen_of(w) : nullptr;
    if (!sw || !sw->surface)
        return look;
    look.title = sw->title;
    const cell_metrics& m = metrics();
    auto in_frame = [&](QWidget* widget, const QRect& r) { return QRect(widget->mapTo(f, r.topLeft()), r.size()); };
    if (QWidget* outer = sw->outer(); outer && outer->isVisible() && !client.contains(in_frame(outer, outer->rect())))
        look.cut.push_back("the window '" + sw->title + "'");
    for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
        if (o->flags & obj_flag::hidden)
            continue;
        if (o->type == obj_type::scroll_region)
            look.current_rows.push_back(o->percent);
        CControlLink* l = link_of(o->ctrl);
        if (l && l->widget && l->widget->isVisible() && !client.contains(in_frame(l->widget, l->widget->rect()))) {
            const std::string what = "object " + std::to_string(o->type) + " at " + std::to_string(o->row) + "," +
                                     std::to_string(o->column);
            look.cut.push_back(what);
            const QRect r = in_frame(l->widget, l->widget->rect());
            if (r.right() > client.right() + f->background->horizontalScrollBar()->maximum() ||
                r.bottom() > client.bottom() + f->background->verticalScrollBar()->maximum())
                look.unreachable.push_back(what);
        }
        if (o->type != obj_type::text || !l)
            continue;
        const std::string raw = l->control_text();
        const std::string text = trimmed(raw);
        look.texts.push_back(text);
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        // A text placed by its left edge: the cells of its characters, as
        // the window lays out cells; an aligned one: its control's place.
        QRect shown;
        if (o->flags & (of::right | of::centre | of::align)) {
            const QRect place(o->pixel_left, o->pixel_top, o->pixel_width, o->pixel_height);
            shown = l->widget ? in_frame(l->widget, l->widget->rect()) : in_frame(sw->surface, place);
        } else {
            const size_t first = text.find_first_not_of(' ');
            const QRect cells(to_pixels(o->real_column + double(first), m.cell_width),
                              to_pixels(o->real_row, m.cell_height), int(text.size() - first) * m.cell_width,
                              m.cell_height);
            shown = in_frame(sw->surface, cells);
        }
        if (!client.contains(shown) || !in_frame(sw->surface, sw->surface->rect()).contains(shown))
            look.cut.push_back("text " + name_of(o, text));
        if (!has_ink(look.picture, shown.adjusted(1, 2, -1, -2)))
            look.blank.push_back(name_of(o, text));
        if (holding_region(o))
            ++look.region_rows;
        // A text drawn by the window on the cell grid: each character in its
        // own cell, ink in the cell of a letter or digit, none in a blank
        // one (a fixed-pitch text must be; the others are noted).
        const auto* drawn = dynamic_cast<const CStaticText*>(l);
        if (drawn && drawn->parent_drawn && !(o->flags & (of::right | of::centre | of::align)))
            for (size_t i = 0; i < raw.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(raw[i]);
                const bool thin = std::strchr("iljI1!|.,:;'`", c) != nullptr;
                if (c != ' ' && (!std::isalnum(c) || thin))
                    continue;
                const QRect cell(to_pixels(o->real_column + double(i), m.cell_width),
                                 to_pixels(o->real_row, m.cell_height), m.cell_width, m.cell_height);
                const bool ink = has_ink(look.picture, in_frame(sw->surface, cell).adjusted(1, 2, -1, -2));
                if (c == ' ' ? ink && !(o->flags & of::underline) : !ink) {
                    const std::string miss = name_of(o, text) + ", column " + std::to_string(o->column + int(i));
                    look.grid_misses.emplace_back(o->row, miss);
                    if (o->flags & of::fixed)
                        look.off_grid.push_back(miss);
                    break;
                }
            }
    }
    return look;
}

inline std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += s + "\n";
    return out;
}

// Every text shows and nothing is cut: the checks a test makes of each
// screen it grabbed.
inline void expect_all_shown(const frame_look& look, const std::string& screen_name)
{
    SCOPED_TRACE(screen_name);
    EXPECT_FALSE(look.picture.isNull());
    EXPECT_TRUE(look.blank.empty()) << "texts without ink:\n" << joined(look.blank);
    EXPECT_TRUE(look.off_grid.empty()) << "fixed-pitch texts off the cell grid:\n" << joined(look.off_grid);
    EXPECT_TRUE(look.cut.empty()) << "cut at the frame's edge (frame " << look.frame.width() << "x"
                                  << look.frame.height() << "):\n"
                                  << joined(look.cut);
    // What was seen, for the one who reads the failure.
    if (!look.blank.empty() || !look.cut.empty() || !look.off_grid.empty()) {
        std::string file = std::string(QUO_BINARY_DIR) + "/" + screen_name + ".png";
        std::replace(file.begin() + long(std::string(QUO_BINARY_DIR).size()) + 1, file.end(), ' ', '_');
        look.picture.save(QString::fromStdString(file));
        ADD_FAILURE() << "the frame as seen: " << file;
    }
}

// A key given at a wait of the kind announced: a message box is answered
// with OK, its text kept; a character at a field replaces the field's text
// and Enter ends it, as a line is answered; any other key is queued.
inline void press_at(const char* kind, int k, std::vector<std::string>* boxes = nullptr)
{
    const std::string wait = kind;
    if (wait == "message box") {
        QTimer::singleShot(0, [boxes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (boxes)
                    boxes->push_back(box->text().toStdString());
                box->accept();
            }
        });
        return;
    }
    win_rec* w = quo::screen().active;
    CControlLink* field = w && w->current_obj ? link_of(w->current_obj->ctrl) : nullptr;
    auto* line = field ? qobject_cast<QLineEdit*>(field->widget) : nullptr;
    if (wait == "field" && k > ' ' && line) {
        line->selectAll();
        QTest::keyClick(line, char(k));
        QTest::keyClick(line, Qt::Key_Return);
        return;
    }
    put_key(k, 0);
}

// The texts of rows first to last whose characters miss their cells.
inline std::string grid_misses_in(const frame_look& look, int first, int last)
{
    std::string out;
    for (const auto& [row, what] : look.grid_misses)
        if (row >= first && row <= last)
            out += what + "\n";
    return out;
}

// True when one of the texts holds the text given.
inline bool shows(const frame_look& look, const std::string& text)
{
    return std::any_of(look.texts.begin(), look.texts.end(),
                       [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

// The picture a documentation page shows: written where QUO_SCREENSHOTS
// names a directory (README.md gives the command).
inline void save_for_docs(const frame_look& look, const std::string& name)
{
    if (const char* dir = std::getenv("QUO_SCREENSHOTS")) {
        EXPECT_TRUE(look.picture.save(QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(name), "PNG"))
            << dir << "/" << name;
    }
}

}  // namespace quo::testing
