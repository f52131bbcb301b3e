// The engine as a program: quospl run on tables made by the test builder.
#include "engine/testing/op_builder.h"

#include "base/values/storage.h"
#include "data/access/odbc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs the quospl binary as a child process in a scratch directory and checks what it leaves
// behind: exit status, printed text, result file, parameters file, error log and database.
// Programs are put together with op_builder, whose calls only append operations to a chain;
// nothing executes until the table has been written and quospl is started on it by name. Tables,
// result files and the operator's line must therefore be in place before the run. The fixture's
// output is replaced by each run, so checks on it belong right after the run they concern.
extern char** environ;

using namespace quo;
using namespace quo::testing;

namespace {

// A file that can't be opened gives an empty string, not an error, so a file that was never
// written shows up as a failed comparison. Binary mode keeps the bytes as they are.
std::string read_all(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scratch directory serves as both the child's working directory and its QUOLAN, which is why
// lib/quouser, lib/error.log and data/quolan.db are all found below it.
class Quospl : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string output;

    void SetUp() override
    {
        // The test name and process id keep tests running at the same time apart. A directory left
        // under the same name is cleared first, so old logs or databases can't satisfy a check.
        dir = std::filesystem::temp_directory_path() /
              ("quo_quospl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "lib");
        // The operator's line has to begin with the login name of whoever runs the tests, taken
        // from the real user id; root stands in when that id has no passwd entry. The fourth field
        // is left empty here, so a test that needs a default task writes its own line.
        const passwd* pw = getpwuid(getuid());
        std::ofstream(dir / "lib" / "quouser") << (pw ? pw->pw_name : "root") << ":Tester:5:::::::::\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs quospl in the scratch directory with QUOLAN naming it; the exit
    // status, with standard output and error in `output`.
    int quospl(std::vector<std::string> args)
    {
        // QUO_TEST_BIN names another directory to take quospl from; without it the build's own bin
        // is used.
        const char* bin = std::getenv("QUO_TEST_BIN");
        const std::string program = std::string(bin ? bin : QUO_BINARY_DIR "/bin") + "/quospl";
        // The child sees these two variables and nothing else, so settings in the tester's shell
        // can't change a result.
        std::vector<std::string> env_text = {"QUOLAN=" + dir.string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The program path becomes argv[0]. It goes in before the pointers below are taken,
        // because inserting can move the strings and leave those pointers dangling.
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (dir / "output.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the order added. Changing directory lets tests pass bare names such
        // as r.txt and find them again under dir.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error is duplicated from the descriptor just opened, so both streams share one
        // file position and neither overwrites the other. It must follow the open.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << program;
        int status = 0;
        waitpid(pid, &status, 0);
        output = read_all(out);
        // An exit status keeps only 8 bits, so a program leaving with -1 is seen as 255. Death by
        // a signal gives a negative number, for example -11 for signal 11, which no expected
        // status can match.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    void empty_file(const char* name) { std::ofstream(dir / name).flush(); }
    std::string file(const char* name) { return read_all(dir / name); }
    // A program whose main unit ends with EXIT status.
    void exit_program(const char* name, int status)
    {
        op_builder b;
        const uint32_t main_unit = b.unit("main");
        chain body;
        b.exit_op(body, status);
        b.set_chain(main_unit, proc_header::detail_chain, body);
        b.write(dir.string(), name);
    }
};

}  // namespace

TEST_F(Quospl, BadOptionPrintsTheUsageText)
{
    // No table named prog exists; the usage text is expected all the same, so the option has to be
    // rejected before the program is looked for.
    for (const char* option : {"-q", "-1", "-a"}) {
        EXPECT_EQ(quospl({option, "prog"}), 255) << option;
        EXPECT_NE(output.find("Usage: "), std::string::npos) << output;
        EXPECT_NE(output.find("-b [tty]    - Run as a batch job"), std::string::npos) << output;
    }
    EXPECT_EQ(quospl({"-r"}), 255);  // a value letter without its value
}

TEST_F(Quospl, MissingProgramIsReportedAndLeavesMinusOne)
{
    empty_file("r.txt");
    EXPECT_EQ(quospl({"-b", "-r", "r.txt", "nosuch"}), 255);
    EXPECT_NE(output.find("Can't find 'nosuch.op6'"), std::string::npos) << output;
    EXPECT_EQ(file("r.txt"), "-1");
    // The report is logged as one entry.
    const std::string log = file("lib/error.log");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the log begins with the 48 equals signs and the user line.
    EXPECT_EQ(log.rfind(std::string(48, '=') + "\nUSER: ", 0), 0u) << log;
    EXPECT_NE(log.find("***  PROGRAM EXECUTION ERROR  ***\nCan't find 'nosuch.op6'"), std::string::npos) << log;
}

TEST_F(Quospl, UnusableTablesGiveTheFormatMessages)
{
    // Each spoil function damages one thing in an otherwise valid table, so the message can be put
    // down to that damage alone.
    struct row {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        const char* message;
    } rows[] = {
        {"wrong magic", [](std::vector<uint8_t>& t) { t[op_table_header::magic] = 'X'; },
         "Not the correct operation table format - 'bad.op6'"},
        {"code size 95", [](std::vector<uint8_t>& t) { set_u32(t.data(), op_table_header::code_size, 95); },
         "Not the correct operation table format - 'bad.op6'"},
        {"truncated", [](std::vector<uint8_t>& t) { t.resize(t.size() / 2); },
         "Not the correct operation table format - 'bad.op6'"},
        {"truncated within the header", [](std::vector<uint8_t>& t) { t.resize(60); },
         "Not the correct operation table format - 'bad.op6'"},
        {"version 8", [](std::vector<uint8_t>& t) { set_u16(t.data(), op_table_header::version, 8); },
         "Op. table version incorrect - recompile"},
    };
    for (const row& r : rows) {
        // The table is built anew for each row, so damage doesn't add up from one row to the next.
        op_builder b;
        b.unit("main");
        std::vector<uint8_t> t = b.bytes();
        r.spoil(t);
        // The temporary stream is closed at the end of this statement, so the whole table is on
        // disk before quospl opens it.
        std::ofstream(dir / "bad.op6", std::ios::binary).write(reinterpret_cast<const char*>(t.data()), std::streamsize(t.size()));
        EXPECT_EQ(quospl({"-b", "bad"}), 255) << r.what;
        // The message ends its line: the report's title starts the next.
        EXPECT_NE(output.find(std::string(r.message) + "\n"), std::string::npos) << r.what << "\n" << output;
        EXPECT_EQ(output.find("'***"), std::string::npos) << r.what << "\n" << output;
    }
}

TEST_F(Quospl, ExitStatusOfTheMainUnitReachesTheResultFile)
{
    exit_program("five", 5);
    empty_file("r.txt");
    // The same status is expected twice: as the process's exit status and as the text 5, without a
    // line end, in the result file.
    EXPECT_EQ(quospl({"-b", "-r", "r.txt", "five"}), 5) << output;
    EXPECT_EQ(file("r.txt"), "5");
    // A result file that holds something already is left alone.
    std::ofstream(dir / "r.txt") << "old";
    EXPECT_EQ(quospl({"-b", "-r", "r.txt", "five"}), 5);
    EXPECT_EQ(file("r.txt"), "old");
}

TEST_F(Quospl, WithoutAProgramNameTheDefaultTaskRuns)
{
    // The default task is the fourth field of the operator's line.
    exit_program("main", 7);
    const passwd* pw = getpwuid(getuid());
    const std::string user = pw ? pw->pw_name : "root";
    // Counting from the user name, main is the fourth field and other the fifth. Only main has a
    // table, so status 7 shows that the fourth was used.
    std::ofstream(dir / "lib" / "quouser") << user << ":9::main:other:::::::\n";
    EXPECT_EQ(quospl({"-b"}), 7) << output;
    // One more colon moves main to the fifth field and leaves the fourth empty, so there is no
    // default task although main.op6 still exists.
    std::ofstream(dir / "lib" / "quouser") << user << ":9:::main:::::::\n";
    EXPECT_EQ(quospl({"-b"}), 255);
    EXPECT_NE(output.find("No default task known for user"), std::string::npos) << output;
}

TEST_F(Quospl, ReturningValuesReachTheParametersFile)
{
    // RETURNING an array of 3 numbers and a text: four lines.
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    const uint32_t list = b.local_field(main_unit, "list", make_type_word(tw_integer, 6, 2, true), 'N', 3);
    const uint32_t name = b.local_field(main_unit, "name", 8, 'A');
    b.add_returning(main_unit, list);
    b.add_returning(main_unit, name);
    chain body;
    // The last argument is the subscript, counted from 1. Element 2 is never assigned and is
    // expected as 0 in the file.
    b.assign(body, list, b.value(12.5), b.value(1));
    b.assign(body, list, b.value(-3), b.value(3));
    b.assign(body, name, b.text_value("Smith"));
    b.set_chain(main_unit, proc_header::detail_chain, body);
    b.write(dir.string(), "ret");
    EXPECT_EQ(quospl({"-b", "-p", "values.txt", "ret"}), 0) << output;
    // Numbers come without padding zeros (12.5, not 12.50) and Smith without the blanks that fill
    // its 8 characters.
    EXPECT_EQ(file("values.txt"), "12.5\n0\n-3\nSmith\n");
    EXPECT_EQ(std::filesystem::status(dir / "values.txt").permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST_F(Quospl, FatalErrorWritesTheFramedReportAndTheLogEntry)
{
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    chain body, cond;
    // Two numbers with no operator to join them make a condition that IF can't accept, which is
    // what provokes the fatal error.
    b.number(cond, 1);
    b.number(cond, 2);
    b.if_op(body, cond);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    b.write(dir.string(), "broken");
    empty_file("r.txt");
    EXPECT_EQ(quospl({"-b", "-r", "r.txt", "broken"}), 255);
    EXPECT_NE(output.find("***  MISCELLANEOUS ERROR  ***\nInternal error in op table for IF\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("PROGRAM TRACE BACK OF broken.op6:\n\t\tmain\n"), std::string::npos) << output;
    EXPECT_EQ(file("r.txt"), "-1");
    const std::string log = file("lib/error.log");
    EXPECT_NE(log.find("***  MISCELLANEOUS ERROR  ***\nInternal error in op table for IF\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PROGRAM TRACE BACK OF broken.op6:\n\t\tmain\n"), std::string::npos) << log;
    EXPECT_EQ(std::filesystem::status(dir / "lib" / "error.log").permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

// An indexed object cust (code, name) keyed by code.
struct customers {
    // Members are initialised in the order declared here, and object's initialiser reads code and
    // name, so object must stay last.
    uint32_t code, name, object;
    explicit customers(op_builder& b)
        : code(b.field("code", 8, 'A')), name(b.field("name", 20, 'A')),
          object(b.object("cust", 'I', "cust", {code, name}))
    {
        b.key(object, {code});
    }
};

TEST_F(Quospl, AnIndexedObjectLivesInTheEmbeddedDatabase)
{
    // Without the driver there is no embedded database to test, so the test is skipped, not
    // failed.
    if (find_sqlite_driver().empty()) GTEST_SKIP() << "no SQLite ODBC driver";
    op_builder b;
    const uint32_t main_unit = b.unit("main");
    const customers c(b);
    const uint32_t code = c.code, name = c.name, cust = c.object;
    const uint32_t gone = b.local_field(main_unit, "gone", make_type_word(tw_integer, 6, 0, true), 'N');
    const uint32_t first = b.local_field(main_unit, "first", 8, 'A');
    const uint32_t kept = b.local_field(main_unit, "kept", 20, 'A');
    const uint32_t last = b.local_field(main_unit, "last", 8, 'A');
    // The order of this list is the order of the lines in values.txt: gone, first, kept, last.
    for (uint32_t f : {gone, first, kept, last}) b.add_returning(main_unit, f);
    chain body;
    auto set_text = [&](uint32_t field, const char* text) { b.assign(body, field, b.text_value(text)); };
    // Pushes the source field itself, so its value is fetched when the statement runs, not when
    // the table is built.
    auto copy = [&](uint32_t to, uint32_t from) {
        chain v;
        b.push(v, from);
        b.assign(body, to, v);
    };
    auto insert = [&](const char* k, const char* n) {
        set_text(code, k);
        set_text(name, n);
        b.insert_op(body, cust);
    };
    b.open_op(body, cust, 0x0020);  // TRUNCATE: the table is made afresh
    b.work_op(body, op_begin);
    insert("A1", "Rolled back");
    b.work_op(body, op_rollback);
    const uint32_t get = b.get_op(body, cust, 0, {b.text_value("A1")});
    chain status;
    const uint32_t call = b.emit(status, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, 29);  // file_status
    // The assignment hangs on the read's error branch and runs only if A1 isn't found. Had the
    // insert survived the rollback, gone would not receive the status 111 expected below.
    b.on_error(get, b.assign(body, gone, status));
    b.work_op(body, op_begin);
    insert("B2", "Kept");
    b.work_op(body, op_commit);
    insert("C3", "Third");
    b.close_op(body, cust);
    b.get_op(body, cust, key_ref::key_first);  // opened again by the read
    copy(first, code);
    // The row is read with a lock before its update, and C3 likewise before its delete.
    b.get_op(body, cust, key_ref::key_lock, {b.text_value("B2")});
    set_text(name, "Changed");
    b.update_op(body, cust);
    // Blanking name in memory makes sure that the value copied into kept comes from the row read
    // back, not from the text assigned before the update.
    set_text(name, "");
    b.get_op(body, cust, 0, {b.text_value("B2")});
    copy(kept, name);
    b.get_op(body, cust, key_ref::key_lock, {b.text_value("C3")});
    b.delete_op(body, cust);
    // With C3 deleted and A1 rolled back, B2 is the only row left, so the last key equals the
    // first.
    b.get_op(body, cust, key_ref::key_last);
    copy(last, code);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    b.write(dir.string(), "custs");
    EXPECT_EQ(quospl({"-b", "-p", "values.txt", "custs"}), 0) << output;
    EXPECT_EQ(file("values.txt"), "111\nB2\nChanged\nB2\n") << output;
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "quolan.db"));

    // Another process finds the row: the table is the database's, not a
    // memory file of the run.
    op_builder again;
    const uint32_t unit = again.unit("main");
    const customers c2(again);
    const uint32_t found = again.local_field(unit, "found", 20, 'A');
    again.add_returning(unit, found);
    chain read;
    // This program has no open statement, so the read opens the table itself and nothing truncates
    // it. B2 is the first row, with the name Changed that the earlier run stored.
    again.get_op(read, c2.object, key_ref::key_first);
    chain v;
    again.push(v, c2.name);
    again.assign(read, found, v);
    again.set_chain(unit, proc_header::detail_chain, read);
    again.write(dir.string(), "reader");
    EXPECT_EQ(quospl({"-b", "-p", "found.txt", "reader"}), 0) << output;
    EXPECT_EQ(file("found.txt"), "Changed\n") << output;
}
