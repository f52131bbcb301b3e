// Record statements run by the executor through the data layer: tables made
// with the test builder open memory files and text files, read them in every
// mode, change them, and meet failures with and without ON ERROR blocks.
#include "engine_fixture.h"

#include "base/builtins.h"
#include "data/get.h"

#include <fstream>
#include <sstream>

using namespace quo;
using namespace quo::testing;

namespace {

// Fixture whose table has one memory object, item, with a record of code and qty keyed on code. A
// test appends statements to body, run() executes them, and the results are read back from fields.
// The members are public because the captureless lambdas in the row tables reach them through a
// DataStatements reference.
class DataStatements : public EngineTest {
public:
    // The rows of the tables below build with these.
    using EngineTest::b;
    using EngineTest::body;
    // Handles of table entries, assigned again by SetUp. A handle a test made itself has to be
    // made again after a TearDown and SetUp pair.
    uint32_t code = 0, qty = 0, item = 0;
    uint32_t error = 0, taken = 0, after = 0;

    void SetUp() override
    {
        EngineTest::SetUp();
        code = b.field("code", 6, 'A');
        qty = b.field("qty", int_4, 'N');
        item = b.object("item", 'M', "items", {code, qty});
        // The key on code is what makes a second insert of the same code fail with 100.
        b.key(item, {code});
        error = b.field("error", int_4, 'N');
        taken = b.field("taken", int_4, 'N');
        after = b.field("after", int_4, 'N');
    }

    // Emits a call whose arguments must already be on the chain c, in order. args has to equal the
    // number pushed before the call, since it is written into the op as its count.
    uint32_t builtin(chain& c, int function, int args)
    {
        const uint32_t op = b.emit(c, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, function);
        set_u8(b.at(op), op_args::builtin::arg_count, uint8_t(args));
        return op;
    }
    // SET field = file_status()
    uint32_t take_status(chain& c, uint32_t field)
    {
        chain v;
        // Function 29 is file_status, called with no arguments.
        builtin(v, 29, 0);
        return b.assign(c, field, v);
    }
    chain key(const std::string& k) { return b.text_value(k); }
    // SET code, qty; INSERT item
    uint32_t insert(chain& c, const std::string& k, double q)
    {
        b.assign(c, code, b.text_value(k));
        b.assign(c, qty, b.value(q));
        // The two assignments come first, because the insert takes the record's values from the
        // fields. The insert's own op is returned so that a caller can attach an error block to
        // it.
        return b.insert_op(c, item);
    }
    // SET list[n] = field
    void keep(chain& c, uint32_t list, int n, uint32_t field)
    {
        // List elements count from 1, as in text_at.
        chain v;
        b.push(v, field);
        b.assign(c, list, v, b.value(n));
    }
    // The statement's error block: SET taken = 1, error = file_status().
    void error_block(chain& c, uint32_t statement, std::initializer_list<int> numbers = {})
    {
        // The block is whatever stands on the chain between the statement and the op given to
        // on_error as its end. The statement must therefore be the last thing emitted before this
        // call, and the status assignment, emitted last, closes the block. With no numbers given,
        // the block is not limited to particular errors.
        b.assign(c, taken, b.value(1));
        b.on_error(statement, take_status(c, error), numbers);
    }

    // A GET that finds nothing, with an empty error block: the object has
    // no current record afterwards (an INSERT leaves the new one current).
    void lose_current(chain& c)
    {
        // Relies on no record having the code Z. Naming the GET itself as the end of its block
        // makes the block empty, so the failure is absorbed and the run goes on with the next
        // statement.
        const uint32_t get = b.get_op(c, item, 0, {key("Z")});
        b.on_error(get, get);
    }

