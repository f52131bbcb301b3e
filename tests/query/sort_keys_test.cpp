// The ORDER BY keys' comparer and the number the sort orders them by first:
// over keys full of the cases that decide (ties, trailing blanks, NULs,
// control characters, bytes above 127, signs, decimals, the limits), two
// keys the comparer finds equal get equal numbers and a key it puts first
// never gets a larger one, ascending and descending.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/values/storage.h"
#include "query/sort_keys.h"

namespace quo {
namespace {

std::vector<std::string> text_keys(int size)
{
    using namespace std::string_literals;
    std::vector<std::string> keys = {std::string(size, ' '), std::string(size, '\0'), "A", "A\x01", "A\t", "AB",
                                     "A B", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHJ", "ABCDEFG\x01Z", "\xe9t\xe9",
                                     "\x7f", "ABC\0Z"s, "ABC\0"s, "ABC \x02", "A\0\x01"s, "A \x01"};
    std::mt19937 random(11);
    const char alphabet[] = {' ', ' ', '\0', '\x1f', 'A', 'B', 'B', 'a', '\xff', 'A', 'a', 'b'};
    for (int i = 0; i < 300; ++i) {
        std::string k;
        for (int c = 0; c < size; ++c)
            k += alphabet[random() % sizeof alphabet];
        keys.push_back(k);
    }
    for (std::string& k : keys)
        k.resize(static_cast<size_t>(size), ' ');
    return keys;
}

std::vector<std::string> number_keys(uint16_t type)
{
    std::vector<double> values = {0, 1, -1, 0.5, -0.5, 12.25, -12.25, 99.9, 1e6, -1e6, 1125899906842623.0,
                                  -1125899906842623.0, 1125899906842624.0};
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i)
        values.push_back((static_cast<double>(random() % 2000001) - 1000000) / 1000.0);
    std::vector<std::string> keys;
    for (double v : values) {
        std::string k(type_length(type), '\0');
        store_field_number(v, type, k.data());
        keys.push_back(k);
    }
    // Stored integers that one double holds: 2^53 and 2^53 + 1.
    if (type_length(type) == 8)
        for (uint64_t raw : {uint64_t(1) << 53, (uint64_t(1) << 53) + 1}) {
            std::string k(8, '\0');
            write_be_integer(raw, reinterpret_cast<uint8_t*>(k.data()), 8);
            keys.push_back(k);
        }
    return keys;
}

// Checks the prefix against the comparer over every pair of keys.
void expect_ordered_prefixes(const std::vector<std::string>& keys, const sort_key_columns& columns,
                             const char* what, int head = 0)
{
    ASSERT_TRUE(sort_keys_have_prefix(columns)) << what;
    struct placed {
        const uint8_t* key;
        uint64_t prefix;
    };
    std::vector<placed> placed_keys;
    for (const std::string& k : keys) {
        uint64_t p = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(k.data());
        if (sort_key_prefix(bytes, &p, columns, head))
            placed_keys.push_back({bytes, p});
    }
    EXPECT_GT(placed_keys.size(), keys.size() / 3) << what;
    for (const placed& a : placed_keys)
        for (const placed& b : placed_keys) {
            const int c = compare_sort_keys(a.key, b.key, columns);
            if (c == 0)
                ASSERT_EQ(a.prefix, b.prefix) << what;
            else if (c < 0)
                ASSERT_LE(a.prefix, b.prefix) << what;
        }
}

TEST(SortKeys, PrefixesOrderAsTheComparer)
{
    for (bool descending : {false, true}) {
        for (int size : {3, 8, 12}) {
            sort_key_columns columns;
            columns.columns = {{size, static_cast<uint16_t>(size), descending}};
            expect_ordered_prefixes(text_keys(size), columns, descending ? "text desc" : "text");
        }
        // Keys that share their first bytes, the number taken after them:
        // a plain head, one with a control character, one that a NUL ends.
        using namespace std::string_literals;
        for (const std::string& head : {"CUST"s, "A\tB"s, "AB\0C"s, "ABCDEFGHIJ"s}) {
            const int size = 12 + int(head.size());
            std::vector<std::string> keys;
            for (const std::string& k : text_keys(12))
                keys.push_back(head + k);
            sort_key_columns columns;
            columns.columns = {{size, static_cast<uint16_t>(size), descending}};
            expect_ordered_prefixes(keys, columns, descending ? "headed text desc" : "headed text", int(head.size()));
        }
        // signed integers: 9(4)v99, 9(15) and 9(9)v9(7)
        for (uint16_t type : {uint16_t(0x2482), uint16_t(0x25E0), uint16_t(0x2527)}) {
            sort_key_columns columns;
            columns.columns = {{static_cast<int>(type_length(type)), type, descending}};
            expect_ordered_prefixes(number_keys(type), columns, descending ? "number desc" : "number");
        }
    }
}

TEST(SortKeys, WhatHasNoPrefix)
{
    uint64_t p = 0;
    sort_key_columns text;
    text.columns = {{10, 10, false}};
    EXPECT_FALSE(sort_key_prefix(reinterpret_cast<const uint8_t*>("AB\tC      "), &p, text));
    EXPECT_TRUE(sort_key_prefix(reinterpret_cast<const uint8_t*>("ABCDEFGH\t "), &p, text));  // past the eighth byte
    text.collated = true;
    EXPECT_FALSE(sort_keys_have_prefix(text));
    sort_key_columns other;
    for (uint16_t type : {uint16_t(0x4062), uint16_t(0x1060), uint16_t(0x0862), uint16_t(0x2028)}) {
        other.columns = {{static_cast<int>(type_length(type)), type, false}};  // float, digits, decimal, 8 decimals
        EXPECT_FALSE(sort_keys_have_prefix(other)) << type;
    }
    EXPECT_FALSE(sort_keys_have_prefix(sort_key_columns{}));
}

}  // namespace
}  // namespace quo
