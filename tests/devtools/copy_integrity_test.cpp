// What the copy utility must never do without a word, on the embedded
// database and on PostgreSQL: change a value or lose a row on its way
// through a flat file, an unload and a load; let two loads of one table
// mix their rows; leave a killed load's table open to duplicate keys.
#include "copy_fixture.h"

#include <poll.h>
#include <random>
#include <sys/syscall.h>

#include "platform/clock.h"

namespace quo::testing {
namespace {

class CopyIntegrity : public CopyRuns, public ::testing::WithParamInterface<database> {
protected:
    void SetUp() override
    {
        CopyRuns::SetUp();
        if (IsSkipped())
            return;
        use_database(GetParam());
    }
    bool sqlite_run() const { return GetParam() == database::sqlite; }
    // quocopy's output with the blanks that fill its lines to the page's
    // width taken off.
    int copy_trimmed(std::vector<std::string> args)
    {
        const int status = copy(std::move(args));
        std::string trimmed;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            trimmed += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        out = trimmed;
        return status;
    }
    // SQL's function of the character with that code.
    std::string character(int code) const { return (sqlite_run() ? "char(" : "chr(") + std::to_string(code) + ")"; }

    // item and back: k (the key), txt of 1,000 characters, price with 2
    // decimals, due (a date), at (a time). The dictionary's directory is
    // named like the scratch root: its tables are the test's own on a
    // server that other tests share.
    void items()
    {
        std::vector<dict_row> rows;
        for (auto [name, id] : {std::pair{"item", 3}, std::pair{"back", 4}}) {
            rows.push_back(object_row(name, id, 1012, 'I', name));
            for (auto [field, offset] : {std::pair{1, 0}, {2, 2}, {3, 1002}, {4, 1006}, {5, 1008}})
                rows.push_back(record_row(id, field, offset));
            rows.push_back(key_row(id, 1, 0, {1}));
        }
        for (const dict_row& f : {field_row("k", 1, 0x2080, 'N', 2), field_row("txt", 2, 1000, 'A', 1000),
                                  field_row("price", 3, 0x20A2, 'N', 4), field_row("due", 4, 0x2080, 'D', 2),
                                  field_row("at", 5, 0x2100, 'T', 4)})
            rows.push_back(f);
        make_dictionary_on(root_.filename().string(), rows);
    }
    // The number of rows of a table, and of its distinct keys.
    std::string rows_and_keys(const std::string& file)
    {
        return query("select count(*), count(distinct f_1) from " + table(file));
    }
    // The number of indexes of a table's key (the row identity's aside).
    std::string key_indexes(const std::string& file)
    {
        if (sqlite_run())
            return query("select count(*) from sqlite_master where type = 'index' and tbl_name = '" + bare_table(file) +
                         "'");
        return query("select count(*) from pg_indexes where tablename = '" + bare_table(file) +
                     "' and indexname not like '%_pkey'");
    }
    // A flat file of keys from..to for cust (c_name the key, c_qty).
    void keys_file(const std::string& name, int from, int to)
    {
        std::string lines;
        for (int k = from; k <= to; ++k)
            lines += "\"" + std::to_string(k) + "\"," + std::to_string(k % 97) + "\n";
        write(name, lines);
    }
    void customers()
    {
        make_dictionary_on(root_.filename().string(), {object_row("cust", 3, 14, 'I', "cust"), field_row("c_name", 1, 10, 'A', 10),
                                    field_row("c_qty", 2, 0x20A2, 'N', 4), record_row(3, 1, 0), record_row(3, 2, 10),
                                    key_row(3, 1, 0, {1})});
    }
    // A run of quocopy started apart; its output goes to the file named.
    pid_t start_copy(const std::vector<std::string>& args, const std::string& output)
    {
        return start_program("quocopy", args, output);
    }
    int wait_copy(pid_t pid, const std::string& output, std::string& text) { return wait_program(pid, output, text); }
};

INSTANTIATE_TEST_SUITE_P(databases, CopyIntegrity, ::testing::Values(database::sqlite, database::postgres),
                         [](const auto& info) { return info.param == database::sqlite ? "sqlite" : "postgres"; });

// Each kind of value out to a flat file in either form and back, and
// through an unload and a load: a row comes back equal, or it is counted
// and reported by its key; none is split, shifted or changed silently.
TEST_P(CopyIntegrity, FlatFilesAndUnloadsGiveBackEveryRowOrSayWhichNot)
{
    items();
    const std::string latin1 = "caf\xe9 \xfc";
    write("seed.csv", "1,\"lf\",12.5,,\n2,\"cr\",1,,\n3,\"tab\",1,,\n4,\"a|b\",2,,\n5,\"say \"\"hi\"\"\",3,,\n"
                      "6,\"a,b\",4,,\n7,\"" + std::string(1000, 'x') + "\",5,,\n8,\"" + latin1 + "\",6,,\n"
                      "9,\"first day\",7,02-JAN-1900,00:00:01\n10,\"last day\",8,06-JUN-2079,23:59:59\n"
                      "11,\"timestamp\",9,,\n12,\"nulls\",10,,\n13,\"after the last day\",11,,\n"
                      "14,\"another century\",12,,\n");
    ASSERT_EQ(copy({"-b", "-p", "-", "seed.csv", "item"}), 0) << out;
    const std::string item = table("item");
    for (const std::string& update :
         {"f_2 = 'line1' || " + character(10) + " || 'line2' where f_1 = 1",
          "f_2 = 'a' || " + character(13) + " || 'b' where f_1 = 2", "f_2 = 'a' || " + character(9) + " || 'b' where f_1 = 3",
          std::string("f_5 = '2024-05-01 10:30:15' where f_1 = 11"),
          std::string("f_2 = null, f_3 = null, f_4 = null, f_5 = null where f_1 = 12"),
          std::string("f_4 = '2079-06-07' where f_1 = 13"), std::string("f_4 = '2100-01-01' where f_1 = 14")})
        ASSERT_EQ(query("update " + item + " set " + update), "") << update;

    struct form {
        const char* what;
        std::vector<std::string> out_args, in_args;
        std::string file;
        long copied;
        std::vector<int> refused;
    } forms[] = {
        {"E", {"-b", "item", "-", "flat.txt"}, {"-b", "-t", "-", "flat.txt", "back"}, "flat.txt", 11, {4, 13, 14}},
        {"P", {"-b", "-p", "item", "-", "flat.csv"}, {"-b", "-t", "-p", "-", "flat.csv", "back"}, "flat.csv", 12, {13, 14}},
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(copy_trimmed(f.out_args), 1) << out;
        EXPECT_NE(out.find("Total records copied to '" + (root_ / f.file).string() + "' = " + std::to_string(f.copied)),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(std::to_string(f.refused.size()) + " record(s) with illegal values not copied"),
                  std::string::npos) << out;
        EXPECT_NE(out.find("3 record(s) copied with control characters removed"), std::string::npos) << out;
        for (int k : f.refused)
            EXPECT_NE(out.find("PRIMARY KEY:\n k = " + std::to_string(k) + "\n"), std::string::npos) << k << out;
        for (int k : {1, 2, 3})
            EXPECT_NE(out.find("CONTROL CHARACTERS REMOVED:\n k = " + std::to_string(k) + "\n"), std::string::npos)
                << k << out;
        const std::string flat = read_all(root_ / f.file);
        const char sep = f.what[0] == 'E' ? '|' : ',';
        const auto text = [&](const std::string& t) { return sep == '|' ? t : "\"" + t + "\""; };
        for (const std::string& line :
             {"1" + std::string(1, sep) + text("line1line2") + sep + "12.50", sep + text(std::string(1000, 'x')) + sep,
              sep + text(latin1) + sep, text("first day") + sep + "7.00" + sep + "02-JAN-1900" + sep + "00:00:01\r\n",
              text("last day") + sep + "8.00" + sep + "06-JUN-2079" + sep + "23:59:59\r\n",
              text("timestamp") + sep + "9.00" + sep + sep + "10:30:15\r\n",
              "12" + std::string(1, sep) + text("") + sep + "0.00" + sep + sep + "00:00:00\r\n"})
            EXPECT_NE(flat.find(line), std::string::npos) << line << "\n" << flat;

        ASSERT_EQ(copy(f.in_args), 0) << out;
        EXPECT_EQ(rows_and_keys("back"), std::to_string(f.copied) + "|" + std::to_string(f.copied) + "\n");
        EXPECT_EQ(query("select f_2, cast(f_3 * 100 as integer) from " + table("back") + " where f_1 = 1"),
                  "line1line2|1250\n");
        // What came back goes out again as it went: no value changed.
        std::vector<std::string> args = f.out_args;
        args[args.size() - 3] = "back";
        args.back() = "again.txt";
        ASSERT_EQ(copy(args), 0) << out;
        EXPECT_EQ(read_all(root_ / "again.txt"), flat);
        fs::remove(root_ / "again.txt");
    }

    // An unload and a load of the object itself (form P).
    EXPECT_EQ(copy({"-b", "-x", "item"}), 1) << out;
    EXPECT_NE(out.find("2 record(s) with illegal values not copied"), std::string::npos) << out;
    const std::string unloaded = read_all(root_ / "item.dif");
    EXPECT_EQ(unloaded, read_all(root_ / "flat.csv"));
    ASSERT_EQ(copy({"-b", "-l", "-t", "item"}), 0) << out;
    EXPECT_EQ(rows_and_keys("item"), "12|12\n");
    ASSERT_EQ(copy({"-b", "-x", "item"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "item.dif"), unloaded);
}

// Two loads into one table at once: the second waits for the first to end
// and then replaces its rows. Both say what they loaded, and the table
// holds the rows of one load, each key once, with its unique index.
TEST_P(CopyIntegrity, TwoLoadsAtOnceNeverMixTheirRows)
{
    customers();
    keys_file("a.csv", 1, 5000);
    keys_file("b.csv", 5001, 10000);
    const pid_t first = start_copy({"-b", "-t", "-p", "-", "a.csv", "cust"}, "a.out");
    const pid_t second = start_copy({"-b", "-t", "-p", "-", "b.csv", "cust"}, "b.out");
    std::string a_out, b_out;
    EXPECT_EQ(wait_copy(first, "a.out", a_out), 0) << a_out;
    EXPECT_EQ(wait_copy(second, "b.out", b_out), 0) << b_out;
    for (const std::string* o : {&a_out, &b_out})
        EXPECT_NE(o->find("Total records copied to '" + bare_table("cust") + "' = 5000"), std::string::npos) << *o;
    EXPECT_EQ(rows_and_keys("cust"), "5000|5000\n");
    const std::string low = query("select min(cast(f_1 as integer)), max(cast(f_1 as integer)) from " + table("cust"));
    EXPECT_TRUE(low == "1|5000\n" || low == "5001|10000\n") << low;
    EXPECT_EQ(key_indexes("cust"), "1\n");
}

// The moment a load is killed, in milliseconds after its start: one of a
// seeded sequence of moments spread over the time a whole load takes.
// QUO_TEST_KILL_ROUNDS sets how many loads are killed (3 by default).
int kill_rounds()
{
    const std::string rounds = platform::env_or_empty("QUO_TEST_KILL_ROUNDS");
    return rounds.empty() ? 3 : std::max(1, std::atoi(rounds.c_str()));
}

// Waits for a process to end, at most ms milliseconds; true when it ended.
// The wait is what decides the moment of a kill, not a pause: it ends as
// soon as the process does.
bool ends_within(pid_t pid, int ms)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, ms);
    ::close(fd);
    return n > 0;
}

// A load killed with SIGKILL at a moment of its run leaves the rows it
// committed and none of the indexes it makes at its close. Resumed with -m
// (with -t when it was killed before it made the table), the table gets its
// index before the first row is added, the rows loaded before are refused
// as duplicates, and the table ends with every key once.
TEST_P(CopyIntegrity, ALoadKilledAtAnyMomentResumesWithoutDuplicates)
{
    customers();
    const int rows = 5000;
    keys_file("big.csv", 1, rows);
    const std::string total = "Total records copied to '" + bare_table("cust") + "' = ";
    // A whole load first: how long it takes sets the range of the moments.
    const long long started = platform::monotonic_ms();
    ASSERT_EQ(copy({"-b", "-t", "-p", "-", "big.csv", "cust"}), 0) << out;
    const int whole = int(std::max(10LL, platform::monotonic_ms() - started));
    std::mt19937 moments(20261230);
    for (int round = 0; round < kill_rounds(); ++round) {
        const int moment = std::uniform_int_distribution<int>(0, whole)(moments);
        SCOPED_TRACE("killed after " + std::to_string(moment) + " ms of " + std::to_string(whole));
        const pid_t load = start_copy({"-b", "-t", "-p", "-", "big.csv", "cust"}, "load.out");
        const bool ended = ends_within(load, moment);
        if (!ended)
            ::kill(load, SIGKILL);
        std::string load_out;
        const int status = wait_copy(load, "load.out", load_out);
        EXPECT_TRUE(status == 0 || (!ended && status == -1)) << status << load_out;
        // The killed run's last commit may still land on the server: what
        // the table held is what the resumed run finds under its lock, so
        // its own figures say it.
        const bool made = query("select count(*) from " + table("cust")).find_first_not_of("0123456789\n") ==
                          std::string::npos;
        const int resumed = copy_trimmed({"-b", made ? "-m" : "-t", "-p", "-", "big.csv", "cust"});
        const size_t at = out.find(total);
        ASSERT_NE(at, std::string::npos) << out;
        const long copied = std::atol(out.c_str() + at + total.size());
        const size_t dup = out.find(" duplicate record(s) not copied\n");
        const long duplicates = dup == std::string::npos ? 0 : std::atol(out.c_str() + out.rfind('\n', dup) + 1);
        EXPECT_EQ(copied + duplicates, rows) << out;
        EXPECT_EQ(resumed, duplicates > 0 ? 1 : 0) << out;
        EXPECT_EQ(rows_and_keys("cust"), std::to_string(rows) + "|" + std::to_string(rows) + "\n");
        EXPECT_EQ(key_indexes("cust"), "1\n");
    }
}

}  // namespace
}  // namespace quo::testing
