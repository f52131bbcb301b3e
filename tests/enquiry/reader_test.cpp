// The enquiry reader: its tokens, the errors of bad files (each reported
// with its text, its file and line, and the file's bytes left alone), and
// damaged files that must neither crash nor hang it.
#include <random>

#include "enquiry_fixture.h"

namespace quo::testing {
namespace {

using Reader = EnquiryFiles;

// One token as the test compares it, so that a whole line of input can be checked as one vector
// against the expected one.
struct token_seen {
    // Two number ranges share this field: a keyword's verb number as it is, and the kind of any
    // other token raised by 100000.
    uint32_t code;
    // For texts and numbers the reader's type word follows after a slash, so "12.50/16450" checks
    // spelling and type together.
    std::string text;
    bool operator==(const token_seen&) const = default;
};

// GoogleTest finds this by the type's namespace and uses it when the vectors differ. A failure
// then lists code:text pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const token_seen& t) { return out << t.code << ":" << t.text; }

// Drives the tokenizer directly, between opening and closing the input, so no grammar rule of the
// full read has a say in the result.
TEST_F(Reader, TokensOfALine)
{
    // The tab inside the quotes must survive, the backticks must vanish from custno, and the comma
    // inside the comment must stay although commas elsewhere only separate.
    const std::string path = file("t.enq", "SELECT a,b;'x\ty' 10\"-\" 12.50 -3 31/12/2005 `cu`stno //rest, of it\n"
                                           "[1] ( ) {x}\n");
    enquiry().message_mode = 1;
    ASSERT_EQ(open_enquiry_input(path), 0);
    reader().stop_mask = 0;
    std::vector<token_seen> seen;
    // Commas and semicolons yield no token of their own: "a,b;" gives just the names a and b
    // before the quoted text.
    for (uint32_t t; (t = enquiry_tokenizer()) != enq_token::end;) {
        // Without the offset a token kind such as 1 or 2 could equal a verb number, and a keyword
        // taken for a text could pass unnoticed.
        const uint32_t shown = is_keyword(t) ? uint32_t(verb_number(t)) : t + 100000;
        seen.push_back({shown, reader().token});
        // Only texts and numbers have their type word compared; for names, comments and keywords
        // it is left out of the check.
        if (t == enq_token::text || t == enq_token::number)
            seen.back().text += "/" + std::to_string(reader().type_word);
    }
    close_enquiry_input();
    // The low part of a number's type word is 32 times the digits before the point plus the
    // decimals: 12.50 gives 32 * 2 + 2. The minus of -3 adds 0x400 to its 32 * 1. A text carries
    // its length instead: 3 for x, tab, y, and 10 for the repeated dash, which keeps its written
    // form as token text.
    const std::vector<token_seen> want{
        {VERB_SELECT, "select"}, {100000, "a"}, {100000, "b"}, {100001, "x\ty/3"}, {100001, "10\"-\"/10"},
        {100002, "12.50/" + std::to_string(0x4000 + 32 * 2 + 2)},
        {100002, "-3/" + std::to_string(0x4000 + 32 + 0x400)}, {100002, "31/12/2005/" + std::to_string(0x40A0)},
        {100000, "custno"}, {100009, "rest, of it"}, {VERB_LEFT_BRACKET, "["},
        {100002, "1/" + std::to_string(0x4000 + 32)}, {VERB_RIGHT_BRACKET, "]"}, {VERB_LEFT_PAREN, "("},
        {VERB_RIGHT_PAREN, ")"}, {VERB_LEFT_BRACE, "{"}, {100000, "x"}, {VERB_RIGHT_BRACE, "}"}};
    EXPECT_EQ(seen, want);
    // The comment in mid-line is no error at this level. The full read refuses one there, as the
    // "Comments only allowed at start of text" case below shows.
    EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
}

// Each bad file: the reader's message, with the file and line it names;
// the file itself is never changed.
TEST_F(Reader, BadFilesAreReportedAndKept)
{
    const struct {
        // A std::string, since the case of the overlong line is built by concatenation at run
        // time.
        std::string text;
        // Searched for as a part of the diagnostics, so it must hold the line number, message and
        // offending word exactly as printed. The word is '[EOF]' where the text ended before the
        // expected one came.
        const char* message;
    } cases[] = {
        {"choose custno from customer\n", "line 1: ERROR  SEL/UPD/INS/DEL required - 'choose'"},
        {"delete from orders\nwhere ordno = 1 extra\n", "line 2: ERROR  Unknown text after query - 'extra'"},
        {"select custno from customer\nformat is csv\n", "line 2: ERROR  Unknown report format - 'csv'"},
        {"insert into orders values (1)\n", "line 1: ERROR  VALUES clause not implemented - 'values'"},
        {"select custno from customer where custno = $1\n",
         "line 1: ERROR  Parameter substitution not allowed - '$1'"},
        {"select custno from customer where custname = 300\"-\"\n",
         "line 1: ERROR  Invalid alpha literal string - '300\"-\"'"},
        {"select // the fields\n custno from customer\n",
         "line 1: ERROR  Comments only allowed at start of text - 'the fields'"},
        {"select custno from customer where custname = \"" + std::string(280, 'x') + "\"\n",
         "line 1: ERROR  Line longer than 257 characters"},
        {"select * custno from customer\n", "line 1: ERROR  No other selections allowed - 'custno'"},
        {"select custno customer\n", "line 1: ERROR  FROM expected - '[EOF]'"},
        {"select c.twice = 1 from customer\n", "line 1: ERROR  Object prefix not allowed - 'c.twice'"},
        {"insert into orders (nothing) select custno from customer\n",
         "line 1: ERROR  Field not contained in object - 'nothing'"},
        {"insert into orders (ordno select custno from customer\n", "line 1: ERROR  Expecting matching  ) - 'select'"},
        {"select custno from customer\nformat is lst\ntitle line 10 is \"x\"\n",
         "line 3: ERROR  Numeric value invalid or out of range - '10'"},
        {"select custno from customer\nformat is lst\nsort on custno\nsort on custno\n",
         "line 4: ERROR  Duplicate or incompatible clause - 'sort'"},
        {"select custno from customer order by custno\nformat is lst\nsort on custno\n",
         "line 3: ERROR  Duplicate or incompatible clause - 'sort'"},
        {"select balance from customer\nformat is lst\ndisplay pic of balance is 9.9.9x\n",
         "line 3: ERROR  Invalid PICTURE string - '9.9.9x'"},
        {"select custno from customer\nformat is lst\nsubtotal on custno\n",
         "line 3: ERROR  WITH BREAKS needed for a subtotal - '[EOF]'"},
        {"select custno from customer\nformat is lst\ndisplay type of custno is colour\n",
         "line 3: ERROR  Invalid TYPE - 'colour'"},
        {"select custno from customer\nformat is lst\nif custno = 1\n", "line 3: ERROR  Statement not implimented yet - 'if'"},
        {"select custno from customer\nformat is lst\nend\n",
         "line 3: ERROR  Incorrect nesting of conditional statements - 'end'"},
        {"select twice = sum(average(balance)) from customer\n",
         "line 1: ERROR  Aggregate functions cannot be nested - 'average'"},
        {"select n = input numeric from customer\n", "line 1: ERROR  INPUT requires a prompt in quotes - 'from'"},
        {"select custno from customer where custno >\n", "line 1: ERROR  End of text found in expression - '[EOF]'"},
        {"select custno from customer\nformat is lst\ntotal on balance\n",
         "line 3: ERROR  Field not in SELECT list - 'balance'"},
        {"select custno from customer\nformat is lst\nfield title of custno is\n",
         "line 3: ERROR  Alpha-literal expected - '[EOF]'"},
    };
    for (const auto& c : cases) {
        // Diagnostics accumulate over reads. Left uncleared, a message from an earlier case could
        // satisfy the search of a later one.
        collected_diagnostics().clear();
        const std::string path = file("bad.enq", c.text);
        read(path);
        EXPECT_NE(enquiry().error_line, 0) << c.text;
        EXPECT_NE(collected_diagnostics().find(c.message), std::string::npos)
            << c.text << "\n" << collected_diagnostics();
        EXPECT_NE(collected_diagnostics().find(path), std::string::npos) << c.text;
        // Compares bytes, not lines, so even a changed line end or a lost final newline would
        // show.
        EXPECT_EQ(read_bytes(path), c.text);
    }
}

TEST_F(Reader, ErrorsLetTheReadGoOn)
{
    // The IF clause is refused, the clause after it is read.
    read(file("if.enq", "select custno from customer\nformat is lst\nif x set y\ntotal on custno\n"));
    EXPECT_EQ(enquiry().error_line, 3);
    EXPECT_TRUE(enquiry().select_list->flags & sel_flag::total);
    // A marker's line number holds for the line after it.
    collected_diagnostics().clear();
    // The marker is the second line of the file and gives the third one the number 40 and another
    // file name. The where without a condition then fails there, and both must appear in the
    // message.
    read(file("marker.enq", "select custno\n# 40 \"original.enq\"\nfrom customer where\n"));
    EXPECT_EQ(enquiry().error_line, 40);
    EXPECT_NE(collected_diagnostics().find("original.enq, line 40:"), std::string::npos) << collected_diagnostics();
}

TEST_F(Reader, ListClausesOfTheRecord)
{
    read(file("l.enq", "select custno, custname, balance, phones from customer\nformat is lst\n"
                       "title line 3 is \"Customer list\" custno\n"
                       "sort on descending custno custname\nsubtotal on balance with breaks on custno\n"
                       "unique phones[2]\ntotal on phones[3]\n"));
    enquiry_record& e = enquiry();
    ASSERT_EQ(e.error_line, 0) << collected_diagnostics();
    // A text of 13 characters and a field of 6 digits: 13 + 6.
    ASSERT_NE(e.line_items, nullptr);
    EXPECT_EQ(e.line_items->line, 3);
    EXPECT_EQ(e.line_items->width, 13 + 6);
    // The text is put together again from tokens: the quotes are kept and a space follows each
    // token, the last one too.
    EXPECT_EQ(e.line_items->text, "\"Customer list\" custno ");
    EXPECT_TRUE(e.list_flags & list_flag::title_lines);
    // Descending before a field applies to that field.
    ASSERT_NE(e.order_by, nullptr);
    // The direction is a flag on the select field that the order node points to, not on the node
    // itself.
    EXPECT_TRUE(e.order_by->field->flags & sel_flag::descending);
    EXPECT_FALSE(e.order_by->next->field->flags & sel_flag::descending);
    // A bare array name finds the node of its first element. The elements follow in order, so next
    // is phones[2] and the one after it phones[3].
    const enq_field* phones = find_select_field("phones");
    ASSERT_NE(phones, nullptr);
    // The clause named phones[2] only, so the first element must stay unmarked.
    EXPECT_FALSE(phones->flags & sel_flag::unique);
    EXPECT_TRUE(phones->next->flags & sel_flag::unique);
    EXPECT_TRUE(phones->next->next->flags & sel_flag::total);
    const enq_field* balance = find_select_field("balance");
    ASSERT_NE(balance->breaks, nullptr);
    // The breaks hang on the field being subtotalled, balance, and each points back to a select
    // field.
    EXPECT_EQ(balance->breaks->field->name, "custno");
    // A subscript past the elements is refused, never stepped past.
    collected_diagnostics().clear();
    // The dictionary's phones has three elements, which makes 4 the first subscript out of range.
    read(file("sub.enq", "select phones from customer\nformat is lst\nsuppress phones[4]\n"));
    EXPECT_NE(collected_diagnostics().find("line 3: ERROR  Numeric value invalid or out of range"), std::string::npos)
        << collected_diagnostics();
}

// The query section's words are the query tool's: a word of the verb table
// that is no word of the query language names a field or a calculation,
// and a list clause word still begins the list section.
TEST_F(Reader, QueryWordsAloneAreKeywords)
{
    // The word total is used both ways here: as the name of a calculation in the query, and on the
    // next line as the start of a list clause, with no "format is" between them.
    read(file("k.enq", "select region, name = qty * 2, total = price, lineno = qty from sales order by name\n"
                       "total on region\n"));
    const enquiry_record& e = enquiry();
    ASSERT_EQ(e.error_line, 0) << collected_diagnostics();
    std::vector<std::string> names;
    for (const enq_field* f = e.select_list; f; f = f->next)
        names.push_back(f->name + ((f->flags & sel_flag::total) ? "!" : ""));
    // The "!" marks the total flag. It belongs to region alone, so the calculation called total
    // was not taken for the clause.
    EXPECT_EQ(names, (std::vector<std::string>{"region!", "name", "total", "lineno"}));
    ASSERT_NE(e.order_by, nullptr);
    EXPECT_EQ(e.order_by->field->name, "name");
}

// Brackets nest as deep as the compiler's expressions: past the limit the
// condition is "Expression too complex", the read goes on and ends soon,
// however many brackets follow.
TEST_F(Reader, BracketsHaveTheCompilersLimit)
{
    // A newline follows every hundredth bracket to keep each line under the reader's limit of 257
    // characters. On a single line, depth 250 would be refused for its length and the nesting
    // limit would never be reached.
    auto nested = [](int depth) {
        std::string text = "select custno from customer where\n";
        for (int i = 0; i < depth; ++i) text += i % 100 == 99 ? "(\n" : "(";
        text += " custno ";
        for (int i = 0; i < depth; ++i) text += i % 100 == 99 ? ")\n" : ")";
        return text + " > 1\n";
    };
    // 150 levels must pass and 250 must fail, so the test leaves the exact limit open between the
    // two.
    read(file("ok.enq", nested(150)));
    EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
    // With 200000 levels, a reader that recursed once for each bracket without a limit would be
    // likely to exhaust the stack.
    for (const int depth : {250, 200000}) {
        collected_diagnostics().clear();
        read(file("deep.enq", nested(depth)));
        EXPECT_NE(enquiry().error_line, 0);
        // The printed diagnostics are cut to 2000 characters, as the deep case could otherwise
        // flood the test's output.
        EXPECT_NE(collected_diagnostics().find("ERROR  Expression too complex"), std::string::npos)
            << collected_diagnostics().substr(0, 2000);
    }
}

TEST_F(Reader, WhereAcceptsInAndTheSelectListDoesNot)
{
    read(file("in.enq", "select custno from customer where custno in {1, 2} order by custno\n"));
    EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
    // The comma in the list is gone, since the condition is rebuilt from tokens with a space after
    // each.
    EXPECT_EQ(enquiry().where_lines->text, "custno in { 1 2 } ");
    read(file("in2.enq", "select custno in {1} from customer\n"));
    EXPECT_NE(enquiry().error_line, 0);
}

TEST_F(Reader, UnionPartsAreChecked)
{
    // The union's part is read as a query of its own: a select, then
    // nothing else; its error does not stop the enquiry.
    read(file("u.enq", "select custno from customer\nunion\nselect custno from orders\nformat is lst\n"));
    EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
    EXPECT_TRUE(enquiry().unions.present);
    EXPECT_EQ(enquiry().unions.start_line, 3);
}

// Damaged enquiry files, read with every message silent: each read ends.
TEST_F(Reader, DamagedFilesNeitherCrashNorHang)
{
    // Whole statements of each kind, with the first one packing in many list clauses, so that
    // small damage still leaves enough sense for the read to get deep into the grammar.
    const std::vector<std::string> seeds{
        "// Customers\nselect distinct c.custno, twice = balance * 2, n = input money justify 4 prompt is \"p\"\n"
        "from c = customer, outer orders\nwhere (custno > 1 and exists (select ordno from orders)) or custname "
        "like 'a%'\ngroup by custno\nhaving count(*) > 1\nunion all select custno from orders\n"
        "order by custno descending\nformat is lst\ntitle line 1 is \"x\" today\nlabel width is 3 repeating 2\n"
        "field title of custno is \"a\" 'b'\ndisplay pic of balance is zz9.99\nsubtotal on custno with breaks on "
        "custno within x y\nunique record on custno\nnew page on custno\nno headings\n",
        "insert into orders (ordno, custno) select n = input numeric prompt \"o\", custno from customer\n",
        "update customer set balance = balance + 1, custname = input alpha \"n\" where custno = 3\n",
        "delete from orders where ordno in {1, 2, 3}\n",
        "select custno from customer format is rpt\nheader\nprint custno\n",
        "select custno from customer format is excel \"a.xls\"\n",
    };
    // Mostly marks and words that open, close or switch something in the grammar, with a byte
    // outside ASCII among them.
    const std::vector<std::string> pieces{"(", ")", "[", "]", "{", "}", "\"", "'", "//", "#", "\n", "select", "from",
                                          "where", "union", "format", "is", "title", "line", "input", "=", "$",
                                          "sum(", "300\"-\"", ",", ";", "`", "\t", "\xff", "custno", "*", ".*"};
    // The seed is fixed and the numbers are reduced with %, not by a library distribution, whose
    // results may differ between implementations. A failing round therefore comes back with the
    // same file on every run.
    std::mt19937 random(20240315);
    for (int n = 0; n < 2000; ++n) {
        std::string text = seeds[size_t(n) % seeds.size()];
        const int changes = 1 + int(random() % 6);
        // An erase or a cut at position 0 can leave the text empty, and the next change would then
        // divide by zero in the % below.
        for (int c = 0; c < changes && !text.empty(); ++c) {
            // The position is below the size, so the erase, the insert and the index are all
            // within range; an erase that reaches past the end is clipped by std::string.
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text.erase(at, 1 + random() % 12); break;
            case 1: text.insert(at, pieces[random() % pieces.size()]); break;
            case 2: text[at] = char(random() % 256); break;
            default: text.resize(at); break;
            }
        }
        read(file("damaged.enq", text), 0);
        // The writer runs on whatever record the damaged file left, half filled or not, and its
        // text is not compared with anything.
        compose_enquiry();
    }
    // No round checks a value: arriving here, after all 2000 of them, is the result.
    SUCCEED();
}

}  // namespace
}  // namespace quo::testing
