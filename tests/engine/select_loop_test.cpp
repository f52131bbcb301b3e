// The SELECT loop's sections (BEFORE and AFTER groups with their
// aggregates, DETAIL, CONTINUE and BREAK), a GET that moves the object
// under a running loop, FOR UPDATE, and the EXTRACT loop.
#include "select_fixture.h"

#include "../data/access/other_session.h"
#include "base/optable/disasm.h"
#include "data/fields.h"

#include <functional>

using namespace quo;
using namespace quo::testing;

namespace {

// Most loop tests share these rows, (k, grp) = (1, 1), (2, 1), (3, 2): group 1 has two rows and
// group 2 has one. SetUp puts the fill in the body but only defines the select; a test adds the
// select_op and its sections itself.
class Sections : public SelectTest {
protected:
    uint32_t k = 0, grp = 0, item = 0, def = 0, from = 0, ek = 0, eg = 0;
    // marks and sums are both indexed by cnt, which keep raises before it stores. A test that
    // keeps into two lists therefore leaves gaps in both.
    uint32_t marks = 0, sums = 0, after = 0;

    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(kind_of_object::memory);
        k = b.field("k", digits_4, 'N');
        grp = b.field("grp", digits_4, 'N');
        item = object("item", {k, grp}, {{k}});
        marks = b.field("marks", 1, 'A', 40);
        sums = b.field("sums", digits_6, 'N', 40);
        after = b.field("after", digits_4, 'N');
        fill(item, {k, grp}, {{"1", "1"}, {"2", "1"}, {"3", "2"}});
        def = b.select_def();
        from = b.from(def, item);
        ek = b.entry(def, k, from, sel_field::flag_selected);
        eg = b.entry(def, grp, from, sel_field::flag_selected);
        b.order_by(def, {ek});
    }
    // Builds a block that appends m to marks. The CONTINUE comes after the store, so the block
    // still shows in marked() when it makes the loop skip the row's DETAIL.
    chain mark(const std::string& m, bool then_continue = false)
    {
        chain c;
        keep(c, marks, b.text_value(m));
        if (then_continue) b.emit(c, op_continue);
        return c;
    }
    // Call after run(): texts takes the number of elements from the final cnt. The marks are
    // joined by single blanks, and a run without marks gives an empty string.
    std::string marked()
    {
        std::string out;
        for (const std::string& m : texts(marks)) out += (out.empty() ? "" : " ") + m;
        return out;
    }
};

// Rows 1 and 2 give B D D. Row 3 has another grp, so the old group's A comes before the new
// group's B, and the end of the loop closes the last group with one more A.
TEST_F(Sections, BeforeAndAfterGroupsRunAroundTheRowsOfEachGroup)
{
    const uint32_t op = b.select_op(body, def, mark("D"));
    b.section(op, false, {eg}, mark("B"));
    b.section(op, true, {eg}, mark("A"));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(marked(), "B D D A B D A");
}

// Row 1 opens group 1 and loses its D; row 2 opens nothing and keeps it. Row 3 opens group 2 and
// loses its D as well, yet both AFTER blocks still run: B, D A, B A.
TEST_F(Sections, AContinueInABeforeGroupSkipsThatRowsDetail)
{
    const uint32_t op = b.select_op(body, def, mark("D"));
    b.section(op, false, {eg}, mark("B", true));
    b.section(op, true, {eg}, mark("A"));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(marked(), "B D A B A");
}

TEST_F(Sections, ABreakEndsTheLoopWithoutItsAfterGroups)
{
    // DETAIL: mark D; IF k = 2 BREAK
    chain d = mark("D");
    chain cond;
    // The test comes after the mark, so row 2 is marked before it breaks. Row 3 is not reached,
    // which gives two marks.
    compare_entry(cond, ek, 2, cmp_equal);
    const uint32_t iff = b.if_op(d, cond);
    const uint32_t brk = b.emit(d, op_break);
    // Makes the BREAK the last op of the IF, so that a false condition goes on behind it and row 1
    // does not leave the loop.
    b.else_after(iff, brk);
    const uint32_t op = b.select_op(body, def, d);
    b.section(op, true, {eg}, mark("A"));
    // Stands behind the loop in the body: after becomes 1 only if the BREAK leaves the loop and
    // not the program.
    b.assign(body, after, b.value(1));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(marked(), "D D");
    EXPECT_EQ(number(after), 1);
}

