// Writing, clearing, scrolling and boxes: the curses-like output operations.
// Each works on screen objects (a written text becomes a text object) and
// reaches the front end through the bridge; nothing is drawn here. The empty
// hooks mark the points where a character terminal would act.
#pragma once

#include <cstdint>

#include "base/textwin/windows.h"

namespace quo {

// A null window means the standard window; a negative row or column means
// the window's cursor, a given one moves the cursor there.
screen_obj* print_at(win_rec* window, uint32_t flags, int row, int column, const char* text);
screen_obj* print_at_fmt(win_rec* window, uint32_t flags, int row, int column, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
screen_obj* print_at_width(win_rec* window, uint32_t flags, int row, int column, const char* text, int width,
                           int percent, uint16_t colour1, uint16_t colour2);
screen_obj* print_text_real(win_rec* window, uint32_t flags, double row, double column, const char* text,
                            double width, int percent, uint16_t colour1, uint16_t colour2);
screen_obj* print_std(uint32_t flags, const char* text);
screen_obj* print_std_fmt(uint32_t flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
int put_padded_line(win_rec* window, uint32_t flags, int row, int column, const char* text, int length);
void set_window_cursor(win_rec* window, int row, int column);
void set_std_cursor(int row, int column);

void clear_window(win_rec* window);
void clear_std_window();
// Delete option: 0 blanks fields and cuts only objects with flag 0x2000;
// above 0 frees what lies wholly inside; below 0 also treats objects that lie
// partly inside.
void clear_window_area(win_rec* window, int row, int column, int lines, int width, int delete_option);
void clear_window_area_col(win_rec* window, int row, int column, int lines, int width, int delete_option,
                           uint16_t colour1, uint16_t colour2);
void clear_window_area_real(win_rec* window, double row, double column, double lines, double width,
                            int delete_option, uint16_t colour1, uint16_t colour2);
void scroll_window_lines(win_rec* window, int first, int last, int up);
void draw_box(win_rec* window, uint32_t flags, int row, int column, int lines, int width);
void draw_titled_box(win_rec* window, const char* title, uint32_t flags, int row, int column, int lines,
                     int width);
void draw_box_real(win_rec* window, const char* title, uint32_t flags, double row, double column, double lines,
                   double width, uint16_t colour1, uint16_t colour2);

// Empty hooks.
void update_screen();
void refresh_window(win_rec* window);
void refresh_std_window();
void redraw_screen(int flag);
void resume_screen(int flag);
void before_mail_tool(int flag);

}  // namespace quo
