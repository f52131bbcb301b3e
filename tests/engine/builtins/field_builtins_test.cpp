// The field information built-ins on the fields of a loaded table: the
// compiler passes a field as its reference, a code-area offset in a stack
// entry; the rows call the functions through the dispatcher as the
// executor does.
#include "engine/engine_fixture.h"

#include "base/builtins.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"

#include <cstring>

using namespace quo;
using namespace quo::testing;

namespace {

// Calls the field information built-ins on fields of a small program that has really been loaded
// and run. SetUp declares the fields and runs assignments that fill the array qty; only then do
// field references lead to stored values. Each table row goes through check(), which has call()
// push the arguments and dispatch the function, then compares the single entry left behind. The
// last two tests start from the plain engine fixture and build their own programs, because they
// need a name clash and a damaged situation.
struct arg {
    bool is_text = false;
    double number = 0;
    std::string text;
};
// Field references travel this way too: a code-area offset is pushed as an ordinary number.
arg num(double v) { return {false, v, {}}; }
arg txt(std::string s) { return {true, 0, std::move(s)}; }

struct result {
    bool is_text = false;
    double number = 0;
    std::string text;
    // The expected type word of a number; 0 means that it is not checked.
    uint16_t tw = 0;
};
result num_tw(double v, uint16_t tw) { return {false, v, {}, tw}; }
// No type word is needed here: a text's type word is its length, and comparing the strings covers
// that.
result text_is(std::string s) { return {true, 0, std::move(s), 0}; }

class FieldBuiltins : public EngineTest {
public:
    const uint16_t money = make_type_word(tw_integer, 5, 2, true);      // s9(5).99
    const uint16_t unsigned_money = make_type_word(tw_integer, 5, 2);   // 9(5).99
    const uint16_t whole = make_type_word(tw_integer, 4, 0);            // 9(4)
    // Offsets of the fields in the code area, valid once SetUp has declared them.
    uint32_t name12 = 0, price = 0, uprice = 0, count = 0, date = 0, stamp = 0, code10 = 0, qty = 0;

    void SetUp() override
    {
        EngineTest::SetUp();
        name12 = b.field("name12", 12, 'A');
        price = b.field("price", money, 'N');
        uprice = b.field("uprice", unsigned_money, 'N');
        count = b.field("count", whole, 'N');
        date = b.field("date", 0x2080, 'D');
        stamp = b.field("stamp", 0x2100, 'J');
        code10 = b.field("code10", 10, 'A');
        qty = b.field("qty", whole, 'N', 3);
        // The loop only appends statements to the program's body; qty receives its values when
        // run() executes them.
        for (int i = 1; i <= 3; ++i) b.assign(body, qty, b.value(i == 2 ? 17 : i * 2), b.value(i));  // 2, 17, 6
        run();
        // A run that ended early would leave qty unfilled, so the test stops here and shows the
        // output.
        ASSERT_FALSE(ended) << captured();
    }

    // The result entry of a call, the calling rule checked.
    ops_stack_entry call(int code, const std::vector<arg>& args)
    {
        empty_stack();
        // A marker below the arguments. After the call the stack must hold the marker and one
        // result: sum_array starts from a depth of 4 with its three arguments and must come back
        // to 2. A function that takes too few or too many entries is caught this way.
        push_number(4711);
        for (const arg& a : args) {
            if (a.is_text)
                push_text(a.text.data(), uint16_t(a.text.size()));
            else
                push_number(a.number);
        }
        call_builtin_function(code, int(args.size()));
        EXPECT_EQ(stack_depth(), 2) << "code " << code;
        // Entry 0 is the marker, so the result is entry 1.
        return stack_entry(1);
    }

