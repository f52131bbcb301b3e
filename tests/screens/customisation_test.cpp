// The customisation file: what its keys set, its syntax errors, how a group
// is completed, where the file is found (and refused), its scrambled form,
// and the lookups that find the entry of a compiled thing.
#include "grid_fixture.h"

#include "base/scrambler.h"
#include "screens/customisation.h"

#include <fstream>
#include <sys/stat.h>

using namespace quo;
using namespace quo::testing;

namespace {

class Customisation : public GridTest {
protected:
    customisation parsed;
    void parse(const std::string& text)
    {
        parsed = customisation{};
        parse_customisation(text, "/site/prog.pcs", parsed);
    }
    const custom_entry& entry(size_t group, size_t n) { return *parsed.groups.at(group)->entries.at(n); }
    void write_private(const std::filesystem::path& p, const std::string& text, mode_t mode = 0600)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        ::chmod(p.c_str(), mode);
    }
    // Runs the program (with its screen) so that its customisation loads.
    custom_screen* loaded_group()
    {
        start_screen();
        return find_custom_screen(rs().current, "accounts");
    }
};

TEST_F(Customisation, KeysSetTheirFields)
{
    fill_accounts(1);
    start_screen();  // messages go to the recording front end
    parse("# a comment\n"
          "screen accounts\n"
          "{\n"
          "  accept\n"
          "  {\n"
          "    name = credit\n"
          "    tag = 12\n"
          "    coordinates = 5, 20\n"
          "    orig_coordinate = 4,10\n"
          "    title = 'Credit ''limit'''\n"
          "    text=Limit\n"
          "    picture = ZZ,ZZ9.99\n"
          "    default = region\n"
          "    helpline = \"Help, please\" and the rest\n"
          "    readonly = yes\n"
          "    suppress = false\n"
          "    colour = red/16711680\n"
          "    attr = bold, Underline, sideways\n"
          "    scale = 150\n"
          "    allowed = 1, 'two'\n"
          "    filter = between,100,200\n"
          "  }\n"
          "  display\n"
          "  {\n"
          "    orig_text = Region\n"
          "    default = 'region'\n"
          "    add = true\n"
          "  }\n"
          "  window\n"
          "  {\n"
          "    window_size = 12,60\n"
          "  }\n"
          "  window\n"
          "  {\n"
          "    default = ~-custom\n"
          "  }\n"
          "  frame\n"
          "  {\n"
          "  }\n"
          "}\n"
          "menu main\n"
          "{\n"
          "}\n");
    EXPECT_EQ(fe.all_statuses(), "");
    ASSERT_EQ(parsed.groups.size(), 2u);
    EXPECT_EQ(parsed.groups[0]->unit_name, "main");  // newest first
    const custom_screen& g = *parsed.groups[1];
    ASSERT_EQ(g.entries.size(), 4u);
    const custom_entry& a = *g.entries[0];
    EXPECT_EQ(a.kind, custom_kind::accept);
    EXPECT_EQ(a.name, "credit");
    EXPECT_EQ(a.tag, 12);
    EXPECT_EQ(a.row, 5);
    EXPECT_EQ(a.column, 20);
    EXPECT_EQ(a.orig_row, 4);
    EXPECT_EQ(a.orig_column, 10);
    EXPECT_EQ(a.title, "Credit 'limit'");
    EXPECT_EQ(a.text, "Limit");
    EXPECT_EQ(a.picture, "zz,zz9.99");
    EXPECT_EQ(a.default_text, "region");
    EXPECT_EQ(a.help_line, "Help, please");
    EXPECT_EQ(a.flags, custom_flag::read_only | custom_flag::default_field | custom_flag::allowed);
    EXPECT_EQ(a.foreground, 0xFC00);
    EXPECT_EQ(a.background, 0x801F);
    EXPECT_EQ(a.attributes, 0x0020 | 0x0080);
    EXPECT_EQ(a.scale, 150);
    EXPECT_EQ(a.run, "1, 'two'");  // value lists keep their quotes
    EXPECT_EQ(a.filter, "between,100,200");
    const custom_entry& d = *g.entries[1];
    EXPECT_EQ(d.kind, custom_kind::display);
    EXPECT_EQ(d.orig_text, "Region");
    EXPECT_EQ(d.flags, custom_flag::add);  // a quoted default is a text
    // Two window blocks make one entry; an unknown block word an entry of kind 0.
    const custom_entry& w = *g.entries[2];
    EXPECT_EQ(w.kind, custom_kind::window);
    EXPECT_EQ(w.orig_row, 12);
    EXPECT_EQ(w.orig_column, 60);
    EXPECT_EQ(w.default_text, "~-custom");
    EXPECT_EQ(g.entries[3]->kind, custom_kind::none);
}

