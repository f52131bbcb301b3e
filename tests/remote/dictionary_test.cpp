// A dictionary at a location host:path lives on that host's file server:
// its tables and its version file are read there.
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "data/access/filedef.h"
#include "data/dictionary.h"
#include "remote/remote_fixture.h"

namespace quo::testing {
namespace {

// Builds a dictionary in the test server's directory, then opens it by a host:path location and
// looks up an object row. The connection must come first, because the tables are created through
// its slot. Both the version text and the row then have to arrive over the wire.
TEST_F(RemoteClient, ADictionaryOnAServerIsReadThere)
{
    start_server();
    std::filesystem::create_directories(dir / "srv" / "dict");
    // The blanks after the number are not part of the version, which is read back below as 3.2.
    std::ofstream(dir / "srv" / "dict" / "-dict.ver") << "3.2   \r\n";
    reset_dictionaries();
    int slot = -1;
    ASSERT_NE(server_for_name("localhost:x", &slot), nullptr);
    // The server's tables, made through it, with one object row.
    for (int t = 0; t < dict_table_count; ++t) {
        auto table = dict_table(t);
        uint8_t* def = dict_definition(table);
        key_desc* keys = build_keydesc(def);
        // The keys are chained inside the definition by offsets from its start, and offset 0 ends
        // the chain.
        int nkeys = 0;
        for (uint32_t k = u24_at(def, op_object::first_key); k; k = u24_at(def + k, op_key::next))
            ++nkeys;
        std::string name = std::string("/dict/") + dict_letters(table) + "4";
        int h = file_io(am_open, on(slot) | amf::create, 0, name.data(), 0, keys, nkeys, def);
        ASSERT_GE(h, 0) << name << " " << iserrno;
        if (table == dict_object_table) {
            std::vector<uint8_t> row(size_t(dict_record_size(table)), 0);
            std::memcpy(row.data(), "orders", 6);
            // 12 goes into bytes 30 and 31, high byte first, and is the value the lookup must
            // bring back.
            put_be16(row.data() + 30, 12);
            ASSERT_EQ(file_io(am_write, on(slot), h, row.data(), 0, keys, nkeys, def), 0) << iserrno;
        }
        file_io(am_close, on(slot), h, nullptr, 0, keys, nkeys, def);
        // The key array belongs to the caller once it is built.
        std::free(keys);
    }
    dictionaries().mask = dict_mask::standard | dict_mask::version;
    ASSERT_EQ(open_dictionary("localhost:/dict/", 1), 0);
    EXPECT_EQ(dictionaries().dicts[0].driver_flags, on(slot));
    EXPECT_EQ(dictionaries().dicts[0].version, "3.2");
    // Apart from the name the record is zero, so the 12 found later can only come from the stored
    // row.
    std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), 0);
    std::memcpy(r.data(), "orders", 6);
    EXPECT_EQ(find_dict_object(-1, r.data(), 1), 0);
    EXPECT_EQ(get_be16(r.data() + 30), 12);
    close_dictionaries();
    EXPECT_FALSE(std::filesystem::exists(dir / "dict")) << "nothing of it is here";
    reset_dictionaries();
}

}  // namespace
}  // namespace quo::testing