    void check(const char* what, int code, const std::vector<arg>& args, const result& want)
    {
        const ops_stack_entry got = call(code, args);
        if (want.is_text) {
            // The kind is settled before the value is read, because a number's type word would be
            // taken for a text length.
            ASSERT_FALSE(is_numeric_type(got.type_word)) << what;
            EXPECT_EQ(std::string(got.value.text, got.type_word), want.text) << what;
        } else {
            ASSERT_TRUE(is_numeric_type(got.type_word)) << what;
            // The tolerance grows with the value but is at least 1e-9: for 99999.99 it is about
            // 0.0001, for 0.01 it stays 1e-9.
            EXPECT_NEAR(got.value.number, want.number, 1e-9 * std::max(1.0, std::abs(want.number))) << what;
            if (want.tw) {
                EXPECT_EQ(got.type_word, want.tw) << what;
            }
        }
    }
};

TEST_F(FieldBuiltins, SizesCountsAndIncrements)
{
    struct row {
        const char* what;
        int function;
        // A pointer to the member that holds the offset; it is resolved on the current fixture
        // when the row is checked.
        uint32_t FieldBuiltins::*field;
        result want;
    } rows[] = {
        {"size_of a 12-character text", builtin_code("size_of"), &FieldBuiltins::name12, num_tw(12, 0x4080)},
        {"occurrence without OCCURS", builtin_code("occurrence"), &FieldBuiltins::count, num_tw(1, 0x4080)},
        {"occurrence of three", builtin_code("occurrence"), &FieldBuiltins::qty, num_tw(3, 0x4080)},
        {"smallest_increment of 2 decimals", builtin_code("smallest_increment"), &FieldBuiltins::price, num_tw(0.01, 0x4022)},
        {"smallest_increment of an integer", builtin_code("smallest_increment"), &FieldBuiltins::count, num_tw(1, 0x4020)},
        {"smallest_increment of a text", builtin_code("smallest_increment"), &FieldBuiltins::name12, num_tw(0, 0x4020)},
        {"max_value of s9(5).99", builtin_code("max_value"), &FieldBuiltins::price, num_tw(99999.99, money)},
        {"min_value of s9(5).99", builtin_code("min_value"), &FieldBuiltins::price, num_tw(-99999.99, money)},
        {"min_value of unsigned 9(5).99", builtin_code("min_value"), &FieldBuiltins::uprice, num_tw(0, unsigned_money)},
        {"max_value of a date", builtin_code("max_value"), &FieldBuiltins::date, num_tw(65535, 0x2080)},
        {"min_value of a date", builtin_code("min_value"), &FieldBuiltins::date, num_tw(0, 0x2080)},
        {"max_value of a date-time", builtin_code("max_value"), &FieldBuiltins::stamp, num_tw(4294080000.0, 0x2100)},
        {"max_value of a 10-character text", builtin_code("max_value"), &FieldBuiltins::code10, text_is(std::string(10, '~'))},
        {"min_value of a 10-character text", builtin_code("min_value"), &FieldBuiltins::code10, text_is(std::string(10, '\0'))},
    };
    for (const row& r : rows) check(r.what, r.function, {num(this->*(r.field))}, r.want);
}

// The bounds are clipped to the array and rounded. 2 to 4 becomes 2 to 3 and adds 17 + 6 = 23; -5
// to 1.4 becomes 1 to 1 and adds 2. A range that is empty after that gives 0, not an error.
TEST_F(FieldBuiltins, SumArrayRanges)
{
    // qty holds 2, 17 and 6.
    struct row {
        const char* what;
        double first, last, sum;
    } rows[] = {
        {"2 to 4 of three adds 2 and 3", 2, 4, 23},
        {"3 to 2 is empty", 3, 2, 0},
        {"a last of 0 gives 0", 1, 0, 0},
        {"a first below 1 starts at 1", -5, 1.4, 2},
        {"all three", 1, 3, 25},
    };
    for (const row& r : rows) check(r.what, builtin_code("sum_array"), {num(qty), num(r.first), num(r.last)}, num_tw(r.sum, 0));
}

// A name that cannot be resolved is not an error: the text function answers with one blank and the
// numeric one with 0. The same holds for a bad subscript, a missing bracket and a text field asked
// for as a number.
TEST_F(FieldBuiltins, FieldsByName)
{
    struct row {
        const char* what;
        int function;
        const char* name;
        result want;
    } rows[] = {
        {"an element formatted", builtin_code("get_field_value"), "qty[2]", text_is("17")},
        {"blanks around the subscript", builtin_code("get_field_value"), "  qty [ 3 ]  ", text_is("6")},
        {"subscript 0", builtin_code("get_field_value"), "qty[0]", text_is(" ")},
        {"subscript past the end", builtin_code("get_field_value"), "qty[9]", text_is(" ")},
        {"no closing bracket", builtin_code("get_field_value"), "qty[2", text_is(" ")},
        {"another word after the name", builtin_code("get_field_value"), "qty x", text_is(" ")},
        {"no such field", builtin_code("get_field_value"), "nosuch", text_is(" ")},
        {"a number by name", builtin_code("get_field_value_numeric"), "qty[2]", num_tw(17, 0)},
        {"a text field's name as a number", builtin_code("get_field_value_numeric"), "name12", num_tw(0, 0x2020)},
        {"no such number", builtin_code("get_field_value_numeric"), "nosuch", num_tw(0, 0x2020)},
    };
    for (const row& r : rows) check(r.what, r.function, {txt(r.name)}, r.want);
    // A text field comes back as it is stored.
    std::memcpy(rs().data + b.value_offset(name12), "hello       ", 12);
    check("a text field", builtin_code("get_field_value"), {txt("name12")}, text_is("hello       "));
}

// The name has to be looked up while the unit is running, so the built-in is compiled into the
// body instead of being called after the run.
TEST_F(EngineTest, AUnitFieldHidesTheProgramFieldOfItsName)
{
    const uint32_t shared = b.field("dup", 5, 'A');
    const uint32_t local = b.local_field(main_unit, "dup", 5, 'A');
    const uint32_t seen = b.field("seen", 5, 'A');
    // The two fields get different texts, so the result tells which one the lookup found.
    b.assign(body, shared, b.text_value("prog"));
    b.assign(body, local, b.text_value("unit"));
    chain v;
    b.string(v, "dup");
    // The operation follows the push of "dup" in the same chain, so its one argument is on the
    // stack when it runs. The function code and argument count are then written into its operands.
    const uint32_t op = b.emit(v, op_builtin);
    set_u16(b.at(op), op_args::builtin::function, builtin_code("get_field_value"));
    b.at(op)[op_args::builtin::arg_count] = 1;
    b.assign(body, seen, v);
    run();
    ASSERT_FALSE(ended) << captured();
    // Four characters in a field of five, hence the blank at the end.
    EXPECT_EQ(text(seen), "unit ");
}

TEST_F(EngineTest, ASelectItemWithoutASelectIsAnInternalError)
{
    const uint32_t qty = b.field("qty", int_4, 'N', 2);
    const uint32_t item = b.alloc(25);  // a sel_field record of that field
    set_u24(b.at(item), sel_field::field, qty);
    // The program has no statements; it only loads the table and ends normally, with no SELECT
    // open.
    run();
    ASSERT_FALSE(ended) << captured();
    empty_stack();
    // The top bit of the 24-bit reference marks a select item's record, not a field: a record at
    // 0x120 would be passed as 0x800120.
    push_number(double(0x800000 | item));
    push_number(1);
    push_number(2);
    // The count is raised around the call, which is expected to end the program by throwing
    // program_exit, and lowered again once that has been caught.
    ++termination().catchers;
    try {
        call_builtin_function(builtin_code("sum_array"), 3);
    } catch (const program_exit&) {
        // run() has already returned, so the flag is set by hand to record that the exception
        // came.
        ended = true;
    }
    --termination().catchers;
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("Internal error 1 in get_fld_info"), std::string::npos) << captured();
}

}  // namespace
