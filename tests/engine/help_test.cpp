// The help keys on a loaded program, through the scripted front end: the
// pending message, a field's documentation from its dictionary in pages of
// eleven lines, and the manual when there is nothing else. The screen code
// that arms the help state in a real run is stood in for by the test.
#include "engine_fixture.h"

#include "base/bytes.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "data/access/filedef.h"
#include "data/dictionary.h"
#include "engine/help.h"
#include "frontend/scripted/scripted_front_end.h"

#include <cstring>

using namespace quo;
using namespace quo::testing;

namespace {

class HelpKeys : public EngineTest {
protected:
    scripted_front_end fe;
    std::vector<std::string> snaps;
    uint32_t field = 0;
    std::string location;

    void SetUp() override
    {
        EngineTest::SetUp();
        reset_help_state();
        location = (dir / "dict" / "").string();
        std::filesystem::create_directories(location);
        field = b.field("price", 6, 'A');
        set_u16(b.at(field), op_field::origin, 0);  // of dictionary 0
        set_u16(b.at(field), op_field::dict_id, 42);
        set_u24(b.at(0), op_table_header::dict_location_0, b.text(location));
        run();
        ASSERT_FALSE(ended) << captured();
        go_interactive(fe);
        fe.snap_at_waits = true;
        fe.on_snap = [this](const std::string& s) { snaps.push_back(s); };
    }
    void TearDown() override
    {
        close_dictionaries();
        end_interactive();
        reset_help_state();
        EngineTest::TearDown();
    }

    // A help key as the front end hands it over.
    int press(int key) { return do_special_key(key); }

    // Documentation lines 1 to n of field number 42 in the dictionary.
    void document(int n)
    {
        uint8_t* def = dict_definition(dict_doc_table);
        const int reclen = dict_record_size(dict_doc_table);
        std::string name = location + "D4";
        key_desc* keys = build_keydesc(def);
        const int h = file_io(am_open, amf::create, 0, name.data(), reclen, keys, 1, def);
        ASSERT_GE(h, 0) << iserrno;
        file_io(am_close, 0, h, nullptr, reclen, keys, 1, def);
        std::free(keys);
        dictionaries().mask = dict_mask::doc;
        ASSERT_EQ(open_dictionary(location.c_str(), 0), 0);
        for (int line = 1; line <= n; ++line) {
            std::vector<uint8_t> r(size_t(reclen), 0);
            put_be16(r.data() + 0, 2);
            put_be16(r.data() + 2, 42);
            put_be16(r.data() + 4, uint16_t(line));
            const std::string text = "line " + std::to_string(line);
            std::memcpy(r.data() + 6, text.data(), text.size());
            ASSERT_EQ(insert_dict_row(0, dict_doc_table, r.data()), 0);
        }
        close_dictionaries();
        dictionaries().mask = dict_mask::standard;
    }
};

TEST_F(HelpKeys, TheMessageFirstThenTheDocumentationInPages)
{
    document(30);
    help().pending = "Enter the price";
    help().current_item = field;
    EXPECT_EQ(press(-5), 0);
    EXPECT_EQ(fe.status_text, "Enter the price");
    fe.key(0).key(0).key(0);  // Enter: OK on each page
    EXPECT_EQ(press(-5), 0);
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_NE(snaps[0].find("Help for field: price"), std::string::npos) << snaps[0];
    EXPECT_NE(snaps[0].find("line 11"), std::string::npos) << snaps[0];
    EXPECT_EQ(snaps[0].find("line 12"), std::string::npos) << snaps[0];
    EXPECT_NE(snaps[1].find("line 12"), std::string::npos) << snaps[1];
    EXPECT_NE(snaps[1].find("line 22"), std::string::npos) << snaps[1];
    EXPECT_NE(snaps[2].find("line 30"), std::string::npos) << snaps[2];
    EXPECT_FALSE(help().window_open);
}

TEST_F(HelpKeys, HelpOnAPageOpensTheManualAndStopsTheDisplay)
{
    document(30);
    help().current_item = field;
    fe.key(-5);
    EXPECT_EQ(press(-5), 0);
    EXPECT_EQ(snaps.size(), 1u);
    EXPECT_EQ(fe.message_boxes, 1) << "the manual, not installed here";
    // The display stopped: the item is current again for the next HELP.
    EXPECT_EQ(help().current_item, field);
}

TEST_F(HelpKeys, WithoutAnyHelpTheKeysDiffer)
{
    // On a wide screen HELP opens the manual; Ctrl+F1 has nothing to show.
    EXPECT_EQ(press(-30), 0);
    EXPECT_EQ(fe.status_text, "Sorry, no help found on this topic");
    EXPECT_EQ(fe.message_boxes, 0);
    EXPECT_EQ(press(-5), 0);
    EXPECT_EQ(fe.message_boxes, 1);
    // A second Ctrl+F1 after a message shows the message again.
    help().pending = "Enter the price";
    press(-5);
    fe.status_text.clear();
    EXPECT_EQ(press(-30), 0);
    EXPECT_EQ(fe.status_text, "Enter the price");
    // While help is refused only F1 is taken; the others go on to the
    // program as its HELP key.
    help().refusing = true;
    EXPECT_EQ(press(-5), -5);
    EXPECT_EQ(press(-30), -5);
    EXPECT_EQ(press(-15), 0);
}

TEST_F(HelpKeys, ANarrowScreenUsesTheMessagesOnly)
{
    document(3);
    screen().screen_columns = 60;
    help().current_item = field;
    EXPECT_EQ(press(-5), 0);
    EXPECT_EQ(fe.status_text, "Sorry, no help found on this topic");
    EXPECT_TRUE(snaps.empty());
}

TEST(HelpDictionaries, TheLocationToTryInstead)
{
    platform::set_env("QUODICT", "/srv/dicts/Sales/");
    platform::set_env("QUOUSRDICT", "/home/u/mine");
    EXPECT_EQ(find_doc_dictionary("/old/place/sales"), "/srv/dicts/Sales/");
    EXPECT_EQ(find_doc_dictionary("/old/MINE"), "/home/u/mine");
    EXPECT_EQ(find_doc_dictionary("/old/place/other/"), "other");
    platform::unset_env("QUODICT");
    platform::unset_env("QUOUSRDICT");
}

}  // namespace
