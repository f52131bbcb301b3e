#include "base/patterns.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace quo {

namespace {

// The characters of a set: bit c % 64 of word c / 64.
struct char_set {
    uint64_t w[4] = {};
    void set(unsigned c) { w[c / 64] |= uint64_t(1) << (c % 64); }
};

// A pattern compiled once per call into bit sets over its states: state i
// means "the elements before i matched", state n (the last) the whole
// pattern. Bit i of take[c] says that element i takes the character c;
// bit i of repeats that element i repeats (and so may take none). The
// states of one start position are a bit set that each character of the
// text moves on, with no allocation per position; a pattern of at most
// 63 elements keeps its sets in single words.
class compiled_pattern {
public:
    explicit compiled_pattern(const char* pattern);

    bool valid = true;
    bool at_start = false;  // ^ or ~ first
    bool at_end = false;    // $ last

    // Whether the pattern matches from t on (ending anywhere, or with
    // at_end at the end of the text or before a newline).
    bool match_from(const unsigned char* t);
    // The first position of t up to last (0-based) where it matches, + 1;
    // 0: none.
    int find(const unsigned char* t, size_t last);

private:
    size_t n = 0;      // elements
    size_t words = 1;  // words of a state set: (n + 1 + 63) / 64
    uint64_t take1[256];
    uint64_t repeats1 = 0;
    std::vector<uint64_t> take, repeats, states, next;  // more than 63 elements: words per set

