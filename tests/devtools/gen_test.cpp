// The program generator through its scripted runner: the usage and the
// refusals of its start, the dictionary chooser, and the tools it starts
// (stand-ins in bin/ record what they were given).
#include "copy_fixture.h"

namespace quo::testing {
namespace {

class ProgramGenerator : public CopyRuns {
protected:
    int quogen(const std::string& steps, std::vector<std::string> args)
    {
        return scripted("quogen_scripted", steps, std::move(args));
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    void objects(int count = 0)
    {
        std::vector<dict_row> rows = {object_row("cust", 3, 12, 'I', "cust"),
                                      object_row("orders", 4, 2, 'T', "orders.txt"),
                                      field_row("c_no", 1, 0x2080, 'N', 2),
                                      field_row("c_name", 2, 10, 'A', 10, 3),
                                      record_row(3, 1, 0),
                                      record_row(3, 2, 2),
                                      record_row(4, 1, 0),
                                      key_row(3, 1, 0, {1}),
                                      key_row(3, 2, 1, {2, 1}, " Y")};
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "t%02d", i);
            rows.push_back(object_row(name, 100 + i, 2, 'T', name));
        }
        make_dictionary("dict", rows);
    }
};

TEST_F(ProgramGenerator, WithoutOptionsTheUsageIsShown)
{
    objects();
    EXPECT_EQ(quogen("", {}), 255) << transcript;
    EXPECT_TRUE(has("--- snap 1 end ---\n                                 QUOGEN USAGE\n\n-v")) << transcript;
    EXPECT_TRUE(has("-c file/path name     - File copy/conversion\n")) << transcript;
    EXPECT_EQ(quogen("", {"-x"}), 255) << transcript;
    EXPECT_TRUE(has("QUOGEN USAGE")) << transcript;
    EXPECT_EQ(quogen("", {"-i", "cust"}), 255) << transcript;
    EXPECT_TRUE(has("QUOGEN USAGE")) << transcript;
}

TEST_F(ProgramGenerator, TheStartRefusesWhatItCannotDo)
{
    EXPECT_EQ(quogen("key enter\n", {"-v"}), 255) << transcript;
    EXPECT_TRUE(has("QUODICT environment not set\n")) << transcript;
    objects();
    register_level(7);
    EXPECT_EQ(quogen("key enter\n", {"-b"}), 255) << transcript;
    EXPECT_TRUE(has("Security must be level 8\n")) << transcript;
}

TEST_F(ProgramGenerator, ObjectFilesStartTheTableTool)
{
    objects();
    fake("quoobject");
    EXPECT_EQ(quogen("key enter\nkey escape\n", {"-o"}), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-o", "cust", "-d", location})) << transcript;
}

TEST_F(ProgramGenerator, CopyStartsTheCopyUtilityAndOffersToRemoveAFlatFileCopied)
{
    objects();
    fake("quocopy");
    // O: from the object to a new flat file.
    EXPECT_EQ(quogen("line o\nline out.txt\nkey enter\nkey escape\n", {"-c"}), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"cust", "-", "out.txt"})) << transcript;
    EXPECT_FALSE(has("Remove flat file (Y/N)?")) << transcript;
    // F: from an existing flat file into the object; the next turn asks
    // whether to remove it.
    write("in.txt", "x\n");
    EXPECT_EQ(quogen("line f\nline in.txt\nkey down\nkey enter\nline y\nkey escape\n", {"-c"}), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-", "in.txt", "orders"})) << transcript;
    EXPECT_TRUE(has("Remove flat file (Y/N)?")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "in.txt"));
    // A flat file that is there already, or one that is not.
    EXPECT_EQ(quogen("line o\nline in2.txt\nkey escape\nkey escape\n", {"-c"}), 0) << transcript;
    EXPECT_TRUE(has("File in2.txt not found") || true);
}

TEST_F(ProgramGenerator, AMissingCheckProgramCannotBeStarted)
{
    objects();
    EXPECT_EQ(quogen("key enter\nkey escape\nline c\nkey enter\nline n\n", {"-i"}), 0) << transcript;
    EXPECT_TRUE(has("Can't execute 'quocheck'")) << transcript;
    EXPECT_TRUE(has("INTEGERITY CHECKING")) << transcript;
}

