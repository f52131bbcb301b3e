#include "base/login.h"

#include "base/messages.h"
#include "base/settings.h"
#include "base/fatal.h"
#include "platform/user.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quo;

namespace {

std::vector<std::string> shown;
std::vector<int> ended_with;
bool batch = false;

// The end of the program, as the terminate hook of these tests gives it.
struct program_ended {
    int status;
};

void record_message(const char* text) { shown.push_back(text); }
[[noreturn]] void record_end(int status)
{
    ended_with.push_back(status);
    throw program_ended{status};
}
bool test_batch_mode() { return batch; }
void message_to_stderr(const char* text) { std::fprintf(stderr, "%s\n", text); }

// register_login: 0 when the operator is registered, else the status the
// program ended with.
int register_status()
{
    try {
        register_login();
        return 0;
    } catch (const program_ended& e) {
        return e.status;
    }
}

class Login : public test::installation_test {
protected:
    void SetUp() override
    {
        installation_test::SetUp();
        reset_login();
        shown.clear();
        ended_with.clear();
        batch = false;
        hooks() = fatal_hooks();
        hooks().show_message = record_message;
        hooks().terminate = record_end;
        hooks().batch_mode = test_batch_mode;
    }
    void TearDown() override
    {
        platform::reset_user_name();
        hooks() = fatal_hooks();
        reset_login();
        installation_test::TearDown();
    }
    void users(const std::string& text) { dir.write("lib/quouser", text); }
};

user_reg line(std::initializer_list<std::pair<int, const char*>> fields)
{
    user_reg reg;
    for (auto [i, v] : fields) reg.fields[i] = v;
    return reg;
}

}  // namespace

