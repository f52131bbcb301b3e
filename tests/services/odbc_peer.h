// The test client of the ODBC back end: it plays the site's driver. It
// makes the shared area and the three semaphores (inherited descriptors or
// POSIX names), starts quodbc by argument vector and speaks
// services/odbc/wire.h with it. Never installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shared_area.h"
#include "services/odbc/wire.h"

namespace quo::testing {

class odbc_peer {
public:
    enum class form { descriptors, names };

    struct reply {
        bool received = false;  // false: the back end ended without answering
        int code = 0;
        int id = 0;
        std::string body;
    };

    // One column of a result set as Get Col Info describes it.
    struct column {
        uint16_t type_word = 0;
        uint16_t size = 0;
        uint16_t offset = 0;
        char kind = 0;
        std::string name;
    };

    odbc_peer() = default;
    odbc_peer(const odbc_peer&) = delete;
    odbc_peer& operator=(const odbc_peer&) = delete;
    ~odbc_peer();

    // Makes the objects (names with that mode) and starts the program with
    // the environment given (NAME=value entries) and "-b 3 4 5 6" or "-n"
    // and the four names; its standard output and error go to output_file.
    bool start(const std::string& program, form how, const std::vector<std::string>& environment,
               const std::string& output_file, unsigned mode = 0600);
    // The same with exactly these arguments after the program's name.
    bool start_with(const std::string& program, form how, const std::vector<std::string>& environment,
                    const std::string& output_file, const std::vector<std::string>& arguments);
    // The same through a process of its own between this one and the back
    // end, which kill_go_between ends; this process must be a child
    // subreaper to wait for the back end then.
    bool start_through_go_between(const std::string& program, const std::vector<std::string>& environment,
                                  const std::string& output_file);
    void kill_go_between();

    // One request and its reply.
    reply request(int code, int id, const std::string& body = "");
    // A request whose header claims length bytes (the area holds what it
    // can of body).
    reply request_claiming(int code, int id, int length, const std::string& body = "");
    // As a faulty driver might: cuts the shared area down to bytes (the
    // peer touches its own view no more), then gives the semaphores of a
    // request (a request with this body, written before the cut) or of
    // the next reply of a series (Get Col Info's), and waits for a reply.
    reply request_in_cut_area(int code, int id, const std::string& body, size_t bytes);
    reply next_reply_in_cut_area(size_t bytes);
    // Get Col Info: the descriptions up to the closing reply (not in the list).
    std::vector<reply> column_replies(int id, reply* closing = nullptr);
    std::vector<column> columns(int id);

    // The handshake: hello (19), then the connection text (1).
    reply hello();
    reply connect(const std::string& text);
    // Both, answering true when the connection was accepted.
    bool log_in(const std::string& text);

    // Waits for the back end to end: its exit status (0-255), or -1 when
    // a signal ended it.
    int wait_exit();
    int pid() const { return pid_; }

    // The values of a row as text: texts without trailing blanks, numbers
    // in their decimal form.
    static std::vector<std::string> values(const std::vector<column>& columns, const std::string& row);

private:
    bool wait_reply(reply& out);
    void put_request(int code, int id, int length, const std::string& body);
    void write_request(int code, int id, int length, const std::string& body);
    void post_request();
    reply reply_in_cut_area();
    bool make_objects(form how, unsigned mode);
    bool spawn(const std::string& program, std::vector<std::string> arguments, const std::vector<std::string>& environment,
               const std::string& output_file);
    std::vector<std::string> default_arguments() const;

    platform::shared_area area_;
    form form_ = form::descriptors;
    std::string names_[odbc_wire::object_count];
    int pid_ = -1;
    int go_between_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace quo::testing
