// The reader of reports: the text spool header and the XML report's
// information block, lines and their codes, pages by form feeds and by
// count, the printed mark, and the lines as text and HTML.
#include "pm_fixture.h"

namespace quo::testing {
namespace {

using Reader = PrintManagerTest;

// Builds report lines out of control codes. A code above 127 keeps its bits when narrowed to char,
// a 0 stays inside the string instead of ending it, and a letter after a code cannot be drawn into
// a hex escape, as it would be in "\x83ab".
std::string bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += char(c);
    return s;
}

// Copies line_length bytes instead of stopping at a terminator, so control codes and zero bytes
// take part in the comparison. The copy also outlasts the next read_spool_line, which changes the
// same state.
std::string line_text_of(const open_report_state& r)
{
    return std::string(reinterpret_cast<const char*>(r.line), size_t(r.line_length));
}

TEST_F(Reader, TextHeaders)
{
    struct header_case {
        std::string header;
        int16_t status;
        std::string title, form;
        int length, width, pages, room;
        bool ff_paging;
    };
    // A header that holds this line of 80 blanks has an access_room of 80; one that ends sooner
    // has 0.
    const std::string blanks(80, ' ');
    const header_case cases[] = {
        // A header of two lines whose third begins with a form feed.
        {"Pmonthly sales\n66,132\n\fpage one\n", 1, "monthly sales", "<none>", 66, 132, 0, 0, true},
        // The runtime's header: five lines, a form feed after them.
        {"BSales\n20,80\n0000000002\ninvoice\n" + blanks + "\n\fpage one\n", 2, "Sales", "invoice", 20, 80, 2, 80, true},
        {"SBeing written\n20,80\n0000000000\n   \n" + blanks + "\n\f", -1, "Being written", "<none>", 20, 80, 0, 80, true},
        {"pFlagged\n20\n3\n", 1, "Flagged", "<none>", 20, 0, 3, 0, false},
        {"xOther\n10,40\n", 0, "Other", "<none>", 10, 40, 0, 0, false},
        // A length no report has is bounded where it is read: every page
        // would be padded to it.
        {"BHuge\n99999999999999999999,80\n\fpage one\n", 2, "Huge", "<none>", 32767, 80, 0, 0, true},
        {"BLong\n32768,80\n\fpage one\n", 2, "Long", "<none>", 32767, 80, 0, 0, true},
        {"BLongest\n32767,80\n\fpage one\n", 2, "Longest", "<none>", 32767, 80, 0, 0, true},
    };
    for (const header_case& c : cases) {
        write("rep/#P1", c.header);
        ASSERT_GE(open_report("#P1", false, false), 0) << c.header;
        const open_report_state& r = open_report_state_of();
        EXPECT_EQ(r.status, c.status) << c.header;
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.form_type, c.form);
        // 32767 is the largest length kept: 32768 and the number of twenty digits, which no 64-bit
        // integer holds, both come back as 32767, while 32767 itself is unchanged.
        EXPECT_EQ(r.page_length, c.length);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.page_count, c.pages);
        EXPECT_EQ(r.access_room, c.room);
        // True where a form feed follows the header, even if no text comes after it, as in the
        // "Being written" case.
        EXPECT_EQ(r.ff_paging, c.ff_paging) << c.header;
        // The next round writes and opens the same file name, so this report is closed first.
        close_spool_file();
    }
    write("rep/#P1", "B");
    EXPECT_LT(open_report("#P1", false, false), 0) << "a header without its second line";
}

TEST_F(Reader, LinesCarriageReturnsLevelsAndLiterals)
{
    // Code 4 and a digit set the level of a line. Code 3 makes the byte after it a plain
    // character, so the 10 behind it must not end the line.
    spool("#P1", 'B', "Lines",
          "abc\r\n" + bytes({4, '3'}) + "one\ntwo\n" + "three\n" + bytes({3, 10}) + "x\n" + bytes({4, '1'}) + "low\n");
    ASSERT_GE(open_report("#P1", false, false), 0);
    open_report_state& r = open_report_state_of();
    // open_report has already read the first line, so it is checked before any call of
    // read_spool_line. Its five bytes are the form feed, "abc" and the line feed.
    EXPECT_EQ(line_text_of(r), "\fabc\n") << "page 1 begins with its form feed; the CR is dropped";
    EXPECT_EQ(r.line_length, 5);
    EXPECT_EQ(r.page, 1);
    // Only "one" carries the code for level 3; "two" and "three" have none and keep it, until the
    // code before "low" changes it to 1.
    const int levels[] = {3, 3, 3};
    for (int level : levels) {
        ASSERT_GT(read_spool_line(), 0);
        EXPECT_EQ(r.line_level, level) << line_text_of(r);
    }
    ASSERT_GT(read_spool_line(), 0);
    EXPECT_EQ(line_text_of(r), bytes({3, 10}) + "x\n") << "a line feed after code 3 is a character of the line";
    ASSERT_GT(read_spool_line(), 0);
    EXPECT_EQ(r.line_level, 1);
    // 0 is the end of the report, which is why the reads before it ask for more than 0.
    EXPECT_EQ(read_spool_line(), 0);
}

