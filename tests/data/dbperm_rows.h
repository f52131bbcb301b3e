// The table permissions file filled for tests: a type I table of the
// embedded database, written through the permissions module's own
// description.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/am.h"
#include "data/access/filedef.h"
#include "data/table_permissions.h"

namespace quo::testing {

struct dbperm_row {
    const char* user;
    const char* database;
    char type;
    const char* object;
};

// Makes the file (empty when no rows are given) and writes the rows.
inline void write_dbperm(const std::string& path, const std::vector<dbperm_row>& rows)
{
    uint8_t* def = define_dbperm(path.c_str());
    ASSERT_NE(def, nullptr);
    std::string name = path;
    int h = file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, def);
    ASSERT_GE(h, 0) << iserrno;
    for (const dbperm_row& r : rows) {
        uint8_t rec[dbperm::record_size];
        std::memset(rec, ' ', sizeof rec);
        std::memcpy(rec + dbperm::user, r.user, std::strlen(r.user));
        std::memcpy(rec + dbperm::database, r.database, std::strlen(r.database));
        rec[dbperm::rec_type] = uint8_t(r.type);
        std::memcpy(rec + dbperm::object, r.object, std::strlen(r.object));
        ASSERT_EQ(file_io(am_write, 0, h, rec, 0, nullptr, 0, def), 0) << iserrno;
    }
    file_io(am_close, 0, h, nullptr, 0, nullptr, 0, def);
    std::free(def);
}

}  // namespace quo::testing
