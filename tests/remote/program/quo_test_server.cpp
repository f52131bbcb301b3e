// The test file server as a program, for whole runs of quospl:
//
//   quo_test_server root [options]
//     -l login        accept this login (repeatable; none given: any)
//     -L level        answer the level check with this level
//     -s state[:own[:reason]]  answer request 24 with this lock state
//     -d n[+]         drop every connection after reading its n-th request
//                     (with '+': after carrying it out)
//
// It prints the port it listens on (127.0.0.1) and serves until its
// standard input ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "remote/server/test_server.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s root [-l login] [-L level] [-s state[:own[:reason]]] [-d n[+]] [-o op[+]]\n", argv[0]);
        return 2;
    }
    quo::testing::server_options o;
    o.root = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "-l")
            o.logins.push_back(value);
        else if (flag == "-L")
            o.faults.level = int16_t(std::atoi(value.c_str()));
        else if (flag == "-s") {
            o.faults.lock_state = int16_t(std::atoi(value.c_str()));
            size_t c1 = value.find(':');
            if (c1 != std::string::npos) {
                o.faults.lock_own = int16_t(std::atoi(value.c_str() + c1 + 1));
                size_t c2 = value.find(':', c1 + 1);
                if (c2 != std::string::npos)
                    o.faults.lock_reason = value.substr(c2 + 1);
            }
        } else if (flag == "-d" || flag == "-o") {
            (flag == "-d" ? o.faults.drop_after : o.faults.drop_op) = std::atoi(value.c_str());
            o.faults.drop_done = value.back() == '+';
        }
    }
    quo::testing::test_file_server server(o);
    if (server.port() <= 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    server.run(true);
    return 0;
}
