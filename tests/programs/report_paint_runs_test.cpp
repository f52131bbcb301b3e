// Whole sessions of the report painter: quor_pnt_scripted over an enquiry
// file or a 4GL source in a scratch installation with the fixture
// dictionary, the file compared byte for byte afterwards; the programs it
// starts are stand-ins of bin/ that record their arguments.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "embedded_runs.h"

namespace quo::testing {
namespace {

fs::path paint_dir() { return fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "paint"; }

class ReportPaintRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty()) return;
        fs::copy_file(fs::path(bin_) / "quor_pnt.hlp", root_ / "bin" / "quor_pnt.hlp");
        make_dictionary("dict", {object_row("customer", 1, 58, 'T', "dcust"), field_row("custno", 1, 0x20C0, 'N', 4),
                                 field_row("custname", 2, 30, 'A', 30), record_row(1, 1, 0), record_row(1, 2, 4)});
    }

    int paint(std::vector<std::string> args, const std::string& steps)
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        std::vector<std::string> all{"--snap-waits", "--steps", (root_ / "run.steps").string(), "--transcript",
                                     (root_ / "transcript.txt").string(), "--"};
        all.insert(all.end(), args.begin(), args.end());
        const int status = run_program("quor_pnt_scripted", all, out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    bool shown(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    void write_bytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // Work files left in the scratch root (the temporary directory).
    bool leftovers()
    {
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("R1", 0) == 0 || name.rfind("R2", 0) == 0 || name.rfind("quo", 0) == 0) return true;
        }
        return false;
    }
    // The recorder in place of a program of bin/.
    void fake(const std::string& program)
    {
        const fs::path recorder = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "recorder";
        fs::remove(root_ / "bin" / program);
        fs::copy_file(recorder, root_ / "bin" / program);
    }
    std::vector<std::string> recorded()
    {
        const std::string text = read_all(root_ / "recorded.txt");
        std::vector<std::string> args;
        for (size_t from = 0; from < text.size();) {
            const size_t end = text.find('\0', from);
            args.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return args;
    }

    std::string transcript;
};

const char* const r_enq = "select a from t\nformat is rpt\nwidth 132\nmargin 5\nheader\n\tprint 'T'\ndetail\n\tprint a\n";

TEST_F(ReportPaintRuns, SettingsAreRewritten)
{
    write_bytes("r.enq", r_enq);
    ASSERT_EQ(paint({"r.enq"}, "snap list\nclick Others\nline 0\nkey enter\nkey enter\nline 8\nkey enter\nsnap settings\nclick Accept\nkey home\n"), 0)
        << out << transcript;
    EXPECT_TRUE(shown("SECTIONS IN FILE")) << transcript;
    EXPECT_EQ(read_all(root_ / "r.enq"), "select a from t\nformat is rpt\nmargin 8\nheader\n\tprint 'T'\ndetail\n\tprint a\n")
        << transcript;
    EXPECT_FALSE(leftovers());
}

// The session of the issue on a 4GL source: the painted source is the
// expected one byte for byte, compiles, and its report is the expected one.
TEST_F(ReportPaintRuns, AProcedureIsPainted)
{
    fs::copy_file(paint_dir() / "sales.spl", root_ / "sales.spl");
    ASSERT_EQ(paint({"sales.spl"}, read_all(paint_dir() / "sales.steps")), 0) << out << transcript;
    EXPECT_EQ(read_all(root_ / "sales.spl"), read_all(paint_dir() / "sales.expected.spl"));
    EXPECT_FALSE(leftovers());
    ASSERT_EQ(run({"-ln", "sales.spl"}, out), 0) << out;
    ASSERT_EQ(run_program("quospl", {"-b", "sales"}, out), 0) << out;
    EXPECT_EQ(read_all(root_ / "sales.txt"), read_all(paint_dir() / "sales.expected.txt"));
}

}  // namespace
}  // namespace quo::testing
