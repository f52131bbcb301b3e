/*
 * Checks big-endian reads and writes of 16, 24 and 32 bits, signed and unsigned.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

using namespace quo;

TEST(Bytes, BigEndianFieldsReadAndWrite)
{
    const uint8_t ff_fe[] = {0xFF, 0xFE};
    EXPECT_EQ(get_be16(ff_fe), -2);
    EXPECT_EQ(get_ube16(ff_fe), 0xFFFE);
    const uint8_t n256[] = {0, 0, 1, 0};
    EXPECT_EQ(get_be32(n256), 256);

    uint8_t buf[4] = {};
    put_be32(buf, -2);
    EXPECT_EQ(get_be32(buf), -2);
    // The top bit is set, so a sign-extended read would not match.
    put_be24(buf, 0x800123);
    EXPECT_EQ(buf[0], 0x80);
    EXPECT_EQ(get_be24(buf), 0x800123u);
    put_be16(buf, 0x1234);
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[1], 0x34);
}
