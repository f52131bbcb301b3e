#include "base/scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "test_support.h"

namespace quo {
namespace {

namespace testing = ::quo::testing;

std::string scrambled(const char* key, const std::string& text)
{
    std::string out(text.size() + 1, '\0');
    char* end = scramble_text(key, text.c_str(), out.data());
    EXPECT_EQ(end, out.data() + text.size());
    out.resize(text.size());
    return out;
}

struct scrambler_test : ::testing::Test {
    void SetUp() override { set_site_key(default_site_key()); }
    void TearDown() override { reset_site_key(); }
};

TEST_F(scrambler_test, scrambling_twice_with_the_same_key_gives_the_text_back)
{
    // Capitals, digits and punctuation need no range adjustment.
    for (const char* text : {"HELLO WORLD", "ORDER 12345, LINE 7", "A\tB\nC", ""}) {
        std::string once = scrambled("secret", text);
        EXPECT_EQ(once.size(), std::strlen(text));
        EXPECT_EQ(scrambled("secret", once), text) << text;
    }
}

TEST_F(scrambler_test, every_byte_comes_back_at_every_position)
{
    // Lower-case letters and bytes from 0x80 too: the scrambled customisation
    // files hold whole lines of text in the system's character set.
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (int c = 1; c < 256; ++c)
            text += char(c);
    for (const char* key : {"prog", "accountsKv7rTq2W"}) {
        std::string once = text;
        scramble_bytes(key, once.data(), once.size(), once.data());
        EXPECT_NE(once, text);
        scramble_bytes(key, once.data(), once.size(), once.data());
        EXPECT_EQ(once, text) << key;
    }
}

TEST_F(scrambler_test, blanks_tabs_and_newlines_stay_in_place_and_keys_differ)
{
    std::string text = "THE QUICK\tBROWN FOX\nJUMPS OVER";
    std::string a = scrambled("alpha", text), b = scrambled("beta", text);
    EXPECT_NE(a, b);
    EXPECT_NE(a, text);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
            EXPECT_EQ(a[i], text[i]) << i;
            EXPECT_EQ(b[i], text[i]) << i;
        } else {
            EXPECT_TRUE(a[i] != ' ' && a[i] != '\t' && a[i] != '\n') << i;
        }
}

TEST_F(scrambler_test, the_number_form_is_the_key_with_the_number_in_decimal_and_hexadecimal)
{
    char out[64], ref[64];
    scramble_with_number(300, "ABC DEF", out);
    scramble_text("K30012cW", "ABC DEF", ref);
    EXPECT_STREQ(out, ref);
}

TEST_F(scrambler_test, derived_passwords_are_stable_per_name_and_number)
{
    std::string a = derive_db_password("quolan_smith", 1234);
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(a, derive_db_password("quolan_smith", 1234));
    EXPECT_NE(a, derive_db_password("quolan_smith", 1235));
    EXPECT_NE(a, derive_db_password("quolan_smyth", 1234));
    for (char c : a)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << a;
    // Only the first 14 characters of a name count.
    std::string fourteen = derive_db_password("abcdefghijklmn", 77);
    std::string longer = derive_db_password("abcdefghijklmnXYZ", 77);
    std::string thirteen = derive_db_password("abcdefghijklm", 77);
    EXPECT_EQ(longer, fourteen);
    EXPECT_NE(thirteen, fourteen);
}

TEST_F(scrambler_test, a_password_is_checked_by_the_number_it_carries)
{
    for (uint16_t n : {0, 1, 31, 32, 1000, 0x7FFF}) {
        std::string pw = derive_db_password("quolan_jones", n);
        EXPECT_TRUE(check_db_password("quolan_jones", pw.c_str())) << n;
        EXPECT_FALSE(check_db_password("quolan_other", pw.c_str())) << n;
        std::string bad = pw;
        bad[0] = bad[0] == 'a' ? 'b' : 'a';
        EXPECT_FALSE(check_db_password("quolan_jones", bad.c_str())) << n;
    }
    EXPECT_FALSE(check_db_password("quolan_jones", "short"));
}

TEST_F(scrambler_test, make_time_number_is_fifteen_bits)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(make_time_number(), 0x8000);
}

struct site_key_test : ::testing::Test {
    testing::scratch_dir dir;
    std::string path = dir.path() + "/quokey";
    void write(const std::string& text, mode_t mode)
    {
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }
    void TearDown() override { reset_site_key(); }
};

TEST_F(site_key_test, a_private_key_file_replaces_the_defaults_it_names)
{
    write("# site key\nchar_constant=7\ndb_number=4242\nlead=0102\nalphabet="
          "ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba9876543210\n",
          0600);
    scrambler_key k;
    ASSERT_EQ(load_site_key(path, k), 0);
    EXPECT_EQ(k.char_constant, 7);
    EXPECT_EQ(k.db_number, 4242);
    EXPECT_EQ(k.lead[1], 2);
    EXPECT_EQ(k.alphabet[0], 'Z');
    EXPECT_EQ(k.lug_table, default_site_key().lug_table);

    set_site_key(default_site_key());
    std::string before = scrambled("key", "SOME TEXT");
    std::string pw_before = derive_db_password("quolan_x", 5);
    set_site_key(k);
    EXPECT_NE(scrambled("key", "SOME TEXT"), before);
    EXPECT_NE(std::string(derive_db_password("quolan_x", 5)), pw_before);
    EXPECT_TRUE(check_db_password("quolan_x", derive_db_password("quolan_x", 5)));
}

TEST_F(site_key_test, a_key_file_others_can_read_or_a_bad_line_is_refused)
{
    scrambler_key k;
    write("char_constant=7\n", 0644);
    EXPECT_EQ(load_site_key(path, k), -1);
    write("char_constant=7\n", 0600);
    EXPECT_EQ(load_site_key(path, k), 0);
    for (const char* bad : {"char_constant=999\n", "alphabet=abc\n", "lugs=1,2\n", "unknown=1\n", "bits=zz\n"}) {
        write(bad, 0600);
        EXPECT_EQ(load_site_key(path, k), -1) << bad;
    }
    EXPECT_EQ(load_site_key(dir.path() + "/none", k), -1);
}

}  // namespace
}  // namespace quo
