/*
 * Checks a registry kept in text files, one store for the user and one for the machine, each under
 * a scratch directory. Tests write through the registry functions and read back either through
 * them or straight from the file, which pins down both the behaviour and the format. Keys are
 * paths of steps, values are typed, and names match without regard to case. Damaged files, odd
 * characters in names and two processes writing at once are covered as well.
 */
#include "platform/registry_store.h"

#include "platform/env.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quo::platform;

namespace {

constexpr auto user = reg_root::current_user;
constexpr auto machine = reg_root::local_machine;

// Leaves the type at its default, which is the plain string.
reg_value text_value(const std::string& name, const std::string& text)
{
    reg_value v;
    v.name = name;
    v.text = text;
    return v;
}

reg_value number_value(const std::string& name, std::uint32_t n)
{
    reg_value v;
    v.name = name;
    v.type = reg_type::number;
    v.number = n;
    return v;
}

// Points both stores into a scratch directory of the test's own, so the real user's settings are
// neither read nor changed. The locations are process-wide settings and are cleared again
// afterwards.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_registry_user_dir(dir.file("user"));
        // The trailing slash is deliberate: the path built from it must still be
        // root/lib/registry, without a doubled separator.
        set_registry_install_root(dir.file("root/"));
    }
    void TearDown() override
    {
        set_registry_user_dir("");
        set_registry_install_root("");
    }
    // Folds type, content and failure into one string so that a single comparison covers all
    // three: the number 7 gives "n:7", a text gives itself, and a missing value gives "<errno 2>",
    // which is ENOENT on Linux.
    std::string read_back(reg_root root, const char* key, const char* name)
    {
        reg_value v;
        if (read_registry_value(root, key, name, v) != 0) return "<errno " + std::to_string(errno) + ">";
        return v.type == reg_type::number ? "n:" + std::to_string(v.number) : v.text;
    }
    quo::testing::scratch_dir dir;
};

}  // namespace

TEST_F(RegistryStore, ValuesAreWrittenReadAndListedWithoutRegardToCase)
{
    ASSERT_EQ(write_registry_value(user, "Software/QUOLAN/Settings", text_value("font_norm", "Arial,-13")), 0);
    // Backslashes separate steps just as slashes do, so this lands in the same key as the line
    // before.
    ASSERT_EQ(write_registry_value(user, "Software\\QUOLAN\\Settings", number_value("Calc_Prec", 7)), 0);
    ASSERT_EQ(write_registry_value(user, "Software/QUOLAN/Color", text_value("normal", "Navy/Silver")), 0);

    // Key and value names match in any case and keep the case they were made with.
    EXPECT_EQ(read_back(user, "SOFTWARE/quolan/settings", "FONT_NORM"), "Arial,-13");
    // Leading, doubled and trailing separators are dropped.
    EXPECT_EQ(read_back(user, "/Software//QUOLAN/Settings/", "calc_prec"), "n:7");
    // Writes over the number with a string, under a name in other case. The list below must still
    // have two values, in their first order, with the old spelling "Calc_Prec" but the new type
    // and text.
    ASSERT_EQ(write_registry_value(user, "software/quolan/settings", text_value("CALC_PREC", "8")), 0);

    std::vector<reg_value> values;
    ASSERT_EQ(list_registry_values(user, "Software/QUOLAN/Settings", values), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "font_norm");
    EXPECT_EQ(values[1].name, "Calc_Prec");
    EXPECT_EQ(values[1].type, reg_type::string);
    EXPECT_EQ(values[1].text, "8");

    std::vector<std::string> keys;
    ASSERT_EQ(list_registry_keys(user, "Software/QUOLAN", keys), 0);
    // Only direct subkeys are listed, by their last step and in the order they were made.
    EXPECT_EQ(keys, (std::vector<std::string>{"Settings", "Color"}));
    // The empty path is the root of the store.
    ASSERT_EQ(list_registry_keys(user, "", keys), 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"Software"}));

    // The two stores are separate.
    EXPECT_EQ(read_back(machine, "Software/QUOLAN/Settings", "font_norm"), "<errno 2>");
}

