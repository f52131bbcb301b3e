// The keys still queued, oldest first, taken without a wait.
#pragma once

#include <vector>

#include "base/textwin/key_queue.h"

namespace quo::test {

inline std::vector<int> drain_keys()
{
    std::vector<int> out;
    key_queue& q = keys();
    while (q.read != q.write) {
        out.push_back(q.slots[q.read]);
        q.read = (q.read + 1) % key_queue::size;
    }
    return out;
}

}  // namespace quo::test
