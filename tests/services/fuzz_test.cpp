// Mutated SQL texts and request headers: every request is answered and the
// back end is still there at the end. The mutations come from a fixed
// seed, so a failure repeats.
#include <random>

#include "odbc_fixture.h"

namespace quo::testing {
namespace {

// Sends 10000 requests over one connection, three of four an Execute with a mutated SELECT and the
// fourth an arbitrary code with a short noisy body. Mutations are drawn from a generator with a
// fixed seed, and a request counts as answered when a reply arrives, whatever its code. The
// closing Disconnect and exit status show that the same process lasted to the end.
class Fuzz : public OdbcRuns {};

TEST_F(Fuzz, ten_thousand_mutated_texts_and_headers_are_each_answered)
{
    fill("customer", {{1.0, std::string("Ann"), std::string("Leeds")}, {2.0, std::string("Bob"), std::string("York")}});
    fill("orders", {{101.0, 1.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 2.0, 40000.0}});
    const std::vector<std::string> seeds = {
        "SELECT name, city FROM customer WHERE cust_no >= 1 ORDER BY name",
        "SELECT c.name, o.order_no FROM customer c, orders o WHERE c.cust_no = o.cust_no",
        "SELECT city, COUNT(*), SUM(cust_no) FROM customer GROUP BY city HAVING COUNT(*) > 0",
        "SELECT amt_x#02, amt_x[qty], qty * 2 AS twice FROM orders WHERE qty IN (1, 2, 3)",
        "(SELECT DISTINCT name FROM customer WHERE name LIKE 'A%' UNION SELECT city FROM customer)",
        "SELECT * FROM orders LEFT OUTER JOIN customer ON orders.cust_no = customer.cust_no",
        "SELECT sub_string(name, 1, 2), upper_case(city) FROM customer WHERE cust_no BETWEEN 1 AND 9",
    };
    const std::vector<std::string> pieces = {"(", ")", ",", "'", "\"", "#", "[", "]", "*", "%", ".", ":", " AS ",
                                             " select ", " from ", " where ", " union ", " order by ", " group by ",
                                             " 0 ", " -1 ", " 99999999999 ", "{", "}", " = ", " and ", " or ", "\x01"};
    std::mt19937 random(20240601);
    // Gives a number from 0 to n - 1; n must not be 0, because n - 1 would wrap to the largest
    // size_t.
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    auto mutate = [&](std::string s) {
        // One or two changes are made. The position is drawn anew for each, since the first may
        // have shortened the text or emptied it.
        for (size_t changes = 1 + pick(2); changes > 0; --changes) {
            const size_t at = s.empty() ? 0 : pick(s.size());
            // Overwriting a byte and inserting a piece have two chances in eight each; erasing,
            // doubling a stretch, copying a byte and cutting off the end have one.
            switch (pick(8)) {
            case 0:
            case 1: if (!s.empty()) s[at] = char(pick(256)); break;
            case 2:
            case 3: s.insert(at, pieces[pick(pieces.size())]); break;
            case 4: s.erase(at, pick(12)); break;
            case 5: s.insert(at, s.substr(at, pick(40))); break;
            case 6: if (!s.empty()) s[at] = s[pick(s.size())]; break;
            default: s.resize(at); break;
            }
        }
        // Insertions can make a text longer than a request body may be, so it is cut to max_body.
        return s.substr(0, size_t(max_body));
    };

    odbc_peer peer;
    connect(peer);
    int statement = peer.request(req_new_statement, 0).id;
    int unanswered = 0;
    for (int round = 0; round < 10000; ++round) {
        odbc_peer::reply r;
        if (round % 4 == 3) {
            // A header of any code but Disconnect, any id, a body of noise.
            int code = int(pick(26)) - 3;
            // The codes run from -3 to 22, so Disconnect can come up. It would end the back end
            // before the remaining rounds, and Fetch goes out instead.
            if (code == req_disconnect)
                code = req_fetch;
            std::string body = mutate(seeds[pick(seeds.size())].substr(0, pick(30)));
            const int id = int(pick(8)) - 2;
            // This request is answered by several replies; all must be taken, or the next request
            // would meet a leftover one.
            if (code == req_col_info)
                peer.column_replies(id, &r);  // the descriptions, then the closing reply
            else
                r = peer.request(code, id, body);
        } else {
            r = peer.request(req_execute, statement, mutate(seeds[pick(seeds.size())]));
            if (r.received && r.code == 0) {
                peer.request(req_fetch, statement);
                if (pick(3) == 0)
                    peer.columns(statement);
            }
        }
        if (!r.received)
            ++unanswered;
        // After rounds 999, 1999 and so on the statement is replaced, so dropping and creating are
        // exercised between mutated requests too.
        if (round % 1000 == 999) {
            peer.request(req_drop, statement);
            statement = peer.request(req_new_statement, 0).id;
        }
        ASSERT_EQ(unanswered, 0) << "round " << round;
    }
    EXPECT_EQ(peer.request(req_disconnect, 0).code, 0);
    EXPECT_EQ(peer.wait_exit(), 0) << output();
}

}  // namespace
}  // namespace quo::testing
