/*
 * Hands out file-local canvas, chooser and list states by reference and resets the first two in
 * place, so references held by callers stay valid; apart from canvas_width, the remaining
 * functions do nothing or return 0.
 */
#include "screenpaint/canvas.h"
#include "screenpaint/status.h"
#include "screenpaint/block_list.h"
#include "screenpaint/texts.h"
#include "screenpaint/chooser.h"
namespace quo {
namespace { canvas_state cs; chooser_state ch; list_state ls; }
canvas_state& canvas() { return cs; }
void reset_canvas_state() { cs = canvas_state{}; }
int canvas_width() { return cs.wide_mode ? 132 : 80; }
int paint_canvas() { return 0; }
void init_canvas_defaults(bool) {}
int show_paint_help() { return 0; }
void block_list() {}
list_state& paged_list() { return ls; }
void leave_translation_view() {}
chooser_state& chooser() { return ch; }
void reset_chooser_state() { ch = chooser_state{}; }
}
