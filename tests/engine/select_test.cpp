// SELECT loops over one object, on every kind of object: key ranges,
// orders, DISTINCT, grouping and aggregates give the same rows everywhere.
#include "select_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

// Builds a table of twelve records and a select, def, that reads k, kind and n from it. Tests
// extend def with a WHERE, ranges, an order or grouping, hand it to select_op with a DETAIL chain
// that stores values of each row in an array, run the program and compare the arrays. The numbers
// held in def, ek, ekind and en refer to the program built by the latest SetUp, so a test that
// starts over calls TearDown and SetUp before it builds again.
class OneObject : public SelectOnEveryKind {
protected:
    uint32_t k = 0, kind = 0, n = 0, item = 0;
    uint32_t def = 0, from = 0, ek = 0, ekind = 0, en = 0;
    uint32_t got = 0, words = 0;

    void SetUp() override
    {
        SelectOnEveryKind::SetUp();
        // A skip raised in the base SetUp leaves that function alone, so this check is what stops
        // the table from being built for a kind that was skipped.
        if (IsSkipped()) return;
        k = b.field("k", digits_4, 'N');
        kind = b.field("kind", 1, 'A');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, kind, n}, {{k}, {kind}});
        got = b.field("got", digits_6, 'N', 40);
        words = b.field("words", 8, 'A', 40);
        std::vector<std::vector<std::string>> rows;
        // Records 3, 6, 9 and 12 are of kind B, the other eight of kind A. n runs 2, 4, 1, 3, 0
        // for k = 1 to 5 and then repeats, so it holds duplicates and is out of step with k. The
        // expected rows, sums and counts in the tests are worked out from this formula and change
        // with it.
        for (int i = 1; i <= 12; ++i)
            rows.push_back({std::to_string(i), i % 3 == 0 ? "B" : "A", std::to_string((i * 7) % 5)});
        fill(item, {k, kind, n}, rows);
        def = b.select_def();
        from = b.from(def, item);
        ek = b.entry(def, k, from, sel_field::flag_selected);
        ekind = b.entry(def, kind, from, sel_field::flag_selected);
        en = b.entry(def, n, from, sel_field::flag_selected);
    }
    // DETAIL: keep k.
    chain keep_k()
    {
        chain d;
        keep(d, got, entry_value(ek));
        return d;
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, OneObject, every_kind(), kind_name);

TEST_P(OneObject, TwoRangesReadOnlyTheirRecords)
{
    // WHERE k BETWEEN 1 AND 3 OR k BETWEEN 7 AND 9
    chain where;
    const uint32_t a = between(where, ek, 1, 3);
    const uint32_t z = between(where, ek, 7, 9);
    // The condition is in postfix order: both BETWEENs come before the OR that joins them, and
    // each is then linked to it as its parent.
    const uint32_t either = b.emit(where, op_or);
    b.link_parent(a, either);
    b.link_parent(z, either);
    b.where(def, where);
    // The outer list holds alternatives, the inner one the bounds that apply together. The ranges
    // are written by hand beside the WHERE, not derived from it here, so the two must be changed
    // together.
    b.ranges(ek, {{{b.constant(1), 0x3000}, {b.constant(3), 0x5000}},
                  {{b.constant(7), 0x3000}, {b.constant(9), 0x5000}}});
    b.select_op(body, def, keep_k());
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(got), (std::vector<double>{1, 2, 3, 7, 8, 9}));
    // On a key the reads jump from 4 to 7 and stop at 10: records 5, 6, 11
    // and 12 are never read. Without a key every record is.
    EXPECT_EQ(reads(item), keyed() ? 8 : 13);
}

}  // namespace

