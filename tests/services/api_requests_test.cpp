// The requests of the API line protocol and their replies, through the
// test broker and one quoapi serving tests/programs/api/apitest.spl.
#include "services/api_runs.h"

#include "platform/sockets.h"

namespace quo::testing {
namespace {

struct exchange {
    const char* request;
    const char* reply;
    bool ready;  // a "ready" line follows the reply
};

// Runs the table in order over one connection. A "ready" that the table does not expect is not
// read here, so it shows up as a wrong reply to the following request; the closing ping does this
// for the last entry.
void expect_exchanges(test_broker& broker, const std::vector<exchange>& table)
{
    for (const exchange& e : table) {
        EXPECT_EQ(broker.request(e.request), e.reply) << e.request;
        if (e.ready) {
            EXPECT_EQ(broker.read_line(), "ready\n") << e.request;
        }
    }
    // Nothing more was sent: the next request's reply comes next.
    EXPECT_EQ(broker.request("ping"), "status=0\n");
}

// None of these is followed by "ready", not even a call whose function is not found. A blank line
// is answered like such a call.
TEST_F(ApiRuns, CommandsAnswerOneLineEach)
{
    ASSERT_TRUE(serve()) << server_err();
    // The version may be quoted or not, its name may carry a subscript, and other parameters are
    // passed over. A well-formed list without a version gets "No ... specified"; a missing
    // parenthesis gets "Invalid".
    expect_exchanges(broker, {
        {"ping", "status=0\n", false},
        {"PING", "status=0\n", false},
        {"frob", "status=-1,message=\"Unknown command\"\n", false},
        {"   ping", "status=0\n", false},
        {"check-compatible (version=\"1.1\")", "status=0\n", false},
        {"check-compatible (version=1.1)", "status=0\n", false},
        {"check_compatible (Version[1]=1.0, x=2)", "status=0\n", false},
        {"check-compatible (version=2.0)", "status=-1,message=\"Unsupported API server version\"\n", false},
        {"check-compatible (foo=1)", "status=-1,message=\"No 'check-compatible' version specified\"\n", false},
        {"check-compatible ()", "status=-1,message=\"No 'check-compatible' version specified\"\n", false},
        {"check-compatible", "status=-1,message=\"Invalid 'check-compatible' command\"\n", false},
        {"check-compatible version=1.1", "status=-1,message=\"Invalid 'check-compatible' command\"\n", false},
        {"check-compatible (version=1.1", "status=-1,message=\"Invalid 'check-compatible' command\"\n", false},
        {"call nosuch", "status=-1,message=\"Called function not found\"\n", false},
        {"call not_api", "status=-1,message=\"Called function not found\"\n", false},
        {"", "status=-1,message=\"Called function not found\"\n", false},
        {"   ", "status=-1,message=\"Called function not found\"\n", false},
    });
    EXPECT_EQ(terminate(), 0);
}

// Once the function is found, "ready" follows the reply even if the parameters are refused, unlike
// the unknown functions in the test above.
TEST_F(ApiRuns, CallsMapNamedParametersAndAnswerWithTheReturnedValues)
{
    ASSERT_TRUE(serve()) << server_err();
    const char* unknown_t = "status=-1,message=\"Unknown parameter field: x\"\n";
    const char* incorrect = "status=-1,message=\"Incorrect parameters list passed\"\n";
    // 18446744073709551617 is 2^64 + 1 and would wrap to 1 in 64 bits, so it checks that an
    // overflowing subscript is still out of range. After an unquoted value, text beyond the ")" is
    // still read: "add(a=1) b=2" gives 3. After a quoted value the same tail is refused. The
    // negative status of minus3 comes back without a list of values.
    expect_exchanges(broker, {
        {"call totals(a=1)", "status=0 (total=\"12.5\",lines[0]=\"a\",lines[2]=\"c\")\n", true},
        {"CALL Totals(a=1)", "status=0 (total=\"12.5\",lines[0]=\"a\",lines[2]=\"c\")\n", true},
        {"call totals", "status=0 (total=\"12.5\",lines[0]=\"a\",lines[2]=\"c\")\n", true},
        {"call totals (lines[3]=x)", "status=-1,message=\"Subscript out of range for field: lines\"\n", true},
        {"call totals(lines[99999999999]=x)", "status=-1,message=\"Subscript out of range for field: lines\"\n", true},
        {"call totals(lines[18446744073709551617]=x)",
         "status=-1,message=\"Subscript out of range for field: lines\"\n", true},
        {"call add(a=1,b=2)", "status=0 (sum=\"3\")\n", true},
        {"call add(A=1 ,b = 2)", "status=0 (sum=\"3\")\n", true},
        {"call add(a=1) b=2", "status=0 (sum=\"3\")\n", true},
        {"call add(a=\"1\") b=2", incorrect, true},
        {"call add(a=abc)", "status=-1,message=\"Invalid value for field: a\"\n", true},
        {"call add(x=1)", unknown_t, true},
        {"call add(x\"y=1)", "status=-1,message=\"Unknown parameter field: x\"\"y\"\n", true},
        {"call add(a 1)", incorrect, true},
        {"call add a=1", incorrect, true},
        {"call add(a[1=1)", incorrect, true},
        {"call add(a[x]=1)", incorrect, true},
        {"call add(a=\"1)", incorrect, true},
        {"call add(a=1))", "status=0 (sum=\"1\")\n", true},
        {"call blanks", "status=0 ()\n", true},
        {"call minus3", "status=-3\n", true},
    });
    EXPECT_EQ(terminate(), 0);
}

// The echo function returns its parameters, so the replies show how each value was stored. Empty
// text, dates and array elements are left out of a reply, while a number or time appears even when
// it is 0.
TEST_F(ApiRuns, ParameterValuesArriveAsWrittenAndByTheirFieldsTypes)
{
    ASSERT_TRUE(serve()) << server_err();
    // Empty parameters: numbers 0, an empty date, the time 0.
    const char* nothing = "status=0 (n=\"0\",tm=\"00:00:00\")\n";
    // Trailing blanks are lost even inside quotes, leading ones are kept there. When lines[0] is
    // given twice the later value wins, and lines without a subscript means lines[0]. One bad
    // value refuses the whole call, though the parameters before it were good.
    expect_exchanges(broker, {
        {"call echo", nothing, true},
        {"call echo()", nothing, true},
        {"call echo( )", nothing, true},
        {"call echo(t=\"x\"\"y\")", "status=0 (t=\"x\"\"y\",n=\"0\",tm=\"00:00:00\")\n", true},
        {"call echo(t='it''s')", "status=0 (t=\"it's\",n=\"0\",tm=\"00:00:00\")\n", true},
        {"call echo(t=\" a b \"  , n=2)", "status=0 (t=\" a b\",n=\"2\",tm=\"00:00:00\")\n", true},
        {"call echo(t=a b ,n=-12.5,d=25-dec-2020,tm=10:11:12)",
         "status=0 (t=\"a b\",n=\"-12.5\",d=\"25-DEC-2020\",tm=\"10:11:12\")\n", true},
        {"call echo(lines[0]=p,lines[2]=r,lines[0]=q)", "status=0 (n=\"0\",tm=\"00:00:00\",lines[0]=\"q\",lines[2]=\"r\")\n",
         true},
        {"call echo(lines=p)", "status=0 (n=\"0\",tm=\"00:00:00\",lines[0]=\"p\")\n", true},
        {"call echo(n=)", nothing, true},
        {"call echo(n=abc)", "status=-1,message=\"Invalid value for field: n\"\n", true},
        {"call echo(d=31-feb-2020)", "status=-1,message=\"Invalid value for field: d\"\n", true},
        {"call echo(tm=25:00:00)", "status=-1,message=\"Invalid value for field: tm\"\n", true},
        {"call echo(t=ok,lines[1]=x,n=1x)", "status=-1,message=\"Invalid value for field: n\"\n", true},
    });
    EXPECT_EQ(terminate(), 0);
}

TEST_F(ApiRuns, LongReturnedValuesAreCutAndATooLongReplyRefused)
{
    ASSERT_TRUE(serve()) << server_err();
    const std::string x(1000, 'x');
    // 1000 characters and the two quotes stay under the limit for an element, so the value comes
    // back whole.
    EXPECT_EQ(broker.call("call big(t=" + x + ",n=1)"), "status=0 (b[0]=\"" + x + "\")\n");
    // A quoted element is at most 1120 characters, its quotes included,
    // and a doubled quote is never cut in two.
    EXPECT_EQ(broker.call("call big(t=\"" + std::string(2000, '"') + "\",n=1)"),
              "status=0 (b[0]=\"" + std::string(1118, '"') + "\")\n");
    // 32 elements of 1000 characters fit in the 32786 of a reply, 33 do not.
    const std::string fits = broker.call("call big(t=" + x + ",n=32)");
    // The sum is 10 for "status=0 (", then 20 elements with a one-digit subscript and 12 with two
    // digits, each value 1002 with its quotes, 31 commas, and 2 for ")" and the LF. That makes
    // 32279; a 33rd element adds over 1000 more and passes 32786.
    EXPECT_EQ(fits.size(), 10u + 20 * (5 + 1002) + 12 * (6 + 1002) + 31 + 2);
    EXPECT_NE(fits.find(",c[11]=\"x"), std::string::npos);
    EXPECT_EQ(broker.call("call big(t=" + x + ",n=33)"), "status=-1,message=\"Return buffer overflow\"\n");
    EXPECT_EQ(terminate(), 0);
}

// The version request must come first: it is what makes the server answer terminate before it
// exits.
TEST_F(ApiRuns, TerminateAnswersOnlyAfterVersion11)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.request("check-compatible (version=1.1)"), "status=0\n");
    EXPECT_EQ(broker.request("terminate"), "status=0\n");
    EXPECT_EQ(broker.wait_exit(), 0);
}

