// Where each control of a screen stands: the pixel rectangle of a screen
// object by its type, with the rules that let touching fields share their
// frames and keep a field inside its scrolled region; re-placing a moved
// control; the font key of an object and the shrinking of a one-line
// field's font to fit its text. The results go into the object's pixel
// fields and layout bits, which the front end reads.
#pragma once

#include <cstdint>
#include <string>

#include "base/textwin/windows.h"

namespace quo {

// Layout bits of an object.
namespace layout_bit {
inline constexpr int16_t shrunk = 0x1;        // the font was shrunk to fit
inline constexpr int16_t left_touch = 0x2;    // another field touches it on the left
inline constexpr int16_t right_touch = 0x4;   // one touches it on the right, or it keeps its minimum width
inline constexpr int16_t replace = 0x8;       // it must be placed again
}  // namespace layout_bit
// Window flag: some object of the window must be placed again.
inline constexpr uint32_t replace_objects_flag = 0x80000000;

// The pixel size of a picture of the front end's cache (0 x 0 when it has
// none); set by the front end.
using picture_size_fn = bool (*)(const gui_picture* picture, int& width, int& height);
void set_picture_size_source(picture_size_fn fn);

void compute_control_geometry(screen_obj* object);
void mark_adjacent_fields(screen_obj* object);
// Stores the new place and recomputes the rectangle; true when it changed.
// A negative row or column changes nothing.
bool move_control(screen_obj* object, double row, double column);
// The newest scrolled region of the window whose cells hold the object's
// column and row, or null.
screen_obj* holding_region(const screen_obj* object);
// An object stands in a scrolled region when its flags say so (0x2000), or
// when it lies in the cells of a region of its window that is on the
// screen: a list that a tool writes over a region without the flag. It is
// then laid out, coloured and parented as the region's own, or the
// region's widget would cover it.
bool stands_in_region(const screen_obj* object);

// The key of the font an object is drawn in: its size percentage (0 taken
// as 100) and its style bits (underline 0x40, bold 0x80, italic 0x200,
// fixed pitch 0x2000000).
struct font_key {
    int percent = 100;
    uint32_t style = 0;
    bool operator==(const font_key&) const = default;
};
inline constexpr uint32_t font_style_bits = 0x40 | 0x80 | 0x200 | 0x2000000;
font_key font_key_of(const screen_obj* object);

// What shrinking a font asks of the front end: select the object's font at
// a percentage (the object's percentage field holds it meanwhile) and
// measure a text in the font selected.
class font_fitter {
public:
    virtual ~font_fitter() = default;
    virtual void select_font(screen_obj* object) = 0;
    virtual void measure(screen_obj* object, const std::string& text, int& width, int& height) = 0;
    // The text's size in the normal font.
    virtual void measure_normal(const std::string& text, int& width, int& height) = 0;
};
// Shrinks an edit field's or a boxed text's font (one line, 20 cells at
// most) from 95 down to 70 percent until the text fits; a text with a
// lower-case letter, or one that fits, keeps (or gets back) the normal font.
void fit_control_font(screen_obj* object, const std::string& text, font_fitter& fitter);

}  // namespace quo
