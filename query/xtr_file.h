// The extraction file: the rows a SELECT produced, handed from the SQL query
// tool to a report writer. A 12-byte header, one 160-byte descriptor per
// selected column, then fixed-length data records; every integer of the
// header and the descriptors is little-endian. Values in the records are in
// the stored forms of their type words (integers big-endian, as in the data
// files; base/values/storage.h). Sub-query work files hold the same records
// without header and descriptors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quo {

inline constexpr uint16_t xtr_magic = 0x2345;
inline constexpr int xtr_header_size = 12;
inline constexpr int xtr_desc_size = 160;

struct xtr_header {
    static constexpr int magic = 0;         // u16 0x2345
    static constexpr int columns = 2;       // u16 descriptors that follow
    static constexpr int count_hint = 4;    // u32 written as 0
    static constexpr int record_length = 8; // u16 data record length
    static constexpr int reserved = 10;     // u16 0
};

// One column's descriptor, as held in memory.
struct xtr_field_desc {
    static constexpr int name = 0;          // char[30], NUL-padded (no NUL at 30 characters)
    static constexpr int occurs = 30;       // s16
    static constexpr int type_word = 32;    // s16
    static constexpr int element_size = 34; // s16
    static constexpr int type_letter = 36;  // char
    static constexpr int second_letter = 37;// char
    static constexpr int title = 38;        // char[40]: the name again, at most 39 characters
    static constexpr int doc = 78;          // char[79] documentation text
    static constexpr int reserved = 157;    // 1 byte, written 0; readers ignore it
    static constexpr int offset = 158;      // s16 offset of the column in the record

    std::string column_name;   // at most 30 characters
    int16_t occurrences = 1;
    uint16_t type = 0;
    int16_t size = 0;
    char letter = 0;
    char second = 0;
    std::string doc_text;      // at most 79 characters
    int16_t record_offset = 0;
};

// The descriptor's 160 bytes, and back.
void encode_xtr_desc(const xtr_field_desc& desc, uint8_t* out);
xtr_field_desc decode_xtr_desc(const uint8_t* in);

// Writes the header and the descriptors to fd; 0, or -1 with errno.
int write_xtr_header(int fd, const std::vector<xtr_field_desc>& columns, uint16_t record_length);

// What stops a reader: the file cannot be opened, its header or one of its
// descriptors is short, or its magic number is wrong.
enum xtr_fault : int { xtr_ok = 0, xtr_cant_open, xtr_short_header, xtr_bad_magic, xtr_short_descriptor };

// A reader for the writers: opens the file, reads the header and the
// descriptors (the writer checks the counts between the two), and reads
// records by number.
struct xtr_reader {
    int fd = -1;
    int16_t column_count = 0;   // as stored; the writer refuses one below 1
    int16_t record_length = 0;  // as stored; the writer refuses one below 1
    uint32_t count_hint = 0;
    std::vector<xtr_field_desc> columns;
    long data_start = 0;  // offset of record 0
    // The file mapped for reading (none when it cannot be mapped: records
    // are then read one by one). The query tool has finished the file
    // before a writer reads it, so its size stays what open found.
    const uint8_t* map = nullptr;
    size_t map_size = 0;
    // Opens the file and reads its header: 0 or a fault.
    int open_header(const char* name);
    // Reads the descriptors the header counts: 0 or xtr_short_descriptor.
    int read_columns();
    // Both: 0, or -1 (errno set; EINVAL for a file that is no extraction file).
    int open(const char* name);
    // Every descriptor describes a place inside the record: at least one
    // occurrence, an element size that its type word stores in, and its
    // occurrences within the record length.
    bool columns_fit() const;
    // Reads record n into buf (record_length bytes): 1, 0 past the end, -1
    // on error (a short record is one).
    int read(int32_t n, uint8_t* buf) const;
    void close();
    xtr_reader() = default;
    xtr_reader(const xtr_reader&) = delete;
    xtr_reader& operator=(const xtr_reader&) = delete;
    // A reader taken over: this one's file is closed first, the other's
    // file and mapping move here.
    xtr_reader& operator=(xtr_reader&& other) noexcept;
    ~xtr_reader() { close(); }
};

}  // namespace quo
