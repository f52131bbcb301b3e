#include "engine/builtins/calling.h"

#include <cstring>

namespace quo {

const char* copy_text_arg_whole(int i, char* buf, int size)
{
    const std::string_view t = text_arg(i);
    size_t n = std::min(t.size(), size_t(size - 1));
    if (const void* nul = n ? std::memchr(t.data(), 0, n) : nullptr) n = size_t(static_cast<const char*>(nul) - t.data());
    if (n) std::memcpy(buf, t.data(), n);
    buf[n] = '\0';
    return buf;
}

const char* copy_text_arg(int i, char* buf, int size)
{
    copy_text_arg_whole(i, buf, size);
    size_t n = std::strlen(buf);
    while (n > 0 && buf[n - 1] == ' ') --n;
    buf[n] = '\0';
    return buf;
}

}  // namespace quo