    // Reads element n of a text field straight from the run's data area, so it is of use only
    // after run(). Elements count from 1 and lie side by side: element 3 of a field 6 wide starts
    // 12 bytes after the field's offset. n must be at least 1, as 0 would wrap round in the
    // unsigned offset.
    std::string text_at(uint32_t field, int n)
    {
        const uint32_t size = u16_at(b.at(field), op_field::element_size);
        const uint8_t* p = rs().data + b.value_offset(field) + size * uint32_t(n - 1);
        // The padding goes, so expectations can be written without trailing spaces; an unset
        // element of zero bytes reads as an empty string.
        std::string s(reinterpret_cast<const char*>(p), size);
        while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
        return s;
    }
    std::string file(const std::string& name)
    {
        // Binary mode keeps the carriage returns for the comparison. A file that does not exist
        // gives an empty string, which makes a search for expected text fail.
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Flags of the OPEN op. Without create_missing, opening a memory file that was not made fails with
// system error 2.
constexpr uint16_t create_missing = 0x0010, truncate = 0x0020;

// The records go in as C, A, B and come back in key order, so the reads follow the key and not the
// order of insertion.
TEST_F(DataStatements, AMemoryFileIsReadInEveryMode)
{
    const uint32_t seen = b.field("seen", 6, 'A', 7);
    b.open_op(body, item, create_missing);
    insert(body, "C", 3);
    insert(body, "A", 1);
    insert(body, "B", 2);
    b.get_op(body, item, key_ref::key_first);
    keep(body, seen, 1, code);
    b.get_op(body, item, key_ref::key_next);
    keep(body, seen, 2, code);
    b.get_op(body, item, key_ref::key_last);
    keep(body, seen, 3, code);
    b.get_op(body, item, key_ref::key_previous);
    keep(body, seen, 4, code);
    // This read leaves the position on A, which is why the NEXT after the close has to give B.
    b.get_op(body, item, 0, {key("A")});
    keep(body, seen, 5, code);
    // Closed with its position remembered, the object goes on from it.
    b.close_op(body, 0);
    b.get_op(body, item, key_ref::key_next);
    keep(body, seen, 6, code);
    // Positioning reads no record by itself; the NEXT that follows delivers the first one past B,
    // which is C.
    b.position_op(body, item, key_ref::key_after, {key("B")});
    b.get_op(body, item, key_ref::key_next);
    keep(body, seen, 7, code);
    run();
    ASSERT_FALSE(ended) << captured();
    const char* expected[] = {"A", "B", "C", "B", "A", "B", "C"};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(text_at(seen, i), expected[i - 1]) << i;
}

TEST_F(DataStatements, UpdateAndDeleteChangeTheFile)
{
    const uint32_t updated = b.field("updated", int_4, 'N');
    const uint32_t first = b.field("first", 6, 'A');
    b.open_op(body, item, create_missing);
    insert(body, "A", 1);
    insert(body, "B", 2);
    // Makes B the current record, which the UPDATE below needs: without one it would fail with
    // 112.
    b.get_op(body, item, key_ref::key_lock, {key("B")});
    b.assign(body, qty, b.value(20));
    b.update_op(body, item);
    // Clears the field so that the 20 checked at the end can only have come from the file through
    // the next GET.
    b.assign(body, qty, b.value(0));
    b.get_op(body, item, 0, {key("B")});
    b.assign(body, updated, [&] { chain v; b.push(v, qty); return v; }());
    b.get_op(body, item, 0, {key("A")});
    b.delete_op(body, item);
    // A was the lowest key, so after its deletion the first record is B.
    b.get_op(body, item, key_ref::key_first);
    b.assign(body, first, [&] { chain v; b.push(v, code); return v; }());
    error_block(body, b.get_op(body, item, 0, {key("A")}));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(updated), 20);
    EXPECT_EQ(text_at(first, 1), "B");
    EXPECT_EQ(number(taken), 1);
    EXPECT_EQ(number(error), 111);
}

// Each statement meets item holding A; its error block is taken on failure
// (with the error in file_status) and passed over on success, and the
// statements after the block run either way.
TEST_F(DataStatements, AnErrorBlockIsTakenOnFailureAndPassedOverOnSuccess)
{
    // One case per row. statement emits whatever preparation it needs and returns the op under
    // test, which must be the last one it emits because the block is attached right behind it.
    // failure is the expected file_status, and numbers, when not empty, limits the block to those
    // errors.
    struct row {
        const char* what;
        uint32_t (*statement)(DataStatements& t, chain& c);
        int failure;  // 0: the block is passed over
        std::vector<int> numbers = {};
    } rows[] = {
        {"GET by a key not there", [](DataStatements& t, chain& c) { return t.b.get_op(c, t.item, 0, {t.key("Z")}); },
         111},
        {"GET by a key there", [](DataStatements& t, chain& c) { return t.b.get_op(c, t.item, 0, {t.key("A")}); }, 0},
        {"GET NEXT past the end",
         [](DataStatements& t, chain& c) {
             // A is the only record, so the NEXT after it runs off the end and gives 110.
             t.b.get_op(c, t.item, 0, {t.key("A")});
             return t.b.get_op(c, t.item, key_ref::key_next);
         },
         110},
        {"GET whose list names the error",
         [](DataStatements& t, chain& c) { return t.b.get_op(c, t.item, 0, {t.key("Z")}); }, 111, {100, 111}},
        {"INSERT of a key there", [](DataStatements& t, chain& c) { return t.insert(c, "A", 5); }, 100},
        {"INSERT whose list names the error", [](DataStatements& t, chain& c) { return t.insert(c, "A", 5); }, 100,
         {100}},
        {"INSERT of a new key", [](DataStatements& t, chain& c) { return t.insert(c, "N", 5); }, 0},
        {"UPDATE without a current record",
         [](DataStatements& t, chain& c) {
             // Needed because the INSERT made before each row leaves its record current, and the
             // UPDATE would then succeed.
             t.lose_current(c);
             return t.b.update_op(c, t.item);
         },
         112},
        {"UPDATE of the current record",
         [](DataStatements& t, chain& c) {
             t.b.get_op(c, t.item, key_ref::key_lock, {t.key("A")});
             return t.b.update_op(c, t.item);
         },
         0},
        {"DELETE without a current record",
         [](DataStatements& t, chain& c) {
             t.lose_current(c);
             return t.b.delete_op(c, t.item);
         },
         112},
        {"DELETE of the current record",
         [](DataStatements& t, chain& c) {
             t.b.get_op(c, t.item, 0, {t.key("A")});
             return t.b.delete_op(c, t.item);
         },
         0},
        {"OPEN of a memory file not made",
         [](DataStatements& t, chain& c) { return t.b.open_op(c, t.item, 0, t.b.text_value("nosuch")); }, 2},
        {"OPEN again", [](DataStatements& t, chain& c) { return t.b.open_op(c, t.item, 0); }, 0},
        {"CLOSE ... REMOVE", [](DataStatements& t, chain& c) { return t.b.close_op(c, t.item, close_remove); }, 0},
        {"LOOKUP of a key not there",
         [](DataStatements& t, chain& c) { return t.b.get_op(c, t.item, key_ref::key_lookup, {t.key("Z")}); }, 111},
        {"LOOKUP of a key there",
         [](DataStatements& t, chain& c) { return t.b.get_op(c, t.item, key_ref::key_lookup, {t.key("A")}); }, 0},
        // Without a database connection a transaction has nothing to do.
        {"BEGIN WORK", [](DataStatements& t, chain& c) { return t.b.work_op(c, op_begin, {t.item}); }, 0},
        {"COMMIT WORK", [](DataStatements& t, chain& c) { return t.b.work_op(c, op_commit); }, 0},
        {"ROLLBACK WORK", [](DataStatements& t, chain& c) { return t.b.work_op(c, op_rollback); }, 0},
    };
    for (const row& r : rows) {
        // The test framework has already run SetUp once and will run TearDown after the last row,
        // so each turn first takes down the present table and then builds a fresh one. The calls
        // stay paired that way.
        TearDown();
        SetUp();
        b.open_op(body, item, create_missing);
        insert(body, "A", 1);
        // Kept in a variable of its own so that the statement is on the chain before the block's
        // assignments are.
        const uint32_t statement = r.statement(*this, body);
        b.assign(body, taken, b.value(1));
        b.on_error(statement, take_status(body, error), {});
        if (!r.numbers.empty()) {
            // The list's entries as the compiler writes them, newest first.
            uint32_t first = 0;
            // Each entry is put in front of the one before, and a next of 0 ends the list. For
            // {100, 111} the chain becomes 111, then 100, then 0, and the statement points at the
            // entry for 111.
            for (int n : r.numbers) {
                const uint32_t e = b.alloc(list_entry::size);
                set_u24(b.at(e), list_entry::next, first);
                set_u24(b.at(e), list_entry::item, uint32_t(n));
                first = e;
            }
            set_u24(b.at(statement), op_args::data_statement::error_list, first);
        }
        // Emitted after on_error has fixed the end of the block, so it lies outside the block and
        // shows that the run carried on in both cases.
        b.assign(body, after, b.value(1));
        run();
        ASSERT_FALSE(ended) << r.what << "\n" << captured();
        EXPECT_EQ(number(taken), r.failure ? 1 : 0) << r.what;
        // For a row that succeeds the status assignment is skipped too, so error still has its
        // starting value of 0.
        EXPECT_EQ(number(error), r.failure) << r.what;
        EXPECT_EQ(number(after), 1) << r.what;
    }
}

// The chain is GET, taken = 1, jump, else_ran = 1, after = 1. With Z the GET fails, the block runs
// and its closing jump passes over the else part. With A the block is skipped together with the
// jump, so execution lands on the else part.
TEST_F(DataStatements, ASuccessRunsTheElsePartAndAFailureSkipsIt)
{
    for (const char* k : {"A", "Z"}) {
        TearDown();
        SetUp();
        const uint32_t else_ran = b.field("else_ran", int_4, 'N');
        b.open_op(body, item, create_missing);
        insert(body, "A", 1);
        const uint32_t get = b.get_op(body, item, 0, {key(k)});
        b.assign(body, taken, b.value(1));
        const uint32_t jump = b.emit(body, op_jump);
        // The jump has to be the block's last op: left outside the block, it would run on success
        // as well and the else part would never be reached.
        b.on_error(get, jump);
        b.else_after(jump, b.assign(body, else_ran, b.value(1)));
        b.assign(body, after, b.value(1));
        run();
        ASSERT_FALSE(ended) << k << "\n" << captured();
        const bool found = std::string(k) == "A";
        EXPECT_EQ(number(taken), found ? 0 : 1) << k;
        EXPECT_EQ(number(else_ran), found ? 1 : 0) << k;
        EXPECT_EQ(number(after), 1) << k;
    }
}

TEST_F(DataStatements, AFailureNoBlockTakesIsTheFramedIOReport)
{
    // build emits statements whose failure is not handled, and lines are pieces of text the report
    // must contain. They are looked for one by one, so their order in the report is not checked.
    struct row {
        const char* what;
        void (*build)(DataStatements& t, chain& c);
        std::vector<std::string> lines;
    } rows[] = {
        {"INSERT of a key there",
         [](DataStatements& t, chain& c) { t.insert(c, "A", 2); },
         {"***  I/O ERROR  ***", "I/O OPERATION: INSERT", "ERROR STATUS: File error 100 - Record already exists",
          "OBJECT NAME: item", "FILE NAME: items", "INDEX NO.: 1", "KEY IS:", "code: A     "}},
        {"INSERT whose list does not name the error",
         [](DataStatements& t, chain& c) {
             // The insert is emitted in a statement of its own because C++ does not fix the order
             // in which arguments are evaluated; nested in the on_error call, it could land behind
             // its own block. It fails with 100 while the list holds only 111, so the block does
             // not take the error.
             const uint32_t insert = t.insert(c, "A", 2);
             t.b.on_error(insert, t.b.assign(c, t.taken, t.b.value(1)), {111});
         },
         {"I/O OPERATION: INSERT", "ERROR STATUS: File error 100 - Record already exists"}},
        {"GET by a key not there",
         [](DataStatements& t, chain& c) { t.b.get_op(c, t.item, 0, {t.key("Z")}); },
         {"I/O OPERATION: GET", "ERROR STATUS: File error 111 - Record not found", "OBJECT NAME: item"}},
        {"GET NEXT past the end",
         [](DataStatements& t, chain& c) {
             // Stands on the last record first, so that the NEXT has nowhere to go.
             t.b.get_op(c, t.item, key_ref::key_last);
             t.b.get_op(c, t.item, key_ref::key_next);
         },
         {"I/O OPERATION: GET NEXT", "ERROR STATUS: File error 110 - End/start of file"}},
        {"DELETE without a current record",
         [](DataStatements& t, chain& c) {
             t.lose_current(c);
             t.b.delete_op(c, t.item);
         },
         {"I/O OPERATION: DELETE", "ERROR STATUS: File error 112 - No current record"}},
        {"OPEN of a memory file not made",
         [](DataStatements& t, chain& c) { t.b.open_op(c, t.item, 0, t.b.text_value("nosuch")); },
         {"I/O OPERATION: OPEN\n", "ERROR STATUS: System error 2 - No such file or directory", "FILE NAME: nosuch"}},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        b.open_op(body, item, create_missing);
        insert(body, "A", 1);
        r.build(*this, body);
        b.assign(body, after, b.value(1));
        run();
        EXPECT_TRUE(ended) << r.what;
        // A run ended by an unhandled error leaves -1 as its status.
        EXPECT_EQ(status, -1) << r.what;
        for (const std::string& line : r.lines)
            EXPECT_NE(captured().find(line), std::string::npos) << r.what << ": " << line << "\n" << captured();
        // The report goes to the log under the scratch directory as well as to the captured
        // output.
        EXPECT_NE(file("lib/error.log").find("***  I/O ERROR  ***"), std::string::npos) << r.what;
    }
}

TEST_F(DataStatements, ALookupWithoutAnErrorBlockFailsQuietly)
{
    b.open_op(body, item, create_missing);
    insert(body, "A", 1);
    // The same key with a plain GET would end the run with the framed report. A lookup only leaves
    // its error in file_status, where the next statement picks it up.
    b.get_op(body, item, key_ref::key_lookup, {key("Z")});
    take_status(body, error);
    b.assign(body, after, b.value(1));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(error), 111);
    EXPECT_EQ(number(after), 1);
}

TEST_F(DataStatements, ATextFileIsWrittenReadAndRemoved)
{
    const uint32_t line = b.field("line", 12, 'A');
    const std::string path = (dir / "lines.txt").string();
    const uint32_t lines = b.object("lines", 'T', path, {line});
    const uint32_t got = b.field("got", 12, 'A', 2);
    // Truncating starts the file afresh, so the comparison of its whole content below holds.
    b.open_op(body, lines, truncate);
    for (const char* text : {"first", "second"}) {
        b.assign(body, line, b.text_value(text));
        b.insert_op(body, lines);
    }
    b.close_op(body, lines);
    // Opened again after the close so that reading starts at the first line.
    b.open_op(body, lines, 0);
    for (int n = 1; n <= 2; ++n) {
        b.get_op(body, lines, key_ref::key_next);
        keep(body, got, n, line);
    }
    // Both lines have been read by now, so the third NEXT meets the end of the file.
    error_block(body, b.get_op(body, lines, key_ref::key_next));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text_at(got, 1), "first");
    EXPECT_EQ(text_at(got, 2), "second");
    EXPECT_EQ(number(error), 110);
    // The field is 12 wide, yet the lines hold just the text: trailing blanks are dropped on
    // writing and a carriage return and line feed end each line.
    EXPECT_EQ(file("lines.txt"), "first\r\nsecond\r\n");

