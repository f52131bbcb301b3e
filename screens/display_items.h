// What DISPLAY items and PRINT items share at run time: the item record as
// the site's customisation changes it (custom_display_record), the
// evaluation hook that keeps an error inside a shown value from ending the
// program (note_eval_error), and the text of a text operand.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// A customisation entry's changes to one item or entry field; the
// customisation part of the screens gives them through find_item_custom
// and field_custom_of (screens/field_custom.h).
struct item_custom {
    uint32_t row = 0, column = 0;        // operands, 0 unchanged
    int32_t scale = 0;
    uint32_t fg = 0, bg = 0;
    std::string picture;                 // "" unchanged
    std::string text;                    // a text in place of a non-numeric value
    bool has_text = false;
    uint16_t attributes = 0;             // 0 unchanged
    bool suppress = false;
    // Entry fields only.
    bool read_only = false;
    std::string title;                   // "" unchanged
    std::string help;                    // a help line in place of the field's
    bool has_help = false;
    std::string default_text;            // a default in place of the field's
    bool special_default = false;        // the default is "login-id", "today" or a field's name
    std::string list;                    // an allowed or disallowed list as written
    bool allowed_list = false;
    bool disallowed_list = false;
};

struct display_item_state {
    // The customisation entry of an item record; null without one (and
    // always null until the customisation part registers). Entry fields
    // find theirs through screens/field_custom.h.
    const item_custom* (*find_item_custom)(uint32_t record) = nullptr;
};
display_item_state& display_items();
void reset_display_item_state();

// An item record ready to be shown or printed: the record in the code area,
// or a copy changed by the customisation entry and by a picture given as
// an expression.
struct display_item_view {
    uint8_t copy[48] = {};
    const uint8_t* record = nullptr;
    uint32_t length = 0;             // 18, 38 or 48
    const item_custom* entry = nullptr;
    // The picture to format a number with: the literal picture's text or the
    // one the entry or expression gave (expanded), none when empty.
    std::string picture;
    bool numeric_picture = false;
};

// print: a 48-byte PRINT record, which takes no customisation.
void custom_display_record(uint32_t record, bool print, display_item_view& out);

// The expanded form of a picture text with its type word and display
// width; "" when it is not a picture.
std::string expanded_picture(const std::string& text, uint16_t& type_word, uint16_t& width);

// The expanded form of a literal picture text of the code area, kept once
// per program's code area; "" when it is no picture.
const std::string& expanded_literal_picture(uint32_t text);

// The zero-divide hook while a shown value is evaluated: the value is only
// marked, and shows as '?' characters.
void note_eval_error();

// The text of a text operand (0: empty), padded with blanks to width when
// width > 0; an '&' before a character counts as nothing in the width.
std::string get_text_operand(uint32_t operand, int width);

}  // namespace quo
