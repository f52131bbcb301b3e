// The program generator's routines that map inputs to outputs: the default
// picture of a type word and the layout of the chosen fields.
#include <gtest/gtest.h>

#include "base/textwin/screen.h"
#include "devtools/gen_state.h"

namespace quo::testing {
namespace {

TEST(GenPrompts, TheDefaultPictureOfATypeWord)
{
    struct row {
        uint16_t type_word;
        const char* picture;
    };
    const row rows[] = {
        {0x24A2, "S9(5)V9(2) COMP"},  // integer storage, signed, 5 digits, 2 decimals
        {0x40A2, "9(5)V9(2)"},        // float, unsigned
        {0x1080, "9(4)"},             // zoned, no decimals
        {0x4002, "V9(2)"},
        {10, "X(10)"},
        {0, ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(default_picture_text(r.type_word), r.picture) << std::hex << r.type_word;
}

TEST(GenPrompts, FieldsAreLaidOutTwoRowsApartUntilTheLastRow)
{
    messages_state().batch_mode = true;  // the warning is not waited for
    reset_gen_state();
    gen().start_column = 3;
    for (int i = 0; i < 11; ++i) {
        gen_field f;
        f.name = "f" + std::to_string(i);
        f.prompt = "a prompt longer than the field " + std::to_string(i);
        f.display_width = 6;
        gen().fields.push_back(f);
    }
    gen().fields[3].flags |= gen_flag::deselected;
    layout_fields(2, 20, true);
    // The deselected field counts down too: the eleventh field would stand
    // on the last row when the count has run out, and is not placed.
    EXPECT_EQ(gen().fields[10].field_row, 0);
    int row = 2;  // the column of each field
    for (size_t i = 0; i < 10; ++i) {
        const gen_field& f = gen().fields[i];
        if (i == 3) {
            EXPECT_EQ(f.field_row, 0);
            continue;
        }
        EXPECT_EQ(f.prompt_column, row) << i;
        EXPECT_EQ(f.field_column, row) << i;
        EXPECT_EQ(f.prompt_row, 3) << i;
        EXPECT_EQ(f.field_row, 4) << i;
        // The second pass cuts a prompt longer than the field's width.
        EXPECT_EQ(f.prompt, f.full_prompt.substr(0, 6)) << i;
        EXPECT_TRUE(f.flags & gen_flag::prompt_shortened) << i;
        row += 2;
    }
    // Eleven fields from row 2 to row 20: the eleventh does not fit.
    reset_gen_state();
    for (int i = 0; i < 11; ++i)
        gen().fields.push_back(gen_field{});
    layout_fields(2, 20, false);
    EXPECT_EQ(gen().fields[9].field_column, 20);
    EXPECT_EQ(gen().fields[10].field_row, 0);
    reset_gen_state();
    messages_state().batch_mode = false;
}

}  // namespace
}  // namespace quo::testing
