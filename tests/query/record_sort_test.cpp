// The external sort of record numbers: the order of std::stable_sort, in
// memory and spilled to work files, and its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/alarm.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"
#include "query/record_sort.h"
#include "query/tool_exit.h"
#include "platform/signals.h"

namespace quo {
namespace {

namespace fs = std::filesystem;

struct ended {
    int code;
};

struct keys {
    std::vector<std::string> values;  // record n's key
    size_t length;
};

int read_key(int32_t n, uint8_t* key, void* context)
{
    auto* k = static_cast<keys*>(context);
    if (n < 0 || static_cast<size_t>(n) >= k->values.size())
        return -1;
    std::memcpy(key, k->values[static_cast<size_t>(n)].data(), k->length);
    return static_cast<int>(k->length);
}

int compare_keys_of(const uint8_t* a, const uint8_t* b, void* context)
{
    return std::memcmp(a, b, static_cast<keys*>(context)->length);
}

class RecordSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_tool_exit([](int code) { throw ended{code}; });
        messages_state().messages_to_stderr = true;
    }
    void TearDown() override
    {
        sort_cleanup();
        set_sort_key_budget_for_tests(0);
        set_tool_exit(nullptr);
        messages_state().messages_to_stderr = false;
        remove_private_temp_dir();
    }

    // The records in the sort's order.
    std::vector<int32_t> sorted(keys& k, sort_prefixer prefixer = nullptr)
    {
        sort_records(static_cast<int>(k.length), 0, read_key, compare_keys_of, &k, prefixer);
        std::vector<int32_t> order;
        for (int32_t n = next_sorted(); n >= 0; n = next_sorted())
            order.push_back(n);
        return order;
    }

    static std::vector<int32_t> stable_order(const keys& k)
    {
        std::vector<int32_t> order(k.values.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return k.values[static_cast<size_t>(a)] < k.values[static_cast<size_t>(b)];
        });
        return order;
    }

    static keys random_keys(size_t count, size_t length, int distinct, unsigned seed)
    {
        std::mt19937 random(seed);
        keys k{{}, length};
        for (size_t i = 0; i < count; ++i) {
            std::string v(length, 'a');
            v[0] = static_cast<char>('a' + random() % static_cast<unsigned>(distinct));
            k.values.push_back(v);
        }
        return k;
    }
};

TEST_F(RecordSort, OrdersAsAStableSortInMemoryAndSpilled)
{
    // Few keys with many ties, so that stability across runs shows.
    for (size_t budget : {size_t(0), size_t(30000)}) {
        set_sort_key_budget_for_tests(budget);
        keys k = random_keys(20000, 12, 7, 5);
        EXPECT_EQ(sorted(k), stable_order(k)) << "budget " << budget;
        EXPECT_EQ(sort_spilled(), budget != 0);
    }
}

// The key's first byte: the comparer decides between keys that share it.
bool first_byte(const uint8_t* key, int, uint64_t* prefix, void*)
{
    *prefix = key[0];
    return true;
}

// The same, with no number for keys that start with 'c'.
bool first_byte_but_c(const uint8_t* key, int, uint64_t* prefix, void*)
{
    *prefix = key[0];
    return key[0] != 'c';
}

// The first byte after those every key of the run shares (12-byte keys).
bool byte_after_head(const uint8_t* key, int head, uint64_t* prefix, void*)
{
    *prefix = head < 12 ? key[head] : 0;
    return true;
}

TEST_F(RecordSort, APrefixerKeepsTheOrder)
{
    // Ties on the first byte and on the whole key, in memory and in runs,
    // some runs sorted by the comparer alone.
    // Keys with a common head of four bytes, the prefix taken after the
    // head each run shares.
    for (size_t budget : {size_t(0), size_t(30000)})
        for (sort_prefixer prefixer : {first_byte, first_byte_but_c, byte_after_head})
            for (bool common_head : {false, true}) {
                set_sort_key_budget_for_tests(budget);
                keys k = random_keys(20000, 12, 7, 9);
                std::mt19937 random(4);
                for (std::string& v : k.values) {
                    v[5] = static_cast<char>('a' + random() % 3);
                    if (common_head)
                        v.replace(0, 4, "CUST");
                }
                EXPECT_EQ(sorted(k, prefixer), stable_order(k)) << "budget " << budget << " head " << common_head;
                EXPECT_EQ(sort_spilled(), budget != 0);
            }
}