    // CLOSE ... REMOVE erases it.
    TearDown();
    SetUp();
    const uint32_t line2 = b.field("line", 12, 'A');
    const uint32_t lines2 = b.object("lines", 'T', path, {line2});
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the run opens the file.
    std::ofstream(path) << "kept\r\n";
    b.open_op(body, lines2, 0);
    b.close_op(body, lines2, close_remove);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A stand-in for the relational method: it records the transaction calls.
// An insert fails with the error set in write_error.
std::vector<int>& database_calls()
{
    static std::vector<int> calls;
    return calls;
}
int& write_error()
{
    // 0 lets inserts succeed; another value is the error number the next writes fail with.
    static int error;
    return error;
}
// Keeps transaction calls in the order they arrive, which is what the tests compare. A failing
// write follows the method's convention of returning -1 with the number in iserrno.
int stand_in_database(int op, uint32_t, int, void*, int, key_desc*, int, const uint8_t*, intptr_t)
{
    if (op == am_begin || op == am_commit || op == am_rollback) database_calls().push_back(op);
    if (op == am_open) return 1;
    if (op == am_write && write_error()) {
        iserrno = write_error();
        return -1;
    }
    return 0;
}

class Transactions : public DataStatements {
protected:
    void SetUp() override
    {
        DataStatements::SetUp();
        database_calls().clear();
        // Reset here, so a test that wants a failing write has to set the error after SetUp.
        write_error() = 0;
        set_am_driver('I', stand_in_database);
        set_db_connected_hook([] { return true; });
    }
    void TearDown() override
    {
        DataStatements::TearDown();
        set_am_driver('I', nullptr);
        set_db_connected_hook(nullptr);
    }
};

TEST_F(Transactions, BeginCommitAndRollbackReachTheDatabase)
{
    b.open_op(body, item, create_missing);
    b.work_op(body, op_begin);
    insert(body, "A", 1);
    b.work_op(body, op_commit);
    // Naming an object in BEGIN still gives a single am_begin, as the expected list shows.
    b.work_op(body, op_begin, {item});
    b.work_op(body, op_rollback);
    // A BEGIN inside a transaction rolls it back and fails with 10006.
    b.work_op(body, op_begin);
    // The failing BEGIN adds a rollback to the calls but no am_begin of its own, which is why the
    // list ends with one begin and one rollback.
    error_block(body, b.work_op(body, op_begin));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(error), 10006);
    EXPECT_EQ(database_calls(), (std::vector<int>{am_begin, am_commit, am_begin, am_rollback, am_begin, am_rollback}));
}

