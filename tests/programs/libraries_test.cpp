// Component libraries end to end: a library of exported units compiled by
// quocmp, programs that LINK it compiled against it, and quospl running them
// in batch mode; then the checks the compiler makes of libraries and units.
#include <gtest/gtest.h>

#include <regex>

#include "base/optable/optable.h"
#include "batch_runs.h"

namespace quo::testing {
namespace {

// add3 adds its three parameters and the base that the library's
// library-init unit sets: 1 + 2 + 3 gives 106 only when library-init ran.
// Each call raises the base by one.
const char* const stdlib_source =
    "define base pic 9(4)\n"
    "procedure library-init\n"
    "set base = base + 100\n"
    "end\n"
    "procedure add3 export parameters a pic 9(4) b pic 9(4) c pic 9(4) returning r pic 9(5)\n"
    "set r = a + b + c + base\n"
    "set base = base + 1\n"
    "end\n"
    "procedure pair export returning x pic 9 y pic 9\n"
    "set x = 4\n"
    "set y = 5\n"
    "end\n";

const char* const program_source =
    "link \"stdlib\"\n"
    "procedure main returning sum3 pic 9(5)\n"
    "do add3 parameters 1, 2, 3 returning sum3\n"
    "end\n";

class Libraries : public BatchRuns {};

TEST_F(Libraries, ALinkedRoutineReturnsItsResultAfterTheLibraryIsInitialised)
{
    write("stdlib.spl", stdlib_source);
    write("prog.spl", program_source);
    compile_ok("stdlib.spl");
    compile_ok("prog.spl");
    const std::string table = listing(root_ / "prog.op6");
    EXPECT_TRUE(std::regex_search(table, std::regex("referenced add3 @[0-9]+ slot 1 from stdlib\n"))) << table;
    EXPECT_EQ(u16_at(read_all(root_ / "prog.op6").data(), op_table_header::version), 6);
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 0) << out;
    EXPECT_EQ(values, std::vector<std::string>{"106"}) << out;
}

TEST_F(Libraries, ParameterListsAreCheckedAtCompileAndAtRunTime)
{
    write("stdlib.spl", stdlib_source);
    write("prog.spl", program_source);
    compile_ok("stdlib.spl");
    compile_ok("prog.spl");
    std::string out;
    // Two arguments for three parameters: no table.
    write("two.spl", "link \"stdlib\"\nprocedure main returning s pic 9(5)\ndo add3 parameters 1, 2 returning s\nend\n");
    EXPECT_EQ(compile("two.spl", out), 1);
    EXPECT_NE(out.find("ERROR  Parameter list mismatch - 'add3:c'"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "two.op6"));
    // A text where the routine takes a number.
    write("text.spl", "link \"stdlib\"\nprocedure main returning s pic 9(5)\ndo add3 parameters 1, 'x', 3 returning s\nend\n");
    EXPECT_EQ(compile("text.spl", out), 1);
    EXPECT_NE(out.find("ERROR  Parameters not of correct type - 'add3:b'"), std::string::npos) << out;
    // Taking one of two returned values is allowed, here and at run time.
    write("one.spl", "link \"stdlib\"\nprocedure main returning x pic 9\ndo pair returning x\nend\n");
    compile_ok("one.spl");
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("one", out, values), 0) << out;
    EXPECT_EQ(values, std::vector<std::string>{"4"}) << out;

    // The library rebuilt with a fourth parameter no longer fits the table
    // compiled against it.
    std::string four = stdlib_source;
    four.replace(four.find("c pic 9(4)"), 10, "c pic 9(4) d pic 9(4)");
    write("stdlib.spl", four);
    compile_ok("stdlib.spl");
    EXPECT_EQ(run_batch("prog", out, values), 255) << out;
    EXPECT_NE(out.find("Incompatible parameter list for add3 in component library"), std::string::npos) << out;
}

TEST_F(Libraries, UnitsDefinedNowhereOrNeverCalledAreReported)
{
    write("prog.spl",
          "procedure main\ndo nowhere\nend\nprocedure spare\nend\nprocedure library-init\nend\n");
    std::string out;
    EXPECT_EQ(compile("prog.spl", out), 1);
    EXPECT_NE(out.find("ERROR  Screen/Procedure not defined - 'nowhere'"), std::string::npos) << out;
    EXPECT_NE(out.find("INFO  Routine declared but not referenced - 'spare'"), std::string::npos) << out;
    EXPECT_EQ(out.find("library-init"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root_ / "prog.op6"));
}

