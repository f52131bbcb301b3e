// The report painter's scanner and its parser of the whole source.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/verbs.h"
#include "rpaint_fixture.h"

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

using Scanner = ReportModel;

TEST_F(Scanner, Tokens)
{
    rpaint().reporting = 1;
    // The semicolon separates tokens and is not one itself, and literals come back without their
    // quotes.
    EXPECT_EQ(tokens("print 'a';'b'\n"), (std::vector<std::string>{"print", "a", "b"}));
    EXPECT_EQ(tokens("#include x\n  #include x\n"), (std::vector<std::string>{"#include", "x"}));
    // A block comment may run over a line end; a // comment stops at its own.
    EXPECT_EQ(tokens("x /* a\nb */ y // z\n"), (std::vector<std::string>{"x", "y"}));
    // A buffer holding two source lines is read across both.
    EXPECT_EQ(tokens("\tprint 'a'\n\t\t'b'\n"), (std::vector<std::string>{"print", "a", "b"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Scanner, LiteralsAndTheStickyRule)
{
    rpaint().reporting = 1;
    rpaint().lines = split_rp_lines("3'=' 12.50 -7 0'-' print x\n");
    scan_lines(rpaint().lines, true);
    EXPECT_EQ(rpaint_read_token(), rtok::repeat);
    // The repeat literal is delivered expanded, three characters for 3'='.
    EXPECT_STREQ(rtoken(), "===");
    EXPECT_EQ(rpaint_read_token(), rtok::number);
    EXPECT_EQ(rscan().token_type, 0x4000 | 2 << 5 | 2);
    EXPECT_DOUBLE_EQ(rscan().token_value, 12.5);
    EXPECT_EQ(rpaint_read_token(), rtok::number);
    EXPECT_EQ(rscan().token_type, 0x4000 | 0x400 | 1 << 5);
    // With a count of 0 the literal comes back as a name, not as a repeat.
    EXPECT_EQ(rpaint_read_token(), rtok::name);
    const uint32_t print = rpaint_read_token();
    EXPECT_EQ(verb_of(print), VERB_PRINT);
    // The literals and numbers above were read one after another without clearing. The verb is
    // different: it is returned again until clear_last_token, after which x follows.
    EXPECT_EQ(rpaint_read_token(), print);  // sticky until cleared
    clear_last_token();
    EXPECT_EQ(rpaint_read_token(), rtok::name);
    EXPECT_TRUE(errors().empty());
    struct { const char* text; const char* error; } bad[] = {
        {"300'-'\n", "Invalid alpha literal string"},
        {"''\n", "Invalid character"},
        {"'abc\n", "Invalid alpha literal string"},
    };
    for (const auto& c : bad) {
        // The messages are cleared for each row, so that one left by an earlier row cannot satisfy
        // the check.
        errors().clear();
        // The tokens themselves are ignored; reading them to the end is what raises the message.
        tokens(c.text);
        EXPECT_TRUE(reported(c.error)) << c.text;
    }
}

TEST_F(Scanner, TextHelpers)
{
    // The comparison stops after six characters, so the " x" does not count.
    EXPECT_EQ(compare_nocase("Detail", "DETAIL x", 6), 0);
    EXPECT_EQ(compare_nocase("a", "b", 1), -1);
    EXPECT_EQ(count_words("before a\tb\n"), 3);
    // With 0 as the last argument case is ignored; with 1 it has to match, and a miss gives a null
    // pointer.
    EXPECT_STREQ(find_substring("Margin 5", "margin", 0), "Margin 5");
    EXPECT_EQ(find_substring("Margin 5", "margin", 1), nullptr);
}

class Parser : public ReportModel {
protected:
    void SetUp() override
    {
        ReportModel::SetUp();
        dir_ = fs::temp_directory_path() / ("rpaint_parser_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        ReportModel::TearDown();
    }
    // Parses a source; false when the parse ended the program.
    bool parse(const std::string& name, const std::string& bytes)
    {
        // The file is closed at the end of this statement, before reparse_source opens it by its
        // path.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        rpaint_state& rp = rpaint();
        rp.source_path = (dir_ / name).string();
        // The name's extension decides the language: .enq is parsed as an enquiry, any other as a
        // 4GL source.
        rp.enquiry_mode = name.ends_with(".enq");
        rp.gl_mode = !rp.enquiry_mode;
        install_rpaint_scanner(rp.enquiry_mode);
        // A parse that ends the program arrives here as an exception. Messages alone do not make
        // the result false, so the cases look at errors() separately.
        try {
            reparse_source();
        } catch (...) {
            return false;
        }
        return true;
    }
    std::vector<std::string> heads() const
    {
        std::vector<std::string> out;
        for (const command_group& g : rpaint().groups) out.push_back(g.head);
        return out;
    }
    fs::path dir_;
};

TEST_F(Parser, AnEnquirysReportPart)
{
    ASSERT_TRUE(parse("r.enq", "select a, b from t order by b\nformat is rpt\nwidth 132\nmargin 5\n"
                               "header\n\tprint 'T'\nbefore a b c\n\tprint a\ndetail\n\tprint a\n"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"header", "before a b c", "detail"}));
    const rpaint_state& rp = rpaint();
    EXPECT_EQ(rp.width, 132);
    EXPECT_EQ(rp.margin, 5);
    EXPECT_EQ(rp.default_font, -1);
    // Lines count from 1 here: the report part starts at the width line, the third, and "before a
    // b c" is the seventh.
    EXPECT_EQ(rp.report_start_line, 3);
    EXPECT_EQ(rp.groups[1].first_line, 7);
    ASSERT_EQ(rp.items.size(), 2u);
    ASSERT_EQ(rp.order_by.size(), 1u);
    // The order by list holds indexes into the items, not names.
    EXPECT_EQ(rp.items[size_t(rp.order_by[0])].name, "b");
    // Format directly followed by rpt; a margin out of range is no error.
    ASSERT_TRUE(parse("s.enq", "select a from t\nformat rpt\nmargin 200\ndefault font 15\ndetail\n"));
    // The margin of 200 is dropped without a message and leaves 0, while font 15 is still taken;
    // 16 is refused in the error table below.
    EXPECT_EQ(rpaint().margin, 0);
    EXPECT_EQ(rpaint().default_font, 15);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Parser, Errors)
{
    // A format other than rpt ends the program instead of reporting an error and going on.
    EXPECT_FALSE(parse("l.enq", "select a from t\nformat is lst\ndetail\n"));
    struct { const char* source; const char* error; } cases[] = {
        {"select a from t\nformat is rpt\nmargin 2.5\ndetail\n", "Numeric value invalid"},
        {"select a from t\nformat is rpt\ndefault font 16\ndetail\n", "Numeric value invalid"},
        {"define x occurs 0 pic 9\n", "Invalid field occurrence"},
        {"define x type blob\n", "Invalid TYPE"},
    };
    for (const auto& c : cases) {
        errors().clear();
        // The extension has to suit the source, since parse takes the language from it: selects go
        // to an enquiry, definitions to a 4GL file.
        const std::string name = std::string(c.source).starts_with("select") ? "e.enq" : "e.spl";
        // The parse must run to its end even though the source is wrong, because these errors are
        // reported and not thrown.
        ASSERT_TRUE(parse(name, c.source)) << c.source;
        EXPECT_TRUE(reported(c.error)) << c.source;
    }
}

TEST_F(Parser, A4GLSource)
{
    ASSERT_TRUE(parse("p.spl", "define price pic 9(5).99\ndefine custname pic x(20)\ndefine none\n"
                               "procedure main\n  report 'R' width 80 margin 2\n  print custname\n  report finish\nend\n"
                               "screen s\n  accept price @1,1\nend_screen\n"));
    // The heads are the bare names; whether a group is a procedure or a screen is told by its
    // flags.
    EXPECT_EQ(heads(), (std::vector<std::string>{"main", "s"}));
    EXPECT_EQ(rpaint().groups[0].flags, group_flag::procedure);
    EXPECT_EQ(rpaint().groups[1].flags, group_flag::screen);
    // The width and margin come from the report statement inside the procedure, as a 4GL source
    // has no settings lines.
    EXPECT_EQ(rpaint().width, 80);
    EXPECT_EQ(rpaint().margin, 2);
    ASSERT_EQ(rpaint().items.size(), 2u);  // a definition without a type is not kept
    EXPECT_EQ(rpaint().items[1].kind, 'A');
    // For pic x(20) the type holds the length.
    EXPECT_EQ(rpaint().items[1].type, 20);
    // Any message left over fails the case with its own text.
    for (const std::string& e : errors()) ADD_FAILURE() << e;
    // Case and the field after the keyword do not matter for the order; an unknown heading gives
    // -1.
    EXPECT_EQ(section_order("Before a"), 2);
    EXPECT_EQ(section_order("report footer"), 6);
    EXPECT_EQ(section_order("x"), -1);
}

}  // namespace
}  // namespace quo::testing
