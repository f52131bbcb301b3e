// The back end's start: its command line and shared objects, the two-step
// handshake with its connection keys and statuses, and its ends.
#include <sys/prctl.h>

#include <functional>

#include "odbc_fixture.h"

namespace quo::testing {
namespace {

// Starts quodbc with good and bad command lines, shared objects and connection texts, and checks
// the reply, the exit status and what was printed or traced. A connection takes two steps: hello,
// answered with code 0, then the connection text, answered with a status. An accepted back end
// runs until Disconnect and exits with 0; a refused one exits by itself with 255.
class Handshake : public OdbcRuns {
protected:
    // A new back end with an empty trace directory, greeted and given the
    // connection text: its answer.
    odbc_peer::reply start_and_connect(odbc_peer& peer, const std::string& text)
    {
        // The trace directory is emptied first, so that trace_text() shows this back end's run and
        // no earlier one.
        fs::remove_all(root_ / "trace");
        fs::create_directories(root_ / "trace");
        start(peer);
        EXPECT_EQ(peer.hello().code, 0);
        return peer.connect(text);
    }
};

TEST_F(Handshake, a_wrong_command_line_is_a_parameter_error)
{
    // A number that is 0 or no number at all is refused after -b, and -n is refused with three
    // names as with five. These are found on the command line, before any shared object is opened,
    // hence the message differs from that of the next test.
    const std::vector<std::vector<std::string>> lines = {
        {}, {"-x", "extra"}, {"-b", "5", "0", "6", "7"}, {"-b", "3", "4", "x", "6"}, {"-n", "/a", "/b", "/c"},
        {"-n", "/a", "/b", "/c", "/d", "/e"}, {"-q"},
    };
    for (const auto& args : lines) {
        odbc_peer peer;
        ASSERT_TRUE(peer.start_with(quodbc(), odbc_peer::form::descriptors, environment(),
                                    (root_ / "quodbc.out").string(), args));
        EXPECT_EQ(peer.wait_exit(), 255) << (args.empty() ? "(none)" : args[0]);
        EXPECT_NE(output().find("Incorrect parameters passed"), std::string::npos) << output();
    }
}

TEST_F(Handshake, objects_others_may_use_or_that_are_no_semaphores_are_refused)
{
    {
        odbc_peer peer;
        // The last argument is the mode of the named objects: with 0666 any user could read and
        // write them, and the back end must refuse to attach.
        ASSERT_TRUE(peer.start(quodbc(), odbc_peer::form::names, environment(), (root_ / "quodbc.out").string(), 0666));
        EXPECT_EQ(peer.wait_exit(), 255);
        EXPECT_NE(output().find("Can't open semaphores/memory"), std::string::npos) << output();
    }
    {
        // Standard input, output and error are never the shared objects.
        odbc_peer peer;
        ASSERT_TRUE(peer.start_with(quodbc(), odbc_peer::form::descriptors, environment(),
                                    (root_ / "quodbc.out").string(), {"-b", "1", "4", "5", "6"}));
        EXPECT_EQ(peer.wait_exit(), 255);
        EXPECT_NE(output().find("Can't open semaphores/memory"), std::string::npos) << output();
    }
}

TEST_F(Handshake, both_forms_of_objects_carry_a_whole_connection)
{
    for (auto how : {odbc_peer::form::descriptors, odbc_peer::form::names}) {
        odbc_peer peer;
        start(peer, how);
        odbc_peer::reply first = peer.hello();
        ASSERT_TRUE(first.received);
        EXPECT_EQ(first.code, 0);
        // The user is written Bob here and bob elsewhere; both log in.
        odbc_peer::reply second = peer.connect("DSN=sales;UID=Bob;PWD=secret");
        EXPECT_EQ(second.code, connect_accepted) << trace_text();
        EXPECT_EQ(second.id, connect_reply_id);
        EXPECT_EQ(peer.request(req_disconnect, 0).code, 0);
        EXPECT_EQ(peer.wait_exit(), 0);
    }
    // The loop ended on a Disconnect, so the trace says connected=0; a loop ended by a failed
    // receive says connected=1, as a later test checks.
    EXPECT_NE(trace_text().find("Server loop terminated (connected=0)"), std::string::npos);
}

TEST_F(Handshake, the_connection_keys_decide_the_status)
{
    // The field dictionary_opened tells how far the handshake came: a missing key or a wrong
    // password is refused before the dictionary is opened, a missing right, a bad DNO or an
    // unlisted DIR after it.
    struct connect_case {
        const char* text;
        int status;
        bool dictionary_opened;
    };
    const std::string listed = "DIR=" + sales_dir;
    const std::vector<connect_case> cases = {
        {"DSN=x;UID=bob", connect_bad_directory, false},
        {"DSN=x;UID=bob;PWD=wrong", connect_refused, false},
        {"DSN=x;UID=nobody;PWD=secret", connect_refused, false},
        {"DSN=x;UID=carl;PWD=carl-pw", connect_no_odbc_right, true},
        {"DSN=x;UID=ann;PWD=ann-pw", connect_accepted, true},
        {"DSN=x;UID=bob;PWD=secret;DNO=3", connect_bad_dno, true},
        {"DSN=x;UID=bob;PWD=secret;DNO=1", connect_bad_dno, true},
        {"DSN=x;UID=bob;PWD=secret;DIR=/tmp", connect_bad_directory, true},
        {"dsn=x;UID=bob;PWD=secret", connect_bad_directory, false},
        {" DSN=x; UID=bob ;PWD=secret", connect_refused, false},
    };
    for (const connect_case& c : cases) {
        SCOPED_TRACE(c.text);
        odbc_peer peer;
        odbc_peer::reply r = start_and_connect(peer, c.text);
        ASSERT_TRUE(r.received);
        EXPECT_EQ(r.code, c.status);
        // The same status connect_bad_directory is given at two points, and the id tells them
        // apart: 0 for a text without PWD, refused early, but connect_reply_id for DIR=/tmp,
        // refused after the dictionary was opened.
        EXPECT_EQ(r.id, c.status == connect_bad_directory && !c.dictionary_opened ? 0 : connect_reply_id);
        if (c.status == connect_accepted)
            peer.request(req_disconnect, 0);
        EXPECT_EQ(peer.wait_exit(), c.status == connect_accepted ? 0 : 255);
        EXPECT_EQ(trace_text().find("About to open dictionary") != std::string::npos, c.dictionary_opened)
            << trace_text();
    }
    odbc_peer peer;
    start(peer);
    // A key such as HOST does not stop the connection, and a DIR that is listed is accepted.
    ASSERT_TRUE(peer.log_in("DSN=x;UID=bob;PWD=secret;HOST=pc7;" + listed)) << trace_text();
    peer.request(req_disconnect, 0);
    EXPECT_EQ(peer.wait_exit(), 0);
}

TEST_F(Handshake, the_password_never_reaches_the_trace_however_its_key_is_spelt)
{
    struct spelling_case {
        const char* text;
        bool accepted;
        const char* traced;  // the connection text's line in the trace
    };
    // Only PWD in capitals serves as the password, so "pwd" alone is refused, yet the value is
    // blanked under every spelling, with blanks or tabs round the key as well. The '\n' right
    // after the last '=' proves that nothing follows it. Control characters are traced as escapes:
    // a tab becomes the four characters \x09.
    const std::vector<spelling_case> cases = {
        {"DSN=sales\x01;UID=bob;PWD=secret", true, "DSN=sales\\x01;UID=bob;PWD=\n"},
        {"DSN=sales;UID=bob;pwd=secret", false, "DSN=sales;UID=bob;pwd=\n"},
        {"DSN=sales;UID=bob;Pwd=secret", false, "DSN=sales;UID=bob;Pwd=\n"},
        {"DSN=sales;UID=bob;Pwd=secret;PWD=secret", true, "DSN=sales;UID=bob;Pwd=;PWD=\n"},
        {"DSN=sales;UID=bob; pWd =secret;PWD=secret", true, "DSN=sales;UID=bob; pWd =;PWD=\n"},
        {"DSN=sales;UID=bob;PWD=secret;\tpwd\t=secret", true, "DSN=sales;UID=bob;PWD=;\\x09pwd\\x09=\n"},
    };
    for (const spelling_case& c : cases) {
        SCOPED_TRACE(c.text);
        odbc_peer peer;
        EXPECT_EQ(start_and_connect(peer, c.text).code, c.accepted ? connect_accepted : connect_bad_directory);
        if (c.accepted)
            peer.request(req_disconnect, 0);
        peer.wait_exit();
        const std::string t = trace_text();
        EXPECT_EQ(t.find("secret"), std::string::npos) << t;
        EXPECT_NE(t.find(c.traced), std::string::npos) << t;
        // Trace files must give no rights to group or others, whether the connection was accepted
        // or refused.
        for (const auto& e : fs::directory_iterator(root_ / "trace"))
            EXPECT_EQ(fs::status(e.path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
                      fs::perms::none);
    }
}

TEST_F(Handshake, a_password_store_that_is_missing_empty_or_open_to_others_refuses_everyone)
{
    // Each entry makes its store just before a new back end starts. The third holds the right
    // password for bob, so the refusal can only come from the mode 0666.
    const std::vector<std::function<void()>> stores = {
        [&] { fs::remove(root_ / "lib" / "quopasswd"); },
        [&] { write_passwords({}); },
        [&] { write_passwords({{"bob", "secret"}}, 0666); },
    };
    for (const auto& make : stores) {
        make();
        odbc_peer peer;
        start(peer);
        ASSERT_EQ(peer.hello().code, 0);
        EXPECT_EQ(peer.connect("DSN=x;UID=bob;PWD=secret").code, connect_refused);
        EXPECT_EQ(peer.wait_exit(), 255);
    }
}

TEST_F(Handshake, a_dictionary_that_cannot_be_opened_answers_9997)
{
    // The variable has to be set before start(), since it reaches the back end through the
    // environment of its process.
    extra_env_ = {"QUODICT=" + (root_ / "nowhere").string() + "/"};
    odbc_peer peer;
    start(peer);
    ASSERT_EQ(peer.hello().code, 0);
    EXPECT_EQ(peer.connect("DSN=x;UID=bob;PWD=secret").code, connect_no_dictionary);
    EXPECT_EQ(peer.wait_exit(), 255);
    EXPECT_NE(trace_text().find("Dictionary open error"), std::string::npos) << trace_text();
}

TEST_F(Handshake, protocol_faults_end_the_back_end_with_their_statuses)
{
    {
        odbc_peer peer;
        start(peer);
        // The connection text is sent where hello is due.
        peer.request(req_connect, 0, "DSN=x");
        EXPECT_EQ(peer.wait_exit(), 253);  // -3: the first code is not 19
    }
    {
        odbc_peer peer;
        start(peer);
        EXPECT_FALSE(peer.request_claiming(req_hello, 0, 5000).received);
        EXPECT_EQ(peer.wait_exit(), 254);  // -2: the first receive failed
    }
    {
        // After the handshake a receive that fails ends the loop normally.
        odbc_peer peer;
        connect(peer);
        // The same false length that ends the handshake with 254 gives 0 here. No Disconnect came,
        // so the trace still says connected=1.
        EXPECT_FALSE(peer.request_claiming(req_new_statement, 0, 5000).received);
        EXPECT_EQ(peer.wait_exit(), 0);
        EXPECT_NE(trace_text().find("Server loop terminated (connected=1)"), std::string::npos);
    }
}

TEST_F(Handshake, an_area_the_driver_cuts_short_ends_the_back_end_with_the_transport_warning)
{
    struct cut_case {
        const char* what;
        bool between_replies;  // else before a request is read
    };
    for (const cut_case& c : {cut_case{"before a request is read", false}, cut_case{"between two replies", true}}) {
        SCOPED_TRACE(c.what);
        odbc_peer peer;
        connect(peer);
        odbc_peer::reply r;
        if (c.between_replies) {
            // Type info has more than one column, so after the first description another reply is
            // still due, and the area can be cut between the two.
            odbc_peer::reply st = peer.request(req_new_statement, 0);
            ASSERT_EQ(peer.request(req_type_info, st.id).code, 0);
            // The first description is answered; the second waits for its turn.
            ASSERT_EQ(peer.request(req_col_info, st.id).id, 1);
            r = peer.next_reply_in_cut_area(0);
        } else {
            r = peer.request_in_cut_area(req_execute, 0, std::string(max_body, 'x'), 0);
        }
        EXPECT_FALSE(r.received);
        EXPECT_EQ(peer.wait_exit(), 255);
        EXPECT_NE(output().find("Can't map communications area into memory"), std::string::npos) << output();
    }
}

TEST_F(Handshake, the_back_end_ends_when_its_driver_is_gone)
{
    // As a subreaper this process inherits the back end once the go-between dies. Otherwise the
    // orphan would pass to another process and wait_exit() could not collect its status.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    odbc_peer peer;
    ASSERT_TRUE(peer.start_through_go_between(quodbc(), environment(), (root_ / "quodbc.out").string()));
    // Waiting for this reply makes sure that the back end is running and past its first receive
    // before its parent is killed.
    ASSERT_TRUE(peer.hello().received);
    peer.kill_go_between();
    // The back end waits for the connection text; its parent is gone.
    EXPECT_NE(peer.wait_exit(), -1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace quo::testing
