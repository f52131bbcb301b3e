// Report output in this process: the text spool stream and its header, the
// numbered names, the page sizes, plain files that fail midway, XML escapes
// and modes, style sheet helpers and the viewer hand-over.
#include "scratch_dir.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/textwin/screen.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process.h"
#include "engine/child_programs.h"
#include "screens/report_output.h"
#include "screens/report_statements.h"
#include "screens/xml_report.h"
#include "screens/xml_viewer.h"
#include "screens/xsl_sheets.h"

namespace quo::testing {
namespace {

// Takes reports from opening to closing and checks the files they leave, the names and modes of
// those files and the calls made to a viewer. A test builds a descriptor with make(), opens it,
// fills the line buffer, flushes it and ends the line, and then close() notes the spool name
// before closing, so that the file can be read back. ViewerTest replaces the viewer with one that
// records its calls, and LateLoadTest renders a report in a process of its own. Report state,
// environment, batch mode and clock are shared by the whole process, so SetUp sets them after the
// resets and TearDown puts them back.
class ReportOutputTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        reset_report_output_state();
        reset_report_viewer();
        report_output().current_dir = dir_.string();
        platform::set_env("REPORTDIR", dir_.c_str());
        platform::set_env("QUOXMLREPORTS", "no");
        platform::unset_env("QUODEFDEPTH");
        messages_state().batch_mode = true;
        platform::set_fixed_time(1'000'123);  // the first number tried: 12301
    }
    void TearDown() override
    {
        reset_report_output_state();
        reset_report_viewer();
        platform::set_fixed_time(0);
        platform::unset_env("REPORTDIR");
        platform::unset_env("QUOXMLREPORTS");
        messages_state().batch_mode = false;
        ScratchDirTest::TearDown();
    }
    // A report as the REPORT statement makes it.
    report_desc make(int16_t length = 0, int16_t width = 80, uint32_t flags = 0)
    {
        report_desc r;
        r.length = length;
        r.width = width;
        r.flags = flags;
        return r;
    }
    // Fills the text and attribute arrays in step, with attribute 0 standing for the report's
    // default font. Nothing is written yet: the pending flag tells flush_report_line that the
    // buffer holds a line. Column and text together must fit in the buffer.
    void put_text(report_desc& r, int column, const std::string& text, int16_t attr = 0)
    {
        report_line& l = r.buffer();
        for (size_t i = 0; i < text.size(); ++i) {
            l.text[size_t(column) + i] = text[i];
            l.attr[size_t(column) + i] = attr ? attr : r.default_font;
        }
        r.flags |= rflag::line_pending;
    }
    // A failed ASSERT_EQ leaves only this helper, and the calling test goes on. These assertions
    // also need a function that returns void.
    void line(report_desc& r, const std::string& text, int16_t attr = 0)
    {
        put_text(r, 0, text, attr);
        ASSERT_EQ(flush_report_line(r), 0);
        ASSERT_EQ(report_newlines(r, 1), 0);
    }
    void close(report_desc& r)
    {
        last_spool_ = r.spool_name;
        close_report(r);
    }
    std::string last_spool_;
};

TEST_F(ReportOutputTest, SpoolStreamCodes)
{
    // The width of 250 leaves room for a run of 200 blanks, more than one count byte can hold. A
    // count is 0x80 plus the number of repeats, so 127 is written as 0xff and the other 73 as
    // 0xc9.
    report_desc r = make(66, 250);
    ASSERT_EQ(open_report_output(r, "T"), 0);
    EXPECT_EQ(fs::path(r.spool_name).filename(), "#P12301");
    line(r, std::string(200, ' ') + "x");
    line(r, "caf\xe9 \xe9\xe9");
    line(r, "ab", rattr::bold);
    put_text(r, 0, std::string("a\x01") + "b");
    ASSERT_EQ(flush_report_line(r), 0);
    ASSERT_EQ(report_newlines(r, 1), 0);
    close(r);
    const std::string got = read_all(last_spool_);
    // The header is 'B' with the title, the length and width, a page count of ten digits, a line
    // for the form type, then 80 blanks and a form feed.
    const std::string header = "BT\n66,250\n0000000001\n\n" + std::string(80, ' ') + "\n\f";
    EXPECT_EQ(got.substr(0, header.size()), header);
    EXPECT_EQ(got.substr(header.size()),
              "\xff \xc9 x\n"                        // 127 blanks and 73 blanks
              "caf\x81\xe9 \x82\xe9\n"               // a character from 0x80 always has its count
              "\x01\x82" "ab\x01\x80\n"              // bold on, the text, the default back
              "a\x03\x01" "b\n");                    // a control character marked literal
}

