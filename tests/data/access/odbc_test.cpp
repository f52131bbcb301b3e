// Reading the connection text, mapping each database's errors onto
// iserrno, and the administration statements of SQL Server.
#include "data/access/odbc.h"

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "base/login.h"
#include "base/scrambler.h"
#include "base/settings.h"
#include "data/access/sql_text.h"
#include "platform/env.h"

namespace quo {
namespace {

struct connection_text : ::testing::Test {
    void SetUp() override
    {
        reset_odbc_state();
        set_site_key(default_site_key());
        login().login_name = "jo smith";
    }
    void TearDown() override
    {
        reset_site_key();
        reset_login();
    }
};

TEST_F(connection_text, data_sources_servers_and_credentials)
{
    std::string own = db_login_password("quolan_jo_smith");
    ASSERT_EQ(own.size(), 11u);
    EXPECT_EQ(own[0], default_site_key().db_letter);
    struct row {
        const char* text;
        std::string connection;
    } rows[] = {
        {"odbc", "DSN=odbc"},
        {"odbc.sales", "DSN=sales"},
        {"ODBC.Sales", "DSN=Sales"},
        {"fred/secret@odbc.sales", "DSN=sales;UID=fred;PWD=secret"},
        {"MyServer.stock", "DRIVER={SQL Server};SERVER=myserver;DATABASE=stock;UID=quolan_jo_smith;PWD=" + own},
        {".stock", "DRIVER={SQL Server};SERVER=(local);DATABASE=stock;UID=quolan_jo_smith;PWD=" + own},
        {"big-boss/pw@srv", "DRIVER={SQL Server};SERVER=srv;UID=big_boss;PWD=pw"},
        {"(windows)@srv", "DRIVER={SQL Server};SERVER=srv"},
        // Values that would add attributes of their own are braced.
        {"fred/a;DSN=x@odbc.sales", "DSN=sales;UID=fred;PWD={a;DSN=x}"},
        {"fred/}{@odbc.s;x", "DSN={s;x};UID=fred;PWD={}}{}"},
    };
    for (const auto& r : rows) {
        connection_request req;
        ASSERT_EQ(build_connection(r.text, req), 0) << r.text;
        EXPECT_EQ(req.connection, r.connection) << r.text;
    }
}

TEST_F(connection_text, an_expired_password_is_sent_again_as_the_login_own)
{
    // The new password of a retry is the login's own: the given one, or the
    // derived one of the system's logins; never a derived one for a login
    // that came with a password of its own.
    connection_request req;
    ASSERT_EQ(build_connection("fred/secret@srv", req), 0);
    EXPECT_EQ(req.user, "fred");
    EXPECT_EQ(req.password, "secret");
    ASSERT_EQ(build_connection("srv", req), 0);
    EXPECT_EQ(req.user, "quolan_jo_smith");
    EXPECT_EQ(req.password, db_login_password("quolan_jo_smith"));
    ASSERT_EQ(build_connection("odbc.sales", req), 0);
    EXPECT_EQ(req.password, "");
}

TEST_F(connection_text, without_a_setting_the_embedded_database_of_the_installation)
{
    platform::set_env("QUOLAN", "/opt/quolan");
    reset_install_roots();
    connection_request req;
    ASSERT_EQ(build_connection("", req), 0);
    EXPECT_TRUE(req.embedded);
    EXPECT_EQ(req.database_file, "/opt/quolan/data/quolan.db");
    // Opened through SQLite's own interface: no driver, no connection string.
    EXPECT_EQ(req.connection, "");
    platform::unset_env("QUOLAN");
    reset_install_roots();
}

TEST(current_database, is_a_name_alone_or_the_first_of_three_parts)
{
    reset_odbc_state();
    static std::vector<std::string> sent;
    sent.clear();
    odbc().kind = dbk::sql_server;
    odbc().dry_run = [](const char* sql) {
        sent.push_back(sql);
        return 0;
    };
    EXPECT_EQ(use_database("Sales.dbo.cust"), 0);
    EXPECT_STREQ(odbc().current_db, "sales");
    EXPECT_EQ(use_database("sales"), 0);  // already current: nothing sent
    EXPECT_EQ(use_database("stock.cust"), -1);
    EXPECT_EQ(use_database("a.b.c.d"), -1);
    EXPECT_EQ(use_database("stock"), 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"use sales", "use stock"}));
    odbc().kind = dbk::sqlite;
    EXPECT_EQ(use_database("x.y"), 0);  // only SQL Server has a current database
    reset_odbc_state();
}

