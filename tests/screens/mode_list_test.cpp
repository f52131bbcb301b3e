// The mode list of a unit: which modes a screen allows, the first current
// mode, the modes a DO passes or the caller's mode that SAME inherits.
#include "engine/engine_fixture.h"

#include "base/builtins.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/windows.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/calls.h"
#include "frontend/scripted/scripted_front_end.h"
#include "screens/entries.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"
#include "screens/unit_windows.h"

using namespace quo;
using namespace quo::testing;

namespace {

// Mode records on the program's chain and lists of them.
class ModeTables : public EngineTest {
protected:
    uint32_t last_mode = 0;

    uint32_t mode(const std::string& word, uint16_t flags, const chain& when = {}, int security = 0)
    {
        const uint32_t m = b.alloc(mode_record::size);
        set_u24(b.at(m), mode_record::name, b.text(word));
        set_u24(b.at(m), mode_record::prompt, b.text_value(word).first);
        set_u16(b.at(m), mode_record::flags, flags);
        set_u24(b.at(m), mode_record::when, when.first);
        b.at(m)[mode_record::security] = uint8_t(security);
        if (last_mode)
            set_u24(b.at(last_mode), mode_record::next, m);
        else
            set_u24(b.at(0), op_table_header::first_mode, m);
        last_mode = m;
        return m;
    }
    // A list of modes (6-byte entries).
    uint32_t list(std::initializer_list<uint32_t> modes)
    {
        uint32_t first = 0, previous = 0;
        for (uint32_t m : modes) {
            const uint32_t e = b.alloc(list_entry::size);
            set_u24(b.at(e), list_entry::item, m);
            if (previous)
                set_u24(b.at(previous), list_entry::next, e);
            else
                first = e;
            previous = e;
        }
        return first;
    }
};

class ModeList : public ModeTables {
protected:
    activation caller, callee;

    uint32_t screen(uint16_t kind_flags = 0, uint32_t primary = 0)
    {
        const uint32_t u = b.unit("scr", proc_header::kind_screen);
        set_u16(b.at(u), proc_header::unit_flags, proc_header::kind_screen | kind_flags);
        set_u24(b.at(u), proc_header::primary_object, primary);
        return u;
    }
    // The table loaded, the unit entered from main.
    void enter(uint32_t unit, uint16_t call_flags = 0, uint32_t modes = 0)
    {
        run();
        ASSERT_FALSE(ended) << captured();
        caller.unit = main_unit;
        callee.unit = unit;
        callee.previous = &caller;
        rs().current_activation = &caller;
        init_screen_modes(main_unit, 0, 0, 0);
        rs().current_activation = &callee;
        init_screen_modes(unit, call_flags, modes, 0);
    }
    void TearDown() override
    {
        rs().current_activation = nullptr;
        for (activation* a : {&callee, &caller})
            if (a->screen_state) free_screen_act(a);
        EngineTest::TearDown();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        const screen_act* st = find_screen_of(&callee);
        for (const mode_entry* m = st ? st->modes : nullptr; m; m = m->next) out.push_back(m->name);
        return out;
    }
    std::string current() const
    {
        const screen_act* st = find_screen_of(&callee);
        return st && st->current_mode ? st->current_mode->name : "";
    }
};

TEST_F(ModeList, AScreenKeepsOnlyTheModesItAllows)
{
    const uint32_t item = b.object("item", 'M', "item", {b.field("k", int_4, 'N')});
    login().security_level = 5;
    chain never;
    b.number(never, 0);
    const uint32_t modes = list({mode("next-scr", 0x4080), mode("find", 0x4010), mode("next", 0x4020),
                                 mode("entry", 0x4002), mode("secret", 0x4004, {}, 9),
                                 mode("later", 0x4005, never)});
    const uint32_t unit = screen(0, item);
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({mode("entry", 0x4002)}));
    set_u24(b.at(unit), proc_header::allowed_modes, modes);
    enter(unit);
    // NEXT-SCR needs a review area, "secret" a level of 9; a false WHEN
    // keeps its mode in the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"find", "next", "entry", "later"}));
    // The first mode that does more than step through the list.
    EXPECT_EQ(current(), "find");
    EXPECT_TRUE(callee.flags & act_has_find);
    EXPECT_TRUE(callee.flags & act_may_change);
}

