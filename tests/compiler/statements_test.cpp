// Statement compilers: dispatch and reachability, control flow, SET and
// STRING, DO and the program runs, LINK and VERSION-NUMBER, units, fields
// and modes. Each case compiles a small program and reads back the records
// and operations it made.
#include <cstring>
#include <vector>

#include "compile_fixture.h"
#include "compiler/fields.h"
#include "compiler/objects.h"

namespace quo::testing {
namespace {

// Compiles a short program held in a string, then walks the records it left in the code area.
// Records refer to one another by 24-bit offsets, so a test starts at the table header or the main
// unit and follows offsets through code_at; an offset of 0 means "none" and ends a chain. Messages
// are matched as text in diag_text. Tests that compile several programs mostly call SetUp by hand
// between them, so that the messages and records of one are not read as those of the next. The
// ExtractTest class below adds an object that was built by hand.
class StatementTest : public CompileTest {
protected:
    // The header keeps the offset of the main unit. Tests that allow for a failed compile check it
    // for 0 before following it.
    uint32_t main_unit() const { return u24_at(code(), op_table_header::main_unit); }
    // Gives the first op of the unit's body. Pass it to ops() or opcodes() to see the whole body;
    // by itself it serves where the first op is the one wanted.
    uint32_t detail(uint32_t unit) const { return u24_at(code_at(unit), proc_header::detail_chain); }
    // The ops of a chain in order.
    std::vector<uint32_t> ops(uint32_t chain) const
    {
        std::vector<uint32_t> out;
        // Offset 0 ends the chain, so a body without statements gives an empty list, and back() or
        // an index is valid on the result only when the program made ops.
        for (uint32_t op = chain; op; op = u24_at(code_at(op), op_record::next))
            out.push_back(op);
        return out;
    }
    int opcode(uint32_t op) const { return code_at(op)[op_record::opcode]; }
    // Lists the opcodes of one chain and does not go down into chains that an op holds, such as
    // the condition or step of a loop. Comparing the whole list therefore also proves that no
    // extra op was made at that level.
    std::vector<int> opcodes(uint32_t chain) const
    {
        std::vector<int> out;
        for (uint32_t op : ops(chain))
            out.push_back(opcode(op));
        return out;
    }
    // Matches a substring of the collected messages. Put the line number and severity into the
    // text where they matter; without them a message from another line would satisfy the test too.
    bool said(const char* text) const { return diag_text().find(text) != std::string::npos; }
    const char* text_at(uint32_t off) const { return reinterpret_cast<const char*>(code_at(off)); }
    uint32_t field(const char* name) const
    {
        // Walks the header's chain of fields and compares names exactly, case included. Returns 0
        // for a name not on the chain, so a caller must check before it reads the record.
        for (uint32_t f = u24_at(code(), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next))
            if (!std::strcmp(text_at(u24_at(code_at(f), op_field::name)), name))
                return f;
        return 0;
    }
};

TEST_F(StatementTest, ReachabilityAndDispatch)
{
    // The lines matter to the checks: two SETs before a heading (1 and 2), an EXIT on 4 that cuts
    // off the SET on 5, then one misplaced or unsupported statement a line from 6 to 9.
    compile("set x = 1\nset y = 2\nprocedure main\nexit\nset z = 1\nend-if\nbreak\ngo-to a\nimage\nend\n");
    EXPECT_EQ(std::count(diag_text().begin(), diag_text().end(), '\n') >= 5, true);
    size_t first = diag_text().find("No current SCREEN, MENU or PROCEDURE");
    EXPECT_NE(first, std::string::npos);
    // Both SETs before the heading lack a unit, yet the message must come once. The second search
    // starts one past the first hit, so a repeat would be found.
    EXPECT_EQ(diag_text().find("No current SCREEN, MENU or PROCEDURE", first + 1), std::string::npos);
    EXPECT_TRUE(said("line 5: WARNING  No path to statement"));
    EXPECT_TRUE(said("Incorrect nesting of conditional statements - 'end-if'"));
    EXPECT_TRUE(said("Not in a looping section of code"));
    EXPECT_TRUE(said("Statement no longer supported - 'go-to'"));
    EXPECT_TRUE(said("WARNING  Statement ignored - 'image'"));
    // BREAK outside a loop still compiles its op.
    std::vector<int> codes = opcodes(detail(main_unit()));
    EXPECT_NE(std::find(codes.begin(), codes.end(), op_break), codes.end());
}

TEST_F(StatementTest, AStrayEndWordBeforeTheFirstUnitLeavesTheHeading)
{
    // Words that close or divide a block, or open a section, met when there is no unit at all.
    // Handling them must not swallow the heading on the next line.
    for (const char* word : {"end-if", "detail", "until", "case"}) {
        SetUp();
        compile(std::string(word) + "\nprocedure main\ndefine n pic 9\nset n = 1\nend\n");
        EXPECT_TRUE(said("No current SCREEN, MENU or PROCEDURE")) << word << diag_text();
        // If the heading had been skipped along with the stray word, the program would end with no
        // unit and this second message would appear.
        EXPECT_FALSE(said("No SCREEN, PROCEDURE or MENU defined")) << word << diag_text();
        ASSERT_NE(main_unit(), 0u) << word;
        // The SET is the single op of the body: the stray word leaves nothing behind in the unit
        // that follows it.
        EXPECT_EQ(opcodes(detail(main_unit())), (std::vector<int>{op_assign})) << word;
    }
}

TEST_F(StatementTest, TheDetailOfAScreenIsALoop)
{
    // A null message means that the unit must compile without errors. The second row has no DETAIL
    // word, which shows that statements straight under a SCREEN heading count as its detail. The
    // last rows differ in what fails: inside a WHILE there is a loop but no screen detail, while a
    // bare CONTINUE-ENTRY in a procedure has no loop either.
    const std::pair<const char*, const char*> cases[] = {
        {"screen s\ndetail\nbreak\ncontinue\ncontinue-entry\nend\n", nullptr},
        {"screen s\nwhile 1 = 1\ncontinue-entry\nend-while\nend\n", nullptr},
        {"screen s\nbefore\nbreak\nend\n", "Not in a looping section of code"},
        {"screen s\nbefore\nwhile 1 = 1\ncontinue-entry\nend-while\nend\n",
         "Statement only valid within the DETAIL of a SCREEN"},
        {"menu m\nwhile 1 = 1\ncontinue-entry\nend-while\nend\n",
         "Statement only valid within the DETAIL of a SCREEN"},
        {"procedure p\ncontinue-entry\nend\n", "Not in a looping section of code"},
    };
    for (const auto& [unit, message] : cases) {
        SetUp();
        // A main procedure goes first, so that the unit under test is an ordinary second unit and
        // a missing main unit plays no part in the result.
        compile(std::string("procedure main\nend\n") + unit);
        if (message) {
            EXPECT_TRUE(said(message)) << unit << diag_text();
        } else {
            EXPECT_EQ(errors(), 0) << unit << diag_text();
        }
    }
}

TEST_F(StatementTest, IfChainsAndJumps)
{
    // The second IF has three conditions and an ELSE. Its ops follow the empty IF in one flat
    // chain: if, set, jump, three times over, and then the SET of the ELSE.
    ASSERT_TRUE(compile("procedure main\ndefine n pic 9\nif n = 1\nend-if\n"
                        "if n = 1\nset n = 2\nelse-if n = 2\nset n = 3\nelse-if n = 3\nset n = 4\nelse\nset n = 5\nend-if\nend\n"));
    ASSERT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> chain = ops(detail(main_unit()));
    // An IF with an empty THEN part continues after itself when false.
    EXPECT_EQ(u24_at(code_at(chain[0]), op_args::if_op::skip_to), chain[0]);
    int ifs = 0, jumps = 0;
    uint32_t last = chain.back();
    // Starts at 1 to leave out the empty IF checked above, so the counts belong to the second
    // statement alone.
    for (size_t i = 1; i < chain.size(); ++i) {
        if (opcode(chain[i]) == op_if)
            ++ifs;
        if (opcode(chain[i]) == op_jump) {
            ++jumps;
            // A jump names the op after which the run goes on, as skip_to does above. The target
            // is thus the SET of the ELSE, the last op of the statement, and that SET is passed
            // over and not run.
            EXPECT_EQ(u24_at(code_at(chain[i]), op_args::jump::target), last);
        }
    }
    EXPECT_EQ(ifs, 3);
    // One jump closes each of the three conditional parts. The ELSE part needs none, since the run
    // leaves it at the end of the statement anyway.
    EXPECT_EQ(jumps, 3);
}

TEST_F(StatementTest, MissingEndWords)
{
    // Three sorts of mistake: a block left open, a word such as UNTIL or CASE with no open block
    // to belong to, and something that does not fit inside the block, such as a text CASE for the
    // numeric n or a BEFORE within an IF.
    const std::pair<const char*, const char*> cases[] = {
        {"if n = 1\nset n = 2\n", "END-IF missing"},
        {"while n < 1\nset n += 1\n", "END-WHILE missing"},
        {"repeat\nset n += 1\nend-repeat\n", "UNTIL missing"},
        {"for n = 1 to 3\n", "END-FOR missing"},
        {"switch n\ncase 1\n", "END-SWITCH missing"},
        {"switch n\ncase 'a'\nend-switch\n", "CASE value not compatible with expression in SWITCH"},
        {"until n = 1\n", "REPEAT statement is not active"},
        {"case 1\n", "SWITCH statement is not active"},
        {"if n = 1\nbefore\nend-if\n", "Command group invalid here"},
    };
    for (const auto& [body, message] : cases) {
        SetUp();
        // END-PROCEDURE arrives while the block is still open, which is what brings out the
        // messages about missing end words.
        compile(std::string("procedure main\ndefine n pic 9\n") + body + "end-procedure\n");
        EXPECT_TRUE(said(message)) << body << diag_text();
    }
}

// A word of the language written as the name of a field or an object is
// reported once, where it is defined (by DEFINE, OBJECT, a record, a
// RETURNING list); the statements that use it compile on instead of the
// word starting statements or clauses of its own. A name missing at the end
// of a line still leaves the next line's statement alone.
TEST_F(StatementTest, AReservedWordAsANameIsOneError)
{
    const std::pair<const char*, const char*> cases[] = {
        {"define display pic 9(4)\nprocedure main\nset display = 4\nset display = display + 1\nend\n",
         "line 1: ERROR  Name invalid or reserved word - 'display'"},
        {"object select type memory file \"sf\"\n    record code pic 9(4) end-record\n    key code unique\n"
         "procedure main\nopen select create\nset code = 5\ninsert select\nget select first\nend\n",
         "line 1: ERROR  Name invalid or reserved word - 'select'"},
        {"procedure main returning n pic 9(3) all pic x(8) s pic 9\nstring all appending 'x'\nset s = n\nend\n",
         "line 1: ERROR  Name invalid or reserved word - 'all'"},
        {"define a pic 9\n  select pic x(3)\nprocedure main\nset a = 1\nset select = 'y'\nend\n",
         "line 2: ERROR  Name invalid or reserved word - 'select'"},
        {"object cust type memory file \"c\"\n    record code pic 9(4) from pic x(3) end-record\n    key code unique\n"
         "procedure main\nset from = 'x'\nend\n",
         "line 2: ERROR  Name invalid or reserved word - 'from'"},
        {"object orders type memory file \"o\"\n    record line pic 9(4) qty pic 9(4) end-record\n    key line unique\n"
         "procedure main returning n pic 9(4)\nset line = 1\nget orders\nset n = qty + line\nend\n",
         "line 2: ERROR  Name invalid or reserved word - 'line'"},
        {"define num pic 9(4)\nprocedure main returning n pic 9(4)\nset num = 2\nset n = num * abs(num)\nend\n",
         "line 1: ERROR  Name invalid or reserved word - 'num'"},
        {"define n pic 9\nprocedure main\nset\nset n = 1\nend\n", "line 3: ERROR  Field name expected - 'set'"},
    };
    for (const auto& [text, message] : cases) {
        SetUp();
        compile(text);
        // The count is checked along with the text. The message alone would still be found if the
        // later uses of the name had set off errors of their own.
        EXPECT_EQ(errors(), 1) << text << diag_text();
        EXPECT_NE(diag_text().find(message), std::string::npos) << text << diag_text();
    }
}

// A unit named with a word of the language is reported as reserved where
// it is named (its heading, a DO, a mode's PERFORM) and is a unit all the
// same: its body compiles in it and nothing else is reported.
TEST_F(StatementTest, AUnitNamedWithAReservedWordIsReportedAsReserved)
{
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"procedure main\ndo step\nend\nprocedure step\ndefine n pic 9\nset n = 1\nend\n",
         {"line 2: ERROR  Name invalid or reserved word - 'step'", "line 4: ERROR  Name invalid or reserved word - 'step'"}},
        {"procedure fetch\nend\nprocedure main\ndo fetch\nend\n",
         {"line 1: ERROR  Name invalid or reserved word - 'fetch'", "line 4: ERROR  Name invalid or reserved word - 'fetch'"}},
        {"mode vet perform fetch\nprocedure main\nend\nprocedure fetch\nend\n",
         {"line 1: ERROR  Name invalid or reserved word - 'fetch'", "line 4: ERROR  Name invalid or reserved word - 'fetch'"}},
    };
    for (const auto& [text, messages] : cases) {
        SetUp();
        compile(text);
        // Ties the number of errors to the length of the list, so a follow-up error from the body
        // or from an unresolved name fails the row.
        EXPECT_EQ(errors(), int(messages.size())) << text << diag_text();
        for (const char* message : messages)
            EXPECT_NE(diag_text().find(message), std::string::npos) << text << diag_text();
    }
}