TEST_F(Reader, PagesByFormFeedsAndByCount)
{
    spool("#P1", 'B', "Pages", "one\n\ftwo\n\fthree\nmore\n\f");
    ASSERT_GE(open_report("#P1", false, false), 0);
    open_report_state& r = open_report_state_of();
    // Going to page 3 first makes the reader pass pages 1 and 2, so the two moves that follow go
    // back to pages it has met.
    ASSERT_EQ(go_to_page(3), 1);
    EXPECT_EQ(line_text_of(r), "\fthree\n");
    ASSERT_EQ(go_to_page(1), 1) << "a page met once is found again by the index";
    EXPECT_EQ(line_text_of(r), "\fone\n");
    ASSERT_EQ(go_to_page(2), 1);
    EXPECT_EQ(line_text_of(r), "\ftwo\n");
    EXPECT_EQ(go_to_page(9), 0) << "beyond the end";
    close_spool_file();

    // Without form feeds pages are counted by the page length.
    write("rep/#P2", " Counted\n2,80\n\n\n\na\nb\nc\nd\ne\n");
    ASSERT_GE(open_report("#P2", false, false), 0);
    EXPECT_FALSE(open_report_state_of().ff_paging);
    // Set before the first move, because the pages are counted with it. With 2 lines to a page, a
    // and b are page 1, c and d page 2, and page 3 begins at e.
    open_report_state_of().count_length = 2;
    ASSERT_EQ(go_to_page(3), 1);
    EXPECT_EQ(line_text_of(open_report_state_of()), "e\n");
    EXPECT_TRUE(open_report_state_of().page_broken);
}

TEST_F(Reader, XmlReportInformation)
{
    write("rep/1.xml", "<?xml version=\"1.0\"?>\r\n<report>\r\n<report_info>\r\n<page_count>00000003</page_count>\r\n"
                       "<printed>B</printed>\r\n<title>A&amp;B &lt;&#65;&gt; &quot;q&quot;</title>\r\n"
                       "<form_type>F&amp;G</form_type>\r\n<length>60</length>\r\n<width>132</width>\r\n"
                       "</report_info>\r\n<detail>\r\n");
    // The lines end in CR and LF here, and in LF alone in the second report; the values are found
    // in both.
    ASSERT_GE(open_report("1.xml", false, false), 0);
    const open_report_state& r = open_report_state_of();
    EXPECT_TRUE(r.xml);
    // Named and numeric entities are both decoded: "&#65;" becomes "A", and the "&lt;" and "&gt;"
    // around it give "<A>".
    EXPECT_EQ(r.title, "A&B <A> \"q\"");
    EXPECT_EQ(r.form_type, "F&G");
    EXPECT_EQ(r.page_count, 3);
    EXPECT_EQ(r.page_length, 60);
    EXPECT_EQ(r.width, 132);
    // The printed element holds the same letter as the first byte of a text spool, and 'B' gives
    // status 2 here too.
    EXPECT_EQ(r.status, 2);
    write("rep/2.xml", "<report_info>\n<length>99999999999</length>\n</report_info>\n");
    ASSERT_GE(open_report("2.xml", false, false), 0);
    // The bound of a text header's length holds for XML as well. The state now describes 2.xml,
    // although the first report was not closed in between.
    EXPECT_EQ(open_report_state_of().page_length, 32767);
}

