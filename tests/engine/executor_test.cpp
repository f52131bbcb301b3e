/*
 * Builds small operations tables by hand, runs them inside the test process and checks the fields,
 * the exit state and the report text they leave. A test declares fields and units on b, strings
 * operations into chains and hangs these on body; run() then links body to the main unit, writes
 * the table, loads it and calls it, so the building has to be finished by then. Values are written
 * in postfix order, operands before their operator. Afterwards number() and text() read fields
 * from the loaded program's data, ended tells whether the run was terminated, and captured() holds
 * what it reported.
 */
#include "engine_fixture.h"

#include "base/dates.h"
#include "base/locale.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/unbuilt.h"

#include <cstring>

using namespace quo;
using namespace quo::testing;

namespace {

// value chain of: left <op> right, from two literal values.
chain arith(op_builder& b, double left, double right, unsigned op)
{
    // The left operand is pushed first, so the operator finds the right one on top of the stack:
    // arith(b, 1, 0, op_divide) is 1 / 0.
    chain c;
    b.number(c, left);
    b.number(c, right);
    b.emit(c, op);
    return c;
}

}  // namespace

TEST_F(EngineTest, ArithmeticAndAssignments)
{
    const uint32_t x = b.field("x", num_14_4, 'N');
    const uint32_t y = b.field("y", num_14_4, 'N');
    const uint32_t q = b.field("q", num_14_4, 'N');
    const uint32_t r = b.field("r", num_14_4, 'N');
    // x = (2 + 3) * 4 - 6 / 3
    chain v;
    // On the stack: 2 and 3 give 5, times 4 gives 20; 6 and 3 give 2; 20 - 2 leaves 18.
    b.number(v, 2);
    b.number(v, 3);
    b.emit(v, op_add);
    b.number(v, 4);
    b.emit(v, op_multiply);
    b.number(v, 6);
    b.number(v, 3);
    b.emit(v, op_divide);
    b.emit(v, op_subtract);
    b.assign(body, x, v);
    // y = -x mod 7 ; q = x (copied byte for byte) ; r = 1 / 0 (the left operand stays)
    chain w;
    // The remainder takes the sign of its left operand: -18 is -2 * 7 - 4, so y becomes -4 and not
    // 3.
    b.push(w, x);
    b.emit(w, op_negate);
    b.number(w, 7);
    b.emit(w, op_remainder);
    b.assign(body, y, w);
    chain c;
    b.push(c, x);
    b.assign(body, q, c);
    // The check for zero divides is not switched on here, so the run goes on and r gets the left
    // operand, 1.
    b.assign(body, r, arith(b, 1, 0, op_divide));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(x), 18);
    EXPECT_EQ(number(y), -4);
    EXPECT_EQ(number(q), 18);
    EXPECT_EQ(number(r), 1);
}

TEST_F(EngineTest, DecimalFieldsHoldTheirStoredBytes)
{
    const uint16_t dec = make_type_word(tw_decimal, 3, 2, true);
    const uint32_t plus = b.field("plus", dec, 'P');
    const uint32_t minus = b.field("minus", dec, 'P');
    b.assign(body, plus, b.value(123.45));
    b.assign(body, minus, b.value(-123.45));
    run();
    ASSERT_FALSE(ended) << captured();
    const uint8_t* p = rs().data + b.value_offset(plus);
    // The digits are stored in pairs, 1 23 45 for 123.45, after a lead byte.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0xC2, 1, 23, 45}));
    const uint8_t* m = rs().data + b.value_offset(minus);
    // A negative value is the complement of the positive one: the lead byte has its bits inverted,
    // 0xC2 to 0x3D, and each pair is taken from 99, so 1, 23, 45 become 98, 76, 54.
    EXPECT_EQ(std::vector<uint8_t>(m, m + 4), (std::vector<uint8_t>{0x3D, 98, 76, 54}));
}

