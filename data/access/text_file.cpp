// Text files: T, t and, through them, E and P. Lines end in CR LF; a read
// drops CR bytes and ends at LF, so LF-only files read as well.
#include <algorithm>
#include <string>
#include <sys/uio.h>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/plain_common.h"
#include "data/access/plainfile.h"
#include "data/access/remote.h"
#include "data/access/textline.h"

namespace quo {

using plain::tell;

namespace {

constexpr int max_piece = 1024;
constexpr int delim_line = 4096; // the line buffer of the delimited methods

off_t file_end(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) < 0 ? -1 : st.st_size;
}

// After a read that found nothing the position is put one byte past the end,
// so that a following previous read returns the last line.
void park_past_end(int fd)
{
    off_t end = file_end(fd);
    if (end >= 0)
        ::lseek(fd, end + 1, SEEK_SET);
}

// Step back k line ends from the current position: k = 2 finds the start of
// the line before the current one (previous), k = 1 the start of the current
// line. A last line without a line end counts as ended. False when there is
// nothing to go back to.
bool go_back(int fd, int k, int n, bool previous)
{
    off_t p = tell(fd);
    if (p <= 0)
        return false;
    off_t end = file_end(fd);
    if (end < 0)
        return false;
    if (end < p) {
        if (--k == 0)
            return false;
        p = end;
    }
    if (p == end && end > 0) {
        char last;
        if (::pread(fd, &last, 1, end - 1) == 1 && last != '\n')
            --k; // the unterminated last line ends here
    }
    char piece[max_piece];
    bool done = false;
    while (!done && p > 0) {
        off_t size = std::min<off_t>({off_t(std::max(k, 1)) * (n + 2), max_piece, p});
        if (::pread(fd, piece, size_t(size), p - size) != ssize_t(size)) {
            park_past_end(fd);
            return false;
        }
        for (off_t i = size - 1; i >= 0; --i) {
            if (piece[i] == '\n') {
                if (k == 0) {
                    done = true;
                    break;
                }
                --k;
            }
            --p;
        }
    }
    ::lseek(fd, p, SEEK_SET);
    return !(previous && p == 0 && k > 0);
}

// Reads one line forward into the record (at most n characters, the rest of
// the line skipped). The number of characters taken, or -1 at the end.
int read_forward(int fd, char* record, int n)
{
    off_t start = tell(fd);
    if (start < 0)
        return -1;
    char piece[max_piece];
    int piece_size = std::min(n + 2, max_piece);
    int taken = 0;
    off_t consumed = 0;
    bool any = false, ended = false;
    while (!ended) {
        ssize_t got = ::read(fd, piece, size_t(piece_size));
        if (got <= 0)
            break;
        any = true;
        for (ssize_t i = 0; i < got; ++i) {
            ++consumed;
            char c = piece[i];
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == '\r')
                continue;
            if (taken < n)
                record[taken++] = c;
        }
    }
    if (!any)
        return -1;
    ::lseek(fd, start + consumed, SEEK_SET);
    return taken;
}

int read_text_line(int mode, uint32_t flags, int fd, char* record, int n)
{
    // Every read goes forward from the start of the line it reads.
    iserrno = 110;
    if (flags & amf::first) {
        ::lseek(fd, 0, SEEK_SET);
    } else if (flags & amf::last) {
        ::lseek(fd, 0, SEEK_END);
        if (!go_back(fd, 1, n, false))
            return -1;
    } else if (flags & amf::previous) {
        if (!go_back(fd, 2, n, true))
            return -1;
    } else if (flags & amf::current) {
        if (!go_back(fd, 1, n, false))
            return -1;
    } else if (!(flags & amf::next)) {
        return -1;
    }
    int limit = mode == text_lines ? n - 1 : n;
    int taken = read_forward(fd, record, std::max(limit, 0));
    if (taken < 0) {
        park_past_end(fd);
        return -1;
    }
    iserrno = 0;
    if (mode == text_lines) {
        record[taken] = 0;
        return taken;
    }
    std::memset(record + taken, ' ', size_t(n - taken));
    return 0;
}

int write_text_line(int mode, int fd, const char* record, int n)
{
    if (mode != text_raw)
        while (n > 0 && (record[n - 1] == ' ' || record[n - 1] == 0))
            --n;
    off_t at = ::lseek(fd, 0, SEEK_END);
    // one write for the line and its end, so that appends of several
    // processes to the same file never interleave inside a line
    char crlf[2] = {'\r', '\n'};
    iovec parts[2] = {{const_cast<char*>(record), size_t(n)}, {crlf, 2}};
    ssize_t wrote = ::writev(fd, parts, 2);
    if (wrote != ssize_t(n) + 2)
        return -1;
    if (change_hooks_active())
        hook_rec_insert(fd, long(at), n, record);
    return 0;
}

