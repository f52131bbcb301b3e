// The remote file server protocol: what goes over the wire between the
// client (data/access/remote.h) and a file server. The client and the test
// server include this header and nothing else restates it.
//
// Every integer is big-endian. A connection starts with the handshake:
//
//   client  u16 greeting      6996 for the default server (slot 0 named by
//                             QUOSERVER), 6997 for any other
//           u16 n, n bytes    the operator's login name ("guest" when none)
//           u16 6, "quolan"
//           u16 n, n bytes    this machine's host name up to its first '.'
//   server  u16 status        0 accepts; anything else refuses the login
//
// then requests, one exchange each: a 10-byte request header and its body
// go out, a 6-byte reply header and its body come back. A body length below
// zero means the body is run-length encoded and that many bytes long.
//
// Request bodies by operation (the operation codes are am_op's, data/access/am.h):
//
//   1 open        u16 letter, u16 record length, u16 key description bytes,
//                 u16 name bytes, the key descriptions, the name (no NUL);
//                 each key description: u16 flags, u16 part count, then per
//                 part u16 offset, u16 length, u16 type (key_desc's values).
//                 The header's key number is the key count.
//   3, 4, 28      a field list, then for a key number above 0 (and not 28,
//                 nor a read with a direction flag) the key value: the bytes
//                 of each part of that key taken from the record, in part
//                 order. A call with neither a list nor a key value sends an
//                 empty body.
//   7 write       the record
//   8 rewrite     a field list, then the listed fields one after another; a
//                 list of count 0 is followed by the whole record
//   11, 19, 22    the name with its NUL
//   14, 25        the 18-byte record position
//   23            the name of an environment variable with its NUL
//   the others    nothing
//
// A field list: u16 byte count of the (offset, length) pairs that follow,
// the pairs (u16 each), then a (0, 0) pair; a list without fields is the
// count 0 alone. Reads with a list are answered with the listed fields only.
//
// Reply header: s16 result (0 or a handle; -1 failure), s16 error number,
// s16 body length. Reply bodies by operation:
//
//   4, 28         18-byte record position, then the record (or the listed
//                 fields one after another); for a delimited file (E) the
//                 line, for a report file (B) the bytes read and for a
//                 report directory listing (X) the next name, whose length
//                 is the result
//   7, 13         18-byte record position
//   12            key number above 0: the key's description (as in the open
//                 body); below 0: the file's status (file_status_size
//                 bytes: u16 x 3, u32 x 2, 14 characters); 0: u16 key count,
//                 u16 record length, u16 index size, u32 record count
//   20            the server's working directory with its NUL
//   23            the variable's value with its NUL
//   24            s16 database lock state (0 open, 1 locked, 2 read only),
//                 then the reason (at most 60 characters) with its NUL; the
//                 result is the server's own state: not 0 when this
//                 terminal holds the database's lock
//   26            nothing: the result is the server's level
//   the others    copied into the caller's buffer
//
// Run-length encoding (bodies of more than 10 bytes, used only when it
// makes them shorter): a run of 4 to 255 equal bytes is 0x80, the count and
// the byte; a single 0x80 byte is 0x80 0x00; any other byte stands as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/access/am.h"