namespace {

TEST_P(OneObject, DescendingOrderOnTheKey)
{
    // WHERE k <= 9 ORDER BY k DESC: read backwards where the database can,
    // else sorted.
    chain where;
    compare_entry(where, ek, 9, cmp_equal | cmp_less);
    b.where(def, where);
    b.ranges(ek, {{{b.constant(9), 0x5000}}});
    // The direction is a flag of the entry, not an argument of order_by. It is or-ed in because ek
    // must stay selected.
    set_u16(b.at(ek), sel_field::flags, uint16_t(u16_at(b.at(ek), sel_field::flags) | sel_field::flag_descending));
    b.order_by(def, {ek});
    b.select_op(body, def, keep_k());
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(got), (std::vector<double>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_P(OneObject, OrderByFieldsThatAreNoKey)
{
    // ORDER BY n DESC, k
    set_u16(b.at(en), sel_field::flags, uint16_t(u16_at(b.at(en), sel_field::flags) | sel_field::flag_descending));
    b.order_by(def, {en, ek});
    b.select_op(body, def, keep_k());
    run();
    ASSERT_FALSE(ended) << captured();
    // n = 4 comes first with k = 2, 7, 12, then 3 with 4, 9, then 2 with 1, 6, 11, then 1 with 3,
    // 8 and last 0 with 5, 10. Within equal n, k still ascends, as the descending flag is on en
    // alone.
    EXPECT_EQ(numbers(got), (std::vector<double>{2, 7, 12, 4, 9, 1, 6, 11, 3, 8, 5, 10}));
}

TEST_P(OneObject, DistinctRowsAreEachOnce)
{
    // SELECT DISTINCT kind ORDER BY kind
    const uint32_t d2 = b.select_def(select_def::flag_distinct);
    const uint32_t e = b.entry(d2, kind, b.from(d2, item), sel_field::flag_selected);
    b.order_by(d2, {e});
    chain d;
    keep(d, words, entry_value(e));
    b.select_op(body, d2, d);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"A", "B"}));
    // On the key of kind each value is read once, the next start going
    // strictly past it.
    EXPECT_EQ(reads(item), keyed() ? 3 : 13);
}

TEST_P(OneObject, ALikePatternBoundsTheReadsByItsPrefix)
{
    // WHERE kind LIKE 'B%'
    chain where;
    compare_entry(where, ekind, "B%", cmp_like | cmp_equal);
    b.where(def, where);
    b.ranges(ekind, {{{b.text_constant("B%"), 0x1004}}});
    b.select_op(body, def, keep_k());
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(got), (std::vector<double>{3, 6, 9, 12}));
    // The four B records and the read that ends the range make 5.
    EXPECT_EQ(reads(item), keyed() ? 5 : 13);
}

// The computed item "field = aggregate(argument)" of the SELECT list.
struct aggregate_item {
    // The SELECT item, which DETAIL reads with entry_value like a plain column.
    uint32_t entry;
    // The aggregate behind the item, for a test that must alter it, as the one on texts does with
    // its type word.
    uint32_t aggregate;
};

