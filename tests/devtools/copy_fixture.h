// Whole runs of the copy utility and the table tool in a scratch
// installation on its embedded SQLite database, whose tables the test reads
// with sqlite3; a dictionary of the test's objects made by make_dictionary.
#pragma once

#include "programs/embedded_runs.h"

#include <cstdio>
#include <sys/wait.h>

namespace quo::testing {

// The databases the runs are made on: the embedded SQLite database, or the
// PostgreSQL server of scripts/with-postgres.sh.
enum class database { sqlite, postgres };

inline bool postgres_configured()
{
    return !platform::env_or_empty("QUO_TEST_PGSOCKET").empty() && !platform::env_or_empty("QUO_TEST_PGPORT").empty();
}

class CopyRuns : public EmbeddedRuns {
protected:
    void TearDown() override
    {
        if (kind_ == database::postgres) {
            platform::unset_env("QUODATABASE");
            platform::unset_env("ODBCINI");
        }
        EmbeddedRuns::TearDown();
    }

    // The runs use the database of that kind: the test process and the
    // programs it starts. The test is skipped when it is not at hand.
    void use_database(database kind)
    {
        kind_ = kind;
        if (kind == database::sqlite)
            return;
        if (!postgres_configured()) {
            kind_ = database::sqlite;
            GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/with-postgres.sh";
        }
        std::string driver = "PostgreSQL ANSI";
        for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"})
            if (fs::exists(p))
                driver = p;
        std::ofstream(root_ / "odbc.ini") << "[quotest]\nDriver=" << driver
                                           << "\nServername=" << platform::env_or_empty("QUO_TEST_PGSOCKET")
                                           << "\nPort=" << platform::env_or_empty("QUO_TEST_PGPORT")
                                           << "\nDatabase=" << platform::env_or_empty("QUO_TEST_PGDATABASE")
                                           << "\nUsername=" << platform::env_or_empty("QUO_TEST_PGUSER") << "\n";
        platform::set_env("ODBCINI", (root_ / "odbc.ini").c_str());
        platform::set_env("QUODATABASE", "odbc.quotest");
        release_database();
    }
    // make_dictionary, with the database's settings for the programs.
    void make_dictionary_on(const std::string& name, std::vector<dict_row> rows)
    {
        make_dictionary(name, std::move(rows));
        if (kind_ == database::postgres)
            extra_env_.insert(extra_env_.end(),
                              {"ODBCINI=" + (root_ / "odbc.ini").string(), "QUODATABASE=odbc.quotest"});
    }
    // A query's rows, fields joined by '|', each row ended by a newline.
    std::string query(const std::string& sql)
    {
        if (kind_ == database::sqlite)
            return sqlite(sql);
        const std::string command = "psql -X -q -At -F '|' -h '" + platform::env_or_empty("QUO_TEST_PGSOCKET") +
                                    "' -p '" + platform::env_or_empty("QUO_TEST_PGPORT") + "' -U '" +
                                    platform::env_or_empty("QUO_TEST_PGUSER") + "' -d '" +
                                    platform::env_or_empty("QUO_TEST_PGDATABASE") + "' -f '" +
                                    (root_ / "query.sql").string() + "' 2>&1";
        std::ofstream(root_ / "query.sql") << sql << ";\n";
        return run_shell(command);
    }
    database kind_ = database::sqlite;

    // quocopy in the scratch directory; its standard output in out.
    int copy(std::vector<std::string> args) { return run_program("quocopy", std::move(args), out); }

    // The database table of a data file of the scratch directory.
    std::string table(const std::string& file) const
    {
        std::string t = root_.filename().string() + "_" + file;
        for (char& c : t)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return "\"" + t + "\"";
    }

    // The same as messages name it, without quotes.
    std::string bare_table(const std::string& file) const
    {
        const std::string t = table(file);
        return t.substr(1, t.size() - 2);
    }

    // What sqlite3 answers to a statement on the embedded database.
    std::string sqlite(const std::string& sql)
    {
        const fs::path script = root_ / "query.sql";
        std::ofstream(script) << ".bail on\n" << sql << ";\n";
        return run_shell("sqlite3 '" + (root_ / "data" / "quolan.db").string() + "' < '" + script.string() + "' 2>&1");
    }
    // What a command line of the test's own writes.
    static std::string run_shell(const std::string& command)
    {
        std::string result;
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                result.append(buffer, n);
            ::pclose(p);
        }
        return result;
    }

    // A run of a tool's scripted runner (tests/programs/runner) with the
    // steps given, a snap at every wait and one at the screen's end; its
    // status, the transcript in transcript.
    int scripted(const std::string& runner, const std::string& steps, std::vector<std::string> args)
    {
        write("steps.txt", steps);
        fs::remove(root_ / "transcript.txt");
        args.insert(args.begin(), {"--steps", (root_ / "steps.txt").string(), "--transcript",
                                   (root_ / "transcript.txt").string(), "--snap-waits", "--snap-end", "--"});
        const int status = run_program(runner, std::move(args), out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    std::string transcript;
    // The snap of the transcript with that label ("" when there is none).
    std::string snap_labelled(const std::string& label) const
    {
        const std::string head = " " + label + " ---\n";
        const size_t at = transcript.find(head);
        if (at == std::string::npos)
            return "";
        const size_t from = at + head.size();
        const size_t end = transcript.find("--- ", from);
        return transcript.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

    // The operator's security level in the registration file.
    void register_level(int level)
    {
        std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":" << level << ":E:tester::::::4:\n";
    }
};

}  // namespace quo::testing