// Group 1 sums 1 + 2 = 3 and group 2 holds just the 3. A sum carried over from the first group
// would show as 6 in the second element.
TEST_F(Sections, AnAfterGroupsAggregatesStartAgainAfterItsBlock)
{
    // AFTER grp: SET sums[cnt] = SUM(k)
    const uint32_t op = b.select_op(body, def);
    chain body_after;
    // The section is made with an empty block because the two depend on each other: the aggregate
    // needs the section's offset, and the block needs the aggregate's.
    const uint32_t section = b.section(op, true, {eg}, body_after);
    chain argument;
    b.push_entry(argument, ek);
    const uint32_t sum = b.aggregate(def, sel_aggr::sum, argument, section);
    chain value;
    b.push_aggregate(value, sum);
    keep(body_after, sums, value);
    // Puts the finished block into the section. body_after was still empty when the section was
    // made, so without this the AFTER group would have no ops to run.
    set_u24(b.at(section), select_section::chain, body_after.first);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(sums), (std::vector<double>{3, 3}));
}

// The outer value is pushed after the inner loop has gone over an object of its own. If the inner
// select left its row behind, the kept k would be wrong.
TEST_F(Sections, ALoopInsideAnotherLeavesTheOuterRowItsValues)
{
    // SELECT k FROM item: DETAIL: SELECT code FROM codes WHERE code = 2:
    // mark I; END; keep the outer k after the inner loop.
    const uint32_t seen = b.field("seen", digits_4, 'N', 10);
    const uint32_t code = b.field("code", digits_4, 'N');
    const uint32_t codes = object("codes", {code}, {{code}});
    fill(codes, {code}, {{"1"}, {"2"}, {"3"}});
    const uint32_t inner = b.select_def();
    const uint32_t ec = b.entry(inner, code, b.from(inner, codes), sel_field::flag_selected);
    chain where;
    compare_entry(where, ec, 2, cmp_equal);
    b.where(inner, where);
    chain d;
    b.select_op(d, inner, mark("I"));
    keep(d, seen, entry_value(ek));
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    // One row of the inner loop per outer row (both count in cnt).
    EXPECT_EQ(numbers(seen), (std::vector<double>{0, 1, 0, 2, 0, 3}));
}

// Each case damages one record of a program that is otherwise good, or pushes an entry in the
// wrong place, and expects the run to end with the matching report.
TEST_F(Sections, DamagedRecordsAndPushesOutsideASelectEndTheRun)
{
    struct damage {
        const char* what;
        std::function<void()> apply;
        const char* report;
    };
    // The lambdas capture this and read ek, def and after when they are called. They therefore
    // damage the program of the latest SetUp, though the table is filled only once, before the
    // first rebuild.
    const damage cases[] = {
        {"a ring that leaves the entries", [this] { set_u24(b.at(ek), sel_field::ring_next, 7); },
         "Internal error in operations table - aborting"},
        {"an entry of an object outside the FROM list",
         [this] { set_u24(b.at(ek), sel_field::object, ek); },
         "Internal error in operations table - aborting"},
        {"an aggregate number beyond the count",
         [this] {
             // The select has this one aggregate, so number 5 lies outside the count.
             const uint32_t a = b.aggregate(def, sel_aggr::count);
             set_u16(b.at(a), sel_aggr::number, 5);
         },
         "Internal error in operations table - aborting"},
        {"a SELECT field pushed outside any select",
         [this] { b.assign(body, after, entry_value(ek)); },
         "Internal error 1 in push_sel_field"},
    };
    for (const damage& d : cases) {
        // Builds the program anew for each case, so that the damage of one case is not still there
        // in the next. The first TearDown ends the SetUp that the test framework ran.
        TearDown();
        SetUp();
        // Goes before select_op: the last case appends its push to the body here, which puts it
        // ahead of the loop, where no select is running.
        d.apply();
        b.select_op(body, def, mark("D"));
        run();
        EXPECT_TRUE(ended) << d.what;
        EXPECT_NE(captured().find(d.report), std::string::npos) << d.what << "\n" << captured();
    }
}

