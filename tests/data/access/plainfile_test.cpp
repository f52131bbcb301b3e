/*
 * Runs the drivers for text lines, delimited lines, fixed slots, sequential records and byte
 * streams against real files in a scratch directory. A driver is one function that takes an
 * operation, flags, a handle and a buffer; a failed call returns -1 and leaves its reason in
 * iserrno, so the two are checked together and before the next call. What is on disk is compared
 * by reading the file without the driver. Positions travel through the shared global_pos, which
 * reads change and am_goto_pos uses. The delimited tests also call the split and join functions
 * directly, with a definition that fixes the field layout and the separator.
 */
#include "data/access/plainfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "base/dates.h"
#include "data/access/textline.h"
#include "fixtures.h"

namespace quo {
namespace {

using test::definition;

// Reads the file around the driver, in binary mode so that CR LF stays two bytes. A missing file
// gives an empty string, the same as an empty one.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream closes at the return, so a driver that opens the path
// next finds all of the data.
void spit(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

struct plain_test : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    std::string path(const char* name) { return dir + "/" + name; }
};

// ---- T and t ---------------------------------------------------------------

struct text_reader {
    // A member, so that the same reader serves text_file_io and dat_file_io.
    am_driver drv;
    int fd;
    // The record length given to the driver, and the size of the buffer it reads into.
    int n;
    // The record read with trailing blanks cut, or "!" and the error number.
    std::string read(uint32_t flags)
    {
        // Filled with question marks, so a byte the driver leaves unset shows up in the
        // comparison.
        std::string r(size_t(n), '?');
        if (drv(am_read, flags, fd, r.data(), n, nullptr, 0, nullptr, 0) < 0)
            return "!" + std::to_string(iserrno);
        // For a blank record find_last_not_of gives npos, and npos + 1 is 0: the whole string goes
        // and the result is empty.
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }
};

TEST_F(plain_test, text_lines_are_written_trimmed_or_as_they_are)
{
    // Both drivers get the same three records of 6 bytes. Trimming takes trailing blanks and NULs
    // alike, so the blank record becomes an empty line. The raw form writes 3 * (6 + 2) = 24
    // bytes, a length that has to be given to std::string because the literal holds NULs.
    struct {
        am_driver drv;
        const char* file;
        std::string want;
    } cases[] = {
        {text_file_io, "t.txt", std::string("abc\r\n\r\nxy\r\n")},
        {text_file_io_raw, "raw.txt", std::string("abc   \r\n      \r\nxy\0\0\0\0\r\n", 24)},
    };
    for (auto& [drv, file, want] : cases) {
        std::string p = path(file);
        int fd = drv(am_open, amf::create, 0, p.data(), 6, nullptr, 0, nullptr, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(drv(am_write, 0, fd, const_cast<char*>("abc   "), 6, nullptr, 0, nullptr, 0), 0);
        ASSERT_EQ(drv(am_write, 0, fd, const_cast<char*>("      "), 6, nullptr, 0, nullptr, 0), 0);
        ASSERT_EQ(drv(am_write, 0, fd, const_cast<char*>("xy\0\0\0\0"), 6, nullptr, 0, nullptr, 0), 0);
        ASSERT_EQ(drv(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0), 0);
        EXPECT_EQ(slurp(p), want) << file;
    }
}

TEST_F(plain_test, text_reads_forwards_backwards_and_at_the_ends)
{
    std::string p = path("lines.txt");
    spit(p, "one\r\ntwo\r\nthree\r\n");
    int fd = text_file_io(am_open, amf::read_only, 0, p.data(), 8, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    text_reader t{text_file_io, fd, 8};
    EXPECT_EQ(t.read(amf::next), "one");
    EXPECT_EQ(t.read(amf::next), "two");
    // Reads the same line again without moving, so the previous after it gives the line before.
    EXPECT_EQ(t.read(amf::current), "two");
    EXPECT_EQ(t.read(amf::previous), "one");
    EXPECT_EQ(t.read(amf::previous), "!110"); // before the first line
    EXPECT_EQ(t.read(amf::last), "three");
    EXPECT_EQ(t.read(amf::first), "one");
    // a start at the end, then previous reads: the last line, the one before
    ASSERT_EQ(text_file_io(am_start, amf::last, fd, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(t.read(amf::previous), "three");
    EXPECT_EQ(t.read(amf::previous), "two");
    // past the end: a failed next leaves previous on the last line
    EXPECT_EQ(t.read(amf::next), "three");
    EXPECT_EQ(t.read(amf::next), "!110");
    EXPECT_EQ(t.read(amf::previous), "three");
    EXPECT_EQ(t.read(0), "!110"); // no keyed reads on text files
    // positions: the offset after the record
    EXPECT_EQ(t.read(amf::first), "one");
    ASSERT_EQ(text_file_io(am_get_pos, 0, fd, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    // "one" and its CR LF take 3 + 2 = 5 bytes.
    EXPECT_EQ(test::recno_of_pos(), 5);
    // Kept aside because the next read leaves its own position in global_pos. am_goto_pos gets no
    // position as an argument, so the saved value has to be put back before the call.
    rec_pos after_one = global_pos;
    EXPECT_EQ(t.read(amf::next), "two");
    global_pos = after_one;
    ASSERT_EQ(text_file_io(am_goto_pos, 0, fd, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(t.read(amf::next), "two");
    am_info_rec info{};
    ASSERT_EQ(text_file_io(am_info, 0, fd, &info, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(info.reclen, 8);
    // Lines are not counted: the driver reports -1 although the file holds three.
    EXPECT_EQ(info.count, -1);
    // An operation the driver does not support returns -1 with iserrno 102; the slot, sequential
    // and stream tests look for the same pair.
    EXPECT_EQ(text_file_io(am_rewrite, 0, fd, nullptr, 8, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    text_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

TEST_F(plain_test, long_lines_are_cut_and_the_last_line_is_kept_without_a_line_end)
{
    std::string p = path("long.txt");
    // One file with three endings: a bare LF, a CR LF and none at all. With a record length of 4,
    // the first two lines are too long and the last one is short.
    spit(p, "abcdefghijklmnop\nshort\r\nend");
    int fd = text_file_io(am_open, amf::read_only, 0, p.data(), 4, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    text_reader t{text_file_io, fd, 4};
    EXPECT_EQ(t.read(amf::next), "abcd"); // the rest of the line is skipped
    EXPECT_EQ(t.read(amf::next), "shor");
    EXPECT_EQ(t.read(amf::next), "end");  // no line end: still returned
    EXPECT_EQ(t.read(amf::next), "!110");
    EXPECT_EQ(t.read(amf::previous), "end");
    // Going back finds the start of the line and not the part that was cut off, so "short" gives
    // "shor" in both directions.
    EXPECT_EQ(t.read(amf::previous), "shor");
    EXPECT_EQ(t.read(amf::last), "end");
    text_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

TEST_F(plain_test, text_files_erase_exist_and_refuse_missing_files)
{
    std::string p = path("gone.txt");
    // Without amf::create a missing file is refused, with the system's ENOENT, 2, in iserrno.
    EXPECT_EQ(text_file_io(am_open, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 2);
    int fd = text_file_io(am_open, amf::create | amf::private_mode, 0, p.data(), 4, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits; private_mode leaves reading and writing to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    text_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(text_file_io(am_exists, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(text_file_io(am_erase, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(text_file_io(am_exists, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 2);
}

// ---- E and P ---------------------------------------------------------------

// name (text 8), amount (4-byte integer, 2 decimals), day (date), note (text 6)
struct delim_test : plain_test {
    // Filled by test::build. Tests that build several definitions free buf between them and set it
    // to nullptr, so the check in make cannot pass on an old pointer.
    definition def;
    // The letter chooses the form, E for separated and P for comma-separated lines; sep is the
    // separator of form E, and the tests give 0 for P.
    void make(char letter, char sep)
    {
        // The fields lie one after another: name at 0, amount at 8, day at 12 and note at 14. rec
        // and the functions that read a record use these offsets as plain numbers, so a change
        // here has to be made there too.
        test::build(def, letter,
                    {{"name", 8, 'A', 1, 0, 0},
                     {"amount", int16_t(make_type_word(tw_integer, 6, 2, true)), 'N', 1, 0, 0},
                     {"day", int16_t(make_type_word(tw_integer, 4, 0)), 'D', 1, 0, 0},
                     {"note", 6, 'S', 1, 0, 0}},
                    {}, nullptr, sep);
        ASSERT_NE(def.buf, nullptr);
    }
    // Builds a record by hand, without the splitters, so that they can be checked against it. The
    // texts are copied without a length check: name may have at most 8 characters and note at most
    // 6, or they run into what follows.
    std::vector<uint8_t> rec(const char* name, double amount, int day, const char* note)
    {
        // The zeros end a note shorter than its field, while name is padded with blanks on the
        // next line: the two kinds of text field are filled differently.
        std::vector<uint8_t> r(size_t(def.reclen()), 0);
        std::memset(r.data(), ' ', 8);
        std::memcpy(r.data(), name, std::strlen(name));
        store_field_number(amount, make_type_word(tw_integer, 6, 2, true), r.data() + 8);
        store_field_number(day, make_type_word(tw_integer, 4, 0), r.data() + 12);
        std::memcpy(r.data() + 14, note, std::strlen(note));
        return r;
    }
    std::string name_of(const std::vector<uint8_t>& r) { return std::string(r.begin(), r.begin() + 8); }
    double amount_of(const std::vector<uint8_t>& r)
    {
        double v;
        load_field_number(r.data() + 8, make_type_word(tw_integer, 6, 2, true), &v);
        return v;
    }
    int day_of(const std::vector<uint8_t>& r) { return get_ube16(r.data() + 12); }
    // A note that fills its 6 bytes has no NUL behind it, so strnlen has to stop the search at 6.
    std::string note_of(const std::vector<uint8_t>& r) { return std::string(reinterpret_cast<const char*>(r.data()) + 14, strnlen(reinterpret_cast<const char*>(r.data()) + 14, 6)); }
};

TEST_F(delim_test, separated_lines_written_and_read_back)
{
    make('E', ';');
    std::string p = path("sep.txt");
    int fd = delim_file_io_e(am_open, amf::create, 0, p.data(), def.reclen(), nullptr, 0, def.buf, 0);
    ASSERT_GE(fd, 0);
    int day = date_to_day(25, 12, 2024);
    auto a = rec("Smith", 12.5, day, "");
    // Day 0 stands for no date: it is written as an empty value and reads back as 0.
    auto b = rec("Jones", -3, 0, "ok");
    ASSERT_EQ(delim_file_io_e(am_write, 0, fd, a.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    ASSERT_EQ(delim_file_io_e(am_write, 0, fd, b.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    // numbers with their decimals and no leading blanks, texts trimmed, the
    // separator after the last value dropped
    EXPECT_EQ(slurp(p), "Smith;12.50;25-DEC-2024;\r\nJones;-3.00;;ok\r\n");
    // Puts the position before the first line, so that the next read gives Smith and not what
    // follows the last write.
    ASSERT_EQ(delim_file_io_e(am_start, amf::first, fd, nullptr, def.reclen(), nullptr, 0, def.buf, 0), 0);
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(delim_file_io_e(am_read, amf::next, fd, r.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(name_of(r), "Smith   ");
    EXPECT_DOUBLE_EQ(amount_of(r), 12.5);
    EXPECT_EQ(day_of(r), day);
    ASSERT_EQ(delim_file_io_e(am_read, amf::next, fd, r.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(name_of(r), "Jones   ");
    EXPECT_DOUBLE_EQ(amount_of(r), -3);
    EXPECT_EQ(day_of(r), 0);
    EXPECT_EQ(note_of(r), "ok");
    // Jones was read last, so previous gives the line before it and not Jones again.
    ASSERT_EQ(delim_file_io_e(am_read, amf::previous, fd, r.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(name_of(r), "Smith   ");
    delim_file_io_e(am_close, 0, fd, nullptr, 0, nullptr, 0, def.buf, 0);
}

TEST_F(delim_test, separator_runs_and_empty_values)
{
    // With blanks, "A  7  x  ok" has three runs and so four values. With semicolons, "A;;x;ok" has
    // an empty amount, which reads as 0, and x goes to day; without the empty value x would land
    // in amount and ok in day.
    struct {
        char sep;
        const char* line;
        const char* name;
        double amount;
        const char* note;
    } cases[] = {
        {' ', "A  7  x  ok", "A       ", 7, "ok"},  // a run of blanks is one separator
        {';', "A;;x;ok", "A       ", 0, "ok"},     // two separators: an empty value
        {';', "B;4.5", "B       ", 4.5, ""},       // missing values at the end are empty
        {';', "C;notnum;;", "C       ", 0, ""},    // an unparsable number is 0
    };
    for (auto& c : cases) {
        // The separator is part of the definition, so each case needs one of its own.
        make('E', c.sep);
        // split_sep_line is given a pointer it may write through, so it gets a copy and not the
        // literal.
        std::string line = c.line;
        // The 0xEE bytes stand for old contents: a field that the splitter does not set, such as
        // the note missing from "B;4.5", would show them.
        std::vector<uint8_t> r(size_t(def.reclen()), 0xEE);
        split_sep_line(def.buf, r.data(), line.data(), int(line.size()));
        EXPECT_EQ(name_of(r), c.name) << c.line;
        EXPECT_DOUBLE_EQ(amount_of(r), c.amount) << c.line;
        EXPECT_EQ(note_of(r), c.note) << c.line;
        std::free(def.buf);
        def.buf = nullptr;
    }
}

TEST_F(delim_test, comma_separated_lines_quote_texts)
{
    make('P', 0);
    // One buffer serves all the cases on purpose of the check: "plain,3" has no note, and the q"
    // left by the case before it must be gone.
    std::vector<uint8_t> r(size_t(def.reclen()));
    // Single and double quotes both enclose a text, and a doubled quote inside stands for one:
    // 'It''s' gives It's, and "q""" gives q". A comma between quotes belongs to the text.
    struct {
        const char* line;
        const char* name;
        const char* note;
    } cases[] = {
        {"'It''s',1,,\"x\"", "It's    ", "x"},
        {"\"a,b\",2,,\"q\"\"\"", "a,b     ", "q\""},
        {"plain,3", "plain   ", ""},
        {"\"it's\"x\",4,,n", "it's\"x  ", "n"}, // a quote not before a comma is an ordinary character
    };
    for (auto& c : cases) {
        split_csv_line(def.buf, r.data(), c.line, int(std::strlen(c.line)));
        EXPECT_EQ(name_of(r), c.name) << c.line;
        EXPECT_EQ(note_of(r), c.note) << c.line;
    }
    // The name takes all 8 bytes of its field, quotes included, and grows to 12 in the line: two
    // quotes around it and two more for those inside.
    auto a = rec("say \"hi\"", 1.25, 0, "");
    char line[200];
    int len = join_csv_line(def.buf, a.data(), line, sizeof line);
    // An empty text is still written as a pair of quotes, while the empty day has nothing between
    // its commas.
    EXPECT_EQ(std::string(line, size_t(len)), "\"say \"\"hi\"\"\",1.25,,\"\"");
    std::string p = path("csv.txt");
    int fd = delim_file_io_p(am_open, amf::create, 0, p.data(), def.reclen(), nullptr, 0, def.buf, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(delim_file_io_p(am_write, 0, fd, a.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    // amf::first finds the line just written on the same handle, without a close or an am_start
    // between.
    ASSERT_EQ(delim_file_io_p(am_read, amf::first, fd, r.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(name_of(r), "say \"hi\"");
    EXPECT_DOUBLE_EQ(amount_of(r), 1.25);
    delim_file_io_p(am_close, 0, fd, nullptr, 0, nullptr, 0, def.buf, 0);
}

// Only numbers lose their leading blanks: a text keeps them in both forms
// and reads back as it was.
TEST_F(delim_test, texts_keep_their_leading_blanks)
{
    // The same record goes through both forms; only the quotes and the separator may differ in the
    // line.
    for (char letter : {'E', 'P'}) {
        make(letter, letter == 'E' ? ';' : 0);
        auto a = rec("  Lee", 2, 0, " x");
        char line[200];
        int len = letter == 'E' ? join_sep_line(def.buf, a.data(), line, sizeof line)
                                : join_csv_line(def.buf, a.data(), line, sizeof line);
        // The 5 characters of "  Lee" lose the padding behind them but not the blanks in front; 2
        // becomes 2.00 from the two decimals of its field.
        EXPECT_EQ(std::string(line, size_t(len)), letter == 'E' ? "  Lee;2.00;; x" : "\"  Lee\",2.00,,\" x\"");
        std::vector<uint8_t> r(size_t(def.reclen()));
        if (letter == 'E')
            split_sep_line(def.buf, r.data(), line, len);
        else
            split_csv_line(def.buf, r.data(), line, len);
        EXPECT_EQ(name_of(r), "  Lee   ");
        EXPECT_EQ(note_of(r), " x");
        std::free(def.buf);
        def.buf = nullptr;
    }
}

TEST_F(delim_test, delimited_lines_longer_than_the_buffer_are_cut)
{
    make('E', ';');
    std::string p = path("big.txt");
    // The line has no separator, so it is all one value, and name takes its first 8 characters.
    // What counts is that the read succeeds on a line far longer than the record.
    spit(p, std::string(5000, 'x') + "\r\n");
    int fd = delim_file_io_e(am_open, amf::read_only, 0, p.data(), def.reclen(), nullptr, 0, def.buf, 0);
    std::vector<uint8_t> r(size_t(def.reclen()));
    ASSERT_EQ(delim_file_io_e(am_read, amf::next, fd, r.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(name_of(r), "xxxxxxxx");
    delim_file_io_e(am_close, 0, fd, nullptr, 0, nullptr, 0, def.buf, 0);
}

TEST_F(delim_test, a_text_longer_than_300_characters_is_written_whole)
{
    test::build(def, 'P', {{"long_text", 400, 'A', 1, 0, 0}, {"n", int16_t(make_type_word(tw_integer, 6, 2, true)), 'N', 1, 0, 0}},
                {}, nullptr, 0);
    ASSERT_NE(def.buf, nullptr);
    // Every byte of the text is set, so there is no padding to trim and the full 400 characters
    // must appear.
    std::vector<uint8_t> r(size_t(def.reclen()), 'y');
    // The number follows the text at offset 400. -3.05 has a zero right after the point, which
    // must not be lost when the decimals are written.
    store_field_number(-3.05, make_type_word(tw_integer, 6, 2, true), r.data() + 400);
    char line[4096];
    const int len = join_csv_line(def.buf, r.data(), line, sizeof line);
    // The line is 1 + 400 + 1 + 1 + 5 = 408 bytes, well inside the buffer of 4096, so nothing here
    // is cut for lack of room.
    EXPECT_EQ(std::string(line, size_t(len)), "\"" + std::string(400, 'y') + "\",-3.05");
}

// What a line can hold: texts lose their control characters (and say so);
// a record whose line would read back as another is unreadable, in form E
// a value holding the separator, in both a value the splitters would cut.
// Every line that is not unreadable reads back as the record, less the
// control characters.
TEST_F(delim_test, lines_that_read_back_and_lines_that_would_not)
{
    const uint16_t money = make_type_word(tw_integer, 6, 2, true);
    // The literal is in two parts because a hex escape takes in every hex digit behind it: the b
    // and e of "ber" would otherwise become part of \xfc.
    const std::string latin1 = "caf\xe9 \xfc" "ber \xa3";
    struct {
        const char* what;
        std::string text;
        std::string back;  // the text read back ("" with a refusal)
        bool removed;
        bool unreadable_e, unreadable_p;
    } cases[] = {
        {"a line feed", "line1\nline2", "line1line2", true, false, false},
        {"a carriage return at the end", "cr\r", "cr", true, false, false},
        {"a tab", "tab\there", "tabhere", true, false, false},
        {"a separator", "a|b", "a|b", false, true, false},
        {"quotes", "say \"hi\"", "say \"hi\"", false, false, false},
        {"a comma", "a,b", "a,b", false, false, false},
        {"1,000 characters", std::string(1000, 'x'), std::string(1000, 'x'), false, false, false},
        {"1,025 characters", std::string(1025, 'y'), "", false, true, true},
        {"Latin-1 bytes", latin1, latin1, false, false, false},
        {"nothing", "", "", false, false, false},
    };
    for (char letter : {'E', 'P'}) {
        // The field of 1100 bytes holds even the text of 1,025 characters, so that case is refused
        // because of the value's length in the line and not because the record cut it.
        test::build(def, letter, {{"txt", 1100, 'A', 1, 0, 0}, {"amount", int16_t(money), 'N', 1, 0, 0}}, {}, nullptr,
                    letter == 'E' ? '|' : 0);
        ASSERT_NE(def.buf, nullptr);
        for (const auto& c : cases) {
            // Names the form and the case in a failure message, since the checks below are shared
            // by all of them.
            SCOPED_TRACE(std::string(1, letter) + ": " + c.what);
            // Blanks pad the text up to the field's 1100 bytes; the amount behind it is then
            // written over them.
            std::vector<uint8_t> r(size_t(def.reclen()), ' ');
            std::memcpy(r.data(), c.text.data(), c.text.size());
            store_field_number(12.5, money, r.data() + 1100);
            char line[4096];
            line_outcome what;
            const int len = letter == 'E' ? join_sep_line(def.buf, r.data(), line, sizeof line, &what)
                                          : join_csv_line(def.buf, r.data(), line, sizeof line, &what);
            EXPECT_EQ(what.controls_removed, c.removed);
            EXPECT_EQ(what.unreadable, letter == 'E' ? c.unreadable_e : c.unreadable_p);
            // A refused line has nothing to read back, so the comparison below is for the other
            // cases only.
            if (what.unreadable)
                continue;
            std::vector<uint8_t> back(size_t(def.reclen()), 0xEE);
            if (letter == 'E')
                split_sep_line(def.buf, back.data(), line, len);
            else
                split_csv_line(def.buf, back.data(), line, len);
            std::string want = c.back;
            // The text comes back padded with blanks to the width of its field, so the expected
            // value is padded in the same way.
            want.resize(1100, ' ');
            EXPECT_EQ(std::string(back.begin(), back.begin() + 1100), want);
            double amount;
            load_field_number(back.data() + 1100, money, &amount);
            EXPECT_DOUBLE_EQ(amount, 12.5);
        }
        std::free(def.buf);
        def.buf = nullptr;
    }
    // A run of blanks is one separator: an empty value inside the line
    // would take the next value's place.
    make('E', ' ');
    line_outcome what;
    char line[200];
    // Day 0 is empty, so the line would be "A 7.00  ok": the two blanks count as one separator and
    // ok would be read as the day. The record from rec is a temporary, but it lives until the call
    // returns.
    join_sep_line(def.buf, rec("A", 7, 0, "ok").data(), line, sizeof line, &what);
    EXPECT_TRUE(what.unreadable);
    // Here the empty value is the last one. No value follows that could move into its place, so
    // the line is accepted.
    join_sep_line(def.buf, rec("A", 7, 5, "").data(), line, sizeof line, &what);
    EXPECT_FALSE(what.unreadable);
    // A line longer than the buffer would be cut.
    join_sep_line(def.buf, rec("A", 7, 5, "").data(), line, 8, &what);
    EXPECT_TRUE(what.unreadable);
}

// The methods refuse a record whose line would read back as another, and
// count the lines written without control characters.
TEST_F(delim_test, the_methods_refuse_lines_that_would_read_back_as_another_record)
{
    make('E', ';');
    std::string p = path("refuse.txt");
    int fd = delim_file_io_e(am_open, amf::create, 0, p.data(), def.reclen(), nullptr, 0, def.buf, 0);
    ASSERT_GE(fd, 0);
    // The count is not tied to a file, as the call takes no handle. The test therefore compares
    // with the value taken here and not with 0.
    const long changed = delimited_lines_changed();
    // Written out, the name "a;b" would split into the name a and the amount b.
    auto shifted = rec("a;b", 1, 0, "");
    EXPECT_EQ(delim_file_io_e(am_write, 0, fd, shifted.data(), def.reclen(), nullptr, 0, def.buf, 0), -1);
    EXPECT_EQ(iserrno, ise::line_unreadable);
    // Without its line feed the name is "ab" and the line reads back well, so the record is
    // written and only counted.
    auto two_lines = rec("a\nb", 2, 0, "");
    EXPECT_EQ(delim_file_io_e(am_write, 0, fd, two_lines.data(), def.reclen(), nullptr, 0, def.buf, 0), 0);
    EXPECT_EQ(delimited_lines_changed(), changed + 1);
    delim_file_io_e(am_close, 0, fd, nullptr, 0, nullptr, 0, def.buf, 0);
    // Just the second record is there: the refused write left no part of its line behind.
    EXPECT_EQ(slurp(p), "ab;2.00;;\r\n");
}

TEST_F(plain_test, a_file_made_alone_is_written_in_blocks_and_whole_at_its_close)
{
    const std::string p = path("alone.txt");
    // Creating the file together with amf::lock is what lets the driver hold lines back; the open
    // with flags 0 further down writes each one at once.
    int fd = text_file_io(am_open, amf::create | amf::lock, 0, const_cast<char*>(p.c_str()), 8, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    std::string want;
    // Enough lines to go past a block: every thousand make 6890 characters and 2000 bytes of line
    // ends, so the twenty thousand come to 177800 bytes.
    for (int i = 0; i < 20000; ++i) {
        std::string rec = "line" + std::to_string(i % 1000);
        rec.resize(8, ' ');
        ASSERT_EQ(text_file_io(am_write, 0, fd, rec.data(), 8, nullptr, 0, nullptr, 0), 0);
        want += rec.substr(0, rec.find_last_not_of(' ') + 1) + "\r\n";
    }
    // Waiting lines: part of the file is not written yet; a read on the
    // handle, and flush_text_files, write them first.
    EXPECT_LT(slurp(p).size(), want.size());
    text_reader reader{text_file_io, fd, 8};
    // The last record has i = 19999, and 19999 % 1000 is 999. This line may still be waiting in
    // memory, so the read has to write it out before it can find the end.
    EXPECT_EQ(reader.read(amf::last), "line999");
    EXPECT_EQ(slurp(p), want);
    ASSERT_EQ(text_file_io(am_write, 0, fd, const_cast<char*>("more    "), 8, nullptr, 0, nullptr, 0), 0);
    // Takes no handle, and reports success with 0; the file stays open, and the line written next
    // waits again until the close.
    EXPECT_EQ(flush_text_files(), 0);
    EXPECT_EQ(slurp(p), want + "more\r\n");
    ASSERT_EQ(text_file_io(am_write, 0, fd, const_cast<char*>("last    "), 8, nullptr, 0, nullptr, 0), 0);
    text_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(slurp(p), want + "more\r\nlast\r\n");
    // A file opened to be shared is written a line at a time.
    fd = text_file_io(am_open, 0, 0, const_cast<char*>(p.c_str()), 8, nullptr, 0, nullptr, 0);
    ASSERT_EQ(text_file_io(am_write, 0, fd, const_cast<char*>("shared  "), 8, nullptr, 0, nullptr, 0), 0);
    // Read from disk right after the write, with no flush or close between.
    EXPECT_EQ(slurp(p), want + "more\r\nlast\r\nshared\r\n");
    // Read back in order from the block read ahead, the positions those of
    // the lines.
    ASSERT_EQ(text_file_io(am_start, amf::first, fd, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(reader.read(amf::next), "line0");
    EXPECT_EQ(reader.read(amf::next), "line1");
    rec_pos after_second = global_pos;
    EXPECT_EQ(reader.read(amf::next), "line2");
    global_pos = after_second;
    ASSERT_EQ(text_file_io(am_goto_pos, 0, fd, nullptr, 8, nullptr, 0, nullptr, 0), 0);
    reader.fd = fd;
    EXPECT_EQ(reader.read(amf::next), "line2");
    // Counts back from line2, the line read last, and not from the saved position.
    EXPECT_EQ(reader.read(amf::previous), "line1");
    text_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

// ---- C ---------------------------------------------------------------------

TEST_F(plain_test, dat_files_read_slots_and_skip_damaged_ones)
{
    // slots of 3 bytes and an LF; the third slot is damaged
    spit(path("slots.dat"), "aaa\nbbb\ncccXddd\n");
    // A slot takes 3 + 1 = 4 bytes, so the four begin at 0, 4, 8 and 12. The third is damaged
    // because an X stands at offset 11 where its LF belongs.
    std::string name = path("slots.txt"); // the extension is replaced by .dat
    int fd = dat_file_io(am_open, 0, 0, name.data(), 3, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    text_reader t{dat_file_io, fd, 3};
    EXPECT_EQ(t.read(amf::next), "aaa");
    EXPECT_EQ(t.read(amf::next), "bbb");
    EXPECT_EQ(t.read(amf::next), "ddd"); // the damaged slot is skipped
    EXPECT_EQ(t.read(amf::next), "!110");
    EXPECT_EQ(t.read(amf::previous), "ddd");
    EXPECT_EQ(t.read(amf::previous), "bbb"); // skipping backwards too
    EXPECT_EQ(t.read(amf::last), "ddd");
    EXPECT_EQ(t.read(amf::first), "aaa");
    // Unlike the text driver, whose previous gives the last line after this start, here it gives
    // the one before the last: ddd is passed, the damaged slot skipped, and bbb read.
    ASSERT_EQ(dat_file_io(am_start, amf::last, fd, nullptr, 3, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(t.read(amf::previous), "bbb");
    // Three slots of 4 bytes end at 12, so this position stands just after the damaged one.
    int32_t after_damaged = 12;
    // For this driver the position is an int32_t in the machine's own byte order, in the first 4
    // bytes of global_pos.
    std::memcpy(global_pos.bytes, &after_damaged, 4);
    ASSERT_EQ(dat_file_io(am_goto_pos, 0, fd, nullptr, 3, nullptr, 0, nullptr, 0), 0);
    // The current record is the one that ends at the position, here the bytes 8 to 11.
    EXPECT_EQ(t.read(amf::current), "!111"); // read over it skips; read as current it fails
    ASSERT_EQ(dat_file_io(am_start, amf::first, fd, nullptr, 3, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(t.read(amf::next), "aaa");
    EXPECT_EQ(t.read(amf::next), "bbb");
    ASSERT_EQ(dat_file_io(am_goto_pos, 0, fd, nullptr, 3, nullptr, 0, nullptr, 0), 0);
    am_info_rec info{};
    ASSERT_EQ(dat_file_io(am_info, 0, fd, &info, 3, nullptr, 0, nullptr, 0), 0);
    // The damaged slot is counted too: 16 bytes / 4 = 4, though reads give only three records.
    EXPECT_EQ(info.count, 4);
    // A start needs a flag such as first or last; with none it is refused.
    EXPECT_EQ(dat_file_io(am_start, 0, fd, nullptr, 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    EXPECT_EQ(dat_file_io(am_write, 0, fd, const_cast<char*>("zzz"), 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    EXPECT_EQ(dat_file_io(am_exists, 0, 0, name.data(), 3, nullptr, 0, nullptr, 0), 0);
    dat_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

// ---- S ---------------------------------------------------------------------

struct seq_reader {
    int fd;
    // Returns all 4 bytes and trims nothing, unlike text_reader, so that padding with NULs can be
    // compared.
    std::string read(uint32_t flags)
    {
        char r[4];
        if (seq_file_io(am_read, flags, fd, r, 4, nullptr, 0, nullptr, 0) < 0)
            return "!" + std::to_string(iserrno);
        // The length is given because the record may hold NULs, and because r has no terminator.
        return std::string(r, 4);
    }
};

TEST_F(plain_test, sequential_records_are_fixed_and_rewritten_in_place)
{
    std::string p = path("seq.dat");
    spit(p, "aaaabb"); // not a multiple of the record length
    int fd = seq_file_io(am_open, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    // The file has 6 bytes, so the record goes to offset 8, the next multiple of 4, and the gap at
    // 6 and 7 is filled with NULs. The short record "bb" becomes a whole one by this.
    ASSERT_EQ(seq_file_io(am_write, 0, fd, const_cast<char*>("cccc"), 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(slurp(p), std::string("aaaabb\0\0cccc", 12)); // written at the next multiple
    seq_reader s{fd};
    EXPECT_EQ(s.read(amf::first), "aaaa");
    EXPECT_EQ(s.read(amf::next), std::string("bb\0\0", 4));
    EXPECT_EQ(s.read(amf::next), "cccc");
    EXPECT_EQ(s.read(amf::next), "!110");
    EXPECT_EQ(s.read(amf::previous), "cccc");
    EXPECT_EQ(s.read(amf::previous), std::string("bb\0\0", 4));
    EXPECT_EQ(s.read(amf::current), std::string("bb\0\0", 4));
    // A rewrite has no key or position of its own: it replaces the record read last, here the
    // second one, at offset 4.
    ASSERT_EQ(seq_file_io(am_rewrite, 0, fd, const_cast<char*>("BBBB"), 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(s.read(amf::last), "cccc");
    // a rewrite with a field list (offset, length pairs) changes only those bytes
    uint8_t list[2 + 4 + 4] = {0, 0, 0, 1, 0, 2, 0, 0, 0, 0};
    ASSERT_EQ(seq_file_io(am_rewrite, 0, fd, const_cast<char*>("XYZW"), 4, nullptr, 0, nullptr,
                          reinterpret_cast<intptr_t>(list)),
              0);
    EXPECT_EQ(slurp(p), std::string("aaaaBBBB") + "cYZc");
    am_info_rec info{};
    ASSERT_EQ(seq_file_io(am_info, 0, fd, &info, 4, nullptr, 0, nullptr, 0), 0);
    // 12 bytes / 4 = 3; the record that was filled up with NULs counts like the others.
    EXPECT_EQ(info.count, 3);
    ASSERT_EQ(seq_file_io(am_start, amf::first, fd, nullptr, 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(s.read(amf::next), "aaaa");
    EXPECT_EQ(seq_file_io(am_start, amf::after, fd, nullptr, 4, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    EXPECT_EQ(seq_file_io(am_delete, 0, fd, nullptr, 4, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    seq_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

// A record locked through one open file is refused (107) to every other,
// whether in another process or in the same one; the holder reads and
// rewrites it, and after the release the others can too.
TEST_F(plain_test, sequential_record_locks_hold_between_processes)
{
    std::string p = path("locks.dat");
    spit(p, "aaaabbbbcccc");
    // The pipes set the order of the two processes. The child sends L when it holds the lock and R
    // when it has released it; what the parent sends only wakes the child.
    int to_child[2], to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    // Forked before either side opens the file, so that each process has a handle of its own and
    // shares no file position with the other.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = seq_file_io(am_open, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0);
        char r[4];
        seq_file_io(am_read, amf::next, fd, r, 4, nullptr, 0, nullptr, 0);
        // The first read passed aaaa, so this one locks the second record, at offset 4.
        int ok = seq_file_io(am_read, amf::next | amf::lock, fd, r, 4, nullptr, 0, nullptr, 0); // locks bbbb
        // If the lock fails, F is sent, and the parent stops at its check instead of testing
        // against a lock that is not there.
        char c = ok == 0 ? 'L' : 'F';
        (void)!::write(to_parent[1], &c, 1);
        (void)!::read(to_child[0], &c, 1); // wait
        seq_file_io(am_release, 0, fd, nullptr, 4, nullptr, 0, nullptr, 0);
        c = 'R';
        (void)!::write(to_parent[1], &c, 1);
        (void)!::read(to_child[0], &c, 1);
        // _exit leaves at once: the child must not return into the test framework, run its exit
        // handlers or write out buffers copied from the parent.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for its lock; without this wait the reads below could come
    // first and find the record free.
    ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    int fd = seq_file_io(am_open, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    seq_reader s{fd};
    EXPECT_EQ(s.read(amf::next), "aaaa");
    EXPECT_EQ(s.read(amf::next), "!107");  // held by the other process
    EXPECT_EQ(s.read(amf::next), "cccc");  // the read went past it
    EXPECT_EQ(s.read(amf::previous), "!107"); // and stands after it
    // The refused previous has made bbbb the current record, so the rewrite is aimed at it and
    // meets the same lock.
    EXPECT_EQ(seq_file_io(am_rewrite, 0, fd, const_cast<char*>("XXXX"), 4, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 107);
    EXPECT_EQ(slurp(p), "aaaabbbbcccc");
    c = 'g';
    (void)!::write(to_child[1], &c, 1);
    // Waits for the R, so that the read below comes after the release.
    ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
    ASSERT_EQ(c, 'R');
    EXPECT_EQ(s.read(amf::current), "bbbb");
    // now this handle takes the lock; a second handle of this process meets it
    EXPECT_EQ(s.read(amf::current | amf::lock), "bbbb");
    // Ordinary POSIX record locks belong to a process and would not stop a second handle in it.
    // This part checks that the driver refuses such a handle as well.
    int other = seq_file_io(am_open, 0, 0, p.data(), 4, nullptr, 0, nullptr, 0);
    seq_reader o{other};
    EXPECT_EQ(o.read(amf::next), "aaaa");
    EXPECT_EQ(o.read(amf::next), "!107");
    ASSERT_EQ(seq_file_io(am_rewrite, amf::unlock_after, fd, const_cast<char*>("BBBB"), 4, nullptr, 0, nullptr, 0), 0);
    // The refused read had already moved this handle to the second record, so current gives that
    // record, now with its new contents.
    EXPECT_EQ(o.read(amf::current), "BBBB"); // the rewrite released the lock
    seq_file_io(am_close, 0, other, nullptr, 0, nullptr, 0, nullptr, 0);
    seq_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
    (void)!::write(to_child[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A status of 0 means that the child reached its _exit(0) and was not ended by a signal.
    EXPECT_EQ(status, 0);
}

// ---- N ---------------------------------------------------------------------

TEST_F(plain_test, binary_streams_read_and_write_pieces)
{
    std::string p = path("stream.bin");
    // The file has to be there first, because the open with amf::create is refused.
    spit(p, "");
    EXPECT_EQ(bin_file_io(am_open, amf::create, 0, p.data(), 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, -1);
    int fd = bin_file_io(am_open, 0, 0, p.data(), 3, nullptr, 0, nullptr, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bin_file_io(am_write, 0, fd, const_cast<char*>("abc"), 3, nullptr, 0, nullptr, 0), 0);
    // The length of each call counts, not the 3 given at the open, and the pieces follow each
    // other with nothing between them.
    ASSERT_EQ(bin_file_io(am_write, 0, fd, const_cast<char*>("de"), 2, nullptr, 0, nullptr, 0), 0);
    bin_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(slurp(p), "abcde");
    fd = bin_file_io(am_open, amf::read_only, 0, p.data(), 3, nullptr, 0, nullptr, 0);
    char r[3];
    ASSERT_EQ(bin_file_io(am_read, amf::next, fd, r, 3, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(r, 3), "abc");
    // Two bytes, "de", are left. A piece that cannot be filled is reported as the end of the file
    // and not returned in part.
    EXPECT_EQ(bin_file_io(am_read, amf::next, fd, r, 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 110);
    EXPECT_EQ(bin_file_io(am_read, amf::previous, fd, r, 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    am_info_rec info{};
    EXPECT_EQ(bin_file_io(am_info, 0, fd, &info, 3, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(iserrno, 102);
    // The call fails, yet the record length has been filled in.
    EXPECT_EQ(info.reclen, 3);
    bin_file_io(am_close, 0, fd, nullptr, 0, nullptr, 0, nullptr, 0);
}

}  // namespace
}  // namespace quo
