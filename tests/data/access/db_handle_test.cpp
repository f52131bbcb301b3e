#include "data/access/db_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/access/am_support.h"
#include "fixtures.h"

namespace quo {
namespace {

// A handle numbers itself, makes the change hooks run while it is current
// and not temporary, and when freed removes a temporary file; one freed
// inside a transaction says so and waits for the acknowledgement.
TEST(db_handle, handles_are_numbered_freed_and_refuse_an_open_transaction)
{
    static std::vector<std::string> events;
    events.clear();
    hooks().show_message = [](const char* text) { events.push_back(text); };
    hooks().ack_message = [] { events.push_back("<ack>"); };
    std::string dir = test::scratch_dir("db_handle");
    std::string file = dir + "/db.tmp";
    std::ofstream(file) << "x";

    db_handle* a = new_db_handle(file.c_str());
    db_handle* b = new_db_handle("other");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->identity, a->identity + 1);
    EXPECT_FALSE(change_hooks_active());
    current_db_handle() = a;
    EXPECT_TRUE(change_hooks_active());
    a->temporary = 1;
    EXPECT_FALSE(change_hooks_active());
    EXPECT_EQ(free_db_handle(a), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(current_db_handle(), nullptr);
    EXPECT_TRUE(events.empty());

    b->in_transaction = 1;
    EXPECT_EQ(free_db_handle(b), -1);
    EXPECT_EQ(events, (std::vector<std::string>{".quo_db: ERROR, Transaction in progress!", "<ack>"}));
    hooks() = fatal_hooks{};
}

}  // namespace
}  // namespace quo
