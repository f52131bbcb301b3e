// The request loop: statements and their ids, the requests that are not
// supported, the replies at the edges of a result, and the end.
#include "odbc_fixture.h"

namespace quo::testing {
namespace {

class Requests : public OdbcRuns {};

// One peer runs through all the steps, so their order counts: the ids, the row left to fetch and
// the closed state come from the steps before.
TEST_F(Requests, statements_requests_and_the_end)
{
    fill("customer", {{1.0, std::string("Ann"), std::string("Leeds")}});
    odbc_peer peer;
    connect(peer);
    odbc_peer::reply first = peer.request(req_new_statement, 0);
    odbc_peer::reply second = peer.request(req_new_statement, 0);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(peer.request(req_drop, first.id).code, 0);
    // Id 1 is free again but is not reused, so a driver still holding it cannot reach a newer
    // statement.
    EXPECT_EQ(peer.request(req_new_statement, 0).id, 3);  // ids go on rising after a drop

    // The id sent is that of a live statement, so the refusal can only be due to the code.
    for (int code : {11, 13, 0, 20, -5}) {
        odbc_peer::reply r = peer.request(code, second.id);
        EXPECT_EQ(r.code, -1) << code;
        EXPECT_TRUE(r.body.empty());
    }
    odbc_peer::reply empty = peer.request(req_execute, second.id);
    EXPECT_EQ(empty.code, -1);
    EXPECT_EQ(empty.body, "No statement passed");
    // A statement other than a SELECT fails without any text, unlike the missing one above.
    odbc_peer::reply insert = peer.request(req_execute, second.id, "INSERT INTO customer VALUES (1)");
    EXPECT_EQ(insert.code, -1);
    EXPECT_EQ(insert.body, "");
    // No statement 99 was ever made. Execute and Fetch fail on it, but Close, Drop and Prepare
    // answer 0.
    odbc_peer::reply lost = peer.request(req_execute, 99, "SELECT name FROM customer");
    EXPECT_EQ(lost.code, -1);
    EXPECT_EQ(lost.body, "Internal error - lost statement");
    EXPECT_EQ(peer.request(req_fetch, 99).code, -1);
    EXPECT_EQ(peer.request(req_close, 99).code, 0);
    EXPECT_EQ(peer.request(req_drop, 99).code, 0);
    EXPECT_EQ(peer.request(req_prepare, 99).code, 0);

    // A text that fills the whole body arrives whole.
    const std::string tail = "SELECT name FROM customer";
    // The blanks stand in front, so a body cut short at its end would lose part of the table's
    // name and the query would fail.
    const std::string whole = std::string(size_t(max_body) - tail.size(), ' ') + tail;
    odbc_peer::reply full = peer.request(req_execute, second.id, whole);
    EXPECT_EQ(full.code, 0) << full.body;
    // The reply's id is not the statement's, which is 2.
    EXPECT_EQ(full.id, 1);
    EXPECT_EQ(peer.request(req_fetch, second.id).code, 0);
    // Ann's was the only row. The end is asked for twice because it must stay the answer and not
    // be given just once.
    for (int i = 0; i < 2; ++i) {
        odbc_peer::reply end = peer.request(req_fetch, second.id);
        EXPECT_EQ(end.code, -1);
        EXPECT_EQ(end.id, end_of_data);
    }
    // A closed statement has no rows and no columns.
    EXPECT_EQ(peer.request(req_close, second.id).code, 0);
    EXPECT_EQ(peer.request(req_fetch, second.id).id, end_of_data);
    odbc_peer::reply closing;
    // Both lists are empty; only the closing reply tells a closed statement (0) from an unknown
    // one (-1).
    EXPECT_TRUE(peer.column_replies(second.id, &closing).empty());
    EXPECT_EQ(closing.code, 0);
    EXPECT_EQ(peer.column_replies(99, &closing).size(), 0u);
    EXPECT_EQ(closing.code, -1);

    EXPECT_EQ(peer.request(req_disconnect, 0).code, 0);
    EXPECT_EQ(peer.wait_exit(), 0);
    // The trace is read after the back end has ended, when it writes no more.
    const std::string t = trace_text();
    EXPECT_NE(t.find("Operation = New Statement (3), Stat ID=0"), std::string::npos) << t;
    EXPECT_NE(t.find("Operation = Unsupported (11)"), std::string::npos);
}

TEST_F(Requests, only_the_last_catalog_statement_is_fetched_from)
{
    odbc_peer peer;
    connect(peer);
    odbc_peer::reply a = peer.request(req_new_statement, 0);
    odbc_peer::reply b = peer.request(req_new_statement, 0);
    EXPECT_EQ(peer.request(req_type_info, a.id).id, 15);
    // This second request takes the catalog result away from a, whose next fetch is at its end
    // without having given a row.
    EXPECT_EQ(peer.request(req_type_info, b.id, "T").id, 15);
    EXPECT_EQ(peer.request(req_fetch, a.id).id, end_of_data);
    EXPECT_EQ(peer.request(req_fetch, b.id).code, 0);
    EXPECT_EQ(peer.request(req_fetch, b.id).id, end_of_data);
    // An Execute leaves no catalog statement.
    EXPECT_EQ(peer.request(req_type_info, a.id).code, 0);
    // The Execute is on b and its reply is not looked at: it still ends the catalog result of a.
    peer.request(req_execute, b.id, "SELECT nothing FROM customer");
    EXPECT_EQ(peer.request(req_fetch, a.id).id, end_of_data);
}

}  // namespace
}  // namespace quo::testing
