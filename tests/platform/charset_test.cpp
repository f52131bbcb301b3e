/*
 * Checks the conversion between Latin-1 and UTF-8, the test for what counts as UTF-8, and the
 * choice of encoding by terminal and locale.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>

using namespace quo::platform;

namespace {
std::string every_byte()
{
    // Zero is left out; the counter is an int because a char could not reach 255 and end the loop.
    std::string all;
    for (int b = 1; b <= 255; ++b)
        all += char(b);
    return all;
}
}  // namespace

TEST(Charset, EveryByteRoundTripsThroughUtf8)
{
    const std::string all = every_byte();
    const std::string utf8 = latin1_to_utf8(all);
    // Bytes 1 to 127 stay single and 128 to 255 take two each: 127 + 256 = 383.
    EXPECT_EQ(utf8.size(), 127u + 2 * 128u);
    EXPECT_TRUE(is_multibyte_utf8(utf8));
    int outside = -1;
    EXPECT_EQ(utf8_to_latin1(utf8, &outside), all);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(latin1_to_utf8("\xe9"), "\xc3\xa9");
}

TEST(Charset, WhatIsReadAsUtf8)
{
    EXPECT_FALSE(is_multibyte_utf8("plain ASCII"));       // nothing beyond ASCII
    EXPECT_FALSE(is_multibyte_utf8("Caf\xe9"));           // a single byte
    EXPECT_FALSE(is_multibyte_utf8("\xc3"));              // cut short
    EXPECT_FALSE(is_multibyte_utf8("\xc0\xaf"));          // overlong
    EXPECT_TRUE(is_multibyte_utf8("\xe2\x82\xac 5"));
    int outside = 0;
    // The three-byte character becomes one question mark and counts once.
    EXPECT_EQ(utf8_to_latin1("\xe2\x82\xac 5", &outside), "? 5");
    EXPECT_EQ(outside, 1);
}

TEST(Charset, ATerminalSpeakingUtf8GetsUtf8)
{
    // A pseudo-terminal: what is written to the slave end can be read at the master.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const char* saved = std::getenv("LC_ALL");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_TRUE(terminal_speaks_utf8(slave));
    std::FILE* out = fdopen(slave, "w");
    write_text(out, "\xe9");
    std::fflush(out);
    char got[8] = {};
    EXPECT_EQ(read(master, got, sizeof got), 2);
    EXPECT_EQ(std::string(got, 2), "\xc3\xa9");
    setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(terminal_speaks_utf8(slave));
    // Closes the slave descriptor too, as fdopen took it over.
    std::fclose(out);
    close(master);
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // A file is not a terminal: its bytes are the program's.
    EXPECT_FALSE(terminal_speaks_utf8(-1));
}
