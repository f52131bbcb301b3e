// Rows of a PostgreSQL table that another application wrote with characters
// the system's texts (ISO-8859-1) cannot hold, read by the query tool and
// unloaded by the copy utility: every row is read, the character replaced
// as it is on the embedded database, or the run fails and says so.
#include "devtools/copy_fixture.h"

namespace quo::testing {
namespace {

class ForeignTexts : public CopyRuns {
protected:
    static constexpr int rows = 40;

    void SetUp() override
    {
        CopyRuns::SetUp();
        if (IsSkipped())
            return;
        use_database(database::postgres);
        if (IsSkipped())
            return;
        // items (k 9(4), v x(10)), keyed by k, on a table of the test's own.
        make_dictionary_on(root_.filename().string(),
                           {field_row("k", 1, 0x20A0, 'N', 4), field_row("v", 2, 10, 'A', 10),
                            object_row("items", 31, 14, 'I', "items"), record_row(31, 1, 0), record_row(31, 2, 4),
                            key_row(31, 1, 0, {1})});
        std::string lines;
        for (int i = 1; i <= rows; ++i)
            lines += std::to_string(i) + ",\"v" + std::to_string(i) + "\"\n";
        write("fill.csv", lines);
        ASSERT_EQ(copy({"-b", "-p", "-", "fill.csv", "items"}), 0) << out;
        // The other application: a row past the first page of a fetch.
        ASSERT_EQ(query("update " + table("items") + " set f_2 = '5 €' where f_1 = 23"), "");
        fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
    }

    int enquiry(const std::string& text)
    {
        write("q.enq", text);
        return run_program("quosql", {"-e", "q"}, out);
    }
};

TEST_F(ForeignTexts, EveryRowIsReadWithTheCharacterReplaced)
{
    ASSERT_EQ(enquiry("select count(*) from items\n"), 0) << out;
    EXPECT_EQ(out, "40\r\n");
    ASSERT_EQ(enquiry("select k, v from items where k between 22 and 24\n"), 0) << out;
    EXPECT_EQ(out, "22|v22\r\n23|5 ?\r\n24|v24\r\n");

    ASSERT_EQ(copy({"-x", "-b", "items"}), 0) << out;
    const std::string unload = read_all(root_ / "items.dif");
    EXPECT_EQ(std::count(unload.begin(), unload.end(), '\n'), rows) << unload;
    EXPECT_NE(unload.find("23,\"5 ?\"\r\n"), std::string::npos) << unload;
}

// A read the database fails past the first page is the run's I/O error,
// never the end of the rows. The other application put a view in the
// table's place whose text of row 23 cannot be made (a division by zero,
// in a function costly enough that the server makes it only for the rows
// a page sends).
TEST_F(ForeignTexts, AFailedFetchIsTheQuerysError)
{
    const std::string t = table("items");
    const std::string base = "\"" + bare_table("items") + "_base\"";
    const std::string text_of = "\"" + bare_table("items") + "_text\"";
    ASSERT_EQ(query("alter table " + t + " rename to " + base + "; create function " + text_of +
                    "(k numeric, v text) returns text language plpgsql immutable cost 100000 as "
                    "$$ begin return case when k = 23 then (1 / (k - 23))::text else v end; end $$; "
                    "create view " + t + " as select \"rowid\", f_1, " + text_of + "(f_1, f_2) as f_2 from " + base),
              "");
    write("q.enq", "select count(*) from items\n");
    const pid_t pid = start_program("quosql", {"-e", "q"}, "stdout.txt", "stderr.txt");
    EXPECT_EQ(wait_program(pid, "stdout.txt", out), 255) << out;
    const std::string report = read_all(root_ / "stderr.txt");
    EXPECT_NE(report.find("*** I/O ERROR ***\nOperation : GET NEXT\nObject    : items\n"), std::string::npos)
        << report;
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace quo::testing
