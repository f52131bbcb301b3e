/*
 * Checks how path texts are expanded, cleaned and placed below a base directory. Tables of input
 * and expected text drive expand_path, while normalise_path, set_base_dir and set_device_name are
 * called directly. What expand_path gives depends on the environment, the install roots and the
 * base directory in paths(), so the fixture puts these in a known state first and a test changes
 * them before it expands.
 */
#include "base/paths.h"

#include "base/settings.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace quo;

namespace {

class Paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_path_state();
        reset_install_roots();
        // Roots as the start-up found them: shared and install root the same.
        roots().install_root = "/opt/quo/";
        roots().shared_root = "/opt/quo/";
        env.set("HOME", "/home/q");
        env.set("QUOLAN", "/opt/quo");
        env.unset("QUO_UNSET");
        env.set("QUO_EMPTY", "");
    }
    void TearDown() override
    {
        reset_path_state();
        reset_install_roots();
    }
    test::scoped_env env;
};

struct path_case {
    const char* in;
    const char* out;
};

// Besides the text, the returned pointer is checked: it must stand at the terminating zero of the
// result.
void expect_expansions(const std::vector<path_case>& cases)
{
    for (const auto& c : cases) {
        char out[260];
        char* end = expand_path(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(end, out + std::strlen(out)) << c.in;
    }
}

}  // namespace

// An unset or empty variable at the start of the text counts as ".", so "$QUO_UNSET/x" becomes
// "./x" and then "x"; further on it gives nothing, which leaves "a//x". An unclosed reference
// still expands.
TEST_F(Paths, EnvironmentReferencesExpand)
{
    expect_expansions({
        {"$HOME/x", "/home/q/x"},
        {"${HOME}x", "/home/qx"},
        {"$(HOME)x", "/home/qx"},
        {"a$$b", "a$b"},
        {"$HOME\\sub\\file.txt", "/home/q/sub/file.txt"},
        {"$QUO_UNSET/x", "x"},  // "." and the rest, cleaned
        {"$QUO_EMPTY/x", "x"},
        {"a/$QUO_UNSET/x", "a//x"},
        {"a${QUO_UNSET}b", "ab"},
        {"${QUO_UNSET", ""},
        {"$(HOME", "/home/q"},
        {"file.dat  \t\r\n", "file.dat"},
        {"Mixed/CASE.Txt", "Mixed/CASE.Txt"},
        {"", ""},
    });
    // $QUOLAN without a separate shared root is the variable itself.
    expect_expansions({{"$QUOLAN/lib/x", "/opt/quo/lib/x"}});
}

TEST_F(Paths, QuolanNamesTheSharedRootWhenThatIsElsewhere)
{
    roots().shared_root = "/net/quo//";
    expect_expansions({{"$QUOLAN/lib/error.log", "/net/quo/lib/error.log"},
                       {"${QUOLAN}", "/net/quo"},
                       {"$HOME", "/home/q"}});
}

TEST_F(Paths, RelativeNamesGoBelowTheBaseDirectory)
{
    // The base is joined on before the dot parts go: "/data/area/../other/f" gives
    // "/data/other/f".
    set_base_dir("/data/area");
    expect_expansions({
        {"rel/f", "/data/area/rel/f"},
        {"/abs/f", "/abs/f"},
        {"\\abs\\f", "/abs/f"},
        {"../other/f", "/data/other/f"},
        {"$QUO_UNSET/x", "/data/area/x"},
        {"host:dir\\f", "host:dir\\f"},  // a remote host prefix stands as it is
        {"dir/host:f", "/data/area/dir/host:f"},
    });
    set_base_dir("");
    expect_expansions({{"rel/f", "rel/f"}});
}

TEST_F(Paths, ExpansionIsCutToTheBuffer)
{
    char out[8];
    // Eight bytes hold seven characters and the zero, so "/home/q/abcdef" ends after "/home/q".
    char* end = expand_path("$HOME/abcdef", out, sizeof out);
    EXPECT_STREQ(out, "/home/q");
    EXPECT_EQ(end, out + 7);
    char none[1] = {'x'};
    EXPECT_EQ(expand_path("abc", none, 0), none);
    EXPECT_EQ(expand_path(std::string(400, 'a')).size(), max_path);
    EXPECT_EQ(expand_path(std::string("$HOME/y")), "/home/q/y");
}

TEST_F(Paths, NormalisingDotParts)
{
    // In "a/../../x" the first ".." removes "a" and the second finds nothing left, so it stays;
    // directly below the root, as in "/../x", it is dropped.
    const std::vector<path_case> cases = {
        {"a/./b/../c", "a/c"},
        {"a\\.\\b\\..\\c", "a/c"},
        {"./x", "x"},
        {"x/.", "x/"},
        {"a/b/..", "a/"},
        {"/../x", "/x"},
        {"../x", "../x"},  // nothing before it to remove: a relative name keeps it
        {"a/../../x", "../x"},
        {"../../x", "../../x"},
        {"//server/share/./f", "//server/share/f"},
        {"a//b", "a//b"},
        {"..a/.b/c..", "..a/.b/c.."},
        {"", ""},
    };
    for (const auto& c : cases) {
        char buf[64];
        // normalise_path works in place, so the literal is copied to a writable buffer first.
        std::strcpy(buf, c.in);
        char* end = normalise_path(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        EXPECT_EQ(end, buf + std::strlen(c.out)) << c.in;
    }
}

TEST_F(Paths, BaseDirectoryChoices)
{
    EXPECT_EQ(set_base_dir("/abs/dir"), 0);
    EXPECT_EQ(paths().base_dir, "/abs/dir");
    // A relative name is replaced by the current directory, not joined to it, unless
    // remote_serves_all is set; then it is stored as given.
    set_base_dir("relative/dir");
    EXPECT_EQ(paths().base_dir, platform::current_dir());
    paths().remote_serves_all = true;
    set_base_dir("relative/dir");
    EXPECT_EQ(paths().base_dir, "relative/dir");
    set_base_dir(nullptr);
    EXPECT_EQ(paths().base_dir, "");

    set_device_name("a-device-name-longer-than-twenty-nine");
    EXPECT_EQ(paths().device_name, "a-device-name-longer-than-twe");
    set_device_name(nullptr);
    EXPECT_EQ(paths().device_name, "");
}
