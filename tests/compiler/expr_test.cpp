// The expression compiler's operation chains, read back through the
// operations-table listing. Offsets are dropped from the listing so that a
// case shows only the operations and their operands.
#include <regex>

#include "base/verbs.h"
#include "compile_fixture.h"

namespace quo::testing {
namespace {

// Opens procedure main and leaves it open, so a test appends its statement and "\nend\n" to get a
// whole program. The cases rely on the types: a, b, c and r are numeric, s is alpha, and arr has
// four elements, which makes 1 to 4 its valid subscripts.
const char* const declarations =
    "procedure main\n"
    "define a pic 9(3)\n"
    "define b pic 9(3)\n"
    "define c pic 9(3)\n"
    "define r pic s9(5)v99\n"
    "define s pic x(5)\n"
    "define arr pic 9(2) occurs 4\n";

// The listing without offsets, one operation per line, indentation kept.
std::string shape(const std::string& listing)
{
    // Must run before the second replacement. It cuts "parent=@120 code=4098" to "parent=@
    // code=4098"; the other pattern, run first, would take "@120 " with its space and leave
    // "parent=code=4098".
    std::string s = std::regex_replace(listing, std::regex("=@[0-9]+"), "=@");
    // Operand offsets have lost their digits by now, so this pattern can match only the offset of
    // the operation itself.
    return std::regex_replace(s, std::regex("@[0-9]+ "), "");
}

// A statement may span lines, as "if a\nend-if" does, because a block has to be closed before the
// final end.
struct chain_case {
    const char* statement;
    const char* ops;  // the DETAIL chain's listing, shaped
};

class ExprChainTest : public CompileTest, public ::testing::WithParamInterface<chain_case> {};

// The listing is compared as one string, so an extra operation, another order or a changed flag
// fails the case.
TEST_P(ExprChainTest, CompilesToTheChain)
{
    const chain_case& c = GetParam();
    // Stops here on a failed compile, since there would be no finished chain to list; the
    // diagnostics are printed as the reason.
    ASSERT_TRUE(compile(std::string(declarations) + c.statement + "\nend\n")) << diag_text();
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_EQ(shape(main_detail()), c.ops);
}

// The compare codes are easier to read in hexadecimal. In these cases the top digit follows the
// test: 1 equal, 2 greater, 3 at least, 4 less, 5 at most, 6 not equal. NOT swaps a digit for the
// one that completes 7, so "if a" gives 0x6000 (24576) and "if not a" gives 0x1000 (4096). In the
// low digit, 2 appears when the parent is an OR and 1 when the left operand stays for the next
// compare: the first two values of the IN case have 0x1003 (4099), the last one 0x1002 (4098).
INSTANTIATE_TEST_SUITE_P(
    Chains, ExprChainTest,
    ::testing::Values(
        // Precedence: b * c first; subtraction from the left.
        chain_case{"set r = a + b * c",
                   "assign field=r\n  value:\n    push_field field=a\n    push_field field=b\n"
                   "    push_field field=c\n    multiply\n    add\n"},
        chain_case{"set r = a - b - c",
                   "assign field=r\n  value:\n    push_field field=a\n    push_field field=b\n    subtract\n"
                   "    push_field field=c\n    subtract\n"},
        chain_case{"set r = (a + b) * c",
                   "assign field=r\n  value:\n    push_field field=a\n    push_field field=b\n    add\n"
                   "    push_field field=c\n    multiply\n"},
        chain_case{"set r = - a", "assign field=r\n  value:\n    push_field field=a\n    negate\n"},
        chain_case{"set r = a % 7",
                   "assign field=r\n  value:\n    push_field field=a\n    push_literal 7\n    remainder\n"},
        // A plain value in a condition is compared with zero; NOT inverts.
        chain_case{"if a\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 0\n"
                   "    compare code=24576\n"},
        chain_case{"if not a\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 0\n"
                   "    compare code=4096\n"},
        // De Morgan: no NOT op; the comparisons invert and AND becomes OR.
        chain_case{"if not (a = 1 and b = 2)\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 1\n"
                   "    compare parent=@ code=24578\n    push_field field=b\n    push_literal 2\n"
                   "    compare parent=@ code=24578\n    or flags=0\n"},
        chain_case{"if a = 1 or b > 2 and c < 3\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 1\n"
                   "    compare parent=@ code=4098\n    push_field field=b\n    push_literal 2\n"
                   "    compare parent=@ code=8192\n    push_field field=c\n    push_literal 3\n"
                   "    compare parent=@ code=16384\n    and parent=@ flags=2\n    or flags=0\n"},
        // BETWEEN: at least the lower bound, keeping the left operand, then at most.
        chain_case{"if a between 1 and 5\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 1\n"
                   "    compare parent=@ code=12289\n    push_literal 5\n    compare parent=@ code=20480\n"
                   "    and flags=0\n"},
        chain_case{"if a not between 1 and 5\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 1\n"
                   "    compare parent=@ code=16387\n    push_literal 5\n    compare parent=@ code=8194\n"
                   "    or flags=0\n"},
        // IN: one compare per value, joined by ORs.
        chain_case{"if a in {1, 2, 3}\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=a\n    push_literal 1\n"
                   "    compare parent=@ code=4099\n    push_literal 2\n    compare parent=@ code=4099\n"
                   "    or parent=@ flags=2\n    push_literal 3\n    compare parent=@ code=4098\n"
                   "    or flags=0\n"},
        chain_case{"if s like 'ab*'\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=s\n    push_literal 'ab*'\n"
                   "    compare code=4100\n"},
        chain_case{"if s collate = 'x'\nend-if",
                   "if else_after=@\n  condition:\n    push_field field=s\n    push_literal 'x'\n"
                   "    compare code=4104\n"},
        // Built-in calls: one block per expression argument, then the call.
        chain_case{"set s = sub_string(s, 1, 2)",
                   "assign field=s\n  value:\n    block\n      chain:\n        push_field field=s\n"
                   "    block\n      chain:\n        push_literal 1\n    block\n      chain:\n"
                   "        push_literal 2\n    builtin function=87 args=3\n"},
        chain_case{"set r = days_in_month(2, 2024)",
                   "assign field=r\n  value:\n    block\n      chain:\n        push_literal 2\n"
                   "    block\n      chain:\n        push_literal 2024\n    builtin function=21 args=2\n"},
        chain_case{"set r = if_then_else(a > 1, 5, 6)",
                   "assign field=r\n  value:\n    if_then_else\n      condition:\n        push_field field=a\n"
                   "        push_literal 1\n        compare code=8224\n      when_true:\n        push_literal 5\n"
                   "      when_false:\n        push_literal 6\n"},
        chain_case{"set r = arr[2] + true",
                   "assign field=r\n  value:\n    push_field field=arr\n      subscript:\n        push_literal 2\n"
                   "    push_literal 1\n    add\n"},
        chain_case{"set arr = 0", "assign_array field=arr\n  value:\n    push_literal 0\n"},
        chain_case{"set r += 2",
                   "assign field=r\n  value:\n    push_field field=r\n    push_literal 2\n    add\n"}));

TEST_F(CompileTest, ExpressionErrorsAreReported)
{
    // The message is a fragment looked for anywhere in the diagnostics, so neither its severity
    // nor its position is checked.
    struct bad {
        const char* statement;
        const char* message;
    };
    // Subscripts 0 and 5 lie just outside the two ends of arr. The two idx cases fail in opposite
    // directions: text values chosen for numeric r, then numbers chosen for alpha s.
    const bad cases[] = {
        {"set r = a + s", "Mixed numeric and alpha operands in expression"},
        {"if s\nend-if", "Invalid operator"},
        {"if a between 1\nend-if", "AND missing from BETWEEN test"},
        {"if a in {}\nend-if", "Invalid set of values"},
        {"set r = arr[0]", "Literal subscript is out of range"},
        {"set r = arr[5]", "Literal subscript is out of range"},
        {"set r = a[1]", "Field should not be subscripted"},
        {"set r = arr", "Field requires a subscript"},
        {"set r = (a + 1", "Invalid operator"},
        {"set s += 1", "Invalid operator"},
        {"set r = concat(1)", "Parameters not of correct type"},
        {"set r = abs", "Function requires a parameter list"},
        // idx takes its type from the values it chooses among.
        {"set r = idx(1, 'ab', 'cde')", "Mixed numeric and alpha operands in expression"},
        {"set s = idx(1, 2, 3)", "Mixed numeric and alpha operands in expression"},
        {"set r = nosuch + 1", "Field not defined - 'nosuch'"},
        {"if a in 1\nend-if", "Sets must be enclosed in {} or ()"},
        {"if a in {1, 2\nend-if", "} missing"},
        {"if a in (1, 2}\nend-if", ") missing"},
        {"set r = {x '2024-01-01'}", "Conversion not supported for this data type"},
        {"set r = {d '2024-0-1'}", "Invalid date"},
        {"set r = {t '25:00'}", "Invalid time"},
        {"set r = if_then_else a > 1, 1, 2", "Syntax error"},
    };
    for (const bad& c : cases) {
        // GoogleTest calls SetUp once before the test body, not once per turn of the loop. Each
        // case needs its own start, or a message left by the case before could satisfy the search
        // below.
        SetUp();
        compile(std::string(declarations) + c.statement + "\nend\n");
        // At least one error, not exactly one, because a bad statement may draw further messages
        // after the first.
        EXPECT_GE(errors(), 1) << c.statement;
        EXPECT_NE(diag_text().find(c.message), std::string::npos) << c.statement << "\n" << diag_text();
    }
}

// Two different limits: too many operators is an ERROR found in the diagnostics, while too many
// levels is a FATAL that also makes compile() return false.
TEST_F(CompileTest, OperatorStackAndLevelsHaveTheirLimits)
{
    // 200 operators on the stack are taken, the 201st is refused.
    compile(std::string(declarations) + "set r = " + std::string(200, '(') + " a " + std::string(200, ')') + "\nend\n");
    EXPECT_EQ(errors(), 0) << diag_text();
    SetUp();
    // One parenthesis more than the accepted program above, so the pair of compiles pins the limit
    // from both sides.
    compile(std::string(declarations) + "set r = " + std::string(201, '(') + " a " + std::string(201, ')') + "\nend\n");
    EXPECT_NE(diag_text().find("ERROR  Expression too complex"), std::string::npos) << diag_text();
    // Each function argument is a level of its own: arguments nested 200
    // deep need more than the 200 levels, which ends the compile.
    SetUp();
    // Built from the inside out: two turns give "abs(\nabs(\na))". The line break after each
    // opening parenthesis spreads the 200 calls over as many source lines; the closing parentheses
    // stay together on the last one.
    std::string nested = "a";
    for (int i = 0; i < 200; ++i)
        nested = "abs(\n" + nested + ")";
    EXPECT_FALSE(compile(std::string(declarations) + "set r = " + nested + "\nend\n"));
    EXPECT_NE(diag_text().find("FATAL  Too many nested procedures"), std::string::npos) << diag_text();
}

TEST_F(CompileTest, DebugInformationMarksEveryStatement)
{
    // Has to be set before compile(), which writes the marks while it builds the chain.
    compiler().opt.debug = true;
    ASSERT_TRUE(compile(std::string(declarations) + "set r = abs(a)\nif a = 1\nend-if\nend\n"));
    ASSERT_EQ(errors(), 0) << diag_text();
    // Follows the main unit to its detail chain and collects the offset of each operation; a next
    // offset of 0 ends the chain.
    uint32_t unit = u24_at(code(), op_table_header::main_unit);
    std::vector<uint32_t> chain;
    for (uint32_t op = u24_at(code_at(unit), proc_header::detail_chain); op; op = u24_at(code_at(op), op_record::next))
        chain.push_back(op);
    // mark SET, assign, mark IF, if, mark END-IF
    ASSERT_EQ(chain.size(), 5u);
    // The operations between the marks are the assign at 1 and the if at 3. END-IF leaves a mark
    // but no operation of its own, which makes the count five and not six.
    const uint32_t marks[] = {chain[0], chain[2], chain[4]};
    const uint32_t verbs[] = {VERB_CODE_SET, VERB_CODE_IF, VERB_CODE_END_IF};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* m = code_at(marks[i]);
        // Checked first because the statement operands below have a meaning only in a record with
        // this opcode.
        ASSERT_EQ(m[op_record::opcode], op_statement) << i;
        // The operand is an offset into the code area, not the verb code itself; the 32-bit code
        // is read at that place.
        EXPECT_EQ(u32_at(code_at(u24_at(m, op_args::statement::verb)), 0), verbs[i]) << i;
        // The marks are linked both ways, past the operations between them. The first has previous
        // 0 and the last has next 0.
        EXPECT_EQ(u24_at(m, op_args::statement::previous), i ? marks[i - 1] : 0u) << i;
        EXPECT_EQ(u24_at(m, op_args::statement::next), i < 2 ? marks[i + 1] : 0u) << i;
    }
    // The built-in call is 12 bytes long and names its word.
    uint32_t value = u24_at(code_at(chain[1]), op_args::assign::value);
    // The value chain starts with the block for the single argument of abs, so the call is the
    // operation after it.
    uint32_t call = u24_at(code_at(value), op_record::next);
    ASSERT_EQ(code_at(call)[op_record::opcode], op_builtin);
    EXPECT_EQ(u24_at(code_at(call), op_record::next), 0u);
    EXPECT_EQ(u32_at(code_at(u24_at(code_at(call), op_args::builtin::verb)), 0), VERB_CODE_ABS);
}

// 8388607 is 0x7FFFFF, the largest number of 23 bits, and is stored directly in the 24-bit
// operand. One more needs the top bit, and the status is then expected to carry operand_expr_bit.
TEST_F(CompileTest, NumericOperandRule)
{
    ASSERT_TRUE(compile("procedure main\nexit 8388607\nend\n"));
    // Without debug marks the exit is the first operation of the chain.
    uint32_t exit_op = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    EXPECT_EQ(u24_at(code_at(exit_op), op_args::exit_op::status), 8388607u);

    SetUp();
    ASSERT_TRUE(compile("procedure main\nexit 8388608\nend\n"));
    // Read again from the header, since an offset found in the previous program says nothing about
    // this one.
    exit_op = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    EXPECT_TRUE(u24_at(code_at(exit_op), op_args::exit_op::status) & operand_expr_bit);

    // EXIT 0 and EXIT without a value differ: 0 is a chain of one literal.
    SetUp();
    ASSERT_TRUE(compile("procedure main\nexit 0\nexit\nend\n"));
    exit_op = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    EXPECT_TRUE(u24_at(code_at(exit_op), op_args::exit_op::status) & operand_expr_bit);
    uint32_t second = u24_at(code_at(exit_op), op_record::next);
    // A status of 0 means that no value was given, which is why a literal 0 cannot be stored
    // directly.
    EXPECT_EQ(u24_at(code_at(second), op_args::exit_op::status), 0u);
}

}  // namespace
}  // namespace quo::testing
