// Text files: T, t and, through them, E and P. Lines end in CR LF; a read
// drops CR bytes and ends at LF, so LF-only files read as well.
//
// Reads go through a block read ahead, so that reading a file line by line
// costs no system call for the bytes of each line. A handle that holds its
// file alone (made by this open, with the lock, as a copy's destination is)
// keeps the lines it writes until a block is full, and writes them at once
// (and before another program is started, flush_text_files); every
// other handle writes each line with its line end in one call, so that the
// appends of several processes (the audit log) never interleave inside a
// line. A handle's waiting lines are written before any other operation on
// it and at its close.
#include <algorithm>
#include <string>
#include <sys/uio.h>
#include <unordered_map>
#include <vector>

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
constexpr size_t block_size = 64 * 1024;

struct text_buffer {
    bool alone = false;      // made by this open with the lock: its lines may wait
    std::string out;         // lines written and not yet in the file
    off_t out_at = 0;        // where they go: the file's end
    std::vector<char> in;    // a block read ahead
    off_t in_at = -1;        // its offset in the file; -1 none
    off_t pos = -1;          // the handle's position while the file's own offset lags; -1 none
};

std::unordered_map<int, text_buffer>& buffers()
{
    static std::unordered_map<int, text_buffer> b;
    return b;
}

text_buffer* buffer_of(int fd)
{
    auto it = buffers().find(fd);
    return it == buffers().end() ? nullptr : &it->second;
}

// Puts the file's offset where the handle's reads ahead have left it.
void sync_offset(int fd)
{
    text_buffer* b = buffer_of(fd);
    if (b && b->pos >= 0) {
        ::lseek(fd, b->pos, SEEK_SET);
        b->pos = -1;
    }
}

// Writes the handle's waiting lines; -1 when they could not all be written.
int flush_lines(int fd)
{
    text_buffer* b = buffer_of(fd);
    if (!b || b->out.empty())
        return 0;
    const std::string out = std::move(b->out);
    b->out.clear();
    if (::lseek(fd, 0, SEEK_END) < 0)
        return -1;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += size_t(n);
    }
    return 0;
}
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
// the line skipped), from the handle's block read ahead. The number of
// characters taken, or -1 at the end.
int read_forward(int fd, char* record, int n)
{
    text_buffer& b = buffers()[fd];
    const off_t start = b.pos >= 0 ? b.pos : tell(fd);
    if (start < 0)
        return -1;
    int taken = 0;
    off_t at = start;
    bool any = false, ended = false;
    while (!ended) {
        if (b.in_at < 0 || at < b.in_at || at >= b.in_at + off_t(b.in.size())) {
            // The block from here: a block already read that ends short is
            // read again, so that lines added since are seen.
            b.in.resize(block_size);
            const ssize_t got = ::pread(fd, b.in.data(), block_size, at);
            if (got <= 0) {
                b.in.clear();
                b.in_at = -1;
                break;
            }
            b.in.resize(size_t(got));
            b.in_at = at;
        }
        const char* p = b.in.data() + (at - b.in_at);
        const char* end = b.in.data() + b.in.size();
        any = true;
        while (p < end) {
            const char c = *p++;
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c != '\r' && taken < n)
                record[taken++] = c;
        }
        at = b.in_at + off_t(p - b.in.data());
    }
    if (!any) {
        sync_offset(fd);
        return -1;
    }
    // The file's offset moves there when another operation needs it.
    b.pos = at;
    return taken;
}

