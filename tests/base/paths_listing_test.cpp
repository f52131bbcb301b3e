#include "base/paths_listing.h"

#include "base/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quo;

namespace {

class Listing : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_path_state();
        for (const char* name : {"b.txt", "a.spl", ".hidden.spl", "c.spl", "sub/inner.spl"}) dir.write(name, "");
    }
    void TearDown() override { reset_path_state(); }
    std::vector<std::string> read_all()
    {
        std::vector<std::string> names;
        while (const char* name = read_dir_scan()) names.push_back(name);
        return names;
    }
    test::temp_dir dir;
};

}  // namespace

TEST_F(Listing, NamesInOrderFilteredByPatternWithoutHiddenOnes)
{
    ASSERT_EQ(open_dir_scan(dir.path().c_str(), nullptr), 0);
    EXPECT_EQ(read_all(), (std::vector<std::string>{".", "..", "a.spl", "b.txt", "c.spl", "sub"}));
    EXPECT_EQ(get_dir_scan(), -1);  // closed at its end
    EXPECT_EQ(read_dir_scan(), nullptr);

    ASSERT_EQ(open_dir_scan(dir.path().c_str(), "\\.spl$"), 0);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"a.spl", "c.spl"}));

    ASSERT_EQ(open_dir_scan((dir.path() + "sub").c_str(), ""), 0);
    EXPECT_EQ(read_all(), (std::vector<std::string>{".", "..", "inner.spl"}));

    EXPECT_EQ(open_dir_scan((dir.path() + "missing").c_str(), nullptr), -1);
    EXPECT_EQ(get_dir_scan(), -1);
}

TEST_F(Listing, AListingSavedAroundAChildGoesOn)
{
    ASSERT_EQ(open_dir_scan(dir.path().c_str(), "spl"), 0);
    EXPECT_STREQ(read_dir_scan(), "a.spl");
    int saved = get_dir_scan();
    ASSERT_GE(saved, 0);
    restore_dir_scan(saved, "spl");
    EXPECT_STREQ(read_dir_scan(), "c.spl");

    // A listing closed meanwhile (the child opened its own) is gone.
    open_dir_scan(dir.path().c_str(), nullptr);
    restore_dir_scan(saved, "spl");
    EXPECT_EQ(get_dir_scan(), -1);
    EXPECT_EQ(read_dir_scan(), nullptr);
}

TEST_F(Listing, SystemSearchesAreIndependent)
{
    int one = find_first_entry(dir.path().c_str());
    int two = find_first_entry((dir.path() + "sub").c_str());
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    EXPECT_STREQ(find_next_entry(one), ".");
    EXPECT_STREQ(find_next_entry(two), ".");
    EXPECT_STREQ(find_next_entry(one), "..");
    EXPECT_STREQ(find_next_entry(one), ".hidden.spl");
    close_find(one);
    EXPECT_EQ(find_next_entry(one), nullptr);
    EXPECT_STREQ(find_next_entry(two), "..");
    close_find(two);
    EXPECT_EQ(find_first_entry((dir.path() + "none").c_str()), -1);
}