TEST_F(ReportOutputTest, PageCountAndFormTypeInTheHeader)
{
    for (const auto& [pages, digits] : std::vector<std::pair<int, std::string>>{{7, "0000000007"}, {12, "0000000012"}}) {
        report_desc r = make(10);
        r.form_type = " blank first";
        ASSERT_EQ(open_report_output(r, nullptr), 0);
        // Six page ends give a count of 7, because the page still open at the close is counted
        // too.
        for (int p = 1; p < pages; ++p) {
            line(r, "x");
            ASSERT_EQ(end_report_page(r, 0), 0);
        }
        close(r);
        const std::string got = read_all(last_spool_);
        // The first 20 characters are 2 for 'B' and its newline, 6 for the size line, 10 digits
        // and 2 newlines. The second newline directly after the first shows that a form type
        // starting with a blank is left out.
        EXPECT_EQ(got.substr(0, 20), "B\n10,80\n" + digits + "\n\n") << pages;
    }
    // A form type and a title with control characters.
    report_desc r = make(10);
    // Each header field is a line of its own, so a newline inside the form type would shift the
    // fields after it. Control characters become blanks.
    r.form_type = "A4\nx";
    ASSERT_EQ(open_report_output(r, "a\tb"), 0);
    close(r);
    EXPECT_EQ(read_all(last_spool_).substr(0, 30), "Ba b\n10,80\n0000000001\nA4 x\n   ");
}

TEST_F(ReportOutputTest, PageSizesAndDepths)
{
    // With length 0 the depth comes from QUODEFDEPTH: 20 is taken, while 8 is not and gives 60. A
    // length of 66 leaves 60 lines for text, but the short lengths 5 and 4 are kept whole. A width
    // of 0 becomes 132.
    struct {
        const char* defdepth;
        int16_t length;
        int16_t depth;
    } cases[] = {{"8", 0, 60}, {"20", 0, 20}, {"", 66, 60}, {"", 5, 5}, {"", 4, 4}};
    for (const auto& c : cases) {
        // The state is reset for every row, so that no page size from the row before is carried
        // over, and the current directory is then set again.
        reset_report_output_state();
        report_output().current_dir = dir_.string();
        platform::set_env("QUODEFDEPTH", c.defdepth);
        report_desc r = make(c.length, 0);
        ASSERT_EQ(open_report_output(r, nullptr), 0);
        EXPECT_EQ(r.depth, c.depth) << c.defdepth << " " << c.length;
        EXPECT_EQ(r.width, 132);
        close(r);
    }
    platform::unset_env("QUODEFDEPTH");
}

TEST_F(ReportOutputTest, NumberedNamesSkipTakenOnesAndWrap)
{
    std::ofstream(dir_ / "#P12301") << "taken";
    report_desc a = make();
    ASSERT_EQ(open_report_output(a, nullptr), 0);
    EXPECT_EQ(fs::path(a.spool_name).filename(), "#P12302");
    close(a);
    // The first number is the last three digits of the time followed by 01, so 999 starts at
    // 99901.
    platform::set_fixed_time(999);  // 99901
    // With every number up to 99999 taken, the search goes on at 00000 and keeps five digits.
    for (int n = 99901; n <= 99999; ++n)
        std::ofstream(dir_ / ("#P" + std::to_string(n))) << "taken";
    report_desc b = make();
    ASSERT_EQ(open_report_output(b, nullptr), 0);
    EXPECT_EQ(fs::path(b.spool_name).filename(), "#P00000");
    close(b);
}