int open_text(uint32_t flags, const char* name)
{
    int oflags = (flags & amf::read_only) ? O_RDONLY : (O_RDWR | O_APPEND);
    if (flags & amf::create)
        oflags |= O_CREAT | O_TRUNC;
    int fd = plain::open_file(name, oflags, flags);
    if (fd >= 0 && (flags & amf::create) && change_hooks_active())
        hook_file_create(fd, name);
    return fd;
}

}  // namespace

int text_line_io(int mode, int op, uint32_t flags, int fd, void* buffer, int reclen, int keyno)
{
    held_section held;
    plain::enter();
    auto* rec = static_cast<char*>(buffer);
    switch (op) {
    case am_open: return plain::finish(open_text(flags, static_cast<const char*>(buffer)));
    case am_close: return plain::finish(::close(fd));
    case am_start:
        if (flags & (amf::previous | amf::last | amf::before)) {
            off_t end = file_end(fd);
            return plain::finish(end < 0 || ::lseek(fd, end + 1, SEEK_SET) < 0 ? -1 : 0);
        }
        return plain::finish(::lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0);
    case am_read: {
        int r = read_text_line(mode, flags, fd, rec, reclen);
        if (r >= 0)
            plain::get_position(fd);
        return plain::finish(r);
    }
    case am_write: {
        int r = write_text_line(mode, fd, rec, reclen);
        if (r == 0)
            plain::get_position(fd);
        return plain::finish(r);
    }
    case am_release: return 0;
    case am_erase: return plain::finish(plain::erase_file(static_cast<const char*>(buffer)));
    case am_info:
        if (keyno == 0) {
            plain::put_info(buffer, reclen, -1);
            return 0;
        }
        return plain::finish(keyno == -1 ? plain::raw_status(fd, buffer) : plain::fail(102));
    case am_get_pos: return plain::finish(plain::get_position(fd));
    case am_goto_pos:
    case am_set_pos: return plain::finish(plain::go_to_position(fd));
    case am_exists: return plain::finish(plain::file_exists(static_cast<const char*>(buffer)));
    case am_temp_name: return plain::finish(make_temp_name(rec, reclen, 'T'));
    default: return plain::fail(102);
    }
}

int text_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                 const uint8_t* def, intptr_t extra)
{
    if (int r; remote_call('T', op, flags, handle, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    return text_line_io(text_trimmed, op, flags, handle, buffer, reclen, keyno);
}

int text_file_io_raw(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                     const uint8_t* def, intptr_t extra)
{
    if (int r; remote_call('t', op, flags, handle, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    return text_line_io(text_raw, op, flags, handle, buffer, reclen, keyno);
}

// E and P: a record is converted to and from one line around the text
// operations, and around a request to a file server, which keeps both as
// lines (request letter E).
static int delim_lines_io(int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno)
{
    if (int r; remote_call('E', op, flags, handle, buffer, reclen, nullptr, keyno, nullptr, 0, r))
        return r;
    return text_line_io(text_lines, op, flags, handle, buffer, reclen, keyno);
}

static int delim_file_io(bool csv, int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno,
                         const uint8_t* def)
{
    char line[delim_line];
    auto* rec = static_cast<uint8_t*>(buffer);
    if (op == am_write) {
        int len = csv ? join_csv_line(def, rec, line, sizeof line) : join_sep_line(def, rec, line, sizeof line);
        return delim_lines_io(op, flags, handle, line, len + 1, keyno);
    }
    if (op == am_read) {
        int len = delim_lines_io(op, flags, handle, line, sizeof line, keyno);
        if (len < 0)
            return -1;
        if (csv)
            split_csv_line(def, rec, line, len);
        else
            split_sep_line(def, rec, line, len);
        return 0;
    }
    return delim_lines_io(op, flags, handle, buffer, reclen, keyno);
}

int delim_file_io_e(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc*, int keyno,
                    const uint8_t* def, intptr_t)
{
    return delim_file_io(false, op, flags, handle, buffer, reclen, keyno, def);
}

int delim_file_io_p(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc*, int keyno,
                    const uint8_t* def, intptr_t)
{
    return delim_file_io(true, op, flags, handle, buffer, reclen, keyno, def);
}

}  // namespace quo
