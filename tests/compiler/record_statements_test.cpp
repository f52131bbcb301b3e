// The record statements, their key references and ON ERROR blocks, and the
// record-lock analysis: each case compiles statements against a few objects
// of the program and reads the listing and the diagnostics.
#include <cstring>

#include "compile_fixture.h"

namespace quo::testing {
namespace {

// cust (indexed): keys c_no c_a c_b; c_b; c_a c_n. mem (memory): key m_k.
const char* const objects =
    "object cust type indexed file 'cust'\n"
    "  record c_no pic 9(4) c_a pic x(4) c_b pic x(4) c_n pic 9(4) c_arr pic x occurs 2 end-record\n"
    "  key c_no c_a c_b key c_b key c_a c_n\n"
    "object mem type memory record m_k pic x(4) m_v pic 9(4) end-record key m_k\n"
    "object seq type sequential record s_v pic x(4) end-record\n"
    "object txt type text record t_v pic x(10) end-record\n"
    "define flag pic 9\n";

// Members are public because check_cases, a free function, compiles through the fixture and reads
// its listing.
class RecordStatementTest : public CompileTest {
public:
    std::string listing;

    // Compiles the statements in a procedure after the objects.
    void compile_statements(const std::string& statements)
    {
        // One test compiles many programs, so the fixture is set up afresh before each. Cases that
        // must show no ERROR often follow cases that report one, and they would fail on
        // diagnostics left over from before.
        SetUp();
        compile(std::string(objects) + "procedure main\n" + statements + "\nend\n");
        listing = main_detail();
    }
    // A text counts as shown if it stands in either the listing or the diagnostics, so one table
    // can mix expected code with expected messages. The search is case-sensitive: ruling out
    // "ERROR" does not clash with a listing that contains "error_end=".
    bool shows(const std::string& text) const
    {
        return listing.find(text) != std::string::npos || diag_text().find(text) != std::string::npos;
    }
};

// One compile with what it must and must not give. A statement that has to show two texts gets two
// rows, as "insert into cust lock" does.
struct statement_case {
    const char* statements;
    const char* shown;    // in the listing or the diagnostics
    const char* absent;   // nowhere ("" to skip)
};

// Runs each case to its end even after a failure, because the checks are EXPECT and not ASSERT.
// The statements are part of each message, since the line number is the same for all rows.
void check_cases(RecordStatementTest& t, std::initializer_list<statement_case> cases)
{
    for (const statement_case& c : cases) {
        t.compile_statements(c.statements);
        EXPECT_TRUE(t.shows(c.shown)) << c.statements << "\nwants: " << c.shown << "\n" << diag_text() << t.listing;
        // A text of no characters is found in every string, so without this condition the rows
        // with nothing to rule out would fail.
        if (*c.absent) {
            EXPECT_FALSE(t.shows(c.absent)) << c.statements << "\nwants no: " << c.absent << "\n" << diag_text();
        }
    }
}

// In the listing, parts is the number of leading key fields used, and 0 when the key is used whole
// or none is given. For index 1, c_no c_a c_b, the values 1 'a' give parts=2 with flags 0x1800,
// and 1 'a' 'b' give parts=0 with 0x8800. Clauses add their own bits: FIRST 0x0010, LAST 0x0020,
// LOCK 0x0040, so "first lock" shows 0x0850. SAME turns the 0x0801 of NEXT into 0x0805, DIFFERENT
// into 0x0809.
TEST_F(RecordStatementTest, KeyReferences)
{
    // Several rows depend on the order of fields in the keys. ON INDEX with field names picks the
    // key that begins with them: c_no c_a finds index 1, while c_n leads no key and is refused.
    // SAME c_no c_b fails because c_a stands between the two. LAST with a full key needs an alpha
    // field at the end, which index 1 has in c_b and index 3, ending in c_n, has not. KEY IS 'a'
    // fails on index 1 because c_no is numeric.
    check_cases(*this, {
        {"get seq", "key{seq index=1 parts=0 flags=0x0801}", ""},
        {"get mem", "key{mem index=1 parts=0 flags=0x0800}", ""},
        {"get cust key is 1 'a'", "key{cust index=1 parts=2 flags=0x1800 values=2}", ""},
        {"get cust key 1 'a' 'b'", "key{cust index=1 parts=0 flags=0x8800 values=3}", ""},
        {"get cust last on index 3 key is 'a' 1", "ERROR  Cannot specify full key unless last field is alpha", ""},
        {"get cust last key is 1 'a' 'b'", "flags=0x8820", "ERROR"},
        {"get cust next key is 1", "ERROR  Duplicate or incompatible clause", ""},
        {"get mem lookup lock", "ERROR  Duplicate or incompatible clause", ""},
        {"get cust next same c_no c_b", "ERROR  Only leading key fields allowed for SAME/DIFF - 'c_b'", ""},
        {"get cust next same c_no c_a c_no", "WARNING  Field already specified - 'c_no'", ""},
        {"get cust next same c_no c_a", "key{cust index=1 parts=2 flags=0x0805}", "ERROR"},
        {"get cust next different c_no", "flags=0x0809", "ERROR"},
        {"get cust on index c_b desc", "WARNING  Possible confusion over ascending/descending key fields", ""},
        {"get cust on index c_b desc", "key{cust index=2 parts=1 flags=0x1800}", ""},
        {"get cust on index c_a c_n", "key{cust index=3 parts=0 flags=0x0800}", "WARNING"},
        {"get cust on index c_no c_a", "key{cust index=1 parts=2 flags=0x1800}", ""},
        {"get cust on index 2 key is 'x'", "key{cust index=2 parts=0 flags=0x8800 values=1}", "ERROR"},
        {"get cust key is 1 on index 2", "ERROR  ON INDEX must preceed KEY IS clause", ""},
        {"get cust on index 9", "ERROR  No such index for object", ""},
        {"get cust on index c_n", "ERROR  No such index for object", ""},
        {"get cust on index -1", "ERROR  Numeric value invalid or out of range", ""},
        {"get cust on c_no", "ERROR  Syntax error", ""},
        {"get cust key is 'a'", "ERROR  Key values not compatible with key format required", ""},
        {"get txt key is 'a'", "ERROR  I/O operation invalid for object's file type", ""},
        {"get cust current", "key{cust index=0 parts=0 flags=0x0880}", ""},
        {"get cust current on index 2", "key{cust index=2 parts=0 flags=0x0880}", ""},
        {"get cust first lock", "flags=0x0850", "ERROR"},
        {"get txt lock", "ERROR  I/O operation invalid for object's file type", ""},
        {"get cust first next", "ERROR  Duplicate or incompatible clause", ""},
        {"get cust previous", "WARNING  Clause not supported on relational databases", ""},
        {"get cust no-warning previous", "flags=0x0802", "WARNING"},
        {"get mem lookup key is 'a'", "key{mem index=1 parts=0 flags=0xc800 values=1 fields=1}", ""},
        {"get c_no c_a from cust key is 1", "key{cust index=1 parts=1 flags=0x1800 values=1 fields=2}", ""},
        {"get * from cust first", "key{cust index=1 parts=0 flags=0x0810}", ""},
        {"get c_no m_k from cust", "ERROR  Field not defined in object - 'm_k'", ""},
        {"get c_no from", "ERROR  Object name expected", ""},
        {"get 5", "ERROR  Object name expected", ""},
        {"get cust index", "ERROR  Invalid clause", ""},
        {"position after cust key is 1", "key{cust index=1 parts=1 flags=0x1a00 values=1}", ""},
        {"position before mem key is 'a'", "key{mem index=1 parts=0 flags=0x0801 values=1}", ""},
        {"position mem first", "key{mem index=1 parts=0 flags=0x0810}", ""},
        {"position after mem first", "ERROR  Duplicate or incompatible clause", ""},
        {"position cust last", "WARNING  Clause not supported on relational databases", ""},
        {"position seq key is 'a'", "ERROR  I/O operation invalid for object's file type", ""},
        {"serial cust c_n key is 1 'a' 'b'", "counter=c_n key{cust index=1 parts=0 flags=0xc840 values=3}", ""},
        {"serial mem m_k", "ERROR  Field must be numeric - 'm_k'", ""},
        {"serial mem c_n", "ERROR  Field not contained in object - 'c_n'", ""},
        {"serial seq s_v", "ERROR  I/O operation invalid for object's file type", ""},
        {"serial mem 5", "ERROR  Field name expected", ""},
        {"extract cust key is 1 next same c_no end-extract", "key{cust index=1 parts=1 flags=0x5805 values=1}", ""},
        {"extract cust index c_b end-extract", "key{cust index=2 parts=0 flags=0x4801}", "ERROR"},
        {"extract cust next same c_no end-extract", "WARNING  No starting key given", ""},
        {"extract cust all key is 1 end-extract", "ERROR  Duplicate or incompatible clause", ""},
    });
}

// Flags add up by clause. TRUNCATE alone gives 0x0020, TEMPORARY brings it to 0x0028, and
// read-only adds 0x0002, as in 0x002a. POP sets 1 and LEAVING ALL adds 2, hence 3; a RESTORE with
// a field list has 4. For BEGIN WORK, FREE-LOCKS gives 1 and LEAVING adds 2, while ON adds
// nothing.
TEST_F(RecordStatementTest, OpenCloseAndTheOtherStatements)
{
    // The order of clauses matters: "temporary read-only" is accepted and "read-only temporary" is
    // not. TRUNCATE without a word on permanence is settled by FILE IS: temporary with it,
    // permanent without it, each with an INFO, but a memory object gets none. LOCK on a text
    // object is only a warning in OPEN, though an error in GET. INSERT with LOCK reports its error
    // and still appears in the listing, which is why it has two rows.
    check_cases(*this, {
        {"open cust truncate file is 'x'", "open_flags=0x0028", "PERMANENT"},
        {"open cust truncate file is 'x'", "INFO  TEMPORARY assumed for TRUNCATE with FILE IS - 'cust'", ""},
        {"open cust truncate permanent file is 'x'", "open_flags=0x0020", "assumed"},
        {"open cust truncate", "INFO  PERMANENT assumed for TRUNCATE without FILE IS - 'cust'", ""},
        {"open cust truncate permanent", "open_flags=0x0020", "INFO  PERMANENT"},
        {"open mem truncate", "open_flags=0x0020", "INFO  PERMANENT"},
        {"open mem permanent", "INFO  PERMANENT ignored for MEMORY files", ""},
        {"open cust temporary read-only", "open_flags=0x002a", "ERROR"},
        {"open cust read-only temporary", "ERROR  Duplicate or incompatible clause", ""},
        {"open cust permanent temporary", "ERROR  Duplicate or incompatible clause", ""},
        {"open cust private", "ERROR  Duplicate or incompatible clause", ""},
        {"open cust private create lock local append index-on-close", "open_flags=0x01d5", "ERROR"},
        {"open txt lock", "WARNING  I/O operation invalid for object's file type", "ERROR"},
        {"open cust file is 5", "ERROR  Alpha-literal expected", ""},
        {"open cust upwards", "ERROR  Invalid clause", ""},
        {"open 5", "ERROR  Object name expected", ""},
        {"close all local on error set flag = 1 end-on", "ERROR  Duplicate or incompatible clause", ""},
        {"close all local", "close flags=2", "ERROR"},
        {"close all", "close flags=0", "ERROR"},
        {"close cust and delete", "ERROR  Syntax error", ""},
        {"close cust and remove", "close record=", "ERROR"},
        {"close cust remove", "flags=1", "ERROR"},
        {"restore c_no c_a from cust leaving all", "ERROR  Duplicate or incompatible clause", ""},
        {"pop cust leaving all", "restore object=cust flags=3", "ERROR"},
        {"restore cust leaving all", "ERROR  Duplicate or incompatible clause", ""},
        {"restore c_no c_a from cust", "restore object=cust flags=4 fields=2", "ERROR"},
        {"restore * from cust", "restore object=cust flags=0", "ERROR"},
        {"pop cust leaving c_a c_b", "restore object=cust flags=1 fields=2", "ERROR"},
        {"restore cust leaving m_k", "ERROR  Field not contained in object - 'm_k'", ""},
        {"restore cust leaving 5", "ERROR  Field name expected", ""},
        {"initialise cust leaving c_a", "initialise object=cust flags=0 fields=1", "ERROR"},
        {"initialize mem", "initialise object=mem", "ERROR"},
        {"save cust", "save object=cust flags=0", "ERROR"},
        {"push cust", "save object=cust flags=1", "ERROR"},
        {"begin", "ERROR  Syntax error", ""},
        {"begin work free-locks leaving cust mem", "flags=3 objects=2", "ERROR"},
        {"begin work on cust free-locks", "flags=1 objects=1", "ERROR"},
        {"begin work on 5", "ERROR  Object name expected", ""},
        {"transaction begin on error set flag = 1 end-on", "error_end=", "ERROR"},
        {"transaction commit", "commit", "ERROR"},
        {"transaction finish", "ERROR  Syntax error", ""},
        {"commit", "ERROR  Syntax error", ""},
        {"roll-back work on error set flag = 1 end-on", "rollback flags=0 error_end=", "ERROR"},
        {"commit work sideways", "ERROR  Invalid clause", ""},
        {"audit off", "audit off=1", "objects="},
        {"audit on", "ERROR  Object name expected", ""},
        {"audit cust mem to 'a.log'", "audit off=0 objects=2", "ERROR"},
        {"audit off cust to 'a.log'", "ERROR  Invalid clause", ""},
        {"lock-method is wait", "lock_method method=2", "ERROR"},
        {"locking-method no-wait", "lock_method method=1", "ERROR"},
        {"lock-method wait-with-timeout", "lock_method method=0", "ERROR"},
        {"lock-method sometimes", "ERROR  Syntax error", ""},
        {"insert into cust lock", "ERROR  Must use GET to maintain locks", ""},
        {"insert into cust lock", "insert record=", ""},
        {"update cust lock", "update object=cust", "ERROR"},
        {"update c_a c_b in cust", "fields=", "ERROR"},
        {"update m_k in cust", "ERROR  Field not defined in object - 'm_k'", ""},
        {"update txt", "ERROR  I/O operation invalid for object's file type", ""},
        {"delete from seq", "ERROR  I/O operation invalid for object's file type", ""},
        {"unlock all local", "unlock flags=2", "ERROR"},
        {"unlock cust", "unlock object=cust flags=0", "ERROR"},
        {"unlock 5", "ERROR  Object name expected", ""},
    });
}

// Follows the generated code by hand: operations and error numbers are chained by 24-bit offsets,
// and offset 0 ends a chain, since the table header stands there.
TEST_F(RecordStatementTest, OnErrorBlocks)
{
    compile_statements("get cust key is 1 on error 100 101 set flag = 1 end-on");
    EXPECT_EQ(errors(), 0) << diag_text();
    // The GET is the first statement of the main procedure, so it heads the detail chain of the
    // main unit. Each of the compiles below relies on this to find the statement under test.
    uint32_t get = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    uint32_t first = u24_at(code_at(get), op_args::data_statement::error_list);
    // Stops the test if the list is empty; following offset 0 would read the table header as if it
    // were an error number entry.
    ASSERT_NE(first, 0u);
    uint32_t second = u24_at(code_at(first), error_number_entry::next);
    ASSERT_NE(second, 0u);
    // Newest first: 101, then 100.
    EXPECT_EQ(u24_at(code_at(first), error_number_entry::item), 101u);
    EXPECT_EQ(u24_at(code_at(second), error_number_entry::item), 100u);
    EXPECT_EQ(u24_at(code_at(second), error_number_entry::next), 0u);
    // The end is the last error statement.
    uint32_t assign = u24_at(code_at(get), op_record::next);
    EXPECT_EQ(u24_at(code_at(get), op_args::data_statement::error_end), assign);

    // With ELSE the end is the jump, which goes on after the last ELSE op.
    compile_statements("get cust key is 1 on error set flag = 1 else set flag = 2 set flag = 3 end-on");
    EXPECT_EQ(errors(), 0) << diag_text();
    get = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    // The chain runs GET, flag = 1, jump, flag = 2, flag = 3. Two steps from the GET reach the
    // jump, which the error branch runs into so as to pass over the ELSE part.
    uint32_t jump = u24_at(code_at(u24_at(code_at(get), op_record::next)), op_record::next);
    ASSERT_EQ(code_at(jump)[op_record::opcode], op_jump);
    EXPECT_EQ(u24_at(code_at(get), op_args::data_statement::error_end), jump);
    // Two steps on from the jump stand at flag = 3. The target names this operation itself, not
    // the one after it, so that it exists even when, as here, the chain ends with the block.
    uint32_t last = u24_at(code_at(u24_at(code_at(jump), op_record::next)), op_record::next);
    EXPECT_EQ(u24_at(code_at(jump), op_args::jump::target), last);
    EXPECT_EQ(u24_at(code_at(last), op_record::next), 0u);

    // UPDATE keeps its list at 15; an error number may be an expression.
    compile_statements("update cust on error flag + 100 end-on");
    EXPECT_EQ(errors(), 0) << diag_text();
    get = u24_at(code_at(u24_at(code(), op_table_header::main_unit)), proc_header::detail_chain);
    // The list is read through op_args::update, not op_args::data_statement as for GET: the two
    // layouts keep it in different places.
    uint32_t entry = u24_at(code_at(get), op_args::update::error_list);
    ASSERT_NE(entry, 0u);
    // A literal such as 101 is stored in the entry as its value; for flag + 100 the item has
    // operand_expr_bit set instead, to mark it as an expression.
    EXPECT_NE(u24_at(code_at(entry), error_number_entry::item) & operand_expr_bit, 0u);

    // CALL, COMMAND and SERIAL take ON ERROR blocks as well. For these it is enough that the block
    // shows in the listing and that no error is reported.
    check_cases(*this, {
        {"get cust first on mistake end-on", "ERROR  Syntax error", ""},
        {"call 'x' on error set flag = 1 else set flag = 2 end-on", "call block=", "ERROR"},
        {"command 'x' on error set flag = 1 end-on", "error_end=", "ERROR"},
        {"serial mem m_v on error set flag = 1 end-on", "error_end=", "ERROR"},
    });
    // A block left open at the next unit leaves the heading to that unit.
    SetUp();
    // The heading of the second procedure comes where END-ON is due. The missing word must be
    // reported without the heading being used up, or the second unit would be lost.
    compile(std::string(objects) + "procedure main\nget cust first on error set flag = 1\nprocedure other\nend\n");
    EXPECT_NE(diag_text().find("END-ON missing"), std::string::npos);
    bool other = false;
    // Walks the chain of units from the header and compares names, each stored as an offset to a
    // zero-terminated string in the code area.
    for (uint32_t u = u24_at(code(), op_table_header::first_unit); u; u = u24_at(code_at(u), proc_header::next))
        other = other || !std::strcmp(reinterpret_cast<const char*>(code_at(u24_at(code_at(u), proc_header::name))), "other");
    EXPECT_TRUE(other);
}

// The analysis speaks up only when it has seen a reason for doubt. A lone "update cust" gives no
// message, as nothing is known of the record, but after UNLOCK ALL or a GET without LOCK the same
// statement does. Memory objects are left out of it, and NO-WARNING silences it for one statement.
TEST_F(RecordStatementTest, RecordLockAnalysis)
{
    // Serves in both columns: as the text that must be shown where the lock is in doubt, and as
    // the text that must be absent where it is not.
    const char* info = "INFO  Record may not be locked";
    // Branches are merged where they meet: an UNLOCK inside IF puts the later UPDATE in doubt, but
    // not if the branch ends in EXIT and never gets there. An ON ERROR block that unlocks counts
    // as such a branch. A CALL ends the lock unless it says LEAVE-FILES-OPEN, a GET with LOOKUP
    // leaves an earlier lock as it is, and OPEN with LOCK covers updates without a GET.
    check_cases(*this, {
        {"get cust lock\nupdate cust", "update object=cust", info},
        {"get cust\nupdate cust", info, ""},
        {"get cust\nupdate cust no-warning", "update object=cust", info},
        {"get cust\ndelete cust", info, ""},
        {"get cust lock\nif flag = 1\nunlock cust\nend-if\nupdate cust", info, ""},
        {"get cust lock\nif flag = 1\nunlock cust\nexit\nend-if\nupdate cust", "update object=cust", info},
        {"unlock all\nupdate cust", info, ""},
        {"update cust", "update object=cust", info},
        {"get cust lock\nupdate cust lock\nupdate cust", "update object=cust", info},
        {"get cust lock\nget cust lookup\nupdate cust", "update object=cust", info},
        {"get cust\nget cust key is 1 lock on error unlock cust end-on\nupdate cust", info, ""},
        {"open cust lock\nupdate cust", "update object=cust", info},
        {"open cust\nupdate cust", info, ""},
        {"get cust lock\ncall 'x'\nupdate cust", info, ""},
        {"get cust lock\ncall 'x' leave-files-open\nupdate cust", "update object=cust", info},
        {"get mem\nupdate mem", "update object=mem", info},
        {"get cust\nwhile flag = 1\nbreak\nend-while\nupdate cust", "update object=cust", info},
    });
}

TEST_F(RecordStatementTest, TypeStringAndStatementsNotBuilt)
{
    // STRING after TYPE is a type word; the fields after it are kept.
    SetUp();
    // Setting n to 5 compiles only if n is still a field of its own after "r type string"; the
    // DEFINE checks the same type word outside a RETURNING list.
    compile("procedure main returning r type string n pic 9(3)\ndefine s type string\nset n = 5\nend\n");
    EXPECT_EQ(errors(), 0) << diag_text();
    // A statement word no compiler takes is reported once.
    SetUp();
    // The exact count matters here: one error shows that the unknown word neither passes unnoticed
    // nor sets off further messages at the END that follows.
    compile("procedure main\nre-enter\nend\n");
    EXPECT_EQ(errors(), 1) << diag_text();
}

}  // namespace
}  // namespace quo::testing