TEST_F(Reader, ThePrintedMarkKeepsTheBatchMark)
{
    struct mark_case {
        char before;
        bool printed;
        char after;
    };
    // The case of the letter carries the batch mark: 'B' and 'p' are a batch report before and
    // after printing, ' ' and 'P' any other. Without the two forms, taking the printed mark away
    // could not tell whether to restore 'B' or ' '.
    const mark_case cases[] = {{'B', true, 'p'}, {'p', false, 'B'}, {' ', true, 'P'}, {'P', false, ' '}};
    for (const mark_case& c : cases) {
        spool("#P1", c.before, "Mark", "x\n");
        const std::string before = read("rep/#P1");
        ASSERT_GE(open_report("#P1", false, false), 0);
        EXPECT_EQ(mark_report_printed(c.printed), 1);
        const std::string after = read("rep/#P1");
        EXPECT_EQ(after[0], c.after) << c.before;
        EXPECT_EQ(after.substr(1), before.substr(1)) << "only the first byte changes";
        close_spool_file();
    }
    // An XML report's mark lies in its first 1000 bytes, or is not changed.
    const std::string far = "<?xml version=\"1.0\"?>\n<!--" + std::string(1000, ' ') + "-->\n<report_info>\n"
                            "<printed>N</printed>\n</report_info>\n";
    // The declaration, the comment's opening and its 1000 blanks take 1026 bytes, so the printed
    // element starts beyond the first 1000.
    write("rep/2.xml", far);
    ASSERT_GE(open_report("2.xml", false, false), 0);
    mark_report_printed(true);
    EXPECT_EQ(read("rep/2.xml"), far);
    write("rep/3.xml", "<report_info>\n<printed>N</printed>\n</report_info>\n");
    ASSERT_GE(open_report("3.xml", false, false), 0);
    EXPECT_EQ(mark_report_printed(true), 1);
    // 'N' becomes 'Y' in place: one byte for one byte, so nothing after it moves.
    EXPECT_EQ(read("rep/3.xml"), "<report_info>\n<printed>Y</printed>\n</report_info>\n");
}

TEST_F(Reader, LinesAsText)
{
    struct text_case {
        std::string line, text;
    };
    // 0x83 is 0x80 plus a count of 3 and repeats the next character. Codes 1, 2 and 4 take the
    // byte after them along, so the 0x82 after a 1 is no count. Codes 25 to 28 become line-drawing
    // characters, and 0, 13, 12 and 10 vanish. In the last case the count of 5 applies to the pair
    // 3, 26, which gives "-----".
    const text_case cases[] = {
        {bytes({0x83, 'a', 'b'}), "aaab"},
        {bytes({1, 0x82, 'x', 1, 0x80, 'y'}), "xy"},
        {bytes({2, 0x41, 'f', 4, '2', 'g'}), "fg"},
        {bytes({25, 26, 28, 27, 0, 13, 12, 10}), "|--+"},
        {bytes({0x85, 3, 26, 3, 'q'}), "-----q"},
    };
    for (const text_case& c : cases)
        EXPECT_EQ(line_to_text(reinterpret_cast<const uint8_t*>(c.line.data()), int(c.line.size())), c.text);
}

TEST_F(Reader, LinesAsHtml)
{
    struct html_case {
        std::string line, html, left_open;
    };
    const html_case cases[] = {
        {bytes({1, 0x02, 'x', 1, 0x80}), "<B>x</B>", ""},
        // 0x82 opens bold; 0x83 closes it and opens underline (its lowest bit).
        {bytes({1, 0x82, 'a', 1, 0x83, 'b', 1, 0x80}), "<B>a</B><U>b</U>", ""},
        {bytes({1, 0x84, 'i'}), "<I>i", "I"},
        {"a<b & c>d", "a&lt;b &amp; c&gt;d", ""},
        {bytes({1, 0x88, 'd'}), "d", ""},
    };
    for (const html_case& c : cases) {
        // Receives the tag still open at the end of the line: "I" for the line whose italics are
        // not ended, whose HTML has no closing tag either. Each case starts with an empty string,
        // so no tag passes from one to the next.
        std::string open;
        EXPECT_EQ(line_to_html(reinterpret_cast<const uint8_t*>(c.line.data()), int(c.line.size()), open), c.html);
        EXPECT_EQ(open, c.left_open);
    }
}

TEST_F(Reader, AccessListsNameUsersExactly)
{
    // Names separated by commas or blanks, as the grant dialog splits them.
    const struct {
        const char* name;
        const char* list;
        bool named;
    } cases[] = {
        {"bob", "ann, bob ,carl   ", true}, {"bob", "ann bob carl", true}, {"carl", "ann\tbob  carl", true},
        {"ann", "ann", true},               {"bo", "ann,bob", false},    {"bob", "bobby", false},
        {"bob", "ann bobby", false},        {"", "", false},             {"", " , ", false},
    };
    // A name must equal a whole entry: "bo" is not found in "bob", nor "bob" in "bobby". The empty
    // name is in no list, not even in " , ", where the separators have nothing between them.
    for (const auto& c : cases)
        EXPECT_EQ(name_in_list(c.name, c.list), c.named) << c.name << " in '" << c.list << "'";
}

}  // namespace
}  // namespace quo::testing
