// The aggregates window of a data grid column: over every row of the
// screen's select that passes its filters, the number of rows and the
// smallest and largest value, and for a column of numbers that are not
// dates or times their total and average.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// The five lines of the window, as shown; all but the row count blank when
// no row was counted.
struct column_aggregates {
    std::string title;        // "Aggregates for: <column title>"
    unsigned rows = 0;
    std::string minimum, maximum, total, average;
};

// The scan of the current activation's select for a column (its grid
// object id). False, after the message, for a column that cannot be
// aggregated; false without a message when the scan was cancelled.
bool compute_column_aggregates(int32_t column_id, column_aggregates& out);

// The -43 key: the aggregates of the hand-over's aggregate_column, shown
// in a window with OK. The scan leaves the select at its end.
void show_column_aggregates();

}  // namespace quo
