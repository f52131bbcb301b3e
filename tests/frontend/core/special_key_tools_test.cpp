/*
 * Checks how lines of a command list become menu entries and which entries an operator gets to
 * see. One line is parsed by itself first, then a whole file is read through the same kind of
 * fields with the operator's level and the file's permissions deciding the outcome. The last test
 * places entries on the screen by their index.
 */
#include "frontend/core/special_key_tools.h"

#include <sys/stat.h>

#include "core_fixture.h"

using namespace quo;

TEST(CommandList, FieldsOfALine)
{
    command_entry e;
    ASSERT_TRUE(parse_command_line("Payroll|./payroll.sh|3|apps|w|Run payroll", e));
    EXPECT_EQ(e.title, "Payroll");
    EXPECT_EQ(e.command, "./payroll.sh");
    EXPECT_EQ(e.level, '3');
    EXPECT_EQ(e.directory, "apps");
    EXPECT_EQ(e.mode, 'w');
    EXPECT_EQ(e.description, "Run payroll");
    command_entry tilde;
    ASSERT_TRUE(parse_command_line("Payroll ~ ./payroll.sh ~ 3 ~ apps ~ w ~ Run payroll", tilde));
    EXPECT_EQ(tilde.directory, "apps");
    EXPECT_EQ(tilde.description, "Run payroll");
    // The entry still holds the values of the first line, so this also shows that a parse clears
    // the directory and the mode.
    ASSERT_TRUE(parse_command_line("Short|ls|x", e));  // a letter counts as level 0; missing fields empty
    EXPECT_EQ(e.level, '0');
    EXPECT_TRUE(e.directory.empty());
    EXPECT_EQ(e.mode, 0);
    EXPECT_FALSE(parse_command_line("no separator", e));
    EXPECT_FALSE(parse_command_line("  |ls", e));
}

TEST(CommandList, TheOperatorLevelAndWhoMayWriteTheFile)
{
    test::temp_dir dir;
    std::string long_line = "Long|" + std::string(600, 'x') + "|0\n";
    const std::string path = dir.path() + "quocmnd";
    {
        std::ofstream out(path);
        out << "Payroll|./payroll.sh|3|apps|w|Run payroll\n" << "Admin|admin|9\n" << long_line << "Tail|tail";
    }
    ::chmod(path.c_str(), 0644);
    std::vector<command_entry> list;
    // Level 3 admits Payroll, whose level is 3, but not Admin at 9. The last line counts although
    // no newline ends it.
    ASSERT_EQ(read_command_list(path, 3, list), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].title, "Payroll");
    EXPECT_EQ(list[1].command.size(), 512u - 5);  // past 512 bytes the line is dropped
    EXPECT_EQ(list[1].level, '0');
    EXPECT_EQ(list[2].command, "tail");
    list.clear();
    ASSERT_EQ(read_command_list(path, 2, list), 0);
    EXPECT_EQ(list.size(), 2u);
    ::chmod(path.c_str(), 0664);
    list.clear();
    // Group write permission is enough to refuse the file, even for level 9; errno 13 is EACCES on
    // Linux.
    EXPECT_EQ(read_command_list(path, 9, list), -1);
    EXPECT_EQ(errno, 13);
    EXPECT_TRUE(list.empty());
}

TEST(CommandList, ColumnsOfTheFullMenu)
{
    int row = 0, column = 0;
    // A column holds 20 entries: 44 is 2 * 20 + 4, so row 4 of the third column, which starts at 2
    // * 15 = 30.
    ASSERT_TRUE(command_menu_cell(44, 15, row, column));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 30);
    EXPECT_TRUE(command_menu_cell(80, 15, row, column));  // starts at 60
    EXPECT_FALSE(command_menu_cell(100, 15, row, column));  // would start at 75, beyond 65
}
