// The Quick Links table for tests: a new table at a path with one link for
// each row given (data area, table and key), numbered from 1.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "engine/quick_links.h"

namespace quo::testing {

using quick_link = std::array<const char*, 3>;

inline void write_quick_links(std::string path, std::initializer_list<quick_link> rows)
{
    uint8_t* def = quick_links_definition();
    ASSERT_NE(def, nullptr);
    const int h = file_io(am_open, amf::create, 0, path.data(), ql::record_size, nullptr, 0, def);
    ASSERT_GE(h, 0) << iserrno;
    int sequence = 0;
    for (const quick_link& r : rows) {
        std::vector<uint8_t> rec(ql::record_size, ' ');
        auto put = [&](int at, int len, const char* text) {
            std::memcpy(rec.data() + at, text, std::min(std::strlen(text), size_t(len)));
        };
        put(ql::data_area, ql::data_area_len, r[0]);
        put(ql::table, ql::table_len, r[1]);
        put(ql::key, ql::key_len, r[2]);
        store_field_number(++sequence, 0x2080, rec.data() + ql::sequence);
        // The dates and the user's numbers are zero.
        for (int at : {ql::date_time, ql::date_time + 4}) std::memset(rec.data() + at, 0, 4);
        for (int at : {468, 474}) std::memset(rec.data() + at, 0, 6);
        ASSERT_EQ(file_io(am_write, 0, h, rec.data(), ql::record_size, nullptr, 0, def), 0) << iserrno;
    }
    file_io(am_close, 0, h, nullptr, ql::record_size, nullptr, 0, def);
}

}  // namespace quo::testing
