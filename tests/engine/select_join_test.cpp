// SELECT loops over two objects, on every kind of object: inner joins,
// outer joins (which give the rows of reading without ranges), and UNION.
#include "select_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

class Joins : public SelectOnEveryKind {
protected:
    uint32_t cust = 0, name = 0, o_no = 0, amt = 0;
    uint32_t customer = 0, orders = 0;
    uint32_t got = 0, words = 0, amounts = 0;

    void SetUp() override
    {
        SelectOnEveryKind::SetUp();
        if (IsSkipped()) return;
        cust = b.field("cust", 4, 'A');
        name = b.field("name", 8, 'A');
        o_no = b.field("o_no", digits_4, 'N');
        amt = b.field("amt", digits_4, 'N');
        customer = object("customer", {cust, name});
        if (keyed()) add_key(customer, {cust}, true);
        orders = object("orders", {o_no, cust, amt});
        if (keyed()) {
            add_key(orders, {o_no}, true);
            add_key(orders, {cust});
        }
        got = b.field("got", digits_6, 'N', 40);
        words = b.field("words", 8, 'A', 40);
        amounts = b.field("amounts", digits_6, 'N', 40);
        fill(customer, {cust, name}, {{"C1", "Ann"}, {"C2", "Bob"}, {"C3", "Cy"}, {"C4", "Dee"}});
        fill(orders, {o_no, cust, amt}, {{"1", "C1", "10"}, {"2", "C2", "20"}, {"3", "C1", "30"}, {"4", "C4", "40"},
                                         {"5", "C9", "50"}});
    }
    // DETAIL: keep o_no, name and amt at the same row number.
    chain keep_row(uint32_t eo, uint32_t en, uint32_t ea)
    {
        chain d;
        keep(d, got, entry_value(eo));
        for (auto [list, e] : {std::pair{words, en}, std::pair{amounts, ea}}) {
            chain sub;
            b.push(sub, cnt);
            b.assign(d, list, entry_value(e), sub);
        }
        return d;
    }
    struct row {
        double o_no;
        std::string name;
        double amt;
        bool operator<(const row& r) const { return std::tie(o_no, name, amt) < std::tie(r.o_no, r.name, r.amt); }
        bool operator==(const row& r) const = default;
        friend void PrintTo(const row& r, std::ostream* os) { *os << "{" << r.o_no << " " << r.name << " " << r.amt << "}"; }
    };
    std::vector<row> rows()
    {
        std::vector<row> out;
        const auto a = numbers(got);
        const auto n = texts(words);
        const auto m = numbers(amounts);
        for (size_t i = 0; i < a.size(); ++i) out.push_back({a[i], n[i], m[i]});
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, Joins, every_kind(), kind_name);

TEST_P(Joins, AnInnerJoinGivesThePairsOfEqualValues)
{
    // SELECT o_no, name, amt FROM orders, customer WHERE orders.cust = customer.cust ORDER BY o_no
    const uint32_t def = b.select_def();
    const uint32_t fo = b.from(def, orders);
    const uint32_t fc = b.from(def, customer);
    const uint32_t eo = b.entry(def, o_no, fo, sel_field::flag_selected);
    const uint32_t ea = b.entry(def, amt, fo, sel_field::flag_selected);
    const uint32_t eoc = b.entry(def, cust, fo);
    const uint32_t ecc = b.entry(def, cust, fc);
    const uint32_t en = b.entry(def, name, fc, sel_field::flag_selected);
    b.join(eoc, ecc);
    chain where;
    b.push_entry(where, eoc);
    b.push_entry(where, ecc);
    b.compare(where, cmp_equal);
    b.where(def, where);
    b.order_by(def, {eo});
    b.select_op(body, def, keep_row(eo, en, ea));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(rows(), (std::vector<row>{{1, "Ann", 10}, {2, "Bob", 20}, {3, "Ann", 30}, {4, "Dee", 40}}));
}

// customer LEFT OUTER JOIN orders ON customer.cust = orders.cust, with a
// WHERE on the optional object, read with and without the WHERE's ranges.
class OuterJoins : public Joins {
protected:
    // WHERE amt <code> value (no WHERE for code 0).
    std::vector<row> outer(bool with_ranges, uint16_t code, double value)
    {
        TearDown();
        SetUp();
        const uint32_t def = b.select_def();
        const uint32_t fc = b.from(def, customer);
        const uint32_t fo = b.from(def, orders, sel_object::flag_in_from | sel_object::flag_optional, 0, 2, 1);
        const uint32_t ecc = b.entry(def, cust, fc, sel_field::flag_selected);
        const uint32_t en = b.entry(def, name, fc, sel_field::flag_selected);
        const uint32_t eo = b.entry(def, o_no, fo, sel_field::flag_selected);
        const uint32_t ea = b.entry(def, amt, fo, sel_field::flag_selected);
        const uint32_t eoc = b.entry(def, cust, fo);
        b.join(ecc, eoc);
        if (code) {
            chain where;
            compare_entry(where, ea, value, code);
            b.where(def, where);
            if (with_ranges) {
                const uint32_t v = b.constant(value);
                if (code == cmp_equal)
                    equality_range(ea, v);
                else
                    b.ranges(ea, {{{v, code}}});
            }
        }
        // A range on the joined field reaches both objects through the ring.
        if (with_ranges) b.ranges(ecc, {{{b.text_constant("C0"), 0x2000}}});
        b.order_by(def, {en, eo});
        b.select_op(body, def, keep_row(eo, en, ea));
        run();
        EXPECT_FALSE(ended) << captured();
        return rows();
    }
};

INSTANTIATE_TEST_SUITE_P(kinds, OuterJoins, every_kind(), kind_name);

TEST_P(OuterJoins, AnOptionalObjectWithoutPartnersGivesOneClearedRow)
{
    const std::vector<row> plain = outer(false, 0, 0);
    EXPECT_EQ(plain, (std::vector<row>{{1, "Ann", 10}, {3, "Ann", 30}, {2, "Bob", 20}, {0, "Cy", 0}, {4, "Dee", 40}}));
    EXPECT_EQ(outer(true, 0, 0), plain);
}

TEST_P(OuterJoins, RangesOfTheOptionalObjectGiveTheRowsOfReadingWithoutThem)
{
    // WHERE amt = 20: only Bob's order. A customer whose orders the range
    // would skip must not get a cleared row that takes the range's value.
    const std::vector<row> equal = outer(false, cmp_equal, 20);
    EXPECT_EQ(equal, (std::vector<row>{{2, "Bob", 20}}));
    EXPECT_EQ(outer(true, cmp_equal, 20), equal);
    // WHERE amt > 15: Ann keeps order 3 and gets no cleared row; Cy's
    // cleared row fails the WHERE.
    const std::vector<row> over = outer(false, cmp_greater, 15);
    EXPECT_EQ(over, (std::vector<row>{{3, "Ann", 30}, {2, "Bob", 20}, {4, "Dee", 40}}));
    EXPECT_EQ(outer(true, cmp_greater, 15), over);
    // WHERE amt < 15: Bob's order fails, and Bob gets no cleared row (whose
    // amount 0 the WHERE would take); Cy's cleared row passes.
    const std::vector<row> under = outer(false, cmp_less, 15);
    EXPECT_EQ(under, (std::vector<row>{{1, "Ann", 10}, {0, "Cy", 0}}));
    EXPECT_EQ(outer(true, cmp_less, 15), under);
}

}  // namespace
