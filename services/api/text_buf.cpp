#include "services/api/text_buf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quo {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int32_t text_length(const char* text)
{
    const size_t n = std::strlen(text);
    return n > size_t(INT32_MAX) - 2 ? -1 : int32_t(n);
}

}  // namespace

text_buf* text_buf_new(int32_t capacity)
{
    if (capacity < 1) return nullptr;
    auto* buf = static_cast<text_buf*>(std::calloc(1, sizeof(text_buf)));
    if (!buf) return nullptr;
    buf->text = static_cast<char*>(std::calloc(size_t(capacity), 1));
    if (!buf->text) {
        std::free(buf);
        return nullptr;
    }
    buf->capacity = capacity;
    return buf;
}

int text_buf_assign(int32_t capacity, text_buf* buf, const char* text)
{
    if (!buf) return -1;
    if (capacity <= 0 && !text) {
        text_buf_clear(buf);
        return 0;
    }
    const int32_t length = text ? text_length(text) : 0;
    if (length < 0) return -2;
    if (capacity < length + 1) capacity = length + 1;
    if (!buf->text || buf->capacity < capacity) {
        char* fresh = static_cast<char*>(std::calloc(size_t(capacity), 1));
        if (!fresh) return -2;
        std::free(buf->text);
        buf->text = fresh;
        buf->capacity = capacity;
    }
    // The text may lie inside buf's own allocation.
    if (length) std::memmove(buf->text, text, size_t(length));
    buf->text[length] = '\0';
    buf->length = length;
    return 0;
}

int text_buf_set(text_buf* buf, const char* text)
{
    if (!buf) return -1;
    return text_buf_assign(buf->capacity, buf, text);
}

text_buf* text_buf_copy(const text_buf* buf)
{
    if (!buf || buf->capacity < 1) return nullptr;
    text_buf* copy = text_buf_new(buf->capacity);
    if (!copy) return nullptr;
    if (text_buf_set(copy, buf->text ? buf->text : "") != 0) {
        text_buf_free(copy);
        return nullptr;
    }
    return copy;
}

int text_buf_append_char(text_buf* buf, char c)
{
    if (!buf || c == '\0') return -1;
    if (!buf->text || buf->capacity < buf->length + 2) {
        if (buf->length > INT32_MAX - 2) return -2;
        char* grown = static_cast<char*>(std::malloc(size_t(buf->length) + 2));
        if (!grown) return -2;
        if (buf->text) std::memcpy(grown, buf->text, size_t(buf->length));
        std::free(buf->text);
        buf->text = grown;
        buf->capacity = buf->length + 2;
    }
    buf->text[buf->length++] = c;
    buf->text[buf->length] = '\0';
    return 0;
}

int text_buf_adopt(text_buf* buf, char* text)
{
    if (!buf) return -1;
    if (buf->text != text) std::free(buf->text);
    buf->text = text;
    buf->length = text ? text_length(text) : 0;
    buf->capacity = text ? buf->length + 1 : 0;
    return 0;
}

char* text_buf_detach(text_buf* buf)
{
    if (!buf) return nullptr;
    char* text = buf->text;
    *buf = text_buf{};
    return text;
}

void text_buf_clear(text_buf* buf)
{
    if (!buf) return;
    std::free(buf->text);
    *buf = text_buf{};
}

void text_buf_free(text_buf* buf)
{
    if (!buf) return;
    std::free(buf->text);
    std::free(buf);
}

text_buf* text_buf_substring(const char* text, int32_t start, int32_t count)
{
    if (!text || !*text) return nullptr;
    const int32_t length = text_length(text);
    if (start < 0 || start >= length) return nullptr;
    if (count < 0) count = 0;
    if (count > length - start) count = length - start;
    text_buf* buf = text_buf_new(count + 1);
    if (!buf) return nullptr;
    std::memcpy(buf->text, text + start, size_t(count));
    buf->length = count;
    return buf;
}

void text_lower(text_buf* buf)
{
    if (!buf || !buf->text) return;
    for (int32_t i = 0; i < buf->length; ++i) buf->text[i] = lower_ascii(buf->text[i]);
}

int compare_nocase(const char* a, const char* b)
{
    if (!a || !*a || !b) return 0;
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(lower_ascii(*a));
        const auto y = static_cast<unsigned char>(lower_ascii(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

int has_delimiters(const char* text, char open, char close)
{
    if (!text) return 0;
    const size_t n = std::strlen(text);
    return n > 2 && text[0] == open && text[n - 1] == close ? 1 : 0;
}

text_buf* strip_delimiters(const char* text, char open, char close)
{
    if (!has_delimiters(text, open, close)) return nullptr;
    return text_buf_substring(text, 1, text_length(text) - 2);
}

char* copy_text(const char* text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace quo