TEST_F(StatementTest, ForDownCountsWithGreaterOrEqual)
{
    // FOR becomes a WHILE op with a condition chain and a step chain of its own. Counting down
    // from 10 to 1, the loop goes on while i >= 1: it runs for 10, 9 and so on to 1, and stops
    // when the step makes i 0.
    ASSERT_TRUE(compile("procedure main\ndefine i pic 99\nfor i = 10 down to 1\nend-for\nend\n"));
    std::vector<uint32_t> chain = ops(detail(main_unit()));
    // The loop op is second in the body because the start value is set by an op before it.
    ASSERT_EQ(opcode(chain[1]), op_while);
    std::vector<uint32_t> cond = ops(u24_at(code_at(chain[1]), op_args::while_op::condition));
    // The comparison is the last op of the condition, after the operands have been pushed. Equal
    // must be in the code with greater, or the pass for the limit itself, i = 1, would be lost.
    EXPECT_EQ(u16_at(code_at(cond.back()), op_args::compare::code), cmp_equal | cmp_greater);
    std::vector<uint32_t> step = ops(u24_at(code_at(chain[1]), op_args::while_op::step));
    std::vector<int> step_ops = opcodes(u24_at(code_at(step[0]), op_args::assign::value));
    // The step is an assignment whose value chain is i - 1 in push order: field, literal,
    // subtract. The order of the two pushes matters for a subtraction.
    EXPECT_EQ(step_ops, (std::vector<int>{op_push_field, op_push_literal, op_subtract}));
}