TEST_F(Transactions, AFatalErrorRollsTheTransactionBack)
{
    b.open_op(body, item, create_missing);
    b.work_op(body, op_begin);
    insert(body, "A", 1);
    // The second A fails with 100 and has no block, so the error is fatal while the transaction is
    // open.
    insert(body, "A", 1);
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("*** Rolling back current transaction ***"), std::string::npos) << captured();
    EXPECT_NE(captured().find("Current transaction rolled back"), std::string::npos) << captured();
    EXPECT_EQ(database_calls(), (std::vector<int>{am_begin, am_rollback}));
}

TEST_F(Transactions, EndingARunInsideATransactionRollsItBack)
{
    b.work_op(body, op_begin);
    run();
    ASSERT_FALSE(ended) << captured();
    // Raised around the call because the termination is expected to arrive here as a program_exit
    // exception, and lowered again so that later terminations see the count as it was.
    ++termination().catchers;
    try {
        terminate_program(0);
    } catch (const program_exit&) {
    }
    --termination().catchers;
    EXPECT_NE(captured().find("TRANSACTION active upon termination (transaction rolled back)"), std::string::npos)
        << captured();
    EXPECT_EQ(database_calls(), (std::vector<int>{am_begin, am_rollback}));
}

// The block has no list of numbers, so it takes 100 as usual. With 121 it is passed by all the
// same, and the run ends with the I/O report.
TEST_F(Transactions, AnInsertNeverHandsError121ToItsErrorBlock)
{
    for (int failure : {100, 121}) {
        TearDown();
        SetUp();
        // Must follow SetUp, which sets the error back to 0.
        write_error() = failure;
        const uint32_t name = b.field("name", 8, 'A');
        const uint32_t table = b.object("table", 'I', "tab", {name});
        b.key(table, {name});
        error_block(body, b.insert_op(body, table));
        run();
        if (failure == 121) {
            EXPECT_TRUE(ended);
            EXPECT_NE(captured().find("I/O OPERATION: INSERT"), std::string::npos) << captured();
        } else {
            ASSERT_FALSE(ended) << captured();
            EXPECT_EQ(number(error), 100);
        }
    }
}

