#include "base/paths_temp.h"

#include "base/paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace quo;

namespace {

class TempNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_path_state();
        platform::set_fixed_pid(1);
        env.set("TEMP", dir.path());
    }
    void TearDown() override
    {
        platform::set_fixed_pid(0);
        reset_path_state();
    }
    test::scoped_env env;
    test::temp_dir dir;
};

}  // namespace

TEST_F(TempNames, NamesCodeTheCounterLowestGroupFirst)
{
    // 32768 is 1 << 15: the fourth group of five bits.
    EXPECT_EQ(build_temp_name("/t", ".x", false), "/t/AAABAAAA.x");
    EXPECT_EQ(build_temp_name("/t/", "", false), "/t/BAABAAAA");
    EXPECT_EQ(build_temp_name("\\t\\u", nullptr, false), "/t/u/CAABAAAA");
    // A clash moves on by 200 first: 32771 + 200 = 32971.
    EXPECT_EQ(build_temp_name("", "", true), "LGABAAAA");
    paths().temp_counter = 31;
    EXPECT_EQ(build_temp_name("", "", false), "5AAAAAAA");
    paths().temp_counter = 0xFFFFFFFF;
    EXPECT_EQ(build_temp_name("", "", false), "555555DA");
}

TEST_F(TempNames, TemporaryDirectoryChoice)
{
    env.set("TEMP", "/temp/a");
    env.set("TMP", "/tmp/b");
    EXPECT_EQ(get_temp_dir(), "/temp/a");
    env.unset("TEMP");
    EXPECT_EQ(get_temp_dir(), "/tmp/b");
    env.set("TMP", "");
    EXPECT_EQ(get_temp_dir(), "/tmp");
}

TEST_F(TempNames, FilesAreCreatedExclusivelyPastTakenNames)
{
    std::string taken = dir.write("AAABAAAA.tmp", "someone's");
    char out[260] = "untouched";
    ASSERT_EQ(create_temp_file(nullptr, out, sizeof out, ".tmp", 1), 0);
    // The first name was taken; the next is 32769 + 200 = 32969.
    EXPECT_EQ(std::string(out), dir.path() + "JGABAAAA.tmp");
    struct stat st;
    ASSERT_EQ(stat(out, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // Without create the name is only found.
    ASSERT_EQ(create_temp_file(dir.path().c_str(), out, 0, "", 0), 0);
    EXPECT_FALSE(platform::path_exists(out));

    // A name that does not fit is refused and nothing is left behind.
    char small[8] = "keep";
    EXPECT_EQ(create_temp_file(nullptr, small, sizeof small, ".tmp", 1), -1);
    EXPECT_STREQ(small, "keep");

    // A directory that does not exist gives a failure, not a name.
    EXPECT_EQ(create_temp_file((dir.path() + "none").c_str(), out, sizeof out, "", 1), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(TempNames, MemoryFileNamesAndFileNames)
{
    char out[64];
    ASSERT_EQ(make_temp_name(out, sizeof out, 'M'), 0);
    EXPECT_STREQ(out, "/mem/tmp1_");
    ASSERT_EQ(make_temp_name(out, sizeof out, 'M'), 0);
    EXPECT_STREQ(out, "/mem/tmp2_");
    EXPECT_EQ(make_temp_name(out, 5, 'M'), -1);
    ASSERT_EQ(make_temp_name(out, sizeof out, 'M'), 0);
    EXPECT_STREQ(out, "/mem/tmp3_");

    for (int kind : {0, int('I'), int('T')}) {
        char name[260];
        ASSERT_EQ(make_temp_name(name, sizeof name, kind), 0);
        EXPECT_EQ(std::string(name).rfind(dir.path(), 0), 0u) << name;
        EXPECT_TRUE(platform::path_exists(name)) << name;
    }
}

// The tools' private directory: one a process, 0700, files in it made by
// create_temp_file; removal takes what is in it, sub-directories too, and
// removes a link without touching what it points at.
TEST_F(TempNames, PrivateDirectoryIsOwnAndRemovedWithWhatItHolds)
{
    const std::string made = private_temp_dir();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.rfind(dir.path(), 0), 0u) << made;
    EXPECT_EQ(&private_temp_dir(), &paths().private_dir);
    EXPECT_EQ(private_temp_dir(), made);  // the same directory each time
    struct stat st;
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    char name[512];
    ASSERT_EQ(create_temp_file(made.c_str(), name, sizeof name, ".srt", 1), 0);
    ASSERT_EQ(lstat(name, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string outside = dir.write("kept.txt", "keep");
    ASSERT_EQ(symlink(outside.c_str(), (made + "/link").c_str()), 0);
    ASSERT_EQ(platform::make_dirs(made + "/sub/deeper"), 0);
    dir.write(made.substr(dir.path().size()) + "/sub/deeper/f", "x");

    EXPECT_EQ(remove_private_temp_dir(), 0);
    EXPECT_FALSE(platform::path_exists(made));
    EXPECT_TRUE(platform::path_exists(outside));
    EXPECT_EQ(remove_private_temp_dir(), 0);  // nothing left to remove

    // A temporary directory that cannot hold it: "" with errno.
    env.set("TEMP", dir.path() + "none/such");
    errno = 0;
    EXPECT_EQ(private_temp_dir(), "");
    EXPECT_NE(errno, 0);
}
