// The run statistics file of whole runs (see program_runs.h): the lines of
// each level, the short line of QUOCPUSTATS and a child run in the engine.
#include "program_runs.h"

namespace quo::testing {
namespace {

using RunStats = ProgramRuns;

// The tests cut the statistics file into lines here and a line into fields with fields_of. A
// newline at the end gives no extra empty line, so "a\nb\n" is two lines, but an empty line in the
// middle is kept and counted.
lines split_lines(const std::string& text)
{
    lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Gives one field more than there are bars, empty ones included: "a|b|" is "a", "b" and "".
lines fields_of(const std::string& line)
{
    lines out;
    size_t from = 0;
    for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        out.push_back(line.substr(from, bar - from));
    out.push_back(line.substr(from));
    return out;
}

bool ends_with(const std::string& s, const std::string& end)
{
    // The size is compared first because the subtraction is unsigned and would wrap for a string
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST_F(RunStats, AStartAndAnEndLineWithTheParameters)
{
    compile("p", "procedure main\nend\n");
    extra_env_ = {"QUORUNSTATS=" + (root_ / "stats").string()};
    ASSERT_EQ(run_main("p", {"a", "b"}), 0) << out;
    const lines l = split_lines(read_all(root_ / "stats"));
    ASSERT_EQ(l.size(), 2u);
    const lines start = fields_of(l[0]);
    ASSERT_EQ(start.size(), 10u) << l[0];
    EXPECT_GT(std::stoi(start[0]), 0);
    // The range stops before field 8, so it covers the seven fields whose values are known; date
    // and time are checked by length only.
    EXPECT_EQ(lines(start.begin() + 1, start.begin() + 8),
              (lines{"S", platform::os_user_name().value_or("unknown"), root_.string(), "P", "B", "S", "p.op6"}));
    EXPECT_EQ(start[8].size(), 11u) << "a date DD-MMM-YYYY";
    EXPECT_EQ(start[9].size(), 8u) << "a time HH:MM:SS";
    // The end line must repeat the number of the start line, which is what pairs the two. The 3
    // counts the characters of "|E|".
    EXPECT_EQ(l[1].substr(0, start[0].size() + 3), start[0] + "|E|");
    // The parameters follow their count, here 2, and each ends with a bar.
    EXPECT_TRUE(ends_with(l[1], "|0|0|0|0|0|0|0|0|2|a|b|")) << l[1];
    struct stat st;
    ASSERT_EQ(::stat((root_ / "stats").c_str(), &st), 0);
    // The mode is compared exactly, so a file others can read fails, and so does one the group
    // cannot write.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(RunStats, QuocpustatsAloneGivesOneShortLine)
{
    compile("p", "procedure main\nend\n");
    extra_env_ = {"QUOCPUSTATS=" + (root_ / "cpu").string()};
    ASSERT_EQ(run_main("p", {"x"}), 0) << out;
    const lines l = split_lines(read_all(root_ / "cpu"));
    ASSERT_EQ(l.size(), 1u);
    // Program fields like those of the start line appear although QUORUNSTATS is not set.
    EXPECT_NE(l[0].find("|P|B|S|p.op6|"), std::string::npos) << l[0];
    // Three zeros, four counters, the counters' bar and fourteen more.
    EXPECT_TRUE(ends_with(l[0], "|0|0|0|0|0|0|0|" + std::string(14, '|') + "1|x|")) << l[0];
}

TEST_F(RunStats, TheEnvironmentAtLevelThreeIsCutAndHidesSecrets)
{
    compile("p", "procedure main\nend\n");
    extra_env_ = {"QUORUNSTATS=" + (root_ / "stats").string(), "QUORUNSTATSLEVEL=3",
                  "LONG=" + std::string(3000, 'v'), "DB_PASSWORD=hunter2", "API_TOKEN=abc",
                  "QUODATABASE=scott/tiger@odbc.sales"};
    ASSERT_EQ(run_main("p"), 0) << out;
    const std::string text = read_all(root_ / "stats");
    const lines l = split_lines(text);
    // Without this flag the loop would pass when the LONG line is missing altogether.
    bool seen_long = false;
    for (const std::string& line : l) {
        if (line.find("|3|LONG|") != std::string::npos) {
            seen_long = true;
            // split_lines took the newline off, so 1 is added back: the cut line fills 2044 bytes
            // with it, far below the 3000 of the value.
            EXPECT_EQ(line.size() + 1, 2044u);
        }
    }
    EXPECT_TRUE(seen_long);
    EXPECT_NE(text.find("|3|DB_PASSWORD|*\n"), std::string::npos) << text;
    EXPECT_NE(text.find("|3|API_TOKEN|*\n"), std::string::npos);
    // Only the part before the @ is hidden, so the line still tells which database was used.
    EXPECT_NE(text.find("|3|QUODATABASE|*@odbc.sales\n"), std::string::npos);
    // The whole file is searched, as the values must not turn up in another line either.
    EXPECT_EQ(text.find("tiger"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    // The main unit was used once: its screen line at level 2 and above.
    EXPECT_NE(text.find("|2|main|1|0|0|0|0|0|0\n"), std::string::npos) << text;
}

TEST_F(RunStats, AChildInTheEngineHasLinesOfItsOwn)
{
    compile("kid", "procedure main\nend\n");
    compile("p", "procedure main\ncall 'kid' parameters 'q'\nend\n");
    extra_env_ = {"QUORUNSTATS=" + (root_ / "stats").string()};
    ASSERT_EQ(run_main("p"), 0) << out;
    const lines l = split_lines(read_all(root_ / "stats"));
    // The child's pair lies inside the parent's: start of p, start of kid, end of kid, end of p.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_NE(l[0].find("|S|"), std::string::npos);
    EXPECT_NE(l[0].find("|P|B|S|p.op6|"), std::string::npos);
    EXPECT_NE(l[1].find("|P|B|S|kid.op6|"), std::string::npos) << l[1];
    EXPECT_NE(l[2].find("|E|"), std::string::npos);
    // The one parameter q marks this end line as the child's, as p was run without any.
    EXPECT_TRUE(ends_with(l[2], "|1|q|")) << l[2];
    EXPECT_NE(l[3].find("|P|B|S|p.op6|"), std::string::npos) << l[3];
}

}  // namespace
}  // namespace quo::testing