TEST_F(Customisation, TheFirstSyntaxErrorIsReportedWithItsLine)
{
    fill_accounts(1);
    start_screen();
    // A brace on the block word's line is not seen: the next line is the
    // error; later errors are silent. A bad scale is said with the file.
    parse("screen accounts\n"
          "{\n"
          "accept {\n"
          "name = credit\n"
          "}\n"
          "display\n"
          "{\n"
          "scale = 20\n"
          "colour\n"
          "width = 3\n"
          "}\n"
          "}\n");
    EXPECT_EQ(fe.all_statuses(), "(line 4) Invalid/unknown Screen Cust entry: name = credit\n"
                                 "(line 8) Scaling factor invalid: /site/prog.pcs\n");
    EXPECT_EQ(entry(0, 1).scale, 0);

    fe.statuses.clear();
    parse("screen\n{\n}\n");
    EXPECT_EQ(fe.all_statuses(), "(line 1) Invalid/unknown Screen Cust entry: screen\n");
    fe.statuses.clear();
    parse("screen accounts\n{\naccept\n{\nallowed = 1\ndisallowed = 2\ntrigger_point = sometimes\n}\n}\n");
    EXPECT_EQ(fe.all_statuses(), "Screen cust: Can't have both allowed and disallowed for same field\n"
                                 "(line 7) Invalid/unknown Screen Cust entry: trigger_point = sometimes\n");
    EXPECT_EQ(entry(0, 0).flags, custom_flag::allowed);
}

TEST_F(Customisation, AGroupIsCompletedForItsTriggers)
{
    parse("screen accounts\n{\n"
          "accept\n{\nname = credit\n}\n"
          "trigger\n{\nname = region\ntrigger_point = before_accept\ntype = quolan\nrun = fill\n}\n"
          "trigger\n{\nname = credit\ntrigger_point = on_help\ntype = command\nrun = help\n}\n"
          "display\n{\nadd = true\ncoordinates = 3,4\n}\n"
          "trigger\n{\ntrigger_point = display\ntype = quolan\norig_coordinates = 3,4\nrun = show\n}\n"
          "}\n");
    const custom_screen& g = *parsed.groups[0];
    // An accept entry is made for the before_accept trigger's field, with a
    // blank default the trigger can replace; credit has one already.
    ASSERT_EQ(g.entries.size(), 6u);
    EXPECT_EQ(g.entries[0]->kind, custom_kind::accept);
    EXPECT_EQ(g.entries[0]->name, "region");
    EXPECT_EQ(g.entries[0]->default_text, " ");
    EXPECT_FALSE(g.entries[1]->has_default);
    // The display trigger takes its compiled place and shares a new tag
    // with the added display entry there.
    const custom_entry& shown = *g.entries[4];
    const custom_entry& trigger = *g.entries[5];
    EXPECT_EQ(trigger.row, 3);
    EXPECT_EQ(trigger.column, 4);
    EXPECT_TRUE(shown.flags & custom_flag::display);
    EXPECT_EQ(int16_t(shown.tag), -10000);
    EXPECT_EQ(trigger.tag, shown.tag);
}

TEST_F(Customisation, TheFileIsFoundAlongItsPathAndRefusedWhenOthersMayWriteIt)
{
    fill_accounts(1);
    accept(credit);
    const std::string text = "screen accounts\n{\naccept\n{\nname = credit\ntext = Limit\n}\n}\n";
    write_private(dir / "site" / "prog.pcs", text);
    platform::set_env("QUOPCSPATH", (std::string("/nowhere;") + (dir / "site").string()).c_str());
    custom_screen* g = loaded_group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(customisation_of(rs().current)->file_name, (dir / "site" / "prog.pcs").string());
    EXPECT_EQ(find_field_entry(g, last_op)->text, "Limit");
    EXPECT_EQ(act.custom_group, g);

    // Group-writable: not loaded, and said so.
    TearDown();
    SetUp();
    fill_accounts(1);
    write_private(dir / "site" / "prog.pcs", text, 0620);
    platform::set_env("QUOPCSPATH", (dir / "site").c_str());
    EXPECT_EQ(loaded_group(), nullptr);
    EXPECT_EQ(fe.all_statuses(),
              "Screen cust: '" + (dir / "site" / "prog.pcs").string() + "' not loaded: writable by others\n");
    platform::unset_env("QUOPCSPATH");
}

