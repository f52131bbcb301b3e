// The API server's start-up as the operator sees it on standard error with
// -v (and without: the same ends, nothing shown), its failed states, and
// its ends on the termination signal and the shutting-down alarm.
#include "services/api_runs.h"

#include "platform/sockets.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quo::testing {
namespace {

// One start-up: what the server is given and what the operator must see. In conf the text @port@
// is filled in by set_conf; check fills in @root@ for err only, so a row that has it in conf must
// replace it beforehand.
struct startup_case {
    const char* name;
    std::string conf;               // "" no configuration file
    std::vector<std::string> args;  // with -v
    std::vector<std::string> env;   // entries of the server's environment
    std::string err;                // standard error with -v (@root@ the installation)
    bool serves;                    // else it ends with 255
};

class ApiStartup : public ApiRuns {
protected:
    // Runs one case with -v and once more without it.
    void check(startup_case c, const std::string& program = "")
    {
        const std::string conf_file = (root_ / "lib" / "quoapi.conf").string();
        c.err = std::regex_replace(c.err, std::regex("@root@"), root_.string());
        for (bool verbose : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (verbose ? " with -v" : " without -v"));
            // SetUp and the pass before leave a file behind; without the removal an empty conf
            // would still find one.
            fs::remove(conf_file);
            if (!c.conf.empty()) set_conf(c.conf);
            std::vector<std::string> args = c.args;
            if (!verbose) args.erase(std::remove(args.begin(), args.end(), "-v"), args.end());
            extra_env_ = c.env;
            const bool connected = serve(args, 1000, program);
            // What happened, not c.serves, picks the branch below, so the server is ended and
            // reaped before the next start even when this check fails.
            EXPECT_EQ(connected, c.serves) << server_err();
            if (connected) {
                EXPECT_EQ(broker.request("ping"), "status=0\n");
                EXPECT_EQ(terminate(), 0);
            } else {
                // accept may have reaped the server already; wait_exit then gives the status it
                // kept.
                EXPECT_EQ(broker.wait_exit(), 255) << server_out();
            }
            EXPECT_EQ(server_err(), verbose ? c.err : "");
        }
    }
};

TEST_F(ApiStartup, MessagesAndEndsOfTheStartUp)
{
    const std::string conf_file = "@root@/lib/quoapi.conf";
    const std::string not_located = "quoapi: Unable to locate (apitest) in the configuration from the '" + conf_file + "' file\n";
    const std::string unreadable = "quoapi: Unable to read the configuration from the '" + conf_file + "' file\n";
    const std::vector<std::string> test_args = {"-v", "-a", "test", "apitest"};
    // The [Dataset] section without a name serves a start without -a; with -a test it is not
    // found.
    const std::string plain = "[Dataset]\nbroker=b, services=s\n[Broker.b]\nHost=127.0.0.1, Port=@port@\n[Services.s]\nprogram=apitest\n";
    const std::string long_name(260, 'n');
    // The last three rows print a complaint and still serve: a bad data-dir is reported but does
    // not stop the start.
    const std::vector<startup_case> table = {
        {"no configuration file", "", test_args, {}, "quoapi: '" + conf_file + "' file not found\n", false},
        {"no service for the program", conf_for("other"), test_args, {}, not_located, false},
        {"a program in another case", conf_for("APITEST"), test_args, {}, not_located, false},
        {"a program that expands to nothing", conf_for("$QUOAPI_TEST_UNSET"), test_args, {}, not_located, false},
        {"a program named through the environment", conf_for("$APIPROG"), test_args, {"APIPROG=apitest"}, "", true},
        {"a data set the file lacks", plain, test_args, {}, not_located, false},
        {"without -a: the plain data set", plain, {"-v", "apitest"}, {}, "", true},
        {"a data set name too long", conf_for("apitest"), {"-v", "-a", long_name, "apitest"}, {}, unreadable, false},
        {"a host name too long",
         "[Dataset.test]\nbroker=b, services=s\n[Broker.b]\nHost=" + std::string(260, 'h') +
             ", Port=@port@\n[Services.s]\nprogram=apitest\n",
         test_args, {}, unreadable, false},
        {"a data set directory that does not exist", conf_for("apitest", ", data-dir=@root@/none"), test_args, {},
         "quoapi: The data set directory path '@root@/none' does not exist.\n", true},
        {"a data set directory too long", conf_for("apitest", ", data-dir=/" + std::string(259, 'd')), test_args, {},
         "quoapi: The data set directory path '/" + std::string(259, 'd') + "' is invalid.\n", true},
        {"a data set directory that is a file", conf_for("apitest", ", data-dir=@root@/apitest.spl"), test_args, {},
         "quoapi: The data set directory path '@root@/apitest.spl' is invalid.\n", true},
    };
    for (startup_case c : table) {
        c.conf = std::regex_replace(c.conf, std::regex("@root@"), root_.string());
        check(c);
    }
}

