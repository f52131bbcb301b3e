// quosql on every kind of data object: the same enquiries over items, orders
// and regions kept in text files, in tables of the installation's embedded
// SQLite database and in tables of a PostgreSQL server (when
// scripts/with-postgres.sh gives one), each checked against the rows that
// sqlite3 or psql gives for the same query over the same rows. On the two
// databases also the plan, reads by key ranges and joins, and UPDATE,
// INSERT and DELETE with their failures.
#include "programs/embedded_runs.h"

#include "data/access/postgres_source.h"
#include "data/dictionary_rows.h"

#include <sqlite3.h>

#include <functional>
#include <random>

namespace quo::testing {
namespace {

enum class kind { text, sqlite, postgres };
const char* const kind_names[] = {"text", "sqlite", "postgres"};

// The rows. In the tables a field is the column f_ and its field number.
struct item_row {
    int id;
    const char* name;
    int qty;
    const char* region;
};
const item_row items[] = {{1, "Bolt", 5, "N"}, {2, "Nut", 12, "S"}, {3, "Axle", 1, "N"}, {4, "Belt", 7, "E"},
                          {5, "Anchor", 3, "S"}};
struct order_row {
    int ono, id, amt;
    int odate;  // a day number (days since 1 January 1900)
};
const order_row orders[] = {{101, 1, 20, 45000}, {102, 3, 150, 44000}, {103, 1, 5, 45500}, {104, 4, 300, 43000},
                            {105, 2, 8, 45250}};
struct region_row {
    const char* region;
    const char* rname;
};
const region_row regions[] = {{"N", "North"}, {"S", "South"}, {"E", "East"}};

// Rows as both sides are compared: one a line, fields joined by '|', texts
// without their trailing blanks (as the query tool writes them and a
// database of padded columns does not) and numbers with decimals without
// the zeros that end them (the databases write averages to other scales).
std::string comparable(const std::string& rows)
{
    std::string result, field;
    auto finish_field = [&]() {
        while (!field.empty() && (field.back() == ' ' || field.back() == '\r'))
            field.pop_back();
        const size_t point = field.find('.');
        if (point != std::string::npos && point > 0 &&
            field.find_first_not_of("-0123456789.") == std::string::npos) {
            while (field.back() == '0')
                field.pop_back();
            if (field.back() == '.')
                field.pop_back();
        }
        result += field;
        field.clear();
    };
    for (char c : rows) {
        if (c == '|' || c == '\n') {
            finish_field();
            result += c;
        } else {
            field += c;
        }
    }
    finish_field();
    return result;
}

class KindRuns : public EmbeddedRuns, public ::testing::WithParamInterface<kind> {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty() || IsSkipped())
            return;
        kind_ = GetParam();
        if (kind_ == kind::postgres) {
            if (!test::postgres_configured())
                GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
            // The test process makes the dictionary and reads the rows there too.
            test::write_postgres_source((root_ / "odbc.ini").string());
            platform::set_env("ODBCINI", (root_ / "odbc.ini").c_str());
            platform::set_env("QUODATABASE", "odbc.quotest");
            release_database();
        }
        fs::create_directories(root_ / "data");
        fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
        // items (1): id 9(3), iname x(10), qty 9(3), region x(2); key id.
        // orders (2): ono 9(3) (a key of duplicates), id 9(3), amt 9(4), odate a date.
        // regions (3): region x(2), rname x(8); key region.
        const bool text = kind_ == kind::text;
        const char type = text ? 'T' : 'I';
        // A database server is shared by the tests that run at once, and a
        // dictionary's tables are named by its directory and file: the
        // dictionary's directory is named like the scratch root.
        make_dictionary(root_.filename().string(), {object_row("items", 1, 18, type, text ? "items.txt" : "items"),
                                 object_row("orders", 2, 12, type, text ? "orders.txt" : "orders"),
                                 object_row("regions", 3, 10, type, text ? "regions.txt" : "regions"),
                                 field_row("id", 1, 0x1060, 'Z', 3), field_row("iname", 2, 10, 'A', 10),
                                 field_row("qty", 3, 0x1060, 'Z', 3), field_row("region", 4, 2, 'A', 2),
                                 field_row("ono", 5, 0x1060, 'Z', 3), field_row("amt", 6, 0x1080, 'Z', 4),
                                 field_row("rname", 7, 8, 'A', 8), field_row("odate", 8, 0x2080, 'D', 2),
                                 record_row(1, 1, 0), record_row(1, 2, 3), record_row(1, 3, 13), record_row(1, 4, 16),
                                 record_row(2, 5, 0), record_row(2, 1, 3), record_row(2, 6, 6), record_row(2, 8, 10),
                                 record_row(3, 4, 0), record_row(3, 7, 2),
                                 key_row(1, 1, 0, {1}), key_row(2, 1, 1, {5}), key_row(3, 1, 0, {4}),
                                 // kinds (4): a field of each stored kind; key kno.
                                 object_row("kinds", 4, 25, type, text ? "kinds.txt" : "kinds"),
                                 field_row("kno", 9, 0x2080, 'N', 2), field_row("sn", 10, 0x24A0, 'N', 4),
                                 field_row("dec", 11, 0x24A2, 'N', 4), field_row("zn", 12, 0x1060, 'Z', 3),
                                 field_row("dt", 13, 0x2080, 'D', 2), field_row("tm", 14, 0x2100, 'T', 4),
                                 field_row("tx", 15, 6, 'A', 6), record_row(4, 9, 0), record_row(4, 10, 2),
                                 record_row(4, 11, 6), record_row(4, 12, 10), record_row(4, 13, 13),
                                 record_row(4, 14, 15), record_row(4, 15, 19), key_row(4, 1, 0, {9})});
        if (kind_ == kind::postgres)
            extra_env_.insert(extra_env_.end(), {"ODBCINI=" + (root_ / "odbc.ini").string(), "QUODATABASE=odbc.quotest"});
        text ? write_files() : load_tables();
    }
    void TearDown() override
    {
        if (kind_ == kind::postgres) {
            platform::unset_env("QUODATABASE");
            platform::unset_env("ODBCINI");
        }
        EmbeddedRuns::TearDown();
    }

