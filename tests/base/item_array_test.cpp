// The growable array of fixed-size items: its linear growth and shrinking,
// the moves of insert and remove, and an array without storage.
#include "base/item_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace quo {
namespace {

std::vector<int> items_of(const item_array* a)
{
    std::vector<int> out;
    for (int i = 0; i < a->count; ++i) out.push_back(*static_cast<int*>(item_at(a, i)));
    return out;
}

struct array_ptr {
    item_array* a;
    ~array_ptr() { free_item_array(a); }
};

TEST(ItemArray, GrowsByItsStepWhenFull)
{
    array_ptr p{new_item_array(2, sizeof(int), 3)};
    ASSERT_NE(p.a, nullptr);
    for (int v : {1, 2, 3}) EXPECT_EQ(append_item(p.a, &v), 0);
    EXPECT_EQ(p.a->count, 3);
    EXPECT_EQ(p.a->capacity, 5);
    EXPECT_EQ(items_of(p.a), (std::vector<int>{1, 2, 3}));
}

TEST(ItemArray, InsertAndRemoveMoveTheItemsAfterTheIndex)
{
    array_ptr p{new_item_array(2, sizeof(int), 2)};
    for (int v : {1, 3}) append_item(p.a, &v);
    const struct {
        bool insert;
        int index, value;
        std::vector<int> after;
    } steps[] = {
        {true, 1, 2, {1, 2, 3}}, {true, 0, 0, {0, 1, 2, 3}}, {true, 4, 4, {0, 1, 2, 3, 4}},
        {false, 0, 0, {1, 2, 3, 4}}, {false, 3, 0, {1, 2, 3}}, {false, 1, 0, {1, 3}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.insert ? insert_item(p.a, s.index, &s.value) : remove_item(p.a, s.index), 0);
        EXPECT_EQ(items_of(p.a), s.after);
    }
    int seven = 7;
    EXPECT_EQ(set_item(p.a, 1, &seven), 0);
    EXPECT_EQ(items_of(p.a), (std::vector<int>{1, 7}));
}

TEST(ItemArray, ShrinksByItsStepWhenRemovalsReachCapacityMinusStep)
{
    const struct {
        int capacity, step, items;
        std::vector<int> capacities;  // after each removal
    } table[] = {
        {10, 5, 6, {5, 5, 5, 5, 5, 5}},
        {5, 5, 1, {5}},
        {4, 1, 4, {3, 2, 1, 1}},
    };
    for (const auto& t : table) {
        array_ptr p{new_item_array(t.capacity, sizeof(int), t.step)};
        for (int i = 0; i < t.items; ++i) append_item(p.a, &i);
        for (int capacity : t.capacities) {
            EXPECT_EQ(remove_item(p.a, 0), 0);
            EXPECT_EQ(p.a->capacity, capacity) << t.capacity << "/" << t.step;
        }
        EXPECT_EQ(p.a->count, 0);
    }
}

TEST(ItemArray, ResizeKeepsTheItemsAndRefusesNothingButStorage)
{
    array_ptr p{new_item_array(1, sizeof(int), 1)};
    int v = 9;
    append_item(p.a, &v);
    EXPECT_EQ(resize_item_array(p.a, 0), 0);
    EXPECT_EQ(p.a->capacity, 1);
    EXPECT_EQ(resize_item_array(p.a, 40), 0);
    EXPECT_EQ(p.a->capacity, 40);
    EXPECT_EQ(items_of(p.a), (std::vector<int>{9}));
}

TEST(ItemArray, AClearedArrayRefusesEverything)
{
    array_ptr p{new_item_array(3, sizeof(int), 2)};
    int v = 1;
    append_item(p.a, &v);
    clear_item_array(p.a);
    EXPECT_EQ(p.a->count, 0);
    EXPECT_EQ(p.a->capacity, 3);
    EXPECT_EQ(append_item(p.a, &v), 1);
    EXPECT_EQ(insert_item(p.a, 0, &v), 1);
    EXPECT_EQ(remove_item(p.a, 0), 1);
    EXPECT_EQ(set_item(p.a, 0, &v), 1);
    EXPECT_EQ(resize_item_array(p.a, 5), 1);
    EXPECT_EQ(item_at(p.a, 0), nullptr);
    EXPECT_EQ(free_item_array(nullptr), 0);
}

TEST(ItemArray, AnArrayMadeEmptyTakesAppends)
{
    array_ptr p{new_item_array(0, sizeof(int), 4)};
    ASSERT_NE(p.a, nullptr);
    int v = 5;
    EXPECT_EQ(append_item(p.a, &v), 0);
    EXPECT_EQ(p.a->capacity, 4);
    EXPECT_EQ(new_item_array(1, 0, 1), nullptr);
}

}  // namespace
}  // namespace quo
