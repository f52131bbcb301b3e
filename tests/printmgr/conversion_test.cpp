// Reports converted to text and HTML files, alone and several tagged, with
// and without their form feeds, and the HP PCL filter of form files.
#include <fcntl.h>

#include "pm_fixture.h"
#include "printmgr/conversion.h"

namespace quo::testing {
namespace {

class Conversion : public PrintManagerTest {
protected:
    // Converts the current list into "out" and gives back the file's bytes. The keep argument is
    // the reverse of the remove_ff field, so true stores "N". The answer 1 is no report count:
    // three tagged reports give it too.
    std::string convert(bool keep, bool html)
    {
        conversion_settings& c = pm().convert;
        c.output = (root_ / "out").string();
        copy_text(c.remove_ff, keep ? "N" : "Y");
        copy_text(c.html, html ? "Y" : "N");
        EXPECT_EQ(convert_reports(), 1);
        return read("out");
    }
    // The old list is freed first because build_report_list keeps a list whose selection has not
    // changed, and would miss reports spooled since.
    void list_all()
    {
        copy_text(pm().pattern, "?*");
        free_report_list();
        build_report_list();
    }
};

TEST_F(Conversion, TaggedReportsIntoOneTextFile)
{
    for (const char* name : {"#P1", "#P2", "#P3"})
        spool(name, 'B', name, std::string(name) + " a\n\f" + name + " b\n");
    list_all();
    report_lists().list->tag_mode = 1;
    for (int i = 0; i < 3; ++i)
        toggle_report_tag(i);
    // The spooled texts hold one form feed each, between a and b; those before #P2 and #P3 come
    // from the conversion.
    EXPECT_EQ(convert(true, false), "#P1 a\n\f#P1 b\n\f#P2 a\n\f#P2 b\n\f#P3 a\n\f#P3 b\n")
        << "the second and third report start with a form feed";
    // Between two reports nothing is put in: "#P1 b" is followed directly by "#P2 a".
    EXPECT_EQ(convert(false, false), "#P1 a\n\n#P1 b\n#P2 a\n\n#P2 b\n#P3 a\n\n#P3 b\n")
        << "without form feeds a page break is an empty line";
}

TEST_F(Conversion, OneReportAsHtml)
{
    spool("#P1", 'B', "Tom & <Jerry>", std::string("\x01\x82") + "bold" + "\x01\x80" + " a<b\n\fpage two\n\f");
    list_all();
    EXPECT_EQ(convert(true, true), "<HTML>\n<HEAD><TITLE>Tom &amp; &lt;Jerry&gt;</TITLE></HEAD>\n<BODY><PRE>\n"
                                   "<B>bold</B> a&lt;b\n<BR>\n<BR>\n<BR>\npage two\n<BR>\n<BR>\n<BR>\n"
                                   "</PRE></BODY>\n</HTML>\n");
}

TEST_F(Conversion, AnOutputThatCannotBeMadeStopsABatchRun)
{
    spool("#P1", 'B', "x", "x\n");
    list_all();
    pm().convert.output = (root_ / "no" / "such" / "dir").string();
    EXPECT_EQ(convert_reports(), -1);
    // The link's target does not exist, so a conversion that followed the link would create it.
    fs::create_symlink(root_ / "target", root_ / "link");
    pm().convert.output = (root_ / "link").string();
    EXPECT_EQ(convert_reports(), -1) << "never through a link";
    EXPECT_FALSE(fs::exists(root_ / "target"));
}

TEST_F(Conversion, ThePclFilter)
{
    const std::string e = "\x1b";
    // What the filter appends after a form's own bytes. The wide one has one sequence more,
    // (s16.66H, and 8.5 where this one has 12.
    const std::string setup = e + "*p0X" + e + "*p0Y" + e + "&l1E" + e + "&a1R" + e + "&a1C" + e + "(s0P" + e +
                              "(s12V" + e + "&k2G" + e + "&l6D";
    const std::string wide = e + "*p0X" + e + "*p0Y" + e + "&l1E" + e + "&a1R" + e + "&a1C" + e + "(s0P" + e +
                             "(s16.66H" + e + "(s8.5V" + e + "&k2G" + e + "&l6D";
    struct pcl_case {
        std::string in, out;
        bool wide;
    };
    // Twelve bytes, the count that *b12W announces. The form feed among them is data, while the
    // one the case puts after them is dropped.
    const std::string raster = "ab\fcdefghijk";
    // Not every command is removed: &l1H goes, but &l2A and (10U pass through in their place.
    const pcl_case cases[] = {
        // Two resets: the page data between them, nothing after.
        {e + "E" + "page data" + e + "E" + "more", "page data" + setup, false},
        {"one\ftwo", "onetwo" + setup, false},
        {"P\fQ", "PQ" + setup, false},
        // A raster transfer's bytes go as they are, form feed and all.
        {e + "*b12W" + raster + "\f", e + "*b12W" + raster + setup, false},
        {e + "&l1H" + "x", "x" + setup, false},
        {e + "&l2A" + "y", e + "&l2Ay" + setup, false},
        {e + "(10U" + "z", e + "(10Uz" + setup, false},
        {"w", "w" + wide, true},
    };
    for (const pcl_case& c : cases)
        EXPECT_EQ(pcl_form_bytes(c.in, c.wide), c.out);
}

}  // namespace
}  // namespace quo::testing
