// Units as call_procedure runs them: their parameters, the procedure body
// and the operations that only a field entry hands back.
#include "engine_fixture.h"

#include "engine/executor.h"

using namespace quo;
using namespace quo::testing;

TEST_F(EngineTest, CommandLineNumbersAreReadAsTypedNumbers)
{
    // Grouping separators are skipped; a text that is no number gives 0.
    const uint32_t a = b.local_field(main_unit, "a", num_14_4, 'N');
    const uint32_t c = b.local_field(main_unit, "c", num_14_4, 'N');
    const uint32_t d = b.local_field(main_unit, "d", num_14_4, 'N');
    b.add_param(main_unit, a);
    b.add_param(main_unit, c);
    b.add_param(main_unit, d);
    const uint32_t ga = b.field("ga", num_14_4, 'N');
    const uint32_t gc = b.field("gc", num_14_4, 'N');
    const uint32_t gd = b.field("gd", num_14_4, 'N');
    for (auto [from, to] : {std::pair{a, ga}, {c, gc}, {d, gd}}) {
        chain v;
        b.push(v, from);
        b.assign(body, to, v);
    }
    run({"1,234.5", "-7", "12x"});
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(ga), 1234.5);
    EXPECT_EQ(number(gc), -7);
    EXPECT_EQ(number(gd), 0);
}

TEST_F(EngineTest, InconsistentParameterListsAreMiscellaneousErrors)
{
    // An array parameter takes a whole array field: an expression, or an
    // array of another size, is an internal error of the table.
    struct row {
        const char* what;
        bool array_argument;
        const char* message;
    } rows[] = {
        {"expression for an array", false, "Internal error 1 in load_params"},
        {"array of another size", true, "Internal error 2 in load_params"},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        const uint32_t callee = b.unit("callee");
        b.add_param(callee, b.local_field(callee, "list", int_4, 'N', 3));
        chain arg;
        if (r.array_argument)
            b.push(arg, b.field("other", num_14_4, 'N', 4));
        else
            arg = b.value(5);
        b.do_op(body, callee, {arg});
        run();
        EXPECT_TRUE(ended) << r.what;
        EXPECT_NE(captured().find("***  MISCELLANEOUS ERROR  ***\n" + std::string(r.message)), std::string::npos)
            << r.what << "\n" << captured();
    }
}

TEST_F(EngineTest, AConfirmAnsweredNoEndsTheBodyAndKeepsTheEscape)
{
    engine().run_confirm = [](uint32_t, uint32_t) -> int64_t {
        rs().escape_flag = 1;
        return -2;
    };
    const uint32_t x = b.field("x", int_4, 'N');
    b.emit(body, op_confirm);
    b.assign(body, x, b.value(1));  // after the end of the body's chain: not run
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(x), 0);
    EXPECT_EQ(rs().escape_flag, 1);
    EXPECT_EQ(rs().last_escape, 1);
}

TEST_F(EngineTest, ContinueEntryOutsideAFieldEntryDoesNothing)
{
    const uint32_t x = b.field("x", int_4, 'N');
    b.emit(body, op_continue_entry);
    b.assign(body, x, b.value(1));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(x), 1);
}

TEST_F(EngineTest, TextItemsNeverReachPastTheirText)
{
    // The table's entry gives a length longer than its text: the text ends
    // at its NUL, and what follows it in the code area is not taken.
    const uint32_t abc = b.text("abc");
    b.text("XYZXYZXYZXYZ");
    const uint32_t table = b.alloc(2 * text_item_entry::size);
    const uint32_t entry = table + text_item_entry::size;
    set_u8(b.at(entry), text_item_entry::kind, 'D');
    set_u8(b.at(entry), text_item_entry::length, 200);
    set_u24(b.at(entry), text_item_entry::text, abc);
    const uint32_t t = b.field("t", 10, 'A');
    chain v;
    const uint32_t push = b.emit(v, op_push_text_item);
    set_u16(b.at(push), op_args::text_item::item, 1);
    b.assign(body, t, v);
    set_u24(b.at(0), op_table_header::text_items, table);
    set_u16(b.at(0), op_table_header::text_item_count, 2);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text(t), "abc       ");
}

