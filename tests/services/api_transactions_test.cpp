// What a call leaves behind in the database: a transaction it left open and
// one a fatal error broke off are both rolled back, with their locks
// released, before the reply; a broker that goes away mid-call ends the
// server without a row half-written. On the embedded SQLite database and,
// under scripts/with-postgres.sh, on PostgreSQL.
#include "services/api_runs.h"

#include "data/access/other_session.h"
#include "data/access/postgres_source.h"

#include <sys/stat.h>

namespace quo::testing {
namespace {

enum class database { sqlite, postgres };

class ApiData : public ApiRuns, public ::testing::WithParamInterface<database> {
protected:
    void SetUp() override
    {
        if (GetParam() == database::postgres && !test::postgres_configured())
            GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
        ApiRuns::SetUp();
        if (::testing::Test::IsSkipped() || GetParam() == database::sqlite) return;
        test::write_postgres_source((root_ / "odbc.ini").string());
        extra_env_ = {"ODBCINI=" + (root_ / "odbc.ini").string(), "QUODATABASE=odbc.quotest"};
        platform::set_env("ODBCINI", (root_ / "odbc.ini").c_str());
    }
    void TearDown() override
    {
        ApiRuns::TearDown();
        if (GetParam() == database::postgres) platform::unset_env("ODBCINI");
    }

    // No row of key n, committed or not, and no lock on it: another
    // session takes the key at once (its insert is rolled back again).
    bool key_free(int n)
    {
        if (GetParam() == database::sqlite) return sqlite_rows(n) == 0 && sqlite_lock_free();
        test::other_session other("DSN=quotest");
        if (!other.ok) return false;
        other.autocommit(false);
        std::string table = root_.filename().string() + "_orders";
        for (char& c : table) c = char(std::tolower(static_cast<unsigned char>(c)));
        return other.exec("set lock_timeout = '20s'") &&
               other.exec("insert into \"" + table + "\" (f1, f2) values (" + std::to_string(n) + ", 'other')");
    }
};

TEST_P(ApiData, ATransactionLeftOpenIsRolledBack)
{
    ASSERT_TRUE(serve()) << server_err();
    std::string ready;
    EXPECT_EQ(broker.call("call keep_open(n=5)", &ready), "status=-1,message=\"Transaction not comitted\"\n");
    EXPECT_EQ(ready, "ready\n");
    EXPECT_TRUE(key_free(5));
    EXPECT_EQ(broker.call("call note(n=8)"), "status=0\n");
    EXPECT_FALSE(key_free(8));
    EXPECT_EQ(terminate(), 0);
}

TEST_P(ApiData, AFatalErrorRollsBackAndFreesTheLock)
{
    ASSERT_TRUE(serve()) << server_err();
    std::string ready;
    EXPECT_EQ(broker.call("call fault(n=6)", &ready), "status=-1,message=\"Fatal application error\"\n");
    EXPECT_EQ(ready, "ready\n");
    EXPECT_NE(server_out().find("SUBSCRIPTING ERROR"), std::string::npos) << server_out();
    EXPECT_TRUE(key_free(6));
    EXPECT_EQ(broker.request("ping"), "status=0\n");
    EXPECT_EQ(broker.call("call keep_open(n=6)"), "status=-1,message=\"Transaction not comitted\"\n");
    EXPECT_EQ(terminate(), 0);
}

TEST_P(ApiData, ABrokerGoneDuringACallEndsTheServerWithNothingWritten)
{
    const fs::path gate = root_ / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    ASSERT_TRUE(serve()) << server_err();
    broker.send("call gate(n=9)\n");
    // The call runs once its command has opened the pipe; the broker
    // leaves, then the command ends and the call with it.
    const int fd = ::open(gate.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    broker.drop(true);
    ::close(fd);
    EXPECT_EQ(broker.wait_exit(), 255);
    EXPECT_TRUE(key_free(9));
}

INSTANTIATE_TEST_SUITE_P(Databases, ApiData, ::testing::Values(database::sqlite, database::postgres),
                         [](const ::testing::TestParamInfo<database>& info) {
                             return info.param == database::sqlite ? "sqlite" : "postgres";
                         });

TEST_F(ApiRuns, ABrokerGoneMidLineRunsNothing)
{
    ASSERT_TRUE(serve()) << server_err();
    EXPECT_EQ(broker.call("call note(n=1)"), "status=0\n");
    broker.send("call note(n=7)");
    broker.drop();
    EXPECT_EQ(broker.wait_exit(), 0);
    EXPECT_EQ(sqlite_rows(1), 1);
    EXPECT_EQ(sqlite_rows(7), 0);
}

}  // namespace
}  // namespace quo::testing