// The GET FIRST in the DETAIL takes the object's position away from the loop. The loop's next read
// notices this and ends the run with a report, where going on from the first record could repeat
// rows.
TEST_F(Sections, AGetThatMovesTheObjectEndsTheLoop)
{
    chain d = mark("D");
    b.get_op(d, item, key_ref::key_first);
    b.select_op(body, def, d);
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("GET NEXT (SELECT)"), std::string::npos) << captured();
    EXPECT_NE(captured().find("10002"), std::string::npos) << captured();
}

}  // namespace

namespace {

// EXTRACT works on the object's own record, so the conditions and kept values here push the field
// itself and not a select entry. The select that Sections defines is not put in the body by these
// tests.
class Extracts : public Sections {
protected:
    uint32_t seen = 0;
    void SetUp() override
    {
        Sections::SetUp();
        seen = b.field("seen", digits_4, 'N', 40);
    }
    // field <code> value, on the object's record.
    chain field_is(uint32_t field, double value, uint16_t code)
    {
        chain c;
        b.push(c, field);
        b.number(c, value);
        b.compare(c, code);
        return c;
    }
    chain value_of(uint32_t field)
    {
        chain v;
        b.push(v, field);
        return v;
    }
    // A DETAIL that stores k of the current record in seen. It uses cnt as mark does, so a test
    // should look at either seen or marks for exact lists.
    chain keep_k()
    {
        chain d;
        keep(d, seen, value_of(k));
        return d;
    }
};

TEST_F(Extracts, BreakGroupsRunAroundTheRecordsOfEachGroup)
{
    // The two empty chains before the DETAIL are the selection and the stop condition. The lists
    // behind it are the BEFORE and AFTER groups, given by field and not by entry.
    b.extract_op(body, item, key_ref::key_next, {}, 1, {}, {}, mark("D"), {{{grp}, mark("B")}}, {{{grp}, mark("A")}});
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(marked(), "B D D A B D A");
}

// Record 1 is kept, 2 fails the selection, 3 is kept and 4 stops the loop, so 5 is not read.
TEST_F(Extracts, TheSelectionSkipsRecordsAndTheStopConditionEndsTheLoop)
{
    // EXTRACT item WHEN k <> 2 FINISH WHEN k > 3: 1 and 3; the record
    // buffer then holds the last record read, the 4 that stopped it.
    TearDown();
    SetUp();
    // This fill runs after the one from SetUp. Its OPEN truncates the object, so the five rows
    // replace the first three and do not join them.
    fill(item, {k, grp}, {{"1", "1"}, {"2", "1"}, {"3", "2"}, {"4", "2"}, {"5", "3"}});
    b.extract_op(body, item, key_ref::key_next, {}, 1, field_is(k, 2, cmp_less | cmp_greater),
                 field_is(k, 3, cmp_greater), keep_k());
    // Copies the record's k after the loop. The value 4 shows that the stopping record was read
    // into the buffer although its DETAIL did not run.
    b.assign(body, after, value_of(k));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(seen), (std::vector<double>{1, 3}));
    EXPECT_EQ(number(after), 4);
}

// The first record, k = 1, already meets k > 0. No block runs, not even the AFTER group, and the
// record keeps its 9. This differs from a stop at a later record, which leaves the stopping record
// in the buffer.
TEST_F(Extracts, AStopAtTheFirstRecordRunsNothingAndKeepsTheRecord)
{
    // The program's record holds k 9 when the loop starts.
    b.assign(body, k, b.value(9));
    b.extract_op(body, item, key_ref::key_next, {}, 1, {}, field_is(k, 0, cmp_greater), keep_k(), {},
                 {{{grp}, mark("A")}});
    b.assign(body, after, value_of(k));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(seen), std::vector<double>{});
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(number(after), 9);
}

// key_lock is added to the read mode. The selection must still be applied to each candidate:
// record 1 is dropped, while 2 and 3 reach the DETAIL with their values intact after the second
// read.
TEST_F(Extracts, WithALockEachRecordIsReadAgainLocked)
{
    // EXTRACT item LOCK WHEN k > 1: candidates unlocked, the accepted ones
    // read again with the lock.
    b.extract_op(body, item, key_ref::key_next | key_ref::key_lock, {}, 1, field_is(k, 1, cmp_greater), {},
                 keep_k());
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(seen), (std::vector<double>{2, 3}));
}

