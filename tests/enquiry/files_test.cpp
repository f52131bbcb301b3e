// Enquiry files read and written again: every form the writer writes comes
// back byte for byte, other spellings come back in the writer's layout, and
// the record holds what the file says.
#include "enquiry/to_report.h"
#include "enquiry_fixture.h"

namespace quo::testing {
namespace {

using RoundTrip = EnquiryFiles;

// Files in the writer's own layout: read and written, they are unchanged.
TEST_F(RoundTrip, EveryWrittenFormComesBackByteForByte)
{
    const char* files[] = {
        // Plain fields, a descending order, list format.
        "// Customers\nselect\n\tcustno\n\tcustname\nfrom\n\tcustomer\norder by custname descending \nformat is lst\n",
        // All fields; distinct; a where condition of two lines; group by and having.
        "select\ndistinct\n\t*\nfrom\n\tcustomer\nwhere\n\tcustno > 100 \n\tand balance < 0 \ngroup by custno\n"
        "having\n\tcount (* ) > 1 \nformat is lst\n",
        // Calculations named and unnamed, an INPUT field, an alias and an outer join.
        "select\n\tc.custno\n\ttwice = balance * 2 \n\tbalance + 1 \n\tlimit = input\n\t\tmoney\n\t\tjustify 9\n"
        "\t\tprompt is \"Highest balance\"\n\tname_in = input\n\t\talpha\n\t\tuppercase\n\t\tprompt is 'Say \"who\"'\n"
        "from\n\tc = customer\n\touter orders\nwhere\n\tc.custno = orders.custno \nformat is lst\n",
        // The output formats other than lists.
        "select\n\tcustno\nfrom\n\tcustomer\nformat is lotus\n",
        "select\n\tcustno\nfrom\n\tcustomer\nformat is external\n",
        "select\n\tcustno\nfrom\n\tcustomer\nformat is excel\n",
        "select\n\tcustno\nfrom\n\tcustomer\nformat is excel \"Sales Report.xls\"\n",
        "select\n\tcustno\nfrom\n\tcustomer\nformat is rpt\nheader\n    print custno\nDETAIL\n  print \"x\" ,  custno\n",
        // Every list clause, an array with its elements.
        "select\n\tcustno\n\tcustname\n\tbalance\n\tphones\nfrom\n\tcustomer\nformat is lst\n"
        "label width is 40 repeating 3\nreport width is 132\nno headings\n"
        "suppress phones[2]\nunique custname\nunique record on custno\nfield order is custname custno\n"
        "field title of custname is \"Customer\" \"name\"\nfield title of phones[3] is 'Third'\n"
        "display pic of balance is zzz9.99\ndisplay type of custno is alpha\ntotal on balance\n"
        "subtotal on balance\n\twith breaks on custno custname\n\twithin custno > 1 \nnew page on custno\n",
        // Title lines.
        "select\n\tcustno\n\tbalance\nfrom\n\tcustomer\nformat is lst\ntitle line 1 is \"Customers\" today \n"
        "title line 2 is 30\"-\" \n",
        // Label lines.
        "select\n\tcustno\nfrom\n\tcustomer\nformat is lst\nlabel width is 30 repeating 2\nlabel line 1 is custno \n",
        // An insert with a list of targets, a plain value, a calculation and an INPUT.
        "insert into orders\n(\n\tordno\n\tcustno\n\tamount\n)\nselect\n\ttemp-field-1 = input\n\t\tnumeric\n"
        "\t\tprompt is \"Order number\"\n\tcustno\n\tbalance / 2 \nfrom\n\tcustomer\nwhere\n\tbalance > 0 \n",
        // An update with a calculation and an INPUT.
        "update customer\nset\n\tbalance = balance + 1 \n\tcustname = input alpha \"New name\"\nwhere\n\tcustno = 7 \n",
        // A delete.
        "delete from orders\nwhere\n\tordno < 10 \n",
        // A union: its text as it was written.
        "select\n\tcustno\nfrom\n\tcustomer\nunion\nselect custno from orders\nwhere amount > 10\norder by custno \n"
        "format is lst\n",
    };
    for (const char* text : files)
        EXPECT_EQ(round_trip(text), text);
}

// Other spellings: the writer's layout comes back.
TEST_F(RoundTrip, OneLineEnquiryGetsTheWritersLayout)
{
    EXPECT_EQ(round_trip("//Customers over 100\n"
                         "SELECT custno, custname FROM customer WHERE custno > 100 ORDER BY custname DESCENDING\n"),
              "// Customers over 100\nselect\n\tcustno\n\tcustname\nfrom\n\tcustomer\nwhere\n\tcustno > 100 \n"
              "order by custname descending \nformat is lst\n");
    // A select without "format is" is a list enquiry; its list clauses follow the query.
    EXPECT_EQ(round_trip("select custno from customer\ntotal on custno\n"),
              "select\n\tcustno\nfrom\n\tcustomer\nformat is lst\ntotal on custno\n");
    // sub-total, SUB-TOTAL and subtotal are one keyword; sort goes to order by.
    EXPECT_EQ(round_trip("select custno, custname from customer format is lst\nSUB-TOTAL ON custno WITH BREAKS custname\n"
                         "sort on descending custno custname\n"),
              "select\n\tcustno\n\tcustname\nfrom\n\tcustomer\norder by custno descending custname \nformat is lst\n"
              "subtotal on custno\n\twith breaks on custname\n");
    // "#" markers are skipped wherever they stand.
    EXPECT_EQ(round_trip("# 1 \"x.enq\"\nselect\n# 7\n\tcustno\nfrom customer\n"),
              "select\n\tcustno\nfrom\n\tcustomer\nformat is lst\n");
}

// Every form the generator writes, read and saved twice: the second save
// equals the first. The first may rewrite a form that is not the writer's
// own layout (docs/enquiry.md names them): the where lines of the WHERE
// CONDITIONS WIZARD, the comment of a new enquiry, the commented-out list
// enquiry above a converted report.
TEST_F(RoundTrip, FromTheSecondSaveEverySaveIsTheSame)
{
    std::vector<std::string> forms = {
        // The wizard's grid written back.
        "select\n\tcustno\n\tcustname\nfrom\n\tcustomer\nwhere\n\t( ( custno > 100  ) AND\n"
        "\t( custname = \"A\"  ) ) OR\n\t( custno < 5  )\nformat is lst\n",
        "select\n\tcustno\nfrom\n\tcustomer\ngroup by custno\nhaving\n\t( ( count (* ) > 1  ) AND\n"
        "\t( custno BETWEEN 1 AND 5  ) )\nformat is lst\n",
        // A new enquiry's comment, and comments that begin with slashes.
        "//Customers\nselect custno from customer\n",
        "///a slash\n////two\n//\tindented\nselect custno from customer\n",
        // Names that are words of the verb table but not of the query language.
        "select region, name = qty * 2, total = price from sales order by name\n",
    };
    // Converted reports: the list enquiry commented out above its report.
    for (const char* list : {"// Sales\nselect region, amt from sales order by region\nformat is lst\n"
                             "title line 1 is \"SALES\" \nunique region\ntotal on amt\nsubtotal on amt\n"
                             "\twith breaks on region\nnew page on region\n",
                             "select custno, custname, phones from customer\nformat is lst\nreport width is 80\n"
                             "total on phones[2]\n"}) {
        read(file("list.enq", list));
        ASSERT_EQ(enquiry().error_line, 0) << collected_diagnostics();
        writer().comment_mode = true;
        std::string converted = compose_enquiry();
        writer().comment_mode = false;
        converted += convert_list_to_report();
        forms.push_back(converted);
    }
    for (const std::string& form : forms) {
        const std::string first = round_trip(form);
        EXPECT_EQ(round_trip(first), first) << form;
    }
}

TEST_F(RoundTrip, CommentModeWritesEveryLineAsAComment)
{
    const std::string path = file("c.enq", "// old\nselect custno from customer\n");
    read(path);
    writer().comment_mode = true;
    const std::string text = compose_enquiry();
    writer().comment_mode = false;
    EXPECT_EQ(text, "//// old\n//select\n//\tcustno\n//from\n//\tcustomer\n//format is lst\n");
    // Read again, it is an enquiry of nothing but comments.
    EXPECT_EQ(read(file("d.enq", text)), 0);
}

TEST_F(RoundTrip, RecordHoldsTheEnquiry)
{
    read(file("r.enq", "select c.custno, phones, twice = balance * 3 from c = customer, orders\n"
                       "format is lst\nsuppress phones[2]\n"));
    enquiry_record& e = enquiry();
    ASSERT_EQ(e.error_line, 0) << collected_diagnostics();
    EXPECT_EQ(e.statement & stmt_flag::kinds, stmt_flag::select);
    // The array field is one node per element, the second one suppressed.
    std::vector<std::string> nodes;
    for (enq_field* f = e.select_list; f; f = f->next)
        nodes.push_back(f->alias_qualifier + "." + f->name + enq_subscript_text(f->occurs, f->element) +
                        ((f->flags & sel_flag::suppress) ? "!" : ""));
    EXPECT_EQ(nodes, (std::vector<std::string>{"c.custno", ".phones[1]", ".phones[2]!", ".phones[3]", ".twice"}));
    // The calculation is numeric: 7 digits and 2 decimals, one digit more for its two operands.
    const enq_field* total = last_of(e.select_list);
    EXPECT_EQ(total->type_word, 0x2400 + 32 * 8 + 2);
    EXPECT_EQ(total->expression->text, "balance * 3 ");
    ASSERT_NE(e.from_list, nullptr);
    EXPECT_EQ(e.from_list->query_name, "c");
    EXPECT_EQ(e.from_list->object_name, "customer");
    EXPECT_EQ(e.from_list->next->query_name, "orders");
}

}  // namespace
}  // namespace quo::testing