TEST_F(EngineTest, IfElseAndComparisonsWithTheTolerance)
{
    // Near 1, a difference of 0.00000001 still counts as equal while 0.0000001 does not, and the
    // second and third rows show that "equal" and "less" agree on this. Codes can be combined:
    // less with equal is "at most", less with greater is "not equal".
    struct row {
        double left, right;
        uint16_t code;
        double expected;  // 1 when the THEN part ran, 2 for the ELSE part
    } rows[] = {
        {1.00000001, 1.00000002, cmp_equal, 1},
        {1.0, 1.0000001, cmp_equal, 2},
        {1.0, 1.0000001, cmp_less, 1},
        {5, 5, cmp_less | cmp_equal, 1},
        {5, 4, cmp_less | cmp_greater, 1},
        {5, 5, cmp_less | cmp_greater, 2},
    };
    std::vector<uint32_t> results;
    for (const row& r : rows) {
        // Each row has a result field of its own, so one run of one table covers all the rows.
        const uint32_t f = b.field("r" + std::to_string(results.size()), num_14_4, 'N');
        results.push_back(f);
        // IF left <code> right THEN f = 1 ELSE f = 2 END-IF
        chain cond;
        b.number(cond, r.left);
        b.number(cond, r.right);
        b.compare(cond, r.code);
        const uint32_t if_op = b.if_op(body, cond);
        b.assign(body, f, b.value(1));
        // This ends the THEN part by passing over the ELSE part; without it f would always end as
        // 2.
        const uint32_t jump = b.emit(body, op_jump);
        // A false condition goes on after the jump, which is where the ELSE part begins.
        b.else_after(if_op, jump);
        const uint32_t last = b.assign(body, f, b.value(2));
        // The jump goes on after the last assignment, which is the next row's IF, or the end of
        // the chain for the last row.
        b.else_after(jump, last);
    }
    run();
    ASSERT_FALSE(ended) << captured();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(number(results[i]), rows[i].expected) << i;
}

TEST_F(EngineTest, WhileAndRepeatLoops)
{
    const uint32_t i = b.field("i", int_4, 'N');
    const uint32_t sum = b.field("sum", num_14_4, 'N');
    const uint32_t n = b.field("n", int_4, 'N');
    // FOR i = 1 TO 10: sum += i, as the compiler writes it.
    b.assign(body, i, b.value(1));
    // The step is a chain of its own next to the loop's body. The condition is tested once more
    // after i reaches 11, so sum is 55 and i stays at 11.
    chain cond, loop, step;
    b.push(cond, i);
    b.number(cond, 10);
    b.compare(cond, cmp_less | cmp_equal);
    chain add;
    b.push(add, sum);
    b.push(add, i);
    b.emit(add, op_add);
    b.assign(loop, sum, add);
    chain inc;
    b.push(inc, i);
    b.number(inc, 1);
    b.emit(inc, op_add);
    b.assign(step, i, inc);
    b.while_op(body, cond, loop, step);
    // REPEAT n = n + 3 UNTIL n > 10; a BREAK inside a WHILE leaves it.
    chain before;
    chain more;
    b.push(more, n);
    b.number(more, 3);
    b.emit(more, op_add);
    b.assign(before, n, more);
    chain until;
    b.push(until, n);
    b.number(until, 10);
    b.compare(until, cmp_greater);
    // The condition is tested after the body, so n goes 3, 6, 9, 12 and the loop ends with 12, the
    // first value above 10.
    b.repeat_op(body, before, until);
    // The condition is the literal 1 and never turns false, so the BREAK is the only way out; if
    // it failed, the test would not end.
    chain forever = b.value(1), leave;
    b.emit(leave, op_break);
    b.while_op(body, forever, leave);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(sum), 55);
    EXPECT_EQ(number(i), 11);
    EXPECT_EQ(number(n), 12);
}

// A unit that calls itself without end nests until the stack's reserve is
// reached: the run ends with a report naming the cause, not the
// damaged-table message or a fault. (A damaged block that holds itself
// ends the same way: MalformedChainsEndTheRunWithTheirMessages.)
TEST_F(EngineTest, NestingPastTheStackEndsWithItsOwnReport)
{
    b.do_op(body, main_unit);
    run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_NE(captured().find("Procedure calls and blocks nested too deeply ("), std::string::npos)
        << captured().substr(0, 400);
    EXPECT_EQ(captured().find("Internal error in operations table"), std::string::npos);
}

