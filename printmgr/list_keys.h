// The keys of the print manager's single-column lists beside a button row
// (directories, forms, the review's list, the usage summary): the line and
// page keys move the list and a click on a row makes it current.
#pragma once

namespace quo {

namespace list_key {
constexpr int not_a_list_key = 0;
constexpr int moved = 1;
constexpr int activated = 2;  // a double click on a row: act on it
}  // namespace list_key

int move_list_by_key(int key);
// Paints the list's rows again, the current entry staying on its row.
void repaint_list();

}  // namespace quo
