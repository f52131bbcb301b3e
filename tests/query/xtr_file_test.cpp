// The extraction file's header and descriptors, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "query/xtr_file.h"

namespace quo {
namespace {

// Writes an extraction file with two column descriptors and one 34-byte row, then checks it twice:
// as raw bytes read through stdio, and through xtr_reader. The raw pass pins the layout to fixed
// offsets, so a writer and a reader that drift together still fail.
TEST(XtrFile, HeaderAndDescriptorsAreLittleEndianAtTheirOffsets)
{
    char name[] = "/tmp/xtr_testXXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    xtr_field_desc text;
    text.column_name = "name";
    text.type = 10;
    text.size = 10;
    text.letter = text.second = 'A';
    text.doc_text = "the item's name";
    xtr_field_desc number;
    number.column_name = "";  // an unnamed computed column
    number.occurrences = 3;
    number.type = 0x2506;
    number.size = 8;
    number.letter = number.second = 'N';
    // The number column starts where the 10-byte text ends, and 3 occurrences of 8 bytes reach 10
    // + 24 = 34, the record length passed below.
    number.record_offset = 10;
    ASSERT_EQ(write_xtr_header(fd, {text, number}, 34), 0);
    std::vector<uint8_t> row(34, ' ');
    ASSERT_EQ(::write(fd, row.data(), row.size()), 34);
    ::close(fd);

    std::vector<uint8_t> bytes(400);
    std::FILE* f = std::fopen(name, "rb");
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // 12 + 320 + 34 is 366, and the 400-byte buffer lets a file that is too long show as a wrong
    // count.
    ASSERT_EQ(n, 12u + 2 * 160 + 34);
    const uint8_t head[] = {0x45, 0x23, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), std::vector<uint8_t>(head, head + 12));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[12]), 4), "name");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[12 + 38]), 4), "name");  // the title
    EXPECT_EQ(bytes[12 + 160 + 30], 3);       // occurrences
    EXPECT_EQ(bytes[12 + 160 + 32], 0x06);    // type word, low byte first
    EXPECT_EQ(bytes[12 + 160 + 33], 0x25);
    EXPECT_EQ(bytes[12 + 160 + 0], 0);        // no name, no title
    EXPECT_EQ(bytes[12 + 160 + 38], 0);
    EXPECT_EQ(bytes[12 + 160 + 157], 0);
    EXPECT_EQ(bytes[12 + 160 + 158], 10);     // offset in the record

    xtr_reader reader;
    ASSERT_EQ(reader.open(name), 0);
    // Rows begin straight after the last descriptor: 12 + 2 * 160.
    EXPECT_EQ(reader.data_start, 332);
    EXPECT_EQ(reader.record_length, 34);
    ASSERT_EQ(reader.columns.size(), 2u);
    EXPECT_EQ(reader.columns[0].doc_text, "the item's name");
    EXPECT_EQ(reader.columns[1].occurrences, 3);
    std::vector<uint8_t> got(34);
    // read answers 1 for the one row there is and 0 for the position just past it.
    EXPECT_EQ(reader.read(0, got.data()), 1);
    EXPECT_EQ(reader.read(1, got.data()), 0);
    ::unlink(name);
}

}  // namespace
}  // namespace quo
