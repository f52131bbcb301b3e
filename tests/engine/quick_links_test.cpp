// Quick Links of the record on a scrolled screen, on the embedded database,
// through the scripted front end: the table's rows are written here, the
// screen's select and window are stood in for, and the maintenance program
// is the recorder of tests/programs/tools in place of bin/quospl.
#include "engine_fixture.h"

#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/access/filedef.h"
#include "data/select.h"
#include "engine/quick_links.h"
#include "engine/quick_links_rows.h"
#include "frontend/scripted/scripted_front_end.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace quo;
using namespace quo::testing;

namespace {

const std::filesystem::path recorder =
    std::filesystem::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "recorder";

class QuickLinks : public EngineTest {
protected:
    scripted_front_end fe;
    uint32_t code = 0, line = 0, cust = 0, ocode = 0, orders = 0, plain = 0, pcode = 0;
    select_rec select;
    sel_node node;
    activation screen_activation;
    std::filesystem::path cwd;

    void SetUp() override
    {
        EngineTest::SetUp();
        reset_quick_links();
        std::filesystem::create_directories(dir / "data");
        std::filesystem::create_directories(dir / "sysinfo");
        platform::unset_env("QUODATABASE");
        code = b.field("code", 4, 'A');
        line = b.field("line", make_type_word(tw_integer, 4, 0), 'N');
        cust = b.object("cust", 'I', "/data/acme/cust", {code, line});
        b.key(cust, {code, line});
        ocode = b.field("ocode", 4, 'A');
        orders = b.object("orders", 'I', "/data/acme/orders", {ocode});
        b.key(orders, {ocode});
        pcode = b.field("pcode", 60, 'A');
        plain = b.object("plain", 'I', "plain", {pcode});
        b.key(plain, {pcode});
        run();
        ASSERT_FALSE(ended) << captured();
        go_interactive(fe);
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(cwd);
        rs().current_activation = nullptr;
        reset_quick_links();
        end_interactive();
        EngineTest::TearDown();
    }

    // The scrolled screen of an object: its select's primary node and the
    // activation's window.
    select_rec* screen_of(uint32_t object)
    {
        node = sel_node();
        node.object = object;
        select = select_rec();
        select.nodes = &node;
        screen_activation.window = new_window(nullptr, 0, 20, 80, 0, 0);
        screen_activation.select = &select;
        rs().current_activation = &screen_activation;
        return &select;
    }
    win_rec* window() { return static_cast<win_rec*>(screen_activation.window); }

    // The Quick Links table with its rows (data area, table, key).
    void links(std::initializer_list<quick_link> rows) { write_quick_links((dir / "sysinfo" / "QLINKS0").string(), rows); }
    void set_record(const std::string& c, int l)
    {
        std::memset(rs().data + b.value_offset(code), ' ', 4);
        std::memcpy(rs().data + b.value_offset(code), c.data(), c.size());
        store_field_number(l, u16_at(b.at(line), op_field::type_word), rs().data + b.value_offset(line));
        info_of(cust).flags &= ~(objf::at_start | objf::at_end);
    }
    std::string record_text(uint32_t object, int at, int len)
    {
        const auto* rec = static_cast<const char*>(info_of(object).quick_links[0]);
        return rec ? std::string(rec + at, size_t(len)) : "<none>";
    }
    std::string recorded()
    {
        std::ifstream f(dir / "recorded.txt");
        std::stringstream s;
        s << f.rdbuf();
        std::string t = s.str();
        for (char& ch : t)
            if (ch == '\0') ch = '|';
        return t;
    }
};

TEST_F(QuickLinks, TheRecordOnTheScreenIsLookedUpByItsKey)
{
    links({{"acme", "cust", "C001/12"}, {"acme", "cust", "C003/1"}, {"other", "cust", "C002/1"}});
    select_rec* s = screen_of(cust);
    set_record("C001", 12);
    EXPECT_EQ(load_quick_links(s, 0, false), 1);
    EXPECT_EQ(record_text(cust, ql::data_area, 6), "acme  ");
    EXPECT_EQ(record_text(cust, ql::table, 6), "cust  ");
    EXPECT_EQ(record_text(cust, ql::key, 9), "C001/12  ");
    EXPECT_TRUE(window()->flags & win_flag::offers_quick_links);
    EXPECT_TRUE(window()->flags & win_flag::quick_links);
    // A record without links (another data area has one of its key).
    set_record("C002", 1);
    EXPECT_EQ(load_quick_links(s, 0, false), 0);
    EXPECT_FALSE(window()->flags & win_flag::quick_links);
    EXPECT_EQ(info_of(cust).quick_links_state, 1);
}

TEST_F(QuickLinks, AnImpliedEntryGivesEveryRecordLinks)
{
    links({{"acme", "orders", ql::implied}});
    select_rec* s = screen_of(orders);
    EXPECT_EQ(load_quick_links(s, 0, false), 1);
    EXPECT_EQ(info_of(orders).quick_links_state, -1);
    // With the table closed, a lookup still answers: no read is made.
    close_quick_links();
    quick_links().disabled = false;
    std::filesystem::remove(dir / "data" / "quolan.db");
    EXPECT_EQ(load_quick_links(s, 0, false), 1);
    EXPECT_EQ(quick_links().handle, -1);
}

TEST_F(QuickLinks, KeysAndDataAreasAsTheTableHoldsThem)
{
    links({});
    select_rec* s = screen_of(plain);
    std::memset(rs().data + b.value_offset(pcode), 'k', 60);
    load_quick_links(s, 0, true);
    EXPECT_EQ(record_text(plain, ql::data_area, ql::data_area_len), std::string(30, ' ')) << "no directory";
    EXPECT_EQ(record_text(plain, ql::key, ql::key_len), std::string(50, 'k')) << "a key text is cut at 50";
}

TEST_F(QuickLinks, MaintainingStartsTheProgramAndLooksAgain)
{
    // An object without any links: the maintenance program gets the
    // record's key, and the state is looked up again afterwards.
    links({});
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(recorder, dir / "bin" / "quospl");
    select_rec* s = screen_of(cust);
    set_record("C001", 12);
    EXPECT_EQ(load_quick_links(s, 0, false), 0);
    EXPECT_EQ(info_of(cust).quick_links_state, 0);
    EXPECT_EQ(do_special_key(-44), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "recorded.txt")) << "nothing to show";
    EXPECT_EQ(do_special_key(-45), 0);
    EXPECT_EQ(recorded(), "quicklinks|-maint|acme|cust|C001/12|");
    // Maintaining may have added links: the object now counts as having some,
    // and the record was looked up again (none here).
    EXPECT_EQ(info_of(cust).quick_links_state, 1);
    EXPECT_FALSE(window()->flags & win_flag::quick_links);
}

TEST_F(QuickLinks, AFailedOpenStopsTheLookupsUntilTheMaintainKey)
{
    select_rec* s = screen_of(cust);
    set_record("C001", 12);
    EXPECT_EQ(load_quick_links(s, 0, false), 0);
    EXPECT_TRUE(quick_links().disabled);
    links({{"acme", "cust", "C001/12"}});
    EXPECT_EQ(load_quick_links(s, 0, false), 0) << "no further lookup";
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(recorder, dir / "bin" / "quospl");
    do_special_key(-45);
    EXPECT_FALSE(quick_links().disabled);
    EXPECT_EQ(load_quick_links(s, 0, false), 1);
}

}  // namespace
