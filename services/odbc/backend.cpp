// Start-up, the connection handshake, the trace, the fatal-error routines
// and the end of the back end.
#include "services/odbc/backend.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include "base/fatal.h"
#include "base/helpers.h"
#include "base/login.h"
#include "base/paths.h"
#include "base/scrambler.h"
#include "base/settings.h"
#include "base/values/storage.h"
#include "base/warning_box.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "data/table_permissions.h"
#include "engine/engine_main.h"
#include "platform/env.h"
#include "services/odbc/messages.h"
#include "services/odbc/query.h"

namespace quo {

// Brings one connection from process start to its request loop and provides the single way out.
// odbc_main installs the hooks, opens the trace, attaches the transport and runs the handshake,
// which checks the login, the directory and the dictionary in turn and answers with one status.
// Errors from the layers below arrive in odbc_fail or the terminate hook; these either throw back
// to a guarded region or finish in tidy_up. All of it works on the one state record returned here,
// whose guarded and opening_dictionary flags decide which of the two happens.
odbc_backend_state& odbc_backend()
{
    static odbc_backend_state s;
    return s;
}

namespace {

using namespace odbc_wire;

// The connection text's items.
struct connection_keys {
    // Presence is kept apart from the value, so an item given with nothing after its key still
    // counts as given.
    bool has_dsn = false, has_uid = false, has_pwd = false, has_dir = false, has_dno = false, has_host = false;
    std::string dsn, uid, pwd, dir, dno, host;
};

connection_keys parse_connection(const char* text)
{
    // Splits the text at each ';' and compares the start of each item with every key, case
    // included. The value is everything after the key up to the ';', blanks kept, so no value can
    // contain a ';'. When a key comes twice the later value wins; unknown items are passed over.
    connection_keys k;
    struct key_slot {
        const char* key;
        bool connection_keys::*present;
        std::string connection_keys::*value;
    };
    static const key_slot slots[] = {
        {key_dsn, &connection_keys::has_dsn, &connection_keys::dsn},
        {key_uid, &connection_keys::has_uid, &connection_keys::uid},
        {key_pwd, &connection_keys::has_pwd, &connection_keys::pwd},
        {key_dir, &connection_keys::has_dir, &connection_keys::dir},
        {key_dno, &connection_keys::has_dno, &connection_keys::dno},
        {key_host, &connection_keys::has_host, &connection_keys::host},
    };
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == ';')
            ++p;
        if (!*p)
            break;
        const char* end = std::strchr(p, ';');
        if (!end)
            end = p + std::strlen(p);
        for (const key_slot& s : slots) {
            size_t n = std::strlen(s.key);
            if (size_t(end - p) >= n && std::strncmp(p, s.key, n) == 0) {
                k.*s.present = true;
                k.*s.value = std::string(p + n, end);
            }
        }
        // Steps over the ';' but stays on the closing NUL, which ends the loop.
        p = *end ? end + 1 : end;
    }
    return k;
}

// The '=' of an item whose key, blanks and control characters around it
// aside, reads PWD in any case (the driver or its client may spell it so,
// and whatever it holds may be a password); null for any other item.
const char* password_equals(const char* item, const char* end)
{
    // The first '=' divides key from value; any later one belongs to the value.
    const char* equals = static_cast<const char*>(std::memchr(item, '=', size_t(end - item)));
    if (!equals)
        return nullptr;
    const char* from = item;
    const char* to = equals;
    while (from < to && static_cast<unsigned char>(*from) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(to[-1]) <= ' ')
        --to;
    // For " pwd =x" the two loops leave from at 'p' and to just behind 'd', three characters that
    // match in any case.
    return to - from == 3 && strncasecmp(from, "PWD", 3) == 0 ? equals : nullptr;
}

// The connection text as the trace shows it: every password left out.
std::string traced_connection(const char* text)
{
    // Copies the text item by item. "UID=joe;PWD=abc;" comes out as "UID=joe;PWD=;": the key and
    // its '=' stay, so the trace still shows that a password was sent.
    std::string out;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, ';');
        if (!end)
            end = p + std::strlen(p);
        if (const char* equals = password_equals(p, end))
            out.append(p, size_t(equals + 1 - p));
        else
            out.append(p, end);
        if (*end)
            out += ';';
        p = *end ? end + 1 : end;
    }
    return out;
}

// A whole decimal number, or -1.
int decimal_or_minus(const std::string& text)
{
    // Six digits at most keep the sum below within an int; signs and blanks are refused like any
    // other non-digit.
    if (text.empty() || text.size() > 6)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// DIR: made current only when its real path is a directory that
// lib/databases lists, so that the client cannot pick the database its
// table permissions are read for.
bool enter_directory(const std::string& dir)
{
    // realpath resolves links and ".." before the lookup, so the listed directory is compared with
    // the real place, and the same resolved path is what chdir gets.
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real)
        return false;
    std::string path = real;
    std::free(real);
    if (database_for_directory(path).empty())
        return false;
    return ::chdir(path.c_str()) == 0;
}

