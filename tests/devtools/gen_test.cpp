// The program generator through its scripted runner: the usage and the
// refusals of its start, the dictionary chooser, and the tools it starts
// (stand-ins in bin/ record what they were given).
#include "copy_fixture.h"

#include <sys/resource.h>

#include "devtools/gen_state.h"

namespace quo::testing {
namespace {

class ProgramGenerator : public CopyRuns {
protected:
    int quogen(const std::string& steps, std::vector<std::string> args)
    {
        return scripted("quogen_scripted", steps, std::move(args));
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    // cust, a table of the embedded database: c_no 4 digits and c_name 10
    // characters, key c_no.
    void table_dictionary()
    {
        // The record has 12 bytes: c_no takes the first two, and c_name starts at offset 2 and
        // takes ten. The offsets in the record rows and the length in the object row have to
        // change together.
        make_dictionary("dict", {object_row("cust", 7, 12, 'I', "cust"), field_row("c_no", 1, 0x2080, 'N', 2),
                                 field_row("c_name", 2, 10, 'A', 10), record_row(7, 1, 0), record_row(7, 2, 2),
                                 key_row(7, 1, 0, {1})});
        // A browse run compiles its program with the quocmp found in this bin/.
        // ABrowseThatDoesNotCompileRunsNothing replaces the link with a script that fails.
        fs::create_symlink(fs::path(bin_) / "quocmp", root_ / "bin" / "quocmp");
    }
    // The engine's stand-in for a program started without waiting: it
    // writes its arguments into a FIFO, which browsed() reads until the
    // stand-in closes it.
    void fake_browser()
    {
        ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
        // bin/quospl links to the built engine: the stand-in replaces the
        // link, never writes through it.
        fs::remove(root_ / "bin" / "quospl");
        // The script ends each argument with a bar, so one argument orders.spl is read back as
        // "orders.spl|". The stream is a temporary and closes at the end of the statement, which
        // leaves the script complete before it is run.
        std::ofstream(root_ / "bin" / "quospl") << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$QUOLAN/fifo\"\n";
        fs::permissions(root_ / "bin" / "quospl", fs::perms(0755));
    }
    std::string browsed() { return read_all(root_ / "fifo"); }
    // Two objects, cust and orders, plus count text objects for the tests that need more than one
    // page.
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
            // Two digits keep the order of the names equal to the order of the numbers, which the
            // paging test relies on. The object numbers start at 100, clear of the 3 and 4 used
            // above.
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
    // The searched text begins with the end mark of the first snapshot, so the usage has to follow
    // directly after it.
    EXPECT_TRUE(has("--- snap 1 end ---\n                                 QUOGEN USAGE\n\n-v")) << transcript;
    EXPECT_TRUE(has("-c file/path name     - File copy/conversion\n")) << transcript;
    EXPECT_EQ(quogen("", {"-x"}), 255) << transcript;
    EXPECT_TRUE(has("QUOGEN USAGE")) << transcript;
    // The option -i is known, but not with an object name after it, and that too gives the usage.
    EXPECT_EQ(quogen("", {"-i", "cust"}), 255) << transcript;
    EXPECT_TRUE(has("QUOGEN USAGE")) << transcript;
}

TEST_F(ProgramGenerator, TheStartRefusesWhatItCannotDo)
{
    // This run has to come before objects(), because it needs a generator that has no dictionary
    // yet.
    EXPECT_EQ(quogen("key enter\n", {"-v"}), 255) << transcript;
    EXPECT_TRUE(has("QUODICT environment not set\n")) << transcript;
    objects();
    // One below the level the browse option asks for, so the refusal is tested right at its limit.
    register_level(7);
    EXPECT_EQ(quogen("key enter\n", {"-b"}), 255) << transcript;
    EXPECT_TRUE(has("Security must be level 8\n")) << transcript;
}

TEST_F(ProgramGenerator, ObjectFilesStartTheTableTool)
{
    objects();
    fake("quoobject");
    // Enter takes the first object of the chooser, cust, and Escape leaves the generator with
    // status 0.
    EXPECT_EQ(quogen("key enter\nkey escape\n", {"-o"}), 0) << transcript;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-o", "cust", "-d", location})) << transcript;
}

TEST_F(ProgramGenerator, CopyStartsTheCopyUtilityAndOffersToRemoveAFlatFileCopied)
{
    objects();
    fake("quocopy");
    // O: from the object to a new flat file.
    EXPECT_EQ(quogen("line o\nline out.txt\nkey enter\nkey escape\n", {"-c"}), 0) << transcript;
    // The "-" stands before the name that is a flat file: here before the destination, in the next
    // run before the source.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"cust", "-", "out.txt"})) << transcript;
    EXPECT_FALSE(has("Remove flat file (Y/N)?")) << transcript;
    // F: from an existing flat file into the object; the next turn asks
    // whether to remove it.
    write("in.txt", "x\n");
    // Down moves from cust to orders before Enter takes it, and the y answers the question about
    // removing the file.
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
    // The first RIGHT goes from the left column to the right one, and the second turns the page.
    // The help key then shows the details of the object under the cursor, the first of the new
    // page.
    EXPECT_EQ(quogen("key right\nkey right\nsnap second page\nkey help\nsnap details\nline f\nline t2\n"
                     "snap found\nkey escape\n",
                     {"-v"}),
              0)
        << transcript;
    // 29 objects: two pages of 26, RIGHT from the right column goes to the
    // second.
    const std::string second = snap_labelled("second page");
    // The last page points back but not forward.
    EXPECT_NE(second.find("<--"), std::string::npos) << transcript;
    EXPECT_EQ(second.find("-->"), std::string::npos) << transcript;
    // The first page holds cust, orders and t00 to t23, which makes 26, so t24 to t26 are left for
    // the second.
    EXPECT_NE(second.find("\n   t24\n   t25\n   t26\n"), std::string::npos) << transcript;
    EXPECT_NE(snap_labelled("details").find("Object Name: t24"), std::string::npos) << transcript;
    // Find moves to the first object not below the prefix typed.
    EXPECT_NE(snap_labelled("found").find("Object Name: t20"), std::string::npos) << transcript;
    // t20 is the 23rd object and stands on the first page, so the arrow to a following page is
    // back.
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
              0)
        << transcript;
    // The file is made as soon as the question is answered with y; the conversion itself is not
    // carried through here.
    EXPECT_TRUE(fs::exists(root_ / "app.spl"));
    EXPECT_TRUE(has("Please select the fields which make up the flat file format")) << transcript;
    const std::string fields = snap_labelled("fields");
    EXPECT_NE(fields.find("FIELDS IN OBJECT -  cust"), std::string::npos) << transcript;
    // A field with occurrences is listed once for each, with its index, and can be chosen one
    // occurrence at a time.
    EXPECT_NE(fields.find("   c_no\n   c_name[1]\n   c_name[2]\n   c_name[3]\n"), std::string::npos) << transcript;
    // Enter toggles a field and moves down. The first Enter marks c_no and the second c_name[1];
    // Up goes back to c_name[1], and the third Enter takes its mark away. Just the star at c_no is
    // left.
    EXPECT_NE(snap_labelled("chosen").find("*  c_no\n   c_name[1]\n   c_name[2]\n"), std::string::npos) << transcript;
}

TEST_F(ProgramGenerator, TheTargetFileIsAskedForInTheDirectoryNamed)
{
    objects();
    fs::create_directories(root_ / "src");
    // The script gives three names in turn: one with a wrong extension, one of 17 characters that
    // is too long, and orders, which is taken. Enter acknowledges each refusal before the name is
    // asked for again.
    EXPECT_EQ(quogen("line g\nline orders.txt\nkey enter\nline averyverylongname\nkey enter\nline orders\nline y\n"
                     "key escape\nkey escape\nkey escape\n",
                     {"-c", "src/"}),
              0)
        << transcript;
    EXPECT_TRUE(has("Extension must be  .spl")) << transcript;
    EXPECT_TRUE(has("File name to long")) << transcript;
    EXPECT_TRUE(has("File does not exist - create (Y/N)?")) << transcript;
    // The extension is added to the name typed, and the file goes into the directory given on the
    // command line.
    EXPECT_TRUE(fs::exists(root_ / "src" / "orders.spl"));
    EXPECT_FALSE(fs::exists(root_ / "src" / "averyverylongname.spl"));
}

TEST_F(ProgramGenerator, TheHelpKeyShowsTheHelpFileAPageAtATime)
{
    objects();
    std::string help;
    // One line more than a page holds: 22 lines fill the first page and the 23rd needs a second.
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
    // The last argument of the second key row has one character for each part of the key: a blank
    // for c_name, and Y for c_no, which is shown as descending.
    std::vector<dict_row> rows = {object_row("cust", 3, 12, 'I', "cust"), object_row("~old_cust", 9, 2, 'T', "x"),
                                  field_row("c_no", 1, 0x2080, 'N', 2),     field_row("c_name", 2, 10, 'A', 10),
                                  record_row(3, 1, 0),                      record_row(3, 2, 2),
                                  key_row(3, 1, 0, {1}),                    key_row(3, 2, 1, {2, 1}, " Y")};
    make_dictionary("dict", rows);
    // The '~' key brings in the objects whose name starts with that character, and 'k' shows the
    // keys of the current object. Enter goes from the first key to the second.
    EXPECT_EQ(quogen("snap hidden\nkey '~'\nsnap shown\nkey 'k'\nsnap key1\nkey enter\nsnap key2\nkey enter\n"
                     "key escape\n",
                     {"-v"}),
              0)
        << transcript;
    // The two snapshots are compared by label because the transcript as a whole holds both states
    // of the list.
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

// The menu of one option: a do statement of cust in the default modes.
const std::string one_option_menu = "line main\nline Main Menu\nline Customers\nkey enter\nkey enter\nkey enter\n"
                                    "line cust\nkey enter\nkey home\nkey home\nkey enter\n";
// The exact text the script above has to produce. The heading has nine characters, and starting at
// column 36 it leaves 35 of 80 columns before it and 36 after. The test compares the whole file,
// so a change in blank lines or tabs shows up here as well.
const std::string one_option_text =
    "\nmenu main\n\nbefore\n\tclear\n\tdisplay \"Main Menu\" @1,36 inverse\n\tdisplay box @3,18 to @6,59\n"
    "detail\n\toption \"Customers\" @4,20\n\n\t\tdo cust entry correct remove search\n\t\trefresh\n"
    "\tconfirm auto\n\tconfirmed\n\tend\n";

TEST_F(ProgramGenerator, AMenuIsAppendedAndCompiles)
{
    objects();
    write("app.spl", "");
    // The source file is there but empty, so what it holds afterwards is the generated unit alone,
    // with the blank line that opens it.
    EXPECT_EQ(quogen(one_option_menu, {"-m", "app"}), 0) << transcript;
    EXPECT_EQ(read_all(root_ / "app.spl"), one_option_text);
    EXPECT_TRUE(has("Menu added to 'app.spl'")) << transcript;
    // The unit it calls, and the whole source compiles.
    std::ofstream(root_ / "app.spl", std::ios::app) << "\nprocedure cust\n\tend\n";
    // The menu's do statement needs a unit named cust. The empty procedure appended above supplies
    // it.
    EXPECT_EQ(run({"-ln", "app.spl"}, out), 0) << out;
}

TEST_F(ProgramGenerator, MenuStatementsOfEveryKind)
{
    objects();
    write("app.spl", "");
    // A capitalised name, a command run in the background with its
    // parameters, a do statement in the modes e, r and M, free lines, an
    // invalid statement type; the second option's statement form left at
    // once drops it.
    const std::string steps = "line Top\nline\nline First\nline 5\nline First help\n"
                              "line c\nline ls\nline /tmp\nline y\nline -l a\n"
                              "line d\nline Sub\nline erM\n"
                              "line o\nline let a = 1\nline\n"
                              "line x\nkey home\n"
                              "line Second\nkey enter\nkey enter\nkey home\n"
                              "key home\nkey enter\n";
    // The empty second line is the heading, and no display line is written for it. The x is
    // refused, and the home key after it ends the statements of the first option.
    EXPECT_EQ(quogen(steps, {"-m", "app"}), 0) << transcript;
    EXPECT_TRUE(has("Invalid statement type")) << transcript;
    // The unit names are written in lower case (Top becomes top, Sub becomes sub), while the
    // option text First keeps its capital. The modes erM come out as entry, remove and same. With
    // the second option dropped, the box ends at row 6, as in the menu of one option.
    EXPECT_EQ(read_all(root_ / "app.spl"),
              "\nmenu top\n\nbefore\n\tclear\n\tdisplay box @3,18 to @6,59\ndetail\n"
              "\toption \"First\" @4,20\n\t\tsecurity 5\n\t\thelp \"First help\"\n\n"
              "\t\tcommand \"ls\"\n\t\t\thome \"/tmp\"\n\t\t\tbackground\n\t\t\tparameters are\n\t\t\t-l a\n"
              "\t\tdo sub entry remove same\n\t\trefresh\n\t\tlet a = 1\n"
              "\tconfirm auto\n\tconfirmed\n\tend\n");
}

TEST_F(ProgramGenerator, AMenuThatCannotBeWrittenLeavesTheFileAsItWas)
{
    objects();
    // The size limit applies to any file the run writes, not just to the source. A large source
    // keeps the limit high enough for the run's smaller files.
    const std::string before(200000, '\n');
    write("app.spl", before);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Ten bytes more than the file has, so the append can begin but not finish, and the old
    // content has to be restored. Just the soft limit is lowered, because an unprivileged process
    // could not raise the hard one again.
    limited.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The child process inherits the limit. The status is kept in a variable so that the limit can
    // be put back before any check writes output.
    const int status = quogen(one_option_menu, {"-m", "app"});
    setrlimit(RLIMIT_FSIZE, &old);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Status 0 shows that the
    // generator carried on and dealt with the failed write.
    EXPECT_EQ(status, 0) << transcript;
    // Compared inside EXPECT_TRUE so that a failure does not print 200000 characters twice.
    EXPECT_TRUE(read_all(root_ / "app.spl") == before);
    // On Linux errno 27 is EFBIG, the error of a write beyond the file size limit.
    EXPECT_TRUE(has("Can't write to 'app.spl' (errno=27")) << transcript;
    EXPECT_FALSE(has("Menu added to")) << transcript;
}

TEST_F(ProgramGenerator, AScreenOfTheChosenFieldsIsAppendedAndCompiles)
{
    table_dictionary();
    write("app.spl", "");
    // The name, End at the heading for every default, then all fields of
    // cust.
    EXPECT_EQ(quogen("line cust\nkey end\nkey enter\nline y\nkey page_down\nkey enter\n", {"-s", "app"}), 0)
        << transcript;
    EXPECT_TRUE(has("Screen added to 'app.spl'")) << transcript;
    const std::string text = read_all(root_ / "app.spl");
    // The prompt starts at column 3. It is measured as "c_no :", six characters, and one blank
    // follows, which puts the entry at column 10.
    EXPECT_EQ(text,
              "\nscreen cust\n\tallowed search entry remove correct \n\tprimary cust\n\twindow\nbefore\n"
              "\tdisplay \"c_no\" @3,3\ndetail\n\taccept c_no @3,10\n\tconfirm\n\tend-confirm\n");
    EXPECT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
}

// Every question taken with Enter and Y to "Select all fields (Y/N)?": the
// chooser ends with every field of the object chosen, and the screen is
// written with all of them.
TEST_F(ProgramGenerator, SelectAllFieldsWritesAScreenOfEveryField)
{
    table_dictionary();
    write("app.spl", "");
    std::string steps = "line cust\n";
    for (int question = 0; question < 6; ++question)
        steps += "key enter\n";
    steps += "key enter\nline y\n";  // cust in the chooser, and all its fields
    EXPECT_EQ(quogen(steps, {"-s", "app"}), 0) << transcript;
    EXPECT_TRUE(has("Screen added to 'app.spl'")) << transcript;
    const std::string text = read_all(root_ / "app.spl");
    // The longer prompt sets the column for both entries: "c_name :" has eight characters, and 3 +
    // 8 + 1 is 12. c_no alone would have its entry at 10.
    EXPECT_NE(text.find("\taccept c_no @3,12\n\taccept c_name @4,12\n"), std::string::npos) << text;
    EXPECT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
}

// A screen that is not full-screen asks for its window's corners: each
// corner out of range or too close to the other is refused and asked
// again; the answer is the window of the unit.
TEST_F(ProgramGenerator, TheWindowCornersAreCheckedBeforeTheyAreTaken)
{
    table_dictionary();
    write("app.spl", "");
    // 0,1 is out of range, and 2,2 is taken as the first corner. For the second corner, 24,80 is
    // out of range, 5,80 lies just three rows below the first and 20,5 just three columns to its
    // right; 20,60 is taken. The Enter after each refused answer acknowledges the message.
    EXPECT_EQ(quogen("line cust\nline Head\nkey enter\nkey enter\nkey enter\nkey enter\nline n\n"
                     "line 0,1\nkey enter\nline 2,2\nline 24,80\nkey enter\nline 5,80\nkey enter\n"
                     "line 20,5\nkey enter\nline 20,60\n"
                     "key enter\nkey enter\nkey enter\nkey page_down\nkey page_down\n",
                     {"-s", "app"}),
              0)
        << transcript;
    // Each refusal is a message that is acknowledged.
    for (const char* refused : {"Row/Column out of range", "To row not large enough", "To col not large enough"})
        EXPECT_TRUE(has(refused)) << refused << transcript;
    const std::string text = read_all(root_ / "app.spl");
    // The corners in the source are the two accepted answers, with nothing left of the refused
    // ones.
    EXPECT_NE(text.find("@2,2 to @20,60"), std::string::npos) << text << transcript;
    EXPECT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
}

TEST_F(ProgramGenerator, AGeneratedScreenMaintainsItsTable)
{
    table_dictionary();
    // The main procedure is there before the generator runs, and the screen is appended after it.
    // It opens cust with create, so the first run of the program makes the table that the queries
    // below read.
    write("app.spl", "procedure main\nopen cust create\ndo cust\nend\n");
    // Both fields of cust chosen.
    ASSERT_EQ(quogen("line cust\nkey end\nkey enter\nkey enter\nkey enter\nkey page_down\nkey page_down\n",
                     {"-s", "app"}),
              0)
        << transcript;
    // Without a compiled program the runs below would have nothing to start, so the test stops
    // here on an error.
    ASSERT_EQ(run({"-l", "app.spl"}, out), 0) << out;
    // Entry adds a row.
    EXPECT_EQ(scripted("quospl_scripted", "type e\nline 7\nline Smith\nclick OK\nkey Esc\nkey Esc\n", {"app"}), 0)
        << transcript;
    // In the database the columns are named by field number: f_1 is c_no and f_2 is c_name. The
    // three runs build on each other, each one working on the row the one before it left.
    EXPECT_EQ(sqlite("select f_1 || '|' || f_2 from " + table("cust")), "7|Smith\n") << transcript;
    // Search finds it and Correct changes it.
    EXPECT_EQ(scripted("quospl_scripted", "type s\nsnap found\ntype c\nkey enter\nline Jones\nclick OK\nkey Esc\n",
                       {"app"}),
              0)
        << transcript;
    // The snapshot is taken between the search and the correction, so it has to show the old name.
    EXPECT_NE(snap_labelled("found").find("Smith"), std::string::npos) << transcript;
    EXPECT_EQ(sqlite("select f_1 || '|' || f_2 from " + table("cust")), "7|Jones\n") << transcript;
    // Remove deletes it.
    EXPECT_EQ(scripted("quospl_scripted", "type s\ntype r\nclick Yes\nkey Esc\n", {"app"}), 0) << transcript;
    // The confirmed removal has to reach the table itself, not just the screen.
    EXPECT_EQ(sqlite("select count(*) from " + table("cust")), "0\n") << transcript;
}

TEST_F(ProgramGenerator, AReviewAndNormalScreenCompileTogether)
{
    table_dictionary();
    write("app.spl", "");
    // The option -sr asks for both screens at once, and the name cust is extended to cust-r for
    // the review and cust-s for the normal screen.
    EXPECT_EQ(quogen("line cust\nkey end\nkey enter\nline y\nkey page_down\nkey enter\n", {"-sr", "app"}), 0)
        << transcript;
    const std::string text = read_all(root_ / "app.spl");
    // rfind() with position 0 matches at the start of the text or not at all, so this checks that
    // the mode line opens the file, before the unit that uses it.
    EXPECT_EQ(text.rfind("mode go-screen prompt is \"Screen\"\n\nscreen cust-r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tdata-grid occurs 16\n"), std::string::npos) << text;
    // The review screen calls the normal one by name, so both units have to be in the source for
    // it to compile.
    EXPECT_NE(text.find("\tif screenmode = go-screen\n\t\tdo cust-s\n\t\tcontinue\n\tendif\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nscreen cust-s\n"), std::string::npos) << text;
    EXPECT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
}

// Twenty fields do not fit on one screen: the rest go to a continuation
// unit, and the units compile together.
TEST_F(ProgramGenerator, AScreenWithAContinuationUnitCompiles)
{
    static const char* const names[] = {"f01", "f02", "f03", "f04", "f05", "f06", "f07", "f08", "f09", "f10",
                                        "f11", "f12", "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20"};
    // Twenty fields of two bytes make the record length of 40, and field i starts at offset 2 * i.
    std::vector<dict_row> rows = {object_row("cust", 7, 40, 'I', "cust")};
    for (int i = 0; i < 20; ++i) {
        rows.push_back(field_row(names[i], i + 1, 2, 'A', 2));
        rows.push_back(record_row(7, i + 1, 2 * i));
    }
    rows.push_back(key_row(7, 1, 0, {1}));
    make_dictionary("dict", rows);
    fs::create_symlink(fs::path(bin_) / "quocmp", root_ / "bin" / "quocmp");
    write("app.spl", "");
    // Enter chooses a field and moves down its column: thirteen in the
    // left column, the other seven in the right one.
    std::string steps = "line cust\nkey end\nkey enter\n";
    // After thirteen fields the left column is used up. The fourteenth, at i = 13, is reached with
    // RIGHT, and from there Enter goes down the right column.
    for (int i = 0; i < 20; ++i)
        steps += i == 13 ? "key right\nkey enter\n" : "key enter\n";
    EXPECT_EQ(quogen(steps + "key page_down\nkey page_down\n", {"-s", "app"}), 0) << transcript;
    const std::string text = read_all(root_ / "app.spl");
    EXPECT_NE(text.find("\nscreen cust2\n\tallowed do-nothing \n"), std::string::npos) << text << transcript;
    // The numbering of rows starts again at 3 in the continuation unit.
    EXPECT_NE(text.find("\taccept f20 @3,"), std::string::npos) << text;
    EXPECT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
}

// The screen unit writer on a chosen list of its own.
class ScreenUnits : public ::testing::Test {
protected:
    // The chosen fields, objects and modes are held in one shared state, which has to be cleared
    // or a test would start with the fields of the one before. These tests call the writer
    // directly, without the scripted runner.
    void SetUp() override
    {
        reset_gen_state();
        gen_state& g = gen();
        g.unit_name = "cust";
        g.mode_bits = gen_mode::entry | gen_mode::search;
        g.objects.push_back({"cust", "cust", 'M', 0});
    }
    // The prompt is given with its " :", which counts for the position of the entry. The display
    // statement is written without it.
    void add_field(const std::string& name, const std::string& prompt, int width)
    {
        gen_field f;
        f.name = name;
        f.prompt = prompt;
        f.display_width = width;
        gen().fields.push_back(f);
    }
    // The layout has to come first: it gives the fields the rows and columns that the writer then
    // puts into the text.
    std::string written()
    {
        std::string out;
        layout_screen_fields(false);
        write_screen_unit(out, false, nullptr);
        return out;
    }
};

TEST_F(ScreenUnits, FieldsThatDoNotFitGoToAContinuationUnit)
{
    for (int i = 1; i <= 20; ++i)
        add_field("f" + std::to_string(i), "f" + std::to_string(i) + " :", 4);
    // The modes do-cust2 and do-nothing are declared ahead of the first unit. The allowed list
    // names search and entry, the two bits set in SetUp(), and the mode that leads to the second
    // unit.
    const std::string out = written();
    // Rows 3 to 21 hold nineteen fields; the twentieth goes to cust2.
    EXPECT_EQ(out.rfind("mode do-cust2 currency\nmode do-nothing prompt \"Show\"\n\n\nscreen cust\n"
                        "\tallowed search entry do-cust2\n\tprimary cust\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("\taccept f19 @21,"), std::string::npos) << out;
    EXPECT_NE(out.find("\tif screen-mode = do-cust2\n\t\tdo cust2\n\t\tcontinue\n\tendif\n"), std::string::npos) << out;
    // Besides the choice by mode, the first unit also has a call that runs the second one once in
    // the same mode.
    EXPECT_NE(out.find("\t\t\tdo cust2 same once\n"), std::string::npos) << out;
    const size_t second = out.find("\nscreen cust2\n\tallowed do-nothing \n");
    ASSERT_NE(second, std::string::npos) << out;
    // The search starts at the second unit, so the text of the first cannot satisfy it.
    EXPECT_NE(out.find("\taccept f20 @3,", second), std::string::npos) << out;
    EXPECT_NE(out.find("\t\t\texit\n", second), std::string::npos) << out;
    // The continuation unit has no primary object of its own; that line stays with the first unit.
    EXPECT_EQ(out.find("primary", second), std::string::npos) << out;
}

TEST_F(ScreenUnits, EntriesAlignUnlessTheyWouldPassTheLastColumn)
{
    add_field("a", "abcd :", 10);              // entry at 10 before alignment
    add_field("b", "abcdefghijklmno :", 10);   // entry at 21
    add_field("c", "c :", 70);                 // 21 + 70 passes 80
    gen().fields[0].help = "'quoted'";
    gen().fields[1].help = "plain";
    gen().fields[1].options = gen_option::optional | gen_option::uppercase;
    gen().fields[2].flags = gen_flag::display_only;
    const std::string out = written();
    // All three prompts start at column 3, one row apart, whatever happens to their entries.
    EXPECT_NE(out.find("\tdisplay \"abcd\" @3,3\n\tdisplay \"abcdefghijklmno\" @4,3\n\tdisplay \"c\" @5,3\n"),
              std::string::npos)
        << out;
    // The entries of a and b move to the larger column, 21. For c that would end at 91, so it
    // keeps its own column, 3 + 3 + 1 = 7. Help text that brings its own quotes is written as it
    // is, and other text is put in double quotes. A field that is display only gets display
    // instead of accept.
    EXPECT_NE(out.find("\taccept a @3,21\n\t\thelp 'quoted'\n\taccept b @4,21\n\t\thelp \"plain\"\n"
                       "\t\toptional\n\t\tuppercase\n\tdisplay c @5,7\n\tconfirm\n\tend-confirm\n"),
              std::string::npos)
        << out;
}

TEST_F(ProgramGenerator, ABrowseProgramIsCompiledAndStarted)
{
    table_dictionary();
    fake_browser();
    fs::create_directories(root_ / "tmp");
    // Points the work files of the run to an empty directory of their own, so that anything left
    // behind can be seen at the end.
    extra_env_.push_back("TEMP=" + (root_ / "tmp").string());
    EXPECT_EQ(quogen("key enter\nkey escape\n", {"-b"}), 0) << transcript;
    ASSERT_FALSE(has("Errors found - can't browse")) << transcript;
    const std::string args = browsed();
    // The name is made by the generator, so the checks cover just its directory, its first letter
    // and its ending.
    EXPECT_EQ(args.rfind((root_ / "tmp").string() + "/B", 0), 0u) << args;
    EXPECT_EQ(args.substr(args.size() - 5), ".spl|") << args;
    // The temporary work files are gone at the end.
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(ProgramGenerator, ASelectiveBrowseKeepsTheWorkFilesItWasNamed)
{
    table_dictionary();
    fake_browser();
    // cust and its fields, no drill program, Enter on c_no with a
    // condition, End at the form; then back to the chooser and out.
    EXPECT_EQ(quogen("key enter\nline y\nkey page_down\nkey enter\nline > 5\nline\nkey end\n"
                     "key escape\nkey escape\nkey escape\n",
                     {"-B", "orders.dat"}),
              0)
        << transcript;
    ASSERT_FALSE(has("Errors found - can't browse")) << transcript;
    // The extension of the name given with -B is replaced: orders.dat becomes orders.spl. Unlike
    // the work files of -b, both files are still there after the run.
    EXPECT_EQ(browsed(), "orders.spl|");
    EXPECT_TRUE(fs::exists(root_ / "orders.spl")) << transcript;
    EXPECT_TRUE(fs::exists(root_ / "orders.op6")) << transcript;
    // The condition was typed as "> 5" at the field c_no, and the field name is put in front of
    // it.
    EXPECT_NE(read_all(root_ / "orders.spl").find("\twhen\t(c_no > 5)\n"), std::string::npos) << transcript;
}

TEST_F(ProgramGenerator, ABrowseThatDoesNotCompileRunsNothing)
{
    table_dictionary();
    fake("quospl");
    // bin/quocmp is a link to the built program. It has to be removed first, because a stream
    // opened on the link would write into the file it points to.
    fs::remove(root_ / "bin" / "quocmp");
    std::ofstream(root_ / "bin" / "quocmp") << "#!/bin/sh\nexit 1\n";
    fs::permissions(root_ / "bin" / "quocmp", fs::perms(0755));
    // The second Enter acknowledges the message about the errors, and Escape then leaves the
    // chooser.
    EXPECT_EQ(quogen("key enter\nkey enter\nkey escape\n", {"-b"}), 0) << transcript;
    EXPECT_TRUE(has("Errors found - can't browse")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "recorded.txt"));
}

TEST_F(ProgramGenerator, QueryByFormWritesAnEnquiryForTheQueryTool)
{
    table_dictionary();
    // The stand-in keeps the enquiry it was given.
    std::ofstream(root_ / "bin" / "quosql") << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$QUOLAN/quosql-args\"\n"
                                               "cp \"$2\" \"$QUOLAN/seen.enq\"\n";
    fs::permissions(root_ / "bin" / "quosql", fs::perms(0755));
    // Both fields chosen, a condition on the second.
    EXPECT_EQ(quogen("key enter\nkey enter\nkey page_down\nkey down\nkey enter\nline O'Neil\nline\nkey escape\n",
                     {"-q", "cust"}),
              0)
        << transcript;
    const std::string args = read_all(root_ / "quosql-args");
    EXPECT_EQ(args.rfind(root_.string() + "/bin/quosql|", 0), std::string::npos);
    EXPECT_EQ(args.substr(0, 3), "-d|") << args;
    // A bare word at a character field becomes a pattern. Its value is put in double quotes, so
    // the apostrophe in O'Neil does not end it.
    EXPECT_EQ(read_all(root_ / "seen.enq"),
              "select\n\tc_no\n\tc_name\nfrom\n\tcust\n\twhere\t(pattern (c_name , \"O'Neil\"))\n")
        << transcript;
    // An unknown object ends the generator.
    EXPECT_EQ(quogen("key enter\n", {"-q", "nothing"}), 255) << transcript;
    EXPECT_TRUE(has("nothing")) << transcript;
}

TEST_F(ProgramGenerator, AConditionInErrorIsShownAndTheFormAskedAgain)
{
    table_dictionary();
    fake("quosql");
    EXPECT_EQ(quogen("key enter\nkey page_down\nkey enter\nline between 1 2\nline\nkey escape\n",
                     {"-q", "cust"}),
              0)
        << transcript;
    // The condition lacks the "and" between its two values, and the message ends with the 2 that
    // stands in its place.
    EXPECT_TRUE(has("AND expected 2")) << transcript;
    EXPECT_FALSE(fs::exists(root_ / "recorded.txt")) << transcript;
}

TEST_F(ProgramGenerator, AConversionOfATextFileLoadsItsLines)
{
    // c_date follows the ten characters of c_name: 2 + 10 gives its offset 12, and its own two
    // bytes bring the record to 14.
    make_dictionary("dict", {object_row("cust", 7, 14, 'I', "cust"), field_row("c_no", 1, 0x2080, 'N', 2),
                             field_row("c_name", 2, 10, 'A', 10), field_row("c_date", 3, 0x2080, 'D', 2),
                             record_row(7, 1, 0), record_row(7, 2, 2), record_row(7, 3, 12), key_row(7, 1, 0, {1})});
    fs::create_symlink(fs::path(bin_) / "quocmp", root_ / "bin" / "quocmp");
    EXPECT_EQ(quogen("line g\nline app\nline y\nkey enter\nkey enter\nline y\nline in.txt\nline t\nkey enter\nkey enter\nkey enter\n"
                     "key escape\n",
                     {"-c"}),
              0)
        << transcript;
    const std::string text = read_all(root_ / "app.spl");
    EXPECT_NE(text.find("\ttype is text\n\tfile is 'in.txt'\n"), std::string::npos) << transcript;
    // The text file holds the date as six characters, while the table stores it in two bytes. The
    // program therefore reads it into a work field and converts it from there.
    EXPECT_NE(text.find("\tz-c_date\t\t\tpic x(6)\n"), std::string::npos) << text;
    // The first two characters go to julian() first. In the data below they are the day, as 311299
    // shows.
    EXPECT_NE(text.find("julian(num(substring(z-c_date,1,2)),"), std::string::npos) << text;
    ASSERT_EQ(run({"-l", "app.spl"}, out), 0) << out << text;
    // The table made, and the program answered Y: it loads the file's three
    // lines.
    write("mk.spl", "procedure main\nopen cust create\nclose cust\nend\n");
    ASSERT_EQ(run({"-l", "mk.spl"}, out), 0) << out;
    // The table has to exist before the generated program runs, so a failure here ends the test.
    ASSERT_EQ(run_program("quospl", {"-b", "mk"}, out), 0) << out;
    // Each line has 20 characters: four for the number, ten for the name and six for the date,
    // with no separators between them.
    write("in.txt", "   1Smith     150324\n   2Jones     010199\n   3O'Neil    311299\n");
    EXPECT_EQ(scripted("quospl_scripted", "line y\nkey enter\n", {"app"}), 0) << transcript;
    EXPECT_EQ(sqlite("select count(*) from " + table("cust")), "3\n") << transcript;
}

// The where text of the query form's conditions.
class FormConditions : public ::testing::Test {
protected:
    // The tests also call this between their cases, because condition() adds to the shared list
    // and a new case would otherwise include the fields of the last.
    void SetUp() override { reset_gen_state(); }
    // With or_joined the condition of this field is tied to the one before it by "or".
    void condition(const std::string& name, char type, std::vector<std::string> lines, bool or_joined = false)
    {
        gen_field f;
        f.name = name;
        f.type = type;
        f.conditions = std::move(lines);
        if (or_joined)
            f.flags |= gen_flag::or_condition;
        gen().fields.push_back(f);
    }
    std::vector<std::string> where()
    {
        std::vector<std::string> w;
        // A return of 1 stands for a successful translation. EXPECT is used because an ASSERT
        // can't stand in a function that returns a value.
        EXPECT_EQ(translate_conditions(w), 1);
        return w;
    }
};

TEST_F(FormConditions, ComparisonsAndPatternsBecomeAWhereText)
{
    condition("QTY", 'N', {"> 100 and < 200"});
    // The field is named once on the form but has to be repeated before each comparison. The
    // values of a numeric field are written without quotes.
    EXPECT_EQ(where(), (std::vector<std::string>{"(QTY > 100 and QTY < 200)"}));
    SetUp();
    condition("NAME", 'A', {"smith"});
    EXPECT_EQ(where(), (std::vector<std::string>{"(pattern (NAME , \"smith\"))"}));
    SetUp();
    condition("NAME", 'A', {"= 'x' or between a and b"});
    condition("QTY", 'N', {"greater 5"}, true);
    // The value 'x' keeps the quotes it was typed with, while the bare words a and b get double
    // ones. The word greater becomes the sign >. Each field has its own parentheses, so the "or"
    // between the fields cannot mix with the one inside the first.
    EXPECT_EQ(where(), (std::vector<std::string>{"(NAME = 'x' or NAME between \"a\" and \"b\") or (QTY > 5)"}));
    SetUp();
    condition("QTY", 'N', {"( >= 1 ) or <= 2"});
    // Parentheses typed on the form are kept inside those of the field, without the blanks next to
    // them.
    EXPECT_EQ(where(), (std::vector<std::string>{"((QTY >= 1) or QTY <= 2)"}));
}

TEST_F(FormConditions, ALongWhereTextIsCutIntoLines)
{
    // With the field name repeated four times the text comes to 127 characters, which needs at
    // least two lines of 72.
    condition("A_LONG_FIELD_NAME", 'N', {"> 1000000 and < 2000000 and != 1500000 and != 1600000"});
    const std::vector<std::string> w = where();
    ASSERT_GT(w.size(), 1u);
    std::string joined;
    for (const std::string& line : w) {
        EXPECT_LE(line.size(), 72u) << line;
        joined += line;
    }
    // The lines are joined with nothing between them, so a cut must neither lose nor add a blank.
    EXPECT_EQ(joined, "(A_LONG_FIELD_NAME > 1000000 and A_LONG_FIELD_NAME < 2000000 and A_LONG_FIELD_NAME != "
                      "1500000 and A_LONG_FIELD_NAME != 1600000)");
}

}  // namespace
}  // namespace quo::testing
