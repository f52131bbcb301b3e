#include "base/item_array.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quo {

namespace {

// The bytes of n items, or 0 when that does not fit a size_t.
size_t bytes_of(const item_array* a, int32_t n)
{
    if (n <= 0 || a->item_size <= 0) return 0;
    const size_t size = size_t(a->item_size);
    if (size_t(n) > SIZE_MAX / size) return 0;
    return size_t(n) * size;
}

uint8_t* slot(const item_array* a, int32_t index) { return a->items + size_t(index) * size_t(a->item_size); }

// Room for one more item: the capacity grown by the step when full.
int make_room(item_array* a)
{
    if (!a->items) return 1;
    if (a->count < a->capacity) return 0;
    if (a->step < 1 || a->capacity > INT32_MAX - a->step) return 1;
    return resize_item_array(a, a->capacity + a->step);
}

}  // namespace

int init_item_array(item_array* array, int32_t capacity, int32_t item_size, int32_t step)
{
    *array = item_array{};
    array->capacity = capacity < 0 ? 0 : capacity;
    array->step = step;
    array->item_size = item_size;
    // An array of no items still has storage, so that it takes appends.
    const size_t bytes = bytes_of(array, capacity);
    if (item_size <= 0 || (capacity > 0 && bytes == 0)) return 1;
    array->items = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    return array->items ? 0 : 1;
}

item_array* new_item_array(int32_t capacity, int32_t item_size, int32_t step)
{
    auto* array = static_cast<item_array*>(std::malloc(sizeof(item_array)));
    if (!array) return nullptr;
    if (init_item_array(array, capacity, item_size, step) != 0) {
        std::free(array);
        return nullptr;
    }
    return array;
}

int free_item_array(item_array* array)
{
    if (!array) return 0;
    std::free(array->items);
    std::free(array);
    return 0;
}

void clear_item_array(item_array* array)
{
    if (!array) return;
    std::free(array->items);
    array->items = nullptr;
    array->count = 0;
}

int append_item(item_array* array, const void* item)
{
    if (!array || make_room(array) != 0) return 1;
    std::memcpy(slot(array, array->count), item, size_t(array->item_size));
    ++array->count;
    return 0;
}

int insert_item(item_array* array, int32_t index, const void* item)
{
    if (!array || make_room(array) != 0) return 1;
    for (int32_t i = array->count; i > index; --i) std::memcpy(slot(array, i), slot(array, i - 1), size_t(array->item_size));
    std::memcpy(slot(array, index), item, size_t(array->item_size));
    ++array->count;
    return 0;
}

int remove_item(item_array* array, int32_t index)
{
    if (!array || !array->items) return 1;
    --array->count;
    for (int32_t i = index; i < array->count; ++i) std::memcpy(slot(array, i), slot(array, i + 1), size_t(array->item_size));
    const int32_t smaller = array->capacity - array->step;
    if (array->count == smaller && smaller > 0) return resize_item_array(array, smaller);
    return 0;
}

int resize_item_array(item_array* array, int32_t capacity)
{
    if (!array || !array->items) return 1;
    if (capacity <= 0) return 0;
    const size_t bytes = bytes_of(array, capacity);
    if (bytes == 0) return 1;
    void* grown = std::realloc(array->items, bytes);
    if (!grown) return 1;
    array->items = static_cast<uint8_t*>(grown);
    array->capacity = capacity;
    if (array->count > capacity) array->count = capacity;
    return 0;
}

int set_item(item_array* array, int32_t index, const void* item)
{
    if (!array || !array->items) return 1;
    std::memcpy(slot(array, index), item, size_t(array->item_size));
    return 0;
}

void* item_at(const item_array* array, int32_t index)
{
    if (!array || !array->items) return nullptr;
    return slot(array, index);
}

}  // namespace quo
