/*
 * Opens dictionaries from environment variables or by location and checks which ones are open,
 * which one answers a find, and what is reported when tables are missing. The tests first write
 * table files directly through mem_file_io and close them, then open them through the dictionary
 * functions, which reach the same files by the driver set for letter I. Messages are collected in
 * a list and the end of a run becomes a thrown ended. The open dictionaries are global state, so
 * they are reset between opens that must not affect each other, and after each test.
 */
#include "data/dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/bytes.h"
#include "base/fatal.h"
#include "data/access/am.h"
#include "data/access/memfile.h"
#include "platform/env.h"

namespace quo {
namespace {

// Carries the status given to the terminate hook, so a test can catch it and check the value.
struct ended {
    int status;
};

// The dictionaries' tables are relational; until that method is here they
// are tested on memory files standing in for it.
int tables_on_memory_files(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                           const uint8_t* def, intptr_t extra)
{
    return mem_file_io(op, flags, handle, buffer, reclen, keys, keyno, def, extra);
}

struct dict_test : ::testing::Test {
    // Static because the message hook captures nothing and could not reach a member of the
    // fixture. SetUp clears it, since it outlives each test.
    static inline std::vector<std::string> messages;
    std::string dir;

    void SetUp() override
    {
        // Ends in a slash, so tests form a location by appending a name, and dir itself serves as
        // one.
        dir = std::string(QUO_BINARY_DIR) + "/test-scratch/dict/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        set_am_driver('I', tables_on_memory_files);
        messages.clear();
        hooks().show_message = [](const char* text) { messages.push_back(text); };
        hooks().terminate = [](int status) { throw ended{status}; };
        // A variable inherited from the shell would open a further dictionary and change the
        // counts and indexes expected here.
        for (const char* v : {"QUOUSRDICT", "QUODISTDICT", "QUODICT"})
            platform::unset_env(v);
    }
    void TearDown() override
    {
        // The dictionaries are reset while the memory driver is still in place, and only then are
        // the memory files closed and the driver taken away.
        reset_dictionaries();
        close_mem_files(1);
        set_am_driver('I', nullptr);
        hooks() = fatal_hooks{};
        for (const char* v : {"QUOUSRDICT", "QUODISTDICT", "QUODICT"})
            platform::unset_env(v);
    }