TEST_F(ApiStartup, ABrokerThatIsNotThereIsTriedElevenTimes)
{
    // A port nothing listens on any more.
    int closed_port = 0;
    // Port 0 has the system choose a free port; closing the listener at once leaves a number that
    // refuses connections, error 111 (ECONNREFUSED) on Linux.
    platform::close_socket(platform::listen_tcp("127.0.0.1", 0, &closed_port));
    std::string err;
    for (int i = 0; i < 11; ++i) err += "quoapi: Server '127.0.0.1:" + std::to_string(closed_port) + "' connection error (111)\n";
    err += "quoapi: aborting\n";
    const std::string conf = std::regex_replace(conf_for("apitest"), std::regex("@port@"), std::to_string(closed_port));
    check({"broker closed", conf, {"-v", "-a", "test", "apitest"}, {}, err, false});
}

TEST_F(ApiStartup, APortThatIsNoPortIsTheDefaultOne)
{
    // The default port must be free for the test: nothing listening there.
    platform::host_address local;
    platform::resolve_host("127.0.0.1", local);
    const int taken = platform::connect_tcp(local, 6800, 5000);
    platform::close_socket(taken);
    if (taken >= 0) GTEST_SKIP() << "something listens on port 6800";
    std::string err;
    for (int i = 0; i < 11; ++i) err += "quoapi: Server '127.0.0.1:6800' connection error (111)\n";
    err += "quoapi: aborting\n";
    // Above the last port it would name another one: the broker's here.
    for (const std::string& port : {std::string("abc"), std::string("0"), std::to_string(65536 + broker.port())}) {
        // With the broker on port 40000 the third text is 105536, which cut to sixteen bits is
        // 40000 again: the server would then connect, and check expects that it does not.
        const std::string conf = std::regex_replace(conf_for("apitest"), std::regex("@port@"), port);
        check({"Port=", conf, {"-v", "-a", "test", "apitest"}, {}, err, false});
    }
}

TEST_F(ApiStartup, WithoutQuolanTheServerDoesNotStart)
{
    // The installation found from the program's own place: its copy there.
    const fs::path copy = root_ / "bin" / "quoapi";
    fs::copy_file(fs::path(bin_) / "quoapi", copy);
    // An entry with nothing after the equals sign makes environment() take QUOLAN out instead of
    // setting it empty.
    check({"QUOLAN unset", conf_for("apitest"), {"-v", "-a", "test", "apitest"}, {"QUOLAN="},
           "quoapi: 'QUOLAN' environment variable not set\n", false},
          copy.string());
}

TEST_F(ApiStartup, AnOptionAAtTheEndLeavesTheDataSetEmpty)
{
    // The operator's default task is the program then.
    std::ofstream(root_ / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":9:E:apitest::::::4:\n";
    // The pass without -v leaves -a as the sole argument. The data set name is empty in both
    // passes, so the plain sections apply and the program comes from the quouser entry.
    check({"-a last", "[Dataset]\nbroker=b\n[Broker.b]\nHost=127.0.0.1, Port=@port@\n[Services]\nprogram=apitest\n",
           {"-v", "-a"}, {}, "", true});
}

TEST_F(ApiStartup, TheUsageNamesOptionAForTheServerOnly)
{
    const std::string line = "       -i file     - Screen image file\n       [-a dataset] - Run as API server daemon\n";
    // A run that only prints the usage does not connect, so it is started without serve, which
    // would wait for a connection.
    broker.start(bin_ + "/quoapi", {"-z"}, environment(1), root_.string(), (root_ / "server.out").string(),
                 (root_ / "server.err").string());
    EXPECT_EQ(broker.wait_exit(), 255);
    EXPECT_NE(server_out().find(line), std::string::npos) << server_out();
    broker.start(bin_ + "/quospl", {"-a", "test", "apitest"}, environment(1), root_.string(),
                 (root_ / "server.out").string(), (root_ / "server.err").string());
    EXPECT_EQ(broker.wait_exit(), 255);
    EXPECT_NE(server_out().find("-i file"), std::string::npos) << server_out();
    EXPECT_EQ(server_out().find("-a dataset"), std::string::npos) << server_out();
}

TEST_F(ApiStartup, AProgramThatDoesNotLoadAnswersEachRequestWithItsFailureFirst)
{
    set_conf(conf_for("missing"));
    ASSERT_TRUE(serve({"-v", "-a", "test", "missing"})) << server_err();
    const std::string failed = "status=-1,message=\"Could not load API program\"\n";
    // Two lines answer each request, so the second must be read before the next request, or it
    // would pass for that one's reply.
    EXPECT_EQ(broker.request("ping"), failed);
    EXPECT_EQ(broker.read_line(), "status=0\n");
    EXPECT_EQ(broker.request("call add(a=1,b=2)"), failed);
    // No ready line follows a function that is not found: the next line read is already the
    // failure for who.
    EXPECT_EQ(broker.read_line(), "status=-1,message=\"Called function not found\"\n");
    EXPECT_EQ(broker.request("who"), failed);
    EXPECT_EQ(broker.read_line().rfind("status=0 (type=\"service\"", 0), 0u);
    EXPECT_EQ(terminate(), 255);
    EXPECT_EQ(server_err(), "");
}

TEST_F(ApiStartup, AFailedInitialisationAnswersEachRequestWithItsFailureFirst)
{
    compile_api("initfail");
    set_conf(conf_for("initfail"));
    ASSERT_TRUE(serve({"-v", "-a", "test", "initfail"})) << server_err();
    const std::string failed = "status=-1,message=\"api-server-init failed\"\n";
    EXPECT_EQ(broker.request("ping"), failed);
    EXPECT_EQ(broker.read_line(), "status=0\n");
    EXPECT_EQ(broker.request("call add(a=1,b=2)"), failed);
    // The function runs in spite of the failed initialisation, and its ready line comes after both
    // replies.
    EXPECT_EQ(broker.read_line(), "status=0 (sum=\"3\")\n");
    EXPECT_EQ(broker.read_line(), "ready\n");
    broker.drop();
    EXPECT_EQ(broker.wait_exit(), 255);
}

TEST_F(ApiStartup, TheTerminationSignalEndsAnIdleServerAtOnce)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    broker.signal(SIGTERM);
    // The server exits by itself with the signal's number; a death by the signal would show as 128
    // + 15 = 143.
    EXPECT_EQ(broker.wait_exit(), 15);
}

