// The User-Summary command: for each owner, the reports of the report
// directory and their size, ordered by size or by number, with the totals;
// List opens the review list of one owner's reports.
#pragma once

#include <cstdint>
#include <string>

#include "base/item_array.h"

namespace quo {

struct owner_usage {
    std::string owner;       // at most 16
    int32_t reports = 0;
    int32_t kilobytes = 0;
};

int show_usage_summary();
// The owners of the report directory's reports, in an array of
// owner_usage*, with the scan's counters; 0.
int collect_user_usage(item_array*& list);
void free_user_usage(item_array*& list);
// Descending by the key of the order: 0 size, 1 number of reports.
bool usage_before(const owner_usage* a, const owner_usage* b, int order);

}  // namespace quo
