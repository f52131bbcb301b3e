/*
 * Pins the printed form of a stored number and of a text field, with national settings and picture
 * state reset around the test.
 */
#include "base/values/field_format.h"

#include "base/locale.h"

#include <gtest/gtest.h>

#include <string>

using namespace quo;

namespace {

class FieldFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_national_settings();
        reset_picture_state();
    }
    void TearDown() override
    {
        reset_national_settings();
        reset_picture_state();
    }
};

}  // namespace

TEST_F(FieldFormat, StoredFields)
{
    const uint16_t tw = make_type_word(tw_integer, 3, 2, true);
    unsigned char stored[8] = {};
    store_field_number(-1.23, tw, stored);
    char out[32];
    EXPECT_EQ(std::string(out, size_t(format_field(out, stored, tw, 'N'))), "  -1.23");
    // The two NULs come out as blanks, so the result keeps the field's full width of 5.
    const char text[5] = {'a', 'b', 'c', 0, 0};
    EXPECT_EQ(std::string(out, size_t(format_field(out, text, 5, 'A'))), "abc  ");
}
