#include "base/nls_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quo;

TEST(NlsFile, HeaderAndTextsRoundTrip)
{
    // Header, an index of three items at 11, then two texts.
    std::vector<uint8_t> f(11 + 9 + 12, 0);
    put_nls_header(f.data(), 0x8A0B0C0D, 11, 3);
    std::memcpy(&f[20], "eins\0zwei", 10);
    put_nls_text_offset(f.data(), 1, 20);
    put_nls_text_offset(f.data(), 2, 25);

    EXPECT_EQ(f[0], 0x87);
    EXPECT_EQ(f[1], '!');
    EXPECT_TRUE(nls_has_magic(f.data()));
    EXPECT_EQ(nls_stamp(f.data()), 0x8A0B0C0Du);
    EXPECT_EQ(f[2], 0x8A);  // big-endian
    EXPECT_EQ(nls_index_offset(f.data()), 11u);
    EXPECT_EQ(nls_item_count(f.data()), 3u);
    EXPECT_EQ(nls_text_offset(f.data(), 1), 20u);

    EXPECT_EQ(nls_text(f.data(), f.size(), 0), nullptr);  // no text for item 0
    EXPECT_STREQ(nls_text(f.data(), f.size(), 1), "eins");
    EXPECT_STREQ(nls_text(f.data(), f.size(), 2), "zwei");
}

TEST(NlsFile, BadFilesNeverReadOutside)
{
    std::vector<uint8_t> f(11 + 6 + 4, 0);
    put_nls_header(f.data(), 1, 11, 2);
    put_nls_text_offset(f.data(), 0, 200);  // beyond the file
    put_nls_text_offset(f.data(), 1, 17);
    std::memcpy(&f[17], "abcd", 4);          // no terminator before the end
    EXPECT_EQ(nls_text(f.data(), f.size(), 0), nullptr);
    EXPECT_EQ(nls_text(f.data(), f.size(), 1), nullptr);
    EXPECT_EQ(nls_text(f.data(), f.size(), 9), nullptr);  // index entry beyond the file
    EXPECT_EQ(nls_text(f.data(), 5, 0), nullptr);         // shorter than a header
    put_be24(f.data() + nls_index_at, 2);                 // index inside the header
    EXPECT_EQ(nls_text(f.data(), f.size(), 0), nullptr);
    f[0] = 0;
    EXPECT_FALSE(nls_has_magic(f.data()));
}
