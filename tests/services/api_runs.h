// Whole runs of the API server: the programs of tests/programs/api compiled
// by quocmp in a scratch installation, quoapi started by the test broker
// with a lib/quoapi.conf that names the broker's port, and the data in the
// installation's embedded SQLite database (or on PostgreSQL where a test
// says so and scripts/with-postgres.sh gives one).
//
// The server's waits (its 1, 3, 10 and 60 seconds) run a thousand times
// faster through QUOAPITIMESCALE unless a test asks for real time.
#pragma once

#include "programs/embedded_runs.h"
#include "services/broker.h"

#include <signal.h>
#include <sqlite3.h>

#include <regex>

namespace quo::testing {

class ApiRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (::testing::Test::IsSkipped()) return;
        compile_api("apitest");
        set_conf(conf_for("apitest"));
    }

    void TearDown() override
    {
        if (broker.running()) {
            broker.signal(SIGKILL);
            broker.wait_exit();
        }
        EmbeddedRuns::TearDown();
    }

    // A program of tests/programs/api compiled into the installation.
    void compile_api(const std::string& name)
    {
        compile(name, read_all(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "api" / (name + ".spl")));
    }

    // The configuration of data set "test", its broker on this test's
    // port and one service line for the program.
    std::string conf_for(const std::string& program, const std::string& dataset_extra = "")
    {
        return "# the tests' data set\n[Dataset.test]\nbroker=b, services=s" + dataset_extra +
               "\n[Broker.b]\nHost=127.0.0.1, Port=@port@\n[Services.s]\nprogram=" + program + "\n";
    }

    // lib/quoapi.conf with @port@ standing for the broker's port.
    void set_conf(const std::string& text)
    {
        std::ofstream(root_ / "lib" / "quoapi.conf")
            << std::regex_replace(text, std::regex("@port@"), std::to_string(broker.port()));
    }

    // The server's environment: the installation, a thousand times faster
    // waits (scale 1: real time), and the test's own entries last (an
    // entry "NAME=" without a value takes NAME out).
    std::vector<std::string> environment(int scale)
    {
        std::vector<std::string> env = {"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string()};
        if (scale > 1) env.push_back("QUOAPITIMESCALE=" + std::to_string(scale));
        for (const std::string& e : extra_env_) {
            const std::string name = e.substr(0, e.find('=') + 1);
            env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& d) { return d.rfind(name, 0) == 0; }),
                      env.end());
            if (e.size() > name.size()) env.push_back(e);
        }
        return env;
    }

    // Starts quoapi with its arguments; true once it has connected.
    bool serve(std::vector<std::string> args = {"-v", "-a", "test", "apitest"}, int scale = 1000,
               const std::string& program = "")
    {
        broker.start(program.empty() ? bin_ + "/quoapi" : program, args, environment(scale), root_.string(),
                     (root_ / "server.out").string(), (root_ / "server.err").string());
        return broker.accept();
    }

    std::string server_err() { return read_all(root_ / "server.err"); }
    std::string server_out() { return read_all(root_ / "server.out"); }

    // The ends of a run: terminate (no reply under version 1.0), the exit status.
    int terminate()
    {
        broker.send("terminate\n");
        return broker.wait_exit();
    }

    // The rows of the orders table of the embedded database with key n.
    int sqlite_rows(int n)
    {
        sqlite3* db = nullptr;
        int rows = -1;
        const std::string file = (root_ / "data" / "quolan.db").string();
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            const std::string sql = "select count(*) from \"" + root_.filename().string() + "_orders\" where f1 = " +
                                    std::to_string(n);
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                rows = sqlite3_column_int(q, 0);
            else
                ADD_FAILURE() << sqlite3_errmsg(db) << " " << sql;
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return rows;
    }

    // True when a second connection to the embedded database can take its
    // write lock at once: no transaction of the server holds it.
    bool sqlite_lock_free()
    {
        sqlite3* db = nullptr;
        bool free = false;
        const std::string file = (root_ / "data" / "quolan.db").string();
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            free = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        return free;
    }

    test_broker broker;
};

}  // namespace quo::testing
