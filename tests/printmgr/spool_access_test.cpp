// The access methods of report files and listings, on local files: each
// operation's answer, the moves of the reads, the record counts, the
// refusals, and the listing's directory and pattern.
#include <sys/stat.h>

#include <cstring>

#include "pm_fixture.h"

namespace quo::testing {
namespace {

class SpoolAccess : public PrintManagerTest {
protected:
    void SetUp() override
    {
        PrintManagerTest::SetUp();
        // The tests open files by bare names, so the working directory has to be root_. This comes
        // after the base class's SetUp.
        fs::current_path(root_);
    }
    // The name travels in the buffer argument, which is not const, hence the cast. The answer is
    // the descriptor for the later calls, or a negative number.
    int open_file(const std::string& name, uint32_t flags = 0)
    {
        return spool_io(am_open, flags, -1, const_cast<char*>(name.c_str()), 0, nullptr, 0, nullptr, 0);
    }
    int call(int op, uint32_t flags, int fd, void* buffer, int length, int index = 0)
    {
        return spool_io(op, flags, fd, buffer, length, nullptr, index, nullptr, 0);
    }
};

TEST_F(SpoolAccess, ReadsMoveAsTheirFlagsSay)
{
    std::string data(800, 'x');
    for (int i = 0; i < 800; ++i)
        data[size_t(i)] = char('a' + i % 26);
    write("f", data);
    int fd = open_file("f", amf::read_only);
    ASSERT_GE(fd, 0);
    char buffer[81] = {};
    // At offset 100 a move back by twice 80 goes below the start: error 110,
    // and the next read starts at 0.
    ::lseek(fd, 100, SEEK_SET);
    EXPECT_EQ(call(am_read, amf::previous, fd, buffer, 80), -1);
    EXPECT_EQ(spool_access().error, 110);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::lseek(fd, 160, SEEK_SET);
    // Reading the previous record goes back two lengths, over the one just read and the one
    // before: 160 - 2 * 80 = 0. The read then leaves the offset at 80.
    ASSERT_EQ(call(am_read, amf::previous, fd, buffer, 80), 80);
    EXPECT_EQ(std::string(buffer, 80), data.substr(0, 80));
    ASSERT_EQ(call(am_read, amf::current, fd, buffer, 80), 80) << "back by one length: the same bytes";
    EXPECT_EQ(std::string(buffer, 80), data.substr(0, 80));
    EXPECT_EQ(call(am_read, 0, fd, buffer, 80), -1) << "no direction: no record";
    EXPECT_EQ(spool_access().error, 110);
    ::lseek(fd, 790, SEEK_SET);
    // From 790 only 10 of the 800 bytes are left. A short last record is no error.
    EXPECT_EQ(call(am_read, amf::next, fd, buffer, 80), 10) << "the count read";
    EXPECT_EQ(call(am_read, amf::next, fd, buffer, 80), 0) << "0 at the end";
    am_info_rec info{};
    // With index 0 the length is taken as the record length, and the count follows from the size:
    // 800 / 80 = 10.
    ASSERT_EQ(call(am_info, 0, fd, &info, 80, 0), 0);
    EXPECT_EQ(info.reclen, 80);
    EXPECT_EQ(info.count, 10);
    spool_file_info stat_info;
    // Index -1 asks for the data of the file itself instead of the record counts; index 3 below is
    // refused.
    ASSERT_EQ(call(am_info, 0, fd, &stat_info, 0, -1), 0);
    EXPECT_EQ(stat_info.size, 800);
    // Both sides are cut to 16 bits, so the comparison also holds for an account whose number is
    // larger than that.
    EXPECT_EQ(uint16_t(stat_info.owner), uint16_t(::getuid()));
    EXPECT_EQ(call(am_info, 0, fd, &stat_info, 0, 3), -1);
    EXPECT_EQ(call(am_close, 0, fd, nullptr, 0), 0);
}

TEST_F(SpoolAccess, PositionsWritesAndUnsupportedOperations)
{
    write("f", "0123456789");
    int fd = open_file("f");
    ASSERT_GE(fd, 0);
    char b[4];
    // Moves the offset to 4, the position that is then kept. The move to the end after it makes
    // sure that the return is a real one.
    call(am_read, amf::next, fd, b, 4);
    ASSERT_EQ(call(am_get_pos, 0, fd, nullptr, 0), 0);
    ASSERT_EQ(call(am_start, amf::last, fd, nullptr, 0), 0);
    ASSERT_EQ(call(am_goto_pos, 0, fd, nullptr, 0), 0) << "back to the position kept";
    ASSERT_EQ(call(am_write, 0, fd, const_cast<char*>("AB"), 2), 0);
    // AB went to offsets 4 and 5 and left the offset at 6. The rewrite goes back 2 and puts CD
    // over it, which gives "0123CD6789".
    ASSERT_EQ(call(am_rewrite, 0, fd, const_cast<char*>("CD"), 2), 0) << "back by the length, then written";
    ASSERT_EQ(call(am_start, amf::first, fd, nullptr, 0), 0);
    // A start needs a flag saying first or last; without one it is refused as unsupported.
    EXPECT_EQ(call(am_start, 0, fd, nullptr, 0), -1);
    EXPECT_EQ(spool_access().error, 102);
    // Operation 5 is no operation of the method, whatever the flags.
    EXPECT_EQ(call(5, amf::next | amf::read_only, fd, b, 4), -1);
    EXPECT_EQ(spool_access().error, 102);
    call(am_close, 0, fd, nullptr, 0);
    EXPECT_EQ(read("f"), "0123CD6789");
    EXPECT_EQ(spool_io(am_exists, 0, -1, const_cast<char*>("f"), 0, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(spool_io(am_erase, 0, -1, const_cast<char*>("f"), 0, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(spool_io(am_exists, 0, -1, const_cast<char*>("f"), 0, nullptr, 0, nullptr, 0), -1);
}

TEST_F(SpoolAccess, ReportsOpenNeverThroughALink)
{
    // The file behind the link exists and could be read, so the refusal can come only from the
    // link. ELOOP is what open reports for a link it was told not to follow.
    write("real", "secret");
    fs::create_symlink(root_ / "real", root_ / "link");
    EXPECT_LT(open_file("link", amf::read_only), 0);
    EXPECT_EQ(spool_access().error, ELOOP);
    int fd = open_file("new", amf::create | amf::private_mode);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    call(am_close, 0, fd, nullptr, 0);
}

TEST_F(SpoolAccess, ListingsTakeTheirDirectoryAndPatternFromThePath)
{
    fs::create_directories(root_ / "a" / "b");
    // The same kind of name lies in root_ and in a/b, so a listing that took the wrong directory
    // would show the wrong files.
    for (const char* n : {"a/b/#P1", "a/b/#P2", "a/b/x.xml", "#P9"})
        write(n, "");
    // The path is taken by value because the call wants a buffer it may write to. Read and close
    // are given 0 and no handle from the open, so each listing is closed before the next one
    // starts.
    auto list = [](std::string path) {
        std::string out;
        EXPECT_EQ(spool_dir_io(am_open, 0, -1, path.data(), 260, nullptr, 0, nullptr, 0), 0) << path;
        char name[260];
        // Each read gives one name and answers 0; any other answer ends the listing.
        while (spool_dir_io(am_read, 0, 0, name, int(sizeof name), nullptr, 0, nullptr, 0) == 0)
            out += std::string(name) + " ";
        spool_dir_io(am_close, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        return out;
    };
    // What follows the last separator is the pattern, what precedes it the directory. The expected
    // text also fixes the order of the names.
    EXPECT_EQ(list("a/b/#P"), "#P1 #P2 ");
    EXPECT_EQ(list("#P9"), "#P9 ") << "no separator: the current directory";
    // The '$' ties the pattern to the end of the name, as in a regular expression.
    EXPECT_EQ(list(root_.string() + "/a/b/xml$"), "x.xml ");
    char name[260];
    EXPECT_EQ(spool_dir_io(7, 0, 0, name, 260, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(spool_access().error, 102);
}

}  // namespace
}  // namespace quo::testing