TEST_F(Login, OperatorRegistersUnderTheLowerCasedName)
{
    users("admin:9:E:Administrator:menu1::a::::\n"
          "clerk:3\n"
          "clerk2:5:E:Counter clerk:orders:7:b:x:y:0:z\r\n");
    platform::set_fixed_user_name("Clerk2");
    EXPECT_STREQ(get_login_name(), "clerk2");  // before registration: the system's name
    ASSERT_EQ(register_status(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(ended_with.empty());
    const login_state& op = login();
    EXPECT_EQ(op.login_name, "clerk2");
    EXPECT_STREQ(get_login_name(), "clerk2");
    EXPECT_EQ(op.security_level, 5);
    EXPECT_TRUE(op.entry_mode);
    EXPECT_EQ(op.description, "Counter clerk");
    EXPECT_EQ(op.kept_text, "orders");
    EXPECT_EQ(op.class_letter, 'B');
    EXPECT_EQ(op.user_flags, 0);
}

TEST_F(Login, UnregisteredOperatorIsRefusedWithTheSystemsTextAndStatus)
{
    users("clerk:3\nclerk22:3\n");  // neither is "clerk2"
    platform::set_fixed_user_name("Clerk2");
    EXPECT_EQ(register_status(), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Sorry, user is not registered in the system - clerk2");
    ASSERT_EQ(ended_with.size(), 1u);
    EXPECT_EQ(ended_with[0], -1);
    EXPECT_TRUE(login().login_name.empty());
}

TEST_F(Login, RefusalTextComesInTheOperatorsLanguage)
{
    users("");
    dir.write("nls/de/5999.txt", "5022 \"Benutzer ist nicht registriert\"\n");
    env.set("QUOLANGUAGE", "de");
    platform::set_fixed_user_name("gast");
    EXPECT_EQ(register_status(), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Benutzer ist nicht registriert - gast");
}

TEST_F(Login, MissingRegistrationFileIsReportedAndRefused)
{
    platform::set_fixed_user_name("clerk");
    EXPECT_EQ(register_status(), -1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Can't access user registration file: " + dir.path() + "lib/quouser");
    EXPECT_EQ(shown[1], "Sorry, user is not registered in the system - clerk");
    EXPECT_EQ(ended_with, std::vector<int>{-1});
}

TEST_F(Login, UnregisteredOperatorEndsTheProcess)
{
    // Without a terminate hook the process itself ends with status -1.
    users("clerk:3\n");
    platform::set_fixed_user_name("nobody");
    hooks() = fatal_hooks();
    hooks().show_message = message_to_stderr;
    EXPECT_EXIT(register_login(), ::testing::ExitedWithCode(255),
                "Sorry, user is not registered in the system - nobody");
}

TEST_F(Login, NamesThatDoNotFitRegisterAsUnknown)
{
    users("unknown:2\n");
    platform::set_fixed_user_name(std::string(64, 'x'));
    ASSERT_EQ(register_status(), 0);
    EXPECT_EQ(login().login_name, "unknown");
    EXPECT_EQ(login().security_level, 2);

    reset_login();
    platform::set_no_user_name();
    EXPECT_STREQ(get_login_name(), "unknown");
    ASSERT_EQ(register_status(), 0);
    EXPECT_EQ(login().login_name, "unknown");

    // 63 characters still fit.
    reset_login();
    users(std::string(63, 'y') + ":4\n");
    platform::set_fixed_user_name(std::string(63, 'Y'));
    ASSERT_EQ(register_status(), 0);
    EXPECT_EQ(login().security_level, 4);
}

TEST_F(Login, TheRealUserIdNamesTheOperatorNotUserOrLogname)
{
    const passwd* pw = getpwuid(getuid());
    if (!pw) GTEST_SKIP() << "the real user id has no account";
    std::string expected = pw->pw_name;
    for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (expected.size() > 63) expected = "unknown";
    env.set("USER", "somebody-else");
    env.set("LOGNAME", "somebody-else");
    EXPECT_STREQ(get_login_name(), expected.c_str());
}

TEST_F(Login, RegistrationLineFields)
{
    struct row {
        user_reg reg;
        int level;
        unsigned flags;
        char class_letter;
        bool entry_mode;
    };
    const row rows[] = {
        {line({{1, "5"}}), 5, 0, ' ', false},
        {line({{1, "12"}}), 0, 0, ' ', false},
        {line({{1, "-1"}}), 0, 0, ' ', false},
        {line({{1, "x"}}), 0, 0, ' ', false},
        {line({{1, "8"}}), 8, 3, ' ', false},             // no flags field and level above 7
        {line({{1, "8"}, {9, "0"}}), 8, 0, ' ', false},   // flags given as 0 stay 0
        {line({{1, "9"}, {9, "8"}}), 6, 8, ' ', false},   // restricted: level 6
        {line({{1, "9"}, {9, "15"}}), 6, 10, ' ', false}, // restricted: only 0x2 and 0x8 stay
        {line({{1, "4"}, {9, "8"}}), 4, 8, ' ', false},   // a lower level stays
        {line({{6, "z"}}), 0, 0, 'Z', false},
        {line({{6, "Qx"}}), 0, 0, 'Q', false},
        {line({{6, "1"}}), 0, 0, ' ', false},
        {line({{2, "E"}}), 0, 0, ' ', true},
        {line({{2, "e"}}), 0, 0, ' ', false},
    };
    for (const row& r : rows) {
        reset_login();
        apply_user_reg(r.reg);
        SCOPED_TRACE("level " + r.reg.fields[1] + " flags " + r.reg.fields[9] + " class " + r.reg.fields[6]);
        EXPECT_EQ(login().security_level, r.level);
        EXPECT_EQ(login().user_flags, r.flags);
        EXPECT_EQ(login().class_letter, r.class_letter);
        EXPECT_EQ(login().entry_mode, r.entry_mode);
    }
}

TEST_F(Login, EntryModeIsOffInBatchMode)
{
    batch = true;
    apply_user_reg(line({{2, "E"}}));
    EXPECT_FALSE(login().entry_mode);
}

TEST_F(Login, EmptyDescriptionKeepsThePreviousOne)
{
    apply_user_reg(line({{3, ""}}));
    EXPECT_EQ(login().description, "");
    apply_user_reg(line({{3, std::string(50, 'd').c_str()}}));
    EXPECT_EQ(login().description, std::string(40, 'd'));
    apply_user_reg(line({{3, ""}}));
    EXPECT_EQ(login().description, std::string(40, 'd'));
}

TEST_F(Login, LineIsFoundByItsFirstField)
{
    users("# operators\nclerk2x:1\nclerk2:7:X:desc:task:5:c:7:8:2:10:extra\nclerk2:1\n");
    user_reg reg;
    ASSERT_EQ(read_user_reg("clerk2", reg), 0);
    EXPECT_EQ(reg.fields[REG_LOGIN], "clerk2");
    EXPECT_EQ(reg.fields[REG_LEVEL], "7");  // the first matching line wins
    EXPECT_EQ(reg.fields[REG_DEFAULT_TASK], "desc");
    EXPECT_EQ(reg.fields[REG_KEPT_TEXT], "task");
    EXPECT_EQ(reg.fields[REG_FLAGS], "2");
    EXPECT_EQ(reg.fields[10], "10");
    EXPECT_EQ(read_user_reg("clerk", reg), -1);
    EXPECT_EQ(read_user_reg("", reg), -1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Login, NoMailFileMeansNoMail)
{
    platform::set_fixed_user_name("quo-test-no-such-mailbox");
    EXPECT_FALSE(has_mail());
}
