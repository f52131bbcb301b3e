/*
 * Carries out numbered file operations on report files and directory listings, either here with
 * system calls or by a request to a file server. spool_io and spool_dir_io make that choice for
 * each call through for_server; a shut down goes on to the local function even after the server
 * had it. Local calls work on plain file descriptors and on one current directory scan, so a read
 * depends on the position that earlier calls left. Both methods share one state, which holds the
 * server choice, the last error and the listing's names.
 */
#include "printmgr/access/spool_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/paths_listing.h"
#include "base/paths_temp.h"
#include "data/access/am_support.h"
#include "data/access/remote.h"
#include "data/access/remote_wire.h"
#include "platform/user.h"

namespace quo {

namespace {

spool_access_state g_access;

constexpr int err_not_supported = 102;
constexpr int err_no_record = 110;

// Sets three places because callers read different ones; conversion.cpp, for one, prints errno.
// Taking the code as an argument lets a caller save errno before a cleanup call and still report
// the first failure.
int fail(int error)
{
    g_access.error = error;
    iserrno = error;
    errno = error;
    return -1;
}

// The call goes to the remote file server: the report directory is there,
// or the flags name a server, and the call is not marked local only.
bool for_server(uint32_t flags)
{
    return !(flags & amf::local_only) && (g_access.remote || (flags & amf::server_bits));
}

// A server already named in the flags wins. Otherwise the slot goes in from bit 28 up, raised by
// one so that slot 0 differs from no server: slot 0 gives 0x10000000, slot 2 gives 0x30000000.
uint32_t with_server(uint32_t flags)
{
    if (!(flags & amf::server_bits))
        flags |= uint32_t(g_access.server_slot + 1) << 28;
    return flags;
}

// The owners' login names, looked up once each: a listing of many reports
// would otherwise read the account database once per report.
std::string owner_name(unsigned uid)
{
    static std::map<unsigned, std::string> known;
    auto it = known.find(uid);
    if (it == known.end())
        it = known.emplace(uid, platform::user_name_of(uid).value_or("")).first;
    return it->second;
}

// Both methods use these same four bytes, one for a file offset and the other for a scan handle,
// so op 13 of one overwrites a position saved by the other.
int32_t& position_word()
{
    static_assert(sizeof(global_pos.bytes) >= 4);
    return *reinterpret_cast<int32_t*>(global_pos.bytes);
}

int local_spool_io(int op, uint32_t flags, int fd, void* buffer, int length, int index)
{
    held_section held;
    g_access.error = 0;
    switch (op) {
    case am_open: {
        const char* name = static_cast<const char*>(buffer);
        int mode = (flags & amf::read_only) ? O_RDONLY : O_RDWR;
        if (flags & amf::create)
            mode |= O_CREAT | O_TRUNC;
        const mode_t perm = (flags & amf::private_mode) ? 0600 : 0666;
        int h = ::open(name, mode | O_CLOEXEC | O_NOFOLLOW, perm);
        if (h < 0)
            return fail(errno);
        // The attempt does not wait: a file locked through another open fails at once. errno is
        // saved first because close may change it, and a refused open leaves no descriptor behind.
        if ((flags & amf::lock) && !(flags & amf::create) && ::flock(h, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            ::close(h);
            return fail(e);
        }
        return h;
    }
    case am_close:
        return ::close(fd) == 0 ? 0 : fail(errno);
    case am_start:
        if (flags & amf::first)
            return ::lseek(fd, 0, SEEK_SET) < 0 ? fail(errno) : 0;
        if (flags & amf::last)
            return ::lseek(fd, 0, SEEK_END) < 0 ? fail(errno) : 0;
        return fail(err_not_supported);
    case am_read: {
        if (length < 0)
            return fail(EINVAL);
        // Both moves count back from the offset after the last read. With length 100 and offset
        // 300, current goes to 200 and reads the third record again, while previous goes to 100
        // and reads the second.
        if (flags & amf::current) {
            if (::lseek(fd, -off_t(length), SEEK_CUR) < 0)
                return fail(errno);
        } else if (flags & amf::previous) {
            off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at < 0)
                return fail(errno);
            // With less than two records behind the offset there is none before the last one read:
            // at 100 with length 100 the call fails, at 200 it reads the first record.
            if (at < 2 * off_t(length)) {
                ::lseek(fd, 0, SEEK_SET);
                return fail(err_no_record);
            }
            if (::lseek(fd, at - 2 * off_t(length), SEEK_SET) < 0)
                return fail(errno);
        } else if (!(flags & amf::next)) {
            return fail(err_no_record);
        }
        for (;;) {
            ssize_t n = ::read(fd, buffer, size_t(length));
            if (n >= 0)
                return int(n);
            if (errno != EINTR)
                return fail(errno);
        }
    }
    case am_write:
    case am_rewrite: {
        if (op == am_rewrite) {
            off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at < off_t(length))
                return fail(err_no_record);
            if (::lseek(fd, at - off_t(length), SEEK_SET) < 0)
                return fail(errno);
        }
        struct stat before;
        // The times are taken before the first write, since writing changes them. The flag is true
        // only when fstat filled in the record, so the restore below never uses unset times.
        const bool keep_time = (flags & amf::keep_time) && ::fstat(fd, &before) == 0;
        const char* p = static_cast<const char*>(buffer);
        int left = length;
        while (left > 0) {
            ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            // One write may take only part of the data, so the loop goes on from where it stopped.
            // A count of 0 would repeat forever and is reported as a full disk.
            if (n <= 0)
                return fail(n < 0 ? errno : ENOSPC);
            p += n;
            left -= int(n);
        }
        if (keep_time) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            if (::futimens(fd, times) != 0)
                return fail(errno);
        }
        return 0;
    }
    case am_release:
        return 0;
    case am_erase:
        return ::unlink(static_cast<const char*>(buffer)) == 0 ? 0 : fail(errno);
    case am_info: {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(errno);
        if (index == -1) {
            spool_file_info info;
            info.owner = int16_t(st.st_uid);
            info.group = int16_t(st.st_gid);
            info.mode = int32_t(st.st_mode);
            info.modified = int32_t(st.st_mtime);
            info.size = int32_t(st.st_size);
            std::snprintf(info.owner_name, sizeof info.owner_name, "%s", owner_name(unsigned(st.st_uid)).c_str());
            std::memcpy(buffer, &info, sizeof info);
            return 0;
        }
        if (index == 0) {
            // A part record at the end is not counted: 1050 bytes with length 100 give 10. Without
            // a positive length there is nothing to divide by, and the count is -1.
            am_info_rec rec{0, int16_t(length), 0, length > 0 ? int32_t(st.st_size / length) : -1};
            std::memcpy(buffer, &rec, sizeof rec);
            return 0;
        }
        return fail(err_not_supported);
    }
    case am_get_pos: {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        position_word() = at < 0 ? 0 : int32_t(at);
        return at < 0 ? fail(errno) : 0;
    }
    case am_goto_pos:
    case am_set_pos: {
        const off_t want = position_word();
        return ::lseek(fd, want, SEEK_SET) == want ? 0 : fail(errno ? errno : err_no_record);
    }
    case am_exists:
        return ::access(static_cast<const char*>(buffer), F_OK) == 0 ? 0 : fail(errno);
    case am_temp_name:
        return make_temp_name(static_cast<char*>(buffer), length, 'B') == 0 ? 0 : fail(errno);
    default:
        return fail(err_not_supported);
    }
}