    // The text files, and the same rows in a database of the test's own for
    // the reference queries.
    void write_files()
    {
        char line[64];
        std::string text, sql = "create table items (f_1 integer, f_2 text, f_3 integer, f_4 text);"
                                "create table orders (f_5 integer, f_1 integer, f_6 integer, f_8 integer);"
                                "create table regions (f_4 text, f_7 text);";
        for (const item_row& i : items) {
            std::snprintf(line, sizeof line, "%03d%-10s%03d%-2s\n", i.id, i.name, i.qty, i.region);
            text += line;
            sql += "insert into items values (" + std::to_string(i.id) + ", '" + i.name + "', " +
                   std::to_string(i.qty) + ", '" + i.region + "');";
        }
        write("items.txt", text);
        text.clear();
        for (const order_row& o : orders) {
            // The date is stored as a 2-byte day number (none of the test's
            // days holds a line end).
            std::snprintf(line, sizeof line, "%03d%03d%04d", o.ono, o.id, o.amt);
            text += line;
            text += {static_cast<char>(o.odate >> 8), static_cast<char>(o.odate & 0xFF), '\n'};
            sql += "insert into orders values (" + std::to_string(o.ono) + ", " + std::to_string(o.id) + ", " +
                   std::to_string(o.amt) + ", " + std::to_string(o.odate) + ");";
        }
        write("orders.txt", text);
        text.clear();
        for (const region_row& r : regions) {
            std::snprintf(line, sizeof line, "%-2s%-8s\n", r.region, r.rname);
            text += line;
            sql += std::string("insert into regions values ('") + r.region + "', '" + r.rname + "');";
        }
        write("regions.txt", text);
        ASSERT_EQ(sqlite(sql), "");
    }

