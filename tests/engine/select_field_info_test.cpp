// sum_array over an item of a SELECT: inside the loop its elements are read
// from the select's buffer, the row the loop is on.
#include "select_fixture.h"

#include "base/builtins.h"

using namespace quo;
using namespace quo::testing;

namespace {

class SelectItemInfo : public SelectTest {
protected:
    void SetUp() override
    {
        SelectTest::SetUp();
        use_backend(kind_of_object::memory);
    }
};

TEST_F(SelectItemInfo, SumArrayReadsTheRowOfTheLoop)
{
    const uint32_t k = b.field("k", digits_4, 'N');
    const uint32_t q = b.field("q", digits_4, 'N', 3);
    const uint32_t item = object("item", {k, q}, {{k}});
    const uint32_t got = b.field("got", digits_6, 'N', 10);
    b.open_op(body, item, 0x0010 | 0x0020);
    for (int row = 1; row <= 2; ++row) {
        b.assign(body, k, b.value(row));
        for (int e = 1; e <= 3; ++e) b.assign(body, q, b.value(row * 10 + e), b.value(e));
        b.insert_op(body, item);
    }
    const uint32_t def = b.select_def();
    const uint32_t from = b.from(def, item);
    b.entry(def, k, from, sel_field::flag_selected);
    const uint32_t eq = b.entry(def, q, from, sel_field::flag_selected);
    chain sum;
    uint8_t stored[4];
    store_value_number(double(0x800000 | eq), 0x2100, stored);
    const uint32_t ref = b.emit(sum, op_push_field_name);
    set_u24(b.at(ref), op_args::push_literal::value, b.bytes_in_code(stored, 4));
    set_u16(b.at(ref), op_args::push_literal::type_word, 0x2100);
    b.number(sum, 2);
    b.number(sum, 3);
    const uint32_t call = b.emit(sum, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, builtin_code("sum_array"));
    b.at(call)[op_args::builtin::arg_count] = 3;
    // The program's own q is cleared in the loop: the sum must not read it.
    chain detail;
    for (int e = 1; e <= 3; ++e) b.assign(detail, q, b.value(0), b.value(e));
    keep(detail, got, sum);
    b.select_op(body, def, detail);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(numbers(got), (std::vector<double>{12 + 13, 22 + 23}));
}

}  // namespace
