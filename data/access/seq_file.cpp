// Sequential files (S): fixed-length records back to back. A record locked by
// another process (or another handle) is seen on every read and rewrite, so
// that it gives 107 here as it would anywhere else.
#include <vector>

#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/plain_common.h"
#include "data/access/plainfile.h"
#include "data/access/remote.h"

namespace quo {

// The locks are open-file-description locks: they belong to the open file,
// not to the process, so two handles of one process on the same file lock
// each other out just as two processes do, and closing one handle never
// drops the locks of another.
int lock_region(int fd, off_t offset, off_t length, int lock)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // The braces also zero l_pid, which the open-file-description lock commands require to be 0.
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    int access = ::fcntl(fd, F_GETFL);
    // A write lock needs a descriptor open for writing, so a read-only handle takes a shared lock
    // instead. Two read-only handles can therefore hold the same record at once.
    fl.l_type = short(!lock ? F_UNLCK : (access & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK);
    int r;
    // F_OFD_SETLK does not wait: a conflicting lock fails at once with EAGAIN or EACCES, which
    // seq_error turns into 107. Only an interrupted call is repeated.
    do
        r = ::fcntl(fd, F_OFD_SETLK, &fl);
    while (r < 0 && errno == EINTR);
    return r;
}

// Asks whether a lock could be placed, without placing it: 1 when another open file is in the way,
// 0 when none is, -1 when the query fails. Locks of fd itself never count. With for_write a shared
// lock is in the way too, otherwise only a write lock is.
int region_locked(int fd, off_t offset, off_t length, bool for_write)
{
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_type = short(for_write ? F_WRLCK : F_RDLCK);
    int r;
    do
        r = ::fcntl(fd, F_OFD_GETLK, &fl);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    // The kernel sets l_type to F_UNLCK when nothing conflicts, and otherwise overwrites fl with
    // the lock it met.
    return fl.l_type == F_UNLCK ? 0 : 1;
}

// Bytes outside the listed fields keep their value in old_record, which becomes the full record to
// write.
void merge_changed_fields(uint8_t* old_record, const uint8_t* new_record, const uint8_t* def, intptr_t list)
{
    for_each_listed_field(def, list, [&](uint32_t off, uint32_t len) {
        std::memcpy(old_record + off, new_record + off, len);
        return true;
    });
}

namespace {

// A lock refused or met is 107, as is "permission denied" from any S call.
int seq_error()
{
    // An iserrno set earlier stands, such as the 107 or 110 of seq_read; errno is consulted only
    // when there is none.
    if (iserrno == 0)
        iserrno = (errno == EACCES || errno == EAGAIN) ? 107 : errno;
    return -1;
}

off_t round_down(off_t v, off_t n) { return v / n * n; }

// Places the pointer for the read that follows and transfers no data. Without a direction it steps
// back one record: with n 10 and the pointer at 20, it goes to 10, so a next read gives the record
// just read again.
int seq_start(int fd, uint32_t flags, off_t n)
{
    off_t at;
    if (flags & amf::first)
        at = 0;
    else if (flags & amf::last) {
        off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0)
            return -1;
        // One record beyond the end, because a previous read goes back two: with 30 bytes and n 10
        // the pointer goes to 40, and previous then reads at 20, the last record.
        at = round_down(end, n) + n;
    } else if (flags & (amf::previous | amf::after))
        return plain::fail(102);
    else {
        off_t cur = plain::tell(fd);
        if (cur < 0)
            return -1;
        at = std::max<off_t>(round_down(cur, n) - n, 0);
    }
    return ::lseek(fd, at, SEEK_SET) < 0 ? -1 : 0;
}

// The pointer normally stands just after the record last read, so next reads at the pointer,
// current one record before it and previous two before it. Every failure leaves iserrno at 110 or
// 107.
int seq_read(int fd, uint32_t flags, char* record, off_t n)
{
    iserrno = 110;
    if (flags & amf::first) {
        ::lseek(fd, 0, SEEK_SET);
        flags = amf::next | (flags & amf::lock);
    } else if (flags & amf::last) {
        ::lseek(fd, 0, SEEK_END);
        // Last becomes current from the end of the file: 35 bytes with n 10 round down to 30 and
        // give the record at 20, ignoring the incomplete tail. Only the lock flag survives the
        // change.
        flags = amf::current | (flags & amf::lock);
    }
    off_t cur = plain::tell(fd);
    if (cur < 0)
        return -1;
    off_t at = round_down(cur, n);
    if (flags & amf::previous)
        at -= 2 * n;
    else if (flags & amf::current)
        at -= n;
    // Nothing lies before the first record, as with previous at pointer 10 or last in an empty
    // file; the pointer returns to the start.
    if (at < 0) {
        ::lseek(fd, 0, SEEK_SET);
        return -1;
    }
    // a record another handle holds is refused; with the lock request it is
    // taken for this handle
    int held = (flags & amf::lock) ? (lock_region(fd, at, n, 1) < 0 ? 1 : 0) : region_locked(fd, at, n, false);
    // A failed lock query (-1) counts as locked too. The pointer still moves past the record, so a
    // next read goes on after it.
    if (held != 0) {
        ::lseek(fd, at + n, SEEK_SET);
        iserrno = 107;
        return -1;
    }
    ssize_t got = ::pread(fd, record, size_t(n), at);
    if (got != ssize_t(n)) {
        // The lock was taken before the read, so it must be given back when no whole record is
        // there.
        if (flags & amf::lock)
            lock_region(fd, at, n, 0);
        // A next that runs off the end still advances: from 30 in a 30-byte file to 40, so that
        // previous then gives the last record at 20.
        if (flags & amf::next)
            ::lseek(fd, at + n, SEEK_SET);
        iserrno = 110;
        return -1;
    }
    ::lseek(fd, at + n, SEEK_SET);
    iserrno = 0;
    return 0;
}

int seq_write(int fd, const char* record, off_t n)
{
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return -1;
    // Rounds up to a record boundary, so an incomplete tail does not shift the new record: at 25
    // bytes with n 10 it goes to 30, and the gap reads as zeros.
    off_t at = (end + n - 1) / n * n;
    if (::pwrite(fd, record, size_t(n), at) != ssize_t(n))
        return -1;
    ::lseek(fd, at + n, SEEK_SET);
    if (change_hooks_active())
        hook_rec_insert(fd, long(at), int(n), record);
    return 0;
}

// Replaces the record just before the pointer, the one last read or written, and leaves the
// pointer where it was.
int seq_rewrite(int fd, uint32_t flags, const char* record, off_t n, const uint8_t* def, intptr_t list)
{
    off_t cur = plain::tell(fd);
    // Finding the size moves the pointer, so it is put back before any return.
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, cur, SEEK_SET);
    // Below n there is no record before the pointer. After a next ran off the end of a 30-byte
    // file the pointer is 40, more than 31, and the rewrite is refused as well.
    if (cur < n || cur > end + 1)
        return plain::fail(112);
    off_t at = cur - n;
    // A shared lock of another handle also refuses the rewrite, but this handle's own lock does
    // not. When the query itself fails, iserrno is left for seq_error to take from errno.
    if (int locked = region_locked(fd, at, n, true); locked != 0) {
        if (locked > 0)
            iserrno = 107;
        return -1;
    }
    const char* out = record;
    std::vector<char> merged;
    if (list) {
        // With a field list the stored record is read and the listed fields laid over it, so both
        // the file and the update hook get a whole record. merged is declared outside this block
        // because out points into it until the end.
        merged.resize(size_t(n));
        if (::pread(fd, merged.data(), size_t(n), at) != ssize_t(n))
            return -1;
        merge_changed_fields(reinterpret_cast<uint8_t*>(merged.data()), reinterpret_cast<const uint8_t*>(record),
                             def, list);
        out = merged.data();
    }
    if (::pwrite(fd, out, size_t(n), at) != ssize_t(n))
        return -1;
    if (change_hooks_active())
        hook_rec_update(fd, long(at), int(n), out);
    if ((flags & amf::unlock_after) && !(flags & amf::lock))
        lock_region(fd, at, n, 0);
    ::lseek(fd, cur, SEEK_SET);
    return 0;
}

}  // namespace

