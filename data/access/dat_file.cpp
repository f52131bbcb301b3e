// ".dat" files (C), read only: slots of the record length and one LF each. A
// slot whose last byte is not LF is damaged: reading over it skips it, and
// reading it as the current record gives 111.
#include <string>

#include "base/file_helpers.h"
#include "data/access/plain_common.h"
#include "data/access/plainfile.h"
#include "data/access/remote.h"

namespace quo {

namespace {

// The name with ".dat" in place of its extension (cut at 255 characters).
std::string dat_name(const char* name)
{
    std::string s(name, strnlen(name, 255));
    replace_ext(s, ".dat");
    return s;
}

// The descriptor's offset is the only state between calls. After a good read it stands just behind
// the slot read, so next reads there, current one slot back and previous two back. With n = 80 a
// slot is 81 bytes: after the third record the offset is 243, and next, current and previous read
// at 243, 162 and 81.
int read_dat_record(int fd, uint32_t flags, char* record, off_t n)
{
    // Set beforehand for the exits that name no error of their own; success clears it and a
    // damaged current record replaces it with 111.
    iserrno = 110;
    off_t slot = n + 1;
    bool next = (flags & amf::next) != 0, previous = (flags & amf::previous) != 0;
    bool current = (flags & amf::current) != 0;
    if (flags & amf::first) {
        ::lseek(fd, 0, SEEK_SET);
        next = true;
        previous = current = false;
    } else if (flags & amf::last) {
        ::lseek(fd, 0, SEEK_END);
        current = true;
        next = previous = false;
    }
    // Last is read as current from the end of the file. The flag lets a damaged last slot start a
    // backward search instead of giving 111.
    bool last_turns_previous = (flags & amf::last) != 0;
    if (!next && !previous && !current)
        return -1;
    off_t cur = plain::tell(fd);
    for (;;) {
        // Rounding down ignores an incomplete slot at the end: 200 bytes with slots of 81 give
        // 162.
        off_t at = cur / slot * slot;
        if (previous)
            at -= 2 * slot;
        else if (current)
            at -= slot;
        if (at < 0) {
            ::lseek(fd, 0, SEEK_SET);
            return -1;
        }
        char end;
        if (::pread(fd, record, size_t(n), at) != ssize_t(n) || ::pread(fd, &end, 1, at + n) != 1) {
            // Standing one slot past the failed place lets a previous right after the end deliver
            // the last record.
            if (next)
                ::lseek(fd, at + slot, SEEK_SET);
            return -1;
        }
        if (end == '\n') {
            ::lseek(fd, at + slot, SEEK_SET);
            iserrno = 0;
            return 0;
        }
        if (current && !last_turns_previous) {
            iserrno = 111;
            return -1;
        }
        if (last_turns_previous) {
            current = false;
            previous = true;
            last_turns_previous = false;
        }
        // The same formulas then move one slot onward: next reads at + slot, previous reads at -
        // slot.
        cur = at + slot; // skip the damaged slot
    }
}

}  // namespace

int dat_file_io(int op, uint32_t flags, int fd, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra)
{
    if (int r; remote_call('C', op, flags, fd, buffer, reclen, keys, keyno, def, extra, r))
        return r;
    held_section held;
    plain::enter();
    off_t n = reclen > 0 ? reclen : 1;
    switch (op) {
    case am_open: return plain::finish(plain::open_file(dat_name(static_cast<const char*>(buffer)).c_str(), O_RDONLY, 0));
    case am_close: return plain::finish(::close(fd));
    // Start only moves the offset and reads nothing. After last, a read of current gives the final
    // record.
    case am_start:
        if (flags & amf::first)
            return plain::finish(::lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0);
        if (flags & amf::last)
            return plain::finish(::lseek(fd, 0, SEEK_END) < 0 ? -1 : 0);
        return plain::fail(102);
    case am_read:
        if (read_dat_record(fd, flags, static_cast<char*>(buffer), n) < 0)
            return -1;
        plain::get_position(fd);
        return 0;
    case am_info:
        if (keyno == 0) {
            struct stat st;
            // Counts whole slots, damaged ones included; an incomplete tail is left out by the
            // division.
            plain::put_info(buffer, reclen, ::fstat(fd, &st) < 0 ? -1 : int32_t(st.st_size / (n + 1)));
            return 0;
        }
        return plain::finish(keyno == -1 ? plain::raw_status(fd, buffer) : plain::fail(102));
    case am_get_pos: return plain::finish(plain::get_position(fd));
    case am_goto_pos:
    case am_set_pos: return plain::finish(plain::go_to_position(fd));
    case am_exists: return plain::finish(plain::file_exists(dat_name(static_cast<const char*>(buffer)).c_str()));
    default: return plain::fail(102);
    }
}

}  // namespace quo