TEST_F(ReportOutputTest, AChangeOfDirectoryForgetsTheLastSpoolFile)
{
    // The print manager is offered the last spool file by its name, which
    // means nothing from another directory.
    register_reports();
    report_desc r = make();
    ASSERT_EQ(open_report_output(r, nullptr), 0);
    close(r);
    EXPECT_EQ(report_output().last_spool_name, r.spool_name);
    // change_dir moves the whole process, so the old directory is saved and put back for the tests
    // that follow. The restore uses the standard library and not change_dir, so the check after it
    // still sees the effect of the one call.
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(change_dir(dir_.string()), 1);
    fs::current_path(cwd);
    EXPECT_EQ(report_output().last_spool_name, "");
}

TEST_F(ReportOutputTest, APlainFileThatFailsKeepsTheOldOne)
{
    const fs::path target = dir_ / "out.txt";
    std::ofstream(target) << "old report\n";
    static int budget;
    budget = 10;
    // Stands in for a disk that fills up: ten bytes are accepted in all. A longer request first
    // gets a short count, as write() may return, and the next one fails with ENOSPC. The budget is
    // static because the lambda captures nothing.
    report_output().write = [](int fd, const void* data, size_t size) -> long {
        if (budget <= 0) {
            errno = ENOSPC;
            return -1;
        }
        size_t n = std::min<size_t>(size, size_t(budget));
        budget -= int(n);
        return long(::write(fd, data, n));
    };
    report_desc r = make(0, 80, rflag::text | rflag::plain_file);
    r.spool_name = target.string();
    ASSERT_EQ(open_report_output(r, nullptr), 0);
    put_text(r, 0, "first line is long enough");
    flush_report_line(r);
    // The text has 25 characters and only ten fit, so the failure must have been reported by the
    // time the line is ended. The result of the flush before it is left open, as the error may
    // show at either call.
    EXPECT_LT(report_newlines(r, 1), 0);
    close(r);
    // The old report survives because the new one is written to a temporary file and takes the
    // target's name only after a close without errors.
    EXPECT_EQ(read_all(target), "old report\n");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1) << "the temporary is gone";
    // Without a failure the new file takes the old one's place.
    report_output().write = nullptr;
    report_desc ok = make(0, 80, rflag::text | rflag::plain_file);
    ok.spool_name = target.string();
    ASSERT_EQ(open_report_output(ok, nullptr), 0);
    line(ok, "new");
    close(ok);
    EXPECT_EQ(read_all(target), "new\n");
}

// A named output that is a spool (the one a report writer fills for the
// query tool) takes the spools' mode whatever the umask; a FILE report is
// the user's own file and takes the umask's.
TEST_F(ReportOutputTest, ANamedSpoolTakesTheSpoolsModeAndAFileTheUmasks)
{
    // A spool gets 0600, or the mode in QUOSPOOLMODE, and the umask has no say. A plain file
    // starts from 0666 less the umask, so 022 gives 0644 even with QUOSPOOLMODE set to 0600.
    struct {
        uint32_t flags;
        mode_t umask;
        const char* spool_mode;
        mode_t mode;
    } cases[] = {
        {rflag::text, 0, nullptr, 0600},
        {rflag::text, 022, nullptr, 0600},
        {rflag::text, 0, "0640", 0640},
        {rflag::text | rflag::plain_file, 0, nullptr, 0666},
        {rflag::text | rflag::plain_file, 022, "0600", 0644},
        {rflag::text | rflag::plain_file, 077, nullptr, 0600},
    };
    for (const auto& c : cases) {
        const fs::path target = dir_ / "named";
        // A file left from the row before would bring its old mode along, so each row starts
        // without one.
        fs::remove(target);
        if (c.spool_mode)
            platform::set_env("QUOSPOOLMODE", c.spool_mode);
        // The umask holds for the whole process, so it is changed only around the report and
        // restored before the mode is compared.
        const mode_t saved = ::umask(c.umask);
        report_desc r = make(0, 80, c.flags);
        r.spool_name = target.string();
        ASSERT_EQ(open_report_output(r, nullptr), 0);
        line(r, "rows");
        close(r);
        ::umask(saved);
        platform::unset_env("QUOSPOOLMODE");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(c.mode))
            << std::oct << c.flags << " umask " << c.umask;
    }
}