TEST_F(ApiStartup, TheTerminationSignalDuringACallLetsItFinishAndRefusesTheNext)
{
    // Real time: the next request comes long before the 60-second alarm.
    ASSERT_TRUE(serve({"-v", "-a", "test", "apitest"}, 1)) << server_err();
    std::string ready;
    // The signal comes from within the call, not from the broker; the reply and the ready line
    // still arrive.
    EXPECT_EQ(broker.call("call signal_me", &ready), "status=0 (x=\"done\")\n");
    EXPECT_EQ(ready, "ready\n");
    EXPECT_EQ(broker.request("ping"), "status=-1,message=\"API service shutting down\"\n");
    EXPECT_EQ(broker.wait_exit(), 15);
}

TEST_F(ApiStartup, AfterTheSignalDuringACallTheAlarmEndsAnIdleServer)
{
    // At scale 1000 the 60-second alarm comes after some 60 ms. It ends the server with 0, where a
    // request refused after the signal ends it with 15.
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.call("call signal_me"), "status=0 (x=\"done\")\n");
    EXPECT_EQ(broker.wait_exit(), 0);
}

TEST_F(ApiStartup, TheTerminationSignalEndsAServerWhoseReplyTheBrokerDoesNotRead)
{
    ASSERT_TRUE(serve()) << server_err();
    const size_t reply = broker.request("who").size();
    ASSERT_GT(reply, 40u);
    // Replies of some megabytes that the broker never reads: more than the
    // connection holds, for requests that all fit into it.
    std::string requests;
    // For a reply of 60 bytes this makes 104857 requests: about 6 MB of replies for only some 420
    // kB of requests.
    for (size_t n = 0; n < (6u << 20) / reply; ++n) requests += "who\n";
    ASSERT_TRUE(broker.send(requests));
    // Requests lie in its input for longer than the server can answer, so
    // a server that sleeps (seen so, again and again) waits to send.
    int asleep = 0;
    // Twenty looks in a row must find every thread asleep; one awake sets the count back to 0.
    ASSERT_TRUE(broker.wait_until([&] { return (asleep = broker.server_asleep() ? asleep + 1 : 0) == 20; }));
    broker.signal(SIGTERM);
    EXPECT_EQ(broker.wait_exit_within(1000), 15);
}

TEST_F(ApiStartup, ASecondTerminationSignalDuringACallEndsTheServerAtOnce)
{
    const fs::path gate = root_ / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // Real time: the shutting-down alarm lies far beyond the second signal.
    ASSERT_TRUE(serve({"-v", "-a", "test", "apitest"}, 1)) << server_err();
    // Sent without reading, as no reply is to come. Opening the pipe for writing then blocks until
    // the command opens it for reading.
    broker.send("call gate(n=9)\n");
    // The call runs once its command has opened the pipe.
    const int fd = ::open(gate.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The first signal must have left the pending set before the second is sent: two equal signals
    // pending at once merge into one, and the server would see only one.
    ASSERT_TRUE(broker.signal_taken(SIGTERM));
    ASSERT_TRUE(broker.signal_taken(SIGTERM));
    // fd is still open, so the command sees no end of its input and the call cannot have finished
    // by itself.
    EXPECT_EQ(broker.wait_exit_within(1000), 15);
    ::close(fd);
    // sqlite_rows gives -1 when the query fails, so 0 is a real count.
    EXPECT_EQ(sqlite_rows(9), 0);
}

TEST_F(ApiStartup, TheInterruptSignalIsIgnored)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    broker.signal(SIGINT);
    // call also reads the ready line, which would otherwise be taken for the reply to the next
    // ping.
    EXPECT_EQ(broker.call("call add(a=1,b=2)"), "status=0 (sum=\"3\")\n");
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    EXPECT_EQ(terminate(), 0);
}

}  // namespace
}  // namespace quo::testing
