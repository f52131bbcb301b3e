// The SQL text the relational method builds for the two servers no machine
// here runs (kinds 3 and 4), checked statement by statement with every
// statement handed to a recorder instead of a database.
#include "data/access/sql_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "data/access/am_support.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/access/sql_dialect.h"
#include "platform/env.h"
#include "rdbms_fixtures.h"

namespace quo {
namespace {

// The statements pile up in one process-wide list because the recorder is a plain function with
// nowhere else to keep them. Each test that reads the list clears it first, or statements of the
// test before would show up in its comparison.
std::vector<std::string>& recorded()
{
    static std::vector<std::string> r;
    return r;
}
// Returning 0 reports success, so an operation under test goes on to its next statement as if a
// database had accepted this one. The text is copied into a string, so building the next statement
// cannot change what was recorded.
int record_statement(const char* sql)
{
    recorded().push_back(sql);
    return 0;
}

uint16_t number(int digits, int decimals = 0) { return make_type_word(tw_integer, digits, decimals, true); }

// code char(8), name varchar(31), qty int, small smallint, big
// decimal(10,0), price decimal(10,2), due date, stamp date-time, and
// cust-code with three elements; key 1 code unique, key 2 qty and code
// descending.
struct sql_text_test : ::testing::TestWithParam<int> {
    // Built anew for each test by SetUp and passed to the file operations as the record
    // definition. Its name and path give the expected view testobj and the table custmast in
    // sales.
    test::definition def;
    void SetUp() override
    {
        // Both resets come before the assignments below, since resetting afterwards could wipe the
        // kind and the recorder that were just set.
        reset_rdbms_state();
        reset_odbc_state();
        odbc().kind = int16_t(GetParam());
        odbc().dry_run = record_statement;
        odbc().reselect = false;  // the working directory names no database here
        recorded().clear();
        // The second argument makes this key accept duplicates: the expected text for it says
        // "create index", while the key on code alone gives "create unique index".
        table_key_desc k2 = test::key_of({"qty", "code"}, 1);
        // A descending part is where the two servers differ most. SQL Server gets an extra column
        // desc$code, indexed and sorted in its place, while DB2 keeps code and writes "desc" after
        // it.
        k2.parts[1].descending = 1;
        test::build(def, 'I',
                    {{"code", 8, 'A', 1, 0, 0},
                     {"name", 31, 'A', 1, 0, 0},
                     {"qty", int16_t(number(4)), 'N', 1, 0, 0},
                     {"small", int16_t(number(3)), 'N', 1, 0, 0},
                     {"big", int16_t(number(9)), 'N', 1, 0, 0},
                     {"price", int16_t(number(7, 2)), 'N', 1, 0, 0},
                     {"due", int16_t(make_type_word(tw_integer, 5, 0)), 'D', 1, 0, 0},
                     {"stamp", int16_t(make_type_word(tw_integer, 10, 0)), 'J', 1, 0, 0},
                     {"cust-code", 4, 'A', 3, 0, 0}},
                    {test::key_of({"code"}), k2}, "C:\\data\\sales\\custmast");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // definition that was not built. TearDown still runs and clears the shared state.
        ASSERT_NE(def.buf, nullptr);
    }
    void TearDown() override
    {
        reset_rdbms_state();
        reset_odbc_state();
    }
    // Compiles the definition into the column and key layout the statement builders take. The
    // definition's image is current just for the length of the compile. EXPECT is used because
    // ASSERT cannot return from a function with a result, and it also lets the pop run after a
    // failed compile, keeping push and pop paired.
    table_layout layout()
    {
        table_layout t;
        push_op_image(def.buf, def.buf);
        EXPECT_TRUE(compile_layout(dialect(), def.buf, t));
        pop_op_image();
        return t;
    }
};

// The lambda names the instances after the server instead of 0 and 1. The framework needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(kinds, sql_text_test, ::testing::Values(dbk::sql_server, dbk::db2),
                         [](const auto& info) { return info.param == dbk::sql_server ? "sql_server" : "db2"; });

// The column list as the create statement spells it. A field with three elements becomes three
// numbered columns, and the hyphen of cust-code turns into an underscore. Between the servers just
// the two date types differ. The row identity and desc$code are left out because the tests add
// them where they belong.
const char* columns_of_kind(int kind)
{
    return kind == dbk::sql_server
               ? "code char(8),name varchar(31),qty int,small smallint,big decimal(10,0),price decimal(10,2),"
                 "due smalldatetime,stamp datetime,cust_code_1 char(4),cust_code_2 char(4),cust_code_3 char(4)"
               : "code char(8),name varchar(31),qty int,small smallint,big decimal(10,0),price decimal(10,2),"
                 "due date,stamp timestamp,cust_code_1 char(4),cust_code_2 char(4),cust_code_3 char(4)";
}

TEST_P(sql_text_test, create_makes_the_table_its_row_identity_and_one_index_per_key)
{
    int h = test::io_def(def, am_open, amf::create, 0, const_cast<char*>("C:\\data\\sales\\custmast"));
    ASSERT_GE(h, 0) << iserrno;
    // The comparison at the end takes the list as a whole, so order, count and spacing all matter,
    // down to the blank before the bracket in "(code )".
    std::vector<std::string> expected;
    if (GetParam() == dbk::sql_server) {
        // The order carries dependencies: desc$code must be added before index2 can name it, and
        // "use sales" comes before the grant and the view, which name the table without its
        // database.
        expected = {
            "drop table sales.dbo.custmast",
            std::string("create table sales.dbo.custmast (rowid numeric(12,0) identity,") + columns_of_kind(3) + ")",
            "alter table sales.dbo.custmast add desc$code char(8) null",
            "create unique clustered index rowid_index on sales.dbo.custmast (rowid)",
            "create unique index index1 on sales.dbo.custmast (code )",
            "create index index2 on sales.dbo.custmast (qty,desc$code )",
            "use sales",
            "grant all on dbo.custmast to quolan_role",
            "alter view testobj as select * from dbo.custmast",
        };
    } else {
        // DB2 index names come from the table name. The row identity gets custmast0, and the keys
        // get A0 and A1, counted from zero where SQL Server counts index1 and index2 from one. No
        // shadow column is added, as the index itself takes "code desc".
        expected = {
            "drop table sales.custmast",
            std::string("create table sales.custmast (rowid numeric(12,0) not null generated always as identity,") +
                columns_of_kind(4) + ")",
            "alter table sales.custmast locksize row",
            "create unique index sales.custmast0 on sales.custmast (rowid)",
            "create unique index sales.custmastA0 on sales.custmast (code )allow reverse scans ",
            "create index sales.custmastA1 on sales.custmast (qty,code desc )allow reverse scans ",
            "alter view sales.testobj as select * from sales.custmast",
        };
    }
    EXPECT_EQ(recorded(), expected);
    EXPECT_EQ(test::io_def(def, am_close, 0, 0, nullptr, h), 0);
}

TEST_P(sql_text_test, operations_have_their_statements)
{
    // The builders need just the layout, the dialect and a table name, so this test opens no file.
    // Each builder leaves its text where sql_text() finds it, which is why the text is checked
    // before the next builder runs.
    table_layout t = layout();
    const sql_dialect& d = dialect();
    bool ss = GetParam() == dbk::sql_server;
    std::string table = table_name_for(GetParam(), "C:\\data\\sales\\custmast", 0);
    EXPECT_EQ(table, ss ? "sales.dbo.custmast" : "sales.custmast");
    // The column order here is the order in which values are fetched and bound, so the select,
    // insert and update texts must agree on it. The shadow column comes last.
    std::string cols = "code,name,qty,small,big,price,due,stamp,cust_code_1,cust_code_2,cust_code_3";
    if (ss)
        cols += ",desc$code";

    // The values of a shape, in order: key number, with 0 for none; number of key parts compared;
    // backwards; strictly past the given values; exact match; exclusive; no row identity. Here key
    // 1 is read forwards from a given code, the row itself included, hence ">=".
    select_shape fresh{1, 1, false, false, false, false, false};
    ASSERT_EQ(build_select(d, t, table, fresh), 0);
    EXPECT_EQ(std::string(sql_text()),
              ss ? "select " + cols + ", rowid from sales.dbo.custmast tbl_alias with (index (index1) nolock fastfirstrow)"
                                      " where code>=? order by code"
                 : "select " + cols + ", rowid from sales.custmast tbl_alias where code>=? order by code"
                                      " optimize for 10 rows");

    // Backwards, strictly before (qty, code): the descending part turns
    // the sign where it has no shadow column.
    select_shape back{2, 2, true, true, false, false, false};
    // With key 2 codes run C, B, A within one qty. The row before B is therefore C, so DB2 asks
    // for code>? and sorts code ascending. The shadow column already runs in key order, so SQL
    // Server keeps the plain "<" and "desc".
    ASSERT_EQ(build_select(d, t, table, back), 0);
    EXPECT_EQ(std::string(sql_text()),
              ss ? "select " + cols + ", rowid from sales.dbo.custmast tbl_alias with (index (index2) nolock fastfirstrow)"
                                      " where qty=? and desc$code<? order by qty desc,desc$code desc"
                 : "select " + cols + ", rowid from sales.custmast tbl_alias where qty=? and code>? order by qty desc,code"
                                      " optimize for 10 rows");

    // Without a key: no condition and no order.
    select_shape whole{0, 0, false, false, false, false, false};
    ASSERT_EQ(build_select(d, t, table, whole), 0);
    EXPECT_EQ(std::string(sql_text()),
              ss ? "select " + cols + ", rowid from sales.dbo.custmast tbl_alias with ( nolock fastfirstrow)"
                 : "select " + cols + ", rowid from sales.custmast tbl_alias optimize for 10 rows");

    // One part fewer after the first statement ran out; an exact read
    // compares every part with "=".
    select_shape fewer{2, 1, false, true, false, true, false};
    // Say a start at qty 5, code B has used up the rows with qty=5. The next statement drops code
    // and asks for qty>5, still sorted by both parts. The exclusive value turns the "nolock" hint
    // into "tablockx". The search covers just the part of the text that these values change.
    ASSERT_EQ(build_select(d, t, table, fewer), 0);
    EXPECT_NE(std::string(sql_text()).find(ss ? "tablockx fastfirstrow) where qty>? order by qty,desc$code"
                                              : " where qty>? order by qty,code desc"),
              std::string::npos)
        << sql_text();
    select_shape exact{2, 2, false, false, true, false, false};
    // The descending part needs no turned sign here, because equality reads the same in both
    // directions.
    ASSERT_EQ(build_select(d, t, table, exact), 0);
    EXPECT_NE(std::string(sql_text()).find(ss ? " where qty=? and desc$code=? " : " where qty=? and code=? "),
              std::string::npos)
        << sql_text();

    // The last argument asks for a locking read of one row by its identity. The row identity is
    // missing from the selected columns, as the caller has to know it already to bind the mark.
    ASSERT_EQ(build_reread(d, t, table, true), 0);
    EXPECT_EQ(std::string(sql_text()),
              ss ? "select " + cols +
                       " from sales.dbo.custmast tbl_alias with (index (rowid_index) rowlock) where rowid = ? for update"
                 : "select " + cols + " from sales.custmast tbl_alias where rowid = ? for update optimize for 1 row");
    // Without the lock SQL Server falls back to the "nolock" hint. DB2 has no table hint in its
    // text, so nothing is compared for it here.
    ASSERT_EQ(build_reread(d, t, table, false), 0);
    if (ss) {
        EXPECT_NE(std::string(sql_text()).find("with (index (rowid_index) nolock) where rowid = ?"), std::string::npos);
    }

    // One mark per column: eleven for DB2 and twelve for SQL Server, where desc$code needs a bound
    // value as well. The row identity is absent because the server generates it.
    std::string marks = ss ? "?,?,?,?,?,?,?,?,?,?,?,?" : "?,?,?,?,?,?,?,?,?,?,?";
    ASSERT_EQ(build_insert(d, t, table), 0);
    EXPECT_EQ(std::string(sql_text()), "insert into " + table + "(" + cols + ") values (" + marks + ")");
    ASSERT_EQ(build_update(d, t, table), 0);
    std::string sets = "code=?,name=?,qty=?,small=?,big=?,price=?,due=?,stamp=?,cust_code_1=?,cust_code_2=?,cust_code_3=?";
    if (ss)
        sets += ",desc$code=?";
    // The row identity is the last mark, so it is bound after all the column values: as the
    // thirteenth on SQL Server and the twelfth on DB2.
    EXPECT_EQ(std::string(sql_text()), "update " + table + " set " + sets + " where rowid=?");
    ASSERT_EQ(build_delete(d, table), 0);
    EXPECT_EQ(std::string(sql_text()), "delete from " + table + " where rowid=?");
    ASSERT_EQ(build_drop(table), 0);
    EXPECT_EQ(std::string(sql_text()), "drop table " + table);
}

TEST_P(sql_text_test, an_exclusive_open_locks_the_table_or_reads_it_with_the_exclusive_hint)
{
    const char* file = "C:\\data\\sales\\custmast";
    int h = test::io_def(def, am_open, amf::lock, 0, const_cast<char*>(file));
    ASSERT_GE(h, 0) << iserrno;
    // The open sends a probe statement first, which is skipped here. The rest is copied because
    // the start below adds to the same list.
    std::vector<std::string> after_probe(recorded().begin() + 1, recorded().end());
    if (GetParam() == dbk::sql_server) {
        // On SQL Server the open itself locks nothing. The lock shows up later as a hint in the
        // select, so a start is needed to see it. The record of blanks supplies the key value for
        // that start.
        EXPECT_TRUE(after_probe.empty());
        std::vector<uint8_t> r(size_t(def.reclen()), ' ');
        test::io_def(def, am_start, amf::first, 1, r.data(), h);
        EXPECT_NE(recorded().back().find(" with (index (index1) tablockx fastfirstrow) where code>=?"), std::string::npos)
            << recorded().back();
    } else {
        EXPECT_EQ(after_probe, (std::vector<std::string>{"begin", "lock table sales.custmast in exclusive mode"}));
        // A DB2 table lock lasts until the transaction ends, so "begin" must come before it and
        // the transaction must still be open once the open returns.
        EXPECT_EQ(rdbms().transaction, -1);
    }
    EXPECT_EQ(test::io_def(def, am_close, 0, 0, nullptr, h), 0);
}

TEST_P(sql_text_test, the_view_is_named_after_the_object_with_underscores)
{
    // The object name and the file name differ on purpose: the view must take cust_mast from the
    // object, while the table it selects from keeps custmast from the path.
    table_obj_desc obj{"cust-mast", 'I', ' ', 0};
    table_field_desc fields[] = {{"code", 8, 'A', 1, 0, 0}};
    table_key_desc key = test::key_of({"code"});
    uint8_t* d = define_file("/data/sales/custmast", &obj, fields, 1, &key, 1);
    ASSERT_NE(d, nullptr);
    int h = file_io(am_open, amf::create, -1, const_cast<char*>("/data/sales/custmast"), 0, nullptr, 0, d);
    ASSERT_GE(h, 0);
    // The view is the last statement of a create, so the end of the list is enough to check.
    EXPECT_EQ(recorded().back(), GetParam() == dbk::sql_server
                                     ? "alter view cust_mast as select * from dbo.custmast"
                                     : "alter view sales.cust_mast as select * from sales.custmast");
    file_io(am_close, 0, h, nullptr, 0, nullptr, 0, d);
    // The descriptor belongs to the caller. It is freed after the close, which is still handed it.
    std::free(d);
}

TEST_P(sql_text_test, a_long_create_goes_on_in_alter_table_statements_with_the_same_columns)
{
    std::vector<table_field_desc> fields;
    // Being static, the list survives from the run for one server to the run for the other, hence
    // the clear.
    static std::vector<std::string> names;
    names.clear();
    // The 150 columns take about 5700 characters, for instance 39 for
    // "a_rather_long_column_name_149 char(20),". That is more than one statement below 4096 can
    // hold, so the create has to be split.
    for (int i = 0; i < 150; ++i)
        names.push_back("a_rather_long_column_name_" + std::to_string(i));
    // The field descriptions point into the strings, so this loop waits until all names are in
    // place. Adding a name can move the others and leave earlier pointers dangling.
    for (auto& n : names)
        fields.push_back({n.c_str(), 20, 'A', 1, 0, 0});
    test::definition wide;
    test::build(wide, 'I', fields, {}, "/data/sales/wide");
    ASSERT_NE(wide.buf, nullptr);
    int h = test::io_def(wide, am_open, amf::create | 0x800, 0, const_cast<char*>("/data/sales/wide"));
    ASSERT_GE(h, 0);
    bool ss = GetParam() == dbk::sql_server;
    std::string table = ss ? "sales.dbo.wide" : "sales.wide";
    std::vector<std::string> got_columns;
    int creates = 0, alters = 0;
    for (const auto& s : recorded()) {
        EXPECT_LT(s.size(), 4096u);
        std::string body;
        // A search with rfind from position 0 matches just at the start of the text, so this is a
        // prefix test.
        if (s.rfind("create table " + table + " (", 0) == 0) {
            ++creates;
            body = s.substr(("create table " + table + " (").size());
            ASSERT_EQ(body.back(), ')');
            body.pop_back();
        } else if (s.rfind("alter table " + table, 0) == 0 && s.find("locksize") == std::string::npos) {
            ++alters;
            body = s.substr(("alter table " + table).size());
        } else
            continue;
        // Columns are "name char(20)" joined by "," (SQL Server) or each
        // after " add " (DB2).
        size_t at = 0;
        // A name ends at the blank before its type. The search resumes there, so each name is
        // collected once, whether commas or "add" separate the columns.
        while ((at = body.find("a_rather", at)) != std::string::npos) {
            size_t end = body.find(' ', at);
            got_columns.push_back(body.substr(at, end - at));
            at = end;
        }
    }
    EXPECT_EQ(creates, 1);
    EXPECT_GE(alters, 1);
    // Comparing whole lists catches a column that is lost, doubled or moved at the seam between
    // two statements.
    EXPECT_EQ(got_columns, names);
    test::io_def(wide, am_close, 0, 0, nullptr, h);
}

// Where the driver reads whole results, starts come in pages ordered by the
// row identity after the key; a page goes on after the last row of the one
// before, with the row identity as one more compared part.
TEST(paged_selects, are_ordered_by_the_row_identity_and_go_on_after_a_row)
{
    test::definition def;
    table_key_desc k = test::key_of({"qty", "code"}, 1);
    k.parts[1].descending = 1;
    test::build(def, 'I', {{"code", 8, 'A', 1, 0, 0}, {"qty", int16_t(number(4)), 'N', 1, 0, 0}}, {k}, "/data/s/t");
    ASSERT_NE(def.buf, nullptr);
    // The dialect is handed in directly, so this test needs neither the recorder nor the shared
    // connection state.
    const sql_dialect& d = dialect_of(dbk::sqlite);
    table_layout t;
    push_op_image(def.buf, def.buf);
    ASSERT_TRUE(compile_layout(d, def.buf, t));
    pop_op_image();
    std::string head = "select \"code\",\"qty\", \"rowid\" from \"s_t\" tbl_alias";
    // A part count above the key's own parts means the row identity: the third part after qty and
    // code, or the first without a key. If a page ends at qty 5, code B, row 7, the next asks for
    // qty=5 and code=B and rowid>7. Backwards, the sign and all three sort directions turn. The
    // last shape compares qty with ">" although its strict value is false.
    struct row {
        select_shape shape;
        const char* rest;
    } rows[] = {
        {{1, 2, false, false, false, false, false},
         " where \"qty\"=? and \"code\"<=? order by \"qty\",\"code\" desc,\"rowid\" limit ?"},
        {{1, 3, false, true, false, false, false},
         " where \"qty\"=? and \"code\"=? and \"rowid\">? order by \"qty\",\"code\" desc,\"rowid\" limit ?"},
        {{1, 3, true, true, false, false, false},
         " where \"qty\"=? and \"code\"=? and \"rowid\"<? order by \"qty\" desc,\"code\",\"rowid\" desc limit ?"},
        {{0, 0, false, false, false, false, false}, " order by \"rowid\" limit ?"},
        {{0, 1, false, true, false, false, false}, " where \"rowid\">? order by \"rowid\" limit ?"},
        {{1, 1, false, false, false, false, true}, " where \"qty\">? order by \"qty\",\"code\" desc"},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(build_select(d, t, "\"s_t\"", r.shape), 0);
        std::string want = head + r.rest;
        // Leaving out the row identity removes it from the columns and the order, and the page
        // limit goes with it.
        if (r.shape.no_rowid)
            want = "select \"code\",\"qty\" from \"s_t\" tbl_alias" + std::string(r.rest);
        EXPECT_EQ(std::string(sql_text()), want);
    }
}

TEST(table_names, follow_the_data_file_name_per_kind)
{
    // The name is built from the last directory and the file name. SQL Server and DB2 use the
    // directory as a qualifier, the others join both with an underscore. PostgreSQL also gets
    // lower case, and a dot becomes an underscore. Quotes, semicolons, blanks and hyphens drop
    // out, so c d--e gives cde. With flag 0x1000 the file name stands alone with its dot.
    struct row {
        int kind;
        const char* file;
        uint32_t flags;
        const char* table;
    } rows[] = {
        {dbk::sql_server, "C:\\data\\sales\\custmast", 0, "sales.dbo.custmast"},
        {dbk::db2, "C:\\data\\sales\\custmast", 0, "sales.custmast"},
        {dbk::other, "C:\\data\\sales\\custmast", 0, "sales_custmast"},
        {dbk::sqlite, "C:\\data\\sales\\custmast", 0, "\"sales_custmast\""},
        {dbk::postgres, "/data/Sales/Cust.Mast", 0, "\"sales_cust_mast\""},
        {dbk::sql_server, "/data/sales/cust.mast", 0x1000, "cust.mast"},
        {dbk::db2, "/quolan/sysinfo/applock0", 0, "quolan_sysinfo.applock0"},
        {dbk::sql_server, "/x/sa;les/cu'st", 0, "sales.dbo.cust"},
        {dbk::postgres, "/x/a\"b/c d--e", 0, "\"ab_cde\""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(table_name_for(r.kind, r.file, r.flags), r.table) << r.file;
}

TEST(insert_select, takes_the_source_columns_and_defaults_for_the_rest)
{
    // f_1 and f_5 are copied, the latter from a column of another name. f_2, f_3 and f_4 take
    // nothing from a.t and get a literal by kind letter: a blank for A, the first day of 1900 for
    // D, and 0 for N.
    const std::vector<insert_select_column> columns = {
        {"f_1", "f_1", true, 'N'}, {"f_2", "", false, 'A'}, {"f_3", "", true, 'D'}, {"f_4", "", true, 'N'},
        {"f_5", "f_9", true, 'T'}};
    // The dialects differ just in how they spell the date literal.
    struct row {
        int kind;
        const char* sql;
    } rows[] = {
        {dbk::db2, "insert into b.t (f_1,f_2,f_3,f_4,f_5) select f_1,' ',DATE('01-01-1900'),0,f_9 from a.t"},
        {dbk::sql_server, "insert into b.t (f_1,f_2,f_3,f_4,f_5) select f_1,' ','01-JAN-1900',0,f_9 from a.t"},
        {dbk::sqlite, "insert into b.t (f_1,f_2,f_3,f_4,f_5) select f_1,' ','1900-01-01',0,f_9 from a.t"},
        {dbk::postgres, "insert into b.t (f_1,f_2,f_3,f_4,f_5) select f_1,' ',DATE '1900-01-01',0,f_9 from a.t"},
    };
    for (const row& r : rows) {
        ASSERT_EQ(build_insert_select(dialect_of(r.kind), "b.t", columns, "a.t"), 0);
        EXPECT_EQ(std::string(sql_text()), r.sql) << r.kind;
    }
}

TEST(column_types, by_kind_letter_and_type_word)
{
    const sql_dialect& ss = dialect_of(dbk::sql_server);
    const sql_dialect& pg = dialect_of(dbk::postgres);
    // These two lines pin the boundary between fixed and varying text: 30 characters stay char, 31
    // become varchar.
    EXPECT_EQ(sql_column_type(ss, 'A', 30, 30), "char(30)");
    EXPECT_EQ(sql_column_type(ss, 'A', 31, 31), "varchar(31)");
    // Three digits still fit a smallint, but four can exceed its limit of 32767 once the stored
    // number grows past them, so the wider int is expected.
    EXPECT_EQ(sql_column_type(ss, 'N', number(4), 2), "int");
    EXPECT_EQ(sql_column_type(ss, 'N', number(3), 2), "smallint");
    EXPECT_EQ(sql_column_type(ss, 'N', number(9), 4), "decimal(10,0)");
    EXPECT_EQ(sql_column_type(ss, 'N', number(16, 2), 8), "decimal(18,2)");
    EXPECT_EQ(sql_column_type(ss, 'D', number(5), 2), "smalldatetime");
    EXPECT_EQ(sql_column_type(pg, 'D', number(5), 2), "date");
    EXPECT_EQ(sql_column_type(pg, 'L', number(10), 4), "timestamp");
    // The "C" collation makes PostgreSQL compare text by byte value, whatever the locale of the
    // database, so key order does not depend on the server's setup.
    EXPECT_EQ(sql_column_type(pg, 'A', 12, 12), "char(12) collate \"C\"");
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

TEST(fetch_settings, come_from_the_environment_within_their_bounds)
{
    // A null pointer stands for an unset variable. Unset or below 1, the maximum is 20 and the
    // minimum 1. A maximum of 5000 is cut to 1000, and a minimum of 50 is cut to the maximum of 20
    // in force.
    struct row {
        const char* max;
        const char* min;
        int want_max, want_min;
    } rows[] = {
        {nullptr, nullptr, 20, 1},
        {"5000", nullptr, 1000, 1},
        {"20", "50", 20, 20},
        {"0", "-3", 20, 1},
        {"100", "10", 100, 10},
    };
    for (const auto& r : rows) {
        // Resetting first makes sure the values checked come from this row's read and not from the
        // row before.
        reset_rdbms_state();
        r.max ? platform::set_env("QUOMAXROWARRAY", r.max) : platform::unset_env("QUOMAXROWARRAY");
        r.min ? platform::set_env("QUOMINROWARRAY", r.min) : platform::unset_env("QUOMINROWARRAY");
        read_fetch_settings();
        EXPECT_EQ(rdbms().max_rows, r.want_max) << (r.max ? r.max : "-");
        EXPECT_EQ(rdbms().bulk_rows, r.want_max);
        EXPECT_EQ(rdbms().min_rows, r.want_min) << (r.min ? r.min : "-");
    }
    // The environment belongs to the whole process, so the variables are removed again for the
    // tests that follow.
    platform::unset_env("QUOMAXROWARRAY");
    platform::unset_env("QUOMINROWARRAY");
    reset_rdbms_state();
}

TEST(implicit_transactions, on_sql_server_the_21st_change_commits_and_begins_anew)
{
    // This test stands outside the fixture and so prepares and clears the shared state itself.
    reset_rdbms_state();
    reset_odbc_state();
    odbc().kind = dbk::sql_server;
    odbc().reselect = false;
    odbc().dry_run = record_statement;
    recorded().clear();
    test::definition def;
    test::build(def, 'I', {{"code", 8, 'A', 1, 0, 0}}, {test::key_of({"code"})}, "/data/sales/t");
    // Opening without the probe keeps the list down to the transaction and the writes.
    int h = test::io_def(def, am_open, amf::no_probe, 0, const_cast<char*>("/data/sales/t"));
    ASSERT_GE(h, 0);
    ASSERT_EQ(begin_implicit(), 0);
    // The same record is written 21 times although its key is unique. That works because the
    // recorder accepts each insert without looking for duplicates.
    std::vector<uint8_t> r(8, 'x');
    // Filters out the inserts, so the comparisons see just where transactions start and end.
    auto transaction_statements = [] {
        std::vector<std::string> t;
        for (const auto& s : recorded())
            if (s == "begin" || s == "commit")
                t.push_back(s);
        return t;
    };
    // Twenty changes stay within the transaction that begin_implicit opened. The next write
    // crosses the limit, and afterwards a transaction is open again with its count back at 0.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(test::io_def(def, am_write, 0, 0, r.data(), h), 0);
    EXPECT_EQ(transaction_statements(), (std::vector<std::string>{"begin"}));
    ASSERT_EQ(test::io_def(def, am_write, 0, 0, r.data(), h), 0);
    EXPECT_EQ(transaction_statements(), (std::vector<std::string>{"begin", "commit", "begin"}));
    EXPECT_EQ(rdbms().transaction, -1);
    EXPECT_EQ(rdbms().changes, 0);
    test::io_def(def, am_close, 0, 0, nullptr, h);
    reset_rdbms_state();
    reset_odbc_state();
}

}  // namespace
}  // namespace quo

namespace quo {
namespace {

// Storage clauses come from the storage file of the data file's directory:
// the object's own sections first, then the defaults, "use=" sending the
// lookup on, and the "all" sections added after.
TEST(storage_clauses, are_looked_up_section_by_section)
{
    std::string root = test::scratch_dir("storage-clauses");
    platform::set_env("QUOLAN", root.c_str());
    platform::unset_env("NETQUOLAN");
    // The roots are reset after the variables change, so that the lookup finds the scratch
    // directory and not a root remembered from before.
    reset_install_roots();
    std::filesystem::create_directories(root + "/lib");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the first lookup.
    std::ofstream(root + "/lib/storage_sales.ini") << "# storage of the sales tables\n"
                                                      "[Cust.Data]\n"
                                                      "\"IN Space1\"\n"
                                                      "\"Extra 2\"\n"
                                                      "[cust.index2]\n"
                                                      "use=big\n"
                                                      "[big]\n"
                                                      "\"in bigspace\"\n"
                                                      "[default.index]\n"
                                                      "\"in ixspace\"\n"
                                                      "[default]\n"
                                                      "\"in anyspace\"\n"
                                                      "[all.index]\n"
                                                      "\"pctfree 10\"\n";
    // Index 1 has no section of its own and takes default.index plus all.index: "in ixspace
    // pctfree 10". Index 2 follows "use=big" to "in bigspace", and index 3 gets the same clause as
    // index 2. Data, number 0, joins its two lines in lower case. The stock directory has no
    // storage file and a bare file name has no directory, so both give an empty clause.
    struct row {
        const char* object;
        const char* file;
        int which;
        const char* clause;
    } rows[] = {
        {"cust", "/data/sales/custmast", 0, "in space1 extra 2"},
        {"cust", "/data/sales/custmast", 1, "in ixspace pctfree 10"},
        {"cust", "/data/sales/custmast", 2, "in bigspace pctfree 10"},
        {"cust", "/data/sales/custmast", 3, "in bigspace pctfree 10"},
        {"cust", "/data/sales/custmast", -2, "in ixspace pctfree 10"},
        {"cust", "/data/sales/custmast", -1, "in anyspace"},
        {"order", "/data/sales/orders", 0, "in anyspace"},
        {"cust", "/data/stock/custmast", 0, ""},
        {"cust", "custmast", 0, ""},
    };
    for (const auto& r : rows) {
        // The result is left as the pending clause rather than returned, so it has to be read
        // before the next lookup replaces it.
        storage_clause_named(r.object, r.file, r.which);
        EXPECT_EQ(pending_storage_clause(), r.clause) << r.object << " " << r.file << " " << r.which;
    }
    // The variable goes first and the reset second, so that later tests do not keep the scratch
    // directory as their root.
    platform::unset_env("QUOLAN");
    reset_install_roots();
}

}  // namespace
}  // namespace quo