TEST_F(DataStatements, TheDataBuiltinsNameTheFileAndTheError)
{
    const uint32_t name = b.field("name", 20, 'A');
    const uint32_t version = b.field("version", 1, 'A');
    const uint32_t text = b.field("text", 40, 'A');
    chain v1, v2, v3, v4;
    b.object_arg(v1, item);
    // Function 28 gives an object's file name. Before the OPEN that is the declared name, items;
    // after the OPEN under another name it is that one, renamed.
    builtin(v1, 28, 1);
    b.assign(body, name, v1);
    b.open_op(body, item, create_missing, b.text_value("renamed"));
    b.object_arg(v2, item);
    builtin(v2, 28, 1);
    b.assign(body, text, v2);
    b.object_arg(v3, item);
    // Function 30 gives the version, which is empty for a memory file.
    builtin(v3, 30, 1);
    b.assign(body, version, v3);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text_at(name, 1), "items");
    EXPECT_EQ(text_at(text, 1), "renamed");
    EXPECT_EQ(text_at(version, 1), "");

    TearDown();
    SetUp();
    const uint32_t description = b.field("description", 50, 'A');
    // v4 has not been used so far, so it carries nothing over from the table that was just taken
    // down. Function 105 turns the error number on it into its text.
    b.number(v4, 111);
    builtin(v4, 105, 1);
    b.assign(body, description, v4);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text_at(description, 1), "File error 111 - Record not found");
}

