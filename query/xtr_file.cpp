// The extraction file's layout, writer and reader.
#include "query/xtr_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/values/storage.h"

namespace quo {

namespace {

// Turns column descriptors into the extraction file's byte layout and back, and reads its records
// by number. Fields are placed byte by byte at the offsets named in the header, so the layout
// depends neither on struct padding nor on the host's byte order. A reader goes through
// open_header and then read_columns, which moves data_start past the descriptors; only after that
// does read find the records. Records come from a mapping when there is one and from pread
// otherwise, with the same results.
void put_le16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Cuts text at width and writes neither padding nor a NUL, so the target must be zeroed
// beforehand.
void put_text(uint8_t* p, const std::string& text, size_t width)
{
    std::memcpy(p, text.data(), std::min(text.size(), width));
}
std::string get_text(const uint8_t* p, size_t width)
{
    size_t n = 0;
    // Stops at width as well, because a name of the full 30 characters has no NUL.
    while (n < width && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

int write_all(int fd, const uint8_t* p, size_t n)
{
    // write may take only part of the buffer, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

}  // namespace

void encode_xtr_desc(const xtr_field_desc& d, uint8_t* out)
{
    std::memset(out, 0, xtr_desc_size);
    put_text(out + xtr_field_desc::name, d.column_name, 30);
    put_le16(out + xtr_field_desc::occurs, static_cast<uint16_t>(d.occurrences));
    put_le16(out + xtr_field_desc::type_word, d.type);
    put_le16(out + xtr_field_desc::element_size, static_cast<uint16_t>(d.size));
    out[xtr_field_desc::type_letter] = static_cast<uint8_t>(d.letter);
    out[xtr_field_desc::second_letter] = static_cast<uint8_t>(d.second);
    // The name is stored a second time with room for 39 characters, leaving the field's 40th byte
    // NUL. decode_xtr_desc takes the name from the first copy and does not read this one.
    put_text(out + xtr_field_desc::title, d.column_name, 39);
    put_text(out + xtr_field_desc::doc, d.doc_text, 79);
    put_le16(out + xtr_field_desc::offset, static_cast<uint16_t>(d.record_offset));
}

xtr_field_desc decode_xtr_desc(const uint8_t* in)
{
    xtr_field_desc d;
    d.column_name = get_text(in + xtr_field_desc::name, 30);
    d.occurrences = static_cast<int16_t>(get_le16(in + xtr_field_desc::occurs));
    d.type = get_le16(in + xtr_field_desc::type_word);
    d.size = static_cast<int16_t>(get_le16(in + xtr_field_desc::element_size));
    d.letter = static_cast<char>(in[xtr_field_desc::type_letter]);
    d.second = static_cast<char>(in[xtr_field_desc::second_letter]);
    d.doc_text = get_text(in + xtr_field_desc::doc, 79);
    d.record_offset = static_cast<int16_t>(get_le16(in + xtr_field_desc::offset));
    return d;
}

int write_xtr_header(int fd, const std::vector<xtr_field_desc>& columns, uint16_t record_length)
{
    // One zeroed buffer holds header and descriptors, so the count hint and reserved fields go out
    // as 0. Three columns make 12 + 3 * 160 = 492 bytes.
    std::vector<uint8_t> out(xtr_header_size + columns.size() * xtr_desc_size, 0);
    put_le16(&out[xtr_header::magic], xtr_magic);
    put_le16(&out[xtr_header::columns], static_cast<uint16_t>(columns.size()));
    put_le16(&out[xtr_header::record_length], record_length);
    for (size_t i = 0; i < columns.size(); ++i)
        encode_xtr_desc(columns[i], &out[xtr_header_size + i * xtr_desc_size]);
    return write_all(fd, out.data(), out.size());
}

// Closes any earlier file first, so a reader can be used again. After a short header or wrong
// magic the file stays open until close, the destructor or the next open_header.
int xtr_reader::open_header(const char* name)
{
    close();
    columns.clear();
    fd = ::open(name, O_RDONLY);
    if (fd < 0)
        return xtr_cant_open;
    struct stat st {};
    // A failure here is no fault: map stays null and read uses pread. An empty file is left out
    // because mmap refuses a length of 0.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            map = static_cast<const uint8_t*>(m);
            map_size = static_cast<size_t>(st.st_size);
        }
    }
    uint8_t head[xtr_header_size];
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
        return xtr_short_header;
    if (get_le16(head + xtr_header::magic) != xtr_magic)
        return xtr_bad_magic;
    column_count = static_cast<int16_t>(get_le16(head + xtr_header::columns));
    record_length = static_cast<int16_t>(get_le16(head + xtr_header::record_length));
    // Two little-endian halves, low one first; the high half is widened before the shift so that
    // its top bit does not land in a sign bit.
    count_hint = static_cast<uint32_t>(get_le16(head + xtr_header::count_hint)) |
                 static_cast<uint32_t>(get_le16(head + xtr_header::count_hint + 2)) << 16;
    data_start = xtr_header_size;
    return xtr_ok;
}

int xtr_reader::read_columns()
{
    // A stored count of 0x8000 or more arrives negative and is read as no columns.
    const int n = std::max<int>(0, column_count);
    columns.clear();
    uint8_t desc[xtr_desc_size];
    for (int i = 0; i < n; ++i) {
        if (::pread(fd, desc, sizeof desc, xtr_header_size + static_cast<off_t>(i) * xtr_desc_size) !=
            static_cast<ssize_t>(sizeof desc))
            return xtr_short_descriptor;
        columns.push_back(decode_xtr_desc(desc));
    }
    // Set only once all descriptors are read; with three columns record 0 starts at 492. After a
    // short descriptor, columns keeps those read so far.
    data_start = xtr_header_size + static_cast<long>(n) * xtr_desc_size;
    return xtr_ok;
}

int xtr_reader::open(const char* name)
{
    int fault = open_header(name);
    if (fault == xtr_ok)
        fault = read_columns();
    if (fault == xtr_ok)
        return 0;
    if (fault != xtr_cant_open) {
        close();
        // Set after close, which could change errno itself. When the file cannot be opened, errno
        // stays as the system call left it.
        errno = EINVAL;
    }
    return -1;
}

namespace {

// A type word the writers can read and format: a text length, or a number
// of exactly one storage kind (text digits, a stored integer, a float, a
// decimal). The top bit belongs to no kind: a word with it set would be
// taken for a text of more than 32,000 characters.
bool stored_kind_known(uint16_t tw)
{
    if (tw & 0x8000)
        return false;
    const uint16_t kinds = tw & tw_numeric;
    return kinds == 0 || kinds == tw_decimal || kinds == tw_text_digits || kinds == tw_integer || kinds == tw_float;
}

}  // namespace

bool xtr_reader::columns_fit() const
{
    for (const xtr_field_desc& d : columns) {
        // The sizes are checked for being positive before the cast to unsigned, and the end is
        // computed in long so that it cannot wrap in 16 bits. Offset 10 with 3 occurrences of 8
        // bytes ends at 34, so the record must have at least 34 bytes.
        if (d.occurrences < 1 || d.size < 1 || !stored_kind_known(d.type) ||
            static_cast<uint32_t>(d.size) != type_length(d.type) ||
            d.record_offset < 0 ||
            static_cast<long>(d.record_offset) + static_cast<long>(d.occurrences) * d.size > record_length)
            return false;
    }
    return true;
}

int xtr_reader::read(int32_t n, uint8_t* buf) const
{
    if (n < 0 || record_length <= 0)
        return 0;
    const off_t at = data_start + static_cast<off_t>(n) * record_length;
    if (map) {
        // With data at 492, records of 100 bytes and a file of 742, record 2 starts at 692 with 50
        // bytes left and gives -1, while record 3 at 792 gives 0. This test also keeps the
        // subtraction below from going under zero.
        if (static_cast<size_t>(at) >= map_size)
            return 0;
        if (map_size - static_cast<size_t>(at) < static_cast<size_t>(record_length))
            return -1;
        std::memcpy(buf, map + at, static_cast<size_t>(record_length));
        return 1;
    }
    ssize_t r = ::pread(fd, buf, static_cast<size_t>(record_length), at);
    if (r == 0)
        return 0;
    return r == record_length ? 1 : -1;
}

xtr_reader& xtr_reader::operator=(xtr_reader&& other) noexcept
{
    // Without this test, assigning a reader to itself would close its own file.
    if (this != &other) {
        close();
        // The other reader is left with no descriptor and no mapping, so its destructor releases
        // nothing that now belongs here.
        fd = std::exchange(other.fd, -1);
        column_count = other.column_count;
        record_length = other.record_length;
        count_hint = other.count_hint;
        columns = std::move(other.columns);
        data_start = other.data_start;
        map = std::exchange(other.map, nullptr);
        map_size = std::exchange(other.map_size, 0);
    }
    return *this;
}

void xtr_reader::close()
{
    if (map)
        ::munmap(const_cast<uint8_t*>(map), map_size);
    // Clearing these and fd lets close run again without effect; the columns and header values
    // stay.
    map = nullptr;
    map_size = 0;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace quo
