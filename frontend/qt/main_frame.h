// CMainFrame: the application's frame. Its client area (CBackgroundWnd, the
// MDI area) holds the menu tree's frame on the left, the screen windows'
// frames and the browser view; around it the menu bar, the tool bar and the
// status bar. The title is built from the data area's name and the menu
// tree's current item.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <string>

#include "base/textwin/frontend.h"

namespace quo {

class CGuiStatusBar;
class CGuiToolBar;
class gui_picture;

// The MDI area: painted white, with the product logo and the background
// picture while the menu tree is shown and no screen window is visible.
class CBackgroundWnd : public QMdiArea {
public:
    explicit CBackgroundWnd(QWidget* parent);
    void set_background_paint(int flag);
    gui_picture* picture = nullptr;
    int paint_flag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CMainFrame : public QMainWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    void set_data_area(const char* name, int beta);
    void set_frame_module(const char* text);
    void set_frame_function(const char* text);
    void set_background(const char* text);
    void place_main_window(int restore);
    // The client area the first screen window needs: the frame first opens
    // at least that large, as far as the display it opens on allows.
    void want_client_size(int width, int height);
    // A screen window shown later that needs more room: the frame grows as
    // far as its display allows, unless the user has sized it or it is
    // maximised. True when it grew.
    bool grow_client_to(int width, int height);
    void get_client_size(int& width, int& height);
    void update_frame_title();
    void close_main_frame();
    void start_main_timer(int ms);
    void on_grid_callback();
    void measure_client_area();
    void update_panes();

    std::string background_file;
    std::string tree_item_text;
    std::string data_area_name;
    std::string module_code;
    std::string function_code;
    CGuiStatusBar* status_bar = nullptr;
    CGuiToolBar* tool_bar = nullptr;
    CBackgroundWnd* background = nullptr;
    int beta = 0;
    int client_width = 0, client_height = 0;
    // Returns 1 to let the frame close, 0 to refuse (the API server's).
    int (*close_hook)() = nullptr;
    bool maximized_at_start = false;
    int first_close_done = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void on_frame_size(bool maximised);
    // The frame's size for a client area of the size given, with the bars
    // and edges around it, as far as the room allows.
    QSize frame_for_client(QSize client, QSize around, QSize room) const;
    QTimer main_timer_;
    bool previous_maximised_ = false;
    bool first_placement_ = true;
    int wanted_client_width_ = 0, wanted_client_height_ = 0;
    QSize placed_size_;  // the size the frame was last given
};

// Shows the hidden main frame the first time a window needs it: placed,
// and maximised where the settings or the first screen ask for it.
void show_main_frame();

}  // namespace quo
