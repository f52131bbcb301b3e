// The report list: the spool name patterns, what a directory lists, the
// tags, the unprinted view and the order.
#include "pm_fixture.h"

namespace quo::testing {
namespace {

class ReportList : public PrintManagerTest {
protected:
    // Builds the list afresh for a pattern and gives the names in list order, each followed by a
    // space. The owner is emptied so that it does not narrow the selection. Without freeing the
    // old list, an unchanged selection would keep it, and files added since would not appear.
    std::string listed(const std::string& pattern)
    {
        copy_text(pm().pattern, pattern);
        pm().owner[0] = 0;
        free_report_list();
        build_report_list();
        std::string out;
        for (int i = 0; i < report_list_count(); ++i)
            out += report_at(i)->name + " ";
        return out;
    }
};

TEST_F(ReportList, PatternsAreNormalised)
{
    // A pattern that already ends in a star or a dollar sign stays as it is. "#P" alone is open at
    // the end, but with digits after it or a dot in the name it is closed with a dollar sign. Bare
    // digits mean an XML report, so "123" becomes "123.xml$".
    const std::pair<const char*, const char*> cases[] = {
        {"", "?*"},        {"ab*", "ab*"},     {"x$", "x$"},          {"#P", "#P*"},
        {"#P12", "#P12$"}, {"a.b", "a.b$"},    {"123", "123.xml$"},
    };
    for (const auto& [given, normal] : cases)
        EXPECT_EQ(normalise_pattern(given), normal) << given;
    // A report named exactly, and the name its field shows.
    for (const char* name : {"#P00002", "a$b[1].xml", "0123.xml"}) {
        // The exact pattern anchors the name and escapes its special characters; showing it must
        // undo both. A plain name with the same characters must come through unchanged.
        EXPECT_EQ(pattern_shown(exact_name_pattern(name)), name);
        EXPECT_EQ(pattern_shown(name), name);
    }
    EXPECT_EQ(exact_name_pattern("a$b"), "^a\\$b$");
}

TEST_F(ReportList, WhatADirectoryLists)
{
    for (const char* name : {"#P123", "#P1234", "#P1"})
        spool(name, 'B', name, "x\n");
    write("rep/123.xml", "<report_info>\n<title>X</title>\n</report_info>\n");
    write("rep/a.XML", "<report_info>\n</report_info>\n");
    write("rep/b.txt", "not a report");
    write("rep/#Q1", "not a report");
    // Companions of a report are none, whatever their names begin with.
    write("rep/#P123.xsl", "<xsl:stylesheet/>");
    write("rep/#P123.acl", "bob");
    EXPECT_EQ(listed("123"), "123.xml ");
    EXPECT_EQ(listed("#P123"), "#P123 ") << "not #P1234";
    EXPECT_EQ(listed("#P"), "#P1 #P123 #P1234 ");
    EXPECT_EQ(listed(""), "#P1 #P123 #P1234 123.xml a.XML ");
    // Three spool files and two XML reports; the companions, b.txt and #Q1 are not counted.
    EXPECT_EQ(report_scan().files_seen, 5);
    EXPECT_EQ(report_at(0)->title, "#P1");
    EXPECT_EQ(report_at(3)->title, "X");
    EXPECT_EQ(report_at(3)->xml, 1);
}

TEST_F(ReportList, TheSameSelectionKeepsTheList)
{
    spool("#P1", 'B', "one", "x\n");
    listed("");
    tag_report(report_at(0));
    // The list is not freed here, unlike in listed(), so the unchanged pattern finds the old
    // entries.
    build_report_list();
    ASSERT_EQ(report_list_count(), 1);
    EXPECT_EQ(report_at(0)->tag, 1) << "the list, and its tags, stay";
    copy_text(pm().pattern, "#P1");
    build_report_list();
    EXPECT_EQ(report_at(0)->tag, 0) << "another pattern makes a new list";
}

TEST_F(ReportList, TagNumbersFollowTheOrderOfTagging)
{
    for (const char* name : {"#P1", "#P2", "#P3", "#P4"})
        spool(name, 'B', name, "x\n");
    listed("");
    // Numbers are not closed up. The first three get 1, 2 and 3, and untagging the second leaves a
    // gap. The next gets 4, since 3, the count plus one, is still in use.
    toggle_report_tag(0);
    toggle_report_tag(1);
    toggle_report_tag(2);
    toggle_report_tag(1);
    toggle_report_tag(3);
    EXPECT_EQ(report_at(0)->tag, 1);
    EXPECT_EQ(report_at(1)->tag, 0);
    EXPECT_EQ(report_at(2)->tag, 3);
    EXPECT_EQ(report_at(3)->tag, 4);
    const report_list* l = report_lists().list;
    EXPECT_EQ(l->first_tagged, report_at(0));
    EXPECT_EQ(l->first_tagged->next_tagged, report_at(2));
    EXPECT_EQ(l->last_tagged, report_at(3));
    for (int i : {0, 2, 3})
        toggle_report_tag(i);
    EXPECT_EQ(l->tagged_count, 0);
    toggle_report_tag(3);
    EXPECT_EQ(report_at(3)->tag, 1) << "an empty chain starts again at 1";
}

TEST_F(ReportList, TheUnprintedViewClearsTheTags)
{
    spool("#P1", 'P', "printed", "x\n");
    spool("#P2", 'B', "batched", "x\n");
    spool("#P3", ' ', "not printed", "x\n");
    listed("");
    // Tag and current line both point at the third report, an index that the view of two reports
    // no longer has.
    toggle_report_tag(2);
    report_lists().list->current = 2;
    set_report_filter(is_unprinted_report);
    EXPECT_EQ(report_lists().list->tagged_count, 0);
    ASSERT_EQ(report_list_count(), 2);
    EXPECT_EQ(report_at(0)->name, "#P2");
    EXPECT_EQ(report_lists().list->current, 0);
    // Index 0 of the view is #P2, which is entry 1 of the whole list, so the index is translated
    // first. Removing it moves #P3 from entry 2 to 1, and #P1 and #P3 remain once the filter is
    // off.
    remove_report_entry(entry_index_of(0));
    ASSERT_EQ(report_list_count(), 1);
    EXPECT_EQ(report_at(0)->name, "#P3") << "the view follows the entries that moved";
    clear_report_filter();
    EXPECT_EQ(report_list_count(), 2);
}

TEST_F(ReportList, OrderByOwnerThenTimeOrByTime)
{
    spool("#P1", 'B', "newest", "x\n");
    spool("#P2", 'B', "oldest", "x\n");
    // Both files were written at nearly the same moment, so #P2 is set back two hours. Time order
    // is then the reverse of name order, and the two cannot be confused.
    const auto now = fs::last_write_time(root_ / "rep" / "#P1");
    fs::last_write_time(root_ / "rep" / "#P2", now - std::chrono::hours(2));
    listed("");
    sort_report_list(true);
    EXPECT_EQ(report_at(0)->title, "oldest");
    EXPECT_EQ(report_at(1)->title, "newest");
    report_at(0)->owner = "zed";
    sort_report_list(true);
    EXPECT_EQ(report_at(0)->title, "newest") << "grouped by owner first";
    sort_report_list(false);
    EXPECT_EQ(report_at(0)->title, "oldest");
}

TEST_F(ReportList, OthersReportsAreListedAtLevelNineOrWhenGranted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a report to another user needs root";
    const std::string me = login().login_name;
    spool("#P1", 'B', "theirs", "x\n");
    // The operator stands between two other names here, while #P3 holds a longer name that merely
    // begins with the operator's.
    spool("#P2", 'B', "granted", "x\n", "", ("ann," + me + ",carl") + std::string(60, ' '));
    spool("#P3", 'B', "almost", "x\n", "", (me + "x") + std::string(70, ' '));
    for (const char* n : {"#P1", "#P2", "#P3"})
        ASSERT_EQ(::chown((root_ / "rep" / n).c_str(), 65534, 65534), 0);
    // Spooled after the change of owner, so it stays the operator's own and accounts for the count
    // of 1.
    spool("#P4", 'B', "mine", "x\n");
    EXPECT_EQ(listed(""), "#P1 #P2 #P3 #P4 ");
    EXPECT_EQ(report_scan().own_count, 1);
    // The level is read during the reset, so the line is written first. At level 5 the two reports
    // of the other user that do not name the operator disappear.
    register_as(5);
    reset_all();
    EXPECT_EQ(listed(""), "#P2 #P4 ") << "the access list names the operator exactly";
    EXPECT_EQ(report_scan().files_seen, 2) << "what is not listed is not counted either";
}

}  // namespace
}  // namespace quo::testing