// Where a LINKed library is looked for, and what the compiler accepts of it.
TEST_F(Libraries, TheLibraryIsFoundInZaqTheCurrentDirectoryOrItsParent)
{
    write("stdlib.spl", stdlib_source);
    compile_ok("stdlib.spl");
    fs::create_directories(root_ / "sub");
    fs::create_directories(root_ / "zaq");
    write("sub/prog.spl", program_source);
    cwd_ = root_ / "sub";
    compile_ok("prog.spl");  // from the parent directory
    EXPECT_NE(listing(root_ / "sub" / "prog.op6").find(" from stdlib"), std::string::npos);

    fs::rename(root_ / "stdlib.op6", root_ / "zaq" / "stdlib.op6");
    std::string out;
    EXPECT_EQ(compile("prog.spl", out), 1);
    EXPECT_NE(out.find("ERROR  Can't find component library - 'stdlib'"), std::string::npos) << out;
    extra_env_.push_back("ZAQ=" + (root_ / "zaq").string());
    compile_ok("prog.spl");
}

TEST_F(Libraries, OverridesBelongToTheLibrarysOwnReplacement)
{
    write("stdlib.spl", stdlib_source);
    compile_ok("stdlib.spl");
    fs::create_directories(root_ / "zaq");
    fs::rename(root_ / "stdlib.op6", root_ / "zaq" / "stdlib.op6");
    extra_env_.push_back("ZAQ=" + (root_ / "zaq").string());
    std::string out;
    const char* override_add3 =
        "link \"stdlib\"\n"
        "procedure add3 export parameters a pic 9(4) b pic 9(4) c pic 9(4) returning r pic 9(5)\n"
        "set r = a * b * c\nend\n";
    // Another program may not define an exported routine of the library.
    write("other.spl", override_add3);
    EXPECT_EQ(compile("other.spl", out), 1);
    EXPECT_NE(out.find("ERROR  Overrides must be in a file the same name as the base component library - 'add3'"),
              std::string::npos)
        << out;
    // The library's replacement may, and is bound to the base library.
    fs::create_directories(root_ / "site");
    write("site/stdlib.spl", override_add3);
    cwd_ = root_ / "site";
    compile_ok("stdlib.spl");
    EXPECT_NE(listing(root_ / "site" / "stdlib.op6").find("procedure add3"), std::string::npos);
    EXPECT_NE(listing(root_ / "site" / "stdlib.op6").find("export slot 1 from stdlib"), std::string::npos);
    // A NO-OVERRIDE routine is refused even to it.
    std::string locked = stdlib_source;
    locked.replace(locked.find("add3 export"), 11, "add3 export no-override");
    write("stdlib.spl", locked);
    cwd_ = root_;
    compile_ok("stdlib.spl");
    fs::rename(root_ / "stdlib.op6", root_ / "zaq" / "stdlib.op6");
    cwd_ = root_ / "site";
    EXPECT_EQ(compile("stdlib.spl", out), 1);
    EXPECT_NE(out.find("ERROR  You are not permitted to override this routine - 'add3'"), std::string::npos) << out;
    // The library compiled in the ZAQ directory itself links nothing.
    cwd_ = root_ / "zaq";
    write("zaq/stdlib.spl", std::string("link \"stdlib\"\n") + stdlib_source);
    compile_ok("stdlib.spl");
    EXPECT_EQ(listing(root_ / "zaq" / "stdlib.op6").find(" from "), std::string::npos);
}

TEST_F(Libraries, BrokenAndDoubledLibrariesAreErrors)
{
    write("stdlib.spl", stdlib_source);
    compile_ok("stdlib.spl");
    fs::copy_file(root_ / "stdlib.op6", root_ / "twin.op6");
    write("bad.op6", std::string(200, 'x'));
    write("short.op6", "0123");
    struct {
        const char* link;
        const char* message;
    } cases[] = {
        {"link \"bad\"", "ERROR  Invalid component library - 'bad'"},
        {"link \"short\"", "ERROR  Error reading component library header - 'short'"},
        {"link \"stdlib\"\nlink \"twin\"", "ERROR  External routine defined in multiple libraries - 'add3'"},
    };
    for (const auto& c : cases) {
        write("prog.spl", std::string(c.link) + "\nprocedure main returning s pic 9(5)\n"
                                                "do add3 parameters 1, 2, 3 returning s\nend\n");
        std::string out;
        EXPECT_EQ(compile("prog.spl", out), 1) << c.link;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.link << "\n" << out;
    }
}