TEST_F(DataStatements, AuditOnLogsTheChangesOfItsObjects)
{
    const std::string log = (dir / "audit.txt").string();
    b.open_op(body, item, create_missing);
    b.audit_op(body, {item}, false, b.text_value(log));
    insert(body, "A", 1);
    // The flag true ends the audit. The insert of B after it must leave no trace in the log, while
    // the insert of A before it must.
    b.audit_op(body, {item}, true);
    insert(body, "B", 2);
    run();
    ASSERT_FALSE(ended) << captured();
    const std::string text = file("audit.txt");
    // rfind with position 0 matches only at the very start, so the log has to open with the entry
    // for the insert.
    EXPECT_EQ(text.rfind("1|I|", 0), 0u) << text;
    EXPECT_NE(text.find("2|code|A"), std::string::npos) << text;
    EXPECT_EQ(text.find("2|code|B"), std::string::npos) << text;
}

TEST_F(DataStatements, EachProgramHasItsObjectsWhileItIsCurrent)
{
    b.open_op(body, item, create_missing);
    run();
    ASSERT_FALSE(ended) << captured();
    program_ctx* loaded = rs().current;
    ASSERT_NE(loaded->object_info, nullptr);
    EXPECT_EQ(current_data(), loaded->object_info);
    EXPECT_EQ(current_data()->code, rs().code);
    EXPECT_EQ(current_data()->data, rs().data);
    // A second context without object information of its own. The data layer must then report
    // none, not fall back on that of the program linked through top.
    program_ctx other;
    other.top = loaded;
    set_current_program(&other);
    EXPECT_EQ(current_data(), nullptr);
    // The loaded program has to be current again before the unload, and other, a local variable,
    // must not stay behind as the current one.
    set_current_program(loaded);
    EXPECT_EQ(current_data(), loaded->object_info);
    unload_program();
    EXPECT_EQ(loaded->object_info, nullptr);
    EXPECT_EQ(first_data_program(), nullptr);
}