    // Makes the table files of a dictionary (the mask's tables).
    void make(const std::string& location, int mask = dict_mask::standard)
    {
        // One index serves both lists: masks[t] must be the bit of dict_table(t), so the order
        // here has to follow the enumeration.
        static const int masks[] = {dict_mask::object,  dict_mask::field,    dict_mask::record,
                                    dict_mask::key,     dict_mask::doc,      dict_mask::obj_rel,
                                    dict_mask::prog_rel, dict_mask::prog_obj};
        for (int t = 0; t < dict_table_count; ++t) {
            if (!(mask & masks[t]))
                continue;
            // A table's file is the location, the table's letters and a 4. The object table of
            // "main/" is "main/O4", and with the prefix "pre" it is "preO4".
            std::string name = location + dict_letters(dict_table(t)) + "4";
            int h = mem_file_io(am_open, amf::create, 0, name.data(), 0, nullptr, 0, dict_definition(dict_table(t)), 0);
            ASSERT_GE(h, 0) << name;
            // Closed at once: the open with create was needed just to leave an empty table behind.
            mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
        }
    }
    // An object row in a dictionary's O table.
    void add_object(const std::string& location, const char* name, int id)
    {
        // The name starts at offset 0 and the id is two bytes at offset 30, so a name must stay
        // within 30 bytes. The rest of the name is left zero, as find leaves it too, and the two
        // keys therefore match.
        std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), 0);
        std::memcpy(r.data(), name, std::strlen(name));
        put_be16(r.data() + 30, id);
        std::string file = location + "O4";
        int h = mem_file_io(am_open, 0, 0, file.data(), 0, nullptr, 0, dict_definition(dict_object_table), 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(mem_file_io(am_write, 0, h, r.data(), 0, nullptr, 0, dict_definition(dict_object_table), 0), 0);
        mem_file_io(am_close, 0, h, nullptr, 0, nullptr, 0, nullptr, 0);
    }
    // The dictionary that answers a find of the object by name, and its id.
    std::pair<int, int> find(const char* name)
    {
        std::vector<uint8_t> r(size_t(dict_record_size(dict_object_table)), 0);
        std::memcpy(r.data(), name, std::strlen(name));
        // With -1 the open dictionaries are searched in turn. The result is the index of the one
        // that has the row, and the row is read back into r, from which the id is taken.
        int i = find_dict_object(-1, r.data(), 1);
        return {i, i < 0 ? -1 : get_be16(r.data() + 30)};
    }
};

TEST_F(dict_test, the_tables_have_their_record_sizes)
{
    EXPECT_EQ(dict_record_size(dict_object_table), 144);
    EXPECT_EQ(dict_record_size(dict_field_table), 118);
    EXPECT_EQ(dict_record_size(dict_record_table), 6);
    EXPECT_EQ(dict_record_size(dict_key_table), 32);
    EXPECT_EQ(dict_record_size(dict_doc_table), 86);
    EXPECT_EQ(dict_record_size(dict_obj_rel_table), 10);
    // The program relation test builds such a row by hand: its number is at offset 24 and takes
    // two bytes, which makes 26.
    EXPECT_EQ(dict_record_size(dict_prog_rel_table), 26);
    EXPECT_EQ(dict_record_size(dict_prog_obj_table), 6);
}

TEST_F(dict_test, finds_search_the_dictionaries_in_the_order_opened)
{
    std::string user = dir + "user/", main = dir + "main/";
    make(user);
    make(main);
    add_object(user, "CUSTOMER", 1);
    add_object(main, "CUSTOMER", 2);
    add_object(main, "ORDERS", 3);
    platform::set_env("QUOUSRDICT", user.c_str());
    platform::set_env("QUODICT", main.c_str());
    // QUODISTDICT is not set and leaves no gap: the main dictionary gets index 1.
    ASSERT_EQ(open_dictionaries(nullptr, 1), 0);
    ASSERT_EQ(dictionaries().count, 2);
    EXPECT_EQ(dictionaries().dicts[0].location, user);
    EXPECT_EQ(dictionaries().dicts[1].location, main);
    EXPECT_EQ(find("CUSTOMER"), (std::pair<int, int>{0, 1})); // the user dictionary wins
    EXPECT_EQ(find("ORDERS"), (std::pair<int, int>{1, 3}));
    EXPECT_EQ(find("NOTHING").first, -1);
    // This follows a find that failed, and current is 0 although the last hit was in dictionary 1.
    EXPECT_EQ(dictionaries().current, 0);
    // opening the same location again opens nothing more
    EXPECT_EQ(open_dictionary(main.c_str(), 1), 0);
    EXPECT_EQ(dictionaries().count, 2);
}

TEST_F(dict_test, three_dictionaries_open_in_order_and_a_fourth_ends_the_run)
{
    std::string a = dir + "a/", b = dir + "b/", c = dir + "c/", d = dir + "d/";
    for (auto* l : {&a, &b, &c, &d})
        make(*l);
    platform::set_env("QUOUSRDICT", a.c_str());
    platform::set_env("QUODISTDICT", b.c_str());
    platform::set_env("QUODICT", c.c_str());
    // The order comes from the variables' roles, not from the order of the set_env calls:
    // QUOUSRDICT, QUODISTDICT, then QUODICT.
    ASSERT_EQ(open_dictionaries(nullptr, 1), 0);
    ASSERT_EQ(dictionaries().count, 3);
    EXPECT_EQ(dictionaries().dicts[0].location, a);
    EXPECT_EQ(dictionaries().dicts[1].location, b);
    EXPECT_EQ(dictionaries().dicts[2].location, c);
    try {
        open_dictionary(d.c_str(), 1);
        // Reached only if the open returns. The terminate hook throws, and the exception is caught
        // by hand so that its status can be checked as well.
        FAIL() << "a fourth dictionary opened";
    } catch (const ended& e) {
        EXPECT_EQ(e.status, -1);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Too many dictionaries open"});
}

TEST_F(dict_test, no_dictionary_set_ends_the_run)
{
    // SetUp has unset all three variables, which is the case tested here.
    EXPECT_THROW(open_dictionaries(nullptr, 1), ended);
    EXPECT_EQ(messages, std::vector<std::string>{"Dictionary (QUODICT) environments not set"});
    // a variable set but empty is skipped without the message
    messages.clear();
    platform::set_env("QUODICT", "");
    EXPECT_EQ(open_dictionaries(nullptr, 1), 0);
    EXPECT_EQ(dictionaries().count, 0);
    EXPECT_TRUE(messages.empty());
}

// A directory is the same location with or without its '/'; a location
// that is no directory is the prefix of the tables' names. A missing
// dictionary is named by the file that was tried.
TEST_F(dict_test, a_directory_is_taken_with_or_without_its_slash)
{
    std::filesystem::create_directories(dir + "d");
    make(dir + "d/");
    make(dir + "pre");  // tables named prefO4, preF4, ...
    const struct {
        std::string given, location;
    } cases[] = {
        {dir + "d/", dir + "d/"},
        {dir + "d", dir + "d/"},
        {dir + "pre", dir + "pre"},
    };
    for (const auto& c : cases) {
        // Without the reset each case would add to the dictionaries of the case before, and count
        // would not be 1.
        reset_dictionaries();
        EXPECT_EQ(open_dictionary(c.given.c_str(), 1), 0) << c.given;
        ASSERT_EQ(dictionaries().count, 1) << c.given;
        EXPECT_EQ(dictionaries().dicts[0].location, c.location);
    }
    // The same directory once, however it is named.
    reset_dictionaries();
    EXPECT_EQ(open_dictionary((dir + "d").c_str(), 1), 0);
    // The first call has stored the location as "d/", so the same directory given with its slash
    // is recognised and not opened again.
    EXPECT_EQ(open_dictionary((dir + "d/").c_str(), 1), 0);
    EXPECT_EQ(dictionaries().count, 1);
    reset_dictionaries();
    std::filesystem::create_directories(dir + "empty");
    EXPECT_THROW(open_dictionary((dir + "empty").c_str(), 1), ended);
    // The location was given without a slash, and the message shows it added before the table's
    // name. Error 2 is the system's number for a file that does not exist.
    EXPECT_EQ(messages.at(0), "Can't open/access dictionary '" + dir + "empty/O4' error 2");
}

TEST_F(dict_test, missing_tables)
{
    std::string none = dir + "none/";
    EXPECT_THROW(open_dictionary(none.c_str(), 1), ended);
    EXPECT_EQ(messages.at(0), "Can't open/access dictionary '" + none + "O4' error 2");
    // The failed dictionary is still counted, because the throw leaves the open halfway. The reset
    // below is needed before another open.
    EXPECT_EQ(dictionaries().count, 1);
    reset_dictionaries();
    dictionaries().quiet = true;
    EXPECT_EQ(open_dictionary(none.c_str(), 1), -1);
    // When quiet, the failed open returns -1 and takes its entry back.
    EXPECT_EQ(dictionaries().count, 0);
    EXPECT_FALSE(dictionaries().quiet); // one-shot
    std::string partial = dir + "partial/";
    make(partial, dict_mask::object);
    messages.clear();
    // O4 exists this time, so the open gets as far as F4, whose message differs and has no error
    // number. The quiet flag was used up by the open before, so the run ends again.
    EXPECT_THROW(open_dictionary(partial.c_str(), 1), ended);
    EXPECT_EQ(messages.at(0), "Can't open dictionary file '" + partial + "F4'");
}

TEST_F(dict_test, program_tables_are_made_when_missing_and_the_version_is_read)
{
    std::string loc = dir;
    make(loc);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the dictionary is opened. Only the first line counts, without its trailing blanks and
    // carriage return: "3.2".
    std::ofstream(loc + "-dict.ver") << "3.2      \r\nsecond line\r\n";
    dictionaries().mask = dict_mask::standard | dict_mask::prog_rel | dict_mask::version;
    ASSERT_EQ(open_dictionary(loc.c_str(), 1), 0);
    EXPECT_EQ(dictionaries().dicts[0].version, "3.2");
    EXPECT_TRUE(dictionaries().dicts[0].open[dict_prog_rel_table]);
    EXPECT_FALSE(dictionaries().dicts[0].open[dict_prog_obj_table]);
    std::vector<uint8_t> r(26, ' ');
    std::memcpy(r.data(), "PROG1", 5);
    std::memcpy(r.data() + 10, "SALES", 5);
    put_be16(r.data() + 24, 7);
    // A find that fails leaves the row usable, as the same r is inserted next.
    EXPECT_EQ(find_dict_prog_rel(0, r.data(), 1), -1); // empty
    ASSERT_EQ(insert_dict_prog_rel(0, r.data()), 0);
    std::vector<uint8_t> q(26, ' ');
    put_be16(q.data() + 24, 7);
    // Finds by the number alone: q holds blanks and the 7, and the program's name is filled in
    // from the row found.
    EXPECT_EQ(find_dict_prog_rel(0, q.data(), 2), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(q.data()), 5), "PROG1");
    EXPECT_EQ(find_dict_prog_rel(-1, q.data(), 2), -1); // the relation members need an index
    EXPECT_EQ(find_dict_prog_obj(0, q.data(), 1), -1);  // not in the mask: not open
}

}  // namespace
}  // namespace quo
