// SQL SELECTs through the back end over tables of the embedded SQLite
// database: the rows it answers against the rows sqlite3 itself gives for
// the same query, the column descriptions, and the errors of compiling
// and running.
#include <sqlite3.h>

#include "odbc_fixture.h"

namespace quo::testing {
namespace {

// Each test starts with the same customers and orders, so the expected rows in the tables below
// can be written out as constants. sqlite_rows gives a second answer that does not pass through
// the back end.
class Queries : public OdbcRuns {
protected:
    // The base SetUp can mark the test as skipped, but that only returns from the base function.
    // Without the check the filling would still run in a skipped test.
    void SetUp() override
    {
        OdbcRuns::SetUp();
        if (!IsSkipped())
            fill_sales();
    }
    // Four customers and six orders.
    void fill_sales()
    {
        // Leeds occurs twice so that grouping by city has a count above 1. Customer 4 gets no
        // order below, so a join with the orders must leave Dee out.
        fill("customer", {{1.0, std::string("Ann"), std::string("Leeds")},
                          {2.0, std::string("Bob"), std::string("York")},
                          {3.0, std::string("Cyd"), std::string("Leeds")},
                          {4.0, std::string("Dee"), std::string("Bath")}});
        std::vector<std::vector<cell>> orders;
        // Orders 101 to 106 go round customers 1, 2, 3, 1, 2, 3: n = 4 gives order 104 for
        // customer (4 - 1) % 3 + 1 = 1.
        for (int n = 1; n <= 6; ++n) {
            std::vector<cell> row = {double(100 + n), double((n - 1) % 3 + 1)};
            // Element e of order n is n * 10 + e / 4, so order 102 has 20.75 as its third.
            // Quarters are exact in binary, so the text with two decimals needs no rounding.
            for (int e = 1; e <= 12; ++e)
                row.push_back(n * 10.0 + e / 4.0);
            // The quantity is twice n, from 2 to 12. A condition such as qty > 8 therefore keeps
            // just orders 105 and 106.
            row.push_back(double(n * 2));
            row.push_back(double(40000 + n));
            orders.push_back(row);
        }
        fill("orders", orders);
    }

    // The same query answered by sqlite3 on the installation's database.
    std::vector<std::vector<std::string>> sqlite_rows(const std::string& sql, const std::vector<int>& decimals)
    {
        release_database();
        sqlite3* db = nullptr;
        std::vector<std::vector<std::string>> rows;
        // Read-only and without the create flag, so this look at the database cannot change it,
        // and a missing file is an error instead of a new empty database. EXPECT is used because
        // ASSERT cannot return from a function that has a result.
        EXPECT_EQ(sqlite3_open_v2((root_ / "data" / "quolan.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // A failed prepare leaves st null and the loop is passed over. An error in the middle ends
        // it like the last row does, and then shows as missing rows in the caller's comparison.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQLite types each value, not each column, so the question is asked again for
                // every row.
                if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                    std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    // Trailing blanks go because odbc_peer::values drops them too; otherwise
                    // padded texts would differ from the expected ones.
                    while (!t.empty() && t.back() == ' ')
                        t.pop_back();
                    row.push_back(t);
                } else {
                    char text[64];
                    // The number of decimals comes from the case, since a double does not carry
                    // it: 2.0 with 0 decimals gives "2". at() throws when a case lists fewer
                    // decimals than the query has columns.
                    std::snprintf(text, sizeof text, "%.*f", decimals.at(size_t(i)), sqlite3_column_double(st, i));
                    row.push_back(text);
                }
            }
            rows.push_back(row);
        }
        // The statement must go before the connection, as sqlite3_close refuses while one is open.
        // Finalizing a null statement does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
};

// The comparison of rows minds their order, so each sqlite text has an ORDER BY, even where the
// back end's text has none and is held to that order by the expected rows.
struct query_case {
    const char* sql;
    const char* sqlite;         // the same query for sqlite3 (tables <owner>_<name>)
    std::vector<int> decimals;  // of each column, for the numbers' text
    rows expected;
};
// In the join, qty > 6 leaves orders 104, 105 and 106 with quantities 8, 10 and 12, which belong
// to customers 1, 2 and 3: hence Ann, Bob, Cyd.
const std::vector<query_case> query_cases = {
    {"SELECT cust_no, name FROM customer WHERE cust_no >= 2 AND cust_no <= 3",
     "SELECT cust_no, name FROM sales_customer WHERE cust_no BETWEEN 2 AND 3 ORDER BY cust_no",
     {0, 0},
     {{"2", "Bob"}, {"3", "Cyd"}}},
    {"select c.name, o.order_no from customer c, orders o where c.cust_no = o.cust_no and o.qty > 6 "
     "order by o.order_no",
     "SELECT c.name, o.order_no FROM sales_customer c JOIN sales_orders o ON c.cust_no = o.cust_no "
     "WHERE o.qty > 6 ORDER BY o.order_no",
     {0, 0},
     {{"Ann", "104"}, {"Bob", "105"}, {"Cyd", "106"}}},
    {"SELECT city, COUNT(*) FROM customer GROUP BY city",
     "SELECT city, COUNT(*) FROM sales_customer GROUP BY city ORDER BY city",
     {0, 0},
     {{"Bath", "1"}, {"Leeds", "2"}, {"York", "1"}}},
    {"SELECT name FROM customer ORDER BY name DESC", "SELECT name FROM sales_customer ORDER BY name DESC", {0},
     {{"Dee"}, {"Cyd"}, {"Bob"}, {"Ann"}}},
    {"SELECT order_no, qty * 2 FROM orders WHERE qty > 8",
     "SELECT order_no, qty * 2 FROM sales_orders WHERE qty > 8 ORDER BY order_no",
     {0, 0},
     {{"105", "20"}, {"106", "24"}}},
    {"SELECT name FROM customer WHERE name LIKE 'C%' OR cust_no IN (1, 4)",
     "SELECT name FROM sales_customer WHERE name LIKE 'C%' OR cust_no IN (1, 4) ORDER BY cust_no",
     {0},
     {{"Ann"}, {"Cyd"}, {"Dee"}}},
};

// Both answers are held against the written rows, not just against each other, so a failure tells
// which side is off.
TEST_F(Queries, rows_equal_those_of_sqlite3_for_the_same_query)
{
    odbc_peer peer;
    connect(peer);
    for (const query_case& c : query_cases) {
        SCOPED_TRACE(c.sql);
        result r = run(peer, c.sql);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.rows, c.expected);
        EXPECT_EQ(sqlite_rows(c.sqlite, c.decimals), c.expected);
    }
}

// There is no second opinion from sqlite3 here; the expected rows are the ones the test above
// compares with it.
TEST_F(Queries, the_same_queries_on_postgresql)
{
    use_postgres();
    if (IsSkipped())
        return;
    // SetUp filled the tables before the switch to PostgreSQL, so they have to be filled again in
    // the new database.
    fill_sales();
    odbc_peer peer;
    connect(peer);
    for (const query_case& c : query_cases) {
        SCOPED_TRACE(c.sql);
        result r = run(peer, c.sql);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_EQ(r.rows, c.expected);
    }
}

}  // namespace
}  // namespace quo::testing