TEST(db_logins, statements_name_the_checked_login_and_its_derived_password)
{
    reset_odbc_state();
    set_site_key(default_site_key());
    static std::vector<std::string> sent;
    sent.clear();
    odbc().kind = dbk::sql_server;
    odbc().reselect = false;
    odbc().dry_run = [](const char* sql) {
        sent.push_back(sql);
        return 0;
    };
    std::string pw = db_login_password("quolan_jo_smith");
    EXPECT_EQ(add_db_login("Jo Smith", 0, 1), 0);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "sp_addlogin 'quolan_jo_smith', '" + pw + "'");
    EXPECT_EQ(sent[1], "use sysinfo");
    EXPECT_EQ(sent[2], "sp_grantdbaccess 'quolan_jo_smith'");
    EXPECT_EQ(sent[3], "sp_addrolemember 'quolan_role', 'quolan_jo_smith'");
    EXPECT_EQ(sent.size(), 1 + 5 * 3u);  // five databases
    sent.clear();
    EXPECT_EQ(set_db_password("Jo Smith", 0, 1), 0);
    EXPECT_EQ(drop_db_login("Jo Smith", 0, 1), 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"sp_password NULL, '" + pw + "', 'quolan_jo_smith'",
                                              "sp_droplogin 'quolan_jo_smith'"}));
    // The statement buffer keeps no password.
    EXPECT_EQ(std::string(sql_text()).find(pw), std::string::npos);
    sent.clear();
    EXPECT_EQ(add_db_login("jo'; drop login sa --", 0, 1), 102);
    EXPECT_EQ(add_db_login("Jo Smith", 0, 0), 0);
    EXPECT_TRUE(sent.empty());
    reset_odbc_state();
    reset_site_key();
}

TEST(odbc_messages, go_to_the_batch_output_in_batch_mode)
{
    static std::vector<std::string> shown;
    shown.clear();
    hooks().batch_mode = [] { return true; };
    hooks().show_message = [](const char* text) { shown.push_back(text); };
    odbc_message("Unable to connect to ODBC driver", "QUOLAN ODBC");
    EXPECT_EQ(shown, std::vector<std::string>{"QUOLAN ODBC - Unable to connect to ODBC driver"});
    hooks() = fatal_hooks{};
}

TEST(error_mapping, native_errors_and_sqlstates_of_every_kind)
{
    reset_odbc_state();
    struct row {
        int kind, native;
        const char* state;
        const char* message;
        int error;
    } rows[] = {
        {dbk::sql_server, 1222, "HY000", "", 107},
        {dbk::sql_server, 2601, "23000", "", 100},
        {dbk::sql_server, 208, "42S02", "", 2},
        {dbk::sql_server, 3701, "42S02", "", 2},
        {dbk::sql_server, 229, "42000", "", 13},
        {dbk::sql_server, 50, "HY000", "", -50},
        {dbk::sql_server, 4321, "HY000", "", 4321},
        {dbk::db2, -911, "40001", "", 107},
        {dbk::db2, -803, "23505", "", 100},
        {dbk::db2, -204, "42704", "", 2},
        {dbk::sqlite, 5, "HY000", "database is locked (5)", 107},
        {dbk::sqlite, 19, "HY000", "UNIQUE constraint failed: t.code (19)", 100},
        {dbk::sqlite, 19, "HY000", "NOT NULL constraint failed: t.code (19)", -19},
        {dbk::sqlite, 1, "HY000", "no such table: t (1)", 2},
        {dbk::postgres, 1, "55P03", "canceling statement due to lock timeout", 107},
        {dbk::postgres, 1, "40P01", "deadlock detected", 107},
        {dbk::postgres, 1, "23505", "duplicate key value", 100},
        {dbk::postgres, 1, "42P01", "relation does not exist", 2},
        {dbk::postgres, 1, "42501", "permission denied", 13},
        {dbk::sql_server, 0, "S0002", "", 2},
        {dbk::sql_server, 0, "01004", "", 8115},
        {dbk::sql_server, -1, "HY000", "", -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(map_db_error(r.kind, r.native, r.state, r.message), r.error)
            << r.kind << " " << r.native << " " << r.state;
    keep_db_message("[unixODBC][Driver]  Something failed  \n");
    EXPECT_STREQ(odbc().last_message, "  Something failed");
}

TEST(db_logins, are_checked_before_any_statement_is_built)
{
    EXPECT_EQ(db_login_name("Jo Smith-Jones", 0, 1), "quolan_jo_smith_jones");
    EXPECT_EQ(db_login_name("C:\\users\\Fred  ", 0, 0), "fred");
    EXPECT_EQ(db_login_name("x'; drop table t --", 0, 1), "");
    EXPECT_EQ(db_login_name("robert]", 0, 1), "");
}

}  // namespace
}  // namespace quo
