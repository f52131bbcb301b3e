#include "base/scrambler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/settings.h"
#include "base/warning_box.h"

namespace quo {

namespace {

scrambler_key make_default_key()
{
    scrambler_key k;
    static const uint8_t bits[64] = {
        0x5a, 0x13, 0x6e, 0x27, 0x41, 0x7c, 0x08, 0x35, 0x62, 0x1f, 0x4b, 0x70, 0x2d, 0x56, 0x03, 0x69,
        0x3e, 0x11, 0x74, 0x4a, 0x25, 0x5f, 0x0c, 0x33, 0x68, 0x17, 0x42, 0x7b, 0x2e, 0x51, 0x06, 0x6d,
        0x38, 0x1c, 0x47, 0x72, 0x29, 0x54, 0x0f, 0x3a, 0x65, 0x12, 0x4d, 0x78, 0x23, 0x5c, 0x09, 0x36,
        0x61, 0x1a, 0x45, 0x7e, 0x2b, 0x50, 0x05, 0x3c, 0x67, 0x14, 0x4f, 0x76, 0x21, 0x5e, 0x0b, 0x30,
    };
    std::memcpy(k.bit_table.data(), bits, sizeof bits);
    static const uint16_t lugs[28] = {
        0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x03, 0x06, 0x0c, 0x18, 0x30, 0x21, 0x05, 0x0a,
        0x14, 0x28, 0x11, 0x22, 0x09, 0x12, 0x24, 0x07, 0x0e, 0x1c, 0x38, 0x31, 0x23, 0x15,
    };
    std::memcpy(k.lug_table.data(), lugs, sizeof lugs);
    k.lead = {0x4d, 0x2b};
    k.char_constant = 0x1d;
    std::memcpy(k.alphabet.data(), "oNiKazfmkBsgQIJWUd1M0Vxy7qcR3bXArp5SeYCTDhlFwGvu98OnEH6j24LPZt", 62);
    k.alphabet[62] = 0;
    k.mix_start = 23;
    k.mix_addend = 0x2f;
    k.number_offset = 17;
    k.time_step = 0x2c5;
    k.db_number = 0x2a5c;
    k.vmt_word = "Kv7rTq2W";
    return k;
}

struct key_state {
    std::optional<scrambler_key> key;
};
key_state& keys()
{
    static key_state s;
    return s;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parse_hex_bytes(const std::string& v, uint8_t* out, size_t n)
{
    if (v.size() != n * 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        int hi = hex_digit(v[2 * i]), lo = hex_digit(v[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

bool parse_number(const std::string& v, uint16_t& out, unsigned limit)
{
    char* end = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &end, 10);
    if (v.empty() || *end || n > limit)
        return false;
    out = uint16_t(n);
    return true;
}

bool apply_key_line(const std::string& name, const std::string& v, scrambler_key& k)
{
    if (name == "bits")
        return parse_hex_bytes(v, k.bit_table.data(), k.bit_table.size());
    if (name == "lead")
        return parse_hex_bytes(v, k.lead.data(), k.lead.size());
    if (name == "lugs") {
        size_t at = 0;
        for (size_t i = 0; i < k.lug_table.size(); ++i) {
            size_t comma = v.find(',', at);
            std::string word = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* end = nullptr;
            unsigned long m = std::strtoul(word.c_str(), &end, 16);
            if (word.empty() || *end || m > 0xFFFF)
                return false;
            k.lug_table[i] = uint16_t(m);
            if ((comma == std::string::npos) != (i + 1 == k.lug_table.size()))
                return false;
            at = comma + 1;
        }
        return true;
    }
    if (name == "alphabet") {
        if (v.size() != 62)
            return false;
        for (char c : v)
            if (!std::isalnum(static_cast<unsigned char>(c)) || v.find(c) != v.rfind(c))
                return false;
        std::memcpy(k.alphabet.data(), v.data(), 62);
        return true;
    }
    if (name == "char_constant") {
        uint16_t n;
        if (!parse_number(v, n, 255))
            return false;
        k.char_constant = uint8_t(n);
        return true;
    }
    if (name == "mix_start")
        return parse_number(v, k.mix_start, 0xFFFF);
    if (name == "mix_addend")
        return parse_number(v, k.mix_addend, 0xFFFF);
    if (name == "number_offset")
        return parse_number(v, k.number_offset, 61);
    if (name == "time_step")
        return parse_number(v, k.time_step, 0xFFFF);
    if (name == "db_number")
        return parse_number(v, k.db_number, 0x7FFF);
    if (name == "vmt_word") {
        if (v.empty() || v.size() > 60)
            return false;
        k.vmt_word = v;
        return true;
    }
    char* letter = name == "db_letter" ? &k.db_letter : name == "number_lead" ? &k.number_lead
                 : name == "number_trail" ? &k.number_trail : nullptr;
    if (letter) {
        if (v.size() != 1 || !std::isalpha(static_cast<unsigned char>(v[0])))
            return false;
        *letter = v[0];
        return true;
    }
    return false;
}

}  // namespace

const scrambler_key& default_site_key()
{
    static const scrambler_key k = make_default_key();
    return k;
}

std::string site_key_path() { return found_roots().install_lib + "quokey"; }

int load_site_key(const std::string& path, scrambler_key& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    FILE* f = ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return -1;
    }
    scrambler_key k = default_site_key();
    char line[512];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        size_t eq = text.find('=');
        ok = eq != std::string::npos && apply_key_line(text.substr(0, eq), text.substr(eq + 1), k);
    }
    std::fclose(f);
    if (!ok)
        return -1;
    out = k;
    return 0;
}

const scrambler_key& site_key()
{
    auto& s = keys();
    if (!s.key) {
        std::string path = site_key_path();
        scrambler_key k;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            if (load_site_key(path, k) == 0)
                s.key = k;
            else
                show_warning_box("QUOLAN", "The site key file cannot be used (it must be private to its owner "
                                           "and well formed); the built-in key is used.");
        }
        if (!s.key)
            s.key = default_site_key();
    }
    return *s.key;
}

void set_site_key(const scrambler_key& key) { keys().key = key; }
void reset_site_key() { keys().key.reset(); }

// ---- the scrambler ---------------------------------------------------------

int next_key_bit(scrambler_state& s)
{
    const auto& table = site_key().bit_table;
    int byte = (s.bit_pos / 7) % int(table.size());
    int bit = (table[size_t(byte)] >> (s.bit_pos % 7)) & 1;
    ++s.bit_pos;
    return bit;
}

void fill_key_wheel(scrambler_state& s, uint16_t* wheel, int length, int bit_number)
{
    for (int i = 0; i < length; ++i)
        wheel[i] = uint16_t(next_key_bit(s) << bit_number);
}

char* scramble_text(const char* key, const char* text, char* out)
{
    char* end = scramble_bytes(key, text, std::strlen(text), out);
    *end = 0;
    return end;
}

char* scramble_bytes(const char* key, const char* text, size_t len, char* out)
{
    const scrambler_key& k = site_key();
    scrambler_state s;
    s.key_buffer[0] = k.lead[0];
    s.key_buffer[1] = k.lead[1];
    size_t klen = std::min<size_t>(std::strlen(key), sizeof s.key_buffer - 2);
    std::memcpy(s.key_buffer + 2, key, klen);
    // Every byte after the key depends on the whole key: the byte before it
    // exclusive-or'ed with the byte one key length (fixed part included) back.
    size_t distance = 2 + klen;
    for (size_t i = distance; i < sizeof s.key_buffer; ++i)
        s.key_buffer[i] = uint8_t(s.key_buffer[i - 1] ^ s.key_buffer[i - distance]);

    for (int w = 0; w < 6; ++w)
        fill_key_wheel(s, s.wheels[w], wheel_lengths[w], 5 - w);
    for (int n = 0; n < 27; ++n)
        s.lugs[n] = k.lug_table[s.key_buffer[n] % 28];

    for (size_t i = 0; i < len; ++i) {
        unsigned sum = 0;
        for (int w = 0; w < 6; ++w)
            sum += s.wheels[w][s.wheel_pos[w]];
        int count = 0;
        for (uint16_t lug : s.lugs)
            if (lug & sum)
                ++count;
        int r = count % 26;
        auto c = static_cast<unsigned char>(text[i]);
        unsigned char v = c;
        if (c != '\n' && c != ' ' && c != '\t') {
            // r - c - constant is its own inverse over all 256 bytes; a
            // result that would be a blank, tab or newline keeps the input,
            // which maps back the same way. (Moving results by 26 to keep
            // them out of or among the lower-case letters would lose the
            // inverse: a lower-case letter could then come back as another.)
            v = uint8_t(r - c - k.char_constant);
            if (v == '\n' || v == ' ' || v == '\t')
                v = c;
        }
        out[i] = char(v);
        for (int w = 0; w < 6; ++w)
            if (++s.wheel_pos[w] == wheel_lengths[w])
                s.wheel_pos[w] = 0;
    }
    return out + len;
}

char* scramble_with_number(uint16_t number, const char* text, char* out)
{
    const scrambler_key& k = site_key();
    char key[24];
    std::snprintf(key, sizeof key, "%c%u%x%c", k.number_lead, unsigned(number), unsigned(number), k.number_trail);
    return scramble_text(key, text, out);
}

// ---- database passwords ------------------------------------------------------

namespace {

// The mixing function: three 5-bit groups of the number, weighted, plus a
// character code, select an alphabet character.
char mix(const scrambler_key& k, unsigned number, unsigned code)
{
    unsigned index = (number & 31) + ((number >> 5) & 31) * 3 + ((number >> 10) & 31) * 5 + code;
    return k.alphabet[index % 62];
}

// The positions of the password that carry the number's three groups.
constexpr int number_positions[3] = {2, 5, 8};

void derive_into(const scrambler_key& k, const char* name, unsigned number, char* pw)
{
    number &= 0x7FFF;
    char work[14];
    size_t n = std::strlen(name);
    unsigned counter = k.mix_start;
    for (size_t i = 0; i < 14; ++i)
        work[i] = i < n ? name[i] : mix(k, number, counter++);

    auto ch = [&](int i) { return static_cast<unsigned char>(work[i]); };
    unsigned c1 = number & 0xFF, c2 = number >> 7, c3 = (number >> 3) & 0xFF, c4 = 0;
    for (int i = 0; i < 14; ++i) {
        c1 ^= ch(i);
        c3 += ch(i);
        if (i % 2 == 0)
            c2 ^= static_cast<unsigned char>(mix(k, number, ch(i)));
    }
    for (int i = 0; i < 6; ++i)
        c4 = (c4 + static_cast<unsigned char>(mix(k, number, ch(2 * i)))) ^
             static_cast<unsigned char>(mix(k, number, ch(2 * i + 1)));
    unsigned c5 = ((number >> 9) & 0x3F) + k.mix_addend + ch(1) + ch(7) + ch(13);

    unsigned groups[10] = {
        c1 & 31, c2 & 31, number & 31, c3 & 31, c4 & 31, (number >> 5) & 31, c5 & 31,
        ((c1 >> 5) & 7) | (((c2 >> 5) & 3) << 3), (number >> 10) & 31, ((c3 >> 5) & 7) | (((c4 >> 5) & 3) << 3),
    };
    for (int i = 0; i < 10; ++i) {
        if (i == number_positions[0] || i == number_positions[1] || i == number_positions[2])
            pw[i] = k.alphabet[(groups[i] + k.number_offset) % 62];
        else
            pw[i] = mix(k, number, groups[i] + (i == 0 ? number & 0x7F : static_cast<unsigned char>(pw[i - 1])));
    }
    pw[10] = 0;
}

}  // namespace

const char* derive_db_password(const char* name, uint16_t number)
{
    static char password[11];
    derive_into(site_key(), name, number, password);
    return password;
}

bool check_db_password(const char* name, const char* password)
{
    const scrambler_key& k = site_key();
    if (std::strlen(password) != 10)
        return false;
    unsigned number = 0;
    for (int g = 0; g < 3; ++g) {
        const char* at = std::strchr(k.alphabet.data(), password[number_positions[g]]);
        if (!at || !*at)
            return false;
        unsigned group = unsigned((at - k.alphabet.data()) + 62 - k.number_offset) % 62;
        if (group > 31)
            return false;
        number |= group << (5 * g);
    }
    char expected[11];
    derive_into(k, name, number, expected);
    return std::strcmp(expected, password) == 0;
}

uint16_t make_time_number()
{
    static unsigned counter = 0;
    unsigned t = unsigned(std::time(nullptr)) + counter;
    counter += site_key().time_step;
    return uint16_t((t & 31) | (((t >> 7) & 31) << 5) | (((t >> 13) & 31) << 10));
}

}  // namespace quo
