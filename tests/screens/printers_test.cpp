// The printer table, capability strings, form types and the printer output
// of the spool stream, in this process.
#include "scratch_dir.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace std::string_literals;

#include "base/login.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "platform/env.h"
#include "screens/printers.h"
#include "screens/report_output.h"

namespace quo::testing {
namespace {

// Runs the printer code against a printer table, a printcap file and a device that is an ordinary
// file, all made under a scratch directory that QUOLAN names. Tests look up an entry or open a
// printer by name, then check the shared state in printers(), the bytes in dev.out and the
// messages, which shown() reads back from a temporary stream. The printer state and install roots
// belong to the whole process, so they are reset before and after a test. TearDown detaches the
// message stream before closing it, so that no later message is written to a closed file.
class PrinterTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        root_ = dir_;
        fs::create_directories(root_ / "lib");
        platform::set_env("QUOLAN", root_.c_str());
        reset_install_roots();
        reset_printer_state();
        messages_state().batch_mode = true;
        login().security_level = 9;
        // The messages of a batch run go to a file the test reads.
        shown_ = std::tmpfile();
        batch_state().file = shown_;
        // Names in an entry are alternatives split by '|', and its capabilities follow on a line
        // that starts with a tab. The entry 'plain' writes to dev.out under the lock file
        // dev.lock, and its type 'bare' has a form feed but no strings for bold or underline.
        std::ofstream(root_ / "lib" / "printers")
            << "# test printers\n"
            << "laser|LASER|hp,\n\tsysname=q1, type=laser, security#5\n"
            << "high,\n\tsysname=q2, security#12\n"
            << "bad,\n\tsysname=q3, leave=1, colour=red\n"
            << "plain,\n\tdev=" << (root_ / "dev.out").string() << ", lock=" << (root_ / "dev.lock").string()
            << ", type=bare, no-form-type\n";
        // The file itself holds a backslash and an E, which the reader turns into the escape byte.
        // The quotes keep the comma in is1 from ending the value.
        std::ofstream(root_ / "lib" / "printcap") << "laser,\n\tform=\\E&l%p1%dP, is1='x,y', acs=q=x!\n"
                                                  << "bare,\n\tff=\\f\n";
        std::ofstream(root_ / "dev.out") << "";
    }
    void TearDown() override
    {
        batch_state().file = nullptr;
        std::fclose(shown_);
        reset_printer_state();
        reset_install_roots();
        platform::unset_env("QUOLAN");
        messages_state().batch_mode = false;
        ScratchDirTest::TearDown();
    }
    std::string shown()
    {
        std::fflush(shown_);
        std::rewind(shown_);
        std::string text;
        // The result stays an int until EOF is ruled out, since a byte 0xff held in a char could
        // look like the end. Reading up to the end also allows the next message to be written to
        // this stream without a seek, so repeated calls return a growing text.
        for (int c; (c = std::fgetc(shown_)) != EOF;)
            text += char(c);
        return text;
    }
    fs::path root_;
    std::FILE* shown_ = nullptr;
};

TEST_F(PrinterTest, EntriesByNameWithSecurity)
{
    // The name is a writable array because the lookup changes it in place, here to the lower case
    // 'laser'.
    char name[] = "Laser";
    ASSERT_EQ(read_printer_entry(name), 0) << shown();
    EXPECT_STREQ(name, "laser");
    const printer_entry& e = printers().process_entry;
    EXPECT_STREQ(e.sysname, "q1");
    EXPECT_STREQ(e.type, "laser");
    EXPECT_EQ(e.security, 5);
    login().security_level = 3;
    char again[] = "hp";
    EXPECT_EQ(read_printer_entry(again), -1);
    EXPECT_NE(shown().find("Sorry, level 5 security required for printer 'hp'"), std::string::npos) << shown();
    login().security_level = 8;
    char high[] = "high";
    EXPECT_EQ(read_printer_entry(high), -1);
    // The table says security#12 but the entry holds 9, so level 8 is still too low. The entry is
    // filled in even when the lookup is refused.
    EXPECT_EQ(printers().process_entry.security, 9);
    char bad[] = "bad";
    read_printer_entry(bad);
    EXPECT_NE(shown().find("PRINTERS: Invalid capability definition for 'leave'"), std::string::npos) << shown();
    EXPECT_NE(shown().find("PRINTERS: Unknown capability 'colour'"), std::string::npos) << shown();
    char none[] = "none";
    EXPECT_EQ(read_printer_entry(none), -1);
    EXPECT_NE(shown().find("PRINTERS: Can't find entry for 'none'"), std::string::npos);
}

