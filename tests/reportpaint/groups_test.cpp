// Adding and removing command groups and the report settings, on an
// enquiry file.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "reportpaint/groups.h"
#include "rpaint_fixture.h"

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

class Groups : public ReportModel {
protected:
    void SetUp() override
    {
        // The base resets the run first; the path, mode and scanner set afterwards are what the
        // cases rely on.
        ReportModel::SetUp();
        // The process id keeps runs at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("rpaint_groups_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        rpaint().source_path = (dir_ / "r.enq").string();
        rpaint().enquiry_mode = true;
        install_rpaint_scanner(true);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        ReportModel::TearDown();
    }
    void write(const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the parse reads them.
        std::ofstream(rpaint().source_path, std::ios::binary) << bytes;
        reparse_source();
    }
    std::string read()
    {
        std::ifstream in(rpaint().source_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

const char* const r_enq = "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\ndetail\n\tprint a\n";

TEST_F(Groups, Settings)
{
    write(r_enq);
    // A width of 0 takes the width line out, while the changed margin replaces its line in place.
    rpaint().width = 0;
    rpaint().margin = 8;
    EXPECT_EQ(rewrite_settings(), 1);
    EXPECT_EQ(read(), "select a from t\nformat is rpt\nmargin 8\nheader\n\tprint 'T'\ndetail\n\tprint a\n");
    EXPECT_EQ(rpaint().margin, 8);  // read back by the parse
    // Of two width lines, whatever their case, the later value holds, and one line is written back
    // for both. The font had no line, so one is added after it.
    write("select a from t\nformat is rpt\nwidth 10\nWIDTH 12\ndetail\n");
    rpaint().default_font = 3;
    EXPECT_EQ(rewrite_settings(), 1);
    EXPECT_EQ(read(), "select a from t\nformat is rpt\nwidth 12\ndefault font is 3\ndetail\n");
}

TEST_F(Groups, AddingFollowsTheSectionOrder)
{
    write(r_enq);
    // The header and detail groups exist already and are not offered again.
    EXPECT_EQ(offered_kinds(), (std::vector<std::string>{"report header", "before", "after", "footer", "report footer"}));
    EXPECT_EQ(add_command_group("footer", {}), 1);
    EXPECT_TRUE(read().ends_with("\tprint a\nfooter\n"));
    write("select a, b, c from t order by a, b, c\nformat is rpt\nbefore a b\ndetail\n");
    // Break groups are ordered by their number of fields: a goes before the existing a b, and a b
    // c goes after it.
    EXPECT_EQ(add_command_group("before", {"a"}), 1);
    EXPECT_EQ(add_command_group("before", {"a", "b", "c"}), 1);
    EXPECT_EQ(read(), "select a, b, c from t order by a, b, c\nformat is rpt\nbefore a\nbefore a b\nbefore a b c\ndetail\n");
    // The same field list a second time adds nothing and returns 0.
    EXPECT_EQ(add_command_group("before", {"a"}), 0);  // "Command Group already exists"
    std::vector<int> candidates;
    EXPECT_TRUE(break_candidates(candidates));
    // Each of the three order by fields is a candidate.
    EXPECT_EQ(candidates.size(), 3u);
}

TEST_F(Groups, RemovingTheWholeReportKeepsTheQuery)
{
    write(r_enq);
    // Groups count from 0, so this is detail: its heading and one print make the two lines.
    rpaint().current = 1;
    EXPECT_EQ(current_range_lines(), 2);
    EXPECT_EQ(remove_current_range(), 1);
    EXPECT_EQ(read(), "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\n");
    // Now everything after the format line goes, the width and margin settings included.
    rpaint().whole_report = true;
    EXPECT_EQ(remove_current_range(), 1);
    EXPECT_EQ(read(), "select a from t\nformat is rpt\n");
}

}  // namespace
}  // namespace quo::testing
