/*
 * Checks that a whole file can be mapped for reading and released, and that what cannot be mapped
 * fails with a fitting errno and no view.
 */
#include "platform/mapping.h"

#include "platform/files.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace quo::platform;

TEST(Mapping, WholeFilesAreMappedReadOnlyAndShared)
{
    quo::testing::scratch_dir dir;
    const std::string f = dir.file("table");
    ASSERT_EQ(replace_file(f, "operations"), 0);
    const uint8_t* view = nullptr;
    size_t size = 0;
    ASSERT_EQ(map_file_read_only(f.c_str(), nullptr, &view, &size), 0);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(view, "operations", 10), 0);
    // A second view of the same file may be asked for at the first's place
    // once that is given back.
    unmap_file_view(view, size);
    const uint8_t* again = nullptr;
    // The old view serves only as a wished-for address; its memory is released and must not be
    // read. The result may lie elsewhere, so it is not compared with the old place.
    ASSERT_EQ(map_file_read_only(f.c_str(), view, &again, &size), 0);
    EXPECT_EQ(std::memcmp(again, "operations", 10), 0);
    unmap_file_view(again, size);
}

TEST(Mapping, OnlyNonEmptyRegularFilesMap)
{
    quo::testing::scratch_dir dir;
    ASSERT_EQ(replace_file(dir.file("empty"), ""), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.file("missing"), ENOENT}, {dir.file("empty"), EINVAL}, {dir.path(), EINVAL}};
    for (const auto& c : cases) {
        const uint8_t* view = nullptr;
        size_t size = 0;
        // Cleared so that an error left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(map_file_read_only(c.path.c_str(), nullptr, &view, &size), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(view, nullptr);
    }
}