TEST_F(ModeList, ModesWithAFalseWhenOnlyGiveNoList)
{
    chain never;
    b.number(never, 0);
    const uint32_t unit = screen();
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({mode("entry", 0x4002)}));
    set_u24(b.at(unit), proc_header::allowed_modes, list({mode("later", 0x4002, never)}));
    enter(unit);
    EXPECT_TRUE(names().empty());
}

TEST_F(ModeList, ADoGivesItsModesOrTheCallersMode)
{
    const uint32_t entry = mode("entry", 0x4002), correct = mode("correct", 0x4004), show = mode("~-show", 0x1000);
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({entry, correct}));
    const uint32_t unit = screen();
    set_u24(b.at(unit), proc_header::allowed_modes, list({entry}));
    const uint32_t passed = list({show, correct});
    enter(unit, 0, passed);
    // The DO's list, SHOW not taken for the first current mode.
    EXPECT_EQ(names(), (std::vector<std::string>{"~-show", "correct"}));
    EXPECT_EQ(current(), "correct");

    // SAME: the caller's current mode and the modes after it.
    free_screen_act(&callee);
    screen_of(&caller)->current_mode = screen_of(&caller)->modes->next;  // correct
    rs().current_activation = &callee;
    init_screen_modes(unit, mode_call::inherit, 0, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"correct"}));

    // SHOW (call flag 0x1000): no modes at all.
    free_screen_act(&callee);
    init_screen_modes(unit, mode_call::no_modes, passed, 0);
    EXPECT_TRUE(names().empty());
}

// An ended activation's state is kept for the next one with the fast forms
// on: nothing the first left in it may reach the second, whichever path.
TEST_F(ModeList, AStateLeftByAnEndedUnitStartsTheNextOneClean)
{
    const uint32_t entry = mode("entry", 0x4002), correct = mode("correct", 0x4004);
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({entry}));
    const uint32_t unit = screen();
    set_u24(b.at(unit), proc_header::allowed_modes, list({entry, correct}));
    const uint32_t shorter = list({correct});
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast forms" : "reference path");
        enter(unit);
        rs().fast_forms = fast;
        screen_act* st = screen_of(&callee);
        st->modes->label = "Changed";
        st->modes->has_label = true;
        st->modes->button_row = 4;
        st->modes->name = std::string(40, 'x');  // past the short-string storage
        st->sort_keys.push_back(sort_column{7, 0});
        st->column_filters.emplace_back();
        st->owns_window = true;
        st->scroll_row = 3;
        free_screen_act(&callee);
        // The next unit has one mode fewer.
        init_screen_modes(unit, 0, shorter, 0);
        EXPECT_EQ(names(), (std::vector<std::string>{"correct"}));
        st = screen_of(&callee);
        EXPECT_FALSE(st->modes->has_label);
        EXPECT_TRUE(st->modes->label.empty());
        EXPECT_EQ(st->modes->button_row, 0);
        EXPECT_EQ(st->modes->next, nullptr);
        EXPECT_EQ(st->mode_block.size(), 1u);
        EXPECT_TRUE(st->sort_keys.empty());
        EXPECT_TRUE(st->column_filters.empty());
        EXPECT_FALSE(st->owns_window);
        EXPECT_EQ(st->scroll_row, -1);
        // And the full list again, built into the kept entries.
        free_screen_act(&callee);
        init_screen_modes(unit, 0, 0, 0);
        EXPECT_EQ(names(), (std::vector<std::string>{"entry", "correct"}));
        EXPECT_EQ(current(), "entry");
        free_screen_act(&callee);
        free_screen_act(&caller);
        rs().fast_forms = true;
    }
}

