// SELECT and EXTRACT programs run on every kind of data object: each source
// of tests/programs/select/ is compiled by quocmp and run by quospl once
// with its objects in memory files, in text files (without keys), in the
// embedded SQLite database, as indexed files of the test file server on
// this machine (the default server) and on a PostgreSQL server (when
// scripts/with-postgres.sh gives one), and must give the same results.
// A source writes @type@ for the object type and @key fields@ for a key
// clause (left out for text files), and states its results in comment lines:
//   // returns: text     the next value of the main unit's RETURNING list
//   // reads: obj n m    the object's reads: n with a key, m in a text file
//   // status: n         the engine's exit status
//   // output: text      a line the run's output must hold
//   // kinds: k ...      the kinds it runs on (memory text sqlite server postgres)
#include "program_runs.h"

#include <cstring>
#include <regex>

#include "data/access/odbc.h"
#include "data/access/other_session.h"
#include "data/access/postgres_source.h"
#include "platform/env.h"
#include "remote/server_program.h"

namespace quo::testing {
namespace {

enum class kind { memory, text, sqlite, server, postgres };
const char* const kind_names[] = {"memory", "text", "sqlite", "server", "postgres"};

struct expectation {
    int status = 0;
    std::vector<std::string> values;
    std::vector<std::string> output;
    std::vector<std::string> kinds;
    std::string read_object;
    int keyed_reads = -1, text_reads = -1;
};

expectation expected_of(const std::string& text)
{
    expectation e;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto after = [&](const char* head) { return line.substr(std::strlen(head)); };
        if (line.rfind("// status: ", 0) == 0)
            e.status = std::stoi(after("// status: "));
        else if (line.rfind("// returns: ", 0) == 0)
            e.values.push_back(after("// returns: "));
        else if (line.rfind("// output: ", 0) == 0)
            e.output.push_back(after("// output: "));
        else if (line.rfind("// kinds: ", 0) == 0) {
            std::istringstream k(after("// kinds: "));
            for (std::string w; k >> w;)
                e.kinds.push_back(w);
        } else if (line.rfind("// reads: ", 0) == 0) {
            std::istringstream r(after("// reads: "));
            r >> e.read_object >> e.keyed_reads >> e.text_reads;
        }
    }
    return e;
}

// The source for one kind of object.
std::string for_kind(std::string text, kind k)
{
    const char* type = k == kind::memory ? "memory" : k == kind::text ? "text" : "indexed";
    text = std::regex_replace(text, std::regex("@type@"), type);
    return std::regex_replace(text, std::regex("@key ([^@]*)@"), k == kind::text ? "" : "key $1");
}

class KindRuns : public ProgramRuns {
protected:
    // Skips the test when the kind's database is not at hand; else makes
    // the runs use it.
    void use_kind(kind k)
    {
        if (k == kind::sqlite && find_sqlite_driver().empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        if (k == kind::postgres) {
            if (!test::postgres_configured())
                GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
            test::write_postgres_source((root_ / "odbc.ini").string());
            extra_env_ = {"ODBCINI=" + (root_ / "odbc.ini").string(), "QUODATABASE=odbc.quotest"};
        }
        if (k == kind::server) {
            server_ = std::make_unique<server_program>(root_ / "served", std::vector<std::string>{});
            ASSERT_GT(server_->port(), 0);
            extra_env_ = {"QUOSERVER=localhost", "QUOSERVERPORT=" + std::to_string(server_->port())};
        }
        fs::create_directories(root_ / "data");
    }

    // The reads of an object in the run statistics of the last run.
    int reads_of(const std::string& object)
    {
        std::istringstream in(read_all(root_ / "stats.txt"));
        int reads = -1;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string part; std::getline(fields, part, '|');)
                f.push_back(part);
            if (f.size() > 4 && f[1] == "1" && f[2] == object)
                reads = std::stoi(f[4]);
        }
        return reads;
    }

    std::unique_ptr<server_program> server_;
};

std::vector<std::string> sources() { return stems_in(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "select", ".spl"); }

class SelectProgram : public KindRuns, public ::testing::WithParamInterface<std::tuple<std::string, kind>> {};

