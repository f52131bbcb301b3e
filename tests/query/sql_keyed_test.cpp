// quosql over indexed objects of the installation's embedded database: the
// plan, reads by key ranges and joins, and UPDATE, INSERT and DELETE,
// checked against sqlite3 on the same tables.
#include "programs/embedded_runs.h"

#include "data/dictionary_rows.h"

#include <sqlite3.h>

namespace quo::testing {
namespace {

// Runs the quosql program over two small indexed tables that are built afresh for each test, then
// compares what it prints, or what it leaves in the tables, with direct SQL. SetUp writes a
// dictionary, then compiles and runs a load program that creates and fills the tables through the
// system itself. A test passes an enquiry to query(), which leaves the program's output in out. It
// then asks sqlite() for the same facts, read from the database file without going through quosql.
class KeyedRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        // A skip or failure inside the base SetUp returns only from that function, so it has to be
        // tested here before anything is built under root_.
        if (root_.empty() || IsSkipped())
            return;
        fs::create_directories(root_ / "data");
        fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
        // items (1): id 9(4) key 1, iname x(10), qty 9(3), region x(2);
        // orders (2): ono 9(4) key 1 (duplicates allowed), id 9(4), amt 9(4).
        make_dictionary("dict", {object_row("items", 1, 16, 'I', "items"), object_row("orders", 2, 6, 'I', "orders"),
                                 field_row("id", 1, 0x2080, 'N', 2), field_row("iname", 2, 10, 'A', 10),
                                 field_row("qty", 3, 0x2060, 'N', 2), field_row("region", 4, 2, 'A', 2),
                                 field_row("ono", 5, 0x2080, 'N', 2), field_row("amt", 6, 0x2080, 'N', 2),
                                 record_row(1, 1, 0), record_row(1, 2, 2), record_row(1, 3, 12), record_row(1, 4, 14),
                                 record_row(2, 5, 0), record_row(2, 1, 2), record_row(2, 6, 4),
                                 key_row(1, 1, 0, {1}), key_row(2, 1, 1, {5})});
        // The load program is one procedure of set and insert statements. Field id belongs to both
        // objects, so each order sets it again before its insert.
        std::string load = "procedure main\nopen items create\nopen orders create\n";
        const char* items[][4] = {{"1", "Bolt", "5", "N"}, {"2", "Nut", "12", "S"}, {"3", "Axle", "1", "N"},
                                  {"4", "Belt", "7", "E"}, {"5", "Anchor", "3", "S"}};
        for (auto& i : items)
            load += std::string("set id = ") + i[0] + "\nset iname = '" + i[1] + "'\nset qty = " + i[2] +
                    "\nset region = '" + i[3] + "'\ninsert items\n";
        const char* orders[][3] = {{"101", "1", "20"}, {"102", "3", "150"}, {"103", "1", "5"}, {"104", "4", "300"}};
        for (auto& o : orders)
            load += std::string("set ono = ") + o[0] + "\nset id = " + o[1] + "\nset amt = " + o[2] + "\ninsert orders\n";
        load += "end\n";
        write("load.spl", load);
        ASSERT_EQ(run({"-l", "load.spl"}, out), 0) << out;
        ASSERT_EQ(run_main("load"), 0) << out;
        release_database();
    }

    // Returns the program's exit status and replaces out. The options are taken by value because
    // the enquiry's name is appended after them: the default runs quosql -e q.
    int query(const std::string& text, std::vector<std::string> options = {"-e"})
    {
        write("q.enq", text);
        options.push_back("q");
        return run_program("quosql", options, out);
    }

    // sqlite3's rows of a query over the tables, "|"-separated.
    std::string sqlite(const std::string& sql)
    {
        // Tables are named by the scratch directory in lower case, an underscore and the object:
        // under a root called Ab1, @items becomes "ab1_items", quotes included.
        std::string owner = root_.filename().string();
        for (char& c : owner)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string text = sql;
        for (const char* table : {"items", "orders"}) {
            const std::string from = std::string("@") + table;
            // The replacement has an underscore, not an @, before the object's name, so each pass
            // removes one placeholder and the search ends.
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), "\"" + owner + "_" + table + "\"");
        }
        sqlite3* db = nullptr;
        std::string result;
        if (sqlite3_open((root_ / "data" / "quolan.db").c_str(), &db) != SQLITE_OK)
            return "cannot open";
        char* error = nullptr;
        // The callback runs once for each result row. It captures nothing, as a C function pointer
        // requires, so the result string reaches it through the void pointer. A statement that
        // yields no rows leaves the result empty.
        sqlite3_exec(
            db, text.c_str(),
            [](void* into, int n, char** values, char**) {
                auto& r = *static_cast<std::string*>(into);
                // SQLite passes NULL as a null pointer, which must not reach std::string; it
                // becomes an empty field.
                for (int i = 0; i < n; ++i)
                    r += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                r += "\n";
                // Any value but 0 would make sqlite3_exec stop after this row.
                return 0;
            },
            &result, &error);
        if (error) {
            // The error text joins the rows, so a bad reference query shows up in the failed
            // comparison.
            result += error;
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return result;
    }
};

