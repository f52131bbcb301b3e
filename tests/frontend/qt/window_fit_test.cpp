// What a user meets first: a default screen (no WINDOW) in the main frame
// as it opens. Every mode button and OK/Cancel can be seen inside the
// frame's client area when the display is large enough for the frame to
// hold the whole 80 x 24 screen; on a smaller display the client area
// scrolls to them.
#include <QMdiArea>
#include <QScrollBar>
#include <QTest>

#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "engine/engine_main.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "screens/entries.h"

namespace quo::testing {
namespace {

const char* maintenance_program = R"(object regions type memory file "regions"
    record code pic 9(4) region pic x(12) end-record
    key code unique

procedure main
open regions create
do maint
end

screen maint primary regions
accept code @2,10 title 'Code'
accept region @3,10 title 'Region'
end
)";

// The buttons of the active window by their labels.
std::vector<std::pair<std::string, QWidget*>> buttons_shown()
{
    std::vector<std::pair<std::string, QWidget*>> found;
    win_rec* w = quo::screen().active;
    for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer)
        if (o->type == obj_type::button)
            if (CControlLink* l = link_of(o->ctrl); l && l->widget && l->widget->isVisible())
                found.emplace_back(l->control_text(), l->widget);
    return found;
}

// The widget's rectangle in the client area's viewport, and whether every
// widget between them shows it whole.
QRect in_viewport(QWidget* w, QWidget* viewport, bool& whole)
{
    whole = true;
    QRect r(QPoint(0, 0), w->size());
    for (QWidget* at = w; at && at != viewport; at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        if (!parent)
            break;
        r.translate(at->pos());
        if (!QRect(QPoint(0, 0), parent->size()).contains(r))
            whole = false;
    }
    return r;
}

struct seen_button {
    std::string label;
    QRect rect;
    bool whole = false;
};

class WindowFit : public HostedRun {
protected:
    // The run of the maintenance screen, looked at in its mode bar and in
    // Entry's first field.
    void run_maintenance()
    {
        compile("maint", maintenance_program);
        int waits = 0;
        gui().at_wait = [this, &waits](const char* kind) {
            ++waits;
            if (waits > 4) {
                put_key(key::escape, 0);
                return;
            }
            CMainFrame* f = gui().main_frame;
            QWidget* viewport = f->background->viewport();
            // The sizes are laid out whether or not the platform exposes it.
            static_cast<void>(QTest::qWaitForWindowExposed(f));
            viewport_size = viewport->size();
            screen_size = f->screen()->availableGeometry().size();
            frame_size = f->frameGeometry().size();
            h_range = f->background->horizontalScrollBar()->maximum();
            v_range = f->background->verticalScrollBar()->maximum();
            if (CScreenWnd* sw = screen_of(quo::screen().active)) {
                bool whole = false;
                window_rect = in_viewport(sw->outer(), viewport, whole);
            }
            for (const auto& [label, widget] : buttons_shown()) {
                seen_button b;
                b.label = label;
                b.rect = in_viewport(widget, viewport, b.whole);
                seen.push_back(b);
            }
            if (std::string(kind) == "button menu" && waits == 1)
                put_key('e', 0);  // Entry: OK and Cancel
            else
                put_key(key::escape, 0);
        };
        run_hosted({"maint"}, screens_engine);
    }
    const seen_button* find(const std::string& label) const
    {
        for (const seen_button& b : seen)
            if (b.label.find(label) != std::string::npos)
                return &b;
        return nullptr;
    }
    std::vector<seen_button> seen;
    QSize viewport_size, screen_size, frame_size;
    QRect window_rect;  // the screen window's frame in the client area
    int h_range = 0, v_range = 0;
};

}  // namespace

TEST_F(WindowFit, EveryModeButtonAndOkCancelCanBeSeen)
{
    run_maintenance();
    const bool room = screen_size.width() >= 1024 && screen_size.height() >= 768;
    std::string all;
    for (const seen_button& b : seen)
        all += b.label + " at " + std::to_string(b.rect.x()) + "," + std::to_string(b.rect.y()) + " " +
               std::to_string(b.rect.width()) + "x" + std::to_string(b.rect.height()) + (b.whole ? "" : " (cut)") + "\n";
    SCOPED_TRACE("viewport " + std::to_string(viewport_size.width()) + "x" + std::to_string(viewport_size.height()) +
                 ", frame " + std::to_string(frame_size.width()) + "x" + std::to_string(frame_size.height()) +
                 ", screen " + std::to_string(screen_size.width()) + "x" + std::to_string(screen_size.height()) +
                 "\n" + all);
    for (const char* label : {"Find", "Entry", "Correct", "Remove", "OK", "Cancel"}) {
        const seen_button* b = find(label);
        ASSERT_NE(b, nullptr) << label;
        const QRect area(QPoint(0, 0), viewport_size);
        if (room) {
            // The whole button inside the client area, nothing scrolled.
            EXPECT_TRUE(area.contains(b->rect)) << label;
            EXPECT_TRUE(b->whole) << label;
        } else {
            // Not all of it fits: the client area scrolls as far as the button.
            EXPECT_LE(b->rect.right(), viewport_size.width() - 1 + h_range) << label;
            EXPECT_LE(b->rect.bottom(), viewport_size.height() - 1 + v_range) << label;
        }
    }
    if (room) {
        EXPECT_TRUE(QRect(QPoint(0, 0), viewport_size).contains(window_rect))
            << window_rect.x() << "," << window_rect.y() << " " << window_rect.width() << "x" << window_rect.height();
        EXPECT_EQ(h_range + v_range, 0);
    }
    else
        EXPECT_GT(h_range + v_range, 0);
}

}  // namespace quo::testing
