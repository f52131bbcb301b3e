// The copy utility's runs over a dictionary on the embedded database:
// three tables of 10,000 rows unloaded into unload files, dropped with the
// table tool, loaded back, with their log, its older copies and copies
// working side by side.
#include "copy_fixture.h"

#include <unistd.h>

namespace quo::testing {
namespace {

class DictionaryRuns : public CopyRuns, public ::testing::WithParamInterface<database> {
protected:
    static constexpr int rows = 10000;
    const std::vector<std::string> objects{"o1", "o2", "o3"};

    void SetUp() override
    {
        CopyRuns::SetUp();
        if (IsSkipped())
            return;
        use_database(GetParam());
        if (IsSkipped())
            return;
        std::vector<dict_row> dict = {field_row("k", 1, 0x20A0, 'N', 4), field_row("v", 2, 10, 'A', 10)};
        int id = 31;
        for (const std::string& o : objects) {
            dict.push_back(object_row(o.c_str(), id, 14, 'I', o.c_str()));
            dict.push_back(record_row(id, 1, 0));
            dict.push_back(record_row(id, 2, 4));
            dict.push_back(key_row(id, 1, 0, {1}));
            ++id;
        }
        // A database server is shared by the tests that run at once, and a
        // dictionary's tables are named by its directory and file: each
        // test's dictionary gets a directory named like its scratch root.
        make_dictionary_on(root_.filename().string(), dict);
        std::string lines;
        for (int i = 1; i <= rows; ++i)
            lines += std::to_string(i) + ",\"v" + std::to_string(i * 7 % 1000) + "\"\n";
        write("fill.csv", lines);
        for (const std::string& o : objects)
            ASSERT_EQ(copy({"-b", "-p", "-", "fill.csv", o}), 0) << out;
    }
    std::string checksum(const std::string& o)
    {
        return query("select count(*), sum(f_1), sum(length(f_2) * f_1), min(f_2), max(f_2) from " + table(o));
    }
    void drop_with_table_tool(const std::string& o)
    {
        EXPECT_EQ(scripted("quoobject_scripted", "line D\nkey enter\n", {"-o", o}), 0) << transcript;
        const std::string gone = query("select count(*) from " + table(o));
        EXPECT_TRUE(gone.find("no such table") != std::string::npos || gone.find("does not exist") != std::string::npos)
            << o << ": " << gone;
    }
};

TEST_P(DictionaryRuns, TablesAreUnloadedAndLoadedBack)
{
    std::vector<std::string> before;
    for (const std::string& o : objects)
        before.push_back(checksum(o));
    ASSERT_EQ(copy({"-x", "-b"}), 0) << out;
    const std::string log = read_all(root_ / "quocopy.log");
    EXPECT_EQ(log.rfind("QUOCOPY LOG FILE - UNLOADING DATA\nDictionary " + location + "\nDirectory " + root_.string() +
                            "\n\n",
                        0),
              0u)
        << log;
    for (const std::string& o : objects) {
        const std::string unload = (root_ / (o + ".dif")).string();
        EXPECT_NE(log.find("Total records copied to '" + unload + "' = 10000"), std::string::npos) << log;
        const std::string text = read_all(unload);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), rows) << o;
        EXPECT_EQ(text.substr(0, 10), "1,\"v7\"\r\n2,") << o;
    }
    EXPECT_NE(log.find("\nStart time: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nEnd time: "), std::string::npos) << log;
    for (const std::string& o : objects)
        drop_with_table_tool(o);

    ASSERT_EQ(copy({"-l", "-b"}), 0) << out;
    EXPECT_EQ(read_all(root_ / "quocopy.log").rfind("QUOCOPY LOG FILE - LOADING DATA\n", 0), 0u);
    // The unload's log is the older copy now.
    EXPECT_EQ(read_all(root_ / "quocopy.log1"), log);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(checksum(objects[i]), before[i]) << objects[i];
}

TEST_P(DictionaryRuns, CopiesWorkSideBySide)
{
    std::vector<std::string> before;
    for (const std::string& o : objects)
        before.push_back(checksum(o));
    ASSERT_EQ(copy({"-x", "-b", "3"}), 0) << out;
    const std::string log = read_all(root_ / "quocopy.log");
    for (const std::string& o : objects) {
        EXPECT_NE(log.find("Total records copied to '" + (root_ / (o + ".dif")).string() + "' = 10000"),
                  std::string::npos)
            << log;
        EXPECT_NE(out.find("Invoking " + o + " process ..."), std::string::npos) << out;
    }
    for (const std::string& o : objects)
        drop_with_table_tool(o);
    ASSERT_EQ(copy({"-l", "-b", "3", "o1", "o2", "o3"}), 0) << out;
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(checksum(objects[i]), before[i]) << objects[i];
    // No child's log is left behind, in the scratch directory or the
    // temporary directory.
    for (const auto& e : fs::directory_iterator(root_))
        EXPECT_EQ(e.path().filename().string().rfind("quocopy_", 0), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Databases, DictionaryRuns, ::testing::Values(database::sqlite, database::postgres),
                         [](const ::testing::TestParamInfo<database>& info) {
                             return info.param == database::sqlite ? "sqlite" : "postgres";
                         });

}  // namespace
}  // namespace quo::testing
