// The working copy and the files around a change of one block. To change a
// block the painter splits the working copy at it: the bytes before the
// block go to the new copy, the block's lines to the canvas (or, for an
// external edit or a print, to the block work file); after the change the
// new block and the bytes after it follow, and the new copy replaces the
// working copy. Every byte outside the block is copied by offset, exactly as
// read.
#pragma once

#include <string>

namespace quo {

struct work_state {
    std::string copy;        // the working copy's bytes at the split
    size_t block_from = 0;   // the block's bytes within them
    size_t block_to = 0;
    bool split = false;      // a split is open (the new copy holds the bytes before the block)
    bool program_changed = false;
    // The undo snapshot of the block's lines.
    bool undo_saved = false;
    int undo_next_start = 0;
};
work_state& work();
void reset_work_state();

void make_work_copy();
// Replaces the source by the working copy when their bytes differ; the
// working copy is deleted either way.
void save_work_copy();
// True when the working copy's bytes differ from the source's.
bool work_copy_changed();
void delete_work_copy();

int split_for_edit();
int load_block_lines();
int paint_block(bool preview);
void write_back_block(int mode);
void append_rest_of_copy(const std::string& block_bytes);
void print_block();
void edit_externally();
int reload_block_lines(int whole, int end_line = 0);
int save_undo_lines();
int restore_undo_lines();
// Drops the open split: the new copy is deleted.
void drop_split();
// Runs the editor on a file: true when it changed the file's bytes.
bool edit_file(const std::string& path);

}  // namespace quo
