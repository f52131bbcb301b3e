#include "services/api/api_protocol.h"

#include "base/host_hooks.h"
#include "base/paths.h"
#include "base/textwin/workstation.h"
#include "platform/signals.h"
#include "platform/sockets.h"
#include "services/api/kv_list.h"
#include "services/api/scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace quo {

namespace {

constexpr const char* invalid_check = "status=-1,message=\"Invalid 'check-compatible' command\"\n";
constexpr const char* no_version = "status=-1,message=\"No 'check-compatible' version specified\"\n";
constexpr const char* unsupported_version = "status=-1,message=\"Unsupported API server version\"\n";
constexpr const char* fatal_reply = "status=-1,message=\"Fatal application error\"\n";

// The idle wait for data: three of the server's seconds.
constexpr int select_wait_seconds = 3;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The real milliseconds until a due time of the timer clock (at least 1).
int real_ms_until(long long due)
{
    const long long left = due - timer_now_ms();
    if (left <= 0) return 0;
    const long long ms = (left + api().time_scale - 1) / api().time_scale;
    return ms > 3600000 ? 3600000 : int(ms);
}

// Takes the pending bytes into the line: true when its LF came (the bytes
// after it stay pending).
bool take_pending(int max, char* line, int& length)
{
    api_state& s = api();
    for (int i = 0; i < s.pending; ++i) {
        const auto c = static_cast<unsigned char>(s.input[i]);
        if (c == '\r') continue;
        if (c == '\n') {
            line[length] = '\0';
            const int rest = s.pending - i - 1;
            std::memmove(s.input, s.input + i + 1, size_t(rest));
            s.pending = rest;
            return true;
        }
        if (length < max - 1)
            line[length++] = char(c < 32 ? ' ' : c);
        else
            s.overflow = true;
    }
    s.pending = 0;
    return false;
}

// The reply of check-compatible for its argument text.
const char* compatibility_reply(const char* text)
{
    const char* p = text;
    while (is_blank(*p)) ++p;
    if (!*p) return invalid_check;
    scanner_ptr s(scanner_new(text));
    if (!s) return invalid_check;
    scanner_skip_blanks(s.get());
    if (scanner_peek(s.get()) != '(') return invalid_check;
    const int32_t open = s->position;
    if (!scanner_find_close(s.get(), ')') || s->position == open) return invalid_check;
    const std::string inside(s->text.text + open + 1, size_t(s->position - open - 1));
    kv_list_ptr pairs(kv_list_new());
    if (!pairs || kv_list_parse(pairs.get(), inside.c_str()) < 0) return no_version;
    for (int32_t i = 0; i < pairs->pairs.count; ++i) {
        const kv_pair* pair = static_cast<const kv_pair*>(item_at(&pairs->pairs, i));
        text_buf_ptr base(key_base_name(pair->name.text));
        if (!base || compare_nocase(base->text, "version") != 0 || !pair->value.length) continue;
        // A version too long to keep is refused, the one in force kept.
        if (pair->value.length > api_version_max) return unsupported_version;
        api().version = pair->value.text;
        return api().version == "1.1" || api().version == "1.0" ? "status=0\n" : unsupported_version;
    }
    return no_version;
}

}  // namespace

void reply_clear()
{
    api_state& s = api();
    s.reply_length = 0;
    s.overflow = false;
    if (s.reply) s.reply[0] = '\0';
}

void reply_append(const char* text)
{
    api_state& s = api();
    if (!s.reply || !text) return;
    const int room = api_reply_size - 1 - s.reply_length;
    const int n = int(std::strlen(text));
    const int taken = std::min(n, room);
    std::memcpy(s.reply + s.reply_length, text, size_t(taken));
    s.reply_length += taken;
    s.reply[s.reply_length] = '\0';
    if (taken < n) s.overflow = true;
}

void reply_append(const std::string& text) { reply_append(text.c_str()); }

std::string doubled_quotes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out;
}