// Every statement whose run time is not built ends the run with a report
// naming it; the loops and program runs do while no area registered them.
TEST_F(EngineTest, StatementsNotBuiltEndTheRunNamingThemselves)
{
    for (unsigned opcode : {unsigned(op_extract), unsigned(op_select), unsigned(op_command), unsigned(op_call),
                            unsigned(op_query)}) {
        // Each opcode gets a fresh builder and an empty body, so the statement tested before is
        // not run again.
        SetUp();
        // The hooks are cleared after SetUp, which registers the engine's own.
        engine().data_loop = nullptr;
        engine().run_program = nullptr;
        b.emit(body, opcode);
        // If the statement before were silently passed over, this EXIT would end the run in the
        // normal way and ended would stay false.
        b.exit_op(body, 0);
        run();
        // This check stops the test before a null name could be joined to the expected message
        // below.
        ASSERT_NE(unbuilt_statement_name(opcode), nullptr) << opcode;
        EXPECT_TRUE(ended) << opcode;
        EXPECT_EQ(status, -1) << opcode;
        EXPECT_NE(captured().find(std::string("Statement not implemented: ") + unbuilt_statement_name(opcode) + "\n"),
                  std::string::npos)
            << captured();
    }
    // A statement that is built has no name here, which is what null stands for.
    EXPECT_EQ(unbuilt_statement_name(op_assign), nullptr);
}

TEST_F(EngineTest, SwitchSelectsTheFirstEqualCase)
{
    const uint32_t r = b.field("r", int_4, 'N');
    const uint32_t t = b.field("t", int_4, 'N');
    // Adds literal values to a CASE. Each new value becomes the head of the case's list, so {3, 2}
    // is linked as 2, then 3; a match with either one selects the case.
    auto case_values = [&](uint32_t case_op, std::initializer_list<double> values) {
        for (double v : values) {
            const uint16_t tw = op_builder::literal_type(v);
            std::vector<uint8_t> stored(type_length(tw));
            store_value_number(v, tw, stored.data());
            const uint32_t cv = b.alloc(8);
            set_u24(b.at(cv), case_value::value, b.bytes_in_code(stored.data(), uint32_t(stored.size())));
            set_u16(b.at(cv), case_value::type_word, tw);
            set_u24(b.at(cv), case_value::next, u24_at(b.at(case_op), op_args::case_op::values));
            set_u24(b.at(case_op), op_args::case_op::values, cv);
        }
    };
    // SWITCH 2.00000001: CASE 1: r = 10  CASE 3 2: r = 20  ELSE r = 30
    const uint32_t sw = b.emit(body, op_switch);
    // The comparison has the same tolerance as in an IF: 2.00000001 differs from 2 by 0.00000001
    // and so selects the second case.
    set_u24(b.at(sw), op_args::switch_op::expression, b.value(2.00000001).first);
    const uint32_t case1 = b.emit(body, op_case);
    case_values(case1, {1});
    b.assign(body, r, b.value(10));
    const uint32_t j1 = b.emit(body, op_jump);
    const uint32_t case2 = b.emit(body, op_case);
    case_values(case2, {3, 2});
    b.assign(body, r, b.value(20));
    const uint32_t j2 = b.emit(body, op_jump);
    const uint32_t else_part = b.assign(body, r, b.value(30));
    // This stands after the whole SWITCH. r = 20 together with t = 1 shows that the selected case
    // passed over the ELSE part and the run went on here.
    b.assign(body, t, b.value(1));
    // The links are filled in last because the operations they point to did not exist when the
    // SWITCH was emitted. The cases form a list of their own, apart from the order of the chain.
    set_u24(b.at(sw), op_args::switch_op::first_case, case1);
    set_u24(b.at(case1), op_args::case_op::next_case, case2);
    set_u24(b.at(sw), op_args::switch_op::no_match, j2);  // no match: the ELSE part
    b.else_after(j1, else_part);                           // the cases end after the ELSE part
    b.else_after(j2, else_part);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(r), 20);
    EXPECT_EQ(number(t), 1);
}

