// Reading operations tables that cannot be mapped, and the start of a run.
#include "engine_fixture.h"

#include "platform/signals.h"

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

// Every row cuts the same table at another length, so the message alone tells which part ran out.
TEST_F(EngineTest, AShortTableNamesThePartItCannotHold)
{
    b.unit("other");
    const std::vector<uint8_t> whole = b.bytes();
    const uint32_t code_size = u32_at(whole.data(), op_table_header::code_size);
    struct row {
        size_t length;
        const char* message;
    } rows[] = {
        {40, "Error reading header of '%s'"},
        {code_size - 8, "Error reading header info. in '%s'"},
        {code_size + 1, "Error reading data area in '%s'"},
    };
    // read_op_table takes no arguments, so the context has to be current, and its path set, before
    // the first call.
    auto* p = new program_ctx;
    p->top = p;
    rs().top = p;
    set_current_program(p);
    p->path = (dir / "short.op6").string();
    for (const row& r : rows) {
        ASSERT_LT(r.length, whole.size());
        // The temporary stream closes at the end of this statement, so the cut file is complete on
        // disk before it is read; opening it again truncates the previous row's bytes.
        std::ofstream(p->path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::streamsize(r.length));
        captured().clear();
        EXPECT_EQ(read_op_table(), -1) << r.length;
        char expected[512];
        std::snprintf(expected, sizeof expected, r.message, p->path.c_str());
        EXPECT_EQ(captured(), std::string(expected) + "\n") << r.length;
    }
}

TEST(TreeRoot, TheProgramsBaseNameWithoutItsExtensions)
{
    struct row {
        const char* name;
        const char* root;
    } rows[] = {
        {"menu", "menu"},
        {"../apps/Menu.old.op6", "Menu"},
        {"..\\apps\\Menu.old.op6", "Menu"},
        {"apps\\", ""},
        {"/x/y/prog.spl", "prog"},
    };
    for (const row& r : rows) EXPECT_EQ(tree_root_name(r.name), r.root) << r.name;
    // A longer name is cut to 99 characters.
    EXPECT_EQ(tree_root_name(std::string(150, 'a')).size(), 99u);
}

TEST_F(EngineTest, AnInterruptDuringTheStartEndsTheRunWithItsNumber)
{
    // The interrupt arrives while the program is being found and loaded:
    // the run ends with status 2 before the main unit runs.
    const passwd* pw = getpwuid(getuid());
    std::ofstream(dir / "lib" / "quouser") << (pw ? pw->pw_name : "root") << ":Tester:5:::::::::\n";
    const uint32_t x = b.field("x", int_4, 'N');
    // Running this body would end with status 4, so a 2 below shows that the EXIT was not reached.
    b.assign(body, x, b.value(1));
    b.exit_op(body, 4);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::string path = b.write(dir.string(), "prog");
    std::ofstream(dir / "r.txt").flush();
    const std::string result = (dir / "r.txt").string();
    const std::string status = in_child_process([&] {
        std::vector<std::string> args = {"quospl", "-b", "-r", result, path};
        // These pointers refer into args, which must not change afterwards; the closing null is
        // left out of the count, giving 5 for five arguments.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Recorded before engine_main starts, and in the child, so the test process keeps no
        // pending interrupt.
        platform::record_signal(SIGINT);
        return std::to_string(engine_main(int(argv.size()) - 1, argv.data()));
    });
    EXPECT_EQ(status, "2");
    std::ifstream in(result);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "2");
}
