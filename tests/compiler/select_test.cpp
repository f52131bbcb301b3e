// SELECT compiled: the select_def and its records read back, the messages
// of the clause, the FROM list and the field entries, the join rings and
// key ranges (through the lines of option -x 1), UNION, the select of a
// PRIMARY screen and RE-SELECT.
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary_fixture.h"

namespace quo::testing {
namespace {

// x: k (key), a, b, s (text), d (two decimals), arr (an array), dt (a
// date); y: its own key yk, the shared field k, kind.
const char* const objects =
    "object x type memory file 'x' record k pic 9(4) a pic 9(4) b pic 9(4) s pic x(3) d pic 9(2)v99\n"
    "  arr pic 9(2) occurs 3 dt type date end-record key k\n"
    "object y type memory file 'y' record k yk pic 9(4) kind pic x(2) end-record key yk\n"
    "object z type text file 'z' record zk pic 9(4) end-record\n"
    "object w type memory file 'w' no-field-joins record wf pic 9(4) end-record key wf\n"
    "define h pic 9(4)\ndefine tot pic 9(6)\ndefine n pic 9(4)\ndefine q pic x(10)\n";

// Fixture for the SELECT tests. A test compiles a small program and then walks the generated code
// by offsets: an offset read from one record is passed to code_at to reach the next, and 0 ends a
// list or means that nothing is there. Offsets belong to the latest compile, so a test fetches its
// select_def again after each one.
class SelectTest : public CompileTest {
protected:
    // Compiles the objects and a main procedure with the statements.
    bool compile_main(const std::string& statements, int diag_level = 0)
    {
        // Many tests compile several programs in one body, so every call starts with a reset. The
        // level is set after it; 1 asks for the range and join lines that diag_lines and
        // range_lines read.
        reset_all();
        compiler().opt.diag_level = diag_level;
        return compile(std::string(objects) + "procedure main\n" + statements + "\nend\n");
    }
    // A SELECT block with a DETAIL over the clause.
    bool compile_clause(const std::string& clause, int diag_level = 0)
    {
        return compile_main(clause + "\ndetail\nset n = 0\nend-select", diag_level);
    }
    // A plain substring search over all the diagnostics, so an expected text may be just part of a
    // message. A leading newline in the text ties it to the start of a line.
    bool said(const std::string& text) const { return diag_text().find(text) != std::string::npos; }
    const char* text_at(uint32_t off) const { return reinterpret_cast<const char*>(code_at(off)); }