// Adds computed items to the select of OneObject. An item has two parts: the aggregate with its
// argument, and an entry whose expression pushes the aggregate's result.
class Aggregates : public OneObject {
protected:
    aggregate_item aggregate(uint32_t field, uint16_t function, uint32_t argument_entry, bool distinct = false)
    {
        chain argument;
        // An argument_entry of 0 leaves the argument chain empty, which is how COUNT(*) is made.
        if (argument_entry) b.push_entry(argument, argument_entry);
        const uint32_t a = b.aggregate(def, function, argument, 0, distinct);
        // The entry is given 0 in place of a FROM object, since its value comes from the
        // expression set below and not from a record.
        const uint32_t e = b.entry(def, field, 0,
                                   sel_field::flag_selected | sel_field::flag_computed | sel_field::flag_aggregate);
        chain value;
        b.push_aggregate(value, a);
        set_u24(b.at(e), sel_field::expression, value.first);
        return {e, a};
    }
    uint32_t field_count = 0, field_sum = 0, field_avg = 0, field_min = 0, field_max = 0;
    uint32_t counts = 0, sums = 0, avgs = 0, mins = 0, maxs = 0;
    // SELECT kind, c = COUNT(*), s = SUM(n), a = AVG(n), lo = MIN(n), hi = MAX(n)
    void five(chain& d)
    {
        field_count = b.field("c", digits_6, 'N');
        field_sum = b.field("s", digits_6, 'N');
        // Two decimals, so that an average such as 2.5 or 2.33 can be told from a whole number.
        field_avg = b.field("a", make_type_word(tw_text_digits, 4, 2), 'N');
        field_min = b.field("lo", digits_4, 'N');
        field_max = b.field("hi", digits_4, 'N');
        counts = b.field("counts", digits_6, 'N', 40);
        sums = b.field("sums", digits_6, 'N', 40);
        avgs = b.field("avgs", make_type_word(tw_text_digits, 4, 2), 'N', 40);
        mins = b.field("mins", digits_4, 'N', 40);
        maxs = b.field("maxs", digits_4, 'N', 40);
        const aggregate_item c = aggregate(field_count, sel_aggr::count, 0);
        const aggregate_item s = aggregate(field_sum, sel_aggr::sum, en);
        const aggregate_item a = aggregate(field_avg, sel_aggr::avg, en);
        const aggregate_item lo = aggregate(field_min, sel_aggr::min, en);
        const aggregate_item hi = aggregate(field_max, sel_aggr::max, en);
        // These writes replace the flags rather than add to them, so n and k are no longer
        // selected. n stays marked as an aggregate argument, while kind keeps its flags as the
        // plain column. A caller that wants n selected has to set its flags after five.
        set_u16(b.at(en), sel_field::flags, sel_field::flag_made | sel_field::flag_aggregate_arg);
        set_u16(b.at(ek), sel_field::flags, sel_field::flag_made);
        // DETAIL keeps every value at the same row number.
        keep(d, words, entry_value(ekind));
        for (auto [list, item] : {std::pair{counts, c.entry}, std::pair{sums, s.entry}, std::pair{avgs, a.entry},
                                  std::pair{mins, lo.entry}, std::pair{maxs, hi.entry}}) {
            chain sub;
            b.push(sub, cnt);
            b.assign(d, list, entry_value(item), sub);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, Aggregates, every_kind(), kind_name);

TEST_P(Aggregates, GroupByGivesTheFiveAggregatesOfEachGroup)
{
    // Grouped in memory, and (with room for one group only) sorted first.
    for (size_t held : {size_t(20000), size_t(1)}) {
        // The fixture is already set up when the test body starts, so each pass first tears it
        // down and then builds a fresh program. The memory limit is set after that, for this pass.
        TearDown();
        SetUp();
        sel_state().groups_in_memory = held;
        chain d;
        five(d);
        b.group_by(def, {ekind});
        b.select_op(body, def, d);
        run();
        ASSERT_FALSE(ended) << captured();
        EXPECT_EQ(texts(words), (std::vector<std::string>{"A", "B"})) << held;
        // A has k = 1, 2, 4, 5, 7, 8, 10, 11 with n = 2, 4, 3, 0, 4, 1, 0, 2: count 8, sum 16,
        // average 2. B has n = 1, 2, 3, 4: count 4, sum 10, average 2.5. Both limits must give the
        // same groups in the same order.
        EXPECT_EQ(numbers(counts), (std::vector<double>{8, 4})) << held;
        EXPECT_EQ(numbers(sums), (std::vector<double>{16, 10})) << held;
        EXPECT_EQ(numbers(avgs), (std::vector<double>{2, 2.5})) << held;
        EXPECT_EQ(numbers(mins), (std::vector<double>{0, 1})) << held;
        EXPECT_EQ(numbers(maxs), (std::vector<double>{4, 4})) << held;
    }
}

TEST_P(Aggregates, HavingDropsTheGroupsItRejects)
{
    // GROUP BY kind HAVING SUM(n) < 12
    chain d;
    five(d);
    b.group_by(def, {ekind});
    chain having;
    chain sum_arg;
    b.push_entry(sum_arg, en);
    // HAVING gets an aggregate of its own instead of sharing the one behind the SELECT item. The
    // sums are 16 for A and 10 for B, so a limit of 12 parts them.
    b.push_aggregate(having, b.aggregate(def, sel_aggr::sum, sum_arg));
    b.number(having, 12);
    b.compare(having, cmp_less);
    b.having(def, having);
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"B"}));
    EXPECT_EQ(numbers(counts), (std::vector<double>{4}));
}

