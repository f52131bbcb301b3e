#include "data/access/remote.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths.h"
#include "base/settings.h"
#include "data/access/am_support.h"
#include "data/access/remote_wire.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/sockets.h"

namespace quo {

using namespace wire;

void reset_remote_state()
{
    for (server_slot& s : remote().slots)
        platform::close_socket(s.socket);
    remote() = remote_state{};
    paths().remote_serves_all = false;
}

namespace {

constexpr int max_host = 39;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The whole seconds a reply may take: QUOSERVERTIMEOUT, 60 by default.
long long reply_deadline()
{
    const char* v = platform::get_env("QUOSERVERTIMEOUT");
    long secs = v && *v ? std::atol(v) : 0;
    if (secs <= 0)
        secs = 60;
    return platform::monotonic_ms() + secs * 1000;
}

// The server's port: QUOSERVERPORT when set, else the "quoserver" service,
// else 6996.
int server_port()
{
    const char* v = platform::get_env("QUOSERVERPORT");
    if (v && *v) {
        long p = std::atol(v);
        if (p > 0 && p < 65536)
            return int(p);
    }
    int p = platform::service_port(service_name);
    return p > 0 ? p : default_port;
}

// The exchange holds signals, so that an interrupt never cuts a request or
// its reply in half; the hold ends before any fatal report.
struct exchange_hold {
    bool mine = false;
    exchange_hold()
    {
        if (!alarms().held) {
            hold_signals();
            mine = true;
        }
    }
    void release()
    {
        if (mine)
            enable_interrupts();
        mine = false;
    }
    ~exchange_hold() { release(); }
};

void drop_connection(server_slot& s)
{
    platform::close_socket(s.socket);
    s.socket = -2;
    s.in_transaction = false;
}

// A connection that broke, or a reply that does not fit its request: the
// slot is closed and marked failed, and the run ends with the fatal report.
[[noreturn]] void connection_lost(server_slot& s, exchange_hold& hold, const char* what, int error)
{
    drop_connection(s);
    hold.release();
    errno = error;
    iserrno = error;
    report_system_io_error(what, error);
}

// One request out: the header and the body in one write, the body
// compressed when that makes it shorter. 0, or -1 with errno.
int send_request(server_slot& s, request_header h, const std::vector<uint8_t>& body, long long deadline)
{
    std::vector<uint8_t> out(size_t(request_header_size) + body.size());
    int n = int(body.size());
    int packed = n > 0 ? rle_compress(body.data(), n, out.data() + request_header_size) : -1;
    if (packed > 0) {
        h.length = int16_t(-packed);
        out.resize(size_t(request_header_size + packed));
    } else {
        h.length = int16_t(n);
        if (n)
            std::memcpy(out.data() + request_header_size, body.data(), size_t(n));
    }
    encode_request_header(h, out.data());
    return platform::send_all(s.socket, out.data(), out.size(), deadline);
}

// One reply in, its body expanded: at most bound bytes (an encoded body is
// shorter than what it stands for). 0; -1 with errno for a connection that
// broke or timed out, EPROTO for a body that does not keep to the bound.
int receive_reply(server_slot& s, int bound, reply_header& h, std::vector<uint8_t>& body, long long deadline)
{
    uint8_t head[reply_header_size];
    if (platform::receive_all(s.socket, head, sizeof head, deadline) < 0)
        return -1;
    h = decode_reply_header(head);
    body.clear();
    int n = h.length < 0 ? -int(h.length) : h.length;
    if (n > bound) {
        errno = EPROTO;
        return -1;
    }
    if (n == 0)
        return 0;
    std::vector<uint8_t> raw(static_cast<size_t>(n));
    if (platform::receive_all(s.socket, raw.data(), raw.size(), deadline) < 0)
        return -1;
    if (h.length > 0) {
        body = std::move(raw);
        return 0;
    }
    body.resize(size_t(bound));
    int got = rle_expand(raw.data(), n, body.data(), bound);
    if (got < 0) {
        errno = EPROTO;
        return -1;
    }
    body.resize(size_t(got));
    return 0;
}

// A request and its reply without ending the run on failure, for the
// connection's own steps: 0 with the reply, or -1 with errno.
int plain_exchange(server_slot& s, const request_header& h, const std::vector<uint8_t>& body, int bound,
                   reply_header& reply, std::vector<uint8_t>& answer)
{
    long long deadline = reply_deadline();
    if (send_request(s, h, body, deadline) < 0)
        return -1;
    return receive_reply(s, bound, reply, answer, deadline);
}

// A NUL-ended text of at most max characters filling the body exactly.
bool is_text_body(const std::vector<uint8_t>& body, size_t max)
{
    if (body.empty() || body.back() != 0)
        return false;
    size_t len = strnlen(reinterpret_cast<const char*>(body.data()), body.size());
    return len == body.size() - 1 && len <= max;
}


// ---- connecting ------------------------------------------------------------

std::string get_host_name() { return platform::canonical_host_name(); }

void put_text16(std::vector<uint8_t>& out, const std::string& text)
{
    uint8_t len[2];
    put_u16(len, uint16_t(text.size()));
    out.insert(out.end(), len, len + 2);
    out.insert(out.end(), text.begin(), text.end());
}

// The 21 attempts of a connection to a resolved address: a count starts at
// 20 and drops after every failed attempt; while it has bit 4 set the next
// attempt follows at once, else after a pause of a second. The descriptor,
// -1 with errno when every attempt failed.
int tcp_connect(const platform::host_address& a, int port)
{
    for (int count = 20;;) {
        int fd = platform::connect_tcp(a, port, remote().connect_timeout_ms);
        if (fd >= 0)
            return fd;
        int e = errno;
        if (--count < 0) {
            errno = e;
            return -1;
        }
        if (!(count & 0x10) && remote().sleep)
            remote().sleep(1);
        errno = e;
    }
}

// A failed step of a connection: close all when the handshake had passed,
// the socket closed, the slot marked failed, and the fatal report. A
// failure without an errno (a host the resolver does not know) is reported
// with its own text, "Host name lookup failed - " and the resolver's words.
[[noreturn]] void connect_failed(server_slot& s, bool greeted, const char* stage, int error,
                                 const std::string& lookup_failure = {})
{
    if (greeted && s.socket >= 0) {
        request_header h;
        h.op = am_close_all;
        send_request(s, h, {}, reply_deadline());
    }
    drop_connection(s);
    char what[120];
    std::snprintf(what, sizeof what, "SERVER %s CONNECTION (%s)", s.host.c_str(), stage);
    if (!lookup_failure.empty())
        report_io_error_text(what, ("Host name lookup failed - " + lookup_failure).c_str());
    errno = error;
    iserrno = error;
    if (error >= 10000)
        report_io_error(what, nullptr, error, false);
    report_system_io_error(what, error);
}

int connect_slot(const std::string& address, bool is_default)
{
    remote_state& r = remote();
    int slot = -1;
    for (int i = 0; i < max_servers && slot < 0; ++i)
        if (r.slots[i].socket == -1)
            slot = i;
    if (slot < 0) {
        errno = iserrno = 10009;
        return -1;
    }
    size_t colon = address.find(':');
    std::string host = address.substr(0, std::min<size_t>(colon, max_host));
    std::string dir = colon == std::string::npos ? "" : address.substr(colon + 1, max_path_text);
    // The host is looked up once: its canonical name is the slot's, its
    // address the one connected to.
    platform::host_address a;
    std::string lookup_failure;
    const bool resolved = platform::resolve_host(host.c_str(), a, &lookup_failure) == 0;
    if (resolved && !a.canonical.empty())
        host = a.canonical.substr(0, max_host);
    server_slot& s = r.slots[slot];
    s = server_slot{};
    s.host = host;
    if (slot == 0)
        r.report_host = host;

    // connect
    if (!resolved) {
        s.socket = -1;
        connect_failed(s, false, "connect", 0, lookup_failure);
    }
    int fd = tcp_connect(a, server_port());
    if (fd < 0) {
        s.socket = -1;
        connect_failed(s, false, "connect", errno);
    }
    s.socket = fd;
    exchange_hold hold;
    r.current = slot;

    // user validation: greeting, login, product, this machine
    std::vector<uint8_t> hello(2);
    put_u16(hello.data(), is_default && slot == 0 ? greeting_default : greeting_other);
    std::string login = get_login_name();
    put_text16(hello, login.empty() ? "guest" : login);
    put_text16(hello, product_token);
    std::string me = get_host_name();
    put_text16(hello, me.substr(0, me.find('.')));
    uint8_t status[2];
    if (platform::send_all(fd, hello.data(), hello.size(), reply_deadline()) < 0 ||
        platform::receive_all(fd, status, 2, reply_deadline()) < 0) {
        hold.release();
        connect_failed(s, false, "user validation", errno);
    }
    if (get_u16(status) != 0) {
        hold.release();
        connect_failed(s, false, "user validation", EACCES);
    }

    reply_header reply;
    std::vector<uint8_t> answer;
    // CHDIR
    if (!dir.empty()) {
        std::string name = server_file_name(slot, dir.c_str());
        std::vector<uint8_t> body(name.begin(), name.end());
        body.push_back(0);
        request_header h;
        h.op = am_chdir;
        if (plain_exchange(s, h, body, 0, reply, answer) < 0 || reply.result < 0) {
            int e = reply.result < 0 ? reply.error : errno;
            hold.release();
            connect_failed(s, true, "CHDIR", e ? e : 102);
        }
    }
    // CHECK SERVER LEVEL: the answer may carry only the client's level bits
    request_header h;
    h.op = am_server_level;
    h.flags = uint16_t(((uint32_t(slot + 1) << 28) + client_level) & 0xFFFF);
    if (plain_exchange(s, h, {}, 0, reply, answer) < 0 || reply.result < 0 || (reply.result & ~client_level)) {
        hold.release();
        connect_failed(s, true, "CHECK SERVER LEVEL", 10008);
    }
    s.level = reply.result;
    if (is_default) {
        r.state = 1;
        paths().remote_serves_all = true;
    }
    return slot;
}

// The slot whose host is the name (then its resolved name); -1 when none.
int find_slot(const std::string& host)
{
    const remote_state& r = remote();
    for (int i = 0; i < max_servers; ++i)
        if (r.slots[i].socket != -1 && r.slots[i].host == host)
            return i;
    platform::host_address a;
    if (platform::resolve_host(host.c_str(), a) < 0)
        return -1;
    std::string canonical = a.canonical.substr(0, max_host);
    for (int i = 0; i < max_servers; ++i)
        if (r.slots[i].socket != -1 && r.slots[i].host == canonical)
            return i;
    return -1;
}

// The host part of a name host:path; "" when the name has none (a host has
// at least two characters and no separator).
std::string host_part(const char* name)
{
    const char* colon = name ? std::strchr(name, ':') : nullptr;
    if (!colon || colon - name < 2)
        return "";
    for (const char* p = name; p < colon; ++p)
        if (is_separator(*p))
            return "";
    return std::string(name, size_t(std::min<ptrdiff_t>(colon - name, max_host)));
}

// ---- request bodies ------------------------------------------------------

// The pairs of every field of a definition; false when one lies outside
// the record.
bool object_pairs(const uint8_t* def, int reclen, std::vector<field_pair>& pairs)
{
    pairs.clear();
    bool inside = true;
    if (def)
        for_each_object_field(def, [&](uint32_t, uint32_t off, uint32_t len) {
            inside = len > 0 && off + len <= uint32_t(reclen);
            pairs.push_back({uint16_t(off), uint16_t(len)});
            return inside;
        });
    return inside;
}

// The pairs of a rewrite's field list; false when one lies outside the
// record.
bool list_pairs(const uint8_t* def, intptr_t list, int reclen, std::vector<field_pair>& pairs)
{
    pairs.clear();
    bool inside = true;
    if (list)
        for_each_listed_field(def, list, [&](uint32_t off, uint32_t len) {
            inside = off + len <= uint32_t(reclen);
            pairs.push_back({uint16_t(off), uint16_t(len)});
            return inside;
        });
    return inside;
}

int pairs_size(const std::vector<field_pair>& pairs)
{
    int n = 0;
    for (const field_pair& p : pairs)
        n += p.length;
    return n;
}

void append(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void append_u16(std::vector<uint8_t>& out, uint16_t v)
{
    uint8_t b[2];
    put_u16(b, v);
    append(out, b, 2);
}

void append_name(std::vector<uint8_t>& out, const std::string& name, bool nul)
{
    append(out, name.data(), name.size());
    if (nul)
        out.push_back(0);
}

// What a request needs to check its reply: the largest body, and for the
// reads the field list their record comes back in.
struct request_plan {
    std::vector<uint8_t> body;
    int bound = 0;                   // largest reply body
    std::vector<field_pair> pairs;   // the read's field list
    bool failed = false;
};

void fail_plan(request_plan& plan, int error)
{
    plan.failed = true;
    iserrno = error;
    errno = error;
}

request_plan plan_request(int slot, int letter, int op, uint32_t flags, void* buffer, int length,
                          const key_desc* keys, int keyno, intptr_t field_list, const uint8_t* def)
{
    request_plan plan;
    auto* rec = static_cast<uint8_t*>(buffer);
    std::vector<uint8_t>& body = plan.body;
    switch (op) {
    case am_open: {
        std::string name = server_file_name(slot, static_cast<const char*>(buffer));
        int nkeys = keys ? keyno : 0;
        for (int k = 0; k < nkeys; ++k)
            if (!key_desc_fits(keys[k], length)) {
                fail_plan(plan, 103);
                return plan;
            }
        int kbytes = key_desc_bytes(keys, nkeys);
        append_u16(body, uint16_t(letter));
        append_u16(body, uint16_t(length));
        append_u16(body, uint16_t(kbytes));
        append_u16(body, uint16_t(name.size()));
        size_t at = body.size();
        body.resize(at + size_t(kbytes));
        encode_key_descs(keys, nkeys, body.data() + at);
        append_name(body, name, false);
        break;
    }
    case am_start:
    case am_read:
    case am_reread: {
        if (!object_pairs(def, length, plan.pairs)) {
            fail_plan(plan, 102);
            return plan;
        }
        bool key_value = keyno > 0 && keys && op != am_reread && !(op == am_read && (flags & direction_flags));
        const key_desc* key = key_value ? &keys[keyno - 1] : nullptr;
        if (key && !key_desc_fits(*key, length)) {
            fail_plan(plan, 103);
            return plan;
        }
        if (def || key) {
            body.resize(size_t(field_list_bytes(plan.pairs)));
            encode_field_list(plan.pairs, body.data());
        }
        for (int i = 0; key && i < key->nparts; ++i)
            append(body, rec + key->parts[i].start, size_t(key->parts[i].length));
        if (op != am_start)
            plan.bound = position_size + (plan.pairs.empty() ? length : pairs_size(plan.pairs));
        break;
    }
    case am_write:
        append(body, rec, size_t(length));
        plan.bound = position_size;
        break;
    case am_rewrite: {
        std::vector<field_pair> pairs;
        if (!list_pairs(def, field_list, length, pairs)) {
            fail_plan(plan, 102);
            return plan;
        }
        body.resize(size_t(field_list_bytes(pairs)));
        encode_field_list(pairs, body.data());
        if (pairs.empty())
            append(body, rec, size_t(length));
        for (const field_pair& p : pairs)
            append(body, rec + p.offset, p.length);
        break;
    }
    case am_erase:
    case am_chdir:
    case am_exists:
        append_name(body, server_file_name(slot, static_cast<const char*>(buffer)), true);
        break;
    case op_get_env:
        append_name(body, static_cast<const char*>(buffer), true);
        plan.bound = max_path_text + 1;
        break;
    case am_goto_pos:
    case am_set_pos:
        append(body, global_pos.bytes, position_size);
        plan.bound = op == am_goto_pos ? std::max(length, 0) : 0;
        break;
    case am_info:
        plan.bound = keyno > 0 ? 4 + 6 * max_key_parts : keyno < 0 ? file_status_size : file_info_size;
        break;
    case am_get_pos:
        plan.bound = position_size;
        break;
    case am_trans_state:
        plan.bound = 2 + max_reason + 1;
        break;
    case op_working_dir:
    case am_temp_name:
        plan.bound = std::max(length, 0);
        break;
    default:
        break;
    }
    if (body.size() > 32767)
        fail_plan(plan, 132);
    return plan;
}

// Reads whose result is a count, with that many bytes after the position:
// a delimited file's line (E), the print manager's report bytes (B) and a
// report directory listing's next name (X).
bool counted_read(int letter) { return letter == 'E' || letter == 'B' || letter == 'X'; }

// The checks of a successful reply; false when it does not fit its request.
bool reply_fits(int letter, int op, int keyno, int length, const request_plan& plan, const reply_header& h,
                const std::vector<uint8_t>& body)
{
    int n = int(body.size());
    // Success is 0, but for an open's handle, a line's length, the server's
    // own lock state and its level.
    bool counts = op == am_open || op == am_trans_state || op == am_server_level ||
                  ((op == am_read || op == am_reread) && counted_read(letter));
    if (!counts && h.result != 0)
        return false;
    switch (op) {
    case am_read:
    case am_reread:
        if (letter == 'E' || letter == 'X')
            return h.result < length && n == position_size + h.result;
        if (letter == 'B')
            return h.result <= length && n == position_size + h.result;
        return n == plan.bound;
    case am_write:
    case am_get_pos:
        return n == position_size;
    case am_info:
        if (keyno > 0) {
            key_desc k;
            return decode_key_desc(body.data(), n, length, k) == 0;
        }
        return n == (keyno < 0 ? file_status_size : file_info_size);
    case am_trans_state:
        return n >= 3 && body.back() == 0 &&
               strnlen(reinterpret_cast<const char*>(body.data() + 2), size_t(n - 2)) == size_t(n - 3);
    case op_get_env:
        return is_text_body(body, max_path_text) && body[0] == '/';
    case op_working_dir:
    case am_temp_name:
        return (op == op_working_dir && n == 0) || is_text_body(body, size_t(std::max(length, 1) - 1));
    default:
        return n <= plan.bound;
    }
}

// A checked reply into the caller's buffer and the global position.
void deliver(int letter, int op, int keyno, void* buffer, const request_plan& plan, const reply_header& h,
             const std::vector<uint8_t>& body)
{
    auto* out = static_cast<uint8_t*>(buffer);
    switch (op) {
    case am_read:
    case am_reread: {
        std::memcpy(global_pos.bytes, body.data(), position_size);
        const uint8_t* rec = body.data() + position_size;
        if (letter == 'E' || letter == 'X') {
            std::memcpy(out, rec, size_t(h.result));
            out[h.result] = 0;
        } else if (letter == 'B') {
            std::memcpy(out, rec, size_t(h.result));
        } else if (plan.pairs.empty()) {
            std::memcpy(out, rec, body.size() - position_size);
        } else {
            for (const field_pair& p : plan.pairs) {
                std::memcpy(out + p.offset, rec, p.length);
                rec += p.length;
            }
        }
        break;
    }
    case am_write:
    case am_get_pos:
        std::memcpy(global_pos.bytes, body.data(), position_size);
        break;
    case am_info:
        if (keyno > 0) {
            key_desc k;
            decode_key_desc(body.data(), int(body.size()), 32767, k);
            std::memcpy(out, &k, sizeof k);
        } else if (keyno < 0) {
            file_status st;
            decode_file_status(body.data(), st);
            std::memcpy(out, &st, sizeof st);
        } else {
            am_info_rec info;
            decode_file_info(body.data(), info);
            std::memcpy(out, &info, sizeof info);
        }
        break;
    default:
        if (!body.empty() && out)
            std::memcpy(out, body.data(), body.size());
        break;
    }
}

}  // namespace

// ---- requests ----------------------------------------------------------------

int server_slot_of(uint32_t flags)
{
    int n = int((flags & amf::server_bits) >> 28);
    return n ? n - 1 : 0;
}

int server_request(int letter, int op, uint32_t flags, int handle, void* buffer, int length, const key_desc* keys,
                   int keyno, intptr_t field_list, const uint8_t* def)
{
    if (op == 5 || op == 6) {
        iserrno = 102;
        return -1;
    }
    remote_state& r = remote();
    int slot = server_slot_of(flags);
    if (slot >= max_servers) {
        iserrno = 125;
        return -1;
    }
    server_slot& s = r.slots[slot];
    if (s.socket < 0) {
        if (op == am_close_all || op == am_shutdown)
            return 0;
        if (slot != 0 || s.socket == -2) {
            iserrno = 125;
            return -1;
        }
        if (server_connect("") < 0)
            return -1;
    }
    r.current = slot;
    request_plan plan = plan_request(slot, letter, op, flags, buffer, length, keys, keyno, field_list, def);
    if (plan.failed)
        return -1;

    request_header h;
    h.op = int16_t(op);
    h.handle = int16_t(handle);
    h.flags = (op == am_erase || op == am_exists || op == am_temp_name) ? uint16_t(letter) : uint16_t(flags);
    h.keyno = int16_t(keyno);
    exchange_hold hold;
    const long long deadline = reply_deadline();
    if (send_request(s, h, plan.body, deadline) < 0)
        connection_lost(s, hold, "SERVER WRITE", errno);

    if (op == am_close_all) {
        // No reply: the connection ends here and the slot is free again.
        errno = 0;
        int result = platform::close_socket(s.socket);
        int e = errno;
        s = server_slot{};
        hold.release();
        errno = e;
        return result;
    }

    reply_header reply;
    std::vector<uint8_t> body;
    if (receive_reply(s, plan.bound, reply, body, deadline) < 0)
        connection_lost(s, hold, "SERVER READ", errno);
    bool ok = reply.result >= 0;
    // A read that failed names its reason (110 at the end of the file): a
    // failure without one would end a reader's loop as if the file ended.
    const bool read = op == am_read || op == am_reread;
    if (reply.result < -1 || (ok && !reply_fits(letter, op, keyno, length, plan, reply, body)) ||
        (read && !ok && reply.error == 0))
        connection_lost(s, hold, "SERVER READ", EPROTO);
    // A handle is the server's for one open file: an open that answers with
    // one this client holds for another file would send that file's records
    // to the other. A closed handle is the client's no more, whatever the
    // answer.
    if (op == am_open && ok && !s.open_handles.insert(reply.result).second)
        connection_lost(s, hold, "SERVER READ", EPROTO);
    if (op == am_close)
        s.open_handles.erase(int16_t(handle));
    if (ok)
        deliver(letter, op, keyno, buffer, plan, reply, body);
    if (op == am_begin && ok)
        s.in_transaction = true;
    if (op == am_commit || op == am_rollback)
        s.in_transaction = false;
    int error = reply.error;
    if (!ok && error == 0)
        error = 102;
    errno = error;
    iserrno = error;
    hold.release();
    errno = error;
    return reply.result;
}

bool forward_call(int letter, int op, uint32_t flags, int handle, void* buffer, int length, const key_desc* keys,
                  int keyno, const uint8_t* def, intptr_t extra, int& result)
{
    if ((letter == 'I' || letter == 'D') && server_provides_rdbms(server_slot_of(flags)))
        return false;
    result = server_request(letter, op, flags, handle, buffer, length, keys, keyno, op == am_rewrite ? extra : 0,
                            def);
    if (op == am_shutdown)
        return false;
    return server_serves_all() || (flags & amf::server_bits);
}

int server_connect(const char* address)
{
    bool is_default = !address || !*address;
    std::string text = is_default ? platform::env_or_empty("QUOSERVER") : address;
    if (text.empty()) {
        if (is_default)
            remote().state = 0;
        errno = iserrno = 10008;
        return -1;
    }
    return connect_slot(text, is_default);
}

const char* connected_server_for_name(const char* name, int* slot)
{
    std::string host = host_part(name);
    if (host.empty())
        return nullptr;
    int found = find_slot(host);
    if (found < 0 || remote().slots[found].socket < 0)
        return nullptr;
    *slot = found;
    return std::strchr(name, ':') + 1;
}

const char* server_for_name(const char* name, int* slot)
{
    std::string host = host_part(name);
    if (host.empty())
        return nullptr;
    int found = find_slot(host);
    if (found < 0) {
        int saved = iserrno;
        found = connect_slot(host, false);
        if (found >= 0)
            iserrno = saved;
    }
    *slot = found;
    return std::strchr(name, ':') + 1;
}

std::string server_file_name(int slot, const char* name)
{
    std::string out = name ? name : "";
    std::string root = found_roots().install_root;
    while (!root.empty() && is_separator(root.back()))
        root.pop_back();
    bool under = !root.empty() && out.size() > root.size() && is_separator(out[root.size()]);
    for (size_t i = 0; under && i < root.size(); ++i)
        if (out[i] != root[i] && !(is_separator(out[i]) && is_separator(root[i])))
            under = false;
    if (under && slot >= 0 && slot < max_servers) {
        server_slot& s = remote().slots[slot];
        if (!s.root_known && s.socket >= 0) {
            // Asked once a connection: request 23 answers into the buffer
            // that holds the variable's name.
            s.root_known = true;
            char value[max_path_text + 1] = "QUOLAN";
            if (server_request('T', op_get_env, uint32_t(slot + 1) << 28, 0, value, sizeof value, nullptr, 0, 0,
                               nullptr) >= 0) {
                s.server_root = value;
                if (s.server_root.back() != '/')
                    s.server_root += '/';
            }
        }
        if (!s.server_root.empty())
            out = s.server_root + out.substr(root.size() + 1);
    }
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// ---- transactions ------------------------------------------------------------

namespace {

// The slots the all-server transaction calls reach.
bool takes_part(int slot)
{
    const remote_state& r = remote();
    return r.slots[slot].socket >= 0 && !(slot == 0 && r.state == 1);
}

int on_every_server(int op)
{
    int result = 0, error = 0;
    for (int i = 0; i < max_servers; ++i)
        if (takes_part(i) && server_request('I', op, uint32_t(i + 1) << 28, 0, nullptr, 0, nullptr, 0, 0, nullptr) < 0) {
            result = -1;
            error = iserrno;
        }
    iserrno = error;
    return result;
}

}  // namespace

int server_begin_all()
{
    for (int i = 0; i < max_servers; ++i) {
        if (!takes_part(i))
            continue;
        if (server_request('I', am_begin, uint32_t(i + 1) << 28, 0, nullptr, 0, nullptr, 0, 0, nullptr) < 0) {
            int error = iserrno;
            for (int j = 0; j < i; ++j)
                if (takes_part(j))
                    server_request('I', am_rollback, uint32_t(j + 1) << 28, 0, nullptr, 0, nullptr, 0, 0, nullptr);
            iserrno = error;
            return -1;
        }
    }
    iserrno = 0;
    return 0;
}

int server_commit_all() { return on_every_server(am_commit); }
int server_rollback_all() { return on_every_server(am_rollback); }

bool server_serves_all() { return remote().state == 1; }

bool servers_connected()
{
    for (const server_slot& s : remote().slots)
        if (s.socket >= 0)
            return true;
    return false;
}

bool servers_in_transaction()
{
    for (const server_slot& s : remote().slots)
        if (s.socket >= 0 && s.in_transaction)
            return true;
    return false;
}

bool server_provides_rdbms(int slot)
{
    if (slot < 0 || slot >= max_servers)
        return false;
    const server_slot& s = remote().slots[slot];
    return s.socket >= 0 && (s.level & level_rdbms);
}

bool database_locked()
{
    const server_lock_state& l = remote().lock;
    return l.state != 0 && l.own == 0;
}

void query_server_trans()
{
    remote_state& r = remote();
    r.lock.state = r.lock.own = 0;
    r.lock.reason[0] = 0;
    if (!server_serves_all())
        return;
    uint8_t answer[2 + max_reason + 1] = {};
    int result = server_request('I', am_trans_state, 0, 0, answer, sizeof answer, nullptr, 0, 0, nullptr);
    if (result < 0)
        return;
    r.lock.own = int16_t(result);
    r.lock.state = get_s16(answer);
    std::snprintf(r.lock.reason, sizeof r.lock.reason, "%s", reinterpret_cast<const char*>(answer + 2));
}

std::string server_working_dir()
{
    if (!server_serves_all())
        return "";
    char dir[max_path_text + 1] = "";
    if (server_request('T', op_working_dir, 0, 0, dir, sizeof dir, nullptr, 0, 0, nullptr) < 0)
        return "";
    dir[max_path_text] = 0;
    return dir;
}

int server_change_dir(const char* path)
{
    int slot = 0;
    const char* name = server_for_name(path, &slot);
    if (name && slot < 0)
        return -1;
    if (!name)
        name = path;
    return server_request('T', am_chdir, uint32_t(slot + 1) << 28, 0, const_cast<char*>(name), 0, nullptr, 0, 0,
                          nullptr) < 0
               ? -1
               : 0;
}

void server_close_all()
{
    for (int i = 0; i < max_servers; ++i)
        if (remote().slots[i].socket >= 0)
            server_request('I', am_close_all, uint32_t(i + 1) << 28, 0, nullptr, 0, nullptr, 0, 0, nullptr);
}

void net_cleanup()
{
    for (server_slot& s : remote().slots)
        if (s.socket >= 0) {
            platform::close_socket(s.socket);
            s = server_slot{};
        }
}

}  // namespace quo
