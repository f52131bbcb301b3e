/*
 * Runs a single-threaded poll loop that accepts connections on a loopback port, reads one request
 * at a time from each and answers it from files under a root directory. A connection must first
 * pass greet; after that serve_request decodes each message, hands it to a plain driver or to the
 * connection's isam_store, and encodes the reply. Either step returns false to end the connection,
 * and end_connection then undoes its open work. Configured faults are applied around this path,
 * before the operation, after it, or on the encoded reply. The seen_ list is the one thing shared
 * with callers on other threads and is guarded by seen_mutex_, while the drivers pass errors and
 * positions through the process-wide iserrno and global_pos.
 */
#include "remote/server/test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "data/access/am.h"
#include "data/access/plainfile.h"
#include "data/access/remote_wire.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "printmgr/access/spool_access.h"
#include "remote/server/isam_store.h"

namespace quo::testing {

using namespace wire;

namespace {

// The limit becomes an absolute deadline covering a whole handshake or a whole request with its
// reply. The loop serves one connection at a time, so a client that stalls in mid-message holds up
// the others for up to this long.
constexpr long long io_wait_ms = 10000;  // a request's bytes come in one write: a long wait is a fault

// A file the connection has open: by one of the system's drivers (fd) or
// in the indexed store (isam).
struct open_file {
    char letter = 0;
    int fd = -1;
    // Tested with >= 0 by the later requests to choose between the store and the drivers, so it
    // must stay -1 for a plain file.
    int isam = -1;
    int reclen = 0;
    std::vector<key_desc> keys;
};

// Chooses the store for open, erase and exists, where there is a letter but no open file to look
// at yet.
bool is_indexed(char letter) { return letter == 'I' || letter == 'D'; }
// The print manager's methods: reads answered with a count, closes and
// information through the method itself.
bool is_spool(char letter) { return letter == spool_letter || letter == listing_letter; }

// The system's driver for a request letter; E keeps lines as they come.
int plain_driver(char letter, int op, uint32_t flags, int fd, void* buffer, int reclen)
{
    // Set on each call made through here, whatever flags the client sent.
    flags |= amf::local_only;
    switch (letter) {
    case 'T': return text_file_io(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    case 't': return text_file_io_raw(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    case 'E': return text_line_io(text_lines, op, flags, fd, buffer, reclen, 0);
    case 'C': return dat_file_io(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    case 'S': return seq_file_io(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    case spool_letter: return spool_io(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    case listing_letter: return spool_dir_io(op, flags, fd, buffer, reclen, nullptr, 0, nullptr, 0);
    // An unknown letter fails like a driver would, with the code in iserrno, so the callers need
    // no check of their own.
    default: iserrno = 102; return -1;
    }
}

}  // namespace

// The state of one client, owned by serve_loop and touched by the serving thread alone. An index
// in files is the handle the client holds, and seen_index is its entry in seen_, which stays valid
// because entries are never removed.
struct test_file_server::connection {
    int fd = -1;
    int number = 0;
    connection_faults faults;
    size_t seen_index = 0;
    bool greeted = false;
    int requests = 0;
    // A path as the client sees it, starting at "/" for the root; real_path turns it into one of
    // the file system.
    std::string cwd = "/";
    std::vector<std::unique_ptr<open_file>> files;
    std::unique_ptr<isam_store> isam;
    int temp_counter = 0;
    bool dropped_op = false;
    // A reply held back, and when it goes (0: until the client goes away).
    std::vector<uint8_t> late;
    // -1 while nothing is held back, otherwise a monotonic time in milliseconds.
    long long late_due = -1;
};

test_file_server::test_file_server(server_options options) : options_(std::move(options))
{
    // Port 0 lets the system pick a free port, which is written to port_; a caller can therefore
    // read the port before serving starts.
    listen_fd_ = platform::listen_tcp("127.0.0.1", 0, &port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        wake_[0] = wake_[1] = -1;
}

test_file_server::~test_file_server()
{
    // The thread has to be joined before the descriptors it polls are closed.
    stop();
    platform::close_socket(listen_fd_);
    if (wake_[0] >= 0) {
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
}

void test_file_server::start() { thread_ = std::thread([this] { serve_loop(false); }); }

void test_file_server::stop()
{
    // After a join the thread is no longer joinable, so a second stop, such as the destructor's
    // after an explicit one, does nothing.
    if (thread_.joinable()) {
        char c = 1;
        // The loop may be asleep in poll without a timeout, and this byte makes the pipe readable
        // and wakes it. It has to come before the join, which would otherwise wait forever.
        if (::write(wake_[1], &c, 1) < 0) {
        }
        thread_.join();
    }
}

void test_file_server::run(bool watch_stdin) { serve_loop(watch_stdin); }

std::vector<seen_connection> test_file_server::seen()
{
    // The result is a copy made under the lock, so a test can examine it while the server goes on
    // recording.
    std::lock_guard<std::mutex> lock(seen_mutex_);
    return seen_;
}

// ---- names ---------------------------------------------------------------------

namespace {

// A name the client sent, as a path inside the root; "" when it would leave it.
std::string inside_root(const std::string& root, const std::string& cwd, std::string name)
{
    // Backslashes count as separators too. With cwd "/a/b" the name "..\c" becomes "/a/b/../c" and
    // ends as "/a/c", while "../../../x" finds no part left to drop at its third ".." and gives
    // "".
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string full = name.empty() || name[0] != '/' ? cwd + "/" + name : name;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        // Each turn takes the text up to the next slash or the end. Doubled, leading and trailing
        // slashes give empty parts, which are skipped like ".".
        size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (parts.empty())
                return "";
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string virt;
    for (const std::string& p : parts)
        virt += "/" + p;
    // No parts left means the root itself; it is returned as "/" because "" is the sign of a
    // refused name.
    return virt.empty() ? "/" : virt;
}

// The root is used without a trailing slash: with root "/srv", "/" gives "/srv" and "/a" gives
// "/srv/a".
std::string real_path(const std::string& root, const std::string& virt) { return root + (virt == "/" ? "" : virt); }

std::string body_text(const std::vector<uint8_t>& body, size_t at = 0)
{
    // Keeps the pointer and the length below within the body; an empty body gives an empty text.
    if (at >= body.size())
        return "";
    const char* p = reinterpret_cast<const char*>(body.data() + at);
    // The text ends at its NUL or, when the client sent none, at the end of the body.
    return std::string(p, strnlen(p, body.size() - at));
}

// What an operation leaves for the end of serve_request to encode. The defaults are a success
// without a body, so a case that has nothing to return leaves it untouched.
struct reply {
    int16_t result = 0;
    int16_t error = 0;
    std::vector<uint8_t> body;
};

// An error of 0 is sent as 102, so a failure whose source set no code, such as a failed fstat,
// does not reach the client as -1 with no error.
reply failed(int error) { return {-1, int16_t(error ? error : 102), {}}; }

void add(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

}  // namespace

// ---- the loop ------------------------------------------------------------------

void test_file_server::serve_loop(bool watch_stdin)
{
    std::vector<std::unique_ptr<connection>> conns;
    int count = 0;
    for (;;) {
        // The set is rebuilt on each pass: the listener at 0, the wake pipe at 1, stdin at 2 if
        // watched, then the connections in the order of conns. The tests on fds below rely on
        // these places.
        std::vector<pollfd> fds;
        fds.push_back({listen_fd_, POLLIN, 0});
        fds.push_back({wake_[0], POLLIN, 0});
        if (watch_stdin)
            fds.push_back({0, POLLIN, 0});
        size_t first_conn = fds.size();
        long long now = platform::monotonic_ms();
        int timeout = -1;
        for (auto& c : conns) {
            // a connection with a reply held back is only watched for its end
            fds.push_back({c->fd, POLLIN, 0});
            if (c->late_due > 0) {
                // A due time already past must give 0, since poll takes a negative timeout as no
                // limit. With a reply due at 5000 and now at 5200, left is 0 and not -200. The
                // smallest value among the connections wins.
                long long left = std::max<long long>(0, c->late_due - now);
                timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
            }
        }
        int r = ::poll(fds.data(), fds.size(), timeout);
        if (r < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (watch_stdin && fds[2].revents) {
            char buf[64];
            // Input is read and thrown away; its end or a read error is what stops the loop.
            if (::read(0, buf, sizeof buf) <= 0)
                break;
        }
        // One connection is accepted per pass. Others that are waiting keep the listener readable,
        // so the next poll returns at once for them.
        if (fds[0].revents & POLLIN) {
            int fd = platform::accept_connection(listen_fd_, 0);
            if (fd >= 0) {
                auto c = std::make_unique<connection>();
                c->fd = fd;
                c->number = ++count;
                auto it = options_.per_connection.find(c->number);
                // An entry for this number replaces the general faults as a whole; the two are not
                // merged.
                c->faults = it != options_.per_connection.end() ? it->second : options_.faults;
                {
                    std::lock_guard<std::mutex> lock(seen_mutex_);
                    // The entry is added before the greeting, so a connection that never completes
                    // its handshake is listed as well.
                    c->seen_index = seen_.size();
                    seen_.emplace_back();
                }
                conns.push_back(std::move(c));
            }
        }
        now = platform::monotonic_ms();
        for (size_t i = 0; i < conns.size(); ++i) {
            connection& c = *conns[i];
            short ev = first_conn + i < fds.size() ? fds[first_conn + i].revents : 0;
            bool keep = true;
            if (!c.late.empty()) {
                // Any event counts here, also further bytes from the client: one that sends a new
                // request before its late reply has gone is disconnected.
                if (ev) {
                    // the client went away while the reply was held back
                    keep = false;
                } else if (c.late_due > 0 && now >= c.late_due) {
                    keep = platform::send_all(c.fd, c.late.data(), c.late.size(), now + io_wait_ms) == 0;
                    c.late.clear();
                    c.late_due = -1;
                }
            } else if (ev) {
                keep = c.greeted ? serve_request(c) : greet(c);
            }
            if (!keep) {
                end_connection(c);
                conns.erase(conns.begin() + long(i));
                --i;
            }
        }
    }
    // Connections still open when the loop stops go through the same ending, so their transactions
    // are rolled back and they are marked as ended.
    for (auto& c : conns)
        end_connection(*c);
}

void test_file_server::end_connection(connection& c)
{
    // An ended connection's transaction is rolled back, its files closed.
    if (c.isam)
        c.isam->rollback();
    for (auto& f : c.files)
        if (f && f->fd >= 0)
            ::close(f->fd);
    c.files.clear();
    // Released after the rollback, which needs the store's database connection.
    c.isam.reset();
    platform::close_socket(c.fd);
    std::lock_guard<std::mutex> lock(seen_mutex_);
    // Set last, so a test that sees ended knows that the files, the store and the socket have
    // already been let go.
    seen_[c.seen_index].ended = true;
}

bool test_file_server::greet(connection& c)
{
    // One deadline covers all parts of the handshake, not each read.
    long long deadline = platform::monotonic_ms() + io_wait_ms;
    std::vector<uint8_t> hello;
    // Reads exactly n bytes and also appends them to hello, which so ends up holding the handshake
    // in its wire form, length words included.
    auto take = [&](size_t n, std::vector<uint8_t>& out) {
        out.resize(n);
        if (n && platform::receive_all(c.fd, out.data(), n, deadline) < 0)
            return false;
        hello.insert(hello.end(), out.begin(), out.end());
        return true;
    };
    auto take_text = [&](std::string& text) {
        std::vector<uint8_t> len, chars;
        // A text is a two-byte length and that many characters. A length of 0 is valid and reads
        // nothing more.
        if (!take(2, len) || !take(get_u16(len.data()), chars))
            return false;
        text.assign(chars.begin(), chars.end());
        return true;
    };
    std::vector<uint8_t> word;
    std::string login, product, host;
    // The order of the reads is the wire order: the greeting word, login, product, host. A
    // handshake cut short ends the connection and leaves these fields of its seen entry empty.
    if (!take(2, word) || !take_text(login) || !take_text(product) || !take_text(host))
        return false;
    {
        // Recorded before the decision, so tests can also inspect a handshake that is then
        // refused.
        std::lock_guard<std::mutex> lock(seen_mutex_);
        seen_connection& s = seen_[c.seen_index];
        s.hello = hello;
        s.greeting = get_u16(word.data());
        s.login = login;
        s.host = host;
    }
    bool accepted = product == product_token &&
                    (options_.logins.empty() ||
                     std::find(options_.logins.begin(), options_.logins.end(), login) != options_.logins.end());
    uint8_t status[2];
    put_u16(status, accepted ? 0 : 1);
    // A refused client still gets its status word of 1 before the connection closes.
    if (platform::send_all(c.fd, status, 2, deadline) < 0 || !accepted)
        return false;
    c.greeted = true;
    return true;
}

// ---- requests --------------------------------------------------------------------

namespace {

// A read's answer: the position, then the record or its listed fields.
reply read_answer(const uint8_t* record, int reclen, const std::vector<field_pair>& pairs)
{
    reply r;
    add(r.body, global_pos.bytes, position_size);
    if (pairs.empty())
        add(r.body, record, size_t(reclen));
    for (const field_pair& p : pairs)
        add(r.body, record + p.offset, p.length);
    return r;
}

void put_isam_position(int64_t id)
{
    // The id fills the first eight bytes and the rest is zeroed, so nothing of an earlier position
    // is sent along. isam_position reads it back the same way, and the byte order is the machine's
    // own.
    std::memset(&global_pos, 0, sizeof global_pos);
    std::memcpy(global_pos.bytes, &id, sizeof id);
}

int64_t isam_position()
{
    int64_t id;
    std::memcpy(&id, global_pos.bytes, sizeof id);
    return id;
}

}  // namespace

// Returning false ends the connection and is kept for malformed messages, failed transfers and
// intended faults. An operation that merely fails is answered through failed and returns true, so
// the client can go on.
bool test_file_server::serve_request(connection& c)
{
    long long deadline = platform::monotonic_ms() + io_wait_ms;
    uint8_t head[request_header_size];
    if (platform::receive_all(c.fd, head, sizeof head, deadline) < 0)
        return false;
    request_header h = decode_request_header(head);
    // The sign of the length tells the form and its magnitude the bytes to read: 40 is a plain
    // body of 40 bytes, -40 is 40 bytes of run-length data to be expanded.
    int n = h.length < 0 ? -int(h.length) : h.length;
    std::vector<uint8_t> raw(static_cast<size_t>(n)), body;
    if (n && platform::receive_all(c.fd, raw.data(), raw.size(), deadline) < 0)
        return false;
    if (h.length < 0) {
        // The expanded size is not in the header, so expansion gets a buffer of 65536 bytes, which
        // is then cut to what was produced.
        body.resize(65536);
        int got = rle_expand(raw.data(), n, body.data(), int(body.size()));
        if (got < 0)
            return false;
        body.resize(size_t(got));
    } else {
        body = std::move(raw);
    }
    // Counts from 1, so a fault field left at its default of 0 matches no request.
    int number = ++c.requests;
    {
        std::lock_guard<std::mutex> lock(seen_mutex_);
        // Recorded before the faults are applied, so a dropped request still shows up, with its
        // reply size left at 0.
        seen_[c.seen_index].requests.push_back(h.op);
        seen_[c.seen_index].flags.push_back(h.flags);
        seen_[c.seen_index].request_bytes.push_back(request_header_size + n);
        seen_[c.seen_index].reply_bytes.push_back(0);
    }
    const connection_faults& f = c.faults;
    // Gets no reply: ending the connection already closes all its files and rolls back.
    if (h.op == am_close_all)
        return false;
    const bool drop = f.drop_after == number || (f.drop_op && f.drop_op == h.op && !c.dropped_op);
    if (drop && !f.drop_done)
        return false;

    // Made at the first request that gets this far, so the cases below can use the store without a
    // check.
    if (!c.isam)
        c.isam = std::make_unique<isam_store>();
    const std::string& root = options_.root;
    uint32_t flags = h.flags;
    // Null for a negative handle, one past the end, or one whose file has been closed.
    open_file* of = h.handle >= 0 && size_t(h.handle) < c.files.size() ? c.files[size_t(h.handle)].get() : nullptr;
    auto bad_handle = [&] { return failed(101); };
    reply out;
    // Shared by the whole process; without the reset, a failure that sets no code would report an
    // error from earlier work.
    iserrno = 0;

    switch (h.op) {
    case am_open: {
        if (body.size() < 8)
            return false;
        auto file = std::make_unique<open_file>();
        file->letter = char(get_u16(body.data()));
        file->reclen = get_u16(body.data() + 2);
        int kbytes = get_u16(body.data() + 4), nbytes = get_u16(body.data() + 6);
        // The body is four two-byte words, the key descriptions and the name, and the sizes must
        // add up exactly.
        if (body.size() != size_t(8 + kbytes + nbytes))
            return false;
        for (int at = 0, k = 0; at < kbytes && k < h.keyno; ++k) {
            const uint8_t* p = body.data() + 8 + at;
            // A description is 4 bytes plus 6 for each unit of the count at its offset 2, so a
            // count of 2 takes 16 bytes. The loop ends at the announced number of keys or the end
            // of the key bytes.
            int size = 4 + 6 * get_s16(p + 2);
            key_desc kd;
            if (decode_key_desc(p, size, file->reclen, kd) < 0)
                return false;
            file->keys.push_back(kd);
            at += size;
        }
        std::string name(reinterpret_cast<const char*>(body.data() + 8 + kbytes), size_t(nbytes));
        std::string virt = inside_root(root, c.cwd, name);
        if (virt.empty()) {
            out = failed(13);
            break;
        }
        int r;
        if (is_indexed(file->letter)) {
            r = c.isam->open(real_path(root, virt), file->reclen, file->keys, flags & amf::create);
            file->isam = r;
            iserrno = c.isam->error();
        } else {
            std::string path = real_path(root, virt);
            // For an open the buffer argument carries the path, and the result is the descriptor
            // for all later calls.
            r = plain_driver(file->letter, am_open, flags, 0, path.data(), file->reclen);
            file->fd = r;
        }
        if (r < 0) {
            out = failed(iserrno);
            break;
        }
        // Added only after success, so a failed open uses up no handle.
        c.files.push_back(std::move(file));
        out.result = int16_t(c.files.size() - 1);
        break;
    }
    case am_close:
        if (!of)
            out = bad_handle();
        else {
            if (of->isam >= 0)
                c.isam->close(of->isam);
            else if (is_spool(of->letter))
                plain_driver(of->letter, am_close, flags, of->fd, nullptr, of->reclen);
            else
                ::close(of->fd);
            // The slot is emptied but stays in place: erasing it would shift the handles of the
            // files opened after it.
            c.files[size_t(h.handle)].reset();
        }
        break;
    case am_start:
    case am_read:
    case am_reread: {
        if (!of) {
            out = bad_handle();
            break;
        }
        // the field list, then the key value
        std::vector<field_pair> pairs;
        const uint8_t* key = nullptr;
        if (!body.empty()) {
            int used = decode_field_list(body.data(), int(body.size()), pairs);
            if (used < 0)
                return false;
            if (size_t(used) < body.size())
                key = body.data() + used;
        }
        // The spare 4096 bytes are for lines of letter E, which are read with that limit instead
        // of the record length. The zeros fill whatever a shorter read leaves over.
        std::vector<uint8_t> record(size_t(std::max(of->reclen, 1)) + 4096, 0);
        int r;
        if (of->isam >= 0) {
            int keyno = of->letter == 'D' ? 0 : h.keyno;
            r = h.op == am_start    ? c.isam->start(of->isam, flags, keyno, key)
                : h.op == am_reread ? c.isam->reread(of->isam, record.data())
                                    : c.isam->read(of->isam, flags, keyno, key, record.data());
            iserrno = c.isam->error();
            int64_t id;
            // A start moves to a place without returning a record, so only a read or reread
            // publishes a position for the answer below.
            if (r == 0 && h.op != am_start && c.isam->position(of->isam, id) == 0)
                put_isam_position(id);
        } else {
            r = plain_driver(of->letter, h.op, flags, of->fd, record.data(), of->letter == 'E' ? 4096 : of->reclen);
        }
        if (r < 0) {
            out = failed(iserrno);
            break;
        }
        if (h.op == am_start)
            break;
        // The listing method's answer is text, so the length of that text replaces its result as
        // the count sent.
        if (of->letter == listing_letter)
            r = int(strnlen(reinterpret_cast<const char*>(record.data()), record.size()));
        // These records vary in length: the result is the byte count and only those bytes follow
        // the position. The other letters answer with result 0 and the full record length or the
        // listed fields.
        if (of->letter == 'E' || is_spool(of->letter)) {
            out.result = int16_t(r);
            add(out.body, global_pos.bytes, position_size);
            add(out.body, record.data(), size_t(r));
        } else {
            out = read_answer(record.data(), of->reclen, pairs);
        }
        break;
    }
    case am_write: {
        if (!of) {
            out = bad_handle();
            break;
        }
        int r;
        if (of->isam >= 0) {
            r = c.isam->write(of->isam, body.data());
            iserrno = c.isam->error();
            int64_t id;
            if (r == 0 && c.isam->position(of->isam, id) == 0)
                put_isam_position(id);
            else if (r == 0)
                std::memset(&global_pos, 0, sizeof global_pos);
        } else {
            r = plain_driver(of->letter, am_write, flags, of->fd, body.data(), int(body.size()));
        }
        if (r < 0)
            out = failed(iserrno);
        else
            add(out.body, global_pos.bytes, position_size);
        break;
    }
    case am_rewrite: {
        if (!of) {
            out = bad_handle();
            break;
        }
        std::vector<field_pair> pairs;
        int used = decode_field_list(body.data(), int(body.size()), pairs);
        if (used < 0)
            return false;
        std::vector<uint8_t> record(size_t(of->reclen), 0);
        std::vector<std::pair<int, int>> listed;
        const uint8_t* p = body.data() + used;
        if (pairs.empty())
            std::memcpy(record.data(), p, std::min(record.size(), body.size() - size_t(used)));
        for (const field_pair& fp : pairs) {
            // The values come packed in list order and are spread to their own offsets. With the
            // pairs (10,4) and (0,2), the first four bytes go to offset 10 and the next two to
            // offset 0. The other bytes stay zero, and listed tells the store which ones count.
            std::memcpy(record.data() + fp.offset, p, fp.length);
            p += fp.length;
            listed.emplace_back(fp.offset, fp.length);
        }
        int r;
        if (of->isam >= 0) {
            r = c.isam->rewrite(of->isam, record.data(), listed);
            iserrno = c.isam->error();
        } else {
            // the sequential method merges a list of big-endian pairs after a 2-byte head
            r = seq_file_io(am_rewrite, flags | amf::local_only, of->fd, record.data(), of->reclen, nullptr, 0,
                            nullptr, pairs.empty() ? 0 : intptr_t(body.data()));
            if (of->letter != 'S')
                r = -1, iserrno = 102;
        }
        if (r < 0)
            out = failed(iserrno);
        break;
    }
    case am_delete:
        if (!of)
            out = bad_handle();
        else if (of->isam < 0)
            out = failed(102);
        else if (c.isam->remove(of->isam) < 0)
            out = failed(c.isam->error());
        break;
    case am_release:
        // An unknown handle or an indexed file has nothing to release here and is answered as a
        // success.
        if (of && of->isam < 0 && plain_driver(of->letter, am_release, flags, of->fd, nullptr, of->reclen) < 0)
            out = failed(iserrno);
        break;
    case am_erase:
    case am_exists: {
        std::string virt = inside_root(root, c.cwd, body_text(body));
        // There is no open file for these two operations, so the header's flags field carries the
        // file's letter. That is why the driver below is not given h.flags.
        char letter = char(h.flags);
        if (virt.empty()) {
            out = failed(13);
            break;
        }
        int r;
        std::string path = real_path(root, virt);
        if (is_indexed(letter)) {
            r = h.op == am_erase ? c.isam->erase(path) : c.isam->exists(path);
            iserrno = c.isam->error();
        } else {
            r = plain_driver(letter, h.op, amf::local_only, 0, path.data(), 0);
        }
        if (r < 0)
            out = failed(iserrno);
        break;
    }
    // The sign of keyno selects the answer: above 0 the description of that key, 0 the file
    // information, below 0 the status record.
    case am_info: {
        if (!of) {
            out = bad_handle();
            break;
        }
        am_info_rec info{};
        key_desc kd{};
        int r;
        if (of->isam >= 0) {
            r = c.isam->info(of->isam, h.keyno, info, kd);
            iserrno = c.isam->error();
        } else if (h.keyno > 0) {
            // Plain files have no keys to describe.
            r = -1;
            iserrno = 102;
        } else if (h.keyno < 0 && of->letter == spool_letter) {
            spool_file_info spool_info;
            r = spool_io(am_info, amf::local_only, of->fd, &spool_info, of->reclen, nullptr, -1, nullptr, 0);
            if (r == 0) {
                file_status st;
                info_to_status(spool_info, st);
                out.body.resize(file_status_size);
                encode_file_status(st, out.body.data());
            }
        } else if (h.keyno < 0) {
            struct stat st;
            r = ::fstat(of->fd, &st);
            info = {0, int16_t(of->reclen), 0, int32_t(st.st_size)};
        } else {
            r = plain_driver(of->letter, am_info, flags, of->fd, &info, of->reclen);
        }
        if (r < 0) {
            out = failed(iserrno);
            break;
        }
        if (h.keyno > 0) {
            out.body.resize(size_t(key_desc_bytes(&kd, 1)));
            encode_key_descs(&kd, 1, out.body.data());
        } else if (h.keyno < 0 && of->letter == spool_letter) {
            // encoded above
        } else if (h.keyno < 0) {
            file_status st{};
            st.words[1] = uint16_t(of->reclen);
            st.longs[0] = uint32_t(info.count);
            std::snprintf(st.text, sizeof st.text, "%s", "open");
            out.body.resize(file_status_size);
            encode_file_status(st, out.body.data());
        } else {
            out.body.resize(file_info_size);
            encode_file_info(info, out.body.data());
        }
        break;
    }
    case am_get_pos: {
        if (!of) {
            out = bad_handle();
            break;
        }
        int r;
        if (of->isam >= 0) {
            int64_t id;
            r = c.isam->position(of->isam, id);
            iserrno = c.isam->error();
            if (r == 0)
                put_isam_position(id);
        } else {
            r = plain_driver(of->letter, am_get_pos, flags, of->fd, nullptr, of->reclen);
        }
        if (r < 0)
            out = failed(iserrno);
        else
            add(out.body, global_pos.bytes, position_size);
        break;
    }
    case am_goto_pos:
    case am_set_pos: {
        if (!of || body.size() != size_t(position_size)) {
            out = bad_handle();
            break;
        }
        std::memcpy(global_pos.bytes, body.data(), position_size);
        int r;
        std::vector<uint8_t> record(size_t(std::max(of->reclen, 1)), 0);
        if (of->isam >= 0) {
            // Only go_to brings the record back; set_position moves without reading, and its reply
            // has no body.
            r = h.op == am_goto_pos ? c.isam->go_to(of->isam, isam_position(), record.data())
                                    : c.isam->set_position(of->isam, isam_position());
            iserrno = c.isam->error();
            if (r == 0 && h.op == am_goto_pos)
                add(out.body, record.data(), record.size());
        } else {
            r = plain_driver(of->letter, h.op, flags, of->fd, nullptr, of->reclen);
        }
        if (r < 0)
            out = failed(iserrno);
        break;
    }
    case am_shutdown:
        // The connection stays open, and the reply is a success whatever the rollback gives.
        c.isam->rollback();
        break;
    case am_begin:
    case am_commit:
    case am_rollback: {
        int r = h.op == am_begin ? c.isam->begin() : h.op == am_commit ? c.isam->commit() : c.isam->rollback();
        if (r < 0)
            out = failed(c.isam->error());
        break;
    }
    case am_chdir: {
        std::string virt = inside_root(root, c.cwd, body_text(body));
        struct stat st;
        // A refused name, a missing path and a path that is no directory all give error 2, and the
        // working directory is then left as it was.
        if (virt.empty() || ::stat(real_path(root, virt).c_str(), &st) < 0 || !S_ISDIR(st.st_mode))
            out = failed(2);
        else
            c.cwd = virt;
        break;
    }
    case op_working_dir:
        // The length includes the closing NUL, as for the other texts sent below.
        add(out.body, c.cwd.c_str(), c.cwd.size() + 1);
        break;
    case op_get_env:
        if (body_text(body) == "QUOLAN" && !options_.install_root.empty())
            add(out.body, options_.install_root.c_str(), options_.install_root.size() + 1);
        else
            out = failed(2);
        break;
    case am_trans_state: {
        out.result = f.lock_own;
        uint8_t state[2];
        put_u16(state, uint16_t(f.lock_state));
        add(out.body, state, 2);
        // Cut to max_reason characters before the NUL is added.
        std::string reason = f.lock_reason.substr(0, max_reason);
        add(out.body, reason.c_str(), reason.size() + 1);
        break;
    }
    case am_server_level:
        out.result = f.level;
        break;
    case am_temp_name: {
        // The connection's number keeps the names of different clients apart and the counter those
        // of one client: the second connection's first name is "tmp2_1".
        std::string name = "tmp" + std::to_string(c.number) + "_" + std::to_string(++c.temp_counter);
        add(out.body, name.c_str(), name.size() + 1);
        break;
    }
    default:
        out = failed(102);
        break;
    }

    if (drop)
        return false;  // carried out; the reply is lost with the connection
    std::vector<uint8_t> bytes(reply_header_size);
    std::vector<uint8_t> packed(out.body.size());
    int len = rle_compress(out.body.data(), int(out.body.size()), packed.data());
    // A compressed body is announced by a negated length, the same convention as for requests. Any
    // result that is not positive sends the body as it is.
    if (len > 0) {
        encode_reply_header({out.result, out.error, int16_t(-len)}, bytes.data());
        add(bytes, packed.data(), size_t(len));
    } else {
        encode_reply_header({out.result, out.error, int16_t(out.body.size())}, bytes.data());
        add(bytes, out.body.data(), out.body.size());
    }
    // Works on the finished bytes, so a test can damage the header or the compressed form, and the
    // size recorded below is the one after the change.
    if (f.mutate_request == number && f.mutate)
        f.mutate(bytes);
    {
        std::lock_guard<std::mutex> lock(seen_mutex_);
        seen_[c.seen_index].reply_bytes.back() = int(bytes.size());
    }
    if (f.late_request == number) {
        // Returning true keeps the connection alive, and serve_loop sends the held bytes when they
        // are due. A request that is held back does not reach the reset fault below.
        c.late = bytes;
        c.late_due = f.late_ms < 0 ? 0 : platform::monotonic_ms() + f.late_ms;
        return true;
    }
    if (platform::send_all(c.fd, bytes.data(), bytes.size(), deadline) < 0)
        return false;
    if (f.reset_after == number) {
        // closed with a reset, as a server that went away does
        linger off{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        return false;
    }
    return true;
}

}  // namespace quo::testing