TEST_P(Aggregates, WithoutGroupByOneRowAlsoOverNoRows)
{
    // SELECT c = COUNT(*), ... WHERE k <= 3, and WHERE k > 20
    for (double limit : {3.0, -1.0}) {
        TearDown();
        SetUp();
        chain d;
        five(d);
        chain where;
        // The limit -1 is a marker and is never compared with k: it selects the condition k > 20,
        // which none of the twelve records meets.
        if (limit > 0) {
            compare_entry(where, ek, limit, cmp_equal | cmp_less);
            b.ranges(ek, {{{b.constant(limit), 0x5000}}});
        } else {
            compare_entry(where, ek, 20, cmp_greater);
            b.ranges(ek, {{{b.constant(20), 0x2000}}});
        }
        b.where(def, where);
        b.select_op(body, def, d);
        run();
        ASSERT_FALSE(ended) << captured();
        EXPECT_EQ(numbers(counts), (std::vector<double>{limit > 0 ? 3.0 : 0.0})) << limit;
        EXPECT_EQ(numbers(sums), (std::vector<double>{limit > 0 ? 7.0 : 0.0})) << limit;
        // Records 1 to 3 have n = 2, 4, 1, so the sum is 7 and the average 7 / 3, kept as 2.33.
        // With no records there is still one row, with zeros, and not an empty list.
        EXPECT_EQ(numbers(avgs), (std::vector<double>{limit > 0 ? 2.33 : 0.0})) << limit;
    }
}

TEST_P(Aggregates, GroupsComeInTheOrderOfOrderBy)
{
    // GROUP BY kind ORDER BY kind DESC; GROUP BY kind, n ORDER BY n
    for (bool by_n : {false, true}) {
        TearDown();
        SetUp();
        chain d;
        five(d);
        const uint32_t list = b.field("list", digits_4, 'N', 40);
        chain sub;
        b.push(sub, cnt);
        b.assign(d, list, entry_value(en), sub);
        // This has to follow five, which took flag_selected away from n. The list of n is checked
        // in the second pass, where n is also a grouping field.
        set_u16(b.at(en), sel_field::flags, sel_field::flag_made | sel_field::flag_aggregate_arg | sel_field::flag_selected);
        if (by_n) {
            b.group_by(def, {ekind, en});
            b.order_by(def, {en});
        } else {
            set_u16(b.at(ekind), sel_field::flags,
                    uint16_t(u16_at(b.at(ekind), sel_field::flags) | sel_field::flag_descending));
            b.group_by(def, {ekind});
            b.order_by(def, {ekind});
        }
        b.select_op(body, def, d);
        run();
        ASSERT_FALSE(ended) << captured();
        if (!by_n) {
            EXPECT_EQ(texts(words), (std::vector<std::string>{"B", "A"}));
            EXPECT_EQ(numbers(counts), (std::vector<double>{4, 8}));
        } else {
            // The nine groups are the pairs of kind and n that occur. n = 0 occurs in A alone,
            // with records 5 and 10; each other n occurs in both kinds. ORDER BY names n only, and
            // the expected rows have A before B where n is equal.
            EXPECT_EQ(texts(words), (std::vector<std::string>{"A", "A", "B", "A", "B", "A", "B", "A", "B"}));
            EXPECT_EQ(numbers(list), (std::vector<double>{0, 1, 1, 2, 2, 3, 3, 4, 4}));
            EXPECT_EQ(numbers(counts), (std::vector<double>{2, 1, 1, 2, 1, 1, 1, 2, 1}));
        }
    }
}

TEST_P(Aggregates, MaxAndMinOfTextsFollowTheTextOrder)
{
    // SELECT hi = MAX(kind), lo = MIN(kind)
    const uint32_t hi = b.field("hi", 1, 'A');
    const uint32_t lo = b.field("lo", 1, 'A');
    // No plain column may stay selected: without GROUP BY the whole table gives one row.
    set_u16(b.at(ekind), sel_field::flags, sel_field::flag_made | sel_field::flag_aggregate_arg);
    set_u16(b.at(ek), sel_field::flags, sel_field::flag_made);
    set_u16(b.at(en), sel_field::flags, sel_field::flag_made);
    const aggregate_item h = aggregate(hi, sel_aggr::max, ekind);
    const aggregate_item l = aggregate(lo, sel_aggr::min, ekind);
    // The aggregates are over text here, so their type word is set by hand, which the tests over
    // numbers do not do.
    for (uint32_t a : {h.aggregate, l.aggregate}) set_u16(b.at(a), sel_aggr::type_word, 1);
    chain d;
    keep(d, words, entry_value(h.entry));
    // Two keeps in one DETAIL store two elements, so the single row gives B and then A.
    keep(d, words, entry_value(l.entry));
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"B", "A"}));
}