    // The table header sits at the start of the code, so this offset is read from code() itself
    // and not through code_at.
    uint32_t main_unit() const { return u24_at(code(), op_table_header::main_unit); }
    // The first op of an opcode in the main unit's DETAIL chain.
    uint32_t main_op(int opcode) const
    {
        // Follows the next links alone and stops at the first match, so a second SELECT in the
        // same procedure is not reached. The result is 0 when the chain has no such op.
        for (uint32_t op = u24_at(code_at(main_unit()), proc_header::detail_chain); op;
             op = u24_at(code_at(op), op_record::next))
            if (code_at(op)[op_record::opcode] == opcode)
                return op;
        return 0;
    }
    uint32_t main_select() const
    {
        // Goes from the SELECT op to the select_def it names. It gives 0 when no SELECT op was
        // compiled, which tests check before they read the record.
        uint32_t op = main_op(op_select);
        return op ? u24_at(code_at(op), op_args::select_loop::select) : 0;
    }
    std::string field_name(uint32_t entry) const
    {
        // Two hops: the entry names a field record, and that record holds the offset of the name's
        // text. The object is not part of the result, so x.k and y.k both give "k".
        return text_at(u24_at(code_at(u24_at(code_at(entry), sel_field::field)), op_field::name));
    }
    std::string object_name(uint32_t from) const
    {
        // A FROM item whose object offset is 0 has no object record to read a name from, so it
        // gives an empty string.
        uint32_t o = u24_at(code_at(from), sel_object::object);
        return o ? text_at(u24_at(code_at(o), op_object::name)) : "";
    }
    uint16_t flags(uint32_t entry) const { return u16_at(code_at(entry), sel_field::flags); }
    // The entries in list order: "name" or "object.name" for a bound one.
    std::vector<std::string> entries(uint32_t def) const
    {
        // The prefix depends on the entry's object link. A field of a FROM object appears as
        // "x.k", while a computed field or one of the program's own appears bare, as "tot" or "h".
        std::vector<std::string> out;
        for (uint32_t e = u24_at(code_at(def), select_def::first_field); e; e = u24_at(code_at(e), sel_field::next)) {
            uint32_t from = u24_at(code_at(e), sel_field::object);
            out.push_back(from ? object_name(from) + "." + field_name(e) : field_name(e));
        }
        return out;
    }
    uint32_t entry(uint32_t def, const std::string& name) const
    {
        // Uses the same naming as entries(), so "k1" and "o.k1" are different entries even when
        // both are in one SELECT. The first match wins, and an unknown name gives 0.
        for (uint32_t e = u24_at(code_at(def), select_def::first_field); e; e = u24_at(code_at(e), sel_field::next)) {
            uint32_t from = u24_at(code_at(e), sel_field::object);
            if ((from ? object_name(from) + "." + field_name(e) : field_name(e)) == name)
                return e;
        }
        return 0;
    }
    std::vector<std::string> list(uint32_t first) const
    {
        // GROUP BY, ORDER BY and break lists are chains of small link records that point at
        // entries. One entry can thus stand in a list several times, as in "order by k, a, b, k,
        // a, b".
        std::vector<std::string> out;
        for (uint32_t l = first; l; l = u24_at(code_at(l), sel_field_link::next))
            out.push_back(field_name(u24_at(code_at(l), sel_field_link::item)));
        return out;
    }
    std::vector<uint32_t> froms(uint32_t def) const
    {
        // The result follows the order of the chain, and tests rely on that being the order of the
        // FROM clause: for "from x, y", element 0 is x and element 1 is y.
        std::vector<uint32_t> out;
        for (uint32_t f = u24_at(code_at(def), select_def::first_object); f; f = u24_at(code_at(f), sel_object::next))
            out.push_back(f);
        return out;
    }
    // The lines of option -x 1, without the first blank one.
    std::vector<std::string> diag_lines() const
    {
        // Every empty line is dropped, wherever it stands, so expected listings are written
        // without gaps.
        std::vector<std::string> out;
        std::istringstream in(diag_text());
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                out.push_back(line);
        return out;
    }
    // The range listing of the fields: "Range list : a", " RANGE 1", ...
    std::vector<std::string> range_lines() const
    {
        std::vector<std::string> out;
        for (const std::string& l : diag_lines())
            if (l.rfind("Range list", 0) == 0 || l.rfind(" RANGE", 0) == 0 || l.rfind("  ", 0) == 0)
                out.push_back(l);
        return out;
    }
};

using lines = std::vector<std::string>;

// One block that uses most parts of the clause at once, followed from the SELECT op into its
// select_def, the entries, the lists, the aggregates and the sections.
TEST_F(SelectTest, ABlockMakesItsSelectAndSections)
{
    ASSERT_TRUE(compile_main("select k, a, tot = sum(b) from x where a = 5 group by k, a order by k\n"
                             "before k a\nset n = 1\ndetail\nset n = 2\nafter k\nset h = count(*)\nend-select"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t op = main_op(op_select);
    uint32_t def = main_select();
    ASSERT_NE(def, 0u);
    const uint8_t* d = code_at(def);
    // Compared whole and not by a mask, so an unexpected DISTINCT, UNION or FOR UPDATE flag would
    // fail here too.
    EXPECT_EQ(u16_at(d, select_def::flags), select_def::flag_aggregates);
    EXPECT_EQ(u16_at(d, select_def::object_count), 1);
    // The three selected items come in list order. b follows tot, being needed only as the
    // argument of sum, and the later uses of a and k in WHERE, GROUP BY and ORDER BY add no
    // further entries.
    EXPECT_EQ(entries(def), (lines{"x.k", "x.a", "tot", "x.b"}));
    EXPECT_EQ(flags(entry(def, "x.k")), sel_field::flag_made | sel_field::flag_selected | sel_field::flag_order_key);
    EXPECT_EQ(flags(entry(def, "tot")), sel_field::flag_made | sel_field::flag_selected | sel_field::flag_computed |
                                            sel_field::flag_aggregate);
    // b is read for the sum but not selected, so it lacks flag_selected.
    EXPECT_EQ(flags(entry(def, "x.b")), sel_field::flag_made | sel_field::flag_aggregate_arg);
    EXPECT_EQ(list(u24_at(d, select_def::group_by)), (lines{"k", "a"}));
    EXPECT_EQ(list(u24_at(d, select_def::order_by)), (lines{"k"}));
    // The SELECT list's aggregate and the AFTER section's, numbered apart.
    uint32_t after_aggr = u24_at(d, select_def::first_aggr);
    // New aggregates go to the head of the chain: count(*) of the AFTER section is first with
    // number 1, and sum(b), compiled before it, follows with number 0.
    uint32_t list_aggr = u24_at(code_at(after_aggr), sel_aggr::next);
    EXPECT_EQ(u16_at(code_at(list_aggr), sel_aggr::function), sel_aggr::sum);
    EXPECT_EQ(u16_at(code_at(list_aggr), sel_aggr::number), 0);
    // For an aggregate of the SELECT list this slot holds the marker select_list in place of a
    // link to another aggregate of a section.
    EXPECT_EQ(u24_at(code_at(list_aggr), sel_aggr::next_in_section), sel_aggr::select_list);
    EXPECT_EQ(u16_at(code_at(list_aggr), sel_aggr::type_word), 0x2000 + 4 * 32);
    EXPECT_EQ(u32_at(code_at(after_aggr), sel_aggr::verb), 0x09100334u);
    EXPECT_EQ(u16_at(code_at(after_aggr), sel_aggr::number), 1);
    // count(*) has no operand, so its argument offset is 0.
    EXPECT_EQ(u24_at(code_at(after_aggr), sel_aggr::argument), 0u);
    // The objects' needed fields, 2 when selected.
    uint32_t from = froms(def)[0];
    uint32_t f = u24_at(code_at(from), sel_object::first_field);
    std::vector<int> kinds;
    for (; f; f = u24_at(code_at(f), sel_obj_field::next))
        kinds.push_back(u16_at(code_at(f), sel_obj_field::selected));
    // k and a are selected and give 2 each; b is needed just for sum(b) and gives 0.
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 0}));
    // Sections: BEFORE's break list in reverse order, AFTER's aggregate.
    uint32_t before = u24_at(code_at(op), op_args::select_loop::before);
    uint32_t after = u24_at(code_at(op), op_args::select_loop::after);
    // The source says "before k a", and the chain is a, then k. Code that walks the break fields
    // meets the last one named first.
    EXPECT_EQ(list(u24_at(code_at(before), select_section::break_fields)), (lines{"a", "k"}));
    // Aggregates are not allowed in a BEFORE section, so its list is empty, while the AFTER
    // section points at its count(*).
    EXPECT_EQ(u24_at(code_at(before), select_section::last_aggr), 0u);
    EXPECT_EQ(u24_at(code_at(after), select_section::last_aggr), after_aggr);
    EXPECT_NE(u24_at(code_at(op), op_args::select_loop::detail), 0u);
    // Field operands in the clause are SELECT fields, in the sections the
    // program's fields.
    uint32_t where = u24_at(d, select_def::where);
    // The WHERE is "a = 5", so its chain starts with the push of a.
    EXPECT_EQ(code_at(where)[op_record::opcode], op_push_select_field);
}

TEST_F(SelectTest, GroupAndOrderLists)
{
    // GROUP BY alone orders by the groups: one list.
    ASSERT_TRUE(compile_clause("select k, a from x group by a"));
    uint32_t def = main_select();
    // The two offsets are equal, so both members refer to one shared list and not to two lists
    // with the same content.
    EXPECT_EQ(u24_at(code_at(def), select_def::order_by), u24_at(code_at(def), select_def::group_by));
    ASSERT_TRUE(compile_clause("select k, a from x group by k, a order by k"));
    // An ORDER BY that is a leading part of the GROUP BY fits it: k against k, a gives no warning.
    // In the next case a is not a group field at all, which warns but still compiles.
    EXPECT_FALSE(said("GROUP BY and ORDER BY lists are different"));
    ASSERT_TRUE(compile_clause("select k, a from x group by k order by a"));
    EXPECT_TRUE(said("WARNING  GROUP BY and ORDER BY lists are different"));
    // By number, and a field ORDER BY names that is not selected.
    ASSERT_TRUE(compile_clause("select k, a from x order by 2 desc, b"));
    def = main_select();
    // A number counts the SELECT list from 1, so 2 stands for a. DESC applies to that item alone,
    // and b gets an entry that is an order key without being selected.
    EXPECT_EQ(list(u24_at(code_at(def), select_def::order_by)), (lines{"a", "b"}));
    EXPECT_EQ(flags(entry(def, "x.a")) & (sel_field::flag_descending | sel_field::flag_order_key), 0x1020);
    EXPECT_EQ(flags(entry(def, "x.b")), sel_field::flag_made | sel_field::flag_order_key);
    // One field is selected, so 1 is the sole valid number; 0 and 2 are the values just outside on
    // either side.
    for (const char* bad : {"select k from x order by 0", "select k from x order by 2"}) {
        compile_clause(bad);
        EXPECT_TRUE(said("ERROR  Invalid field number")) << bad << diag_text();
    }
    // Nine ORDER BY fields: once, after all nine are stored.
    compile_clause("select k, a, b from x order by k, a, b, k, a, b, k, a, b");
    EXPECT_EQ(list(u24_at(code_at(main_select()), select_def::order_by)).size(), 9u);
    // Equal results of find and rfind mean that the message does not occur twice. They are also
    // equal when it is missing altogether, so the check after this one is needed to show that it
    // was given.
    EXPECT_EQ(diag_text().find("Too many fields in ORDER BY list"),
              diag_text().rfind("Too many fields in ORDER BY list"));
    EXPECT_TRUE(said("ERROR  Too many fields in ORDER BY list"));
}

// A table of short programs and the message each must produce. New cases go in as rows; they carry
// their own sections because several of them test the sections themselves.
TEST_F(SelectTest, MessagesOfTheClauseTheListAndTheFromList)
{
    struct row {
        const char* statements;
        // Part of the expected message, or "" for statements that must compile without an error.
        const char* message;
    };
    // The rows run from the block and its clauses to the SELECT list, the FROM list and UNION. The
    // text after " - " in a message is the word the compiler stopped at, so it pins the place as
    // well as the kind of error. The long GROUP BY row names nine fields, one of them from the
    // program, to exceed the list.
    const row rows[] = {
        {"select k from x\nend-select", "Missing BEFORE, AFTER or DETAIL sections - 'end-select'"},
        {"select k from x\ndetail\nset n = 1\ndetail\nset n = 2\nend-select", "Duplicate or incompatible clause"},
        {"select k from x\nset n = 1\nend-select", "Statement is invalid or not known"},
        {"select k where a = 1\ndetail\nset n = 1\nend-select", "FROM expected - 'where'"},
        {"select k from x where a = 1 where b = 2\ndetail\nset n = 1\nend-select", "Duplicate or incompatible"},
        {"select k from x for delete\ndetail\nset n = 1\nend-select", "ERROR  Syntax error"},
        {"select k, yk from x, y for update\ndetail\nset n = 1\nend-select",
         "FOR-UPDATE only allowed for single object SELECT"},
        {"select k, tot = sum(a) from x for update\ndetail\nset n = 1\nend-select",
         "FOR-UPDATE not allowed with aggregates or groups"},
        {"select distinct k from x for update\ndetail\nset n = 1\nend-select", "FOR-UPDATE not allowed with DISTINCT"},
        {"select zk from z for update\ndetail\nset n = 1\nend-select", "I/O operation invalid for object's file type"},
        {"select k from x group by tot\ndetail\nset n = 1\nend-select", "Field not in SELECT list"},
        {"select k, tot = sum(a) from x group by tot\ndetail\nset n = 1\nend-select",
         "Cannot GROUP BY an aggregate field"},
        {"select k, tot = sum(a) from x order by tot\ndetail\nset n = 1\nend-select",
         "Cannot ORDER BY an aggregate field"},
        {"select k, a, b, s, d, dt, yk, kind, h from x, y group by k, a, b, s, d, dt, yk, kind, h\ndetail\n"
         "set n = 1\nend-select",
         "Too many fields in GROUP BY list"},
        // The SELECT list and the field entries.
        {"select a, a from x\ndetail\nset n = 1\nend-select", "Field already selected - 'a'"},
        {"select a + 1 from x\ndetail\nset n = 1\nend-select", "Expressions must be assigned to a field"},
        {"select :h from x\ndetail\nset n = 1\nend-select", "Can't SELECT host fields - ':h'"},
        {"select * , a from x\ndetail\nset n = 1\nend-select", "Not valid when SELECT * used - 'a'"},
        {"select x.tot = a from x\ndetail\nset n = 1\nend-select", "Object prefix not allowed - 'x.tot'"},
        {"select w.wf = a from x\ndetail\nset n = 1\nend-select", "Invalid host field"},
        {"select tot = s from x\ndetail\nset n = 1\nend-select", "Mixed numeric and alpha operands in expression"},
        {"select tot = arr + 1 from x\ndetail\nset n = 1\nend-select", "Can't reference entire array here - 'arr'"},
        {"select k from x where x.k = 1 and k = 2\ndetail\nset n = 1\nend-select",
         "All references must have all or no object prefixes - 'k'"},
        {"select k from x where sum(a) > 1\ndetail\nset n = 1\nend-select", "Aggregate functions invalid here"},
        {"select tot = sum(sum(a)) from x\ndetail\nset n = 1\nend-select", "Aggregate functions cannot be nested"},
        {"select k, tot = sum(a) from x group by k having a > 1\ndetail\nset n = 1\nend-select",
         "HAVING may only contain aggregates and literals"},
        {"select k from x\nbefore :h\nset n = 1\nend-select", "Host fields not allowed here - ':h'"},
        {"select k from x\nbefore y.kind\nset n = 1\nend-select", "Object not in FROM list - 'y'"},
        {"select k from x\nbefore 5\nset n = 1\nend-select", "Field name expected"},
        {"select k from x\nafter\nset n = 1\nbefore\nset h = count(*)\nend-select", "Aggregate functions invalid here"},
        // The FROM list and the joins.
        {"select k from x left join y\ndetail\nset n = 1\nend-select", "ERROR  Syntax error"},
        {"select k from x right outer join y\ndetail\nset n = 1\nend-select", "JOIN type not supported"},
        {"select k from x, join y\ndetail\nset n = 1\nend-select", "Object name expected"},
        {"select kind from x inner join y on y.k = y.k\ndetail\nset n = 1\nend-select", "JOIN objects are the same"},
        {"select kind from x inner join y on x.k = y.kind\ndetail\nset n = 1\nend-select", "Incompatible field"},
        {"select kind from x inner join y on x.kind = y.k\ndetail\nset n = 1\nend-select",
         "Column not in table - 'kind'"},
        {"select kind from x inner join y on (x.k = y.k\ndetail\nset n = 1\nend-select", "Invalid operator"},
        {"select y.kind from x\ndetail\nset n = 1\nend-select", "Referenced object not in FROM list - 'y'"},
        {"select k from nothing\ndetail\nset n = 1\nend-select", "Object not defined in dictionary - 'nothing'"},
        {"select k from x where h = 1 and q = 'a'\ndetail\nset n = 1\nend-select", ""},
        // UNION.
        {"select k from x order by k union select yk from y\ndetail\nset n = 1\nend-select",
         "ORDER BY only valid for final SELECT in UNION"},
        {"select k from x union update\ndetail\nset n = 1\nend-select", "SELECT expected after UNION"},
        {"select k, a from x union select yk from y\ndetail\nset n = 1\nend-select",
         "Number of SELECTed fields must match in UNION"},
        {"select k from x union select kind from y\ndetail\nset n = 1\nend-select", "Incompatible fields in UNION - 'kind'"},
        {"select dt from x union select k from y\ndetail\nset n = 1\nend-select", "Incompatible fields in UNION - 'k'"},
        {"select k from x union select yk from y for update\ndetail\nset n = 1\nend-select",
         "FOR-UPDATE not allowed in a UNION"},
        {"re-select", "Statement only valid in a SCREEN - 're-select'"},
    };
    for (const row& r : rows) {
        // The result is ignored, since most rows are meant to fail; the diagnostics decide.
        compile_main(r.statements);
        // An empty message turns the test round: the row with h and q, fields of the program
        // without a colon, must give no error.
        if (*r.message)
            EXPECT_TRUE(said(r.message)) << r.statements << "\n" << diag_text();
        else
            EXPECT_EQ(errors(), 0) << r.statements << "\n" << diag_text();
    }
    // A block that a unit heading ends, and one closed by END.
    compile_main("select k from x\ndetail\nset n = 1\nprocedure other\nset n = 2");
    // A new PROCEDURE heading ends the open block. The count of one shows that the unit after it
    // is compiled without follow-up errors.
    EXPECT_TRUE(said("ERROR  END-SELECT missing")) << diag_text();
    EXPECT_EQ(errors(), 1) << diag_text();
    // Here END closes the SELECT block in place of END-SELECT. The next statement belongs to the
    // procedure again, which is closed by the END that compile_main adds.
    compile_main("select k from x\ndetail\nset n = 1\nend\nset n = 2");
    EXPECT_EQ(errors(), 0) << diag_text();
}

TEST_F(SelectTest, TwoDifferentAlphanumericLengthsAreCompatibleInAUnion)
{
    // s has three characters and kind two. The final ORDER BY goes by the field name of the first
    // member.
    ASSERT_TRUE(compile_clause("select s from x union all select kind from y order by s"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t head = main_select();
    const uint8_t* h = code_at(head);
    // UNION ALL keeps duplicates, so flag_union stands alone; the plain UNION at the end of this
    // test adds flag_distinct.
    EXPECT_EQ(u16_at(h, select_def::flags), select_def::flag_union);
    // Two SELECTs make three select_defs: a head for the union as a whole, then one for each
    // member, chained by next_member until 0.
    uint32_t first = u24_at(h, select_def::next_member);
    uint32_t second = u24_at(code_at(first), select_def::next_member);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(u24_at(code_at(second), select_def::next_member), 0u);
    // The head shares the first member's lists and holds the final order;
    // the last member's own order is its GROUP BY, here none.
    EXPECT_EQ(u24_at(h, select_def::first_field), u24_at(code_at(first), select_def::first_field));
    EXPECT_EQ(u24_at(h, select_def::first_object), u24_at(code_at(first), select_def::first_object));
    EXPECT_EQ(list(u24_at(h, select_def::order_by)), (lines{"s"}));
    EXPECT_EQ(u24_at(code_at(second), select_def::order_by), 0u);
    compile_clause("select s from x union select kind from y");
    EXPECT_EQ(u16_at(code_at(main_select()), select_def::flags), select_def::flag_union | select_def::flag_distinct);
}

// Covers how entries of different objects are tied together: by a shared field name in the FROM
// list, and by the ON pair of an outer join. The last part shows the opposite case, fields that
// belong to no FROM object.
TEST_F(SelectTest, FieldsHeldByTwoObjectsJoinThem)
{
    // k is in x and y: two entries, one per object, in one ring.
    ASSERT_TRUE(compile_clause("select k, kind from x, y"));
    uint32_t def = main_select();
    // The selected k becomes two entries, with the one of y ahead of the one of x; kind is held by
    // y alone and stays single.
    EXPECT_EQ(entries(def), (lines{"y.k", "x.k", "y.kind"}));
    uint32_t xk = entry(def, "x.k"), yk = entry(def, "y.k");
    // The ring is circular: x.k leads to y.k and y.k back to x.k. Code that walks it must stop on
    // reaching its start, as there is no 0 at the end.
    EXPECT_EQ(u24_at(code_at(xk), sel_field::ring_next), yk);
    EXPECT_EQ(u24_at(code_at(yk), sel_field::ring_next), xk);
    EXPECT_EQ(flags(yk) & sel_field::flag_copy, sel_field::flag_copy);
    // SELECT * over both: the shared field gets an entry per object; a
    // field of one object none (the object gives its whole record).
    ASSERT_TRUE(compile_clause("select * from x, y"));
    def = main_select();
    EXPECT_EQ(entries(def), (lines{"y.k", "x.k"}));
    for (uint32_t from : froms(def))
        EXPECT_EQ(u16_at(code_at(from), sel_object::flags), sel_object::flag_all_fields | sel_object::flag_in_from);
    // object.* gives one object its whole record.
    ASSERT_TRUE(compile_clause("select x.*, y.kind from x, y"));
    def = main_select();
    EXPECT_EQ(u16_at(code_at(froms(def)[0]), sel_object::flags), sel_object::flag_all_fields | sel_object::flag_in_from);
    // Just x was named with .*, so y is marked as being in the FROM list but does not give its
    // whole record.
    EXPECT_EQ(u16_at(code_at(froms(def)[1]), sel_object::flags), sel_object::flag_in_from);
    // A LEFT OUTER JOIN object opens group 2 attached to group 1; its ON
    // pair rings the two entries.
    ASSERT_TRUE(compile_clause("select x.a, y.kind from x left outer join y on x.k = y.k", 1));
    // Objects are numbered from 0 and join groups from 1. x is object 0 in group 1, and y is
    // object 1 in group 2, whose parent is group 1.
    def = main_select();
    std::vector<uint32_t> f = froms(def);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(u16_at(code_at(f[1]), sel_object::flags), sel_object::flag_optional | sel_object::flag_in_from);
    EXPECT_EQ(u16_at(code_at(f[1]), sel_object::join_group), 2);
    EXPECT_EQ(u16_at(code_at(f[1]), sel_object::parent_group), 1);
    EXPECT_EQ(u16_at(code_at(f[0]), sel_object::join_group), 1);
    EXPECT_EQ(u16_at(code_at(f[0]), sel_object::number), 0);
    EXPECT_EQ(u16_at(code_at(f[1]), sel_object::number), 1);
    // Neither k is selected here; the ON condition alone makes both entries and rings them.
    EXPECT_EQ(u24_at(code_at(entry(def, "x.k")), sel_field::ring_next), entry(def, "y.k"));
    EXPECT_TRUE(said("\nk JOIN TO k")) << diag_text();
    // A field no FROM object holds is the program's own.
    ASSERT_TRUE(compile_clause("select k from x where a = n and h = 1"));
    // a is a field of x, while n and h come from the program's defines, so those two entries carry
    // flag_host and have no object prefix.
    def = main_select();
    EXPECT_EQ(flags(entry(def, "n")) & sel_field::flag_host, sel_field::flag_host);
    EXPECT_EQ(flags(entry(def, "h")) & sel_field::flag_host, sel_field::flag_host);
}

// Each WHERE is compiled and its listed ranges are compared, and then the records behind two
// equalities are read directly. A condition that gives no range is still valid, so the compile
// must succeed without errors in every row.
TEST_F(SelectTest, KeyRanges)
{
    struct row {
        const char* where;
        // The whole listing in printed order, so an extra range or bound fails the row as much as
        // a missing one.
        lines listing;  // empty: no range
    };
    // An equality is a range with equal bounds, and "5 < a" is turned round to a > 5. OR joins
    // ranges that touch: 1-2, 2-4 and 4-5 become 1-5, while 7-8 stays apart. AND intersects, so
    // {1, 2} with {2, 3} leaves 2. Since d has two decimals, d < 1.234 must still admit 1.23 and
    // becomes <=, while d >= 1.234 must start at 1.24 and becomes >. IN values are sorted but not
    // merged.
    const row rows[] = {
        {"a = 5", {"Range list : a", " RANGE 1", "  >= 5", "  <= 5"}},
        {"5 < a", {"Range list : a", " RANGE 1", "  > 5"}},
        {"5 <= a", {"Range list : a", " RANGE 1", "  >= 5"}},
        {"'ab%' like s", {}},
        {"s like 'ab%'", {"Range list : s", " RANGE 1", "  LIKE ab%"}},
        {"a <> 5", {}},
        {"a = 5 or b = 6", {}},
        {"a between 1 and 3 or a between 2 and 5", {"Range list : a", " RANGE 1", "  >= 1", "  <= 5"}},
        {"a between 1 and 2 or a between 4 and 5 or a between 7 and 8 or a between 2 and 4",
         {"Range list : a", " RANGE 1", "  >= 1", "  <= 5", " RANGE 2", "  >= 7", "  <= 8"}},
        {"a > 3 and a > 5", {"Range list : a", " RANGE 1", "  > 5"}},
        {"a > 5 and a < 3", {}},
        {"(a = 1 or a = 2) and (a = 2 or a = 3)", {"Range list : a", " RANGE 1", "  >= 2", "  <= 2"}},
        {"d < 1.234", {"Range list : d", " RANGE 1", "  <= 1.234"}},
        {"d >= 1.234", {"Range list : d", " RANGE 1", "  > 1.234"}},
        {"a in (3, 1, 2)",
         {"Range list : a", " RANGE 1", "  >= 1", "  <= 1", " RANGE 2", "  >= 2", "  <= 2", " RANGE 3", "  >= 3",
          "  <= 3"}},
        {"a not between 2 and 4", {"Range list : a", " RANGE 1", "  < 2", " RANGE 2", "  > 4"}},
        {"a = :h", {"Range list : a", " RANGE 1", "  >= h", "  <= h"}},
        // The kept left side of BETWEEN is taken only when it is the field.
        {"a - 5 between 1 and 3", {}},
        {"a + 0 between 1 and 3 or a + 0 between 7 and 9", {}},
        {"size_of(q) > 3 and a = 2", {"Range list : a", " RANGE 1", "  >= 2", "  <= 2"}},
        {"if_then_else(a > 1, 1, 0) = 1 and a < 9", {"Range list : a", " RANGE 1", "  < 9"}},
    };
    for (const row& r : rows) {
        // Level 1 is needed here: range_lines has nothing to read without the listing.
        ASSERT_TRUE(compile_clause(std::string("select k from x where ") + r.where, 1)) << r.where;
        EXPECT_EQ(errors(), 0) << r.where << "\n" << diag_text();
        EXPECT_EQ(range_lines(), r.listing) << r.where << "\n" << diag_text();
    }
    // One equality to a fixed value, and one to a field.
    compile_clause("select k from x where a = 5 and b = :h");
    uint32_t def = main_select();
    // The mask picks flag_fixed and flag_bound_field. A literal sets the first alone; the host
    // field :h sets both.
    EXPECT_EQ(flags(entry(def, "x.a")) & 0x0A00, sel_field::flag_fixed);
    EXPECT_EQ(flags(entry(def, "x.b")) & 0x0A00, sel_field::flag_fixed | sel_field::flag_bound_field);
    // From the entry to its first range, to that range's first bound, to the op that yields the
    // value. For "a = 5" both bounds point at the same literal op and differ in their condition.
    uint32_t range = u24_at(code_at(entry(def, "x.a")), sel_field::first_range);
    uint32_t bound = u24_at(code_at(range), key_range::first_bound);
    EXPECT_EQ(code_at(u24_at(code_at(bound), range_bound::value))[op_record::opcode], op_push_literal);
    EXPECT_EQ(u16_at(code_at(bound), range_bound::condition), 0x3000);
    uint32_t second = u24_at(code_at(bound), range_bound::next);
    EXPECT_EQ(u24_at(code_at(second), range_bound::value), u24_at(code_at(bound), range_bound::value));
    EXPECT_EQ(u16_at(code_at(second), range_bound::condition), 0x5000);
}

// Ranges of joined fields, then three conditions that are too large. The first two still compile
// and leave the field without a range; the third is fatal.
TEST_F(SelectTest, RingsShareTheirRangesAndTheLimitsOfThePools)
{
    ASSERT_TRUE(compile_clause("select yk from x, y where x.k = y.k and y.k = 10", 1));
    uint32_t def = main_select();
    uint32_t xk = entry(def, "x.k"), yk = entry(def, "y.k");
    EXPECT_EQ(u24_at(code_at(xk), sel_field::ring_next), yk);
    EXPECT_NE(u24_at(code_at(xk), sel_field::first_range), 0u);
    // The offsets are the same, so the range found for y.k = 10 is shared by the ring and not
    // copied. It is therefore listed once, although two entries have it.
    EXPECT_EQ(u24_at(code_at(xk), sel_field::first_range), u24_at(code_at(yk), sel_field::first_range));
    EXPECT_EQ(flags(yk) & sel_field::flag_fixed, sel_field::flag_fixed);
    EXPECT_TRUE(said("\nk JOINED TO k")) << diag_text();
    // The WHERE equality is reported as "JOINED TO", unlike the "JOIN TO" of an ON pair.
    EXPECT_EQ(range_lines(), (lines{"Range list : k", " RANGE 1", "  >= 10", "  <= 10"}));

    // More ranges than the pools hold: the field gets none, with a warning
    // when the combining ran them dry.
    std::string many = "(a = 1";
    // Adds the odd numbers 3 to 99, so 50 equalities with the first, and breaks the line at 21,
    // 41, 61 and 81. The parentheses put around them make the later ANDs apply to the whole OR,
    // which forces the ranges to be combined.
    for (int i = 3; i < 100; i += 2)
        many += (i % 20 == 1 ? "\n or a = " : " or a = ") + std::to_string(i);
    ASSERT_TRUE(compile_clause("select k from x where " + many + ") and a >= 0 and a <= 200"));
    EXPECT_TRUE(said("WARNING  Range expressions too complicated to optimise - 'a'")) << diag_text();
    // Losing the range is not an error: the compile succeeds and the condition merely gives no key
    // range.
    EXPECT_EQ(u24_at(code_at(entry(main_select(), "x.a")), sel_field::first_range), 0u);
    std::string leaves = "a = 1";
    // The same pattern up to 239 gives 120 equalities and no AND. This time the field is left
    // without a range silently, so both the missing warning and the missing range are checked.
    for (int i = 3; i < 240; i += 2)
        leaves += (i % 20 == 1 ? "\n or a = " : " or a = ") + std::to_string(i);
    ASSERT_TRUE(compile_clause("select k from x where " + leaves));
    EXPECT_EQ(errors(), 0) << diag_text();
    EXPECT_FALSE(said("too complicated")) << diag_text();
    EXPECT_EQ(u24_at(code_at(entry(main_select(), "x.a")), sel_field::first_range), 0u);

    // 41 equalities of one field to others: the join pool ends the compile.
    std::string joins = "x.k = y.k";
    // One join is there already and 40 are added, which makes 41. Unlike a shortage of ranges this
    // ends the compile, so compile_clause must return false.
    for (int i = 0; i < 40; ++i)
        joins += "\n and x.k = y.yk";
    EXPECT_FALSE(compile_clause("select y.yk from x, y where " + joins));
    EXPECT_TRUE(said("FATAL  Too many field joins in condition")) << diag_text();
}

TEST_F(SelectTest, TheSelectAtLineListing)
{
    ASSERT_TRUE(compile_main("set n = 1\nselect k from x where a = 5\ndetail\nset n = 0\nend-select", 1));
    lines got = diag_lines();
    auto at = std::find(got.begin(), got.end(), "SELECT at line 12");
    // Must stop the test when the heading is missing, because the five lines compared next are
    // taken from this position.
    ASSERT_NE(at, got.end()) << diag_text();
    EXPECT_EQ(lines(at, at + 5), (lines{"SELECT at line 12", "Range list : a", " RANGE 1", "  >= 5", "  <= 5"}));
}

// With no procedure main in the program, the screen is the main unit. Its SELECT stands in the
// heading, so it is found through proc_header::select and not through an op of the DETAIL chain.
TEST_F(SelectTest, AScreensSelect)
{
    // One indexed object, all fields: read for update by itself.
    ASSERT_TRUE(compile(std::string(objects) + "screen s select * from x\nset n = 1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t unit = main_unit();
    uint32_t def = u24_at(code_at(unit), proc_header::select);
    ASSERT_NE(def, 0u);
    EXPECT_EQ(u16_at(code_at(def), select_def::flags),
              select_def::flag_star | select_def::flag_screen | select_def::flag_for_update);
    EXPECT_EQ(u24_at(code_at(unit), proc_header::primary_object),
              u24_at(code_at(froms(def)[0]), sel_object::object));
    // The select is also reachable from the table header, which starts the chain of selects.
    EXPECT_EQ(u24_at(code(), op_table_header::first_select), def);
    // Both records hold the same offset, so the select uses the screen's own name text.
    EXPECT_EQ(u24_at(code_at(def), select_def::screen_name), u24_at(code_at(unit), proc_header::name));
    // Followed by UNION it is not.
    ASSERT_TRUE(compile(std::string(objects) + "screen s select * from x union select * from x\nset n = 1\nend\n"));
    // The program was compiled anew, so the unit and the select are looked up again before their
    // flags are read.
    def = u24_at(code_at(main_unit()), proc_header::select);
    EXPECT_EQ(u16_at(code_at(def), select_def::flags) & select_def::flag_for_update, 0);
    uint32_t member = u24_at(code_at(def), select_def::next_member);
    EXPECT_EQ(u16_at(code_at(member), select_def::flags) & select_def::flag_for_update, 0);
    // In a UNION every field of a whole record is an entry of its own, in
    // record order, so that the members match item by item.
    const lines whole{"x.k", "x.a", "x.b", "x.s", "x.d", "x.arr", "x.dt"};
    // This differs from "select * from x, y" outside a UNION, where just the shared field gets
    // entries. Here all seven fields of x are listed for both members.
    EXPECT_EQ(entries(member), whole);
    EXPECT_EQ(entries(u24_at(code_at(member), select_def::next_member)), whole);
    // The screen's RE-SELECT.
    ASSERT_TRUE(compile(std::string(objects) + "screen s select * from x\nre-select\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    // The screen now has no SELECT for RE-SELECT to repeat, so the compile result is ignored and
    // the message is checked.
    compile(std::string(objects) + "screen s\nre-select\nend\n");
    EXPECT_TRUE(said("The SCREEN does not have a SELECT clause - 're-select'")) << diag_text();
}

// A PRIMARY screen has no SELECT in its source; the compiler builds one from the object's key and
// the options of the heading. The test checks that built select for SAME with WHEN,
// REVIEW-FROM-END, plain PRIMARY, DIFFERENT and a DO from another procedure.
TEST_F(SelectTest, APrimaryScreenReadsThroughASelectOfItsOwn)
{
    // The key has an ascending and a descending part, so that both a copied and a reversed order
    // can be told from a default one.
    const char* two_keys =
        "object o type memory file 'o' record k1 pic 9(4) k2 pic x(2) c pic 9 v pic 9(4) end-record key k1 k2 desc\n";
    // PRIMARY SAME on two key fields with WHEN c: WHERE k1 = :k1 AND k2 = :k2 AND (c).
    ASSERT_TRUE(compile(std::string(two_keys) + "screen s primary same o when c\nset v = 1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    uint32_t unit = main_unit();
    uint32_t def = u24_at(code_at(unit), proc_header::select);
    ASSERT_NE(def, 0u);
    // The WHEN condition has moved into the WHERE, so the unit keeps none of its own.
    EXPECT_EQ(u24_at(code_at(unit), proc_header::when), 0u);
    std::string where = disassemble_chain(code(), code_size(), u24_at(code_at(def), select_def::where));
    // Counts a text in the disassembled WHERE, wherever it occurs, moving on by one character
    // after each hit.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + 1))
            ++n;
        return n;
    };
    // Five pushes for k1, :k1, k2, :k2 and c; three compares, the third being c <> 0; two ANDs to
    // join the three conditions.
    EXPECT_EQ(count("push_select_field"), 5u) << where;
    EXPECT_EQ(count("compare"), 3u) << where;
    EXPECT_EQ(count("and"), 2u) << where;
    // The ops in order: k1 :k1 = k2 :k2 = AND c 0 <> AND.
    std::vector<int> codes;
    for (uint32_t op = u24_at(code_at(def), select_def::where); op; op = u24_at(code_at(op), op_record::next))
        codes.push_back(code_at(op)[op_record::opcode]);
    EXPECT_EQ(codes, (std::vector<int>{op_push_select_field, op_push_select_field, op_compare, op_push_select_field,
                                       op_push_select_field, op_compare, op_and, op_push_select_field,
                                       op_push_literal, op_compare, op_and}))
        << where;
    // Every field of the object is selected, in record order at the end.
    EXPECT_EQ(entries(def), (lines{"k1", "k2", "o.k1", "o.k2", "o.c", "o.v"}));
    EXPECT_EQ(flags(entry(def, "k1")) & sel_field::flag_host, sel_field::flag_host);
    // Ordered by the index (k2 descending), for update, whole records;
    // SAME is taken into the WHERE.
    EXPECT_EQ(list(u24_at(code_at(def), select_def::order_by)), (lines{"k1", "k2"}));
    EXPECT_EQ(flags(entry(def, "o.k2")) & sel_field::flag_descending, sel_field::flag_descending);
    EXPECT_EQ(u16_at(code_at(def), select_def::flags), select_def::flag_screen | select_def::flag_for_update);
    EXPECT_EQ(u16_at(code_at(unit), proc_header::unit_flags) & 0x0220, 0);
    // The equalities are ranges of the key fields.
    EXPECT_EQ(flags(entry(def, "o.k1")) & 0x0A00, 0x0A00);

    // PRIMARY without SAME starts on the current record; REVIEW-FROM-END
    // turns the order and becomes REVIEW-BOTTOM-TO-TOP.
    ASSERT_TRUE(compile(std::string(two_keys) + "screen s primary o review occurs 3 review-from-end\nset v = 1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    unit = main_unit();
    def = u24_at(code_at(unit), proc_header::select);
    // Both directions are reversed: k1, ascending in the key, is now descending, and k2,
    // descending in the key, is now ascending.
    EXPECT_EQ(flags(entry(def, "o.k1")) & sel_field::flag_descending, sel_field::flag_descending);
    EXPECT_EQ(flags(entry(def, "o.k2")) & sel_field::flag_descending, 0);
    EXPECT_EQ(u16_at(code_at(unit), proc_header::screen_flags) & 0x0006, 0x0002);
    EXPECT_EQ(u16_at(code_at(unit), proc_header::unit_flags) & 0x0020, 0);
    ASSERT_TRUE(compile(std::string(two_keys) + "screen s primary o\nset v = 1\nend\n"));
    // Bit 0x0020 tells the forms apart: a plain PRIMARY sets it, while it is clear after SAME and
    // after REVIEW-FROM-END.
    EXPECT_EQ(u16_at(code_at(main_unit()), proc_header::unit_flags) & 0x0020, 0x0020);
    // PRIMARY ... DIFFERENT k1: DISTINCT over the leading key field.
    ASSERT_TRUE(compile(std::string(two_keys) + "screen s primary o different k1\nset v = 1\nend\n"));
    EXPECT_EQ(errors(), 0) << diag_text();
    def = u24_at(code_at(main_unit()), proc_header::select);
    // Unlike the other PRIMARY forms here this select is not for update, in line with the rule
    // that FOR UPDATE and DISTINCT exclude each other.
    EXPECT_EQ(u16_at(code_at(def), select_def::flags), select_def::flag_screen | select_def::flag_distinct);
    EXPECT_EQ(list(u24_at(code_at(def), select_def::order_by)), (lines{"k1"}));
    EXPECT_EQ(flags(entry(def, "o.k1")) & sel_field::flag_selected, sel_field::flag_selected);
    // One of the two key fields is used, so the count of key parts is 1 and k2 does not appear in
    // the order.
    EXPECT_EQ(code_at(main_unit())[proc_header::primary_key_parts], 1);
    // The screen's use of its object reaches the object's flags, and DO
    // ... SAME of the defined screen adds inserting, updating and deleting.
    ASSERT_TRUE(compile(std::string(two_keys) + "screen s primary o allow find\nset v = 1\nend\n"
                                                "procedure p\ndo s same\nend\n"));
    uint32_t object = u24_at(code_at(main_unit()), proc_header::primary_object);
    // ALLOW FIND and the DO of the second procedure act on one object record, so all the bits of
    // the mask must be set together once the whole program is compiled.
    EXPECT_EQ(u16_at(code_at(object), op_object::flags) & 0x0710, 0x0710);
}

TEST_F(SelectTest, RESelectOutsideAScreenIsStillCompiled)
{
    compile_main("re-select");
    EXPECT_TRUE(said("line 11: ERROR  Statement only valid in a SCREEN - 're-select'")) << diag_text();
    // The error does not suppress the op: RE-SELECT is reported and its op still stands in the
    // chain of the procedure.
    EXPECT_NE(main_op(op_reselect), 0u);
}

// A dictionary field that no FROM object holds is the program's own: the
// compiler asks for the ":" that says so.
class SelectDictionaryTest : public DictionaryCompileTest {};

// d_amt exists in the dictionary alone and is not defined in the program. It is compiled twice,
// without and with its colon, and just the first form may warn.
TEST_F(SelectDictionaryTest, AHostFieldWithoutItsColonIsWarnedAbout)
{
    int d = make_dictionary();
    put_field(d, "d_amt", 1, 0x2080, 'N', 2);
    // The @ marks the place of the compared value, so both compiles differ in nothing else.
    const std::string program = "object x type memory file 'x' record k pic 9(4) end-record key k\n"
                                "procedure main\ndefine n pic 9(4)\nselect k from x where k = @\n"
                                "detail\nset n = k\nend-select\nend\n";
    auto with = [&](const char* value) { return std::regex_replace(program, std::regex("@"), value); };
    ASSERT_TRUE(compile(with("d_amt")));
    // The compile has succeeded, so a missing colon costs a warning and not an error.
    EXPECT_NE(diag_text().find("WARNING  Host fields should have a colon (:) prefix - 'd_amt'"), std::string::npos)
        << diag_text();
    again();
    ASSERT_TRUE(compile(with(":d_amt")));
    // Searches for a shorter part of the message than above, so the warning is caught here
    // whatever field it names.
    EXPECT_EQ(diag_text().find("Host fields should have"), std::string::npos) << diag_text();
}

}  // namespace
}  // namespace quo::testing