TEST_F(EngineTest, AndOrShortCircuitSkipsTheRightOperand)
{
    // With a zero divide being fatal, x = 0 AND 1 / x = 1 must not divide,
    // and x = 0 OR 1 / x = 1 must not either.
    fatal().zero_divide_check = 1;
    const uint32_t x = b.field("x", int_4, 'N');
    const uint32_t r1 = b.field("r1", int_4, 'N');
    const uint32_t r2 = b.field("r2", int_4, 'N');
    // Builds x = x_equals <logic> 1 / x = 1. Nothing assigns x, so it is 0 and the division would
    // fail if it were reached.
    auto condition = [&](unsigned logic, double x_equals) {
        chain c;
        b.push(c, x);
        b.number(c, x_equals);
        const uint32_t left = b.compare(c, cmp_equal);
        b.number(c, 1);
        b.push(c, x);
        b.emit(c, op_divide);
        b.number(c, 1);
        const uint32_t right = b.compare(c, cmp_equal);
        const uint32_t parent = b.emit(c, logic);
        // The left comparison has to know its AND or OR to be able to skip the right operand: a
        // false left side settles an AND, a true one an OR.
        b.link_parent(left, parent);
        b.link_parent(right, parent);
        return c;
    };
    // IF x = 1 AND ... : false without dividing. IF x = 0 OR ...: true without dividing.
    const uint32_t if1 = b.if_op(body, condition(op_and, 1));
    const uint32_t set1 = b.assign(body, r1, b.value(1));
    // There is no ELSE part, so a false condition simply goes on after the assignment and leaves
    // r1 at 0.
    b.else_after(if1, set1);
    const uint32_t if2 = b.if_op(body, condition(op_or, 0));
    const uint32_t set2 = b.assign(body, r2, b.value(1));
    b.else_after(if2, set2);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(r1), 0);
    EXPECT_EQ(number(r2), 1);
}

TEST_F(EngineTest, ProcedureCallsPassParametersAndReturningValues)
{
    // DO twice PARAMETERS a + 1, 'ab' RETURNING out: twice doubles its number.
    const uint32_t twice = b.unit("twice");
    const uint32_t n = b.local_field(twice, "n", num_14_4, 'N');
    const uint32_t s = b.local_field(twice, "s", 4, 'A');
    const uint32_t doubled = b.local_field(twice, "doubled", num_14_4, 'N');
    // Arguments are matched to parameters by position, so the order of these calls must be that of
    // the argument list in do_op: the number first, then the text.
    b.add_param(twice, n);
    b.add_param(twice, s);
    b.add_returning(twice, doubled);
    chain tb;
    chain dbl;
    b.push(dbl, n);
    b.number(dbl, 2);
    b.emit(dbl, op_multiply);
    b.assign(tb, doubled, dbl);
    // The callee leaves with a status other than 0, so the check at the end can tell its status
    // from the main unit's.
    b.exit_op(tb, 7);
    b.set_chain(twice, proc_header::detail_chain, tb);

    const uint32_t a = b.field("a", num_14_4, 'N');
    const uint32_t out = b.field("out", num_14_4, 'N');
    b.assign(body, a, b.value(20));
    chain arg;
    b.push(arg, a);
    b.number(arg, 1);
    b.emit(arg, op_add);
    // With a = 20 the argument is 21, twice computes 42 in its own field, and the value is handed
    // back to out when the call returns.
    b.do_op(body, twice, {arg, b.text_value("ab")}, {out});
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(out), 42);
    EXPECT_EQ(rs().child_status, 0);  // the main unit's own status, after the callee's 7
}

TEST_F(EngineTest, ValueTextsOfDatesAndTimesReadBackUnderEveryDateOrder)
{
    // Returned values and child arguments travel as texts in the plain
    // layout of their kind and are read back with parse_date and parse_time
    // whatever the locale's date order and separator.
    const struct {
        char order;
        char separator;
        const char* text;
    } orders[] = {{'1', '-', "01-JUN-2001"}, {'2', '-', "01-JUN-2001"}, {'3', '-', "01-JUN-2001"},
                  {'3', '.', "01.JUN.2001"}, {'2', '/', "01/JUN/2001"}};
    for (const auto& o : orders) {
        // Each row starts from the default settings, so nothing of the row before shows through.
        reset_national_settings();
        locale().date_format = o.order;
        locale().date_separator = o.separator;
        push_number(37041, 'D');
        const std::string text = eval_text(0);
        // The date order changes nothing: the day, the month's name and the year come in the same
        // places under orders 1, 2 and 3, and only the separator follows the setting.
        EXPECT_EQ(text, o.text) << o.order;
        EXPECT_EQ(parse_date(text), 37041) << o.order;
    }
    reset_national_settings();
    push_number(0, 'D');
    EXPECT_EQ(eval_text(0), "");  // no date
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3.
    push_number(3723, 'T');
    EXPECT_EQ(eval_text(0), "01:02:03");
    push_number(-12.5);
    EXPECT_EQ(eval_text(0), "-12.5");
    // The literal is split because "c" is a hex digit and would be taken into the \x01 escape. Of
    // the six bytes only "ab" comes back: the text is cut at the control byte and the blanks
    // before it are dropped.
    push_text("ab  \x01" "c", 6);
    EXPECT_EQ(eval_text(0), "ab");
    // eval_text takes its value off the stack, so after all these pushes the stack is empty again.
    EXPECT_EQ(stack().top, -1);
}

