#include "services/api/scanner.h"

#include <cstdlib>

namespace quo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool on_character(const text_scanner* s) { return s->position >= 0 && s->position < s->text.length; }

}  // namespace

text_scanner* scanner_new(const char* text)
{
    if (!text) return nullptr;
    auto* s = static_cast<text_scanner*>(std::calloc(1, sizeof(text_scanner)));
    if (!s) return nullptr;
    if (text_buf_assign(0, &s->text, text) != 0) {
        std::free(s);
        return nullptr;
    }
    s->position = -1;
    s->mark = 0;
    return s;
}

void scanner_free(text_scanner* s)
{
    if (!s) return;
    text_buf_clear(&s->text);
    std::free(s);
}

char scanner_peek(text_scanner* s)
{
    if (!s) return 0;
    if (s->position < 0) {
        s->position = -1;
        return 0;
    }
    if (s->position >= s->text.length) {
        s->position = s->text.length;
        return 0;
    }
    return s->text.text[s->position];
}

char scanner_next(text_scanner* s)
{
    if (!s) return 0;
    if (s->position + 1 >= s->text.length) {
        s->position = s->text.length;
        return 0;
    }
    return s->text.text[++s->position];
}

char scanner_back(text_scanner* s)
{
    if (!s) return 0;
    const int32_t to = s->position - 1;
    if (to < 0 || to >= s->text.length || s->text.text[to] == '\0') {
        s->position = -1;
        return 0;
    }
    s->position = to;
    return s->text.text[to];
}

void scanner_skip_blanks(text_scanner* s)
{
    if (!s) return;
    scanner_next(s);
    while (is_blank(scanner_peek(s))) scanner_next(s);
}

int scanner_at_end(const text_scanner* s) { return s && s->position >= s->text.length ? 1 : 0; }

int scanner_in_text(const text_scanner* s) { return s && on_character(s) ? 1 : 0; }

void scanner_to_end(text_scanner* s)
{
    if (s) s->position = s->text.length;
}

int32_t scanner_mark(text_scanner* s)
{
    if (!s) return -1;
    return scanner_set_mark(s, s->position);
}

int32_t scanner_set_mark(text_scanner* s, int32_t index)
{
    if (!s || index < 0 || index >= s->text.length) return -1;
    const int32_t old = s->mark;
    s->mark = index;
    return old;
}

text_buf* scanner_extract(const text_scanner* s)
{
    if (!s || s->mark < 0 || !on_character(s)) return nullptr;
    const int32_t from = s->mark < s->position ? s->mark : s->position;
    const int32_t to = s->mark < s->position ? s->position : s->mark;
    return text_buf_substring(s->text.text, from, to - from + 1);
}

int scanner_find(text_scanner* s, char c)
{
    if (!s) return 0;
    for (char at = scanner_next(s); at != '\0'; at = scanner_next(s))
        if (at == c) return 1;
    return 0;
}

int scanner_find_close(text_scanner* s, char close)
{
    if (!s || !on_character(s)) return 0;
    const char open = s->text.text[s->position];
    if (open == close) return 1;
    int depth = 1;
    for (char at = scanner_next(s); at != '\0'; at = scanner_next(s)) {
        if (at == open) ++depth;
        if (at == close && --depth == 0) return 1;
    }
    return 0;
}

int scanner_find_quoted(text_scanner* s, char q)
{
    if (!s || scanner_peek(s) != q) return 0;
    const int32_t old_mark = s->mark;
    if (!scanner_find(s, q)) return 0;
    // The mark keeps the last quote found while the scan looks past it for
    // a doubled one.
    for (;;) {
        s->mark = s->position;
        scanner_skip_blanks(s);
        if (scanner_peek(s) != q) break;
        if (!scanner_find(s, q)) return 0;
    }
    s->position = s->mark;
    s->mark = old_mark;
    return 1;
}

}  // namespace quo