namespace quo::testing {
namespace {

TEST_F(Queries, columns_describe_the_row_element_by_element)
{
    odbc_peer peer;
    connect(peer);
    odbc_peer::reply st = peer.request(req_new_statement, 0);
    // An array named without a subscript gives a column for each element: 1 + 12 + 1 + 1 makes the
    // 15 below.
    ASSERT_EQ(peer.request(req_execute, st.id, "SELECT order_no, amt_x, qty + 1, cust_no AS who FROM orders").code, 0);
    std::vector<odbc_peer::column> cols = peer.columns(st.id);
    ASSERT_EQ(cols.size(), 15u);
    EXPECT_EQ(cols[0].name, "order_no");
    EXPECT_EQ(cols[0].type_word, n8);
    EXPECT_EQ(cols[0].size, 4);
    EXPECT_EQ(cols[0].kind, 'N');
    for (int e = 1; e <= 12; ++e) {
        char name[16];
        std::snprintf(name, sizeof name, "amt_x#%02d", e);
        EXPECT_EQ(cols[size_t(e)].name, name);
        EXPECT_EQ(cols[size_t(e)].size, 4);
        // Elements lie next to each other, 4 bytes apart, so the third starts 8 bytes after the
        // first. Measuring from cols[1] keeps the check free of what precedes the array.
        EXPECT_EQ(cols[size_t(e)].offset, cols[1].offset + (e - 1) * 4);
    }
    // An expression without a name gets a made-up one, while AS replaces even the name of a plain
    // column.
    EXPECT_EQ(cols[13].name, "Calc1");
    EXPECT_EQ(cols[13].kind, 'N');
    EXPECT_EQ(cols[14].name, "who");
    odbc_peer::reply f = peer.request(req_fetch, st.id);
    ASSERT_EQ(f.code, 0);
    // The row is order 101: its elements run from 10 + 1/4 to 10 + 12/4, and qty + 1 is 2 + 1.
    std::vector<std::string> v = odbc_peer::values(cols, f.body);
    EXPECT_EQ(v[0], "101");
    EXPECT_EQ(v[1], "10.25");
    EXPECT_EQ(v[12], "13.00");
    EXPECT_EQ(v[13], "3");
    EXPECT_EQ(v[14], "1");
}

TEST_F(Queries, whole_records_and_single_elements)
{
    odbc_peer peer;
    connect(peer);
    result all = run(peer, "SELECT * FROM customer WHERE cust_no = 2");
    ASSERT_EQ(all.status, 0) << all.error;
    ASSERT_EQ(all.columns.size(), 3u);
    EXPECT_EQ(all.columns[1].name, "name");
    EXPECT_EQ(all.rows, (std::vector<std::vector<std::string>>{{"2", "Bob", "York"}}));
    result one = run(peer, "SELECT amt_x#03, order_no FROM orders WHERE order_no = 102");
    ASSERT_EQ(one.status, 0) << one.error;
    ASSERT_EQ(one.columns.size(), 2u);
    EXPECT_EQ(one.columns[0].name, "amt_x#03");
    EXPECT_EQ(one.rows, (std::vector<std::vector<std::string>>{{"20.75", "102"}}));
    // The elements of an array whose columns the dictionary does not name.
    fill("cust-notes", {{1.0, std::string("first"), std::string("a1"), std::string("a2"), std::string("a3")},
                        {2.0, std::string("second"), std::string("b1"), std::string("b2"), std::string("b3")}});
    // The single element comes first and the whole array after it, so b2 stands both alone and in
    // its place among b1, b2, b3. The table is filled as cust-notes and asked for as cust_notes.
    result tags = run(peer, "SELECT tag#2, tag FROM cust_notes WHERE tag#3 = 'b3'");
    ASSERT_EQ(tags.status, 0) << tags.error;
    EXPECT_EQ(tags.rows, (std::vector<std::vector<std::string>>{{"b2", "b1", "b2", "b3"}}));
    result parenthesised = run(peer, "(SELECT name FROM customer WHERE city = 'Leeds')");
    EXPECT_EQ(parenthesised.rows, (std::vector<std::vector<std::string>>{{"Ann"}, {"Cyd"}}));
}

TEST_F(Queries, compile_and_run_errors_fail_the_statement_with_their_text)
{
    write_permissions({{"*", "*", 'G', "*"}, {"bob", "*", 'D', "customer"}});
    // With at_fetch the statement compiles, Execute answers 0, and the error appears only when the
    // first row is fetched.
    struct error_case {
        std::string sql;
        const char* text;
        bool at_fetch;
    };
    std::string many_items = "SELECT ";
    // The text grows by two characters a turn from 7 to 4001, which makes 1997 items before the
    // last one.
    while (many_items.size() < 4000)
        many_items += "1,";
    many_items += "1 FROM orders";
    // amt_x#13 is a constant outside 1 to 12 and fails at compiling, whereas qty - qty is 0 only
    // once a row is read. The case with 4000 parentheses has an empty text, which find always
    // meets, so it asks just for a failure with some message.
    const std::vector<error_case> cases = {
        {"SELECT cust_no FROM orders, cust_notes", "Ambiguous column", false},
        {"SELECT * FROM nosuch", "Table not defined", false},
        {"SELECT name FROM customer", "You are not permitted access to this object", false},
        {"SELECT amt_x#13 FROM orders", "Invalid subscript amount", false},
        {"SELECT qty#1 FROM orders", "Field not subscripted", false},
        {"SELECT order_no FROM orders WHERE qty = 1 )", "Syntax error ')'", false},
        {"SELECT order_no FROM orders WHERE qty = :h", "Host fields not allowed here", false},
        {"SELECT nothing FROM orders", "Field not defined", false},
        {"SELECT note FROM orders", "Column not in any tables selected", false},
        {"SELECT o.note FROM orders o", "Column not in table", false},
        {many_items, "Query is too large", false},
        {"SELECT " + std::string(4000, '(') + "1 FROM orders", "", false},
        {"SELECT order_no FROM orders WHERE get_env('HOME') = 'x'", "Function unknown - code = 34", true},
        {"SELECT order_no FROM orders WHERE amt_x[qty - qty] > 0", "Subscripting error - amt-x[0]", true},
    };
    odbc_peer peer;
    connect(peer);
    for (const error_case& c : cases) {
        // Two of the queries are over 4000 characters long, so the trace shows only their
        // beginning.
        SCOPED_TRACE(c.sql.substr(0, 80));
        odbc_peer::reply st = peer.request(req_new_statement, 0);
        odbc_peer::reply ex = peer.request(req_execute, st.id, c.sql);
        // The fetch's reply takes the place of the Execute's, and the same checks serve both kinds
        // of error.
        if (c.at_fetch) {
            ASSERT_EQ(ex.code, 0) << ex.body;
            ex = peer.request(req_fetch, st.id);
        }
        EXPECT_EQ(ex.code, -1);
        EXPECT_NE(ex.body.find(c.text), std::string::npos) << ex.body;
        EXPECT_FALSE(ex.body.empty());
        peer.request(req_drop, st.id);
    }
    // The back end goes on after every one of them.
    EXPECT_EQ(run(peer, "SELECT order_no FROM orders WHERE order_no = 101").rows.size(), 1u);
}

}  // namespace
}  // namespace quo::testing
