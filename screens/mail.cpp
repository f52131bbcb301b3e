// Mail built-in functions: messages built, converted report attachments,
// MIME through sendmail, and mail read from a Maildir.
#include "screens/mail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/login.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/hooks.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/filesys.h"
#include "platform/process.h"
#include "screens/report_output.h"

namespace quo {

namespace {

mail_state g_mail;

std::string trimmed(std::string s, bool controls)
{
    while (!s.empty() && (s.back() == ' ' || (controls && static_cast<unsigned char>(s.back()) < ' ')))
        s.pop_back();
    return s;
}

bool has_control(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; });
}

std::string base64(std::string_view data, bool wrap)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(data[i])) << 16;
        if (i + 1 < data.size()) v |= uint32_t(uint8_t(data[i + 1])) << 8;
        if (i + 2 < data.size()) v |= uint8_t(data[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < data.size() ? table[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? table[v & 63] : '=';
        column += 4;
        if (wrap && column >= 76) {
            out += '\n';
            column = 0;
        }
    }
    if (wrap && column)
        out += '\n';
    return out;
}

std::string unbase64(std::string_view data)
{
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : data) {
        int d = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (d < 0)
            continue;
        v = (v << 6) | uint32_t(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xFF);
        }
    }
    return out;
}

std::string unquote_printable(std::string_view data, bool header)
{
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (header && c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < data.size() && std::isxdigit(uint8_t(data[i + 1])) &&
                   std::isxdigit(uint8_t(data[i + 2]))) {
            out += char(std::stoi(std::string(data.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (c == '=' && i + 1 < data.size() && (data[i + 1] == '\n' || data[i + 1] == '\r')) {
            while (i + 1 < data.size() && (data[i + 1] == '\n' || data[i + 1] == '\r'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A header text: as it stands in plain ASCII, else in RFC 2047 form.
std::string header_text(const std::string& text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    return "=?UTF-8?B?" + base64(platform::latin1_to_utf8(text), false) + "?=";
}

// RFC 2047 words of a header read back in the system's character set.
std::string decode_header(const std::string& text)
{
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        size_t start = text.find("=?", p);
        if (start == std::string::npos) {
            out += text.substr(p);
            break;
        }
        size_t q1 = text.find('?', start + 2), q2 = q1 == std::string::npos ? q1 : text.find('?', q1 + 1);
        size_t end = q2 == std::string::npos ? q2 : text.find("?=", q2 + 1);
        if (end == std::string::npos) {
            out += text.substr(p);
            break;
        }
        std::string between = text.substr(p, start - p);
        if (between.find_first_not_of(" \t") != std::string::npos || out.empty())
            out += between;
        std::string charset = text.substr(start + 2, q1 - start - 2);
        char encoding = char(std::toupper(uint8_t(text[q1 + 1])));
        std::string word = text.substr(q2 + 1, end - q2 - 1);
        std::string raw = encoding == 'B' ? unbase64(word) : unquote_printable(word, true);
        for (char& c : charset)
            c = char(std::tolower(uint8_t(c)));
        out += charset == "utf-8" ? platform::utf8_to_latin1(raw) : raw;
        p = end + 2;
    }
    return out;
}

const char* content_type(const std::string& name)
{
    std::string ext = name.substr(std::min(name.size(), name.find_last_of('.') == std::string::npos
                                                             ? name.size()
                                                             : name.find_last_of('.')));
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    if (ext == ".html" || ext == ".htm") return "text/html";
    if (ext == ".txt") return "text/plain";
    if (ext == ".xml") return "text/xml";
    return "application/octet-stream";
}

// A name without control characters and quotes, for a header parameter.
std::string parameter_text(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || c == '"' || c == '\\')
            c = '_';
    return s;
}

std::string extension_of(const std::string& name)
{
    size_t dot = name.find_last_of('.'), slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return name.substr(dot + 1);
}

bool is_report_name(const std::string& name)
{
    size_t cut = name.find_last_of(".#/\\");
    if (cut == std::string::npos)
        return false;
    std::string last = name.substr(cut);
    return last == ".xml" || last.rfind("#P", 0) == 0;
}

std::string maildir()
{
    std::string dir = platform::env_or_empty("QUOMAILDIR");
    if (dir.empty())
        dir = platform::env_or_empty("HOME") + "/Maildir";
    return dir;
}

// The text of a message file: its subject and its text part.
void parse_message(const std::string& raw, std::string& subject, std::string& text)
{
    std::string data = raw;
    data.erase(std::remove(data.begin(), data.end(), '\r'), data.end());
    size_t split = data.find("\n\n");
    std::string head = data.substr(0, split), body = split == std::string::npos ? "" : data.substr(split + 2);
    // Headers unfolded, names lower-cased.
    std::vector<std::pair<std::string, std::string>> headers;
    std::istringstream in(head);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
            headers.back().second += " " + line.substr(line.find_first_not_of(" \t"));
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = char(std::tolower(uint8_t(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        headers.emplace_back(name, value);
    }
    auto header = [&](const char* name) {
        for (const auto& [n, v] : headers)
            if (n == name)
                return v;
        return std::string();
    };
    subject = trimmed(decode_header(header("subject")), false);
    std::string type = header("content-type"), lowered = type;
    for (char& c : lowered)
        c = char(std::tolower(uint8_t(c)));
    if (lowered.rfind("multipart/", 0) == 0) {
        size_t b = lowered.find("boundary=");
        std::string boundary = b == std::string::npos ? "" : type.substr(b + 9);
        if (!boundary.empty() && boundary[0] == '"')
            boundary = boundary.substr(1, boundary.find('"', 1) - 1);
        else
            boundary = boundary.substr(0, boundary.find_first_of("; "));
        const std::string mark = "--" + boundary;
        size_t p = body.find(mark);
        while (!boundary.empty() && p != std::string::npos) {
            size_t next = body.find(mark, p + mark.size());
            std::string part = body.substr(p + mark.size(), next == std::string::npos ? std::string::npos
                                                                                       : next - p - mark.size());
            if (part.rfind("--", 0) == 0)
                break;
            std::string part_subject;
            std::string part_text;
            parse_message(part.substr(part.find('\n') + 1), part_subject, part_text);
            std::string part_head = part.substr(0, part.find("\n\n"));
            for (char& c : part_head)
                c = char(std::tolower(uint8_t(c)));
            if (part_head.find("content-type") == std::string::npos || part_head.find("text/plain") != std::string::npos) {
                text = part_text;
                return;
            }
            p = next;
        }
        text.clear();
        return;
    }
    std::string encoding = header("content-transfer-encoding");
    for (char& c : encoding)
        c = char(std::tolower(uint8_t(c)));
    if (encoding.rfind("base64", 0) == 0)
        body = unbase64(body);
    else if (encoding.rfind("quoted-printable", 0) == 0)
        body = unquote_printable(body, false);
    text = lowered.find("utf-8") != std::string::npos || lowered.empty() ? platform::utf8_to_latin1(body) : body;
}

// The oldest unread message of the Maildir, "" when none.
std::string next_unread_message()
{
    const std::string dir = maildir();
    std::string found;
    long long found_time = 0;
    for (const char* sub : {"/new", "/cur"}) {
        std::vector<std::string> names;
        if (platform::list_directory(dir + sub, names) != 0)
            continue;
        for (const std::string& n : names) {
            if (n.empty() || n[0] == '.')
                continue;
            if (std::strcmp(sub, "/cur") == 0) {
                size_t info = n.find(":2,");
                if (info != std::string::npos && n.find('S', info) != std::string::npos)
                    continue;
            }
            std::string path = dir + sub + "/" + n;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            long long t = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
            if (found.empty() || t < found_time || (t == found_time && path < found)) {
                found = path;
                found_time = t;
            }
        }
    }
    return found;
}

void remove_temporary(const mail_attachment& a)
{
    if (a.temporary)
        ::unlink(a.path.c_str());
}

// Built-in routines.
std::string arg_text(int i, size_t size)
{
    std::string_view t = text_arg(i);
    std::string s(t.substr(0, std::min(t.size(), size)));
    if (size_t nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return s;
}

void bi_mail_start(int argc) { result_number(argc, start_mail(argc ? arg_text(first_arg(argc), 2047) : "") == 0); }
void bi_mail_add_line(int argc)
{
    result_number(argc, add_mail_text(argc ? arg_text(first_arg(argc), 2047) : "") == 0);
}
void bi_mail_attach(int argc)
{
    const int f = first_arg(argc);
    auto number = [&](int k) { return argc > k ? rounded_arg(f + k) : 0; };
    int rc = convert_report_file(argc > 0 ? arg_text(f, 300) : "", argc > 1 ? arg_text(f + 1, 300) : "", number(2),
                                 number(3), number(4));
    result_number(argc, rc == 0);
}
void bi_mail_send(int argc)
{
    const int f = first_arg(argc);
    int rc = send_mail(argc > 0 ? arg_text(f, 2047) : "", argc > 1 ? rounded_arg(f + 1) : 0,
                       argc > 2 ? rounded_arg(f + 2) : 0);
    result_number(argc, rc == 0);
}
void bi_mail_cancel(int argc)
{
    free_mail();
    result_number(argc, 1);
}
void bi_mail_logon(int argc)
{
    const int f = first_arg(argc);
    result_number(argc, mail_logon(argc > 0 ? arg_text(f, 29) : "", argc > 1 ? arg_text(f + 1, 29) : "") == 0);
}
void bi_mail_logoff(int argc) { result_number(argc, mail_logoff()); }
void bi_mail_read(int argc) { result_number(argc, read_next_mail() == 0); }
void bi_mail_read_line(int argc)
{
    std::string text = get_mail_text();
    int n = int(std::min<size_t>(text.size(), size_t(max_stack_text)));
    char* p = alloc_str_work(unsigned(n ? n : 1));
    std::memcpy(p, text.data(), size_t(n));
    result_text(argc, p, n);
}
void bi_mail_at_end(int argc) { result_number(argc, mail_text_done()); }

}  // namespace

mail_state& mail() { return g_mail; }

void reset_mail_state()
{
    free_mail();
    delete g_mail.reading;
    g_mail = mail_state{};
}

int start_mail(const std::string& subject)
{
    free_mail();
    g_mail.message = new mail_message;
    g_mail.message->subject = trimmed(subject, false);
    return 0;
}

int add_mail_text(const std::string& given)
{
    mail_message* m = g_mail.message;
    if (!m)
        return -1;
    std::string text = given.substr(0, given.find('\0'));
    text = trimmed(text, true);
    m->body += text + "\r\n";
    return 0;
}

void free_mail()
{
    if (!g_mail.message)
        return;
    for (const auto* list : {&g_mail.message->inline_files, &g_mail.message->attachments})
        for (const mail_attachment& a : *list)
            remove_temporary(a);
    delete g_mail.message;
    g_mail.message = nullptr;
}

int convert_report_file(const std::string& given_file, const std::string& given_display, int inline_text,
                        int conversion, int remove_source)
{
    mail_message* m = g_mail.message;
    if (!m)
        return -1;
    mail_attachment a;
    a.path = trimmed(given_file.substr(0, max_path), false);
    if (a.path.empty())
        return -1;
    a.display = trimmed(given_display.substr(0, max_path), false);
    if (a.display.size() < 2)
        a.display = a.path;
    auto add = [&](const mail_attachment& entry) {
        (inline_text ? m->inline_files : m->attachments).push_back(entry);
        return 0;
    };
    const std::string cwd = platform::current_dir();
    if (!is_report_name(a.path)) {
        if (!platform::path_exists(a.path))
            return -1;
        if (a.path[0] != '/' && a.path[0] != '\\' && !(a.path.size() > 1 && a.path[1] == ':'))
            a.path = cwd + "/" + a.path;
        return add(a);
    }
    if (inline_text && (conversion == 0 || conversion == 1))
        conversion = 2;
    if (conversion == 0)
        return add(a);
    std::string report = a.path;
    if (!platform::path_exists(report)) {
        if (report.size() > 240 || report[0] == '/' || report[0] == '\\')
            return -1;
        std::string dir = platform::env_or_empty("REPORTDIR");
        report = (dir.empty() ? std::string("reports") : dir) + "/" + report;
        if (!platform::path_exists(report))
            return -1;
    }
    const bool html = conversion == 1;
    char temp[max_path + 1];
    if (create_temp_file(nullptr, temp, sizeof temp, html ? ".html" : ".txt", 1) != 0)
        return -1;
    a.display = with_extension(a.display, html ? ".html" : ".txt");
    const std::string program = found_roots().install_bin + "quoprint";
    std::vector<const char*> argv{program.c_str(), "-t"};
    if (html)
        argv.push_back("-h");
    argv.insert(argv.end(), {"-q", report.c_str(), temp, nullptr});
    // A conversion that failed attaches nothing.
    if (run_screen_command(argv.data()) != 0) {
        ::unlink(temp);
        return -1;
    }
    if (remove_source) {
        ::unlink(report.c_str());
        if (report.size() > 4 && report.compare(report.size() - 4, 4, ".xml") == 0)
            ::unlink(with_extension(report, ".xsl").c_str());
    }
    a.path = temp;
    a.temporary = true;
    if (platform::file_size(temp) <= 0) {
        ::unlink(temp);
        return -1;
    }
    return add(a);
}

std::string build_mime_message(const mail_message& m, const std::vector<std::string>& recipients, bool receipt)
{
    std::string to;
    for (const std::string& r : recipients)
        to += (to.empty() ? "" : ", ") + r;
    std::string out = std::string(m.sent_once ? "Cc: " : "To: ") + to + "\n";
    if (!m.subject.empty())
        out += "Subject: " + header_text(m.subject) + "\n";
    if (receipt)
        out += "Disposition-Notification-To: " + std::string(get_login_name()) + "\n";
    out += "MIME-Version: 1.0\n";
    std::string body = platform::latin1_to_utf8(m.body);
    for (size_t p; (p = body.find("\r\n")) != std::string::npos;)
        body.replace(p, 2, "\n");
    if (m.attachments.empty()) {
        out += "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" + body;
        return out;
    }
    const std::string boundary = "=_quolan_" + std::to_string(platform::process_id()) + "_" +
                                 std::to_string(platform::current_time());
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    out += "--" + boundary + "\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" + body +
           "\n";
    for (const mail_attachment& a : m.attachments) {
        std::string data;
        platform::read_file(a.path, data);
        size_t slash = a.display.find_last_of("/\\");
        std::string name = parameter_text(a.display.substr(slash == std::string::npos ? 0 : slash + 1));
        out += "--" + boundary + "\nContent-Type: " + content_type(name) + "; name=\"" + header_text(name) +
               "\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"" +
               header_text(name) + "\"\n\n" + base64(data, true);
    }
    out += "--" + boundary + "--\n";
    return out;
}

int send_mail(const std::string& given, int drop, int receipt)
{
    mail_message* m = g_mail.message;
    g_mail.failure.clear();
    auto refused = [](const std::string& why) {
        g_mail.failure = why;
        return -1;
    };
    if (!m)
        return refused("No mail message started");
    std::string recipients = trimmed(given.substr(0, given.find('\0')), true);
    if (recipients.size() >= 255) {
        if (drop)
            free_mail();
        return refused("Too many recipients");
    }
    // A control character could add a header or a recipient; a recipient
    // starting '-' would be an option of sendmail. Nothing is sent.
    if (has_control(m->subject) || has_control(recipients))
        return refused("Control character in the subject or a recipient");
    if (recipients.empty())
        recipients = get_login_name();
    std::vector<std::string> list;
    std::string word;
    for (char c : recipients + ",") {
        if (c == ',' || c == ';' || c == ' ') {
            if (!word.empty())
                list.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (list.empty())
        return refused("No recipient");
    for (const std::string& r : list)
        if (r[0] == '-')
            return refused("Recipient refused '" + r + "'");
    // Inline text files go into the body; the others are attached.
    for (const mail_attachment& a : m->inline_files) {
        if (extension_of(a.path) != "txt") {
            m->attachments.push_back(a);
            continue;
        }
        std::ifstream in(a.path);
        for (std::string line; std::getline(in, line);) {
            line = line.substr(0, 1023);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            add_mail_text(line);
        }
        remove_temporary(a);
    }
    m->inline_files.clear();
    const std::string message = build_mime_message(*m, list, receipt != 0);
    char temp[max_path + 1];
    if (create_temp_file(nullptr, temp, sizeof temp, ".eml", 1) != 0)
        return refused("Can't create a temporary file in '" + get_temp_dir() + "' (errno=" + std::to_string(errno) +
                       ")");
    int status = -1;
    if (platform::replace_file(temp, message, 0600) != 0) {
        g_mail.failure = "Can't write '" + std::string(temp) + "' (errno=" + std::to_string(errno) + ")";
    } else {
        int fd = ::open(temp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        std::string program = platform::env_or_empty("QUOSENDMAIL");
        if (program.empty())
            program = "/usr/sbin/sendmail";
        std::vector<const char*> argv{program.c_str(), "-oi"};
        for (const std::string& r : list)
            argv.push_back(r.c_str());
        argv.push_back(nullptr);
        int pid = fd >= 0 ? platform::spawn_process_input(program.c_str(), argv.data(), nullptr, fd) : -1;
        const int start_error = errno;
        if (fd >= 0)
            ::close(fd);
        if (pid > 0) {
            int wait_status = 0;
            while (platform::wait_process(pid, &wait_status, -1) < 0 && errno == EINTR) {
            }
            status = wait_status;
            if (status != 0)
                g_mail.failure = "'" + program + "' ended with status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        } else {
            g_mail.failure = "Can't run '" + program + "' (errno=" + std::to_string(start_error) + ")";
        }
    }
    ::unlink(temp);
    if (status != 0)
        return -1;  // the message stays, to be sent again
    if (drop)
        free_mail();
    else
        m->sent_once = true;
    return 0;
}

int mail_logon(const std::string& given, const std::string&)
{
    std::string name = trimmed(given.substr(0, 29), false);
    if (!name.empty() && name != get_login_name())
        return -1;
    mail_logoff();
    g_mail.reading = new mail_reading;
    return 0;
}

int mail_logoff()
{
    delete g_mail.reading;
    g_mail.reading = nullptr;
    return 0;
}

int read_next_mail()
{
    if (!g_mail.reading && mail_logon("", "") != 0)
        return -1;
    const std::string path = next_unread_message();
    if (path.empty())
        return -1;
    std::string raw;
    if (platform::read_file(path, raw) != 0)
        return -1;
    parse_message(raw, g_mail.reading->subject, g_mail.reading->text);
    g_mail.reading->left = true;
    ::unlink(path.c_str());
    return 0;
}

std::string get_mail_text()
{
    mail_reading* r = g_mail.reading;
    if (!r || !r->left)
        return "";
    r->left = false;
    return trimmed(r->text, true);
}

int mail_text_done() { return !g_mail.reading || !g_mail.reading->left ? 1 : 0; }

void* swap_mail_context(void* message)
{
    void* previous = g_mail.message;
    g_mail.message = static_cast<mail_message*>(message);
    return previous;
}

void set_mail_aside() { g_mail.set_aside.push_back(swap_mail_context(nullptr)); }

void take_mail_back()
{
    if (g_mail.set_aside.empty())
        return;
    free_mail();
    swap_mail_context(g_mail.set_aside.back());
    g_mail.set_aside.pop_back();
}

void register_mail_builtins()
{
    set_builtin_handler(builtin_code("mail_start"), bi_mail_start);
    set_builtin_handler(builtin_code("mail_add_line"), bi_mail_add_line);
    set_builtin_handler(builtin_code("mail_attach"), bi_mail_attach);
    set_builtin_handler(builtin_code("mail_send"), bi_mail_send);
    set_builtin_handler(builtin_code("mail_cancel"), bi_mail_cancel);
    set_builtin_handler(builtin_code("mail_logon"), bi_mail_logon);
    set_builtin_handler(builtin_code("mail_logoff"), bi_mail_logoff);
    set_builtin_handler(builtin_code("mail_read"), bi_mail_read);
    set_builtin_handler(builtin_code("mail_read_line"), bi_mail_read_line);
    set_builtin_handler(builtin_code("mail_at_end"), bi_mail_at_end);
}

}  // namespace quo