TEST_F(RecordSort, SortedAndReversedInputSpill)
{
    set_sort_key_budget_for_tests(30000);
    keys k{{}, 7};  // an odd length, kept whole through the merge
    for (int i = 0; i < 9000; ++i) {
        char v[9];
        std::snprintf(v, sizeof v, "%07d", 9000 - i);
        k.values.emplace_back(v, 7);
    }
    EXPECT_EQ(sorted(k), stable_order(k));
    std::reverse(k.values.begin(), k.values.end());
    EXPECT_EQ(sorted(k), stable_order(k));
}

TEST_F(RecordSort, NoRecordsGiveNone)
{
    keys k{{}, 4};
    EXPECT_TRUE(sorted(k).empty());
}

TEST_F(RecordSort, KeysOfMoreThan512BytesEndTheTool)
{
    keys k = random_keys(3, 511, 3, 1);
    EXPECT_EQ(sorted(k), stable_order(k));  // 511 rounds up to 512
    keys wide = random_keys(3, 513, 3, 1);
    ::testing::internal::CaptureStderr();
    try {
        sorted(wide);
        ADD_FAILURE() << "the sort went on";
    } catch (const ended& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("sort: sort key size is too large"), std::string::npos);
}

// A signal while the sort reads keys, sorts a run or merges spilled runs
// ends the sort (its work files gone, the handler before it back) and goes
// on to the tool, which ends with the signal's number.
int g_taken = 0;
void take_signal_for_test(int sig) { g_taken = sig; }

struct signalling {
    keys k;
    int32_t at_record = -1;   // the reader records SIGTERM there
    long at_comparison = -1;  // the comparer records it at its n-th call
    long comparisons = 0;
};

int read_signalling(int32_t n, uint8_t* key, void* context)
{
    auto* s = static_cast<signalling*>(context);
    if (n == s->at_record)
        platform::record_signal(SIGTERM);
    return read_key(n, key, &s->k);
}

int compare_signalling(const uint8_t* a, const uint8_t* b, void* context)
{
    auto* s = static_cast<signalling*>(context);
    if (++s->comparisons == s->at_comparison)
        platform::record_signal(SIGTERM);
    return std::memcmp(a, b, s->k.length);
}

TEST_F(RecordSort, ASignalEndsTheSortAndGoesOnToTheTool)
{
    set_tool_signal_act([] {
        run_pending_signals();
        throw ended{g_taken};
    });
    struct {
        int32_t record;
        long comparison;
        size_t budget;
        const char* stage;
    } cases[] = {
        {5000, -1, 0, "reading keys"},
        {-1, 200000, 0, "sorting a run in memory"},
        {-1, 200000, 30000, "sorting and merging spilled runs"},
    };
    for (const auto& c : cases) {
        g_taken = 0;
        set_signal_handler(SIGTERM, take_signal_for_test);
        set_sort_key_budget_for_tests(c.budget);
        signalling s{random_keys(100000, 12, 7, 3), c.record, c.comparison, 0};
        try {
            sort_records(12, 0, read_signalling, compare_signalling, &s);
            ADD_FAILURE() << c.stage << ": the sort went on";
        } catch (const ended& e) {
            EXPECT_EQ(e.code, SIGTERM) << c.stage;
        }
        EXPECT_EQ(set_signal_handler(SIGTERM, nullptr), take_signal_for_test) << c.stage;
        const std::string& dir = private_temp_dir();
        EXPECT_TRUE(dir.empty() || !fs::exists(dir) || fs::is_empty(dir)) << c.stage;
    }
    set_tool_signal_act(nullptr);
    platform::clear_recorded_signals();
}

}  // namespace
}  // namespace quo
