// Table permissions on the embedded database: the permissions file is a
// relational table of the installation's SQLite file, filled through the
// module's own description.
#include "data/table_permissions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/messages.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dbperm_rows.h"
#include "platform/env.h"
#include "platform/process.h"

namespace quo {
namespace {

using testing::dbperm_row;
using perm_row = dbperm_row;

// Gives each test an installation root of its own, named after the test, and resets the install
// roots, database layer, ODBC layer and permission lists on both sides of it, because all of these
// outlive a single test. A test fills the root through make_file and write_databases, then opens
// the permissions and checks them.
struct permissions_on_sqlite : ::testing::Test {
    std::string root;
    std::filesystem::path old_dir;
    // Static because the report callback is a lambda without captures, which can reach no instance
    // member. It is therefore shared between tests and has to be cleared before each use.
    static inline std::vector<std::string> reports;

    void SetUp() override
    {
        // The skip comes before root is set. GoogleTest still runs TearDown after a skipped SetUp,
        // and the empty root tells it that there is nothing to undo.
        if (find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        root = std::string(QUO_BINARY_DIR) + "/test-scratch/perm-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // TearDown leaves the directory in place, so the database of an earlier run would
        // otherwise still hold its rows.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "lib");
        std::filesystem::create_directories(root + "sysinfo");
        std::filesystem::create_directories(root + "work/sales");
        platform::set_env("QUOLAN", root.c_str());
        platform::unset_env("QUODATABASE");
        // The resets follow the change of environment, so that whatever is looked up again is
        // found under the new root.
        reset_install_roots();
        reset_rdbms_state();
        reset_odbc_state();
        reset_table_permissions();
        hooks().show_message = [](const char*) {};
        reports.clear();
        old_dir = std::filesystem::current_path();
    }
    void TearDown() override
    {
        if (root.empty())
            return;
        std::filesystem::current_path(old_dir);
        reset_table_permissions();
        reset_rdbms_state();
        reset_odbc_state();
        hooks() = fatal_hooks{};
        platform::unset_env("QUOLAN");
        reset_install_roots();
    }

    void make_file(const std::vector<perm_row>& rows)
    {
        // The database and ODBC state is dropped after writing, so the next open starts afresh.
        // The permission lists are not reset here: a test that has already opened them must call
        // reset_table_permissions itself.
        testing::write_dbperm(root + "sysinfo/DBPERM0", rows);
        reset_rdbms_state();
        reset_odbc_state();
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before anything reads it.
    void write_databases(const std::string& text) { std::ofstream(root + "lib/databases") << text; }
};

// The expected value is 0 for allowed and -1 for denied. An empty database string means that no
// database is known.
struct perm_case {
    const char* what;
    std::vector<perm_row> rows;
    const char* user;
    const char* database;
    const char* object;
    int expected;
};

// The lists rank (user, database), (user, *), (*, database), (*, *), and within a list the longest
// matching pattern decides. With G on "cust*" and D on "cust_secret", "cust_orders" matches only
// the prefix and gives 0, while "cust_secret" matches both and the exact entry gives -1.
TEST_F(permissions_on_sqlite, the_most_specific_entry_of_the_first_deciding_list_answers)
{
    // Two cases look alike but differ: if entries apply to the user and database but none matches
    // the object, the answer is -1; if the file holds only entries for others, such as carl in
    // stock, bob gets 0. Without a database, the entries of every database that concern the user
    // count as restrictions, so a grant on "customer" in sales denies "invoice".
    const std::vector<perm_case> cases = {
        {"a prefix grant with one exact deny under it", {{"bob", "sales", 'G', "cust*"}, {"bob", "sales", 'D', "cust_secret"}},
         "bob", "sales", "cust_orders", 0},
        {"the exact deny beats the prefix grant", {{"bob", "sales", 'G', "cust*"}, {"bob", "sales", 'D', "cust_secret"}},
         "bob", "sales", "cust_secret", -1},
        {"entries exist but none applies", {{"bob", "sales", 'G', "cust*"}}, "bob", "sales", "invoice", -1},
        {"only (*, *) grants: another object is denied", {{"*", "*", 'G', "cust*"}}, "ann", "sales", "invoice", -1},
        {"only (*, *) grants: its object is allowed", {{"*", "*", 'G', "cust*"}}, "ann", "sales", "customer", 0},
        {"no entries for anybody: allowed", {{"carl", "stock", 'D', "customer"}}, "bob", "sales", "customer", 0},
        {"the longer prefix wins", {{"bob", "sales", 'G', "cu*"}, {"bob", "sales", 'D', "cust*"}}, "bob", "sales",
         "customer", -1},
        {"the (user, database) list comes before (user, *)", {{"bob", "*", 'D', "customer"}, {"bob", "sales", 'G', "customer"}},
         "bob", "sales", "customer", 0},
        {"(user, *) comes before (*, database)", {{"*", "sales", 'D', "customer"}, {"bob", "*", 'G', "customer"}}, "bob",
         "sales", "customer", 0},
        {"(*, database) comes before (*, *)", {{"*", "*", 'G', "*"}, {"*", "sales", 'D', "customer"}}, "bob", "sales",
         "customer", -1},
        {"a lone * grants everything", {{"*", "*", 'G', "*"}}, "bob", "sales", "anything", 0},
        {"lower-case letters decide too", {{"bob", "sales", 'd', "customer"}}, "bob", "sales", "customer", -1},
        {"another letter decides nothing", {{"bob", "sales", 'X', "customer"}}, "bob", "sales", "customer", -1},
        {"no database: a deny in one database holds", {{"bob", "sales", 'D', "payroll"}, {"*", "*", 'G', "*"}}, "bob",
         "", "payroll", -1},
        {"no database: what no database restricts is allowed", {{"bob", "sales", 'D', "payroll"}, {"*", "*", 'G', "*"}},
         "bob", "", "customer", 0},
        {"no database: every user's grants in one database restrict", {{"*", "sales", 'G', "customer"}}, "bob", "",
         "invoice", -1},
        {"no database: an object granted there is allowed", {{"*", "sales", 'G', "customer"}}, "bob", "", "customer", 0},
        {"no database: another user's rules do not count", {{"carl", "sales", 'D', "customer"}}, "bob", "", "customer",
         0},
        {"no database: (user, *) still counts", {{"bob", "*", 'G', "customer"}}, "bob", "", "customer", 0},
        {"no database: the * lists still decide", {{"bob", "", 'G', "customer"}, {"*", "*", 'G', "invoice"}}, "bob", "",
         "customer", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_table_permissions();
        make_file(c.rows);
        table_permission_rules rules;
        // A failed open would let the fallback rule answer instead of the rows, so it ends the
        // whole test and not just this case.
        ASSERT_EQ(open_table_permissions(rules), 0);
        EXPECT_EQ(check_table_permission(c.user, c.database, c.object), c.expected);
        reset_table_permissions();
    }
}

TEST_F(permissions_on_sqlite, the_lists_follow_the_user_and_the_database_between_checks)
{
    make_file({{"bob", "sales", 'G', "customer"}, {"ann", "sales", 'D', "customer"}, {"*", "stock", 'D', "customer"}});
    ASSERT_EQ(open_table_permissions({}), 0);
    EXPECT_EQ(check_table_permission("bob", "sales", "customer"), 0);
    EXPECT_EQ(check_table_permission("ann", "sales", "customer"), -1);
    EXPECT_EQ(check_table_permission("bob", "stock", "customer"), -1);
    // Repeats the first question after two other user and database pairs, without opening again.
    // Lists left over from bob in stock would answer -1 here.
    EXPECT_EQ(check_table_permission("bob", "sales", "customer"), 0);
}

TEST_F(permissions_on_sqlite, the_database_comes_from_lib_databases_by_the_current_directory)
{
    // The current directory is reported without symbolic links, so the file has to hold the
    // resolved spelling for the lookup by directory to match.
    std::string sales = std::filesystem::canonical(root + "work/sales").string();
    // The lines cover a blank or a tab as separator, trailing blanks with a carriage return, two
    // names for one directory, where the first wins, and a name of 21 characters, which is cut to
    // its first 14.
    write_databases("stock   /nowhere/stock\n"
                    "sales\t" + sales + "  \r\n"
                    "second " + sales + "\n"
                    "averyveryverylongname " + root + "work\n");
    EXPECT_EQ(database_for_directory(sales), "sales");
    EXPECT_EQ(database_for_directory(root + "work"), "averyveryveryl");
    EXPECT_EQ(database_for_directory("/elsewhere"), "");

    make_file({{"bob", "sales", 'G', "customer"}, {"bob", "*", 'G', "invoice"}});
    std::filesystem::current_path(sales);
    ASSERT_EQ(open_table_permissions({}), 0);
    EXPECT_EQ(find_database_name(), "sales");
    // A null database makes the check take the name from the current directory, here sales.
    // "customer" is granted there; "orders" is in neither of bob's lists, so it is denied.
    EXPECT_EQ(check_table_permission("bob", nullptr, "customer"), 0);
    EXPECT_EQ(check_table_permission("bob", nullptr, "orders"), -1);
}

TEST_F(permissions_on_sqlite, a_directory_no_line_names_gets_only_what_every_database_allows)
{
    write_databases("sales /nowhere/sales\n");
    make_file({{"bob", "sales", 'D', "payroll"}, {"*", "*", 'G', "*"}});
    std::filesystem::current_path(root + "work");
    ASSERT_EQ(open_table_permissions({}), 0);
    EXPECT_EQ(find_database_name(), "");
    // With no database found, bob's deny in sales still holds, as it would for an empty name. It
    // is bob's alone, so ann falls to the (*, *) grant below.
    EXPECT_EQ(check_table_permission("bob", nullptr, "payroll"), -1);
    EXPECT_EQ(check_table_permission("bob", nullptr, "customer"), 0);
    EXPECT_EQ(check_table_permission("ann", nullptr, "payroll"), 0);
}

// docs/services.md shows a site how to make the file with sqlite3: its
// commands, run as they stand there, make records the checks read.
TEST_F(permissions_on_sqlite, the_sqlite3_commands_of_the_services_page_make_the_file)
{
    if (!std::filesystem::exists("/usr/bin/sqlite3"))
        GTEST_SKIP() << "no sqlite3 program";
    std::ifstream page(std::string(QUO_SOURCE_DIR) + "/docs/services.md");
    std::string script, line;
    bool in_block = false;
    while (std::getline(page, line)) {
        if (line == "    mkdir -p \"$QUOLAN/data\"")
            in_block = true;
        if (!in_block)
            continue;
        // Every line of the block must carry the four-blank indent of the page, even a blank one;
        // an empty line fails here.
        ASSERT_EQ(line.rfind("    ", 0), 0u) << line;
        script += line.substr(4) + "\n";
        if (line == "    EOF")
            break;
    }
    // The closing EOF is added before the loop ends, so its absence means that the block was not
    // found or was cut short.
    ASSERT_NE(script.find("\nEOF\n"), std::string::npos) << script;
    std::ofstream(root + "make_dbperm.sh") << script;
    const std::string quolan = "QUOLAN=" + root;
    const char* argv[] = {"/bin/sh", "make_dbperm.sh", nullptr};
    // The script sees only these two variables, so it must work from QUOLAN alone.
    const char* envp[] = {quolan.c_str(), "PATH=/usr/bin:/bin", nullptr};
    // The script is named relative to the root, and the child inherits the current directory.
    std::filesystem::current_path(root);
    const int pid = platform::spawn_process("/bin/sh", argv, envp);
    int status = -1;
    ASSERT_EQ(platform::wait_process(pid, &status, -1), pid);
    EXPECT_EQ(status, 0);

    // No make_file here: the rows can only come from the script.
    ASSERT_EQ(open_table_permissions({}), 0);
    EXPECT_EQ(check_table_permission("bob", "shop", "payroll"), -1);
    EXPECT_EQ(check_table_permission("bob", "shop", "customer"), 0);
    EXPECT_EQ(check_table_permission("ann", "shop", "payroll"), 0);
    EXPECT_EQ(check_table_permission("bob", "stock", "payroll"), 0);
}

TEST_F(permissions_on_sqlite, a_file_that_cannot_be_used_answers_the_callers_rule)
{
    struct rule_case {
        const char* what;
        bool make;  // an unreadable file: the database it lies in is no database
        // The first applies when there is no file, the second when there is one that cannot be
        // read. Three of the four cases set them differently, so the expected answer shows which
        // was used.
        perm_fallback missing, unreadable;
        bool report_missing;
        int expected;
        size_t reports;
    };
    // report_missing governs only the missing file: the last case leaves it false and still
    // expects one report.
    const std::vector<rule_case> cases = {
        {"missing, allowed", false, perm_fallback::allow, perm_fallback::deny, false, 0, 0},
        {"missing, denied and reported", false, perm_fallback::deny, perm_fallback::deny, true, -1, 1},
        {"missing, denied quietly", false, perm_fallback::deny, perm_fallback::allow, false, -1, 0},
        {"unreadable, denied and reported", true, perm_fallback::allow, perm_fallback::deny, false, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_table_permissions();
        reports.clear();
        reset_rdbms_state();
        reset_odbc_state();
        // Removed for each case, so that a "missing" case cannot find the file of another one.
        std::filesystem::remove(root + "data/quolan.db");
        std::filesystem::create_directories(root + "data");
        if (c.make)
            std::ofstream(root + "data/quolan.db") << "not a database, but a file of that name\n";
        table_permission_rules rules;
        rules.missing = c.missing;
        rules.unreadable = c.unreadable;
        rules.report_missing = c.report_missing;
        rules.message = 5022;  // any message of the shared table stands in for the caller's
        rules.report = [](const char* text) { reports.emplace_back(text); };
        // The open returns -1 even where the rule allows access: it tells that the file cannot be
        // used, not what the checks will answer.
        EXPECT_EQ(open_table_permissions(rules), -1);
        EXPECT_EQ(check_table_permission("bob", "sales", "customer"), c.expected);
        EXPECT_EQ(check_table_permission("ann", "sales", "invoice"), c.expected);
        // Counted after the open and two checks with different users and objects, so a report
        // repeated for each check would show as more than one.
        ASSERT_EQ(reports.size(), c.reports);
        if (c.reports) {
            // The text names the permissions file by its path under the root, not the SQLite file
            // that would hold the table.
            EXPECT_EQ(reports[0], std::string(message_text(5022)) + " '" + root + "sysinfo/DBPERM0'");
        }
    }
}

// No rules have been given and no file made, so this pins the default answer for a missing file:
// denied.
TEST_F(permissions_on_sqlite, a_check_without_an_open_denies_when_the_file_is_missing)
{
    EXPECT_EQ(check_table_permission("bob", "sales", "customer"), -1);
}

}  // namespace
}  // namespace quo
