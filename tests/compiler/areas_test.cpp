// The code and data areas and the text item table.
#include <cstring>
#include <string>

#include "compile_fixture.h"

namespace quo::testing {
namespace {

using AreasTest = CompileTest;

TEST_F(AreasTest, DataAlignment)
{
    // The break goes 0, 2, 5, then 4 bytes rounds it up from 5 to 8 and leaves 12; one more byte
    // makes 13, which the final padding takes to 16.
    EXPECT_EQ(alloc_data(2), 0u);
    EXPECT_EQ(alloc_data(3), 2u);  // odd sizes start at the break
    EXPECT_EQ(alloc_data(4), 8u);  // even sizes on a 4-byte boundary
    EXPECT_EQ(alloc_data(1), 12u);
    pad_area_breaks();
    EXPECT_EQ(areas().data_break, 16u);
}

TEST_F(AreasTest, BreaksMoveBackAndHandOutZeroes)
{
    uint32_t a = alloc_code(10);
    // Fills the block with a non-zero pattern, so the zero check below fails if the second
    // allocation merely reuses the old bytes.
    std::memset(code_at(a), 0xAA, 10);
    setbss(a);
    uint32_t b = alloc_code(10);
    EXPECT_EQ(b, a);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(code_at(b)[i], 0);
    // The break stands at b + 10 here, and setbss only accepts moves backwards; a forward move
    // ends the compile.
    EXPECT_THROW(setbss(b + 100), compile_ended);
    EXPECT_NE(diag_text().find("setbss - new break more than old break"), std::string::npos);
}

TEST_F(AreasTest, CodeAreaLimit)
{
    // Leaves exactly 8 bytes free, so a request for 9 is over the limit by one.
    alloc_code(code_area_capacity - 8);
    EXPECT_THROW(alloc_code(9), compile_ended);
    EXPECT_NE(diag_text().find("Exceeded maximum operations table limit"), std::string::npos);
}

TEST_F(AreasTest, TextItems)
{
    alloc_code(op_table_header::size);
    std::string t255(255, 'a'), t256(256, 'b');
    int first = save_text_item(t255.c_str(), 'D');
    int second = save_text_item(t256.c_str(), 'P');
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const uint8_t* e1 = areas().text_items + first * text_item_entry::size;
    const uint8_t* e2 = areas().text_items + second * text_item_entry::size;
    EXPECT_EQ(e1[text_item_entry::kind], 'D');
    EXPECT_EQ(e1[text_item_entry::length], 255);
    // The length field is one byte, so 255 is the largest length it can hold; the text itself is
    // still stored whole.
    EXPECT_EQ(e2[text_item_entry::length], 0);  // 256 or more
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(code_at(u24_at(e2, text_item_entry::text)))), t256);

    // 65,534 entries are taken; the next is refused.
    uint32_t text = save_string("x");
    // Starts at 3 because the two saved texts hold 1 and 2.
    for (int n = 3; n <= 65534; ++n)
        ASSERT_EQ(add_text_item(text, 'M', 1), n);
    EXPECT_THROW(add_text_item(text, 'M', 1), compile_ended);
    EXPECT_NE(diag_text().find("Too many entries in text item table"), std::string::npos);
}

}  // namespace
}  // namespace quo::testing