TEST_F(EngineTest, MainUnitTakesItsParametersFromTheCommandLine)
{
    const uint32_t count = b.local_field(main_unit, "count", int_4, 'N');
    const uint32_t name = b.local_field(main_unit, "name", 6, 'A');
    // The parameters take the arguments in the order they are added here: count gets "12",
    // converted to a number, and name gets "Kim".
    b.add_param(main_unit, count);
    b.add_param(main_unit, name);
    const uint32_t copy = b.field("copy", int_4, 'N');
    const uint32_t who = b.field("who", 6, 'A');
    chain c1, c2;
    b.push(c1, count);
    b.push(c2, name);
    b.assign(body, copy, c1);
    b.assign(body, who, c2);
    run({"12", "Kim"});
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(copy), 12);
    // A text field keeps its full length of 6, so the three letters are followed by three blanks.
    EXPECT_EQ(text(who), "Kim   ");
}

TEST_F(EngineTest, TooFewCommandLineParametersAreFatal)
{
    b.add_param(main_unit, b.local_field(main_unit, "a", int_4, 'N'));
    b.add_param(main_unit, b.local_field(main_unit, "b", int_4, 'N'));
    // Two parameters are declared and one argument is given; the missing one ends the run instead
    // of leaving its field empty.
    run({"1"});
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_NE(captured().find("Insufficient number of parameters passed to program"), std::string::npos) << captured();
}

TEST_F(EngineTest, TheTwoHundredAndFirstPushIsFatal)
{
    const uint32_t x = b.field("x", int_4, 'N');
    chain v;
    // No operator stands between the pushes, so nothing is taken off and the last push finds the
    // stack full.
    for (int i = 0; i < ops_stack_size + 1; ++i) b.number(v, 1);
    b.assign(body, x, v);
    run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_NE(captured().find("Internal operations stack overflow - aborting"), std::string::npos) << captured();
}

