#include "reportpaint/lifetime/alloc_register.h"

#include <cstdlib>
#include <cstring>

#include "base/textwin/screen.h"
#include "reportpaint/lifetime/rpaint_exit.h"

namespace quo {

namespace {
alloc_register the_register;
constexpr int register_step = 2000;
}  // namespace

alloc_register& tracked_blocks() { return the_register; }

int track_alloc(void* block)
{
    alloc_register& r = the_register;
    if (!block) {
        // The text of message 15485, which every program linking the
        // register shows the same.
        show_message_fmt("%s", "Run out of memory.");
        rpaint_exit(-1);
    }
    if (r.capacity < 0 || int(r.blocks.size()) >= r.capacity) {
        r.capacity = r.capacity < 0 ? register_step : r.capacity + register_step;
        r.blocks.reserve(size_t(r.capacity));
    }
    r.blocks.push_back(block);
    return int(r.blocks.size()) - 1;
}

void* tracked_zalloc(size_t size)
{
    void* block = std::calloc(1, size ? size : 1);
    track_alloc(block);
    return block;
}

void free_tracked_from(int& mark)
{
    alloc_register& r = the_register;
    if (mark < 0)
        return;
    for (size_t i = r.blocks.size(); i > size_t(mark); --i)
        std::free(r.blocks[i - 1]);
    if (size_t(mark) < r.blocks.size())
        r.blocks.resize(size_t(mark));
    --mark;
}

void free_all_tracked()
{
    int from = 0;
    free_tracked_from(from);
    std::vector<void*>().swap(the_register.blocks);
    the_register.capacity = -1;
}

}  // namespace quo