// Each row damages the table after it is built and before it runs. The expected outcome is the
// same for all rows: the run ends with the operations table error instead of following the bad
// value.
TEST_F(DataStatements, OperandsThatNameNoObjectAreTheTableError)
{
    struct row {
        const char* what;
        void (*spoil)(DataStatements& t);
    } rows[] = {
        {"INSERT of a field", [](DataStatements& t) { t.b.insert_op(t.body, t.code); }},
        {"GET of an object whose number is another's",
         [](DataStatements& t) {
             // Copies the object's op to another place in the code. The copy has the right form
             // but still carries item's number, so it is not the object registered under that
             // number.
             const uint32_t forged = t.b.bytes_in_code(t.b.at(t.item), op_object::size);
             t.b.get_op(t.body, forged, key_ref::key_first);
         }},
        {"a field link beyond its record",
         [](DataStatements& t) {
             const uint32_t link = u24_at(t.b.at(t.item), op_object::first_field);
             // The record holds only code and qty, so an offset of 9999 lies far beyond its end.
             set_u16(t.b.at(link), op_obj_field::offset, 9999);
         }},
        {"a record buffer beyond the data area",
         [](DataStatements& t) { set_u24(t.b.at(t.item), op_object::record, 0x7FFFF0); }},
        // What the data layer follows from an object's fields and keys, and
        // from a statement's field list.
        {"a key part the record does not hold, whose links lead outside the table",
         [](DataStatements& t) {
             // error is a field of the program but not of item's record. Its link is then set to
             // 0x7FFFF0, which fits in 24 bits but lies far past this small table.
             t.b.key(t.item, {t.error});
             set_u24(t.b.at(t.error), op_field::first_link, 0x7FFFF0);
         }},
        {"a key part that is a unit's local field",
         [](DataStatements& t) { set_u16(t.b.at(t.code), op_field::origin, uint16_t(op_field::origin_local)); }},
        {"a field of the record whose type is longer than its element",
         [](DataStatements& t) { set_u16(t.b.at(t.qty), op_field::element_size, 1); }},
        {"a field of the record whose name runs past the table",
         [](DataStatements& t) { set_u24(t.b.at(t.qty), op_field::name, 0x7FFFF0); }},
        {"a GET whose field list names a field the record does not hold",
         [](DataStatements& t) {
             // The object is opened properly, so that the field list is the only thing wrong with
             // the GET.
             t.b.open_op(t.body, t.item, create_missing);
             t.b.get_op(t.body, t.item, key_ref::key_first, {}, 0, {t.error});
         }},
        {"an UPDATE whose field list names a field the record does not hold",
         [](DataStatements& t) {
             t.b.open_op(t.body, t.item, create_missing);
             t.insert(t.body, "A", 1);
             // qty does belong to the record and taken does not: one foreign field is enough to
             // refuse the list.
             t.b.update_op(t.body, t.item, 0, {t.qty, t.taken});
         }},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        r.spoil(*this);
        run();
        EXPECT_TRUE(ended) << r.what;
        EXPECT_NE(captured().find("Internal error in operations table - aborting"), std::string::npos)
            << r.what << "\n" << captured();
    }
}

}  // namespace