int api_read_request(int max, char* buffer)
{
    api_state& s = api();
    s.overflow = false;
    int idle = 0, length = 0;
    const int wake = platform::signal_wake_fd();
    for (;;) {
        if (s.shutting_down && idle >= s.idle_limit) return -1;
        if (take_pending(max, buffer, length)) return 0;

        // The wait: data, a signal (the wake pipe), the idle time-out or
        // the shutting-down alarm.
        int timeout = int(select_wait_seconds * api_second_ms());
        if (s.alarm_due) timeout = std::min(timeout, real_ms_until(s.alarm_due));
        if (platform::signal_recorded()) timeout = 0;
        pollfd fds[2] = {{s.socket, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) return -1;
        if (ready > 0 && (fds[1].revents & POLLIN)) platform::drain_signal_wake();
        // Signals and the alarm are acted on here (the termination signal
        // may end the process).
        pump_host();
        if (ready == 0) {
            if (!s.alarm_due || timer_now_ms() < s.alarm_due) api_sleep(1);
            continue;
        }
        if (ready < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            idle += 3;
            continue;
        }
        const long got = platform::receive_available(s.socket, s.input + s.pending, size_t(api_input_size - s.pending));
        if (got == 0) return -1;
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            idle += 3;
            continue;
        }
        s.pending += int(got);
        idle = 0;
    }
}

int api_send_reply(const char* text, int length)
{
    if (!text || length < 0 || api().socket < 0) return -1;
    // A broker that stops reading keeps the server in this wait: the
    // signals are acted on in it (a termination signal with no call
    // running ends the server there).
    return platform::send_all(api().socket, text, size_t(length), 0, pump_host) == 0 ? 0 : -1;
}

void api_send_or_end(const char* text, int length)
{
    if (api_send_reply(text, length) != 0) {
        termination().request_guard = 0;
        terminate_program(-1);
    }
}

void api_send_or_end(const char* text) { api_send_or_end(text, int(std::strlen(text))); }

void api_who_reply()
{
    api_state& s = api();
    reply_clear();
    const bool built = api_guarded(1, [&] {
        const std::string host = platform::canonical_host_name().substr(0, 1023);
        std::string line = "status=0 (type=\"service\",version=\"1.1\"";
        const std::pair<const char*, const std::string*> parts[] = {
            {"host", &host}, {"name", &s.dataset}, {"data-dir", &s.dataset_dir}, {"program", &s.service_program}};
        for (const auto& [key, value] : parts)
            if (!value->empty()) line += std::string(",") + key + "=\"" + doubled_quotes(*value) + "\"";
        reply_append(line + ")\n");
    });
    if (!built) {
        reply_clear();
        reply_append(fatal_reply);
    }
    if (s.overflow) {
        reply_clear();
        reply_append("status=-1,message=\"Return buffer overflow\"\n");
    }
    api_send_or_end(s.reply, s.reply_length);
}

void api_check_compatible(const char* text)
{
    reply_clear();
    reply_append(compatibility_reply(text ? text : ""));
    api_send_or_end(api().reply, api().reply_length);
}

api_next api_dispatch(const char* line)
{
    while (is_blank(*line)) ++line;
    const char* end = line;
    while (*end && *end != ' ') ++end;
    const std::string word(line, end);
    const char* rest = *end ? end + 1 : end;
    if (compare_nocase(word.c_str(), "call") == 0) {
        api_call_request(rest);
    } else if (compare_nocase(word.c_str(), "who") == 0) {
        api_who_reply();
    } else if (compare_nocase(word.c_str(), "check-compatible") == 0 ||
               compare_nocase(word.c_str(), "check_compatible") == 0) {
        api_check_compatible(rest);
    } else if (compare_nocase(word.c_str(), "terminate") == 0) {
        exit_hook();
        // A broker of the first version expects no answer.
        if (api().version != "1.0") {
            api_send_or_end("status=0\n");
            api_sleep(3);
        }
        return api_next::end_loop;
    } else if (compare_nocase(word.c_str(), "ping") == 0) {
        api_send_or_end("status=0\n");
    } else {
        api_send_or_end("status=-1,message=\"Unknown command\"\n");
    }
    return api_next::more;
}

}  // namespace quo
