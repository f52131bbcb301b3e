/*
 * Keeps runs of cells in a singly linked queue that owns its entries: a push allocates one at the
 * head and a drop deletes it there. Head, tail and count change together, and an empty queue has
 * both pointers null.
 */
#include "screenpaint/paintkit/cell_queue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "screenpaint/paintkit/interrupt.h"

namespace quo {

void queue_clear(item_queue& q)
{
    // The drop returns the entries left, so 0 follows the last one and -1 ends the loop.
    while (queue_drop_head(q) >= 0) {
    }
}

void queue_init(item_queue& q)
{
    // Entries must be freed before the assignment loses their pointers.
    queue_clear(q);
    q = item_queue{};
}

void queue_push(item_queue& q, int code, int row, int start_col, int length)
{
    cell_entry* e = new (std::nothrow) cell_entry;
    if (!e) {
        const std::string text = std::string("Memory is full: ") + std::strerror(ENOMEM);
        paint_fatal(text.c_str());
    }
    e->code = int16_t(code);
    e->row = int16_t(row);
    e->start_col = int16_t(start_col);
    e->length = int16_t(length);
    e->next = q.head;
    q.head = e;
    if (!q.tail) q.tail = e;
    ++q.count;
}

void queue_push_new(item_queue& q, int code, int row, int start_col, int length)
{
    // Both sides are narrowed to 16 bits, as the stored code is.
    for (const cell_entry* e = q.head; e; e = e->next)
        if (e->code == int16_t(code)) return;
    queue_push(q, code, row, start_col, length);
}

int queue_drop_head(item_queue& q)
{
    cell_entry* e = q.head;
    if (!e) return -1;
    q.head = e->next;
    if (!q.head) q.tail = nullptr;
    delete e;
    return --q.count;
}

int queue_peek(const item_queue& q)
{
    if (!q.head) {
        std::fputs("\n\a", stderr);
        paint_fatal("Queue is emtpy");
    }
    return q.head->code;
}

void queue_rotate(item_queue& q, int n)
{
    // This also keeps null pointers out of the loop.
    if (q.count < 2) return;
    for (int i = 0; i < n; ++i) {
        cell_entry* e = q.head;
        q.head = e->next;
        e->next = nullptr;
        q.tail->next = e;
        q.tail = e;
    }
}

int run_start_col(const uint16_t* row_cells, int col)
{
    while (col > 0 && row_cells[col - 1] == row_cells[col]) --col;
    return col;
}

}  // namespace quo