TEST_P(SelectProgram, GivesTheSameResultsOnEveryKind)
{
    const auto [name, k] = GetParam();
    const std::string text = read_all(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "select" / (name + ".spl"));
    const expectation want = expected_of(text);
    if (!want.kinds.empty() &&
        std::find(want.kinds.begin(), want.kinds.end(), kind_names[int(k)]) == want.kinds.end())
        GTEST_SKIP() << name << " does not run on " << kind_names[int(k)];
    use_kind(k);
    if (::testing::Test::IsSkipped())
        return;
    compile(name, for_kind(text, k));
    extra_env_.push_back("QUORUNSTATS=" + (root_ / "stats.txt").string());
    extra_env_.push_back("QUORUNSTATSLEVEL=1");
    EXPECT_EQ(run_main(name), want.status) << out;
    for (const std::string& t : want.output)
        EXPECT_NE(("\n" + out + "\n").find("\n" + t + "\n"), std::string::npos) << t << "\n" << out;
    EXPECT_EQ(values, want.values) << out;
    if (!want.read_object.empty()) {
        EXPECT_EQ(reads_of(want.read_object), k == kind::text ? want.text_reads : want.keyed_reads);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelectProgram,
                         ::testing::Combine(::testing::ValuesIn(sources()),
                                            ::testing::Values(kind::memory, kind::text, kind::sqlite, kind::server,
                                                              kind::postgres)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, kind>>& info) {
                             return std::get<0>(info.param) + "_" + kind_names[int(std::get<1>(info.param))];
                         });

// A row that another connection holds locked: the FOR UPDATE select does not
// wait (LOCKING-METHOD NO-WAIT), shows no wait and ends the run with its
// report.
class LockedRow : public KindRuns, public ::testing::WithParamInterface<kind> {};

TEST_P(LockedRow, IsTheSelectsReport)
{
    const kind k = GetParam();
    use_kind(k);
    if (::testing::Test::IsSkipped())
        return;
    const std::string object = "object t type indexed file 't' record k pic 9(4) type zoned v pic 9(4) type zoned\n"
                               "    end-record key k\n";
    compile("fill", object + "procedure main\nopen t create truncate\nset k = 1\ninsert t\nset k = 2\ninsert t\nend\n");
    compile("lock", object + "procedure main returning seen pic 9(4)\nlocking-method no-wait\n"
                             "select * from t for update\ndetail\nset seen = k\nend-select\nend\n");
    ASSERT_EQ(run_main("fill"), 0) << out;
    const std::string connection =
        k == kind::postgres ? "DSN=quotest" : "DRIVER=" + find_sqlite_driver() + ";Database=" + (root_ / "data" / "quolan.db").string();
    if (k == kind::postgres)
        platform::set_env("ODBCINI", (root_ / "odbc.ini").c_str());
    test::other_session other(connection);
    ASSERT_TRUE(other.ok);
    if (k == kind::sqlite) {
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    } else {
        other.autocommit(false);
        std::string table = root_.filename().string() + "_t";
        for (char& c : table)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        table = "\"" + table + "\"";
        ASSERT_TRUE(other.exec("select * from " + table + " for update"));
    }
    EXPECT_EQ(run_main("lock"), 255) << out;
    EXPECT_NE(out.find("I/O OPERATION: SELECT"), std::string::npos) << out;
    EXPECT_NE(out.find("107"), std::string::npos) << out;
    EXPECT_EQ(out.find("WAITING FOR"), std::string::npos) << out;
    if (k == kind::postgres)
        platform::unset_env("ODBCINI");
}

INSTANTIATE_TEST_SUITE_P(Databases, LockedRow, ::testing::Values(kind::sqlite, kind::postgres),
                         [](const ::testing::TestParamInfo<kind>& info) { return kind_names[int(info.param)]; });

// Option -x 1 lists each SELECT with the key ranges found for its fields.
class RangeListing : public ProgramRuns {};

TEST_F(RangeListing, ShowsTheSelectAndTheBoundsOfItsRanges)
{
    write("where.spl", "object t type memory file 't' record a pic 9(4) end-record key a\n"
                       "procedure main\ndefine n pic 9(4)\n"
                       "select a from t where a = 5\ndetail\nset n = a\nend-select\nend\n");
    ASSERT_EQ(run({"-ln", "-x", "1", "where.spl"}, out), 0) << out;
    EXPECT_NE(out.find("\nSELECT at line 4\nRange list : a\n RANGE 1\n  >= 5\n  <= 5\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace quo::testing