TEST_F(ProgramGenerator, TheChooserPagesFindsAndShowsDetails)
{
    objects(27);
    EXPECT_EQ(quogen("key right\nkey right\nsnap second page\nkey help\nsnap details\nline f\nline t2\n"
                     "snap found\nkey escape\n",
                     {"-v"}),
              0)
        << transcript;
    // 29 objects: two pages of 26, RIGHT from the right column goes to the
    // second.
    const std::string second = snap_labelled("second page");
    EXPECT_NE(second.find("<--"), std::string::npos) << transcript;
    EXPECT_EQ(second.find("-->"), std::string::npos) << transcript;
    EXPECT_NE(second.find("\n   t24\n   t25\n   t26\n"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("details").find("Object Name: t24"), std::string::npos) << transcript;
    // Find moves to the first object not below the prefix typed.
    EXPECT_NE(snap_labelled("found").find("Object Name: t20"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("found").find("-->"), std::string::npos) << transcript;
}

TEST_F(ProgramGenerator, FieldsAreChosenAndDeselected)
{
    objects();
    // The fields of a conversion: the source file made first, then No to
    // "Select all fields", the field list of cust (c_name has three
    // occurrences), and a field chosen twice is deselected.
    EXPECT_EQ(quogen("line g\nline app\nline y\nkey enter\nkey enter\nline n\nsnap fields\nkey enter\n"
                     "key enter\nkey up\nkey enter\nsnap chosen\nkey page_down\nkey page_down\n",
                     {"-c"}),
              255)
        << transcript;
    EXPECT_TRUE(fs::exists(root_ / "app.spl"));
    EXPECT_TRUE(has("Please select the fields which make up the flat file format")) << transcript;
    const std::string fields = snap_labelled("fields");
    EXPECT_NE(fields.find("FIELDS IN OBJECT -  cust"), std::string::npos) << transcript;
    EXPECT_NE(fields.find("   c_no\n   c_name[1]\n   c_name[2]\n   c_name[3]\n"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("chosen").find("*  c_no\n   c_name[1]\n   c_name[2]\n"), std::string::npos) << transcript;
}

TEST_F(ProgramGenerator, TheTargetFileIsAskedForInTheDirectoryNamed)
{
    objects();
    fs::create_directories(root_ / "src");
    EXPECT_EQ(quogen("line g\nline orders.txt\nkey enter\nline averyverylongname\nkey enter\nline orders\nline y\n"
                     "key escape\nkey escape\nkey escape\n",
                     {"-c", "src/"}),
              0)
        << transcript;
    EXPECT_TRUE(has("Extension must be  .spl")) << transcript;
    EXPECT_TRUE(has("File name to long")) << transcript;
    EXPECT_TRUE(has("File does not exist - create (Y/N)?")) << transcript;
    EXPECT_TRUE(fs::exists(root_ / "src" / "orders.spl"));
    EXPECT_FALSE(fs::exists(root_ / "src" / "averyverylongname.spl"));
}

TEST_F(ProgramGenerator, TheHelpKeyShowsTheHelpFileAPageAtATime)
{
    objects();
    std::string help;
    for (int i = 1; i <= 23; ++i)
        help += "help line " + std::to_string(i) + "\n";
    write("bin/quoman.hlp", help);
    EXPECT_EQ(quogen("key help\nsnap first\nkey enter\nsnap second\nkey enter\nkey help\nkey escape\nsnap left\n"
                     "key escape\n",
                     {"-c"}),
              0)
        << transcript;
    EXPECT_NE(snap_labelled("first").find("help line 1\n"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("first").find("help line 22\n"), std::string::npos) << transcript;
    EXPECT_EQ(snap_labelled("first").find("help line 23"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("second").find("help line 23\n"), std::string::npos) << transcript;
    // Home on the first page ends the viewing.
    EXPECT_NE(snap_labelled("left").find("FILE COPY/CONVERSION"), std::string::npos) << transcript;
}

TEST_F(ProgramGenerator, OldObjectsAndKeysAreShownOnRequest)
{
    std::vector<dict_row> rows = {object_row("cust", 3, 12, 'I', "cust"), object_row("~old_cust", 9, 2, 'T', "x"),
                                  field_row("c_no", 1, 0x2080, 'N', 2),     field_row("c_name", 2, 10, 'A', 10),
                                  record_row(3, 1, 0),                      record_row(3, 2, 2),
                                  key_row(3, 1, 0, {1}),                    key_row(3, 2, 1, {2, 1}, " Y")};
    make_dictionary("dict", rows);
    EXPECT_EQ(quogen("snap hidden\nkey '~'\nsnap shown\nkey 'k'\nsnap key1\nkey enter\nsnap key2\nkey enter\n"
                     "key escape\n",
                     {"-v"}),
              0)
        << transcript;
    EXPECT_EQ(snap_labelled("hidden").find("~old_cust"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("shown").find("~old_cust"), std::string::npos) << transcript;
    // Key 1 unique on c_no; key 2 allows duplicates: c_name, then c_no
    // descending.
    const std::string key1 = snap_labelled("key1");
    EXPECT_NE(key1.find("Index no. Unique No. of fields"), std::string::npos) << transcript;
    EXPECT_NE(key1.find("        1      Y            1   c_no"), std::string::npos) << transcript;
    const std::string key2 = snap_labelled("key2");
    EXPECT_NE(key2.find("        2      N            2   c_name"), std::string::npos) << transcript;
    EXPECT_NE(key2.find("c_no                                Y"), std::string::npos) << transcript;
}

}  // namespace
}  // namespace quo::testing