TEST_F(ModeList, PromptForSearchStartsOnTheFirstMode)
{
    const uint32_t item = b.object("item", 'M', "item", {b.field("k", int_4, 'N')});
    const uint32_t unit = screen(0x0800, item);
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({mode("entry", 0x4002)}));
    set_u24(b.at(unit), proc_header::allowed_modes, list({mode("next", 0x4020), mode("correct", 0x4005)}));
    enter(unit);
    EXPECT_EQ(current(), "next");
}

// A leaf's call, which makes no activation, does to its caller's window
// and callers what the deferred entry does (the window's flags, each
// caller told a unit drew in its window: a deferred one by its bits, a
// made one in its state), and is refused where that entry is: SAME, a
// caller without a window. On the way back to a caller that stops the
// exit-all state (F8) both end it.
TEST_F(ModeList, ALeafsEntryLendsTheCallersWindowAsTheDeferredEntryDoes)
{
    const uint32_t unit = b.unit("leaf");
    set_u16(b.at(main_unit), proc_header::unit_flags,
            u16_at(b.at(main_unit), proc_header::unit_flags) | proc_header::unit_stop_exit_all);
    run();
    ASSERT_FALSE(ended) << captured();
    win_rec window;
    activation inner;  // the caller, its state deferred, under caller's made one
    inner.unit = main_unit;
    inner.previous = &caller;
    inner.program = rs().current;
    caller.unit = main_unit;
    caller.program = rs().current;
    caller.window = inner.window = &window;
    screen_of(&caller);
    const uint32_t flags = entry_deferrable(unit);
    ASSERT_NE(flags, 0u);
    struct seen {
        uint32_t window_flags;
        uint16_t inner_bits;
        bool caller_told;
        bool operator==(const seen&) const = default;
    };
    const auto fresh = [&] {
        window.flags = 0;
        inner.deferred_entry = deferred::pending;
        screen_of(&caller)->window_lent = false;
    };
    const auto now = [&] { return seen{window.flags, inner.deferred_entry, screen_of(&caller)->window_lent}; };
    fresh();
    callee = activation();
    callee.unit = unit;
    callee.previous = &inner;
    callee.program = rs().current;
    ASSERT_TRUE(enter_unit_deferred(&callee, 0, flags, false));
    const seen deferred_entry = now();
    fresh();
    ASSERT_TRUE(enter_leaf(&inner, rs().current, 0, flags));
    EXPECT_EQ(now(), deferred_entry);
    ASSERT_TRUE(enter_leaf(&inner, rs().current, 0, flags));  // made again, it changes nothing
    EXPECT_EQ(now(), deferred_entry);
    EXPECT_TRUE(deferred_entry.caller_told);
    EXPECT_NE(deferred_entry.inner_bits & deferred::window_lent, 0);
    fresh();
    EXPECT_FALSE(enter_leaf(&inner, rs().current, mode_call::inherit, flags));
    inner.window = nullptr;
    EXPECT_FALSE(enter_leaf(&inner, rs().current, 0, flags));
    EXPECT_EQ(now(), (seen{0, deferred::pending, false}));  // neither did anything
    inner.window = &window;
    for (const bool leaf : {false, true}) {
        messages_state().no_input_mode = -1;
        rs().unit_ended_exit_all = 0;
        if (leaf)
            leave_leaf(&inner);
        else
            close_unit_window(&callee);
        EXPECT_EQ(messages_state().no_input_mode, 0) << leaf;
        EXPECT_EQ(rs().unit_ended_exit_all, 1) << leaf;
    }
    free_screen_act(&callee);
    free_screen_act(&caller);
}

// Units called in a loop, whose screen entry the fast forms leave to the
// first use of their state, against the reference path: what each reads of
// its modes (mode_name, screen_mode) before and after it calls others, what
// a unit it calls plainly or with SAME finds, the same unit called with
// SHOW (no modes, nor for its callees), and a unit without modes of its
// own; and a leaf (fast assignments only) called plainly and with SAME.
// Every stored byte must be the same both ways.
class CalledModes : public ModeTables {
protected:
    scripted_front_end fe;