// With no check-compatible sent, the server is at version 1.0. The line goes out with send because
// there is no reply to read, and the closed connection is the sign that it was taken.
TEST_F(ApiRuns, TerminateUnderVersion10EndsWithoutAReply)
{
    ASSERT_TRUE(serve()) << server_err();
    broker.send("terminate\n");
    EXPECT_TRUE(broker.closed_by_server());
    EXPECT_EQ(broker.wait_exit(), 0);
}

// The refusal does not undo the version: terminate is answered here, as it is after 1.1, and not
// met with silence as under 1.0.
TEST_F(ApiRuns, AnUnsupportedVersionStaysNegotiated)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.request("check-compatible (version=2.0)"), "status=-1,message=\"Unsupported API server version\"\n");
    EXPECT_EQ(broker.request("terminate"), "status=0\n");
    EXPECT_EQ(broker.wait_exit(), 0);
}

// The refusal reads the same as for 2.0 above, so only the way terminate behaves afterwards tells
// whether the version was kept.
TEST_F(ApiRuns, AVersionTooLongToKeepIsRefusedAndTheOldOneKept)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.request("check-compatible (version=" + std::string(264, '1') + ")"),
              "status=-1,message=\"Unsupported API server version\"\n");
    // Still 1.0: terminate ends without a reply.
    broker.send("terminate\n");
    EXPECT_TRUE(broker.closed_by_server());
    EXPECT_EQ(broker.wait_exit(), 0);
}