int local_dir_io(int op, void* buffer, int length)
{
    g_access.error = 0;
    switch (op) {
    case am_open: {
        std::string path = static_cast<const char*>(buffer);
        const size_t cut = path.find_last_of("/\\");
        // The last separator of either kind splits the path: "/spool/A*" gives "/spool" and "A*",
        // "/A*" gives "/" and "A*", and a bare "A*" is looked for in ".".
        const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
        const std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
        if (open_dir_scan(dir.c_str(), pattern.c_str()) != 0)
            return fail(errno);
        g_access.listing_dir = dir;
        g_access.listing_pattern = pattern;
        return 0;
    }
    case am_close:
        close_dir_scan();
        // Only the directory is cleared. The pattern stays, and a later op 14 or 25 still passes
        // it to restore_dir_scan.
        g_access.listing_dir.clear();
        return 0;
    case am_read: {
        const char* name = read_dir_scan();
        if (!name)
            return fail(err_no_record);
        std::snprintf(static_cast<char*>(buffer), size_t(std::max(length, 1)), "%s", name);
        return 0;
    }
    case am_get_pos:
        position_word() = get_dir_scan();
        return 0;
    case am_goto_pos:
    case am_set_pos:
        restore_dir_scan(position_word(), g_access.listing_pattern.c_str());
        // No result is taken from the restore itself, so the current handle is asked for, and a
        // negative one counts as failure.
        return get_dir_scan() >= 0 ? 0 : fail(err_no_record);
    default:
        return fail(err_not_supported);
    }
}

}  // namespace

