#include "services/api/kv_list.h"

#include "services/api/scanner.h"

#include <cstdlib>
#include <cstring>

namespace quo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void clear_pair(kv_pair* pair)
{
    text_buf_clear(&pair->name);
    text_buf_clear(&pair->value);
}

kv_pair* pair_at(const kv_list* list, int32_t i) { return static_cast<kv_pair*>(item_at(&list->pairs, i)); }

// The value of a name=value text: from the character at the position
// (the value's first) to the end, its outer quotes taken off when it is
// quoted. Null when there is none.
text_buf_ptr value_from(text_scanner* s)
{
    scanner_mark(s);
    const char first = scanner_peek(s);
    if (first == '"' || first == '\'') {
        if (!scanner_find_quoted(s, first)) return nullptr;
        text_buf_ptr quoted(scanner_extract(s));
        return text_buf_ptr(quoted ? strip_delimiters(quoted->text, first, first) : nullptr);
    }
    scanner_to_end(s);
    scanner_back(s);
    return text_buf_ptr(scanner_extract(s));
}

}  // namespace

kv_pair* kv_pair_new() { return static_cast<kv_pair*>(std::calloc(1, sizeof(kv_pair))); }

void kv_pair_free(kv_pair* pair)
{
    if (!pair) return;
    clear_pair(pair);
    std::free(pair);
}

kv_pair* kv_pair_copy(const kv_pair* pair)
{
    if (!pair) return nullptr;
    kv_pair_ptr copy(kv_pair_new());
    if (!copy || kv_pair_set(copy.get(), pair->name.text, pair->value.text) < 0) return nullptr;
    return copy.release();
}

int kv_pair_set(kv_pair* pair, const char* name, const char* value)
{
    if (!pair) return -1;
    if (!name || !*name || !value || !*value) return 0;
    if (text_buf_assign(0, &pair->name, name) != 0) return -2;
    text_buf built;
    bool in_double = false, in_single = false;
    for (const char* c = value; *c; ++c) {
        bool keep = true;
        if (*c == '"') {
            keep = !in_double;
            in_double = !in_double;
        } else if (*c == '\'') {
            keep = !in_single;
            in_single = !in_single;
        } else {
            in_double = in_single = false;
        }
        if (keep && text_buf_append_char(&built, *c) != 0) {
            text_buf_clear(&built);
            return -2;
        }
    }
    text_buf_adopt(&pair->value, text_buf_detach(&built));
    return 0;
}

int kv_pair_is(const kv_pair* pair, const char* name)
{
    if (!pair || !pair->name.text || !*pair->name.text || !name || !*name) return 0;
    return compare_nocase(pair->name.text, name) == 0 ? 1 : 0;
}

int kv_pair_parse(kv_pair* pair, const char* text)
{
    if (!pair || !text || !*text) return -1;
    scanner_ptr s(scanner_new(text));
    if (!s) return -2;
    scanner_skip_blanks(s.get());
    if (scanner_at_end(s.get())) return 0;
    scanner_mark(s.get());
    scanner_find(s.get(), '=');
    // The name ends before the blanks in front of the '='.
    while (is_blank(scanner_back(s.get()))) {
    }
    text_buf_ptr name(scanner_extract(s.get()));
    scanner_find(s.get(), '=');
    scanner_skip_blanks(s.get());
    if (scanner_at_end(s.get())) return 0;
    text_buf_ptr value = value_from(s.get());
    if (name && name->length && value && value->length) return kv_pair_set(pair, name->text, value->text);
    return 0;
}

text_buf* key_base_name(const char* text)
{
    if (!text) return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    const char* bracket = std::strchr(text, '[');
    const int32_t n = int32_t(bracket ? bracket - text : int32_t(std::strlen(text)));
    text_buf* buf = text_buf_new(n + 1);
    if (!buf) return nullptr;
    std::memcpy(buf->text, text, size_t(n));
    buf->length = n;
    return buf;
}

