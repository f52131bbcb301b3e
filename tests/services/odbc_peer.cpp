/*
 * Plays the client's end of the quodbc exchange: it creates a shared memory area with three
 * semaphores, starts the program on them, then trades requests and replies through that one area.
 * A start method has to run first, since it fills area_, form_ and pid_, which the rest relies on.
 * A request is laid out in the area before the semaphores are posted, and its reply is copied out
 * before the next one overwrites it. The end of the process can be collected only once, so the
 * waiting methods record it in exited_ and status_ for one another and for the destructor.
 */
#include "odbc_peer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/values/storage.h"
#include "platform/process.h"

namespace quo::testing {

using namespace odbc_wire;

namespace {

// Names unique to this process and peer.
std::string unique_name(const char* role)
{
    // The process id keeps test processes running side by side apart, and the counter separates
    // names within one. In process 812 the first call for "sem2" gives "/quo_test_812_1_sem2".
    static int counter = 0;
    return "/quo_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + role;
}

// The result borrows the strings' storage, so texts must outlive it unchanged. The closing null
// ends the list as argv and envp require.
std::vector<const char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> out;
    for (const std::string& t : texts)
        out.push_back(t.c_str());
    out.push_back(nullptr);
    return out;
}

}  // namespace

odbc_peer::~odbc_peer()
{
    // Without the pid_ test, a failed start would have kill(-1) signal every process the user may
    // signal. Once the process is collected its number may belong to another, hence the exited_
    // test.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        wait_exit();
    }
    kill_go_between();
    platform::detach_shared_area(area_);
    if (form_ == form::names && !names_[0].empty())
        platform::remove_shared_names(names_, names_[memory]);
}

bool odbc_peer::make_objects(form how, unsigned mode)
{
    form_ = how;
    if (how == form::descriptors)
        return platform::create_shared_fds(area_, area_size) == 0;
    // The order matters: default_arguments passes names_ by position, so a role moved here would
    // reach the program in another argument.
    const char* roles[] = {"sem2", "sem3", "sem1", "mem"};
    for (int i = 0; i < object_count; ++i)
        names_[i] = unique_name(roles[i]);
    return platform::create_shared_names(area_, names_, names_[memory], area_size, mode) == 0;
}

std::vector<std::string> odbc_peer::default_arguments() const
{
    // These are the descriptor numbers meant for the started program, not the ones area_ holds
    // here. They follow the order of fds in spawn: the three semaphores, then the memory.
    if (form_ == form::descriptors)
        return {"-b", "3", "4", "5", "6"};
    return {"-n", names_[0], names_[1], names_[2], names_[3]};
}

bool odbc_peer::start(const std::string& program, form how, const std::vector<std::string>& environment,
                      const std::string& output_file, unsigned mode)
{
    return make_objects(how, mode) && spawn(program, default_arguments(), environment, output_file);
}

bool odbc_peer::start_with(const std::string& program, form how, const std::vector<std::string>& environment,
                           const std::string& output_file, const std::vector<std::string>& arguments)
{
    return make_objects(how, 0600) && spawn(program, arguments, environment, output_file);
}

bool odbc_peer::spawn(const std::string& program, std::vector<std::string> arguments,
                      const std::vector<std::string>& environment, const std::string& output_file)
{
    arguments.insert(arguments.begin(), program);
    const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int fds[] = {area_.sem_fd[0], area_.sem_fd[1], area_.sem_fd[2], area_.mem_fd};
    // In the names form nothing is inherited, as the program gets the names as arguments instead.
    const int passed = form_ == form::descriptors ? 4 : 0;
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_ = platform::spawn_process_passing(program.c_str(), argv.data(), envp.data(), fds, passed, out);
    ::close(out);
    return pid_ > 0;
}

