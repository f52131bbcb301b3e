// CALL, COMMAND and QUERY with an error block, and the values a child
// returns, on tables made with the builder: the parent runs in the test
// process, an in-process child is loaded from the scratch directory along
// QUOPATH, and a program in a new process is the recorder of
// tests/programs/tools.
#include "engine_fixture.h"

#include "base/builtins.h"
#include "engine/child_programs.h"

#include <fstream>

using namespace quo;
using namespace quo::testing;

namespace {

const std::filesystem::path recorder =
    std::filesystem::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "recorder";

class ChildCall : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        platform::set_env("QUOPATH", dir.c_str());
        flag = b.field("flag", int_4, 'N');
        status_field = b.field("status", make_type_word(tw_integer, 4, 0, true), 'N');
    }
    void TearDown() override
    {
        platform::unset_env("QUOPATH");
        platform::unset_env("RECORDER_EXIT");
        EngineTest::TearDown();
    }

    // A statement with an error block that sets flag to 1, then the child
    // status into status_field.
    void with_error_block(uint32_t run)
    {
        const uint32_t last = b.assign(body, flag, b.value(1));
        b.on_error_end(run, last);
        exit_status_into(status_field);
    }
    void exit_status_into(uint32_t field)
    {
        chain v;
        const uint32_t op = b.emit(v, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, builtin_code("exit_status"));
        b.assign(body, field, v);
    }

    uint32_t flag = 0, status_field = 0;
};

// A child table: its main unit returns r after running body.
struct child_table {
    op_builder b;
    uint32_t main = b.unit("main");
    chain body;
    uint32_t r = b.local_field(main, "r", num_14_4, 'N');
    child_table() { b.add_returning(main, r); }
    void write(const std::filesystem::path& dir, const std::string& name)
    {
        b.set_chain(main, proc_header::detail_chain, body);
        b.write(dir.string(), name);
    }
};

TEST_F(ChildCall, AnErrorBlockRunsWhenTheChildFails)
{
    // A child ended by a subscript error: the block runs, the status is -2
    // and the returning field keeps its value.
    child_table c;
    const uint32_t arr = c.b.field("arr", int_4, 'N', 2);
    c.b.assign(c.body, c.r, c.b.value(9));
    c.b.assign(c.body, arr, c.b.value(1), c.b.value(3));
    c.write(dir, "child");
    const uint32_t got = b.field("got", num_14_4, 'N');
    b.assign(body, got, b.value(5));
    with_error_block(b.run_op(body, op_call, b.text_value("child"), {}, {got}));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(flag), 1);
    EXPECT_EQ(number(status_field), -2);
    EXPECT_EQ(number(got), 5);
    EXPECT_NE(captured().find("SUBSCRIPTING ERROR"), std::string::npos) << captured();
}

TEST_F(ChildCall, AMissingChildWithAnErrorBlockFailsQuietly)
{
    with_error_block(b.run_op(body, op_call, b.text_value("nowhere")));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(flag), 1);
    EXPECT_EQ(number(status_field), -3);
    EXPECT_EQ(captured().find("Can't find"), std::string::npos) << captured();
}

TEST_F(ChildCall, ASuccessSkipsTheErrorBlockAndStoresTheValues)
{
    // The values come back by the receiving field's kind: a text that is no
    // number is 0 in a numeric field.
    child_table c;
    const uint32_t t = c.b.local_field(c.main, "t", 5, 'A');
    c.b.add_returning(c.main, t);
    c.b.assign(c.body, c.r, c.b.value(12.5));
    c.b.assign(c.body, t, c.b.text_value("abc"));
    c.write(dir, "child");
    const uint32_t n = b.field("n", num_14_4, 'N');
    const uint32_t bad = b.field("bad", num_14_4, 'N');
    b.assign(body, bad, b.value(4));
    with_error_block(b.run_op(body, op_call, b.text_value("child"), {}, {n, bad}));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(flag), 0);
    EXPECT_EQ(number(status_field), 0);
    EXPECT_EQ(number(n), 12.5);
    EXPECT_EQ(number(bad), 0);
}

TEST_F(ChildCall, AChildThatReturnsNothingEndsTheCaller)
{
    op_builder c;
    c.unit("main");
    c.write(dir.string(), "child");
    const uint32_t n = b.field("n", num_14_4, 'N');
    b.run_op(body, op_call, b.text_value("child"), {}, {n});
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("Return values expected from child program but not received"), std::string::npos)
        << captured();
}

TEST_F(ChildCall, ProcessesWithAnErrorBlock)
{
    // A new engine for a program that is not along QUOPATH is not started
    // (the installation has none, which would be reported);
    // a command that cannot be started is reported all the same; a query
    // that fails is not.
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(recorder, dir / "bin" / "quosql");
    platform::set_env("RECORDER_EXIT", "1");
    const uint32_t flag2 = b.field("flag2", int_4, 'N');
    const uint32_t flag3 = b.field("flag3", int_4, 'N');
    const uint32_t s2 = b.field("s2", make_type_word(tw_integer, 4, 0, true), 'N');
    with_error_block(b.run_op(body, op_call, b.text_value("nowhere"), {}, {}, run_block::external));
    uint32_t run_op = b.run_op(body, op_command, b.text_value("no-such-cmd"));
    b.on_error_end(run_op, b.assign(body, flag2, b.value(1)));
    exit_status_into(s2);
    run_op = b.run_op(body, op_query, b.text_value("sales"));
    b.on_error_end(run_op, b.assign(body, flag3, b.value(1)));
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    run();
    std::filesystem::current_path(cwd);
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(flag), 1);
    EXPECT_EQ(number(status_field), -2);
    EXPECT_EQ(captured().find("nowhere"), std::string::npos) << captured();
    EXPECT_EQ(number(flag2), 1);
    EXPECT_EQ(number(s2), -2);
    EXPECT_NE(captured().find("Can't execute 'no-such-cmd'"), std::string::npos) << captured();
    EXPECT_EQ(number(flag3), 1);
    EXPECT_EQ(captured().find("Error executing QUERY"), std::string::npos) << captured();
}

TEST_F(ChildCall, ACallDuringATransactionEndsTheRun)
{
    // Every object is closed for the child, as CLOSE ALL does: an open
    // transaction on the database is rolled back and the run ends.
    std::filesystem::create_directories(dir / "data");
    platform::unset_env("QUODATABASE");
    const uint32_t name = b.field("name", 8, 'A');
    const uint32_t table = b.object("table", 'I', "calltab", {name});
    b.key(table, {name});
    b.open_op(body, table, 0x0010);
    b.work_op(body, op_begin, {table});
    b.assign(body, name, b.text_value("row"));
    b.insert_op(body, table);
    b.run_op(body, op_call, b.text_value("child"));
    b.assign(body, flag, b.value(1));
    run();
    EXPECT_TRUE(ended);
    EXPECT_NE(captured().find("CLOSE ALL during TRANSACTION (transaction rolled back)"), std::string::npos)
        << captured();
}

}  // namespace
