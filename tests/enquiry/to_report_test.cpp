// The list-to-report conversion in the test process: the column layout and
// the titles' re-flow by tables, and converted enquiries against their
// golden files (tests/enquiry/golden; QUO_UPDATE_TRANSCRIPTS set writes
// what a run got in their place).
#include <cstdlib>

#include "enquiry/record.h"
#include "enquiry/to_report.h"
#include "enquiry_fixture.h"

namespace quo::testing {
namespace {

class ToReport : public EnquiryFiles {
protected:
    // A column of a display width, its title as wide.
    static enq_field* column(int width, const char* title = nullptr)
    {
        enq_field* f = new_enq_node<enq_field>();
        f->name = "f";
        f->flags = sel_flag::selected;
        f->width = int16_t(width);
        if (title) {
            f->titles = new_enq_node<text_line>();
            f->titles->text = title;
        }
        f->heading_width = int16_t(title ? int(std::strlen(title)) : width);
        return f;
    }
    static std::vector<std::string> titles(const enq_field& f)
    {
        std::vector<std::string> out;
        for (const text_line* t = f.titles; t; t = t->next)
            out.push_back(t->text);
        return out;
    }
    // The enquiry read and converted.
    std::string converted(const std::string& text)
    {
        read(file("list.enq", text));
        EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
        return convert_list_to_report();
    }
    static void compare_golden(const std::string& name, const std::string& got)
    {
        const std::filesystem::path path = std::filesystem::path(QUO_SOURCE_DIR) / "tests/enquiry/golden" / name;
        if (std::getenv("QUO_UPDATE_TRANSCRIPTS")) {
            std::ofstream(path, std::ios::binary) << got;
            return;
        }
        EXPECT_EQ(got, read_bytes(path.string())) << name;
    }
};

// Columns spread over the width: the gap is the room left shared among one
// more than the columns, what is over goes to the first columns.
TEST_F(ToReport, ColumnsAreSpreadOverTheWidth)
{
    struct {
        const char* width;
        std::vector<int> widths;
        std::vector<int> columns;
    } cases[] = {
        {"", {10, 20, 10}, {1, 34, 77}},
        {"132", {60, 60}, {1, 65}},
        {"", {131}, {1}},
        {"40", {30, 30}, {1, 32}},     // wider than the report: one blank apart
        {"", {10, 10}, {37, 85}},      // one left over: the first gap is wider
        {"", {10, 10, 10}, {25, 61, 97}},  // two left over: one each after the first two
    };
    for (const auto& c : cases) {
        reset_enquiry_record();
        enquiry().report_width = c.width;
        std::vector<enq_field*> columns;
        layout() = layout_totals{};
        for (int w : c.widths) {
            columns.push_back(column(w));
            ++layout().columns;
            layout().width += w;
        }
        place_columns(columns);
        std::vector<int> got;
        for (const enq_field* f : columns)
            got.push_back(f->heading_column);
        EXPECT_EQ(got, c.columns) << c.width << " " << c.widths.size();
    }
}

TEST_F(ToReport, WideTitlesAreReflowed)
{
    enq_field* name = column(8, "customer-name");
    layout() = layout_totals{1, 13};
    reflow_wide_titles({name});
    EXPECT_EQ(titles(*name), (std::vector<std::string>{"customer", "  name"}));
    EXPECT_EQ(name->heading_width, 8);
    EXPECT_EQ(layout().width, 8);
    // A title of 45 characters on a field of 10: no line reaches 40.
    enq_field* long_title = column(10, "the total amount of the sales in this region.");
    reflow_wide_titles({long_title});
    ASSERT_GE(titles(*long_title).size(), 2u);
    for (const std::string& t : titles(*long_title))
        EXPECT_LT(t.size(), 40u) << t;
    // Given titles are never re-flowed; quotes go.
    enq_field* given = column(4, "\"Customer name\"");
    given->flags |= sel_flag::titles_given;
    unquote_titles(*given);
    reflow_wide_titles({given});
    EXPECT_EQ(titles(*given), (std::vector<std::string>{"Customer name"}));
    // More than 20 words join the last line; a word of 40 or more is cut at 39.
    std::string many;
    for (int i = 0; i < 22; ++i)
        many += "w" + std::to_string(i) + " ";
    enq_field* words = column(3, (many + std::string(45, 'x')).c_str());
    EXPECT_EQ(split_title_words(*words).size(), 20u);
    reflow_wide_titles({words});
    const std::vector<std::string> lines = titles(*words);
    EXPECT_NE(lines.back().find("w21 " + std::string(45, 'x')), std::string::npos) << lines.back();
}

// The header's date, time and page without titles at a width, and after a
// title without one.
TEST_F(ToReport, HeaderPrintsDateTimeAndPage)
{
    const std::string widths = converted("select custno from customer\nformat is lst\nreport width is 80\n");
    EXPECT_NE(widths.find("header\n\tprint today() in col 45\n\t\ttod() in col 58\n\t\t\"Pageno.\" in col 68\n"
                          "\t\tpageno() in col 76\n\tskip 1\n"),
              std::string::npos)
        << widths;
    // A title without a report width is centred on column 66; the date
    // and then the time give way to a long one, the page never does.
    struct {
        size_t width;
        const char* header;
    } cases[] = {
        {5, "\tprint \"xxxxx\" in col 64\n\t\ttoday () in col 95\n\t\ttod() in col 108\n"
            "\t\t\"Pageno.\" in col 118\n\t\tpageno() in col 126\n"},
        {57, "in col 38\n\t\ttoday () in col 95\n\t\ttod() in col 108\n\t\t\"Pageno.\" in col 118\n"},
        {58, "in col 37\n\t\ttod() in col 108\n\t\t\"Pageno.\" in col 118\n"},
        {84, "in col 24\n\t\t\"Pageno.\" in col 118\n\t\tpageno() in col 126\n"},
    };
    for (const auto& c : cases) {
        const std::string titled = converted("select custno from customer\nformat is lst\ntitle line 1 is \"" +
                                             std::string(c.width, 'x') + "\"\n");
        EXPECT_NE(titled.find(c.header), std::string::npos) << c.width << "\n" << titled;
    }
}

TEST_F(ToReport, ListEnquiriesBecomeReportPrograms)
{
    // Unique region, amt totalled and subtotalled on region: the detail is
    // printed field by field.
    compare_golden("sales_report.enq",
                   converted("select\n\tregion\n\tamt\nfrom\n\tsales\norder by region \nformat is lst\n"
                             "title line 1 is \"SALES\"\nunique region\ndisplay pic of amt is zzz9\ntotal on amt\n"
                             "subtotal on amt\n\twith breaks on region\n"));
    // A suppressed total prints as a line of its own; an array field is
    // defined once and set element by element; a page break on custname.
    compare_golden("customers_report.enq",
                   converted("select\n\tcustno\n\tcustname\n\tphones\n\tbalance\nfrom\n\tcustomer\n"
                             "format is lst\nreport width is 100\nsuppress balance\ntotal on balance\n"
                             "total on phones[1]\ntotal on phones[2]\ntotal on phones[3]\nnew page on custname\n"));
    // Unique records on region: the detail goes to region's after section,
    // with the two subtotals broken on region printed on it, and the two
    // share one before and one after section.
    compare_golden("unique_records_report.enq",
                   converted("select\n\tregion\n\tamt\n\tqty\nfrom\n\tsales\norder by region \nformat is lst\n"
                             "unique record on region\nsubtotal on amt\n\twith breaks on region\nsubtotal on qty\n"
                             "\twith breaks on region\n"));
}

}  // namespace
}  // namespace quo::testing