TEST_F(PrinterTest, CapabilityStrings)
{
    ASSERT_EQ(read_printcap_entry("laser"), 0);
    const printer_entry& e = printers().process_entry;
    EXPECT_STREQ(e.form, "\x1b&l%p1%dP");
    EXPECT_STREQ(e.is1, "x,y");  // a quoted value is taken as it stands
    // Each row is a string, its parameters and the result. Operators take the value pushed first
    // as the left one: with 3 and 4, pushing p2 then p1 and subtracting gives 4 - 3 = 1. A width
    // pads with zeros, so %3d of 7 is 007. A zero sent through %c becomes 0x80, as a zero byte
    // would end the string, and a division by zero gives 0.
    struct {
        const char* text;
        std::vector<int> params;
        std::string out;
    } cases[] = {
        {"\x1b&l%p1%dP", {66}, "\x1b&l66P"},
        {"%p1%02d", {7}, "07"},
        {"%p1%3d|", {7}, "007|"},
        {"%p1%c", {0}, "\x80"},
        {"%p1%p2%+%d %p1%p2%*%d %p2%p1%-%d", {3, 4}, "7 12 1"},
        {"%?%p1%{2}%>%tbig%esmall%;", {3}, "big"},
        {"%?%p1%{2}%>%tbig%esmall%;", {1}, "small"},
        {"%p1%Pa%ga%ga%+%d", {5}, "10"},
        {"%i%p1%d,%p2%d", {1, 1}, "2,2"},
        {"%'A'%c%%", {}, "A%"},
        {"%p1%{0}%/%d", {5}, "0"},
    };
    for (const auto& c : cases) {
        char buf[64];
        EXPECT_EQ(std::string(expand_capability(buf, sizeof buf, c.text, c.params.data(), int(c.params.size()))),
                  c.out)
            << c.text;
    }
}

TEST_F(PrinterTest, FormTypesAreRecorded)
{
    const fs::path forms = root_ / "lib" / "formtype";
    std::ofstream(forms) << "";
    EXPECT_EQ(check_form_type("q1", "A4"), 0);
    std::string data = read_all(forms);
    // One record takes 80 bytes, with the printer name at 0 and the form type at 30. The second
    // record therefore has its form type at 80 + 30 = 110.
    ASSERT_EQ(data.size(), 80u);
    EXPECT_EQ(data.substr(0, 2), "q1");
    EXPECT_EQ(data[2], '\0');
    EXPECT_EQ(data.substr(30, 3), std::string("A4\0", 3));
    EXPECT_EQ(check_form_type("q2", nullptr), 0);
    EXPECT_EQ(read_all(forms).substr(110, 7), "<none>\0"s);
    // In batch mode another form passes and is recorded.
    EXPECT_EQ(check_form_type("q1", "Letter"), 0);
    EXPECT_EQ(read_all(forms).substr(30, 7), "Letter\0"s);
    // Still two records: the new form type for q1 replaced the old one in its place.
    EXPECT_EQ(read_all(forms).size(), 160u);
}

