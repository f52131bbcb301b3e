// The query plan: what the SELECT information window shows, how many
// objects a FROM list may hold and how long planning them takes, and that
// the search that skips orders which cannot win finds the plan that trying
// every order finds.
#include "select_fixture.h"

#include "base/textwin/screen.h"
#include "platform/clock.h"

#include <random>

using namespace quo;
using namespace quo::testing;

namespace {

class Plans : public SelectTest {
protected:
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(kind_of_object::memory);
    }
    void TearDown() override
    {
        sel_state() = select_state{};
        platform::unset_env("QUOBATCHLOG");
        reset_batch_output();
        messages_state().batch_mode = false;
        SelectTest::TearDown();
    }
    // The plan of a select of the loaded program: each node's object
    // number and key, in read order.
    std::vector<std::pair<int, int>> plan_of(uint32_t def)
    {
        select_rec* s = new_select(def, nullptr, false);
        std::vector<std::pair<int, int>> out;
        if (!s) return out;
        for (sel_node* n = s->nodes; n; n = n->next)
            out.push_back({u16_at(b.at(n->object), op_object::object_number), n->key});
        free_select(s);
        return out;
    }
};

TEST_F(Plans, TheInformationWindowShowsTheExtractionOrder)
{
    // SELECT ... FROM customer, orders WHERE orders.cust = customer.cust AND
    // orders.cust = 'C2' (the range reaches both through the join).
    const uint32_t cust = b.field("cust", 4, 'A');
    const uint32_t name = b.field("name", 8, 'A');
    const uint32_t o_no = b.field("o_no", digits_4, 'N');
    const uint32_t customer = object("customer", {cust, name});
    add_key(customer, {cust}, true);
    const uint32_t orders = object("orders", {o_no, cust});
    add_key(orders, {o_no}, true);
    add_key(orders, {cust});
    fill(customer, {cust, name}, {});
    fill(orders, {o_no, cust}, {});
    const uint32_t def = b.select_def();
    const uint32_t fc = b.from(def, customer);
    const uint32_t fo = b.from(def, orders);
    const uint32_t ecc = b.entry(def, cust, fc);
    b.entry(def, name, fc, sel_field::flag_selected);
    const uint32_t eoc = b.entry(def, cust, fo);
    b.entry(def, o_no, fo, sel_field::flag_selected);
    b.join(ecc, eoc);
    equality_range(eoc, b.text_constant("C2"));
    b.finish_select(def);
    run();
    ASSERT_FALSE(ended) << captured();

    const std::string log = (dir / "batch.log").string();
    platform::set_env("QUOBATCHLOG", log.c_str());
    messages_state().batch_mode = true;
    sel_state().info_level = 1;
    const auto plan = plan_of(def);
    batch_end_line();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The customer's unique key fully given costs least; its orders follow
    // on their second key.
    EXPECT_EQ(plan, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_NE(text.str().find("Extraction order:\n  customer - index 1\n    cust - range\n  orders - index 2\n"
                              "    orders.cust joined to customer.cust\n"),
              std::string::npos)
        << "[" << text.str() << "]";
}

// A FROM list of n objects o1 .. on, each joined to the next: o(i).b =
// o(i+1).a. The keys, estimates and ranges vary with the seed.
struct chain_select {
    uint32_t def = 0;
};

class ManyObjects : public Plans {
protected:
    uint32_t build(int n, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint32_t> a, bfield, objects;
        for (int i = 0; i < n; ++i) {
            a.push_back(b.field("a" + std::to_string(i), digits_4, 'N'));
            bfield.push_back(b.field("b" + std::to_string(i), digits_4, 'N'));
            const uint32_t o = object("o" + std::to_string(i), {a.back(), bfield.back()});
            switch (random() % 4) {
            case 0: add_key(o, {a.back()}, true); break;
            case 1: add_key(o, {bfield.back()}); break;
            case 2:
                add_key(o, {bfield.back()});
                add_key(o, {a.back()}, random() % 2);
                break;
            default: break;
            }
            fill(o, {a.back(), bfield.back()}, {});
            objects.push_back(o);
        }
        const uint32_t def = b.select_def();
        std::vector<uint32_t> ea, eb;
        for (int i = 0; i < n; ++i) {
            const uint32_t f = b.from(def, objects[size_t(i)]);
            ea.push_back(b.entry(def, a[size_t(i)], f, sel_field::flag_selected));
            eb.push_back(b.entry(def, bfield[size_t(i)], f));
        }
        for (int i = 0; i + 1 < n; ++i) b.join(eb[size_t(i)], ea[size_t(i + 1)]);
        for (int i = 0; i < n; ++i)
            if (random() % 3 == 0) equality_range(ea[size_t(i)], b.constant(double(random() % 10)));
        b.finish_select(def);
        return def;
    }
};

TEST_F(ManyObjects, TwentyObjectsArePlannedWithinASecondAndTwentyOneAreTooMany)
{
    const uint32_t def20 = build(20, 7);
    run();
    ASSERT_FALSE(ended) << captured();
    const int64_t start = platform::monotonic_ms();
    EXPECT_EQ(plan_of(def20).size(), 20u);
    EXPECT_LT(platform::monotonic_ms() - start, 1000);

    TearDown();
    SetUp();
    const uint32_t def21 = build(21, 7);
    b.select_op(body, def21);
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("Too many objects in FROM list"), std::string::npos) << captured();
}

TEST_F(ManyObjects, SkippingOrdersThatCannotWinFindsTheBestPlanStill)
{
    for (int n = 2; n <= 8; ++n)
        for (unsigned seed = 1; seed <= 6; ++seed) {
            TearDown();
            SetUp();
            const uint32_t def = build(n, seed * 31 + unsigned(n));
            run();
            ASSERT_FALSE(ended) << captured();
            sel_state().exhaustive_plan = false;
            const auto pruned = plan_of(def);
            sel_state().exhaustive_plan = true;
            const auto every = plan_of(def);
            EXPECT_EQ(pruned, every) << n << " objects, seed " << seed;
            EXPECT_EQ(pruned.size(), size_t(n));
        }
}

}  // namespace