TEST_F(StatementTest, SwitchWithoutElseEndsAfterTheLastCase)
{
    ASSERT_TRUE(compile("procedure main\ndefine n pic 9\nswitch n\ncase 1\nset n = 2\ncase 2\nset n = 3\nend-switch\nend\n"));
    std::vector<uint32_t> chain = ops(detail(main_unit()));
    // With no ELSE, a value that is neither 1 nor 2 goes on after the last op of the last CASE. As
    // with jumps, the field names the op to continue after.
    EXPECT_EQ(u24_at(code_at(chain[0]), op_args::switch_op::no_match), chain.back());
}

TEST_F(StatementTest, SetChecksLiteralsAndArrays)
{
    const char* decl = "procedure main\ndefine n pic 9(3)\ndefine u pic 9(3)\ndefine s pic x(3)\ndefine arr pic 9 occurs 3\n";
    compile(std::string(decl) + "set n = 1.5\nset n = 0\nset u = -1\nset s = 'long text'\nend\n");
    EXPECT_TRUE(said("line 6: WARNING  Literal value larger than field"));
    EXPECT_FALSE(said("line 7:"));
    EXPECT_TRUE(said("line 8: WARNING  Literal value not compatible with field"));
    EXPECT_TRUE(said("line 9: WARNING  Literal value larger than field"));

    SetUp();
    ASSERT_TRUE(compile(std::string(decl) + "set arr = 0\nset arr[*] = 1\nset arr[2] = 3\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // An array named without an index and one with [*] both take the op that fills the whole
    // array; a single index takes the plain assignment.
    EXPECT_EQ(opcodes(detail(main_unit())), (std::vector<int>{op_assign_array, op_assign_array, op_assign}));
}

TEST_F(StatementTest, SetOfAReportSettingTakesANumber)
{
    // The target is a setting and not a defined field, yet its value is still checked for type: a
    // text is refused as a mix of numeric and alpha operands.
    compile("procedure main\nset default font = 'courier'\nend\n");
    EXPECT_TRUE(said("line 2: ERROR  Mixed numeric and alpha operands in expression")) << diag_text();
    SetUp();
    compile("procedure main\ndefine u pic 9(2)\nset u = -123\nend\n");
    // A signed literal too long for an unsigned field draws both warnings.
    EXPECT_TRUE(said("line 3: WARNING  Literal value not compatible with field")) << diag_text();
    // The value -123 breaks two rules for pic 9(2), the sign and the three digits. Finding the
    // first must not keep the second from being reported.
    EXPECT_TRUE(said("line 3: WARNING  Literal value larger than field")) << diag_text();
}

TEST_F(StatementTest, StringClausesInSourceOrder)
{
    ASSERT_TRUE(compile("procedure main\ndefine s pic x(20)\nstring s appending 'abc' inserting 'x' at 3 deleting at 1 to 2\nend\n"));
    ASSERT_EQ(errors(), 0) << diag_text();
    uint32_t op = detail(main_unit());
    std::vector<int> kinds;
    // The clauses hang on the STRING op in a chain of their own, linked by string_clause::next and
    // not by op_record::next, so ops() cannot walk them.
    for (uint32_t c = u24_at(code_at(op), op_args::string_op::clauses); c; c = u24_at(code_at(c), string_clause::next))
        kinds.push_back(u16_at(code_at(c), string_clause::kind));
    // The kinds belong to APPENDING, INSERTING and DELETING in that order. As 4, 1, 3 is not
    // sorted, the list proves that the clauses keep the order in which they were written.
    EXPECT_EQ(kinds, (std::vector<int>{4, 1, 3}));

    SetUp();
    compile("procedure main\ndefine n pic 9\nstring n appending 'a'\nend\n");
    EXPECT_TRUE(said("Field must be alpha-numeric"));
}

TEST_F(StatementTest, DoModesAndParameters)
{
    // Both calls come before the heading of the unit they name, so the compiler has to accept a DO
    // of a unit it has yet to meet.
    ASSERT_TRUE(compile("procedure main\ndo other search search\ndo other find next show\nend\nprocedure other\nend\n"));
    ASSERT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> chain = ops(detail(main_unit()));
    int modes = 0;
    for (uint32_t e = u24_at(code_at(chain[0]), op_args::do_unit::modes); e; e = u24_at(code_at(e), list_entry::next))
        ++modes;
    // SEARCH stands for several modes. It is written twice, and an odd count shows that the second
    // one did not add the same set again.
    EXPECT_EQ(modes, 5);
    // SHOW written after the modes FIND NEXT must not set the do_show flag of the call.
    EXPECT_EQ(u16_at(code_at(chain[1]), op_args::do_unit::flags) & do_show, 0);

    // A unit first called with two numbers and defined with a number and a
    // text, or with three parameters.
    SetUp();
    // The call passes the number 2 where the later heading has b as pic x. The counts agree, so
    // the message is about the type; the next two programs differ in the count, 2 against 3 and 0
    // against 1.
    compile("procedure main\ndo later parameters 1, 2\nend\nprocedure later parameters a pic 9 b pic x\nend\n");
    EXPECT_TRUE(said("Parameters not of correct type")) << diag_text();
    SetUp();
    compile("procedure main\ndo later parameters 1, 2\nend\nprocedure later parameters a pic 9 b pic 9 c pic 9\nend\n");
    EXPECT_TRUE(said("Parameter list mismatch")) << diag_text();
    SetUp();
    compile("procedure main\ndo later\nend\nprocedure later parameters a pic 9\nend\n");
    EXPECT_TRUE(said("Parameter list mismatch")) << diag_text();
}

TEST_F(StatementTest, OnlyTheFirstCallOfAnUnknownUnitSetsItsParameters)
{
    // A unit already named by a call without parameters takes none.
    compile("procedure main\ndo later\ndo later parameters 1\nend\nprocedure later\nend\n");
    EXPECT_TRUE(said("line 3: ERROR  Parameter list mismatch")) << diag_text();
    // A call that passes fewer parameters than the unit takes is reported
    // and still compiled.
    SetUp();
    compile("procedure later parameters a pic 9 b pic 9\nend\nprocedure main\ndo later parameters 1\nend\n");
    EXPECT_TRUE(said("line 4: ERROR  Parameter list mismatch")) << diag_text();
    // The call stays in the body as a call with arguments despite the error, so the op list
    // matches what the source says, and no general message follows the exact one.
    EXPECT_EQ(opcodes(detail(main_unit())), (std::vector<int>{op_do_args}));
    EXPECT_FALSE(said("Statement is invalid")) << diag_text();
}

TEST_F(StatementTest, ProgramRunClauses)
{
    // RETURNING and BATCH exclude each other. The clause that comes second, BATCH, is the one
    // named in the message.
    compile("procedure main\ndefine a pic x(5)\ncall 'prog' returning a batch\nend\n");
    EXPECT_TRUE(said("Duplicate or incompatible clause - 'batch'")) << diag_text();
    SetUp();
    // PAUSE stands on a line of its own but is a clause of COMMAND: the body must hold one op, not
    // two.
    ASSERT_TRUE(compile("procedure main\ncommand 'ls'\npause\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> chain = ops(detail(main_unit()));
    ASSERT_EQ(chain.size(), 1u);
    // The op holds just the offset of a run block, and the clauses are kept there. The flags are
    // compared as a whole, so a flag set without its clause would fail the check.
    EXPECT_EQ(u16_at(code_at(u24_at(code_at(chain[0]), op_args::run_program::block)), run_block::flags), 0x0004);
}

TEST_F(StatementTest, LinkAndVersionNumber)
{
    // The two LINK names are one library written in two ways. The ending .op6 is dropped and the
    // backslash becomes a slash, so both come to lib/a and a single record is kept, whose next is
    // 0.
    ASSERT_TRUE(compile("link 'lib/a.op6' 'lib\\a'\nversion-number 1.2.3\nversion-number is 'beta'\nprocedure main\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t lib = u24_at(code(), op_table_header::first_link);
    ASSERT_NE(lib, 0u);
    EXPECT_EQ(u24_at(code_at(lib), link_record::next), 0u);
    EXPECT_STREQ(text_at(u24_at(code_at(lib), link_record::name)), "lib/a");
    EXPECT_EQ(compiler().minor_version, 6);
    uint32_t v = u24_at(code(), op_table_header::version_record);
    ASSERT_NE(v, 0u);
    EXPECT_STREQ(text_at(u24_at(code_at(v), version_record::text)), "1.2.3");
    EXPECT_STREQ(text_at(u24_at(code_at(v), version_record::source)), "test.spl");
    // Version records are chained in the order written, so the second statement's text follows the
    // first. The word IS before the text is optional.
    EXPECT_STREQ(text_at(u24_at(code_at(u24_at(code_at(v), version_record::next)), version_record::text)), "beta");
}

TEST_F(StatementTest, UnitsAndTheMainUnit)
{
    ASSERT_TRUE(compile("procedure report1\ndo helper\nend\nprocedure other\nend\nprocedure MAIN\nend\nprocedure helper\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // The main unit is the one named main, though report1 comes first in the source. The name was
    // written in capitals and is stored in lower case.
    EXPECT_STREQ(text_at(u24_at(code_at(main_unit()), proc_header::name)), "main");
    std::vector<std::string> chain;
    for (uint32_t u = u24_at(code(), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next))
        chain.push_back(text_at(u24_at(code_at(u), proc_header::name)));
    // helper is first named by the DO in report1, but its place is that of its heading, so it
    // comes last.
    EXPECT_EQ(chain, (std::vector<std::string>{"report1", "other", "main", "helper"}));
    EXPECT_EQ(u16_at(code(), op_table_header::unit_count), 4);

    SetUp();
    compile("procedure main\nend\nprocedure main\nend\n");
    EXPECT_TRUE(said("Name already defined"));
    SetUp();
    // Definitions alone make no program: with no unit at the end of the source, the compile is
    // reported as failed.
    compile("define n pic 9\n");
    EXPECT_TRUE(said("No SCREEN, PROCEDURE or MENU defined"));
}

// The units found by name and their chain: defined units in the order of
// their headings, referenced ones after them in the order first named (a
// unit referenced, then defined, moves up), a name past 30 characters the
// unit of its first 30, and with -d every unit in name order.
TEST_F(StatementTest, UnitsAreFoundByNameAndChainedInTheirOrder)
{
    // The name is used in lengths of 34, 32 and 31 characters, alike in the first 30. If names
    // were not cut before the lookup, these would be three units instead of one.
    const std::string long_name(34, 'x');
    const std::string source = "procedure main\ndo wrap\ndo calc\ndo " + long_name + "\nend\n"
                               "procedure post\ndo tally\ndo wrap\nend\n"
                               "procedure calc\ndo " + long_name.substr(0, 30) + "yy\nend\n"
                               "procedure " + long_name.substr(0, 31) + "\ndo post\nend\n";
    const std::string kept(30, 'x');
    struct row {
        bool debug;
        std::vector<std::string> chain;
    } rows[] = {{false, {"main", "post", "calc", kept, "wrap", "tally"}},
                {true, {"calc", "main", "post", "tally", "wrap", kept}}};
    for (const row& r : rows) {
        SetUp();
        compiler().opt.debug = r.debug;
        ASSERT_TRUE(compile(source));
        // The count takes in wrap and tally, which have no heading: four defined units and two
        // that are just called.
        EXPECT_EQ(u16_at(code(), op_table_header::unit_count), 6) << diag_text();
        std::vector<std::string> chain;
        for (uint32_t u = u24_at(code(), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next))
            chain.push_back(text_at(u24_at(code_at(u), proc_header::name)));
        EXPECT_EQ(chain, r.chain) << "debug " << r.debug;
        EXPECT_NE(diag_text().find("tally"), std::string::npos) << diag_text();  // referenced and never defined
    }
    // The last row leaves the option on, so it is switched off before the test ends.
    compiler().opt.debug = false;
}

TEST_F(StatementTest, HeadingClauses)
{
    auto words_of = [this](uint32_t unit, std::initializer_list<int> fields) {
        std::vector<uint32_t> out;
        for (int f : fields)
            out.push_back(u24_at(code_at(unit), f));
        return out;
    };
    const std::initializer_list<int> corners = {proc_header::window_row1, proc_header::window_col1,
                                                proc_header::window_row2, proc_header::window_col2};
    // Three windows are given in different ways. The units are chained in heading order, so the
    // checks below step from main to w1, w2 and w3 by the next offset.
    ASSERT_TRUE(compile("procedure main\nend\nprocedure w1 window @10,40 to @5,20\nend\n"
                        "procedure w2 window\nend\nprocedure w3 window window-position -1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t u = u24_at(code_at(main_unit()), proc_header::next);
    // The corners were given as 10,40 to 5,20 and are stored with the smaller row and column
    // first, so code that reads them can rely on row1 <= row2 and col1 <= col2.
    EXPECT_EQ(words_of(u, corners), (std::vector<uint32_t>{5, 20, 10, 40}));
    u = u24_at(code_at(u), proc_header::next);
    // WINDOW without corners takes the whole 24 by 80 screen.
    EXPECT_EQ(words_of(u, corners), (std::vector<uint32_t>{1, 1, 24, 80}));
    u = u24_at(code_at(u), proc_header::next);
    EXPECT_EQ(words_of(u, corners), (std::vector<uint32_t>{1, 1, 255, 255}));

    // The severity is part of the text because it differs between close cases: OCCURS 8 BY 6 is an
    // error, while 12 BY 3 draws a warning. CAN-OVERRIDE also depends on order, being refused when
    // it stands before EXPORT.
    const std::pair<const char*, const char*> cases[] = {
        {"screen s review occurs 1\nend\n", "ERROR  Numeric value invalid or out of range"},
        {"screen s review occurs 8 by 6\nend\n", "ERROR  Numeric value invalid or out of range"},
        {"screen s review occurs 12 by 3\nend\n", "WARNING  Review area may exceed window"},
        {"screen s review occurs 5\nend\n", "ERROR  Primary object required for screen"},
        {"procedure p can-override export\nend\n", "ERROR  Clause must follow EXPORT"},
        {"procedure p export no-override can-override\nend\n", "ERROR  Duplicate or incompatible clause"},
        {"procedure p review occurs 3\nend\n", "ERROR  Invalid clause"},
        {"procedure p help key 'x'\nend\n", "WARNING  Obsolete clause - 'help'"},
        {"procedure p title 'T'\nend\n", "WARNING  TITLE requires WINDOW to be specified"},
        {"screen s review-from-end\nend\n", "WARNING  REVIEW options on non-REVIEW screen"},
    };
    for (const auto& [heading, message] : cases) {
        SetUp();
        compile(std::string("procedure main\nend\n") + heading);
        EXPECT_TRUE(said(message)) << heading << diag_text();
    }

    // Clauses that exclude each other, and SCREEN clauses elsewhere.
    const std::pair<const char*, int> conflicts[] = {
        {"procedure p window leave-parent-screen\nend\n", 41},
        {"procedure p leave-parent-screen window\nend\n", 41},
        {"screen s review-from-end review-from-start\nend\n", 41},
        {"screen s review-from-current review-from-end\nend\n", 41},
        {"screen s review-from-start review-from-current\nend\n", 41},
        {"screen s start-on-current-record review-from-end\nend\n", 41},
        {"screen s review-from-start start-on-current-record\nend\n", 41},
        {"screen s no-ok-cancel position-on-ok\nend\n", 41},
        {"screen s no-ok-cancel no-ok-cancel\nend\n", 41},
        {"screen s form-entry sequential-entry\nend\n", 41},
        {"screen s review-from-end review-bottom-to-top stay-in-correct\nend\n", 0},
    };
    for (const auto& [heading, message] : conflicts) {
        SetUp();
        compile(std::string("procedure main\nend\n") + heading);
        EXPECT_EQ(said("ERROR  Duplicate or incompatible clause"), message == 41) << heading << diag_text();
    }
    // FORM-ENTRY in another unit is reported and the heading goes on.
    SetUp();
    // TITLE without WINDOW draws a message of its own, which proves that the clauses after the
    // refused one are still read.
    compile("procedure main\nend\nprocedure p form-entry title 't'\nend\n");
    EXPECT_TRUE(said("ERROR  Invalid clause - 'form-entry'")) << diag_text();
    EXPECT_TRUE(said("TITLE requires WINDOW to be specified")) << diag_text();
    SetUp();
    compile("procedure main\nend\nprocedure p button-size 20 title 't'\nend\n");
    EXPECT_TRUE(said("ERROR  Invalid clause - 'button-size'")) << diag_text();
    // The value 20 has to be consumed with the refused clause. Left behind, it would be taken as
    // the next clause and reported by itself.
    EXPECT_FALSE(said("'20'")) << diag_text();
    // A unit's name is no number and no date.
    for (const char* name : {"12", "1/2/2024"}) {
        SetUp();
        compile(std::string("procedure ") + name + "\nend\n");
        EXPECT_TRUE(said("ERROR  Invalid screen name")) << name << diag_text();
    }

    // ALLOW lists each mode once, in the order given.
    SetUp();
    // SEARCH already brings FIND with it, so the FIND written after it must add nothing and must
    // not move the entry from first place.
    ASSERT_TRUE(compile("procedure main\nend\nscreen s allow search find entry\nend\n"));
    std::vector<std::string> modes;
    uint32_t s_unit = u24_at(code_at(main_unit()), proc_header::next);
    // A list entry does not hold the mode itself: item is the offset of the mode record, and the
    // name is a further offset inside that record.
    for (uint32_t e = u24_at(code_at(s_unit), proc_header::allowed_modes); e; e = u24_at(code_at(e), list_entry::next))
        modes.push_back(text_at(u24_at(code_at(u24_at(code_at(e), list_entry::item)), mode_record::name)));
    // A screen without a review area loses the screen-paging modes.
    EXPECT_EQ(modes, (std::vector<std::string>{"find", "next", "prev", "entry"}));
    EXPECT_EQ(errors(), 0) << diag_text();
}

// An object of the program as the object definitions leave it: cust (a
// memory file) with the fields c_id and c_name, index 1 on c_id.
class ExtractTest : public StatementTest {
protected:
    // Builds by hand what a definition in the source would make: a field record, and a link record
    // that places the field at an offset within the object. tw is the type word, and offset counts
    // from the start of the object's record.
    uint32_t make_field(const char* name, uint16_t tw, uint32_t object, uint16_t offset)
    {
        uint32_t f = alloc_code(op_field::size);
        uint8_t* r = code_at(f);
        set_u24(r, op_field::name, save_string(name));
        set_u16(r, op_field::type_word, tw);
        set_u16(r, op_field::occurs, 1);
        set_u16(r, op_field::element_size, 4);
        // The letter follows from bits of the type word: 0x20A0 has one of the bits of 0x7800 set
        // and gives 'N' for c_id, while 10 has none and gives 'A' for c_name.
        set_u8(r, op_field::type_letter, (tw & 0x7800) ? 'N' : 'A');
        set_u16(r, op_field::origin, 0);
        uint32_t link = alloc_code(op_obj_field::size);
        set_u24(code_at(link), op_obj_field::object, object);
        set_u24(code_at(link), op_obj_field::field, f);
        set_u16(code_at(link), op_obj_field::offset, offset);
        // The link is needed from both sides: it names the object and the field, and the field
        // points back to it. This is how a field can be traced to the object that contains it.
        set_u24(code_at(f), op_field::first_link, link);
        // Enters the name among the globals, so that the statements compiled afterwards can find
        // the field by name.
        fields().globals[name] = f;
        return f;
    }

    // Runs the compile step by step so that the object can be put in between begin_program and the
    // first statement. Made before reset_areas it would be lost, and made later the statements
    // could not find it. Returns false when the compile was ended early by compile_ended; errors
    // that let it go on still give true, so tests check errors() as well.
    bool compile_with_object(const std::string& text, uint16_t object_flags = 0)
    {
        scratch_source src(text);
        EXPECT_EQ(open_source(src.path().c_str()), 0);
        reset_areas();
        try {
            begin_program();
            uint32_t obj = new_object("cust");
            set_u8(code_at(obj), op_object::file_type, 'M');
            set_u16(code_at(obj), op_object::flags, object_flags);
            uint32_t id = make_field("c_id", 0x20A0, obj, 0);
            make_field("c_name", 10, obj, 4);
            uint32_t key = alloc_code(op_key::size);
            set_u8(code_at(key), op_key::index_number, 1);
            uint32_t part = alloc_code(op_key_field::size);
            set_u24(code_at(part), op_key_field::field, id);
            // c_id is the first part of the key, which makes it the leading key field that the
            // BEFORE and AFTER checks look for. c_name belongs to no key.
            set_u24(code_at(key), op_key::first_part, part);
            set_u24(code_at(obj), op_object::first_key, key);
            // get_token reads the first word of a statement, and compile_statement takes over from
            // that word and consumes the rest. The loop must not read further tokens itself.
            while (get_token() != tok_eof)
                compile_statement();
            end_program();
        } catch (const compile_ended&) {
            // The source is closed on this path as well as on the normal one, so that a compile
            // that ended early does not leave it open for the next program.
            close_source();
            return false;
        }
        close_source();
        return true;
    }
};

TEST_F(ExtractTest, SectionsConditionsAndTheLeadingKeyCheck)
{
    // The sections are told apart by what they hold: BEFORE, DETAIL and AFTER have one SET apiece,
    // and there is no closing section, so the finish chain is expected to be 0.
    ASSERT_TRUE(compile_with_object("procedure main\ndefine n pic 9\nextract cust when c_id > 5 lock\n"
                                    "before c_name\nset n = 1\ndetail\nset n = 2\nafter c_id\nset n = 3\n"
                                    "end-extract\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // c_name in BEFORE is no leading key field; c_id in AFTER is.
    EXPECT_TRUE(said("WARNING  Field is not a leading key field - 'c_name'")) << diag_text();
    // Messages quote the field name, so the quoted form must be absent from the whole text, which
    // shows that the AFTER on c_id drew no warning.
    EXPECT_FALSE(said("'c_id'"));
    uint32_t op = detail(main_unit());
    ASSERT_EQ(opcode(op), op_extract);
    uint32_t block = u24_at(code_at(op), op_args::one_record::record);
    uint32_t key = u24_at(code_at(block), extract_block::key);
    // The flags are compared for equality, so the LOCK clause has to set its bit and no flag
    // outside these four may be set.
    EXPECT_EQ(u16_at(code_at(key), key_ref::flags),
              key_ref::key_initialised | key_ref::key_next | key_ref::key_lock | key_ref::key_lookup);
    EXPECT_NE(u24_at(code_at(block), extract_block::when), 0u);
    EXPECT_EQ(u24_at(code_at(block), extract_block::finish), 0u);
    EXPECT_EQ(opcodes(u24_at(code_at(block), extract_block::detail)), (std::vector<int>{op_assign}));
    uint32_t before = u24_at(code_at(block), extract_block::before);
    uint32_t after = u24_at(code_at(block), extract_block::after);
    ASSERT_NE(before, 0u);
    ASSERT_NE(after, 0u);
    // BEFORE leads to a break group record and not straight to ops; the statements of the section
    // are the chain inside that group.
    EXPECT_EQ(opcodes(u24_at(code_at(before), break_group::chain)), (std::vector<int>{op_assign}));

    SetUp();
    compile_with_object("procedure main\nextract cust\ndetail\ndetail\nend-extract\nextract cust\nbefore n_x\n"
                        "end-extract\nextract nosuch\nend-extract\nend\n");
    EXPECT_TRUE(said("line 4: ERROR  Duplicate or incompatible clause"));
    EXPECT_TRUE(said("Field not defined - 'n_x'"));
    EXPECT_TRUE(said("ERROR  Field name expected - 'n_x'")) << diag_text();
    EXPECT_TRUE(said("Object not defined in dictionary - 'nosuch'"));
}

TEST_F(ExtractTest, AnObjectPrefixNamesAFieldOfTheObject)
{
    // Only an object declared NO-JOINS takes a prefix; otherwise the prefix
    // is reported and left out.
    ASSERT_TRUE(compile_with_object("procedure main\ndefine n pic 9(5)\nset n = cust.c_id\nend\n"));
    EXPECT_TRUE(said("ERROR  Object not declared as NO-JOINS")) << diag_text();
    uint32_t value = u24_at(code_at(detail(main_unit())), op_args::assign::value);
    // The field is still compiled, but with no object in its push op, just as if c_id had been
    // written without a prefix.
    EXPECT_EQ(u24_at(code_at(value), op_args::push_field::object), 0u);

    SetUp();
    ASSERT_TRUE(compile_with_object("procedure main\ndefine n pic 9(5)\nset n = cust.c_id\nset n = cust.n\nend\n",
                                    op_object::flag_no_field_joins));
    EXPECT_TRUE(said("line 4: ERROR  Field not contained in object")) << diag_text();
    EXPECT_EQ(errors(), 1) << diag_text();
    value = u24_at(code_at(detail(main_unit())), op_args::assign::value);
    EXPECT_EQ(u24_at(code_at(value), op_args::push_field::object), u24_at(code(), op_table_header::first_object));
}

TEST_F(StatementTest, FieldDefinitions)
{
    compile("define d type date\ndefine m type money\ndefine z pic 9(5).99 type zoned\ndefine bad pic 9(5) type alpha\n"
            "define c pic x(10) upper-case lower-case\ndefine o1 pic 9 occurs 0\ndefine big pic x(1000) occurs 40\n"
            "procedure main\nend\n");
    const std::pair<const char*, int> types[] = {{"d", 0x2080}, {"m", 0x25C4}, {"z", 0x10A2}};
    for (const auto& [name, tw] : types) {
        uint32_t f = field(name);
        ASSERT_NE(f, 0u) << name;
        EXPECT_EQ(u16_at(code_at(f), op_field::type_word), tw) << name;
    }
    EXPECT_EQ(code_at(field("d"))[op_field::type_letter], 'D');
    EXPECT_TRUE(said("line 4: ERROR  PICTURE & TYPE not compatible"));
    EXPECT_TRUE(said("line 5: WARNING  Both upper & lower case specified, last specified used"));
    // Just the flag of the later word, LOWER-CASE, may remain. If the earlier one were kept too,
    // the value would have a second bit set.
    EXPECT_EQ(u16_at(code_at(field("c")), op_field::flags), 0x0002);
    EXPECT_TRUE(said("line 6: ERROR  Invalid field occurrence"));
    EXPECT_TRUE(said("line 7: ERROR  Storage allocation for field too large"));
}

TEST_F(StatementTest, LocalStorageIsPackedFromTwo)
{
    ASSERT_TRUE(compile("procedure main local a pic 9(5) b pic x(10) c pic x\nset a = 1\nset b = 'x'\nset c = 'y'\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    std::vector<uint32_t> offsets;
    for (uint32_t f = u24_at(code_at(main_unit()), proc_header::first_local); f; f = u24_at(code_at(f), op_field::next))
        offsets.push_back(u24_at(code_at(f), op_field::value));
    // For a local field, value holds its offset in the unit's storage. a starts at 2 and takes 4
    // bytes, b starts at 6 and takes 10, and c starts at 16, with no gaps between them.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{16, 6, 2}));  // the chain is newest first
    // c takes one byte at 16, so the size is 17. It counts the two bytes in front of the first
    // field as well.
    EXPECT_EQ(u16_at(code_at(main_unit()), proc_header::local_size), 17);
}

// The list may begin with DEFINE, or FIELD or FIELDS, which name it too.
TEST_F(StatementTest, LocalListsMayBeginWithDefine)
{
    for (const char* word : {"define", "field", "fields"}) {
        ASSERT_TRUE(compile(std::string("procedure main local ") + word + " a pic 9(5)\nset a = 1\nend\n")) << word;
        EXPECT_EQ(errors(), 0) << word << ": " << diag_text();
        // The word at the head of the list must not become a field itself, so the chain has to
        // begin with a.
        const uint32_t f = u24_at(code_at(main_unit()), proc_header::first_local);
        ASSERT_NE(f, 0u) << word;
        EXPECT_STREQ(text_at(u24_at(code_at(f), op_field::name)), "a") << word;
    }
}

TEST_F(StatementTest, Modes)
{
    // m1 and m2 each combine two kinds of mode that exclude each other, and both are reported. m3
    // is valid and has no PROMPT, so it shows what is filled in by default.
    compile("mode m1 find correct\nmode m2 duplicate entry\nmode m3 process\nprocedure main\nend\n");
    EXPECT_TRUE(said("line 1: ERROR  Duplicate or incompatible clause"));
    EXPECT_TRUE(said("line 2: ERROR  Duplicate or incompatible clause"));
    uint32_t m3 = lookup_mode("m3");
    ASSERT_NE(m3, 0u);
    // A mode without PROMPT shows its own name.
    uint32_t prompt = u24_at(code_at(m3), mode_record::prompt);
    ASSERT_NE(prompt, 0u);
    EXPECT_EQ(opcode(prompt), op_push_text_item);
    // The op carries the number of an entry in the text item table, not an offset in the code
    // area, so the entry's address is the table's start plus the number times the entry size. The
    // text within the entry is an offset again.
    uint16_t item = u16_at(code_at(prompt), op_args::text_item::item);
    const uint8_t* entry = areas().text_items + item * text_item_entry::size;
    EXPECT_EQ(entry[text_item_entry::kind], 78);
    EXPECT_STREQ(text_at(u24_at(entry, text_item_entry::text)), "m3");
}

}  // namespace
}  // namespace quo::testing