namespace quo::wire {

constexpr uint16_t greeting_default = 6996;
constexpr uint16_t greeting_other = 6997;
constexpr const char product_token[] = "quolan";
constexpr int default_port = 6996;
constexpr const char service_name[] = "quoserver";

constexpr int request_header_size = 10;
constexpr int reply_header_size = 6;
constexpr int position_size = 18;          // a rec_pos
constexpr int file_status_size = 28;       // the answer of info with key number -1
constexpr int file_info_size = 10;         // the answer of info with key number 0
constexpr int max_reason = 60;             // the reason text of request 24
constexpr int max_path_text = 259;

// Requests the access methods do not use (am.h leaves 20 and 23 free).
constexpr int op_working_dir = 20;
constexpr int op_get_env = 23;

// The level check: the request's flags carry (slot + 1) << 28 plus the
// client's level; the header holds their low 16 bits. An answer may carry
// only the client's level bits; level_rdbms says that the server's I and D
// files are the relational database the client reaches itself.
constexpr uint16_t client_level = 0x0003;
constexpr uint16_t level_rdbms = 0x0002;

// Reads carrying one of these flags send no key value.
constexpr uint32_t direction_flags = amf::next | amf::previous | amf::current | amf::first | amf::last;

// RLE marker byte.
constexpr uint8_t rle_mark = 0x80;
constexpr int rle_threshold = 10;          // bodies of this size or less are never compressed

inline void put_u16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put_u32(uint8_t* p, uint32_t v)
{
    put_u16(p, uint16_t(v >> 16));
    put_u16(p + 2, uint16_t(v));
}
inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline int16_t get_s16(const uint8_t* p) { return int16_t(get_u16(p)); }
inline uint32_t get_u32(const uint8_t* p) { return uint32_t(get_u16(p)) << 16 | get_u16(p + 2); }

// The request header.
struct request_header {
    int16_t op = 0;
    int16_t handle = 0;
    uint16_t flags = 0;
    int16_t keyno = 0;
    int16_t length = 0;  // negative: run-length encoded, that many bytes
};
void encode_request_header(const request_header& h, uint8_t* out);
request_header decode_request_header(const uint8_t* in);

// The reply header.
struct reply_header {
    int16_t result = 0;
    int16_t error = 0;
    int16_t length = 0;
};
void encode_reply_header(const reply_header& h, uint8_t* out);
reply_header decode_reply_header(const uint8_t* in);

// Compresses n bytes into out (room for n bytes): the compressed size when
// it is smaller than n and n is above the threshold, else -1 (send as it is).
int rle_compress(const uint8_t* in, int n, uint8_t* out);
// Expands n encoded bytes into out, at most capacity bytes: the expanded
// size, or -1 when a run is cut short or the result would pass capacity.
int rle_expand(const uint8_t* in, int n, uint8_t* out, int capacity);

// Key descriptions as the open body and the info answer carry them: 4 + 6
// bytes a part. encode_key_descs writes count descriptions and gives the
// bytes written; decode_key_desc reads one of the size bytes given and
// gives 0, or -1 when it is not exactly one description of 1 to 8 parts
// lying inside a record of reclen bytes.
int key_desc_bytes(const key_desc* keys, int count);
int encode_key_descs(const key_desc* keys, int count, uint8_t* out);
int decode_key_desc(const uint8_t* in, int size, int reclen, key_desc& out);
// Every part of the description inside a record of reclen bytes, and 1 to 8 parts.
bool key_desc_fits(const key_desc& key, int reclen);

// The file status of info with key number -1.
struct file_status {
    uint16_t words[3];
    uint32_t longs[2];
    char text[15];  // NUL-ended
};
void encode_file_status(const file_status& s, uint8_t* out);
void decode_file_status(const uint8_t* in, file_status& out);
// The answer of info with key number 0, as am_info_rec (the index size in
// its third member).
void encode_file_info(const am_info_rec& info, uint8_t* out);
void decode_file_info(const uint8_t* in, am_info_rec& out);

// A field list: its pairs, written as a list body (encode gives the bytes
// written: 2 for an empty list, else 2 + 4 per pair + 4), and read back
// from a body of size bytes (decode gives the bytes the list takes, or -1
// when it is malformed).
struct field_pair {
    uint16_t offset;
    uint16_t length;
};
int field_list_bytes(const std::vector<field_pair>& pairs);
int encode_field_list(const std::vector<field_pair>& pairs, uint8_t* out);
int decode_field_list(const uint8_t* in, int size, std::vector<field_pair>& pairs);

}  // namespace quo::wire