TEST_F(EngineTest, MalformedChainsEndTheRunWithTheirMessages)
{
    // Each row damages a fresh table in one way and names the message that must end its run with
    // status -1.
    struct row {
        const char* what;
        void (*build)(op_builder&, chain&);
        const char* message;
    } rows[] = {
        {"IF leaving two values",
         [](op_builder& b, chain& body) {
             // Two literals without a comparison leave two values on the stack where the IF
             // expects one.
             chain c;
             b.number(c, 1);
             b.number(c, 2);
             b.if_op(body, c);
         },
         "Internal error in op table for IF"},
        {"opcode 23",
         [](op_builder& b, chain& body) { b.emit(body, op_case); },
         "Internal error - unknown op=23"},
        {"next link outside the code area",
         [](op_builder& b, chain& body) {
             // The operation itself does nothing; the fault is met only when the executor follows
             // its link to the next one.
             const uint32_t op = b.emit(body, op_nop);
             set_u24(b.at(op), op_record::next, 0x7FFFF0);
         },
         "Internal error in operations table - aborting"},
        {"field outside the code area",
         [](op_builder& b, chain& body) {
             // The bad push sits in a chain of its own, which the block makes part of the main
             // unit.
             chain c;
             const uint32_t op = b.emit(c, op_push_field);
             set_u24(b.at(op), op_args::push_field::field, 0x700000);
             b.emit(body, op_block);
             set_u24(b.at(body.last), op_args::block::chain, c.first);
         },
         "Internal error in operations table - aborting"},
        {"operation cut off by the end of the code area",
         [](op_builder& b, chain& body) {
             // A jump whose last two bytes lie past the end: read as if it
             // fitted, its target would be 0 and the run would end quietly.
             const uint32_t block = b.emit(body, op_block);
             while ((b.code.size() + 5) % 8) b.alloc(1);
             // The loop above stops when the size is five short of a multiple of 8, for example at
             // 43, so these five bytes end the code area exactly, at 48.
             const uint32_t jump = b.alloc(5);
             set_u8(b.at(jump), op_record::opcode, op_jump);
             set_u24(b.at(block), op_args::block::chain, jump);
         },
         "Internal error in operations table - aborting"},
        {"field element shorter than its type",
         [](op_builder& b, chain& body) {
             const uint32_t x = b.field("x", num_14_4, 'N');
             const uint32_t y = b.field("y", num_14_4, 'N');
             // x and y have the same type, so the value would be copied byte for byte and run past
             // the two bytes of y's element. The sizes must be checked on this path too.
             set_u16(b.at(y), op_field::element_size, 2);
             chain c;
             b.push(c, x);
             b.assign(body, y, c);
         },
         "Internal error in operations table - aborting"},
        {"literal outside the code area",
         [](op_builder& b, chain& body) {
             const uint32_t x = b.field("x", num_14_4, 'N');
             chain c;
             b.number(c, 1);
             // The push itself lies inside the code area, but the place of its value does not, so
             // checking the operation alone is not enough.
             set_u24(b.at(c.first), op_args::push_literal::value, 0x7FFFF0);
             b.assign(body, x, c);
         },
         "Internal error in operations table - aborting"},
        {"opcode 200",
         [](op_builder& b, chain& body) { set_u8(b.at(b.emit(body, op_nop)), op_record::opcode, 200); },
         "Internal error - unknown op=200"},
        {"chain that runs itself",
         [](op_builder& b, chain& body) {
             // Each entry into the block starts it again one level deeper, so it ends at the
             // stack's limit like a unit that calls itself.
             const uint32_t block = b.emit(body, op_block);
             set_u24(b.at(block), op_args::block::chain, block);
         },
         "Procedure calls and blocks nested too deeply ("},
        {"STRING whose clause leads back into it",
         [](op_builder& b, chain& body) {
             // The clause's text chain is the STRING operation itself, so evaluating the clause
             // would start the same statement again. This is reported as a damaged table and not
             // as deep nesting.
             const uint32_t t = b.field("t", 20, 'A');
             const uint32_t op = b.emit(body, op_string);
             const uint32_t clause = b.alloc(string_clause::size);
             set_u16(b.at(clause), string_clause::kind, 4);
             set_u24(b.at(clause), string_clause::text, op);
             set_u24(b.at(op), op_args::string_op::clauses, clause);
             set_u24(b.at(op), op_args::string_op::field, t);
         },
         "Internal error in operations table - aborting"},
    };
    for (const row& r : rows) {
        // TearDown comes first to let go of the table and directory set up before, for the first
        // row those of the fixture. The last SetUp is matched by the fixture's own TearDown.
        TearDown();
        SetUp();
        r.build(b, body);
        run();
        EXPECT_TRUE(ended) << r.what;
        EXPECT_EQ(status, -1) << r.what;
        EXPECT_NE(captured().find(r.message), std::string::npos) << r.what << "\n" << captured();
    }
}

TEST_F(EngineTest, AnOperationOfTheValueChainMayTakeTheAssignmentsCacheSlot)
{
    // WHILE n < 3: total = total + x + 1; n = n + 1 -- with the push of x
    // (of another type than total) placed where its decoded slot is the
    // assignment's own.
    const uint32_t x = b.field("x", int_4, 'N');
    const uint32_t n = b.field("n", num_14_4, 'N');
    const uint32_t total = b.field("total", num_14_4, 'N');
    b.assign(body, x, b.value(5));
    chain cond, loop, inc, v;
    b.push(cond, n);
    b.number(cond, 3);
    b.compare(cond, cmp_less);
    // The assignment is emitted with an empty value because its offset must be known before the
    // chain v can be placed; the value is linked in further down.
    const uint32_t a = b.assign(loop, total, chain{});
    b.push(inc, n);
    b.number(inc, 1);
    b.emit(inc, op_add);
    b.assign(loop, n, inc);
    b.while_op(body, cond, loop);
    // This push stands before the padding and the next one after it. Operations are joined by
    // their links, so the bytes between them are never run.
    b.push(v, total);
    // Slots repeat every 1024 bytes: with the assignment at offset 300, the push of x would go to
    // 1324.
    const auto slot = [](uint32_t offset) { return offset & 1023; };  // 1024 slots
    while (slot(uint32_t(b.code.size())) != slot(a)) b.alloc(1);
    // In each pass the push is decoded into the slot that holds the assignment, while that
    // assignment is still waiting for its value. Using the slot afterwards without checking it
    // would store to x, or with x's type.
    const uint32_t shared = b.push(v, x);
    b.emit(v, op_add);
    b.number(v, 1);
    b.emit(v, op_add);
    set_u24(b.at(a), op_args::assign::value, v.first);
    run();
    ASSERT_FALSE(ended) << captured();
    // The slot is worked out above by the test's own formula. Comparing with the executor's
    // function makes the test fail if the two ever differ, instead of passing without a clash.
    ASSERT_EQ(op_slot_of(shared), op_slot_of(a));
    // Each pass adds 5 + 1, so three passes give 18. x must still be 5, which shows that no pass
    // stored to the wrong field.
    EXPECT_EQ(number(total), 18);
    EXPECT_EQ(number(x), 5);
    EXPECT_EQ(number(n), 3);
}

