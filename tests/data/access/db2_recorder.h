// The relational method on a dry-run connection of the DB2 kind: every
// statement is recorded instead of sent, and while refuse_inserts is set an
// insert fails as a duplicate, as when another session holds the row.
#pragma once

#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"

namespace quo::test {

struct db2_recorder {
    static inline std::vector<std::string> statements;
    static inline bool refuse_inserts = false;

    // Forgets the method's and the connection's state, then records.
    static void install()
    {
        statements.clear();
        refuse_inserts = false;
        reset_rdbms_state();
        reset_odbc_state();
        odbc().kind = dbk::db2;
        odbc().reselect = false;
        odbc().dry_run = [](const char* sql) {
            statements.push_back(sql);
            if (refuse_inserts && std::string(sql).rfind("insert", 0) == 0) {
                iserrno = 100;
                return -1;
            }
            return 0;
        };
    }
    static void remove()
    {
        reset_rdbms_state();
        reset_odbc_state();
    }
    // The statements that begin so.
    static int count(const std::string& head)
    {
        int n = 0;
        for (const auto& s : statements)
            n += s.rfind(head, 0) == 0;
        return n;
    }
};

}  // namespace quo::test
