// The table tool, run through its scripted runner: the usage, the rights,
// and a table of the embedded database created, emptied and deleted.
#include "copy_fixture.h"

namespace quo::testing {
namespace {

// Runs the table tool with scripted answers against a small dictionary and checks its messages
// and, through direct SQL, the state of the database. SetUp() describes two objects: cust, which
// is created, reset and deleted, and secret, which demands a higher level than the tests register.
// The steps of the create, reset and delete test depend on each other, as each run starts from the
// table the previous one left.
class ObjectTool : public CopyRuns {
protected:
    void SetUp() override
    {
        CopyRuns::SetUp();
        // A skip in the base SetUp() returns only from that function, so without this test the
        // dictionary would still be built.
        if (IsSkipped())
            return;
        auto secret = object_row("secret", 4, 2, 'I', "secret");
        // Must be set before the row is handed to make_dictionary() below.
        secret.number("obj_sec", 9);
        // The object number ties the rows together: 3 for cust with two keys, 4 for secret with
        // one.
        make_dictionary("dict", {object_row("cust", 3, 12, 'I', "cust"), field_row("c_no", 1, 0x2080, 'N', 2),
                                 field_row("c_name", 2, 10, 'A', 10), record_row(3, 1, 0), record_row(3, 2, 2),
                                 key_row(3, 1, 0, {1}), key_row(3, 2, 1, {2}), secret, record_row(4, 1, 0),
                                 key_row(4, 1, 0, {1})});
    }
    int tool(const std::string& steps, std::vector<std::string> args)
    {
        return scripted("quoobject_scripted", steps, std::move(args));
    }
    std::string indexes_of(const std::string& file)
    {
        // The count comes back as text with a line end, such as "2\n". It would include indexes
        // SQLite makes by itself.
        return sqlite("select count(*) from sqlite_master where type = 'index' and tbl_name = '" + bare_table(file) +
                      "'");
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
};

TEST_F(ObjectTool, AWrongCommandLineShowsTheUsage)
{
    EXPECT_EQ(tool("key enter\n", {"-o"}), 255) << transcript;
    EXPECT_TRUE(has("box: QUOLAN-Vy: Usage: quoobject_scripted [-o object] [-d dictionary]")) << transcript;
    // An object name without -o is refused too.
    EXPECT_EQ(tool("key enter\n", {"cust"}), 255) << transcript;
}

TEST_F(ObjectTool, ATableIsCreatedResetAndDeleted)
{
    // Each object's name is asked for, until Esc.
    EXPECT_EQ(tool("line cust\nkey enter\nkey enter\nkey escape\n", {}), 0) << transcript;
    EXPECT_TRUE(has("File does not exist")) << transcript;
    EXPECT_TRUE(has("(C)reate/reset?")) << transcript;
    EXPECT_FALSE(has("(D)elete file")) << transcript;
    EXPECT_TRUE(has("File '" + (root_ / "cust").string() + "' created")) << transcript;
    EXPECT_EQ(sqlite("select count(*) from " + table("cust")), "0\n");
    // One index for each of the two key rows of cust.
    EXPECT_EQ(indexes_of("cust"), "2\n");

    // Gives the table a row, so that the count of 0 after the next run proves the reset.
    sqlite("insert into " + table("cust") + " (f_1, f_2) values (1, 'x')");
    // The same answers as for creation: Enter at the choice resets an existing table, while
    // deleting needs an explicit D.
    EXPECT_EQ(tool("line cust\nkey enter\nkey enter\nkey escape\n", {}), 0) << transcript;
    EXPECT_TRUE(has("File exists")) << transcript;
    EXPECT_TRUE(has("(C)reate/reset or (D)elete file?")) << transcript;
    EXPECT_TRUE(has("' reset")) << transcript;
    EXPECT_EQ(sqlite("select count(*) from " + table("cust")), "0\n");

    EXPECT_EQ(tool("line cust\nline D\nkey enter\nkey escape\n", {}), 0) << transcript;
    EXPECT_TRUE(has("' deleted")) << transcript;
    // The query is expected to fail; its error text shows that the table itself is gone, not just
    // its rows.
    EXPECT_NE(sqlite("select count(*) from " + table("cust")).find("no such table"), std::string::npos);
}

TEST_F(ObjectTool, RightsDecideWhatIsOffered)
{
    register_level(7);
    // One level below the limit, the tool ends without asking for a name, even though -o gives a
    // valid one.
    EXPECT_EQ(tool("key enter\n", {"-o", "cust"}), 0) << transcript;
    EXPECT_TRUE(has("You require level 8 security to create/delete objects.")) << transcript;
    EXPECT_FALSE(has("(C)reate/reset")) << transcript;
    register_level(8);
    // Level 8 is enough for the tool but not for secret, whose own level is 9; the name prompt
    // returns and Escape ends the run normally.
    EXPECT_EQ(tool("line secret\nkey escape\n", {}), 0) << transcript;
    EXPECT_TRUE(has("You require level 9 security to access object")) << transcript;
    EXPECT_FALSE(has("(C)reate/reset")) << transcript;
    EXPECT_EQ(tool("line nothing\nkey escape\n", {}), 0) << transcript;
    EXPECT_TRUE(has("Object not found in dictionary")) << transcript;
}

}  // namespace
}  // namespace quo::testing
