// Whole runs: programs compiled by quocmp and run by quospl -b against the
// test file server program, in a scratch installation. Each program returns
// what it read through the return-values file of option -p.
#include <sqlite3.h>

#include "compiler/scratch_install.h"
#include "remote/server_program.h"

namespace quo::testing {
namespace {

// The tests tell the two sides apart by where a file turns up: under served() it was made by the
// server, directly under root_ by quospl itself. Both directories lie in the same scratch
// installation, so a name resolved on the wrong side shows up as a file in the wrong place.
class RemoteRuns : public ScratchInstall {
protected:
    fs::path served() const { return root_ / "server"; }

    // Compiles the program, then runs it with a server started with the
    // options and the settings given: the exit status, its output in out
    // and its returned values in values.
    int run_with_server(const std::string& source, std::vector<std::string> server_options,
                        std::vector<std::string> settings = {})
    {
        write("prog.spl", source);
        std::string text;
        // The compiler's messages go to a text of their own, so that out holds nothing but the
        // output of the run.
        EXPECT_EQ(run({"-ln", "prog.spl"}, text), 0) << text;
        // The server lives until this method returns, so a test that calls it twice gets a new
        // server over the same directory. Its port is known once it has started, which is why the
        // environment is put together after this line.
        server_program server(served(), std::move(server_options));
        EXPECT_GT(server.port(), 0);
        extra_env_ = {"QUOSERVERPORT=" + std::to_string(server.port())};
        extra_env_.insert(extra_env_.end(), settings.begin(), settings.end());
        // A run that ends early may write no values; without this removal the values of an earlier
        // call would be read as its own, and the tests that expect none after a second run could
        // not tell.
        fs::remove(root_ / "values.txt");
        int status = run_program("quospl", {"-b", "-p", (root_ / "values.txt").string(), "prog"}, out);
        values.clear();
        std::istringstream in(read_all(root_ / "values.txt"));
        for (std::string line; std::getline(in, line);)
            values.push_back(line);
        return status;
    }

    // The rows of an indexed file of the server.
    int server_rows(const fs::path& file)
    {
        sqlite3* db = nullptr;
        int n = -1;
        // Opening read-only keeps SQLite from creating a missing file, which would leave a new
        // file behind in the server's directory.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            std::string sql = "select count(*) from rows";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                n = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
        }
        // SQLite can hand back a handle even when opening fails, so the close stands outside the
        // test; closing a null handle does nothing.
        sqlite3_close(db);
        return n;
    }

    std::string out;
    std::vector<std::string> values;
};

using lines = std::vector<std::string>;

TEST_F(RemoteRuns, ATextObjectNamedForAHostLivesOnThatHostsServer)
{
    const char* source = R"(object orders type text file 'localhost:orders.txt'
  record o_no pic 9(4) o_name pic x(10) end-record
procedure main returning a pic x(10) b pic x(10) c pic x(10) d pic x(10)
  open orders create
  audit on orders to "localhost:audit.log"
  set o_no = 1
  set o_name = "one"
  insert orders
  set o_no = 2
  set o_name = "two"
  insert orders
  set o_no = 3
  set o_name = "three"
  insert orders
  get orders first
  set a = o_name
  get orders next
  set b = o_name
  get orders last
  set c = o_name
  get orders previous
  set d = o_name
end
)";
    ASSERT_EQ(run_with_server(source, {}), 0) << out;
    // Going back from the last record, "three", gives "two" again, so the fourth value shows that
    // the server follows the place in both directions.
    EXPECT_EQ(values, (lines{"one", "two", "three", "two"}));
    // The number is stored as two bytes, high byte first, and the name without its padding. The
    // records take 7, 7 and 9 bytes with their line ends, 23 together; the length is passed
    // because the text would otherwise end at its first zero byte.
    EXPECT_EQ(read_all(served() / "orders.txt"), std::string("\0\1one\r\n\0\2two\r\n\0\3three\r\n", 23));
    EXPECT_FALSE(fs::exists(root_ / "orders.txt"));
    EXPECT_NE(read_all(served() / "audit.log").find("|I|"), std::string::npos) << "the audit log of a connected host";
    EXPECT_FALSE(fs::exists(root_ / "audit.log"));
}

