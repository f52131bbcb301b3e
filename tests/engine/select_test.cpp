// SELECT loops over one object, on every kind of object: key ranges,
// orders, DISTINCT, grouping and aggregates give the same rows everywhere.
#include "select_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

class OneObject : public SelectOnEveryKind {
protected:
    uint32_t k = 0, kind = 0, n = 0, item = 0;
    uint32_t def = 0, from = 0, ek = 0, ekind = 0, en = 0;
    uint32_t got = 0, words = 0;

    void SetUp() override
    {
        SelectOnEveryKind::SetUp();
        if (IsSkipped()) return;
        k = b.field("k", digits_4, 'N');
        kind = b.field("kind", 1, 'A');
        n = b.field("n", digits_4, 'N');
        item = object("item", {k, kind, n}, {{k}});
        got = b.field("got", digits_6, 'N', 40);
        words = b.field("words", 8, 'A', 40);
        std::vector<std::vector<std::string>> rows;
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

INSTANTIATE_TEST_SUITE_P(kinds, OneObject,
                         ::testing::Values(kind_of_object::memory, kind_of_object::text, kind_of_object::sqlite,
                                           kind_of_object::postgres),
                         [](const auto& info) { return backend_name(info.param); });

TEST_P(OneObject, TwoRangesReadOnlyTheirRecords)
{
    // WHERE k BETWEEN 1 AND 3 OR k BETWEEN 7 AND 9
    chain where;
    const uint32_t a = between(where, ek, 1, 3);
    const uint32_t z = between(where, ek, 7, 9);
    const uint32_t either = b.emit(where, op_or);
    b.link_parent(a, either);
    b.link_parent(z, either);
    b.where(def, where);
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
