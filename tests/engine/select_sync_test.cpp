// A running screen's FOR UPDATE select kept in step with the records the
// program inserts, updates and deletes: its sort file follows, its scroll
// log marks a deleted row gone, and a new row asks for a refresh.
#include "select_fixture.h"

#include "data/fields.h"
#include "data/scroll_log.h"
#include "data/select_sync.h"

using namespace quo;
using namespace quo::testing;

namespace {

select_rec* g_screen_select = nullptr;
bool g_refresh = false;

class ScreenSelect : public SelectTest {
protected:
    uint32_t k = 0, n = 0, item = 0, def = 0, from = 0, ek = 0, en = 0;
    select_rec* s = nullptr;

    // item (k, n) with k = 1..5 and n = 10 k; the screen's select reads
    // k and n WHERE n < 100, ordered by n when ordered.
    void make(kind_of_object kind, bool ordered)
    {
        use_backend(kind);
        if (IsSkipped()) return;
        k = b.field("k", digits_4, 'N');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, n}, {{k}});
        fill(item, {k, n}, {{"1", "10"}, {"2", "20"}, {"3", "30"}, {"4", "40"}, {"5", "50"}});
        def = b.select_def(select_def::flag_screen | select_def::flag_for_update);
        from = b.from(def, item);
        ek = b.entry(def, k, from, sel_field::flag_selected);
        en = b.entry(def, n, from, sel_field::flag_selected);
        chain where;
        compare_entry(where, en, 100, cmp_less);
        b.where(def, where);
        if (ordered) b.order_by(def, {en});
        b.finish_select(def);
        run();
        ASSERT_FALSE(ended) << captured();
        s = new_select(def, nullptr, true);
        ASSERT_NE(s, nullptr);
        g_screen_select = s;
        g_refresh = false;
        sel_hooks().screen_select = [] { return g_screen_select; };
        select_sync().set_refresh = [](bool on) { g_refresh = on; };
        select_sync().refresh_marked = [] { return g_refresh; };
    }
    void TearDown() override
    {
        if (s) free_select(s);
        s = nullptr;
        g_screen_select = nullptr;
        sel_hooks().screen_select = nullptr;
        reset_select_sync();
        SelectTest::TearDown();
    }
    // Stands the screen on row number i (from 1) of the select.
    void stand_on(int i)
    {
        open_select(s, 0, 0, 1);
        for (int j = 0; j < i; ++j) ASSERT_EQ(fetch_select(s, seld::next), 0);
        load_sel_row(s);
    }
    // The k of every row, in the select's order, from its start.
    std::vector<double> rows()
    {
        std::vector<double> out;
        open_select(s, 0, 0, 1);
        while (fetch_select(s, seld::next) == 0) {
            out.push_back(row_k());
        }
        return out;
    }
    double row_k()
    {
        for (sel_item* i = s->items; i; i = i->next)
            if (i->entry == ek) {
                double v;
                load_field_number(s->buffer + i->buf_offset, i->type_word, &v);
                return v;
            }
        return -1;
    }
    void set_n(double v)
    {
        store_value_number(v, u16_at(b.at(n), op_field::type_word), object_record(item) + rec_offs(item, n));
    }
};

TEST_F(ScreenSelect, AnUpdatedRowMovesInTheSortFileOrLeavesIt)
{
    make(kind_of_object::memory, true);
    ASSERT_TRUE(s->flags & selr::sorted);
    stand_on(1);
    set_n(45);  // still passes: now between rows 4 and 5
    ASSERT_EQ(update_in_select(item, 0, 0), 0) << iserrno;
    EXPECT_EQ(rows(), (std::vector<double>{2, 3, 4, 1, 5}));
    stand_on(2);  // k = 3
    set_n(300);   // fails the WHERE: the screen no longer shows it
    ASSERT_EQ(update_in_select(item, 0, 0), 0);
    EXPECT_EQ(rows(), (std::vector<double>{2, 4, 1, 5}));
    EXPECT_EQ(captured().find("WARNING"), std::string::npos) << captured();
}

TEST_F(ScreenSelect, ADeletedRowLeavesTheSortFileAndANewRowAsksForARefresh)
{
    make(kind_of_object::memory, true);
    stand_on(3);  // k = 3
    ASSERT_EQ(delete_in_select(item), 0);
    EXPECT_EQ(get_sel_status(s), sel_no_current_row);
    EXPECT_EQ(rows(), (std::vector<double>{1, 2, 4, 5}));
    EXPECT_FALSE(g_refresh);

    // A new row cannot be placed in the sort file.
    double v = 6;
    store_value_number(v, u16_at(b.at(k), op_field::type_word), object_record(item) + rec_offs(item, k));
    set_n(60);
    ASSERT_EQ(insert_in_select(item), 0);
    EXPECT_TRUE(g_refresh);
    EXPECT_EQ(rows(), (std::vector<double>{1, 2, 4, 5}));

    // Deleting twice while the refresh is pending warns of nothing.
    stand_on(1);
    ASSERT_EQ(delete_in_select(item), 0);
    read_object(item, recm::next, nullptr, 0);
    ASSERT_EQ(delete_in_select(item), 0);
    EXPECT_EQ(captured().find("WARNING"), std::string::npos) << captured();
}

TEST_F(ScreenSelect, AFailedChangeLeavesTheSelectAlone)
{
    make(kind_of_object::memory, true);
    stand_on(2);
    unlock_object(item);
    info_of(item).flags |= objf::no_current;  // the record operation refuses
    EXPECT_LT(update_in_select(item, 0, 0), 0);
    EXPECT_LT(delete_in_select(item), 0);
    EXPECT_NE(get_sel_status(s), sel_no_current_row);
    EXPECT_EQ(rows(), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(ScreenSelect, ADeletedRowOfTheScrollLogIsPassedWhenPagingBack)
{
    make(kind_of_object::sqlite, false);
    if (IsSkipped()) return;
    ASSERT_NE(s->log, nullptr);
    stand_on(3);
    ASSERT_EQ(delete_in_select(item), 0);
    ASSERT_EQ(fetch_select(s, seld::next), 0);  // k = 4
    ASSERT_EQ(fetch_select(s, seld::previous), 0);
    EXPECT_EQ(row_k(), 2);
}

}  // namespace