// Forks a process that starts the program and stays as its parent, so a test can take that parent
// away with kill_go_between. The program is then not a child of the test, and its pid has to come
// back through a pipe.
bool odbc_peer::start_through_go_between(const std::string& program, const std::vector<std::string>& environment,
                                         const std::string& output_file)
{
    if (!make_objects(form::descriptors, 0600))
        return false;
    int report[2];
    if (::pipe(report) != 0)
        return false;
    std::vector<std::string> arguments = default_arguments();
    arguments.insert(arguments.begin(), program);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int fds[] = {area_.sem_fd[0], area_.sem_fd[1], area_.sem_fd[2], area_.mem_fd};
    go_between_ = ::fork();
    if (go_between_ == 0) {
        ::close(report[0]);
        int pid = platform::spawn_process_passing(program.c_str(), argv.data(), envp.data(), fds, 4, out);
        (void)!::write(report[1], &pid, sizeof pid);
        // The go-between must neither return into the test's code nor exit before it is killed.
        // pause returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    ::close(out);
    ::close(report[1]);
    int pid = -1;
    // The parent's write end is closed by now, so a go-between that dies without writing gives end
    // of file here instead of a read that blocks forever.
    if (go_between_ < 0 || ::read(report[0], &pid, sizeof pid) != ssize_t(sizeof pid))
        pid = -1;
    ::close(report[0]);
    pid_ = pid;
    return pid_ > 0;
}

void odbc_peer::kill_go_between()
{
    if (go_between_ <= 0)
        return;
    ::kill(go_between_, SIGKILL);
    int status = 0;
    ::waitpid(go_between_, &status, 0);
    // Makes a second call do nothing, so the destructor can follow a test that has already killed
    // it.
    go_between_ = -1;
}

void odbc_peer::write_request(int code, int id, int length, const std::string& body)
{
    uint8_t* m = area_.view;
    put_header(m, code, id, length);
    // The header carries the length claimed, while the copy depends on the body alone and stops at
    // max_body. Claiming 10 with the body "abc" copies 3 bytes and leaves the next 7 as the area
    // held them.
    const size_t n = std::min<size_t>(body.size(), max_body);
    std::memcpy(m + header_size, body.data(), n);
}

void odbc_peer::post_request()
{
    platform::post_shared_semaphore(area_, request_ready);
    platform::post_shared_semaphore(area_, write_turn);
}

void odbc_peer::put_request(int code, int id, int length, const std::string& body)
{
    write_request(code, id, length, body);
    post_request();
}

odbc_peer::reply odbc_peer::request_in_cut_area(int code, int id, const std::string& body, size_t bytes)
{
    // Written while the area still has its full size: after the cut, touching a page wholly past
    // the new end would raise SIGBUS in the test itself.
    write_request(code, id, int(body.size()), body);
    (void)!::ftruncate(area_.mem_fd, off_t(bytes));
    post_request();
    return reply_in_cut_area();
}

odbc_peer::reply odbc_peer::next_reply_in_cut_area(size_t bytes)
{
    (void)!::ftruncate(area_.mem_fd, off_t(bytes));
    platform::post_shared_semaphore(area_, write_turn);
    return reply_in_cut_area();
}

// A reply the back end should not have given: the header is read only
// while the area still holds it.
odbc_peer::reply odbc_peer::reply_in_cut_area()
{
    // Nothing is read from the view, so only received tells the caller anything; code, id and body
    // keep their defaults.
    reply r;
    for (;;) {
        int rc = platform::wait_shared_semaphore_for(area_, reply_ready, 200);
        if (rc == 1) {
            r.received = true;
            return r;
        }
        int status = 0;
        if (rc < 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
            // With rc negative the waitpid was skipped, so the process is not collected and the
            // destructor still has to do it.
            exited_ = rc >= 0;
            status_ = status;
            return r;
        }
    }
}

// Waits for a reply while the back end runs.
bool odbc_peer::wait_reply(reply& out)
{
    out = reply{};
    for (;;) {
        int rc = platform::wait_shared_semaphore_for(area_, reply_ready, 200);
        if (rc == 1)
            break;
        // Tested after the wait, so a reply still pending is delivered even when the exit is
        // already known.
        if (rc < 0 || exited_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
            // A reply given just before the end is still there.
            if (platform::wait_shared_semaphore_for(area_, reply_ready, 0) != 1)
                return false;
            break;
        }
    }
    const uint8_t* m = area_.view;
    out.received = true;
    out.code = header_code(m);
    out.id = header_id(m);
    // The length comes from the other process and is held to the body's range: -5 reads as 0, and
    // anything above max_body as max_body.
    const int length = std::clamp<int>(header_length(m), 0, max_body);
    out.body.assign(reinterpret_cast<const char*>(m + header_size), size_t(length));
    return true;
}

odbc_peer::reply odbc_peer::request(int code, int id, const std::string& body)
{
    return request_claiming(code, id, int(body.size()), body);
}

odbc_peer::reply odbc_peer::request_claiming(int code, int id, int length, const std::string& body)
{
    put_request(code, id, length, body);
    reply r;
    wait_reply(r);
    return r;
}

std::vector<odbc_peer::reply> odbc_peer::column_replies(int id, reply* closing)
{
    std::vector<reply> out;
    reply r = request(req_col_info, id);
    // A reply with code 0 and a nonzero id describes a column. The first other one ends the list
    // and goes to closing, not into the result. Further columns need only write_turn posted,
    // without a new request.
    while (r.received && r.code == 0 && r.id != 0) {
        out.push_back(r);
        platform::post_shared_semaphore(area_, write_turn);
        wait_reply(r);
    }
    if (closing)
        *closing = r;
    return out;
}

std::vector<odbc_peer::column> odbc_peer::columns(int id)
{
    std::vector<column> out;
    for (const reply& r : column_replies(id)) {
        // Keeps the fixed fields within the body and substr from throwing; a body of exactly
        // col_name bytes gives an empty name.
        if (r.body.size() < size_t(col_name))
            continue;
        const auto* b = reinterpret_cast<const uint8_t*>(r.body.data());
        column c;
        c.type_word = get_ube16(b + col_type_word);
        c.size = get_ube16(b + col_size);
        c.offset = get_ube16(b + col_offset);
        c.kind = char(b[col_kind]);
        c.name = r.body.substr(size_t(col_name));
        out.push_back(c);
    }
    return out;
}

odbc_peer::reply odbc_peer::hello() { return request(req_hello, 0); }
odbc_peer::reply odbc_peer::connect(const std::string& text) { return request(req_connect, 0, text); }

bool odbc_peer::log_in(const std::string& text)
{
    reply first = hello();
    if (!first.received || first.code != 0)
        return false;
    reply second = connect(text);
    // The two steps signal success differently: hello with code 0, connect with connect_accepted.
    return second.received && second.code == connect_accepted;
}

int odbc_peer::wait_exit()
{
    if (!exited_) {
        int status = 0;
        // Only an interrupted wait is repeated; another error, such as ECHILD for a process that
        // is not a child, ends the loop.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        status_ = status;
    }
    // A process ended by a signal has no exit code and gives -1.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::vector<std::string> odbc_peer::values(const std::vector<column>& columns, const std::string& row)
{
    std::vector<std::string> out;
    for (const column& c : columns) {
        // A marker takes the value's place, so the result keeps one entry per column. Offset 10
        // with size 4 needs a row of 14 bytes; one of 12 gets the marker.
        if (size_t(c.offset) + c.size > row.size()) {
            out.push_back("<outside the row>");
            continue;
        }
        const char* at = row.data() + c.offset;
        if (is_numeric_type(c.type_word)) {
            double v = 0;
            load_field_number(at, c.type_word, &v);
            char text[64];
            // Prints as many decimals as the type has: 12.5 with two decimals becomes "12.50".
            std::snprintf(text, sizeof text, "%.*f", type_decimals(c.type_word), v);
            out.push_back(text);
        } else {
            std::string t(at, c.size);
            // Strips the padding at the end only, so an all-blank field becomes an empty string
            // and leading blanks stay.
            while (!t.empty() && (t.back() == ' ' || t.back() == '\0'))
                t.pop_back();
            out.push_back(t);
        }
    }
    return out;
}

}  // namespace quo::testing