// The directory has a quote and capitals in its name. The reply doubles the quote and gives the
// name in lower case.
TEST_F(ApiRuns, WhoNamesTheServiceWithItsQuotesDoubled)
{
    // The directory, the configuration and the environment are prepared before serve(), so that
    // the server starts with them.
    fs::create_directories(root_ / "Sales\"Dir");
    set_conf(conf_for("apitest", ", data-dir='" + (root_ / "Sales\"Dir").string() + "'"));
    extra_env_.push_back("QUOPATH=" + root_.string());
    ASSERT_TRUE(serve()) << server_err();
    std::string host;
    // The host name gets the same doubling as the server applies, so the comparison holds whatever
    // the machine is called.
    for (char c : platform::canonical_host_name()) host += c == '"' ? std::string(2, c) : std::string(1, c);
    EXPECT_EQ(broker.request("who"), "status=0 (type=\"service\",version=\"1.1\",host=\"" + host +
                                         "\",name=\"test\",data-dir=\"sales\"\"dir\",program=\"apitest\")\n");
    // A call still works with such a data directory, and the error output checked after the exit
    // must be empty.
    EXPECT_EQ(broker.request("call add(a=2,b=2)"), "status=0 (sum=\"4\")\n");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(server_err(), "");
}

}  // namespace
}  // namespace quo::testing
