#include "platform/charset.h"

namespace quo::platform {

std::string latin1_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf8_to_latin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (c < 0x80 || extra == 0 || i + size_t(extra) >= text.size()) {
            out += char(c);
            continue;
        }
        unsigned code = c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (d & 0x3F);
        }
        if (!valid) {
            out += char(c);
            continue;
        }
        out += code <= 0xFF ? char(code) : '?';
        i += size_t(extra);
    }
    return out;
}

}  // namespace quo::platform