int read_text_line(int mode, uint32_t flags, int fd, char* record, int n)
{
    // Every read goes forward from the start of the line it reads.
    iserrno = 110;
    if (flags & (amf::first | amf::last | amf::previous | amf::current))
        sync_offset(fd);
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

// The offset after the line written last: the end of the file, counting the
// lines that wait; -1 after a failure.
off_t write_text_line(int mode, int fd, const char* record, int n)
{
    if (mode != text_raw)
        while (n > 0 && (record[n - 1] == ' ' || record[n - 1] == 0))
            --n;
    text_buffer* b = buffer_of(fd);
    if (b) {
        b->in_at = -1;
        if (b->alone && !change_hooks_active()) {
            if (b->out.empty() && (b->out_at = ::lseek(fd, 0, SEEK_END)) < 0)
                return -1;
            b->out.append(record, size_t(n));
            b->out.append("\r\n", 2);
            const off_t after = b->out_at + off_t(b->out.size());
            if (b->out.size() >= block_size && flush_lines(fd) < 0)
                return -1;
            return after;
        }
    }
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
    return at + n + 2;
}

int open_text(uint32_t flags, const char* name)
{
    int oflags = (flags & amf::read_only) ? O_RDONLY : (O_RDWR | O_APPEND);
    if (flags & amf::create)
        oflags |= O_CREAT | O_TRUNC;
    int fd = plain::open_file(name, oflags, flags);
    if (fd >= 0 && (flags & amf::create) && change_hooks_active())
        hook_file_create(fd, name);
    if (fd >= 0) {
        text_buffer& b = buffers()[fd];
        b = text_buffer{};
        b.alone = (flags & amf::lock) && (flags & amf::create) && !(flags & amf::read_only);
    }
    return fd;
}

int close_text(int fd)
{
    const int flushed = flush_lines(fd);
    buffers().erase(fd);
    const int closed = ::close(fd);
    return flushed < 0 ? -1 : closed;
}

}  // namespace

int flush_text_files()
{
    int result = 0;
    for (auto& [fd, b] : buffers())
        if (flush_lines(fd) < 0)
            result = -1;
    return result;
}

int text_line_io(int mode, int op, uint32_t flags, int fd, void* buffer, int reclen, int keyno)
{
    held_section held;
    plain::enter();
    auto* rec = static_cast<char*>(buffer);
    // The lines a handle keeps reach the file before anything else is done
    // with it.
    if (op != am_open && op != am_write && op != am_close && op != am_erase && op != am_exists &&
        op != am_temp_name && flush_lines(fd) < 0)
        return plain::finish(-1);
    if (op != am_open && op != am_read && op != am_close && op != am_erase && op != am_exists && op != am_temp_name)
        sync_offset(fd);
    switch (op) {
    case am_open: return plain::finish(open_text(flags, static_cast<const char*>(buffer)));
    case am_close: return plain::finish(close_text(fd));
    case am_start:
        if (flags & (amf::previous | amf::last | amf::before)) {
            off_t end = file_end(fd);
            return plain::finish(end < 0 || ::lseek(fd, end + 1, SEEK_SET) < 0 ? -1 : 0);
        }
        return plain::finish(::lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0);
    case am_read: {
        int r = read_text_line(mode, flags, fd, rec, reclen);
        if (r >= 0) {
            const text_buffer* b = buffer_of(fd);
            if (b && b->pos >= 0)
                plain::put_position(b->pos);
            else
                plain::get_position(fd);
        }
        return plain::finish(r);
    }
    case am_write: {
        const off_t after = write_text_line(mode, fd, rec, reclen);
        if (after < 0)
            return plain::finish(-1);
        plain::put_position(after);
        return 0;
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

// The delimited lines written whose texts lost control characters: a
// count that only grows, so that each caller compares its own readings.
static long g_lines_changed = 0;

long delimited_lines_changed() { return g_lines_changed; }

static int delim_file_io(bool csv, int op, uint32_t flags, int handle, void* buffer, int reclen, int keyno,
                         const uint8_t* def)
{
    char line[delim_line];
    auto* rec = static_cast<uint8_t*>(buffer);
    if (op == am_write) {
        line_outcome what;
        int len = csv ? join_csv_line(def, rec, line, sizeof line, &what)
                      : join_sep_line(def, rec, line, sizeof line, &what);
        // A line that would read back as another record shifts or cuts
        // values without a word: it is refused instead.
        if (what.unreadable) {
            iserrno = ise::line_unreadable;
            return -1;
        }
        const int r = delim_lines_io(op, flags, handle, line, len + 1, keyno);
        if (r == 0 && what.controls_removed)
            ++g_lines_changed;
        return r;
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
