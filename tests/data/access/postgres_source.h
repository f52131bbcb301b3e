// The PostgreSQL server that scripts/with-postgres.sh starts for the tests:
// whether there is one, and the odbc.ini data source "quotest" that names
// it for the programs and sessions of a test.
#pragma once

#include "platform/env.h"

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace quo::test