// Called back with the finished message, which goes through "%s" so that a '%' in it is not taken
// as a format.
void report_permissions_file(const char* text)
{
    trace("%s\n", text);
    ::syslog(LOG_WARNING, "%s", text);
}

// The permissions file that cannot be used denies every table.
void open_permissions()
{
    table_permission_rules rules;
    rules.missing = perm_fallback::deny;
    rules.unreadable = perm_fallback::deny;
    rules.report_missing = true;
    rules.message = no_permissions_file_message();
    rules.report = report_permissions_file;
    open_table_permissions(rules);
}

void io_error_reply(const char* operation, uint32_t object, int status, bool)
{
    // A status of -1 stands for "look it up": iserrno when it is set, else errno. This has to come
    // before any call that might change errno.
    if (status == -1)
        status = iserrno != 0 ? iserrno : errno;
    char text[256];
    std::snprintf(text, sizeof text, "%s %s - I/O error %d", operation ? operation : "",
                  object ? object_name(object) : "", status);
    odbc_fail(text);
}

// Installed as the warning box by install_odbc_fatal_hooks, so the box tidy_up shows at a failed
// end comes out here.
void warning_to_stderr_and_syslog(const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    ::syslog(LOG_WARNING, "%s: %s", title, text);
}

}  // namespace

void trace(const char* format, ...)
{
    // Without an open trace file the call returns before any formatting, so callers need no test
    // of their own.
    std::FILE* f = odbc_backend().trace;
    if (!f)
        return;
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t n = std::strlen(text);
    // The closing line end is set aside first and put back unescaped. Any other one inside the
    // text becomes \x0A, so one call writes at most one line: "a\tb\n" is written as a\x09b and a
    // line end.
    bool line_end = n > 0 && text[n - 1] == '\n';
    if (line_end)
        --n;
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    if (line_end)
        out += '\n';
    std::fputs(out.c_str(), f);
    std::fflush(f);
}

void set_error_text(const char* text)
{
    // A null text gives an empty one. The cut to 199 comes before the trimming, so a blank that
    // the cut leaves at the end goes too.
    std::string t = text ? text : "";
    if (t.size() > 199)
        t.resize(199);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.pop_back();
    odbc_backend().error_text = t;
}

void odbc_fail(const char* text)
{
    // The text is stored before anything is thrown, since the region's start reads it afterwards.
    // The dictionary test comes before the guarded one because the opening is itself guarded, and
    // tidy_up must first record the failure.
    set_error_text(text);
    odbc_backend_state& b = odbc_backend();
    if (b.opening_dictionary)
        tidy_up(-1);
    if (b.guarded)
        throw odbc_abandon{};
    tidy_up(-1);
}

void odbc_fatal(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    // va_end has to stand before odbc_fail, which does not return.
    va_end(args);
    odbc_fail(text);
}

void install_odbc_fatal_hooks()
{
    fatal_hooks& h = hooks();
    h.take_over = odbc_fail;
    // Follows the same split as odbc_fail but keeps the caller's status: a guarded request is
    // abandoned, while an opening dictionary or unguarded code goes on to tidy_up.
    h.terminate = [](int status) {
        odbc_backend_state& b = odbc_backend();
        if (b.guarded && !b.opening_dictionary)
            throw odbc_abandon{};
        tidy_up(status);
    };
    // A message before the end of a run is the error's text.
    h.show_message = [](const char* text) { set_error_text(text); };
    h.batch_mode = [] { return true; };
    set_io_error_hook(io_error_reply);
    set_warning_box(warning_to_stderr_and_syslog);
}

void tidy_up(int status)
{
    odbc_backend_state& b = odbc_backend();
    // While the dictionary is being opened this ends only the attempt: the throw goes back to
    // guarded() in the handshake, which can then still send the client a status.
    if (b.opening_dictionary) {
        trace("In tidy_up/open_dict,ret=%d)\n", status);
        b.dictionary_failed = true;
        throw odbc_abandon{};
    }
    trace("Exit (pid=%d,ret=%d)\n", int(::getpid()), status);
    if (b.trace) {
        std::fclose(b.trace);
        // Cleared after closing, so that a trace call made later in the shutdown does nothing
        // instead of writing to a closed file.
        b.trace = nullptr;
    }
    if (status != 0 && !b.error_text.empty())
        show_warning_box("QUOLAN ODBC Error", b.error_text.c_str());
    // The query side is ended while the shared area is still attached.
    end_query_odbc();
    platform::detach_shared_area(b.area);
    std::fflush(nullptr);
    std::exit(status);
}