TEST_F(DataStatements, TheDatabaseBuiltinsRunTextNameTablesAndKeepLogins)
{
    // On the embedded database: the program's SQL runs as it is written, a
    // table is named by its object's file, and the login functions have
    // nothing to do on a server without logins of the system's own (0).
    const uint32_t name = b.field("name", 8, 'A');
    const uint32_t table = b.object("table", 'I', "tab", {name});
    b.key(table, {name});
    const uint32_t made = b.field("made", int_4, 'N');
    const uint32_t wrong = b.field("wrong", int_4, 'N');
    const uint32_t login = b.field("login", int_4, 'N');
    const uint32_t table_name = b.field("table_name", 20, 'A');
    chain v1, v2, v3, v4;
    b.string(v1, "create table quo_cmd (a integer)");
    builtin(v1, builtin_code("db_command"), 1);
    b.assign(body, made, v1);
    b.string(v2, "create nonsense");
    builtin(v2, builtin_code("db_command"), 1);
    b.assign(body, wrong, v2);
    b.string(v3, "bob");
    b.string(v3, "secret");
    // Both strings are pushed before the call, in argument order, and the count of 2 matches them.
    builtin(v3, builtin_code("create_db_user"), 2);
    b.assign(body, login, v3);
    b.object_arg(v4, table);
    builtin(v4, builtin_code("db_table_name"), 1);
    b.assign(body, table_name, v4);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(made), 0);
    // Only a value other than 0 is asked for, so the test does not depend on the database's own
    // error number.
    EXPECT_NE(number(wrong), 0);
    EXPECT_EQ(number(login), 0);
    // The directory's name leads the file's, in the dialect's quotes.
    const std::string t = text_at(table_name, 1);
    EXPECT_EQ(t.substr(0, 1), "\"") << t;
    // The last 5 characters are the underscore, tab and the closing quote. The directory's part
    // before them is not compared. The field's 20 characters must hold the whole name, or the
    // closing quote would be cut off.
    EXPECT_EQ(t.substr(t.size() - 5), "_tab\"") << t;
}