TEST_F(ReportOutputTest, XmlModesAndEscapes)
{
    // Case does not matter in the setting, and an unknown word counts as unset, which means view.
    // Batch mode turns view into spool, since no one is there to look.
    struct {
        const char* setting;
        bool batch;
        int mode;
    } modes[] = {{nullptr, false, xml_mode_view}, {"VIEW", false, xml_mode_view_only}, {"view", true, xml_mode_spool},
                 {"printer", false, xml_mode_view}, {"No", false, xml_mode_off}, {"spool-only", false, xml_mode_spool}};
    for (const auto& m : modes) {
        if (m.setting)
            platform::set_env("QUOXMLREPORTS", m.setting);
        else
            platform::unset_env("QUOXMLREPORTS");
        messages_state().batch_mode = m.batch;
        EXPECT_EQ(get_xml_report_mode(), m.mode) << (m.setting ? m.setting : "unset");
    }
    messages_state().batch_mode = true;
    EXPECT_EQ(xml_escaped("A&B <c> \"d\""), "A&amp;B &lt;c&gt; &quot;d&quot;");
    // Bytes from 0x7f up become decimal references, so 0xe9 is written as 233.
    EXPECT_EQ(xml_escaped("\xe9\x80\xff\x7f"), "&#233;&#128;&#255;&#127;");
    // The length of 9 is given because the text contains a zero byte. Tab and newline become
    // references, while the other control characters, which XML 1.0 does not allow even as
    // references, become a blank, '|', '*' and '+'.
    EXPECT_EQ(xml_escaped(std::string("t\tn\nz\0\x19\x1b\x05", 9)), "t&#9;n&#10;z |*+");
    // Characters that cannot stand in a name become '_', and a leading digit gets one put before
    // it.
    EXPECT_EQ(xml_name("a b\"c", 39), "a_b_c");
    EXPECT_EQ(xml_name("9x", 39), "_9x");
    EXPECT_EQ(xml_name("cust-no", 39), "cust-no");
}

TEST_F(ReportOutputTest, StyleSheetHelpers)
{
    // A colour has five bits each for red, green and blue, with blue lowest. 0x4210 is 16 in all
    // three, which gives 0x80, and the full value 31 gives 0xff, where a plain multiplication by 8
    // would stop at 0xf8.
    EXPECT_EQ(colour_to_css(0x7FFF), "#ffffff");
    EXPECT_EQ(colour_to_css(0x001F), "#0000ff");
    EXPECT_EQ(colour_to_css(0x4210), "#808080");
    // A column is 1.2 ex wide: 5 gives 6.0 and 132 gives 158.4.
    EXPECT_EQ(column_to_ex(5), "6.0ex");
    EXPECT_EQ(column_to_ex(132), "158.4ex");
    // Custom sheets: named by the form type before the title, never a name
    // that leaves its folder.
    fs::create_directories(dir_ / "custom_xsl");
    std::ofstream(dir_ / "custom_xsl" / "A4.xsl") << "form";
    std::ofstream(dir_ / "custom_xsl" / "Title.xsl") << "title";
    report_desc r = make();
    // The custom folder is looked for beside the report, so the descriptor needs a spool name even
    // though no such file is opened.
    r.spool_name = (dir_ / "00001.xml").string();
    r.form_type = "A4";
    r.title = "Title";
    EXPECT_EQ(find_custom_file(r, "custom_xsl", "A4", ".xsl"), (dir_ / "custom_xsl" / "A4.xsl").string());
    // This path would lead back to the A4.xsl that exists, so it is turned down for its form and
    // not because the file is missing.
    EXPECT_EQ(find_custom_file(r, "custom_xsl", "../custom_xsl/A4", ".xsl"), "");
    platform::set_env("QUOXMLREPORTS", "spool");
    report_desc x = make(20);
    x.form_type = "A4";
    ASSERT_EQ(open_report_output(x, "Title"), 0);
    EXPECT_TRUE(x.flags & rflag::custom_sheet);
    const std::string sheet = with_extension(x.spool_name, ".xsl");
    close(x);
    // The sheet beside the report holds the text of A4.xsl, although Title.xsl would match as
    // well.
    EXPECT_EQ(read_all(sheet), "form");
}

// The viewer of the tests: every call recorded.
std::vector<std::string>& viewer_calls()
{
    // The recording lambdas capture nothing, so the calls are kept in one list that outlives a
    // test, and SetUp has to clear it.
    static std::vector<std::string> calls;
    return calls;
}