int seq_file_io(int op, uint32_t flags, int fd, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra)
{
    // Must come before any local work: for a server's call fd is that server's handle and means
    // nothing to the system calls below.
    if (int r; remote_call('S', op, flags, fd, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    held_section held;
    plain::enter();
    auto* rec = static_cast<char*>(buffer);
    // A length of at least 1 keeps the divisions by n valid; with reclen 0 each byte counts as a
    // record.
    off_t n = reclen > 0 ? reclen : 1;
    switch (op) {
    case am_open: {
        const char* name = static_cast<const char*>(buffer);
        int oflags = (flags & amf::read_only) ? O_RDONLY : O_RDWR;
        // Creating over an existing file empties it.
        if (flags & amf::create)
            oflags |= O_CREAT | O_TRUNC;
        int h = plain::open_file(name, oflags, flags);
        if (h >= 0 && (flags & amf::create) && change_hooks_active())
            hook_file_create(h, name);
        return plain::finish(h);
    }
    case am_close: return plain::finish(::close(fd));
    case am_erase: return plain::finish(plain::erase_file(static_cast<const char*>(buffer)));
    case am_start: return seq_start(fd, flags, n) < 0 ? seq_error() : 0;
    case am_read:
        if (seq_read(fd, flags, rec, n) < 0)
            return seq_error();
        // Reached only after a successful read; a refused one has already returned.
        plain::get_position(fd);
        return 0;
    case am_write:
        if (seq_write(fd, rec, n) < 0)
            return seq_error();
        plain::get_position(fd);
        return 0;
    case am_rewrite: return seq_rewrite(fd, flags, rec, n, def, extra) < 0 ? seq_error() : 0;
    // Unlocks the record before the pointer, as rewrite would address it: pointer 20 with n 10
    // frees bytes 10 to 19. With no record before the pointer it succeeds without doing anything.
    case am_release: {
        off_t cur = plain::tell(fd);
        if (cur >= n && lock_region(fd, cur - n, n, 0) < 0)
            return seq_error();
        return 0;
    }
    case am_info:
        if (keyno == 0) {
            struct stat st;
            if (::fstat(fd, &st) < 0)
                return seq_error();
            // Counts whole records only: 25 bytes with n 10 give 2.
            plain::put_info(buffer, reclen, int32_t(st.st_size / n));
            return 0;
        }
        if (keyno == -1)
            return plain::raw_status(fd, buffer) < 0 ? seq_error() : 0;
        // Key numbers other than 0 and -1 are refused.
        return plain::fail(102);
    case am_get_pos: return plain::get_position(fd) < 0 ? seq_error() : 0;
    case am_goto_pos:
    case am_set_pos: return plain::go_to_position(fd) < 0 ? seq_error() : 0;
    case am_exists: return plain::finish(plain::file_exists(static_cast<const char*>(buffer)));
    case am_temp_name: return plain::finish(make_temp_name(rec, reclen, 'S'));
    default: return plain::fail(102);
    }
}

}  // namespace quo