TEST_F(Libraries, ALibraryLackingTheRoutineIsPassedForTheNextOfItsNameAlongQuopath)
{
    write("stdlib.spl", stdlib_source);
    write("prog.spl", program_source);
    compile_ok("stdlib.spl");
    compile_ok("prog.spl");
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    fs::rename(root_ / "stdlib.op6", root_ / "b" / "stdlib.op6");
    write("a/stdlib.spl", "procedure other export\nend\n");
    cwd_ = root_ / "a";
    compile_ok("stdlib.spl");
    cwd_.clear();
    extra_env_.push_back("QUOPATH=;" + (root_ / "a").string() + ";" + (root_ / "b").string());
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 0) << out;
    EXPECT_EQ(values, std::vector<std::string>{"106"}) << out;

    // Without the later entry the routine is nowhere.
    extra_env_.back() = "QUOPATH=;" + (root_ / "a").string();
    EXPECT_EQ(run_batch("prog", out, values), 255) << out;
    EXPECT_NE(out.find("Can't find 'stdlib.op6' (containing 'add3')"), std::string::npos) << out;
}

TEST_F(Libraries, ANewQuopathPlacesTheLoadedLibrariesAnew)
{
    // Compiled against a library with both routines; at run time add3 and
    // zed live in tables of one name at two entries of the search path.
    fs::create_directories(root_ / "full");
    fs::create_directories(root_ / "b");
    fs::create_directories(root_ / "c");
    const std::string zed = "procedure zed export returning z pic 9\nset z = 7\nend\n";
    write("full/stdlib.spl", stdlib_source + zed);
    write("b/stdlib.spl", stdlib_source);
    write("c/stdlib.spl", zed);
    for (const char* dir : {"full", "b", "c"}) {
        cwd_ = root_ / dir;
        compile_ok("stdlib.spl");
    }
    cwd_.clear();
    const std::string b = (root_ / "b").string(), c = (root_ / "c").string();
    write("prog.spl", "link \"stdlib\"\n"
                      "procedure main returning one pic 9(5) two pic 9\n"
                      "do add3 parameters 1, 2, 3 returning one\n"
                      "set two = set_env('QUOPATH', ';" + b + ";" + c + "')\n"
                      "do zed returning two\n"
                      "end\n");
    extra_env_.push_back("ZAQ=" + (root_ / "full").string());
    compile_ok("prog.spl");
    // b's table is at entry 2 at first and at entry 1 after the change: zed
    // is then looked for from entry 2 on, where c's table has it.
    extra_env_.back() = "QUOPATH=;" + (root_ / "a").string() + ";" + b;
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 0) << out;
    EXPECT_EQ(values, (std::vector<std::string>{"106", "7"})) << out;
}

TEST_F(Libraries, AnOverrideCallsTheRoutineItReplacesWithDoNext)
{
    fs::create_directories(root_ / "base");
    fs::create_directories(root_ / "site");
    write("base/stdlib.spl", stdlib_source);
    cwd_ = root_ / "base";
    compile_ok("stdlib.spl");
    write("site/stdlib.spl",
          "link \"stdlib\"\n"
          "procedure add3 export parameters a pic 9(4) b pic 9(4) c pic 9(4) returning r pic 9(5)\n"
          "do next add3 parameters a, b, c returning r\n"
          "set r = r * 2\n"
          "end\n");
    cwd_ = root_ / "site";
    extra_env_.push_back("ZAQ=" + (root_ / "base").string());
    compile_ok("stdlib.spl");
    cwd_.clear();
    write("prog.spl", program_source);
    extra_env_.back() = "ZAQ=" + (root_ / "site").string();
    compile_ok("prog.spl");
    // The site's table comes first along the path, the base one after it.
    extra_env_.back() = "QUOPATH=;" + (root_ / "site").string() + ";" + (root_ / "base").string();
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 0) << out;
    EXPECT_EQ(values, std::vector<std::string>{"212"}) << out;
}

TEST_F(Libraries, ProgramsLinkingOneLibraryShareItsLoadedProgram)
{
    write("stdlib.spl", stdlib_source);
    compile_ok("stdlib.spl");
    // A second library whose routine calls the first library's: one stdlib
    // serves both, so the second call sees the base the first one raised.
    write("lib2.spl",
          "link \"stdlib\"\n"
          "procedure twice export returning r pic 9(5)\n"
          "do add3 parameters 0, 0, 0 returning r\n"
          "end\n");
    compile_ok("lib2.spl");
    write("prog.spl",
          "link \"stdlib\"\nlink \"lib2\"\n"
          "procedure main returning one pic 9(5) two pic 9(5)\n"
          "do add3 parameters 1, 2, 3 returning one\n"
          "do twice returning two\n"
          "end\n");
    compile_ok("prog.spl");
    std::string out;
    std::vector<std::string> values;
    EXPECT_EQ(run_batch("prog", out, values), 0) << out;
    EXPECT_EQ(values, (std::vector<std::string>{"106", "101"})) << out;
}

}  // namespace
}  // namespace quo::testing