TEST_F(RegistryStore, MissingKeysAndValuesAndBadNamesFail)
{
    reg_value v;
    std::vector<reg_value> values;
    std::vector<std::string> keys;
    EXPECT_EQ(read_registry_value(user, "Software/None", "x", v), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(list_registry_values(user, "Software/None", values), -1);
    EXPECT_EQ(list_registry_keys(user, "Software/None", keys), -1);
    // The failed reads above must not have created the key they asked for.
    EXPECT_FALSE(registry_key_exists(user, "Software"));

    ASSERT_EQ(write_registry_value(user, "Software/A", text_value("x", "1")), 0);
    EXPECT_EQ(read_registry_value(user, "Software/A", "y", v), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(delete_registry_value(user, "Software/A", "y"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(delete_registry_key(user, "Software/B"), -1);
    EXPECT_EQ(errno, ENOENT);

    // A single step of 256 characters is too long and is refused as a bad name, not cut.
    EXPECT_EQ(write_registry_value(user, "Software/" + std::string(256, 'k'), text_value("x", "1")), -1);
    EXPECT_EQ(errno, EINVAL);
    // The length is given because the string holds a zero byte, at which the plain constructor
    // would stop. Such a byte is refused in a name and, below, in the data.
    EXPECT_EQ(write_registry_value(user, "Software/A", text_value(std::string("a\0b", 3), "1")), -1);
    EXPECT_EQ(write_registry_value(user, "Software/A", text_value("x", std::string("a\0b", 3))), -1);
    // The root of a store cannot be deleted.
    EXPECT_EQ(delete_registry_key(user, ""), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(RegistryStore, DeletingValuesAndWholeKeys)
{
    ASSERT_EQ(write_registry_value(user, "Software/QUOLAN/Color", text_value("normal", "Navy")), 0);
    ASSERT_EQ(write_registry_value(user, "Software/QUOLAN/Color/Blue Scheme", text_value("normal", "Blue")), 0);
    ASSERT_EQ(write_registry_value(user, "Software/QUOLAN/Color/Blue Scheme/Deeper", text_value("dim", "Black")), 0);
    // A key can exist without any value.
    ASSERT_EQ(create_registry_key(user, "Software/QUOLAN/Empty"), 0);
    EXPECT_TRUE(registry_key_exists(user, "software/quolan/empty"));

    EXPECT_EQ(delete_registry_value(user, "Software/QUOLAN/Color", "NORMAL"), 0);
    EXPECT_EQ(read_back(user, "Software/QUOLAN/Color", "normal"), "<errno 2>");
    // Deleting its last value does not delete the key.
    EXPECT_TRUE(registry_key_exists(user, "Software/QUOLAN/Color"));

    // A key goes together with all below it, here "Deeper", while its parent and the parent's
    // other subkeys stay.
    EXPECT_EQ(delete_registry_key(user, "Software/QUOLAN/COLOR/blue scheme"), 0);
    EXPECT_FALSE(registry_key_exists(user, "Software/QUOLAN/Color/Blue Scheme"));
    EXPECT_FALSE(registry_key_exists(user, "Software/QUOLAN/Color/Blue Scheme/Deeper"));
    EXPECT_TRUE(registry_key_exists(user, "Software/QUOLAN/Color"));
    EXPECT_TRUE(registry_key_exists(user, "Software/QUOLAN/Empty"));
}

TEST_F(RegistryStore, NamesStayInsideTheStoreFile)
{
    // Names and data holding every character the file format uses.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../etc/passwd", "a=b"},  {"[section]", "100%"},       {"x=y", "line1\nline2\r"},
        {"@", "@"},                   {"", "default value"},       {"%41", "%41"},
        {"tab\there", " spaces  "},   {"slash\\back", "\x7f\x01"}, {"\xc3\xa9t\xc3\xa9", "caf\xc3\xa9"},
    };
    // All are written before any is read, so that two names stored alike would overwrite each
    // other and show. The file writes the default value's name as "@", for instance, and a value
    // really named "@" has to stay apart from it.
    for (const auto& [name, text] : cases)
        ASSERT_EQ(write_registry_value(user, "Software/Odd", text_value(name, text)), 0) << name;
    ASSERT_EQ(create_registry_key(user, "Software/a%2Fb/[x]/c=d/@/..."), 0);

    for (const auto& [name, text] : cases) EXPECT_EQ(read_back(user, "Software/Odd", name.c_str()), text) << name;
    EXPECT_TRUE(registry_key_exists(user, "Software/a%2Fb/[x]/c=d/@/..."));
    // "a%2Fb" is one step containing a percent sign; had it been decoded on the way in, it would
    // have turned into the two steps a and b.
    EXPECT_FALSE(registry_key_exists(user, "Software/a/b"));

    // Only the store and its lock file exist.
    std::vector<std::string> names;
    ASSERT_EQ(list_directory(dir.file("user"), names), 0);
    // Names such as "../../etc/passwd" are text inside the store and never become paths.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "registry", "registry.lock"}));
    EXPECT_FALSE(path_exists(dir.file("etc")));
}

TEST_F(RegistryStore, EachRootHasItsFileAndMode)
{
    ASSERT_EQ(write_registry_value(user, "K", text_value("v", "1")), 0);
    ASSERT_EQ(write_registry_value(machine, "Software/QUOLAN/Environment", text_value("QUOPATH", ".")), 0);
    EXPECT_EQ(registry_file(user), dir.file("user/registry"));
    EXPECT_EQ(registry_file(machine), dir.file("root/lib/registry"));

    struct stat st;
    ASSERT_EQ(stat(registry_file(user).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The directory was created by the write and is closed to other users too.
    ASSERT_EQ(stat(dir.file("user").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The machine's store is read by every user.
    ASSERT_EQ(stat(registry_file(machine).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    std::string text;
    ASSERT_EQ(read_file(registry_file(machine), text), 0);
    // Every key on the way down gets a section of its own, parents first, and the "s:" before the
    // data marks a string.
    EXPECT_EQ(text, "QUOLAN registry 1\n[Software]\n[Software/QUOLAN]\n[Software/QUOLAN/Environment]\nQUOPATH=s:.\n");

    // Without an install root the machine has no store.
    set_registry_install_root("");
    reg_value v;
    EXPECT_EQ(read_registry_value(machine, "Software/QUOLAN/Environment", "QUOPATH", v), -1);
    // ENODEV tells a store that has no place from a key that is missing in one, which gives
    // ENOENT.
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(write_registry_value(machine, "K", text_value("v", "1")), -1);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(RegistryStore, UserStoreFollowsTheXdgConfigDirectory)
{
    // Takes back the directory set by the fixture, which would otherwise win over the environment.
    set_registry_user_dir("");
    const std::string old_xdg = env_or_empty("XDG_CONFIG_HOME"), old_home = env_or_empty("HOME");
    set_env("XDG_CONFIG_HOME", dir.file("config").c_str());
    EXPECT_EQ(registry_file(user), dir.file("config/quolan/registry"));
    // The largest number a value can hold, 2^32 - 1, must survive the way through the text file.
    ASSERT_EQ(write_registry_value(user, "K", number_value("n", 4294967295u)), 0);
    EXPECT_EQ(read_back(user, "K", "n"), "n:4294967295");

    // A relative XDG_CONFIG_HOME does not count.
    set_env("XDG_CONFIG_HOME", "relative");
    set_env("HOME", dir.file("home").c_str());
    EXPECT_EQ(registry_file(user), dir.file("home/.config/quolan/registry"));

    // The environment belongs to the whole process, so it is restored for later tests; a variable
    // that was empty or unset before is removed.
    old_xdg.empty() ? unset_env("XDG_CONFIG_HOME") : set_env("XDG_CONFIG_HOME", old_xdg.c_str());
    set_env("HOME", old_home.c_str());
}

TEST_F(RegistryStore, AFileThatIsNotAStoreIsNeverOverwritten)
{
    // The files are placed by hand below, and replace_file does not create missing directories.
    ASSERT_EQ(make_dirs(dir.file("user")), 0);
    // Each text breaks one rule: the header line, the closing bracket, a known type letter, a
    // number within 32 bits (4294967296 is one too many), a complete percent escape, and the
    // equals sign.
    const std::vector<std::string> broken = {
        "not a store\n",
        "QUOLAN registry 1\n[Software\n",
        "QUOLAN registry 1\n[K]\nv=q:1\n",
        "QUOLAN registry 1\n[K]\nv=n:4294967296\n",
        "QUOLAN registry 1\n[K]\nv=s:bad%4\n",
        "QUOLAN registry 1\n[K]\nno equals sign\n",
    };
    for (const auto& text : broken) {
        ASSERT_EQ(replace_file(registry_file(user), text), 0);
        reg_value v;
        EXPECT_EQ(read_registry_value(user, "K", "v", v), -1) << text;
        EXPECT_EQ(errno, EIO);
        // Writing has to fail as well: a store rebuilt from a file that could not be understood
        // would lose what the file holds.
        EXPECT_EQ(write_registry_value(user, "K", text_value("v", "1")), -1) << text;
        EXPECT_EQ(errno, EIO);
        std::string after;
        ASSERT_EQ(read_file(registry_file(user), after), 0);
        EXPECT_EQ(after, text);
    }
    // An empty file is an empty store; a hand-written one is read.
    ASSERT_EQ(replace_file(registry_file(user), ""), 0);
    EXPECT_EQ(write_registry_value(user, "K", text_value("v", "1")), 0);
    // The file is changed behind the store's back, and the reads below must see the new content.
    // The "@" line before any section is the default value of the root key.
    ASSERT_EQ(replace_file(registry_file(user), "QUOLAN registry 1\n@=s:root\n[A/B]\nv=x:$HOME/x\nw=n:12\n"), 0);
    reg_value v;
    ASSERT_EQ(read_registry_value(user, "A/B", "v", v), 0);
    EXPECT_EQ(v.type, reg_type::expand_string);
    // The text comes back unexpanded; the type only tells the caller that it holds a variable.
    EXPECT_EQ(v.text, "$HOME/x");
    EXPECT_EQ(read_back(user, "a/b", "w"), "n:12");
    EXPECT_EQ(read_back(user, "", ""), "root");
}

TEST_F(RegistryStore, ChangesOfTwoProcessesAreNotLost)
{
    // The two children use different value names, so the only way to end with fewer than 40 values
    // is for one child to overwrite the other's change with an older state of the file.
    constexpr int per_process = 20;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            for (int i = 0; i < per_process; ++i) {
                std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
                if (write_registry_value(user, "Shared", number_value(name, static_cast<std::uint32_t>(i))) != 0)
                    _exit(1);
            }
            // _exit and not exit or return: the child is a copy of the test process and must not
            // run its clean-up, which would include the shared scratch directory.
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int st = 0;
        ASSERT_EQ(waitpid(child, &st, 0), child);
        // A status of 0 means a normal exit with code 0, so every write succeeded.
        EXPECT_EQ(st, 0);
    }
    std::vector<reg_value> values;
    ASSERT_EQ(list_registry_values(user, "Shared", values), 0);
    EXPECT_EQ(values.size(), 2u * per_process);
}

TEST(RegistryPath, RootsAndSteps)
{
    struct path_case {
        const char* path;
        int result;
        reg_root root;
        std::vector<std::string> steps;
    };
    // The root name matches in any case and with either separator. A bare root gives no steps, and
    // other roots, or a path without one, are refused.
    const std::vector<path_case> cases = {
        {"/HKEY_CURRENT_USER/Software/QUOLAN/x", 0, reg_root::current_user, {"Software", "QUOLAN", "x"}},
        {"hkey_local_machine\\Software\\QUOLAN", 0, reg_root::local_machine, {"Software", "QUOLAN"}},
        {"//HKEY_LOCAL_MACHINE//a/", 0, reg_root::local_machine, {"a"}},
        {"/HKEY_CURRENT_USER", 0, reg_root::current_user, {}},
        {"/HKEY_CLASSES_ROOT/.xls", -1, reg_root::current_user, {}},
        {"/HKEY_USERS/x", -1, reg_root::current_user, {}},
        {"/SOFTWARE/QUOLAN", -1, reg_root::current_user, {}},
        {"", -1, reg_root::current_user, {}},
    };
    for (const auto& c : cases) {
        reg_root root = reg_root::current_user;
        std::vector<std::string> steps;
        EXPECT_EQ(split_registry_path(c.path, root, steps), c.result) << c.path;
        // After a failure the outputs are not looked at, so the root and steps in the refused rows
        // are only there to fill the fields.
        if (c.result == 0) {
            EXPECT_EQ(root, c.root) << c.path;
            EXPECT_EQ(steps, c.steps) << c.path;
        }
    }
}