    void TearDown() override
    {
        end_interactive();
        EngineTest::TearDown();
    }
    // field = a built-in without arguments.
    void assign_builtin(chain& c, uint32_t field, uint16_t code)
    {
        chain call;
        const uint32_t op = b.emit(call, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, code);
        b.assign(c, field, call);
    }
    // The loop of body: while condition, DO k parameters i returning
    // tripled, the same with SAME returning same_tripled, i = i + 1.
    void call_twice_a_pass(chain& condition, chain& loop, uint32_t i, uint32_t k, uint32_t tripled,
                           uint32_t same_tripled)
    {
        chain step, next, k_arg, same_arg;
        b.push(k_arg, i);
        b.do_op(loop, k, {k_arg}, {tripled});
        b.push(same_arg, i);
        set_u16(b.at(b.do_op(loop, k, {same_arg}, {same_tripled})), op_args::do_unit::flags, do_same);
        b.push(next, i), b.number(next, 1), b.emit(next, op_add);
        b.assign(step, i, next);
        b.while_op(body, condition, loop, step);
    }
    // k(x) returning y: total = total + x, y = x * 3; decoded into the
    // region of a loop that calls it.
    uint32_t adding_unit(uint32_t total)
    {
        const uint32_t k = b.unit("k");
        const uint32_t kx = b.local_field(k, "x", int_4, 'N'), ky = b.local_field(k, "y", int_4, 'N');
        b.add_param(k, kx);
        b.add_returning(k, ky);
        chain kb, add, times;
        b.push(add, total), b.push(add, kx), b.emit(add, op_add);
        b.assign(kb, total, add);
        b.push(times, kx), b.number(times, 3), b.emit(times, op_multiply);
        b.assign(kb, ky, times);
        b.set_chain(k, proc_header::detail_chain, kb);
        return k;
    }
    std::vector<uint8_t> run_with(bool fast)
    {
        reset_for_next_run(fast);
        end_interactive();
        run_hook = [this] {
            go_interactive(fe);
            register_screens();
        };
        run();
        EXPECT_FALSE(ended) << captured();
        return tops.back()->data;
    }
};

