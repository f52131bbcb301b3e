// The PostgreSQL server that scripts/with-postgres.sh starts for the tests:
// whether there is one, the odbc.ini data source "quotest" that names it
// for the programs and sessions of a test, and its own client psql.
#pragma once

#include "platform/env.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace quo::test {

inline bool postgres_configured()
{
    return !platform::env_or_empty("QUO_TEST_PGSOCKET").empty() && !platform::env_or_empty("QUO_TEST_PGPORT").empty();
}

inline std::string postgres_driver()
{
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"})
        if (std::filesystem::exists(p)) return p;
    return "PostgreSQL ANSI";
}

// Writes the odbc.ini file at ini with the data source quotest.
inline void write_postgres_source(const std::string& ini)
{
    std::ofstream(ini) << "[quotest]\nDriver=" << postgres_driver()
                       << "\nServername=" << platform::env_or_empty("QUO_TEST_PGSOCKET")
                       << "\nPort=" << platform::env_or_empty("QUO_TEST_PGPORT")
                       << "\nDatabase=" << platform::env_or_empty("QUO_TEST_PGDATABASE")
                       << "\nUsername=" << platform::env_or_empty("QUO_TEST_PGUSER") << "\n";
}

// Runs a database's own client (found along PATH) with its standard output,
// and with errors its standard error too, going to out_file; what it wrote.
inline std::string run_client(const std::vector<std::string>& args, const std::string& out_file,
                              bool errors = false)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors)
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return "<cannot run " + args[0] + ">";
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out_file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What psql answers to sql on the test database: each row's fields joined
// by '|', a row a line; its errors among them.
inline std::string psql_rows(const std::string& sql, const std::string& out_file)
{
    auto env = [](const char* name) { return platform::env_or_empty(name); };
    return run_client({"psql", "-X", "-q", "-At", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h", env("QUO_TEST_PGSOCKET"),
                       "-p", env("QUO_TEST_PGPORT"), "-U", env("QUO_TEST_PGUSER"), "-d", env("QUO_TEST_PGDATABASE"),
                       "-c", sql},
                      out_file, true);
}

}  // namespace quo::test
