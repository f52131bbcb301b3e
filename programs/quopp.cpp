// quopp: the preprocessor of 4GL source, over the C preprocessor.
//
//   quopp [-Dname[=value]]... [-Idir]... [-l] -o<listing> source output
//
// Runs "cpp -traditional-cpp -undef -nostdinc" on the source with the macros
// and include directories given, writes what it says about the source to the
// listing file (appended, and only when it said something), and writes the
// preprocessed text to the output file with only "# N "file"" line markers:
// the preprocessor's own markers (<built-in>, <command-line>) and the flags
// after a file name are dropped, since the lexer reads a marker's rest of
// line as the file name. The exit status is 0, or 1 after any failure.
#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

int usage()
{
    std::fputs("Usage: quopp [-Dname[=value]] [-Idir] [-l] -olisting source output\n", stderr);
    return 1;
}

std::string find_cpp()
{
    std::string path = quo::platform::env_or_empty("PATH");
    if (path.empty())
        path = "/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/cpp";
        if (quo::platform::is_executable_file(candidate.c_str()))
            return candidate;
        start = end + 1;
    }
    return "";
}

std::string temp_dir()
{
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        if (const char* v = quo::platform::get_env(name); v && *v)
            return v;
    return "/tmp";
}

// A scratch file made exclusively and unlinked at once: its descriptor.
int scratch_file(std::string& name)
{
    std::string pattern = temp_dir() + "/quoppXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd >= 0)
        name = buf.data();
    return fd;
}

// Runs cpp with its standard error on err_fd; its exit code, or -1.
int run_cpp(const std::vector<std::string>& args, int err_fd)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::fflush(stderr);
    int saved = ::dup(2);
    ::dup2(err_fd, 2);
    int pid = quo::platform::spawn_process(argv[0], argv.data(), nullptr);
    ::dup2(saved, 2);
    ::close(saved);
    if (pid < 0)
        return -1;
    int status = 0;
    while (true) {
        int got = quo::platform::wait_process(pid, &status, -1);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "# N "name" flags" becomes "# N "name""; the preprocessor's own markers
// are dropped (false).
bool filter_marker(std::string& line)
{
    size_t p = 1;
    while (p < line.size() && line[p] == ' ')
        ++p;
    size_t digits = p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9')
        ++p;
    if (p == digits)
        return true;  // not a marker
    while (p < line.size() && line[p] == ' ')
        ++p;
    if (p >= line.size() || line[p] != '"')
        return true;
    size_t close = line.find('"', p + 1);
    if (close == std::string::npos)
        return true;
    if (line[p + 1] == '<')
        return false;
    std::string number = line.substr(digits, p - digits);
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    line = "# " + number + " " + line.substr(p, close + 1 - p);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> defines;
    std::string listing;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("-D", 0) == 0 || a.rfind("-I", 0) == 0)
            defines.push_back(a);
        else if (a == "-l")
            continue;
        else if (a.rfind("-o", 0) == 0)
            listing = a.substr(2);
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        return usage();
    const std::string& source = files[0];
    const std::string& output = files[1];
    std::string cpp = find_cpp();
    if (cpp.empty()) {
        std::fputs("quopp: can't find the C preprocessor cpp\n", stderr);
        return 1;
    }
    std::string err_name, text_name;
    int err_fd = scratch_file(err_name);
    int text_fd = scratch_file(text_name);
    if (err_fd < 0 || text_fd < 0) {
        std::fprintf(stderr, "quopp: can't create a scratch file (errno=%d)\n", errno);
        return 1;
    }
    std::vector<std::string> args{cpp, "-traditional-cpp", "-undef", "-nostdinc"};
    args.insert(args.end(), defines.begin(), defines.end());
    args.push_back(source);
    args.push_back("-o");
    args.push_back(text_name);
    int rc = run_cpp(args, err_fd);

    // What the preprocessor said goes to the listing, when it said anything.
    std::string said;
    quo::platform::read_file(err_name, said);
    ::unlink(err_name.c_str());
    ::close(err_fd);
    if (!said.empty() && !listing.empty()) {
        if (std::FILE* f = std::fopen(listing.c_str(), "a")) {
            std::fputs(said.c_str(), f);
            std::fclose(f);
        }
    }
    if (!said.empty())
        std::fputs(said.c_str(), stdout);

    std::string text;
    int read_rc = quo::platform::read_file(text_name, text);
    ::unlink(text_name.c_str());
    ::close(text_fd);
    if (rc != 0 || read_rc != 0)
        return 1;

    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '#' && !filter_marker(line))
            continue;
        out += line;
        out += '\n';
    }
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "quopp: can't create '%s' (errno=%d)\n", output.c_str(), errno);
        return 1;
    }
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            ::close(fd);
            return 1;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : 1;
}
