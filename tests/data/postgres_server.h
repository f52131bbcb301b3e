// The PostgreSQL server of a test run (scripts/with-postgres.sh starts a
// private one and names it in QUO_TEST_PG*): whether there is one, and an
// odbc.ini that the runs' QUODATABASE "odbc.quotest" names it through.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/env.h"

namespace quo::testing {

inline bool postgres_configured()
{
    return !platform::env_or_empty("QUO_TEST_PGSOCKET").empty() && !platform::env_or_empty("QUO_TEST_PGPORT").empty();
}

inline std::string postgres_driver()
{
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"})
        if (std::filesystem::exists(p))
            return p;
    return "PostgreSQL ANSI";
}

// Writes the data source "quotest" of the server into the file.
inline void write_postgres_odbc_ini(const std::string& path)
{
    std::ofstream(path) << "[quotest]\nDriver=" << postgres_driver()
                        << "\nServername=" << platform::env_or_empty("QUO_TEST_PGSOCKET")
                        << "\nPort=" << platform::env_or_empty("QUO_TEST_PGPORT")
                        << "\nDatabase=" << platform::env_or_empty("QUO_TEST_PGDATABASE")
                        << "\nUsername=" << platform::env_or_empty("QUO_TEST_PGUSER") << "\n";
}

}  // namespace quo::testing
