// Mail in this process: the MIME form of a message and reading a Maildir.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/env.h"
#include "screens/mail.h"

namespace quo::testing {
namespace {

namespace fs = std::filesystem;

TEST(MailTest, MimeFormOfAMessage)
{
    mail_message m;
    m.subject = "Caf\xe9 sales";
    // Subject and body are given in single-byte form, where \xe9 is é, and the body has CRLF line
    // ends; the checks below expect UTF-8 and bare LF.
    m.body = "r\xe9sum\xe9\r\nline two\r\n";
    std::string text = build_mime_message(m, {"a@x", "b@y"}, true);
    // Position 0 means that the recipient line opens the message, with no header before it.
    EXPECT_EQ(text.find("To: a@x, b@y\n"), 0u) << text;
    // The encoded word holds the UTF-8 bytes: w6kg decodes to C3 A9 20, the é and the blank after
    // it.
    EXPECT_NE(text.find("Subject: =?UTF-8?B?Q2Fmw6kgc2FsZXM=?=\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Disposition-Notification-To: "), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8\n"), std::string::npos);
    EXPECT_NE(text.find("r\xc3\xa9sum\xc3\xa9\nline two\n"), std::string::npos) << text;
    m.sent_once = true;
    EXPECT_EQ(build_mime_message(m, {"c@z"}, false).find("Cc: c@z\n"), 0u);
}

TEST(MailTest, ReadingTheMaildirOldestFirst)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/quomaildir_XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (const char* sub : {"new", "cur", "tmp"})
        fs::create_directories(dir / sub);
    // The S after ":2," is the Maildir flag for a seen message.
    std::ofstream(dir / "cur" / "1.host:2,S") << "Subject: seen\n\nold and read\n";
    // The base64 part decodes to 68 C3 A9 6C 6C 6F 0A; the text read back is "h\xe9llo", with é as
    // one byte and the final newline gone.
    std::ofstream(dir / "new" / "2.host") << "Subject: =?UTF-8?Q?caf=C3=A9?=\n"
                                             "Content-Type: multipart/mixed; boundary=\"b1\"\n\n"
                                             "--b1\nContent-Type: text/plain; charset=UTF-8\n"
                                             "Content-Transfer-Encoding: base64\n\naMOpbGxvCg==\n--b1--\n";
    // Files written this close together could share a timestamp, so the order is fixed by setting
    // this one five seconds later.
    std::ofstream(dir / "new" / "3.host") << "Subject: second\n\nsecond text\n";
    // The first file is the oldest.
    fs::last_write_time(dir / "new" / "3.host", fs::last_write_time(dir / "new" / "2.host") + std::chrono::seconds(5));
    platform::set_env("QUOMAILDIR", dir.c_str());
    reset_mail_state();
    ASSERT_EQ(read_next_mail(), 0);
    EXPECT_EQ(mail().reading->subject, "caf\xe9");
    EXPECT_EQ(mail_text_done(), 0);
    EXPECT_EQ(get_mail_text(), "h\xe9llo");
    // Reading the text flips this from 0 to 1, and a further read gives an empty string.
    EXPECT_EQ(mail_text_done(), 1);
    EXPECT_EQ(get_mail_text(), "");
    ASSERT_EQ(read_next_mail(), 0);
    EXPECT_EQ(get_mail_text(), "second text");
    EXPECT_EQ(read_next_mail(), -1) << "the messages read are gone; a read one is not unread";
    EXPECT_TRUE(fs::exists(dir / "cur" / "1.host:2,S"));
    EXPECT_EQ(mail_logon("somebody-else", "secret"), -1);
    reset_mail_state();
    platform::unset_env("QUOMAILDIR");
    fs::remove_all(dir);
}

TEST(MailTest, ProgramsRunInThisProcessKeepTheirMessages)
{
    reset_mail_state();
    ASSERT_EQ(start_mail("caller"), 0);
    set_mail_aside();
    EXPECT_EQ(add_mail_text("x"), -1) << "the child has no message";
    // The child's own message must not replace the one set aside, which take_mail_back makes
    // current again.
    ASSERT_EQ(start_mail("child"), 0);
    take_mail_back();
    ASSERT_NE(mail().message, nullptr);
    EXPECT_EQ(mail().message->subject, "caller");
    reset_mail_state();
}

}  // namespace
}  // namespace quo::testing