TEST_F(PrinterTest, BoldAndUnderlineWithoutStringsAreEmulated)
{
    ASSERT_EQ(open_printer_default("plain", 0, 80, nullptr, 0, 0, 0, nullptr), 0) << shown();
    // 0x01 starts an attribute change: 0x82 is bold, 0x81 underline and 0x80 the default. The
    // literal is split before 'ab' because those letters would otherwise be read as part of the
    // hex escape.
    const std::string bold = "x \x01\x82" "ab\x01\x80 y\n";
    ASSERT_EQ(printer_put_line(reinterpret_cast<const uint8_t*>(bold.data()), int(bold.size())), 0);
    const std::string under = "\x01\x81" "u\x01\x80\n";
    ASSERT_EQ(printer_put_line(reinterpret_cast<const uint8_t*>(under.data()), int(under.size())), 0);
    ASSERT_EQ(close_printer(1), 0);
    // Bold is struck three times: the whole line, then twice after a carriage return with blanks
    // in place of the normal text. Underline is one more pass with '_'.
    EXPECT_EQ(read_all(root_ / "dev.out"), "x ab y\r  ab  \r  ab  \r\nu\r_\r\n\f");
    EXPECT_FALSE(fs::exists(root_ / "dev.lock"));
}

TEST_F(PrinterTest, PagesSkippedAndPrinted)
{
    // The 2 and the 1 skip two pages and print one, so only 'three' reaches the device. The -2
    // says that the wanted pages are done, and further lines get the same answer.
    ASSERT_EQ(open_printer_default("plain", 0, 80, nullptr, 0, 2, 1, nullptr), 0);
    const std::string pages = "one\n\ftwo\n\fthree\n\ffour\n";
    EXPECT_EQ(printer_put_line(reinterpret_cast<const uint8_t*>(pages.data()), int(pages.size())), -2);
    EXPECT_EQ(printer_put_line(reinterpret_cast<const uint8_t*>("x\n"), 2), -2);
    close_printer(1);
    EXPECT_EQ(read_all(root_ / "dev.out"), "three\r\n\f");
}

TEST_F(PrinterTest, ALockedDeviceIsTriedFiveTimes)
{
    std::ofstream(root_ / "dev.lock") << "";
    // The hook is a lambda without captures, so its counter has to be static, and it is set to
    // zero for every run. Only waits of two seconds are counted, and no real time passes.
    static int waits;
    waits = 0;
    printers().wait_seconds = [](int seconds) { waits += seconds == 2; };
    EXPECT_EQ(open_printer_default("plain", 0, 80, nullptr, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(waits, 5);
    EXPECT_TRUE(fs::exists(root_ / "dev.lock")) << "someone else's lock stays";
}

TEST_F(PrinterTest, AReportForAHeldPrinterIsSpooled)
{
    std::ofstream(root_ / "dev.lock") << "";
    printers().wait_seconds = [](int) {};
    platform::set_env("REPORTDIR", root_.c_str());
    reset_report_output_state();
    report_desc r;
    r.flags = rflag::text | rflag::direct;
    r.printer_name = "plain";
    r.width = 80;
    // The open succeeds although the printer is locked: the report drops its direct flag and goes
    // to a spool file in REPORTDIR.
    ASSERT_EQ(open_report_output(r, "held"), 0);
    EXPECT_EQ(r.printer_copy, nullptr);
    EXPECT_FALSE(r.flags & rflag::direct);
    EXPECT_NE(shown().find("Spooling instead!"), std::string::npos) << shown();
    EXPECT_EQ(fs::path(r.spool_name).parent_path(), root_);
    close_report(r);
    reset_report_output_state();
    platform::unset_env("REPORTDIR");
}

TEST_F(PrinterTest, SlavePrintingIsRefused)
{
    // The table has no such entry, so it is the name itself that selects slave printing.
    EXPECT_EQ(open_printer_default("quoclient", 0, 80, nullptr, 0, 0, 0, nullptr), -1);
    EXPECT_NE(shown().find("SLAVE printing is not supported"), std::string::npos) << shown();
    EXPECT_EQ(printers().process_entry.buffer, nullptr) << "a failed open keeps no buffer";
}

}  // namespace
}  // namespace quo::testing