spool_access_state& spool_access() { return g_access; }
// Goes back to local access with slot 0 and no error. A directory scan still open is not closed
// here; only its names are forgotten.
void reset_spool_access() { g_access = spool_access_state{}; }

// The ids travel as unsigned words and get their sign back in status_to_info: -2 goes out as 65534
// and returns as -2. The mode keeps its low 16 bits, so 0100644 travels as 0x81A4.
void info_to_status(const spool_file_info& info, wire::file_status& status)
{
    status = wire::file_status{};
    status.words[0] = uint16_t(info.owner);
    status.words[1] = uint16_t(info.group);
    status.words[2] = uint16_t(info.mode);
    status.longs[0] = uint32_t(info.modified);
    status.longs[1] = uint32_t(info.size);
    std::snprintf(status.text, sizeof status.text, "%s", info.owner_name);
}

void status_to_info(const wire::file_status& status, spool_file_info& info)
{
    info = spool_file_info{};
    info.owner = int16_t(status.words[0]);
    info.group = int16_t(status.words[1]);
    info.mode = int32_t(status.words[2]);
    info.modified = int32_t(status.longs[0]);
    info.size = int32_t(status.longs[1]);
    // The precision stops the copy at the end of the text field, so a name that fills it needs no
    // terminating zero.
    std::snprintf(info.owner_name, sizeof info.owner_name, "%.*s", int(sizeof status.text), status.text);
}

int spool_io(int op, uint32_t flags, int handle, void* buffer, int length, key_desc* keys, int index,
             const uint8_t* def, intptr_t extra)
{
    if (for_server(flags)) {
        // The server answers this request in the wire layout, so the answer goes into a local
        // status first and is converted. The caller's record is written only on success.
        if (op == am_info && index == -1) {
            wire::file_status status{};
            int r = server_request(spool_letter, op, with_server(flags), handle, &status, length, keys, index, 0,
                                   nullptr);
            if (r < 0)
                return fail(iserrno);
            status_to_info(status, *static_cast<spool_file_info*>(buffer));
            return r;
        }
        int r = server_request(spool_letter, op, with_server(flags), handle, buffer, length, keys, index, 0, nullptr);
        if (r < 0)
            g_access.error = iserrno;
        // The local end of a shut down: not supported here.
        if (op != am_shutdown)
            return r;
    }
    return local_spool_io(op, flags, handle, buffer, length, index);
}

int spool_dir_io(int op, uint32_t flags, int handle, void* buffer, int length, key_desc* keys, int index,
                 const uint8_t* def, intptr_t extra)
{
    if (for_server(flags)) {
        int r = server_request(listing_letter, op, with_server(flags), handle, buffer, length, keys, index, 0,
                               nullptr);
        if (r < 0)
            g_access.error = iserrno;
        // A server result above 0 becomes 0, so callers see the same two values as from
        // local_dir_io.
        if (op != am_shutdown)
            return r < 0 ? -1 : 0;
    }
    return local_dir_io(op, buffer, length);
}

}  // namespace quo