class ViewerTest : public ReportOutputTest {
protected:
    void SetUp() override
    {
        ReportOutputTest::SetUp();
        viewer_calls().clear();
        // Each function notes its call and then returns 0 through the comma operator, which tells
        // the report code that the viewer did its part.
        report_viewer() = xml_viewer{
            [](const char*, int pages) { return viewer_calls().push_back("start " + std::to_string(pages)), 0; },
            [](const char*, int pages, int refresh) {
                return viewer_calls().push_back("pages " + std::to_string(pages) + " " + std::to_string(refresh)), 0;
            },
            [](const char*) { return viewer_calls().push_back("end"), 0; }};
        // The base fixture turns batch mode on, and in batch mode a setting of view would only
        // spool.
        messages_state().batch_mode = false;
    }
    void page(report_desc& r, const std::string& text)
    {
        line(r, text);
        ASSERT_EQ(end_report_page(r, 0), 0);
    }
};

TEST_F(ViewerTest, OnePageStartsTheViewerAtTheClose)
{
    platform::set_env("QUOXMLREPORTS", "view");
    report_desc r = make(20);
    ASSERT_EQ(open_report_output(r, "V"), 0);
    EXPECT_TRUE(r.flags & rflag::viewed);
    EXPECT_TRUE(r.flags & rflag::remove_after_view);
    line(r, "only page");
    EXPECT_TRUE(viewer_calls().empty());
    // The name is kept before the close, which removes both the report and its sheet in this mode.
    const std::string xml = r.spool_name;
    close(r);
    // With one page there is no page break to start the viewer earlier, so the close makes all
    // three calls. The last number is 1 in this final refresh and 0 in one made while the report
    // is still being written.
    EXPECT_EQ(viewer_calls(), (std::vector<std::string>{"start 1", "pages 1 1", "end"}));
    // View only: the report and its style sheet are gone.
    EXPECT_FALSE(fs::exists(xml));
    EXPECT_FALSE(fs::exists(with_extension(xml, ".xsl")));
}

TEST_F(ViewerTest, RefreshesAtMostEveryTenSeconds)
{
    platform::unset_env("QUOXMLREPORTS");
    report_desc r = make(20);
    ASSERT_EQ(open_report_output(r, "V"), 0);
    EXPECT_FALSE(r.flags & rflag::remove_after_view);
    page(r, "one");
    page(r, "two");  // the break written: the first page is complete
    EXPECT_EQ(viewer_calls(), (std::vector<std::string>{"start 2"}));
    // Four more pages bring the count from 2 to 6. The clock moves 3, 6, 9 and 12 seconds past the
    // start, and only the last step is beyond ten.
    for (int s = 3; s <= 12; s += 3) {
        platform::set_fixed_time(1'000'123 + s);
        page(r, "more");
    }
    // 3, 6 and 9 seconds after the start: nothing; 12: one refresh.
    EXPECT_EQ(viewer_calls(), (std::vector<std::string>{"start 2", "pages 6 0"}));
    const std::string xml = r.spool_name;
    close(r);
    EXPECT_EQ(viewer_calls().back(), "end");
    EXPECT_TRUE(fs::exists(xml));
    // Only one report at a time is viewed.
    report_desc a = make(20), b = make(20);
    ASSERT_EQ(open_report_output(a, "A"), 0);
    ASSERT_EQ(open_report_output(b, "B"), 0);
    EXPECT_TRUE(a.flags & rflag::viewed);
    EXPECT_FALSE(b.flags & rflag::viewed);
    close(b);
    close(a);
}

TEST_F(ViewerTest, TheSystemViewerWritesHtml)
{
    // This puts the built-in viewer back in place of the recording one. The spool setting keeps
    // the close from showing anything, and the page is then rendered by a direct call.
    reset_report_viewer();
    platform::set_env("QUOXMLREPORTS", "spool");
    report_desc r = make(20);
    ASSERT_EQ(open_report_output(r, "H"), 0);
    line(r, "shown <here>");
    close(r);
    std::string html, error;
    ASSERT_EQ(render_report_html(last_spool_, html, error), 0) << error;
    EXPECT_NE(html.find("<pre>"), std::string::npos) << html;
    EXPECT_NE(html.find("shown &lt;here&gt;"), std::string::npos) << html;
}