    // The tables, filled by a program.
    void load_tables()
    {
        std::string load = "procedure main\nopen items create\nopen orders create\nopen regions create\n";
        for (const item_row& i : items)
            load += "set id = " + std::to_string(i.id) + "\nset iname = '" + i.name + "'\nset qty = " +
                    std::to_string(i.qty) + "\nset region = '" + i.region + "'\ninsert items\n";
        for (const order_row& o : orders)
            load += "set ono = " + std::to_string(o.ono) + "\nset id = " + std::to_string(o.id) +
                    "\nset amt = " + std::to_string(o.amt) + "\nset odate = " + std::to_string(o.odate) +
                    "\ninsert orders\n";
        for (const region_row& r : regions)
            load += std::string("set region = '") + r.region + "'\nset rname = '" + r.rname + "'\ninsert regions\n";
        load += "end\n";
        write("load.spl", load);
        ASSERT_EQ(run({"-l", "load.spl"}, out), 0) << out;
        ASSERT_EQ(run_main("load"), 0) << out;
        release_database();
    }

    int query(const std::string& text, std::vector<std::string> options = {"-e"})
    {
        write("q.enq", text);
        options.push_back("q");
        return run_program("quosql", options, out);
    }

    // The same run with nothing sent to the database: every row tested by
    // the record loop alone.
    std::string local_query(const std::string& text)
    {
        extra_env_.push_back("QUOLOCALTERMS=1");
        const std::string sent = out;
        query(text);
        extra_env_.pop_back();
        std::string local = out;
        out = sent;
        return local;
    }

    // The table of an object as the reference queries name it.
    std::string table(const std::string& object) const
    {
        if (kind_ == kind::text)
            return object;
        std::string owner = root_.filename().string();
        for (char& c : owner)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "\"" + owner + "_" + object + "\"";
    }

    // What the database's own client gives for sql, in which @items,
    // @orders and @regions stand for the objects' tables.
    std::string reference(const std::string& sql)
    {
        std::string text = sql;
        for (const char* object : {"items", "orders", "regions", "kinds"}) {
            const std::string from = std::string("@") + object;
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), table(object));
        }
        return comparable(kind_ == kind::postgres ? test::psql_rows(text, (root_ / "psql.out").string()) : sqlite(text));
    }

    // A date column's value in SQL as the tools print a date: a day number
    // in the test's own database of the text files' rows, a date in the
    // databases.
    // (day, month's abbreviation, year: 24-SEP-2017).
    std::string printed_date(const std::string& column) const
    {
        if (kind_ == kind::postgres)
            return "to_char(" + column + ", 'DD-MON-YYYY')";
        const std::string day =
            kind_ == kind::sqlite ? column : "date('1900-01-01', '+' || (" + column + ") || ' days')";
        return "strftime('%d-', " + day + ") || substr('JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC', strftime('%m', " + day +
               ") * 3 - 2, 3) || strftime('-%Y', " + day + ")";
    }

    // sqlite3's rows: on the embedded database, or for text files on the
    // test's own database of the same rows.
    std::string sqlite(const std::string& sql)
    {
        const fs::path file = kind_ == kind::text ? root_ / "reference.db" : root_ / "data" / "quolan.db";
        sqlite3* db = nullptr;
        std::string result;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            return "cannot open";
        char* error = nullptr;
        sqlite3_exec(
            db, sql.c_str(),
            [](void* into, int n, char** values, char**) {
                auto& r = *static_cast<std::string*>(into);
                for (int i = 0; i < n; ++i)
                    r += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                r += "\n";
                return 0;
            },
            &result, &error);
        if (error) {
            result += error;
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return result;
    }

    kind kind_ = kind::text;
};

std::string kind_name(const ::testing::TestParamInfo<kind>& info) { return kind_names[int(info.param)]; }

