// Whole runs on the installation's embedded database, which the test
// process writes too, through the data layer as the programs reach it: a
// dictionary for quocmp and quospl, the Quick Links table. Each writer
// closes its connection again so that the programs find the database free.
#pragma once

#include "program_runs.h"

#include "base/fatal.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/dictionary.h"
#include "data/dictionary_rows.h"
#include "platform/env.h"

namespace quo::testing {

// The eight tables of a dictionary at location (the installation's embedded
// database holds them), with the rows given.
inline void write_dictionary(const std::string& location, std::vector<dict_row>& rows)
{
    for (int t = 0; t < dict_table_count; ++t) {
        std::string file = location + dict_letters(dict_table(t)) + "4";
        int h = file_io(am_open, amf::create, 0, file.data(), 0, nullptr, 0, dict_definition(dict_table(t)));
        ASSERT_GE(h, 0) << file << " " << iserrno;
        for (dict_row& row : rows) {
            if (row.table() == dict_table(t)) {
                ASSERT_EQ(file_io(am_write, 0, h, row.data(), 0, nullptr, 0, dict_definition(row.table())), 0)
                    << iserrno;
            }
        }
        file_io(am_close, 0, h, nullptr, 0, nullptr, 0, dict_definition(dict_table(t)));
    }
}

class EmbeddedRuns : public ProgramRuns {
protected:
    void SetUp() override
    {
        if (find_sqlite_driver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        ProgramRuns::SetUp();
        platform::set_env("QUOLAN", root_.c_str());
        platform::unset_env("QUODATABASE");
        reset_install_roots();
        release_database();
        hooks().show_message = [](const char*) {};
    }
    void TearDown() override
    {
        if (root_.empty()) return;  // skipped before the installation was made
        release_database();
        hooks() = fatal_hooks{};
        platform::unset_env("QUOLAN");
        reset_install_roots();
        ProgramRuns::TearDown();
    }
    virtual void release_database()
    {
        reset_rdbms_state();
        reset_odbc_state();
    }

    // A new dictionary at root/name/ with the rows given, named to the
    // programs by QUODICT.
    void make_dictionary(const std::string& name, std::vector<dict_row> rows)
    {
        location = (root_ / name).string() + "/";
        write_dictionary(location, rows);
        release_database();
        extra_env_ = {"QUODICT=" + location};
    }

    std::string location;
};

}  // namespace quo::testing