TEST_F(CalledModes, UnitsCalledInALoopSeeTheModesTheirEntryGivesBothWays)
{
    const uint32_t entry = mode("entry", 0x4002), correct = mode("correct", 0x4005), find = mode("find", 0x4010);
    const uint32_t show = mode("~-show", 0x1000);
    set_u24(b.at(main_unit), proc_header::allowed_modes, list({entry, correct}));
    const uint16_t mode_name = builtin_code("mode_name"), screen_mode = builtin_code("screen_mode");

    // q and s return the name of their current mode.
    uint32_t units[2], names[2];
    for (int n = 0; n < 2; ++n) {
        units[n] = b.unit(n ? "s" : "q");
        set_u24(b.at(units[n]), proc_header::allowed_modes, n ? list({correct, entry}) : list({find}));
        names[n] = b.local_field(units[n], "t", 8, 'A');
        b.add_returning(units[n], names[n]);
        chain c;
        assign_builtin(c, names[n], mode_name);
        b.set_chain(units[n], proc_header::detail_chain, c);
    }
    const uint32_t q = units[0], s = units[1];
    // p: its mode, q's, s's by SAME, its mode code and its mode again.
    const uint32_t p = b.unit("p");
    set_u24(b.at(p), proc_header::allowed_modes, list({correct, entry}));
    std::vector<uint32_t> got;
    for (const char* n : {"r1", "r2", "r3", "r5"}) got.push_back(b.local_field(p, n, 8, 'A'));
    const uint32_t code = b.local_field(p, "r4", int_4, 'N');
    for (uint32_t f : {got[0], got[1], got[2], code, got[3]}) b.add_returning(p, f);
    chain pb;
    assign_builtin(pb, got[0], mode_name);
    b.do_op(pb, q, {}, {got[1]});
    set_u16(b.at(b.do_op(pb, s, {}, {got[2]})), op_args::do_unit::flags, do_same);
    assign_builtin(pb, code, screen_mode);
    assign_builtin(pb, got[3], mode_name);
    b.set_chain(p, proc_header::detail_chain, pb);
    // e has no modes of its own: q finds none.
    const uint32_t e = b.unit("e");
    const uint32_t e_got = b.local_field(e, "r", 8, 'A');
    b.add_returning(e, e_got);
    chain eb;
    b.do_op(eb, q, {}, {e_got});
    b.set_chain(e, proc_header::detail_chain, eb);

    std::vector<uint32_t> plain, shown;
    for (int n = 0; n < 4; ++n) plain.push_back(b.field("plain" + std::to_string(n), 8, 'A'));
    for (int n = 0; n < 4; ++n) shown.push_back(b.field("shown" + std::to_string(n), 8, 'A'));
    const uint32_t plain_code = b.field("plain_code", int_4, 'N'), shown_code = b.field("shown_code", int_4, 'N');
    const uint32_t no_modes = b.field("no_modes", 8, 'A'), i = b.field("i", int_4, 'N');
    chain condition, loop;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 4), b.compare(condition, cmp_less | cmp_equal);
    b.do_op(loop, p, {}, {plain[0], plain[1], plain[2], plain_code, plain[3]});
    const uint32_t shown_do = b.do_op(loop, p, {}, {shown[0], shown[1], shown[2], shown_code, shown[3]});
    set_u16(b.at(shown_do), op_args::do_unit::flags, do_show);
    set_u24(b.at(shown_do), op_args::do_unit::modes, list({show}));
    b.do_op(loop, e, {}, {no_modes});
    // k(x) returning y: y = x * 3, a leaf.
    const uint32_t k = b.unit("k");
    const uint32_t kx = b.local_field(k, "x", int_4, 'N'), ky = b.local_field(k, "y", int_4, 'N');
    b.add_param(k, kx);
    b.add_returning(k, ky);
    chain kb, times;
    b.push(times, kx), b.number(times, 3), b.emit(times, op_multiply);
    b.assign(kb, ky, times);
    b.set_chain(k, proc_header::detail_chain, kb);
    const uint32_t tripled = b.field("tripled", int_4, 'N'), same_tripled = b.field("same_tripled", int_4, 'N');
    call_twice_a_pass(condition, loop, i, k, tripled, same_tripled);

    const std::vector<uint8_t> reference = run_with(false);
    const std::vector<uint8_t> fast = run_with(true);
    EXPECT_EQ(fast, reference);
    EXPECT_EQ(tops.back()->ops.units.size(), 5u);  // the calls took their decoded form
    for (const auto& [unit, plan] : tops.back()->ops.units) {  // with their entry left to first use
        EXPECT_TRUE(plan.deferrable() && plan.window_flags != 0) << unit;
        EXPECT_EQ(plan.leaf, unit == k ? unit_plan::leaf_yes : unit_plan::leaf_no) << unit;
    }
    // k's calls begun as a leaf's (its first decoded into the loop's
    // region), SAME's going on with its activation's whole entry.
    EXPECT_EQ(tops.back()->ops.leaf_calls, 8u);
    EXPECT_EQ(number(tripled), 12);
    EXPECT_EQ(number(same_tripled), 12);
    // Every DO but the one with a mode list took its light call (SAME's
    // with the whole entry).
    ASSERT_EQ(tops.back()->ops.do_forms.size(), 8u);
    for (const auto& [offset, form] : tops.back()->ops.do_forms)
        EXPECT_EQ(form.site != nullptr, offset != shown_do) << offset;
    const std::vector<std::string> want = {"correct ", "find    ", "correct ", "correct "};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(text(plain[n]), want[n]) << n;
        EXPECT_EQ(text(shown[n]), "show    ") << n;
    }
    EXPECT_EQ(number(plain_code), double(correct));
    EXPECT_EQ(number(shown_code), -1);
    EXPECT_EQ(text(no_modes), "show    ");
}