kv_list* kv_list_new()
{
    auto* list = static_cast<kv_list*>(std::calloc(1, sizeof(kv_list)));
    if (!list) return nullptr;
    if (kv_list_init(list) != 0) {
        std::free(list);
        return nullptr;
    }
    return list;
}

int kv_list_init(kv_list* list)
{
    if (!list) return -1;
    list->cursor = 0;
    return init_item_array(&list->pairs, 10, int32_t(sizeof(kv_pair)), 5) == 0 ? 0 : -2;
}

void kv_list_free(kv_list* list)
{
    if (!list) return;
    kv_list_release(list);
    std::free(list);
}

void kv_list_release(kv_list* list)
{
    if (!list) return;
    kv_list_clear(list);
    clear_item_array(&list->pairs);
}

void kv_list_clear(kv_list* list)
{
    if (!list) return;
    while (list->pairs.count > 0 && list->pairs.items) {
        clear_pair(pair_at(list, list->pairs.count - 1));
        remove_item(&list->pairs, list->pairs.count - 1);
    }
    list->cursor = 0;
}

int kv_list_add(kv_list* list, const char* name, const char* value)
{
    if (!list) return -1;
    kv_pair pair;
    const int r = kv_pair_set(&pair, name, value);
    if (r != 0 || !pair.name.text) return r;
    if (append_item(&list->pairs, &pair) != 0) {
        clear_pair(&pair);
        return -2;
    }
    return 0;
}

int kv_list_add_pair(kv_list* list, const kv_pair* pair)
{
    if (!list || !pair) return -1;
    return append_item(&list->pairs, pair) == 0 ? 0 : -2;
}

text_buf* kv_list_get(const kv_list* list, const char* name)
{
    if (!list) return nullptr;
    for (int32_t i = 0; i < list->pairs.count; ++i) {
        const kv_pair* pair = pair_at(list, i);
        if (pair && kv_pair_is(pair, name)) return text_buf_copy(&pair->value);
    }
    return nullptr;
}

void kv_list_rewind(kv_list* list)
{
    if (list) list->cursor = 0;
}

int kv_list_next(kv_list* list, int n, kv_pair** out)
{
    if (!list || !out) return 0;
    int handed = 0;
    while (handed < n && list->cursor < list->pairs.count) {
        kv_pair* copy = kv_pair_copy(pair_at(list, list->cursor));
        if (!copy) break;
        out[handed++] = copy;
        ++list->cursor;
    }
    return handed;
}

int kv_list_parse(kv_list* list, const char* text)
{
    if (!list || !text) return 0;
    scanner_ptr s(scanner_new(text));
    if (!s) return -2;
    int result = 0;
    scanner_skip_blanks(s.get());
    scanner_mark(s.get());
    while (!scanner_at_end(s.get())) {
        const int32_t start = s->mark;
        if (!scanner_find(s.get(), '=')) break;
        scanner_skip_blanks(s.get());
        // The pair's text runs from its start to the value's end.
        int32_t end = -1;
        const char first = scanner_peek(s.get());
        if (first == '"' || first == '\'') {
            if (scanner_find_quoted(s.get(), first)) end = s->position;
        } else {
            const int32_t value_start = s->position;
            if (first != ',') scanner_find(s.get(), ',');
            end = s->position - 1;
            while (end > value_start && is_blank(s->text.text[end])) --end;
        }
        if (end >= start) {
            text_buf_ptr part(text_buf_substring(s->text.text, start, end - start + 1));
            kv_pair pair;
            result = part ? kv_pair_parse(&pair, part->text) : -2;
            if (result == 0 && pair.name.text) result = kv_list_add(list, pair.name.text, pair.value.text);
            clear_pair(&pair);
            if (result < 0) return result;
        }
        // On to the next pair, after the next ','.
        if (scanner_peek(s.get()) != ',') scanner_find(s.get(), ',');
        scanner_skip_blanks(s.get());
        scanner_mark(s.get());
    }
    return result;
}

}  // namespace quo