TEST_F(RemoteRuns, WithADefaultServerEveryFileIsThereButALocalOne)
{
    const char* source = R"(object a type text file 'a.txt' record t pic x(10) end-record
object b type text file ':local.txt' record u pic x(10) end-record
object c type text file '$QUOLAN/data/c.txt' record v pic x(10) end-record
procedure main
  open a create
  set t = "in srv"
  insert a
  open b create
  set u = "here"
  insert b
  open c create
  set v = "in root"
  insert c
end
)";
    fs::create_directories(served() / "srv");
    fs::create_directories(served() / "quolan" / "data");
    // The setting names both the host and the directory to start in, so the plain name a.txt lands
    // in srv, while the leading colon of the second object keeps it on this side.
    ASSERT_EQ(run_with_server(source, {}, {"QUOSERVER=localhost:/srv"}), 0) << out;
    EXPECT_EQ(read_all(served() / "srv" / "a.txt"), "in srv\r\n");
    EXPECT_EQ(read_all(root_ / "local.txt"), "here\r\n");
    EXPECT_EQ(read_all(served() / "quolan" / "data" / "c.txt"), "in root\r\n")
        << "a name under the install root arrives with the server's root";
    EXPECT_FALSE(fs::exists(root_ / "a.txt"));
    EXPECT_FALSE(fs::exists(root_ / "data" / "c.txt"));
}

// cd changes the server's directory, local_cd this process's own.
TEST_F(RemoteRuns, CdChangesTheServersDirectoryAndLocalCdThisOne)
{
    const char* source = R"(object a type text file 'a.txt' record t pic x(10) end-record
object l type text file ':l.txt' record m pic x(10) end-record
procedure main returning ok pic 9 bad pic 9 here pic 9
  set bad = cd("nowhere")
  set ok = cd("srv")
  open a create
  set t = "after cd"
  insert a
  set here = local_cd("mine")
  open l create
  set m = "local"
  insert l
end
)";
    fs::create_directories(served() / "srv");
    // This process gets a directory srv too, so that a cd wrongly carried out here would succeed
    // and leave a.txt in it, where the check below would find it.
    fs::create_directories(root_ / "srv");
    fs::create_directories(root_ / "mine");
    ASSERT_EQ(run_with_server(source, {}, {"QUOSERVER=localhost"}), 0) << out;
    // The values come in the order of the returning list, not of the calls: ok is 1, bad is 0 for
    // the missing directory, here is 1.
    EXPECT_EQ(values, (lines{"1", "0", "1"}));
    EXPECT_EQ(read_all(served() / "srv" / "a.txt"), "after cd\r\n");
    EXPECT_FALSE(fs::exists(root_ / "srv" / "a.txt")) << "cd left this process's directory as it was";
    EXPECT_EQ(read_all(root_ / "mine" / "l.txt"), "local\r\n");
}

// A child program run in the same engine ends the first server's
// connection with its run; its caller's file there goes on where it was.
TEST_F(RemoteRuns, AChildProgramsEndLeavesTheCallersRemoteFileWhereItWas)
{
    // The child has to be compiled beforehand, since the helper compiles just the calling program.
    write("child.spl", "procedure main\nend\n");
    ASSERT_EQ(run({"-ln", "child.spl"}, out), 0) << out;
    const char* source = R"(object orders type text file 'localhost:orders.txt'
  record o_name pic x(10) end-record
procedure main returning a pic x(10) b pic x(10)
  open orders create
  set o_name = "one"
  insert orders
  set o_name = "two"
  insert orders
  get orders first
  set a = o_name
  call 'child'
  get orders next
  set b = o_name
end
)";
    ASSERT_EQ(run_with_server(source, {}), 0) << out;
    // The child runs between the two reads, so "two" can come back only if the caller's place
    // after the first record outlived it.
    EXPECT_EQ(values, (lines{"one", "two"}));
}

constexpr const char* items = R"(object items type isam file 'localhost:items'
  record i_no pic 9(4) i_name pic x(10) end-record
  key i_no unique
)";

TEST_F(RemoteRuns, AnIndexedObjectOnTheServerKeepsACommitAndDropsARollback)
{
    // Both calls of add_three insert the same three unique keys, so the second can succeed only if
    // the rollback really removed the first set.
    std::string source = std::string(items) + R"(procedure main returning n_rolled pic 9(4) n_kept pic 9(4)
  open items create
  begin work
  do add_three
  roll-back work
  do tally returning n_rolled
  begin work
  do add_three
  commit work
  do tally returning n_kept
end
procedure add_three
  set i_no = 1
  set i_name = "one"
  insert items
  set i_no = 2
  set i_name = "two"
  insert items
  set i_no = 3
  set i_name = "three"
  insert items
end
procedure tally returning n pic 9(4)
define more pic 9
set n = 0
set more = 1
get items first on error set more = 0 end-on
while more = 1
  set n += 1
  get items next on error set more = 0 end-on
end-while
end
)";
    ASSERT_EQ(run_with_server(source, {}), 0) << out;
    EXPECT_EQ(values, (lines{"0", "3"}));
    // Counted from the file itself after the run, apart from what the program saw through its own
    // connection.
    EXPECT_EQ(server_rows(served() / "items"), 3);
}