TEST_F(EngineTest, AProgramLoadedAgainRunsItsNewTable)
{
    // The same program, loaded again after it was recompiled with another
    // literal, runs the new one: nothing decoded from the old table is kept.
    const uint32_t x = b.field("x", num_14_4, 'N');
    b.assign(body, x, b.value(1));
    // The assignment's value is a chain of one operation, so its link leads straight to the push
    // of the literal.
    const uint32_t literal = u24_at(b.at(body.first), op_args::assign::value);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(x), 1);
    unload_program();
    std::vector<uint8_t> stored(8);
    store_value_number(2, u16_at(b.at(literal), op_args::push_literal::type_word), stored.data());
    // The new value is stored with the old type word, so it has the same length and nothing else
    // in the table moves. Operations decoded from the old table would therefore sit at the very
    // same offsets.
    std::memcpy(b.at(u24_at(b.at(literal), op_args::push_literal::value)), stored.data(),
                type_length(u16_at(b.at(literal), op_args::push_literal::type_word)));
    const std::string path = b.write(dir.string(), "prog");
    // The table is loaded and called directly because run() would make a new top program; here the
    // program stays the same and only its table changes.
    ASSERT_EQ(load_program(path, false, false), 0);
    call_procedure(u24_at(rs().code, op_table_header::main_unit), 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(number(x), 2);
}

TEST_F(EngineTest, RegisteredFieldHooksServeEveryPushAndAssignment)
{
    // An area that keeps fields elsewhere: every field lives in its store.
    static uint8_t store[2][8];
    static int joins;
    static uint32_t first;
    joins = 0;
    std::memset(store, 0, sizeof store);
    engine().field_address = [](uint32_t field, uint32_t, uint32_t) -> uint8_t* {
        rs().subscript = 0;
        return store[field == first ? 0 : 1];
    };
    engine().join_field = [](uint32_t, uint32_t) { ++joins; };
    // The address hook tells x from y by this value, so it must be set before the run.
    const uint32_t x = first = b.field("x", num_14_4, 'N');
    const uint32_t y = b.field("y", num_14_4, 'N');
    b.assign(body, x, b.value(4));
    chain c;
    b.push(c, x);
    b.number(c, 3);
    b.emit(c, op_add);
    b.assign(body, y, c);
    chain copy;
    b.push(copy, y);
    // The store holds x = 4, then y = 4 + 3 = 7, then x = 7, so both places end with 7. The last
    // step shows that the byte copy also asks the hook for its addresses.
    b.assign(body, x, copy);  // same type: copied byte for byte
    run();
    ASSERT_FALSE(ended) << captured();
    double v = 0;
    load_field_number(store[0], num_14_4, &v);
    EXPECT_EQ(v, 7);
    load_field_number(store[1], num_14_4, &v);
    EXPECT_EQ(v, 7);
    // One call for each of the three assignments; the pushes add none.
    EXPECT_EQ(joins, 3);
    EXPECT_EQ(number(x), 0);  // the table's own place is never written
}

TEST_F(EngineTest, ExitWithoutStatusLeavesMinusOne)
{
    // Here -1 means that the EXIT names no status, and it is also what child_status holds
    // afterwards.
    b.exit_op(body, -1);
    const uint32_t x = b.field("x", int_4, 'N');
    b.assign(body, x, b.value(5));  // not reached
    run();
    // An EXIT in the main unit returns from the call in run() and is not a termination, so ended
    // stays false and the status is found in the run state.
    ASSERT_FALSE(ended);
    EXPECT_EQ(rs().child_status, -1);
    EXPECT_EQ(number(x), 0);
}
