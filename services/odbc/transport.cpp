// The back end's side of the shared area: the command line's objects, and
// one message in and out of the private buffer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/warning_box.h"
#include "services/odbc/backend.h"

namespace quo {

namespace {

using namespace odbc_wire;

// A handle number of -b: decimal digits, not 0.
bool handle_number(const char* text, int& out)
{
    if (!text || !*text)
        return false;
    long n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
        // Checked at each digit, so n cannot overflow however long the text is: 1048576 passes,
        // 1048577 does not.
        if (n > 1 << 20)
            return false;
    }
    out = int(n);
    return n != 0;
}

// A POSIX name starts with its one '/'.
std::string posix_name(const char* name) { return name[0] == '/' ? name : std::string("/") + name; }

// attach_transport goes on without a return after calling this, so tidy_up must end the process.
[[noreturn]] void parameter_error()
{
    show_warning_box("QUOLAN ODBC SERVER", "Incorrect parameters passed");
    tidy_up(-1);
}

[[noreturn]] void area_not_mapped()
{
    show_warning_box("QUOLAN ODBC BACKEND", "Can't map communications area into memory");
    tidy_up(-1);
}

// The driver may have cut the area short since it was mapped; a copy
// through the mapping would then fault. The back end ends instead.
void check_area()
{
    if (!platform::shared_area_whole(odbc_backend().area))
        area_not_mapped();
}

}  // namespace

// Either leaves the area attached and mapped or ends the process, so the caller has no status to
// test. It must run before the first read_head or send_message.
void attach_transport(int argc, char** argv)
{
    odbc_backend_state& b = odbc_backend();
    if (argc < 2)
        parameter_error();
    const std::string option = argv[1];
    int attached = -1;
    if (option == "-x") {
        if (argc != 2)
            parameter_error();
        std::string sems[3];
        for (int i = 0; i < 3; ++i)
            sems[i] = posix_name(default_names[i]);
        attached = platform::attach_shared_names(b.area, sems, posix_name(default_names[memory]));
    } else if (option == "-n" || option == "-N") {
        // Six arguments are the program, the option, the three semaphores and the memory, in
        // object_index order; argv[2 + memory] is therefore argv[5].
        if (argc != 6)
            parameter_error();
        std::string sems[3];
        for (int i = 0; i < 3; ++i)
            sems[i] = posix_name(argv[2 + i]);
        attached = platform::attach_shared_names(b.area, sems, posix_name(argv[2 + memory]));
    } else if (option == "-b" || option == "-B") {
        if (argc != 6)
            parameter_error();
        // All four descriptors are checked before any is used; one bad number ends the process.
        int handles[object_count];
        for (int i = 0; i < object_count; ++i)
            if (!handle_number(argv[2 + i], handles[i]))
                parameter_error();
        attached = platform::attach_shared_fds(b.area, handles, handles[memory]);
    } else {
        parameter_error();
    }
    if (attached != 0) {
        show_warning_box("QUOLAN ODBC BACKEND", "Can't open semaphores/memory");
        tidy_up(-1);
    }
    if (platform::map_shared_area(b.area, area_size) != 0)
        area_not_mapped();
}

// Takes one request into the private buffer, so later steps do not depend on the shared area,
// which the peer can write. Any -1 ends request_loop without a reply.
int read_head()
{
    odbc_backend_state& b = odbc_backend();
    if (!platform::wait_shared_semaphore(b.area, request_ready))
        return -1;
    check_area();
    // The length is a signed 16-bit field, so a value of 0x8000 or more reads as negative and is
    // refused along with lengths over 4096.
    const int length = header_length(b.area.view);
    if (length < 0 || length > max_body)
        return -1;
    std::memcpy(b.buffer, b.area.view, size_t(header_size + length));
    // The wire carries no terminator. With a full body this NUL lands at index 4102, so the buffer
    // needs one byte more than the shared area.
    b.buffer[header_size + length] = '\0';
    return 0;
}

int send_message()
{
    odbc_backend_state& b = odbc_backend();
    int length = header_length(b.buffer);
    if (length < 0 || length > max_body)
        length = 0;
    // The wait comes before the copy, as the area may still hold a reply the peer has not taken;
    // the post comes after it, so the peer finds a whole message.
    if (!platform::wait_shared_semaphore(b.area, write_turn))
        return -1;
    check_area();
    std::memcpy(b.area.view, b.buffer, size_t(header_size + length));
    return platform::post_shared_semaphore(b.area, reply_ready) ? 0 : -1;
}

// Fills the private buffer only; send_message passes it on. A length outside 0 to 4096 gives a
// message with no body.
void frame_message(int code, int id, const void* body, int length)
{
    uint8_t* m = odbc_backend().buffer;
    if (length < 0 || length > max_body)
        length = 0;
    put_header(m, code, id, length);
    // A body built in place, such as a column description or an error text, is not copied. memmove
    // allows for one that overlaps the buffer elsewhere.
    if (length > 0 && body != m + header_size)
        std::memmove(m + header_size, body, size_t(length));
}

// Sends a bare 6-byte header, waiting for the write turn like other replies.
void send_reply(int code, int id)
{
    frame_message(code, id, nullptr, 0);
    send_message();
}

}  // namespace quo
