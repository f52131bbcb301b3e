// The wire format's pieces: run-length encoding, key descriptions and field
// lists, each encoded and read back.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/remote_wire.h"

namespace quo::testing {
namespace {

using bytes = std::vector<uint8_t>;

// The parentheses choose the count-and-value constructor; braces would choose the list constructor
// and take n as an element.
bytes repeat(uint8_t b, int n) { return bytes(size_t(n), b); }
bytes join(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RunLengthEncoding, CompressesOnlyWhatShrinksAndExpandsBack)
{
    // A run is written as 0x80, count, byte, and a lone 0x80 as 0x80 0x00. The mixed row thus goes
    // from 30 + 1 + 30 = 61 bytes to 3 + 2 + 3 = 8. A count is one byte, so 300 equal bytes are
    // split into runs of 255 and 45.
    struct row {
        const char* what;
        bytes in;
        bytes encoded;  // empty: sent as it is
    } rows[] = {
        {"20 equal bytes", repeat(0x41, 20), {0x80, 0x14, 0x41}},
        {"10 bytes are never compressed", repeat(0x41, 10), {}},
        {"a body that does not shrink", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}},
        {"a single 0x80 inside a run that pays", join({repeat(0x20, 30), {0x80}, repeat(0x20, 30)}),
         {0x80, 30, 0x20, 0x80, 0x00, 0x80, 30, 0x20}},
        {"three equal bytes stay as they are", join({{7, 7, 7}, repeat(0, 40)}), {7, 7, 7, 0x80, 40, 0}},
        {"a run longer than 255", repeat(9, 300), {0x80, 255, 9, 0x80, 45, 9}},
        {"a run of 0x80 bytes", repeat(0x80, 12), {0x80, 12, 0x80}},
    };
    for (const row& r : rows) {
        // The output gets as much room as the input has; an encoding that would not be shorter is
        // answered with -1.
        bytes out(r.in.size());
        int n = wire::rle_compress(r.in.data(), int(r.in.size()), out.data());
        if (r.encoded.empty()) {
            EXPECT_EQ(n, -1) << r.what;
            continue;
        }
        // A negative n must stop the test here, because the cast in resize would turn it into a
        // huge size.
        ASSERT_GT(n, 0) << r.what;
        out.resize(size_t(n));
        EXPECT_EQ(out, r.encoded) << r.what;
        bytes back(r.in.size());
        // The capacity is exactly the original length, so the expansion has to fill it without a
        // byte to spare.
        EXPECT_EQ(wire::rle_expand(out.data(), n, back.data(), int(back.size())), int(r.in.size())) << r.what;
        EXPECT_EQ(back, r.in) << r.what;
    }
    // The header's length of the 20 bytes: -3, 0xFFFD on the wire.
    uint8_t head[wire::request_header_size];
    wire::request_header h;
    // A negative length marks a compressed body: the 20 bytes became 3, and -3 in 16 bits is
    // 0x10000 - 3 = 0xFFFD, high byte first.
    h.length = -3;
    wire::encode_request_header(h, head);
    EXPECT_EQ(head[8], 0xFF);
    EXPECT_EQ(head[9], 0xFD);
}

TEST(RunLengthEncoding, AnEncodingCutShortOrTooLongIsRefused)
{
    struct row {
        const char* what;
        bytes encoded;
        int capacity;
    } rows[] = {
        {"a marker at the end", {1, 2, 0x80}, 10},
        {"a run without its byte", {1, 0x80, 5}, 10},
        {"a run past the room", {0x80, 20, 1}, 19},
        {"plain bytes past the room", {1, 2, 3}, 2},
        {"an escaped 0x80 past the room", {1, 0x80, 0}, 1},
    };
    for (const row& r : rows) {
        // The buffer is larger than every capacity in the table, so a refusal comes from the
        // capacity passed and not from the buffer's size.
        bytes out(64);
        EXPECT_EQ(wire::rle_expand(r.encoded.data(), int(r.encoded.size()), out.data(), r.capacity), -1) << r.what;
    }
}

TEST(WireRecords, KeyDescriptionsAndFieldListsGoAndComeBack)
{
    key_desc keys[2] = {};
    keys[0].flags = 0;
    keys[0].nparts = 2;
    // A part is offset, length and type. The parts end at 6, 10 and 18, which is why 18 is the
    // record length that decodes below.
    keys[0].parts[0] = {0, 6, kpt::chars};
    keys[0].parts[1] = {6, 4, kpt::int32 | kpt::descending};
    keys[1].flags = 1;
    keys[1].nparts = 1;
    keys[1].parts[0] = {10, 8, kpt::dbl};
    int n = wire::key_desc_bytes(keys, 2);
    // Each key takes 4 bytes and 6 more for each part: 16 for the first key and 10 for the second.
    EXPECT_EQ(n, 4 + 12 + 4 + 6);
    bytes out(static_cast<size_t>(n));
    EXPECT_EQ(wire::encode_key_descs(keys, 2, out.data()), n);
    EXPECT_EQ(out[3], 2);   // part count
    // The second part starts at 4 + 6 = 10 with its two-byte offset, so the low byte of its length
    // is at 13.
    EXPECT_EQ(out[13], 4);  // second part's length
    key_desc back;
    ASSERT_EQ(wire::decode_key_desc(out.data(), 16, 18, back), 0);
    EXPECT_EQ(back.parts[1].type, kpt::int32 | kpt::descending);
    EXPECT_EQ(wire::decode_key_desc(out.data(), 16, 9, back), -1) << "a part outside a record of 9 bytes";
    EXPECT_EQ(wire::decode_key_desc(out.data(), 15, 18, back), -1) << "a description cut short";
    // Nine parts fill 4 + 9 * 6 = 58 bytes, the length passed, so the count itself is what gets
    // refused.
    out[3] = 9;
    EXPECT_EQ(wire::decode_key_desc(out.data(), 4 + 54, 18, back), -1) << "nine parts";

    std::vector<wire::field_pair> pairs = {{0, 6}, {10, 8}}, read;
    bytes list(static_cast<size_t>(wire::field_list_bytes(pairs)));
    EXPECT_EQ(wire::encode_field_list(pairs, list.data()), 2 + 8 + 4);
    // The leading number counts bytes, not fields: two pairs of 4 bytes give 8. Four zero bytes
    // close the list.
    EXPECT_EQ(list, (bytes{0, 8, 0, 0, 0, 6, 0, 10, 0, 8, 0, 0, 0, 0}));
    EXPECT_EQ(wire::decode_field_list(list.data(), int(list.size()), read), int(list.size()));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].offset, 10);
    bytes empty(2);
    EXPECT_EQ(wire::encode_field_list({}, empty.data()), 2) << "a list without fields is its count alone";
    // The second pair ends at byte 10, so 9 bytes cut it in its last number.
    EXPECT_EQ(wire::decode_field_list(list.data(), 9, read), -1) << "a list cut short";
}

}  // namespace
}  // namespace quo::testing