    void add_character(unsigned char c);
    void add_set(const char_set& takes);
    void set_repeat();
    bool match_small(const unsigned char* t, uint64_t s) const;
    bool match_large(const unsigned char* t);
};

// Reads a set from the character after '[' on; false when it is not closed.
bool read_set(const unsigned char*& p, char_set& takes)
{
    bool negate = *p == '~';
    if (negate) ++p;
    while (*p && *p != ']') {
        unsigned char lo = *p;
        if (lo == '\\' && p[1]) lo = *++p;
        if (p[1] == '-' && p[2] && p[2] != ']') {
            // a range; a '-' first or last in the set is itself
            unsigned char hi = p[2];
            const unsigned char* after = p + 3;
            if (hi == '\\' && p[3]) {
                hi = p[3];
                after = p + 4;
            }
            for (unsigned c = lo; c <= hi; ++c) takes.set(c);
            p = after;
            continue;
        }
        takes.set(lo);
        ++p;
    }
    if (*p != ']') return false;
    ++p;
    if (negate)
        for (uint64_t& w : takes.w) w = ~w;
    return true;
}

compiled_pattern::compiled_pattern(const char* pattern)
{
    std::memset(take1, 0, sizeof take1);
    auto p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    // At most one element per character: the size of the sets.
    const size_t most = std::strlen(reinterpret_cast<const char*>(p));
    words = (most + 1 + 63) / 64;
    if (words > 1) {
        take.assign(256 * words, 0);
        repeats.assign(words, 0);
    }
    if (*p == '^' || *p == '~') {
        at_start = true;
        ++p;
    }
    bool last_repeats = true;  // no element before: a '*' is itself
    while (*p) {
        if (*p == '$' && p[1] == '\0') {
            at_end = true;
            break;
        }
        if (*p == '*' && !last_repeats) {
            set_repeat();
            last_repeats = true;
            ++p;
            continue;
        }
        last_repeats = false;
        switch (*p) {
        case '\\':
            add_character(p[1] ? *++p : '\\');
            ++p;
            break;
        case '?': {
            char_set takes;
            for (uint64_t& w : takes.w) w = ~uint64_t(0);
            takes.w['\n' / 64] &= ~(uint64_t(1) << ('\n' % 64));
            add_set(takes);
            ++p;
            break;
        }
        case '[': {
            ++p;
            char_set takes;
            if (!read_set(p, takes)) {
                valid = false;
                return;
            }
            add_set(takes);
            break;
        }
        default: add_character(*p++); break;
        }
    }
}

void compiled_pattern::add_character(unsigned char c)
{
    const size_t i = n++;
    if (words == 1)
        take1[c] |= uint64_t(1) << i;
    else
        take[c * words + i / 64] |= uint64_t(1) << (i % 64);
}

void compiled_pattern::add_set(const char_set& takes)
{
    const size_t i = n++;
    for (unsigned k = 0; k < 4; ++k)
        for (uint64_t w = takes.w[k]; w; w &= w - 1) {
            const unsigned c = k * 64 + unsigned(__builtin_ctzll(w));
            if (words == 1)
                take1[c] |= uint64_t(1) << i;
            else
                take[c * words + i / 64] |= uint64_t(1) << (i % 64);
        }
}

void compiled_pattern::set_repeat()
{
    const size_t i = n - 1;
    if (words == 1)
        repeats1 |= uint64_t(1) << i;
    else
        repeats[i / 64] |= uint64_t(1) << (i % 64);
}

// The states reachable from those of s without taking a character: past
// repeating elements, which may take none.
inline uint64_t closure(uint64_t s, uint64_t repeats)
{
    for (;;) {
        const uint64_t more = s | (s & repeats) << 1;
        if (more == s) return s;
        s = more;
    }
}

bool compiled_pattern::match_from(const unsigned char* t)
{
    return words == 1 ? match_small(t, closure(1, repeats1)) : match_large(t);
}

int compiled_pattern::find(const unsigned char* t, size_t last)
{
    if (words != 1) {
        for (size_t pos = 0; pos <= last; ++pos)
            if (match_large(t + pos)) return int(pos) + 1;
        return 0;
    }
    // A position whose character the first states do not take is no
    // match's start, unless the whole pattern may take nothing.
    const uint64_t start = closure(1, repeats1);
    const bool takes_none = start >> n & 1;
    for (size_t pos = 0; pos <= last; ++pos)
        if ((takes_none || (take1[t[pos]] & start)) && match_small(t + pos, start)) return int(pos) + 1;
    return 0;
}

bool compiled_pattern::match_small(const unsigned char* t, uint64_t s) const
{
    const uint64_t whole = uint64_t(1) << n;
    for (;; ++t) {
        if ((s & whole) && (!at_end || *t == '\0' || *t == '\n')) return true;
        if (*t == '\0') return false;
        const uint64_t moved = s & take1[*t];
        if (!moved) return false;
        // An element that takes the character moves on, or stays when it repeats.
        s = closure((moved & ~repeats1) << 1 | (moved & repeats1), repeats1);
    }
}

bool compiled_pattern::match_large(const unsigned char* t)
{
    const size_t w = words;
    states.assign(w, 0);
    next.assign(w, 0);
    const auto close = [&](std::vector<uint64_t>& s) {
        for (bool changed = true; changed;) {
            changed = false;
            uint64_t carry = 0;
            for (size_t k = 0; k < w; ++k) {
                const uint64_t r = s[k] & repeats[k];
                const uint64_t more = s[k] | r << 1 | carry;
                carry = r >> 63;
                changed |= more != s[k];
                s[k] = more;
            }
        }
    };
    states[0] = 1;
    close(states);
    for (;; ++t) {
        if ((states[n / 64] >> (n % 64) & 1) && (!at_end || *t == '\0' || *t == '\n')) return true;
        if (*t == '\0') return false;
        const uint64_t* tk = &take[size_t(*t) * w];
        uint64_t carry = 0, any = 0;
        for (size_t k = 0; k < w; ++k) {
            const uint64_t moved = states[k] & tk[k];
            const uint64_t on = moved & ~repeats[k];
            next[k] = on << 1 | carry | (moved & repeats[k]);
            carry = on >> 63;
            any |= moved;
        }
        if (!any) return false;
        close(next);
        states.swap(next);
    }
}

// A pattern of characters that match themselves alone (no anchor, set,
// '?', escape or repeat; a '*' first is itself): its own text.
bool plain_pattern(const char* p)
{
    if (*p == '^' || *p == '~') return false;
    for (const char* c = p; *c; ++c)
        if (*c == '?' || *c == '[' || *c == '\\' || (*c == '*' && c != p) || (*c == '$' && c[1] == '\0')) return false;
    return true;
}

}  // namespace

int match_pattern(const char* text, const char* pattern)
{
    const char* s = text ? text : "";
    if (!pattern) pattern = "";
    if (plain_pattern(pattern)) {
        const char* at = std::strstr(s, pattern);
        return at ? int(at - s) + 1 : 0;
    }
    compiled_pattern cp(pattern);
    if (!cp.valid) return 0;
    return cp.find(reinterpret_cast<const unsigned char*>(s), cp.at_start ? 0 : std::strlen(s));
}

int match_pattern_at(const char* text, const char* pattern, int at_start)
{
    compiled_pattern cp(pattern);
    if (!cp.valid || (cp.at_start && !at_start)) return 0;
    return cp.match_from(reinterpret_cast<const unsigned char*>(text ? text : "")) ? 1 : 0;
}

}  // namespace quo