// Each enquiry beside the same query in SQL.
TEST_P(KindRuns, EnquiriesGiveTheRowsOfTheDatabasesOwnQuery)
{
    struct {
        const char* enquiry;
        const char* sql;
    } cases[] = {
        {"select iname, qty from items where qty > 2 order by iname", "select f_2, f_3 from @items where f_3 > 2 order by f_2"},
        {"select iname, qty from items where qty between 3 and 7 order by qty desc",
         "select f_2, f_3 from @items where f_3 between 3 and 7 order by f_3 desc"},
        {"select iname from items where iname like 'Be%' order by iname asc",
         "select f_2 from @items where f_2 like 'Be%' order by f_2"},
        {"select id, iname from items where qty > 2.5 and region = 'N'",
         "select f_1, f_2 from @items where f_3 > 2.5 and f_4 = 'N' order by f_1"},
        // ties keep the order of the file, or of the key read
        {"select iname, region from items order by region", "select f_2, f_4 from @items order by f_4, f_1"},
        {"select distinct region from items", "select distinct f_4 from @items order by f_4"},
        {"select region, count(*), sum(qty), average(qty), max(iname), min(qty) from items group by region",
         "select f_4, count(*), sum(f_3), avg(f_3), max(f_2), min(f_3) from @items group by f_4 order by f_4"},
        {"select region, sum(qty) from items group by region having sum(qty) > 6",
         "select f_4, sum(f_3) from @items group by f_4 having sum(f_3) > 6 order by f_4"},
        // the groups' sort takes the ORDER BY list after its own
        {"select region, sum(amt) from orders, items where orders.id = items.id group by region order by amt",
         "select i.f_4, sum(o.f_6) from @orders o, @items i where o.f_1 = i.f_1 group by i.f_4 order by i.f_4"},
        {"select count(distinct region) from items", "select count(distinct f_4) from @items"},
        {"select count(*) from items where qty > 100", "select count(*) from @items where f_3 > 100"},
        {"select iname, total = qty * 2 from items where id = 2", "select f_2, f_3 * 2 from @items where f_1 = 2"},
        // an automatic join on id, an explicit one, three objects, an outer join
        {"select ono, id, iname from orders, items order by ono",
         "select o.f_5, o.f_1, i.f_2 from @orders o join @items i on i.f_1 = o.f_1 order by o.f_5"},
        {"select ono, iname from orders, items where orders.id = items.id and amt > 10 order by ono",
         "select o.f_5, i.f_2 from @orders o, @items i where o.f_1 = i.f_1 and o.f_6 > 10 order by o.f_5"},
        {"select o.ono, i.iname, r.rname from o = orders, i = items, r = regions "
         "where o.id = i.id and i.region = r.region and o.amt > 10 order by o.ono",
         "select o.f_5, i.f_2, r.f_7 from @orders o, @items i, @regions r "
         "where o.f_1 = i.f_1 and i.f_4 = r.f_4 and o.f_6 > 10 order by o.f_5"},
        {"select iname, ono from items, outer orders where items.id = orders.id order by iname",
         "select i.f_2, coalesce(o.f_5, 0) from @items i left join @orders o on o.f_1 = i.f_1 order by i.f_2, o.f_5"},
        // sub-queries: EXISTS, IN, ALL, ANY, a value, a correlated one that groups
        {"select iname from items where exists (select ono from orders where orders.id = items.id) order by iname",
         "select f_2 from @items i where exists (select 1 from @orders o where o.f_1 = i.f_1) order by f_2"},
        {"select iname from items where id in (select id from orders where amt > 100) order by iname",
         "select f_2 from @items where f_1 in (select f_1 from @orders where f_6 > 100) order by f_2"},
        {"select iname from items where qty > all (select qty from items where region = 'N') order by iname",
         "select f_2 from @items where f_3 > (select max(f_3) from @items where f_4 = 'N') order by f_2"},
        {"select iname from items where qty < any (select qty from items where region = 'S') order by iname",
         "select f_2 from @items where f_3 < (select max(f_3) from @items where f_4 = 'S') order by f_2"},
        {"select iname from items where qty = (select max(qty) from items)",
         "select f_2 from @items where f_3 = (select max(f_3) from @items)"},
        // after another condition, inside an expression
        {"select iname from items where id > 3 and qty = (select max(qty) from items where region = 'E')",
         "select f_2 from @items where f_1 > 3 and f_3 = (select max(f_3) from @items where f_4 = 'E')"},
        // the block and its sub-query each send their own terms on items
        {"select iname from items where region = 'N' and qty < (select max(qty) from items where region = 'S') "
         "order by iname",
         "select f_2 from @items where f_4 = 'N' and f_3 < (select max(f_3) from @items where f_4 = 'S') order by f_2"},
        {"select iname from items where qty = 1 + 2 * (select min(qty) from items)",
         "select f_2 from @items where f_3 = 1 + 2 * (select min(f_3) from @items)"},
        {"select iname from items where id in (select orders.id from orders where orders.id = items.id "
         "group by orders.id) order by iname",
         "select f_2 from @items i where f_1 in (select o.f_1 from @orders o where o.f_1 = i.f_1 group by o.f_1) "
         "order by f_2"},
        // sorted and grouped on fields named only in WHERE, or nowhere else
        {"select iname from items where qty > 0 order by qty", "select f_2 from @items order by f_3"},
        {"select iname from items where region > ' ' and qty > 0 order by region desc, qty",
         "select f_2 from @items order by f_4 desc, f_3"},
        {"select count(*), sum(qty) from items where region <> 'X' group by region",
         "select count(*), sum(f_3) from @items group by f_4 order by f_4"},
        {"select ono from orders, items where orders.id = items.id and region <> 'X' order by region, ono",
         "select o.f_5 from @orders o, @items i where o.f_1 = i.f_1 order by i.f_4, o.f_5"},
        // correlated sub-queries read by the outer row's key
        {"select iname from items where exists (select ono from orders where orders.id = items.id and amt > 10) "
         "order by iname",
         "select f_2 from @items i where exists (select 1 from @orders o where o.f_1 = i.f_1 and o.f_6 > 10) "
         "order by f_2"},
        {"select iname from items where not exists (select ono from orders where orders.id = items.id)",
         "select f_2 from @items i where not exists (select 1 from @orders o where o.f_1 = i.f_1)"},
        {"select iname from items where qty in (select amt from orders where orders.id = items.id) or id = 4 "
         "order by iname",
         "select f_2 from @items i where f_3 in (select o.f_6 from @orders o where o.f_1 = i.f_1) or f_1 = 4 "
         "order by f_2"},
        {"select ono from orders where ono in "
         "(select o2.ono from o2 = orders where o2.id = orders.id and o2.amt < 100)",
         "select f_5 from @orders o where f_5 in (select o2.f_5 from @orders o2 where o2.f_1 = o.f_1 and o2.f_6 < 100) "
         "order by f_5"},
        // key ranges, bounds between a key's values
        {"select ono, amt from orders where ono > 101 and ono <= 103",
         "select f_5, f_6 from @orders where f_5 > 101 and f_5 <= 103 order by f_5"},
        {"select ono from orders where ono < 102 or ono >= 104",
         "select f_5 from @orders where f_5 < 102 or f_5 >= 104 order by f_5"},
        {"select id, iname from items where id = 2.5 or id = 4", "select f_1, f_2 from @items where f_1 = 4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(std::string(c.enquiry) + "\n"), 0) << c.enquiry << "\n" << out;
        EXPECT_NE(out, "") << c.enquiry;  // every case has rows
        EXPECT_EQ(comparable(out), reference(c.sql)) << c.enquiry;
        // and the record loop's tests alone give the same rows in the same order
        if (kind_ != kind::text)
            EXPECT_EQ(out, local_query(std::string(c.enquiry) + "\n")) << c.enquiry;
    }
}

// The report writer prints the smallest and the largest of a date as
// dates, in each group and over the report, as the database's own query
// gives them.
TEST_P(KindRuns, AReportPrintsTheAggregatesOfADateAsDates)
{
    fs::create_symlink(fs::path(bin_) / "quorpt", root_ / "bin" / "quorpt");
    fs::create_directories(root_ / "reports");
    extra_env_.insert(extra_env_.end(), {"REPORTDIR=" + (root_ / "reports").string(), "QUOXMLREPORTS=no"});
    write("q.enq", "select region, odate from orders, items where orders.id = items.id\nformat is rpt\n"
                   "sort region\nafter region\n print region, minimum(odate), maximum(odate)\n"
                   "report footer\n print 'all', min(odate), max(odate)\n");
    ASSERT_EQ(run_program("quosql", {"-b", "q"}, out), 0) << out;
    std::string spool;
    for (const auto& e : fs::directory_iterator(root_ / "reports"))
        spool = read_all(e.path());
    // The printed values one line a row, joined by '|'.
    std::string rows;
    std::istringstream lines(spool_body(spool));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string row;
        for (std::string word; words >> word;)
            row += (row.empty() ? "" : "|") + word;
        rows += row + "\n";
    }
    const std::string low = printed_date("min(o.f_8)"), high = printed_date("max(o.f_8)");
    EXPECT_EQ(rows, reference("select r, low, high from (select i.f_4 r, " + low + " low, " + high +
                              " high, 0 k from @orders o, @items i where o.f_1 = i.f_1 group by i.f_4 "
                              "union all select 'all', " + low + ", " + high +
                              ", 1 from @orders o, @items i where o.f_1 = i.f_1) t order by k, r"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindRuns, ::testing::Values(kind::text, kind::sqlite, kind::postgres), kind_name);

// The runs that need the objects' keys: on the databases.
class TableRuns : public KindRuns {};

TEST_P(TableRuns, ThePlanNamesRangesJoinsAndTheSortItSaves)
{
    extra_env_.push_back("QUOBATCHLOG=p.log");
    fake("quolst");
    write("q.enq", "select ono, id, iname from items, orders where ono > 100 and amt > 10 order by ono\n");
    ASSERT_EQ(run_program("quosql", {"-bd", "q"}, out), 0) << out;
    std::string log = read_all(root_ / "p.log");
    // amt > 10 goes to the database with the range: only the rows that
    // pass it come back to be tested.
    for (const char* text : {"File extraction order:", "range", "Auto join of 'id' in 'orders' and 'items'",
                             "sent to the database: ", "\"f_6\"", "Extraction order performs sort",
                             "3 records extracted (from 3 records tested)"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    // With nothing sent, every row of the range is tested.
    fs::remove(root_ / "p.log");
    extra_env_.push_back("QUOLOCALTERMS=1");
    ASSERT_EQ(run_program("quosql", {"-bd", "q"}, out), 0) << out;
    log = read_all(root_ / "p.log");
    EXPECT_NE(log.find("3 records extracted (from 5 records tested)"), std::string::npos) << log;
    EXPECT_EQ(log.find("sent to the database"), std::string::npos) << log;
}

// The correlated sub-query reads items by the key its outer row gives
// (orders.id), not the whole object for each order.
TEST_P(TableRuns, ACorrelatedSubQueryIsReadByTheOuterRowsKey)
{
    extra_env_.push_back("QUOBATCHLOG=p.log");
    write("q.enq", "select ono from orders where exists (select iname from items where items.id = orders.id "
                   "and qty > 4) format is external\n");
    ASSERT_EQ(run_program("quosql", {"-bd", "q"}, out), 0) << out;
    const std::string log = read_all(root_ / "p.log");
    EXPECT_NE(log.find("1: items (index 1)\n    id joined to orders.id"), std::string::npos) << log;
    EXPECT_EQ(comparable(read_all(root_ / "q.txt")),
              reference("select f_5 from @orders o where exists (select 1 from @items i where i.f_1 = o.f_1 "
                        "and i.f_3 > 4) order by f_5"));
}

TEST_P(TableRuns, UpdatesInsertsAndDeletesChangeTheTables)
{
    ASSERT_EQ(query("update items set qty = qty + 1 where region = 'N'\n", {"-b"}), 0) << out;
    EXPECT_EQ(reference("select f_1, f_3 from @items order by f_1"), "1|6\n2|12\n3|2\n4|7\n5|3\n");
    // the key of the read changes: each record once
    ASSERT_EQ(query("update orders set ono = ono + 1\n", {"-b"}), 0) << out;
    EXPECT_EQ(reference("select f_5 from @orders order by f_5"), "102\n103\n104\n105\n106\n");
    ASSERT_EQ(query("insert into orders (ono, id, amt) select id, k = id + 0, qty from items where id > 4\n", {"-b"}), 0)
        << out;
    EXPECT_EQ(reference("select f_5, f_1, f_6 from @orders where f_5 < 10"), "5|5|3\n");
    ASSERT_EQ(query("delete from orders where amt < 10\n", {"-b"}), 0) << out;
    EXPECT_EQ(reference("select f_5 from @orders order by f_5"), "102\n103\n105\n");
}

TEST_P(TableRuns, ChangesNeedLevelNine)
{
    std::ofstream(root_ / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":8:E:tester::::::4:\n";
    EXPECT_EQ(query("delete from orders\n", {"-b"}), 255) << out;
    EXPECT_NE(out.find("You require level 9 security for data manipulation"), std::string::npos) << out;
    EXPECT_EQ(reference("select count(*) from @orders"), "5\n");
}

// A trigger refuses the change of the third record: what the first two
// changed is taken back.
TEST_P(TableRuns, AChangeThatFailsMidwayLeavesTheTableAsItWas)
{
    if (kind_ == kind::sqlite)
        ASSERT_EQ(reference("create trigger stop before update on @items when old.f_1 = 3 "
                            "begin select raise(abort, 'no'); end;"),
                  "");
    else
        ASSERT_EQ(reference("create or replace function stop_third() returns trigger language plpgsql as $$ "
                            "begin if old.f_1 = 3 then raise exception 'no'; end if; return new; end $$; "
                            "create trigger stop before update on @items for each row execute function stop_third();"),
                  "");
    EXPECT_EQ(query("update items set qty = 0\n", {"-b"}), 255) << out;
    for (const char* line : {"*** I/O ERROR ***", "Operation : UPDATE", "Object    : items", "Key is", "    id: 3"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(reference("select f_3 from @items order by f_1"), "5\n12\n1\n7\n3\n");
}

// A database error that maps to no file error (-1) is reported as the
// database gave it: on PostgreSQL an amount beyond the precision of a
// column that the site's DDL made narrower than the field.
TEST_P(TableRuns, ADatabaseErrorIsReportedWithTheDatabasesOwnText)
{
    if (kind_ == kind::sqlite)
        GTEST_SKIP() << "the embedded database's columns take any number";
    ASSERT_EQ(reference("alter table @orders alter column f_6 type numeric(3,0)"), "");
    EXPECT_EQ(query("update orders set amt = amt * 10 where ono = 102\n", {"-b"}), 255) << out;
    for (const char* line : {"*** I/O ERROR ***", "Operation : UPDATE", "Object    : orders",
                             "Status    : ODBC error -1 - ERROR: numeric field overflow"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(reference("select f_6 from @orders where f_5 = 102"), "150\n");
}

// The table-permissions file is looked up in the catalog before it is
// opened: a run where it does not exist leaves no error in the server's log
// (the log that scripts/with-postgres.sh keeps beside the socket, whose
// lines name the application: the run's is its own).
TEST_P(TableRuns, AQueryLeavesNoErrorInTheServersLog)
{
    if (kind_ == kind::sqlite)
        GTEST_SKIP() << "the embedded database has no server";
    const fs::path log = fs::path(platform::env_or_empty("QUO_TEST_PGSOCKET")) / "server.log";
    if (!fs::exists(log))
        GTEST_SKIP() << "no server log at " << log;
    const std::string application = "quosql_" + root_.filename().string();
    extra_env_.push_back("PGAPPNAME=" + application);
    ASSERT_EQ(query("select iname from items where id = 2\n"), 0) << out;
    std::istringstream lines(read_all(log));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" " + application + " ") != std::string::npos)
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// A seeded generator of WHERE conditions over a field of every stored kind
// at its boundaries, on rows the tool wrote and rows another program wrote
// with NULLs, blank-padded texts and characters beyond ASCII: the rows the
// database is sent the conditions for are those the record loop alone
// gives, in the same order, sorted and grouped too.
TEST_P(TableRuns, SentConditionsGiveTheRowsOfTheRecordLoop)
{
    struct kinds_row {
        int k, sn;
        const char* dec;
        int zn, dt, tm;
        const char* tx;
    };
    const kinds_row rows[] = {{1, -99999, "-999.99", 0, 0, 0, " "},       {2, -1, "-0.01", 1, 1, 1, "  A"},
                              {3, 0, "0", 7, 45000, 43200, "A"},         {4, 1, "0.01", 999, 65535, 86399, "ABCDEF"},
                              {5, 99999, "999.99", 5, 44999, 1, "a"},    {6, 5, "1.5", 7, 45001, 43199, "Z9"},
                              {7, 5, "1.5", 0, 0, 86399, "~"},           {8, -5, "-1.5", 998, 1, 0, "AB"}};
    std::string load = "procedure main\nopen kinds create\n";
    for (const kinds_row& r : rows) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "set kno = %d\nset sn = %d\nset dec = %s\nset zn = %d\nset dt = %d\nset tm = %d\nset tx = '%s'\n"
                      "insert kinds\n",
                      r.k, r.sn, r.dec, r.zn, r.dt, r.tm, r.tx);
        load += line;
    }
    write("kinds.spl", load + "end\n");
    ASSERT_EQ(run({"-l", "kinds.spl"}, out), 0) << out;
    ASSERT_EQ(run_main("kinds"), 0) << out;
    release_database();
    // Another program's rows: NULL in every column but the key, texts with
    // trailing blanks, a character beyond ASCII, a date before 1900.
    const std::string date = kind_ == kind::postgres ? "DATE '1899-12-31'" : "'1899-12-31'";
    ASSERT_EQ(reference("insert into @kinds (f_9) values (20);"
                        "insert into @kinds (f_9, f_10, f_11, f_15) values (21, 0, 0, '  ');"
                        "insert into @kinds (f_9, f_15, f_13) values (22, 'A  ', " + date + ");"
                        "insert into @kinds (f_9, f_15, f_12) values (23, 'Ä', 3);"
                        "insert into @kinds (f_9, f_15, f_10) values (24, 'AB C', -1);"),
              "");

    struct field_values {
        const char* name;
        std::vector<const char*> values;
    };
    const field_values fields[] = {
        {"kno", {"0", "1", "4", "20", "24", "65535"}},
        {"sn", {"-99999", "-5", "-1", "0", "1", "5", "99999", "100000"}},
        {"dec", {"-999.99", "-1.5", "-0.01", "0", "0.01", "1.5", "1.505", "999.99"}},
        {"zn", {"0", "1", "7", "998", "999"}},
        {"dt", {"0", "1", "44999", "45000", "65535"}},
        {"tm", {"0", "1", "43200", "86399"}},
        {"tx", {"' '", "'A'", "'A '", "'AB'", "'ABCDEF'", "'ABCDEFG'", "'a'", "'Z9'", "'~'", "'AB C'"}},
    };
    std::mt19937 random(20261230);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::function<std::string(int)> condition = [&](int depth) -> std::string {
        const int shape = int(pick(depth > 0 ? 10 : 7));
        const field_values& f = fields[pick(std::size(fields))];
        auto value = [&] { return std::string(f.values[pick(f.values.size())]); };
        switch (shape) {
        case 0: return std::string(f.name) + " between " + value() + " and " + value();
        case 1: return std::string(f.name) + " in (" + value() + ", " + value() + ", " + value() + ")";
        case 2: return std::string(f.name) + " not in (" + value() + ", " + value() + ")";
        case 7: return "(" + condition(depth - 1) + " and " + condition(depth - 1) + ")";
        case 8: return "(" + condition(depth - 1) + " or " + condition(depth - 1) + ")";
        case 9: return "not (" + condition(depth - 1) + ")";
        default: {
            static const char* const relations[] = {"=", "<>", "<", "<=", ">", ">="};
            // the value on either side
            const std::string v = value(), r = relations[pick(std::size(relations))];
            return pick(4) ? std::string(f.name) + " " + r + " " + v : v + " " + r + " " + f.name;
        }
        }
    };
    const char* const tails[] = {"order by kno", "order by tx, kno", "order by dec desc", "order by dt, tx desc",
                                 "order by zn"};
    // One statement an enquiry.
    for (int n = 0; n < 120; ++n) {
        const std::string where = condition(2);
        const std::string enquiry =
            pick(6) ? "select kno, sn, dec, zn, dt, tm, tx from kinds where " + where + " " +
                          tails[pick(std::size(tails))] + "\n"
                    : "select tx, count(*), sum(dec) from kinds where " + where + " group by tx\n";
        ASSERT_EQ(query(enquiry), 0) << enquiry << "\n" << out;
        EXPECT_EQ(out, local_query(enquiry)) << enquiry;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, TableRuns, ::testing::Values(kind::sqlite, kind::postgres), kind_name);

}  // namespace
}  // namespace quo::testing
