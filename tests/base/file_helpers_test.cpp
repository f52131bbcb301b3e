/*
 * Checks helpers for file names and copying, system calls with fixed answers, and an arena that
 * hands out memory in the manner of sbrk. The copy test works in a temporary directory and looks
 * at the result, errno and what is left on disk. The arena is one shared state, so its test resets
 * it at both ends, and its steps depend on their order.
 */
#include "base/file_helpers.h"

#include "base/arena.h"
#include "base/change_hooks.h"
#include "base/system_stubs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace quo;

namespace {
// Gives an empty text for a file that cannot be opened, so compare with content that is not empty.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(FileHelpers, Extensions)
{
    struct row {
        const char* name;
        const char* stripped;
        const char* replaced;  // with ".op6"
    };
    const row rows[] = {
        {"prog.spl", "prog", "prog.op6"},
        {"dir/prog.tar.gz", "dir/prog.tar", "dir/prog.tar.op6"},
        {"dir.d/prog", "dir.d/prog", "dir.d/prog.op6"},   // a '.' of a directory is no extension
        {"dir.d\\prog", "dir.d\\prog", "dir.d\\prog.op6"},
        {"prog", "prog", "prog.op6"},
        {"prog.", "prog", "prog.op6"},
    };
    for (const row& r : rows) {
        std::string s = r.name;
        strip_ext(s);
        EXPECT_EQ(s, r.stripped) << r.name;
        // The char overload shortens in place; 64 bytes hold the longest name of the table.
        char buf[64];
        std::strcpy(buf, r.name);
        strip_ext(buf);
        EXPECT_STREQ(buf, r.stripped) << r.name;
        s = r.name;
        replace_ext(s, ".op6");
        EXPECT_EQ(s, r.replaced) << r.name;
    }
    std::string p = "a/b/c";
    to_backslashes(p);
    EXPECT_EQ(p, "a\\b\\c");
    char q[] = "/x/";
    to_backslashes(q);
    EXPECT_STREQ(q, "\\x\\");
}

TEST(FileHelpers, CopyFile)
{
    test::temp_dir dir;
    // The different ending shows up a copy that stops short or repeats a block.
    const std::string data(200000, 'q');
    const std::string source = dir.write("source", data + "end");
    const std::string target = dir.path() + "target";
    ASSERT_EQ(copy_file(source.c_str(), target.c_str()), 0);
    EXPECT_EQ(read_file(target), data + "end");

    // An existing target is left alone.
    const std::string existing = dir.write("existing", "keep me");
    // Cleared so that EEXIST can only come from the call below.
    errno = 0;
    EXPECT_EQ(copy_file(source.c_str(), existing.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(existing), "keep me");

    // A missing source creates nothing.
    const std::string none = dir.path() + "none";
    EXPECT_EQ(copy_file((dir.path() + "missing").c_str(), none.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    struct stat st{};
    EXPECT_NE(stat(none.c_str(), &st), 0);

    // A source that cannot be read (a directory) leaves no target behind.
    EXPECT_EQ(copy_file(dir.path().c_str(), none.c_str()), -1);
    // On Linux a directory opens for reading and fails at the first read, so the target may
    // already exist by then and has to be removed.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_NE(stat(none.c_str(), &st), 0);
}

TEST(FileHelpers, DirectoryModes)
{
    EXPECT_TRUE(is_dir_mode(S_IFDIR | 0755));
    EXPECT_FALSE(is_dir_mode(S_IFREG | 0644));
    EXPECT_FALSE(is_dir_mode(S_IFBLK | 0600));   // shares the 0x4000 bit with directories
    // S_IFSOCK is 0xC000 and S_IFBLK 0x6000, so the type bits have to be compared as a whole.
    EXPECT_FALSE(is_dir_mode(S_IFSOCK | 0600));
}

TEST(SystemStubs, FixedAnswers)
{
    EXPECT_EQ(get_tty_name(0), nullptr);
    EXPECT_EQ(get_uid(), 1);
    EXPECT_EQ(get_euid(), 1);
    EXPECT_EQ(get_gid(), 1);
    EXPECT_EQ(set_uid(0), 0);
    EXPECT_EQ(change_owner("x", 0, 0), 0);
    // Set beforehand to show that the call clears errno although it returns -1.
    errno = EINVAL;
    EXPECT_EQ(signal_process(1, 0), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(hook_log_open(3, "audit.log", 84), 0);
    EXPECT_EQ(hook_rec_update(3, 0, 4, "abcd"), 0);
}

TEST(Arena, BreakMovesInZeroedBlocks)
{
    ASSERT_EQ(arena_reset(nullptr), 0);
    auto* first = static_cast<char*>(arena_sbrk(100));
    ASSERT_NE(first, reinterpret_cast<void*>(-1));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(first[i], 0);
    // A step of 0 reads the current break without moving it.
    EXPECT_EQ(arena_sbrk(0), first + 100);
    std::memset(first, 'x', 100);

    // Growing past the first block either continues it or starts anew.
    auto* more = static_cast<char*>(arena_sbrk(static_cast<long>(arena_block_size)));
    ASSERT_NE(more, reinterpret_cast<void*>(-1));
    EXPECT_EQ(arena_sbrk(0), more + arena_block_size);  // continued at first + 100, or anew
    for (size_t i = 0; i < arena_block_size; i += 4096) ASSERT_EQ(more[i], 0);
    EXPECT_EQ(first[0], 'x');  // what was handed out stays

    char* top = static_cast<char*>(arena_sbrk(0));
    // Like sbrk, a step down returns the old break and then lowers it.
    EXPECT_EQ(arena_sbrk(-10), top);
    EXPECT_EQ(arena_sbrk(0), top - 10);
    EXPECT_EQ(arena_sbrk(-1000000000), reinterpret_cast<void*>(-1));  // more than is used

    EXPECT_EQ(arena_reset(top), -1);  // not the base
    EXPECT_EQ(arena_reset(nullptr), 0);
    // After a reset no block remains, so the break is null.
    EXPECT_EQ(arena_sbrk(0), nullptr);
}
