// Printing a text report on a device printer: the banner page, the page
// ranges, copies, and the printer that cannot be set up.
#include <algorithm>

#include "pm_fixture.h"
#include "printmgr/printing.h"

namespace quo::testing {
namespace {

class Printing : public PrintManagerTest {
protected:
    // Spools and opens a report of six pages. A form feed parts the pages and one more follows the
    // last; spool() itself puts one before page 1.
    void SetUp() override
    {
        PrintManagerTest::SetUp();
        load_printers_list();
        std::string pages;
        for (int p = 1; p <= 6; ++p)
            pages += (p > 1 ? "\f" : "") + std::string("page ") + std::to_string(p) + "\n";
        spool("#P1", 'B', "Six pages", pages + "\f");
        ASSERT_GE(open_report("#P1", false, false), 0);
    }
    // Empties the device file first, so the text returned is that of this run alone. A from page
    // of 0 asks for the banner, and a to page of 0 prints through the last page.
    std::string print(int copies, int from, int to, const std::string& printer = "laser")
    {
        write("laser.dev", "");
        EXPECT_EQ(print_report_copies("#P1", "", printer, "", "", copies, from, to), 0);
        return read("laser.dev");
    }
};

TEST_F(Printing, TheWholeReportFromPageOne)
{
    const std::string out = print(1, 1, 0);
    EXPECT_EQ(out.substr(0, 8), "page 1\r\n") << "page 1 goes without its form feed";
    EXPECT_NE(out.find("page 6\r\n"), std::string::npos);
    // The letter p occurs once on each page, in the word "page", so its count is the number of
    // pages.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'p'), 6) << "six pages, each padded to its length";
}

TEST_F(Printing, ABannerPageFirst)
{
    const std::string out = print(1, 0, 0);
    const std::string xs(80, 'X');
    // Each banner line is 80 characters plus carriage return and line feed, 82 bytes, so three
    // lines take 246.
    EXPECT_EQ(out.substr(0, 82 * 3), xs + "\r\n" + xs + "\r\n" + xs + "\r\n");
    EXPECT_NE(out.find(std::string(20, ' ') + "Job name  : Six pages\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(20, ' ') + "File name : #P1\r\n"), std::string::npos);
    EXPECT_NE(out.find(std::string(20, ' ') + "Printed by: " + login().login_name + "\r\n"), std::string::npos);
    EXPECT_NE(out.find("Queued at : "), std::string::npos);
    EXPECT_GT(out.find("page 1\r\n"), out.find("Queued at : ")) << "the report after the banner's page";
    EXPECT_NE(out.find("page 6"), std::string::npos);
}

TEST_F(Printing, FromPageThreeToFive)
{
    const std::string out = print(1, 3, 5);
    EXPECT_EQ(out.find("page 2"), std::string::npos);
    // The first page printed loses its form feed here too, and both ends of the range are
    // included.
    EXPECT_EQ(out.substr(0, 8), "page 3\r\n");
    EXPECT_NE(out.find("page 5"), std::string::npos);
    EXPECT_EQ(out.find("page 6"), std::string::npos);
    EXPECT_EQ(out.find("XXXX"), std::string::npos) << "no banner";
}

TEST_F(Printing, CopiesAndAPrinterThatCannotBeSetUp)
{
    // The digit 6 appears once per copy, in "page 6"; starting from page 1 leaves out the banner,
    // whose date could hold another.
    const std::string out = print(2, 1, 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '6'), 2);
    // The device's directory does not exist, so the device cannot be opened. The reset drops the
    // printers loaded in SetUp, so that the new path counts.
    write("lib/printers", "laser,dev=" + (root_ / "no" / "device").string() + ",\n");
    reset_printer_state();
    write("laser.dev", "");
    EXPECT_EQ(print_report_copies("#P1", "", "laser", "", "", 2, 1, 0), -1) << "the second copy is not tried";
}

// A header's page length beyond any report's pads each page only to the
// longest page there is.
TEST_F(Printing, AHugePageLengthPadsToTheLongestPage)
{
    // Twenty nines exceed what a 64-bit integer holds, so the length has to be limited while it is
    // read. Two pages of max_page_length lines give the expected count.
    write("rep/#P2", "BHuge\n99999999999999999999,80\n\fpage 1\n\fpage 2\n");
    ASSERT_GE(open_report("#P2", false, false), 0);
    write("laser.dev", "");
    ASSERT_EQ(print_report_copies("#P2", "", "laser", "", "", 1, 1, 0), 0);
    const std::string out = read("laser.dev");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * max_page_length);
}

}  // namespace
}  // namespace quo::testing