TEST_F(EngineTest, FieldsOfOneTypeButOtherElementSizesAreCopiedByElement)
{
    // The table gives the callee's returning array 8-byte elements for a
    // 4-character text and the caller's 4-byte ones: the values go over
    // element by element and nothing beyond the caller's array is written.
    const uint32_t callee = b.unit("callee");
    const uint32_t r = b.local_field(callee, "r", 8, 'A', 2);
    set_u16(b.at(r), op_field::type_word, 4);
    b.add_returning(callee, r);
    chain cb, one, two;
    b.number(one, 1);
    b.number(two, 2);
    b.assign(cb, r, b.text_value("abcd"), one);
    b.assign(cb, r, b.text_value("wxyz"), two);
    b.set_chain(callee, proc_header::detail_chain, cb);
    const uint32_t t = b.field("t", 4, 'A', 2);
    const uint32_t guard = b.field("guard", 8, 'A');
    b.do_op(body, callee, {}, {t});
    // SET of a field with 8-byte elements from one of the same type with
    // 4-byte ones: the value is taken, not the 4 bytes beyond the source.
    const uint32_t src = b.field("src", 4, 'A');
    const uint32_t after = b.field("after", 4, 'A');
    const uint32_t u = b.field("u", 8, 'A');
    set_u16(b.at(u), op_field::type_word, 4);
    b.assign(body, src, b.text_value("abcd"));
    b.assign(body, after, b.text_value("WXYZ"));
    chain v;
    b.push(v, src);
    b.assign(body, u, v);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rs().data + b.value_offset(t)), 8), "abcdwxyz");
    EXPECT_EQ(text(guard), "        ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rs().data + b.value_offset(u)), 8), "abcd    ");
}

// The window a unit's corners give, as open_window receives it: corners
// in either order, RELATIVE TO offsets, the customisation's size, and the
// line a window reaching the screen's last line gives up.
TEST_F(EngineTest, UnitWindowsArePlacedFromTheirCorners)
{
    struct placed {
        double top, left, lines, columns;
    };
    static placed got;
    static double custom_lines;
    const struct {
        uint32_t r1, c1, r2, c2, rel_row, rel_col;
        double custom;
        placed want;
    } rows[] = {
        {5, 10, 1, 1, 0, 0, 0, {0, 0, 5, 10}},
        {2, 3, 6, 12, 4, 2, 0, {4, 3, 5, 10}},
        {1, 1, 24, 80, 0, 0, 0, {0, 0, 23, 80}},
        {1, 1, 30, 10, 0, 0, 8, {0, 0, 8, 10}},
    };
    for (const auto& r : rows) {
        SetUp();
        const uint32_t unit = b.unit("w");
        uint8_t* u = b.at(unit);
        set_u24(u, proc_header::window_row1, r.r1);
        set_u24(u, proc_header::window_col1, r.c1);
        set_u24(u, proc_header::window_row2, r.r2);
        set_u24(u, proc_header::window_col2, r.c2);
        set_u24(u, proc_header::relative_row, r.rel_row);
        set_u24(u, proc_header::relative_col, r.rel_col);
        b.do_op(body, unit);
        custom_lines = r.custom;
        engine().custom_window_size = [](activation*, double* lines, double*) { *lines = custom_lines; };
        got = {-1, -1, -1, -1};
        engine().open_window = [](activation* a) {
            got = {a->window_top, a->window_left, a->window_lines, a->window_columns};
        };
        run();
        ASSERT_FALSE(ended) << captured();
        EXPECT_EQ(got.top, r.want.top) << r.r1;
        EXPECT_EQ(got.left, r.want.left) << r.r1;
        EXPECT_EQ(got.lines, r.want.lines) << r.r1;
        EXPECT_EQ(got.columns, r.want.columns) << r.r1;
    }
}

// A unit's values go back after it has stopped being current: when its
// returning list is damaged, the run ends with the table's report and the
// unit is still left whole (its screen state freed), as the unwinding of
// the run would have left it.
TEST_F(EngineTest, AUnitWhoseValuesCannotGoBackIsStillLeftWhole)
{
    static int made, freed;
    made = freed = 0;
    engine().open_window = [](activation* a) {
        a->screen_state = new int(0);
        ++made;
    };
    engine().free_screen_state = [](activation* a) {
        delete static_cast<int*>(a->screen_state);
        ++freed;
    };
    const uint32_t r = b.local_field(main_unit, "r", 4, 'A');
    b.add_returning(main_unit, r);
    set_u24(b.at(u24_at(b.at(main_unit), proc_header::returning)), param_link::field, 0x700000);
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("Internal error in operations table - aborting"), std::string::npos) << captured();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(freed, 1);
}
