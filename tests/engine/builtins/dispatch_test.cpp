// The dispatcher: its table, the unknown codes, the codes other areas carry
// out, the checks of the argument count, the string work area, and the
// dispatcher's own short functions.
#include "builtins_fixture.h"

#include "base/login.h"
#include "data/access/am.h"
#include "engine/hooks.h"
#include "platform/files.h"
#include "base/optable/ops.h"
#include "base/verbs.h"
#include "compiler/functions.h"
#include "engine/builtins/text_builtins.h"
#include "engine/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

namespace quo::testing {
namespace {

using std::string;

using Dispatcher = BuiltinTest;

TEST_F(Dispatcher, TheTableNamesEveryCode)
{
    // These codes have no name in the table, and a code without a name cannot be given a handler
    // either.
    const int unnamed[] = {0, 118, 122, 135, 190};
    for (int code = 0; code <= last_builtin_code; ++code) {
        const bool named = std::find(std::begin(unnamed), std::end(unnamed), code) == std::end(unnamed);
        EXPECT_EQ(builtin_row(code).name != nullptr, named) << "code " << code;
    }
    // Codes outside the table on either side must still give a row, one with a null name, so
    // callers may look up a code before checking its range.
    EXPECT_EQ(builtin_row(203).name, nullptr);
    EXPECT_EQ(builtin_row(-1).name, nullptr);
    EXPECT_STREQ(builtin_row(87).name, "sub_string");
    EXPECT_STREQ(builtin_row(185).name, "time_elapsed");
    // Such rows have a name but no area that carries them out. Calling one ends the run just as an
    // unnamed code does.
    for (int code : {8, 11, 12, 14, 52, 55, 70, 88}) EXPECT_EQ(builtin_row(code).area, builtin_area::none) << code;
}

// The compiler and the dispatcher read one table: every function word is a
// word of the language that the compiler takes as its row, and the
// dispatcher's row of its code carries the first spelling's name and the
// argument counts of the row's kinds.
TEST_F(Dispatcher, TheRowsAreThoseOfTheBuiltinTable)
{
    // Several words may share one code, so the loop goes by word, while the row's name is compared
    // with the first word found for the code.
    for (const builtin_function& f : builtin_functions) {
        const uint32_t verb = find_verb(f.word);
        ASSERT_NE(verb, 0u) << f.word << " is no word of the language";
        const builtin_function* compiled = find_builtin(verb);
        ASSERT_NE(compiled, nullptr) << f.word;
        EXPECT_EQ(compiled->code, f.code) << f.word;
        const builtin_entry& row = builtin_row(f.code);
        ASSERT_NE(row.name, nullptr) << f.word << " = " << f.code;
        EXPECT_STREQ(row.name, find_builtin_code(f.code)->word) << f.word;
        EXPECT_EQ(row.min_args, builtin_min_args(f)) << f.word;
        EXPECT_EQ(row.max_args, builtin_max_args(f)) << f.word;
    }
    // The loop above goes from words to rows. This one also catches a row that has a name but no
    // word behind it, or the reverse.
    for (int code = 0; code <= last_builtin_code; ++code)
        EXPECT_EQ(builtin_row(code).name != nullptr, find_builtin_code(code) != nullptr) << code;
}

// The argument counts of a row: one per fixed kind, a report left out at the
// end, no limit after a repeated kind.
TEST_F(Dispatcher, TheArgumentCountsFollowTheKinds)
{
    struct counts {
        const char* word;
        int fewest, most;
    };
    // The optional report shows as a fewest count one below the most. A repeated kind still needs
    // one argument, so concat takes 1 or more and ole_call_method 4 or more.
    const counts cases[] = {
        {"today", 0, 0},       {"abs", 1, 1},
        {"sub_string", 3, 3},  {"mail_attach", 5, 5},
        {"line_no", 0, 1},     {"report_is_xml", 0, 1},
        {"concat", 1, any_arg_count}, {"idx", 1, any_arg_count},
        {"ole_call_method", 4, any_arg_count},
    };
    for (const counts& c : cases) {
        const builtin_function* f = nullptr;
        for (const builtin_function& r : builtin_functions)
            if (std::string_view(r.word) == c.word) f = &r;
        // The check must stop the test here, as the lines below dereference the pointer.
        ASSERT_NE(f, nullptr) << c.word;
        EXPECT_EQ(builtin_min_args(*f), c.fewest) << c.word;
        EXPECT_EQ(builtin_max_args(*f), c.most) << c.word;
    }
}

TEST_F(Dispatcher, UnknownCodesEndTheRun)
{
    // The list mixes codes without a name (0, 118, 190), one past the table (203) and named codes
    // with no area, such as 88. All must end with the same report.
    for (int code : {0, 203, 8, 11, 12, 14, 52, 55, 70, 88, 118, 190}) {
        // The report text grows with every message, and a search for code = 8 would also match a
        // leftover code = 88. It is therefore emptied before each call.
        report_text().clear();
        reset_fatal_state();
        // call_ending answers 1 when the call returns normally, so -1 shows that the run was
        // really ended.
        EXPECT_EQ(call_ending(code, {}), -1) << code;
        EXPECT_NE(report_text().find("Function unknown - code = " + std::to_string(code)), string::npos)
            << code << ": " << report_text();
    }
}

// The codes that areas above the engine carry out report an unknown function
// until the area puts its routine in; the routine then gets the call.
TEST_F(Dispatcher, OtherAreasPutTheirRoutinesIn)
{
    for (int code : {10, 28, 38, 46, 57, 136, 140, 145, 199}) {
        // A code from the list that already has a routine is passed over, since calling it would
        // run that routine instead of giving the report.
        if (builtin_row(code).handler) continue;  // carried out here
        report_text().clear();
        reset_fatal_state();
        // Passing the fewest arguments the row allows keeps a wrong count from being the reason
        // for the ending.
        EXPECT_EQ(call_ending(code, std::vector<value>(builtin_row(code).min_args, A("x"))), -1) << code;
        EXPECT_NE(report_text().find("Function unknown - code = " + std::to_string(code)), string::npos) << code;
    }
    // A routine gets the argument count alone. It finds its entries through first_arg and must
    // leave one result in their place, which call checks against the marker.
    set_builtin_handler(10, [](int argc) { give_number(first_arg(argc), 77, 0x4020); });
    expect_result(call(10, {A("/tmp")}), N(77, 0x4020), "cd as registered");
    // A null routine takes the registration back, and code 10 is then unknown again.
    set_builtin_handler(10, nullptr);
    EXPECT_EQ(call_ending(10, {A("/tmp")}), -1);
    // This replaces a routine the dispatcher has itself. give_in_place leaves the argument's type
    // word and kind, so the expected 99 has those of the pushed -3.
    set_builtin_handler(2, [](int argc) { give_in_place(first_arg(argc), 99); });
    expect_result(call(2, {N(-3)}), N(99), "a replaced routine");
    reset_builtin_handlers();
    expect_result(call(2, {N(-3)}), N(3), "abs again");
    set_builtin_handler(118, [](int) { push_number(1); });
    EXPECT_EQ(builtin_row(118).handler, nullptr) << "a code without a name stays unknown";
}

TEST_F(Dispatcher, AnArgumentCountTheFunctionCannotTakeIsATableError)
{
    // Each pair is a code and a count: sub_string takes exactly 3 and gets 2 and 4, batch takes
    // none and gets 1, concat and abs need one and get none.
    const std::vector<std::pair<int, int>> bad = {{87, 2}, {87, 4}, {9, 1}, {13, 0}, {2, 0}};
    for (auto [code, count] : bad) {
        report_text().clear();
        reset_fatal_state();
        EXPECT_EQ(call_ending(code, std::vector<value>(size_t(count), N(1))), -1) << code << " with " << count;
        EXPECT_NE(report_text().find("Internal error in operations table - aborting"), string::npos) << code;
    }
    // More arguments named than the stack holds.
    empty_stack();
    // The count of 3 is right for sub_string, but just one entry is on the stack, so the ending
    // comes from comparing the count with the stack's depth.
    push_text("abc", 3);
    try {
        call_builtin_function(87, 3);
        ADD_FAILURE() << "no table error";
    } catch (const program_exit& e) {
        EXPECT_EQ(e.status, -1);
    }
}

TEST_F(Dispatcher, TheStringWorkAreaWrapsAtItsEnd)
{
    reset_str_work();
    // The area is 8000 bytes and requests follow each other without gaps: 100 bytes at 0, then
    // 7900 from 100 up to exactly 8000.
    char* start = alloc_str_work(100);
    EXPECT_EQ(start, rs().str_work);
    EXPECT_EQ(alloc_str_work(7900), start + 100) << "a request that ends exactly at the end fits";
    EXPECT_EQ(alloc_str_work(1), start) << "the next one starts again at the beginning";
    EXPECT_EQ(alloc_str_work(10), start + 1);
    // The next free byte is 11 here, and 11 + 7995 = 8006 passes the end. A request is never
    // split, so it moves to the start as a whole.
    EXPECT_EQ(alloc_str_work(7995), start) << "a request that would pass the end wraps first";
    reset_str_work();
    EXPECT_EQ(alloc_str_work(5), start);
    // The 5 bytes handed out just before lie in the same place, so an oversized request overlaps
    // earlier results. The pointer alone is checked and nothing is written.
    EXPECT_EQ(alloc_str_work(9000), start) << "an oversized request gets the whole area";
}

// A statement that builds more than 8000 bytes of text results wraps the
// area: the later results overwrite the first.
TEST_F(Dispatcher, TextResultsAreOverwrittenOnceTheAreaWraps)
{
    reset_str_work();
    constexpr int upper_case = 97;
    // Four results of 2000 bytes fill the 8000 exactly, so the fifth is the first that has to
    // wrap.
    const int size = 2000;
    std::vector<string> sources;
    for (char c : {'a', 'b', 'c', 'd', 'e'}) sources.emplace_back(size_t(size), c);
    std::vector<const char*> results;
    empty_stack();
    for (const string& s : sources) {
        push_text(s.data(), uint16_t(size));
        // The call replaces its own argument and leaves the entries below alone, so all five
        // results are on the stack at the end.
        call_builtin_function(upper_case, 1);
        results.push_back(stack().values[stack().top].text);
    }
    ASSERT_EQ(stack_depth(), 5) << "each call left its one result";
    EXPECT_EQ(results[1], results[0] + size);
    EXPECT_EQ(results[3], results[0] + 3 * size);
    EXPECT_EQ(results[4], results[0]) << "the fifth result wrapped to the start";
    // The entry holds a pointer into the area and not a copy, so the first result now reads as the
    // fifth. A text that must outlive later calls has to be copied out before the area wraps.
    EXPECT_EQ(string(stack().values[0].text, size), string(size_t(size), 'E')) << "the first result is overwritten";
    EXPECT_EQ(string(stack().values[3].text, size), string(size_t(size), 'D')) << "the fourth is intact";

    // A join whose arguments lie in the area survives its own wrap.
    reset_str_work();
    // Taking 7000 bytes first places the wrap between the two arguments: the second would end at
    // 7600 + 600 = 8200 and so goes to 0.
    alloc_str_work(7000);
    empty_stack();
    const string x(600, 'x');
    push_text(x.data(), uint16_t(x.size()));
    call_builtin_function(upper_case, 1);  // at 7000
    push_text(x.data(), uint16_t(x.size()));
    call_builtin_function(upper_case, 1);  // at 7600: wraps to 0
    call_builtin_function(13, 2);           // concat: 1200 bytes at 600
    // The arguments lie at 7000 to 7599 and at 0 to 599, the result at 600 to 1799. Nothing
    // overlaps, so both halves are still whole when they are joined.
    EXPECT_EQ(text_of(stack_entry(0)), string(1200, 'X'));
}

TEST_F(Dispatcher, NumberFunctions)
{
    // The bit functions work on whole numbers, so 12.4 counts as 12 and 12 and 10 give 8. Values
    // within a hair of a whole number are taken as that number before they are split, otherwise
    // 2.999999995 would give 2; a plain -2.5 is cut toward zero into -2 and -0.5. Cases without a
    // real result give 0 rather than a NaN, and 0 to the power 0 gives 0 where std::pow gives 1.
    // Red is the low byte of the RGB value and comes out as 0xFC00, the top six bits.
    check_cases({
        {"a_and", 1, {N(12.4), N(10)}, N(8)},
        {"a_or", 5, {N(12), N(3)}, N(15)},
        {"a_not", 4, {N(0)}, N(-1)},
        {"abs of -3 keeps the argument's type word", 2, {N(-3, 0x4400)}, N(3, 0x4400)},
        {"abs of a date keeps its kind", 2, {D(100)}, D(100)},
        {"fraction of -2.5", 32, {N(-2.5)}, N(-0.5)},
        {"fraction of 3.999999995", 32, {N(3.999999995)}, N(0)},
        {"integer of 2.999999995", 41, {N(2.999999995)}, N(3)},
        {"integer of -2.999999995", 41, {N(-2.999999995)}, N(-3)},
        {"integer of -2.5", 41, {N(-2.5)}, N(-2)},
        {"power_of 0 to 0", 67, {N(0), N(0)}, N(0)},
        {"power_of 0 to -1", 67, {N(0), N(-1)}, N(0)},
        {"power_of -8 to 0.5", 67, {N(-8), N(0.5)}, N(0)},
        {"power_of -2 to 3", 67, {N(-2), N(3)}, N(-8)},
        {"power_of 2 to 0.5", 67, {N(2), N(0.5)}, N(std::sqrt(2.0))},
        {"sign_of -0.001", 78, {N(-0.001)}, N(-1, 0x4420)},
        {"sign_of 0", 78, {N(0)}, N(0, 0x4420)},
        {"square_root of -4", 82, {N(-4)}, N(0)},
        {"square_root of 6.25", 82, {N(6.25)}, N(2.5)},
        {"rgb_to_color of pure red", 195, {N(255)}, N(64512)},
        {"rgb_to_color of white", 195, {N(0xFFFFFF)}, N(0xFFFF)},
        {"rgb_to_color of -1", 195, {N(-1)}, N(0)},
        {"sin", 200, {N(0.5)}, N(std::sin(0.5))},
        {"cos", 201, {N(0.5)}, N(std::cos(0.5))},
        {"tan", 202, {N(0.5)}, N(std::tan(0.5))},
    });
}

TEST_F(Dispatcher, RandomSequencesFollowTheirSeed)
{
    // A seed other than 0 restarts the sequence and 0 draws the next number from it, so one
    // draw(7) followed by zeros must repeat exactly.
    auto draw = [&](double seed) { return call(178, {N(seed)}).value.number; };
    std::vector<double> first, second;
    first.push_back(draw(7));
    for (int k = 0; k < 5; ++k) first.push_back(draw(0));
    second.push_back(draw(7));
    for (int k = 0; k < 5; ++k) second.push_back(draw(0));
    EXPECT_EQ(first, second);
    for (double v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // Both numbers were drawn with 0. If 0 were taken as a seed, they would be equal.
    EXPECT_NE(first[1], first[2]) << "0 does not reseed";
    // The argument has another type word and kind on purpose: unlike abs, this function must not
    // pass them on to its result.
    const ops_stack_entry e = call(178, {N(0, 0x2020, 'D')});
    EXPECT_EQ(e.type_word, tw_stack_number);
    EXPECT_EQ(e.kind, 'N');
}

TEST_F(Dispatcher, TheRunTheProcessAndTheOperator)
{
    options().batch_mode = true;
    locale().currency_sign = '#';
    rs().escape_flag = 1;
    rs().child_status = -3;
    // The low 16 bits of 0x12345 are 0x2345, the value the pid row expects.
    platform::set_fixed_pid(0x12345);
    login().security_level = 7;
    login().class_letter = 'K';
    login().user_flags = 12;
    login().login_name = "oper";
    iserrno = 111;
    // The context is a local whose own top pointer names itself, and the run state will point at
    // it. Those pointers have to be cleared before the test returns.
    program_ctx top;
    top.top = &top;
    // The first entry is the program itself and is not counted, so param_cnt gives 2 for these
    // three.
    top.argv = {"prog.op6", "one", "two"};
    top.current_dir = "/data/area";
    rs().top = rs().current = &top;
    // Most rows read back the state set above. The clipboard, OLE and graphics rows show the
    // neutral answers given without a front end: 0, or a single blank for the clipboard's text.
    check_cases({
        {"batch", 9, {}, N(1)},
        {"currency_sign", 15, {}, A("#")},
        {"dir", 23, {}, A("/data/area")},
        {"escape", 25, {}, N(1)},
        {"exit_status", 26, {}, N(-3)},
        {"gid", 36, {}, N(1)},
        {"param_cnt", 65, {}, N(2)},
        {"pid takes the low 16 bits", 66, {}, N(0x2345)},
        {"security_level", 75, {}, N(7)},
        {"tty", 95, {}, N(0)},
        {"login_id", 47, {}, A("oper")},
        {"max_screen_columns before the front end measures", 53, {}, N(80)},
        {"max_screen_lines before the front end measures", 54, {}, N(24)},
        {"file_status", 29, {}, N(111)},
        {"local_dir", 128, {}, A(platform::current_dir())},
        {"uid", 96, {}, N(1)},
        {"user_group", 98, {}, A("K")},
        {"local_no", 116, {}, A("N")},
        {"local_yes", 117, {}, A("Y")},
        {"user flags", 119, {}, N(12)},
        {"active_pid", 120, {N(1)}, N(0, 0x2080)},
        {"can_do_graphics", 121, {}, N(0)},
        {"open_clip_board", 123, {}, N(0)},
        {"create_clip_board", 124, {}, N(0)},
        {"get_clip_board", 125, {}, A(" ")},
        {"put_clip_board", 126, {}, N(0)},
        {"close_clip_board", 127, {}, N(0)},
        {"have_mouse", 134, {}, N(1)},
        {"set_window_title", 159, {A("title")}, N(0, 0x2080)},
        {"drill_down_level without a report", 160, {}, N(0)},
        {"drill_down_level takes its report", 160, {N(3)}, N(0)},
        {"can_ole", 161, {}, N(0)},
        {"sleep of less than a second", 80, {N(0.4)}, N(0)},
        {"sleep keeps the argument's type word", 80, {N(-5, 0x4400)}, N(0, 0x4400)},
    });
    // TearDown does not restore these values, so the test puts them back itself.
    platform::set_fixed_pid(0);
    reset_login();
    reset_engine_hooks();
    iserrno = 0;
    rs().top = rs().current = nullptr;
    // With no current program, the two functions that read its context must answer empty and 0
    // instead of following the null pointer.
    check_cases({
        {"dir without a program", 23, {}, A("")},
        {"param_cnt without a program", 65, {}, N(0)},
    });
}

TEST_F(Dispatcher, FileExistsCutsTheBlanksAndIgnoresTheNumber)
{
    const string path = (scratch / "present.txt").string();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the calls look for it.
    std::ofstream(path) << "x";
    // The second argument varies over 5, 0 and 1 and changes nothing. A path of blanks is cut to
    // an empty one, which counts as missing.
    check_cases({
        {"a path followed by blanks", 158, {A(path + "   "), N(5)}, N(1, 0x2080)},
        {"a missing file", 158, {A(path + ".no"), N(0)}, N(0, 0x2080)},
        {"an empty path", 158, {A("   "), N(1)}, N(0, 0x2080)},
    });
}

// The OLE functions are not carried out; they take their arguments and
// leave a 0, so that the statement still finds one entry.
TEST_F(Dispatcher, OleCallsLeaveOneNeutralEntry)
{
    // The rows use 0, 3 and 5 arguments because the danger is in the count: call fails if
    // arguments are left above the marker or the marker is taken.
    check_cases({
        {"ole_error_status without arguments", 164, {}, N(0)},
        {"ole_get_number with three", 167, {N(1), N(2), N(3)}, N(0)},
        {"ole_put_string with five", 175, {N(1), N(2), N(3), A("a"), A("b")}, N(0)},
    });
}

TEST_F(Dispatcher, TheProgramKeepsWhatTheFrameFunctionsSet)
{
    program_ctx top;
    top.top = &top;
    rs().top = rs().current = &top;
    // Texts are cut to what the program keeps: 59 of the 70 letters, 9 characters of the function
    // code, and no trailing blanks in the help context. The number 12.2 is kept as 12.
    check_cases({
        {"set_data_area_name", 179, {A(string(70, 'd') + "  ")}, N(0, 0x2080)},
        {"set_function_code", 180, {A("FUNCTION-CODE-1")}, N(0, 0x2080)},
        {"set_module_code", 181, {A("MOD")}, N(0, 0x2080)},
        {"set_help_context", 183, {A("orders  "), N(12.2)}, N(0, 0x2080)},
        {"set_registry_value refuses a number", 191, {A("/HKEY_CURRENT_USER/x/y"), N(5)}, N(0, 0x2080)},
        {"enable_tool_bar", 187, {N(0)}, N(1, 0x2500)},
    });
    EXPECT_EQ(top.data_area_name, string(59, 'd'));
    EXPECT_EQ(top.function_code, "FUNCTION-");
    EXPECT_EQ(top.module_code, "MOD");
    EXPECT_EQ(top.help_context, "orders");
    EXPECT_EQ(top.help_context_number, 12);
    // The context dies with this test, so the run state must not go on pointing at it.
    rs().top = rs().current = nullptr;
}

// Op 13 in a program: the executor pushes the arguments and the assignment
// stores the one result.
TEST_F(EngineTest, BuiltinCallsInAProgram)
{
    const uint32_t part = b.field("part", 6, 'A');
    const uint32_t count = b.field("count", num_14_4, 'N');
    // The chain is in postfix order: operands come first, and each call takes its arguments from
    // the top of the stack. Characters 2 to 4 of abcdef are bcd, so the third argument is an end
    // position and not a length.
    chain v;
    b.string(v, "abcdef");
    b.number(v, 2);
    b.number(v, 4);
    uint32_t op = b.emit(v, op_builtin);
    // emit gives back the op's offset, through which the function code and argument count are
    // filled in afterwards.
    set_u16(b.at(op), op_args::builtin::function, 87);  // sub_string
    b.at(op)[op_args::builtin::arg_count] = 3;
    op = b.emit(v, op_builtin);
    set_u16(b.at(op), op_args::builtin::function, 97);  // upper_case
    // The one argument is the result sub_string left, so this chains two calls with no field in
    // between.
    b.at(op)[op_args::builtin::arg_count] = 1;
    b.assign(body, part, v);
    chain w;
    b.string(w, "ab  ");
    op = b.emit(w, op_builtin);
    set_u16(b.at(op), op_args::builtin::function, 86);  // string_length
    // Trailing blanks do not count, so the length of the 4-character text is 2, and multiplied by
    // 10 it gives the 20 expected below.
    b.at(op)[op_args::builtin::arg_count] = 1;
    b.number(w, 10);
    b.emit(w, op_multiply);
    b.assign(body, count, w);
    run();
    ASSERT_FALSE(ended) << captured();
    // The three characters are stored in a field of 6, and the rest is filled with blanks.
    EXPECT_EQ(text(part), "BCD   ");
    EXPECT_EQ(number(count), 20);
}

TEST_F(EngineTest, ANumberFunctionGivenATextLeavesANumber)
{
    // A table that hands a text to abs: the result is a number entry, and
    // its assignment to a text field reads no text at the number's bits.
    const uint32_t t = b.field("t", 6, 'A');
    const uint32_t n = b.field("n", num_14_4, 'N');
    // The same call is assigned once to a text field and once to a number field, because each
    // assignment reads the result entry in its own way.
    for (uint32_t target : {t, n}) {
        chain v;
        b.string(v, "abcdef");
        const uint32_t op = b.emit(v, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, 2);  // abs
        b.at(op)[op_args::builtin::arg_count] = 1;
        b.assign(body, target, v);
    }
    run();
    ASSERT_FALSE(ended) << captured();
    // A number entry stored in a text field leaves it blank. If the entry still passed for a text,
    // the assignment would use the number's bits as an address.
    EXPECT_EQ(text(t), "      ");
    EXPECT_EQ(number(n), 0);
}

TEST_F(EngineTest, AnUnknownBuiltinEndsTheProgram)
{
    const uint32_t x = b.field("x", num_14_4, 'N');
    chain v;
    const uint32_t op = b.emit(v, op_builtin);
    // The code has a name in the table but no routine, so the program is built without trouble and
    // fails when the op is carried out.
    set_u16(b.at(op), op_args::builtin::function, 88);  // sum: no run-time function
    b.at(op)[op_args::builtin::arg_count] = 0;
    b.assign(body, x, v);
    run();
    // Here the ending is read from the fixture's ended and status after run returns, so no
    // exception has to be caught in the test.
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_NE(captured().find("Function unknown - code = 88"), string::npos) << captured();
}

}  // namespace
}  // namespace quo::testing
