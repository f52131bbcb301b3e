/*
 * Converts between ISO-8859-1 and UTF-8 and chooses between them for output. The first 256 Unicode
 * code points equal the ISO-8859-1 bytes, so the conversions are bit shifts without a table.
 * write_text asks terminal_speaks_utf8 about the stream and widens the text through latin1_to_utf8
 * when the answer is yes.
 */
#include "platform/charset.h"

#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace quo::platform {

std::string latin1_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string utf8_to_latin1(std::string_view text) { return utf8_to_latin1(text, nullptr); }

std::string utf8_to_latin1(std::string_view text, int* outside)
{
    if (outside)
        *outside = 0;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        // ASCII, a stray continuation byte and a sequence cut off by the end of the text are
        // copied as one byte.
        if (c < 0x80 || extra == 0 || i + size_t(extra) >= text.size()) {
            out += char(c);
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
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
        if (code > 0xFF && outside)
            ++*outside;
        out += code <= 0xFF ? char(code) : '?';
        // Skips the continuation bytes; the loop's own step passes the lead byte.
        i += size_t(extra);
    }
    return out;
}

bool is_multibyte_utf8(std::string_view text)
{
    bool beyond_ascii = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Overlong two-byte forms (C0, C1) and bytes past F4 are no UTF-8.
        if (extra < 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + size_t(k)]) & 0xC0) != 0x80)
                return false;
        beyond_ascii = true;
        i += size_t(extra) + 1;
    }
    // Plain ASCII and empty text end here with false.
    return beyond_ascii;
}

bool terminal_speaks_utf8(int fd)
{
    if (!::isatty(fd))
        return false;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v)
            continue;
        std::string s(v);
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The first variable that is set and not empty decides, even against a later one: LC_ALL=C
        // with LANG=en_US.UTF-8 gives false.
        return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
    }
    return false;
}

void write_text(std::FILE* stream, std::string_view text)
{
    if (terminal_speaks_utf8(::fileno(stream))) {
        const std::string utf8 = latin1_to_utf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
    } else {
        std::fwrite(text.data(), 1, text.size(), stream);
    }
}

}  // namespace quo::platform