// Kept values and record buffer part ways here: the list ends at 2, while the buffer holds the
// rejected 3.
TEST_F(Extracts, TheLastRecordReadStaysAlsoWhenTheSelectionSkippedIt)
{
    // WHEN k < 3 over 1, 2, 3: the record buffer ends on 3.
    b.extract_op(body, item, key_ref::key_next, {}, 1, field_is(k, 3, cmp_less), {}, keep_k());
    b.assign(body, after, value_of(k));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(seen), (std::vector<double>{1, 2}));
    EXPECT_EQ(number(after), 3);
}

}  // namespace

namespace {

// Runs on the kinds that have keys; text files are left out of the instantiation below.
class ForUpdate : public SelectTest, public ::testing::WithParamInterface<kind_of_object> {
protected:
    uint32_t k = 0, n = 0, item = 0, seen = 0;
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(GetParam());
        // GTEST_SKIP in use_backend returns from that function alone. Without this check SetUp
        // would go on without a server, and without the cnt field that use_backend makes last.
        if (IsSkipped()) return;
        odbc().lock_timeout_ms = 300;
        k = b.field("k", digits_4, 'N');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, n}, {{k}});
        seen = b.field("seen", digits_6, 'N', 40);
        fill(item, {k, n}, {{"1", "10"}, {"2", "20"}, {"3", "30"}});
    }
    // SELECT * FROM item FOR UPDATE, its DETAIL given.
    uint32_t select_for_update(const chain& detail)
    {
        const uint32_t def = b.select_def(select_def::flag_star | select_def::flag_for_update);
        b.from(def, item, sel_object::flag_in_from | sel_object::flag_all_fields);
        return b.select_op(body, def, detail);
    }
    // SELECT * FROM item, keeping n.
    void read_back()
    {
        const uint32_t def = b.select_def(select_def::flag_star);
        b.from(def, item, sel_object::flag_in_from | sel_object::flag_all_fields);
        chain d;
        chain v;
        b.push(v, n);
        keep(d, seen, v);
        b.select_op(body, def, d);
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, ForUpdate,
                         ::testing::Values(kind_of_object::memory, kind_of_object::sqlite, kind_of_object::postgres),
                         kind_name);

TEST_P(ForUpdate, EachRowIsUpdatedThroughTheObject)
{
    // DETAIL: SET n = n + 100; UPDATE item
    chain d;
    // The change is made in the object's record first and UPDATE then writes that record: 10 + 100
    // gives 110 for the first row.
    b.assign(d, n, arithmetic(n, op_add, 100));
    b.update_op(d, item);
    select_for_update(d);
    read_back();
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(seen), (std::vector<double>{110, 120, 130}));
}

TEST_P(ForUpdate, ARowLockedByAnotherSessionIsTheSelectsReport)
{
    if (GetParam() == kind_of_object::memory) GTEST_SKIP() << "memory files are the program's own";
    // Once the rows are in, another session locks them; the loop does not
    // wait (LOCKING-METHOD NO-WAIT).
    static test::other_session* other = nullptr;
    static std::string connection, table;
    // Assigned on each run and not in the declaration: a static is initialized once, while this
    // body runs for several kinds, with different connections and tables.
    connection = GetParam() == kind_of_object::postgres
                     ? "DSN=quotest"
                     : "DRIVER=" + find_sqlite_driver() + ";Database=" + (dir / "data" / "quolan.db").string();
    table = owner + "_item";
    engine().screen_statement = [](uint32_t op) {
        other = new test::other_session(connection);
        // use_backend sets QUODATABASE for PostgreSQL alone, so an empty value means SQLite. There
        // BEGIN IMMEDIATE takes the write lock of the whole database at once.
        if (platform::env_or_empty("QUODATABASE").empty()) {
            other->exec("BEGIN IMMEDIATE");
        } else {
            // PostgreSQL holds row locks until the transaction ends. With autocommit on, the locks
            // would be gone as soon as the statement was done.
            other->autocommit(false);
            other->exec("select * from \"" + table + "\" for update");
        }
        return op;
    };
    // The MESSAGE calls the hook above. Its place matters: after the inserts, so that there are
    // rows to lock, and before the select that must meet the lock.
    b.emit(body, op_message);
    const uint32_t method = b.emit(body, op_lock_method);
    set_u16(b.at(method), op_args::lock_method::method, 1);
    select_for_update(chain{});
    run();
    // Closes the other session before TearDown. If the run ended before the MESSAGE, other is null
    // and the delete does nothing; the reset keeps the next kind from seeing a dead pointer.
    delete other;
    other = nullptr;
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_NE(captured().find("I/O OPERATION: SELECT"), std::string::npos) << captured();
    EXPECT_NE(captured().find("107"), std::string::npos) << captured();
}

}  // namespace

