// Display and report statements: the display and print records, the COLOUR
// clause, BOX, CLEAR, REFRESH, MESSAGE and ACKNOWLEDGE, the report records
// and the ops of REPORT, PRINT, SKIP, NEED, PAGE and REPORT SECTION. Each
// case compiles a small program and reads back the records it made.
#include <cstring>
#include <vector>

#include "compile_fixture.h"
#include "base/type_word.h"
#include "compiler/display.h"

namespace quo::testing {
namespace {

using D = display_record;
using R = report_record;

// Compiles a body of statements inside one main procedure and walks from the table header to the
// ops and records it produced. The path is header, main unit, detail chain, op, then the record
// the op points to; links are 24-bit offsets into the code area, with 0 for none. Tests pick ops
// by opcode with main_ops() and look up messages as substrings of the diagnostics, so a case can
// pass with further messages present.
class DisplayReportTest : public CompileTest {
protected:
    uint32_t main_unit() const { return u24_at(code(), op_table_header::main_unit); }
    std::vector<uint32_t> ops_of(uint32_t chain) const
    {
        std::vector<uint32_t> out;
        // Reads the link of the current op before moving on, and yields an empty list for a chain
        // offset of 0.
        for (uint32_t op = chain; op; op = u24_at(code_at(op), op_record::next))
            out.push_back(op);
        return out;
    }
    // The main unit's ops with one opcode, in order.
    std::vector<uint32_t> main_ops(int opcode) const
    {
        std::vector<uint32_t> out;
        // Program order is kept, so an index into the result matches the order of the statements,
        // or of the items within them, in the source.
        for (uint32_t op : ops_of(u24_at(code_at(main_unit()), proc_header::detail_chain)))
            if (code_at(op)[op_record::opcode] == opcode)
                out.push_back(op);
        return out;
    }
    // Display and print ops both hold the 24-bit offset of their item record at byte 4, so one
    // accessor serves both.
    const uint8_t* item(uint32_t op) const { return code_at(u24_at(code_at(op), 4)); }
    uint16_t attributes(uint32_t op) const { return u16_at(item(op), D::attributes); }
    bool said(const char* text) const { return diag_text().find(text) != std::string::npos; }
    const char* text_at(uint32_t off) const { return reinterpret_cast<const char*>(code_at(off)); }
    uint32_t report_named(const char* name) const
    {
        // An unnamed report has name offset 0. That is tested before the comparison, since
        // text_at(0) would read the table header as a string.
        for (uint32_t r = u24_at(code(), op_table_header::first_report); r; r = u24_at(code_at(r), R::next))
            if (u24_at(code_at(r), R::name) && !std::strcmp(text_at(u24_at(code_at(r), R::name)), name))
                return r;
        return 0;
    }
    // A program of one procedure around the statements.
    bool compile_main(const std::string& body, const std::string& globals = "define amt pic s9(2).99\n")
    {
        // The globals precede the procedure, so a test can replace the default amt or put whole
        // procedures there. Statements in the body need their own newline, because "end" is
        // appended directly.
        return compile(globals + "procedure main\n" + body + "end\n");
    }
};

TEST_F(DisplayReportTest, DisplayItemsAndTheirRecords)
{
    // The result is not asserted, as the second DISPLAY is meant to be faulty. The three items are
    // 'x' and amt from the first statement and amt from the second.
    compile_main("display 'x' @ 1,1 centre-coordinate amt colour red tag 7\ndisplay amt\n");
    std::vector<uint32_t> items = main_ops(op_display_item);
    ASSERT_EQ(items.size(), 3u) << diag_text();
    // The text literal is a text item of kind 'D', in an 18-byte record.
    const uint8_t* first = item(items[0]);
    EXPECT_EQ(code_at(u24_at(first, D::value))[op_record::opcode], op_push_text_item);
    // A literal coordinate is stored as its number, here row 1.
    EXPECT_EQ(u24_at(first, D::row), 1u);
    // Justification is a value inside a group of bits, so it is masked and compared rather than
    // tested as a single flag.
    EXPECT_EQ(u16_at(first, D::attributes) & D::attr_justify_mask, D::attr_centre_coordinate);
    EXPECT_FALSE(u16_at(first, D::attributes) & D::attr_long);
    // The second item takes no position; COLOUR and TAG make it long.
    const uint8_t* second = item(items[1]);
    EXPECT_EQ(u24_at(second, D::row), 0u);
    EXPECT_TRUE(u16_at(second, D::attributes) & D::attr_long);
    EXPECT_EQ(u16_at(second, D::tag), 7);
    EXPECT_NE(u24_at(second, D::colour_fg), 0u);
    // The item's value leads to a push op, whose bytes from 9 on hold the field's offset. The item
    // must carry the same type word as that field.
    EXPECT_EQ(u16_at(second, D::type_word), u16_at(code_at(u24_at(code_at(u24_at(second, D::value)), 9)), op_field::type_word));
    // One place for the sign, two digits, the point and two decimals: 1 + 2 + 1 + 2 = 6.
    EXPECT_EQ(second[D::width], 6);  // s99.99
    // A DISPLAY without "@" in its first item.
    EXPECT_TRUE(said("Row/Column coordinates are mandatory")) << diag_text();
}

TEST_F(DisplayReportTest, DisplayClauseErrors)
{
    // Each pair is a body and a message it must cause; amt is numeric and signed with two decimals
    // throughout. The PRINT cases include a REPORT because printing without one is an error of its
    // own.
    const std::pair<const char*, const char*> cases[] = {
        {"display amt @ 1,1 blank-when-zero pic zz9\n", "Duplicate or incompatible clause"},
        {"display 'a' @ 1,1 blank-when-zero\n", "Field must be numeric"},
        {"display amt @ 1,1 colour 5\n", "Not a valid color"},
        {"display amt @ 1,1 colour 0 on 0\n", "Foreground/Background colors are the same"},
        {"display amt @ 1,1 font 3\n", "Duplicate or incompatible clause"},
        {"display amt @ 1,1 title 'x' column-title 'y'\n", "Clause ignored"},
        {"display amt @ 1,1 col 5\n", "Invalid clause"},
        {"display amt @ 0,1\n", "Row/Column is invalid or out of range"},
        {"display amt @ 1,1 pic x(5)\n", "PICTURE not compatible with field/expression"},
        {"print amt title 'x'\nreport\n", "Duplicate or incompatible clause"},
        {"print amt point 10\nreport\n", "Clause not implemented"},
        {"print amt font 16\nreport\n", "Numeric value invalid or out of range"},
        {"print amt font x\nreport\n", "Numeric-literal expected"},
    };
    for (const auto& [body, message] : cases) {
        // SetUp is run again by hand so that a case does not lean on what the one before left in
        // the compiler.
        SetUp();
        compile_main(body);
        EXPECT_TRUE(said(message)) << body << diag_text();
    }
    SetUp();
    // Equal foreground and background are accepted for BOX, although the same colours are an error
    // for DISPLAY above.
    compile_main("box @ 1,1 to @ 5,5 colour 0 on 0\n");
    EXPECT_EQ(errors(), 0) << diag_text();
}

TEST_F(DisplayReportTest, BlankWhenZeroPictures)
{
    // The first two cases share a type and differ only in the two switches. Both pictures are six
    // characters long, for two digits, two decimals, a sign and a point; the third type is
    // unsigned with three digits, giving "zzz".
    const struct {
        uint16_t type_word;
        bool zero, decimals;
        const char* picture;
    } cases[] = {
        {make_type_word(tw_integer, 2, 2, true), true, true, "--ztzz"},
        {make_type_word(tw_integer, 2, 2, true), false, false, "--9.99"},
        {make_type_word(tw_integer, 3, 0, false), true, false, "zzz"},
    };
    for (const auto& c : cases) {
        reset_areas();
        // Room for the header is taken first, as in a real table, so the picture text cannot land
        // at offset 0.
        alloc_code(op_table_header::size);
        EXPECT_STREQ(text_at(blank_zero_picture(c.type_word, c.zero, c.decimals)), c.picture);
    }
}

TEST_F(DisplayReportTest, PrintItemsEndTheLineAtTheLast)
{
    // The three statements give 3 + 2 + 1 = 6 items. Only the last item of the first statement
    // ends its line; the other two statements suppress it, one with the hyphenated clause and one
    // with it written as separate words.
    compile_main("report\nprint amt 'b' 'c'\nprint amt 'b' no-new-line\nprint 'a' no new-line\n");
    std::vector<uint32_t> items = main_ops(op_print_line);
    ASSERT_EQ(items.size(), 6u) << diag_text();
    const bool ends[] = {false, false, true, false, false, false};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(bool(attributes(items[i]) & D::attr_end_line), ends[i]) << i;
        // PRINT items use the long record even without clauses, unlike the plain DISPLAY literal,
        // which gets the short one.
        EXPECT_TRUE(attributes(items[i]) & D::attr_long);
    }
    // A text literal of PRINT is a text item of kind 'P'.
    uint32_t value = u24_at(item(items[1]), D::value);
    ASSERT_EQ(code_at(value)[op_record::opcode], op_push_text_item);
    // The push op holds an entry number, not an offset; multiplying by the entry size finds the
    // entry in the separate text item area.
    uint16_t number = u16_at(code_at(value), op_args::text_item::item);
    EXPECT_EQ(areas().text_items[number * text_item_entry::size + text_item_entry::kind], 'P');
    EXPECT_EQ(errors(), 0) << diag_text();
}

TEST_F(DisplayReportTest, PrintOnAndSectionFollowTheLastItem)
{
    // ON and SECTION are written after 'x' but must reach back to amt, the item before it. In the
    // second PRINT an expression follows ON, which is the error expected at the end.
    compile_main("report name r full-xml\nprint amt 'x' on r section 'lines'\nprint amt on r 'b'\n");
    std::vector<uint32_t> items = main_ops(op_print_line);
    ASSERT_GE(items.size(), 2u);
    uint32_t r = report_named("r");
    ASSERT_NE(r, 0u);
    EXPECT_EQ(u24_at(code_at(items[0]), op_args::print_line::report), r);
    EXPECT_EQ(u24_at(code_at(items[1]), op_args::print_line::report), r);
    EXPECT_NE(u24_at(item(items[0]), D::section), 0u);
    // Equal offsets show that both items point to one section record instead of having a copy
    // each.
    EXPECT_EQ(u24_at(item(items[0]), D::section), u24_at(item(items[1]), D::section));
    EXPECT_TRUE(said("No further expressions can be printed")) << diag_text();
}

TEST_F(DisplayReportTest, ReportRecordsAndTheirNumbers)
{
    // The first PRINT names a report that is defined two statements later, so its op has to end up
    // with a record whose REPORT had not been read yet. The header procedure hdr is supplied
    // through the globals.
    compile_main("print amt on late\nreport 'Sales' length 0 width 80 form 'A4' header hdr no-xml\n"
                 "report name late length 60 depth 40 margin 2 default font 3 direct to 'office'\n",
                 "define amt pic 9(3)\nprocedure hdr\nprint 'h'\nend\n");
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_EQ(u16_at(code(), op_table_header::report_count), 2);
    std::vector<uint32_t> reports = main_ops(op_report);
    ASSERT_EQ(reports.size(), 2u);
    const uint8_t* unnamed = code_at(u24_at(code_at(reports[0]), op_args::report::record));
    EXPECT_EQ(u16_at(unnamed, R::number), 0);
    // LENGTH 0 is stored as the no-limit value, not as 0.
    EXPECT_EQ(u24_at(unnamed, R::length), report_no_limit);
    EXPECT_EQ(u24_at(unnamed, R::width), 80u);
    // Comparing the whole word also proves that no other flag was set by the remaining clauses.
    EXPECT_EQ(u16_at(unnamed, R::flags), report_flag::no_xml);
    EXPECT_NE(u24_at(unnamed, R::header_unit), 0u);
    EXPECT_NE(u24_at(unnamed, R::title), 0u);
    uint32_t late = report_named("late");
    EXPECT_EQ(u24_at(code_at(reports[1]), op_args::report::record), late);
    // The report named late has number 1 and the unnamed one 0, even though the PRINT mentions
    // late first.
    EXPECT_EQ(u16_at(code_at(late), R::number), 1);
    EXPECT_EQ(u16_at(code_at(late), R::flags), report_flag::direct);
    EXPECT_EQ(u24_at(code_at(late), R::depth), 40u);
    EXPECT_EQ(u24_at(code_at(late), R::default_font), 3u);
    // The early PRINT and the later REPORT must agree on the same record.
    EXPECT_EQ(u24_at(code_at(main_ops(op_print_line)[0]), op_args::print_line::report), late);
}

TEST_F(DisplayReportTest, ReportDefinitionErrors)
{
    // The order of statements decides some messages. With REPORT first, a PRINT is checked at
    // once: row 67 is beyond length 66, and amt, six wide, would run from column 78 to 83 on a
    // width of 80. With PRINT first the bounds are not known yet, so the complaint about row 70
    // speaks of previous PRINT statements.
    const std::pair<const char*, const char*> cases[] = {
        {"report length 60 depth 66\n", "DEPTH cannot be greater than report LENGTH"},
        {"report full-page length 66 width 132\n", "FULL-PAGE only valid for named reports"},
        {"report name r full-page length 66\n", "FULL-PAGE REPORT requires WIDTH and LENGTH"},
        {"report no-xml full-xml\n", "Duplicate or incompatible clause"},
        {"report to-screen file 'x'\n", "Duplicate or incompatible clause"},
        {"report name r\nreport name r\n", "REPORT NAME already defined"},
        {"report bold\n", "Invalid clause"},
        {"report default size 3\n", "Syntax error"},
        {"print amt on nosuch\nreport\n", "REPORT referenced but not defined"},
        {"print amt\n", "Report statements used without REPORT definition"},
        {"report\nprint @ 5,1 amt\n", "@ coordinates only valid for named FULL-PAGE reports"},
        {"report name r\nprint @ 5,1 amt on r\n", "@ coordinates only valid for named FULL-PAGE reports"},
        {"print @ 70,1 amt on r\nreport name r full-page length 66 width 80\n",
         "Previous PRINT statement/s exceeded report bounds"},
        {"print @ 70,1 amt on r\nreport name r length 66 width 80\n", "Previous PRINT statements used @ coordinates"},
        {"report name r full-page length 66 width 80\nprint @ 67,1 amt on r\n", "PRINTing outside report bounds"},
        {"report name r full-page length 66 width 80\nprint @ 1,78 amt on r\n", "PRINTing outside report bounds"},
        {"report section 'a' on r\nreport name r full-xml\n", "Report must be FULL-XML"},
        {"skip to\nreport\n", "Numeric-literal expected"},
        {"skip 0\nreport\n", "Numeric value invalid or out of range"},
        {"page sideways\nreport\n", "Invalid clause"},
    };
    for (const auto& [body, message] : cases) {
        // A fresh start matters here in particular, since many bodies define a report called r and
        // a second definition is itself an error.
        SetUp();
        compile_main(body);
        EXPECT_TRUE(said(message)) << body << diag_text();
    }
}

TEST_F(DisplayReportTest, SkipNeedPageSectionAndSettings)
{
    compile_main("report name r full-xml\nskip\nskip to line 5 on r\nskip 3 lines\nneed 4 on r\npage no-header no-footer\n"
                 "report section 'a/b' hidden style-class 'c' on r\nreport section finish on r\nreport finish on r\n"
                 "set default font = 3 on r\n");
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t r = report_named("r");
    std::vector<uint32_t> skips = main_ops(op_skip);
    ASSERT_EQ(skips.size(), 3u);
    // SKIP without a number counts as 1.
    EXPECT_EQ(u24_at(code_at(skips[0]), op_args::skip::count), 1u);
    // TO LINE uses the same count slot as a plain SKIP, so 5 here is a line number; to_line is
    // what tells the two apart.
    EXPECT_EQ(u16_at(code_at(skips[1]), op_args::skip::to_line), 1);
    EXPECT_EQ(u24_at(code_at(skips[1]), op_args::skip::count), 5u);
    EXPECT_EQ(u24_at(code_at(skips[1]), op_args::skip::report), r);
    EXPECT_EQ(u24_at(code_at(skips[2]), op_args::skip::count), 3u);
    uint32_t need = main_ops(op_need)[0];
    EXPECT_EQ(u24_at(code_at(need), op_args::need::count), 4u);
    EXPECT_EQ(u24_at(code_at(need), op_args::need::report), r);
    // Both clauses must be present together in one word, whatever their order in the source.
    EXPECT_EQ(u16_at(code_at(main_ops(op_page)[0]), op_args::page::flags), page_no_footer | page_no_header);
    std::vector<uint32_t> sections = main_ops(op_report_section);
    ASSERT_EQ(sections.size(), 2u);
    const uint8_t* section = code_at(u24_at(code_at(sections[0]), op_args::report_section::section));
    // The exact comparison covers HIDDEN and STYLE-CLASS and leaves no room for an extra flag.
    EXPECT_EQ(u16_at(section, report_section_record::flags),
              report_section_record::flag_hidden | report_section_record::flag_style_class);
    // SECTION FINISH uses the same op as opening a section. A section offset of 0 marks it, while
    // the report is still recorded.
    EXPECT_EQ(u24_at(code_at(sections[1]), op_args::report_section::section), 0u);
    EXPECT_EQ(u24_at(code_at(sections[1]), op_args::report_section::report), r);
    EXPECT_EQ(u24_at(code_at(main_ops(op_report_finish)[0]), op_args::report_finish::report), r);
    uint32_t setting = main_ops(op_report_setting)[0];
    EXPECT_EQ(u16_at(code_at(setting), op_args::report_setting::kind), 1);
    EXPECT_EQ(u24_at(code_at(setting), op_args::report_setting::report), r);
}

TEST_F(DisplayReportTest, ReportOnErrorRunsInline)
{
    compile_main("report file 'x' on error\nset amt = 1\nelse\nset amt = 2\nend-on\nset amt = 3\n");
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t op = main_ops(op_report)[0];
    // error_end is the op that closes the error branch. Because there is an ELSE, that op is a
    // jump which keeps a failed open from running the ELSE statements too.
    uint32_t end = u24_at(code_at(op), op_args::report::error_end);
    ASSERT_NE(end, 0u);
    EXPECT_EQ(code_at(end)[op_record::opcode], op_jump);
    // The jump ends after the ELSE statement; the last SET follows it.
    uint32_t after = u24_at(code_at(end), op_args::jump::target);
    EXPECT_EQ(code_at(after)[op_record::opcode], op_assign);
    EXPECT_EQ(code_at(u24_at(code_at(after), op_record::next))[op_record::opcode], op_assign);
}

TEST_F(DisplayReportTest, ClearBoxMessageAndAcknowledge)
{
    // Some statements are wrong on purpose: CLEAR 5 TO 3 runs backwards, and the SET after ABORT
    // cannot be reached. The ops of the other statements are still expected.
    compile_main("clear data\nclear 5\nclear 5 to 3\nbox @ 1,1 to @ 5,10 double title 'T'\nbox-character 65 @ 2,3\n"
                 "message 'a' no-bell amt\npause\nmessage 'b'\npause\nacknowledge 'x' prompt 'ok'\nabort 'stop'\n"
                 "set amt = 1\n");
    std::vector<uint32_t> clears = main_ops(op_clear);
    // The faulty CLEAR still leaves an op, hence three and not two.
    ASSERT_EQ(clears.size(), 3u);
    // CLEAR DATA names no area, so its first offset is 0. A single line, as in CLEAR 5, is stored
    // as an area whose two ends are both row 5.
    EXPECT_EQ(u24_at(code_at(clears[0]), op_args::clear::first), 0u);
    const uint8_t* first = code_at(u24_at(code_at(clears[1]), op_args::clear::first));
    const uint8_t* second = code_at(u24_at(code_at(clears[1]), op_args::clear::second));
    EXPECT_EQ(u24_at(first, area_record::row), 5u);
    EXPECT_EQ(u24_at(second, area_record::row), 5u);
    EXPECT_TRUE(said("Numeric value invalid or out of range")) << diag_text();
    uint32_t box = main_ops(op_box)[0];
    EXPECT_EQ(code_at(box)[op_args::box::flags], 1);
    EXPECT_EQ(u24_at(code_at(u24_at(code_at(box), op_args::box::record)), box_record::row2), 5u);
    uint32_t ch = main_ops(op_box_character)[0];
    // The source gives the character first, but the operands are stored with the column second and
    // the character third.
    EXPECT_EQ(u24_at(code_at(ch), op_args::three_operands::third), 65u);
    EXPECT_EQ(u24_at(code_at(ch), op_args::three_operands::second), 3u);
    std::vector<uint32_t> messages = main_ops(op_message);
    ASSERT_EQ(messages.size(), 2u);
    // The messages differ in NO-BELL, which gives mode 2 against 0; both are followed by PAUSE.
    EXPECT_EQ(u16_at(code_at(messages[0]), op_args::message::mode), 2);
    EXPECT_EQ(u16_at(code_at(messages[1]), op_args::message::mode), 0);
    // A PAUSE straight after a MESSAGE leaves no op of its own.
    EXPECT_TRUE(main_ops(op_pause).empty());
    uint32_t part = u24_at(code_at(messages[0]), op_args::message::text);
    // The text is a chain of parts, here 'a' and then amt, so the first part must have a successor
    // even though a clause stood between them.
    EXPECT_NE(u24_at(code_at(part), message_part::next), 0u);
    uint32_t ack = main_ops(op_acknowledge)[0];
    EXPECT_NE(u24_at(code_at(ack), op_args::acknowledge::prompt), 0u);
    EXPECT_NE(u24_at(code_at(ack), op_args::acknowledge::text), 0u);
    EXPECT_TRUE(said("No path to statement")) << diag_text();
}

TEST_F(DisplayReportTest, RefreshOfAFieldNeverAccepted)
{
    compile_main("refresh amt\nrefresh data\n");
    // No statement in this program ACCEPTs amt, and that alone brings the message.
    EXPECT_TRUE(said("REFRESHed field not ACCEPTed - 'amt'")) << diag_text();
    // The second compile runs without a new SetUp; it looks for a different message, so text kept
    // from the first could not satisfy it.
    compile_main("acknowledge 'a' no bell\n");
    EXPECT_TRUE(said("Duplicate or incompatible clause")) << diag_text();
}

}  // namespace
}  // namespace quo::testing
