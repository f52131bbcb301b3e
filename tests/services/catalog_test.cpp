// Catalog result sets of the back end, read from the dictionary of the
// sales tables on the embedded SQLite database, within the table
// permissions.
#include "odbc_fixture.h"

namespace quo::testing {
namespace {

// Starts quodbc for a test, connects an odbc_peer to it and sends catalog requests, whose result
// sets are compared with the dictionary of the sales tables. The helper catalog() takes a request
// code, one argument text whose fields are parted by commas, and the names of the columns to keep;
// it gives the rows as texts. Later tests write permission rules or fill tables before the back
// end starts, then hold the catalog's answers against each other and against what a SELECT reads.
class Catalog : public OdbcRuns {};

TEST_F(Catalog, type_info_describes_its_columns_and_gives_the_requested_kind)
{
    odbc_peer peer;
    connect(peer);
    odbc_peer::reply st = peer.request(req_new_statement, 0);
    // The reply's id carries the number of columns of the result set, the same 15 that the column
    // descriptions come to further down.
    ASSERT_EQ(peer.request(req_type_info, st.id, "T").id, 15);
    // A row fetched before the columns are described is laid out the same.
    odbc_peer::reply row = peer.request(req_fetch, st.id);
    ASSERT_EQ(row.code, 0);
    // Text goes out padded with blanks to the column's width: the four letters of TIME and 16
    // blanks make 20 bytes, so the next column starts at byte 20.
    EXPECT_EQ(row.body.substr(0, 20), std::string("TIME") + std::string(16, ' '));
    // Numbers are binary with the high byte first, here 10 in two bytes and then 8 in four. The
    // lengths are passed because a literal that begins with a NUL byte would otherwise give an
    // empty string.
    EXPECT_EQ(row.body.substr(20, 2), std::string("\x00\x0A", 2));
    EXPECT_EQ(row.body.substr(22, 4), std::string("\x00\x00\x00\x08", 4));
    EXPECT_EQ(peer.request(req_fetch, st.id).id, end_of_data);

    // The descriptions are asked for after the set was read to its end, and must still come.
    std::vector<odbc_peer::reply> cols = peer.column_replies(st.id);
    ASSERT_EQ(cols.size(), 15u);
    EXPECT_EQ(cols[0].id, 1);
    EXPECT_EQ(cols[0].body, std::string("\x00\x14\x00\x14\x00\x00\x41TYPE_NAME", 16));
    // The literal is split before DATA_TYPE because D and A are hex digits and would be read as
    // part of the \x4E escape. Seven bytes and the nine letters of the name make the 16.
    EXPECT_EQ(cols[1].body, std::string("\x20\x80\x00\x02\x00\x14\x4E" "DATA_TYPE", 16));

    EXPECT_EQ(catalog(peer, req_type_info, "", {"TYPE_NAME"}),
              (rows{{"CHAR"}, {"DOUBLE"}, {"INTEGER"}, {"SMALLINT"}, {"DATE"}, {"TIME"}, {"TIMESTAMP"}}));
    // The kind may also be given as a byte of value 1 instead of a letter. An empty argument lists
    // every type, and a letter that names none gives an empty set, not an error.
    EXPECT_EQ(catalog(peer, req_type_info, std::string(1, '\x01'), {"TYPE_NAME"}), (rows{{"INTEGER"}}));
    EXPECT_EQ(catalog(peer, req_type_info, "Q"), rows{});
}

TEST_F(Catalog, tables_by_pattern_and_type)
{
    odbc_peer peer;
    connect(peer);
    const std::vector<std::string> name = {"TABLE_NAME"};
    // The third field is the table pattern and the fourth the list of types; an empty type list
    // does not restrict anything.
    EXPECT_EQ(catalog(peer, req_tables, ",,%,", name),
              (rows{{"cust_notes"}, {"cust_secret"}, {"customer"}, {"orders"}, {"ship_log"}}));
    EXPECT_EQ(catalog(peer, req_tables, ",,cust%,", name), (rows{{"cust_notes"}, {"cust_secret"}, {"customer"}}));
    EXPECT_EQ(catalog(peer, req_tables, ",,cust_notes,", {"TABLE_NAME", "TABLE_TYPE", "REMARKS"}),
              (rows{{"cust_notes", "TABLE", "Notes"}}));
    // Without '%' a table pattern must match the whole name: "cust" begins three of the names but
    // equals none. Column patterns behave differently, as the next test shows.
    EXPECT_EQ(catalog(peer, req_tables, ",,cust,", name), rows{});
    EXPECT_EQ(catalog(peer, req_tables, ",,%,'VIEW'", name), rows{});
    // The type list is the last field, so its own commas do not end it. One matching type is
    // enough, and 'table' counts in lower case too.
    EXPECT_EQ(catalog(peer, req_tables, ",,orders,'VIEW','table'", name), (rows{{"orders"}}));
    // With an empty table field and '%' as the type, the request lists the table types instead of
    // tables: one row, with an empty table name.
    EXPECT_EQ(catalog(peer, req_tables, ",,,%", {"TABLE_NAME", "TABLE_TYPE"}), (rows{{"", "TABLE"}}));
    EXPECT_EQ(catalog(peer, req_tables, "%,,,", name), rows{});
    EXPECT_EQ(catalog(peer, req_tables, "x,,%,", name), rows{});
}

TEST_F(Catalog, columns_give_every_element_with_its_sql_type)
{
    odbc_peer peer;
    connect(peer);
    // A repeated field gives one column for each element, numbered from 1, and all of them share
    // the field's remark. The remark keeps the dictionary's spelling "cust-no" while the column
    // name goes out as cust_no.
    EXPECT_EQ(catalog(peer, req_columns, ",,cust_notes,%",
                      {"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "REMARKS"}),
              (rows{{"cust_notes", "cust_no", "4", "INTEGER", "8", "4", "About cust-no"},
                    {"cust_notes", "note", "1", "CHAR", "30", "30", "About note"},
                    {"cust_notes", "tag#1", "1", "CHAR", "2", "2", "About tag"},
                    {"cust_notes", "tag#2", "1", "CHAR", "2", "2", "About tag"},
                    {"cust_notes", "tag#3", "1", "CHAR", "2", "2", "About tag"}}));
    // Rows count from 0 and elements from 1, so row 11 is amt_x#12. With fewer rows at() throws,
    // which fails the test instead of reading past the end.
    EXPECT_EQ(catalog(peer, req_columns, ",,orders,amt%", {"COLUMN_NAME", "TYPE_NAME", "RADIX"}).at(11),
              (std::vector<std::string>{"amt_x#12", "DOUBLE", "10"}));
    EXPECT_EQ(catalog(peer, req_columns, ",,orders,shipped", {"TYPE_NAME", "PRECISION"}), (rows{{"DATE", "10"}}));
    // A column pattern without '%' is a prefix all the same, matched as
    // the names go out, whether the dictionary writes '_' or '-'.
    EXPECT_EQ(catalog(peer, req_columns, ",,customer,c", {"COLUMN_NAME"}), (rows{{"cust_no"}, {"city"}}));
    // The prefix takes in all twelve elements, amt_x#1 to amt_x#12, since the number is part of
    // the column's name.
    EXPECT_EQ(catalog(peer, req_columns, ",,orders,amt_x", {"COLUMN_NAME"}).size(), 12u);
    EXPECT_EQ(catalog(peer, req_columns, ",,ship_log,ship_", {"COLUMN_NAME"}), (rows{{"ship_no"}, {"ship_date"}}));
    EXPECT_EQ(catalog(peer, req_columns, ",,ship_log,ship-", {"COLUMN_NAME"}), (rows{{"ship_no"}, {"ship_date"}}));
    EXPECT_EQ(catalog(peer, req_columns, ",,cust%,cust_no", {"TABLE_NAME"}),
              (rows{{"cust_notes"}, {"cust_secret"}, {"customer"}}));
}

TEST_F(Catalog, keys_give_statistics_primary_keys_special_columns_and_foreign_keys)
{
    odbc_peer peer;
    connect(peer);
    // There is one row for each field of each index. SEQ_IN_INDEX starts again at 1 within an
    // index, so index_2 has cust_no as 1 and qty as 2, and COLLATION is given field by field: A
    // for the first, D for the second.
    EXPECT_EQ(catalog(peer, req_statistics, ",,orders,",
                      {"TABLE_NAME", "NON_UNIQUE", "INDEX_NAME", "SEQ_IN_INDEX", "COLUMN_NAME", "COLLATION"}),
              (rows{{"orders", "0", "index_1", "1", "order_no", "A"},
                    {"orders", "1", "index_2", "1", "cust_no", "A"},
                    {"orders", "1", "index_2", "2", "qty", "D"}}));
    // U in the fourth field keeps the unique indexes only, which drops both rows of index_2.
    EXPECT_EQ(catalog(peer, req_statistics, ",,orders,U", {"INDEX_NAME"}), (rows{{"index_1"}}));
    EXPECT_EQ(catalog(peer, req_primary_keys, ",,cust_notes", {"COLUMN_NAME", "KEY_SEQ"}),
              (rows{{"cust_no", "1"}, {"note", "2"}}));
    EXPECT_EQ(catalog(peer, req_spec_columns, ",,orders,R", {"SCOPE", "COLUMN_NAME", "TYPE_NAME", "PSEUDO_COLUMN"}),
              (rows{{"2", "order_no", "INTEGER", "1"}}));
    EXPECT_EQ(catalog(peer, req_spec_columns, ",,orders,X"), rows{});
    // Six fields: the first three name the table with the primary key, the last three the table
    // with the foreign key. The two unused fields before each name must stay, or the names would
    // land in the wrong place.
    EXPECT_EQ(catalog(peer, req_foreign_keys, ",,customer,,,orders",
                      {"PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ"}),
              (rows{{"customer", "cust_no", "orders", "cust_no", "1"}}));
    // The foreign-key table lacks the second field of the primary key.
    EXPECT_EQ(catalog(peer, req_foreign_keys, ",,cust_notes,,,orders", {"PKCOLUMN_NAME"}), (rows{{"cust_no"}}));
    EXPECT_EQ(catalog(peer, req_statistics, ",,nosuch,"), rows{});
}

TEST_F(Catalog, the_table_permissions_decide_what_is_listed)
{
    // One permissions file and the tables it leaves visible. Rules name tables as the dictionary
    // writes them ("cust-secret"), the expected lists as the catalog gives them ("cust_secret").
    // In the first case "cust*" grants three tables and the denial takes one away; orders and
    // ship_log match no grant and stay out.
    struct permission_case {
        const char* what;
        std::vector<dbperm_row> rows;
        bool file;
        std::vector<std::vector<std::string>> tables;
    };
    const std::vector<permission_case> cases = {
        {"a prefix granted, one table of it denied",
         {{"bob", "*", 'G', "cust*"}, {"bob", "*", 'D', "cust-secret"}},
         true,
         {{"cust_notes"}, {"customer"}}},
        {"the database of the connection's directory",
         {{"bob", "sales", 'G', "orders"}, {"*", "*", 'G', "customer"}},
         true,
         {{"customer"}, {"orders"}}},
        {"nobody's entries: everything", {{"carl", "*", 'D', "orders"}}, true,
         {{"cust_notes"}, {"cust_secret"}, {"customer"}, {"orders"}, {"ship_log"}}},
        {"a file without records: everything", {}, true,
         {{"cust_notes"}, {"cust_secret"}, {"customer"}, {"orders"}, {"ship_log"}}},
        {"no permissions file: nothing", {}, false, {}},
    };
    for (const permission_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules are written before the connection is made, so each case runs under its own
        // file in a new back end.
        write_permissions(c.rows, c.file);
        odbc_peer peer;
        connect(peer, ";DIR=" + sales_dir);
        EXPECT_EQ(catalog(peer, req_tables, ",,%,", {"TABLE_NAME"}), c.tables);
        std::vector<std::vector<std::string>> columns =
            catalog(peer, req_columns, ",,cust_secret,%", {"COLUMN_NAME"});
        // The column and key requests must hide cust_secret exactly when the table list does, or a
        // client could learn of a denied table by asking for it by name.
        bool secret_listed = std::find(c.tables.begin(), c.tables.end(), std::vector<std::string>{"cust_secret"}) !=
                             c.tables.end();
        EXPECT_EQ(columns.empty(), !secret_listed);
        EXPECT_EQ(catalog(peer, req_primary_keys, ",,cust_secret").empty(), !secret_listed);
        peer.request(req_disconnect, 0);
        peer.wait_exit();
    }
}

// Where a connection's database comes from: DIR when the connection text
// gives one (it must be listed), else the directory quodbc was started in.
// A connection whose database cannot be told gets no table that a rule of
// any database denies, by the catalog or by a SELECT.
TEST_F(Catalog, a_table_one_database_denies_stays_denied_wherever_the_connection_starts)
{
    write_permissions({{"bob", "sales", 'D', "cust-secret"}, {"*", "*", 'G', "*"}});
    // Both tables get a row, so that the denied SELECT fails over the permission and not for want
    // of data, while the permitted one has something to read.
    fill("customer", {{1.0, std::string("Ann"), std::string("Leeds")}});
    fill("cust-secret", {{1.0, std::string("hush")}});
    const std::string unlisted = (root_ / "work" / "elsewhere").string();
    // The directory is created, so a refusal of it comes from its not being listed and not from
    // its absence.
    fs::create_directories(unlisted);
    struct place_case {
        const char* dir;           // the connection text's DIR: "" none
        const std::string* start;  // where quodbc starts
        bool accepted;
    };
    const std::string listed = sales_dir;
    // With no DIR the connection is accepted from either directory, and the denial must hold even
    // where the start directory is not a listed one. An unlisted DIR is refused wherever quodbc
    // starts.
    const std::vector<place_case> cases = {
        {"", &listed, true},      {"", &unlisted, true},      {"unlisted", &listed, false},
        {"unlisted", &unlisted, false}, {"listed", &listed, true}, {"listed", &unlisted, true},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(std::string("DIR ") + (*c.dir ? c.dir : "absent") + ", started in " + *c.start);
        odbc_peer peer;
        start(peer, odbc_peer::form::descriptors, *c.start);
        ASSERT_EQ(peer.hello().code, 0);
        const std::string dir = *c.dir ? ";DIR=" + (std::string(c.dir) == "listed" ? listed : unlisted) : "";
        odbc_peer::reply r = peer.connect("DSN=sales;UID=bob;PWD=secret" + dir);
        ASSERT_EQ(r.code, c.accepted ? connect_accepted : connect_bad_directory) << trace_text();
        // A refused connection ends the back end by itself, so no Disconnect is sent; 255 is what
        // a parent sees of an exit status of -1.
        if (!c.accepted) {
            EXPECT_EQ(peer.wait_exit(), 255);
            continue;
        }
        const rows tables = catalog(peer, req_tables, ",,cust%,", {"TABLE_NAME"});
        EXPECT_EQ(tables, (rows{{"cust_notes"}, {"customer"}}));
        EXPECT_EQ(catalog(peer, req_columns, ",,cust_secret,%", {"COLUMN_NAME"}), rows{});
        EXPECT_EQ(catalog(peer, req_primary_keys, ",,cust_secret"), rows{});
        // The SELECT names the table without having got it from the catalog, so hiding it there is
        // not enough: the query has to check the rules as well.
        const result denied = run(peer, "SELECT secret FROM cust_secret");
        EXPECT_EQ(denied.status, -1);
        EXPECT_NE(denied.error.find("You are not permitted access to this object"), std::string::npos) << denied.error;
        EXPECT_EQ(run(peer, "SELECT name FROM customer").rows, (rows{{"Ann"}}));
        peer.request(req_disconnect, 0);
        EXPECT_EQ(peer.wait_exit(), 0);
    }
}

// Every table and column the catalog names, sent back in a SELECT, reads
// what SELECT * reads for it: names the dictionary writes with '_' and
// names it writes with '-' alike go out with '_'.
TEST_F(Catalog, every_name_the_catalog_gives_goes_back_into_a_select)
{
    size_t columns_made = 0;
    for (const sales_table& t : sales_tables) {
        // The catalog does not list a table whose name begins with '~'. The size() - 1 below
        // counts on there being exactly one.
        if (t.name[0] == '~')
            continue;
        std::vector<cell> row;
        for (int id : t.fields) {
            const sales_field& f = sales_field_of(id);
            // A numeric element gets ten times its field's id plus its own number: element 2 of
            // field 13 holds 132. A wrong field or element thus tends to show in the value; the
            // elements of a text field all hold the same text.
            for (int e = 1; e <= f.occurs; ++e)
                row.push_back(is_numeric_type(f.type_word) ? cell(double(id * 10 + e)) : cell("v" + std::to_string(id)));
        }
        columns_made += row.size();
        fill(t.name, {row});
    }
    odbc_peer peer;
    connect(peer);
    const rows tables = catalog(peer, req_tables, ",,%,", {"TABLE_NAME"});
    ASSERT_EQ(tables.size(), sales_tables.size() - 1);
    size_t checked = 0;
    for (const auto& table : tables) {
        const result all = run(peer, "SELECT * FROM " + table[0]);
        ASSERT_EQ(all.status, 0) << table[0] << ": " << all.error;
        ASSERT_EQ(all.rows.size(), 1u) << table[0];
        const rows columns = catalog(peer, req_columns, ",," + table[0] + ",%", {"COLUMN_NAME"});
        // The loop below walks both lists with one index, so the counts have to agree before it
        // starts.
        ASSERT_EQ(columns.size(), all.columns.size()) << table[0];
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& column = columns[i][0];
            SCOPED_TRACE(table[0] + "." + column);
            EXPECT_EQ(all.columns[i].name, column);
            const result one = run(peer, "SELECT " + column + " FROM " + table[0]);
            ASSERT_EQ(one.status, 0) << one.error;
            EXPECT_EQ(one.rows, (rows{{all.rows[0][i]}}));
            ++checked;
        }
    }
    // The count comes from the cells filled at the start, so a column that both the catalog and
    // SELECT * leave out is noticed here.
    EXPECT_EQ(checked, columns_made);
    EXPECT_EQ(run(peer, "SELECT ship_no, ship_date, box_wt#2 FROM ship_log WHERE ship_no = 111").rows,
              (rows{{"111", "121", "132"}}));
    // Prefixes: the table's own name, and an alias with '_'.
    EXPECT_EQ(run(peer, "SELECT ship_log.ship_no FROM ship_log").rows, (rows{{"111"}}));
    // The alias holds a '_' of its own and must be found as written; 111 is field 11, element 1,
    // and 11 is field 1, element 1.
    EXPECT_EQ(run(peer, "SELECT s_l.ship_no, s_l.cust_no FROM ship_log s_l").rows, (rows{{"111", "11"}}));
    EXPECT_EQ(run(peer, "SELECT ship_log.ship_no FROM ship_log ship_log").rows, (rows{{"111"}}));
}

}  // namespace
}  // namespace quo::testing