TEST_F(Customisation, TheScrambledFormIsReadWhenItsIndexListsIt)
{
    fill_accounts(1);
    accept(credit);
    const std::string text = "screen accounts\n{\naccept\n{\nname = credit\ntitle = Crédit\n}\n}\n";
    std::string scrambled;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        const std::string key = "prog" + site_key().vmt_word;
        scramble_bytes(key.c_str(), l.data(), l.size(), l.data());
        scrambled += l + "\n";
    }
    EXPECT_EQ(scrambled.find("accept"), std::string::npos);
    write_private(dir / "vmt" / "prog.vmt", scrambled);
    write_private(dir / "vmt" / "vmt.index", "other.vmt\nprog.vmt\n");
    platform::set_env("QUOVMTDIR", (dir / "vmt").c_str());
    platform::set_env("QUOPCSPATH", dir.c_str());  // the scrambled form comes first
    custom_screen* g = loaded_group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(find_field_entry(g, last_op)->title, "Crédit");

    // Not listed: no customisation.
    TearDown();
    SetUp();
    fill_accounts(1);
    write_private(dir / "vmt" / "prog.vmt", scrambled);
    write_private(dir / "vmt" / "vmt.index", "other.vmt\n");
    platform::set_env("QUOVMTDIR", (dir / "vmt").c_str());
    EXPECT_EQ(loaded_group(), nullptr);
    platform::unset_env("QUOVMTDIR");
    platform::unset_env("QUOPCSPATH");
}

TEST_F(Customisation, LookupsFindTheEntryOfEachCompiledThing)
{
    fill_accounts(1);
    const uint32_t by_name = accept(credit);
    const uint32_t by_name_op = last_op;
    accept(region, 0, "", 0, 0, 7);
    const uint32_t by_tag_op = last_op;
    accept(opened, accept_block::entry_read_only, "", 4, 10);
    const uint32_t read_only_op = last_op;
    (void)by_name;
    start_screen();
    parse("screen accounts\n{\n"
          "accept\n{\nname = credit\ntext = by name\n}\n"
          "accept\n{\nname = credit\nadd = true\ntext = added\n}\n"
          "accept\n{\ntag = 7\ntext = by tag\n}\n"
          "display\n{\norig_coordinates = 4,10\ntext = display of a read-only field\n}\n"
          "confirm\n{\ntext = first unnamed\n}\n"
          "confirm\n{\nname = save\ntext = named\n}\n"
          "confirm\n{\ntext = last unnamed\n}\n"
          "box\n{\norig_coordinates = 2,3\ntext = box\n}\n"
          "}\n");
    const custom_screen* g = parsed.groups[0].get();
    EXPECT_EQ(find_field_entry(g, by_name_op)->text, "by name");
    EXPECT_EQ(find_field_entry(g, by_tag_op)->text, "by tag");
    EXPECT_EQ(find_field_entry(g, read_only_op)->text, "display of a read-only field");
    EXPECT_EQ(find_confirm_entry(g, "save")->text, "named");
    EXPECT_EQ(find_confirm_entry(g, "other")->text, "last unnamed");
    EXPECT_EQ(find_confirm_entry(g, "")->text, "first unnamed");
    EXPECT_EQ(find_box_entry(g, 2, 3)->text, "box");
    EXPECT_EQ(find_box_entry(g, 2, 4), nullptr);
    EXPECT_EQ(find_window_entry(g), nullptr);
    // Fields named by the file: an object prefix, a subscript in range.
    EXPECT_EQ(find_field_by_name("acct.credit").field, credit);
    EXPECT_EQ(find_field_by_name("acct.credit").object, acct);
    EXPECT_EQ(find_field_by_name("region").field, region);
    EXPECT_EQ(find_field_by_name("region[1]").subscript, 1);
    EXPECT_EQ(find_field_by_name("region[2]").field, 0u);
    EXPECT_EQ(find_field_by_name("nosuch.credit").field, 0u);
    EXPECT_EQ(find_field_by_name("acct.x.credit").field, 0u);
}

}  // namespace
