/*
 * Checks file creation, replacement, listing and the questions about file kinds against a real
 * scratch directory, with errno and permission bits where they matter.
 */
#include "platform/files.h"

#include "platform/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace quo::platform;

TEST(Files, ExclusiveCreationAndReplacement)
{
    quo::testing::scratch_dir dir;
    std::string f = dir.file("f");
    ASSERT_EQ(create_exclusive(f), 0);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file exists now, so a second exclusive creation must fail and not reopen it.
    EXPECT_EQ(create_exclusive(f), -1);
    EXPECT_EQ(errno, EEXIST);

    ASSERT_EQ(replace_file(f, "one"), 0);
    // The mode is applied to a file that is already there: 0600 becomes 0644.
    ASSERT_EQ(replace_file(f, "two", 0644), 0);
    std::string text;
    ASSERT_EQ(read_file(f, text), 0);
    EXPECT_EQ(text, "two");
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No work file is left behind.
    std::vector<std::string> names;
    ASSERT_EQ(list_directory(dir.path(), names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "f"}));

    // A failed replacement keeps nothing of its own.
    EXPECT_EQ(replace_file(dir.file("missing/f"), "x"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read_file(dir.file("missing"), text), -1);
}

TEST(Files, DirectoriesAndKinds)
{
    quo::testing::scratch_dir dir;
    ASSERT_EQ(make_dirs(dir.file("a/b/c"), 0700), 0);
    EXPECT_TRUE(is_directory(dir.file("a/b/c")));
    // Directories that already exist count as success.
    EXPECT_EQ(make_dirs(dir.file("a/b/c")), 0);
    ASSERT_EQ(replace_file(dir.file("a/x"), "", 0700), 0);
    ASSERT_EQ(replace_file(dir.file("a/y"), ""), 0);
    // A regular file in the middle of the path cannot hold a directory.
    EXPECT_EQ(make_dirs(dir.file("a/x/d")), -1);

    std::vector<std::string> names;
    ASSERT_EQ(list_directory(dir.file("a"), names), 0);
    // Names come sorted, with the two dot entries included.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b", "x", "y"}));
    EXPECT_EQ(list_directory(dir.file("none"), names), -1);

    EXPECT_TRUE(is_executable_file(dir.file("a/x")));
    EXPECT_FALSE(is_executable_file(dir.file("a/y")));
    // A directory has execute bits as well, but is no program.
    EXPECT_FALSE(is_executable_file(dir.file("a/b")));
    EXPECT_TRUE(is_regular_file(dir.file("a/y")));
    EXPECT_TRUE(path_exists(dir.file("a/b")));
    EXPECT_FALSE(path_exists(dir.file("a/z")));
    EXPECT_FALSE(path_exists(""));
    EXPECT_FALSE(current_dir().empty());
}
