// The colour attributes every screen is painted with, the scheme record
// that snapshots them, and the schemes kept in the registry: the
// workstation's default under Software\QUOLAN\Color of the current user,
// and one sub-key per data area (company) or named scheme.
//
// Colours are kept as the registry stores them, 0x00BBGGRR (red in the low
// byte), so a stored scheme reads the same everywhere; the painting code
// turns them into its toolkit's colours. The runtime's own 15-bit colour
// codes (bit 15 set: explicit) convert with color_from_555 and color_to_555.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

using colorref = uint32_t;  // 0x00BBGGRR

constexpr colorref rgb(int r, int g, int b)
{
    return static_cast<colorref>(r & 255) | static_cast<colorref>(g & 255) << 8 |
           static_cast<colorref>(b & 255) << 16;
}
constexpr int red_of(colorref c) { return c & 255; }
constexpr int green_of(colorref c) { return (c >> 8) & 255; }
constexpr int blue_of(colorref c) { return (c >> 16) & 255; }

// A 15-bit colour code: 5 bits a channel, 31 giving 255, else the value
// times 8.
colorref color_from_555(uint16_t code);
uint16_t color_to_555(colorref colour);
// True when the code carries an explicit colour (bit 15).
constexpr bool explicit_colour(uint16_t code) { return (code & 0x8000) != 0; }

struct colour_pair {
    colorref fg = 0;
    colorref bg = 0;
};

// The eleven attributes and the button-theme switch, process-wide.
struct colour_attributes {
    colour_pair normal{0x800000, 0xC0C0C0};
    colour_pair dim{0x000000, 0};  // a foreground only
    colour_pair reverse{0xFFFFFF, 0x800000};
    colour_pair blink{0xFFFFFF, 0x008000};
    colour_pair button{0x000000, 0xC0C0C0};
    colour_pair defbutton{0xFFFFFF, 0x800000};
    colour_pair datacurr{0x000000, 0xFFFFFF};
    colour_pair datanorm{0x000000, 0xFFFFFF};
    colour_pair datastatic{0x800000, 0xC0C0C0};
    colour_pair datareview{0xFFFFFF, 0x800000};
    colour_pair dataaltrow{0x000000, 0xFFFFFF};
    bool button_theme = true;
};
colour_attributes& colours();
// Back to the start values (the predefined default scheme).
void reset_colours();

// A colour name of the table ("Navy", "Silver", "Fushia" ...) in any case,
// else the decimal value of the text (a text that is neither is black).
colorref parse_colour(const char* text);
// The colour's name when it has one, else its decimal text.
std::string colour_text(colorref colour);

// A snapshot of the attributes; made from the current ones.
class CColourScheme {
public:
    CColourScheme() { capture_colour_scheme(); }
    virtual ~CColourScheme() = default;

    void capture_colour_scheme();
    void apply_colour_scheme() const;
    // Reads the default scheme (null or empty name) or the named one over
    // this record and applies it; 0 (nothing changed) when it is not stored.
    int read_colour_scheme(const char* name);
    // Writes this record as the default or the named scheme; 0 after a
    // warning box when a key cannot be made.
    int write_colour_scheme(const char* name) const;
    // Deletes the named scheme (an empty name does nothing).
    static void delete_colour_scheme(const char* name);

    colour_attributes values;
};

// The registry sub-key of a data-area or scheme name: '/', '\' and '&'
// become '_'.
std::string colour_scheme_key(const char* name);

}  // namespace quo