void odbc_handshake()
{
    odbc_backend_state& b = odbc_backend();
    trace("New connection (pid=%d)\n", int(::getpid()));
    // Each step that can fail here ends with its own status, -2 to -5, so the exit line of the
    // trace shows how far the connection came.
    if (read_head() != 0) {
        trace("read_head errno=%d\n", errno);
        tidy_up(-2);
    }
    if (header_code(b.buffer) != req_hello)
        tidy_up(-3);
    // The reply's id field carries the time number cut down to 16 bits.
    send_reply(0, int16_t(make_time_number()));

    if (read_head() != 0)
        tidy_up(-4);
    if (header_code(b.buffer) != req_connect)
        tidy_up(-5);
    // The body can be read as a C string because the buffer keeps a NUL behind the longest
    // message.
    const char* text = reinterpret_cast<const char*>(message_body());
    // Only the masked form of the text may go to the trace.
    trace("%s\n", traced_connection(text).c_str());
    connection_keys k = parse_connection(text);
    if (!k.has_dsn || !k.has_uid || !k.has_pwd) {
        trace("Incomplete connection info\n");
        send_reply(connect_bad_directory, 0);
        tidy_up(-1);
    }

    int status = connect_accepted;
    std::string user = k.uid.substr(0, login_name_max);
    // lower_text works in place on a C string, hence the copy with its own NUL.
    std::vector<char> lowered(user.begin(), user.end());
    lowered.push_back('\0');
    lower_text(lowered.data());
    user = lowered.data();
    // The connection's user: the permission checks' and the reports' too.
    login().login_name = user;
    user_reg reg;
    // An unknown user and a wrong password give the same status, so the client cannot tell which
    // it was.
    if (read_user_reg(user, reg) != 0) {
        status = connect_refused;
    } else {
        apply_user_reg(reg);
        if (!check_password(user, k.pwd))
            status = connect_refused;
    }

    int number = 0;
    if (status == connect_accepted && k.has_dno) {
        // DNO 0, also the default, takes the dictionary from QUODICT, 1 from QUOUSRDICT, which
        // must then be set, and 2 passes no location at all. Anything else, such as "x" or "3", is
        // a bad DNO.
        number = decimal_or_minus(k.dno);
        if (number < 0 || number > 2 || (number == 1 && platform::env_or_empty("QUOUSRDICT").empty()))
            status = connect_bad_dno;
    }
    if (status == connect_accepted && k.has_dir && !k.dir.empty() && !enter_directory(k.dir))
        status = connect_bad_directory;

    // A refused login opens nothing.
    if (status != connect_refused) {
        std::string location;
        const char* where = nullptr;
        if (number == 0 || number == 1) {
            location = platform::env_or_empty(number == 0 ? "QUODICT" : "QUOUSRDICT");
            where = location.c_str();
        }
        // A bad DNO or DIR does not stop the opening, and a failure here replaces that earlier
        // status.
        b.dictionary_failed = false;
        bool opened = guarded([&] {
            b.opening_dictionary = true;
            trace("About to open dictionary\n");
            if (open_dictionaries(where, 1) < 0)
                b.dictionary_failed = true;
            b.opening_dictionary = false;
        });
        // Needed again here, because a throw skips the reset inside the region and the flag would
        // turn every later tidy_up into a throw.
        b.opening_dictionary = false;
        if (!opened || b.dictionary_failed) {
            status = connect_no_dictionary;
            trace("Dictionary open error %d\n", iserrno);
        }
    }

    // Tested only while the status is still accepted, so an earlier reason is not overwritten.
    if (status == connect_accepted && !(login().user_flags & 0x0002))
        status = connect_no_odbc_right;
    if (status == connect_accepted) {
        login().user_flags &= ~0x0008;
        set_device_name(k.has_host && !k.host.empty() ? k.host.c_str() : user.c_str());
        // The outcome of setting the base directory becomes the connection's status, so it can
        // still turn the connection down.
        status = set_base_dir(k.has_dir && !k.dir.empty() ? k.dir.c_str() : nullptr);
        open_permissions();
    }
    trace("Connection status = %d\n", status);
    // The reply goes out before the process ends, so a client that is turned down learns the
    // reason.
    send_reply(status, connect_reply_id);
    if (status != connect_accepted)
        tidy_up(-1);
}

int odbc_main(int argc, char** argv)
{
    odbc_backend_state& b = odbc_backend();
    b.program_path = argc > 0 ? argv[0] : "quodbc";
    ::openlog("quodbc", LOG_PID, LOG_USER);
    // The engine's executor, data link and built-in functions run the
    // queries; the back end's own routines then take the fatal errors.
    register_engine_hooks();
    install_odbc_fatal_hooks();
    use_odbc_messages();
    init_settings();

    const std::string trace_dir = platform::env_or_empty("QUODBC_TRACE_DIR");
    if (!trace_dir.empty()) {
        std::string name = trace_dir + "/quodbc" + std::to_string(::getpid()) + ".log";
        // O_NOFOLLOW refuses a symbolic link at that name, O_TRUNC empties the log of an earlier
        // process with the same id, and mode 0600 keeps a new file to its owner.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        b.trace = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!b.trace) {
            // A descriptor that fdopen could not wrap is still open and has to be closed by hand.
            if (fd >= 0)
                ::close(fd);
            show_warning_box("QUOLAN ODBC BACKEND", "Can't open trace file");
            tidy_up(-1);
        }
    }
    // Comes after the trace is open, so that the transport and all that follows can write to it.
    attach_transport(argc, argv);
    odbc_handshake();
    request_loop();
    tidy_up(0);
}

}  // namespace quo