TEST_P(Aggregates, DistinctAggregatesTakeEachValueOnce)
{
    // SELECT kind, c = COUNT(DISTINCT n), s = SUM(DISTINCT n) GROUP BY kind
    field_count = b.field("c", digits_6, 'N');
    field_sum = b.field("s", digits_6, 'N');
    counts = b.field("counts", digits_6, 'N', 40);
    sums = b.field("sums", digits_6, 'N', 40);
    set_u16(b.at(en), sel_field::flags, sel_field::flag_made | sel_field::flag_aggregate_arg);
    const aggregate_item c = aggregate(field_count, sel_aggr::count, en, true);
    const aggregate_item s = aggregate(field_sum, sel_aggr::sum, en, true);
    b.group_by(def, {ekind});
    chain d;
    keep(d, words, entry_value(ekind));
    for (auto [list, item] : {std::pair{counts, c.entry}, std::pair{sums, s.entry}}) {
        chain sub;
        b.push(sub, cnt);
        b.assign(d, list, entry_value(item), sub);
    }
    b.select_op(body, def, d);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"A", "B"}));
    // A has the five values 0 to 4 among its eight records, B has 1 to 4 once each. Both sets add
    // up to 10, where a plain SUM gives 16 for A.
    EXPECT_EQ(numbers(counts), (std::vector<double>{5, 4}));
    EXPECT_EQ(numbers(sums), (std::vector<double>{10, 10}));
}

}  // namespace