TEST_F(KeyedRuns, ThePlanNamesRangesJoinsAndTheSortItSaves)
{
    extra_env_.push_back("QUOBATCHLOG=p.log");
    fake("quolst");
    // The range holds orders 102, 103 and 104, whose ids 3, 1 and 4 all exist in items. Three
    // extracted from three tested therefore shows that order 101 was never tested.
    write("q.enq", "select ono, id, iname from orders, items where ono between 102 and 104 order by ono\n");
    ASSERT_EQ(run_program("quosql", {"-bd", "q"}, out), 0) << out;
    const std::string log = read_all(root_ / "p.log");
    for (const char* text : {"File extraction order:", "range", "Auto join of 'id' in 'items' and 'orders'",
                             "Extraction order performs sort", "3 records extracted (from 3 records tested)"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

TEST_F(KeyedRuns, RangesAndJoinsGiveTheRowsOfAFullRead)
{
    const char* enquiries[] = {
        "select ono, amt from orders where ono > 101 and ono <= 103",
        "select ono from orders where ono < 102 or ono >= 104",
        "select ono, iname from orders, items where orders.id = items.id and amt > 10",
        "select id, iname from items where id = 2.5 or id = 4",
        "select iname from items where iname like 'B%' order by iname",
    };
    // Paired with the enquiries by position. Most enquiries name no order, so the SQL spells out
    // the key order expected of them. No id equals 2.5, so that enquiry must give item 4 alone.
    const char* reference[] = {
        "select f_5, f_6 from @orders where f_5 > 101 and f_5 <= 103 order by f_5",
        "select f_5 from @orders where f_5 < 102 or f_5 >= 104 order by f_5",
        "select o.f_5, i.f_2 from @orders o, @items i where o.f_1 = i.f_1 and o.f_6 > 10 order by o.f_5",
        "select f_1, f_2 from @items where f_1 = 4 order by f_1",
        "select f_2 from @items where f_2 like 'B%' order by f_2",
    };
    for (size_t i = 0; i < std::size(enquiries); ++i) {
        ASSERT_EQ(query(std::string(enquiries[i]) + "\n"), 0) << enquiries[i] << "\n" << out;
        std::string rows = out;
        // quosql ends its lines with CR LF, while sqlite() ends them with LF.
        for (size_t at; (at = rows.find("\r\n")) != std::string::npos;)
            rows.replace(at, 2, "\n");
        EXPECT_EQ(rows, sqlite(reference[i])) << enquiries[i];
    }
}

TEST_F(KeyedRuns, UpdatesInsertsAndDeletesChangeTheTables)
{
    ASSERT_EQ(query("update items set qty = qty + 1 where region = 'N'\n", {"-b"}), 0) << out;
    EXPECT_EQ(sqlite("select f_1, f_3 from @items order by f_1"), "1|6\n2|12\n3|2\n4|7\n5|3\n");
    // the key of the read changes: each record once
    ASSERT_EQ(query("update orders set ono = ono + 1\n", {"-b"}), 0) << out;
    EXPECT_EQ(sqlite("select f_5 from @orders order by f_5"), "102\n103\n104\n105\n");
    // Only item 5 passes, with qty 3, and the selected values fill the listed fields by position:
    // ono 5, id 5, amt 3.
    ASSERT_EQ(query("insert into orders (ono, id, amt) select id, k = id + 0, qty from items where id > 4\n", {"-b"}), 0)
        << out;
    EXPECT_EQ(sqlite("select f_5, f_1, f_6 from @orders where f_5 < 10"), "5|5|3\n");
    // This removes the order just inserted (amt 3) and the one now numbered 104 (amt 5, formerly
    // 103).
    ASSERT_EQ(query("delete from orders where amt < 10\n", {"-b"}), 0) << out;
    EXPECT_EQ(sqlite("select f_5 from @orders order by f_5"), "102\n103\n105\n");
}

TEST_F(KeyedRuns, ChangesNeedLevelNine)
{
    // Gives the user running the test level 8, one below what a change needs; the count of 4 shows
    // that nothing was deleted.
    std::ofstream(root_ / "lib" / "quouser") << platform::os_user_name().value_or("unknown") << ":8:E:tester::::::4:\n";
    EXPECT_EQ(query("delete from orders\n", {"-b"}), 255) << out;
    EXPECT_NE(out.find("You require level 9 security for data manipulation"), std::string::npos) << out;
    EXPECT_EQ(sqlite("select count(*) from @orders"), "4\n");
}

TEST_F(KeyedRuns, AChangeThatFailsMidwayLeavesTheTableAsItWas)
{
    // In SQLite, raise(abort) undoes only the statement that fired the trigger. Changes made by
    // earlier statements stay until their transaction is rolled back, so the original quantities
    // of items 1 and 2 are what the last check depends on.
    sqlite("create trigger stop before update on @items when old.f_1 = 3 begin select raise(abort, 'no'); end;");
    EXPECT_EQ(query("update items set qty = 0\n", {"-b"}), 255) << out;
    for (const char* line : {"*** I/O ERROR ***", "Operation : UPDATE", "Object    : items", "Key is", "    id: 3"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(sqlite("select f_3 from @items order by f_1"), "5\n12\n1\n7\n3\n");
}

}  // namespace
}  // namespace quo::testing
