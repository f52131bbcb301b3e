// Name=value pairs and lists of them, written as comma-separated
// name=value items: the lines of the API server's configuration file and
// the argument of a check-compatible request.
//
// Names and values are cut of surrounding blanks; a value may be enclosed
// in '"' or '\'' and then holds commas and blanks. Setting a pair halves
// each run of one quote character (two quotes written for one become one),
// and a list adds its pairs by setting them, so a value read into a list
// has its doubled quotes undone.
#pragma once

#include "base/item_array.h"
#include "services/api/text_buf.h"

#include <cstdint>

namespace quo {

struct kv_pair {
    text_buf name;
    text_buf value;
};

struct kv_list {
    int32_t cursor = 0;  // the index of the next pair kv_list_next hands out
    item_array pairs;    // kv_pair records; the list owns their texts
};

kv_pair* kv_pair_new();
void kv_pair_free(kv_pair* pair);
// A new pair set from the other's name and value; null when that fails.
kv_pair* kv_pair_copy(const kv_pair* pair);
// Nothing (0) when name or value is null or empty; else the name as it is
// and the value with every second quote of a run of one quote character
// dropped. 0, -1 for a null pair, -2 out of memory.
int kv_pair_set(kv_pair* pair, const char* name, const char* value);
// 1 when the pair's name is set, name is not empty and the two are equal
// without regard to the case of ASCII letters.
int kv_pair_is(const kv_pair* pair, const char* name);
// Parses one name=value text into pair. 0 also when no pair could be
// formed (the pair then stays empty); -1 for a null pair or an empty text,
// -2 out of memory.
int kv_pair_parse(kv_pair* pair, const char* text);
// The text from its first non-blank character up to the one before its
// first '['.
text_buf* key_base_name(const char* text);

kv_list* kv_list_new();
// An embedded list made ready: cursor 0, storage for 10 pairs. 0, or -2.
int kv_list_init(kv_list* list);
void kv_list_free(kv_list* list);
// Frees the pairs and their storage, not the record.
void kv_list_release(kv_list* list);
// Frees every pair (last first); the cursor goes back to 0.
void kv_list_clear(kv_list* list);
// Appends a pair set by kv_pair_set (none when it sets nothing). 0, -1, -2.
int kv_list_add(kv_list* list, const char* name, const char* value);
// Appends a prepared pair; the list takes its texts. 0, -1, -2.
int kv_list_add_pair(kv_list* list, const kv_pair* pair);
// A new text_buf with a copy of the value of the first pair named name.
text_buf* kv_list_get(const kv_list* list, const char* name);
void kv_list_rewind(kv_list* list);
// Copies (kv_pair_copy) of up to n pairs from the cursor on into out,
// moving the cursor; how many.
int kv_list_next(kv_list* list, int n, kv_pair** out);
// Adds every pair of a comma-separated text: the result of the last
// kv_pair_parse it ran (0 when none ran).
int kv_list_parse(kv_list* list, const char* text);

struct kv_pair_deleter {
    void operator()(kv_pair* p) const { kv_pair_free(p); }
};
using kv_pair_ptr = std::unique_ptr<kv_pair, kv_pair_deleter>;
struct kv_list_deleter {
    void operator()(kv_list* l) const { kv_list_free(l); }
};
using kv_list_ptr = std::unique_ptr<kv_list, kv_list_deleter>;

}  // namespace quo
