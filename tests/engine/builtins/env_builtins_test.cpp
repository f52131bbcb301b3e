// The environment, parameter, directory, file and system built-ins through
// the dispatcher, one table per family.
#include "builtins_fixture.h"

#include "base/builtins.h"
#include "base/login.h"
#include "base/paths.h"
#include "data/access/odbc.h"
#include "engine/builtins/env_builtins.h"
#include "platform/env.h"
#include "platform/files.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace quo::testing {
namespace {

// Drives the environment, parameter, directory and system built-ins through tables of calls,
// against a program context built by hand. SetUp links that context into the shared run state,
// where the built-ins find the arguments, the current directory and the directory search. The rows
// of a table run in order and share the process environment, the working directory and the files
// under scratch, so a later row often relies on what an earlier one did. TearDown puts the
// process-wide state back, so that one test does not leak into the next.
class EnvBuiltins : public BuiltinTest {
protected:
    program_ctx top;
    // Directory changes act on the whole process, so the starting directory is kept here and
    // TearDown returns to it.
    std::filesystem::path cwd;

    void SetUp() override
    {
        BuiltinTest::SetUp();
        register_env_builtins();
        // A run of one program: the context is its own top and the head of its own chain.
        top.top = &top;
        top.chain_head = &top;
        // Entry 0 is the program's name. The last entry ends in blanks so that find_param can be
        // seen to ignore them: "ab" finds entry 3, and does not stop at "abc" in entry 2.
        top.argv = {"prog", "-X", "abc", "ab  "};
        cwd = std::filesystem::current_path();
        top.current_dir = cwd.string();
        rs().top = rs().current = &top;
        platform::set_env("QUO_ENV_TEST", "value");
        platform::unset_env("QUO_UNSET_TEST");
    }
    void TearDown() override
    {
        // This undoes what set_env changed. GetEnvAndSetEnv has already called it once by then, so
        // a second call on the same context has to be harmless.
        restore_program_env(&top);
        std::filesystem::current_path(cwd);
        set_base_dir(nullptr);
        platform::unset_env("QUO_ENV_TEST");
        odbc().kind = dbk::unknown;
        // The context is a member of this fixture and dies with it, so the shared pointers must
        // not outlast it.
        rs().top = rs().current = nullptr;
        BuiltinTest::TearDown();
    }
    std::string env(const char* name) { return platform::env_or_empty(name); }
};

TEST_F(EnvBuiltins, GetEnvAndSetEnv)
{
    // Longer than set_env keeps for PATH: of the 600 characters 506 are stored, and the call still
    // returns 1.
    const std::string long_value(600, 'p');
    check_cases({
        {"a name followed by blanks", builtin_code("get_env"), {A("QUO_ENV_TEST   ")}, A("value")},
        {"an unset name is empty", builtin_code("get_env"), {A("QUO_UNSET_TEST")}, A("")},
        {"two words are refused", builtin_code("set_env"), {A("A B"), A("x")}, N(0, 0x4020)},
        {"an = is refused", builtin_code("set_env"), {A("A=B"), A("x")}, N(0, 0x4020)},
        {"a leading blank is refused", builtin_code("set_env"), {A(" A"), A("x")}, N(0, 0x4020)},
        {"an empty name is refused", builtin_code("set_env"), {A("   "), A("x")}, N(0, 0x4020)},
        {"a name and a value", builtin_code("set_env"), {A("QUO_UNSET_TEST  "), A("one  ")}, N(1, 0x4020)},
        {"set twice", builtin_code("set_env"), {A("QUO_UNSET_TEST"), A("two")}, N(1, 0x4020)},
        {"PATH of 600 characters", builtin_code("set_env"), {A("PATH"), A(long_value)}, N(1, 0x4020)},
    });
    // The names "A B", "A=B" and " A" were refused as a whole; none was cut down to a variable A.
    EXPECT_EQ(env("A"), "");
    EXPECT_EQ(env("QUO_UNSET_TEST"), "two");
    EXPECT_EQ(env("PATH"), std::string(506, 'p'));
    // Names that differ only in case are one variable: it takes the new
    // spelling, and get_env finds it by either.
    check_cases({{"another case", builtin_code("set_env"), {A("quo_unset_test"), A("low")}, N(1, 0x4020)},
                 {"get_env in the first case", builtin_code("get_env"), {A("QUO_UNSET_TEST")}, A("low")},
                 {"get_env in a third", builtin_code("get_env"), {A("Quo_Unset_Test")}, A("low")}});
    // The platform lookup tells case apart on Linux, so this shows that the old spelling was
    // removed, not left beside the new one.
    EXPECT_EQ(platform::get_env("QUO_UNSET_TEST"), nullptr);
    EXPECT_EQ(env("quo_unset_test"), "low");
    // The programs' end puts the environment back.
    const std::string path = env("PATH");
    restore_program_env(&top);
    EXPECT_EQ(platform::get_env("QUO_UNSET_TEST"), nullptr);
    EXPECT_EQ(platform::get_env("quo_unset_test"), nullptr);
    // The saved path is the row of 506 letters, so a different value shows that set_env's PATH is
    // gone.
    EXPECT_NE(env("PATH"), path);
}

TEST_F(EnvBuiltins, Parameters)
{
    // The four arguments have indexes 0 to 3, so -1 and 4 lie just outside and give an empty text.
    // find_param returns the index of the match, or 0 for none.
    check_cases({
        {"get_param 0 is the name", builtin_code("get_param"), {N(0)}, A("prog")},
        {"get_param 2", builtin_code("get_param"), {N(2)}, A("abc")},
        {"get_param -1", builtin_code("get_param"), {N(-1)}, A("")},
        {"get_param past the count", builtin_code("get_param"), {N(4)}, A("")},
        {"find_param without case", builtin_code("find_param"), {A("-x")}, N(1, 0x4080)},
        {"find_param of a shorter text", builtin_code("find_param"), {A("ab")}, N(3, 0x4080)},
        {"find_param with trailing blanks", builtin_code("find_param"), {A("abc  ")}, N(2, 0x4080)},
        {"find_param of none", builtin_code("find_param"), {A("zz")}, N(0, 0x4080)},
    });
}

TEST_F(EnvBuiltins, DirectoriesAndFiles)
{
    const std::filesystem::path sub = scratch / "sub";
    const std::filesystem::path file = scratch / "file.txt";
    std::ofstream(file) << "x";
    struct stat st;
    // The file's time is read from the system first, as the value modification_time must return.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // mk_dir and rm_dir return 0 for success and the errno value otherwise, while is_a_dir returns
    // 1 for yes. The order matters: the directory is made, tested and removed, so the last row
    // finds nothing there and gets time 0.
    check_cases({
        {"mk_dir", builtin_code("mk_dir"), {A(sub.string() + "  ")}, N(0, 0x4480)},
        {"mk_dir of an existing one", builtin_code("mk_dir"), {A(sub.string())}, N(EEXIST, 0x4480)},
        {"is_a_dir of it", builtin_code("is_a_dir"), {A(sub.string())}, N(1, 0x4480)},
        {"is_a_dir of a file", builtin_code("is_a_dir"), {A(file.string())}, N(0, 0x4480)},
        {"rm_dir", builtin_code("rm_dir"), {A(sub.string())}, N(0, 0x4480)},
        {"rm_dir of none", builtin_code("rm_dir"), {A(sub.string())}, N(ENOENT, 0x4480)},
        {"modification_time", builtin_code("modification_time"), {A(file.string() + " ")},
         N(double(st.st_mtime), 0x4100, 'J')},
        {"modification_time of none", builtin_code("modification_time"), {A(sub.string())}, N(0, 0x4100, 'J')},
    });

    // The rm_dir row removed this directory, so it is made again as a target for the change.
    std::filesystem::create_directory(sub);
    check_cases({
        {"cd to none", builtin_code("cd"), {A((scratch / "none").string())}, N(0, 0x4020)},
        {"cd_without_close_all", builtin_code("cd_without_close_all"), {A(sub.string())}, N(1, 0x4020)},
    });
    // A successful change must show in three places: the process, the program context and the
    // variable CWD. The system reports a path without symbolic links, so scratch must be such a
    // path for the two to compare equal.
    EXPECT_EQ(std::filesystem::current_path(), sub);
    EXPECT_EQ(top.current_dir, sub.string());
    EXPECT_EQ(env("CWD"), sub.string());
    // A relative name is kept as the whole directory it names.
    check_cases({{"local_cd without a file server", builtin_code("local_cd"), {A("..")}, N(1, 0x4020)},
                 {"dir", builtin_code("dir"), {}, A(scratch.string())}});
}

TEST_F(EnvBuiltins, DirectorySearch)
{
    // The files are made out of order, while the search must return a.spl before b.spl.
    for (const char* name : {"b.spl", "a.spl", "c.txt"}) std::ofstream(scratch / name) << "x";
    // The search lives in the context between calls. The blank after the $ in the first pattern is
    // not part of it, or nothing would match. The last search is finished with c.txt still unread,
    // so the empty answer comes from finish_dir_search and not from reaching the end.
    check_cases({
        {"start", builtin_code("start_dir_search"), {A(scratch.string()), A("\\.spl$ ")}, N(1, 0x4020)},
        {"first", builtin_code("next_dir_entry"), {}, A("a.spl")},
        {"second", builtin_code("next_dir_entry"), {}, A("b.spl")},
        {"the end", builtin_code("next_dir_entry"), {}, A("")},
        {"after the end", builtin_code("next_dir_entry"), {}, A("")},
        {"a directory that is not there", builtin_code("start_dir_search"), {A((scratch / "x").string()), A("")},
         N(0, 0x4020)},
        {"again", builtin_code("start_dir_search"), {A(scratch.string()), A("txt")}, N(1, 0x4020)},
        {"finish", builtin_code("finish_dir_search"), {}, N(1)},
        {"nothing after finish", builtin_code("next_dir_entry"), {}, A("")},
    });
    EXPECT_FALSE(top.dir_search);
}

TEST_F(EnvBuiltins, TheSystemAndTheRelease)
{
    check_cases({
        {"operating_system", builtin_code("operating_system"), {}, A("LINUX")},
        {"quolan_release", builtin_code("quolan_release"), {}, N(6.5, 0x2021)},
        {"db_type without a connection", builtin_code("db_type"), {}, A("SQL-SERVER")},
    });
    // db_type goes by this field alone, so no connection is opened for these rows.
    odbc().kind = dbk::sqlite;
    check_cases({{"db_type of SQLite", builtin_code("db_type"), {}, A("SQLITE")}});
    odbc().kind = dbk::postgres;
    check_cases({{"db_type of PostgreSQL", builtin_code("db_type"), {}, A("POSTGRESQL")}});
    odbc().kind = dbk::db2;
    check_cases({{"db_type of DB2", builtin_code("db_type"), {}, A("DB2")}});
    const ops_stack_entry node = call(builtin_code("node_name"), {});
    // The name differs by machine, so only its presence is checked: the type word of a text entry
    // is its length.
    EXPECT_GT(node.type_word, 0);

    unsigned short tw;
    EXPECT_EQ(release_of("QUOLAN-4GL Release 10.25 x", &tw), 10.25);
    // Two digits before the point, counted in units of 32, and two after it: 10.25 gives 0x2042,
    // as 6.5 gives 0x2021 above.
    EXPECT_EQ(tw, 0x2000 + 2 * 32 + 2);
    EXPECT_EQ(release_of("no release here", &tw), 0);
}

TEST_F(EnvBuiltins, TheDiaryOfToday)
{
    login().login_name = "tester";
    const std::filesystem::path dir = scratch / "diary" / "tester";
    std::filesystem::create_directories(dir);
    // The diary file is named by the number of the local day: whole days of 86400 seconds, the
    // rest dropped.
    const long days = long(local_time_secs() / 86400);
    check_cases({{"no diary", builtin_code("diary"), {}, N(0)}});
    std::ofstream(dir / std::to_string(days)) << "";
    check_cases({{"an empty diary", builtin_code("diary"), {}, N(0)}});
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the built-in looks. An existing file is not enough; it must have content.
    std::ofstream(dir / std::to_string(days)) << "meeting";
    check_cases({{"a diary", builtin_code("diary"), {}, N(1)}});
}

}  // namespace
}  // namespace quo::testing