// The server drops the connection at the insert, before or after doing it,
// for an object named for its host and with the server as the default.
TEST_F(RemoteRuns, AConnectionDroppedAtAnInsertEndsTheRunAndTheServerKeepsNone)
{
    // The drop value is handed to the server's -o option: its number picks the operation, and a
    // trailing '+' has the request carried out before the connection goes.
    struct row {
        const char* items_file;
        const char* drop;
        std::vector<std::string> settings;
    } rows[] = {
        {"localhost:items", "7", {}},
        {"localhost:items", "7+", {}},
        {"items", "7+", {"QUOSERVER=localhost:/srv"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.items_file) + " " + r.drop);
        std::string source = R"(object items type isam file ')" + std::string(r.items_file) + R"('
  record i_no pic 9(4) i_name pic x(10) end-record
  key i_no unique
object notes type text file ':notes.txt' record w pic x(10) end-record
procedure main returning r pic x(10)
  open notes create
  open items create
  begin work
  set i_no = 1
  set i_name = "one"
  insert items
  set w = "after"
  insert notes
  set r = "ran"
end
)";
        // Each row starts from an empty server directory, so that rows left by the one before
        // cannot be counted; making srv also makes the directory above it.
        fs::remove_all(served());
        fs::create_directories(served() / "srv");
        EXPECT_EQ(run_with_server(source, {"-o", r.drop}, r.settings), 255) << out;
        EXPECT_NE(out.find("I/O OPERATION: SERVER READ"), std::string::npos) << out;
        EXPECT_EQ(read_all(root_ / "notes.txt"), "") << "the statement after the insert never ran";
        EXPECT_TRUE(values.empty());
        // The open came before begin work, so the empty table outlasts the rollback and the count
        // is 0 and not -1.
        EXPECT_EQ(server_rows(served() / (r.settings.empty() ? "" : "srv") / "items"), 0)
            << "the ended connection's transaction was rolled back";
        if (!r.settings.empty()) {
            EXPECT_NE(out.find("CURRENT WORKING DIRECTORY: localhost:/srv"), std::string::npos) << out;
        }
    }
}

TEST_F(RemoteRuns, ADatabaseFlaggedReadOnlyOrLockedIsNoticedAtTheStart)
{
    // Both values start at 0, so an operation that wrongly succeeds would show as 0 in place of
    // its error number.
    const char* source = R"(object x type text file 'x.txt' record f pic x(5) end-record
object y type text file 'y.txt' record g pic x(5) end-record
procedure main returning e1 pic 9(5) e2 pic 9(5)
  set e1 = 0
  set e2 = 0
  open x truncate on error set e1 = file_status() end-on
  open y
  set g = "new"
  insert y on error set e2 = file_status() end-on
end
)";
    fs::create_directories(served());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the server starts.
    std::ofstream(served() / "y.txt") << "old\r\n";
    // The option splits at its colons into state 2, own 0 and the reason "maintenance". This state
    // gives a warning and lets the program run, hence status 0.
    ASSERT_EQ(run_with_server(source, {"-s", "2:0:maintenance"}, {"QUOSERVER=localhost"}), 0) << out;
    EXPECT_NE(out.find("The database you are accessing is currently flagged as being READ ONLY."), std::string::npos)
        << out;
    EXPECT_NE(out.find("Reason: maintenance"), std::string::npos) << out;
    EXPECT_EQ(values, (lines{"113", "101"})) << "nothing is created, nothing written";
    EXPECT_EQ(read_all(served() / "y.txt"), "old\r\n");
    EXPECT_FALSE(fs::exists(served() / "x.txt"));

    // State 1, given without a reason, stops the run before the program starts; the values of the
    // run above must be gone too.
    EXPECT_EQ(run_with_server(source, {"-s", "1"}, {"QUOSERVER=localhost"}), 255) << out;
    EXPECT_NE(out.find("Sorry, the database you are attempting to access is currently locked."), std::string::npos)
        << out;
    EXPECT_TRUE(values.empty()) << "the program never ran";
}

}  // namespace
}  // namespace quo::testing