namespace {

// A sort of a thousand rows spills to a file; the file goes with the select.
class SortFiles : public SelectTest {
protected:
    uint32_t k = 0, n = 0, item = 0, def = 0;
    // Static, like temp_dir, because the hook that uses them captures nothing. Statics outlive a
    // test, so SetUp sets both again.
    static int& spill_files_seen()
    {
        static int count;
        return count;
    }
    static std::filesystem::path& temp_dir()
    {
        static std::filesystem::path p;
        return p;
    }
    static int spill_files()
    {
        int count = 0;
        // rfind with position 0 matches only at the start of the name, so this counts the files
        // whose names begin with MEM. The object's own spill file counts as well as the sort's.
        for (const auto& e : std::filesystem::directory_iterator(temp_dir()))
            if (e.path().filename().string().rfind("MEM", 0) == 0) ++count;
        return count;
    }
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(kind_of_object::memory);
        temp_dir() = dir;
        k = b.field("k", digits_4, 'N');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, n}, {{k}});
        // OPEN item CREATE; k = 0; WHILE k < 1000: k += 1; n = k * 7 % 13; INSERT
        b.open_op(body, item, 0x0010 | 0x0020);
        b.assign(body, k, b.value(0));
        chain cond;
        b.push(cond, k);
        b.number(cond, 1000);
        b.compare(cond, cmp_less);
        chain loop;
        // k is raised before n is computed and the row inserted, so the rows run from 1 to 1000:
        // the last pass starts with k = 999.
        b.assign(loop, k, arithmetic(k, op_add, 1));
        // Values are pushed before their operator: k, 7, multiply, 13, remainder. For k = 2 this
        // gives 14 % 13 = 1. n stays within 0 to 12, so many rows tie in the sort.
        chain mod = arithmetic(k, op_multiply, 7);
        b.number(mod, 13);
        b.emit(mod, op_remainder);
        b.assign(loop, n, mod);
        b.insert_op(loop, item);
        b.while_op(body, cond, loop);
        def = b.select_def();
        const uint32_t f = b.from(def, item);
        b.entry(def, k, f, sel_field::flag_selected);
        const uint32_t en = b.entry(def, n, f, sel_field::flag_selected);
        // The object's one key is on k, so an order by n cannot be read from a key and needs a
        // sort.
        b.order_by(def, {en});
        // -1 means not counted yet. The first MESSAGE replaces it and later rows leave it, so the
        // count is taken while the sort is in use.
        spill_files_seen() = -1;
        // A MESSAGE counts the spill files there are.
        engine().screen_statement = [](uint32_t op) {
            if (spill_files_seen() < 0) spill_files_seen() = spill_files();
            return op;
        };
    }
};

TEST_F(SortFiles, NoSortFileIsLeftAfterTheLoop)
{
    // The first row counts the files; after the loop only the object's own
    // spill file is there.
    chain d;
    b.emit(d, op_message);
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    // Two files while the loop runs, the object's and the sort's; one once the loop has given up
    // its own.
    EXPECT_EQ(spill_files_seen(), 2);
    EXPECT_EQ(spill_files(), 1);
}

TEST_F(SortFiles, AClosedSortFileIsReadOnFromWhereItStood)
{
    // Every row closes the program's sort files (as the freeing of a file
    // handle may): the loop still sees each row once, in order.
    static int closes;
    closes = 0;
    // Replaces the counting hook from SetUp, so spill_files_seen stays at -1 in this test.
    engine().screen_statement = [](uint32_t op) {
        close_sort_files();
        ++closes;
        return op;
    };
    const uint32_t seen = b.field("seen", digits_4, 'N', 1000);
    chain d;
    b.emit(d, op_message);
    chain v;
    b.push(v, n);
    keep(d, seen, v);
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    const std::vector<double> got = numbers(seen);
    // Must hold before the next checks mean much: a sort that lost its place could give a short
    // list that is still in order. Equal neighbours are fine, as n has ties.
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(closes, 1000);
}

