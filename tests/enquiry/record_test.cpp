// The enquiry record's own routines: the allocation register, the select
// list's finds and adds, the subscripts; and the writer's save.
#include "base/textwin/screen.h"
#include "enquiry_fixture.h"

namespace quo::testing {
namespace {

using Record = EnquiryFiles;

TEST_F(Record, RegisterGrowsTwoThousandAtATime)
{
    reset_enquiry_record();
    for (int i = 0; i < 2500; ++i)
        new_enq_node<text_line>();
    EXPECT_EQ(enquiry().reg.capacity, 4000);
    EXPECT_EQ(int(enquiry().reg.blocks.size()), 2501);  // with the enquiry's mark
    // A reset frees the enquiry's blocks and takes a new mark.
    reset_enquiry_record();
    EXPECT_EQ(int(enquiry().reg.blocks.size()), 1);
}

TEST_F(Record, SelectFieldsByNameAndAlias)
{
    reset_enquiry_record();
    open_enquiry_dictionaries();
    // An array of the dictionary: one node per element.
    enq_field* phones = add_select_field("phones", nullptr, sel_flag::selected, -1);
    std::vector<std::string> subscripts;
    for (enq_field* f = phones; f; f = f->next)
        subscripts.push_back(enq_subscript_text(f->occurs, f->element));
    EXPECT_EQ(subscripts, (std::vector<std::string>{"[1]", "[2]", "[3]"}));
    EXPECT_EQ(enq_subscript_text(1, 1), "");
    // Another alias of a selected field: new nodes; of an unselected one:
    // the node takes the alias.
    enq_field* a = add_select_field("custno", "a", sel_flag::selected, -1);
    enq_field* b = add_select_field("custno", "b", sel_flag::selected, -1);
    EXPECT_NE(a, b);
    enq_field* name = add_select_field("custname", nullptr, 0, -1);
    EXPECT_EQ(add_select_field("custname", "c", sel_flag::selected, -1), name);
    EXPECT_EQ(name->alias_qualifier, "c");
    EXPECT_EQ(name->width, 30);
    // A qualifier finds a field whose alias begins with it; an object name
    // is no alias.
    EXPECT_EQ(find_select_field("b.custno"), b);
    EXPECT_EQ(find_select_field("customer.custno"), nullptr);
    // A name the dictionary does not know: one element of width 1.
    enq_field* odd = add_select_field("unknown", nullptr, 0, -1);
    EXPECT_EQ(odd->width, 1);
    EXPECT_EQ(odd->type_letter, ' ');
    close_dictionaries();
}

TEST_F(Record, FromObjectsByNameAndAlias)
{
    reset_enquiry_record();
    enquiry().statement = stmt_flag::select;
    from_object* c = add_from_object("customer", nullptr);
    from_object* x = add_from_object("customer", "x");
    EXPECT_NE(c, x);
    EXPECT_EQ(add_from_object("customer", "x"), x);
    EXPECT_EQ(add_from_object("x", nullptr), x);  // by its query name
    remove_from_object("customer", "x");
    EXPECT_EQ(count_of(enquiry().from_list), 1);
    // An update keeps one object.
    enquiry().statement = stmt_flag::update;
    add_from_object("orders", nullptr);
    EXPECT_EQ(count_of(enquiry().from_list), 1);
    EXPECT_EQ(enquiry().from_list->query_name, "orders");
}

TEST_F(Record, WriterEdgeCases)
{
    reset_enquiry_record();
    enquiry_record& e = enquiry();
    e.statement = stmt_flag::select | stmt_flag::all_fields;
    // Every comment gets "// " before it, one that begins with slashes
    // too, so that it stays the same comment when it is read back.
    append_text_line(e.comments, "plain", 1);
    append_text_line(e.comments, "// kept as it stands", 2);
    append_text_line(e.comments, "/one slash", 3);
    open_enquiry_dictionaries();
    add_select_field("custno", nullptr, sel_flag::selected, -1);
    close_dictionaries();
    add_from_object("customer", nullptr);
    e.no_headings = true;
    EXPECT_EQ(compose_enquiry(),
              "// plain\n// // kept as it stands\n// /one slash\nselect\n\t*\nfrom\n\tcustomer\nformat is lst\n"
              "no headings\n");
}

TEST_F(Record, FailedSaveKeepsTheOldFile)
{
    messages_state().batch_mode = true;  // the message goes to the message line
    const std::string path = file("keep.enq", "// old\nselect custno from customer\n");
    read(path);
    enquiry().changed = 1;
    enquiry().path = (dir / "no-such-dir" / "keep.enq").string();
    EXPECT_EQ(write_enquiry_file(), -1);
    EXPECT_EQ(enquiry().changed, 1);
    enquiry().path = path;
    EXPECT_EQ(read_bytes(path), "// old\nselect custno from customer\n");
    // A save that works replaces the file whole, keeping its mode.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    EXPECT_EQ(write_enquiry_file(), 0);
    EXPECT_EQ(read_bytes(path), "// old\nselect\n\tcustno\nfrom\n\tcustomer\nformat is lst\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    reset_message_state();
}

}  // namespace
}  // namespace quo::testing