// Without a window of the program's own the page goes to the desktop's
// opener; one that cannot be started is named.
TEST_F(ViewerTest, AnOpenerThatCannotStartIsNamed)
{
    reset_report_viewer();
    // The path does not exist, so starting it fails with errno 2, which is ENOENT.
    platform::set_document_opener("/nonexistent/quo-opener");
    platform::set_env("QUOXMLREPORTS", "view");
    messages_state().messages_to_stderr = true;
    ::testing::internal::CaptureStderr();
    report_desc r = make(20);
    ASSERT_EQ(open_report_output(r, "V"), 0);
    line(r, "one");
    close(r);
    // The capture ends after the close, because a report of one page is handed to the viewer only
    // then.
    const std::string said = ::testing::internal::GetCapturedStderr();
    messages_state().messages_to_stderr = false;
    platform::set_document_opener("");
    EXPECT_NE(said.find("Can't start the report viewer '/nonexistent/quo-opener' (errno=2)"), std::string::npos)
        << said;
}

bool loaded(const char* soname)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process; without it the
    // question itself would load the library. A handle obtained this way still counts as a
    // reference, so it is closed again.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// libxml2 and libxslt are loaded at the first report turned into HTML,
// not with the program: checked in a fresh process of this test alone.
class LateLoadTest : public ViewerTest {
protected:
    // Runs in the child process and never returns. It exits with 2 if the report cannot be opened,
    // 1 if a check fails and 0 if all hold. _Exit skips destructors and exit handlers.
    [[noreturn]] void render_once()
    {
        platform::set_env("QUOXMLREPORTS", "spool");
        report_desc r = make(20);
        if (open_report_output(r, "L") != 0)
            std::_Exit(2);
        line(r, "loaded late");
        close(r);
        // The report has been written and closed by now, so this also shows that spooling needs
        // neither library. One library loaded is enough to fail here, while both must be present
        // after rendering.
        const bool before = loaded("libxml2.so.2") || loaded("libxslt.so.1");
        std::string html, error;
        const int rc = render_report_html(last_spool_, html, error);
        const bool after = loaded("libxml2.so.2") && loaded("libxslt.so.1");
        std::fprintf(stderr, "before %d rc %d after %d %s\n", before, rc, after, error.c_str());
        std::_Exit(!before && rc == 0 && after && html.find("loaded late") != std::string::npos ? 0 : 1);
    }
};

TEST_F(LateLoadTest, TheXmlLibrariesLoadAtTheFirstReportTurnedIntoHtml)
{
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // the libraries that earlier tests in this process had loaded, and the first check would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(render_once(), ::testing::ExitedWithCode(0), "");
}

// A library or function that is missing is named in the message, and the
// two sonames the viewer uses resolve everything it calls.
TEST(XmlLibraries, MissingLibrariesAndFunctionsAreNamed)
{
    struct row {
        const char* xml;
        const char* xslt;
        std::string message;
    };
    // The rows cover both libraries present, each one missing in turn, and a library that loads
    // but lacks the function. libc and libxml2 serve for the last case, as they can be loaded but
    // do not hold the function asked for.
    const row rows[] = {
        {"libxml2.so.2", "libxslt.so.1", ""},
        {"libquo-none.so.9", "libxslt.so.1", "Can't load 'libquo-none.so.9' ("},
        {"libxml2.so.2", "libquo-none.so.9", "Can't load 'libquo-none.so.9' ("},
        {"libc.so.6", "libxslt.so.1", "Can't find 'xmlSetGenericErrorFunc' in 'libc.so.6'"},
        {"libxml2.so.2", "libxml2.so.2", "Can't find 'xsltSetGenericErrorFunc' in 'libxml2.so.2'"},
    };
    for (const row& r : rows) {
        // Only the start of a message is compared, because the text after the bracket comes from
        // the system's loader and varies.
        const std::string message = try_xml_libraries(r.xml, r.xslt);
        if (r.message.empty())
            EXPECT_EQ(message, "") << r.xml << " " << r.xslt;
        else
            EXPECT_EQ(message.substr(0, r.message.size()), r.message) << message;
    }
}

}  // namespace
}  // namespace quo::testing