TEST_F(SortFiles, NoSortFileIsLeftAfterAFatalError)
{
    chain d;
    b.emit(d, op_message);
    // Ends the run inside the first row, while the sort file is open. The end of the run then
    // removes the object's spill file too, hence 0 here and not 1.
    b.emit(d, op_abort);
    b.select_op(body, def, d);
    run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(spill_files_seen(), 2);
    EXPECT_EQ(spill_files(), 0);
}

}  // namespace

namespace {

// RE-SELECT opens the running screen's select again: here a select the
// test gives the activation.
TEST_F(Sections, ReselectReadsTheScreensSelectFromItsStartAgain)
{
    static uint32_t the_def;
    static std::vector<double> firsts;
    the_def = def;
    firsts.clear();
    // This def is not passed to select_op in this test, so it is finished here before new_select
    // uses it.
    b.finish_select(def);
    // Each MESSAGE: the first makes the select and reads two rows, the
    // second reads one row more.
    engine().screen_statement = [](uint32_t op) {
        activation* a = rs().current_activation;
        // True at the first MESSAGE only. That call reads and drops row 1, and the common part
        // below reads row 2. RE-SELECT keeps the select in the activation, so the third MESSAGE
        // skips this block and gets row 1; a newly made select would give 2 again.
        if (!a->select) {
            a->select = new_select(the_def, nullptr, false);
            fetch_select(static_cast<select_rec*>(a->select), seld::next);
        }
        select_rec* s = static_cast<select_rec*>(a->select);
        if (fetch_select(s, seld::next) == 0) {
            load_sel_row(s);
            double v;
            // No offset is added because k is the first field of item's record. load_sel_row must
            // come first, as it brings the fetched row into that record.
            load_field_number(object_record(s->nodes->object), digits_4, &v);
            firsts.push_back(v);
        }
        return op;
    };
    b.emit(body, op_message);
    b.emit(body, op_message);
    b.emit(body, op_reselect);
    b.emit(body, op_message);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(firsts, (std::vector<double>{2, 3, 1}));
}

}  // namespace

namespace {

TEST_F(Sections, TheListingShowsTheSelectItsSectionsAndPushes)
{
    equality_range(ek, b.constant(2));
    chain argument;
    b.push_entry(argument, ek);
    // Section 0 ties the aggregate to no section, which the listing shows as select-list; the last
    // argument makes it distinct.
    b.aggregate(def, sel_aggr::count, argument, 0, true);
    chain d;
    keep(d, marks, entry_value(eg));
    const uint32_t op = b.select_op(body, def, d);
    b.section(op, false, {eg}, mark("B"));
    b.emit(body, op_reselect);
    // The program is listed and not run, so the body is hung into the main unit here. This must
    // come before bytes() takes the table.
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::vector<uint8_t> table = b.bytes();
    const std::string listing = disassemble_table(table.data(), uint32_t(table.size()));
    for (const char* line : {"from @", " item", "entry @", "flags=0x1301 k", "range 1", "bound 0x3000", "bound 0x5000",
                             "order by k", "aggregate @", "count number=0 distinct select-list", "before @",
                             " grp:", "push_select_field entry=@", "reselect"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

}  // namespace

namespace {

// The select of a scrolled screen, driven as the screens drive it: its
// scroll log, its status, turning it back onto the current row, the data
// grid's order and row filters.
class ScreenSelects : public SelectTest, public ::testing::WithParamInterface<kind_of_object> {
protected:
    uint32_t k = 0, n = 0, item = 0, def = 0, ek = 0, en = 0;
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(GetParam());
        if (IsSkipped()) return;
        k = b.field("k", digits_4, 'N');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, n}, {{k}});
        fill(item, {k, n}, {{"1", "30"}, {"2", "10"}, {"3", "20"}, {"4", "40"}});
        def = b.select_def(select_def::flag_screen);
        const uint32_t f = b.from(def, item);
        ek = b.entry(def, k, f, sel_field::flag_selected);
        en = b.entry(def, n, f, sel_field::flag_selected);
        // The select is in no chain of the program: run() only fills the object, and the tests
        // then call the select functions directly.
        b.finish_select(def);
        run();
        ASSERT_FALSE(ended) << captured();
    }
    void TearDown() override
    {
        // The hook is shared beyond one test; a filter left in place would go on dropping rows in
        // later ones.
        sel_hooks().row_filter = nullptr;
        SelectTest::TearDown();
    }
    // Loads the current row into the object's record and reads k from there. This changes the
    // record, and reverse_select looks for its row by the record's values, so a call here also
    // sets what it will look for.
    double k_of(select_rec* s)
    {
        load_sel_row(s);
        double v;
        load_field_number(object_record(item) + rec_offs(item, k), digits_4, &v);
        return v;
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, ScreenSelects, ::testing::Values(kind_of_object::memory, kind_of_object::sqlite),
                         kind_name);

TEST_P(ScreenSelects, RowsPageBothWaysAndTheStatusFollows)
{
    select_rec* s = new_select(def, nullptr, false);
    ASSERT_NE(s, nullptr);
    // A screen select without ORDER BY is ordered by its first key.
    EXPECT_EQ(get_sel_status(s), sel_no_current_row);
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(fetch_select(s, seld::next), 0);
        seen.push_back(k_of(s));
    }
    EXPECT_EQ(get_sel_status(s), sel_positioned);
    ASSERT_EQ(fetch_select(s, seld::previous), 0);
    seen.push_back(k_of(s));
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    seen.push_back(k_of(s));
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    seen.push_back(k_of(s));
    // The fourth row was the last. A further fetch fails with -1 and sets iserrno, and the status
    // moves behind the last row.
    EXPECT_EQ(fetch_select(s, seld::next), -1);
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(get_sel_status(s), sel_after_last);
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 2, 3, 4}));
    // Opened again it starts from the first row.
    ASSERT_EQ(open_select(s, 1, 0, 0), 0);
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    EXPECT_EQ(k_of(s), 1);
    free_select(s);
}