// A unit of a field of the data area and its own, called in a loop's
// region, is decoded into it; called with SAME the screens refuse the
// leaf's entry at the decoded call's end, which then puts back what it
// stored and makes the ordinary call: the field is added to once a call,
// the same bytes both ways.
TEST_F(CalledModes, ADecodedCallWhoseEntryIsRefusedMakesTheOrdinaryCall)
{
    const uint32_t total = b.field("total", int_4, 'N'), i = b.field("i", int_4, 'N');
    const uint32_t tripled = b.field("tripled", int_4, 'N'), same_tripled = b.field("same_tripled", int_4, 'N');
    const uint32_t k = adding_unit(total);
    chain condition, loop;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 5), b.compare(condition, cmp_less | cmp_equal);
    call_twice_a_pass(condition, loop, i, k, tripled, same_tripled);

    const std::vector<uint8_t> reference = run_with(false);
    const std::vector<uint8_t> fast = run_with(true);
    EXPECT_EQ(fast, reference);
    EXPECT_EQ(number(total), 2 * 15);
    EXPECT_EQ(number(same_tripled), 15);
    const op_cache& c = tops.back()->ops;
    ASSERT_EQ(c.regions.size(), 1u);
    EXPECT_EQ(c.regions[0]->inlined.size(), 2u);  // both decoded into the loop's region
    EXPECT_EQ(c.inline_calls, 5u);  // the first DO's calls, k's first too; SAME's none
}

// A decoded call repeated in a loop's region leaves out the screens'
// leave only while nothing has run outside the region since the call
// before: a routine run through the executor every third pass turns the
// exit-all state on (as a window closed during input does), and the
// decoded call after it, back in main, which stops that state, ends it
// each time, both ways.
TEST_F(CalledModes, ADecodedCallAfterAStatementOutsideItsRegionEndsTheExitAllState)
{
    static int still_on, turned_on;
    set_builtin_handler(builtin_code("exit_status"), [](int argc) {
        still_on += messages_state().no_input_mode < 0;
        ++turned_on;
        messages_state().no_input_mode = -1;
        result_number(argc, 0);
    });
    set_u16(b.at(main_unit), proc_header::unit_flags,
            u16_at(b.at(main_unit), proc_header::unit_flags) | proc_header::unit_stop_exit_all);
    const uint32_t total = b.field("total", int_4, 'N'), i = b.field("i", int_4, 'N');
    const uint32_t tripled = b.field("tripled", int_4, 'N'), s = b.field("s", int_4, 'N');
    const uint32_t k = adding_unit(total);
    // while i <= 9: DO k parameters i returning tripled; IF i % 3 = 0:
    // s = s + exit_status(); i = i + 1.
    chain condition, loop, arg, third, status, step, next;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 9), b.compare(condition, cmp_less | cmp_equal);
    b.push(arg, i);
    b.do_op(loop, k, {arg}, {tripled});
    b.push(third, i), b.number(third, 3), b.emit(third, op_remainder), b.number(third, 0), b.compare(third, cmp_equal);
    const uint32_t branch = b.if_op(loop, third);
    b.push(status, s);
    const uint32_t call = b.emit(status, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, builtin_code("exit_status"));
    b.emit(status, op_add);
    b.else_after(branch, b.assign(loop, s, status));
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(step, i, next);
    b.while_op(body, condition, loop, step);

    std::vector<std::vector<uint8_t>> runs;
    for (const bool fast : {false, true}) {
        still_on = turned_on = 0;
        runs.push_back(run_with(fast));
        EXPECT_EQ(still_on, 0) << fast;  // each ended by the decoded call after it
        EXPECT_EQ(turned_on, 3) << fast;
        EXPECT_EQ(rs().unit_ended_exit_all, 1) << fast;
    }
    messages_state().no_input_mode = 0;
    reset_builtin_handlers();
    EXPECT_EQ(runs[1], runs[0]);
    const op_cache& c = tops.back()->ops;
    ASSERT_EQ(c.regions.size(), 1u);
    EXPECT_EQ(c.regions[0]->inlined.size(), 1u);
    EXPECT_EQ(c.inline_calls, 9u);  // k's first too (its verdict found as it began)
}

}  // namespace
