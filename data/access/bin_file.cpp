// Plain binary streams (N): read forward or written in pieces of the record
// length, always local.
#include "data/access/plain_common.h"
#include "data/access/plainfile.h"

namespace quo {

int bin_file_io(int op, uint32_t flags, int fd, void* buffer, int reclen, key_desc*, int, const uint8_t*, intptr_t)
{
    plain::enter();
    // A length of 0 or less becomes 0 here, since a negative one cast to size_t would ask for an
    // enormous transfer.
    size_t n = size_t(reclen > 0 ? reclen : 0);
    switch (op) {
    case am_open:
        if (flags & amf::create)
            return plain::fail(-1);
        // A stream goes one way only: the descriptor is opened for reading or for writing, so a
        // caller that wants both needs two opens.
        return plain::finish(
            plain::open_file(static_cast<const char*>(buffer), (flags & amf::read_only) ? O_RDONLY : O_WRONLY, flags));
    case am_close: return plain::finish(::close(fd));
    case am_read: {
        if (flags & (amf::previous | amf::current | amf::first | amf::last))
            return plain::fail(102);
        ssize_t got = ::read(fd, buffer, n);
        // Fewer bytes than a whole record count as end of file (110), even when some arrived: with
        // a length of 80, a tail of 30 bytes gives 110 although the buffer was partly overwritten.
        if (got != ssize_t(n))
            return got < 0 ? plain::finish(-1) : plain::fail(110);
        return 0;
    }
    case am_write: return plain::finish(::write(fd, buffer, n) == ssize_t(n) ? 0 : -1);
    case am_release: return 0;
    case am_erase: return plain::finish(plain::erase_file(static_cast<const char*>(buffer)));
    case am_info: plain::put_info(buffer, reclen, -1); return plain::fail(102);
    default: return plain::fail(102);
    }
}

}  // namespace quo