TEST_P(ScreenSelects, TurningBackFindsTheCurrentRowAndTheFiltersSkipRows)
{
    // The two fetches make row 2 current, and k_of then leaves 2 in the record for the
    // reverse_select that follows.
    select_rec* s = new_select(def, nullptr, false);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    ASSERT_EQ(k_of(s), 2);
    // Positioned on the record buffers' values: row 2 again.
    ASSERT_EQ(reverse_select(s, 0, 1, 0), 0);
    // No fetch is needed in between: after turning, the row found is already the current one, and
    // the next fetch gives 3.
    EXPECT_EQ(k_of(s), 2);
    ASSERT_EQ(fetch_select(s, seld::next), 0);
    EXPECT_EQ(k_of(s), 3);
    // A row filter that drops even keys: the select turns onto row 3, but
    // not onto row 2, which the filter drops (the next row has another key).
    sel_hooks().row_filter = [](select_rec* sel) {
        double v;
        // Reads k from the select's buffer, where it is the first item because ek was entered
        // first. The result -1 drops a row and 0 keeps it.
        load_field_number(sel->buffer + sel->items->buf_offset, digits_4, &v);
        return int(v) % 2 == 0 ? -1 : 0;
    };
    ASSERT_EQ(reverse_select(s, 0, 1, 1), 0);
    EXPECT_EQ(k_of(s), 3);
    // Writes the key straight into the record, since a fetch would no longer give row 2. The
    // search for 2 then finds no row that passes the filter and has that key, and fails.
    store_field_number(2, digits_4, object_record(item) + rec_offs(item, k));
    EXPECT_EQ(reverse_select(s, 0, 1, 1), -1);
    free_select(s);
}

TEST_P(ScreenSelects, TheGridsOrderComesBeforeTheKey)
{
    // The data grid orders the rows by n, descending.
    const std::vector<sort_column> columns{{n, 0}};
    select_rec* s = new_select(def, &columns, false);
    ASSERT_NE(s, nullptr);
    std::vector<double> seen;
    while (fetch_select(s, seld::next) == 0) seen.push_back(k_of(s));
    // By n the rows are 40, 30, 20, 10, which belong to k = 4, 1, 3, 2. The key's own order would
    // have been 1, 2, 3, 4.
    EXPECT_EQ(seen, (std::vector<double>{4, 1, 3, 2}));
    free_select(s);
}

}  // namespace
