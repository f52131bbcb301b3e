// The operator's settings file: which file is read and written, sections,
// keys and values, what a change leaves of the file, and the field splitter.
#include <cstring>

#include "platform/files.h"
#include "pm_fixture.h"

namespace quo::testing {
namespace {

class SettingsFile : public PrintManagerTest {
protected:
    std::string own() { return read_file_text(own_settings_path()); }
    // Gives the value, or "dflt" if there is none, so a missing key can be told from an empty
    // value. A size passed in must not exceed the 80 bytes of the buffer.
    std::string get(const char* section, const char* key, int size = 40)
    {
        char buffer[80];
        get_setting(section, key, "dflt", buffer, size);
        return buffer;
    }
};

TEST_F(SettingsFile, TheOperatorsOwnFileComesFirst)
{
    write("lib/quolan.ini", "[Global]\nPrinter=shared\n");
    EXPECT_EQ(get("Global", "Printer"), "shared");
    // A call with nothing but nulls drops the settings read so far. Without it the next question
    // could still be answered from the shared file.
    get_setting(nullptr, nullptr, nullptr, nullptr, 0);
    write("lib/quolan_" + login().login_name + ".ini", "[Global]\nPrinter=installed\n");
    EXPECT_EQ(get("Global", "Printer"), "installed");
    get_setting(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(put_setting("Global", "Printer", "own"), 1);
    // With nulls put_setting writes the changes collected before to the file and gives 1, so the
    // file is read only after this call.
    ASSERT_EQ(put_setting(nullptr, nullptr, nullptr), 1);
    // The operator's file holds just the changed key; nothing is copied into it from the installed
    // file.
    EXPECT_EQ(own(), "[Global]\nPrinter=own\n");
    EXPECT_EQ(own_settings_path(), (root_ / "cfg" / ("quolan_" + login().login_name + ".ini")).string());
    EXPECT_EQ(get("Global", "Printer"), "own");
    get_setting(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(read("lib/quolan.ini"), "[Global]\nPrinter=shared\n") << "the shared file is never written";
}

TEST_F(SettingsFile, KeysAndSections)
{
    platform::make_dirs((root_ / "cfg").string());
    std::ofstream(own_settings_path()) << "; a comment\n[A]\nkey = spaced\nkey=value\ttab\nlong=0123456789\n"
                                          "[B]\ninner=yes\n\n[C]\nc=1\n";
    EXPECT_EQ(get("A", "key"), "value") << "blanks around '=' belong to the key; a tab ends the value";
    EXPECT_EQ(get("A", "inner"), "yes") << "a header without an empty line before it does not end a section";
    EXPECT_EQ(get("C", "c"), "1");
    // Five bytes hold four characters and the terminating null.
    EXPECT_EQ(get("A", "long", 5), "0123") << "cut to the buffer";
    EXPECT_EQ(get("a", "key"), "dflt") << "section names compare exactly";
    get_setting(nullptr, nullptr, nullptr, nullptr, 0);

    put_setting("A", "key", "new");
    put_setting("C", "d", "2");
    put_setting("A", "long", nullptr);
    // Removing a key from a section that does not exist adds no header: the result below has no
    // [Missing].
    put_setting("Missing", "gone", nullptr);
    // A new section is created at the end, with an empty line before its header.
    put_setting("New", "n", "1");
    ASSERT_EQ(put_setting(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(own(), "; a comment\n[A]\nkey = spaced\nkey=new\n[B]\ninner=yes\n\n[C]\nc=1\nd=2\n\n[New]\nn=1\n");
    // A null key removes the whole section, where a null value above removed one key.
    put_setting("C", nullptr, nullptr);
    put_setting("New", nullptr, nullptr);
    ASSERT_EQ(put_setting(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(own(), "; a comment\n[A]\nkey = spaced\nkey=new\n[B]\ninner=yes\n")
        << "a section goes with its empty line; empty lines at the end go";
}

TEST_F(SettingsFile, NothingToWriteWritesNothing)
{
    // The answer is 0 when there is nothing to write, against 1 after a change.
    EXPECT_EQ(put_setting(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(fs::exists(own_settings_path()));
}

TEST_F(SettingsFile, FieldsSplitAtTheSeparatorOutsideQuotes)
{
    // Byte 1 ends the text like a terminator, so the last field stops before "ignored" and index 5
    // gives an empty field. Commas inside quotes do not split, and the quotes and the leading
    // blanks are dropped.
    const char* text = "  one,\"two, too\",'3',,last part\x01ignored";
    const std::pair<int, const char*> cases[] = {{0, "one"}, {1, "two, too"}, {2, "3"}, {3, ""}, {4, "last part"}, {5, ""}};
    for (const auto& [index, field] : cases) {
        char buffer[32];
        EXPECT_EQ(split_field(text, buffer, sizeof buffer, ',', index), int(std::strlen(field)));
        EXPECT_STREQ(buffer, field) << index;
    }
    char small[4];
    // The answer is the length stored, 3, and not the 9 characters of the whole field.
    EXPECT_EQ(split_field(text, small, sizeof small, ',', 4), 3);
    EXPECT_STREQ(small, "las");
}

}  // namespace
}  // namespace quo::testing