namespace {

// Builds unions by hand from two selects over item and leaves the def of OneObject unused.
class Unions : public OneObject {
protected:
    // SELECT k FROM item WHERE k BETWEEN lo AND hi, with its range.
    uint32_t member(double lo, double hi, uint32_t* entry)
    {
        const uint32_t d = b.select_def();
        const uint32_t f = b.from(d, item);
        const uint32_t e = b.entry(d, k, f, sel_field::flag_selected);
        chain where;
        between(where, e, lo, hi);
        b.where(d, where);
        b.ranges(e, {{{b.constant(lo), 0x3000}, {b.constant(hi), 0x5000}}});
        *entry = e;
        return d;
    }
    // first UNION [ALL] second: the head shares the first member's lists.
    uint32_t head_of(uint32_t first, uint32_t second, bool all)
    {
        const uint32_t head = b.select_def(uint16_t(select_def::flag_union | (all ? 0 : select_def::flag_distinct)));
        // The chain runs from the head to the first member and on to the second.
        set_u24(b.at(head), select_def::next_member, first);
        set_u24(b.at(first), select_def::next_member, second);
        // The head has no FROM list or entries of its own. It takes over the first member's, so
        // first must have its object and entry before head_of copies these values.
        for (int f : {select_def::first_object, select_def::first_field, select_def::field_count, select_def::object_count})
            set_u24(b.at(head), f, u24_at(b.at(first), f));
        return head;
    }
    // (k 1-3) UNION [ALL] (k 2-4) [ORDER BY k DESC], keeping k.
    void run_union(bool all, bool descending)
    {
        uint32_t e1 = 0, e2 = 0;
        const uint32_t first = member(1, 3, &e1);
        const uint32_t second = member(2, 4, &e2);
        const uint32_t head = head_of(first, second, all);
        if (descending) {
            // The order belongs to the head but is given by an entry of the first member, which
            // the head shares.
            set_u16(b.at(e1), sel_field::flags,
                    uint16_t(u16_at(b.at(e1), sel_field::flags) | sel_field::flag_descending));
            b.order_by(head, {e1});
        }
        b.finish_select(first);
        b.finish_select(second);
        chain d;
        // Rows of the second member are also read through e1, so DETAIL needs just one entry.
        keep(d, got, entry_value(e1));
        b.select_op(body, head, d);
        run();
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, Unions, every_kind(), kind_name);

TEST_P(Unions, UnionDropsDuplicatesAndUnionAllKeepsThem)
{
    for (bool all : {false, true}) {
        TearDown();
        SetUp();
        run_union(all, false);
        ASSERT_FALSE(ended) << captured();
        // The members give 1, 2, 3 and 2, 3, 4. UNION ALL returns them one after the other, while
        // UNION returns the shared 2 and 3 once.
        EXPECT_EQ(numbers(got), all ? (std::vector<double>{1, 2, 3, 2, 3, 4}) : (std::vector<double>{1, 2, 3, 4}));
    }
}

TEST_P(Unions, TheHeadOrdersTheWholeUnion)
{
    run_union(true, true);
    ASSERT_FALSE(ended) << captured();
    // Sorting member by member would give 3, 2, 1, 4, 3, 2. The expected rows show one sort over
    // both members, with the duplicates kept.
    EXPECT_EQ(numbers(got), (std::vector<double>{4, 3, 3, 2, 2, 1}));
}

}  // namespace

namespace {

// Under a sort order (here one that folds case: "abc" sorts before "ABD"),
// a database's text key is in byte order and serves no ORDER BY and no
// range: the rows are those of a memory file, whose keys follow the sort
// order.
class SortOrder : public SelectOnEveryKind {
protected:
    std::filesystem::path lib;
    void SetUp() override
    {
        SelectOnEveryKind::SetUp();
        lib = dir / "sortorder_lib";
        std::filesystem::create_directories(lib);
        // The table is three parts of 256 bytes, each indexed by character code.
        std::vector<uint8_t> t(768);
        for (int i = 0; i < 256; ++i) {
            const int upper = (i >= 'a' && i <= 'z') ? i - 32 : i;
            t[size_t(i)] = uint8_t(upper);  // classes
            // weights: every letter in its class, a just above A
            t[size_t(256 + i)] = uint8_t(i < 128 ? 2 * upper + (upper != i) : 255);
            t[size_t(512 + i)] = uint8_t(i);  // order
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before lib_dir points to its directory.
        std::ofstream(lib / "sortorder", std::ios::binary).write(reinterpret_cast<const char*>(t.data()), 768);
        reset_collation();
        collation().lib_dir = lib.string() + "/";
    }
    void TearDown() override
    {
        // The collation is shared state. Left in place, it would make later tests sort by this
        // table.
        reset_collation();
        SelectOnEveryKind::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, SortOrder, every_kind(), kind_name);

TEST_P(SortOrder, ATextKeyOfADatabaseNeitherOrdersNorBoundsTheRows)
{
    const uint32_t name = b.field("name", 4, 'A');
    const uint32_t item = object("item", {name}, {{name}});
    const uint32_t words = b.field("words", 4, 'A', 10);
    // In byte order these names are ABD, Abe, abc, abd. Under the table they are abc, ABD, abd,
    // Abe, so a read in the order of a byte-ordered key would show.
    fill(item, {name}, {{"Abe"}, {"abc"}, {"ABD"}, {"abd"}});
    // SELECT name ORDER BY name, then SELECT name WHERE name BETWEEN 'abc' AND 'abd'
    for (bool ranged : {false, true}) {
        const uint32_t def = b.select_def();
        const uint32_t f = b.from(def, item);
        const uint32_t e = b.entry(def, name, f, sel_field::flag_selected);
        b.order_by(def, {e});
        if (ranged) {
            chain where;
            const uint32_t lo = compare_entry(where, e, "abc", cmp_equal | cmp_greater);
            const uint32_t hi = compare_entry(where, e, "abd", cmp_equal | cmp_less);
            const uint32_t both = b.emit(where, op_and);
            b.link_parent(lo, both);
            b.link_parent(hi, both);
            b.where(def, where);
            // By bytes, ABD lies below abc and a key range would miss it. Under the sort order it
            // lies between the bounds and belongs to the result.
            b.ranges(e, {{{b.text_constant("abc"), 0x3000}, {b.text_constant("abd"), 0x5000}}});
        }
        chain d;
        keep(d, words, entry_value(e));
        // Both selects go into the same program and append to words: four rows from the first,
        // then three from the second.
        b.select_op(body, def, d);
    }
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"abc", "ABD", "abd", "Abe", "abc", "ABD", "abd"}));
}

}  // namespace
